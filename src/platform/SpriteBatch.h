// Screen-space textured quads in submission order, standing in for the tool
// kit's sprite batcher. Begin takes the states to draw with; Draw queues;
// End submits one draw per run of sprites sharing a texture. A null view is
// skipped: nothing is drawn for it and nothing fails.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Gpu.h"
#include "platform/Math.h"

// An immutable index buffer of `quads` quads, four vertices each, as two
// clockwise triangles: top-left, top-right, bottom-right, bottom-left.
void CreateQuadIndexBuffer(GpuDevice* device, uint32_t quads, GpuBuffer** out);

struct SpriteRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class SpriteBatch {
 public:
  // The constant block of the batch's own vertex shader.
  static constexpr ConstantBlockSlot kConstantBlock{"SpriteConstants", ShaderStage::Vertex, 0};

  explicit SpriteBatch(GpuContext* context);
  ~SpriteBatch();
  SpriteBatch(const SpriteBatch&) = delete;
  SpriteBatch& operator=(const SpriteBatch&) = delete;

  // Deferred sorting and the identity transform are the only modes used.
  void Begin(GpuBlendState* blend, GpuSamplerState* sampler, GpuDepthStencilState* depthStencil,
             GpuRasterizerState* rasterizer);
  // Glyph form: a source rectangle of the texture at position, tinted by color.
  void Draw(GpuShaderResourceView* texture, Float2 position, const SpriteRect* source, Float4 color,
            float rotation = 0, Float2 origin = {}, float scale = 1, float layerDepth = 0);
  // Whole texture at its own size.
  void Draw(GpuShaderResourceView* texture, Float2 position, Float4 color);
  // Whole texture stretched over a destination rectangle.
  void DrawStretched(GpuShaderResourceView* texture, const SpriteRect& destination, Float4 color);
  void End();
  // Sprites queued from here on are drawn zoom times larger about the back
  // buffer's top-left corner (the interface's scale); 1, the default, draws
  // them exactly as given.
  void SetZoom(float factor) { zoom = factor; }
  float Zoom() const { return zoom; }

  // Sprites skipped because their view was null (since construction).
  uint32_t SkippedNullTextures() const { return skippedNull; }

 private:
  struct Sprite {
    GpuShaderResourceView* texture;
    Float2 position;
    SpriteRect source;
    bool hasSource;
    Float4 color;
    float rotation;
    Float2 origin;
    float scale;
    float layerDepth;
    Float2 stretch{1, 1};  // per-axis size factor on top of scale
  };
  struct SpriteVertex {
    float x, y, z;
    float r, g, b, a;
    float u, v;
  };
  static_assert(sizeof(SpriteVertex) == 36);
  void Flush(size_t first, size_t count);
  void CreateResources();

  GpuContext* context;
  GpuDevice* device = nullptr;
  std::vector<Sprite> queued;
  std::vector<SpriteVertex> written;  // the vertices of one fill, sized once
  bool inBegin = false;
  float zoom = 1;
  uint32_t skippedNull = 0;
  GpuBlendState* blendState = nullptr;
  GpuSamplerState* samplerState = nullptr;
  GpuDepthStencilState* depthStencilState = nullptr;
  GpuRasterizerState* rasterizerState = nullptr;
  GpuVertexShader* vertexShader = nullptr;
  GpuPixelShader* pixelShader = nullptr;
  GpuInputLayout* inputLayout = nullptr;
  GpuBuffer* vertexBuffer = nullptr;
  GpuBuffer* indexBuffer = nullptr;
  GpuBuffer* constantBuffer = nullptr;
  // Used in place of a null state passed to Begin.
  GpuBlendState* defaultBlend = nullptr;
  GpuSamplerState* defaultSampler = nullptr;
  GpuDepthStencilState* defaultDepthStencil = nullptr;
  GpuRasterizerState* defaultRasterizer = nullptr;
};
