// The context's set calls, uploads, read-back copies, maps and clears.
#include "platform/GlContext.h"

#include <algorithm>
#include <cstring>

#include "platform/GlTranslate.h"
#include "platform/GpuValidation.h"

// Holds the bindings that later draws read, and moves bytes between callers, CPU-side copies and
// GL objects. The set calls store references and plain values, while updates and Unmap write a
// buffer's memory or a texture's staging first where one exists and touch the GL object only if
// the resource needs it. Clears change GL's masks and scissor directly, so they mark the matching
// applied serials as unknown to have them applied again. The constructor takes a reference on the
// device, and the destructor gives it back after the bindings are gone.
GlImmediateContext::GlImmediateContext(SharedState s, GpuDevice* d)
    : state(std::move(s)), device(d) {
  device->AddRef();
  // Reads state->caps, so it has to run after the member state has been moved in from s.
  ApplyDefaults();
}

GlImmediateContext::~GlImmediateContext() {
  // Members are destroyed after this body, so without this call the bound objects would be let go
  // only after the device reference was dropped.
  ClearState();
  device->Release();
}

void GlImmediateContext::IASetInputLayout(GpuInputLayout* layout) {
  inputLayout.Set(static_cast<GlInputLayout*>(layout));
}

void GlImmediateContext::IASetPrimitiveTopology(PrimitiveTopology t) { topology = t; }

void GlImmediateContext::IASetVertexBuffers(uint32_t slot, GpuBuffer* buffer, uint32_t stride,
                                            uint32_t offset) {
  // Slot 0 is the one vertex stream kept; a call for another slot leaves the current binding,
  // stride and offset alone.
  if (slot != 0) return;
  vertexBuffer.Set(static_cast<GlBuffer*>(buffer));
  vertexStride = stride;
  vertexOffset = offset;
}

void GlImmediateContext::IASetIndexBuffer(GpuBuffer* buffer, Format format, uint32_t offset) {
  indexBuffer.Set(static_cast<GlBuffer*>(buffer));
  indexFormat = format;
  indexOffset = offset;
}

void GlImmediateContext::VSSetShader(GpuVertexShader* shader) {
  vertexShader.Set(static_cast<GlVertexShader*>(shader));
}

void GlImmediateContext::PSSetShader(GpuPixelShader* shader) {
  pixelShader.Set(static_cast<GlPixelShader*>(shader));
}

void GlImmediateContext::VSSetConstantBuffers(uint32_t slot, uint32_t count,
                                              GpuBuffer* const* buffers) {
  SetConstantBuffers(false, slot, count, buffers);
}

void GlImmediateContext::PSSetConstantBuffers(uint32_t slot, uint32_t count,
                                              GpuBuffer* const* buffers) {
  SetConstantBuffers(true, slot, count, buffers);
}

void GlImmediateContext::PSSetShaderResources(uint32_t slot, uint32_t count,
                                              GpuShaderResourceView* const* views) {
  // A range that runs past the last texture unit is cut off there. A null array unbinds the range:
  // slot 2 with count 3 empties units 2, 3 and 4.
  for (uint32_t i = 0; i < count && slot + i < GlState::kTextureUnits; ++i)
    textures[slot + i].Set(views ? views[i] : nullptr);
}

void GlImmediateContext::PSSetSamplers(uint32_t slot, uint32_t count,
                                       GpuSamplerState* const* states) {
  for (uint32_t i = 0; i < count && slot + i < GlState::kTextureUnits; ++i)
    samplers[slot + i].Set(states ? static_cast<GlSamplerState*>(states[i]) : nullptr);
}

void GlImmediateContext::OMSetRenderTargets(uint32_t count, GpuRenderTargetView* const* views,
                                            GpuDepthStencilView* depth) {
  // One colour target is held, the first of the array; a zero count or a null array unbinds it.
  // The depth target is replaced on each call, so passing null drops the old one.
  renderTarget.Set(count && views ? views[0] : nullptr);
  depthTarget.Set(depth);
}

void GlImmediateContext::OMSetBlendState(GpuBlendState* blend, const float*, uint32_t) {
  blendState.Set(static_cast<GlBlendState*>(blend));
}

void GlImmediateContext::OMSetDepthStencilState(GpuDepthStencilState* depthStencil, uint32_t ref) {
  depthStencilState.Set(static_cast<GlDepthStencilState*>(depthStencil));
  // The reference value is kept beside the state object because it can change while the object
  // stays the same.
  stencilRef = ref;
}

void GlImmediateContext::RSSetState(GpuRasterizerState* rasterizer) {
  rasterizerState.Set(static_cast<GlRasterizerState*>(rasterizer));
}

void GlImmediateContext::RSSetViewports(uint32_t count, const Viewport* viewports) {
  viewportCount = count;
  // With a count of zero the old rectangle stays in place, but GetViewport then answers with a
  // default one because it tests viewportCount first.
  if (count) viewport = viewports[0];
  viewportDirty = true;
}

void GlImmediateContext::UpdateSubresource(GpuResource* resource, uint32_t subresource,
                                           const Box* box, const void* data, uint32_t rowPitch,
                                           uint32_t) {
  // Null data is refused here, so the upload helpers below can copy from it without a test of
  // their own.
  if (!resource || !data) return;
  if (resource->GetKind() == GpuResource::Kind::Buffer) {
    auto* buffer = static_cast<GlBuffer*>(resource);
    // A nonzero result means the box was refused. Leaving here keeps the update out of the counts
    // and spares UpdateBufferBytes a range check, which it relies on.
    if (box && ValidateBufferBox(buffer->GetDesc(), *box)) return;
    if (buffer->IsConstant()) ++state->counts.constantUploads;
    if (box)
      UpdateBufferBytes(buffer, *box, data);
    else
      UpdateBuffer(buffer, data);
  } else {
    // The box plays no part for textures: the whole subresource is replaced, so data must cover
    // all of its rows.
    UpdateTexture(static_cast<GlTexture*>(resource), subresource, data, rowPitch);
  }
}

void GlImmediateContext::CopyResource(GpuResource* destination, GpuResource* source) {
  if (!destination || !source || destination->GetKind() != GpuResource::Kind::Texture2D ||
      source->GetKind() != GpuResource::Kind::Texture2D)
    return;
  auto* to = static_cast<GlTexture*>(destination);
  auto* from = static_cast<GlTexture*>(source);
  const Texture2DDesc &a = to->Desc(), &b = from->Desc();
  // Both copy paths write straight into the destination's staging memory without scaling or
  // converting, so size and format have to agree first.
  if (a.width != b.width || a.height != b.height || a.format != b.format) return;
  if (to->staging.empty()) return;  // only read-back copies are needed
  // The back buffer is read through the default framebuffer, while other sources need a GL
  // texture. Those must also match in mip and array counts, because ReadTexture indexes the
  // destination's staging with the source's counts.
  if (from->backBuffer)
    ReadBackBuffer(to);
  else if (from->name && a.mipLevels == b.mipLevels && a.arraySize == b.arraySize)
    ReadTexture(from, to);
}

// Hands out a pointer straight into the resource's CPU copy, without waiting for GL or looking at
// the map type. The output is reset first, so a failed map leaves no stale pointer behind. Written
// buffer bytes take effect through Unmap.
bool GlImmediateContext::Map(GpuResource* resource, uint32_t subresource, MapType,
                             MappedSubresource* out) {
  *out = MappedSubresource{};
  if (!resource) return false;
  if (resource->GetKind() == GpuResource::Kind::Buffer) {
    auto* buffer = static_cast<GlBuffer*>(resource);
    // A buffer without a CPU copy has nothing to point at, so it cannot be mapped.
    if (buffer->memory.empty()) return false;
    out->data = buffer->memory.data();
    out->rowPitch = out->depthPitch = uint32_t(buffer->memory.size());
    return true;
  }
  auto* texture = static_cast<GlTexture*>(resource);
  // A texture without staging has a size of zero here, so each of its subresources is refused.
  if (subresource >= texture->staging.size()) return false;
  const Texture2DDesc& desc = texture->Desc();
  // Subresources count the mips of one array slice before moving to the next: with 4 mips, number
  // 6 is slice 1, mip 2.
  const uint32_t mip = subresource % desc.mipLevels;
  out->data = texture->staging[subresource].data();
  out->rowPitch = uint32_t(FormatRowBytes(desc.format, std::max(1u, desc.width >> mip)));
  out->depthPitch = uint32_t(texture->staging[subresource].size());
  return true;
}

// Publishes what was written through Map. Textures need nothing, since their mapped memory is the
// staging copy itself.
void GlImmediateContext::Unmap(GpuResource* resource, uint32_t) {
  if (!resource || resource->GetKind() != GpuResource::Kind::Buffer) return;
  auto* buffer = static_cast<GlBuffer*>(resource);
  if (buffer->IsConstant()) {
    // No upload yet: the flag records that memory is newer than the GL buffer.
    buffer->dirty = true;
  } else if (buffer->name) {
    if (state->observer)
      state->observer->VertexBytesStreamed(buffer->name, buffer->memory.data(),
                                           buffer->memory.size());
    // NOTE: a whole-buffer glBufferData orphans the old storage, so a draw
    // still reading last frame's sprites never stalls this upload.
    state->BindCopyWriteBuffer(buffer->name);
    // The full memory is sent, however few bytes the caller changed, because the new store starts
    // without the old contents.
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(buffer->memory.size()), buffer->memory.data(),
                 GL_STREAM_DRAW);
  }
}

void GlImmediateContext::ClearRenderTargetView(GpuRenderTargetView* view, const float color[4]) {
  if (!view) return;
  // NOTE: glClear obeys the colour write mask and the scissor test, a
  // render-target clear obeys neither.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(color[0], color[1], color[2], color[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  if (state->observer) state->observer->ColorCleared(color);
  // The colour mask belongs to the blend state and the scissor test to the rasterizer state.
  // Forgetting both serials stops the next draw from taking them as still applied.
  appliedBlend = appliedRasterizer = ~0ull;
}

void GlImmediateContext::ClearDepthStencilView(GpuDepthStencilView* view, uint32_t flags,
                                               float depth, uint8_t stencil) {
  if (!view) return;
  glDisable(GL_SCISSOR_TEST);
  GLbitfield mask = 0;
  if (flags & ClearFlag::Depth) {
    // glClear obeys the depth write mask, so a preceding state with depth writes off would
    // otherwise turn the clear into nothing.
    glDepthMask(GL_TRUE);
#ifdef COGMIRE_GLES
    glClearDepthf(depth);
#else
    glClearDepth(depth);
#endif
    if (state->observer) state->observer->DepthCleared(depth);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & ClearFlag::Stencil) {
    // The stencil write mask limits glClear too; all eight bits are opened so the full value
    // lands.
    glStencilMask(0xFF);
    glClearStencil(stencil);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  glClear(mask);
  // The write masks opened above are part of the depth-stencil state, and the scissor test is part
  // of the rasterizer state.
  appliedDepthStencil = appliedRasterizer = ~0ull;
}

// Lets go of the bound objects but leaves the applied serials alone, since GL's own fixed-function
// state has not been changed here.
void GlImmediateContext::ClearState() {
  inputLayout.Set(nullptr);
  vertexBuffer.Set(nullptr);
  indexBuffer.Set(nullptr);
  vertexShader.Set(nullptr);
  pixelShader.Set(nullptr);
  for (auto& buffer : constantBuffers) buffer.Set(nullptr);
  for (auto& texture : textures) texture.Set(nullptr);
  for (auto& sampler : samplers) sampler.Set(nullptr);
  renderTarget.Set(nullptr);
  depthTarget.Set(nullptr);
  blendState.Set(nullptr);
  depthStencilState.Set(nullptr);
  rasterizerState.Set(nullptr);
  viewportCount = 0;
  viewport = Viewport{};
  viewportDirty = true;
}

void GlImmediateContext::SetConstantBuffers(bool pixelStage, uint32_t slot, uint32_t count,
                                            GpuBuffer* const* buffers) {
  for (uint32_t i = 0; i < count; ++i) {
    const GLuint binding = UniformBinding(pixelStage, slot + i);
    // Both stages share one table. The vertex stage may fill binding 0 alone, so it cannot
    // overwrite the pixel stage's other entries; a slot that does not fit is skipped and the loop
    // goes on.
    if (binding >= GlState::kUniformBindings || (!pixelStage && binding != 0)) continue;
    constantBuffers[binding].Set(buffers ? static_cast<GlBuffer*>(buffers[i]) : nullptr);
  }
}

void GlImmediateContext::UpdateBuffer(GlBuffer* buffer, const void* data) {
  if (!buffer->memory.empty()) {
    // Copies the buffer's full size, so data must hold at least that many bytes.
    std::memcpy(buffer->memory.data(), data, buffer->memory.size());
    buffer->dirty = true;
    // Constant buffers stop at the CPU copy with the dirty flag set, as in Unmap; a buffer without
    // a GL name has nowhere further to go.
    if (buffer->IsConstant() || !buffer->name) return;
  }
  state->BindCopyWriteBuffer(buffer->name);
  glBufferSubData(GL_COPY_WRITE_BUFFER, 0, buffer->GetDesc().byteWidth, data);
}

void GlImmediateContext::UpdateBufferBytes(GlBuffer* buffer, const Box& box, const void* data) {
  // The data pointer starts at the box, not at the buffer: left 64 and right 96 copy 32 bytes from
  // the start of data to offset 64.
  const uint32_t size = box.right - box.left;
  if (!buffer->memory.empty()) {
    std::memcpy(buffer->memory.data() + box.left, data, size);
    buffer->dirty = true;
    if (buffer->IsConstant() || !buffer->name) return;
  }
  state->BindCopyWriteBuffer(buffer->name);
  if (buffer->GetDesc().usage != Usage::Dynamic) {
    glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(box.left), GLsizeiptr(size), data);
    return;
  }
  // NOTE: a new store only as long as the written bytes orphans the old one as
  // Unmap does, and leaves the driver nothing else to copy.
  if (state->observer)
    state->observer->VertexBytesStreamed(buffer->name, buffer->memory.data(), box.right);
  // The store runs from byte 0 to the end of the box. For a box from 64 to 96 it holds 96 bytes,
  // and bytes 0 to 63 come from memory rather than from the caller.
  glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(box.right), buffer->memory.data(), GL_STREAM_DRAW);
}

void GlImmediateContext::UpdateTexture(GlTexture* texture, uint32_t subresource, const void* data,
                                       uint32_t rowPitch) {
  const Texture2DDesc& desc = texture->Desc();
  if (subresource >= desc.mipLevels * desc.arraySize) return;
  const SubresourceData source{data, rowPitch, 0};
  if (!texture->staging.empty()) {
    const uint32_t mip = subresource % desc.mipLevels;
    // Small mips stop at one pixel: a width of 8 shifted by 5 would give 0, so the maximum makes
    // it 1.
    const uint64_t rowBytes = FormatRowBytes(desc.format, std::max(1u, desc.width >> mip));
    const uint32_t rows = FormatRowCount(desc.format, std::max(1u, desc.height >> mip));
    std::vector<uint8_t> scratch;
    // Staging rows lie without gaps, while the caller's may be rowPitch apart, so PackRows
    // supplies contiguous rows. The scratch vector has to live until the copy is done.
    std::memcpy(texture->staging[subresource].data(), PackRows(source, rowBytes, rows, &scratch),
                size_t(rowBytes * rows));
    return;
  }
  if (!texture->name) return;
  state->BindTexture(GlState::kScratchUnit, texture->target, texture->name);
  UploadLevel(*texture, subresource / desc.mipLevels, subresource % desc.mipLevels, &source, false);
}

// The default framebuffer's rows come bottom first; the copy is top first.
void GlImmediateContext::ReadBackBuffer(GlTexture* to) {
  const Texture2DDesc& desc = to->Desc();
  std::vector<uint8_t>& pixels = to->staging[0];
  const size_t rowBytes = size_t(desc.width) * 4;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, GLsizei(desc.width), GLsizei(desc.height), GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());
  std::vector<uint8_t> row(rowBytes);
  // Swaps rows from the outside in. With a height of 5, rows 0 and 4 and rows 1 and 3 trade
  // places, and the middle row stays.
  for (uint32_t y = 0; y < desc.height / 2; ++y) {
    uint8_t* top = pixels.data() + y * rowBytes;
    uint8_t* bottom = pixels.data() + (desc.height - 1 - y) * rowBytes;
    std::memcpy(row.data(), top, rowBytes);
    std::memcpy(top, bottom, rowBytes);
    std::memcpy(bottom, row.data(), rowBytes);
  }
}

#ifdef COGMIRE_GLES
// NOTE: WebGL 2 reads textures back only through a framebuffer, and only as
// RGBA bytes (or RGBA floats); block-compressed levels read as zeros.
void GlImmediateContext::ReadTextureLevel(const GlTexture* from, GLenum target, uint32_t mip,
                                          void* bytes) {
  const Texture2DDesc& desc = from->Desc();
  const GlFormat gl = GlFormatOf(desc.format);
  if (gl.compressed) return;
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, from->name, GLint(mip));
  const GLsizei w = GLsizei(std::max(1u, desc.width >> mip)),
                h = GLsizei(std::max(1u, desc.height >> mip));
  // An incomplete framebuffer leaves the destination bytes unread.
  if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    glReadPixels(0, 0, w, h, gl.format, gl.type, bytes);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  // The pixels arrive as RGBA, so red and blue trade places: 10, 20, 30, 255 becomes 30, 20, 10,
  // 255.
  if (desc.format == Format::B8G8R8A8_UNorm) {
    auto* p = static_cast<uint8_t*>(bytes);
    for (size_t i = 0; i + 3 < size_t(w) * size_t(h) * 4; i += 4) std::swap(p[i], p[i + 2]);
  }
}
#endif

void GlImmediateContext::ReadTexture(GlTexture* from, GlTexture* to) {
  const Texture2DDesc& desc = from->Desc();
#ifndef COGMIRE_GLES
  const GlFormat gl = GlFormatOf(desc.format);
#endif
  state->BindTexture(GlState::kScratchUnit, from->target, from->name);
  for (uint32_t face = 0; face < desc.arraySize; ++face) {
    const GLenum target =
        from->target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
    for (uint32_t mip = 0; mip < desc.mipLevels; ++mip) {
      // Follows the subresource order that Map uses: with 3 mips, face 2, mip 1 is entry 7.
      void* bytes = to->staging[face * desc.mipLevels + mip].data();
#ifdef COGMIRE_GLES
      ReadTextureLevel(from, target, mip, bytes);
#else
      if (gl.compressed)
        glGetCompressedTexImage(target, GLint(mip), bytes);
      else
        glGetTexImage(target, GLint(mip), gl.format, gl.type, bytes);
#endif
    }
  }
}

void GlImmediateContext::ApplyDefaults() {
  // GL's default alignment of 4 would take a 5-byte row as 8 bytes; packed rows need 1.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
#ifndef COGMIRE_GLES  // always seamless there, and no clip control: the shaders remap depth
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  if (state->caps.clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
#endif
}

void GlImmediateContext::ForgetAppliedStates() {
  appliedBlend = appliedDepthStencil = appliedRasterizer = ~0ull;
  viewportDirty = true;
  // Taking over the current count marks the invalidation as dealt with.
  appliedEpoch = state->Epoch();
}

GpuContext* CreateGlContext(SharedState state, GpuDevice* device) {
  return new GlImmediateContext(std::move(state), device);
}
