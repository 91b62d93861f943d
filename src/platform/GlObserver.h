// What the GL backend tells about its work, for measurements: plain per-frame
// counters, and one observer hook that sees each draw with the GL objects and
// the resolved fixed-function state it ran with. The backend does nothing
// more with them; recording and replay live with the benchmarks.
//
// GL names and enums are plain integers here, so this header needs no GL.
#pragma once

#include <cstddef>
#include <cstdint>

struct GlFrameCounts {
  uint64_t draws = 0;            // draw calls made on the context
  uint64_t constantUploads = 0;  // constant-buffer updates made on the context
  uint64_t driverDraws = 0;      // draw calls that reached GL (a multi-draw counts once)
  uint64_t triangles = 0;        // triangles handed to GL
};

// The fixed-function state a device state object (or its absence) stands
// for, as GL values: the one place the defaults of a missing state are decided.
struct GlBlendSetting {
  bool enable = false;
  uint32_t srcColor = 0, dstColor = 0, srcAlpha = 0, dstAlpha = 0;
  uint32_t colorOp = 0, alphaOp = 0;
  uint8_t writeMask = 0xF;
  bool operator==(const GlBlendSetting&) const = default;
};

struct GlStencilFace {
  uint32_t func = 0, failOp = 0, depthFailOp = 0, passOp = 0;
  bool operator==(const GlStencilFace&) const = default;
};

struct GlDepthSetting {
  bool depthTest = false, depthWrite = false;
  uint32_t depthFunc = 0;
  bool stencilTest = false;
  uint8_t stencilReadMask = 0xFF, stencilWriteMask = 0xFF;
  GlStencilFace front, back;
  bool operator==(const GlDepthSetting&) const = default;
};

struct GlRasterSetting {
  bool cull = false;
  uint32_t cullFace = 0, frontFace = 0, polygonMode = 0;
  bool depthClamp = false, scissor = false, polygonOffset = false;
  float offsetFactor = 0, offsetUnits = 0;
  bool operator==(const GlRasterSetting&) const = default;
};

struct GlPipeline {
  GlBlendSetting blend;
  GlDepthSetting depth;
  GlRasterSetting raster;
  bool operator==(const GlPipeline&) const = default;
};

// One draw as it reached GL.
struct GlDrawObservation {
  static constexpr int kUnits = 14;
  static constexpr int kBindings = 3;
  uint32_t program = 0;
  uint32_t vertexArray = 0;
  uint32_t arrayBuffer = 0;    // the vertex buffer in the vertex array, 0: none
  uint32_t elementBuffer = 0;  // 0: a non-indexed draw
  uint32_t indexType = 0;
  uintptr_t indexOffset = 0;
  int32_t baseVertex = 0;  // or the first vertex of a non-indexed draw
  int32_t count = 0;       // indices or vertices
  uint32_t textureTargets[kUnits] = {};
  uint32_t textures[kUnits] = {};
  uint32_t samplers[kUnits] = {};
  // The bytes of each bound constant block (null: none bound).
  const void* constants[kBindings] = {};
  size_t constantSize[kBindings] = {};
  GlPipeline pipeline;
};

class GlObserver {
 public:
  virtual ~GlObserver() = default;
  // The back buffer's colour clear: the start of a frame.
  virtual void ColorCleared(const float color[4]) = 0;
  virtual void DepthCleared(float depth) = 0;
  // Bytes written into a vertex buffer by Unmap.
  virtual void VertexBytesStreamed(uint32_t buffer, const void* bytes, size_t size) = 0;
  // A multi-draw reports each of its runs.
  virtual void Drawn(const GlDrawObservation& draw) = 0;
  virtual void Presented() = 0;
};
