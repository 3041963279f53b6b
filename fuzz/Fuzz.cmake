# libFuzzer targets, one per loader (`make fuzz`). Configured with clang and
# RAGBRAWL_FUZZ=ON, which builds every library with fuzzer coverage, ASan and UBSan.
set(RAGBRAWL_FUZZERS level template settings ads input_script gestures stick_trace prefs)
add_custom_target(fuzzers)
foreach(f IN LISTS RAGBRAWL_FUZZERS)
  add_executable(fuzz_${f} ${CMAKE_SOURCE_DIR}/fuzz/fuzz_${f}.cpp)
  target_link_libraries(fuzz_${f} PRIVATE ragbrawl_runner ragbrawl_camera ragbrawl_fight ragbrawl_gestures
                        ragbrawl_props ragbrawl_services ragbrawl_physics ragbrawl_engine)
  target_link_options(fuzz_${f} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers fuzz_${f})
endforeach()

# clang 14 cannot assemble this coroutine file with fuzzer coverage, ASan and
# UBSan together ("Cannot represent a difference across sections"); it is built
# without coverage (still with the sanitizers).
set_source_files_properties(${CMAKE_SOURCE_DIR}/services/CoroutineHelper.cpp PROPERTIES
                            COMPILE_OPTIONS "-fno-sanitize=fuzzer-no-link")
