// The best time's file: "<seconds>\n", written whole through a temporary file.
#include "app/BestTime.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

#include "assets/DecimalText.h"
#include "platform/Files.h"

namespace {

// Reads one number at construction and rewrites it whenever a finished game beats it. The
// constructor runs Load, which parses through ParseBestTime and settles two flags: known says
// seconds holds a real best, keeping says the file may be replaced. Record consults both before it
// calls Save, so a file that failed to load is not overwritten.
constexpr const char* kFileName = "best-time.txt";
// Far beyond any game: a larger number is not a time this game wrote.
constexpr float kLongestTime = 1e9f;

}  // namespace

bool ParseBestTime(const std::string& text, float* seconds) {
  size_t begin = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  size_t end = text.size();
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (begin < end && space(text[begin])) ++begin;
  while (end > begin && space(text[end - 1])) --end;
  if (begin == end) return false;
  double value = 0;
  const char* last = text.data() + end;
  const auto [rest, error] = ReadDouble(text.data() + begin, last, value);
  // The number must use up the whole trimmed text, so "41.2 s" is refused rather than read as
  // 41.2.
  if (error != std::errc() || rest != last) return false;
  // Checked while still a double, so the narrowing below stays inside float's range.
  if (!std::isfinite(value) || value < 0 || value > kLongestTime) return false;
  *seconds = static_cast<float>(value);
  return true;
}

std::string BestTimeText(float seconds) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.setf(std::ios::fixed);
  text.precision(1);
  text << "Best: " << seconds << " seconds";
  return text.str();
}

BestTime::BestTime(const std::string& folder) {
  if (folder.empty()) return;
  path = folder + kFileName;
  Load();
}

void BestTime::Load() {
  std::string text, reason;
  if (!ReadUserFile(path, &text, &reason)) {
    // No file yet is the normal first start.
    if (reason.empty()) return;
    keeping = false;
    std::fprintf(stderr,
                 "cogmire: cannot read the best time from %s: %s; it is left as it is, and this "
                 "run's time cannot be kept\n",
                 path.c_str(), reason.c_str());
    return;
  }
  // An empty file holds nothing a save could lose.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return;
  if (!ParseBestTime(text, &seconds)) {
    keeping = false;
    seconds = 0;
    std::fprintf(stderr,
                 "cogmire: %s does not hold a time; it is left as it is, and this run's time "
                 "cannot be kept\n",
                 path.c_str());
    return;
  }
  known = true;
}

bool BestTime::Record(float survived) {
  // A NaN would slip past the comparison below, since comparing with it is false.
  if (path.empty() || !keeping || !std::isfinite(survived) || survived <= 0) return false;
  // A tie is no record. Without known, the initial 0 in seconds could not be told from a stored 0.
  if (known && survived <= seconds) return false;
  known = true;
  seconds = survived;
  // Memory is updated first, so the new best stands for this run even when the write fails.
  Save();
  return true;
}

void BestTime::Save() {
  std::ostringstream text;
  // Keeps '.' as the decimal point and leaves out digit grouping, whatever the global locale.
  text.imbue(std::locale::classic());
  text.precision(9);  // enough to read back the same float
  text << seconds << "\n";
  saveProblem.clear();
  if (WriteFileAtomically(path, text.str(), &saveProblem)) return;
  std::fprintf(stderr, "cogmire: cannot save the best time to %s: %s\n", path.c_str(),
               saveProblem.c_str());
}
