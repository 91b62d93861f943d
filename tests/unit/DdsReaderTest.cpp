// The DDS reader: every header check against a table of broken files built
// from one valid file, subresource layout, masked 32-bit conversion, and the
// BC block decoder against hand-worked blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "assets/DdsReader.h"

namespace {

// Byte offsets in the file (magic included).
constexpr size_t kHeight = 12, kWidth = 16, kMipCount = 28, kPfSize = 76, kPfFlags = 80,
                 kFourCC = 84, kBitCount = 88, kMasks = 92, kCaps2 = 112, kDx10 = 128;

// Overwrites four bytes in the host's byte order. There is no bounds check, so the file must
// already hold at least at + 4 bytes.
void Put(std::vector<uint8_t>& file, size_t at, uint32_t value) {
  std::memcpy(file.data() + at, &value, 4);
}

// Copies the characters in memory order, so writing the result back with Put gives the same four
// letters in the file. The code must have at least four characters.
uint32_t FourCC(const char* code) {
  uint32_t value;
  std::memcpy(&value, code, 4);
  return value;
}

// A DDS file with zeroed pixel data of the right size.
std::vector<uint8_t> MakeDds(uint32_t width, uint32_t height, uint32_t mips, const char* fourCC,
                             bool cube = false, uint32_t dxgi = 0) {
  // The block format follows from either the fourCC or the dxgi number. A "DX10" file with any
  // number other than 71 is sized as four-byte texels.
  const bool bc1 = dxgi == 71 || (fourCC && std::strcmp(fourCC, "DXT1") == 0);
  const bool bc3 = fourCC && std::strcmp(fourCC, "DXT5") == 0;
  const Format format = bc1 ? Format::BC1_UNorm : bc3 ? Format::BC3_UNorm : Format::R8G8B8A8_UNorm;
  uint64_t bytes = 0;
  // A mip count of 0 still gets the pixels of one level, although the header keeps the 0. Each
  // side is halved per level and held at 1, so 5 x 5 gives 5, 2, 1.
  for (uint32_t mip = 0; mip < std::max(mips, 1u); ++mip)
    bytes += FormatRowBytes(format, std::max(1u, width >> mip)) *
             FormatRowCount(format, std::max(1u, height >> mip));
  // The extended header adds 20 bytes between the main header and the pixels. A 5 x 5 DXT1 cube
  // with three mips has 128 + 6 * (32 + 8 + 8) = 416 bytes.
  const size_t headers = dxgi ? 148 : 128;
  std::vector<uint8_t> file(headers + size_t(bytes) * (cube ? 6 : 1), 0);
  Put(file, 0, FourCC("DDS "));
  Put(file, 4, 124);
  Put(file, 8, 0x1007);
  Put(file, kHeight, height);
  Put(file, kWidth, width);
  Put(file, kMipCount, mips);
  Put(file, kPfSize, 32);
  if (fourCC) {
    Put(file, kPfFlags, 0x4);
    Put(file, kFourCC, FourCC(fourCC));
  } else {  // 32-bit A8B8G8R8
    Put(file, kPfFlags, 0x41);
    Put(file, kBitCount, 32);
    Put(file, kMasks, 0xFF);
    Put(file, kMasks + 4, 0xFF00);
    Put(file, kMasks + 8, 0xFF0000);
    Put(file, kMasks + 12, 0xFF000000);
  }
  // These bits mark a cube map with all six faces present; clearing 0x8000 alone leaves five.
  if (cube) Put(file, kCaps2, 0xFE00);
  if (dxgi) {
    Put(file, kDx10, dxgi);
    // Dimension 3 is a 2-D resource, and the 1 below is the array size.
    Put(file, kDx10 + 4, 3);
    Put(file, kDx10 + 12, 1);
  }
  return file;
}

// One way to damage a file. The function gets the whole vector, so it can change the length as
// well as patch fields, and the name is printed when the reader accepts the result.
struct BrokenCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> breakIt;
};

TEST(DdsReaderTest, RejectsEveryBrokenHeader) {
  // Seven levels are the full chain for 64 x 64 (64, 32, 16, 8, 4, 2, 1), so the case with 8 asks
  // for just one too many.
  const std::vector<uint8_t> valid = MakeDds(64, 64, 7, "DXT1");
  DdsImage control;
  // Without this check, a reader that refuses every file would pass the whole table.
  ASSERT_TRUE(ReadDds(valid.data(), valid.size(), &control));
  const BrokenCase cases[] = {
      {"empty", [](auto& f) { f.clear(); }},
      {"shorter than the header", [](auto& f) { f.resize(100); }},
      {"wrong magic", [](auto& f) { f[3] = 'X'; }},
      {"header size 123", [](auto& f) { Put(f, 4, 123); }},
      {"pixel-format size 0", [](auto& f) { Put(f, kPfSize, 0); }},
      {"width 0", [](auto& f) { Put(f, kWidth, 0); }},
      {"height 0", [](auto& f) { Put(f, kHeight, 0); }},
      {"width over 16384", [](auto& f) { Put(f, kWidth, 16385); }},
      {"16384 x 16384 is over 256 MiB",
       [](auto& f) { Put(f, kWidth, 16384), Put(f, kHeight, 16384); }},
      {"more mips than the size allows", [](auto& f) { Put(f, kMipCount, 8); }},
      {"mip count 2^32 - 1", [](auto& f) { Put(f, kMipCount, 0xFFFFFFFF); }},
      {"volume texture", [](auto& f) { Put(f, kCaps2, 0x200000); }},
      {"cube map with five faces", [](auto& f) { Put(f, kCaps2, 0xFE00 & ~0x8000u); }},
      {"unsupported fourCC DXT2", [](auto& f) { Put(f, kFourCC, FourCC("DXT2")); }},
      {"no format flags", [](auto& f) { Put(f, kPfFlags, 0); }},
      {"24-bit RGB", [](auto& f) { Put(f, kPfFlags, 0x40), Put(f, kBitCount, 24); }},
      {"one byte of pixels missing", [](auto& f) { f.pop_back(); }},
  };
  for (const BrokenCase& c : cases) {
    // A fresh copy for each case keeps the damage of one case from hiding the effect of the next.
    std::vector<uint8_t> file = valid;
    c.breakIt(file);
    DdsImage image;
    EXPECT_FALSE(ReadDds(file.data(), file.size(), &image)) << c.name;
  }
}

TEST(DdsReaderTest, RejectsBrokenCubeAndExtendedHeaders) {
  const BrokenCase cases[] = {
      {"cube map not square", [](auto& f) { Put(f, kHeight, 4); }},
      {"masks overlap", [](auto& f) { Put(f, kMasks + 4, 0xFF); }},
      {"mask spans two bytes", [](auto& f) { Put(f, kMasks, 0xFFFF); }},
  };
  for (const BrokenCase& c : cases) {
    // An uncompressed cube serves all three cases, since it has both faces and masks. With the
    // height cut to 4 the file holds more pixels than needed, so missing data cannot be the reason
    // for the refusal.
    std::vector<uint8_t> file = MakeDds(8, 8, 1, nullptr, true);
    DdsImage image;
    ASSERT_TRUE(ReadDds(file.data(), file.size(), &image));
    c.breakIt(file);
    EXPECT_FALSE(ReadDds(file.data(), file.size(), &image)) << c.name;
  }
  const BrokenCase dx10Cases[] = {
      {"DX10 header cut short", [](auto& f) { f.resize(140); }},
      {"BC7 format", [](auto& f) { Put(f, kDx10, 98); }},
      {"3-D resource", [](auto& f) { Put(f, kDx10 + 4, 4); }},
      {"array of two", [](auto& f) { Put(f, kDx10 + 12, 2); }},
  };
  for (const BrokenCase& c : dx10Cases) {
    // The file is 148 + 32 = 180 bytes long. Cutting it to 140 keeps the main header whole and
    // ends inside the extended one, which starts at 128.
    std::vector<uint8_t> file = MakeDds(8, 8, 1, "DX10", false, 71);
    DdsImage image;
    ASSERT_TRUE(ReadDds(file.data(), file.size(), &image));
    c.breakIt(file);
    EXPECT_FALSE(ReadDds(file.data(), file.size(), &image)) << c.name;
  }
}

TEST(DdsReaderTest, LaysOutFacesAndMipsInFileOrder) {
  std::vector<uint8_t> file = MakeDds(5, 5, 3, "DXT1", true);
  DdsImage image;
  ASSERT_TRUE(ReadDds(file.data(), file.size(), &image));
  EXPECT_EQ(image.faces, 6u);
  EXPECT_EQ(image.mipLevels, 3u);
  EXPECT_EQ(image.format, Format::BC1_UNorm);
  ASSERT_EQ(image.subresources.size(), 18u);
  // 5 x 5 is 2 x 2 blocks, then 1 x 1 block for 2 x 2 and 1 x 1.
  const uint32_t pitches[3] = {16, 8, 8}, sizes[3] = {32, 8, 8};
  // Walks the pixel data as the file stores it: all mips of one face, then the next face. So s / 3
  // is the face and s % 3 the mip.
  const uint8_t* at = file.data() + 128;
  for (uint32_t s = 0; s < 18; ++s) {
    // The pointers lead into the file buffer itself, not to a copy, so for block formats the
    // buffer must outlive the image.
    EXPECT_EQ(image.subresources[s].sysMem, at) << s;
    EXPECT_EQ(image.subresources[s].sysMemPitch, pitches[s % 3]) << s;
    at += sizes[s % 3];
  }
  // The 18 sizes must add up to exactly the pixel data, with no gap or rest.
  EXPECT_EQ(at, file.data() + file.size());
}

TEST(DdsReaderTest, MipCountZeroMeansOne) {
  std::vector<uint8_t> file = MakeDds(4, 4, 0, "DXT5");
  DdsImage image;
  ASSERT_TRUE(ReadDds(file.data(), file.size(), &image));
  EXPECT_EQ(image.mipLevels, 1u);
  EXPECT_EQ(image.format, Format::BC3_UNorm);
}

// Each mask picks the source byte for one output channel. With texel bytes 1, 2, 3, 4, a red mask
// of 0xFF0000 picks the third byte, so red becomes 3. Alpha counts only if flag bit 0x1 is set;
// otherwise it is 255, even when an alpha mask is given.
TEST(DdsReaderTest, MaskedTexelsBecomeRgbaWithOpaqueAlphaWhenThereIsNone) {
  struct MaskCase {
    const char* name;
    uint32_t masks[4];
    uint32_t flags;
    uint8_t texel[4];
    uint8_t expected[4];
  };
  const MaskCase cases[] = {
      {"A8B8G8R8", {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 0x41, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"A8R8G8B8", {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x41, {1, 2, 3, 4}, {3, 2, 1, 4}},
      {"X8R8G8B8", {0xFF0000, 0xFF00, 0xFF, 0}, 0x40, {1, 2, 3, 4}, {3, 2, 1, 255}},
      {"alpha mask without the alpha flag",
       {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
       0x40,
       {1, 2, 3, 4},
       {3, 2, 1, 255}},
  };
  for (const MaskCase& c : cases) {
    std::vector<uint8_t> file = MakeDds(1, 1, 1, nullptr);
    // Replaces the flags and masks that MakeDds wrote; the bit count of 32 stays.
    Put(file, kPfFlags, c.flags);
    for (int i = 0; i < 4; ++i) Put(file, kMasks + 4 * i, c.masks[i]);
    std::memcpy(file.data() + 128, c.texel, 4);
    DdsImage image;
    ASSERT_TRUE(ReadDds(file.data(), file.size(), &image)) << c.name;
    EXPECT_EQ(image.format, Format::R8G8B8A8_UNorm);
    EXPECT_EQ(std::memcmp(image.subresources[0].sysMem, c.expected, 4), 0) << c.name;
  }
}

// Returns texel i of tightly packed RGBA as ints, so that a failed comparison prints numbers. In a
// decoded block i runs row by row, four to a row.
std::vector<int> Texel(const uint8_t* rgba, int i) {
  return {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]};
}

// The first two 16-bit values are the end colours, low byte first, and their order selects the
// mode. Index byte 0xE4 is 11 10 01 00 in binary and is read from the low bits up, which gives
// texels 0 to 3 the indices 0 to 3.
TEST(DdsReaderTest, DecodesBc1InFourAndThreeColourModes) {
  // c0 red, c1 blue; indices 0, 1, 2, 3 in the first row.
  const uint8_t fourColour[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
  uint8_t rgba[64];
  DecodeBlock(Format::BC1_UNorm, fourColour, rgba);
  EXPECT_EQ(Texel(rgba, 0), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(Texel(rgba, 1), (std::vector<int>{0, 0, 255, 255}));
  // Two thirds red and one third blue: 2 * 255 / 3 = 170 and 255 / 3 = 85. Index 3 swaps the
  // weights.
  EXPECT_EQ(Texel(rgba, 2), (std::vector<int>{170, 0, 85, 255}));
  EXPECT_EQ(Texel(rgba, 3), (std::vector<int>{85, 0, 170, 255}));
  EXPECT_EQ(Texel(rgba, 4), (std::vector<int>{255, 0, 0, 255}));  // second row, index 0
  // c0 <= c1: a midpoint and transparent black.
  const uint8_t threeColour[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
  DecodeBlock(Format::BC1_UNorm, threeColour, rgba);
  // Half of 255 is 127.5, which must round up to 128.
  EXPECT_EQ(Texel(rgba, 2), (std::vector<int>{128, 0, 128, 255}));
  EXPECT_EQ(Texel(rgba, 3), (std::vector<int>{0, 0, 0, 0}));
}

TEST(DdsReaderTest, DecodesBc2AndBc3Alpha) {
  uint8_t block[16] = {};
  // BC2 stores four bits of alpha per texel, low half of the byte first, and scales them by 17: 8
  // * 17 = 136.
  block[0] = 0x8F;                   // texel 0: 15 -> 255, texel 1: 8 -> 136
  block[8] = 0xFF, block[9] = 0xFF;  // colour white, always four-colour mode
  uint8_t rgba[64];
  DecodeBlock(Format::BC2_UNorm, block, rgba);
  EXPECT_EQ(Texel(rgba, 0), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(Texel(rgba, 1), (std::vector<int>{255, 255, 255, 136}));
  EXPECT_EQ(Texel(rgba, 2)[3], 0);

  // The first two bytes are the alpha end values, and 3-bit indices follow from the low bits up.
  // As 255 > 0, the eight-value mode applies.
  uint8_t bc3[16] = {255, 0};
  bc3[2] = 0x02 | (0x07 << 3);  // texel 0 index 2, texel 1 index 7
  bc3[8] = 0xFF, bc3[9] = 0xFF;
  DecodeBlock(Format::BC3_UNorm, bc3, rgba);
  EXPECT_EQ(rgba[3], 219);  // (6 * 255 + 1 * 0) / 7, rounded
  // Index 7 has the weights 1 and 6: 255 / 7 = 36.4, rounded to 36.
  EXPECT_EQ(rgba[7], 36);
  // The eight-value mode would give 182 and 219 for these two indices, so the checks tell the
  // modes apart.
  uint8_t sixValue[16] = {0, 255};  // a0 <= a1: indices 6 and 7 are 0 and 255
  sixValue[2] = 0x06 | (0x07 << 3);
  DecodeBlock(Format::BC3_UNorm, sixValue, rgba);
  EXPECT_EQ(rgba[3], 0);
  EXPECT_EQ(rgba[7], 255);
}

TEST(DdsReaderTest, CpuDecodingReplacesEveryBlockSubresource) {
  std::vector<uint8_t> file = MakeDds(5, 5, 3, "DXT1", true);
  // The explicit length matters: the literal contains zero bytes, where a string copy would stop.
  std::memcpy(file.data() + 128, "\x00\xF8\x1F\x00\xE4\x00\x00\x00", 8);  // first block of face 0
  DdsImage image;
  ASSERT_TRUE(ReadDds(file.data(), file.size(), &image));
  DecodeBlockCompressed(&image);
  EXPECT_EQ(image.format, Format::R8G8B8A8_UNorm);
  ASSERT_EQ(image.subresources.size(), 18u);
  // Rows are now tightly packed at four bytes per texel and cut to the real size, not padded to
  // whole blocks: 5 * 4 = 20, 2 * 4 = 8, 1 * 4 = 4.
  EXPECT_EQ(image.subresources[0].sysMemPitch, 20u);
  EXPECT_EQ(image.subresources[1].sysMemPitch, 8u);
  EXPECT_EQ(image.subresources[2].sysMemPitch, 4u);
  const auto* first = static_cast<const uint8_t*>(image.subresources[0].sysMem);
  EXPECT_EQ(Texel(first, 2), (std::vector<int>{170, 0, 85, 255}));
  // Here a row has five texels, so index 5 starts the second row. A decoder that wrote rows four
  // texels wide would fail here.
  EXPECT_EQ(Texel(first, 5), (std::vector<int>{255, 0, 0, 255}));  // row 1, column 0
  // Subresource 15 is face 5, mip 0, as 5 * 3 + 0 = 15.
  const auto* lastFace = static_cast<const uint8_t*>(image.subresources[15].sysMem);
  EXPECT_EQ(Texel(lastFace, 0), (std::vector<int>{0, 0, 0, 255}));  // zero block: black
}

}  // namespace
