// The player's settings file, settings.ini in the configuration folder:
//
//   [display]
//   fullscreen = false
//   vsync = false
//   width = 1280
//   height = 720
//   [sound]
//   volume = 100
//
// Every key is optional. A bad value or an unknown key is ignored with a
// warning that names the file and the line. The file is written only when
// the player changes a setting in the game.
#pragma once

#include <iosfwd>
#include <string>

#include "app/CommandLine.h"

struct Settings {
  bool fullscreen = false;
  bool vsync = false;
  int width = 1280;
  int height = 720;
  int volume = 100;  // 0..100
};

// name is how warnings refer to the text (the file's path). Not in the
// browser build, which reads no settings file.
Settings ParseSettings(const std::string& text, const std::string& name, std::ostream& warnings);
// A missing file is the defaults, without a word.
Settings LoadSettings(const std::string& path, std::ostream& warnings);
std::string SettingsText(const Settings& settings);
bool SaveSettings(const std::string& path, const Settings& settings, std::string* reason);

// The command line's starting point: the settings' window size and modes.
CommandLineOptions OptionsFrom(const Settings& settings);
