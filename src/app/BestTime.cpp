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

constexpr const char* kFileName = "best-time.txt";
// Far beyond any game: a larger number is not a time this game wrote.
constexpr float kLongestTime = 1e9f;

// The whole text is one number, optionally followed by a line end.
bool ParseSeconds(const std::string& text, float* seconds) {
  std::string trimmed = text;
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) trimmed.pop_back();
  if (trimmed.empty()) return false;
  double value = 0;
  const char* end = trimmed.data() + trimmed.size();
  const auto [rest, error] = ReadDouble(trimmed.data(), end, value);
  if (error != std::errc() || rest != end) return false;
  if (!std::isfinite(value) || value < 0 || value > kLongestTime) return false;
  *seconds = static_cast<float>(value);
  return true;
}

}  // namespace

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
    if (!reason.empty())
      std::fprintf(stderr, "cogmire: cannot read the best time from %s: %s; starting without it\n",
                   path.c_str(), reason.c_str());
    return;
  }
  if (!ParseSeconds(text, &seconds)) {
    std::fprintf(stderr, "cogmire: %s does not hold a time; starting without it\n", path.c_str());
    seconds = 0;
    return;
  }
  known = true;
}

bool BestTime::Record(float survived) {
  if (path.empty() || !std::isfinite(survived) || survived <= 0) return false;
  if (known && survived <= seconds) return false;
  known = true;
  seconds = survived;
  Save();
  return true;
}

void BestTime::Save() {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.precision(9);  // enough to read back the same float
  text << seconds << "\n";
  std::string reason;
  if (!WriteFileAtomically(path, text.str(), &reason))
    std::fprintf(stderr, "cogmire: cannot save the best time to %s: %s\n", path.c_str(),
                 reason.c_str());
}
