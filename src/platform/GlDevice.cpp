// The GL device: buffers (constant and staging ones in CPU memory), 2-D and
// cube textures, views, shaders, input layouts and the four state objects.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/GlObjects.h"
#include "platform/GlShaders.h"
#include "platform/GlTranslate.h"
#include "platform/GpuValidation.h"

namespace {

// Creates the GPU objects that the draws later bind, all against one shared GL state. A creation
// call that can fail clears its out pointer first, checks the request, and fills the pointer only
// on success. Textures, samplers, shaders and most buffers become GL objects here, while constant
// buffers, staging resources and depth textures get none. Blend, depth-stencil and rasterizer
// states just store their description under a fresh serial, and the draws turn them into GL calls.
// CheckShaderPair links programs in the same per-pair cache that the draws read, so a pair checked
// beforehand costs no link at its first draw.
class GlDevice : public GpuDevice {
 public:
  explicit GlDevice(SharedState s) : state(std::move(s)) {}

  bool CreateBuffer(const BufferDesc& desc, const SubresourceData* initialData,
                    GpuBuffer** out) override {
    *out = nullptr;
    // The validators return true for a request to be refused, so nothing has been allocated yet
    // when this leaves.
    if (ValidateBuffer(desc, initialData)) return false;
    auto* buffer = new GlBuffer(desc, state);
    const bool cpuSide =
        (desc.bindFlags & BindFlag::ConstantBuffer) || desc.usage == Usage::Staging;
    // A dynamic buffer gets zeroed CPU memory as well as a GL object; a static vertex or index
    // buffer gets no CPU memory. BindConstantBuffers skips buffers whose memory is empty, so a
    // constant buffer depends on this line.
    if (cpuSide || desc.usage == Usage::Dynamic) buffer->memory.assign(desc.byteWidth, 0);
    if (cpuSide && initialData && initialData->sysMem)
      std::memcpy(buffer->memory.data(), initialData->sysMem, desc.byteWidth);
    // Constant and staging buffers never receive a GL name here. The draws test the name, so such
    // a buffer cannot serve as vertex or index source.
    if (!cpuSide) {
      glGenBuffers(1, &buffer->name);
#ifdef COGMIRE_GLES
      // NOTE: WebGL 2 fixes a buffer's kind at its first binding, and a copy
      // target makes it a non-index buffer for good. Index buffers are bound
      // as such first, on the default vertex array so no other one changes.
      if (desc.bindFlags & BindFlag::IndexBuffer) {
        state->BindVertexArray(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer->name);
      }
#endif
      // The copy-write target belongs to no vertex array, so filling a buffer here leaves the
      // element binding of the current one alone.
      state->BindCopyWriteBuffer(buffer->name);
      // A null pointer still allocates byteWidth bytes, with undefined contents until something is
      // written.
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
    if (ValidateTexture2D(requested, initialData)) return false;
    // From here on only the resolved description is used; the mip and face counts below index
    // initialData and size the loops.
    const Texture2DDesc desc = ResolvedTexture2D(requested);
    // The driver's own limit may be below the device's.
    if (desc.width > uint32_t(state->caps.maxTextureSize) ||
        desc.height > uint32_t(state->caps.maxTextureSize))
      return false;
    // The flag picks the GL target; the number of faces uploaded comes from arraySize.
    const bool cube = desc.miscFlags & MiscFlag::TextureCube;

    // NOTE: a depth-stencil texture stands for the default framebuffer's depth
    // buffer (created with the window at its size); it has no GL object.
    if (desc.bindFlags & BindFlag::DepthStencil) {
      auto* texture = new GlTexture(desc, state);
      texture->defaultDepth = true;
      *out = texture;
      return true;
    }
    // Must follow the depth-stencil branch, which needs no sampling support. Block-compressed
    // formats are refused here when the context's caps rule them out, and that holds for staging
    // textures too.
    if (!SupportsFormat(desc.format)) return false;
    if (desc.usage == Usage::Staging) return CreateStaging(desc, initialData, out);

    auto* texture = new GlTexture(desc, state);
    texture->target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glGenTextures(1, &texture->name);
    state->BindTexture(GlState::kScratchUnit, texture->target, texture->name);
    glTexParameteri(texture->target, GL_TEXTURE_BASE_LEVEL, 0);
    // GL treats a texture as incomplete if levels up to this maximum are missing and a mipmapped
    // filter is used, so the range ends at the last level made: 5 mips give 4.
    glTexParameteri(texture->target, GL_TEXTURE_MAX_LEVEL, GLint(desc.mipLevels - 1));
    // Initial data is ordered face by face, each with all its mips. With 3 mips, face 2 mip 1
    // reads entry 2 * 3 + 1 = 7. A null initialData still defines each level, only without
    // contents.
    for (uint32_t face = 0; face < desc.arraySize; ++face)
      for (uint32_t mip = 0; mip < desc.mipLevels; ++mip)
        UploadLevel(*texture, face, mip,
                    initialData ? &initialData[face * desc.mipLevels + mip] : nullptr, true);
    *out = texture;
    return true;
  }

  bool CreateShaderResourceView(GpuTexture2D* texture, GpuShaderResourceView** out) override {
    *out = nullptr;
    auto* gl = static_cast<GlTexture*>(texture);
    // Needs a real GL texture, which excludes staging and depth textures and the swap chain's back
    // buffer. The cast is unchecked, so the texture must come from this backend.
    if (!gl || !gl->name) return false;
    *out = new GpuShaderResourceView(texture);
    return true;
  }

  bool CreateRenderTargetView(GpuTexture2D* texture, GpuRenderTargetView** out) override {
    *out = nullptr;
    auto* gl = static_cast<GlTexture*>(texture);
    // CreateTexture2D never sets this flag, so a texture it made is refused even if its
    // description asks for render-target binding. The swap chain sets it on the texture it hands
    // out.
    if (!gl || !gl->backBuffer) return false;  // only the back buffer is rendered to
    *out = new GpuRenderTargetView(texture);
    return true;
  }

  bool CreateDepthStencilView(GpuTexture2D* texture, GpuDepthStencilView** out) override {
    *out = nullptr;
    auto* gl = static_cast<GlTexture*>(texture);
    // Accepts just the textures made by the depth-stencil branch of CreateTexture2D, all of which
    // stand for the same default depth buffer.
    if (!gl || !gl->defaultDepth) return false;
    *out = new GpuDepthStencilView(texture);
    return true;
  }

  bool CreateVertexShader(const void* bytes, size_t size, const std::string& name,
                          GpuVertexShader** out) override {
    *out = nullptr;
    if (!bytes || size == 0) return false;
    // The length is explicit, so the caller's bytes need no terminating zero.
    std::string source(static_cast<const char*>(bytes), size);
    const GLuint shader =
        CompileShader(GL_VERTEX_SHADER, ForThisGl(source, state->caps.clipControl), name);
    // Compiling comes before the object is made, so a failure leaves nothing to release.
    if (!shader) return false;
    // The object keeps the source as the caller passed it, while GL compiled the text adapted by
    // ForThisGl.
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
    const GLuint shader =
        CompileShader(GL_FRAGMENT_SHADER, ForThisGl(source, state->caps.clipControl), name);
    if (!shader) return false;
    // As with vertex shaders, the unadapted source is kept. The serial of this object is half of
    // the key under which linked programs are found.
    auto* created = new GlPixelShader(std::move(source), name, state);
    created->name = shader;
    *out = created;
    return true;
  }

  bool CheckShaderPair(GpuVertexShader* vertexShader, GpuPixelShader* pixelShader,
                       std::string* problem) override {
    auto* vs = static_cast<GlVertexShader*>(vertexShader);
    auto* ps = static_cast<GlPixelShader*>(pixelShader);
    if (!vs || !ps) {
      *problem = "a shader of the pair is missing";
      return false;
    }
    // The program the draws will use: linked here once, reused by them.
    GlProgram& program = state->Program(vs->serial, ps->serial);
    // A pair that already failed, here or in a draw, is not linked again. The detailed link
    // message went to whoever tried first, so this one just names the two shaders.
    if (program.tried && !program.linked) {
      *problem = "\"" + vs->Name() + "\" and \"" + ps->Name() + "\" do not link";
      return false;
    }
    if (!program.tried) {
      // Set before linking so that a failure counts as tried too; otherwise each draw with the
      // pair would link it again.
      program.tried = true;
      if (!LinkProgram(*state, *vs, *ps, &program, problem)) return false;
    }
    *problem = StageMismatch(*state, *vs, *ps);
    // Runs only if the stages match, and its result overwrites the text. An empty problem is what
    // success means, even for a pair linked earlier by a draw.
    if (problem->empty()) *problem = ValidationProblem(program.name, *vs, *ps);
    return problem->empty();
  }

  bool CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void*, size_t,
                         GpuInputLayout** out) override {
    *out = nullptr;
    // Owned by the unique_ptr until release, so a refused element further down frees the
    // half-built layout.
    auto layout = std::make_unique<GlInputLayout>(state->NextSerial());
    for (uint32_t i = 0; i < count; ++i) {
      const int location = SemanticLocation(elements[i].semanticName);
      // All attributes come from one vertex buffer, so slots other than 0 are refused, as is a
      // semantic without a known location.
      if (location < 0 || elements[i].inputSlot != 0) return false;
      // Indexed semantics take consecutive locations: a base location of 3 with semanticIndex 2
      // gives 5. The zero component count is replaced in the switch.
      GlAttribute attribute{GLuint(location + int(elements[i].semanticIndex)),
                            0,
                            GL_FLOAT,
                            GL_FALSE,
                            false,
                            elements[i].alignedByteOffset};
      switch (elements[i].format) {
        case Format::R32G32B32A32_Float:
          attribute.components = 4;
          break;
        case Format::R32G32B32_Float:
          attribute.components = 3;
          break;
        case Format::R32G32_Float:
          attribute.components = 2;
          break;
        case Format::R8G8B8A8_UNorm:
          // Normalized, so the shader reads byte 255 as 1.0 and byte 0 as 0.0.
          attribute = {attribute.location, 4, GL_UNSIGNED_BYTE, GL_TRUE, false, attribute.offset};
          break;
        case Format::R32_UInt:
          // The integer flag makes MakeVertexArray use the integer pointer call, so the shader
          // gets the exact value instead of a float conversion.
          attribute = {attribute.location, 1, GL_UNSIGNED_INT, GL_FALSE, true, attribute.offset};
          break;
        default:
          return false;
      }
      layout->attributes.push_back(attribute);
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
    // Unlike the other state objects, a sampler is a GL object, set up completely here; later
    // draws just bind its name.
    glGenSamplers(1, &sampler->name);
    const GLuint s = sampler->name;
    const bool linear = desc.filter == Filter::MinMagMipLinear;
    // NOTE: with maxLOD 0 the clamped level of detail never exceeds 0, so every
    // fetch takes the magnification filter on mip 0; saying so directly
    // spares the driver the per-pixel level-of-detail work.
    const bool baseLevelOnly = desc.maxLOD <= 0 && state->sampleBaseLevelDirectly;
    // The minification filter must equal the magnification filter in the base-level case, or
    // pixels would depend on which of the two the driver picks.
    const GLint magnify = linear ? GL_LINEAR : GL_NEAREST;
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER,
                        baseLevelOnly ? magnify
                        : linear      ? GL_LINEAR_MIPMAP_LINEAR
                                      : GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(GlAddress(desc.addressU)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(GlAddress(desc.addressV)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GLint(GlAddress(desc.addressW)));
#ifndef COGMIRE_GLES  // WebGL 2 takes no sampler level-of-detail bias
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, desc.mipLODBias);
#endif
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, desc.minLOD);
    // NOTE: maxLOD 0 is kept: only mip 0 is ever sampled, as the game asks.
    glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, desc.maxLOD);
#ifndef COGMIRE_GLES
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, desc.borderColor);
#endif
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
    // At least one sample is assumed whatever the driver reports, so a count of 1 succeeds for a
    // supported uncompressed format. With a limit of 4, a count of 8 gives 0.
    return sampleCount <= uint32_t(std::max(state->caps.maxSamples, 1)) ? 1 : 0;
  }

  bool SupportsFormat(Format format) override {
    if (IsBlockCompressed(format)) return state->caps.compressedSampling;
    // The depth-stencil format is named on its own, so it counts as supported whether or not it
    // has an entry in the GL format table.
    return format == Format::D24_UNorm_S8_UInt || GlFormatOf(format).internal != 0;
  }

 private:
  bool CreateStaging(const Texture2DDesc& desc, const SubresourceData* initialData,
                     GpuTexture2D** out) {
    auto* texture = new GlTexture(desc, state);
    texture->target = 0;
    for (uint32_t face = 0; face < desc.arraySize; ++face) {
      for (uint32_t mip = 0; mip < desc.mipLevels; ++mip) {
        // Each level halves and rounds down but stays at least 1: a 20 by 4 texture has a mip 3 of
        // 2 by 1.
        const uint32_t w = std::max(1u, desc.width >> mip), h = std::max(1u, desc.height >> mip);
        const uint64_t rowBytes = FormatRowBytes(desc.format, w);
        const uint32_t rows = FormatRowCount(desc.format, h);
        // Starts as zeros, so a level without initial data has defined contents.
        std::vector<uint8_t> bytes(size_t(rowBytes * rows), 0);
        const SubresourceData* data =
            initialData ? &initialData[face * desc.mipLevels + mip] : nullptr;
        if (data && data->sysMem) {
          std::vector<uint8_t> scratch;
          // The source may have padding between its rows; the stored level is tightly packed. The
          // scratch vector must outlive the copy, since the packed rows may lie in it.
          std::memcpy(bytes.data(), PackRows(*data, rowBytes, rows, &scratch), bytes.size());
        }
        // Pushed in the same order as initialData, so face * mipLevels + mip finds a level here as
        // well.
        texture->staging.push_back(std::move(bytes));
      }
    }
    *out = texture;
    return true;
  }

  // Shared with the context and handed on to buffers, textures, shaders and samplers.
  SharedState state;
};

}  // namespace

// The GL context must be current and the state's caps filled in first, since the creation calls
// consult them.
GpuDevice* CreateGlDevice(SharedState state) { return new GlDevice(std::move(state)); }
