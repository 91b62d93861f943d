// Screen-space sprites over the device interface: quads in pixels of the
// current viewport written into one dynamic vertex buffer at End, one indexed
// draw per run of sprites sharing a texture, with small GLSL shaders of its
// own (content/shaders/Sprite.*, compiled in). It binds its own pipeline
// state and restores nothing.
#include "platform/SpriteBatch.h"

#include <cmath>
#include <cstring>

#include "SpriteShaders.h"

namespace {

// Also sizes the index buffer and the CPU-side vertex array, so one fill fits all three: 2048
// sprites take 8192 vertices and 12288 indices.
constexpr uint32_t kMaxSprites = 2048;  // per vertex-buffer fill; larger batches refill

struct SpriteConstants {
  float viewportWidth, viewportHeight, unused[2];
};

// Gives 0 by 0 for a view without a texture; callers test for that before dividing by the size.
void TextureSize(GpuShaderResourceView* view, float* width, float* height) {
  const GpuTexture2D* texture = view->GetTexture();
  *width = texture ? float(texture->Desc().width) : 0;
  *height = texture ? float(texture->Desc().height) : 0;
}

}  // namespace

// Quad i uses vertices 4i to 4i+3, so quad 1 gets the indices 4, 5, 6, 4, 6, 7. Whoever fills the
// vertex buffer must keep the same corner order.
void CreateQuadIndexBuffer(GpuDevice* device, uint32_t quads, GpuBuffer** out) {
  std::vector<uint32_t> indices;
  indices.reserve(size_t(quads) * 6);
  for (uint32_t i = 0; i < quads; ++i)
    for (uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(i * 4 + corner);
  BufferDesc desc;
  desc.byteWidth = uint32_t(indices.size() * sizeof(uint32_t));
  desc.usage = Usage::Immutable;
  desc.bindFlags = BindFlag::IndexBuffer;
  const SubresourceData data{indices.data(), 0, 0};
  device->CreateBuffer(desc, &data, out);
}

SpriteBatch::SpriteBatch(GpuContext* c) : context(c) {
  device = context ? context->GetDevice() : nullptr;
  if (device) CreateResources();
}

// Releases only what CreateResources made. States passed to Begin and the queued textures are held
// as plain pointers, so they must stay alive until End has drawn with them.
SpriteBatch::~SpriteBatch() {
  SafeRelease(vertexShader);
  SafeRelease(pixelShader);
  SafeRelease(inputLayout);
  SafeRelease(vertexBuffer);
  SafeRelease(indexBuffer);
  SafeRelease(constantBuffer);
  SafeRelease(defaultBlend);
  SafeRelease(defaultSampler);
  SafeRelease(defaultDepthStencil);
  SafeRelease(defaultRasterizer);
}

void SpriteBatch::CreateResources() {
  device->CreateVertexShader(kSpriteVertexShader, sizeof kSpriteVertexShader - 1, "SpriteBatch.vs",
                             &vertexShader);
  device->CreatePixelShader(kSpritePixelShader, sizeof kSpritePixelShader - 1, "SpriteBatch.ps",
                            &pixelShader);
  // The byte offsets follow SpriteVertex: three position floats, four colour floats from byte 12,
  // two texture coordinates from byte 28, 36 bytes in all. A change to that struct must be made
  // here too.
  const InputElementDesc elements[] = {
      {"POSITION", 0, Format::R32G32B32_Float, 0, 0, 0, 0},
      {"COLOR", 0, Format::R32G32B32A32_Float, 0, 12, 0, 0},
      {"TEXCOORD", 0, Format::R32G32_Float, 0, 28, 0, 0},
  };
  device->CreateInputLayout(elements, 3, kSpriteVertexShader, sizeof kSpriteVertexShader - 1,
                            &inputLayout);

  BufferDesc vertices;
  vertices.byteWidth = kMaxSprites * 4 * sizeof(SpriteVertex);
  vertices.usage = Usage::Dynamic;
  vertices.bindFlags = BindFlag::VertexBuffer;
  vertices.cpuAccessFlags = CpuAccess::Write;
  device->CreateBuffer(vertices, nullptr, &vertexBuffer);
  // Flush writes into this array by index without growing it, so it has to hold a full fill from
  // the start.
  written.resize(kMaxSprites * 4);

  CreateQuadIndexBuffer(device, kMaxSprites, &indexBuffer);

  BufferDesc constants;
  constants.byteWidth = sizeof(SpriteConstants);
  constants.bindFlags = BindFlag::ConstantBuffer;
  device->CreateBuffer(constants, nullptr, &constantBuffer);

  BlendDesc blend;
  // Colour is weighted by the source's alpha, but alpha itself is added at full weight: 0.5 drawn
  // over 0.5 leaves 0.5 + 0.5 * 0.5 = 0.75.
  blend.renderTarget[0] = {true,       Blend::SrcAlpha,    Blend::InvSrcAlpha, BlendOp::Add,
                           Blend::One, Blend::InvSrcAlpha, BlendOp::Add,       0xF};
  device->CreateBlendState(blend, &defaultBlend);
  SamplerDesc sampler;
  sampler.filter = Filter::MinMagMipLinear;
  sampler.addressU = sampler.addressV = sampler.addressW = AddressMode::Clamp;
  device->CreateSamplerState(sampler, &defaultSampler);
  device->CreateDepthStencilState(DepthStencilDesc{}, &defaultDepthStencil);
  RasterizerDesc rasterizer;
  // Quads whose winding is reversed, as by a negative scale on one axis, are still drawn.
  rasterizer.cullMode = CullMode::None;
  device->CreateRasterizerState(rasterizer, &defaultRasterizer);
}

// Only records the states, with the defaults in place of nulls; nothing is bound until End. A
// second Begin before End is ignored, so the first one's states and queue stay.
void SpriteBatch::Begin(GpuBlendState* blend, GpuSamplerState* sampler,
                        GpuDepthStencilState* depthStencil, GpuRasterizerState* rasterizer) {
  if (inBegin) return;  // not nested
  inBegin = true;
  blendState = blend ? blend : defaultBlend;
  samplerState = sampler ? sampler : defaultSampler;
  depthStencilState = depthStencil ? depthStencil : defaultDepthStencil;
  rasterizerState = rasterizer ? rasterizer : defaultRasterizer;
  queued.clear();
}

void SpriteBatch::Draw(GpuShaderResourceView* texture, Float2 position, const SpriteRect* source,
                       Float4 color, float rotation, Float2 origin, float scale, float layerDepth) {
  if (!inBegin) return;
  if (!texture) {
    ++skippedNull;
    return;
  }
  // Zoom is applied now, so a later SetZoom leaves queued sprites alone. At zoom 2, position (10,
  // 5) with scale 1 is stored as (20, 10) with scale 2. The origin is not multiplied, because
  // Flush subtracts it in source pixels before scaling.
  Sprite sprite{texture,   {position.x * zoom, position.y * zoom},
                {},        source != nullptr,
                color,     rotation,
                origin,    scale * zoom,
                layerDepth};
  if (source) sprite.source = *source;
  queued.push_back(sprite);
}

void SpriteBatch::Draw(GpuShaderResourceView* texture, Float2 position, Float4 color) {
  Draw(texture, position, nullptr, color);
}

void SpriteBatch::DrawStretched(GpuShaderResourceView* texture, const SpriteRect& destination,
                                Float4 color) {
  const size_t before = queued.size();
  Draw(texture, {float(destination.left), float(destination.top)}, nullptr, color);
  // Draw queued nothing, being outside Begin and End or given a null view. Going on would set the
  // stretch of an earlier sprite, or touch the back of an empty queue.
  if (queued.size() == before) return;
  float width = 0, height = 0;
  TextureSize(texture, &width, &height);
  // The factor is destination size over texture size: a 64-pixel texture over a 128-pixel width
  // gives 2. Zoom still comes on top through scale.
  queued.back().stretch = {width > 0 ? float(destination.right - destination.left) / width : 0,
                           height > 0 ? float(destination.bottom - destination.top) / height : 0};
}

void SpriteBatch::End() {
  if (!inBegin) return;
  inBegin = false;
  // Sprite pixels are measured against the viewport set now, not the one that was set at Begin.
  const Viewport viewport = context->GetViewport();
  if (queued.empty() || !vertexBuffer || viewport.width <= 0 || viewport.height <= 0) {
    queued.clear();
    return;
  }
  const SpriteConstants constants{viewport.width, viewport.height, {0, 0}};
  context->UpdateSubresource(constantBuffer, 0, nullptr, &constants, 0, 0);
  context->IASetInputLayout(inputLayout);
  context->IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
  context->IASetVertexBuffers(0, vertexBuffer, sizeof(SpriteVertex), 0);
  context->IASetIndexBuffer(indexBuffer, Format::R32_UInt, 0);
  context->VSSetShader(vertexShader);
  context->PSSetShader(pixelShader);
  context->VSSetConstantBuffers(0, 1, &constantBuffer);
  context->PSSetSamplers(0, 1, &samplerState);
  context->OMSetBlendState(blendState, nullptr, 0xFFFFFFFF);
  context->OMSetDepthStencilState(depthStencilState, 0);
  context->RSSetState(rasterizerState);
  // A queue of 5000 sprites goes out as fills of 2048, 2048 and 904. A run that crosses a fill
  // boundary is split into two draws.
  for (size_t first = 0; first < queued.size(); first += kMaxSprites)
    Flush(first, std::min<size_t>(kMaxSprites, queued.size() - first));
  queued.clear();
}

// Writes sprites [first, first + count) into the vertex buffer and draws each
// run that shares a texture.
void SpriteBatch::Flush(size_t first, size_t count) {
  if (!vertexBuffer) return;
  SpriteVertex* vertices = written.data();
  for (size_t i = 0; i < count; ++i) {
    const Sprite& sprite = queued[first + i];
    float textureWidth = 0, textureHeight = 0;
    TextureSize(sprite.texture, &textureWidth, &textureHeight);
    const SpriteRect rect = sprite.hasSource
                                ? sprite.source
                                : SpriteRect{0, 0, int32_t(textureWidth), int32_t(textureHeight)};
    const float width = float(rect.right - rect.left), height = float(rect.bottom - rect.top);
    // Turns texel edges into 0 to 1 coordinates: left 16 in a 64-wide texture gives 0.25.
    const float u0 = textureWidth > 0 ? rect.left / textureWidth : 0;
    const float v0 = textureHeight > 0 ? rect.top / textureHeight : 0;
    const float u1 = textureWidth > 0 ? rect.right / textureWidth : 0;
    const float v1 = textureHeight > 0 ? rect.bottom / textureHeight : 0;
    // Clockwise from the top left, the order CreateQuadIndexBuffer's indices expect.
    const float corners[4][4] = {
        {0, 0, u0, v0}, {width, 0, u1, v0}, {width, height, u1, v1}, {0, height, u0, v1}};
    const float c = std::cos(sprite.rotation), s = std::sin(sprite.rotation);
    for (int k = 0; k < 4; ++k) {
      // Subtracting the origin first makes it the pivot of scale and rotation and the point that
      // lands on position. With origin (8, 8) and scale 2, corner (0, 0) lies at (-16, -16) before
      // rotation. As y points down, a positive angle turns the sprite clockwise.
      const float x = (corners[k][0] - sprite.origin.x) * sprite.scale * sprite.stretch.x;
      const float y = (corners[k][1] - sprite.origin.y) * sprite.scale * sprite.stretch.y;
      vertices[i * 4 + k] = {sprite.position.x + x * c - y * s,
                             sprite.position.y + x * s + y * c,
                             sprite.layerDepth,
                             sprite.color.x,
                             sprite.color.y,
                             sprite.color.z,
                             sprite.color.w,
                             corners[k][2],
                             corners[k][3]};
    }
  }
  // Only the sprites written go up, not the whole buffer.
  const Box bytes = BufferBytes(0, uint32_t(count * 4 * sizeof(SpriteVertex)));
  context->UpdateSubresource(vertexBuffer, 0, &bytes, vertices, 0, 0);
  size_t runStart = 0;
  // Runs one step past the last sprite so that the final run is drawn too. For textures A, A, B it
  // draws 12 indices from 0 at i = 2, then 6 from 12 at i = 3. Index offsets count from the start
  // of this fill, while queued needs first added.
  for (size_t i = 1; i <= count; ++i) {
    if (i < count && queued[first + i].texture == queued[first + runStart].texture) continue;
    GpuShaderResourceView* view = queued[first + runStart].texture;
    context->PSSetShaderResources(0, 1, &view);
    context->DrawIndexed(uint32_t((i - runStart) * 6), uint32_t(runStart * 6), 0);
    runStart = i;
  }
}
