// The GL backend's immediate context: the set calls only hold references to
// what is bound, and each draw applies what changed through GlState's cache
// (GlDraw.cpp). Uploads, read-back copies, maps and clears are in GlContext.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/GlApi.h"
#include "platform/GlObjects.h"
#include "platform/GlObserver.h"

// Keeps the bindings of the pipeline and turns them into GL work at draw time, with uploads,
// copies, maps and clears running at once or ending in a CPU copy. Set calls fill the Held members
// and the values beside them, and PrepareDraw stands between those and the draw calls. The applied
// serials and the epoch tell which fixed-function state GL already has, so code that changes such
// state directly must reset the matching serial. GL cache, caps, counters and observer are reached
// through the shared state.
class GlImmediateContext : public GpuContext {
 public:
  GlImmediateContext(SharedState state, GpuDevice* device);
  ~GlImmediateContext() override;

  // Returns the plain pointer without adding a reference for the caller.
  GpuDevice* GetDevice() override { return device; }
  // A zero count means no viewport is bound, even though the member may still hold the last
  // rectangle.
  Viewport GetViewport() override { return viewportCount ? viewport : Viewport{}; }

  void IASetInputLayout(GpuInputLayout* layout) override;
  void IASetPrimitiveTopology(PrimitiveTopology topology) override;
  void IASetVertexBuffers(uint32_t slot, GpuBuffer* buffer, uint32_t stride,
                          uint32_t offset) override;
  void IASetIndexBuffer(GpuBuffer* buffer, Format format, uint32_t offset) override;
  void VSSetShader(GpuVertexShader* shader) override;
  void PSSetShader(GpuPixelShader* shader) override;
  void VSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) override;
  void PSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) override;
  void PSSetShaderResources(uint32_t slot, uint32_t count,
                            GpuShaderResourceView* const* views) override;
  void PSSetSamplers(uint32_t slot, uint32_t count, GpuSamplerState* const* states) override;
  void OMSetRenderTargets(uint32_t count, GpuRenderTargetView* const* views,
                          GpuDepthStencilView* depth) override;
  void OMSetBlendState(GpuBlendState* blend, const float* blendFactor,
                       uint32_t sampleMask) override;
  void OMSetDepthStencilState(GpuDepthStencilState* depthStencil, uint32_t ref) override;
  void RSSetState(GpuRasterizerState* rasterizer) override;
  void RSSetViewports(uint32_t count, const Viewport* viewports) override;
  void UpdateSubresource(GpuResource* resource, uint32_t subresource, const Box* box,
                         const void* data, uint32_t rowPitch, uint32_t depthPitch) override;
  void CopyResource(GpuResource* destination, GpuResource* source) override;
  bool Map(GpuResource* resource, uint32_t subresource, MapType type,
           MappedSubresource* out) override;
  void Unmap(GpuResource* resource, uint32_t subresource) override;
  void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override;
  void DrawIndexedRuns(const uint32_t* startIndices, const uint32_t* indexCounts, uint32_t runCount,
                       int32_t baseVertex) override;
  void Draw(uint32_t vertexCount, uint32_t startVertex) override;
  void ClearRenderTargetView(GpuRenderTargetView* view, const float color[4]) override;
  void ClearDepthStencilView(GpuDepthStencilView* view, uint32_t flags, float depth,
                             uint8_t stencil) override;
  void ClearState() override;

 private:
  // ---- draw-time state (GlDraw.cpp) ----
  bool PrepareDraw(bool indexed);
  void ApplyStates();
  void ApplyViewport();
  void BindVertexArray(bool indexed);
  GlBuffer::VertexArray* MakeVertexArray(GlBuffer* vb, const GlInputLayout* layout);
  void BindTextures();
  void BindConstantBuffers();
  // A format other than R32_UInt counts as 16-bit, the initial Unknown included. IndexByteOffset
  // makes the same choice, and the two must stay in step or draws would start at the wrong index.
  GLenum IndexType() const {
    return indexFormat == Format::R32_UInt ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  }
  // Adds the bound offset in bytes to the start in indices: offset 12 and start 6 give 24 with
  // 16-bit indices and 36 with 32-bit ones. The start is widened before multiplying, so where
  // pointers have 64 bits the product cannot wrap at 32.
  uintptr_t IndexByteOffset(uint32_t startIndex) const {
    return indexOffset + uintptr_t(startIndex) * (indexFormat == Format::R32_UInt ? 4 : 2);
  }
  // What PrepareDraw has just bound, for the observer.
  void Observe(GLenum indexType, uintptr_t indexOffsetBytes, GLint baseVertex, GLsizei count);

  // ---- uploads and copies (GlContext.cpp) ----
  void SetConstantBuffers(bool pixelStage, uint32_t slot, uint32_t count,
                          GpuBuffer* const* buffers);
  void UpdateBuffer(GlBuffer* buffer, const void* data);
  // Expects a box that is already checked against the buffer, as UpdateSubresource does before
  // calling.
  void UpdateBufferBytes(GlBuffer* buffer, const Box& box, const void* data);
  void UpdateTexture(GlTexture* texture, uint32_t subresource, const void* data, uint32_t rowPitch);
  // Writes into the first staging entry at four bytes a pixel, so the target needs staging of that
  // size.
  void ReadBackBuffer(GlTexture* to);
  // The destination must have the source's size, format, mip count and array size; CopyResource
  // checks these.
  void ReadTexture(GlTexture* from, GlTexture* to);
#ifdef COGMIRE_GLES
  void ReadTextureLevel(const GlTexture* from, GLenum target, uint32_t mip, void* bytes);
  bool StartVertexArrayAt(int32_t baseVertex);
#endif
  void ApplyDefaults();
  // Fixed-function state must be applied again: a clear or an invalidation touched GL.
  void ForgetAppliedStates();

  SharedState state;
  // A plain pointer whose reference is counted by hand: the constructor adds it and the destructor
  // releases it.
  GpuDevice* device;
  Held<GlInputLayout> inputLayout;
  PrimitiveTopology topology = PrimitiveTopology::Undefined;
  Held<GlBuffer> vertexBuffer;
  // Taken over together with the vertex buffer in slot 0; both are in bytes.
  uint32_t vertexStride = 0, vertexOffset = 0;
  Held<GlBuffer> indexBuffer;
  Format indexFormat = Format::Unknown;
  uint32_t indexOffset = 0;
  Held<GlVertexShader> vertexShader;
  Held<GlPixelShader> pixelShader;
  // Indexed by the result of UniformBinding, not by the caller's slot, with both shader stages in
  // the one array.
  Held<GlBuffer> constantBuffers[GlState::kUniformBindings];
  Held<GpuShaderResourceView> textures[GlState::kTextureUnits];
  Held<GlSamplerState> samplers[GlState::kTextureUnits];
  // The first view of the last OMSetRenderTargets call, or null when none was given.
  Held<GpuRenderTargetView> renderTarget;
  Held<GpuDepthStencilView> depthTarget;
  Held<GlBlendState> blendState;
  Held<GlDepthStencilState> depthStencilState;
  Held<GlRasterizerState> rasterizerState;
  uint32_t stencilRef = 0;
  // The count as passed in, though one viewport at most is stored.
  uint32_t viewportCount = 0;
  Viewport viewport;
  // Starts true because nothing has been sent to GL yet, and is raised again by a set call,
  // ClearState or ForgetAppliedStates.
  bool viewportDirty = true;
  uint32_t appliedViewportHeight = 0;
  // Serials of the states last applied to GL (~0: unknown, apply again), and
  // the settings they resolved to.
  uint64_t appliedBlend = ~0ull, appliedDepthStencil = ~0ull, appliedRasterizer = ~0ull;
  // Held apart from the depth-stencil serial, since a new reference value can come with an
  // unchanged state object.
  uint32_t appliedStencilRef = 0;
  uint64_t appliedEpoch = 0;  // GlState's invalidation count when last applied
  GlPipeline pipeline;
  // Reused every frame: the runs of a multi-draw.
  std::vector<const void*> runOffsets;
  std::vector<GLsizei> runSizes;
  std::vector<GLint> runBases;
};
