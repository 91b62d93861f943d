// The heightmap grid's lists built ahead: the file decoded here, its first
// channel taken as the device's read-back gives it, and the grid's lists and
// GPU numbering worked out as the load would.
#include "assets/GridBuildAhead.h"

#include <cstring>
#include <new>
#include <utility>

#include "assets/Mesh.h"
#include "platform/ImageFiles.h"
#include "platform/Threads.h"

GridBuildAhead::GridBuildAhead(std::string path, Float3 scale)
    : path(std::move(path)), scale(scale) {
  if (WorkerThreadsAvailable() > 0) worker = std::thread(&GridBuildAhead::Build, this);
}

GridBuildAhead::~GridBuildAhead() { Join(); }

void GridBuildAhead::Join() {
  if (worker.joinable()) worker.join();
}

void GridBuildAhead::Build() {
  try {
    DecodedImage image;
    if (!DecodeImageFile(path, &image, kHeightmapImageLimits)) return;
    width = image.width;
    height = image.height;
    heights.resize(size_t(width) * height);
    for (size_t k = 0; k < heights.size(); ++k) heights[k] = float(image.rgba[4 * k]);
    built = Mesh::GridLists(heights, width, height, scale);
  } catch (const std::bad_alloc&) {
    built.reset();  // too big for memory: the load itself decides, as without this
  }
}

std::unique_ptr<Mesh> GridBuildAhead::Take(const std::string& path, Float3 scale,
                                           const std::vector<float>& heights, uint32_t width,
                                           uint32_t height) {
  Join();
  std::unique_ptr<Mesh> lists = std::move(built);
  // NOTE: bit for bit: a scale of -0 gives normals with zeros of another sign.
  const bool same =
      lists && path == this->path && std::memcmp(&scale, &this->scale, sizeof scale) == 0 &&
      width == this->width && height == this->height && heights.size() == this->heights.size() &&
      std::memcmp(heights.data(), this->heights.data(), heights.size() * sizeof(float)) == 0;
  return same ? std::move(lists) : nullptr;
}
