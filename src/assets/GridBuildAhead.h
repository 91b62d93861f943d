// The heightmap grid worked out on a worker thread from the image file's own
// pixels, while the window and device are made. The grid's load reads its
// heights back from the device as before and takes these lists only when they
// were built from exactly those heights at exactly that scale, so a grid is
// the same either way. Where no thread can be started, nothing is built ahead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Math.h"
#include "platform/Threads.h"

class Mesh;

class GridBuildAhead {
 public:
  GridBuildAhead(std::string path, Float3 scale);
  ~GridBuildAhead();  // waits for the worker
  GridBuildAhead(const GridBuildAhead&) = delete;
  GridBuildAhead& operator=(const GridBuildAhead&) = delete;

  // The lists built for this path from exactly these heights (width x height,
  // column i of row j at [j * width + i]) at exactly this scale; null for
  // anything else and for a file that did not decode. The first take ends
  // them, whether it matches or not.
  std::unique_ptr<Mesh> Take(const std::string& path, Float3 scale,
                             const std::vector<float>& heights, uint32_t width, uint32_t height);

 private:
  void Build();
  void Join();

  const std::string path;
  const Float3 scale;
  // The worker's results, read only once it is joined.
  std::vector<float> heights;
  uint32_t width = 0, height = 0;
  std::unique_ptr<Mesh> built;
  std::thread worker;
  JoinedOnFatalExit joinedOnFatalExit{[this] { Join(); }};
};
