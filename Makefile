# Quick start: `make fight` runs the default fight, `make test` runs the whole suite.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 60
# One compile job per core, but no more than memory allows (a sanitizer compile
# of a large file can take close to 2 GB).
JOBS ?= $(shell n=$$(nproc); m=$$(awk '/MemTotal/ {print int($$2 / 2000000)}' /proc/meminfo); [ $$m -lt 1 ] && m=1; [ $$m -lt $$n ] && n=$$m; echo $$n)

.PHONY: deps configure build fight play test test-sanitize fuzz bench docs soak clean

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Builds the program alone (not the tests and benchmarks) before the first fight.
fight: configure
	@cmake --build $(BUILD) -j $(JOBS) --target ragbrawl
	./$(BUILD)/bin/ragbrawl fight

play: build
	./$(BUILD)/bin/ragbrawl play

# The window tests need a display: without one, the suite runs under a virtual
# display drawn by Mesa's software OpenGL, so `make test` is the whole suite anywhere
# (looked up when the tests run, after `deps` has installed Xvfb).
test: build
	@if [ -z "$$DISPLAY" ] && command -v xvfb-run >/dev/null 2>&1; then \
	  set -x; xvfb-run -a -s "-screen 0 1600x900x24" ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS); \
	else set -x; ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS); fi

test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAGBRAWL_SANITIZE=ON -DRAGBRAWL_BUILD_BENCH=OFF -DRAGBRAWL_ALLOC_TEST=OFF >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# Every loader under libFuzzer with ASan and UBSan (clang), each target for
# FUZZ_SECONDS, seeded with the shipped assets and fuzz/seeds/.
fuzz:
	@./scripts/install-deps.sh --fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAGBRAWL_FUZZ=ON -DRAGBRAWL_BUILD_BENCH=OFF -DRAGBRAWL_ALLOC_TEST=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	./fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Regenerates the documents made from the code (a test fails when they are stale).
docs: configure
	@cmake --build $(BUILD) -j $(JOBS) --target ragbrawl
	./$(BUILD)/bin/ragbrawl components --markdown > docs/components.md

bench: build
	./$(BUILD)/bin/ragbrawl-bench

# 1000 bot fights of each fight level through `ragbrawl balance` (long; not part of CI).
soak: build
	BIN=./$(BUILD)/bin/ragbrawl ./scripts/soak.sh

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
