// Ends the program on programming errors and fatal load errors. Both report on
// stderr and, where a display exists, in a message box.
//
// Fuzz builds (COGMIRE_FATAL_THROWS) throw FatalError instead, so a target can
// feed hostile files through the readers and keep going.
#pragma once

#include <stdexcept>
#include <string>

struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "Assertion failed: <expression> <message>, <unit>, line <line>"; exit status 1.
[[noreturn]] void AssertionFailed(const char* expression, const char* message, const char* unit,
                                  int line);

// A content file that cannot be used; exit status 1.
[[noreturn]] void FatalLoadError(const std::string& message);

// Checked in every build type (unlike assert).
#define COGMIRE_ASSERT(expression, message, unit, line)                   \
  do {                                                                    \
    if (!(expression)) AssertionFailed(#expression, message, unit, line); \
  } while (0)
