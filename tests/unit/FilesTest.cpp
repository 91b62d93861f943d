/*
 * Checks path conversion, whole-file reading and atomic writing against real files in scratch
 * folders, including what a write clears away beside its target.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ScratchFolder.h"
#include "platform/Files.h"

TEST(Files, NativePathTurnsBackslashesIntoSlashes) {
  EXPECT_EQ(NativePath("Terrains\\Wasteland\\Skybox\\"), "Terrains/Wasteland/Skybox/");
  EXPECT_EQ(NativePath("plain.ply"), "plain.ply");
}

TEST(Files, ReadsWholeFilesAndRefusesFoldersAndMissingFiles) {
  const ScratchFolder scratch("cogmire-files");
  const std::filesystem::path& dir = scratch.Path();
  { std::ofstream(dir / "data.bin", std::ios::binary) << std::string("ab\0c", 4); }
  // Starting with a stray 9 shows that a read replaces the contents, and a refused one empties
  // them.
  std::vector<uint8_t> bytes{9};
  ASSERT_TRUE(ReadFileBytes((dir / "data.bin").string(), &bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'a', 'b', 0, 'c'}));
  EXPECT_FALSE(ReadFileBytes(dir.string(), &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(ReadFileBytes((dir / "missing").string(), &bytes));
}

// The one writer of the player's files: what it leaves beside the file.
TEST(Files, AnAtomicWriteRemovesTheTemporariesOfDeadProcessesOnly) {
  ScratchFolder scratch;
  // A child that has been waited for is a process id nobody holds.
  const pid_t child = fork();
  // Leaving through _exit keeps the child from running the test program's exit handlers and
  // flushing its copied buffers.
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // Until it is waited for, an ended child still holds its process id.
  waitpid(child, nullptr, 0);
  const std::string dead = "best-time.txt.tmp-" + std::to_string(child);
  // The parent process is alive and is not the writer itself.
  const std::string alive = "settings.ini.tmp-" + std::to_string(getppid());
  // The last two names carry no process id after the dash, so they are left alone.
  for (const std::string& name : {dead, alive, std::string("notes.tmp-x"), std::string("a.tmp-")})
    WriteBytes(scratch / name, "half");
  std::string reason;
  ASSERT_TRUE(WriteFileAtomically((scratch / "best-time.txt").string(), "5\n", &reason)) << reason;
  EXPECT_FALSE(std::filesystem::exists(scratch / dead));
  EXPECT_TRUE(std::filesystem::exists(scratch / alive)) << "its writer may still rename it";
  EXPECT_TRUE(std::filesystem::exists(scratch / "notes.tmp-x"));
  EXPECT_TRUE(std::filesystem::exists(scratch / "a.tmp-"));
  EXPECT_EQ(ReadBytes(scratch / "best-time.txt"), "5\n");
}
