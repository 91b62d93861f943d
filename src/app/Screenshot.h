// Pictures of the back buffer: read back through the device just before the
// frame is presented, written as PNG into the pictures folder under Cogmire/,
// named by local date and time.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class GpuContext;
class GpuDevice;
class GpuSwapChain;

// The back buffer's pixels, top row first, fully opaque; false when the
// device gives none back.
bool ReadBackBuffer(GpuDevice* device, GpuContext* context, GpuSwapChain* swapChain, uint32_t width,
                    uint32_t height, std::vector<uint8_t>* rgba);

// "cogmire-2026-12-18-21-05-09.png" for that local time.
std::string ScreenshotName(std::time_t when);

// Writes the picture into <picturesFolder>Cogmire/, never over an older one;
// the path written, or false with the reason.
bool SaveScreenshot(const std::string& picturesFolder, uint32_t width, uint32_t height,
                    const std::vector<uint8_t>& rgba, std::time_t when, std::string* path,
                    std::string* reason);
