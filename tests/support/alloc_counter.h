#pragma once
// Counts heap allocations made by this process, so a benchmark can report allocations per
// frame and a test can prove a path makes none. Linked into a program, it replaces the
// global operator new of all of it.
#include <cstddef>

namespace brimsel::testing {
std::size_t AllocationCount() noexcept;
}
