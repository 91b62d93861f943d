// The GL backend's device objects and what its units share about them: GL
// names beside the device-side description, serials that GL names cannot
// give (GL reuses deleted names at once), the held references of bound
// objects, and texture uploads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/GlApi.h"
#include "platform/GlState.h"
#include "platform/Gpu.h"

using SharedState = std::shared_ptr<GlState>;

// Keeps a reference to what the context has bound, as the device API does.
template <typename T>
class Held {
 public:
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { Set(nullptr); }
  void Set(T* object) {
    if (object == held) return;
    if (object) object->AddRef();
    if (held) held->Release();
    held = object;
  }
  T* Get() const { return held; }

 private:
  T* held = nullptr;
};

class GlBuffer : public GpuBuffer {
 public:
  GlBuffer(const BufferDesc& d, SharedState s)
      : GpuBuffer(d), state(std::move(s)), serial(state->NextSerial()) {}
  ~GlBuffer() override {
    for (const VertexArray& vao : vertexArrays) {
      state->ForgetVertexArray(vao.name);
      glDeleteVertexArrays(1, &vao.name);
    }
    if (name) {
      state->ForgetBuffer(name);
      glDeleteBuffers(1, &name);
    }
  }
  bool IsConstant() const { return GetDesc().bindFlags & BindFlag::ConstantBuffer; }

  // A vertex array per input layout (and stride and offset) this buffer is drawn with.
  struct VertexArray {
    uint64_t layoutSerial;
    uint32_t stride, offset;
    GLuint name;
    uint64_t indexSerial;  // the index buffer bound in it
  };

  SharedState state;
  const uint64_t serial;
  GLuint name = 0;              // 0 for constant and staging buffers
  std::vector<uint8_t> memory;  // constant, staging and mapped contents
  bool dirty = true;            // constant contents not yet in the ring
  uint64_t ringGeneration = 0;
  size_t ringOffset = 0;
  std::vector<VertexArray> vertexArrays;
};

class GlTexture : public GpuTexture2D {
 public:
  GlTexture(const Texture2DDesc& d, SharedState s) : GpuTexture2D(d), state(std::move(s)) {}
  ~GlTexture() override {
    if (name) {
      state->ForgetTexture(name);
      glDeleteTextures(1, &name);
    }
  }
  SharedState state;
  GLuint name = 0;
  GLenum target = GL_TEXTURE_2D;
  bool backBuffer = false;
  bool defaultDepth = false;
  // Staging textures: one tightly packed byte vector per subresource.
  std::vector<std::vector<uint8_t>> staging;
};

class GlVertexShader : public GpuVertexShader {
 public:
  GlVertexShader(std::string source, std::string file, SharedState s)
      : GpuVertexShader(std::move(source), std::move(file)),
        state(std::move(s)),
        serial(state->NextSerial()) {}
  ~GlVertexShader() override {
    state->ForgetShader(serial);
    glDeleteShader(name);
  }
  SharedState state;
  const uint64_t serial;
  GLuint name = 0;
};

class GlPixelShader : public GpuPixelShader {
 public:
  GlPixelShader(std::string source, std::string file, SharedState s)
      : GpuPixelShader(std::move(source), std::move(file)),
        state(std::move(s)),
        serial(state->NextSerial()) {}
  ~GlPixelShader() override {
    state->ForgetShader(serial);
    glDeleteShader(name);
  }
  SharedState state;
  const uint64_t serial;
  GLuint name = 0;
};

struct GlAttribute {
  GLuint location;
  GLint components;
  GLenum type;
  GLboolean normalized;
  bool integer;
  uint32_t offset;
};

class GlInputLayout : public GpuInputLayout {
 public:
  explicit GlInputLayout(uint64_t s) : serial(s) {}
  const uint64_t serial;
  std::vector<GlAttribute> attributes;
};

class GlSamplerState : public GpuSamplerState {
 public:
  GlSamplerState(const SamplerDesc& d, SharedState s) : GpuSamplerState(d), state(std::move(s)) {}
  ~GlSamplerState() override {
    state->ForgetSampler(name);
    glDeleteSamplers(1, &name);
  }
  SharedState state;
  GLuint name = 0;
};

// States carry a serial so that the context can tell "the same state" from
// "a new state at a recycled address".
class GlBlendState : public GpuBlendState {
 public:
  GlBlendState(const BlendDesc& d, uint64_t s) : GpuBlendState(d), serial(s) {}
  const uint64_t serial;
};
class GlDepthStencilState : public GpuDepthStencilState {
 public:
  GlDepthStencilState(const DepthStencilDesc& d, uint64_t s) : GpuDepthStencilState(d), serial(s) {}
  const uint64_t serial;
};
class GlRasterizerState : public GpuRasterizerState {
 public:
  GlRasterizerState(const RasterizerDesc& d, uint64_t s) : GpuRasterizerState(d), serial(s) {}
  const uint64_t serial;
};

// Rows of `rows` x `rowBytes` from a source with its own pitch, tightly packed
// (into scratch when the pitch differs).
const uint8_t* PackRows(const SubresourceData& data, uint64_t rowBytes, uint32_t rows,
                        std::vector<uint8_t>* scratch);

// Uploads (or allocates, when allocate is set) one mip of one face; the
// texture must be bound to the scratch unit.
void UploadLevel(const GlTexture& texture, uint32_t face, uint32_t mip, const SubresourceData* data,
                 bool allocate);

// The backend's parts, made by GlGpu when the context opens.
GpuDevice* CreateGlDevice(SharedState state);
GpuContext* CreateGlContext(SharedState state, GpuDevice* device);
