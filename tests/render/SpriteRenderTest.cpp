// Sprites and image files on the real GL device: submission order and alpha,
// and textures from PNG, JPEG and DDS files showing their texels at 1:1.
#include <filesystem>

#include "GlFixture.h"
#include "assets/DdsReader.h"
#include "platform/Files.h"
#include "platform/ImageFiles.h"
#include "platform/SpriteBatch.h"

namespace {

class SpriteRenderTest : public GlFixture {
 protected:
  GpuShaderResourceView* WhiteTexture(uint32_t side) {
    std::vector<uint8_t> white(side * side * 4, 255);
    Texture2DDesc desc;
    desc.width = desc.height = side;
    desc.format = Format::R8G8B8A8_UNorm;
    desc.bindFlags = BindFlag::ShaderResource;
    const SubresourceData data{white.data(), side * 4, 0};
    GpuTexture2D* texture = nullptr;
    GpuShaderResourceView* view = nullptr;
    EXPECT_TRUE(device->CreateTexture2D(desc, &data, &texture));
    EXPECT_TRUE(device->CreateShaderResourceView(texture, &view));
    texture->Release();
    return view;
  }
};

struct OverlapCase {
  const char* name;
  bool redFirst;
  Rgba overlap;
};

TEST_F(SpriteRenderTest, OverlappingSpritesBlendInSubmissionOrder) {
  const OverlapCase cases[] = {
      {"half-transparent blue over red", true, {127, 0, 128, 0}},
      {"opaque red over blue", false, {255, 0, 0, 0}},
  };
  GpuShaderResourceView* white = WhiteTexture(16);
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(c.name);
    Clear(0, 0, 0, 1);
    SpriteBatch batch(context);
    batch.Begin(blendState, samplerState, depthStencilState, rasterizerState);
    const Float4 red{1, 0, 0, 1}, blue{0, 0, 1, 0.5f};
    if (c.redFirst) {
      batch.Draw(white, {100, 100}, red);
      batch.Draw(white, {108, 108}, blue);
    } else {
      batch.Draw(white, {108, 108}, blue);
      batch.Draw(white, {100, 100}, red);
    }
    batch.End();
    ReadBack();
    // The game's blend state writes alpha zero/zero, so drawn pixels have alpha 0.
    EXPECT_TRUE(Near(Pixel(104, 104), {255, 0, 0, 0}, 1));
    EXPECT_TRUE(Near(Pixel(112, 112), c.overlap, 1));
    EXPECT_TRUE(Near(Pixel(120, 120), {0, 0, 128, 0}, 1));
    EXPECT_TRUE(Near(Pixel(99, 104), {0, 0, 0, 255}, 0));   // just left of the red sprite
    EXPECT_TRUE(Near(Pixel(124, 124), {0, 0, 0, 255}, 0));  // just past the blue one
  }
  white->Release();
}

// The expected texels come from decoding the file on the CPU (libpng,
// libjpeg-turbo, our BC decoder); GPUs round BC interpolation differently.
struct TexelCase {
  const char* file;
  bool dds;
  int tolerance;
};

TEST_F(SpriteRenderTest, TexturedQuadsShowTheirTexels) {
  const TexelCase cases[] = {
      {"images/basn6a08.png", false, 1},
      {"images/jpg-size-33x33.jpg", false, 1},
      {"dds/dxt1-rgb-4bbp-noalpha_MipMaps-1.dds", true, 4},
      {"dds/dxt5-argb-8bbp-interpolatedalpha_MipMaps-1.dds", true, 4},
  };
  for (const TexelCase& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(std::string(COGMIRE_SAMPLES_DIR) + "/" + c.file, &bytes));
    DecodedImage expected;
    GpuShaderResourceView* view = nullptr;
    if (c.dds) {
      DdsImage dds;
      ASSERT_TRUE(ReadDds(bytes.data(), bytes.size(), &dds));
      ASSERT_TRUE(IsBlockCompressed(dds.format));
      const Format fileFormat = dds.format;
      DecodeBlockCompressed(&dds);
      expected.width = dds.width;
      expected.height = dds.height;
      const auto* pixels = static_cast<const uint8_t*>(dds.subresources[0].sysMem);
      expected.rgba.assign(pixels, pixels + dds.width * dds.height * 4);
      ASSERT_TRUE(CreateDdsTextureFromMemory(device, bytes.data(), bytes.size(), nullptr, &view));
      // Blocks reach the GPU undecoded only where the device samples them natively.
      EXPECT_EQ(IsBlockCompressed(view->GetTexture()->Desc().format),
                device->SupportsFormat(fileFormat));
    } else {
      ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), &expected));
      ASSERT_TRUE(CreateImageTextureFromMemory(device, bytes.data(), bytes.size(), nullptr, &view));
    }
    Clear(0, 0, 0, 0);
    SpriteBatch batch(context);
    batch.Begin(opaqueBlendState, samplerState, depthStencilState, rasterizerState);
    batch.Draw(view, {0, 0}, {1, 1, 1, 1});
    batch.End();
    ReadBack();
    int wrong = 0;
    for (uint32_t y = 0; y < expected.height; ++y)
      for (uint32_t x = 0; x < expected.width; ++x) {
        const uint8_t* e = expected.rgba.data() + (y * expected.width + x) * 4;
        if (!Near(Pixel(x, y), {e[0], e[1], e[2], e[3]}, c.tolerance)) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Pixel(expected.width, 0), (Rgba{0, 0, 0, 0}));  // nothing drawn past the image
    view->Release();
  }
}

// The heightmap builder's read-back: a staging copy of a loaded texture,
// mapped for reading, row by row at the reported pitch (33 pixels wide here,
// so a driver-padded row would show).
TEST_F(SpriteRenderTest, LoadedTextureReadsBackThroughAStagingCopy) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(
      (std::filesystem::path(COGMIRE_SAMPLES_DIR) / "images" / "jpg-size-33x33.png").string(),
      &bytes));
  DecodedImage expected;
  ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), &expected));
  GpuTexture2D* texture = nullptr;
  GpuShaderResourceView* view = nullptr;
  ASSERT_TRUE(CreateImageTextureFromMemory(device, bytes.data(), bytes.size(), &texture, &view));
  Texture2DDesc desc = texture->Desc();
  desc.usage = Usage::Staging;
  desc.bindFlags = 0;
  desc.cpuAccessFlags = CpuAccess::Read;
  desc.miscFlags = 0;
  GpuTexture2D* staging = nullptr;
  ASSERT_TRUE(device->CreateTexture2D(desc, nullptr, &staging));
  context->CopyResource(staging, texture);
  MappedSubresource mapped;
  ASSERT_TRUE(context->Map(staging, 0, MapType::Read, &mapped));
  ASSERT_GE(mapped.rowPitch, 33u * 4);
  int wrong = 0;
  for (uint32_t y = 0; y < 33; ++y)
    if (std::memcmp(static_cast<const uint8_t*>(mapped.data) + y * mapped.rowPitch,
                    expected.rgba.data() + y * 33 * 4, 33 * 4) != 0)
      ++wrong;
  context->Unmap(staging, 0);
  EXPECT_EQ(wrong, 0);
  staging->Release();
  view->Release();
  texture->Release();
}

}  // namespace
