// Back-buffer read-back into a staging twin, and the PNG file beside the
// player's other pictures.
#include "app/Screenshot.h"

#include <algorithm>
#include <filesystem>

#include "platform/Files.h"
#include "platform/Gpu.h"
#include "platform/ImageFiles.h"

// Copies the back buffer into a staging texture the CPU can map, then copies that into rgba. The
// vector is cleared first, so a failed read leaves it empty rather than holding an older picture.
bool ReadBackBuffer(GpuDevice* device, GpuContext* context, GpuSwapChain* swapChain, uint32_t width,
                    uint32_t height, std::vector<uint8_t>* rgba) {
  rgba->clear();
  if (!device || !context || !swapChain || width == 0 || height == 0) return false;
  GpuTexture2D* backBuffer = nullptr;
  if (!swapChain->GetBuffer(0, &backBuffer)) return false;
  Texture2DDesc desc;
  desc.width = width;
  desc.height = height;
  desc.mipLevels = 1;
  desc.arraySize = 1;
  desc.format = Format::R8G8B8A8_UNorm;
  desc.sampleDesc = {1, 0};
  desc.usage = Usage::Staging;
  desc.bindFlags = 0;
  desc.cpuAccessFlags = CpuAccess::Read;
  desc.miscFlags = 0;
  GpuTexture2D* staging = nullptr;
  bool ok = device->CreateTexture2D(desc, nullptr, &staging);
  if (ok) {
    context->CopyResource(staging, backBuffer);
    MappedSubresource mapped;
    const size_t rowBytes = size_t(width) * 4;
    ok = context->Map(staging, 0, MapType::Read, &mapped) && mapped.data &&
         mapped.rowPitch >= rowBytes;
    if (ok) {
      rgba->resize(rowBytes * height);
      const auto* source = static_cast<const uint8_t*>(mapped.data);
      // Rows are copied one at a time because the mapped pitch may exceed the packed row. At width
      // 100 with a pitch of 512, row 2 is read from byte 1024 and written at byte 800.
      for (uint32_t y = 0; y < height; ++y)
        std::copy(source + size_t(y) * mapped.rowPitch,
                  source + size_t(y) * mapped.rowPitch + rowBytes,
                  rgba->data() + size_t(y) * rowBytes);
      // The mapped pointer is good only until here, so the copy has to be finished first.
      context->Unmap(staging, 0);
      // What the player saw is opaque, whatever the buffer's alpha holds.
      for (size_t i = 3; i < rgba->size(); i += 4) (*rgba)[i] = 255;
    }
  }
  SafeRelease(staging);
  SafeRelease(backBuffer);
  return ok;
}

std::string ScreenshotName(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char name[64];
  std::strftime(name, sizeof name, "cogmire-%Y-%m-%d-%H-%M-%S.png", &local);
  return name;
}

// The folder must end in a separator, since "Cogmire/" is appended directly. path is set only once
// encoding has succeeded, but before the write, so it is also filled in when the write fails.
bool SaveScreenshot(const std::string& picturesFolder, uint32_t width, uint32_t height,
                    const std::vector<uint8_t>& rgba, std::time_t when, std::string* path,
                    std::string* reason) {
  if (picturesFolder.empty()) {
    *reason = "no pictures folder";
    return false;
  }
  std::string png;
  if (!EncodePng(width, height, rgba, &png)) {
    *reason = "the picture could not be encoded";
    return false;
  }
  const std::string folder = picturesFolder + "Cogmire/";
  const std::string first = ScreenshotName(when);
  // Cuts the four characters of ".png" so that a number can go before the extension.
  const std::string stem = first.substr(0, first.size() - 4);
  std::string name = first;
  // Two in one second get a number.
  std::error_code error;
  // Each pass tests the current name and, if it is taken, moves to the next: with the plain name
  // and "-2" present, the loop ends on "-3". The error_code overload reports a failed check as
  // false instead of throwing, which ends the search.
  for (int n = 2; std::filesystem::exists(folder + name, error) && n < 100; ++n)
    name = stem + "-" + std::to_string(n) + ".png";
  *path = folder + name;
  return WriteFileAtomically(*path, png, reason);
}
