// Translation of the device's enums and descriptions into GL values, for the
// GL backend's units. The default rules for a missing blend, depth-stencil or
// rasterizer state live here and nowhere else.
#pragma once

#include <cstdint>

#include "platform/GlApi.h"
#include "platform/GlObserver.h"
#include "platform/Gpu.h"

struct GlFormat {
  GLenum internal = 0, format = 0, type = 0;
  bool compressed = false;
};

// Constant-buffer slots: VS b0 -> UBO binding 0, PS bN -> N + 1.
GLuint UniformBinding(bool pixelStage, uint32_t slot);
// The texture format of a device format; internal is 0 for formats GL textures cannot hold.
GlFormat GlFormatOf(Format format);
GLenum GlBlend(Blend blend);
GLenum GlBlendOp(BlendOp op);
GLenum GlCompare(ComparisonFunc func);
GLenum GlStencilOp(StencilOp op);
GLenum GlAddress(AddressMode mode);
// Vertex inputs by semantic (the shaders' layout(location = N)); -1 when unknown.
int SemanticLocation(const char* semantic);

// Null: the state the device uses when none is bound.
GlBlendSetting ResolveBlend(const BlendDesc* desc);
GlDepthSetting ResolveDepthStencil(const DepthStencilDesc* desc);
GlRasterSetting ResolveRasterizer(const RasterizerDesc* desc);

void ApplyBlend(const GlBlendSetting& setting);
void ApplyDepthStencil(const GlDepthSetting& setting, uint32_t stencilRef);
void ApplyRasterizer(const GlRasterSetting& setting);
