// frame_bench's command line.
#pragma once

#include <string>

struct FrameBenchOptions {
  bool replayOnly = false;
  bool startupOnly = false;  // start-up and NewGame only
  int width = 1280, height = 720;
  int enemyTimes = 1;  // the enemy population times this
  const char* baseline = nullptr;
  const char* baselineGame = nullptr;  // the baseline's game folder
  int pairs = 3;
  std::string screenshot;  // the frozen scene as a binary PPM, an absolute path

  // Exits with the usage on --help (status 0) or on anything it does not know (2).
  static FrameBenchOptions Parse(int argc, char** argv);
  // The options a run of either build in a comparison gets.
  std::string RunArguments() const;
};
