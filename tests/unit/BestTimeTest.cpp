// The best time across runs: kept and beaten, shown in the menus, and every
// bad file (corrupt, unreadable, unwritable) survived with one line on stderr.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "GameTestFixture.h"
#include "app/BestTime.h"

namespace {

// Folder names end in the process id, so test processes running side by side don't share one.
// Leftovers are removed first, which also lets a loop call it again with the same name. The empty
// last path part gives the path a trailing separator.
std::filesystem::path FreshFolder(const std::string& name) {
  const std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / (name + "-" + std::to_string(getpid())) / "";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A file that cannot be opened reads as an empty string, so a lost file fails the comparison
// rather than the read.
std::string Read(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(BestTimeTest, KeepsTheLongestAcrossRuns) {
  const std::filesystem::path dir = FreshFolder("cogmire-best");
  {
    // The inner scope ends this object before the second one is built, so the second can know the
    // time only from disk.
    BestTime first(dir.string());
    EXPECT_FALSE(first.Known());
    EXPECT_TRUE(first.Record(41.25f));
    EXPECT_FALSE(first.Record(12.0f));
    EXPECT_FALSE(first.Record(41.25f)) << "a tie is no new best";
  }
  BestTime second(dir.string());
  ASSERT_TRUE(second.Known());
  EXPECT_EQ(second.Seconds(), 41.25f);
  // 41.25 lies exactly between two tenths and is shown as 41.2, while the stored value above keeps
  // its full precision.
  EXPECT_EQ(BestTimeText(second.Seconds()), "Best: 41.2 seconds");
  EXPECT_TRUE(second.Record(100));
  EXPECT_EQ(BestTime(dir.string()).Seconds(), 100.0f);
  // Only the file itself: the temporary one was renamed over it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST(BestTimeTest, ACorruptFileIsIgnoredWithOneLineAndReplacedByTheNextBest) {
  // "12.5 seconds" must fail although it starts with a number. "-3" and "1e30" are well-formed
  // numbers that fit a float, so they are refused for their range.
  const char* corrupt[] = {"", "forty", "12.5 seconds", "-3", "nan", "1e30", "\x01\x02"};
  for (const char* text : corrupt) {
    const std::filesystem::path dir = FreshFolder("cogmire-best-corrupt");
    std::ofstream(dir / "best-time.txt") << text;
    // Capturing starts before construction because the constructor reads the file and reports on
    // it.
    testing::internal::CaptureStderr();
    BestTime best(dir.string());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(best.Known()) << text;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << text;
    EXPECT_NE(said.find("does not hold a time"), std::string::npos) << said;
    EXPECT_TRUE(best.Record(5));
    EXPECT_EQ(BestTime(dir.string()).Seconds(), 5.0f);
  }
}

TEST(BestTimeTest, AnUnwritableFolderKeepsTheOldFileWhole) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const std::filesystem::path dir = FreshFolder("cogmire-best-readonly");
  std::ofstream(dir / "best-time.txt") << "30\n";
  // The mode blocks new entries in the folder, while the old file itself stays writable. Saving
  // through a temporary file therefore fails before the old one is touched; writing in place would
  // have changed it.
  chmod(dir.c_str(), 0555);
  testing::internal::CaptureStderr();
  BestTime best(dir.string());
  EXPECT_TRUE(best.Record(60)) << "the game still shows it as beaten";
  const std::string said = testing::internal::GetCapturedStderr();
  // Write permission comes back before the checks, so the folder's contents can be deleted later.
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
  EXPECT_NE(said.find("cannot save the best time"), std::string::npos) << said;
  EXPECT_EQ(Read(dir / "best-time.txt"), "30\n");
}

TEST(BestTimeTest, AFolderInPlaceOfTheFileIsUnreadableAndUnwritable) {
  // Works as root too, unlike permissions.
  const std::filesystem::path dir = FreshFolder("cogmire-best-folder");
  std::filesystem::create_directories(dir / "best-time.txt");
  testing::internal::CaptureStderr();
  BestTime best(dir.string());
  EXPECT_FALSE(best.Known());
  // A plain file cannot be renamed over a folder, so this save fails and adds the second line; the
  // first came from the constructor.
  best.Record(9);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot read the best time"), std::string::npos) << said;
  EXPECT_NE(said.find("cannot save the best time"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "best-time.txt"));
}

class BestTimeGameTest : public GameTest {
 protected:
  void SetUp() override {
    dir = FreshFolder("cogmire-best-game");
    std::ofstream(dir / "best-time.txt") << "20\n";
    os.dataFolder = dir.string();
    // The file and the data folder must be in place before the base set-up, since the test expects
    // the time in the start menu without any further step.
    GameTest::SetUp();
  }
  std::filesystem::path dir;
};

TEST_F(BestTimeGameTest, MenusShowTheBestTimeBelowTheirEntriesAndAGameOverRecordsIt) {
  EXPECT_EQ(menu->title, "Start");
  ASSERT_FALSE(menu->notes.empty());
  EXPECT_EQ(menu->notes[0], "Best: 20.0 seconds");

  StartPlaying();
  EmptyWorld();
  // 25.5 beats the stored 20. Later checks compare with the variable, not 25.5, so time added by
  // the last frame does no harm.
  secondsSurvived = 25.5f;
  resources->player->fuel = 0.001f;  // runs dry on the next frame
  Frame();
  ASSERT_FALSE(menu->playing);
  EXPECT_EQ(menu->title, GameOverText(secondsSurvived)) << "the title is unchanged";
  EXPECT_EQ(Labels(), (std::vector<std::string>{"New Game", "Quit"}));
  ASSERT_EQ(menu->notes.size(), 2u);
  EXPECT_EQ(menu->notes[0], BestTimeText(secondsSurvived));
  EXPECT_EQ(menu->notes[1], "New best!");
  EXPECT_EQ(BestTime(dir.string()).Seconds(), secondsSurvived);
}

}  // namespace
