// Puts one hostile content file into a copy of the game folder, for
// hostile_start.sh to time the game's start-up against:
//   hostile_content <game folder> <case>
// With no case it lists the cases. The files are the ones the hostile tests
// make, at full size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// The generators are shared with the hostile tests.
#include "../tests/hostile/HostileFiles.h"

namespace fs = std::filesystem;

namespace {

// Keeps a table of named cases, each a function that changes one file under the game folder it is
// given; main finds the case by exact name and runs it. The helpers delete the old file before
// making the new one, while some cases first read the old content and add to it. Changes are made
// in place and not undone, so each case needs a fresh copy of the folder. The exit status is 0
// when the case was made, 1 when making it failed and 2 for wrong usage or an unknown name.
const char* const kFont = "Fonts/consolas.fnt";
const char* const kHeightmap = "Terrains/Wasteland/heightmap.png";
const char* const kModel = "Models/cogmire.ply";

// A file that cannot be opened gives an empty string, not an error, so the cases that append would
// then write just their added lines.
std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Removing the path first matters when it is a link or a FIFO: opening a link would write to its
// target, and opening a FIFO for writing would wait for a reader. A missing path is no error for
// remove.
bool WriteAll(const fs::path& path, const std::string& bytes) {
  fs::remove(path);
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), long(bytes.size()));
  return bool(file);
}

bool WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
  return WriteAll(path, std::string(bytes.begin(), bytes.end()));
}

// The target is stored as text and not checked, so the link is made whether or not the target
// exists.
bool Link(const fs::path& path, const char* target) {
  fs::remove(path);
  std::error_code error;
  fs::create_symlink(target, path, error);
  return !error;
}

// ftruncate extends the file without writing data. It reads as zeros, and on a file system with
// holes even 64 GiB takes almost no disk space.
bool Sparse(const fs::path& path, uint64_t size) {
  fs::remove(path);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = ::ftruncate(fd, off_t(size)) == 0;
  ::close(fd);
  return ok;
}

// count lines of "00", the shortest vertex line, after a PLY header.
bool TinyVertexLines(const fs::path& path, uint64_t count) {
  fs::remove(path);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::fputs("ply\nformat ascii 1.0\nend_header\n", file);
  // One block holds 65,536 lines of three bytes and is written repeatedly, so memory use stays
  // small whatever the count.
  std::string block;
  for (int i = 0; i < 1 << 16; ++i) block += "00\n";
  for (uint64_t done = 0; done < count;) {
    // The last block is cut to what remains: 60,000,000 lines are 915 full blocks and one of
    // 34,560 lines.
    const uint64_t lines = std::min<uint64_t>(count - done, 1 << 16);
    std::fwrite(block.data(), 1, size_t(lines * 3), file);
    done += lines;
  }
  // Closing writes out the last buffered bytes, so a failure at that point makes the case fail.
  return std::fclose(file) == 0;
}

// make receives the game folder and returns whether the case is in place; name is what the command
// line must match, and what is the text shown in the list.
struct Case {
  const char* name;
  const char* what;
  std::function<bool(const fs::path&)> make;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The order here is the order of the printed list.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"intact", "the content as built", [](const fs::path&) { return true; }},
      {"font-fifo", "the font description is a FIFO",
       [](const fs::path& game) {
         // mkfifo fails if the path exists, so the old file has to go first. A plain open of the
         // FIFO for reading then blocks until something opens it for writing.
         fs::remove(game / kFont);
         return ::mkfifo((game / kFont).c_str(), 0644) == 0;
       }},
      {"font-urandom", "the font description links to /dev/urandom",
       [](const fs::path& game) { return Link(game / kFont, "/dev/urandom"); }},
      {"font-zero", "the font description links to /dev/zero",
       [](const fs::path& game) { return Link(game / kFont, "/dev/zero"); }},
      {"heightmap-sparse", "a 64 GiB sparse heightmap",
       [](const fs::path& game) { return Sparse(game / kHeightmap, 64ull << 30); }},
      {"model-sparse", "a 64 GiB sparse robot model",
       [](const fs::path& game) { return Sparse(game / kModel, 64ull << 30); }},
      {"heightmap-8192", "an 8192 x 8192 black heightmap (84 KB)",
       [](const fs::path& game) { return WriteAll(game / kHeightmap, BlackPng(8192, 8192)); }},
      {"heightmap-16384x4096", "a 16384 x 4096 black heightmap",
       [](const fs::path& game) { return WriteAll(game / kHeightmap, BlackPng(16384, 4096)); }},
      {"heightmap-2048", "a 2048 x 2048 black heightmap: the largest grid accepted",
       [](const fs::path& game) { return WriteAll(game / kHeightmap, BlackPng(2048, 2048)); }},
      {"model-60M-vertices", "a robot model of 60 million vertex lines (180 MB)",
       [](const fs::path& game) { return TinyVertexLines(game / kModel, 60000000); }},
      {"font-2000-pages", "the font with 2000 page lines naming its page",
       [](const fs::path& game) {
         // The old text must be in memory before WriteAll, which deletes the file.
         std::string text = ReadAll(game / kFont);
         for (int i = 0; i < 2000; ++i) text += "page id=0 file=\"consolas_0.png\"\n";
         return WriteAll(game / kFont, text);
       }},
      {"font-64MB-line", "the font with one 64 MB char line of spaces",
       [](const fs::path& game) {
         // ReadAll is an argument here, so it finishes before WriteAll removes the file. 64 << 20
         // is 67,108,864 spaces, all ahead of the id.
         return WriteAll(game / kFont,
                         ReadAll(game / kFont) + "char " + std::string(64 << 20, ' ') + "id=1\n");
       }},
      {"font-page-outside", "the font's page named ../Textures/cogmire-menu-bg.png",
       [](const fs::path& game) {
         return WriteAll(game / kFont, ReadAll(game / kFont) +
                                           "page id=0 file=\"../Textures/cogmire-menu-bg.png\"\n");
       }},
      {"jpeg-scan-bomb", "an 8192 x 8192 progressive JPEG with 499 scans (25 KB)",
       [](const fs::path& game) {
         return WriteAll(game / "Textures/redrock.jpg", ScanBombJpeg(8192, 499));
       }},
      {"model-index-nan", "a robot model whose last face names vertex nan: ends with a message",
       [](const fs::path& game) {
         return WriteAll(game / kModel, ReadAll(game / kModel) + "3 0 nan 1\n");
       }},
      {"png-declaring-huge", "a 65-byte PNG declaring 100000 x 100000 as the heightmap",
       [](const fs::path& game) {
         return WriteAll(game / kHeightmap, PngDeclaring(100000, 100000));
       }},
  };
  return cases;
}

}  // namespace

int main(int argc, char** argv) {
  // Running with no arguments is a request for the list and succeeds; a folder without a case
  // prints the same list but returns 2.
  if (argc < 3) {
    for (const Case& c : Cases()) std::printf("%-22s %s\n", c.name, c.what);
    return argc == 1 ? 0 : 2;
  }
  for (const Case& c : Cases()) {
    if (std::strcmp(c.name, argv[2]) != 0) continue;
    if (c.make(argv[1])) return 0;
    std::fprintf(stderr, "could not make %s in %s\n", c.name, argv[1]);
    return 1;
  }
  std::fprintf(stderr, "no case %s\n", argv[2]);
  return 2;
}
