// Measurement hooks of the GL backend: per-frame counters of what the game
// asks for and what reaches the driver, the switch for direct mip-0
// sampling, and the recording of one frame's draws (programs,
// vertex arrays, textures, samplers, pipeline state, constant-block bytes and
// streamed vertex bytes) that ReplayFrame re-issues with plain GL calls and
// no device layer, as the fastest the driver allows for the same draws.
#pragma once

#include "platform/GlApi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct GlFrameCounts {
  uint64_t draws = 0;            // draw calls the game made
  uint64_t constantUploads = 0;  // constant-buffer updates the game made
  uint64_t driverDraws = 0;      // draw calls that reached GL (a multi-draw counts once)
  uint64_t triangles = 0;        // triangles handed to GL
};

// The fixed-function state a draw ran with.
struct GlPipelineRecord {
  bool blend = false;
  GLenum srcColor = GL_ONE, dstColor = GL_ZERO, srcAlpha = GL_ONE, dstAlpha = GL_ZERO;
  GLenum colorOp = GL_FUNC_ADD, alphaOp = GL_FUNC_ADD;
  uint8_t colorMask = 0xF;
  bool depthTest = false, depthWrite = false;
  GLenum depthFunc = GL_LESS;
  bool cull = false;
  GLenum cullFace = GL_BACK, frontFace = GL_CCW;
  bool depthClamp = false;
  bool operator==(const GlPipelineRecord&) const = default;
};

struct GlDrawRecord {
  static constexpr int kUnits = 12;
  static constexpr int kBindings = 3;
  GLuint program = 0;
  GLuint vertexArray = 0;
  GLuint elementBuffer = 0;  // 0: a non-indexed draw
  GLenum indexType = GL_UNSIGNED_INT;
  uintptr_t indexOffset = 0;
  GLint baseVertex = 0;   // or the first vertex of a non-indexed draw
  GLsizei count = 0;      // indices or vertices
  GLenum textureTargets[kUnits] = {};
  GLuint textures[kUnits] = {};
  GLuint samplers[kUnits] = {};
  // Offset of each bound constant block in GlFrameRecording::constants, -1: none.
  int64_t constantOffset[kBindings] = {-1, -1, -1};
  GLsizeiptr constantSize[kBindings] = {};
  // Bytes streamed into this draw's vertex buffer just before it, if any.
  GLuint streamedBuffer = 0;
  size_t streamedOffset = 0, streamedSize = 0;
  size_t pipeline = 0;  // index into GlFrameRecording::pipelines
};

struct GlFrameRecording {
  float clearColor[4] = {0, 0, 0, 0};
  float clearDepth = 1;
  GLint viewport[4] = {0, 0, 0, 0};
  std::vector<GlPipelineRecord> pipelines;
  std::vector<GlDrawRecord> draws;
  std::vector<uint8_t> constants;  // each block at an aligned offset
  std::vector<uint8_t> streamed;   // vertex bytes streamed during the frame
  uint64_t triangles = 0;
};

class GlInstruments {
 public:
  GlInstruments();

  // Counters since the last call; they restart from zero.
  GlFrameCounts TakeCounts();
  // The next frame (from the next colour clear to Present) is recorded.
  void RecordNextFrame() { recordRequested = true; }
  bool HasRecording() const { return recordingDone; }
  const GlFrameRecording& Recording() const { return recording; }

  // The shortcut that leaves every pixel the same: sampling mip 0 with the
  // magnification filter where the level of detail is clamped to 0 (read
  // when a sampler is made). COGMIRE_PLAIN_GL=1 in the environment turns it off.
  // NOTE: holding block-compressed textures decoded (through the driver's
  // own read-back) would be faster on a software rasterizer, but llvmpipe's
  // sampler decodes some texels differently from its read-back.
  bool sampleBaseLevelDirectly = true;

  // ---- called by the backend ----
  GlFrameCounts counts;
  bool IsRecording() const { return recordingNow; }
  void BeginFrame(const float color[4]);
  void EndFrame();
  void NoteClearDepth(float depth);
  GlFrameRecording& Writable() { return recording; }
  // Appends bytes to the recording's constants at an aligned offset.
  int64_t RecordConstants(const void* bytes, size_t size, size_t alignment);
  // Remembers vertex bytes streamed into a buffer for the next draw that uses it.
  void RecordStreamed(GLuint buffer, const void* bytes, size_t size);
  void FinishDrawRecord(GlDrawRecord draw, const GlPipelineRecord& pipeline, GLuint arrayBuffer);

 private:
  bool recordRequested = false;
  bool recordingNow = false;
  bool recordingDone = false;
  GlFrameRecording recording;
  struct Pending {
    GLuint buffer;
    size_t offset, size;
  };
  std::vector<Pending> pending;
};

// Re-issues the recording with plain GL on the current context: one upload
// of all constant bytes, then per draw only the binds that change. Needs the
// GL objects of the recorded frame to be alive.
// NOTE: it leaves GL bindings behind that the backend's binding cache does not
// know about; wrap it in a GlStateSnapshot to go on drawing through the backend.
// The GL state the backend caches or relies on (bindings, units, uniform
// ranges, fixed-function state, viewport), saved and put back as it was.
class GlStateSnapshot {
 public:
  void Save();
  void Restore() const;

 private:
  static constexpr int kUnits = 16;
  GLint program = 0, vertexArray = 0, arrayBuffer = 0, uniformBuffer = 0, activeTexture = 0;
  GLint textures2d[kUnits] = {}, texturesCube[kUnits] = {}, samplers[kUnits] = {};
  GLint rangeBuffer[3] = {};
  GLint64 rangeStart[3] = {}, rangeSize[3] = {};
  GLboolean blend = 0, depthTest = 0, cull = 0, depthClamp = 0, scissor = 0;
  GLint blendFunc[4] = {}, blendEquation[2] = {};
  GLboolean colorMask[4] = {}, depthMask = 0;
  GLint depthFunc = 0, cullFace = 0, frontFace = 0, stencilMask = 0, stencilBackMask = 0;
  GLint viewport[4] = {};
};

class GlReplayer {
 public:
  explicit GlReplayer(const GlFrameRecording& recording);
  ~GlReplayer();
  GlReplayer(const GlReplayer&) = delete;
  GlReplayer& operator=(const GlReplayer&) = delete;

  // Clear, then the first `drawLimit` draws (all by default); no present.
  void DrawFrame(size_t drawLimit = ~size_t(0));

 private:
  const GlFrameRecording& recording;
  GLuint constantBuffer = 0;
  GLint alignment = 256;
};
