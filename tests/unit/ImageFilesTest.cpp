// Image files to textures on the recording device: every sample file with
// its outcome, decoding agreement between formats, truncated files, the CPU
// fallback for block compression, and the slots the loaders fill.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "PngFiles.h"
#include "assets/DdsReader.h"
#include "platform/Files.h"
#include "platform/ImageFiles.h"
#include "platform/RecordingGpu.h"

namespace {

const std::string kSamples = COGMIRE_SAMPLES_DIR;

// A sample file by its folder and name.
std::string Sample(const char* folder, const char* name) {
  // Joins folder and name through std::filesystem::path, so the separator is right for the
  // platform whether or not kSamples ends in one.
  return (std::filesystem::path(kSamples) / folder / name).string();
}

// What one sample file should give. For a file that must be rejected the size, counts and format
// are not compared: the test checks the two slots and moves on, so those rows hold zeros and
// Unknown.
struct Outcome {
  bool loads;
  uint32_t width, height, mips, faces;
  Format format;
};

// Every file in the two sample folders; a new file without a row fails the test.
const std::map<std::string, Outcome> kExpected = {
    {"images/basi2c08.png", {true, 32, 32, 1, 1, Format::R8G8B8A8_UNorm}},
    {"images/basn0g08.png", {true, 32, 32, 1, 1, Format::R8G8B8A8_UNorm}},
    {"images/basn0g16.png", {true, 32, 32, 1, 1, Format::R8G8B8A8_UNorm}},
    {"images/basn2c08.png", {true, 32, 32, 1, 1, Format::R8G8B8A8_UNorm}},
    {"images/basn2c16.png", {true, 32, 32, 1, 1, Format::R8G8B8A8_UNorm}},
    {"images/basn3p08.png", {true, 32, 32, 1, 1, Format::R8G8B8A8_UNorm}},
    {"images/basn4a08.png", {true, 32, 32, 1, 1, Format::R8G8B8A8_UNorm}},
    {"images/basn6a08.png", {true, 32, 32, 1, 1, Format::R8G8B8A8_UNorm}},
    {"images/tbbn3p08.png", {true, 32, 32, 1, 1, Format::R8G8B8A8_UNorm}},
    {"images/xcrn0g04.png", {false, 0, 0, 0, 0, Format::Unknown}},  // mangled signature
    {"images/xdtn0g01.png", {false, 0, 0, 0, 0, Format::Unknown}},  // no image data
    {"images/jpg-gray.jpg", {true, 32, 32, 1, 1, Format::R8G8B8A8_UNorm}},
    {"images/jpg-gray.png", {true, 32, 32, 1, 1, Format::R8G8B8A8_UNorm}},
    {"images/jpg-progressive.jpg", {true, 32, 32, 1, 1, Format::R8G8B8A8_UNorm}},
    {"images/jpg-progressive.png", {true, 32, 32, 1, 1, Format::R8G8B8A8_UNorm}},
    {"images/jpg-size-33x33.jpg", {true, 33, 33, 1, 1, Format::R8G8B8A8_UNorm}},
    {"images/jpg-size-33x33.png", {true, 33, 33, 1, 1, Format::R8G8B8A8_UNorm}},
    {"dds/argb-32bpp_MipMaps-1.dds", {true, 256, 256, 1, 1, Format::R8G8B8A8_UNorm}},
    {"dds/bc7-argb-8bpp_MipMaps-1.dds", {false, 0, 0, 0, 0, Format::Unknown}},  // BC7 is not read
    {"dds/bgrx8unorm.dds", {true, 3, 2, 1, 1, Format::R8G8B8A8_UNorm}},
    {"dds/dxt1-cube-mips.dds", {true, 5, 5, 3, 6, Format::BC1_UNorm}},
    {"dds/dxt1-rgb-4bbp-noalpha_MipMaps-1.dds", {true, 256, 256, 1, 1, Format::BC1_UNorm}},
    {"dds/dxt5-argb-8bbp-interpolatedalpha_MipMaps-1.dds",
     {true, 256, 256, 1, 1, Format::BC3_UNorm}},
    {"dds/hopper.dds", {false, 0, 0, 0, 0, Format::Unknown}},  // 24-bit RGB is not read
    {"dds/rgba8unorm-cube.dds", {true, 5, 5, 1, 6, Format::R8G8B8A8_UNorm}},
};

// Google Test builds a new fixture for every test, so a setting changed on gpu, such as the block
// compression flag, ends with the test that changed it.
class ImageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { device = gpu.Device(); }

  RecordingGpu gpu;
  GpuDevice* device = nullptr;
};

// Walks the folders rather than the table, so a new file is noticed by its missing row. The count
// at the end covers the other direction, a row whose file is gone.
TEST_F(ImageFilesTest, EverySampleFileLoadsOrIsRejectedCleanly) {
  size_t seen = 0;
  for (const char* folder : {"images", "dds"}) {
    for (const auto& entry : std::filesystem::directory_iterator(kSamples + "/" + folder)) {
      // The key is put together with a forward slash instead of taken from the path, so it matches
      // the table on platforms with another separator.
      const std::string name = std::string(folder) + "/" + entry.path().filename().string();
      SCOPED_TRACE(name);
      const auto row = kExpected.find(name);
      // Has to stop the test here, because the next lines dereference row and the end iterator
      // must not be dereferenced.
      ASSERT_NE(row, kExpected.end()) << "no expected outcome for this file";
      // Counted before the outcome is looked at, so rejected files are part of the total too.
      ++seen;
      const Outcome& want = row->second;
      GpuTexture2D* texture = nullptr;
      GpuShaderResourceView* view = nullptr;
      const bool dds = std::string(folder) == "dds";
      const bool loaded =
          dds ? CreateDdsTextureFromFile(device, entry.path().string(), &texture, &view)
              : CreateImageTextureFromFile(device, nullptr, entry.path().string(), &texture, &view);
      ASSERT_EQ(loaded, want.loads);
      if (!want.loads) {
        // Both slots were null before the call, so this shows that a failed load stores nothing.
        // FailedLoadsClearBothSlots covers slots that held something else.
        EXPECT_EQ(texture, nullptr);
        EXPECT_EQ(view, nullptr);
        continue;
      }
      ASSERT_NE(view, nullptr);
      ASSERT_EQ(view->GetTexture(), texture);
      const Texture2DDesc& desc = texture->Desc();
      EXPECT_EQ(desc.width, want.width);
      EXPECT_EQ(desc.height, want.height);
      EXPECT_EQ(desc.mipLevels, want.mips);
      EXPECT_EQ(desc.arraySize, want.faces);
      EXPECT_EQ(desc.format, want.format);
      // Six faces must be marked as a cube, not just stored as an array of six; a plain picture
      // carries no flag at all.
      EXPECT_EQ(desc.miscFlags, want.faces == 6 ? MiscFlag::TextureCube : 0u);
      EXPECT_EQ(desc.bindFlags, BindFlag::ShaderResource);
      // The caller owns one reference to the view and another to the texture, as both slots were
      // passed, so both are given back for every file.
      view->Release();
      texture->Release();
    }
  }
  // File names are unique within a folder and each one seen had a row, so equal counts mean that
  // no row was left without its file.
  EXPECT_EQ(seen, kExpected.size());
}

// Uses EXPECT because the ASSERT macros need a function that returns void. After a failure the
// image is still returned and compared, but the test is already marked as failed.
DecodedImage Decode(const std::string& name) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadFileBytes(kSamples + "/" + name, &bytes)) << name;
  DecodedImage image;
  EXPECT_TRUE(DecodeImage(bytes.data(), bytes.size(), &image)) << name;
  return image;
}

// Largest difference of any single channel. Two bytes differ by 255 at most, so 256 for unequal
// sizes fails every limit used below and cannot be taken for a real difference.
int MaxDifference(const DecodedImage& a, const DecodedImage& b) {
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return 256;
  int most = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i)
    most = std::max(most, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
  return most;
}

TEST_F(ImageFilesTest, DecodingsOfTheSamePictureAgree) {
  EXPECT_EQ(MaxDifference(Decode("images/basi2c08.png"), Decode("images/basn2c08.png")),
            0);  // interlaced
  // JPEG is lossy: a decode stays near the pixels the file was made from.
  EXPECT_LE(MaxDifference(Decode("images/jpg-gray.jpg"), Decode("images/jpg-gray.png")), 8);
  EXPECT_LE(
      MaxDifference(Decode("images/jpg-progressive.jpg"), Decode("images/jpg-progressive.png")), 8);
  // 33 is one more than four 8-pixel JPEG blocks, so the last column and row come from blocks that
  // are mostly padding; a decoder that mishandles the crop would show up here.
  EXPECT_LE(MaxDifference(Decode("images/jpg-size-33x33.jpg"), Decode("images/jpg-size-33x33.png")),
            8);
}

// A PNG written here with known texels: top row red, green; bottom row blue
// and half-transparent white, from grey-alpha and RGB sources too.
std::vector<uint8_t> WritePng(uint32_t format, const std::vector<uint8_t>& pixels, uint32_t width,
                              uint32_t height) {
  png_image image = PngImageOf(width, height, format);
  // Written in two passes: with a null buffer libpng only reports the size needed, then the second
  // call fills a buffer of that size. The row stride of 0 means tightly packed rows, and the 0
  // before the pixels keeps the samples from being converted.
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  std::vector<uint8_t> bytes(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr));
  return bytes;
}

TEST_F(ImageFilesTest, DecodedPixelsAreRgbaTopRowFirst) {
  const std::vector<uint8_t> rgba = {255, 0, 0,   255, 0,   255, 0,   255,
                                     0,   0, 255, 255, 255, 255, 255, 128};
  DecodedImage image;
  std::vector<uint8_t> png = WritePng(PNG_FORMAT_RGBA, rgba, 2, 2);
  ASSERT_TRUE(DecodeImage(png.data(), png.size(), &image));
  EXPECT_EQ(image.rgba, rgba);

  // Grey is copied to red, green and blue and the alpha stays: the pair 10, 20 becomes 10, 10, 10,
  // 20.
  png = WritePng(PNG_FORMAT_GA, {10, 20, 30, 40}, 2, 1);
  ASSERT_TRUE(DecodeImage(png.data(), png.size(), &image));
  EXPECT_EQ(image.rgba, (std::vector<uint8_t>{10, 10, 10, 20, 30, 30, 30, 40}));

  // A source without alpha comes out opaque, with 255 added to each texel. The picture is one wide
  // and two high, so the order of the two texels also shows that the top row comes first.
  png = WritePng(PNG_FORMAT_RGB, {1, 2, 3, 4, 5, 6}, 1, 2);
  ASSERT_TRUE(DecodeImage(png.data(), png.size(), &image));
  EXPECT_EQ(image.rgba, (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
}

// Every prefix of a file is a hostile file: none may crash, no DDS prefix may
// load, and no PNG prefix that cuts into the image data (everything before the
// closing 12-byte IEND chunk).
TEST_F(ImageFilesTest, TruncatedFilesNeverCrash) {
  for (const char* name : {"images/basn6a08.png", "images/jpg-progressive.jpg",
                           "dds/dxt1-cube-mips.dds", "dds/bgrx8unorm.dds"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(kSamples + "/" + name, &bytes));
    const bool dds = std::string(name).find(".dds") != std::string::npos;
    const bool png = std::string(name).find(".png") != std::string::npos;
    // Starts at an empty input and stops one byte short of the whole file, which would be a valid
    // load.
    for (size_t size = 0; size < bytes.size(); ++size) {
      GpuShaderResourceView* view = nullptr;
      const bool loaded =
          dds ? CreateDdsTextureFromMemory(device, bytes.data(), size, nullptr, &view)
              : CreateImageTextureFromMemory(device, bytes.data(), size, nullptr, &view);
      // Nothing is demanded of a shortened JPEG, or of a PNG cut inside its last 12 bytes: either
      // result is accepted there, as long as it agrees with the view.
      if (dds || (png && size < bytes.size() - 12)) {
        EXPECT_FALSE(loaded) << size;
      }
      // No texture slot is passed, so the view is the sole output and must be set exactly when the
      // call reports success.
      EXPECT_EQ(loaded, view != nullptr);
      SafeRelease(view);
    }
  }
}

// Decodes the first block separately with DecodeBlock and compares it with what the loader uploads
// once the device reports no block compression.
TEST_F(ImageFilesTest, BlockCompressionIsDecodedWhenTheDeviceLacksIt) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(Sample("dds", "dxt1-cube-mips.dds"), &bytes));
  DdsImage image;
  ASSERT_TRUE(ReadDds(bytes.data(), bytes.size(), &image));
  // One block is 4 x 4 texels of 4 bytes, 64 in all.
  uint8_t firstBlock[64];
  DecodeBlock(Format::BC1_UNorm, static_cast<const uint8_t*>(image.subresources[0].sysMem),
              firstBlock);

  gpu.supportsBlockCompression = false;
  GpuTexture2D* texture = nullptr;
  GpuShaderResourceView* view = nullptr;
  ASSERT_TRUE(CreateDdsTextureFromMemory(device, bytes.data(), bytes.size(), &texture, &view));
  // The downcast holds because the device belongs to a RecordingGpu, whose textures keep a copy of
  // the uploaded bytes.
  auto* recorded = static_cast<RecordingTexture*>(texture);
  EXPECT_EQ(texture->Desc().format, Format::R8G8B8A8_UNorm);
  EXPECT_EQ(texture->Desc().mipLevels, 3u);
  // 6 faces with 3 mips each make 18. The mips of one face lie together, so indices 0 to 2 are the
  // 5 x 5, 2 x 2 and 1 x 1 levels of the first face.
  ASSERT_EQ(recorded->subresources.size(), 18u);
  // Blocks cover a 5 x 5 picture as 8 x 8 texels; the upload must be cropped to 100 bytes.
  EXPECT_EQ(recorded->subresources[0].size(), 5u * 5 * 4);
  EXPECT_EQ(recorded->subresources[2].size(), 4u);  // the 1 x 1 mip
  // 16 bytes are four texels, one row of the block. Comparing more would not line up: the second
  // row starts at byte 16 in the block but at byte 20 in the picture, which is five texels wide.
  EXPECT_EQ(std::memcmp(recorded->subresources[0].data(), firstBlock, 16),
            0);  // first row of the block
  view->Release();
  texture->Release();
}

TEST_F(ImageFilesTest, TextureSlotIsFilledOnlyWhenAskedFor) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(Sample("images", "basn6a08.png"), &bytes));
  GpuShaderResourceView* view = nullptr;
  ASSERT_TRUE(CreateImageTextureFromMemory(device, bytes.data(), bytes.size(), nullptr, &view));
  // With a null texture slot the loader must drop its own reference after making the view; a count
  // of 2 here would be a leak.
  EXPECT_EQ(view->GetTexture()->RefCount(), 1u);  // the view holds the only reference
  view->Release();

  GpuTexture2D* texture = nullptr;
  ASSERT_TRUE(CreateImageTextureFromMemory(device, bytes.data(), bytes.size(), &texture, &view));
  EXPECT_EQ(view->GetTexture(), texture);
  // One reference belongs to the view and one to the caller, so releasing just one of the two
  // objects would keep the texture alive.
  EXPECT_EQ(texture->RefCount(), 2u);
  view->Release();
  texture->Release();
}

TEST_F(ImageFilesTest, FailedLoadsClearBothSlots) {
  // Made-up addresses that stand for leftovers in the caller's variables. They point at no object,
  // so a loader may overwrite them with null but must not release or read through them.
  auto* staleTexture = reinterpret_cast<GpuTexture2D*>(uintptr_t(0x1000));
  auto* staleView = reinterpret_cast<GpuShaderResourceView*>(uintptr_t(0x2000));
  GpuTexture2D* texture = staleTexture;
  GpuShaderResourceView* view = staleView;
  EXPECT_FALSE(CreateImageTextureFromFile(device, nullptr, Sample("images", "missing.png"),
                                          &texture, &view));
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(view, nullptr);
  texture = staleTexture;
  view = staleView;
  // The first failure was a file that does not exist. This one exists and can be read, so the
  // rejection comes from its contents: a PNG handed to the DDS loader.
  EXPECT_FALSE(CreateDdsTextureFromFile(device, Sample("images", "basn6a08.png"), &texture, &view));
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(view, nullptr);
}

}  // namespace
