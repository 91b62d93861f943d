// Reads a finished frame back through the device, for render tests and benchmarks.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Gpu.h"

// The swap chain's back buffer through a staging copy: RGBA, top row first,
// rows packed to width * 4 bytes. False when a step fails.
inline bool ReadBackBuffer(GpuDevice* device, GpuContext* context, GpuSwapChain* swapChain,
                           std::vector<uint8_t>* pixels, uint32_t* width = nullptr,
                           uint32_t* height = nullptr) {
  GpuTexture2D* backBuffer = nullptr;
  if (!swapChain->GetBuffer(0, &backBuffer)) return false;
  Texture2DDesc desc = backBuffer->Desc();
  desc.usage = Usage::Staging;
  desc.bindFlags = 0;
  desc.cpuAccessFlags = CpuAccess::Read;
  GpuTexture2D* staging = nullptr;
  bool read = device->CreateTexture2D(desc, nullptr, &staging);
  MappedSubresource mapped;
  if (read) {
    context->CopyResource(staging, backBuffer);
    read = context->Map(staging, 0, MapType::Read, &mapped);
  }
  if (read) {
    const size_t rowBytes = size_t(desc.width) * 4;
    pixels->resize(rowBytes * desc.height);
    for (uint32_t y = 0; y < desc.height; ++y)
      std::memcpy(pixels->data() + y * rowBytes,
                  static_cast<const uint8_t*>(mapped.data) + size_t(y) * mapped.rowPitch, rowBytes);
    context->Unmap(staging, 0);
    if (width) *width = desc.width;
    if (height) *height = desc.height;
  }
  if (staging) staging->Release();
  backBuffer->Release();
  return read;
}
