/*
 * Turns the command line into a FrameBenchOptions and turns part of that back into arguments for
 * the child runs of a comparison. Parse either returns usable options or ends the process. Numbers
 * are clamped as they are read, so RunArguments passes on the limited values.
 */
#include "support/FrameBenchOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {
const char kUsage[] =
    "usage: frame_bench [--replay | --startup] [--size WxH] [--enemies N] [--screenshot PPM]\n"
    "                   [--baseline BIN [--baseline-game DIR] [--pairs N]]\n"
    "  --baseline BIN        runs BIN (another build's frame_bench) and this program in turn\n"
    "                        and prints both builds' medians, ranges and ratios\n"
    "  --baseline-game DIR   the baseline's game folder (default: the game folder of BIN's\n"
    "                        build, BIN/../../game); each build runs with its own folder, and\n"
    "                        the comparison refuses to run when the two are the same\n"
    "  --pairs N             alternating pairs (default 3)\n"
    "This build's game folder is COGMIRE_GAME_DIR, else its own build's.\n";
}  // namespace

FrameBenchOptions FrameBenchOptions::Parse(int argc, char** argv) {
  FrameBenchOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Stays null for the last argument, so an option that lacks its value falls through to the
    // usage error at the end of the chain.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--replay") {
      options.replayOnly = true;
    } else if (arg == "--startup") {
      options.startupOnly = true;
    } else if (arg == "--size" && value &&
               std::sscanf(value, "%dx%d", &options.width, &options.height) == 2) {
      options.width = std::clamp(options.width, 64, 8192);
      options.height = std::clamp(options.height, 64, 8192);
      ++i;
    } else if (arg == "--enemies" && value) {
      // atoi gives 0 for text that is no number, which the clamp raises to 1; 40 becomes 16.
      options.enemyTimes = std::clamp(std::atoi(value), 1, 16);
      ++i;
    } else if (arg == "--baseline" && value) {
      // Points into argv, which must outlive the options.
      options.baseline = value;
      ++i;
    } else if (arg == "--baseline-game" && value) {
      options.baselineGame = value;
      ++i;
    } else if (arg == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--screenshot" && value) {
      // NOTE: the bench enters the game folder before it writes the frame.
      options.screenshot = std::filesystem::absolute(value).string();
      ++i;
    } else if (arg == "--pairs" && value) {
      options.pairs = std::clamp(std::atoi(value), 1, 50);
      ++i;
    } else {
      std::fputs(kUsage, stderr);
      std::exit(2);
    }
  }
  return options;
}

// Leaves out the baseline options, so a child run measures and does not start a comparison itself.
// Each part begins with a space because the result is appended directly to the program name; the
// defaults give " --size 1280x720".
std::string FrameBenchOptions::RunArguments() const {
  std::string arguments;
  if (replayOnly) arguments += " --replay";
  if (startupOnly) arguments += " --startup";
  char size[48];
  std::snprintf(size, sizeof size, " --size %dx%d", width, height);
  arguments += size;
  if (enemyTimes > 1) arguments += " --enemies " + std::to_string(enemyTimes);
  return arguments;
}
