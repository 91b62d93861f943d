// Image path to shader-resource view: ".dds" (last four characters, any case)
// goes to the DDS reader, everything else to the PNG/JPEG reader. Uses the
// resource manager's device and context.
#pragma once

#include <string>

#include "platform/Gpu.h"
#include "platform/ImageFiles.h"

// An empty path leaves both slots untouched. On failure the view (and the
// texture, when asked for on the non-DDS path) is left null; an image too big
// to decode in memory fails like a missing one.
void LoadTexture(GpuShaderResourceView** view, GpuTexture2D** texture, const std::string& path);
// The same on a given device and context (LoadTexture passes the resource
// manager's), with the PNG/JPEG limits a caller may tighten.
void LoadTextureWith(GpuDevice* device, GpuContext* context, GpuShaderResourceView** view,
                     GpuTexture2D** texture, const std::string& path,
                     const ImageLimits& limits = kImageLimits);
