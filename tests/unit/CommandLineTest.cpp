// The command line: defaults with no arguments, each option's effect, and the
// usage error (status 2, usage on stderr) for every kind of bad input.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

// Runs ParseCommandLine on made-up argument lists and checks the returned CommandLine together
// with what was written to its two streams. Parse builds the argv, gives each call fresh string
// streams and packs the result and both texts into one Parsed, so no output carries over from one
// call to the next. Tests with many inputs walk a table whose rows pair the arguments with the
// expected outcome.
struct Parsed {
  CommandLine commandLine;
  std::string out;
  std::string err;
};

Parsed Parse(std::vector<std::string> arguments) {
  // argv[0] is the program's own path, so the options under test start at index 1.
  arguments.insert(arguments.begin(), "/usr/games/cogmire");
  std::vector<char*> argv;
  // argv points into the strings' own buffers, so arguments must not grow or move after this loop;
  // the program path is therefore inserted first.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  // The closing null matches what main receives and is not counted: one option gives a count of 2
  // and three entries in argv.
  argv.push_back(nullptr);
  std::ostringstream out, err;
  Parsed parsed;
  parsed.commandLine = ParseCommandLine(int(arguments.size()), argv.data(), "4.5.6", out, err);
  parsed.out = out.str();
  parsed.err = err.str();
  return parsed;
}

TEST(CommandLineTest, NoArgumentsStartsWithTheUsualWindow) {
  const Parsed parsed = Parse({});
  EXPECT_FALSE(parsed.commandLine.exit);
  EXPECT_EQ(parsed.commandLine.options.width, 1280);
  EXPECT_EQ(parsed.commandLine.options.height, 720);
  EXPECT_FALSE(parsed.commandLine.options.fullscreen);
  EXPECT_FALSE(parsed.commandLine.options.vsync);
  EXPECT_EQ(parsed.out, "");
  EXPECT_EQ(parsed.err, "");
}

TEST(CommandLineTest, OptionsSetTheStartUpWindow) {
  struct Case {
    std::vector<std::string> arguments;
    int width, height;
    bool fullscreen, vsync;
  };
  // 200 and 16384 are accepted here, while the bad-input table refuses heights of 199 and 16385.
  // The last of several competing options wins: --fullscreen then --windowed ends windowed, and
  // width 640 then 1024 gives 1024.
  const Case cases[] = {
      {{"--width", "800", "--height", "600"}, 800, 600, false, false},
      {{"--width=1920", "--height=1080"}, 1920, 1080, false, false},
      {{"--width", "200", "--height", "16384"}, 200, 16384, false, false},
      {{"--fullscreen"}, 1280, 720, true, false},
      {{"--fullscreen", "--windowed"}, 1280, 720, false, false},
      {{"--windowed", "--fullscreen", "--vsync"}, 1280, 720, true, true},
      {{"--width", "640", "--width", "1024"}, 1024, 720, false, false},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.arguments);
    SCOPED_TRACE(c.arguments.front());
    ASSERT_FALSE(parsed.commandLine.exit) << parsed.err;
    EXPECT_EQ(parsed.commandLine.options.width, c.width);
    EXPECT_EQ(parsed.commandLine.options.height, c.height);
    EXPECT_EQ(parsed.commandLine.options.fullscreen, c.fullscreen);
    EXPECT_EQ(parsed.commandLine.options.vsync, c.vsync);
  }
}

TEST(CommandLineTest, HelpAndVersionPrintAndEndWithZero) {
  const Parsed help = Parse({"--width", "800", "--help"});
  EXPECT_TRUE(help.commandLine.exit);
  EXPECT_EQ(help.commandLine.exitStatus, 0);
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(help.out.rfind("Usage: cogmire ", 0), 0u) << help.out;
  for (const char* option :
       {"--help", "--version", "--fullscreen", "--windowed", "--width N", "--height N", "--vsync"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  EXPECT_EQ(help.err, "");

  for (const char* option : {"--version", "-V"}) {
    const Parsed version = Parse({option});
    EXPECT_TRUE(version.commandLine.exit);
    EXPECT_EQ(version.commandLine.exitStatus, 0);
    EXPECT_EQ(version.out, "cogmire 4.5.6\n");
  }
  EXPECT_EQ(Parse({"-h"}).out, help.out);
}

TEST(CommandLineTest, BadInputIsAUsageErrorWithStatusTwo) {
  struct Case {
    std::vector<std::string> arguments;
    const char* reason;
  };
  // An unknown option is reported without its "=3" part. The twenty-digit height is too large for
  // 64 bits and must be refused, not wrapped into range.
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--frobnicate=3"}, "unknown option --frobnicate"},
      {{"-x"}, "unknown option -x"},
      {{"--width"}, "option --width needs a value"},
      {{"--height"}, "option --height needs a value"},
      {{"--width", "abc"}, "invalid value 'abc' for --width"},
      {{"--width", "800px"}, "invalid value '800px' for --width"},
      {{"--width="}, "invalid value '' for --width"},
      {{"--width", "-800"}, "invalid value '-800' for --width"},
      {{"--height", "199"}, "invalid value '199' for --height"},
      {{"--height", "16385"}, "invalid value '16385' for --height"},
      {{"--height", "99999999999999999999"}, "invalid value '99999999999999999999' for --height"},
      {{"--vsync=yes"}, "option --vsync takes no value"},
      {{"--help=1"}, "option --help takes no value"},
      {{"level2"}, "unexpected argument 'level2'"},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.arguments);
    SCOPED_TRACE(c.reason);
    EXPECT_TRUE(parsed.commandLine.exit);
    EXPECT_EQ(parsed.commandLine.exitStatus, kUsageExitStatus);
    // The reason must fill the whole first line, with the usage text starting right after its
    // newline.
    EXPECT_EQ(parsed.err.rfind(std::string("cogmire: ") + c.reason + "\nUsage: cogmire ", 0), 0u)
        << parsed.err;
    EXPECT_EQ(parsed.out, "");
  }
}

}  // namespace
