// Counts the calls of the global operator new, plain and aligned, while
// counting is on. A program that uses this unit gets its replacements of the
// global allocation functions (they allocate with malloc and aligned_alloc);
// the driver's own malloc calls are not counted.
#pragma once

#include <cstdint>

class AllocationCounter {
 public:
  static void Count(bool on);
  // The calls counted since the last Take.
  static uint64_t Take();
};
