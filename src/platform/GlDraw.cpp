// The context's draws and the state each applies first: the program, the
// fixed-function state resolved from the bound state objects (only what
// changed), viewport, vertex array, textures and constant blocks through the
// ring. An attached observer sees each draw as it reaches GL.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/GlContext.h"
#include "platform/GlShaders.h"
#include "platform/GlTranslate.h"

// Issues triangle draws after bringing GL in line with what is bound on the context. Every draw
// goes through PrepareDraw, which finds or links the program for the shader pair, applies changed
// state and binds vertex array, textures and constants; if it returns false, nothing is drawn.
// Work is saved by comparing serials and dirty flags with what was last applied, and vertex arrays
// are cached on the vertex buffer. An observer is told after PrepareDraw, because it looks up the
// vertex array made there, and before the GL call.
void GlImmediateContext::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
  // Without a GL index buffer the call is dropped before it is counted.
  if (!indexBuffer.Get() || !indexBuffer.Get()->name) return;
  // Counts requests, while driverDraws is raised only once PrepareDraw has accepted the draw.
  ++state->counts.draws;
  if (!PrepareDraw(true)) return;
  const uintptr_t offset = IndexByteOffset(startIndex);
  if (state->observer) Observe(IndexType(), offset, baseVertex, GLsizei(indexCount));
  ++state->counts.driverDraws;
  // Holds because PrepareDraw admits triangle lists alone: 36 indices are 12 triangles.
  state->counts.triangles += indexCount / 3;
#ifdef COGMIRE_GLES
  if (StartVertexArrayAt(baseVertex))
    glDrawElements(GL_TRIANGLES, GLsizei(indexCount), IndexType(),
                   reinterpret_cast<const void*>(offset));
#else
  glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(indexCount), IndexType(),
                           reinterpret_cast<const void*>(offset), baseVertex);
#endif
}

#ifdef COGMIRE_GLES
// NOTE: WebGL 2 has no base-vertex draws; a vertex array whose attributes
// start baseVertex vertices later draws the same. A negative base cannot.
bool GlImmediateContext::StartVertexArrayAt(int32_t baseVertex) {
  // PrepareDraw has already bound the array for the unshifted offset.
  if (baseVertex == 0) return true;
  if (baseVertex < 0) return false;
  const uint32_t offset = vertexOffset;
  // With a stride of 32, a base of 100 moves the start by 3200 bytes. The offset is part of the
  // cache key, so each distinct base gets its own vertex array on the buffer.
  vertexOffset += uint32_t(baseVertex) * vertexStride;
  BindVertexArray(true);
  // Restored at once, or later draws would start from the shifted position and add their base on
  // top.
  vertexOffset = offset;
  return true;
}
#endif

void GlImmediateContext::DrawIndexedRuns(const uint32_t* startIndices, const uint32_t* indexCounts,
                                         uint32_t runCount, int32_t baseVertex) {
  if (!indexBuffer.Get() || !indexBuffer.Get()->name || runCount == 0) return;
  ++state->counts.draws;
  if (!PrepareDraw(true)) return;
  // The three vectors are reserved together, so the capacity of one speaks for all. From empty, 10
  // runs reserve 1024 entries; with capacity 1024, 3000 runs reserve 3000, since doubling gives
  // only 2048.
  if (runOffsets.capacity() < runCount) {  // rarely: the frame loop does not allocate
    const size_t room =
        std::max<size_t>(runCount, 2 * std::max<size_t>(runOffsets.capacity(), 512));
    runOffsets.reserve(room);
    runSizes.reserve(room);
    runBases.reserve(room);
  }
  runOffsets.clear();
  runSizes.clear();
  for (uint32_t i = 0; i < runCount; ++i) {
    // GL takes these as byte offsets into the bound element buffer, not as addresses.
    runOffsets.push_back(reinterpret_cast<const void*>(IndexByteOffset(startIndices[i])));
    runSizes.push_back(GLsizei(indexCounts[i]));
    state->counts.triangles += indexCounts[i] / 3;
    // The observer hears of every run separately, although driverDraws rises by one for the whole
    // batch.
    if (state->observer)
      Observe(IndexType(), IndexByteOffset(startIndices[i]), baseVertex, GLsizei(indexCounts[i]));
  }
  // The multi-draw call wants one base per run, so the shared base is repeated; assign also
  // discards the previous batch.
  runBases.assign(runCount, baseVertex);
  ++state->counts.driverDraws;
#ifdef COGMIRE_GLES
  // WebGL 2 has no multi-draw: one draw per run, the base applied once.
  if (StartVertexArrayAt(baseVertex))
    for (uint32_t i = 0; i < runCount; ++i)
      glDrawElements(GL_TRIANGLES, runSizes[i], IndexType(), runOffsets[i]);
#else
  glMultiDrawElementsBaseVertex(GL_TRIANGLES, runSizes.data(), IndexType(), runOffsets.data(),
                                GLsizei(runCount), runBases.data());
#endif
}

void GlImmediateContext::Draw(uint32_t vertexCount, uint32_t startVertex) {
  ++state->counts.draws;
  if (!PrepareDraw(false)) return;
  // An index type of 0 tells Observe that no index buffer is involved, and the start vertex is
  // passed in place of a base vertex.
  if (state->observer) Observe(0, 0, GLint(startVertex), GLsizei(vertexCount));
  ++state->counts.driverDraws;
  state->counts.triangles += vertexCount / 3;
  glDrawArrays(GL_TRIANGLES, GLint(startVertex), GLsizei(vertexCount));
}

bool GlImmediateContext::PrepareDraw(bool indexed) {
  GlVertexShader* vs = vertexShader.Get();
  GlPixelShader* ps = pixelShader.Get();
  // Other topologies are refused, which the triangle counts and the GL_TRIANGLES calls rely on.
  if (!vs || !ps || topology != PrimitiveTopology::TriangleList) return false;
  GlProgram& program = state->Program(vs->serial, ps->serial);
  // A pair that CheckShaderPair has not seen is linked at its first draw. A failure is printed
  // once; later draws with the pair leave silently at the test below.
  if (!program.tried) {
    program.tried = true;
    std::string problem;
    if (!LinkProgram(*state, *vs, *ps, &program, &problem))
      std::fprintf(stderr, "cogmire: %s\n", problem.c_str());
  }
  if (!program.linked) return false;
  // Has to come before ApplyStates, which would otherwise trust serials remembered from before the
  // cache was invalidated and skip state that GL no longer holds.
  if (appliedEpoch != state->Epoch()) ForgetAppliedStates();
  state->UseProgram(program.name);
  ApplyStates();
  ApplyViewport();
  BindVertexArray(indexed);
  BindTextures();
  BindConstantBuffers();
  return true;
}

void GlImmediateContext::ApplyStates() {
  const GlBlendState* blend = blendState.Get();
  // No bound state counts as serial 0 and resolves from a null description, so unbinding a state
  // is noticed as a change like any other.
  if (const uint64_t serial = blend ? blend->serial : 0; serial != appliedBlend) {
    appliedBlend = serial;
    // The resolved values are kept in pipeline as well as applied, since Observe reports them.
    pipeline.blend = ResolveBlend(blend ? &blend->Desc() : nullptr);
    ApplyBlend(pipeline.blend);
  }
  const GlDepthStencilState* depth = depthStencilState.Get();
  if (const uint64_t serial = depth ? depth->serial : 0;
      serial != appliedDepthStencil || stencilRef != appliedStencilRef) {
    appliedDepthStencil = serial;
    appliedStencilRef = stencilRef;
    pipeline.depth = ResolveDepthStencil(depth ? &depth->Desc() : nullptr);
    ApplyDepthStencil(pipeline.depth, stencilRef);
  }
  const GlRasterizerState* raster = rasterizerState.Get();
  if (const uint64_t serial = raster ? raster->serial : 0; serial != appliedRasterizer) {
    appliedRasterizer = serial;
    pipeline.raster = ResolveRasterizer(raster ? &raster->Desc() : nullptr);
    ApplyRasterizer(pipeline.raster);
  }
}

// NOTE: viewports count from the top-left, GL's from the bottom-left.
void GlImmediateContext::ApplyViewport() {
  // The height is compared too because the flipped y depends on it: after a resize an unchanged
  // viewport still needs a new GL rectangle.
  if (!viewportDirty && appliedViewportHeight == state->backBufferHeight) return;
  viewportDirty = false;
  appliedViewportHeight = state->backBufferHeight;
  // In a back buffer 720 high, a viewport at top 20 with height 200 gets y = 720 - 20 - 200 = 500.
  const float y = float(state->backBufferHeight) - viewport.topLeftY - viewport.height;
  glViewport(GLint(viewport.topLeftX), GLint(y), GLsizei(viewport.width), GLsizei(viewport.height));
#ifdef COGMIRE_GLES
  glDepthRangef(viewport.minDepth, viewport.maxDepth);
#else
  glDepthRange(viewport.minDepth, viewport.maxDepth);
#endif
}

void GlImmediateContext::BindVertexArray(bool indexed) {
  GlBuffer* vb = vertexBuffer.Get();
  GlInputLayout* layout = inputLayout.Get();
  if (!vb || !vb->name || !layout) {
    // A core profile refuses draws with no vertex array bound, so a draw without vertex buffer or
    // layout uses this empty one.
    state->BindVertexArray(state->emptyVertexArray);
    return;
  }
  GlBuffer::VertexArray* vao = nullptr;
  // Arrays are found by layout serial, stride and offset, everything that goes into the attribute
  // pointers besides the buffer itself.
  for (GlBuffer::VertexArray& entry : vb->vertexArrays)
    if (entry.layoutSerial == layout->serial && entry.stride == vertexStride &&
        entry.offset == vertexOffset)
      vao = &entry;
  if (!vao) vao = MakeVertexArray(vb, layout);
  state->BindVertexArray(vao->name);
  GlBuffer* ib = indexBuffer.Get();
  // The element buffer binding is stored in the vertex array, so it is remembered per entry and
  // the array must be bound first. Draws without indices leave it alone.
  if (indexed && ib && vao->indexSerial != ib->serial) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->name);
    vao->indexSerial = ib->serial;
  }
}

GlBuffer::VertexArray* GlImmediateContext::MakeVertexArray(GlBuffer* vb,
                                                           const GlInputLayout* layout) {
  // The index serial starts at 0, so the first indexed draw with this entry attaches its index
  // buffer.
  GlBuffer::VertexArray entry{layout->serial, vertexStride, vertexOffset, 0, 0};
  glGenVertexArrays(1, &entry.name);
  state->BindVertexArray(entry.name);
  // The pointer calls below record whichever buffer is bound to GL_ARRAY_BUFFER at that moment, so
  // this must precede them.
  state->BindArrayBuffer(vb->name);
  for (const GlAttribute& a : layout->attributes) {
    // With a vertex offset of 64, an attribute at 12 starts at byte 76 of the buffer.
    const auto* pointer = reinterpret_cast<const void*>(uintptr_t(vertexOffset + a.offset));
    glEnableVertexAttribArray(a.location);
    if (a.integer)
      glVertexAttribIPointer(a.location, a.components, a.type, GLsizei(vertexStride), pointer);
    else
      glVertexAttribPointer(a.location, a.components, a.type, a.normalized, GLsizei(vertexStride),
                            pointer);
  }
  vb->vertexArrays.push_back(entry);
  // Points into the vector, so it is valid only until another entry is added.
  return &vb->vertexArrays.back();
}

// NOTE: a unit without a texture also loses its sampler. The shader still
// samples it (a software rasteriser runs both sides of a branch), and a
// sampler left from an earlier draw, mipmapped and wrapping, makes each of
// those fetches of the stand-in texture cost as much as a real one.
void GlImmediateContext::BindTextures() {
  // The sampler in slot 0 serves every unit that has a texture.
  GlSamplerState* sampler = samplers[0].Get();
  for (GLuint unit = 0; unit < GlState::kTextureUnits; ++unit) {
    GpuShaderResourceView* view = textures[unit].Get();
    auto* texture = view ? static_cast<GlTexture*>(view->GetTexture()) : nullptr;
    if (texture && texture->name) {
      state->BindTexture(unit, texture->target, texture->name);
      state->BindSampler(unit, sampler ? sampler->name : 0);
    } else {
      state->BindTexture(unit, 0, 0);
      state->BindSampler(unit, 0);
    }
  }
}

void GlImmediateContext::BindConstantBuffers() {
  GlState::RingWrite writes[GlState::kUniformBindings];
  GlBuffer* written[GlState::kUniformBindings];
  size_t count = 0;
  for (auto& held : constantBuffers) {
    GlBuffer* buffer = held.Get();
    if (!buffer || buffer->memory.empty()) continue;
    // A clean buffer keeps its place in the ring as long as the ring generation in which it was
    // written is still current.
    if (!buffer->dirty && buffer->ringGeneration == state->RingGeneration()) continue;
    // A buffer bound at several slots is written once; each of its bindings then uses the same
    // offset.
    if (std::find(written, written + count, buffer) != written + count) continue;
    writes[count] = {buffer->memory.data(), buffer->memory.size(), 0};
    written[count++] = buffer;
  }
  // All pending blocks go in one call, which fills in the offset of each write for the loop below.
  state->WriteRing(writes, count);
  for (size_t i = 0; i < count; ++i) {
    written[i]->dirty = false;
    written[i]->ringOffset = writes[i].offset;
    written[i]->ringGeneration = state->RingGeneration();
  }
  // Covers buffers that were not rewritten too, since a different buffer may now sit at a binding.
  for (GLuint binding = 0; binding < GlState::kUniformBindings; ++binding) {
    GlBuffer* buffer = constantBuffers[binding].Get();
    if (buffer && !buffer->memory.empty())
      state->BindUniformRange(binding, state->RingBuffer(), GLintptr(buffer->ringOffset),
                              GLsizeiptr(buffer->memory.size()));
  }
}

void GlImmediateContext::Observe(GLenum indexType, uintptr_t indexOffsetBytes, GLint baseVertex,
                                 GLsizei count) {
  GlDrawObservation draw;
  // Both shaders are dereferenced unchecked; PrepareDraw must have succeeded first.
  draw.program = state->Program(vertexShader.Get()->serial, pixelShader.Get()->serial).name;
  const GlBuffer* vb = vertexBuffer.Get();
  const GlInputLayout* layout = inputLayout.Get();
  draw.vertexArray = state->emptyVertexArray;
  if (vb && vb->name && layout)
    for (const GlBuffer::VertexArray& entry : vb->vertexArrays)
      if (entry.layoutSerial == layout->serial && entry.stride == vertexStride &&
          entry.offset == vertexOffset) {
        draw.vertexArray = entry.name;
        draw.arrayBuffer = vb->name;
      }
  if (indexType) {
    draw.elementBuffer = indexBuffer.Get()->name;
    draw.indexType = indexType;
    draw.indexOffset = indexOffsetBytes;
  }
  draw.baseVertex = baseVertex;
  draw.count = count;
  // The loops below run to the observation's own limits while indexing the context's slots, so the
  // limits must agree.
  static_assert(GlDrawObservation::kUnits == GlState::kTextureUnits);
  static_assert(GlDrawObservation::kBindings == GlState::kUniformBindings);
  for (int unit = 0; unit < GlDrawObservation::kUnits; ++unit) {
    const GpuShaderResourceView* view = textures[unit].Get();
    const auto* texture = view ? static_cast<const GlTexture*>(view->GetTexture()) : nullptr;
    if (!texture || !texture->name) continue;
    draw.textureTargets[unit] = texture->target;
    draw.textures[unit] = texture->name;
    draw.samplers[unit] = samplers[0].Get() ? samplers[0].Get()->name : 0;
  }
  for (int binding = 0; binding < GlDrawObservation::kBindings; ++binding) {
    const GlBuffer* buffer = constantBuffers[binding].Get();
    if (!buffer || buffer->memory.empty()) continue;
    // Points at the buffer's CPU memory without copying it; an observer that needs the values
    // after the callback must copy them.
    draw.constants[binding] = buffer->memory.data();
    draw.constantSize[binding] = buffer->memory.size();
  }
  draw.pipeline = pipeline;
  state->observer->Drawn(draw);
}
