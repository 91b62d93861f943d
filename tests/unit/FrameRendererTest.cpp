// Shader loading (files, layouts, constant buffers) and the frame's draw
// order on the recording device: clear, shared bindings, sky, ground, lights,
// robot, near enemies and pellets, emitters farthest first, sprite pass,
// present.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "GameTestFixture.h"
#include "scene/Light.h"
#include "scene/ParticleEmitter.h"
#include "scene/Terrain.h"

namespace {

// Objects that write a mark into the device log where they are drawn.
RecordingGpu* markLog = nullptr;

// The "mark:" prefix is what Sequence() strips and SpriteDrawsAfter() matches. Marks go into the
// same list as the device calls, so their place in it is the draw order. markLog must already
// point at the fixture's device.
void Mark(const std::string& name) { markLog->calls.push_back({"mark:" + name, 0, {}, {}, {}}); }

// Built without mesh or material, so Draw() must stay overridden. The radius is set after the base
// constructor has run, which gives the distance culling a known size to work with.
struct MarkingEnemy : Enemy {
  MarkingEnemy(std::string n, Float3 position, float collisionRadius)
      : Enemy(position, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr), name(std::move(n)) {
    radius = collisionRadius;
  }
  void Draw() override { Mark(name); }
  std::string name;
};

struct MarkingPellet : Fuel {
  MarkingPellet(std::string n, Float3 position, float collisionRadius)
      : Fuel(position, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr), name(std::move(n)) {
    radius = collisionRadius;
  }
  void Draw() override { Mark(name); }
  std::string name;
};

struct MarkingEmitter : ParticleEmitter {
  MarkingEmitter(std::string n, Float3 position)
      : ParticleEmitter(nullptr, nullptr, position, -1), name(std::move(n)) {}
  void Draw() override { Mark(name); }
  std::string name;
};

struct MarkingLight : Light {
  MarkingLight() : Light({400, 500, 600}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr) {}
  void Draw() override { Mark("light"); }
};

// Built from the loaded resources, so it can be made only once the game is initialized.
// DrawOverlay() marks first and then runs the real overlay, so the overlay's own calls follow its
// mark in the log.
struct MarkingPlayer : Player {
  explicit MarkingPlayer(Float3 position)
      : Player(position, {0, 0, 0}, {1.1f, 1.1f, 1.1f}, resources->meshes["cogmire"],
               resources->materials["cogmireMat"]) {}
  void Draw() override { Mark("robot"); }
  void DrawOverlay() override {
    Mark("robot overlay");
    Player::DrawOverlay();
  }
};

class FrameRendererTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    markLog = &gpu;
  }
  void TearDown() override {
    // The game goes first and the pointer second: a marking object drawn while markLog is null
    // would dereference it.
    GameTest::TearDown();
    markLog = nullptr;
  }

  // Marks and the recorded calls that identify a step, in log order.
  std::vector<std::string> Sequence() const {
    std::vector<std::string> sequence;
    for (const GpuCall& call : gpu.calls) {
      // Marks carry no objects, so the first object may be read only after the empty check.
      const void* object = call.objects.empty() ? nullptr : call.objects[0];
      std::string step;
      // rfind with position 0 tests the prefix only, and substr(5) drops the five characters of
      // "mark:".
      if (call.name.rfind("mark:", 0) == 0)
        step = call.name.substr(5);
      else if (call.name == "ClearRenderTargetView")
        step = "clear";
      else if (call.name == "PSSetShader" && object == resources->skyboxPixelShader)
        step = "sky";
      else if (call.name == "PSSetShader" && object == resources->terrainPixelShader)
        step = "ground";
      else if (call.name == "Present")
        step = "present";
      // Calls that match no step are skipped, and a step repeated back to back counts once, as
      // when several near draws bind the same shader. A step that comes back after another one is
      // listed again, so a pass drawn twice still shows up in the comparison.
      if (!step.empty() && (sequence.empty() || sequence.back() != step)) sequence.push_back(step);
    }
    return sequence;
  }

  // A controlled scene: the marking robot, light, two enemies and pellets on
  // each side of their limits, and three emitters at 5, 20 and 10.
  void BuildScene() {
    // The random world is emptied before play starts, so only the objects added below can appear
    // among the marks.
    EmptyWorld();
    StartPlaying();
    const Float3 robotPosition = resources->player->WorldPosition();
    // The position is read before the old robot is deleted. The camera is then pointed at the
    // replacement before the next Frame(), because its earlier target no longer exists.
    delete resources->player;
    resources->player = new MarkingPlayer(robotPosition);
    resources->camera->SetTarget(resources->player);
    resources->lights.push_back(new MarkingLight());
    Frame();
    Frame();
    // Offsets are taken from the camera after the two frames with its new target. No update runs
    // between here and the tests' DrawGame(), so the distances chosen below are the ones drawn
    // with.
    const Float3 camera = CameraPosition();
    // With radius 1, an enemy at 99.9 must be drawn and one at 100 must not, which pins the limit
    // to within a tenth of a unit.
    enemies.push_back(new MarkingEnemy("near enemy", camera + Float3{99.9f, 0, 0}, 1));
    enemies.push_back(new MarkingEnemy("far enemy", camera + Float3{100, 0, 0}, 1));
    // Only one unit from the camera, so distance cannot be what keeps it out of the picture; zero
    // health has to.
    auto* dead = new MarkingEnemy("dead enemy", camera + Float3{1, 0, 0}, 1);
    dead->health = 0;
    enemies.push_back(dead);
    fuelPellets.push_back(new MarkingPellet("near pellet", camera + Float3{0, 0, 149.9f}, 0.5f));
    fuelPellets.push_back(new MarkingPellet("far pellet", camera + Float3{0, 0, 150}, 0.5f));
    // Added as 5, 20, 10, which is neither ascending nor descending, so the expected order 20, 10,
    // 5 can come only from sorting.
    for (const auto& [name, offset] :
         {std::pair{"emitter 5", 5.0f}, {"emitter 20", 20.0f}, {"emitter 10", 10.0f}})
      resources->emitters.push_back(new MarkingEmitter(name, camera + Float3{0, offset, 0}));
    // Adding an offset to the camera position rounds in float and could leave a far object just
    // inside its limit. These checks report that case, which would otherwise look like a culling
    // error.
    ASSERT_GE(Distance(enemies[1]->WorldPosition(), camera), 100.0f);
    ASSERT_GE(Distance(fuelPellets[1]->WorldPosition(), camera), 150.0f);
  }

  // Calls after the last mark and before the present: the sprite pass.
  size_t SpriteDrawsAfter(const std::string& mark) const {
    // The last occurrence of the mark is used. If the mark never occurs, from stays 0 and the
    // count covers the whole log up to the present.
    size_t from = 0;
    for (size_t i = 0; i < gpu.calls.size(); ++i)
      if (gpu.calls[i].name == "mark:" + mark) from = i;
    size_t draws = 0;
    for (size_t i = from; i < gpu.calls.size() && gpu.calls[i].name != "Present"; ++i)
      draws += gpu.calls[i].name == "DrawIndexed" || gpu.calls[i].name == "Draw";
    return draws;
  }
};

TEST_F(FrameRendererTest, LoadsTheFiveShadersByName) {
  const std::pair<const GpuShader*, const char*> shaders[] = {
      {resources->vertexShader, "VertexShader.cso"},
      {resources->skyboxVertexShader, "VertexShader_Skybox.cso"},
      {resources->pixelShader, "PixelShader.cso"},
      {resources->terrainPixelShader, "PixelShader_Terrain.cso"},
      {resources->skyboxPixelShader, "PixelShader_Skybox.cso"},
  };
  for (const auto& [shader, name] : shaders) {
    // A fatal check, since the next line dereferences the shader.
    ASSERT_NE(shader, nullptr) << name;
    EXPECT_EQ(shader->Name(), name);
  }
}

TEST_F(FrameRendererTest, MakesTwoInputLayoutsAndKeepsTheSecond) {
  // The game's layouts are the six-element ones (the sprite batch makes its own).
  std::vector<const GpuCall*> layouts;
  for (const GpuCall* call : gpu.Find("CreateInputLayout"))
    if (call->values[0] == 6) layouts.push_back(call);
  ASSERT_EQ(layouts.size(), 2u);
  // Count, then format and offset of each of the six elements.
  const std::vector<int64_t> table{
      6,  int64_t(Format::R32G32B32_Float), 0,  int64_t(Format::R32G32B32A32_Float),
      12, int64_t(Format::R32G32_Float),    28, int64_t(Format::R32G32B32_Float),
      36, int64_t(Format::R32G32B32_Float), 48, int64_t(Format::R32G32B32_Float),
      60};
  // Each offset is the sum of the sizes before it: elements of 12, 16, 8, 12 and 12 bytes put the
  // later ones at 12, 28, 36, 48 and 60. A change to the vertex structure has to change this table
  // too.
  for (const GpuCall* call : layouts) EXPECT_EQ(call->values, table);
  EXPECT_EQ(layouts[1]->objects[0], game->inputLayout);
  // A count of one means the game's pointer is the sole reference to the layout it keeps.
  EXPECT_EQ(game->inputLayout->RefCount(), 1u);
}

TEST_F(FrameRendererTest, MakesTheThreeConstantBuffers) {
  const std::pair<const GpuBuffer*, uint32_t> buffers[] = {{resources->objectConstantBuffer, 192},
                                                           {resources->frameConstantBuffer, 480},
                                                           {resources->terrainConstantBuffer, 480}};
  for (const auto& [buffer, size] : buffers) {
    ASSERT_NE(buffer, nullptr);
    // Direct3D 11 takes constant buffer sizes in multiples of 16 bytes: 192 is 12 of them and 480
    // is 30.
    EXPECT_EQ(buffer->GetDesc().byteWidth, size);
    EXPECT_EQ(buffer->GetDesc().usage, Usage::Default);
    EXPECT_EQ(buffer->GetDesc().bindFlags, BindFlag::ConstantBuffer);
    EXPECT_EQ(buffer->GetDesc().cpuAccessFlags, 0u);
  }
}

TEST_F(FrameRendererTest, ClearsAndBindsTheSharedStateFirst) {
  // Drops the calls logged during start-up, so index 0 is the first call of this frame.
  gpu.Clear();
  game->DrawGame();
  // Indexes 0 to 6 are read below, so a shorter log must end the test here.
  ASSERT_GE(gpu.calls.size(), 7u);
  const GpuCall& clear = gpu.calls[0];
  ASSERT_EQ(clear.name, "ClearRenderTargetView");
  EXPECT_EQ(clear.objects[0], game->renderTargetView);
  float color[4];
  // The device logs float arguments as raw bytes, apart from the integer values, so they are
  // copied back out before comparing.
  std::memcpy(color, clear.bytes.data(), sizeof(color));
  EXPECT_EQ(std::vector<float>(color, color + 4), (std::vector<float>{0.4f, 0.6f, 0.75f, 0.0f}));

  const GpuCall& depth = gpu.calls[1];
  ASSERT_EQ(depth.name, "ClearDepthStencilView");
  EXPECT_EQ(depth.objects[0], game->depthStencilView);
  EXPECT_EQ(depth.values, (std::vector<int64_t>{ClearFlag::Depth | ClearFlag::Stencil, 0}));
  float depthValue;
  std::memcpy(&depthValue, depth.bytes.data(), sizeof(depthValue));
  EXPECT_EQ(depthValue, 1.0f);

  EXPECT_EQ(gpu.calls[2].name, "IASetInputLayout");
  EXPECT_EQ(gpu.calls[2].objects[0], game->inputLayout);
  EXPECT_EQ(gpu.calls[3].name, "IASetPrimitiveTopology");
  EXPECT_EQ(gpu.calls[3].values[0], int64_t(PrimitiveTopology::TriangleList));
  const std::tuple<const char*, uint32_t, const void*> buffers[] = {
      {"VSSetConstantBuffers", 0, resources->objectConstantBuffer},
      {"PSSetConstantBuffers", 0, resources->frameConstantBuffer},
      {"PSSetConstantBuffers", 1, resources->terrainConstantBuffer}};
  for (size_t i = 0; i < 3; ++i) {
    const auto& [name, slot, buffer] = buffers[i];
    // The three bindings follow the two clears, the layout and the topology, so they sit at
    // indexes 4, 5 and 6.
    EXPECT_EQ(gpu.calls[4 + i].name, name);
    EXPECT_EQ(gpu.calls[4 + i].slot, slot);
    EXPECT_EQ(gpu.calls[4 + i].objects, std::vector<const void*>{buffer});
  }
  EXPECT_EQ(gpu.calls.back().name, "Present");
  EXPECT_EQ(gpu.calls.back().values, (std::vector<int64_t>{0, 0}));
}

TEST_F(FrameRendererTest, DrawsTheWorldInItsFixedOrderWithDistanceCulling) {
  BuildScene();
  gpu.Clear();
  game->DrawGame();
  // The whole list is compared, so the culling is checked by absence: "far enemy", "dead enemy"
  // and "far pellet" would each break the match.
  EXPECT_EQ(Sequence(), (std::vector<std::string>{
                            "clear", "sky", "ground", "light", "robot", "near enemy", "near pellet",
                            "emitter 20", "emitter 10", "emitter 5", "robot overlay", "present"}));
  // The emitter list itself is left sorted farthest first.
  ASSERT_GE(resources->emitters.size(), 3u);
  // Emitters other than the three marking ones may be in the list, so the check compares
  // neighbours rather than fixed positions.
  const auto& emitters = resources->emitters;
  for (size_t i = 1; i < emitters.size(); ++i)
    EXPECT_GE(Distance(emitters[i - 1]->WorldPosition(), CameraPosition()),
              Distance(emitters[i]->WorldPosition(), CameraPosition()));
}

TEST_F(FrameRendererTest, BehindAMenuTheWorldIsDrawnButNotTheFuelReadOut) {
  BuildScene();
  game->ShowPauseMenu();
  gpu.Clear();
  game->DrawGame();
  const std::vector<std::string> sequence = Sequence();
  EXPECT_EQ(std::count(sequence.begin(), sequence.end(), "robot"), 1);
  EXPECT_EQ(std::count(sequence.begin(), sequence.end(), "near enemy"), 1);
  EXPECT_EQ(std::count(sequence.begin(), sequence.end(), "robot overlay"), 0);
  // "emitter 5" is the last world mark and the robot's overlay is absent, so the draws counted
  // from there to the present are what the menu puts on screen.
  EXPECT_GT(SpriteDrawsAfter("emitter 5"), 0u);
}

}  // namespace
