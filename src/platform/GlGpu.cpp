// The OpenGL 3.3 core backend: device objects as GL objects, the immediate
// context's state applied lazily at each draw through GlState's cache, and
// the swap chain as SDL's default framebuffer.
//
// Mapping: constant buffers live in CPU memory and are streamed into a ring
// buffer at draw time (VS b0 -> UBO binding 0, PS b0 -> 1, PS b1 -> 2); texture
// slot tN -> unit N with sampler s0's object; the back buffer and every
// depth-stencil texture are the default framebuffer.
#include "platform/GlGpu.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/GlContextProbe.h"
#include "platform/GlCulling.h"
#include "platform/GlReplay.h"
#include "platform/GlState.h"

namespace {

using SharedState = std::shared_ptr<GlState>;

// Uniform blocks by name -> binding point (VS b0, PS b0, PS b1).
struct BlockBinding {
  const char* name;
  GLuint binding;
};
constexpr BlockBinding kBlockBindings[] = {
    {"ObjectConstants", 0},
    {"SpriteConstants", 0},  // the sprite batch's own VS b0 block
    {"FrameConstants", 1},
    {"TerrainConstants", 2},
};

GLuint UniformBinding(bool pixelStage, uint32_t slot) {
  return pixelStage ? 1 + slot : slot;
}

struct GlFormat {
  GLenum internal = 0, format = 0, type = 0;
  bool compressed = false;
};

GlFormat GlFormatOf(Format format) {
  switch (format) {
    case Format::R8G8B8A8_UNorm: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false};
    case Format::B8G8R8A8_UNorm: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false};
    case Format::R32G32B32A32_Float: return {GL_RGBA32F, GL_RGBA, GL_FLOAT, false};
    case Format::BC1_UNorm: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true};
    case Format::BC2_UNorm: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true};
    case Format::BC3_UNorm: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true};
    default: return {};
  }
}

GLenum GlBlend(Blend blend) {
  switch (blend) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
  }
  return GL_ONE;
}

GLenum GlBlendOp(BlendOp op) {
  switch (op) {
    case BlendOp::Add: return GL_FUNC_ADD;
    case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min: return GL_MIN;
    case BlendOp::Max: return GL_MAX;
  }
  return GL_FUNC_ADD;
}

GLenum GlCompare(ComparisonFunc func) {
  switch (func) {
    case ComparisonFunc::Never: return GL_NEVER;
    case ComparisonFunc::Less: return GL_LESS;
    case ComparisonFunc::Equal: return GL_EQUAL;
    case ComparisonFunc::LessEqual: return GL_LEQUAL;
    case ComparisonFunc::Greater: return GL_GREATER;
    case ComparisonFunc::NotEqual: return GL_NOTEQUAL;
    case ComparisonFunc::GreaterEqual: return GL_GEQUAL;
    case ComparisonFunc::None:
    case ComparisonFunc::Always: return GL_ALWAYS;
  }
  return GL_ALWAYS;
}

GLenum GlStencilOp(StencilOp op) {
  switch (op) {
    case StencilOp::Zero: return GL_ZERO;
    case StencilOp::Replace: return GL_REPLACE;
    default: return GL_KEEP;
  }
}

GLenum GlAddress(AddressMode mode) {
  switch (mode) {
    case AddressMode::Wrap: return GL_REPEAT;
    case AddressMode::Mirror: return GL_MIRRORED_REPEAT;
    case AddressMode::Clamp: return GL_CLAMP_TO_EDGE;
    case AddressMode::Border: return GL_CLAMP_TO_BORDER;
  }
  return GL_REPEAT;
}

// Vertex inputs by semantic (the shaders' layout(location = N)).
int SemanticLocation(const char* semantic) {
  static const char* const kSemantics[] = {"POSITION", "COLOR", "TEXCOORD",
                                           "NORMAL", "TANGENT", "BINORMAL"};
  if (!semantic) return -1;
  for (int i = 0; i < 6; ++i)
    if (std::strcmp(semantic, kSemantics[i]) == 0) return i;
  return -1;
}

uint32_t MipCount(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  for (uint32_t side = std::max(width, height); side > 1; side >>= 1) ++levels;
  return levels;
}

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

// ---- objects ---------------------------------------------------------------

class GlBuffer : public GpuBuffer {
 public:
  GlBuffer(const BufferDesc& d, SharedState s) : GpuBuffer(d), state(std::move(s)), serial(state->NextSerial()) {}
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
  GLuint name = 0;               // 0 for constant and staging buffers
  std::vector<uint8_t> memory;   // constant, staging and mapped contents
  bool dirty = true;             // constant contents not yet in the ring
  uint64_t ringGeneration = 0;
  size_t ringOffset = 0;
  std::vector<VertexArray> vertexArrays;
  // Culling data: the bounds of 72-byte vertex contents, and for very large
  // meshes their positions and indices, cut into chunks at the first draw.
  GlBox bounds;
  std::vector<float> positions;
  std::vector<uint32_t> indices;
  GlIndexChunks chunks;
  uint64_t chunksVertexSerial = 0;
};

// Meshes at least this large are drawn in chunks, only the visible ones.
constexpr size_t kChunkedIndexCount = 3 * 16384;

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
      : GpuVertexShader(std::move(source), std::move(file)), state(std::move(s)), serial(state->NextSerial()) {
    // NOTE: by the shaders' convention, clip x, y and w are p * world * view *
    // projection from the object block; only such shaders let draws be culled.
    const std::string& text = Source();
    gameTransform = text.find("uniform ObjectConstants") != std::string::npos &&
                    text.find("* view * projection") != std::string::npos;
  }
  ~GlVertexShader() override {
    state->ForgetShader(serial);
    glDeleteShader(name);
  }
  SharedState state;
  const uint64_t serial;
  GLuint name = 0;
  bool gameTransform = false;
};

class GlPixelShader : public GpuPixelShader {
 public:
  GlPixelShader(std::string source, std::string file, SharedState s)
      : GpuPixelShader(std::move(source), std::move(file)), state(std::move(s)), serial(state->NextSerial()) {}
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
  bool positionFirst = false;  // three floats at offset 0 feed location 0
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

// ---- shaders ---------------------------------------------------------------

std::string WithClipDefine(const std::string& source, bool zeroToOne) {
  const std::string define =
      std::string("#define CLIP_DEPTH_ZERO_TO_ONE ") + (zeroToOne ? "1" : "0") + "\n";
  const size_t version = source.find("#version");
  if (version == std::string::npos) return define + source;
  const size_t lineEnd = source.find('\n', version);
  if (lineEnd == std::string::npos) return source + "\n" + define;
  return source.substr(0, lineEnd + 1) + define + source.substr(lineEnd + 1);
}

GLuint CompileShader(GLenum stage, const std::string& source, const std::string& file) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(size_t(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
  std::fprintf(stderr, "%s: %s shader failed to compile:\n%s\n", file.c_str(),
               stage == GL_VERTEX_SHADER ? "vertex" : "pixel", log.c_str());
  glDeleteShader(shader);
  return 0;
}

void AssignBlocksAndSamplers(GLuint program) {
  GLint blocks = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
  for (GLint i = 0; i < blocks; ++i) {
    char name[64] = {};
    glGetActiveUniformBlockName(program, GLuint(i), sizeof name, nullptr, name);
    for (const BlockBinding& entry : kBlockBindings)
      if (std::strcmp(name, entry.name) == 0) glUniformBlockBinding(program, GLuint(i), entry.binding);
  }
  for (int unit = 0; unit < GlState::kTextureUnits; ++unit) {
    const std::string sampler = "tex" + std::to_string(unit);
    const GLint location = glGetUniformLocation(program, sampler.c_str());
    if (location >= 0) glUniform1i(location, unit);
  }
}

bool LinkProgram(GlState& state, const GlVertexShader& vs, const GlPixelShader& ps, GlProgram* out) {
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs.name);
  glAttachShader(program, ps.name);
  glLinkProgram(program);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
    std::fprintf(stderr, "%s + %s: shaders failed to link:\n%s\n", vs.Name().c_str(),
                 ps.Name().c_str(), log.c_str());
    glDeleteProgram(program);
    return false;
  }
  state.UseProgram(program);
  AssignBlocksAndSamplers(program);
  out->name = program;
  out->linked = true;
  return true;
}

// ---- texture uploads ---------------------------------------------------------

// Rows of `rows` x `rowBytes` from a source with its own pitch, tightly packed.
const uint8_t* PackRows(const SubresourceData& data, uint64_t rowBytes, uint32_t rows,
                        std::vector<uint8_t>* scratch) {
  const auto* source = static_cast<const uint8_t*>(data.sysMem);
  if (data.sysMemPitch == 0 || data.sysMemPitch == rowBytes) return source;
  scratch->resize(size_t(rowBytes * rows));
  for (uint32_t row = 0; row < rows; ++row)
    std::memcpy(scratch->data() + row * rowBytes, source + size_t(row) * data.sysMemPitch, size_t(rowBytes));
  return scratch->data();
}

// Uploads (or allocates, when data is null) one mip of one face; the texture
// is bound to the scratch unit.
void UploadLevel(const GlTexture& texture, uint32_t face, uint32_t mip, const SubresourceData* data,
                 bool allocate) {
  const Texture2DDesc& desc = texture.Desc();
  const GlFormat gl = GlFormatOf(desc.format);
  const uint32_t w = std::max(1u, desc.width >> mip), h = std::max(1u, desc.height >> mip);
  const uint64_t rowBytes = FormatRowBytes(desc.format, w);
  const uint32_t rows = FormatRowCount(desc.format, h);
  const GLenum target = texture.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
  std::vector<uint8_t> scratch;
  const uint8_t* pixels = data && data->sysMem ? PackRows(*data, rowBytes, rows, &scratch) : nullptr;
  if (gl.compressed) {
    if (!pixels) {
      scratch.assign(size_t(rowBytes * rows), 0);
      pixels = scratch.data();
    }
    const GLsizei bytes = GLsizei(rowBytes * rows);
    if (allocate)
      glCompressedTexImage2D(target, GLint(mip), gl.internal, GLsizei(w), GLsizei(h), 0, bytes, pixels);
    else
      glCompressedTexSubImage2D(target, GLint(mip), 0, 0, GLsizei(w), GLsizei(h), gl.internal, bytes, pixels);
  } else if (allocate) {
    glTexImage2D(target, GLint(mip), GLint(gl.internal), GLsizei(w), GLsizei(h), 0, gl.format, gl.type, pixels);
  } else if (pixels) {
    glTexSubImage2D(target, GLint(mip), 0, 0, GLsizei(w), GLsizei(h), gl.format, gl.type, pixels);
  }
}

// ---- device ------------------------------------------------------------------

class GlDevice : public GpuDevice {
 public:
  GlDevice(SharedState s, const GlInstruments* i) : state(std::move(s)), instruments(i) {}
  SharedState State() const { return state; }

  bool CreateBuffer(const BufferDesc& desc, const SubresourceData* initialData, GpuBuffer** out) override {
    *out = nullptr;
    if (desc.byteWidth == 0) return false;
    auto* buffer = new GlBuffer(desc, state);
    const bool cpuSide = (desc.bindFlags & BindFlag::ConstantBuffer) || desc.usage == Usage::Staging;
    if (cpuSide || desc.usage == Usage::Dynamic) buffer->memory.assign(desc.byteWidth, 0);
    if (cpuSide && initialData && initialData->sysMem)
      std::memcpy(buffer->memory.data(), initialData->sysMem, desc.byteWidth);
    if (!cpuSide && initialData && initialData->sysMem) KeepCullingData(buffer, initialData->sysMem);
    if (!cpuSide) {
      glGenBuffers(1, &buffer->name);
      state->BindCopyWriteBuffer(buffer->name);
      glBufferData(GL_COPY_WRITE_BUFFER, desc.byteWidth,
                   initialData ? initialData->sysMem : nullptr,
                   desc.usage == Usage::Dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    }
    *out = buffer;
    return true;
  }

  bool CreateTexture2D(const Texture2DDesc& requested, const SubresourceData* initialData,
                       GpuTexture2D** out) override {
    *out = nullptr;
    Texture2DDesc desc = requested;
    if (desc.width == 0 || desc.height == 0) return false;
    if (desc.width > uint32_t(state->caps.maxTextureSize) || desc.height > uint32_t(state->caps.maxTextureSize))
      return false;
    if (desc.mipLevels == 0) desc.mipLevels = MipCount(desc.width, desc.height);
    if (desc.mipLevels > MipCount(desc.width, desc.height)) return false;
    const bool cube = desc.miscFlags & MiscFlag::TextureCube;
    if (cube ? (desc.arraySize != 6 || desc.width != desc.height) : desc.arraySize != 1) return false;

    // NOTE: a depth-stencil texture stands for the default framebuffer's depth
    // buffer (created with the window at its size); it has no GL object.
    if (desc.bindFlags & BindFlag::DepthStencil) {
      auto* texture = new GlTexture(desc, state);
      texture->defaultDepth = true;
      *out = texture;
      return true;
    }
    if (!SupportsFormat(desc.format) || desc.format == Format::D24_UNorm_S8_UInt) return false;
    if (desc.usage == Usage::Staging) return CreateStaging(desc, initialData, out);

    auto* texture = new GlTexture(desc, state);
    texture->target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glGenTextures(1, &texture->name);
    state->BindTexture(GlState::kScratchUnit, texture->target, texture->name);
    glTexParameteri(texture->target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(texture->target, GL_TEXTURE_MAX_LEVEL, GLint(desc.mipLevels - 1));
    for (uint32_t face = 0; face < desc.arraySize; ++face)
      for (uint32_t mip = 0; mip < desc.mipLevels; ++mip)
        UploadLevel(*texture, face, mip, initialData ? &initialData[face * desc.mipLevels + mip] : nullptr, true);
    *out = texture;
    return true;
  }

  bool CreateShaderResourceView(GpuTexture2D* texture, GpuShaderResourceView** out) override {
    *out = nullptr;
    auto* gl = static_cast<GlTexture*>(texture);
    if (!gl || !gl->name) return false;
    *out = new GpuShaderResourceView(texture);
    return true;
  }

  bool CreateRenderTargetView(GpuTexture2D* texture, GpuRenderTargetView** out) override {
    *out = nullptr;
    auto* gl = static_cast<GlTexture*>(texture);
    if (!gl || !gl->backBuffer) return false;  // only the back buffer is rendered to
    *out = new GpuRenderTargetView(texture);
    return true;
  }

  bool CreateDepthStencilView(GpuTexture2D* texture, GpuDepthStencilView** out) override {
    *out = nullptr;
    auto* gl = static_cast<GlTexture*>(texture);
    if (!gl || !gl->defaultDepth) return false;
    *out = new GpuDepthStencilView(texture);
    return true;
  }

  bool CreateVertexShader(const void* bytes, size_t size, const std::string& name,
                          GpuVertexShader** out) override {
    *out = nullptr;
    if (!bytes || size == 0) return false;
    std::string source(static_cast<const char*>(bytes), size);
    const GLuint shader = CompileShader(GL_VERTEX_SHADER, WithClipDefine(source, state->caps.clipControl), name);
    if (!shader) return false;
    auto* created = new GlVertexShader(std::move(source), name, state);
    created->name = shader;
    *out = created;
    return true;
  }

  bool CreatePixelShader(const void* bytes, size_t size, const std::string& name,
                         GpuPixelShader** out) override {
    *out = nullptr;
    if (!bytes || size == 0) return false;
    std::string source(static_cast<const char*>(bytes), size);
    const GLuint shader = CompileShader(GL_FRAGMENT_SHADER, WithClipDefine(source, state->caps.clipControl), name);
    if (!shader) return false;
    auto* created = new GlPixelShader(std::move(source), name, state);
    created->name = shader;
    *out = created;
    return true;
  }

  bool CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void*, size_t,
                         GpuInputLayout** out) override {
    *out = nullptr;
    auto layout = std::make_unique<GlInputLayout>(state->NextSerial());
    for (uint32_t i = 0; i < count; ++i) {
      const int location = SemanticLocation(elements[i].semanticName);
      if (location < 0 || elements[i].inputSlot != 0) return false;
      GlAttribute attribute{GLuint(location + int(elements[i].semanticIndex)), 0, GL_FLOAT, GL_FALSE, false,
                            elements[i].alignedByteOffset};
      switch (elements[i].format) {
        case Format::R32G32B32A32_Float: attribute.components = 4; break;
        case Format::R32G32B32_Float: attribute.components = 3; break;
        case Format::R32G32_Float: attribute.components = 2; break;
        case Format::R8G8B8A8_UNorm:
          attribute = {attribute.location, 4, GL_UNSIGNED_BYTE, GL_TRUE, false, attribute.offset};
          break;
        case Format::R32_UInt:
          attribute = {attribute.location, 1, GL_UNSIGNED_INT, GL_FALSE, true, attribute.offset};
          break;
        default: return false;
      }
      layout->attributes.push_back(attribute);
      if (attribute.location == 0 && attribute.offset == 0 && attribute.components == 3 && attribute.type == GL_FLOAT)
        layout->positionFirst = true;
    }
    *out = layout.release();
    return true;
  }

  bool CreateBlendState(const BlendDesc& desc, GpuBlendState** out) override {
    *out = new GlBlendState(desc, state->NextSerial());
    return true;
  }

  bool CreateSamplerState(const SamplerDesc& desc, GpuSamplerState** out) override {
    auto* sampler = new GlSamplerState(desc, state);
    glGenSamplers(1, &sampler->name);
    const GLuint s = sampler->name;
    const bool linear = desc.filter == Filter::MinMagMipLinear;
    // NOTE: with maxLOD 0 the clamped level of detail never exceeds 0, so every
    // fetch takes the magnification filter on mip 0; saying so directly
    // spares the driver the per-pixel level-of-detail work.
    const bool baseLevelOnly = desc.maxLOD <= 0 && instruments->sampleBaseLevelDirectly;
    const GLint magnify = linear ? GL_LINEAR : GL_NEAREST;
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER,
                        baseLevelOnly ? magnify : linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(GlAddress(desc.addressU)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(GlAddress(desc.addressV)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GLint(GlAddress(desc.addressW)));
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, desc.mipLODBias);
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, desc.minLOD);
    // NOTE: maxLOD 0 is kept: only mip 0 is ever sampled, as the game asks.
    glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, desc.maxLOD);
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, desc.borderColor);
    *out = sampler;
    return true;
  }

  bool CreateDepthStencilState(const DepthStencilDesc& desc, GpuDepthStencilState** out) override {
    *out = new GlDepthStencilState(desc, state->NextSerial());
    return true;
  }

  bool CreateRasterizerState(const RasterizerDesc& desc, GpuRasterizerState** out) override {
    *out = new GlRasterizerState(desc, state->NextSerial());
    return true;
  }

  uint32_t CheckMultisampleQualityLevels(Format format, uint32_t sampleCount) override {
    if (!SupportsFormat(format) || IsBlockCompressed(format) || sampleCount == 0) return 0;
    return sampleCount <= uint32_t(std::max(state->caps.maxSamples, 1)) ? 1 : 0;
  }

  bool SupportsFormat(Format format) override {
    if (IsBlockCompressed(format)) return state->caps.compressedSampling;
    return format == Format::D24_UNorm_S8_UInt || GlFormatOf(format).internal != 0;
  }

 private:
  static void KeepCullingData(GlBuffer* buffer, const void* data) {
    const BufferDesc& desc = buffer->GetDesc();
    if ((desc.bindFlags & BindFlag::VertexBuffer) && desc.byteWidth % kGameVertexStride == 0) {
      buffer->bounds = BoxOfGameVertices(data, desc.byteWidth);
      const size_t vertices = desc.byteWidth / kGameVertexStride;
      if (buffer->bounds.valid && vertices * 2 >= kChunkedIndexCount / 3) {
        buffer->positions.resize(vertices * 3);
        for (size_t i = 0; i < vertices; ++i)
          std::memcpy(&buffer->positions[i * 3], static_cast<const uint8_t*>(data) + i * kGameVertexStride,
                      3 * sizeof(float));
      }
    }
    if ((desc.bindFlags & BindFlag::IndexBuffer) && desc.byteWidth / 4 >= kChunkedIndexCount) {
      buffer->indices.resize(desc.byteWidth / 4);
      std::memcpy(buffer->indices.data(), data, buffer->indices.size() * 4);
    }
  }

  bool CreateStaging(const Texture2DDesc& desc, const SubresourceData* initialData, GpuTexture2D** out) {
    auto* texture = new GlTexture(desc, state);
    texture->target = 0;
    for (uint32_t face = 0; face < desc.arraySize; ++face) {
      for (uint32_t mip = 0; mip < desc.mipLevels; ++mip) {
        const uint32_t w = std::max(1u, desc.width >> mip), h = std::max(1u, desc.height >> mip);
        const uint64_t rowBytes = FormatRowBytes(desc.format, w);
        const uint32_t rows = FormatRowCount(desc.format, h);
        std::vector<uint8_t> bytes(size_t(rowBytes * rows), 0);
        const SubresourceData* data = initialData ? &initialData[face * desc.mipLevels + mip] : nullptr;
        if (data && data->sysMem) {
          std::vector<uint8_t> scratch;
          std::memcpy(bytes.data(), PackRows(*data, rowBytes, rows, &scratch), bytes.size());
        }
        texture->staging.push_back(std::move(bytes));
      }
    }
    *out = texture;
    return true;
  }

  SharedState state;
  const GlInstruments* instruments;
};

// ---- context -------------------------------------------------------------------

class GlImmediateContext : public GpuContext {
 public:
  GlImmediateContext(SharedState s, GlDevice* d, GlInstruments* i) : state(std::move(s)), device(d), instruments(i) {
    device->AddRef();
    ApplyDefaults();
  }
  ~GlImmediateContext() override {
    ClearState();
    device->Release();
  }

  GpuDevice* GetDevice() override { return device; }
  Viewport GetViewport() override { return viewportCount ? viewport : Viewport{}; }

  void IASetInputLayout(GpuInputLayout* layout) override { inputLayout.Set(static_cast<GlInputLayout*>(layout)); }
  void IASetPrimitiveTopology(PrimitiveTopology t) override { topology = t; }
  void IASetVertexBuffers(uint32_t slot, GpuBuffer* buffer, uint32_t stride, uint32_t offset) override {
    if (slot != 0) return;
    vertexBuffer.Set(static_cast<GlBuffer*>(buffer));
    vertexStride = stride;
    vertexOffset = offset;
  }
  void IASetIndexBuffer(GpuBuffer* buffer, Format format, uint32_t offset) override {
    indexBuffer.Set(static_cast<GlBuffer*>(buffer));
    indexFormat = format;
    indexOffset = offset;
  }
  void VSSetShader(GpuVertexShader* shader) override { vertexShader.Set(static_cast<GlVertexShader*>(shader)); }
  void PSSetShader(GpuPixelShader* shader) override { pixelShader.Set(static_cast<GlPixelShader*>(shader)); }
  void VSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) override {
    SetConstantBuffers(false, slot, count, buffers);
  }
  void PSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) override {
    SetConstantBuffers(true, slot, count, buffers);
  }
  void PSSetShaderResources(uint32_t slot, uint32_t count, GpuShaderResourceView* const* views) override {
    for (uint32_t i = 0; i < count && slot + i < GlState::kTextureUnits; ++i)
      textures[slot + i].Set(views ? views[i] : nullptr);
  }
  void PSSetSamplers(uint32_t slot, uint32_t count, GpuSamplerState* const* states) override {
    for (uint32_t i = 0; i < count && slot + i < GlState::kTextureUnits; ++i)
      samplers[slot + i].Set(states ? static_cast<GlSamplerState*>(states[i]) : nullptr);
  }
  void OMSetRenderTargets(uint32_t count, GpuRenderTargetView* const* views, GpuDepthStencilView* depth) override {
    renderTarget.Set(count && views ? views[0] : nullptr);
    depthTarget.Set(depth);
  }
  void OMSetBlendState(GpuBlendState* blend, const float*, uint32_t) override {
    blendState.Set(static_cast<GlBlendState*>(blend));
  }
  void OMSetDepthStencilState(GpuDepthStencilState* depthStencil, uint32_t ref) override {
    depthStencilState.Set(static_cast<GlDepthStencilState*>(depthStencil));
    stencilRef = ref;
  }
  void RSSetState(GpuRasterizerState* rasterizer) override {
    rasterizerState.Set(static_cast<GlRasterizerState*>(rasterizer));
  }
  void RSSetViewports(uint32_t count, const Viewport* viewports) override {
    viewportCount = count;
    if (count) viewport = viewports[0];
    viewportDirty = true;
  }

  void UpdateSubresource(GpuResource* resource, uint32_t subresource, const Box*, const void* data,
                         uint32_t rowPitch, uint32_t) override {
    if (!resource || !data) return;
    if (resource->GetKind() == GpuResource::Kind::Buffer) {
      if (static_cast<GlBuffer*>(resource)->IsConstant()) ++instruments->counts.constantUploads;
      UpdateBuffer(static_cast<GlBuffer*>(resource), data);
    } else {
      UpdateTexture(static_cast<GlTexture*>(resource), subresource, data, rowPitch);
    }
  }

  void CopyResource(GpuResource* destination, GpuResource* source) override {
    if (!destination || !source || destination->GetKind() != GpuResource::Kind::Texture2D ||
        source->GetKind() != GpuResource::Kind::Texture2D)
      return;
    auto* to = static_cast<GlTexture*>(destination);
    auto* from = static_cast<GlTexture*>(source);
    const Texture2DDesc &a = to->Desc(), &b = from->Desc();
    if (a.width != b.width || a.height != b.height || a.format != b.format) return;
    if (to->staging.empty()) return;  // only read-back copies are needed
    if (from->backBuffer)
      ReadBackBuffer(to);
    else if (from->name && a.mipLevels == b.mipLevels && a.arraySize == b.arraySize)
      ReadTexture(from, to);
  }

  bool Map(GpuResource* resource, uint32_t subresource, MapType, MappedSubresource* out) override {
    *out = MappedSubresource{};
    if (!resource) return false;
    if (resource->GetKind() == GpuResource::Kind::Buffer) {
      auto* buffer = static_cast<GlBuffer*>(resource);
      if (buffer->memory.empty()) return false;
      out->data = buffer->memory.data();
      out->rowPitch = out->depthPitch = uint32_t(buffer->memory.size());
      return true;
    }
    auto* texture = static_cast<GlTexture*>(resource);
    if (subresource >= texture->staging.size()) return false;
    const Texture2DDesc& desc = texture->Desc();
    const uint32_t mip = subresource % desc.mipLevels;
    out->data = texture->staging[subresource].data();
    out->rowPitch = uint32_t(FormatRowBytes(desc.format, std::max(1u, desc.width >> mip)));
    out->depthPitch = uint32_t(texture->staging[subresource].size());
    return true;
  }

  void Unmap(GpuResource* resource, uint32_t) override {
    if (!resource || resource->GetKind() != GpuResource::Kind::Buffer) return;
    auto* buffer = static_cast<GlBuffer*>(resource);
    if (buffer->IsConstant()) {
      buffer->dirty = true;
    } else if (buffer->name) {
      instruments->RecordStreamed(buffer->name, buffer->memory.data(), buffer->memory.size());
      // NOTE: a whole-buffer glBufferData orphans the old storage, so a draw
      // still reading last frame's sprites never stalls this upload.
      state->BindCopyWriteBuffer(buffer->name);
      glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(buffer->memory.size()), buffer->memory.data(), GL_STREAM_DRAW);
    }
  }

  void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override {
    if (!indexBuffer.Get() || !indexBuffer.Get()->name) return;
    ++instruments->counts.draws;
    const bool recording = instruments->IsRecording();
    const bool cullable = instruments->culling && Cullable();
    if (cullable && !recording && OutsideView()) {
      ++instruments->counts.culledDraws;
      return;
    }
    if (!PrepareDraw(true)) return;
    const bool wide = indexFormat == Format::R32_UInt;
    const uintptr_t offset = indexOffset + uintptr_t(startIndex) * (wide ? 4 : 2);
    const GLenum type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    if (recording) Record(type, offset, baseVertex, GLsizei(indexCount));
    if (cullable && recording && OutsideView()) {
      ++instruments->counts.culledDraws;
      return;
    }
    if (cullable && wide && DrawVisibleChunks(indexCount, startIndex, baseVertex)) return;
    ++instruments->counts.driverDraws;
    instruments->counts.triangles += indexCount / 3;
    glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(indexCount), type, reinterpret_cast<const void*>(offset),
                             baseVertex);
  }

  void Draw(uint32_t vertexCount, uint32_t startVertex) override {
    ++instruments->counts.draws;
    if (!PrepareDraw(false)) return;
    if (instruments->IsRecording()) Record(0, 0, GLint(startVertex), GLsizei(vertexCount));
    ++instruments->counts.driverDraws;
    instruments->counts.triangles += vertexCount / 3;
    glDrawArrays(GL_TRIANGLES, GLint(startVertex), GLsizei(vertexCount));
  }

  void ClearRenderTargetView(GpuRenderTargetView* view, const float color[4]) override {
    if (!view) return;
    // NOTE: glClear obeys the colour write mask and the scissor test, a
    // render-target clear obeys neither.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(color[0], color[1], color[2], color[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    instruments->BeginFrame(color);
    appliedBlend = appliedRasterizer = ~0ull;
  }

  void ClearDepthStencilView(GpuDepthStencilView* view, uint32_t flags, float depth, uint8_t stencil) override {
    if (!view) return;
    glDisable(GL_SCISSOR_TEST);
    GLbitfield mask = 0;
    if (flags & ClearFlag::Depth) {
      glDepthMask(GL_TRUE);
      glClearDepth(depth);
      instruments->NoteClearDepth(depth);
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & ClearFlag::Stencil) {
      glStencilMask(0xFF);
      glClearStencil(stencil);
      mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
    appliedDepthStencil = appliedRasterizer = ~0ull;
  }

  void ClearState() override {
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

 private:
  // ---- culling ----

  // Whether this draw's bounds and transform are known: game vertices and a
  // vertex shader of the game's transform with the object block bound.
  bool Cullable() const {
    const GlBuffer* vb = vertexBuffer.Get();
    const GlInputLayout* layout = inputLayout.Get();
    const GlVertexShader* vs = vertexShader.Get();
    const GlBuffer* objectBlock = constantBuffers[0].Get();
    return vb && vb->bounds.valid && layout && layout->positionFirst && vertexStride == kGameVertexStride &&
           vertexOffset == 0 && vs && vs->gameTransform && objectBlock &&
           objectBlock->memory.size() >= kObjectConstantBytes;
  }

  GlClipTransform ClipTransform() const {
    return ClipTransformOfObjectConstants(constantBuffers[0].Get()->memory.data());
  }

  bool OutsideView() const { return BoxOutsideView(vertexBuffer.Get()->bounds, ClipTransform()); }

  // A very large mesh is drawn as its visible runs of triangles, in order, in
  // one multi-draw. False when the draw is not chunked.
  bool DrawVisibleChunks(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
    GlBuffer* ib = indexBuffer.Get();
    GlBuffer* vb = vertexBuffer.Get();
    if (indexCount < kChunkedIndexCount || vb->positions.empty() || ib->indices.empty() || indexOffset != 0 ||
        uint64_t(startIndex) + indexCount > ib->indices.size())
      return false;
    GlIndexChunks& chunks = ib->chunks;
    if (!chunks.Built() || ib->chunksVertexSerial != vb->serial || chunks.startIndex != startIndex ||
        chunks.indexCount != indexCount || chunks.baseVertex != baseVertex) {
      chunks.Build(ib->indices.data(), startIndex, indexCount, baseVertex, vb->positions.data(),
                   vb->positions.size() / 3);
      ib->chunksVertexSerial = vb->serial;
      // Room for every run once, so that the frame loop does not allocate.
      const size_t most = chunks.MostRuns();
      runFirsts.reserve(most);
      runCounts.reserve(most);
      runOffsets.reserve(most);
      runSizes.reserve(most);
      runBases.reserve(most);
    }
    chunks.VisibleRuns(ClipTransform(), &runFirsts, &runCounts);
    runOffsets.clear();
    runSizes.clear();
    for (size_t i = 0; i < runFirsts.size(); ++i) {
      runOffsets.push_back(reinterpret_cast<const void*>(uintptr_t(runFirsts[i]) * 4));
      runSizes.push_back(GLsizei(runCounts[i]));
      instruments->counts.triangles += runCounts[i] / 3;
    }
    runBases.assign(runOffsets.size(), baseVertex);
    if (runOffsets.empty()) {
      ++instruments->counts.culledDraws;
      return true;
    }
    ++instruments->counts.driverDraws;
    glMultiDrawElementsBaseVertex(GL_TRIANGLES, runSizes.data(), GL_UNSIGNED_INT, runOffsets.data(),
                                  GLsizei(runOffsets.size()), runBases.data());
    return true;
  }

  // ---- recording ----

  GlPipelineRecord PipelineRecord() const {
    GlPipelineRecord p;
    RenderTargetBlendDesc blend;
    blend.renderTargetWriteMask = 0xF;
    if (blendState.Get()) blend = blendState.Get()->Desc().renderTarget[0];
    p.blend = blend.blendEnable;
    p.srcColor = GlBlend(blend.srcBlend);
    p.dstColor = GlBlend(blend.destBlend);
    p.srcAlpha = GlBlend(blend.srcBlendAlpha);
    p.dstAlpha = GlBlend(blend.destBlendAlpha);
    p.colorOp = GlBlendOp(blend.blendOp);
    p.alphaOp = GlBlendOp(blend.blendOpAlpha);
    p.colorMask = blend.renderTargetWriteMask;
    DepthStencilDesc depth;
    if (depthStencilState.Get()) {
      depth = depthStencilState.Get()->Desc();
    } else {
      depth.depthEnable = true;
      depth.depthWriteMask = DepthWriteMask::All;
    }
    p.depthTest = depth.depthEnable;
    p.depthWrite = depth.depthWriteMask == DepthWriteMask::All;
    p.depthFunc = GlCompare(depth.depthFunc);
    const RasterizerDesc raster = rasterizerState.Get() ? rasterizerState.Get()->Desc() : RasterizerDesc{};
    p.cull = raster.cullMode != CullMode::None;
    p.cullFace = raster.cullMode == CullMode::Front ? GL_FRONT : GL_BACK;
    p.frontFace = raster.frontCounterClockwise ? GL_CCW : GL_CW;
    p.depthClamp = !raster.depthClipEnable;
    return p;
  }

  // What PrepareDraw has just bound, for the replay.
  void Record(GLenum indexType, uintptr_t indexOffsetBytes, GLint baseVertex, GLsizei count) {
    if (instruments->Recording().draws.empty()) ++recordSerial;  // a new recording
    GlDrawRecord draw;
    draw.program = state->Program(vertexShader.Get()->serial, pixelShader.Get()->serial).name;
    GlBuffer* vb = vertexBuffer.Get();
    const GlInputLayout* layout = inputLayout.Get();
    draw.vertexArray = state->emptyVertexArray;
    if (vb && vb->name && layout)
      for (const GlBuffer::VertexArray& entry : vb->vertexArrays)
        if (entry.layoutSerial == layout->serial && entry.stride == vertexStride && entry.offset == vertexOffset)
          draw.vertexArray = entry.name;
    if (indexType) {
      draw.elementBuffer = indexBuffer.Get()->name;
      draw.indexType = indexType;
      draw.indexOffset = indexOffsetBytes;
    }
    draw.baseVertex = baseVertex;
    draw.count = count;
    for (int unit = 0; unit < GlDrawRecord::kUnits; ++unit) {
      GpuShaderResourceView* view = textures[unit].Get();
      auto* texture = view ? static_cast<GlTexture*>(view->GetTexture()) : nullptr;
      if (!texture || !texture->name) continue;
      draw.textureTargets[unit] = texture->target;
      draw.textures[unit] = texture->name;
      draw.samplers[unit] = samplers[0].Get() ? samplers[0].Get()->name : 0;
    }
    // A block not rewritten since the previous draw keeps its recorded bytes.
    for (int binding = 0; binding < GlDrawRecord::kBindings; ++binding) {
      GlBuffer* buffer = constantBuffers[binding].Get();
      if (!buffer || buffer->memory.empty()) continue;
      RecordedBlock& last = recordedBlocks[binding];
      if (last.buffer != buffer || last.ringOffset != buffer->ringOffset ||
          last.ringGeneration != buffer->ringGeneration || last.recordSerial != recordSerial)
        last = {buffer, buffer->ringOffset, buffer->ringGeneration, recordSerial,
                instruments->RecordConstants(buffer->memory.data(), buffer->memory.size(),
                                             size_t(state->caps.uniformAlignment))};
      draw.constantOffset[binding] = last.offset;
      draw.constantSize[binding] = GLsizeiptr(buffer->memory.size());
    }
    instruments->FinishDrawRecord(draw, PipelineRecord(), vb ? vb->name : 0);
  }

  void SetConstantBuffers(bool pixelStage, uint32_t slot, uint32_t count, GpuBuffer* const* buffers) {
    for (uint32_t i = 0; i < count; ++i) {
      const GLuint binding = UniformBinding(pixelStage, slot + i);
      if (binding >= GlState::kUniformBindings || (!pixelStage && binding != 0)) continue;
      constantBuffers[binding].Set(buffers ? static_cast<GlBuffer*>(buffers[i]) : nullptr);
    }
  }

  void UpdateBuffer(GlBuffer* buffer, const void* data) {
    if (!buffer->memory.empty()) {
      std::memcpy(buffer->memory.data(), data, buffer->memory.size());
      buffer->dirty = true;
      if (buffer->IsConstant() || !buffer->name) return;
    }
    state->BindCopyWriteBuffer(buffer->name);
    glBufferSubData(GL_COPY_WRITE_BUFFER, 0, buffer->GetDesc().byteWidth, data);
  }

  void UpdateTexture(GlTexture* texture, uint32_t subresource, const void* data, uint32_t rowPitch) {
    const Texture2DDesc& desc = texture->Desc();
    if (subresource >= desc.mipLevels * desc.arraySize) return;
    const SubresourceData source{data, rowPitch, 0};
    if (!texture->staging.empty()) {
      const uint32_t mip = subresource % desc.mipLevels;
      const uint64_t rowBytes = FormatRowBytes(desc.format, std::max(1u, desc.width >> mip));
      const uint32_t rows = FormatRowCount(desc.format, std::max(1u, desc.height >> mip));
      std::vector<uint8_t> scratch;
      std::memcpy(texture->staging[subresource].data(), PackRows(source, rowBytes, rows, &scratch),
                  size_t(rowBytes * rows));
      return;
    }
    if (!texture->name) return;
    state->BindTexture(GlState::kScratchUnit, texture->target, texture->name);
    UploadLevel(*texture, subresource / desc.mipLevels, subresource % desc.mipLevels, &source, false);
  }

  // The default framebuffer's rows come bottom first; the copy is top first.
  void ReadBackBuffer(GlTexture* to) {
    const Texture2DDesc& desc = to->Desc();
    std::vector<uint8_t>& pixels = to->staging[0];
    const size_t rowBytes = size_t(desc.width) * 4;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, GLsizei(desc.width), GLsizei(desc.height), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t y = 0; y < desc.height / 2; ++y) {
      uint8_t* top = pixels.data() + y * rowBytes;
      uint8_t* bottom = pixels.data() + (desc.height - 1 - y) * rowBytes;
      std::memcpy(row.data(), top, rowBytes);
      std::memcpy(top, bottom, rowBytes);
      std::memcpy(bottom, row.data(), rowBytes);
    }
  }

  void ReadTexture(GlTexture* from, GlTexture* to) {
    const Texture2DDesc& desc = from->Desc();
    const GlFormat gl = GlFormatOf(desc.format);
    state->BindTexture(GlState::kScratchUnit, from->target, from->name);
    for (uint32_t face = 0; face < desc.arraySize; ++face) {
      const GLenum target = from->target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
      for (uint32_t mip = 0; mip < desc.mipLevels; ++mip) {
        void* bytes = to->staging[face * desc.mipLevels + mip].data();
        if (gl.compressed)
          glGetCompressedTexImage(target, GLint(mip), bytes);
        else
          glGetTexImage(target, GLint(mip), gl.format, gl.type, bytes);
      }
    }
  }

  // ---- draw-time state ----

  bool PrepareDraw(bool indexed) {
    GlVertexShader* vs = vertexShader.Get();
    GlPixelShader* ps = pixelShader.Get();
    if (!vs || !ps || topology != PrimitiveTopology::TriangleList) return false;
    GlProgram& program = state->Program(vs->serial, ps->serial);
    if (!program.tried) {
      program.tried = true;
      LinkProgram(*state, *vs, *ps, &program);
    }
    if (!program.linked) return false;
    state->UseProgram(program.name);
    ApplyBlend();
    ApplyDepthStencil();
    ApplyRasterizer();
    ApplyViewport();
    BindVertexArray(indexed);
    BindTextures();
    BindConstantBuffers();
    return true;
  }

  void ApplyBlend() {
    GlBlendState* blend = blendState.Get();
    const uint64_t serial = blend ? blend->serial : 0;
    if (serial == appliedBlend) return;
    appliedBlend = serial;
    RenderTargetBlendDesc target;
    target.renderTargetWriteMask = 0xF;  // no state: write everything, no blending
    if (blend) target = blend->Desc().renderTarget[0];
    if (target.blendEnable) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GlBlend(target.srcBlend), GlBlend(target.destBlend), GlBlend(target.srcBlendAlpha),
                          GlBlend(target.destBlendAlpha));
      glBlendEquationSeparate(GlBlendOp(target.blendOp), GlBlendOp(target.blendOpAlpha));
    } else {
      glDisable(GL_BLEND);
    }
    const uint8_t mask = target.renderTargetWriteMask;
    glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
  }

  void ApplyDepthStencil() {
    GlDepthStencilState* depthStencil = depthStencilState.Get();
    const uint64_t serial = depthStencil ? depthStencil->serial : 0;
    if (serial == appliedDepthStencil && stencilRef == appliedStencilRef) return;
    appliedDepthStencil = serial;
    appliedStencilRef = stencilRef;
    DepthStencilDesc desc;
    if (depthStencil) {
      desc = depthStencil->Desc();
    } else {  // no state: depth test LESS with writes, no stencil
      desc.depthEnable = true;
      desc.depthWriteMask = DepthWriteMask::All;
    }
    if (desc.depthEnable) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
    glDepthFunc(GlCompare(desc.depthFunc));
    glDepthMask(desc.depthWriteMask == DepthWriteMask::All ? GL_TRUE : GL_FALSE);
    if (desc.stencilEnable) glEnable(GL_STENCIL_TEST); else glDisable(GL_STENCIL_TEST);
    glStencilMask(desc.stencilWriteMask);
    const DepthStencilOpDesc* faces[2] = {&desc.frontFace, &desc.backFace};
    const GLenum glFaces[2] = {GL_FRONT, GL_BACK};
    for (int i = 0; i < 2; ++i) {
      glStencilFuncSeparate(glFaces[i], GlCompare(faces[i]->stencilFunc), GLint(stencilRef), desc.stencilReadMask);
      glStencilOpSeparate(glFaces[i], GlStencilOp(faces[i]->stencilFailOp), GlStencilOp(faces[i]->stencilDepthFailOp),
                          GlStencilOp(faces[i]->stencilPassOp));
    }
  }

  void ApplyRasterizer() {
    GlRasterizerState* rasterizer = rasterizerState.Get();
    const uint64_t serial = rasterizer ? rasterizer->serial : 0;
    if (serial == appliedRasterizer) return;
    appliedRasterizer = serial;
    const RasterizerDesc desc = rasterizer ? rasterizer->Desc() : RasterizerDesc{};
    if (desc.cullMode == CullMode::None) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glCullFace(desc.cullMode == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    glFrontFace(desc.frontCounterClockwise ? GL_CCW : GL_CW);
    glPolygonMode(GL_FRONT_AND_BACK, desc.fillMode == FillMode::Wireframe ? GL_LINE : GL_FILL);
    // NOTE: no depth clipping means clamping fragments to the depth range.
    if (desc.depthClipEnable) glDisable(GL_DEPTH_CLAMP); else glEnable(GL_DEPTH_CLAMP);
    if (desc.scissorEnable) glEnable(GL_SCISSOR_TEST); else glDisable(GL_SCISSOR_TEST);
    if (desc.depthBias != 0 || desc.slopeScaledDepthBias != 0) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(desc.slopeScaledDepthBias, float(desc.depthBias));
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
  }

  // NOTE: viewports count from the top-left, GL's from the bottom-left.
  void ApplyViewport() {
    if (!viewportDirty && appliedViewportHeight == state->backBufferHeight) return;
    viewportDirty = false;
    appliedViewportHeight = state->backBufferHeight;
    const float y = float(state->backBufferHeight) - viewport.topLeftY - viewport.height;
    glViewport(GLint(viewport.topLeftX), GLint(y), GLsizei(viewport.width), GLsizei(viewport.height));
    glDepthRange(viewport.minDepth, viewport.maxDepth);
  }

  void BindVertexArray(bool indexed) {
    GlBuffer* vb = vertexBuffer.Get();
    GlInputLayout* layout = inputLayout.Get();
    if (!vb || !vb->name || !layout) {
      state->BindVertexArray(state->emptyVertexArray);
      return;
    }
    GlBuffer::VertexArray* vao = nullptr;
    for (GlBuffer::VertexArray& entry : vb->vertexArrays)
      if (entry.layoutSerial == layout->serial && entry.stride == vertexStride && entry.offset == vertexOffset)
        vao = &entry;
    if (!vao) vao = MakeVertexArray(vb, layout);
    state->BindVertexArray(vao->name);
    GlBuffer* ib = indexBuffer.Get();
    if (indexed && ib && vao->indexSerial != ib->serial) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->name);
      vao->indexSerial = ib->serial;
    }
  }

  GlBuffer::VertexArray* MakeVertexArray(GlBuffer* vb, const GlInputLayout* layout) {
    GlBuffer::VertexArray entry{layout->serial, vertexStride, vertexOffset, 0, 0};
    glGenVertexArrays(1, &entry.name);
    state->BindVertexArray(entry.name);
    state->BindArrayBuffer(vb->name);
    for (const GlAttribute& a : layout->attributes) {
      const auto* pointer = reinterpret_cast<const void*>(uintptr_t(vertexOffset + a.offset));
      glEnableVertexAttribArray(a.location);
      if (a.integer)
        glVertexAttribIPointer(a.location, a.components, a.type, GLsizei(vertexStride), pointer);
      else
        glVertexAttribPointer(a.location, a.components, a.type, a.normalized, GLsizei(vertexStride), pointer);
    }
    vb->vertexArrays.push_back(entry);
    return &vb->vertexArrays.back();
  }

  void BindTextures() {
    GlSamplerState* sampler = samplers[0].Get();
    for (GLuint unit = 0; unit < GlState::kTextureUnits; ++unit) {
      GpuShaderResourceView* view = textures[unit].Get();
      auto* texture = view ? static_cast<GlTexture*>(view->GetTexture()) : nullptr;
      if (texture && texture->name) {
        state->BindTexture(unit, texture->target, texture->name);
        state->BindSampler(unit, sampler ? sampler->name : 0);
      } else {
        state->BindTexture(unit, 0, 0);
      }
    }
  }

  void BindConstantBuffers() {
    GlState::RingWrite writes[GlState::kUniformBindings];
    GlBuffer* written[GlState::kUniformBindings];
    size_t count = 0;
    for (auto& held : constantBuffers) {
      GlBuffer* buffer = held.Get();
      if (!buffer || buffer->memory.empty()) continue;
      if (!buffer->dirty && buffer->ringGeneration == state->RingGeneration()) continue;
      if (std::find(written, written + count, buffer) != written + count) continue;
      writes[count] = {buffer->memory.data(), buffer->memory.size(), 0};
      written[count++] = buffer;
    }
    state->WriteRing(writes, count);
    for (size_t i = 0; i < count; ++i) {
      written[i]->dirty = false;
      written[i]->ringOffset = writes[i].offset;
      written[i]->ringGeneration = state->RingGeneration();
    }
    for (GLuint binding = 0; binding < GlState::kUniformBindings; ++binding) {
      GlBuffer* buffer = constantBuffers[binding].Get();
      if (buffer && !buffer->memory.empty())
        state->BindUniformRange(binding, state->RingBuffer(), GLintptr(buffer->ringOffset),
                                GLsizeiptr(buffer->memory.size()));
    }
  }

  void ApplyDefaults() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    if (state->caps.clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  }

  SharedState state;
  GlDevice* device;
  Held<GlInputLayout> inputLayout;
  PrimitiveTopology topology = PrimitiveTopology::Undefined;
  Held<GlBuffer> vertexBuffer;
  uint32_t vertexStride = 0, vertexOffset = 0;
  Held<GlBuffer> indexBuffer;
  Format indexFormat = Format::Unknown;
  uint32_t indexOffset = 0;
  Held<GlVertexShader> vertexShader;
  Held<GlPixelShader> pixelShader;
  Held<GlBuffer> constantBuffers[GlState::kUniformBindings];
  Held<GpuShaderResourceView> textures[GlState::kTextureUnits];
  Held<GlSamplerState> samplers[GlState::kTextureUnits];
  Held<GpuRenderTargetView> renderTarget;
  Held<GpuDepthStencilView> depthTarget;
  Held<GlBlendState> blendState;
  Held<GlDepthStencilState> depthStencilState;
  Held<GlRasterizerState> rasterizerState;
  uint32_t stencilRef = 0;
  uint32_t viewportCount = 0;
  Viewport viewport;
  bool viewportDirty = true;
  uint32_t appliedViewportHeight = 0;
  // Serials of the states last applied to GL (~0: unknown, apply again).
  uint64_t appliedBlend = ~0ull, appliedDepthStencil = ~0ull, appliedRasterizer = ~0ull;
  uint32_t appliedStencilRef = 0;
  GlInstruments* instruments;
  // Reused every frame: the runs of a chunked draw.
  std::vector<uint32_t> runFirsts, runCounts;
  std::vector<const void*> runOffsets;
  std::vector<GLsizei> runSizes;
  std::vector<GLint> runBases;
  // The recorded copy of each bound block, reused while its contents stand.
  struct RecordedBlock {
    const GlBuffer* buffer = nullptr;
    size_t ringOffset = 0;
    uint64_t ringGeneration = 0;
    uint64_t recordSerial = 0;
    int64_t offset = -1;
  };
  RecordedBlock recordedBlocks[GlDrawRecord::kBindings];
  uint64_t recordSerial = 0;
};

// ---- swap chain --------------------------------------------------------------------

class GlSwapChain : public GpuSwapChain {
 public:
  GlSwapChain(SharedState s, SDL_Window* w, GlInstruments* i) : state(std::move(s)), window(w), instruments(i) {}
  ~GlSwapChain() override { SafeRelease(backBuffer); }

  bool ResizeBuffers(uint32_t, uint32_t width, uint32_t height, Format format, uint32_t) override {
    if (width == 0 || height == 0) {
      int w = 0, h = 0;
      SDL_GL_GetDrawableSize(window, &w, &h);
      width = uint32_t(std::max(w, 1));
      height = uint32_t(std::max(h, 1));
    }
    Texture2DDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format == Format::Unknown ? Format::R8G8B8A8_UNorm : format;
    desc.bindFlags = BindFlag::RenderTarget;
    SafeRelease(backBuffer);
    backBuffer = new GlTexture(desc, state);
    backBuffer->backBuffer = true;
    backBuffer->target = 0;
    state->backBufferWidth = width;
    state->backBufferHeight = height;
    return true;
  }

  bool GetBuffer(uint32_t index, GpuTexture2D** out) override {
    *out = nullptr;
    if (index != 0 || !backBuffer) return false;
    backBuffer->AddRef();
    *out = backBuffer;
    return true;
  }

  bool Present(uint32_t, uint32_t) override {
    instruments->EndFrame();
    SDL_GL_SwapWindow(window);
    return true;
  }

 private:
  SharedState state;
  SDL_Window* window;
  GlInstruments* instruments;
  GlTexture* backBuffer = nullptr;
};

GlCaps QueryCaps() {
  GlCaps caps;
  caps.version = epoxy_gl_version();
  caps.clipControl = caps.version >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
  caps.s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string rendererName = renderer ? renderer : "";
  const bool software = rendererName.find("llvmpipe") != std::string::npos ||
                        rendererName.find("softpipe") != std::string::npos ||
                        rendererName.find("swrast") != std::string::npos;
  caps.compressedSampling = caps.s3tc && !software;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &caps.uniformAlignment);
  glGetIntegerv(GL_MAX_SAMPLES, &caps.maxSamples);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.maxTextureSize);
  return caps;
}

uint32_t FeatureLevelOf(int version) {
  if (version >= 43) return FeatureLevel::Level11_0;
  if (version >= 40) return FeatureLevel::Level10_1;
  return FeatureLevel::Level10_0;
}

}  // namespace

// ---- platform ----------------------------------------------------------------------

GlGpu::GlGpu(SDL_Window* w) : window(w), instruments(std::make_unique<GlInstruments>()) {}

GlGpu::~GlGpu() {
  if (glContext) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext));
}

void GlGpu::RequestContextAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

bool GlGpu::CreateDevice(GpuDevice** device, GpuContext** context, uint32_t* featureLevel) {
  *device = nullptr;
  *context = nullptr;
  if (!window || glContext) return false;
  RequestContextAttributes();
  SDL_GLContext made = SDL_GL_CreateContext(window);
  if (!made) {
    failureReason = std::string("OpenGL 3.3 core profile is not available (") + SDL_GetError() + ")";
    const std::string offered = DefaultGlVersion(window);
    if (!offered.empty()) failureReason += ": the driver offers " + offered;
    return false;
  }
  // NOTE: asked for 3.3 core, some drivers still hand out less; refuse it.
  if (SDL_GL_MakeCurrent(window, made) != 0) {
    failureReason = std::string("the OpenGL context cannot be made current: ") + SDL_GetError();
    SDL_GL_DeleteContext(made);
    return false;
  }
  if (epoxy_gl_version() < 33) {
    failureReason = "OpenGL 3.3 core profile is not available: the driver offers " + CurrentGlVersion();
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(made);
    return false;
  }
  glContext = made;
  SDL_GL_SetSwapInterval(0);  // NOTE: some X servers refuse; not fatal
  auto state = std::make_shared<GlState>();
  state->caps = QueryCaps();
  auto* gpuDevice = new GlDevice(state, instruments.get());
  *device = gpuDevice;
  *context = new GlImmediateContext(state, gpuDevice, instruments.get());
  *featureLevel = FeatureLevelOf(state->caps.version);
  return true;
}

bool GlGpu::CreateSwapChain(GpuDevice* device, const SwapChainDesc& desc, GpuSwapChain** out) {
  *out = nullptr;
  if (!device || !glContext) return false;
  auto* gl = static_cast<GlDevice*>(device);
  auto* swapChain = new GlSwapChain(gl->State(), window, instruments.get());
  swapChain->ResizeBuffers(desc.bufferCount, desc.width, desc.height, desc.format, desc.flags);
  *out = swapChain;
  return true;
}
