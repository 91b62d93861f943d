// Scratch folders of the tests: each made fresh by mkdtemp under TMPDIR
// (./test.sh points it at a folder of the run's own) and removed with
// everything in it (permissions given back first) once its test has passed;
// a failing test keeps its folder and says where it is.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

// Removes the folder and everything in it, whatever the test left unwritable.
inline void RemoveWholeFolder(const std::filesystem::path& root) {
  std::error_code error;
  for (auto entry = std::filesystem::recursive_directory_iterator(root, error);
       !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error))
    if (!entry->is_symlink())
      std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
  std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(root, error);
}

// The folders made in a death test's child, which ends in exit() without the
// test's teardown: removed as the child's statics are destroyed.
struct DeathTestChildFolders {
  ~DeathTestChildFolders() {
    for (const std::filesystem::path& folder : folders) RemoveWholeFolder(folder);
  }
  std::vector<std::filesystem::path> folders;
};

// A new empty folder named `name-XXXXXX` under TMPDIR; fails the test when
// there is none to be had.
inline std::filesystem::path MakeScratchFolder(const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "cannot make a scratch folder " << pattern;
    return {};
  }
  if (!GTEST_FLAG_GET(internal_run_death_test).empty()) {
    static DeathTestChildFolders inChild;
    inChild.folders.push_back(pattern);
  }
  return pattern;
}

// Whether the running test, or outside of one the running suite, failed.
inline bool ScratchOwnerFailed() {
  const testing::UnitTest* unit = testing::UnitTest::GetInstance();
  if (const testing::TestInfo* test = unit->current_test_info()) return test->result()->Failed();
  const testing::TestSuite* suite = unit->current_test_suite();
  return suite != nullptr && suite->Failed();
}

// Removes a folder MakeScratchFolder made, or keeps it and names it when its
// owner failed.
inline void RemoveScratchFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return;
  if (ScratchOwnerFailed()) {
    std::fprintf(stderr, "kept the failing test's scratch folder %s\n", folder.c_str());
    return;
  }
  RemoveWholeFolder(folder);
}

// One test's scratch folder, for as long as the object lives.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name = "cogmire") : root(MakeScratchFolder(name)) {}
  ~ScratchFolder() { RemoveScratchFolder(root); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return root; }
  std::filesystem::path operator/(const std::string& name) const { return root / name; }

 private:
  std::filesystem::path root;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
