/*
 * Runs two builds of a benchmark as child processes through the shell and compares the key=value
 * pairs they print. The game folders are resolved first; then the runs alternate, baseline before
 * this build in each pair, so a slow drift in the machine's speed touches both sides. The values
 * are kept per side and key in run order, so equal positions belong to the same pair as long as
 * every run reports the key. The tables come after the last run, so a failed run ends the
 * comparison without them.
 */
#include "support/BaselineRunner.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/Figures.h"

namespace {

using Pairs = std::map<std::string, std::string>;

// Runs a command and returns the key=value pairs of its last output line.
bool RunForPairs(const std::string& command, Pairs* pairs) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  std::string line, last;
  char buffer[4096];
  // A line longer than the buffer arrives in pieces, so it is joined here and judged only once its
  // newline has come.
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    line += buffer;
    if (!line.empty() && line.back() == '\n') {
      if (line.find('=') != std::string::npos) last = line;
      line.clear();
    }
  }
  // Output that ends without a newline leaves its final line waiting here.
  if (line.find('=') != std::string::npos) last = line;
  // A nonzero exit status discards the pairs, even when a complete line was printed.
  if (pclose(pipe) != 0) return false;
  *pairs = ParsePairs(last);
  return !pairs->empty();
}

// Single-quotes a text for the shell. A quote inside closes the string, adds an escaped quote and
// reopens it, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The folder itself, or an empty path when there is none.
std::filesystem::path ExistingFolder(const std::filesystem::path& folder) {
  std::error_code error;
  // Resolves links and dot-dot parts, so two spellings of one folder compare equal in
  // CompareWithBaseline. With the error argument a missing folder is reported there, not thrown.
  const std::filesystem::path canonical = std::filesystem::canonical(folder, error);
  if (error || !std::filesystem::is_directory(canonical, error)) return {};
  return canonical;
}

std::string MedianAndRange(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.3f [%.3f-%.3f]", Median(values), values.front(),
                values.back());
  return text;
}

// The lowest and highest ratio of the two runs of one pair.
std::string PairRatios(const std::vector<double>& baseline, const std::vector<double>& self) {
  // Runs are matched by index, so lists of different lengths cannot be paired.
  if (baseline.size() != self.size()) return "-";
  double low = 0, high = 0;
  for (size_t i = 0; i < self.size(); ++i) {
    // Baseline runs 10 and 8 against 9 and 8.8 give the ratios 0.9 and 1.1, printed as
    // 0.900-1.100.
    const double ratio = self[i] / baseline[i];
    low = i == 0 ? ratio : std::min(low, ratio);
    high = i == 0 ? ratio : std::max(high, ratio);
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.3f-%.3f", low, high);
  return text;
}

std::string ThisProgram() {
  char path[4096];
  // readlink writes no terminator, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, size_t(length)) : "/proc/self/exe";
}

}  // namespace

int CompareWithBaseline(const FrameBenchOptions& options, const std::filesystem::path& ownGame) {
  // Index 0 is the baseline and index 1 this build, here and in programs, figures and texts.
  const std::filesystem::path games[2] = {
      ExistingFolder(options.baselineGame
                         ? std::filesystem::path(options.baselineGame)
                         : std::filesystem::path(options.baseline).parent_path() / ".." / "game"),
      ExistingFolder(ownGame)};
  if (games[0].empty() || games[1].empty()) {
    std::fprintf(stderr, "no game folder for %s (--baseline-game DIR gives the baseline's)\n",
                 games[0].empty() ? options.baseline : "this build");
    return 2;
  }
  // NOTE: an older build given this build's content draws other work.
  if (games[0] == games[1]) {
    std::fprintf(stderr, "both builds would use %s: give the baseline its own game folder\n",
                 games[0].c_str());
    return 2;
  }
  const std::string programs[2] = {Quoted(options.baseline), Quoted(ThisProgram())};
  const std::string arguments = options.RunArguments();
  std::map<std::string, std::vector<double>> figures[2];
  std::map<std::string, std::vector<std::string>> texts[2];
  for (int pair = 0; pair < options.pairs; ++pair) {
    for (int side = 0; side < 2; ++side) {
      // The leading assignment sets the variable for this one command. Paths are quoted; the
      // arguments are fixed words and integers and need no quoting.
      const std::string command = "COGMIRE_GAME_DIR=" + Quoted(games[side].string()) + " " +
                                  programs[side] + arguments + " 2>/dev/null";
      Pairs pairs;
      if (!RunForPairs(command, &pairs)) {
        std::fprintf(stderr, "run %d of %s failed\n", pair + 1,
                     side == 0 ? options.baseline : "this build");
        return 1;
      }
      for (const auto& [key, value] : pairs) {
        char* end = nullptr;
        // The whole value must parse to count as a number: 12.5 becomes a figure, 12.5ms a text.
        const double number = std::strtod(value.c_str(), &end);
        if (end && *end == '\0')
          figures[side][key].push_back(number);
        else
          texts[side][key].push_back(value);
      }
      // The process's CPU per frame, from what every build prints.
      if (pairs.count("main_cpu_ms") && pairs.count("worker_cpu_ms"))
        figures[side]["cpu_ms"].push_back(figures[side]["main_cpu_ms"].back() +
                                          figures[side]["worker_cpu_ms"].back());
      std::fprintf(stderr, "pair %d: %s done\n", pair + 1, side == 0 ? "baseline" : "this build");
    }
  }
  std::printf("%d alternating pairs: baseline %s (game %s) against this build (game %s)\n",
              options.pairs, options.baseline, games[0].c_str(), games[1].c_str());
  std::printf("  %-30s %24s %24s %8s %16s\n", "figure", "baseline median [range]",
              "this build median [range]", "ratio", "pairs' ratios");
  std::string ratios;
  // Follows this build's keys, so a key that only the baseline prints does not appear.
  for (const auto& [key, values] : figures[1]) {
    const auto other = figures[0].find(key);
    if (other == figures[0].end()) {
      std::printf("  %-30s %24s %24s\n", key.c_str(), "-", MedianAndRange(values).c_str());
      continue;
    }
    // This build over the baseline: medians of 9 against 10 give 0.900.
    const double ratio = Median(values) / Median(other->second);
    // A baseline median of zero gives infinity or NaN, so the row shows both medians and the key
    // stays out of the closing line.
    if (!std::isfinite(ratio)) {
      std::printf("  %-30s %24s %24s\n", key.c_str(), MedianAndRange(other->second).c_str(),
                  MedianAndRange(values).c_str());
      continue;
    }
    std::printf("  %-30s %24s %24s %8.3f %16s\n", key.c_str(),
                MedianAndRange(other->second).c_str(), MedianAndRange(values).c_str(), ratio,
                PairRatios(other->second, values).c_str());
    char pair[96];
    std::snprintf(pair, sizeof pair, "%s%s_ratio=%.3f", ratios.empty() ? "" : " ", key.c_str(),
                  ratio);
    ratios += pair;
  }
  // Texts such as the state hash, run by run: the baseline's, then this build's.
  for (const auto& [key, values] : texts[1]) {
    std::string line;
    // Indexing adds an empty list for a key the baseline lacks, which leaves nothing before the
    // bar.
    for (const std::string& v : texts[0][key]) line += " " + v;
    line += " |";
    for (const std::string& v : values) line += " " + v;
    std::printf("  %-30s%s\n", key.c_str(), line.c_str());
  }
  std::printf("%s\n", ratios.c_str());
  return 0;
}
