// Feeds arbitrary bytes through the bitmap font reader as a font description,
// then lays out every byte value as text through the sprite batch, so glyph
// fields of any size reach the layout arithmetic.
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzScratch.h"
#include "app/BitmapFont.h"
#include "gameplay/ResourceManager.h"
#include "platform/FakeOs.h"
#include "platform/Fatal.h"
#include "platform/RecordingGpu.h"
#include "platform/SpriteBatch.h"

namespace {

RecordingGpu gpu;
FakeOs os;

// The reader opens files by name, so each input goes through a scratch file.
// Page images are looked for under Fonts/ of the working directory, which the
// fuzz runs do not have: the image readers have targets of their own.
std::string ScratchPath() { return FuzzScratchFile("font.fnt"); }

ResourceManager* Manager() {
  static ResourceManager* manager = [] {
    GpuDevice* device = nullptr;
    GpuContext* context = nullptr;
    uint32_t level = 0;
    gpu.CreateDevice(&device, &context, &level);
    auto* made = new ResourceManager(device, context, &os);
    made->spriteBatch = new SpriteBatch(context);
    return made;
  }();
  return manager;
}

std::string EveryByte() {
  std::string text;
  for (int byte = 1; byte < 256; ++byte) text.push_back(static_cast<char>(byte));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResourceManager* manager = Manager();
  static const std::string path = ScratchPath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  try {
    BitmapFont font(path);
    if (font.glyphs.size() > 256) __builtin_trap();
    static const std::string text = EveryByte();
    manager->spriteBatch->Begin(nullptr, nullptr, nullptr, nullptr);
    font.DrawString(text, 10, 20, {1, 1, 1, 1});
    manager->spriteBatch->End();
  } catch (const FatalError&) {
  }
  gpu.Clear();  // the log would otherwise grow with every input
  return 0;
}
