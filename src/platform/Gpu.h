// The graphics device the game draws with: a device that creates objects, an
// immediate context that binds and draws, and a swap chain that presents.
// Shaped after the Direct3D 11 subset the game uses, with our own small
// description structs holding only the fields the game sets. Two backends
// implement it: GlGpu (OpenGL 3.3 core) and RecordingGpu (tests); both check
// descriptions with GpuValidation.h before anything else sees them.
//
// Objects are reference counted: Create* hands out one reference, Release()
// drops it, and views keep their resource alive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class Format : uint32_t {
  Unknown = 0,
  R32G32B32A32_Float = 2,
  R32G32B32_Float = 6,
  R32G32_Float = 16,
  R8G8B8A8_UNorm = 28,
  R32_UInt = 42,
  D24_UNorm_S8_UInt = 45,
  BC1_UNorm = 71,
  BC2_UNorm = 74,
  BC3_UNorm = 77,
  B8G8R8A8_UNorm = 87,
};

enum class Usage : uint32_t { Default = 0, Immutable = 1, Dynamic = 2, Staging = 3 };

namespace BindFlag {
constexpr uint32_t VertexBuffer = 0x1;
constexpr uint32_t IndexBuffer = 0x2;
constexpr uint32_t ConstantBuffer = 0x4;
constexpr uint32_t ShaderResource = 0x8;
constexpr uint32_t RenderTarget = 0x20;
constexpr uint32_t DepthStencil = 0x40;
}  // namespace BindFlag

namespace CpuAccess {
constexpr uint32_t Write = 0x10000;
constexpr uint32_t Read = 0x20000;
}  // namespace CpuAccess

namespace MiscFlag {
constexpr uint32_t TextureCube = 0x4;
}

namespace ClearFlag {
constexpr uint32_t Depth = 0x1;
constexpr uint32_t Stencil = 0x2;
}  // namespace ClearFlag

enum class PrimitiveTopology : uint32_t { Undefined = 0, TriangleList = 4 };
enum class MapType : uint32_t {
  Read = 1,
  Write = 2,
  ReadWrite = 3,
  WriteDiscard = 4,
  WriteNoOverwrite = 5
};

enum class Blend : uint32_t {
  Zero = 1,
  One = 2,
  SrcColor = 3,
  InvSrcColor = 4,
  SrcAlpha = 5,
  InvSrcAlpha = 6,
  DestAlpha = 7,
  InvDestAlpha = 8,
};
enum class BlendOp : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };
enum class Filter : uint32_t { MinMagMipPoint = 0, MinMagMipLinear = 0x15 };
enum class AddressMode : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4 };
enum class ComparisonFunc : uint32_t {
  None = 0,
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  Always = 8,
};
enum class DepthWriteMask : uint32_t { Zero = 0, All = 1 };
enum class StencilOp : uint32_t { None = 0, Keep = 1, Zero = 2, Replace = 3 };
enum class FillMode : uint32_t { None = 0, Wireframe = 2, Solid = 3 };
enum class CullMode : uint32_t { None = 1, Front = 2, Back = 3 };

// Feature levels as the window title names them.
namespace FeatureLevel {
constexpr uint32_t Level9_1 = 0x9100;
constexpr uint32_t Level9_2 = 0x9200;
constexpr uint32_t Level9_3 = 0x9300;
constexpr uint32_t Level10_0 = 0xA000;
constexpr uint32_t Level10_1 = 0xA100;
constexpr uint32_t Level11_0 = 0xB000;
constexpr uint32_t Level11_1 = 0xB100;
}  // namespace FeatureLevel

struct BufferDesc {
  uint32_t byteWidth = 0;
  Usage usage = Usage::Default;
  uint32_t bindFlags = 0;
  uint32_t cpuAccessFlags = 0;
  uint32_t miscFlags = 0;
  uint32_t structureByteStride = 0;
};

struct SampleDesc {
  uint32_t count = 1;
  uint32_t quality = 0;
};

struct Texture2DDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t mipLevels = 1;
  uint32_t arraySize = 1;
  Format format = Format::Unknown;
  SampleDesc sampleDesc{};
  Usage usage = Usage::Default;
  uint32_t bindFlags = 0;
  uint32_t cpuAccessFlags = 0;
  uint32_t miscFlags = 0;
};

// Initial data of one subresource; subresource index = arraySlice * mipLevels + mip.
struct SubresourceData {
  const void* sysMem = nullptr;
  uint32_t sysMemPitch = 0;
  uint32_t sysMemSlicePitch = 0;
};

struct MappedSubresource {
  void* data = nullptr;
  uint32_t rowPitch = 0;
  uint32_t depthPitch = 0;
};

struct InputElementDesc {
  const char* semanticName = nullptr;
  uint32_t semanticIndex = 0;
  Format format = Format::Unknown;
  uint32_t inputSlot = 0;
  uint32_t alignedByteOffset = 0;
  uint32_t inputSlotClass = 0;  // 0: per-vertex data
  uint32_t instanceDataStepRate = 0;
};

struct RenderTargetBlendDesc {
  bool blendEnable = false;
  Blend srcBlend = Blend::One;
  Blend destBlend = Blend::Zero;
  BlendOp blendOp = BlendOp::Add;
  Blend srcBlendAlpha = Blend::One;
  Blend destBlendAlpha = Blend::Zero;
  BlendOp blendOpAlpha = BlendOp::Add;
  uint8_t renderTargetWriteMask = 0;
};

struct BlendDesc {
  bool alphaToCoverageEnable = false;
  bool independentBlendEnable = false;
  RenderTargetBlendDesc renderTarget[8];
};

struct SamplerDesc {
  Filter filter = Filter::MinMagMipPoint;
  AddressMode addressU = AddressMode::Wrap;
  AddressMode addressV = AddressMode::Wrap;
  AddressMode addressW = AddressMode::Wrap;
  float mipLODBias = 0;
  uint32_t maxAnisotropy = 0;
  ComparisonFunc comparisonFunc = ComparisonFunc::None;
  float borderColor[4] = {0, 0, 0, 0};
  float minLOD = 0;
  float maxLOD = 0;
};

struct DepthStencilOpDesc {
  StencilOp stencilFailOp = StencilOp::Keep;
  StencilOp stencilDepthFailOp = StencilOp::Keep;
  StencilOp stencilPassOp = StencilOp::Keep;
  ComparisonFunc stencilFunc = ComparisonFunc::Always;
};

struct DepthStencilDesc {
  bool depthEnable = false;
  DepthWriteMask depthWriteMask = DepthWriteMask::Zero;
  ComparisonFunc depthFunc = ComparisonFunc::Less;
  bool stencilEnable = false;
  uint8_t stencilReadMask = 0xFF;
  uint8_t stencilWriteMask = 0xFF;
  DepthStencilOpDesc frontFace;
  DepthStencilOpDesc backFace;
};

struct RasterizerDesc {
  FillMode fillMode = FillMode::Solid;
  CullMode cullMode = CullMode::Back;
  bool frontCounterClockwise = false;
  int32_t depthBias = 0;
  float depthBiasClamp = 0;
  float slopeScaledDepthBias = 0;
  bool depthClipEnable = true;
  bool scissorEnable = false;
  bool multisampleEnable = false;
  bool antialiasedLineEnable = false;
};

struct Viewport {
  float topLeftX = 0, topLeftY = 0, width = 0, height = 0, minDepth = 0, maxDepth = 0;
};

// A region of a resource for UpdateSubresource. For a buffer it is the bytes
// [left, right) of one row and one slice (BufferBytes); a box update of a
// Dynamic buffer leaves the rest of it undefined, as a WriteDiscard map does.
struct Box {
  uint32_t left = 0, top = 0, front = 0, right = 0, bottom = 0, back = 0;
};

inline Box BufferBytes(uint32_t first, uint32_t count) {
  return {first, 0, 0, first + count, 1, 1};
}

struct SwapChainDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refreshNumerator = 60;
  uint32_t refreshDenominator = 1;
  Format format = Format::R8G8B8A8_UNorm;
  SampleDesc sampleDesc{};
  uint32_t bufferUsage = 0x20;  // render-target output
  uint32_t bufferCount = 1;
  bool windowed = true;
  uint32_t swapEffect = 0;  // discard
  uint32_t flags = 0;
};

class GpuObject {
 public:
  GpuObject() = default;
  GpuObject(const GpuObject&) = delete;
  GpuObject& operator=(const GpuObject&) = delete;

  uint32_t AddRef() { return ++refs; }
  uint32_t Release() {
    const uint32_t left = --refs;
    if (left == 0) delete this;
    return left;
  }
  uint32_t RefCount() const { return refs; }

 protected:
  virtual ~GpuObject() = default;

 private:
  uint32_t refs = 1;
};

class GpuResource : public GpuObject {
 public:
  enum class Kind { Buffer, Texture2D };
  virtual Kind GetKind() const = 0;
};

class GpuBuffer : public GpuResource {
 public:
  explicit GpuBuffer(const BufferDesc& d) : desc(d) {}
  Kind GetKind() const override { return Kind::Buffer; }
  const BufferDesc& GetDesc() const { return desc; }

 private:
  BufferDesc desc;
};

class GpuTexture2D : public GpuResource {
 public:
  explicit GpuTexture2D(const Texture2DDesc& d) : desc(d) {}
  Kind GetKind() const override { return Kind::Texture2D; }
  const Texture2DDesc& Desc() const { return desc; }

 private:
  Texture2DDesc desc;
};

// A view keeps its texture alive until the view itself is released.
class GpuTextureView : public GpuObject {
 public:
  explicit GpuTextureView(GpuTexture2D* t) : texture(t) {
    if (texture) texture->AddRef();
  }
  GpuTexture2D* GetTexture() const { return texture; }

 protected:
  ~GpuTextureView() override {
    if (texture) texture->Release();
  }

 private:
  GpuTexture2D* texture;
};

class GpuShaderResourceView : public GpuTextureView {
 public:
  using GpuTextureView::GpuTextureView;
};
class GpuRenderTargetView : public GpuTextureView {
 public:
  using GpuTextureView::GpuTextureView;
};
class GpuDepthStencilView : public GpuTextureView {
 public:
  using GpuTextureView::GpuTextureView;
};

// Shaders hold the bytes they were created from and the file they came from
// (used in error reports).
class GpuShader : public GpuObject {
 public:
  GpuShader(std::string src, std::string n) : source(std::move(src)), name(std::move(n)) {}
  const std::string& Source() const { return source; }
  const std::string& Name() const { return name; }

 private:
  std::string source;
  std::string name;
};
class GpuVertexShader : public GpuShader {
 public:
  using GpuShader::GpuShader;
};
class GpuPixelShader : public GpuShader {
 public:
  using GpuShader::GpuShader;
};

class GpuInputLayout : public GpuObject {};

class GpuBlendState : public GpuObject {
 public:
  explicit GpuBlendState(const BlendDesc& d) : desc(d) {}
  const BlendDesc& Desc() const { return desc; }

 private:
  BlendDesc desc;
};
class GpuSamplerState : public GpuObject {
 public:
  explicit GpuSamplerState(const SamplerDesc& d) : desc(d) {}
  const SamplerDesc& Desc() const { return desc; }

 private:
  SamplerDesc desc;
};
class GpuDepthStencilState : public GpuObject {
 public:
  explicit GpuDepthStencilState(const DepthStencilDesc& d) : desc(d) {}
  const DepthStencilDesc& Desc() const { return desc; }

 private:
  DepthStencilDesc desc;
};
class GpuRasterizerState : public GpuObject {
 public:
  explicit GpuRasterizerState(const RasterizerDesc& d) : desc(d) {}
  const RasterizerDesc& Desc() const { return desc; }

 private:
  RasterizerDesc desc;
};

// Creation. Every Create* returns false and leaves *out null on failure.
class GpuDevice : public GpuObject {
 public:
  virtual bool CreateBuffer(const BufferDesc& desc, const SubresourceData* initialData,
                            GpuBuffer** out) = 0;
  // initialData: one entry per subresource (arraySize * mipLevels), or null.
  virtual bool CreateTexture2D(const Texture2DDesc& desc, const SubresourceData* initialData,
                               GpuTexture2D** out) = 0;
  // Views of the whole texture; a cube texture (MiscFlag::TextureCube) gives a cube view.
  virtual bool CreateShaderResourceView(GpuTexture2D* texture, GpuShaderResourceView** out) = 0;
  virtual bool CreateRenderTargetView(GpuTexture2D* texture, GpuRenderTargetView** out) = 0;
  virtual bool CreateDepthStencilView(GpuTexture2D* texture, GpuDepthStencilView** out) = 0;
  // The bytes are the shader file's contents; name is the file it came from.
  virtual bool CreateVertexShader(const void* bytes, size_t size, const std::string& name,
                                  GpuVertexShader** out) = 0;
  virtual bool CreatePixelShader(const void* bytes, size_t size, const std::string& name,
                                 GpuPixelShader** out) = 0;
  virtual bool CreateInputLayout(const InputElementDesc* elements, uint32_t count,
                                 const void* shaderBytes, size_t shaderSize,
                                 GpuInputLayout** out) = 0;
  virtual bool CreateBlendState(const BlendDesc& desc, GpuBlendState** out) = 0;
  virtual bool CreateSamplerState(const SamplerDesc& desc, GpuSamplerState** out) = 0;
  virtual bool CreateDepthStencilState(const DepthStencilDesc& desc,
                                       GpuDepthStencilState** out) = 0;
  virtual bool CreateRasterizerState(const RasterizerDesc& desc, GpuRasterizerState** out) = 0;
  // Quality levels for the sample count; 0 when unsupported.
  virtual uint32_t CheckMultisampleQualityLevels(Format format, uint32_t sampleCount) = 0;
  // Whether textures of this format can be created (block-compressed formats may not be).
  virtual bool SupportsFormat(Format format) = 0;
  // Whether the pair makes a program that can draw: the stages link, every
  // pixel-shader input is fed by a vertex-shader output of its type, and the
  // program validates. False with the problem, naming both files and the
  // variable. Draws link a pair when first used; this checks it before.
  virtual bool CheckShaderPair(GpuVertexShader* vertexShader, GpuPixelShader* pixelShader,
                               std::string* problem) = 0;
};

// Binding, uploads and drawing on the one immediate context.
class GpuContext : public GpuObject {
 public:
  virtual GpuDevice* GetDevice() = 0;
  // The first bound viewport (zero when none is bound).
  virtual Viewport GetViewport() = 0;
  virtual void IASetInputLayout(GpuInputLayout* layout) = 0;
  virtual void IASetPrimitiveTopology(PrimitiveTopology topology) = 0;
  virtual void IASetVertexBuffers(uint32_t slot, GpuBuffer* buffer, uint32_t stride,
                                  uint32_t offset) = 0;
  virtual void IASetIndexBuffer(GpuBuffer* buffer, Format format, uint32_t offset) = 0;
  virtual void VSSetShader(GpuVertexShader* shader) = 0;
  virtual void PSSetShader(GpuPixelShader* shader) = 0;
  virtual void VSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) = 0;
  virtual void PSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) = 0;
  virtual void PSSetShaderResources(uint32_t slot, uint32_t count,
                                    GpuShaderResourceView* const* views) = 0;
  virtual void PSSetSamplers(uint32_t slot, uint32_t count, GpuSamplerState* const* samplers) = 0;
  virtual void OMSetRenderTargets(uint32_t count, GpuRenderTargetView* const* views,
                                  GpuDepthStencilView* depth) = 0;
  virtual void OMSetBlendState(GpuBlendState* state, const float* blendFactor,
                               uint32_t sampleMask) = 0;
  virtual void OMSetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) = 0;
  virtual void RSSetState(GpuRasterizerState* state) = 0;
  virtual void RSSetViewports(uint32_t count, const Viewport* viewports) = 0;
  // Whole-resource update when box is null; pitches describe the source rows.
  virtual void UpdateSubresource(GpuResource* resource, uint32_t subresource, const Box* box,
                                 const void* data, uint32_t rowPitch, uint32_t depthPitch) = 0;
  virtual void CopyResource(GpuResource* destination, GpuResource* source) = 0;
  virtual bool Map(GpuResource* resource, uint32_t subresource, MapType type,
                   MappedSubresource* out) = 0;
  virtual void Unmap(GpuResource* resource, uint32_t subresource) = 0;
  virtual void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
  // runCount indexed draws in one call, run i of indexCounts[i] indices from
  // startIndices[i]; the same as that many DrawIndexed calls in order.
  virtual void DrawIndexedRuns(const uint32_t* startIndices, const uint32_t* indexCounts,
                               uint32_t runCount, int32_t baseVertex) = 0;
  virtual void Draw(uint32_t vertexCount, uint32_t startVertex) = 0;
  virtual void ClearRenderTargetView(GpuRenderTargetView* view, const float color[4]) = 0;
  virtual void ClearDepthStencilView(GpuDepthStencilView* view, uint32_t flags, float depth,
                                     uint8_t stencil) = 0;
  virtual void ClearState() = 0;
};

class GpuSwapChain : public GpuObject {
 public:
  virtual bool ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format,
                             uint32_t flags) = 0;
  virtual bool GetBuffer(uint32_t index, GpuTexture2D** out) = 0;
  virtual bool Present(uint32_t syncInterval, uint32_t flags) = 0;
};

// A shader language without register annotations names its constant blocks;
// this says which constant-buffer slot of which stage a block name reads.
enum class ShaderStage : uint32_t { Vertex, Pixel };
struct ConstantBlockSlot {
  const char* name = nullptr;
  ShaderStage stage = ShaderStage::Vertex;
  uint32_t slot = 0;
};

// Where the device and swap chain come from: the real backend opens a GL
// context on the main window; the recording backend needs no window.
class GpuPlatform {
 public:
  virtual ~GpuPlatform() = default;
  virtual bool CreateDevice(GpuDevice** device, GpuContext** context, uint32_t* featureLevel) = 0;
  virtual bool CreateSwapChain(GpuDevice* device, const SwapChainDesc& desc,
                               GpuSwapChain** out) = 0;
  // Why the last CreateDevice failed, for the report beside the message box.
  virtual std::string FailureReason() const { return {}; }
};

// Bytes in one row of blocks (or pixels) and the number of such rows, for the
// formats textures use; block-compressed formats count 4 x 4 blocks.
inline bool IsBlockCompressed(Format format) {
  return format == Format::BC1_UNorm || format == Format::BC2_UNorm || format == Format::BC3_UNorm;
}
inline uint64_t FormatRowBytes(Format format, uint32_t width) {
  switch (format) {
    case Format::BC1_UNorm:
      return uint64_t((width + 3) / 4) * 8;
    case Format::BC2_UNorm:
    case Format::BC3_UNorm:
      return uint64_t((width + 3) / 4) * 16;
    case Format::R32G32B32A32_Float:
      return uint64_t(width) * 16;
    default:
      return uint64_t(width) * 4;
  }
}
inline uint32_t FormatRowCount(Format format, uint32_t height) {
  return IsBlockCompressed(format) ? (height + 3) / 4 : height;
}

// Releases a held object and clears the pointer.
template <typename T>
void SafeRelease(T*& object) {
  if (object) {
    object->Release();
    object = nullptr;
  }
}
