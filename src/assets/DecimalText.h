// The model readers' number conversion: exactly what atof gives (leading
// white space skipped, the longest valid number read, 0 when none starts
// there), but quick for the plain decimals that fill model files.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

// NOTE: some standard libraries (Emscripten's) have no floating-point
// from_chars; fast_float parses the same grammar with the same rounding.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define COGMIRE_DECIMAL_FROM_CHARS 1
#else
#include <fast_float/fast_float.h>
#endif

// from_chars for a double in the fixed-or-scientific grammar: no sign, no
// "0x", no infinity or NaN spelling is ever handed to it.
inline std::from_chars_result ReadDouble(const char* begin, const char* end, double& value) {
#ifdef COGMIRE_DECIMAL_FROM_CHARS
  return std::from_chars(begin, end, value);
#else
  const fast_float::from_chars_result result = fast_float::from_chars(begin, end, value);
  return {result.ptr, result.ec};
#endif
}

// Plain "digits[.digits]" of at most 15 digits: the digits make an exact
// integer and the power of ten is exact, so one division rounds correctly,
// as the full conversion would. False when the text is anything else.
inline bool ReadShortDecimal(const char* p, const char* end, double* out) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  uint64_t mantissa = 0;
  int digitCount = 0, fractionDigits = 0;
  bool inFraction = false;
  for (; p < end; ++p) {
    if (*p >= '0' && *p <= '9') {
      if (++digitCount > 15) return false;
      mantissa = mantissa * 10 + uint64_t(*p - '0');
      fractionDigits += inFraction;
    } else if (*p == '.' && !inFraction) {
      inFraction = true;
    } else {
      break;
    }
  }
  if (p < end && (*p == 'e' || *p == 'E')) return false;  // an exponent may follow
  *out = double(mantissa) / kPowersOfTen[fractionDigits];
  return true;
}

// The text is [begin, end); it need not be terminated.
inline double ReadDecimal(const char* begin, const char* end) {
  const char* p = begin;
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  const bool negative = p < end && *p == '-';
  const char* digits = p + ((p < end && (*p == '-' || *p == '+')) ? 1 : 0);
  // NOTE: from_chars takes no '+' and no hex, infinity or NaN spellings the
  // way atof does, so anything but a digit up front goes the slow way.
  if (digits < end && *digits >= '0' && *digits <= '9' &&
      !(digits + 1 < end && (digits[1] == 'x' || digits[1] == 'X'))) {
    double value = 0;
    if (ReadShortDecimal(digits, end, &value)) return negative ? -value : value;
    const std::from_chars_result result = ReadDouble(digits, end, value);
    // Both are correctly rounded; only out-of-range values are left to atof.
    if (result.ec == std::errc()) return negative ? -value : value;
  }
  return std::atof(std::string(begin, end).c_str());
}

inline double ReadDecimal(const std::string& text) {
  return ReadDecimal(text.data(), text.data() + text.size());
}
