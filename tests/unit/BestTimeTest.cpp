// The best time across runs: kept and beaten, shown in the menus, what an
// editor leaves read as a time, and every bad file (corrupt, unreadable,
// unwritable) kept byte for byte and named once on stderr and on screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "GameTestFixture.h"
#include "ScratchFolder.h"
#include "app/BestTime.h"

namespace {

using namespace std::string_literals;

// A time counts as kept only if a second object, built on the same folder after the first is gone,
// reads it back.
TEST(BestTimeTest, KeepsTheLongestAcrossRuns) {
  ScratchFolder scratch;
  // Joining with "" leaves a trailing separator, which is needed because the folder string has the
  // file name appended directly.
  const std::filesystem::path dir = scratch.Path() / "";
  {
    BestTime first(dir.string());
    EXPECT_FALSE(first.Known());
    EXPECT_TRUE(first.Record(41.25f));
    EXPECT_FALSE(first.Record(12.0f));
    EXPECT_FALSE(first.Record(41.25f)) << "a tie is no new best";
  }
  BestTime second(dir.string());
  ASSERT_TRUE(second.Known());
  EXPECT_EQ(second.Seconds(), 41.25f);
  // 41.25 lies exactly halfway between 41.2 and 41.3, and the expected text takes the lower one.
  EXPECT_EQ(BestTimeText(second.Seconds()), "Best: 41.2 seconds");
  EXPECT_TRUE(second.Record(100));
  EXPECT_EQ(BestTime(dir.string()).Seconds(), 100.0f);
  // Only the file itself: the temporary one was renamed over it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST(BestTimeTest, WhatAnEditorLeavesReadsAndAnythingElseIsLeftAsItIs) {
  using namespace std::string_literals;
  struct Case {
    // A std::string, so that the row with an embedded zero byte keeps all five of its bytes; a C
    // string would end at "99.5" and read as a good time.
    std::string text;
    float seconds;  // < 0: not a time, so the file is kept and nothing replaces it
  } cases[] = {
      {"41.25\n", 41.25f},  // what the build before wrote
      {"34.0166664\n", 34.0166664f},
      {"99.5 ", 99.5f},
      {" \t99.5\n\n", 99.5f},
      {"99.5\r\n", 99.5f},
      {"\xEF\xBB\xBF"
       "99.5\n",
       99.5f},
      {"99.5\0"s, -1},
      {"forty", -1},
      {"12.5 seconds", -1},
      {"-3", -1},
      {"nan", -1},
      {"1e30", -1},
      {"\x01\x02", -1},
      {"99.5\n80\n", -1},
  };
  for (const Case& c : cases) {
    ScratchFolder scratch;
    const std::filesystem::path file = scratch / "best-time.txt";
    WriteBytes(file, c.text);
    // The capture spans both construction and Record, so the exact comparison below also shows
    // that the complaint comes out once, not once per call.
    testing::internal::CaptureStderr();
    BestTime best(scratch.Path().string() + "/");
    // 1000 beats every readable row, the largest being 99.5, so those rows must report a new best
    // and rewrite the file.
    const bool beaten = best.Record(1000);
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.seconds >= 0) {
      EXPECT_EQ(said, "") << c.text;
      EXPECT_TRUE(beaten) << c.text;
      EXPECT_EQ(ReadBytes(file), "1000\n") << c.text;
      float seconds = 0;
      // The file already holds 1000 by now, so the row's own text is parsed directly to check its
      // value.
      EXPECT_TRUE(ParseBestTime(c.text, &seconds));
      EXPECT_EQ(seconds, c.seconds) << c.text;
    } else {
      EXPECT_FALSE(best.Known()) << c.text;
      EXPECT_FALSE(best.Keeping()) << c.text;
      EXPECT_FALSE(beaten) << c.text;
      EXPECT_EQ(ReadBytes(file), c.text) << "kept byte for byte";
      EXPECT_EQ(said, "cogmire: " + file.string() +
                          " does not hold a time; it is left as it is, and this run's time "
                          "cannot be kept\n");
    }
  }
}

// Blank text is not a bad file: no best is known, yet the first Record may replace it.
TEST(BestTimeTest, AnEmptyFileHoldsNothingToKeep) {
  ScratchFolder scratch;
  WriteBytes(scratch / "best-time.txt", " \n");
  BestTime best(scratch.Path().string() + "/");
  EXPECT_FALSE(best.Known());
  EXPECT_TRUE(best.Record(5));
  EXPECT_EQ(ReadBytes(scratch / "best-time.txt"), "5\n");
}

// Renaming a new file over one with mode 000 needs write permission on the folder only, so the
// file's own mode would not stop a save; the refusal has to come from BestTime.
TEST(BestTimeTest, AFileThatCannotBeReadIsNeverWrittenOver) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* reason;
    bool needsUser;  // root reads past permissions
  } cases[] = {
      {"a folder", [](auto& file) { std::filesystem::create_directory(file); },
       "not a regular file", false},
      {"a pipe", [](auto& file) { mkfifo(file.c_str(), 0644); }, "not a regular file", false},
      {"mode 000", [](auto& file) { WriteBytes(file, "999.0\n"), chmod(file.c_str(), 0); },
       "Permission denied", true},
  };
  for (const Case& c : cases) {
    if (c.needsUser && geteuid() == 0) continue;
    ScratchFolder scratch;
    const std::filesystem::path file = scratch / "best-time.txt";
    c.make(file);
    // The type is taken without opening the entry, and comparing it again afterwards shows that a
    // folder or pipe was not replaced by a regular file.
    const auto type = std::filesystem::symlink_status(file).type();
    testing::internal::CaptureStderr();
    BestTime best(scratch.Path().string() + "/");
    EXPECT_FALSE(best.Record(34));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "cogmire: cannot read the best time from " + file.string() + ": " + c.reason +
                        "; it is left as it is, and this run's time cannot be kept\n")
        << c.name;
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), type) << c.name;
    // Gives back read permission, without which the mode 000 row could not be read for the
    // comparison.
    chmod(file.c_str(), 0644);
    // Only the mode 000 row has bytes to compare; opening the pipe here would wait for a writer.
    if (type == std::filesystem::file_type::regular) {
      EXPECT_EQ(ReadBytes(file), "999.0\n");
    }
  }
}

TEST(BestTimeTest, ASaveThatFailsSaysWhyAtThatMoment) {
  ScratchFolder scratch;
  WriteBytes(scratch / "data", "not a folder");
  // The first folder lies beneath a regular file, and the second has a 5000-character name, beyond
  // what file systems accept. Neither can be created, whoever runs the test.
  const std::string cases[][2] = {
      {(scratch / "data" / "cogmire" / "").string(), "Not a directory"},
      {(scratch / std::string(5000, 'a') / "").string(), "File name too long"},
  };
  for (const auto& [folder, reason] : cases) {
    testing::internal::CaptureStderr();
    BestTime best(folder);
    EXPECT_FALSE(best.Known());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing to say before a save";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(best.Record(60)) << "the game still shows it as beaten";
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "cogmire: cannot save the best time to " + folder + "best-time.txt: " + reason + "\n");
    EXPECT_EQ(best.SaveProblem(), reason);
  }
  EXPECT_EQ(ReadBytes(scratch / "data"), "not a folder");
}

class BestTimeGameTest : public GameTest {
 protected:
  // The file and the data folder must be in place before the base SetUp, since the start menu it
  // brings up already shows the best time.
  void SetUp() override {
    WriteBytes(scratch / "best-time.txt", Before());
    os.dataFolder = scratch.Path().string() + "/";
    GameTest::SetUp();
  }
  // Subclasses override this to start from other file contents; it is called from SetUp, not a
  // constructor, so the override takes effect.
  virtual std::string Before() { return "20\n"; }
  // Ends a run through the game's own frame. Callers compare with secondsSurvived afterwards, not
  // with the argument, so time added by that last frame does not matter.
  void EndGameAfter(float seconds) {
    StartPlaying();
    EmptyWorld();
    secondsSurvived = seconds;
    resources->player->fuel = 0.001f;  // runs dry on the next frame
    Frame();
    ASSERT_FALSE(menu->playing);
  }
  ScratchFolder scratch;
};

TEST_F(BestTimeGameTest, MenusShowTheBestTimeBelowTheirEntriesAndAGameOverRecordsIt) {
  EXPECT_EQ(menu->title, "Start");
  ASSERT_FALSE(menu->notes.empty());
  EXPECT_EQ(menu->notes[0], "Best: 20.0 seconds");

  EndGameAfter(25.5f);
  EXPECT_EQ(menu->title, GameOverText(secondsSurvived)) << "the title is unchanged";
  EXPECT_EQ(Labels(), (std::vector<std::string>{"New Game", "Quit"}));
  ASSERT_EQ(menu->notes.size(), 2u);
  EXPECT_EQ(menu->notes[0], BestTimeText(secondsSurvived));
  EXPECT_EQ(menu->notes[1], "New best!");
  EXPECT_EQ(BestTime(os.dataFolder).Seconds(), secondsSurvived);
}

TEST_F(BestTimeGameTest, ASaveThatFailsIsNamedBelowTheNewBest) {
  // The swap comes after start-up has read 20 seconds, so the game still tries to save 25.5 and
  // fails on the folder now in the way.
  std::filesystem::remove(scratch / "best-time.txt");
  std::filesystem::create_directory(scratch / "best-time.txt" / "");
  testing::internal::CaptureStderr();
  EndGameAfter(25.5f);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot save the best time"), std::string::npos) << said;
  ASSERT_EQ(menu->notes.size(), 3u);
  EXPECT_EQ(menu->notes[1], "New best!");
  // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
  // system's reason open.
  EXPECT_EQ(menu->notes[2].rfind("Best time not saved: ", 0), 0u) << menu->notes[2];
}

class UnusableBestTimeGameTest : public BestTimeGameTest {
  std::string Before() override { return "99.5\0"s; }
};

TEST_F(UnusableBestTimeGameTest, TheStartMenuSaysThisRunsTimeIsNotKeptAndTheFileStays) {
  ASSERT_FALSE(menu->notes.empty());
  EXPECT_EQ(menu->notes[0], BestTime::kNotKeptNote);
  EndGameAfter(25.5f);
  // The emptiness test comes first so that notes[0] is not read from an empty list.
  EXPECT_TRUE(menu->notes.empty() || menu->notes[0] != "New best!");
  EXPECT_EQ(ReadBytes(scratch / "best-time.txt"), "99.5\0"s);
}

}  // namespace
