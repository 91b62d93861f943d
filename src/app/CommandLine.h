// The game's command line: window size and mode for start-up, --help and
// --version. With no arguments every option keeps the value the game always
// starts with (a 1280 x 720 window, no vertical sync).
#pragma once

#include <iosfwd>
#include <string_view>

struct CommandLineOptions {
  int width = 1280;  // the first back-buffer size
  int height = 720;
  bool fullscreen = false;
  bool vsync = false;
  bool mute = false;     // no sound at all, whatever the volume setting
  bool classic = false;  // every newcomer's aid off for this run
};

struct CommandLine {
  CommandLineOptions options;
  // True after --help, --version or bad input: the program ends with
  // exitStatus (0, or 2 for a usage error) instead of starting.
  bool exit = false;
  int exitStatus = 0;
};

constexpr int kUsageExitStatus = 2;
// The back-buffer sizes the command line accepts, inclusive.
constexpr int kMinWindowSide = 200;
constexpr int kMaxWindowSide = 16384;

// Parses argv (GNU long options, "--width 800" or "--width=800"). Help and
// version text go to out; errors and the usage after them go to err.
// Options not given keep their value in defaults (the settings file's).
CommandLine ParseCommandLine(int argc, char** argv, std::string_view version, std::ostream& out,
                             std::ostream& err, const CommandLineOptions& defaults = {});

// The usage text --help prints.
void PrintUsage(std::ostream& stream, std::string_view program);
