// What the game may leave undrawn without changing a pixel: a mesh whose
// bounds lie wholly outside one side plane of the view volume, and the runs
// of the ground's triangles that lie outside it. The bounds come from the
// vertex lists the meshes keep; the transform is the one the game's vertex
// shader applies, position * world * view * projection from the object block.
//
// CullingGpu stands in front of a device platform where the game is
// assembled; its context forwards every call unchanged and only leaves out
// (or cuts into index runs) the draws it can prove invisible. It also draws
// the sky right after the ground instead of right before it: the sky lies at
// the far plane and the ground is opaque, so the picture is the same, and the
// ground's depth spares the sky's pixel work wherever the ground covers it.
//
// NOTE: the rasterizer clamps depth instead of clipping it, so the near and far
// planes cut nothing away; only the four side planes may cull.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/Mesh.h"
#include "platform/Gpu.h"
#include "scene/Light.h"

class ResourceManager;

// Row-vector clip transform: clip = (x, y, z, 1) * m, m[row][col].
struct ClipTransform {
  float m[4][4] = {};
};

// world * (view * projection) of the block as the game uploads it (each
// stored transposed); the second factor is the same for every draw of a view.
ClipTransform ClipTransformOf(const ObjectConstants& constants);
ClipTransform ViewProjectionOf(const ObjectConstants& constants);
ClipTransform ClipTransformOf(const Float4x4& world, const ClipTransform& viewProjection);

// The four side planes of a clip transform (x > w, x < -w, y > w, y < -w),
// each as the coefficients of f(p) = sign * clip.x_or_y(p) - clip.w(p),
// beyond where f > 0; a transform with a value that is not finite proves
// nothing.
struct SidePlanes {
  bool finite = false;
  float coefficient[4][4] = {};
};
SidePlanes SidePlanesOf(const ClipTransform& clip);

// True when every point of the bounds lies beyond one side plane of the view
// volume, with a margin for rounding.
bool OutsideView(const ViewBounds& bounds, const ClipTransform& clip);

// A large index list cut into runs of consecutive triangles, each with its
// bounds; drawing the visible runs in order draws exactly the triangles a
// whole draw would show, in the same order. Runs are short, as a grid's are
// thin strips of one row: a long one reaches into the view from far off.
// They are tested in groups first, so that few tests cover the many runs.
class IndexChunks {
 public:
  static constexpr uint32_t kTrianglesPerChunk = 32;
  static constexpr size_t kChunksPerGroup = 8;

  void Build(const std::vector<uint32_t>& indices, const std::vector<Vertex>& vertices);

  // The visible runs in index order, neighbours merged: first index and
  // index count of each (both vectors are cleared first). A chunk with an
  // index beyond the vertices has no bounds and always counts as visible.
  void VisibleRuns(const ClipTransform& clip, std::vector<uint32_t>* firsts,
                   std::vector<uint32_t>* counts) const;

  // The most runs VisibleRuns can give.
  size_t MostRuns() const { return chunks.size(); }

 private:
  struct Chunk {
    ViewBounds bounds;
    uint32_t first, count;
  };
  struct Group {
    ViewBounds bounds;
    size_t firstChunk, chunkCount;
  };
  std::vector<Chunk> chunks;
  std::vector<Group> groups;
};

struct CullingCounts {
  uint64_t culledDraws = 0;   // draws left out wholly
  uint64_t chunkedDraws = 0;  // draws cut into visible runs
};

class CullingContext;

class CullingGpu : public GpuPlatform {
 public:
  // Meshes with at least this many indices are drawn as their visible runs.
  static constexpr size_t kChunkedIndexCount = 3 * 16384;

  // The platform is not owned and must outlive this.
  explicit CullingGpu(GpuPlatform& inner);

  bool CreateDevice(GpuDevice** device, GpuContext** context, uint32_t* featureLevel) override;
  bool CreateSwapChain(GpuDevice* device, const SwapChainDesc& desc, GpuSwapChain** out) override;
  std::string FailureReason() const override { return inner.FailureReason(); }

  // The game's transform shader, object block and meshes (the asset table's
  // and the ground); nothing is culled before this is called.
  void WatchGame(const ResourceManager& resources);

  // Off: every draw passes as the game made it.
  bool enabled = true;

  // Counts since the last call; they restart from zero.
  CullingCounts TakeCounts();

 private:
  friend class CullingContext;
  struct WatchedMesh {
    const GpuBuffer* vertexBuffer;
    const GpuBuffer* indexBuffer;
    uint32_t indexCount;
    ViewBounds bounds;
    IndexChunks chunks;
    bool chunked;
  };
  const WatchedMesh* Find(const GpuBuffer* vertexBuffer) const;

  GpuPlatform& inner;
  const GpuVertexShader* transformShader = nullptr;
  const GpuVertexShader* skyShader = nullptr;
  const GpuBuffer* objectBlock = nullptr;
  const GpuBuffer* frameBlock = nullptr;
  const GpuBuffer* terrainBlock = nullptr;
  const GpuBuffer* groundVertices = nullptr;
  std::vector<WatchedMesh> meshes;
  size_t mostRuns = 0;
  CullingCounts counts;
};
