// The frame recorder over the backend's observer and the plain-GL replay of
// a recorded frame.
#include "instruments/GlReplay.h"

#include <cstring>

#include "platform/GlTranslate.h"

// A requested recording starts at the first colour clear after the request. Clearing the request
// here keeps a second colour clear in the same frame from starting over.
void GlRecorder::ColorCleared(const float color[4]) {
  if (!requested) return;
  requested = false;
  recordingNow = true;
  done = false;
  recording = GlFrameRecording{};
  std::memcpy(recording.clearColor, color, sizeof recording.clearColor);
  // The viewport is sampled once, here, and the replay uses it for the whole frame.
  glGetIntegerv(GL_VIEWPORT, recording.viewport);
  GLint uniformAlignment = 256;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &uniformAlignment);
  alignment = size_t(uniformAlignment > 0 ? uniformAlignment : 256);
  pending.clear();
  // The remembered offsets point into the constants of the recording just discarded, so none may
  // be reused.
  for (LastBlock& block : last) block = LastBlock{};
}

// A later depth clear in the frame overwrites this value, and the replay clears once, before its
// first draw.
void GlRecorder::DepthCleared(float depth) {
  if (recordingNow) recording.clearDepth = depth;
}

// The bytes are copied because the caller's memory may change after the call. The upload then
// waits in pending until a draw reads from its buffer. It is kept as an offset, since growing the
// vector moves its storage.
void GlRecorder::VertexBytesStreamed(uint32_t buffer, const void* bytes, size_t size) {
  if (!recordingNow) return;
  std::vector<uint8_t>& all = recording.streamed;
  const size_t offset = all.size();
  all.insert(all.end(), static_cast<const uint8_t*>(bytes),
             static_cast<const uint8_t*>(bytes) + size);
  pending.push_back({buffer, offset, size});
}

// Returns the offset of the block in the recording's constants. A block with the same source, size
// and bytes as the binding's last one shares that offset; the bytes are compared too because the
// source may be rewritten in place. Otherwise the start is rounded up to the alignment
// glBindBufferRange demands: with 300 bytes stored and an alignment of 256, (300 + 255) / 256 *
// 256 gives 512.
int64_t GlRecorder::RecordConstants(int binding, const void* bytes, size_t size) {
  std::vector<uint8_t>& all = recording.constants;
  LastBlock& previous = last[binding];
  if (previous.source == bytes && previous.size == size &&
      std::memcmp(all.data() + previous.offset, bytes, size) == 0)
    return previous.offset;
  const size_t offset = (all.size() + alignment - 1) / alignment * alignment;
  all.resize(offset + size);
  std::memcpy(all.data() + offset, bytes, size);
  previous = {bytes, int64_t(offset), size};
  return int64_t(offset);
}

void GlRecorder::Drawn(const GlDrawObservation& draw) {
  if (!recordingNow) return;
  GlDrawRecord record;
  record.draw = draw;
  for (int binding = 0; binding < GlDrawObservation::kBindings; ++binding) {
    if (draw.constants[binding])
      record.constantOffset[binding] =
          RecordConstants(binding, draw.constants[binding], draw.constantSize[binding]);
    // The pointer is the caller's and may not outlive the draw; the replay works from the offset.
    record.draw.constants[binding] = nullptr;
  }
  // An upload goes to the first draw that reads its buffer and then leaves the list. Later draws
  // from that buffer without a new upload record none, and in the replay they read what the
  // earlier upload left there.
  for (size_t i = 0; i < pending.size(); ++i) {
    if (draw.arrayBuffer != pending[i].buffer) continue;
    record.streamedBuffer = pending[i].buffer;
    record.streamedOffset = pending[i].offset;
    record.streamedSize = pending[i].size;
    pending.erase(pending.begin() + std::ptrdiff_t(i));
    break;
  }
  std::vector<GlPipeline>& pipelines = recording.pipelines;
  // Only the last entry is compared, so the states A, B, A make three entries. The replay needs no
  // more, as it reapplies state when the index changes.
  if (pipelines.empty() || !(pipelines.back() == draw.pipeline)) pipelines.push_back(draw.pipeline);
  record.pipeline = pipelines.size() - 1;
  recording.triangles += uint64_t(draw.count / 3);
  recording.draws.push_back(record);
}

// A present outside a recording leaves done as it was.
void GlRecorder::Presented() {
  if (!recordingNow) return;
  recordingNow = false;
  done = true;
}

// Creating and deleting the buffer both need the GL context to be current.
GlReplayer::GlReplayer(const GlFrameRecording& r) : recording(r) {
  glGenBuffers(1, &constantBuffer);
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
}

GlReplayer::~GlReplayer() { glDeleteBuffers(1, &constantBuffer); }

// Replays at most drawLimit recorded draws. Programs, textures, samplers and vertex arrays are
// bound by their recorded names, so those objects must still exist in the current context.
void GlReplayer::DrawFrame(size_t drawLimit) {
  // All of the frame's constant bytes in one upload, as a ring would hold them.
  glBindBuffer(GL_UNIFORM_BUFFER, constantBuffer);
  glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(recording.constants.size()),
               recording.constants.data(), GL_STREAM_DRAW);
  // The scissor test and the write masks also limit glClear, so leftovers from an earlier draw
  // would leave parts of the targets uncleared.
  glDisable(GL_SCISSOR_TEST);
  glViewport(recording.viewport[0], recording.viewport[1], recording.viewport[2],
             recording.viewport[3]);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearColor(recording.clearColor[0], recording.clearColor[1], recording.clearColor[2],
               recording.clearColor[3]);
  glClearDepth(recording.clearDepth);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  constexpr int kUnits = GlDrawObservation::kUnits;
  constexpr int kBindings = GlDrawObservation::kBindings;
  // The locals from here on mirror what is bound, to skip redundant calls. They start at values no
  // draw is expected to carry, so the first draw sets its state whatever was bound before.
  size_t pipeline = ~size_t(0);
  GLuint program = ~0u, vertexArray = ~0u, elementBuffer = ~0u;
  GLuint textures[kUnits], samplers[kUnits];
  GLenum targets[kUnits] = {};
  // Recorded offsets are zero or more and negative ones are skipped below, so -2 matches neither.
  int64_t blocks[kBindings] = {-2, -2, -2};
  std::memset(samplers, 0xFF, sizeof samplers);
  // Unbinding both targets makes the zeros in textures and targets true.
  for (int unit = 0; unit < kUnits; ++unit) {
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    textures[unit] = 0;
  }
  for (size_t i = 0; i < recording.draws.size() && i < drawLimit; ++i) {
    const GlDrawRecord& record = recording.draws[i];
    const GlDrawObservation& draw = record.draw;
    if (record.pipeline != pipeline) {
      pipeline = record.pipeline;
      const GlPipeline& p = recording.pipelines[pipeline];
      ApplyBlend(p.blend);
      ApplyDepthStencil(p.depth, 0);
      ApplyRasterizer(p.raster);
    }
    if (draw.program != program) glUseProgram(program = draw.program);
    // The element buffer binding belongs to the vertex array, so after a switch the remembered one
    // no longer holds.
    if (draw.vertexArray != vertexArray) {
      glBindVertexArray(vertexArray = draw.vertexArray);
      elementBuffer = ~0u;
    }
    if (draw.elementBuffer && draw.elementBuffer != elementBuffer)
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer = draw.elementBuffer);
    for (int unit = 0; unit < kUnits; ++unit) {
      if (draw.textures[unit] != textures[unit]) {
        glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        // A texture of another target stays bound beside the new one unless unbound.
        if (targets[unit] && targets[unit] != draw.textureTargets[unit])
          glBindTexture(targets[unit], 0);
        // A target of 0 means the unit is empty for this draw; the unbind above has then done all
        // the work.
        if (draw.textureTargets[unit])
          glBindTexture(draw.textureTargets[unit], draw.textures[unit]);
        textures[unit] = draw.textures[unit];
        targets[unit] = draw.textureTargets[unit];
      }
      if (draw.samplers[unit] != samplers[unit])
        glBindSampler(GLuint(unit), samplers[unit] = draw.samplers[unit]);
    }
    for (int binding = 0; binding < kBindings; ++binding) {
      // A negative offset marks a binding the draw has no block for, and whatever is bound there
      // stays.
      if (record.constantOffset[binding] < 0 || record.constantOffset[binding] == blocks[binding])
        continue;
      blocks[binding] = record.constantOffset[binding];
      glBindBufferRange(GL_UNIFORM_BUFFER, GLuint(binding), constantBuffer,
                        GLintptr(blocks[binding]), GLsizeiptr(draw.constantSize[binding]));
    }
    // The upload replaces the storage under the same buffer name, so the vertex array's attribute
    // bindings still refer to it.
    if (record.streamedBuffer) {
      glBindBuffer(GL_ARRAY_BUFFER, record.streamedBuffer);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(record.streamedSize),
                   recording.streamed.data() + record.streamedOffset, GL_STREAM_DRAW);
    }
    // The runs of one multi-draw arrive as draws that differ only in their
    // index range: they go out again as one multi-draw, as the game sent them.
    size_t last = i;
    // last is the final draw of the run, itself included. The limit counts recorded draws, so it
    // can cut a run short: if draws 4 to 6 match and drawLimit is 6, last stops at 5 and two
    // ranges go out.
    while (draw.elementBuffer && last + 1 < recording.draws.size() && last + 1 < drawLimit &&
           SameDrawButRange(recording.draws[last + 1], record))
      ++last;
    if (last > i) {
      runOffsets.clear();
      runCounts.clear();
      for (size_t run = i; run <= last; ++run) {
        runOffsets.push_back(reinterpret_cast<const void*>(recording.draws[run].draw.indexOffset));
        runCounts.push_back(recording.draws[run].draw.count);
      }
      // One value serves all the runs, because SameDrawButRange requires an equal baseVertex.
      runBases.assign(runOffsets.size(), draw.baseVertex);
      glMultiDrawElementsBaseVertex(GL_TRIANGLES, runCounts.data(), draw.indexType,
                                    runOffsets.data(), GLsizei(runOffsets.size()), runBases.data());
      // The loop's own increment then moves on to the first draw after the run.
      i = last;
    } else if (draw.elementBuffer) {
      glDrawElementsBaseVertex(GL_TRIANGLES, draw.count, draw.indexType,
                               reinterpret_cast<const void*>(draw.indexOffset), draw.baseVertex);
    } else {
      // Without an element buffer, baseVertex is the first vertex to draw.
      glDrawArrays(GL_TRIANGLES, draw.baseVertex, draw.count);
    }
  }
}

// A multi-draw cannot change state or upload between its ranges, so a draw with streamed vertices
// on either side rules the merge out, and all the bound state has to match.
bool GlReplayer::SameDrawButRange(const GlDrawRecord& a, const GlDrawRecord& b) {
  const GlDrawObservation &x = a.draw, &y = b.draw;
  if (a.pipeline != b.pipeline || a.streamedBuffer || b.streamedBuffer || x.program != y.program ||
      x.vertexArray != y.vertexArray || x.elementBuffer != y.elementBuffer ||
      x.indexType != y.indexType || x.baseVertex != y.baseVertex)
    return false;
  for (int unit = 0; unit < GlDrawObservation::kUnits; ++unit)
    if (x.textures[unit] != y.textures[unit] || x.textureTargets[unit] != y.textureTargets[unit] ||
        x.samplers[unit] != y.samplers[unit])
      return false;
  // Comparing offsets is enough to find unchanged constants, since RecordConstants gives a
  // repeated block its earlier offset.
  for (int binding = 0; binding < GlDrawObservation::kBindings; ++binding)
    if (a.constantOffset[binding] != b.constantOffset[binding]) return false;
  return true;
}
