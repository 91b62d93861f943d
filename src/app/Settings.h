// The player's settings file, settings.ini in the configuration folder:
//
//   [display]
//   fullscreen = false
//   vsync = false
//   width = 1280
//   height = 720
//   [sound]
//   volume = 100
//   [aids]
//   clock = true
//   marks = true
//   pointer = true
//   feedback = true
//   howtoplay = true
//   played = false
//   [camera]
//   chase = false
//
// Every key is optional. A bad value or an unknown key is ignored with a
// warning that names the file and the line. The file is written only when
// the player changes a setting in the game, and then edited, not rewritten:
// only the lines of the keys whose values changed are touched (app/IniText.h).
//
// How to add a setting: a member of Settings, and a row of SettingKeys()
// (Settings.cpp) naming its section and key and how its value reads and
// writes (FlagKey, NumberKey, or a new kind beside them). The reader, its
// warnings and the writer all go by that table.
//
// How to save: the game's one SettingsFile (made in main, handed to the
// game) holds the values; change file.values, then file.Save(&reason). On
// false the file on disk is as it was; say the reason on screen and stderr.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/IniText.h"

struct Settings {
  bool fullscreen = false;
  bool vsync = false;
  int width = 1280;
  int height = 720;
  int volume = 100;  // 0..100
  // The newcomer's aids (PlayAids.h), each on unless switched off.
  bool aidClock = true;
  bool aidMarks = true;
  bool aidPointer = true;
  bool aidFeedback = true;
  bool aidHowToPlay = true;
  bool played = false;       // a game has ended: the start menu no longer says how to play
  bool chaseCamera = false;  // the follow slot shows the chase view
};

// One key of the file: where it lives, and how its value reads and writes.
struct SettingKey {
  const char* section;
  const char* key;
  // The value's text as the file holds it.
  std::string (*write)(const Settings&);
  // Takes the value's text into the settings; false (settings untouched)
  // with what the value must be ("true or false").
  bool (*read)(const std::string& value, Settings* settings, std::string* mustBe);
};

// Every key the game knows, in the order a new file lists them.
const std::vector<SettingKey>& SettingKeys();

// name is how warnings refer to the text (the file's path).
Settings ParseSettings(const std::string& text, const std::string& name, std::ostream& warnings);
// A missing file is the defaults, without a word.
Settings LoadSettings(const std::string& path, std::ostream& warnings);
// A whole file of every key, under a comment line: what a save starts from
// when there is no file yet.
std::string SettingsText(const Settings& settings);
// The edits that take a file holding `from` to `to`: the changed keys only.
std::vector<IniEdit> SettingsEdits(const Settings& from, const Settings& to);

// The settings and their file: what the game uses now, and what the file
// holds (as read at start-up or last saved), so a save writes the difference.
class SettingsFile {
 public:
  // Reads path now, with a warning for each bad line. An empty path (no
  // configuration folder) keeps nothing: every Save fails, saying so.
  SettingsFile(std::string path, std::ostream& warnings);

  Settings values;

  // Writes the keys whose values differ from the file's, editing the file as
  // it is on disk now. False with the reason, the file untouched; a file that
  // exists but cannot be read is never overwritten.
  bool Save(std::string* reason);
  const std::string& Path() const { return path; }

 private:
  std::string path;
  Settings saved;
};

// The command line's starting point: the settings' window size and modes.
CommandLineOptions OptionsFrom(const Settings& settings);
