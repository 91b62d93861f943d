// The settings file: what the reader takes from each kind of line (with the
// true line number of every warning), what an edit changes (only the value
// of the changed key, every other byte kept), and what a save does with the
// file on disk in each state a player's machine can leave it in.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "app/IniText.h"
#include "app/Settings.h"

namespace {

using namespace std::string_literals;

// What the build before the edited file wrote, byte for byte: its files must
// read as they always have.
const std::string kTodaysDefaults =
    "# Cogmire settings; the command line overrides them.\n"
    "[display]\n"
    "fullscreen = false\n"
    "vsync = false\n"
    "width = 1280\n"
    "height = 720\n"
    "[sound]\n"
    "volume = 100\n";
// The keys added since, as a new file lists them after today's.
const std::string kAidsDefaults =
    "[aids]\nclock = true\nmarks = true\npointer = true\nfeedback = true\nhowtoplay = true\n"
    "played = false\n[camera]\nchase = false\n";
// Every value here differs from its default, so a key the reader skipped would show up as the
// default in the comparison.
const std::string kTodaysChanged =
    "# Cogmire settings; the command line overrides them.\n"
    "[display]\n"
    "fullscreen = true\n"
    "vsync = true\n"
    "width = 1024\n"
    "height = 600\n"
    "[sound]\n"
    "volume = 7\n";

// Puts the display and sound values on one line, so that a table row can state a whole result. The
// booleans stream as 0 and 1. The aids are not part of it and have a test of their own further
// down.
std::string Describe(const Settings& s) {
  std::ostringstream text;
  text << "fullscreen=" << s.fullscreen << " vsync=" << s.vsync << " " << s.width << "x" << s.height
       << " volume=" << s.volume;
  return text.str();
}

// Builds the exact text of one warning, line end included, so that several can be joined with +
// and compared with the whole stream. The file name is fixed, so a case only matches when the
// parser is given "settings.ini" as the name.
std::string Warning(int line, const std::string& what) {
  return "cogmire: settings.ini line " + std::to_string(line) + ": " + what + "; ignored\n";
}

struct ReadCase {
  const char* name;
  std::string text;
  std::string settings;  // Describe() of the result
  // The complete expected output in line order; empty means that the reader may not complain at
  // all.
  std::string warnings;
};

TEST(SettingsTest, EveryKindOfLineReadsWithItsTrueLineNumber) {
  // 312 characters that end in something that looks like a setting. A reader that split long lines
  // into pieces would take width=300 from the tail; the expected width stays 1280.
  const std::string longComment = "; " + std::string(300, 'x') + " width=300";
  const std::string hugeLine = "width = 300" + std::string(kMaxIniLineBytes, ' ');
  // In the NUL case the s suffix keeps the bytes after the NUL, which a plain C string would lose.
  // The literal is split there because \0 followed directly by the digit 0 would be read as one
  // octal escape, and the digit would vanish.
  const ReadCase cases[] = {
      {"today's defaults", kTodaysDefaults, "fullscreen=0 vsync=0 1280x720 volume=100", ""},
      {"today's file after changes", kTodaysChanged, "fullscreen=1 vsync=1 1024x600 volume=7", ""},
      {"no file", "", "fullscreen=0 vsync=0 1280x720 volume=100", ""},
      {"comments, spacing, inline comments, colons",
       "; a comment\n# another\n  [display]  \nfullscreen = yes\nwidth=800\n\nheight : 600\n"
       "[sound]\nvolume = 35  ; quieter\n",
       "fullscreen=1 vsync=0 800x600 volume=35", ""},
      {"an editor's BOM and CRLF", "\xEF\xBB\xBF[display]\r\nwidth = 800\r\n\r\nvsync = on\r\n",
       "fullscreen=0 vsync=1 800x720 volume=100", ""},
      {"no final line end", "[sound]\nvolume = 9", "fullscreen=0 vsync=0 1280x720 volume=9", ""},
      {"the last of a key given twice counts", "[sound]\nvolume = 9\n[sound]\nvolume = 10\n",
       "fullscreen=0 vsync=0 1280x720 volume=10", ""},
      {"bad values, unknown keys, no setting",
       "[display]\nvsync = true\nfullscreen = maybe\nwidth = 99999\nheight = 600px\n[sound]\n"
       "volume = -1\ncolour = red\nthis line is no setting\n[broken\n= 5\nvolume =\n",
       "fullscreen=0 vsync=1 1280x720 volume=100",
       Warning(3, "display.fullscreen must be true or false, not 'maybe'") +
           Warning(4, "display.width must be a whole number from 200 to 16384, not '99999'") +
           Warning(5, "display.height must be a whole number from 200 to 16384, not '600px'") +
           Warning(7, "sound.volume must be a whole number from 0 to 100, not '-1'") +
           Warning(8, "unknown setting sound.colour") + Warning(9, "not a setting") +
           Warning(10, "not a setting") + Warning(11, "not a setting") +
           Warning(12, "sound.volume must be a whole number from 0 to 100, not ''")},
      {"a long comment is one line, its tail no setting",
       "[display]\n" + longComment + "\nheight = 300\n", "fullscreen=0 vsync=0 1280x300 volume=100",
       ""},
      {"past 64 KiB a line is one bad line, and the count goes on",
       "[display]\n" + hugeLine + "\nheight = 300\nvsync = no way\n",
       "fullscreen=0 vsync=0 1280x300 volume=100",
       Warning(2, "longer than 64 KiB") +
           Warning(4, "display.vsync must be true or false, not 'no way'")},
      {"a NUL makes its line bad instead of cutting the value",
       "[display]\nwidth = 80\0"s
       "0\nheight = 300\n",
       "fullscreen=0 vsync=0 1280x300 volume=100", Warning(2, "holds a NUL byte")},
  };
  // Each case gets its own stream and its own Settings, so neither warnings nor values carry over
  // from the case before.
  for (const ReadCase& c : cases) {
    std::ostringstream warnings;
    const Settings s = ParseSettings(c.text, "settings.ini", warnings);
    EXPECT_EQ(Describe(s), c.settings) << c.name;
    EXPECT_EQ(warnings.str(), c.warnings) << c.name;
  }
  // Compares the written form of untouched defaults byte for byte, so a changed default, key name
  // or key order in SettingsText fails here.
  EXPECT_EQ(SettingsText(Settings{}), kTodaysDefaults + kAidsDefaults)
      << "a new file is today's file and the keys added since";
}

struct EditCase {
  const char* name;
  std::string before;
  // Applied in order to one IniText, so a later edit meets the result of the earlier ones: in the
  // camera case the first edit creates the section and the second adds its key to it.
  std::vector<IniEdit> edits;
  std::string after;
};

// Compares the whole text after the edits, so any byte touched elsewhere fails the case. A key
// that exists has its value swapped in place; a missing one goes after the last setting of its
// section, before the blank line and comment that lead to the next heading.
TEST(SettingsTest, AnEditChangesOnlyTheValuesOfTheChangedKeys) {
  // Passes the line limit by 12 bytes before its line end. The reader refuses such a line, but an
  // edit has to carry it along unchanged.
  const std::string hugeLine = "; " + std::string(kMaxIniLineBytes + 10, '-') + "\n";
  // Holds values the reader refuses (800px, 40%) and a key it does not know (monitor). An edit of
  // another key must leave them all alone.
  const std::string player =
      "# my notes\n[display]\nwidth = 800px\nmonitor = 2\n\n; sound next\n[sound]\n"
      "volume = 40%\n";
  // Where a key is given twice the edit goes to the last one, since that is the one the reader
  // uses; changing the first would have no effect on the next read. Where a value is empty, the
  // edit supplies the missing space: "width =" becomes "width = 900".
  const EditCase cases[] = {
      {"the value alone, its spacing and comment kept",
       "[sound]\nvolume = 35  ; quieter\n",
       {{"sound", "volume", "40"}},
       "[sound]\nvolume = 40  ; quieter\n"},
      {"the player's file keeps notes, unknown keys and refused lines",
       player,
       {{"display", "fullscreen", "true"}},
       "# my notes\n[display]\nwidth = 800px\nmonitor = 2\nfullscreen = true\n\n; sound next\n"
       "[sound]\nvolume = 40%\n"},
      {"a refused value that is changed is replaced",
       player,
       {{"sound", "volume", "50"}},
       "# my notes\n[display]\nwidth = 800px\nmonitor = 2\n\n; sound next\n[sound]\n"
       "volume = 50\n"},
      {"a new section at the end, a line end added first",
       "[display]\nwidth = 800",
       {{"camera", "mode", "chase"}, {"camera", "distance", "4"}},
       "[display]\nwidth = 800\n[camera]\nmode = chase\ndistance = 4\n"},
      {"CRLF files get CRLF lines",
       "[display]\r\nwidth = 800\r\n",
       {{"display", "vsync", "true"}, {"sound", "volume", "5"}},
       "[display]\r\nwidth = 800\r\nvsync = true\r\n[sound]\r\nvolume = 5\r\n"},
      {"the key that counts is the last",
       "[sound]\nvolume=1\n[display]\n[sound]\nvolume =2\n",
       {{"sound", "volume", "3"}},
       "[sound]\nvolume=1\n[display]\n[sound]\nvolume =3\n"},
      {"empty values",
       "[display]\nwidth =\nheight = ; later\n",
       {{"display", "width", "900"}, {"display", "height", "700"}},
       "[display]\nwidth = 900\nheight = 700 ; later\n"},
      {"the same value writes nothing",
       kTodaysDefaults,
       {{"sound", "volume", "100"}},
       kTodaysDefaults},
      {"BOM, NUL line and over-long line kept byte for byte",
       "\xEF\xBB\xBF[display]\nwidth = 8\0"s
       "00\n" +
           hugeLine + "height = 300\n",
       {{"display", "height", "400"}},
       "\xEF\xBB\xBF[display]\nwidth = 8\0"s
       "00\n" +
           hugeLine + "height = 400\n"},
      {"keys above every heading",
       "# top\n[display]\nwidth = 800\n",
       {{"", "name", "x"}},
       "# top\nname = x\n[display]\nwidth = 800\n"},
  };
  for (const EditCase& c : cases) {
    IniText ini(c.before);
    // Set also returns true when the value is already there; the text then stays as it was.
    for (const IniEdit& edit : c.edits)
      EXPECT_TRUE(ini.Set(edit.section, edit.key, edit.value)) << c.name;
    EXPECT_EQ(ini.Text(), c.after) << c.name;
  }
}

// Set refuses whatever would come back from the file as something else, and does so before it
// touches the text.
TEST(SettingsTest, AValueThatWouldNotReadBackIsRefusedAndNothingChanges) {
  const std::string before = "[display]\nwidth = 800\n";
  // What each would turn into: a line break starts a second setting, a leading space is trimmed
  // away, " ; note" reads as a comment, and a NUL makes the line bad. An = in the key would end
  // the key early at "wi", a ] would close the heading early, and a line without a key is no
  // setting.
  const IniEdit refused[] = {{"display", "width", "1\nheight = 300"},
                             {"display", "width", " 900"},
                             {"display", "width", "900 ; note"},
                             {"display", "width",
                              "9\0"s
                              "00"},
                             {"display", "wi=dth", "1"},
                             {"disp]lay", "width", "1"},
                             {"display", "", "1"}};
  for (const IniEdit& edit : refused) {
    // A fresh copy for each edit, so that a change made by one refusal cannot be blamed on the
    // next.
    IniText ini(before);
    EXPECT_FALSE(ini.Set(edit.section, edit.key, edit.value)) << edit.key << edit.value;
    EXPECT_EQ(ini.Text(), before) << edit.key << edit.value;
  }
}

// What a save does on disk: the kept bytes, the reason, and the file's kind.
class SettingsFileTest : public testing::Test {
 protected:
  // Plays one session: load the file at path, change fullscreen, save. The other values stay as
  // loaded and so are no changes to write. Warnings from the load are dropped, and reason is
  // cleared first so that it holds only what this save reports.
  std::string Save(const std::string& path, bool fullscreen, std::string* reason) {
    std::ostringstream warnings;
    SettingsFile file(path, warnings);
    file.values.fullscreen = fullscreen;
    reason->clear();
    return file.Save(reason) ? "saved" : "refused";
  }
  // GoogleTest builds a new fixture for each test, so each starts with an empty folder.
  ScratchFolder scratch;
};

// Each case saves fullscreen = true over a different starting state. Without a file the save
// writes the full list of defaults; with one it adds or alters a single line, and the keys added
// since are not filled in.
TEST_F(SettingsFileTest, ASaveEditsTheFileAsItIsOnDisk) {
  const std::string player = "# my notes\n[display]\nwidth = 800px\nmonitor = 2\n";
  struct Case {
    const char* name;
    const char* before;  // null: no file
    std::string after;
  } cases[] = {
      {"no file: today's file with the change", nullptr,
       "# Cogmire settings; the command line overrides them.\n[display]\nfullscreen = true\n"
       "vsync = false\nwidth = 1280\nheight = 720\n[sound]\nvolume = 100\n" +
           kAidsDefaults},
      {"today's file: one line", kTodaysDefaults.c_str(),
       "# Cogmire settings; the command line overrides them.\n[display]\nfullscreen = true\n"
       "vsync = false\nwidth = 1280\nheight = 720\n[sound]\nvolume = 100\n"},
      {"the player's file", player.c_str(),
       "# my notes\n[display]\nwidth = 800px\nmonitor = 2\nfullscreen = true\n"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path path = scratch / "cogmire" / "settings.ini";
    // Clears away the previous case. With no file to begin with the folder stays missing too, so
    // the save has to create both.
    std::filesystem::remove_all(scratch / "cogmire");
    if (c.before) {
      std::filesystem::create_directories(path.parent_path());
      WriteBytes(path, c.before);
    }
    std::string reason;
    EXPECT_EQ(Save(path, true, &reason), "saved") << c.name << ": " << reason;
    EXPECT_EQ(ReadBytes(path), c.after) << c.name;
    // Counts the folder's entries, from the first to the end iterator that {} makes; the settings
    // file should be the only one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1)
        << c.name << ": no temporary file left";
  }
}

// A save writes the keys whose values differ from those loaded, into the text that is on disk at
// that moment. Here values.volume is still the 30 that was loaded, which is no change, so the 60
// written meanwhile survives along with its comment.
TEST_F(SettingsFileTest, OnlyWhatTheGameChangedIsWrittenOverThePlayersLaterEdits) {
  const std::filesystem::path path = scratch / "settings.ini";
  WriteBytes(path, "[sound]\nvolume = 30\n");
  std::ostringstream warnings;
  SettingsFile file(path, warnings);
  // Has to come after the constructor has read the file; otherwise 60 would be the loaded value
  // and the test would prove nothing.
  WriteBytes(path, "[sound]\nvolume = 60 ; edited while playing\n");
  file.values.fullscreen = true;
  std::string reason;
  ASSERT_TRUE(file.Save(&reason)) << reason;
  EXPECT_EQ(ReadBytes(path),
            "[sound]\nvolume = 60 ; edited while playing\n[display]\nfullscreen = true\n");
  struct stat before, after;
  stat(path.c_str(), &before);
  // The first save made fullscreen = true the new starting point, so this one finds no difference
  // and still reports success.
  ASSERT_TRUE(file.Save(&reason)) << "nothing changed";
  stat(path.c_str(), &after);
  // A save that put a new file in place of the old one would show here as another inode.
  EXPECT_EQ(before.st_ino, after.st_ino) << "and nothing was written";
}

// Replacing the link itself would turn it into a regular file and leave the target with the old
// settings, so both ends are checked, and the target's permissions too.
TEST_F(SettingsFileTest, ALinkedFileIsWrittenThroughItsTarget) {
  const std::filesystem::path target = scratch / "dotfiles" / "cogmire.ini";
  std::filesystem::create_directories(target.parent_path());
  WriteBytes(target, kTodaysDefaults);
  std::filesystem::create_directories(scratch / "cogmire");
  const std::filesystem::path link = scratch / "cogmire" / "settings.ini";
  // A relative target is resolved from the folder that holds the link, not from the working
  // directory.
  std::filesystem::create_symlink("../dotfiles/cogmire.ini", link);
  chmod(target.c_str(), 0600);
  std::string reason;
  EXPECT_EQ(Save(link, true, &reason), "saved") << reason;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  std::string expected = kTodaysDefaults;
  // 18 is the length of "fullscreen = false": 10 for the key, 3 for " = " and 5 for the value.
  expected.replace(expected.find("fullscreen = false"), 18, "fullscreen = true");
  EXPECT_EQ(ReadBytes(target), expected);
  struct stat status;
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u) << "the file keeps its permissions";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.parent_path()), {}), 1);
}

// For each obstacle the save must report refusal, give the reason, and leave the kind of file at
// path as it was, including when there is none.
TEST_F(SettingsFileTest, AFileThatCannotBeReadOrWrittenIsLeftAsItIs) {
  const std::filesystem::path folder = scratch / "cogmire";
  const std::filesystem::path path = folder / "settings.ini";
  // The actions capture path and folder by reference and run later, once the loop has made the
  // folder afresh. The oversized file is 2 << 20 bytes, which is 2 MiB. Each reason is only a part
  // of the message, found by search.
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string reason;
    bool needsUser;  // root reads and writes past permissions
  } cases[] = {
      {"a pipe", [&] { mkfifo(path.c_str(), 0644); }, "not a regular file; it is left as it is",
       false},
      {"over the size any settings file has", [&] { WriteBytes(path, std::string(2 << 20, ';')); },
       "too large; it is left as it is", false},
      {"a file where the folder goes",
       [&] { std::filesystem::remove(folder), WriteBytes(folder, "x"); }, "Not a directory", false},
      {"unreadable", [&] { WriteBytes(path, "[sound]\nvolume = 5\n"), chmod(path.c_str(), 0); },
       "Permission denied; it is left as it is", true},
      {"a read-only folder", [&] { chmod(folder.c_str(), 0555); }, "Permission denied", true},
  };
  for (const Case& c : cases) {
    if (c.needsUser && geteuid() == 0) continue;
    std::error_code error;
    // An earlier case may have left the folder read-only, which would block removing its contents.
    // In the first round the folder does not exist yet; the error code takes that failure instead
    // of an exception.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    c.make();
    // Looks at the path without following links or opening it. Where nothing is there, or a parent
    // is a plain file, it yields "not found" rather than throwing.
    const auto status = std::filesystem::symlink_status(path);
    // Only regular files are read: opening a pipe that has no writer would block the test for
    // good.
    const std::string bytes = std::filesystem::is_regular_file(status) ? ReadBytes(path) : "";
    std::string reason;
    EXPECT_EQ(Save(path, true, &reason), "refused") << c.name;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), status.type()) << c.name;
    if (std::filesystem::is_regular_file(status)) {
      EXPECT_EQ(ReadBytes(path), bytes) << c.name;
    }
  }
  std::string reason;
  // One name of 5000 bytes is more than the system accepts, so the save fails with the system's
  // own error text.
  const std::string tooLong = (scratch / std::string(5000, 'a') / "settings.ini").string();
  EXPECT_EQ(Save(tooLong, true, &reason), "refused");
  EXPECT_EQ(reason, "File name too long");
  // An empty path stands for having no configuration folder; it must come back as a refusal with
  // that reason.
  EXPECT_EQ(Save("", true, &reason), "refused") << "no configuration folder";
  EXPECT_NE(reason.find("no configuration folder"), std::string::npos) << reason;
}

// The refused save must leave the old bytes whole and no partly written file beside them.
TEST_F(SettingsFileTest, AFullDiskFailsTheSaveAndKeepsTheOldFile) {
  const std::filesystem::path path = scratch / "settings.ini";
  // Written before the limit is lowered, or the limit would cut this file too.
  WriteBytes(path, kTodaysDefaults);
  // NOTE: the file size limit stands in for a full disk: the write fails the
  // same way, and the signal it also raises is ignored as a game would.
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit tiny = old;
  // Far less than the settings text needs. Only the soft limit is lowered; the hard one stays, so
  // the process may raise the soft one again.
  tiny.rlim_cur = 16;
  const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &tiny);
  std::string reason;
  // The result is only stored here and checked after the limit is back, because the limit holds
  // for every file the process writes, test output included.
  const std::string saved = Save(path, true, &reason);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(saved, "refused");
  EXPECT_EQ(reason, "File too large");
  EXPECT_EQ(ReadBytes(path), kTodaysDefaults);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path()), {}), 1);
}

// OptionsFrom turns the file's values into the starting options, and ParseCommandLine changes only
// those named in the arguments: --windowed undoes fullscreen, height goes from 600 to 500, and
// width stays 800.
TEST(SettingsTest, TheCommandLineOverridesTheFile) {
  std::ostringstream warnings;
  const Settings s =
      ParseSettings("[display]\nfullscreen = true\nwidth = 800\nheight = 600\n", "x", warnings);
  std::vector<std::string> arguments{"cogmire", "--windowed", "--height", "500"};
  // Points into the strings of arguments, which must stay alive and unmoved during the parse.
  // Unlike the argv of main it has no closing null entry, so the count alone marks its end.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  std::ostringstream out, err;
  const CommandLine line =
      ParseCommandLine(int(argv.size()), argv.data(), "1", out, err, OptionsFrom(s));
  EXPECT_FALSE(line.options.fullscreen);
  EXPECT_EQ(line.options.width, 800);
  EXPECT_EQ(line.options.height, 500);
  EXPECT_FALSE(line.options.mute);
}

// Uses a pipe at the settings path: a loader that simply opened it for reading would wait for a
// writer and never return. All values must be the defaults, and the warning is compared whole, so
// a second line would fail.
TEST(SettingsTest, AnUnreadableFileIsTheDefaultsWithOneLine) {
  ScratchFolder scratch;
  const std::filesystem::path path = scratch / "settings.ini";
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  std::ostringstream warnings;
  EXPECT_EQ(SettingsText(LoadSettings(path, warnings)), kTodaysDefaults + kAidsDefaults);
  EXPECT_EQ(warnings.str(), "cogmire: cannot read " + path.string() +
                                ": not a regular file; using the defaults (the file is left as it "
                                "is)\n");
}

}  // namespace

namespace {

TEST(SettingsTest, TheAidsReadFromTheirOwnSection) {
  std::ostringstream warnings;
  const Settings s = ParseSettings(
      "[aids]\nclock = false\npointer = false\nhowtoplay = true\nplayed = true\nmarks = maybe\n",
      "settings.ini", warnings);
  EXPECT_FALSE(s.aidClock);
  EXPECT_FALSE(s.aidPointer);
  EXPECT_TRUE(s.aidHowToPlay);
  EXPECT_TRUE(s.aidMarks) << "a refused value keeps the default";
  EXPECT_TRUE(s.aidFeedback);
  EXPECT_TRUE(s.played);
  EXPECT_NE(warnings.str().find("line 6"), std::string::npos) << warnings.str();
}

}  // namespace
