// GL binding cache, program cache and the constant-block ring buffer.
#include "platform/GlState.h"

#include <cstring>

namespace {

size_t AlignUp(size_t value, size_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

GlState::GlState() {
  glGenBuffers(1, &ring);
  BindCopyWriteBuffer(ring);
  glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(ringSize), nullptr, GL_STREAM_DRAW);
  glGenVertexArrays(1, &emptyVertexArray);
}

GlState::~GlState() {
  for (auto& entry : programs)
    if (entry.second.name) glDeleteProgram(entry.second.name);
  glDeleteBuffers(1, &ring);
  glDeleteVertexArrays(1, &emptyVertexArray);
}

void GlState::UseProgram(GLuint name) {
  if (program == name) return;
  program = name;
  glUseProgram(name);
}

void GlState::BindVertexArray(GLuint vao) {
  if (vertexArray == vao) return;
  vertexArray = vao;
  glBindVertexArray(vao);
}

void GlState::BindArrayBuffer(GLuint buffer) {
  if (arrayBuffer == buffer) return;
  arrayBuffer = buffer;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
}

// NOTE: uploads go through GL_COPY_WRITE_BUFFER: binding GL_ELEMENT_ARRAY_BUFFER
// to upload would change the index buffer of whatever vertex array is bound.
void GlState::BindCopyWriteBuffer(GLuint buffer) {
  if (copyWriteBuffer == buffer) return;
  copyWriteBuffer = buffer;
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
}

void GlState::ActiveUnit(GLuint unit) {
  if (activeUnit == unit) return;
  activeUnit = unit;
  glActiveTexture(GL_TEXTURE0 + unit);
}

// A unit has one binding per target; switching a unit between a 2-D and a
// cube texture unbinds the other target, so a sampler2D never sees a stale
// texture behind a cube map.
void GlState::BindTexture(GLuint unit, GLenum target, GLuint texture) {
  TextureBinding& bound = textures[unit];
  if (bound.target == target && bound.texture == texture) return;
  ActiveUnit(unit);
  if (bound.target && bound.target != target && bound.texture) glBindTexture(bound.target, 0);
  if (target) glBindTexture(target, texture);
  bound.target = texture ? target : 0;
  bound.texture = texture;
}

void GlState::BindSampler(GLuint unit, GLuint sampler) {
  if (samplers[unit] == sampler) return;
  samplers[unit] = sampler;
  glBindSampler(unit, sampler);
}

void GlState::BindUniformRange(GLuint binding, GLuint buffer, GLintptr offset, GLsizeiptr size) {
  UniformRange& bound = uniforms[binding];
  if (bound.buffer == buffer && bound.offset == offset && bound.size == size) return;
  bound = {buffer, offset, size};
  glBindBufferRange(GL_UNIFORM_BUFFER, binding, buffer, offset, size);
}

void GlState::Invalidate() {
  glUseProgram(program = 0);
  glBindVertexArray(vertexArray = 0);
  glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer = 0);
  glBindBuffer(GL_COPY_WRITE_BUFFER, copyWriteBuffer = 0);
  for (GLuint unit = 0; unit < 16; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glBindSampler(unit, 0);
    textures[unit] = TextureBinding{};
    samplers[unit] = 0;
  }
  glActiveTexture(GL_TEXTURE0 + (activeUnit = 0));
  for (UniformRange& range : uniforms) range = UniformRange{};
  ++epoch;
}

void GlState::ForgetBuffer(GLuint buffer) {
  if (arrayBuffer == buffer) arrayBuffer = 0;
  if (copyWriteBuffer == buffer) copyWriteBuffer = 0;
  for (UniformRange& range : uniforms)
    if (range.buffer == buffer) range = UniformRange{};
}

void GlState::ForgetTexture(GLuint texture) {
  for (TextureBinding& bound : textures)
    if (bound.texture == texture) bound = TextureBinding{};
}

void GlState::ForgetSampler(GLuint sampler) {
  for (GLuint& bound : samplers)
    if (bound == sampler) bound = 0;
}

void GlState::ForgetVertexArray(GLuint vao) {
  if (vertexArray == vao) vertexArray = 0;
}

void GlState::ForgetShader(uint64_t serial) {
  for (auto it = programs.begin(); it != programs.end();) {
    if (it->first.first == serial || it->first.second == serial) {
      if (it->second.name == program) program = 0;
      if (it->second.name) glDeleteProgram(it->second.name);
      it = programs.erase(it);
    } else {
      ++it;
    }
  }
}

GlProgram& GlState::Program(uint64_t vertexSerial, uint64_t pixelSerial) {
  return programs[{vertexSerial, pixelSerial}];
}

// NOTE: glBufferData with no data hands the buffer new storage while draws
// still queued keep reading the old one, so the ring never waits for the GPU.
void GlState::OrphanRing() {
  BindCopyWriteBuffer(ring);
  glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(ringSize), nullptr, GL_STREAM_DRAW);
  ringHead = 0;
  ++ringGeneration;
  for (UniformRange& range : uniforms)
    if (range.buffer == ring) range = UniformRange{};
}

void GlState::WriteRing(RingWrite* writes, size_t count) {
  if (count == 0) return;
  const size_t alignment = size_t(caps.uniformAlignment > 0 ? caps.uniformAlignment : 256);
  auto layout = [&](size_t start) {
    size_t at = start;
    for (size_t i = 0; i < count; ++i) {
      at = AlignUp(at, alignment);
      writes[i].offset = at;
      at += writes[i].size;
    }
    return at;
  };
  size_t start = AlignUp(ringHead, alignment);
  size_t end = layout(start);
  if (end > ringSize) {
    OrphanRing();
    start = 0;
    end = layout(0);
    if (end > ringSize) return;  // larger than the whole ring: nothing sane to do
  }
  BindCopyWriteBuffer(ring);
#ifdef COGMIRE_GLES
  ringStaging.resize(end - start);
  for (size_t i = 0; i < count; ++i)
    std::memcpy(ringStaging.data() + (writes[i].offset - start), writes[i].data, writes[i].size);
  glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(start), GLsizeiptr(end - start),
                  ringStaging.data());
#else
  // NOTE: unsynchronized: the range was never handed to a draw since the last
  // orphaning, so the driver need not wait for (or copy around) pending draws.
  void* mapped =
      glMapBufferRange(GL_COPY_WRITE_BUFFER, GLintptr(start), GLsizeiptr(end - start),
                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  if (!mapped) return;
  for (size_t i = 0; i < count; ++i)
    std::memcpy(static_cast<uint8_t*>(mapped) + (writes[i].offset - start), writes[i].data,
                writes[i].size);
  glUnmapBuffer(GL_COPY_WRITE_BUFFER);
#endif
  ringHead = end;
}
