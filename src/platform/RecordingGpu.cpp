// The recording backend: no pixels, a faithful log.
#include "platform/RecordingGpu.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "platform/GpuValidation.h"

namespace {

// Null data gives size zero bytes rather than an empty vector. Callers that want nothing logged
// for a null pointer must therefore pass a size of 0, as the shader creators do.
std::vector<uint8_t> CopyBytes(const void* data, size_t size) {
  const auto* begin = static_cast<const uint8_t*>(data);
  return data ? std::vector<uint8_t>(begin, begin + size) : std::vector<uint8_t>(size, 0);
}

// Each level halves and rounds down but never falls below 1: a size of 5 gives 5, 2, 1, 1 for mips
// 0 to 3. The shift is only defined for a mip below 32.
uint32_t MipSize(uint32_t size, uint32_t mip) { return std::max(1u, size >> mip); }

}  // namespace

// Creates plain in-memory objects and appends an entry to gpu.calls for each creation, refused
// ones included. The entries hold raw addresses and take no reference, so an address in the log
// may belong to an object that has since been released. The device keeps a reference to its
// RecordingGpu and must not be used after that is gone.
class RecordingDevice : public GpuDevice {
 public:
  explicit RecordingDevice(RecordingGpu& g) : gpu(g) {}

  // A refused buffer still leaves an entry, with its description and bytes but an empty object
  // list; that is how the log tells it from a successful creation.
  bool CreateBuffer(const BufferDesc& desc, const SubresourceData* initialData,
                    GpuBuffer** out) override {
    *out = nullptr;
    GpuCall call{"CreateBuffer", 0, {}, {desc.byteWidth, int64_t(desc.usage), desc.bindFlags}, {}};
    // Reads byteWidth bytes from the caller before the description is validated, so the source
    // must really be that long. A null sysMem gives zeros.
    if (initialData) call.bytes = CopyBytes(initialData->sysMem, desc.byteWidth);
    // The validator returns null when it finds no problem, so any other result means refusal.
    const bool fails = ValidateBuffer(desc, initialData) != nullptr;
    if (!fails) {
      auto* buffer = new RecordingBuffer(desc);
      // The logged bytes are copied, not moved, since the entry still needs them. Without initial
      // data the buffer starts as byteWidth zeros, so a later Map has defined contents to show.
      buffer->contents = initialData ? call.bytes : std::vector<uint8_t>(desc.byteWidth, 0);
      *out = buffer;
      call.objects.push_back(buffer);
    }
    gpu.calls.push_back(std::move(call));
    return *out != nullptr;
  }

  // The log keeps the numbers as requested, while the texture is built from the resolved
  // description. A test comparing values sees what the caller passed, not what was worked out from
  // it.
  bool CreateTexture2D(const Texture2DDesc& requested, const SubresourceData* initialData,
                       GpuTexture2D** out) override {
    *out = nullptr;
    const Texture2DDesc desc = ResolvedTexture2D(requested);
    GpuCall call{"CreateTexture2D",
                 0,
                 {},
                 {requested.width, requested.height, requested.mipLevels, requested.arraySize,
                  int64_t(requested.format), int64_t(requested.usage), requested.bindFlags,
                  requested.cpuAccessFlags, requested.miscFlags},
                 {}};
    // The general rules are checked on the request, but format support is checked on the resolved
    // format, since that is the one the texture would be stored in.
    const bool fails =
        ValidateTexture2D(requested, initialData) != nullptr || !SupportsFormat(desc.format);
    if (!fails) {
      auto* texture = new RecordingTexture(desc);
      // A count of 0 is taken as 1, here and for the slices below, so a created texture has at
      // least one subresource.
      const uint32_t mips = std::max(1u, desc.mipLevels);
      // Slices are the outer loop, so subresources end up in the order slice * mips + mip, the
      // same index used to read initialData. With 3 mips, slice 1 mip 2 is number 5.
      // UpdateSubresource and Map index the vector directly and depend on this order.
      for (uint32_t slice = 0; slice < std::max(1u, desc.arraySize); ++slice) {
        for (uint32_t mip = 0; mip < mips; ++mip) {
          const uint32_t w = MipSize(desc.width, mip), h = MipSize(desc.height, mip);
          const uint64_t rowBytes = FormatRowBytes(desc.format, w);
          const uint32_t rows = FormatRowCount(desc.format, h);
          // Rows are stored without padding, whatever pitch the source has, and start as zeros.
          std::vector<uint8_t> pixels(rowBytes * rows, 0);
          if (initialData) {
            const SubresourceData& source = initialData[slice * mips + mip];
            // A source pitch of 0 means tightly packed rows. With 256 row bytes and a pitch of
            // 320, row 2 is read from offset 640 and written at offset 512.
            const uint32_t pitch = source.sysMemPitch ? source.sysMemPitch : uint32_t(rowBytes);
            // A null sysMem skips the copy and leaves this subresource zeroed.
            for (uint32_t row = 0; row < rows && source.sysMem; ++row)
              std::memcpy(pixels.data() + row * rowBytes,
                          static_cast<const uint8_t*>(source.sysMem) + uint64_t(row) * pitch,
                          rowBytes);
            // Just the top mip of the first slice goes into the log, already repacked to tight
            // rows; the others can be read from the texture itself.
            if (slice == 0 && mip == 0) call.bytes = pixels;
          }
          texture->subresources.push_back(std::move(pixels));
          texture->rowPitches.push_back(uint32_t(rowBytes));
        }
      }
      *out = texture;
      call.objects.push_back(texture);
    }
    gpu.calls.push_back(std::move(call));
    return *out != nullptr;
  }

  // A null texture is the one reason for failure; bind flags and format are not examined. Unlike a
  // refused buffer or texture, a refused view is logged with both pointers, the texture first and
  // then the null view.
  bool CreateShaderResourceView(GpuTexture2D* texture, GpuShaderResourceView** out) override {
    *out = texture ? new GpuShaderResourceView(texture) : nullptr;
    gpu.calls.push_back({"CreateShaderResourceView", 0, {texture, *out}, {}, {}});
    return *out != nullptr;
  }
  bool CreateRenderTargetView(GpuTexture2D* texture, GpuRenderTargetView** out) override {
    *out = texture ? new GpuRenderTargetView(texture) : nullptr;
    gpu.calls.push_back({"CreateRenderTargetView", 0, {texture, *out}, {}, {}});
    return *out != nullptr;
  }
  bool CreateDepthStencilView(GpuTexture2D* texture, GpuDepthStencilView** out) override {
    *out = texture ? new GpuDepthStencilView(texture) : nullptr;
    gpu.calls.push_back({"CreateDepthStencilView", 0, {texture, *out}, {}, {}});
    return *out != nullptr;
  }

  // Fails runs first, so the string is never built from a null pointer. The shader keeps the bytes
  // and the name, and CheckShaderPair later looks the pixel shader up by that name.
  bool CreateVertexShader(const void* bytes, size_t size, const std::string& name,
                          GpuVertexShader** out) override {
    *out = Fails(name, bytes, size)
               ? nullptr
               : new GpuVertexShader(std::string(static_cast<const char*>(bytes), size), name);
    // The size is forced to 0 for null bytes because CopyBytes would otherwise log that many
    // zeros. A shader refused by name still has its bytes logged.
    gpu.calls.push_back({"CreateVertexShader", 0, {*out}, {}, CopyBytes(bytes, bytes ? size : 0)});
    return *out != nullptr;
  }
  bool CreatePixelShader(const void* bytes, size_t size, const std::string& name,
                         GpuPixelShader** out) override {
    *out = Fails(name, bytes, size)
               ? nullptr
               : new GpuPixelShader(std::string(static_cast<const char*>(bytes), size), name);
    gpu.calls.push_back({"CreatePixelShader", 0, {*out}, {}, CopyBytes(bytes, bytes ? size : 0)});
    return *out != nullptr;
  }
  // The two unnamed arguments are ignored, so the layout is not checked against a shader. The
  // values are the count followed by a format and an offset per element: two elements give five
  // values.
  bool CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void*, size_t,
                         GpuInputLayout** out) override {
    *out = elements && count ? new GpuInputLayout() : nullptr;
    GpuCall call{"CreateInputLayout", 0, {*out}, {count}, {}};
    // Testing elements on every pass covers a null array with a non-zero count, which logs the
    // count alone.
    for (uint32_t i = 0; elements && i < count; ++i) {
      call.values.push_back(int64_t(elements[i].format));
      call.values.push_back(elements[i].alignedByteOffset);
    }
    gpu.calls.push_back(std::move(call));
    return *out != nullptr;
  }
  // This and the three state creators below cannot be refused. The description is kept in the
  // object and left out of the log, so a test has to read it from the state object.
  bool CreateBlendState(const BlendDesc& desc, GpuBlendState** out) override {
    *out = new GpuBlendState(desc);
    gpu.calls.push_back({"CreateBlendState", 0, {*out}, {}, {}});
    return true;
  }
  bool CreateSamplerState(const SamplerDesc& desc, GpuSamplerState** out) override {
    *out = new GpuSamplerState(desc);
    gpu.calls.push_back({"CreateSamplerState", 0, {*out}, {}, {}});
    return true;
  }
  bool CreateDepthStencilState(const DepthStencilDesc& desc, GpuDepthStencilState** out) override {
    *out = new GpuDepthStencilState(desc);
    gpu.calls.push_back({"CreateDepthStencilState", 0, {*out}, {}, {}});
    return true;
  }
  bool CreateRasterizerState(const RasterizerDesc& desc, GpuRasterizerState** out) override {
    *out = new GpuRasterizerState(desc);
    gpu.calls.push_back({"CreateRasterizerState", 0, {*out}, {}, {}});
    return true;
  }
  // The same configured answer is given for every format and sample count.
  uint32_t CheckMultisampleQualityLevels(Format, uint32_t) override { return gpu.msaaQuality; }
  // Only block-compressed formats can be refused, and only while gpu.supportsBlockCompression is
  // off; CreateTexture2D uses the same answer.
  bool SupportsFormat(Format format) override {
    return !IsBlockCompressed(format) || gpu.supportsBlockCompression;
  }
  // Success is an empty problem string, so problem must not be null. It is cleared first to keep
  // text from an earlier check from reading as a failure.
  bool CheckShaderPair(GpuVertexShader* vertexShader, GpuPixelShader* pixelShader,
                       std::string* problem) override {
    gpu.calls.push_back({"CheckShaderPair", 0, {vertexShader, pixelShader}, {}, {}});
    problem->clear();
    if (!vertexShader || !pixelShader) *problem = "a shader of the pair is missing";
    // Matching goes by the pixel shader's name alone, whichever vertex shader it is paired with.
    // If a name is listed twice, the later reason replaces the earlier one.
    for (const auto& [file, reason] : gpu.mismatchedPixelShaders)
      if (pixelShader && pixelShader->Name() == file) *problem = reason;
    return problem->empty();
  }

 private:
  // Missing or empty bytes fail whatever the name; otherwise the name must equal an entry of
  // gpu.failingShaders exactly.
  bool Fails(const std::string& name, const void* bytes, size_t size) const {
    return !bytes || size == 0 ||
           std::find(gpu.failingShaders.begin(), gpu.failingShaders.end(), name) !=
               gpu.failingShaders.end();
  }
  RecordingGpu& gpu;
};

// Nothing is drawn, but buffer and texture contents are really updated, so Map reads back what
// UpdateSubresource and CopyResource wrote. That has to hold with gpu.logContextCalls off as well;
// the flag silences log entries, not state changes.
class RecordingContext : public GpuContext {
 public:
  explicit RecordingContext(RecordingGpu& g) : gpu(g) {}

  GpuDevice* GetDevice() override { return gpu.Device(); }
  // The viewport last given to RSSetViewports, or a default one before that.
  Viewport GetViewport() override { return viewport; }

  void IASetInputLayout(GpuInputLayout* layout) override { Log("IASetInputLayout", 0, {layout}); }
  void IASetPrimitiveTopology(PrimitiveTopology topology) override {
    Log("IASetPrimitiveTopology", 0, {}, {int64_t(topology)});
  }
  void IASetVertexBuffers(uint32_t slot, GpuBuffer* buffer, uint32_t stride,
                          uint32_t offset) override {
    Log("IASetVertexBuffers", slot, {buffer}, {stride, offset});
  }
  void IASetIndexBuffer(GpuBuffer* buffer, Format format, uint32_t offset) override {
    Log("IASetIndexBuffer", 0, {buffer}, {int64_t(format), offset});
  }
  void VSSetShader(GpuVertexShader* shader) override { Log("VSSetShader", 0, {shader}); }
  void PSSetShader(GpuPixelShader* shader) override { Log("PSSetShader", 0, {shader}); }
  void VSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) override {
    // Log tests the same flag, but by then Objects would have built a vector; returning here
    // spares that allocation on each bind. The other array binds below do the same.
    if (!gpu.logContextCalls) return;
    Log("VSSetConstantBuffers", slot, Objects(buffers, count));
  }
  void PSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) override {
    if (!gpu.logContextCalls) return;
    Log("PSSetConstantBuffers", slot, Objects(buffers, count));
  }
  void PSSetShaderResources(uint32_t slot, uint32_t count,
                            GpuShaderResourceView* const* views) override {
    if (!gpu.logContextCalls) return;
    Log("PSSetShaderResources", slot, Objects(views, count));
  }
  void PSSetSamplers(uint32_t slot, uint32_t count, GpuSamplerState* const* samplers) override {
    if (!gpu.logContextCalls) return;
    Log("PSSetSamplers", slot, Objects(samplers, count));
  }
  // The depth view goes last, after the colour views, and is added even when null. Two colour
  // views therefore give three objects; a null view array gives the depth view alone.
  void OMSetRenderTargets(uint32_t count, GpuRenderTargetView* const* views,
                          GpuDepthStencilView* depth) override {
    auto objects = Objects(views, count);
    objects.push_back(depth);
    Log("OMSetRenderTargets", 0, objects, {count});
  }
  // The unnamed blend factor is dropped; the log has the state and the sample mask.
  void OMSetBlendState(GpuBlendState* state, const float*, uint32_t sampleMask) override {
    Log("OMSetBlendState", 0, {state}, {sampleMask});
  }
  void OMSetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) override {
    Log("OMSetDepthStencilState", 0, {state}, {stencilRef});
  }
  void RSSetState(GpuRasterizerState* state) override { Log("RSSetState", 0, {state}); }
  void RSSetViewports(uint32_t count, const Viewport* viewports) override {
    std::vector<int64_t> values{count};
    // Stored before logging and regardless of the log flag, because GetViewport answers from it.
    // Only the first viewport is kept, and a count of 0 or a null array leaves the previous one in
    // place.
    if (count && viewports) viewport = viewports[0];
    if (count && viewports) {
      const Viewport& v = viewports[0];
      // The values are integers, so fractions are cut off: a maxDepth of 1 is logged as 1, but 0.5
      // as 0.
      for (float f : {v.topLeftX, v.topLeftY, v.width, v.height, v.minDepth, v.maxDepth})
        values.push_back(int64_t(f));
    }
    Log("RSSetViewports", 0, {}, values);
  }

  void UpdateSubresource(GpuResource* resource, uint32_t subresource, const Box* box,
                         const void* data, uint32_t rowPitch, uint32_t depthPitch) override {
    // With the log off, a buffer update goes straight to the contents and builds no entry. Other
    // updates fall through and are recorded even then.
    if (!gpu.logContextCalls && resource && data &&
        resource->GetKind() == GpuResource::Kind::Buffer) {
      UpdateBuffer(static_cast<RecordingBuffer*>(resource), box, data);
      return;
    }
    GpuCall call{
        "UpdateSubresource", subresource, {resource}, {box ? 1 : 0, rowPitch, depthPitch}, {}};
    if (resource && data && resource->GetKind() == GpuResource::Kind::Buffer) {
      auto* buffer = static_cast<RecordingBuffer*>(resource);
      // UpdateBuffer stands first in the condition so that it runs for whole updates too. A valid
      // box takes this branch, a whole update the next one, and an invalid box neither, leaving an
      // entry without bytes.
      if (UpdateBuffer(buffer, box, data) && box) {
        // Values: then the byte range; the bytes are those of the range.
        call.values.insert(call.values.end(), {box->left, box->right});
        // Taken from the contents after the update. A box from 16 to 48 logs the 32 bytes now at
        // 16 to 47.
        call.bytes.assign(buffer->contents.begin() + box->left,
                          buffer->contents.begin() + box->right);
      } else if (!box) {
        call.bytes = buffer->contents;
      }
    } else if (resource && data) {
      auto* texture = static_cast<RecordingTexture*>(resource);
      // Stored pixels change only for a whole subresource that exists; otherwise the entry has no
      // bytes and the texture stays as it was.
      if (subresource < texture->subresources.size() && !box) {
        auto& pixels = texture->subresources[subresource];
        const uint32_t tight = texture->rowPitches[subresource];
        const uint32_t pitch = rowPitch ? rowPitch : tight;
        // The row count comes from the stored size: 1024 bytes at 256 per row make 4 rows. An
        // empty subresource ends the loop at once, even with a row size of 0.
        for (size_t row = 0; row * tight < pixels.size(); ++row)
          std::memcpy(pixels.data() + row * tight, static_cast<const uint8_t*>(data) + row * pitch,
                      tight);
        call.bytes = pixels;
      }
    }
    gpu.calls.push_back(std::move(call));
  }

  // A whole update, or a valid box's bytes over the contents; false for an invalid box.
  static bool UpdateBuffer(RecordingBuffer* buffer, const Box* box, const void* data) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!box) {
      // A whole update reads byteWidth bytes from data, whatever pitches were passed, and restores
      // the full length if CopyResource had left the contents shorter.
      buffer->contents.assign(bytes, bytes + buffer->GetDesc().byteWidth);
      return true;
    }
    // A non-null result names a problem. The check must come before the subtraction below, which
    // relies on right not being less than left.
    if (ValidateBufferBox(buffer->GetDesc(), *box)) return false;
    // CopyResource can leave contents of another length than byteWidth, so the vector may have to
    // grow to hold a valid box.
    if (buffer->contents.size() < box->right) buffer->contents.resize(box->right);
    // The source starts at the box, not at the start of the buffer: for a box from 16 to 48,
    // data[0] lands at offset 16.
    std::copy(bytes, bytes + (box->right - box->left), buffer->contents.begin() + box->left);
    return true;
  }

  // Logged before the checks, so a copy that does nothing still shows up. The kinds must match
  // because the casts below are unchecked.
  void CopyResource(GpuResource* destination, GpuResource* source) override {
    Log("CopyResource", 0, {destination, source});
    if (!destination || !source || destination->GetKind() != source->GetKind()) return;
    if (source->GetKind() == GpuResource::Kind::Buffer) {
      // Replaces the contents along with their length, while the destination's description stays
      // as it was.
      static_cast<RecordingBuffer*>(destination)->contents =
          static_cast<RecordingBuffer*>(source)->contents;
    } else {
      auto* to = static_cast<RecordingTexture*>(destination);
      auto* from = static_cast<RecordingTexture*>(source);
      to->subresources = from->subresources;
      to->rowPitches = from->rowPitches;
    }
  }

  // Hands out a pointer straight into the stored vector, so writes through it take effect at once.
  // The pointer must not be kept across an UpdateSubresource or CopyResource on the same resource,
  // which may reallocate the storage. The map type is logged but changes nothing.
  bool Map(GpuResource* resource, uint32_t subresource, MapType type,
           MappedSubresource* out) override {
    Log("Map", subresource, {resource}, {int64_t(type)});
    *out = {};
    if (!resource) return false;
    if (resource->GetKind() == GpuResource::Kind::Buffer) {
      auto* buffer = static_cast<RecordingBuffer*>(resource);
      out->data = buffer->contents.data();
      // A buffer counts as a single row, so its pitch is the whole length; the subresource number
      // is not looked at.
      out->rowPitch = uint32_t(buffer->contents.size());
      return true;
    }
    auto* texture = static_cast<RecordingTexture*>(resource);
    // An index past the last subresource fails, with out already cleared to its defaults.
    if (subresource >= texture->subresources.size()) return false;
    out->data = texture->subresources[subresource].data();
    out->rowPitch = texture->rowPitches[subresource];
    out->depthPitch = uint32_t(texture->subresources[subresource].size());
    return true;
  }
  // There is nothing to write back, since Map gave direct access to the contents.
  void Unmap(GpuResource* resource, uint32_t subresource) override {
    Log("Unmap", subresource, {resource});
  }

  void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override {
    Log("DrawIndexed", 0, {}, {indexCount, startIndex, baseVertex});
  }
  // Values: the base vertex, then the first index and count of each run.
  void DrawIndexedRuns(const uint32_t* startIndices, const uint32_t* indexCounts, uint32_t runCount,
                       int32_t baseVertex) override {
    // Runs of 36 indices from 0 and 6 from 90 with base vertex 4 are logged as 4, 0, 36, 90, 6.
    std::vector<int64_t> values{baseVertex};
    for (uint32_t i = 0; i < runCount; ++i)
      values.insert(values.end(), {startIndices[i], indexCounts[i]});
    Log("DrawIndexedRuns", 0, {}, std::move(values));
  }
  void Draw(uint32_t vertexCount, uint32_t startVertex) override {
    Log("Draw", 0, {}, {vertexCount, startVertex});
  }
  void ClearRenderTargetView(GpuRenderTargetView* view, const float color[4]) override {
    // Recorded without asking gpu.logContextCalls, as is the depth clear below. The four floats
    // are kept as 16 raw bytes, so a test can compare the colour exactly where integer values
    // would lose the fraction.
    GpuCall call{"ClearRenderTargetView", 0, {view}, {}, CopyBytes(color, 16)};
    gpu.calls.push_back(std::move(call));
  }
  void ClearDepthStencilView(GpuDepthStencilView* view, uint32_t flags, float depth,
                             uint8_t stencil) override {
    // The depth is a float and goes into the bytes; flags and stencil are whole numbers and go
    // into the values.
    GpuCall call{"ClearDepthStencilView", 0, {view}, {flags, stencil}, CopyBytes(&depth, 4)};
    gpu.calls.push_back(std::move(call));
  }
  void ClearState() override { Log("ClearState", 0, {}); }

 private:
  // Null entries inside the array are kept, so position i still stands for slot + i. A null array
  // gives an empty list.
  template <typename T>
  static std::vector<const void*> Objects(T* const* items, uint32_t count) {
    std::vector<const void*> objects;
    for (uint32_t i = 0; items && i < count; ++i) objects.push_back(items[i]);
    return objects;
  }
  // The list form builds nothing while the log is off.
  void Log(const char* name, uint32_t slot, std::initializer_list<const void*> objects,
           std::initializer_list<int64_t> values = {}) {
    if (!gpu.logContextCalls) return;
    gpu.calls.push_back(
        {name, slot, std::vector<const void*>(objects), std::vector<int64_t>(values), {}});
  }
  // For lists whose length is known only at run time. A braced list picks the overload above; a
  // vector in either place picks this one, which takes its arguments by value and moves them into
  // the entry.
  void Log(const char* name, uint32_t slot, std::vector<const void*> objects,
           std::vector<int64_t> values = {}) {
    if (!gpu.logContextCalls) return;
    gpu.calls.push_back({name, slot, std::move(objects), std::move(values), {}});
  }
  RecordingGpu& gpu;
  Viewport viewport;
};

// Holds its own copy of the description, which ResizeBuffers changes and GetBuffer reads.
class RecordingSwapChain : public GpuSwapChain {
 public:
  RecordingSwapChain(RecordingGpu& g, const SwapChainDesc& d) : gpu(g), desc(d) {}

  bool ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format,
                     uint32_t flags) override {
    gpu.calls.push_back(
        {"ResizeBuffers", 0, {this}, {count, width, height, int64_t(format), flags}, {}});
    // Only the size is carried over to later GetBuffer calls; the count, format and flags are just
    // logged.
    desc.width = width;
    desc.height = height;
    return true;
  }
  // Each call makes a new texture of the current size and passes its reference to the caller, so
  // two calls with the same index give different objects. The index is only logged.
  bool GetBuffer(uint32_t index, GpuTexture2D** out) override {
    Texture2DDesc backBuffer;
    backBuffer.width = desc.width;
    backBuffer.height = desc.height;
    backBuffer.format = desc.format;
    backBuffer.bindFlags = BindFlag::RenderTarget;
    *out = new RecordingTexture(backBuffer);
    gpu.calls.push_back({"GetBuffer", index, {this, *out}, {desc.width, desc.height}, {}});
    return true;
  }
  bool Present(uint32_t syncInterval, uint32_t flags) override {
    gpu.calls.push_back({"Present", 0, {this}, {syncInterval, flags}, {}});
    return true;
  }

 private:
  RecordingGpu& gpu;
  SwapChainDesc desc;
};

RecordingGpu::RecordingGpu() = default;

RecordingGpu::~RecordingGpu() {
  // The game releases its own references; these are the log's.
  SafeRelease(context);
  SafeRelease(device);
}

// The attempt is logged before the failure switch is tested, so failed tries can be counted. On
// failure both slots become null and level is not written.
bool RecordingGpu::CreateDevice(GpuDevice** outDevice, GpuContext** outContext, uint32_t* level) {
  calls.push_back({"CreateDevice", 0, {}, {}, {}});
  if (failDeviceCreation) {
    *outDevice = nullptr;
    *outContext = nullptr;
    return false;
  }
  // Device or Context may already have made these, and a repeated CreateDevice hands out the same
  // pair.
  if (!device) device = new RecordingDevice(*this);
  if (!context) context = new RecordingContext(*this);
  // The caller gets a reference of its own to release; the one made at creation stays here until
  // the destructor.
  device->AddRef();
  context->AddRef();
  *outDevice = device;
  *outContext = context;
  *level = featureLevel;
  return true;
}

// The device argument is not used, and the caller owns the new chain.
bool RecordingGpu::CreateSwapChain(GpuDevice*, const SwapChainDesc& desc, GpuSwapChain** out) {
  *out = new RecordingSwapChain(*this, desc);
  calls.push_back(
      {"CreateSwapChain", 0, {*out}, {desc.width, desc.height, desc.sampleDesc.count}, {}});
  return true;
}

// Returns a borrowed pointer: no reference is added and nothing is logged, so the caller must not
// release it. Made on first use, it is the device a later CreateDevice returns.
GpuDevice* RecordingGpu::Device() {
  if (!device) device = new RecordingDevice(*this);
  return device;
}

GpuContext* RecordingGpu::Context() {
  if (!context) context = new RecordingContext(*this);
  return context;
}

// Results come in recording order and point at the entries in calls instead of copying them, so
// they must not be used once those entries are cleared. The name has to match exactly.
std::vector<const GpuCall*> RecordingGpu::Find(const std::string& name) const {
  std::vector<const GpuCall*> found;
  for (const GpuCall& call : calls)
    if (call.name == name) found.push_back(&call);
  return found;
}

size_t RecordingGpu::Count(const std::string& name) const {
  return size_t(
      std::count_if(calls.begin(), calls.end(), [&](const GpuCall& c) { return c.name == name; }));
}
