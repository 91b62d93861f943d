// F11 and Alt+Enter switch desktop fullscreen once per press, in play and in
// the menus; the choice is saved to the settings file, which nothing else
// writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "GameTestFixture.h"
#include "ScratchFolder.h"
#include "app/Settings.h"

namespace {

namespace key {
// Key codes as Windows numbers them, written out here for use beside the vk names.
constexpr int Alt = 0x12, F11 = 0x7A;
}

class DisplayKeysTest : public GameTest {
 protected:
  // The file is written before SettingsFile is built on its path, and the base SetUp runs first
  // because it is the source of game.
  void SetUp() override {
    GameTest::SetUp();
    path = (scratch / "settings.ini").string();
    WriteBytes(path, kPlayersFile);
    settings = std::make_unique<SettingsFile>(path, warnings);
    game->UseSettings(settings.get());
  }
  // The comments and odd spacing would expose a save that rewrote the whole file, and the lack of
  // a [display] section means that a save has to add one.
  static constexpr const char* kPlayersFile = "# mine\n[sound]\nvolume = 40 ; quiet\n";
  ScratchFolder scratch;
  std::string path;
  std::ostringstream warnings;
  std::unique_ptr<SettingsFile> settings;
};

TEST_F(DisplayKeysTest, F11AndAltEnterToggleOncePerPress) {
  for (int i = 0; i < 2; ++i) Frame({vk::Up}), Frame();  // menu moves write nothing
  EXPECT_EQ(ReadBytes(path), kPlayersFile);
  ASSERT_EQ(menu->selected, 0) << "back on New Game";

  // The same key set in two frames running is one press, so the change count stays at 1 until a
  // frame without F11 releases it.
  Frame({key::F11});
  Frame({key::F11});  // held: no repeat
  EXPECT_TRUE(os.fullscreen);
  EXPECT_EQ(os.fullscreenChanges, 1);
  Frame();
  StartPlaying();
  // Alt goes down a frame ahead of Enter, so the toggle must come from Enter arriving while Alt is
  // already held.
  Frame({key::Alt});
  Frame({key::Alt, vk::Enter});
  Frame({key::Alt, vk::Enter});
  EXPECT_FALSE(os.fullscreen);
  EXPECT_EQ(os.fullscreenChanges, 2);
  EXPECT_TRUE(menu->playing) << "Enter after Alt is no fresh press for the game";
  Frame({vk::Enter});
  EXPECT_EQ(os.fullscreenChanges, 2) << "Enter alone";
}

TEST_F(DisplayKeysTest, TheChoiceIsSavedWithTheOtherSettingsKept) {
  Frame({key::F11});
  EXPECT_EQ(ReadBytes(path), std::string(kPlayersFile) + "[display]\nfullscreen = true\n");
  // This empty frame releases F11; without it the next one would count as held and nothing would
  // be saved. The second save replaces the value inside the existing section.
  Frame();
  Frame({key::F11});
  EXPECT_EQ(ReadBytes(path), std::string(kPlayersFile) + "[display]\nfullscreen = false\n");
}

TEST_F(DisplayKeysTest, AFailedSaveSaysSoOnScreenAndOnStderr) {
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);  // a folder where the file goes
  // Capture has to begin before the key press, since the save and its message happen inside that
  // Frame call.
  testing::internal::CaptureStderr();
  Frame({key::F11});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(os.fullscreen) << "the window changes all the same";
  EXPECT_EQ(said, "cogmire: cannot save the settings to " + path +
                      ": not a regular file; it is left as it is\n");
  EXPECT_EQ(game->ShownNote(), "Settings not saved: not a regular file; it is left as it is");
  EXPECT_EQ(std::filesystem::status(path).type(), std::filesystem::file_type::directory);
}

}  // namespace
