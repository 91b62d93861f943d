// Routing of image paths: the last four characters, lower-cased, pick the
// DDS reader; everything else goes to the PNG/JPEG reader. The files are
// copies of samples under misleading names, so the reader that ran shows in
// whether the load succeeds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "ScratchFolder.h"
#include "assets/TextureLoader.h"
#include "gameplay/ResourceManager.h"
#include "platform/RecordingGpu.h"

namespace {

namespace fs = std::filesystem;

class TextureLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeScratchFolder("cogmire-textures");
    const fs::path samples = COGMIRE_SAMPLES_DIR;
    for (const char* name : {"sky.dds", "sky.DDS", "sky.Dds", "sky.png", "dds"})
      fs::copy_file(samples / "dds/bgrx8unorm.dds", folder / name);
    for (const char* name : {"rock.png", "rock.tex", "rock.dds", "png"})
      fs::copy_file(samples / "images/basn6a08.png", folder / name);
    fs::copy_file(samples / "dds/dxt1-cube-mips.dds", folder / "cube.dds");
    device = gpu.Device();
    context = gpu.Context();
  }
  void TearDown() override { RemoveScratchFolder(folder); }

  std::string Path(const char* name) const { return (folder / name).string(); }

  RecordingGpu gpu;
  GpuDevice* device = nullptr;
  GpuContext* context = nullptr;
  fs::path folder;
  GpuTexture2D* const staleTexture = reinterpret_cast<GpuTexture2D*>(uintptr_t(0x1000));
  GpuShaderResourceView* const staleView =
      reinterpret_cast<GpuShaderResourceView*>(uintptr_t(0x2000));
};

struct RouteCase {
  const char* file;
  bool loads;  // true when the reader chosen by the name can read the content
};

TEST_F(TextureLoaderTest, LastFourCharactersInAnyCasePickTheReader) {
  const RouteCase cases[] = {
      {"sky.dds", true},   {"sky.DDS", true},
      {"sky.Dds", true},   {"sky.png", false},  // DDS bytes to the image reader
      {"rock.png", true},  {"rock.tex", true},  // any other extension: image reader
      {"rock.dds", false},                      // PNG bytes to the DDS reader
      {"png", true},                            // three characters: no extension
      {"dds", false},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.file);
    GpuShaderResourceView* view = staleView;
    LoadTextureWith(device, context, &view, nullptr, Path(c.file));
    EXPECT_EQ(view != nullptr, c.loads);
    EXPECT_NE(view, staleView);
    SafeRelease(view);
  }
}

TEST_F(TextureLoaderTest, DdsPathIgnoresTheTextureSlot) {
  GpuShaderResourceView* view = nullptr;
  GpuTexture2D* texture = staleTexture;
  LoadTextureWith(device, context, &view, &texture, Path("sky.DDS"));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(texture, staleTexture);
  view->Release();

  view = staleView;
  LoadTextureWith(device, context, &view, &texture, Path("missing.dds"));
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(texture, staleTexture);
}

TEST_F(TextureLoaderTest, ImagePathFillsTheTextureSlotWhenAsked) {
  GpuShaderResourceView* view = nullptr;
  GpuTexture2D* texture = nullptr;
  LoadTextureWith(device, context, &view, &texture, Path("rock.png"));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(texture, view->GetTexture());
  view->Release();
  texture->Release();

  view = staleView;
  texture = staleTexture;
  LoadTextureWith(device, context, &view, &texture, Path("missing.jpg"));
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(texture, nullptr);
}

TEST_F(TextureLoaderTest, EmptyPathTouchesNothing) {
  GpuShaderResourceView* view = staleView;
  GpuTexture2D* texture = staleTexture;
  LoadTextureWith(device, context, &view, &texture, "");
  EXPECT_EQ(view, staleView);
  EXPECT_EQ(texture, staleTexture);
  EXPECT_TRUE(gpu.calls.empty());
}

TEST_F(TextureLoaderTest, BackslashPathsOpenTheirFiles) {
  std::string path = Path("rock.png");
  std::replace(path.begin(), path.end(), '/', '\\');
  GpuShaderResourceView* view = nullptr;
  LoadTextureWith(device, context, &view, nullptr, path);
  EXPECT_NE(view, nullptr);
  SafeRelease(view);
}

// A view-only load of a path loaded before shares its view and decodes
// nothing; a load that asks for the texture object, or of another path, or
// after the manager dropped its views, makes its own.
TEST_F(TextureLoaderTest, ViewOnlyLoadsOfOnePathShareOneView) {
  ResourceManager manager(device, context, nullptr);
  resources = &manager;
  GpuShaderResourceView* first = nullptr;
  GpuShaderResourceView* second = nullptr;
  LoadTexture(&first, nullptr, Path("rock.png"));
  gpu.calls.clear();
  LoadTexture(&second, nullptr, Path("rock.png"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first);
  EXPECT_EQ(gpu.Count("CreateTexture2D"), 0u);
  EXPECT_EQ(first->RefCount(), 3u);  // the two loads' and the manager's

  struct OwnCase {
    const char* label;
    std::string path;
    bool withTexture;
    bool dropFirst;
  };
  const OwnCase cases[] = {
      {"texture asked for", Path("rock.png"), true, false},
      {"another path", Path("rock.tex"), false, false},
      {"views dropped", Path("rock.png"), false, true},
  };
  for (const OwnCase& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.dropFirst) manager.ReleaseLoadedViews();
    gpu.calls.clear();
    GpuShaderResourceView* own = nullptr;
    GpuTexture2D* texture = nullptr;
    LoadTexture(&own, c.withTexture ? &texture : nullptr, c.path);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, first);
    EXPECT_EQ(gpu.Count("CreateTexture2D"), 1u);
    SafeRelease(texture);
    SafeRelease(own);
  }
  EXPECT_EQ(first->RefCount(), 2u);  // the manager let go of its reference
  SafeRelease(first);
  SafeRelease(second);
  resources = nullptr;
}

// Start-up decodes its images on worker threads ahead of the loads: each
// listed PNG or JPEG is handed out once, in any order, with the pixels the
// file decodes to; DDS files are not images to take, and unlisted paths are
// left to the load itself.
TEST_F(TextureLoaderTest, ImagesDecodedAheadAreTakenOnceEach) {
  DecodedImage direct;
  ASSERT_TRUE(DecodeImageFile(Path("rock.png"), &direct));
  TextureDecodeAhead ahead(
      {Path("missing.png"), Path("rock.png"), Path("sky.dds"), Path("rock.png")});
  DecodedImage image;
  bool decoded = false;
  for (int copy = 0; copy < 2; ++copy) {
    ASSERT_TRUE(ahead.Take(Path("rock.png"), &image, &decoded)) << copy;
    EXPECT_TRUE(decoded);
    EXPECT_EQ(image.width, direct.width);
    EXPECT_EQ(image.height, direct.height);
    EXPECT_EQ(image.rgba, direct.rgba);
  }
  EXPECT_FALSE(ahead.Take(Path("rock.png"), &image, &decoded));  // both copies taken
  ASSERT_TRUE(ahead.Take(Path("missing.png"), &image, &decoded));
  EXPECT_FALSE(decoded);
  EXPECT_FALSE(ahead.Take(Path("sky.dds"), &image, &decoded));
  EXPECT_FALSE(ahead.Take(Path("png"), &image, &decoded));
  ReadDdsFile sky;
  bool read = false;
  ASSERT_TRUE(ahead.TakeDds(Path("sky.dds"), &sky, &read));
  EXPECT_TRUE(read);
  EXPECT_NE(sky.stored, nullptr);
  EXPECT_FALSE(ahead.TakeDds(Path("sky.dds"), &sky, &read));   // taken
  EXPECT_FALSE(ahead.TakeDds(Path("rock.png"), &sky, &read));  // not a DDS request
}

// A request is decoded under its own limits and served only to a load under
// the same limits; a load under others decodes the file itself.
TEST_F(TextureLoaderTest, ImagesDecodedAheadKeepTheirLimits) {
  ImageLimits onePixel;
  onePixel.maxSide = 1;
  TextureDecodeAhead ahead({{Path("rock.png"), onePixel}});
  DecodedImage image;
  bool decoded = true;
  EXPECT_FALSE(ahead.Take(Path("rock.png"), &image, &decoded));
  ASSERT_TRUE(ahead.Take(Path("rock.png"), &image, &decoded, onePixel));
  EXPECT_FALSE(decoded);  // wider than one pixel: refused on its header
  EXPECT_TRUE(image.rgba.empty());
}

// A DDS file read ahead makes the texture a direct load makes, on a device
// with the block formats (the blocks as stored) and on one without (decoded
// on the CPU); a file that cannot be read leaves the view null.
TEST_F(TextureLoaderTest, DdsFilesReadAheadMakeTheSameTextures) {
  for (const bool blocks : {true, false}) {
    SCOPED_TRACE(blocks ? "device with block formats" : "device without");
    gpu.supportsBlockCompression = blocks;
    auto created = [&] {
      std::vector<std::vector<uint8_t>> textures;
      for (const GpuCall& call : gpu.calls)
        if (call.name == "CreateTexture2D") textures.push_back(call.bytes);
      return textures;
    };
    ResourceManager manager(device, context, nullptr);
    resources = &manager;
    gpu.calls.clear();
    GpuShaderResourceView* view = nullptr;
    LoadTextureWith(device, context, &view, nullptr, Path("cube.dds"));
    ASSERT_NE(view, nullptr);
    const Format directFormat = view->GetTexture()->Desc().format;
    SafeRelease(view);
    const auto direct = created();
    ASSERT_EQ(direct.size(), 1u);

    gpu.calls.clear();
    manager.decodeAhead = std::make_unique<TextureDecodeAhead>(
        std::vector<ImageRequest>{Path("cube.dds"), Path("missing.dds")});
    LoadTextureWith(device, context, &view, nullptr, Path("cube.dds"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetTexture()->Desc().format, directFormat);
    EXPECT_EQ(IsBlockCompressed(directFormat), blocks);
    SafeRelease(view);
    EXPECT_EQ(created(), direct);
    view = staleView;
    LoadTextureWith(device, context, &view, nullptr, Path("missing.dds"));
    EXPECT_EQ(view, nullptr);
    manager.decodeAhead.reset();
    resources = nullptr;
  }
}

// A load served by the decoder makes the texture a direct load makes, and a
// file that failed to decode leaves both slots null.
TEST_F(TextureLoaderTest, LoadsFromImagesDecodedAheadMakeTheSameTextures) {
  ResourceManager manager(device, context, nullptr);
  resources = &manager;
  auto createdBytes = [&] {
    for (auto call = gpu.calls.rbegin(); call != gpu.calls.rend(); ++call)
      if (call->name == "CreateTexture2D") return call->bytes;
    return std::vector<uint8_t>{};
  };
  GpuShaderResourceView* view = nullptr;
  LoadTextureWith(device, context, &view, nullptr, Path("rock.png"));
  ASSERT_NE(view, nullptr);
  SafeRelease(view);
  const std::vector<uint8_t> direct = createdBytes();
  ASSERT_FALSE(direct.empty());

  gpu.calls.clear();
  manager.decodeAhead = std::make_unique<TextureDecodeAhead>(
      std::vector<ImageRequest>{Path("rock.png"), Path("missing.png")});
  LoadTexture(&view, nullptr, Path("rock.png"));
  ASSERT_NE(view, nullptr);
  SafeRelease(view);
  EXPECT_EQ(createdBytes(), direct);

  GpuTexture2D* texture = staleTexture;
  view = staleView;
  LoadTexture(&view, &texture, Path("missing.png"));
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(texture, nullptr);
  manager.decodeAhead.reset();
  resources = nullptr;
}

}  // namespace
