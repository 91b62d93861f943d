// The backend's counters and frame recording, and the plain-GL replay of a
// recorded frame.
#include "platform/GlReplay.h"

#include <cstdlib>
#include <cstring>

// Records the draws of one frame together with the bytes they used, and plays them back through
// direct GL calls. A requested recording starts at the next BeginFrame and runs to EndFrame; in
// between, constants and streamed vertices are appended to byte arrays and FinishDrawRecord links
// each draw to its data. GlReplayer uploads the constants once, then walks the draws and skips
// binds that would repeat. It uses the recorded GL names, so those objects must still exist, and
// it overwrites much GL state, which GlStateSnapshot can save before and restore after.
GlInstruments::GlInstruments() {
  const char* plain = std::getenv("COGMIRE_PLAIN_GL");
  // Only the first character counts: "1" and "10" switch direct base-level sampling off, while "0"
  // or an unset variable leaves it on.
  sampleBaseLevelDirectly = !(plain && plain[0] == '1');
}

GlFrameCounts GlInstruments::TakeCounts() {
  const GlFrameCounts taken = counts;
  counts = GlFrameCounts{};
  return taken;
}

void GlInstruments::BeginFrame(const float color[4]) {
  // One request records one frame; without a request the call changes nothing.
  if (!recordRequested) return;
  recordRequested = false;
  recordingNow = true;
  recordingDone = false;
  recording = GlFrameRecording{};
  std::memcpy(recording.clearColor, color, sizeof recording.clearColor);
  // Read from GL, so the frame's viewport has to be set before this call.
  glGetIntegerv(GL_VIEWPORT, recording.viewport);
  // Uploads left from an earlier recording hold offsets into streamed bytes that were just
  // discarded.
  pending.clear();
}

void GlInstruments::EndFrame() {
  if (!recordingNow) return;
  recordingNow = false;
  recordingDone = true;
}

void GlInstruments::NoteClearDepth(float depth) {
  // The last depth clear in the frame wins, because the replay clears only once, at its start.
  if (recordingNow) recording.clearDepth = depth;
}

// Does not check recordingNow, so the caller must. The returned offset stays valid when the vector
// grows, which a pointer would not.
int64_t GlInstruments::RecordConstants(const void* bytes, size_t size, size_t alignment) {
  std::vector<uint8_t>& all = recording.constants;
  // Rounds up to the next multiple of alignment, which must not be zero: with 100 bytes stored and
  // alignment 256, (100 + 255) / 256 * 256 puts the block at 256. An empty array gives 0.
  const size_t offset = (all.size() + alignment - 1) / alignment * alignment;
  all.resize(offset + size);
  std::memcpy(all.data() + offset, bytes, size);
  return int64_t(offset);
}

void GlInstruments::RecordStreamed(GLuint buffer, const void* bytes, size_t size) {
  if (!recordingNow) return;
  std::vector<uint8_t>& all = recording.streamed;
  const size_t offset = all.size();
  all.insert(all.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  pending.push_back({buffer, offset, size});
}

void GlInstruments::FinishDrawRecord(GlDrawRecord draw, const GlPipelineRecord& pipeline,
                                     GLuint arrayBuffer) {
  // Takes the oldest unused upload into the draw's vertex buffer, and at most one. After uploads
  // A1, B1, A2, the first draw from A gets A1 and the next gets A2; erasing in place keeps that
  // order.
  for (size_t i = 0; i < pending.size(); ++i) {
    if (arrayBuffer != pending[i].buffer) continue;
    draw.streamedBuffer = pending[i].buffer;
    draw.streamedOffset = pending[i].offset;
    draw.streamedSize = pending[i].size;
    pending.erase(pending.begin() + std::ptrdiff_t(i));
    break;
  }
  std::vector<GlPipelineRecord>& pipelines = recording.pipelines;
  // Merges only neighbouring repeats: draws with pipelines P, P, Q, P store three entries and get
  // the indices 0, 0, 1, 2.
  if (pipelines.empty() || !(pipelines.back() == pipeline)) pipelines.push_back(pipeline);
  draw.pipeline = pipelines.size() - 1;
  // Counts triangle lists, the only kind the replay draws: 36 indices are 12 triangles.
  recording.triangles += uint64_t(draw.count / 3);
  recording.draws.push_back(draw);
}

// ---- replay --------------------------------------------------------------------

namespace {

void Enable(GLenum capability, bool on) {
  if (on)
    glEnable(capability);
  else
    glDisable(capability);
}

void ApplyPipeline(const GlPipelineRecord& p) {
  Enable(GL_BLEND, p.blend);
  glBlendFuncSeparate(p.srcColor, p.dstColor, p.srcAlpha, p.dstAlpha);
  glBlendEquationSeparate(p.colorOp, p.alphaOp);
  // Bits 0 to 3 are red, green, blue and alpha, so a mask of 7 writes colour and leaves alpha
  // alone.
  glColorMask(p.colorMask & 1, (p.colorMask >> 1) & 1, (p.colorMask >> 2) & 1, (p.colorMask >> 3) & 1);
  Enable(GL_DEPTH_TEST, p.depthTest);
  glDepthMask(p.depthWrite ? GL_TRUE : GL_FALSE);
  glDepthFunc(p.depthFunc);
  Enable(GL_CULL_FACE, p.cull);
  glCullFace(p.cullFace);
  glFrontFace(p.frontFace);
#ifndef COGMIRE_GLES  // WebGL 2 has no depth clamping
  Enable(GL_DEPTH_CLAMP, p.depthClamp);
#endif
}

}  // namespace

void GlStateSnapshot::Save() {
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &uniformBuffer);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
  // Texture bindings can only be queried for the active unit, so the loop has to switch units. The
  // caller's active unit was read beforehand and is set again afterwards.
  for (int unit = 0; unit < kUnits; ++unit) {
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &textures2d[unit]);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &texturesCube[unit]);
    glGetIntegerv(GL_SAMPLER_BINDING, &samplers[unit]);
  }
  glActiveTexture(GLenum(activeTexture));
  for (GLuint i = 0; i < 3; ++i) {
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, i, &rangeBuffer[i]);
    glGetInteger64i_v(GL_UNIFORM_BUFFER_START, i, &rangeStart[i]);
    glGetInteger64i_v(GL_UNIFORM_BUFFER_SIZE, i, &rangeSize[i]);
  }
  blend = glIsEnabled(GL_BLEND);
  depthTest = glIsEnabled(GL_DEPTH_TEST);
  cull = glIsEnabled(GL_CULL_FACE);
#ifdef COGMIRE_GLES
  depthClamp = GL_FALSE;
#else
  depthClamp = glIsEnabled(GL_DEPTH_CLAMP);
#endif
  scissor = glIsEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_BLEND_SRC_RGB, &blendFunc[0]);
  glGetIntegerv(GL_BLEND_DST_RGB, &blendFunc[1]);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendFunc[2]);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &blendFunc[3]);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquation[0]);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquation[1]);
  glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
  glGetIntegerv(GL_FRONT_FACE, &frontFace);
  glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
  glGetIntegerv(GL_STENCIL_BACK_WRITEMASK, &stencilBackMask);
  glGetIntegerv(GL_VIEWPORT, viewport);
}

void GlStateSnapshot::Restore() const {
  glUseProgram(GLuint(program));
  glBindVertexArray(GLuint(vertexArray));
  glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
  for (int unit = 0; unit < kUnits; ++unit) {
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    glBindTexture(GL_TEXTURE_2D, GLuint(textures2d[unit]));
    glBindTexture(GL_TEXTURE_CUBE_MAP, GLuint(texturesCube[unit]));
    glBindSampler(GLuint(unit), GLuint(samplers[unit]));
  }
  glActiveTexture(GLenum(activeTexture));
  for (GLuint i = 0; i < 3; ++i) {
    // A recorded size of 0 means the whole buffer was bound, and glBindBufferRange rejects a size
    // of 0 for a real buffer. Such bindings, and empty ones, go through glBindBufferBase.
    if (rangeBuffer[i] && rangeSize[i] > 0)
      glBindBufferRange(GL_UNIFORM_BUFFER, i, GLuint(rangeBuffer[i]), GLintptr(rangeStart[i]), GLsizeiptr(rangeSize[i]));
    else
      glBindBufferBase(GL_UNIFORM_BUFFER, i, GLuint(rangeBuffer[i]));
  }
  // Must follow the loop, because each indexed bind also replaces the general uniform buffer
  // binding.
  glBindBuffer(GL_UNIFORM_BUFFER, GLuint(uniformBuffer));
  Enable(GL_BLEND, blend);
  Enable(GL_DEPTH_TEST, depthTest);
  Enable(GL_CULL_FACE, cull);
#ifndef COGMIRE_GLES
  Enable(GL_DEPTH_CLAMP, depthClamp);
#endif
  Enable(GL_SCISSOR_TEST, scissor);
  glBlendFuncSeparate(GLenum(blendFunc[0]), GLenum(blendFunc[1]), GLenum(blendFunc[2]), GLenum(blendFunc[3]));
  glBlendEquationSeparate(GLenum(blendEquation[0]), GLenum(blendEquation[1]));
  glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
  glDepthMask(depthMask);
  glDepthFunc(GLenum(depthFunc));
  glCullFace(GLenum(cullFace));
  glFrontFace(GLenum(frontFace));
  // Front and back masks are separate GL state, and the replay's glStencilMask overwrites both.
  glStencilMaskSeparate(GL_FRONT, GLuint(stencilMask));
  glStencilMaskSeparate(GL_BACK, GLuint(stencilBackMask));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

GlReplayer::GlReplayer(const GlFrameRecording& r) : recording(r) {
  glGenBuffers(1, &constantBuffer);
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
}

GlReplayer::~GlReplayer() { glDeleteBuffers(1, &constantBuffer); }

// A drawLimit of 0 performs just the clears; one beyond the recorded count draws the whole frame.
void GlReplayer::DrawFrame(size_t drawLimit) {
  // All of the frame's constant bytes in one upload, as a ring would hold them.
  glBindBuffer(GL_UNIFORM_BUFFER, constantBuffer);
  glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(recording.constants.size()), recording.constants.data(),
               GL_STREAM_DRAW);
  // The scissor test and the write masks also limit glClear, so they are opened before it.
  glDisable(GL_SCISSOR_TEST);
  glViewport(recording.viewport[0], recording.viewport[1], recording.viewport[2], recording.viewport[3]);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearColor(recording.clearColor[0], recording.clearColor[1], recording.clearColor[2],
               recording.clearColor[3]);
#ifdef COGMIRE_GLES
  glClearDepthf(recording.clearDepth);
#else
  glClearDepth(recording.clearDepth);
#endif
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  // These start at values that no recorded draw is expected to carry, so the first draw sets
  // everything instead of trusting what was bound before.
  size_t pipeline = ~size_t(0);
  GLuint program = ~0u, vertexArray = ~0u, elementBuffer = ~0u;
  GLuint textures[GlDrawRecord::kUnits], samplers[GlDrawRecord::kUnits];
  GLenum targets[GlDrawRecord::kUnits] = {};
  // Negative offsets are skipped below, so -2 never equals an offset that gets compared.
  int64_t blocks[GlDrawRecord::kBindings] = {-2, -2, -2};
  std::memset(samplers, 0xFF, sizeof samplers);
  for (int unit = 0; unit < GlDrawRecord::kUnits; ++unit) {
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    // Both targets are really unbound here, which makes the 0 noted in textures true and removes
    // the caller's bindings.
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    textures[unit] = 0;
  }
  for (size_t i = 0; i < recording.draws.size() && i < drawLimit; ++i) {
    const GlDrawRecord& draw = recording.draws[i];
    // Comparing indices is enough, since FinishDrawRecord gives consecutive draws with equal state
    // the same index.
    if (draw.pipeline != pipeline) {
      pipeline = draw.pipeline;
      ApplyPipeline(recording.pipelines[pipeline]);
    }
    if (draw.program != program) glUseProgram(program = draw.program);
    if (draw.vertexArray != vertexArray) {
      glBindVertexArray(vertexArray = draw.vertexArray);
      // The element buffer binding is part of the vertex array, so after a switch the remembered
      // one no longer applies.
      elementBuffer = ~0u;
    }
    if (draw.elementBuffer && draw.elementBuffer != elementBuffer)
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer = draw.elementBuffer);
    for (int unit = 0; unit < GlDrawRecord::kUnits; ++unit) {
      if (draw.textures[unit] != textures[unit]) {
        glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        // A texture of another target stays bound beside the new one unless unbound.
        if (targets[unit] && targets[unit] != draw.textureTargets[unit]) glBindTexture(targets[unit], 0);
        if (draw.textureTargets[unit]) glBindTexture(draw.textureTargets[unit], draw.textures[unit]);
        textures[unit] = draw.textures[unit];
        targets[unit] = draw.textureTargets[unit];
      }
      if (draw.samplers[unit] != samplers[unit]) glBindSampler(GLuint(unit), samplers[unit] = draw.samplers[unit]);
    }
    for (int binding = 0; binding < GlDrawRecord::kBindings; ++binding) {
      // A negative offset means the draw recorded no block here; the binding then keeps its
      // previous range.
      if (draw.constantOffset[binding] < 0 || draw.constantOffset[binding] == blocks[binding]) continue;
      blocks[binding] = draw.constantOffset[binding];
      glBindBufferRange(GL_UNIFORM_BUFFER, GLuint(binding), constantBuffer, GLintptr(blocks[binding]),
                        draw.constantSize[binding]);
    }
    if (draw.streamedBuffer) {
      // Refilled just before its draw, so a buffer streamed several times in the frame holds the
      // right bytes each time. The vertex array refers to the buffer by name and stays valid when
      // glBufferData replaces the storage.
      glBindBuffer(GL_ARRAY_BUFFER, draw.streamedBuffer);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(draw.streamedSize), recording.streamed.data() + draw.streamedOffset,
                   GL_STREAM_DRAW);
    }
    if (draw.elementBuffer)
#ifdef COGMIRE_GLES
      // NOTE: the browser has no base-vertex draws; its builds record no frames to replay.
      glDrawElements(GL_TRIANGLES, draw.count, draw.indexType, reinterpret_cast<const void*>(draw.indexOffset));
#else
      // baseVertex is added to each index after it is fetched: index 5 with base 100 reads vertex
      // 105.
      glDrawElementsBaseVertex(GL_TRIANGLES, draw.count, draw.indexType,
                               reinterpret_cast<const void*>(draw.indexOffset), draw.baseVertex);
#endif
    else
      glDrawArrays(GL_TRIANGLES, draw.baseVertex, draw.count);
  }
}
