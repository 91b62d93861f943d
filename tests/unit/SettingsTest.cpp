// The settings file: its keys, the warning that names the line of each bad
// one, the command line over the file, and a save that reads back the same.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/Settings.h"

namespace {

// Runs settings text through the parser in memory and hands back both the result and the collected
// warnings. The first tests use it to check accepted and rejected lines, and the command line test
// uses its result as the base that arguments override. The last test goes through real files
// instead, saving and loading under a temporary folder.
Settings Parse(const std::string& text, std::string* warnings) {
  std::ostringstream out;
  const Settings settings = ParseSettings(text, "settings.ini", out);
  *warnings = out.str();
  return settings;
}

// The text mixes a comment line, a comment after a value, a blank line, and "=" with and without
// spaces. vsync and height are absent, so they must keep false and 720.
TEST(SettingsTest, ReadsEveryKeyAndKeepsDefaultsForTheRest) {
  std::string warnings;
  const Settings s = Parse(
      "; a comment\n[display]\nfullscreen = yes\nwidth=800\n\n[sound]\nvolume = 35  ; quieter\n",
      &warnings);
  EXPECT_EQ(warnings, "");
  EXPECT_TRUE(s.fullscreen);
  EXPECT_FALSE(s.vsync);
  EXPECT_EQ(s.width, 800);
  EXPECT_EQ(s.height, 720);
  EXPECT_EQ(s.volume, 35);
}

// The bad lines cover a wrong word, numbers above and below the range, trailing characters, an
// unknown key and a line without "=". A rejected number is not clamped: width 99999 leaves the
// default 1280, not the limit 16384.
TEST(SettingsTest, ABadLineIsIgnoredWithAWarningNamingIt) {
  std::string warnings;
  const Settings s = Parse(
      "[display]\n"
      "vsync = true\n"
      "fullscreen = maybe\n"
      "width = 99999\n"
      "height = 600px\n"
      "[sound]\n"
      "volume = -1\n"
      "colour = red\n"
      "this line is no setting\n",
      &warnings);
  EXPECT_TRUE(s.vsync) << "good lines around the bad ones still count";
  EXPECT_FALSE(s.fullscreen);
  EXPECT_EQ(s.width, 1280);
  EXPECT_EQ(s.height, 720);
  EXPECT_EQ(s.volume, 100);
  EXPECT_EQ(warnings,
            "cogmire: settings.ini line 3: display.fullscreen must be true or false, not 'maybe'; "
            "ignored\n"
            "cogmire: settings.ini line 4: display.width must be a whole number from 200 to 16384, "
            "not '99999'; ignored\n"
            "cogmire: settings.ini line 5: display.height must be a whole number from 200 to "
            "16384, not '600px'; ignored\n"
            "cogmire: settings.ini line 7: sound.volume must be a whole number from 0 to 100, not "
            "'-1'; ignored\n"
            "cogmire: settings.ini line 8: unknown setting sound.colour; ignored\n"
            "cogmire: settings.ini line 9: not a setting; ignored\n");
}

TEST(SettingsTest, TheCommandLineOverridesTheFile) {
  std::string warnings;
  // The file sets all three values and the arguments only two, so width 800 must come through
  // while height goes from 600 to 500.
  const Settings s = Parse("[display]\nfullscreen = true\nwidth = 800\nheight = 600\n", &warnings);
  std::vector<std::string> arguments{"cogmire", "--windowed", "--height", "500"};
  std::vector<char*> argv;
  // argv points into the strings of arguments, so that vector must stay alive and unchanged until
  // parsing is done.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  std::ostringstream out, err;
  const CommandLine line =
      ParseCommandLine(int(argv.size()), argv.data(), "1", out, err, OptionsFrom(s));
  EXPECT_FALSE(line.options.fullscreen);
  EXPECT_EQ(line.options.width, 800);
  EXPECT_EQ(line.options.height, 500);
  EXPECT_FALSE(line.options.mute);
}

TEST(SettingsTest, ASaveReadsBackTheSameAndAMissingFileIsTheDefaults) {
  const std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / ("cogmire-settings-" + std::to_string(getpid()));
  // The process ID keeps parallel runs apart, and clearing the folder guarantees that the first
  // load finds no file.
  std::filesystem::remove_all(dir);
  const std::string path = (dir / "cogmire" / "settings.ini").string();

  std::ostringstream warnings;
  const Settings missing = LoadSettings(path, warnings);
  EXPECT_EQ(warnings.str(), "");
  EXPECT_EQ(SettingsText(missing), SettingsText(Settings{}));

  // Three values move away from their defaults, so a save or load that fell back to defaults could
  // not pass.
  Settings changed;
  changed.fullscreen = true;
  changed.volume = 7;
  changed.width = 1024;
  std::string reason;
  ASSERT_TRUE(SaveSettings(path, changed, &reason)) << reason;  // makes the folder
  const Settings loaded = LoadSettings(path, warnings);
  EXPECT_EQ(warnings.str(), "");
  EXPECT_EQ(SettingsText(loaded), SettingsText(changed));

  // A pipe in the file's place is refused at once instead of waiting for a writer.
  std::filesystem::remove(path);
  // mkfifo fails if the path exists, which is why the saved file is removed first.
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  std::ostringstream refused;
  EXPECT_EQ(SettingsText(LoadSettings(path, refused)), SettingsText(Settings{}));
  EXPECT_EQ(refused.str(),
            "cogmire: cannot read " + path + ": not a regular file; using the defaults\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
