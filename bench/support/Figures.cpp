/*
 * Formats benchmark figures as table rows and key=value pairs, and reads such pairs back into a
 * map.
 */
#include "support/Figures.h"

#include <algorithm>
#include <cstdio>

// Takes a copy, so the caller's order survives the sort. An even count yields the upper middle
// value: 1, 2, 3, 4 give 3.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Report(const char* key, const char* label, double value, const char* unit,
            std::string* pairs) {
  std::printf("  %-44s %12.3f %s\n", label, value, unit);
  char pair[96];
  std::snprintf(pair, sizeof pair, "%s%s=%.3f", pairs->empty() ? "" : " ", key, value);
  *pairs += pair;
}

std::map<std::string, std::string> ParsePairs(const std::string& line) {
  std::map<std::string, std::string> pairs;
  size_t at = 0;
  while (at < line.size()) {
    size_t end = line.find_first_of(" \n", at);
    if (end == std::string::npos) end = line.size();
    const std::string pair = line.substr(at, end - at);
    const size_t equals = pair.find('=');
    // Words without an equals sign are skipped, and a repeated key keeps its last value.
    if (equals != std::string::npos) pairs[pair.substr(0, equals)] = pair.substr(equals + 1);
    at = end + 1;
  }
  return pairs;
}
