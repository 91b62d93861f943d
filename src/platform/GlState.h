// What the GL backend shares between its device, context, swap chain and
// objects: the context's capabilities, a cache of GL bindings (so unchanged
// binds are not re-issued), the program cache, the per-frame ring buffer
// that constant-buffer contents are streamed through, the block slot table,
// and the counters and observer of GlObserver.h.
//
// NOTE: GL reuses deleted names at once. Every object deletion goes through
// Forget*, or a cached binding would make a new object look already bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/GlApi.h"
#include "platform/GlObserver.h"
#include "platform/Gpu.h"

struct GlCaps {
  int version = 0;  // 33, 45, ...
  bool clipControl = false;
  bool s3tc = false;
  // Separable programs and program interface queries (GL 4.3, or both
  // extensions): what lets a pair's stage interfaces be compared.
  bool interfaceQuery = false;
  // Block-compressed textures are handed to the driver as such. NOTE: a
  // software rasteriser (llvmpipe) decodes a block on every fetch, which made
  // the full-screen sky cost ~25 ms a frame at 1280x720; there the DDS reader
  // decodes once at load instead (same texels up to rounding).
  bool compressedSampling = false;
  GLint uniformAlignment = 256;
  GLint maxSamples = 0;
  GLint maxTextureSize = 0;
};

// The GL name of a program and whether it linked.
struct GlProgram {
  GLuint name = 0;
  bool tried = false;  // a failed link is reported once, not every draw
  bool linked = false;
};

class GlState {
 public:
  static constexpr int kTextureUnits = 14;    // below the scratch unit; GL gives at least 16
  static constexpr GLuint kScratchUnit = 15;  // uploads and read-backs
  static constexpr int kUniformBindings = 3;

  GlState();
  ~GlState();
  GlState(const GlState&) = delete;
  GlState& operator=(const GlState&) = delete;

  // Every object carries a serial that is never reused (unlike GL names).
  uint64_t NextSerial() { return ++lastSerial; }

  void UseProgram(GLuint program);
  void BindVertexArray(GLuint vao);
  void BindArrayBuffer(GLuint buffer);
  void BindCopyWriteBuffer(GLuint buffer);
  void BindTexture(GLuint unit, GLenum target, GLuint texture);
  void BindSampler(GLuint unit, GLuint sampler);
  void BindUniformRange(GLuint binding, GLuint buffer, GLintptr offset, GLsizeiptr size);

  void ForgetBuffer(GLuint buffer);
  void ForgetTexture(GLuint texture);
  void ForgetSampler(GLuint sampler);
  void ForgetVertexArray(GLuint vao);
  void ForgetShader(uint64_t serial);

  // The cache entry of a shader pair; the context links it on first use.
  GlProgram& Program(uint64_t vertexSerial, uint64_t pixelSerial);

  // Copies constant-block bytes into the ring; returns their offset. All
  // blocks of one draw are written with one mapping.
  struct RingWrite {
    const void* data;
    size_t size;
    size_t offset;  // filled in
  };
  void WriteRing(RingWrite* writes, size_t count);
  GLuint RingBuffer() const { return ring; }
  // Bumped whenever the ring's storage is replaced: older offsets are void.
  uint64_t RingGeneration() const { return ringGeneration; }

  // Puts GL's bindings in the state the cache believes (nothing bound) and
  // bumps the epoch, after which the context applies its states again.
  void Invalidate();
  uint64_t Epoch() const { return epoch; }

  GlCaps caps;
  std::vector<ConstantBlockSlot> blockSlots;
  bool sampleBaseLevelDirectly = true;
  GlFrameCounts counts;
  GlObserver* observer = nullptr;
  uint32_t backBufferWidth = 0;
  uint32_t backBufferHeight = 0;
  // The empty vertex array drawn with when no vertex buffer is bound (core
  // profiles draw nothing without one).
  GLuint emptyVertexArray = 0;

 private:
  struct UniformRange {
    GLuint buffer = 0;
    GLintptr offset = -1;
    GLsizeiptr size = 0;
  };
  struct TextureBinding {
    GLenum target = 0;
    GLuint texture = 0;
  };
  void ActiveUnit(GLuint unit);
  void OrphanRing();

  uint64_t lastSerial = 0;
  uint64_t epoch = 0;
  GLuint program = 0;
  GLuint vertexArray = 0;
  GLuint arrayBuffer = 0;
  GLuint copyWriteBuffer = 0;
  GLuint activeUnit = 0;
  TextureBinding textures[16];
  GLuint samplers[16] = {};
  UniformRange uniforms[kUniformBindings];

  GLuint ring = 0;
  // NOTE: a software driver zeroes all of a buffer's new storage, at
  // creation and at every orphaning; a frame's blocks take about a hundred
  // kilobytes, so a megabyte lasts some ten frames and costs little to replace.
  size_t ringSize = 1u << 20;
  size_t ringHead = 0;
#ifdef COGMIRE_GLES
  std::vector<uint8_t> ringStaging;  // one write's bytes: WebGL 2 maps no buffers
#endif
  uint64_t ringGeneration = 1;

  std::map<std::pair<uint64_t, uint64_t>, GlProgram> programs;
};
