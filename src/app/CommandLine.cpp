// Command-line parsing with getopt_long; its own messages are off so every
// error reads the same and is followed by the usage.
#include "app/CommandLine.h"

#include <getopt.h>

#include <charconv>
#include <cstring>
#include <ostream>
#include <string>

namespace {

// Turns argv into a CommandLine by looping over getopt_long and switching on the ids below.
// Switches and sizes are stored in a copy of the defaults, while help, version and errors return
// at once with exit set. Error paths go through UsageError, which prints the reason and then the
// usage. The parser's position lives in getopt's globals, so ParseCommandLine resets them before
// the loop and reads optind afterwards to find leftover arguments.
enum OptionId {
  kHelp = 'h',
  kVersion = 'V',
  // Options without a short letter start above the character codes, so they cannot collide with
  // 'h', 'V' or getopt's own ':' and '?' results.
  kFullscreen = 256,
  kWindowed,
  kWidth,
  kHeight,
  kVsync,
  kMute,
  kClassic
};

// The null third field makes getopt_long return the id in the fourth. The row of zeros marks the
// end of the table and must stay last.
const option kOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"fullscreen", no_argument, nullptr, kFullscreen},
    {"windowed", no_argument, nullptr, kWindowed},
    {"width", required_argument, nullptr, kWidth},
    {"height", required_argument, nullptr, kHeight},
    {"vsync", no_argument, nullptr, kVsync},
    {"mute", no_argument, nullptr, kMute},
    {"classic", no_argument, nullptr, kClassic},
    {nullptr, 0, nullptr, 0},
};

// "/usr/bin/cogmire" gives "cogmire". The view points into argv[0], so it is valid only as long as
// that string.
std::string_view ProgramName(int argc, char** argv) {
  if (argc < 1 || !argv[0]) return "cogmire";
  const char* slash = std::strrchr(argv[0], '/');
  return slash ? slash + 1 : argv[0];
}

// A whole decimal number within the window-side range, nothing else.
bool ParseSide(const char* text, int* side) {
  const char* end = text + std::strlen(text);
  int value = 0;
  const auto [rest, error] = std::from_chars(text, end, value);
  // from_chars skips no white space and takes no '+'. "800px" stops at 'p' and fails on rest, and
  // a number too big for int fails on error.
  if (error != std::errc() || rest != end || text == end) return false;
  if (value < kMinWindowSide || value > kMaxWindowSide) return false;
  *side = value;
  return true;
}

// The option as the user wrote it, for error messages.
std::string OptionText(int argc, char** argv, int index) {
  if (index < 1 || index >= argc || !argv[index]) return "?";
  std::string text = argv[index];
  // "--mute=1" is reported as "--mute"; without an '=' find gives npos and the whole argument is
  // kept.
  return text.substr(0, text.find('='));
}

CommandLine UsageError(std::ostream& err, std::string_view program, const std::string& reason) {
  err << program << ": " << reason << "\n";
  PrintUsage(err, program);
  CommandLine result;
  result.exit = true;
  result.exitStatus = kUsageExitStatus;
  return result;
}

}  // namespace

void PrintUsage(std::ostream& stream, std::string_view program) {
  stream << "Usage: " << program << " [OPTION]...\n"
         << "Drive a small robot over the wasteland, eat what is smaller, avoid what is larger.\n"
         << "\n"
         << "  --fullscreen     start in a fullscreen window on the desktop\n"
         << "  --windowed       start in a window (the default)\n"
         << "  --width N        first back-buffer width in pixels (default 1280)\n"
         << "  --height N       first back-buffer height in pixels (default 720)\n"
         << "  --vsync          wait for the vertical blank when presenting\n"
         << "  --mute           play without sound\n"
         << "  --classic        classic presentation: no clock, marks, pointer or hints\n"
         << "  -h, --help       show this help and exit\n"
         << "  -V, --version    show the version and exit\n"
         << "\n"
         << "N is a whole number from " << kMinWindowSide << " to " << kMaxWindowSide << ".\n"
         << "Exit status: 0 on a normal end, 1 when start-up fails, 2 on bad arguments.\n";
}

CommandLine ParseCommandLine(int argc, char** argv, std::string_view version, std::ostream& out,
                             std::ostream& err, const CommandLineOptions& defaults) {
  const std::string_view program = ProgramName(argc, argv);
  CommandLine result;
  // Options can switch vsync, mute and classic on but not off, so a true in defaults stays true.
  result.options = defaults;
  // NOTE: getopt keeps its position in globals; 0 makes glibc start over, so
  // a second parse (tests) sees the whole argument list again.
  optind = 0;
  opterr = 0;
  // The leading ':' reports a missing value as ':' rather than '?'.
  while (true) {
    // Abbreviated long options are accepted while unambiguous, as "--full" for "--fullscreen".
    const int id = getopt_long(argc, argv, ":hV", kOptions, nullptr);
    if (id == -1) break;
    switch (id) {
      // Takes effect as soon as it is reached: a bad option after it goes unnoticed, one before it
      // has already ended the parse.
      case kHelp:
        PrintUsage(out, program);
        result.exit = true;
        return result;
      case kVersion:
        out << program << " " << version << "\n";
        result.exit = true;
        return result;
      case kFullscreen:
        result.options.fullscreen = true;
        break;
      case kWindowed:
        // Needed although windowed is the built-in default, because defaults may ask for
        // fullscreen. The later of the two options wins.
        result.options.fullscreen = false;
        break;
      case kVsync:
        result.options.vsync = true;
        break;
      case kMute:
        result.options.mute = true;
        break;
      case kClassic:
        result.options.classic = true;
        break;
      case kWidth:
      case kHeight: {
        int* side = id == kWidth ? &result.options.width : &result.options.height;
        // ParseSide writes only on success; a repeated option overwrites the earlier value.
        if (!ParseSide(optarg, side))
          return UsageError(err, program,
                            "invalid value '" + std::string(optarg) + "' for " +
                                (id == kWidth ? "--width" : "--height"));
        break;
      }
      case ':':
        // A value can only be missing when the option is the last argument. getopt has then
        // stepped past it, so it sits at optind - 1.
        return UsageError(err, program,
                          "option " + OptionText(argc, argv, optind - 1) + " needs a value");
      default: {
        // A known long option given a value it does not take leaves its id in optopt.
        const std::string text = OptionText(argc, argv, optind - 1);
        // optopt is 0 for an unknown long option but holds the letter for an unknown short one.
        // The "--" test keeps "-x" out, so it is reported as unknown below.
        if (optopt != 0 && text.starts_with("--"))
          return UsageError(err, program, "option " + text + " takes no value");
        return UsageError(err, program, "unknown option " + text);
      }
    }
  }
  // glibc moves plain arguments behind the options while parsing, so optind now stands at the
  // first of them, wherever it was typed.
  if (optind < argc)
    return UsageError(err, program, "unexpected argument '" + std::string(argv[optind]) + "'");
  return result;
}
