// Measurement tools over the GL backend's observer, for the benchmarks and
// tests (the game does not link them): the recording of one frame's draws
// (programs, vertex arrays, textures, samplers, resolved pipeline state,
// constant-block bytes and streamed vertex bytes), and its replay with plain
// GL calls and no device layer, as the fastest the driver allows for the
// same draws.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/GlObserver.h"

struct GlDrawRecord {
  GlDrawObservation draw;  // its constant pointers are not kept: see below
  // Offset of each bound constant block in GlFrameRecording::constants, -1: none.
  int64_t constantOffset[GlDrawObservation::kBindings] = {-1, -1, -1};
  // Bytes streamed into this draw's vertex buffer just before it, if any.
  GLuint streamedBuffer = 0;
  size_t streamedOffset = 0, streamedSize = 0;
  size_t pipeline = 0;  // index into GlFrameRecording::pipelines
};

struct GlFrameRecording {
  float clearColor[4] = {0, 0, 0, 0};
  float clearDepth = 1;
  GLint viewport[4] = {0, 0, 0, 0};
  std::vector<GlPipeline> pipelines;
  std::vector<GlDrawRecord> draws;
  std::vector<uint8_t> constants;  // each block at an aligned offset
  std::vector<uint8_t> streamed;   // vertex bytes streamed during the frame
  uint64_t triangles = 0;
};

// Attach with GlGpu::SetObserver; the next frame (from the next colour clear
// to Present) is recorded.
class GlRecorder : public GlObserver {
 public:
  void RecordNextFrame() { requested = true; }
  bool HasRecording() const { return done; }
  const GlFrameRecording& Recording() const { return recording; }

  void ColorCleared(const float color[4]) override;
  void DepthCleared(float depth) override;
  void VertexBytesStreamed(uint32_t buffer, const void* bytes, size_t size) override;
  void Drawn(const GlDrawObservation& draw) override;
  void Presented() override;

 private:
  // Appends a block at an aligned offset, or finds it unchanged since the last draw.
  int64_t RecordConstants(int binding, const void* bytes, size_t size);

  bool requested = false, recordingNow = false, done = false;
  GlFrameRecording recording;
  struct Pending {
    GLuint buffer;
    size_t offset, size;
  };
  std::vector<Pending> pending;
  struct LastBlock {
    const void* source = nullptr;
    int64_t offset = -1;
    size_t size = 0;
  };
  LastBlock last[GlDrawObservation::kBindings];
  size_t alignment = 256;
};

// Re-issues the recording with plain GL on the current context: one upload
// of all constant bytes, then per draw only the binds that change. Needs the
// GL objects of the recorded frame to be alive.
// NOTE: it leaves GL bindings behind that the backend's cache does not know
// about; call GlGpu::InvalidateStateCache before drawing through the backend.
class GlReplayer {
 public:
  explicit GlReplayer(const GlFrameRecording& recording);
  ~GlReplayer();
  GlReplayer(const GlReplayer&) = delete;
  GlReplayer& operator=(const GlReplayer&) = delete;

  // Clear, then the first `drawLimit` draws (all by default); no present.
  void DrawFrame(size_t drawLimit = ~size_t(0));

 private:
  // Whether two recorded draws differ in nothing but their index range.
  static bool SameDrawButRange(const GlDrawRecord& a, const GlDrawRecord& b);

  const GlFrameRecording& recording;
  std::vector<const void*> runOffsets;
  std::vector<GLsizei> runCounts;
  std::vector<GLint> runBases;
  GLuint constantBuffer = 0;
  GLint alignment = 256;
};
