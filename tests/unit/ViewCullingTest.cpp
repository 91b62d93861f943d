// The scene's view culling: bounds against the clip transform of the object
// block, the ground's chunked index runs, and the context in front of the
// recording device, which must pass every call on unchanged except the draws
// it proves invisible, and the sky, which it draws right after the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/ResourceManager.h"
#include "platform/Math.h"
#include "platform/RecordingGpu.h"
#include "scene/Entity.h"
#include "scene/Terrain.h"
#include "scene/ViewCulling.h"

namespace {

// The block as the game fills it: an object at position, the eye at the
// origin looking down +z.
ObjectConstants ObjectBlock(Float3 position) {
  ObjectConstants block;
  block.world = MatrixTranspose(MatrixTranslation(position));
  block.view = MatrixTranspose(MatrixLookToLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
  block.projection = MatrixTranspose(MatrixPerspectiveFovLH(0.8f, 16.0f / 9.0f, 0.1f, 1000.0f));
  return block;
}

ViewBounds UnitBounds() { return {{-1, -1, -1}, {1, 1, 1}, true}; }

TEST(ViewCullingTest, BoundsAgainstTheSidePlanes) {
  const struct {
    Float3 position;
    bool outside;
  } cases[] = {
      {.position = {0, 0, 10}, .outside = false},   // straight ahead
      {.position = {60, 0, 10}, .outside = true},   // far right
      {.position = {-60, 0, 10}, .outside = true},  // far left
      {.position = {0, 40, 10}, .outside = true},   // above
      {.position = {0, -40, 10}, .outside = true},  // below
      {.position = {0, 0, -10},
       .outside = true},  // behind the eye: w < 0 puts it beyond the side planes too
      {.position = {0, 0, 5000},
       .outside = false},  // beyond the far plane: depth is clamped, not clipped
      {.position = {9.2f, 0, 10}, .outside = false},  // straddles the right edge
      {.position = {0, 0, 0}, .outside = false},      // around the eye
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OutsideView(UnitBounds(), ClipTransformOf(ObjectBlock(c.position))), c.outside)
        << c.position.x << ", " << c.position.y << ", " << c.position.z;
  }
  EXPECT_FALSE(OutsideView(ViewBounds{}, ClipTransformOf(ObjectBlock({60, 0, 10}))));
  ObjectConstants broken = ObjectBlock({60, 0, 10});
  broken.world.m[0][0] = NAN;
  EXPECT_FALSE(OutsideView(UnitBounds(), ClipTransformOf(broken)));
}

TEST(ViewCullingTest, BoundsReadOnlyPositions) {
  std::vector<Vertex> vertices(3);
  vertices[0].position = {1, -2, 3};
  vertices[1].position = {-4, 5, 0};
  vertices[2].position = {2, 2, 2};
  for (Vertex& v : vertices) v.normal = v.tangent = {99, 99, 99};
  const ViewBounds bounds = BoundsOfVertices(vertices);
  ASSERT_TRUE(bounds.valid);
  EXPECT_EQ(bounds.min, (Float3{-4, -2, 0}));
  EXPECT_EQ(bounds.max, (Float3{2, 5, 3}));
  EXPECT_FALSE(BoundsOfVertices({}).valid);
  vertices[1].position.y = INFINITY;
  EXPECT_FALSE(BoundsOfVertices(vertices).valid);
}

// A strip of `quads` unit quads along x from x0, at depth 10.
void Strip(uint32_t quads, float x0, std::vector<Vertex>* vertices,
           std::vector<uint32_t>* indices) {
  for (uint32_t q = 0; q <= quads; ++q)
    for (float y : {-0.5f, 0.5f}) {
      Vertex v;
      v.position = {float(q) + x0, y, 10.0f};
      vertices->push_back(v);
    }
  for (uint32_t q = 0; q < quads; ++q) {
    const uint32_t a = q * 2;
    indices->insert(indices->end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
  }
}

// The visible chunks come back in order, merged across the groups they are
// tested in, and a chunk with an index past the vertices is always kept.
TEST(ViewCullingTest, ChunksKeepOrderAndMergeNeighbours) {
  constexpr uint32_t kChunk = IndexChunks::kTrianglesPerChunk * 3;
  constexpr uint32_t kGroup = IndexChunks::kChunksPerGroup;
  constexpr float kWidth = IndexChunks::kTrianglesPerChunk / 2;  // a chunk's quads, each 1 wide
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  Strip(2 * kGroup * IndexChunks::kTrianglesPerChunk / 2, -500, &vertices,
        &indices);  // two groups of chunks, all left of the view
  IndexChunks chunks;
  chunks.Build(indices, vertices);
  EXPECT_EQ(chunks.MostRuns(), 2u * kGroup);
  std::vector<uint32_t> firsts, counts;
  chunks.VisibleRuns(ClipTransformOf(ObjectBlock({0, 0, 0})), &firsts, &counts);
  EXPECT_TRUE(firsts.empty());

  // Shifted so that the last chunk of the first group ends at x = 0 and the
  // first of the second starts there; the view at depth 10 is narrower than a chunk.
  chunks.VisibleRuns(ClipTransformOf(ObjectBlock({500 - kGroup * kWidth, 0, 0})), &firsts, &counts);
  ASSERT_EQ(firsts.size(), 1u);
  EXPECT_EQ(firsts[0], (kGroup - 1) * kChunk);
  EXPECT_EQ(counts[0], 2 * kChunk);

  indices.back() = 1u << 30;  // past the vertices: the last chunk has no bounds
  chunks.Build(indices, vertices);
  chunks.VisibleRuns(ClipTransformOf(ObjectBlock({0, 0, 0})), &firsts, &counts);
  ASSERT_EQ(firsts.size(), 1u);
  EXPECT_EQ(firsts[0], (2 * kGroup - 1) * kChunk);
  EXPECT_EQ(counts[0], kChunk);
}

// The game's draw sequence for one object through the culling context in
// front of the recording device, with a unit cube and a long strip of ground.
class CullingContextTest : public ::testing::Test {
 protected:
  CullingContextTest() {
    uint32_t level = 0;
    culling.CreateDevice(&device, &context, &level);
    manager = new ResourceManager(device, context, nullptr);
    resources = manager;
    device->CreateBuffer(
        {sizeof(ObjectConstants), Usage::Default, BindFlag::ConstantBuffer, 0, 0, 0}, nullptr,
        &manager->objectConstantBuffer);
    const std::string text = "transform";
    device->CreateVertexShader(text.data(), text.size(), "VertexShader.cso",
                               &manager->vertexShader);
    device->CreateVertexShader(text.data(), text.size(), "VertexShader_Skybox.cso",
                               &manager->skyboxVertexShader);
    cube = AddMesh("cube", [](std::vector<Vertex>* vertices, std::vector<uint32_t>* indices) {
      Strip(1, -0.5f, vertices, indices);
      for (Vertex& v : *vertices) v.position.z = 0;
    });
    ground = AddMesh("ground", [](std::vector<Vertex>* vertices, std::vector<uint32_t>* indices) {
      Strip(CullingGpu::kChunkedIndexCount / 6, -8192, vertices, indices);
    });
    culling.WatchGame(*manager);
  }
  ~CullingContextTest() override {
    delete manager;
    SafeRelease(context);
    SafeRelease(device);
  }

  template <typename Build>
  Mesh* AddMesh(const std::string& name, Build build) {
    auto* mesh = new Mesh(false, {1, 1, 1}, ".ply");  // no such file: empty
    build(&mesh->vertices, &mesh->indices);
    mesh->CreateBuffers();
    manager->AddMesh(name, mesh);
    return mesh;
  }

  // What an entity's draw does, then the names of the draw calls that reached the device.
  std::vector<GpuCall> Draw(const Mesh* mesh, Float3 position, GpuVertexShader* shader) {
    recording.calls.clear();
    const ObjectConstants block = ObjectBlock(position);
    context->VSSetShader(shader);
    context->VSSetConstantBuffers(0, 1, &manager->objectConstantBuffer);
    context->UpdateSubresource(manager->objectConstantBuffer, 0, nullptr, &block, 0, 0);
    mesh->Draw();
    return recording.calls;
  }

  static std::vector<std::string> Names(const std::vector<GpuCall>& calls) {
    std::vector<std::string> names;
    for (const GpuCall& call : calls) names.push_back(call.name);
    return names;
  }

  RecordingGpu recording;
  CullingGpu culling{recording};
  GpuDevice* device = nullptr;
  GpuContext* context = nullptr;
  ResourceManager* manager = nullptr;
  Mesh* cube = nullptr;
  Mesh* ground = nullptr;
};

TEST_F(CullingContextTest, OnlyInvisibleDrawsOfTheGameTransformAreLeftOut) {
  const std::vector<std::string> unchanged = {"VSSetShader",       "VSSetConstantBuffers",
                                              "UpdateSubresource", "IASetVertexBuffers",
                                              "IASetIndexBuffer",  "DrawIndexed"};
  // The object block is held back until a draw that reads it is made.
  const std::vector<std::string> drawn = {"VSSetShader",        "VSSetConstantBuffers",
                                          "IASetVertexBuffers", "IASetIndexBuffer",
                                          "UpdateSubresource",  "DrawIndexed"};
  const std::vector<std::string> culled = {"VSSetShader", "VSSetConstantBuffers",
                                           "IASetVertexBuffers", "IASetIndexBuffer"};
  const struct {
    const char* what;
    Float3 position;
    bool skyShader;
    bool enabled;
    const std::vector<std::string>* calls;
  } cases[] = {
      {.what = "in view",
       .position = {0, 0, 10},
       .skyShader = false,
       .enabled = true,
       .calls = &drawn},
      {.what = "right of the view",
       .position = {60, 0, 10},
       .skyShader = false,
       .enabled = true,
       .calls = &culled},
      {.what = "behind the eye",
       .position = {0, 0, -10},
       .skyShader = false,
       .enabled = true,
       .calls = &culled},
      {.what = "another transform",
       .position = {60, 0, 10},
       .skyShader = true,
       .enabled = true,
       .calls = &drawn},
      {.what = "culling off",
       .position = {60, 0, 10},
       .skyShader = false,
       .enabled = false,
       .calls = &unchanged},
  };
  for (const auto& c : cases) {
    culling.enabled = c.enabled;
    GpuVertexShader* shader = c.skyShader ? manager->skyboxVertexShader : manager->vertexShader;
    const std::vector<GpuCall> calls = Draw(cube, c.position, shader);
    EXPECT_EQ(Names(calls), *c.calls) << c.what;
    if (calls.back().name == "DrawIndexed") {
      EXPECT_EQ(calls.back().values, (std::vector<int64_t>{6, 0, 0})) << c.what;
    }
  }
  EXPECT_EQ(culling.TakeCounts().culledDraws, 2u);
  EXPECT_EQ(culling.TakeCounts().culledDraws, 0u);
}

// The camera's part of the transform is kept between draws; a turn of the
// eye with the same world matrix must still move the object out of view.
TEST_F(CullingContextTest, ACameraChangeReachesTheNextDraw) {
  const struct {
    Float3 look;
    bool drawn;
  } cases[] = {{{0, 0, 1}, true}, {{0, 0, -1}, false}, {{1, 0, 0}, false}, {{0, 0, 1}, true}};
  for (const auto& c : cases) {
    recording.calls.clear();
    ObjectConstants block = ObjectBlock({0, 0, 10});
    block.view = MatrixTranspose(MatrixLookToLH({0, 0, 0}, c.look, {0, 1, 0}));
    context->VSSetShader(manager->vertexShader);
    context->VSSetConstantBuffers(0, 1, &manager->objectConstantBuffer);
    context->UpdateSubresource(manager->objectConstantBuffer, 0, nullptr, &block, 0, 0);
    cube->Draw();
    EXPECT_EQ(recording.Count("DrawIndexed"), c.drawn ? 1u : 0u) << c.look.x << ", " << c.look.z;
  }
}

TEST_F(CullingContextTest, AnObjectBlockNotUploadedThroughTheContextIsNotTrusted) {
  // The block's contents are unknown until the game uploads them.
  recording.calls.clear();
  context->VSSetShader(manager->vertexShader);
  context->VSSetConstantBuffers(0, 1, &manager->objectConstantBuffer);
  cube->Draw();
  EXPECT_EQ(recording.calls.back().name, "DrawIndexed");
}

TEST_F(CullingContextTest, TheGroundIsDrawnAsItsVisibleRuns) {
  // x from -8192 to 0 at depth 10: only the last chunks reach into the view.
  const std::vector<GpuCall> calls = Draw(ground, {0, 0, 0}, manager->vertexShader);
  ASSERT_EQ(calls.back().name, "DrawIndexedRuns");
  const std::vector<int64_t>& values = calls.back().values;
  ASSERT_EQ(values.size(), 3u);  // base vertex, then one merged run
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[1] + values[2], int64_t(ground->indices.size()));  // the run ends with the strip
  EXPECT_GT(values[1], int64_t(ground->indices.size() * 9 / 10));
  EXPECT_EQ(values[1] % (IndexChunks::kTrianglesPerChunk * 3), 0);
  EXPECT_EQ(culling.TakeCounts().chunkedDraws, 1u);

  EXPECT_EQ(Draw(ground, {9000, 0, 0}, manager->vertexShader).back().name,
            "IASetIndexBuffer");  // wholly right
  EXPECT_EQ(Draw(ground, {0, 0, 0}, manager->skyboxVertexShader).back().name, "DrawIndexed");
}

// The frame's start as the game makes it: the sky, then the ground, then the
// next object's upload. The sky waits for the ground and is then drawn with
// its own shaders and blocks, and the ground's are bound again after it.
TEST_F(CullingContextTest, TheSkyIsDrawnRightAfterTheGroundWithItsOwnBindings) {
  device->CreateBuffer({sizeof(FrameConstants), Usage::Default, BindFlag::ConstantBuffer, 0, 0, 0},
                       nullptr, &manager->frameConstantBuffer);
  manager->terrain = new Terrain({1, 1, 1}, true, "NoSuchTerrain", 1, 1);
  manager->terrain->mesh = ground;
  culling.WatchGame(*manager);
  GpuPixelShader* skyPixels = nullptr;
  GpuPixelShader* groundPixels = nullptr;
  device->CreatePixelShader("sky", 3, "PixelShader_Skybox.cso", &skyPixels);
  device->CreatePixelShader("ground", 6, "PixelShader_Terrain.cso", &groundPixels);
  FrameConstants frame;
  frame.lit = 0;
  const ObjectConstants skyBlock = ObjectBlock({0, 0, 0});
  const ObjectConstants groundBlock = ObjectBlock({0, 0, 5});
  auto upload = [&](GpuBuffer* buffer, const auto& block) {
    context->UpdateSubresource(buffer, 0, nullptr, &block, 0, 0);
  };
  for (const bool enabled : {true, false}) {
    culling.enabled = enabled;
    recording.calls.clear();
    context->VSSetConstantBuffers(0, 1, &manager->objectConstantBuffer);
    context->VSSetShader(manager->skyboxVertexShader);
    context->PSSetShader(skyPixels);
    upload(manager->objectConstantBuffer, skyBlock);
    upload(manager->frameConstantBuffer, frame);
    cube->Draw();
    context->VSSetShader(manager->vertexShader);
    context->PSSetShader(groundPixels);
    upload(manager->objectConstantBuffer, groundBlock);
    ground->Draw();
    const ObjectConstants nextBlock = ObjectBlock({0, 0, 9});
    upload(manager->objectConstantBuffer, nextBlock);
    cube->Draw();

    // Each draw with the shaders and object block bound at its call.
    struct Seen {
      const void* vertexShader = nullptr;
      const void* pixelShader = nullptr;
      std::vector<uint8_t> objectBytes;
      std::string draw;
    };
    std::vector<Seen> draws;
    Seen now;
    for (const GpuCall& call : recording.calls) {
      if (call.name == "VSSetShader") now.vertexShader = call.objects.at(0);
      if (call.name == "PSSetShader") now.pixelShader = call.objects.at(0);
      if (call.name == "UpdateSubresource" && call.objects.at(0) == manager->objectConstantBuffer)
        now.objectBytes = call.bytes;
      if (call.name.rfind("DrawIndexed", 0) == 0) {
        now.draw = call.name;
        draws.push_back(now);
      }
    }
    ASSERT_EQ(draws.size(), 3u) << enabled;
    const Seen& sky = enabled ? draws[1] : draws[0];
    const Seen& groundDraw = enabled ? draws[0] : draws[1];
    EXPECT_EQ(sky.vertexShader, manager->skyboxVertexShader) << enabled;
    EXPECT_EQ(sky.pixelShader, skyPixels) << enabled;
    ASSERT_EQ(sky.objectBytes.size(), sizeof skyBlock);
    EXPECT_EQ(std::memcmp(sky.objectBytes.data(), &skyBlock, sizeof skyBlock), 0) << enabled;
    EXPECT_EQ(groundDraw.vertexShader, manager->vertexShader) << enabled;
    EXPECT_EQ(groundDraw.draw, enabled ? "DrawIndexedRuns" : "DrawIndexed");
    ASSERT_EQ(groundDraw.objectBytes.size(), sizeof groundBlock);
    EXPECT_EQ(std::memcmp(groundDraw.objectBytes.data(), &groundBlock, sizeof groundBlock), 0)
        << enabled;
    // What the game bound after the ground is bound again once the sky has drawn.
    const Seen& next = draws[2];
    EXPECT_EQ(next.vertexShader, manager->vertexShader) << enabled;
    EXPECT_EQ(next.pixelShader, groundPixels) << enabled;
    ASSERT_EQ(next.objectBytes.size(), sizeof nextBlock);
    EXPECT_EQ(std::memcmp(next.objectBytes.data(), &nextBlock, sizeof nextBlock), 0) << enabled;
  }
  SafeRelease(skyPixels);
  SafeRelease(groundPixels);
}

// Block contents as the device holds them at each draw it is given, for a
// frame of sky, ground and objects in and out of view, some of which upload
// only some blocks. With culling on, each draw that is made must see the same
// blocks as the same draw (known by its object block) with culling off.
TEST_F(CullingContextTest, EveryDrawMadeSeesTheBlocksTheGameLastUploaded) {
  device->CreateBuffer({sizeof(FrameConstants), Usage::Default, BindFlag::ConstantBuffer, 0, 0, 0},
                       nullptr, &manager->frameConstantBuffer);
  device->CreateBuffer(
      {kTerrainConstantBufferBytes, Usage::Default, BindFlag::ConstantBuffer, 0, 0, 0}, nullptr,
      &manager->terrainConstantBuffer);
  manager->terrain = new Terrain({1, 1, 1}, true, "NoSuchTerrain", 1, 1);
  manager->terrain->mesh = ground;
  culling.WatchGame(*manager);
  auto upload = [&](GpuBuffer* buffer, const auto& block) {
    context->UpdateSubresource(buffer, 0, nullptr, &block, 0, 0);
  };
  auto frameBlock = [](float opacity) {
    FrameConstants frame;
    frame.opacity = opacity;
    return frame;
  };
  auto terrainBlock = [](float param) {
    std::vector<uint8_t> bytes(kTerrainConstantBufferBytes);
    std::memcpy(bytes.data(), &param, sizeof param);
    return bytes;
  };
  auto playFrame = [&] {
    context->VSSetConstantBuffers(0, 1, &manager->objectConstantBuffer);
    context->VSSetShader(manager->skyboxVertexShader);
    upload(manager->objectConstantBuffer, ObjectBlock({0, 0, 0}));
    upload(manager->frameConstantBuffer, frameBlock(0));
    cube->Draw();
    context->VSSetShader(manager->vertexShader);
    upload(manager->objectConstantBuffer, ObjectBlock({0, 0, 1}));
    context->UpdateSubresource(manager->terrainConstantBuffer, 0, nullptr, terrainBlock(1).data(),
                               0, 0);
    ground->Draw();
    for (int i = 0; i < 8; ++i) {
      const bool inView = i % 2 == 1;
      upload(manager->objectConstantBuffer,
             ObjectBlock(inView ? Float3{0, 0, 10.0f + i} : Float3{60.0f + i, 0, 10}));
      // Draw 3 uploads no frame block, draw 5 a terrain block: each reads what a culled draw left.
      if (i != 3) upload(manager->frameConstantBuffer, frameBlock(float(i + 1)));
      if (i == 4)
        context->UpdateSubresource(manager->terrainConstantBuffer, 0, nullptr,
                                   terrainBlock(2).data(), 0, 0);
      cube->Draw();
    }
    upload(manager->objectConstantBuffer, ObjectBlock({70, 0, 10}));  // a culled draw ends it
    cube->Draw();
  };
  struct Seen {
    std::vector<uint8_t> object, frame, terrain;
    bool operator==(const Seen&) const = default;
  };
  auto seenAtDraws = [&](bool enabled, size_t* uploads) {
    culling.enabled = enabled;
    recording.calls.clear();
    playFrame();
    std::vector<Seen> draws;
    Seen now;
    *uploads = 0;
    for (const GpuCall& call : recording.calls) {
      if (call.name == "UpdateSubresource") {
        ++*uploads;
        const void* buffer = call.objects.at(0);
        if (buffer == manager->objectConstantBuffer) now.object = call.bytes;
        if (buffer == manager->frameConstantBuffer) now.frame = call.bytes;
        if (buffer == manager->terrainConstantBuffer) now.terrain = call.bytes;
      }
      if (call.name.rfind("DrawIndexed", 0) == 0) draws.push_back(now);
    }
    return draws;
  };
  size_t uploadsOff = 0, uploadsOn = 0;
  const std::vector<Seen> off = seenAtDraws(false, &uploadsOff);
  const std::vector<Seen> on = seenAtDraws(true, &uploadsOn);
  ASSERT_EQ(off.size(), 11u);
  ASSERT_EQ(on.size(), 6u);  // the sky, the ground and the four objects in view
  for (size_t i = 0; i < on.size(); ++i) {
    size_t same = 0;
    while (same < off.size() && off[same].object != on[i].object) ++same;
    ASSERT_LT(same, off.size()) << "draw " << i;
    Seen expected = off[same];
    // The sky reads no terrain block; it now draws after the ground's upload of it.
    if (same == 0) expected.terrain = on[i].terrain;
    EXPECT_TRUE(expected == on[i]) << "draw " << i;
  }
  EXPECT_EQ(culling.TakeCounts().culledDraws, 5u);
  // Each made draw sends only the blocks changed since the last made draw: three for the ground,
  // the sky's object block, two for each object in view and the terrain block once more.
  EXPECT_EQ(uploadsOn, 3u + 1u + 2u * 4u + 1u);
  EXPECT_EQ(uploadsOff, 21u);

  // Turned off with blocks still held: the next draw is made with the latest ones.
  culling.enabled = true;
  upload(manager->objectConstantBuffer, ObjectBlock({60, 0, 10}));
  upload(manager->frameConstantBuffer, frameBlock(9));
  cube->Draw();
  culling.enabled = false;
  recording.calls.clear();
  cube->Draw();
  const std::vector<const GpuCall*> sent = recording.Find("UpdateSubresource");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(recording.calls.back().name, "DrawIndexed");
  const FrameConstants last = frameBlock(9);
  ASSERT_EQ(sent[1]->bytes.size(), sizeof last);
  EXPECT_EQ(std::memcmp(sent[1]->bytes.data(), &last, sizeof last), 0);
}

// The device's state at each draw it is given and after the walk: shaders,
// views and sampler bound, and block contents.
struct DeviceState {
  const void *vertexShader = nullptr, *pixelShader = nullptr, *sampler = nullptr;
  std::vector<const void*> views = std::vector<const void*>(3);
  std::vector<uint8_t> object, frame;
  bool operator==(const DeviceState&) const = default;
};

std::vector<DeviceState> StatesAtDraws(const std::vector<GpuCall>& calls, const void* objectBlock) {
  std::vector<DeviceState> states;
  DeviceState now;
  for (const GpuCall& call : calls) {
    if (call.name == "VSSetShader") now.vertexShader = call.objects.at(0);
    if (call.name == "PSSetShader") now.pixelShader = call.objects.at(0);
    if (call.name == "PSSetSamplers") now.sampler = call.objects.at(0);
    if (call.name == "PSSetShaderResources") now.views.at(call.slot) = call.objects.at(0);
    if (call.name == "UpdateSubresource")
      (call.objects.at(0) == objectBlock ? now.object : now.frame) = call.bytes;
    if (call.name.rfind("DrawIndexed", 0) == 0) states.push_back(now);
  }
  states.push_back(now);
  return states;
}

// Entities in and out of view, some after a skipped one with no material of
// their own, one drawn with a transform the context does not know, the last
// one skipped: the game's
// skips must leave every draw made, and the device after the walk, as the
// culling context alone leaves them.
TEST_F(CullingContextTest, TheGameSkipsOnlyWhatTheContextCullsAndHandsOnItsState) {
  device->CreateBuffer({sizeof(FrameConstants), Usage::Default, BindFlag::ConstantBuffer, 0, 0, 0},
                       nullptr, &manager->frameConstantBuffer);
  GpuPixelShader* otherPixels = nullptr;
  GpuVertexShader* otherTransform = nullptr;
  device->CreatePixelShader("p", 1, "Other.cso", &otherPixels);
  device->CreateVertexShader("v", 1, "Other.cso", &otherTransform);
  manager->AddMaterial(nullptr, nullptr, nullptr, "plain", "", "", "");
  manager->AddMaterial(nullptr, nullptr, otherPixels, "other", "", "", "");
  manager->AddMaterial(nullptr, otherTransform, otherPixels, "own", "", "", "");
  Material* plain = manager->materials["plain"];
  Material* other = manager->materials["other"];
  Material* own = manager->materials["own"];
  // Just out: the box misses the view, a sphere about it would not.
  const Float3 in{0, 0, 10}, out{60, 0, 10}, justOut{8.3f, 0, 10};
  const struct {
    Float3 position;
    Material* material;
  } walk[] = {{in, plain}, {out, other}, {in, nullptr}, {out, plain},     {out, other}, {in, plain},
              {out, own},  {out, other}, {in, nullptr}, {justOut, other}, {out, plain}};
  std::vector<std::unique_ptr<Entity>> entities;
  for (const auto& [position, material] : walk) {
    entities.push_back(
        std::make_unique<Entity>(position, Float3{0, 0, 0}, Float3{1, 1, 1}, cube, material));
    entities.back()->opacity = 0.1f * float(entities.size());
  }
  const ObjectConstants camera = ObjectBlock({0, 0, 0});
  context->VSSetConstantBuffers(0, 1, &manager->objectConstantBuffer);
  auto drawWalk = [&](bool skipping) {
    manager->drawCulling.enabled = skipping;
    manager->objectConstants = camera;
    recording.calls.clear();
    manager->drawCulling.Begin(manager->objectConstants, manager->vertexShader);
    for (const auto& entity : entities) entity->DrawAlone();
    manager->drawCulling.End();
    return StatesAtDraws(recording.calls, manager->objectConstantBuffer);
  };
  const std::vector<DeviceState> culled = drawWalk(false);
  const uint64_t culledDraws = culling.TakeCounts().culledDraws;
  const std::vector<DeviceState> skipped = drawWalk(true);
  EXPECT_EQ(culling.TakeCounts().culledDraws, 0u);
  EXPECT_EQ(manager->drawCulling.TakeSkippedDraws(), culledDraws);
  EXPECT_EQ(culledDraws, 6u);    // the one with its own transform is not the context's to cull
  ASSERT_EQ(culled.size(), 6u);  // five draws made, then the state after the walk
  EXPECT_TRUE(skipped == culled);
  for (size_t i = 0; i < culled.size() && i < skipped.size(); ++i)
    EXPECT_TRUE(skipped[i] == culled[i]) << "draw " << i;

  // Outside a walk nothing is skipped.
  manager->drawCulling.enabled = true;
  entities[1]->DrawAlone();
  EXPECT_EQ(manager->drawCulling.TakeSkippedDraws(), 0u);
  EXPECT_EQ(culling.TakeCounts().culledDraws, 1u);
  SafeRelease(otherPixels);
  SafeRelease(otherTransform);
}

// Objects with a part, skipped in full on a reach that holds both: a draw
// with no material after one, one not shown between, a draw skipped or made
// after one, and one last. Every draw made, and the device after the walk,
// must be as the culling context alone leaves them.
TEST_F(CullingContextTest, AnObjectSkippedInFullHandsOnWhatItsLastPartLeaves) {
  device->CreateBuffer({sizeof(FrameConstants), Usage::Default, BindFlag::ConstantBuffer, 0, 0, 0},
                       nullptr, &manager->frameConstantBuffer);
  GpuPixelShader* otherPixels = nullptr;
  device->CreatePixelShader("p", 1, "Other.cso", &otherPixels);
  manager->AddMaterial(nullptr, nullptr, nullptr, "plain", "", "", "");
  manager->AddMaterial(nullptr, nullptr, otherPixels, "other", "", "", "");
  Material* plain = manager->materials["plain"];
  Material* other = manager->materials["other"];
  const Float3 in{0, 0, 10}, out{60, 0, 10};
  constexpr float kReach = 5;  // the part lies one unit off its object
  const struct {
    Float3 position;
    Material* material;
    bool whole, shown;
  } walk[] = {{in, other, false, true}, {out, other, true, true},  {in, nullptr, false, true},
              {out, plain, true, true}, {out, other, true, false}, {in, nullptr, false, true},
              {out, plain, true, true}, {out, plain, false, true}, {in, nullptr, false, true},
              {in, plain, false, true}, {out, other, true, true}};
  std::vector<std::unique_ptr<Entity>> entities, parts;
  for (const auto& [position, material, whole, shown] : walk) {
    entities.push_back(
        std::make_unique<Entity>(position, Float3{0, 0, 0}, Float3{1, 1, 1}, cube, material));
    Entity& entity = *entities.back();
    entity.opacity = 0.1f * float(entities.size());
    entity.visible = shown;
    if (!whole) continue;
    // The part draws last, with the other material: that one is handed on.
    parts.push_back(std::make_unique<Entity>(Float3{1, 0, 0}, Float3{0, 0, 0}, Float3{1, 1, 1},
                                             cube, material == plain ? other : plain));
    parts.back()->parent = &entity;
    parts.back()->opacity = entity.opacity + 0.05f;
    entity.children.push_back(parts.back().get());
    entity.Update(0);
  }
  const ObjectConstants camera = ObjectBlock({0, 0, 0});
  context->VSSetConstantBuffers(0, 1, &manager->objectConstantBuffer);
  DrawCulling& drawCulling = manager->drawCulling;
  auto drawWalk = [&](bool skipping) {
    drawCulling.enabled = skipping;
    manager->objectConstants = camera;
    recording.calls.clear();
    drawCulling.Begin(manager->objectConstants, manager->vertexShader);
    for (size_t i = 0; i < entities.size(); ++i) {
      Entity& entity = *entities[i];
      const bool whole = !entity.children.empty();
      if (whole && drawCulling.Outside(entity.WorldPosition(), kReach) &&
          drawCulling.SkipsWhole(entity))
        continue;
      entity.Draw();
    }
    drawCulling.End();
    return StatesAtDraws(recording.calls, manager->objectConstantBuffer);
  };
  const std::vector<DeviceState> culled = drawWalk(false);
  const uint64_t culledDraws = culling.TakeCounts().culledDraws;
  const std::vector<DeviceState> skipped = drawWalk(true);
  EXPECT_EQ(culling.TakeCounts().culledDraws, 0u);
  EXPECT_EQ(drawCulling.TakeSkippedObjects(), 5u);
  EXPECT_EQ(culledDraws, 9u);    // four objects shown with their parts, one alone
  ASSERT_EQ(culled.size(), 6u);  // five draws made, then the state after the walk
  EXPECT_TRUE(skipped == culled);
  for (size_t i = 0; i < culled.size() && i < skipped.size(); ++i)
    EXPECT_TRUE(skipped[i] == culled[i]) << "draw " << i;
  SafeRelease(otherPixels);
}

}  // namespace
