// Content lookup: which folder wins among the working directory, the
// executable's folder and the installed data folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "platform/ContentFolder.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a scratch tree with one empty folder per candidate: working directory,
// executable's folder and data folder.
class ContentFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeScratchFolder("cogmire-content");
    for (const char* folder : {"work", "prefix/bin", "prefix/share/cogmire"})
      fs::create_directories(root / folder);
  }
  void TearDown() override { RemoveScratchFolder(root); }

  std::string Folder(const char* name) const { return (root / name).string(); }
  // Creates the parent folders first, since opening a file for writing does not; a single byte is
  // enough to make the file exist.
  void Touch(const char* path) const {
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path) << "x";
  }

  fs::path root;
};

TEST_F(ContentFolderTest, CandidatesAreWorkingDirectoryThenExecutableThenData) {
  // The data folder is given relative to the executable's, and the \"..\" is resolved away: bin/
  // and ../share/cogmire become share/cogmire.
  EXPECT_EQ(ContentFolderCandidates("/opt/cogmire/bin/", "../share/cogmire"),
            (std::vector<std::string>{".", "/opt/cogmire/bin/", "/opt/cogmire/share/cogmire"}));
  // SDL may not know the executable's folder; then only the working directory is left.
  EXPECT_EQ(ContentFolderCandidates("", "../share/cogmire"), std::vector<std::string>{"."});
}

TEST_F(ContentFolderTest, AnyShaderFileMarksContentButOtherFoldersDoNot) {
  Touch("work/Models/cube.ply");
  Touch("work/Fonts/consolas.fnt");
  EXPECT_FALSE(HasContent(Folder("work")));
  Touch("work/PixelShader_Skybox.cso");
  EXPECT_TRUE(HasContent(Folder("work")));
  // A folder that does not exist counts as having no content and raises no error.
  EXPECT_FALSE(HasContent(Folder("missing")));
}

TEST_F(ContentFolderTest, TheFirstFolderWithContentWins) {
  const std::vector<std::string> candidates = {Folder("work"), Folder("prefix/bin"),
                                               Folder("prefix/share/cogmire")};
  // An empty string reports that none of the candidates has content.
  EXPECT_EQ(ChooseContentFolder(candidates), "");

  // Files are added from the last candidate to the first and none is removed, so each step shows
  // an earlier folder beating the later ones.
  Touch("prefix/share/cogmire/VertexShader.cso");
  EXPECT_EQ(ChooseContentFolder(candidates), Folder("prefix/share/cogmire"));
  Touch("prefix/bin/VertexShader.cso");  // a build tree: content beside the binary
  EXPECT_EQ(ChooseContentFolder(candidates), Folder("prefix/bin"));
  Touch("work/VertexShader.cso");
  EXPECT_EQ(ChooseContentFolder(candidates), Folder("work"));
}

}  // namespace
