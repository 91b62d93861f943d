// Mesh bounds, the clip transform of the object block, the side-plane test,
// the ground's chunked index runs, and the context that leaves out what they
// prove invisible.
#include "scene/ViewCulling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "gameplay/ResourceManager.h"
#include "scene/Terrain.h"

// The culler reads the block as the game uploads it and positions as the game's
// vertex buffers hold them.
static_assert(std::is_trivially_copyable_v<ObjectConstants>);
static_assert(std::is_trivially_copyable_v<Vertex> && offsetof(Vertex, position) == 0);

namespace {

// A stored-transposed row-vector matrix: m[r][c] holds element (c, r).
void ReadTransposed(const Float4x4& stored, float out[4][4]) {
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) out[row][col] = stored.m[col][row];
}

void Multiply(const float a[4][4], const float b[4][4], float out[4][4]) {
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[row][k] * b[k][col];
      out[row][col] = sum;
    }
}

float Axis(const Float3& p, int i) { return i == 0 ? p.x : i == 1 ? p.y : p.z; }

// Whether the smallest value of a side plane's f over the bounds is above
// zero, beyond rounding.
bool BeyondPlane(const ViewBounds& bounds, const float (&coefficient)[4]) {
  float lowest = coefficient[3], magnitude = std::fabs(coefficient[3]);
  for (int i = 0; i < 3; ++i) {
    const float center = 0.5f * (Axis(bounds.min, i) + Axis(bounds.max, i));
    const float extent = 0.5f * (Axis(bounds.max, i) - Axis(bounds.min, i));
    lowest += coefficient[i] * center - std::fabs(coefficient[i]) * extent;
    magnitude += std::fabs(coefficient[i] * center) + std::fabs(coefficient[i]) * extent;
  }
  // NOTE: the shader's float arithmetic differs from this one in the last
  // bits; bounds that only graze a plane are kept.
  return lowest > 1e-4f * magnitude + 1e-6f;
}

bool OutsideSides(const ViewBounds& bounds, const SidePlanes& planes) {
  if (!bounds.valid || !planes.finite) return false;
  for (const float(&coefficient)[4] : planes.coefficient)
    if (BeyondPlane(bounds, coefficient)) return true;
  return false;
}

}  // namespace

SidePlanes SidePlanesOf(const ClipTransform& clip) {
  SidePlanes planes;
  planes.finite = true;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      planes.finite = planes.finite && std::isfinite(clip.m[row][col]);
  int plane = 0;
  for (int axis = 0; axis < 2; ++axis)
    for (float sign : {1.0f, -1.0f}) {
      for (int row = 0; row < 4; ++row)
        planes.coefficient[plane][row] = sign * clip.m[row][axis] - clip.m[row][3];
      ++plane;
    }
  return planes;
}

ClipTransform ViewProjectionOf(const ObjectConstants& constants) {
  float view[4][4], projection[4][4];
  ReadTransposed(constants.view, view);
  ReadTransposed(constants.projection, projection);
  ClipTransform viewProjection;
  Multiply(view, projection, viewProjection.m);
  return viewProjection;
}

ClipTransform ClipTransformOf(const Float4x4& world, const ClipTransform& viewProjection) {
  float rows[4][4];
  ReadTransposed(world, rows);
  ClipTransform clip;
  Multiply(rows, viewProjection.m, clip.m);
  return clip;
}

ClipTransform ClipTransformOf(const ObjectConstants& constants) {
  return ClipTransformOf(constants.world, ViewProjectionOf(constants));
}

bool OutsideView(const ViewBounds& bounds, const ClipTransform& clip) {
  return bounds.valid && OutsideSides(bounds, SidePlanesOf(clip));
}

void IndexChunks::Build(const std::vector<uint32_t>& indices, const std::vector<Vertex>& vertices) {
  chunks.clear();
  groups.clear();
  // NOTE: a grid's triangles step from column to column, a whole column of
  // vertices apart; the positions alone are a sixth of the vertices' bytes
  // and stay in cache over that walk, where whole vertices do not.
  std::vector<Float3> positions(vertices.size());
  for (size_t v = 0; v < vertices.size(); ++v) positions[v] = vertices[v].position;
  const uint32_t chunkIndices = kTrianglesPerChunk * 3;
  const uint32_t count = uint32_t(indices.size());
  for (uint32_t first = 0; first < count; first += chunkIndices) {
    Chunk chunk{ViewBounds{}, first, std::min(chunkIndices, count - first)};
    bool inRange = true;
    for (uint32_t i = chunk.first; i < chunk.first + chunk.count && inRange; ++i) {
      inRange = indices[i] < positions.size() && IsFinite(positions[indices[i]]);
      if (inRange) chunk.bounds.Grow(positions[indices[i]]);
    }
    if (!inRange) chunk.bounds.valid = false;
    chunks.push_back(chunk);
  }
  for (size_t first = 0; first < chunks.size(); first += kChunksPerGroup) {
    Group group{ViewBounds{}, first, std::min(kChunksPerGroup, chunks.size() - first)};
    bool allValid = true;
    for (size_t c = first; c < first + group.chunkCount; ++c) {
      allValid = allValid && chunks[c].bounds.valid;
      if (!chunks[c].bounds.valid) continue;
      group.bounds.Grow(chunks[c].bounds.min);
      group.bounds.Grow(chunks[c].bounds.max);
    }
    // A chunk without bounds is always kept, so its group is never left out whole.
    if (!allValid) group.bounds.valid = false;
    groups.push_back(group);
  }
}

void IndexChunks::VisibleRuns(const ClipTransform& clip, std::vector<uint32_t>* firsts,
                              std::vector<uint32_t>* counts) const {
  firsts->clear();
  counts->clear();
  // The planes once for every box.
  const SidePlanes planes = SidePlanesOf(clip);
  for (const Group& group : groups) {
    // A box beyond a plane holds only boxes beyond it.
    if (OutsideSides(group.bounds, planes)) continue;
    for (size_t c = group.firstChunk; c < group.firstChunk + group.chunkCount; ++c) {
      const Chunk& chunk = chunks[c];
      if (OutsideSides(chunk.bounds, planes)) continue;
      if (!firsts->empty() && firsts->back() + counts->back() == chunk.first) {
        counts->back() += chunk.count;
      } else {
        firsts->push_back(chunk.first);
        counts->push_back(chunk.count);
      }
    }
  }
}

// ---- the context ---------------------------------------------------------------

// Forwards every call; keeps what a draw's visibility depends on: the bound
// vertex shader, object block, vertex and index buffers, and the bytes last
// uploaded to the object block.
class CullingContext : public GpuContext {
 public:
  CullingContext(GpuContext* inner, CullingGpu& culling) : inner(inner), culling(culling) {}
  ~CullingContext() override { inner->Release(); }

  GpuDevice* GetDevice() override { return inner->GetDevice(); }
  Viewport GetViewport() override { return inner->GetViewport(); }
  // NOTE: while the sky is held, only the calls the ground's draw makes pass
  // it (shaders, views, sampler, buffers, the object and terrain blocks);
  // every other call draws the held sky first, where the game put it.
  void IASetInputLayout(GpuInputLayout* layout) override {
    DrawPendingSky();
    inner->IASetInputLayout(layout);
  }
  void IASetPrimitiveTopology(PrimitiveTopology topology) override {
    DrawPendingSky();
    inner->IASetPrimitiveTopology(topology);
  }
  void IASetVertexBuffers(uint32_t slot, GpuBuffer* buffer, uint32_t stride,
                          uint32_t offset) override {
    if (slot == 0) {
      vertexBuffer = buffer;
      vertexStride = stride;
      vertexOffset = offset;
    }
    inner->IASetVertexBuffers(slot, buffer, stride, offset);
  }
  void IASetIndexBuffer(GpuBuffer* buffer, Format format, uint32_t offset) override {
    indexBuffer = buffer;
    indexFormat = format;
    indexOffset = offset;
    wideIndicesFromStart = format == Format::R32_UInt && offset == 0;
    inner->IASetIndexBuffer(buffer, format, offset);
  }
  void VSSetShader(GpuVertexShader* shader) override {
    vertexShader = shader;
    inner->VSSetShader(shader);
  }
  void PSSetShader(GpuPixelShader* shader) override {
    pixelShader = shader;
    inner->PSSetShader(shader);
  }
  void VSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) override {
    DrawPendingSky();
    if (slot == 0 && count > 0) vertexBlock = buffers ? buffers[0] : nullptr;
    inner->VSSetConstantBuffers(slot, count, buffers);
  }
  void PSSetConstantBuffers(uint32_t slot, uint32_t count, GpuBuffer* const* buffers) override {
    DrawPendingSky();
    inner->PSSetConstantBuffers(slot, count, buffers);
  }
  void PSSetShaderResources(uint32_t slot, uint32_t count,
                            GpuShaderResourceView* const* views) override {
    if (slot == 0 && count > 0) firstView = views ? views[0] : nullptr;
    inner->PSSetShaderResources(slot, count, views);
  }
  void PSSetSamplers(uint32_t slot, uint32_t count, GpuSamplerState* const* samplers) override {
    if (slot == 0 && count > 0) firstSampler = samplers ? samplers[0] : nullptr;
    inner->PSSetSamplers(slot, count, samplers);
  }
  void OMSetRenderTargets(uint32_t count, GpuRenderTargetView* const* views,
                          GpuDepthStencilView* depth) override {
    DrawPendingSky();
    inner->OMSetRenderTargets(count, views, depth);
  }
  void OMSetBlendState(GpuBlendState* state, const float* blendFactor,
                       uint32_t sampleMask) override {
    DrawPendingSky();
    inner->OMSetBlendState(state, blendFactor, sampleMask);
  }
  void OMSetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) override {
    DrawPendingSky();
    inner->OMSetDepthStencilState(state, stencilRef);
  }
  void RSSetState(GpuRasterizerState* state) override {
    DrawPendingSky();
    inner->RSSetState(state);
  }
  void RSSetViewports(uint32_t count, const Viewport* viewports) override {
    DrawPendingSky();
    inner->RSSetViewports(count, viewports);
  }
  void UpdateSubresource(GpuResource* resource, uint32_t subresource, const Box* box,
                         const void* data, uint32_t rowPitch, uint32_t depthPitch) override {
    if (resource && resource == culling.objectBlock) {
      objectKnown = !box && data;
      if (objectKnown) std::memcpy(&objectConstants, data, sizeof objectConstants);
      clipStale = true;
    }
    if (resource != culling.objectBlock && resource != culling.terrainBlock &&
        resource != culling.frameBlock)
      DrawPendingSky();
    if (resource && resource == culling.frameBlock) {
      // The held sky reads the block as it stands now: it draws before the block changes.
      DrawPendingSky();
      frameKnown = culling.skyShader && vertexShader == culling.skyShader && !box && data;
    }
    if (Hold(resource, box, data)) return;
    SendHeld(resource);  // a partial update lands on the latest whole contents
    inner->UpdateSubresource(resource, subresource, box, data, rowPitch, depthPitch);
  }
  void CopyResource(GpuResource* destination, GpuResource* source) override {
    DrawPendingSky();
    SendHeld(destination);
    SendHeld(source);
    inner->CopyResource(destination, source);
  }
  bool Map(GpuResource* resource, uint32_t subresource, MapType type,
           MappedSubresource* out) override {
    DrawPendingSky();
    SendHeld(resource);
    return inner->Map(resource, subresource, type, out);
  }
  void Unmap(GpuResource* resource, uint32_t subresource) override {
    DrawPendingSky();
    inner->Unmap(resource, subresource);
  }
  void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override {
    if (sky.pending) {
      // Only the ground may go before the sky; anything else meets it where the game put it.
      if (vertexBuffer != culling.groundVertices || vertexShader != culling.transformShader)
        DrawPendingSky();
      DrawCulled(indexCount, startIndex, baseVertex);
      DrawPendingSky();
      return;
    }
    if (KeepSkyForLater(indexCount, startIndex, baseVertex)) return;
    DrawCulled(indexCount, startIndex, baseVertex);
  }
  void DrawIndexedRuns(const uint32_t* startIndices, const uint32_t* indexCounts, uint32_t runCount,
                       int32_t baseVertex) override {
    DrawPendingSky();
    SendAllHeld();
    inner->DrawIndexedRuns(startIndices, indexCounts, runCount, baseVertex);
  }
  void Draw(uint32_t vertexCount, uint32_t startVertex) override {
    DrawPendingSky();
    SendAllHeld();
    inner->Draw(vertexCount, startVertex);
  }
  void ClearRenderTargetView(GpuRenderTargetView* view, const float color[4]) override {
    DrawPendingSky();
    inner->ClearRenderTargetView(view, color);
  }
  void ClearDepthStencilView(GpuDepthStencilView* view, uint32_t flags, float depth,
                             uint8_t stencil) override {
    DrawPendingSky();
    inner->ClearDepthStencilView(view, flags, depth, stencil);
  }
  void ClearState() override {
    DrawPendingSky();
    vertexBuffer = indexBuffer = nullptr;
    vertexBlock = nullptr;
    vertexShader = nullptr;
    pixelShader = nullptr;
    firstView = nullptr;
    firstSampler = nullptr;
    inner->ClearState();
  }
  // A frame ends at Present with nothing pending: the sprite pass draws after the world.
  void DrawPendingSky() {
    if (!sky.pending) return;
    sky.pending = false;
    // The sky's draw as the game made it, then every binding and block put back.
    inner->VSSetShader(sky.vertexShader);
    inner->PSSetShader(sky.pixelShader);
    inner->PSSetShaderResources(0, 1, &sky.view);
    inner->PSSetSamplers(0, 1, &sky.sampler);
    inner->IASetVertexBuffers(0, sky.vertexBuffer, sky.vertexStride, sky.vertexOffset);
    inner->IASetIndexBuffer(sky.indexBuffer, sky.indexFormat, sky.indexOffset);
    // The frame block still holds what it held at the sky's draw: any upload to it draws the sky
    // first.
    HeldBlock& object = held[kObject];
    const bool objectHeld = object.buffer == culling.objectBlock;
    if (objectHeld) object.unsent = false;
    SendAllHeld();
    inner->UpdateSubresource(const_cast<GpuBuffer*>(culling.objectBlock), 0, nullptr,
                             &sky.objectConstants, 0, 0);
    inner->DrawIndexed(sky.indexCount, sky.startIndex, sky.baseVertex);
    inner->VSSetShader(vertexShader);
    inner->PSSetShader(pixelShader);
    inner->PSSetShaderResources(0, 1, &firstView);
    inner->PSSetSamplers(0, 1, &firstSampler);
    inner->IASetVertexBuffers(0, vertexBuffer, vertexStride, vertexOffset);
    inner->IASetIndexBuffer(indexBuffer, indexFormat, indexOffset);
    // The game's latest object block goes to the device with the next draw that is made.
    if (objectHeld)
      object.unsent = true;
    else
      inner->UpdateSubresource(const_cast<GpuBuffer*>(culling.objectBlock), 0, nullptr,
                               &objectConstants, 0, 0);
  }

 private:
  // The latest whole contents of the object, frame and terrain blocks.
  struct HeldBlock {
    GpuBuffer* buffer = nullptr;
    std::vector<uint8_t> bytes;
    bool unsent = false;  // the device has older contents
  };
  static constexpr size_t kObject = 0, kHeldBlocks = 3;
  // NOTE: a held block is sent by the draw after it; the game releases its
  // blocks only after its last draw.

  // The sky's draw is held back until the ground has drawn. Only when every
  // binding and block it reads is known, so that it can be made again exactly:
  // its object block is kept, and its frame block stays in place because any
  // upload to that block draws the held sky first.
  bool KeepSkyForLater(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
    if (!culling.enabled || !culling.skyShader || vertexShader != culling.skyShader ||
        !objectKnown || !frameKnown || !culling.groundVertices ||
        vertexBlock != culling.objectBlock)
      return false;
    sky.pending = true;
    sky.vertexShader = vertexShader;
    sky.pixelShader = pixelShader;
    sky.view = firstView;
    sky.sampler = firstSampler;
    sky.vertexBuffer = vertexBuffer;
    sky.vertexStride = vertexStride;
    sky.vertexOffset = vertexOffset;
    sky.indexBuffer = indexBuffer;
    sky.indexFormat = indexFormat;
    sky.indexOffset = indexOffset;
    sky.indexCount = indexCount;
    sky.startIndex = startIndex;
    sky.baseVertex = baseVertex;
    sky.objectConstants = objectConstants;
    return true;
  }

  void DrawCulled(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
    const CullingGpu::WatchedMesh* mesh = Cullable(baseVertex);
    if (!mesh) return MakeDraw(indexCount, startIndex, baseVertex);
    const ClipTransform& clip = Clip();
    if (OutsideView(mesh->bounds, clip)) {
      ++culling.counts.culledDraws;
      return;
    }
    const bool wholeMesh = startIndex == 0 && indexCount == mesh->indexCount;
    if (!mesh->chunked || !wholeMesh || indexBuffer != mesh->indexBuffer || !wideIndicesFromStart)
      return MakeDraw(indexCount, startIndex, baseVertex);
    if (runFirsts.capacity() < culling.mostRuns) {  // once: the frame loop does not allocate
      runFirsts.reserve(culling.mostRuns);
      runCounts.reserve(culling.mostRuns);
    }
    mesh->chunks.VisibleRuns(clip, &runFirsts, &runCounts);
    if (runFirsts.empty()) {
      ++culling.counts.culledDraws;
      return;
    }
    ++culling.counts.chunkedDraws;
    SendAllHeld();
    inner->DrawIndexedRuns(runFirsts.data(), runCounts.data(), uint32_t(runFirsts.size()),
                           baseVertex);
  }

  void MakeDraw(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
    SendAllHeld();
    inner->DrawIndexed(indexCount, startIndex, baseVertex);
  }

  // A whole update of a watched block is kept here instead of reaching the
  // device; most of them are followed by a culled draw and then replaced.
  bool Hold(GpuResource* resource, const Box* box, const void* data) {
    if (!culling.enabled || !resource || box || !data) return false;
    const GpuBuffer* const watched[kHeldBlocks] = {culling.objectBlock, culling.frameBlock,
                                                   culling.terrainBlock};
    for (size_t i = 0; i < kHeldBlocks; ++i) {
      if (resource != watched[i]) continue;
      HeldBlock& block = held[i];
      if (block.buffer != watched[i]) {
        Send(&block);  // the game watched other blocks before
        block.buffer = static_cast<GpuBuffer*>(resource);
        block.bytes.resize(block.buffer->GetDesc().byteWidth);
      }
      std::memcpy(block.bytes.data(), data, block.bytes.size());
      block.unsent = true;
      return true;
    }
    return false;
  }

  void Send(HeldBlock* block) {
    if (!block->unsent) return;
    block->unsent = false;
    inner->UpdateSubresource(block->buffer, 0, nullptr, block->bytes.data(), 0, 0);
  }
  void SendHeld(const GpuResource* resource) {
    for (HeldBlock& block : held)
      if (resource && block.buffer == resource) Send(&block);
  }
  void SendAllHeld() {
    for (HeldBlock& block : held) Send(&block);
  }

  // The watched mesh of a draw whose bounds and transform are known: the
  // game's transform shader with the object block bound, over a mesh's vertices.
  const CullingGpu::WatchedMesh* Cullable(int32_t baseVertex) const {
    if (!culling.enabled || !objectKnown || !vertexShader ||
        vertexShader != culling.transformShader || vertexBlock != culling.objectBlock ||
        vertexStride != sizeof(Vertex) || vertexOffset != 0 || baseVertex != 0)
      return nullptr;
    return culling.Find(vertexBuffer);
  }

  // The camera's matrices change once a frame or less, the world matrix every draw.
  const ClipTransform& Clip() {
    if (!clipStale) return clip;
    clipStale = false;
    constexpr size_t kCamera = sizeof(ObjectConstants) - offsetof(ObjectConstants, view);
    const auto* camera = reinterpret_cast<const uint8_t*>(&objectConstants.view);
    if (!viewProjectionKnown || std::memcmp(camera, viewProjectionFrom, kCamera) != 0) {
      viewProjection = ViewProjectionOf(objectConstants);
      std::memcpy(viewProjectionFrom, camera, kCamera);
      viewProjectionKnown = true;
    }
    clip = ClipTransformOf(objectConstants.world, viewProjection);
    return clip;
  }

  GpuContext* inner;
  CullingGpu& culling;
  GpuBuffer* vertexBuffer = nullptr;
  uint32_t vertexStride = 0, vertexOffset = 0;
  GpuBuffer* indexBuffer = nullptr;
  Format indexFormat = Format::R32_UInt;
  uint32_t indexOffset = 0;
  bool wideIndicesFromStart = false;
  GpuVertexShader* vertexShader = nullptr;
  GpuPixelShader* pixelShader = nullptr;
  GpuShaderResourceView* firstView = nullptr;
  GpuSamplerState* firstSampler = nullptr;
  const GpuBuffer* vertexBlock = nullptr;
  ObjectConstants objectConstants;
  bool objectKnown = false;
  bool frameKnown = false;  // the last frame-block upload was made for the sky
  struct HeldSky {
    bool pending = false;
    GpuVertexShader* vertexShader = nullptr;
    GpuPixelShader* pixelShader = nullptr;
    GpuShaderResourceView* view = nullptr;
    GpuSamplerState* sampler = nullptr;
    GpuBuffer* vertexBuffer = nullptr;
    uint32_t vertexStride = 0, vertexOffset = 0;
    GpuBuffer* indexBuffer = nullptr;
    Format indexFormat = Format::R32_UInt;
    uint32_t indexOffset = 0, indexCount = 0, startIndex = 0;
    int32_t baseVertex = 0;
    ObjectConstants objectConstants;
  } sky;
  HeldBlock held[kHeldBlocks];
  ClipTransform clip;
  bool clipStale = true;
  ClipTransform viewProjection;
  uint8_t viewProjectionFrom[sizeof(ObjectConstants) - offsetof(ObjectConstants, view)];
  bool viewProjectionKnown = false;
  // Reused every frame: the runs of a chunked draw.
  std::vector<uint32_t> runFirsts, runCounts;
};

// ---- the platform ----------------------------------------------------------------

CullingGpu::CullingGpu(GpuPlatform& platform) : inner(platform) {}

bool CullingGpu::CreateDevice(GpuDevice** device, GpuContext** context, uint32_t* featureLevel) {
  GpuContext* innerContext = nullptr;
  if (!inner.CreateDevice(device, &innerContext, featureLevel)) {
    *context = nullptr;
    return false;
  }
  *context = new CullingContext(innerContext, *this);
  return true;
}

bool CullingGpu::CreateSwapChain(GpuDevice* device, const SwapChainDesc& desc, GpuSwapChain** out) {
  return inner.CreateSwapChain(device, desc, out);
}

void CullingGpu::WatchGame(const ResourceManager& resources) {
  transformShader = resources.vertexShader;
  skyShader = resources.skyboxVertexShader;
  objectBlock = resources.objectConstantBuffer;
  frameBlock = resources.frameConstantBuffer;
  terrainBlock = resources.terrainConstantBuffer;
  groundVertices = resources.terrain && resources.terrain->mesh
                       ? resources.terrain->mesh->vertexBuffer
                       : nullptr;
  meshes.clear();
  mostRuns = 0;
  auto watch = [this](const Mesh* mesh) {
    if (!mesh || !mesh->vertexBuffer || mesh->indices.empty()) return;
    // The terrain's grid is also a registered mesh: its runs are built once.
    if (Find(mesh->vertexBuffer)) return;
    WatchedMesh watched{mesh->vertexBuffer, mesh->indexBuffer, uint32_t(mesh->indices.size()),
                        mesh->bounds,       IndexChunks{},     false};
    watched.chunked = watched.bounds.valid && mesh->indices.size() >= kChunkedIndexCount;
    if (watched.chunked) {
      watched.chunks.Build(mesh->indices, mesh->vertices);
      mostRuns = std::max(mostRuns, watched.chunks.MostRuns());
    }
    meshes.push_back(std::move(watched));
  };
  for (const auto& [name, mesh] : resources.meshes) watch(mesh);
  if (resources.terrain) watch(resources.terrain->mesh);
}

const CullingGpu::WatchedMesh* CullingGpu::Find(const GpuBuffer* vertexBuffer) const {
  for (const WatchedMesh& mesh : meshes)
    if (mesh.vertexBuffer == vertexBuffer) return &mesh;
  return nullptr;
}

CullingCounts CullingGpu::TakeCounts() {
  const CullingCounts taken = counts;
  counts = CullingCounts{};
  return taken;
}
