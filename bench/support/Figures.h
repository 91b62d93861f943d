// What the benchmarks print: a line of the table for people, and the
// key=value pairs of the last line for scripts (and for --baseline).
#pragma once

#include <map>
#include <string>
#include <vector>

double Median(std::vector<double> values);

// Prints "label value unit" and appends "key=value" to the pairs.
void Report(const char* key, const char* label, double value, const char* unit, std::string* pairs);

// The key=value pairs of a line such as Report builds.
std::map<std::string, std::string> ParsePairs(const std::string& line);
