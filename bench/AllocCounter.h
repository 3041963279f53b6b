#pragma once
// Counts heap allocations made through the global operator new of the benchmark
// program (bench/alloc_counter.cpp replaces it). Take the count before and after
// the code under test; the difference is the number of allocations it made.
#include <cstdint>

namespace AllocCounter {
// Allocations (every operator new / new[] call) since program start.
std::uint64_t count();
// Bytes requested by those allocations.
std::uint64_t bytes();
}  // namespace AllocCounter
