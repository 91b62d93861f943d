/*
 * Checks that backslash paths become slash paths, and that whole files are read while folders and
 * missing files are refused.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Files.h"

TEST(Files, NativePathTurnsBackslashesIntoSlashes) {
  EXPECT_EQ(NativePath("Terrains\\Wasteland\\Skybox\\"), "Terrains/Wasteland/Skybox/");
  EXPECT_EQ(NativePath("plain.ply"), "plain.ply");
}

TEST(Files, ReadsWholeFilesAndRefusesFoldersAndMissingFiles) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("cogmire-files-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "data.bin", std::ios::binary) << std::string("ab\0c", 4); }
  // The old content 9 must be replaced, not appended to. The zero byte shows that reading does not
  // stop at a terminator.
  std::vector<uint8_t> bytes{9};
  ASSERT_TRUE(ReadFileBytes((dir / "data.bin").string(), &bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'a', 'b', 0, 'c'}));
  EXPECT_FALSE(ReadFileBytes(dir.string(), &bytes));
  // A failed read also empties the buffer.
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(ReadFileBytes((dir / "missing").string(), &bytes));
  std::filesystem::remove_all(dir);
}
