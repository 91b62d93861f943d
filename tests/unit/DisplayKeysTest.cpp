// F11 and Alt+Enter switch desktop fullscreen once per press, in play and in
// the menus; the choice is saved to the settings file, which nothing else
// writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "GameTestFixture.h"
#include "app/Settings.h"

namespace {

namespace key {
constexpr int Alt = 0x12, F11 = 0x7A;
}

class DisplayKeysTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    dir =
        std::filesystem::path(testing::TempDir()) / ("cogmire-display-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    path = (dir / "settings.ini").string();
    settings.volume = 40;
    game->UseSettings(&settings, path);
  }
  void TearDown() override {
    GameTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  std::string path;
  Settings settings;
};

TEST_F(DisplayKeysTest, F11AndAltEnterToggleOncePerPress) {
  for (int i = 0; i < 2; ++i) Frame({vk::Up}), Frame();  // menu moves write nothing
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_EQ(menu->selected, 0) << "back on New Game";

  Frame({key::F11});
  Frame({key::F11});  // held: no repeat
  EXPECT_TRUE(os.fullscreen);
  EXPECT_EQ(os.fullscreenChanges, 1);
  Frame();
  StartPlaying();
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
  std::ostringstream warnings;
  const Settings saved = LoadSettings(path, warnings);
  EXPECT_EQ(warnings.str(), "");
  EXPECT_TRUE(saved.fullscreen);
  EXPECT_EQ(saved.volume, 40);
}

}  // namespace
