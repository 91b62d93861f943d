// The game flow driven frame by frame: the three menus and their entries, the
// pause and game-over rules and their order, the survival clock, the camera
// key, the cursor, pellet pick-up and enemy culling, and start-up failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <regex>

#include "GameTestFixture.h"
#include "gameplay/BeelineEnemy.h"
#include "scene/Light.h"
#include "scene/ParticleEmitter.h"

#if defined(__SANITIZE_ADDRESS__)
// "Quit" ends the process without the teardown, so everything is still
// allocated at exit; the leak check is not meant for that one child.
bool quitWithoutTeardown = false;
extern "C" int __lsan_is_turned_off() { return quitWithoutTeardown ? 1 : 0; }
#endif

namespace {

constexpr size_t kPopulation = 2000 + 1000 + 600 + 200 + 100 + 40 + 50;

// Counts how often the frame update and the draw reach it.
struct CountingEnemy : Enemy {
  CountingEnemy(Float3 position, float collisionRadius, int enemyHealth)
      : Enemy(position, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr) {
    radius = collisionRadius;
    health = enemyHealth;
  }
  void Update(float) override { ++updates; }
  void Draw() override { ++draws; }
  int updates = 0;
  int draws = 0;
};

// Counts its updates and runs an action at each, to change the list under the walk.
struct ActingEnemy : CountingEnemy {
  ActingEnemy(Float3 position, std::function<void()> onUpdate)
      : CountingEnemy(position, 1.0f, 1), action(std::move(onUpdate)) {}
  void Update(float dt) override {
    CountingEnemy::Update(dt);
    action();
  }
  std::function<void()> action;
};

// Reports its updates to a counter that outlives it (collected pellets are deleted).
struct CountingPellet : Fuel {
  CountingPellet(Float3 position, float collisionRadius, int* updateCounter)
      : Fuel(position, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr), updates(updateCounter) {
    radius = collisionRadius;
    fuel = 50;
  }
  void Update(float) override { ++*updates; }
  int* updates;
};

}  // namespace

TEST(GameOverTextTest, WritesTheSecondsAsADefaultStreamDoes) {
  const struct {
    float seconds;
    const char* text;
  } cases[] = {
      {12.5f, "Game Over! You lasted 12.5 seconds!"},
      {100.0f, "Game Over! You lasted 100 seconds!"},
      {1e6f, "Game Over! You lasted 1e+06 seconds!"},
      {123456.7f, "Game Over! You lasted 123457 seconds!"},
  };
  for (const auto& c : cases) EXPECT_EQ(GameOverText(c.seconds), c.text) << c.seconds;
}

TEST_F(GameTest, StartsOnTheStartMenuWithThePopulatedWorldAndAFrozenClock) {
  EXPECT_EQ(game->caption, "Cogmire");
  EXPECT_FALSE(os.cursorShown);
  EXPECT_EQ(menu->title, "Start");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"New Game", "Quit"}));
  EXPECT_EQ(menu->selected, 0);
  EXPECT_FALSE(menu->playing);
  EXPECT_EQ(enemies.size(), kPopulation);
  EXPECT_EQ(fuelPellets.size(), 250u);

  for (int i = 0; i < 3; ++i) {
    os.cursorX = 17, os.cursorY = 23;
    Frame({}, 0.5f);
    // Re-centred every frame, in the menu too.
    EXPECT_EQ(os.cursorX, 960);
    EXPECT_EQ(os.cursorY, 540);
  }
  EXPECT_EQ(secondsSurvived, 0.0f);
}

TEST_F(GameTest, StartMenuNewGameContinuesTheStartUpWorld) {
  resources->player->fuel = 77;
  const Enemy* first = enemies.front();
  Frame({vk::Enter}, 0.5f);
  EXPECT_TRUE(menu->playing);
  // The activating frame moves nothing and the world is the start-up one.
  EXPECT_EQ(resources->player->fuel, 77.0f);
  EXPECT_EQ(enemies.front(), first);
  EXPECT_EQ(secondsSurvived, 0.0f);
  Frame({}, 0.25f);
  EXPECT_EQ(secondsSurvived, 0.25f);
}

TEST_F(GameTest, PauseAndGameOverNewGameStartAFreshWorld) {
  for (const bool fromGameOver : {false, true}) {
    SCOPED_TRACE(fromGameOver ? "game over" : "pause");
    EmptyWorld();
    StartPlaying();
    Frame({}, 2.0f);
    if (fromGameOver) {
      resources->player->fuel = 0;
      Frame();
      ASSERT_EQ(Labels(), (std::vector<std::string>{"New Game", "Quit"}));
    } else {
      resources->player->fuel = 77;
      Frame({vk::Escape});
      Frame();
      Tap(vk::Down);
      ASSERT_EQ(menu->entries[static_cast<size_t>(menu->selected)].label, "New Game");
    }
    ASSERT_GT(secondsSurvived, 0.0f);
    Frame({vk::Enter});
    EXPECT_TRUE(menu->playing);
    EXPECT_EQ(secondsSurvived, 0.0f);
    EXPECT_EQ(enemies.size(), kPopulation);
    EXPECT_EQ(fuelPellets.size(), 250u);
    EXPECT_EQ(resources->player->fuel, 200.0f);
    Frame();
  }
}

TEST_F(GameTest, HeldEscapeRebuildsThePauseMenuEveryFrame) {
  StartPlaying();
  Frame({vk::Escape});
  EXPECT_FALSE(menu->playing);
  EXPECT_EQ(menu->title, "Pause");
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Resume", "New Game", "Quit"}));

  menu->title = "changed";
  menu->selected = 2;
  menu->entries.pop_back();
  Frame({vk::Escape});
  EXPECT_EQ(menu->title, "Pause");
  EXPECT_EQ(menu->selected, 0);
  EXPECT_EQ(menu->entries.size(), 3u);

  // Resume continues the world where it stood.
  const float clock = secondsSurvived;
  Frame();
  Frame({vk::Enter});
  EXPECT_TRUE(menu->playing);
  Frame({}, 0.5f);
  EXPECT_EQ(secondsSurvived, clock + 0.5f);
}

TEST_F(GameTest, EscapeOnTheStartMenuGivesThePauseMenu) {
  Frame({vk::Escape});
  EXPECT_EQ(menu->title, "Pause");
  EXPECT_FALSE(menu->playing);
}

TEST_F(GameTest, PauseWinsOverGameOverAndResumeLeadsStraightToGameOver) {
  EmptyWorld();
  StartPlaying();
  resources->player->fuel = 0;
  Frame({vk::Escape}, 0.5f);
  EXPECT_EQ(menu->title, "Pause");
  Frame();
  Frame({vk::Enter});  // "Resume"
  EXPECT_FALSE(menu->playing);
  EXPECT_EQ(menu->title, GameOverText(secondsSurvived));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"New Game", "Quit"}));
  EXPECT_EQ(menu->selected, 0);
}

TEST_F(GameTest, FuelRunningOutEndsTheGameWithTheSecondsSurvived) {
  StartPlaying();
  // No input at all: the robot stands and burns its fuel. Faster than real time.
  for (int frame = 0; frame < 5000 && menu->playing; ++frame) Frame({}, 0.25f);
  ASSERT_FALSE(menu->playing);
  EXPECT_EQ(resources->player->fuel, 0.0f);
  EXPECT_GT(secondsSurvived, 0.0f);
  EXPECT_EQ(menu->title, GameOverText(secondsSurvived));
  EXPECT_TRUE(
      std::regex_match(menu->title, std::regex(R"(Game Over! You lasted [0-9.e+]+ seconds!)")))
      << menu->title;
  // The clock stands still behind the game-over menu.
  const float clock = secondsSurvived;
  Frame({}, 1.0f);
  EXPECT_EQ(secondsSurvived, clock);
}

// A game stopped for 10 s (SIGSTOP, a suspend) comes back where it was: the
// frame after the gap moves the world by the longest frame only, as the loop
// hands it over (tick, then the update with the tick's delta).
TEST_F(GameTest, AStopOfTenSecondsCostsOneLongestFrameOfFuelAndClock) {
  StartPlaying();
  EmptyWorld();
  game->timer.Reset();
  const auto frameAfter = [&](double gapSeconds) {
    os.counter += int64_t(gapSeconds * double(os.frequency));
    game->timer.Tick();
    inputState->Poll();
    game->UpdateGame(static_cast<float>(game->timer.DeltaSeconds()));
  };
  frameAfter(1 / 60.0);
  const float fuel = resources->player->fuel, clock = secondsSurvived;
  frameAfter(10.0);
  EXPECT_FLOAT_EQ(secondsSurvived - clock, kLongestFrameSeconds);
  EXPECT_FLOAT_EQ(fuel - resources->player->fuel, 5 * kLongestFrameSeconds);
  EXPECT_TRUE(menu->playing);
}

TEST_F(GameTest, F1TogglesTheCameraOncePerFreshPress) {
  Camera* camera = resources->camera;
  ASSERT_EQ(camera->mode, Camera::Follow);
  for (int i = 0; i < 3; ++i) Frame({vk::F1});
  EXPECT_EQ(camera->mode, Camera::Orbit);
  Frame();
  Frame({vk::F1});
  EXPECT_EQ(camera->mode, Camera::Follow);
  // With another key already down the press is not fresh.
  Frame();
  Frame({vk::W});
  Frame({vk::W, vk::F1});
  EXPECT_EQ(camera->mode, Camera::Follow);
}

TEST_F(GameTest, PelletsAreCollectedWhateverTheirDistanceToTheCamera) {
  EmptyWorld();
  StartPlaying();
  Frame();
  const Float3 robot = resources->player->WorldPosition();
  ASSERT_GT(Distance(robot, CameraPosition()), 1.0f);
  // Two touching the robot but far from the camera in radii, one near the
  // camera that does not touch the robot.
  int farUpdates = 0, nearUpdates = 0;
  fuelPellets.push_back(new CountingPellet(robot, 0.001f, &farUpdates));
  fuelPellets.push_back(new CountingPellet(robot, 0.001f, &farUpdates));
  fuelPellets.push_back(new CountingPellet(CameraPosition(), 0.01f, &nearUpdates));
  resources->player->fuel = 120;

  Frame();
  EXPECT_EQ(fuelPellets.size(), 1u);
  EXPECT_EQ(farUpdates, 0);
  EXPECT_EQ(nearUpdates, 1);
  // 120 + 50 + 50, held at the maximum.
  EXPECT_EQ(resources->player->fuel, resources->player->maxFuel);
}

TEST_F(GameTest, OnlyLivingEnemiesWithin100RadiiAreUpdatedAndDrawn) {
  EmptyWorld();
  StartPlaying();
  Frame();
  const Float3 camera = CameraPosition();
  const struct {
    float distance;
    int health;
    bool near;
  } cases[] = {{99.9f, 1, true}, {100.0f, 1, false}, {1.0f, 0, false}, {150.0f, 1, false}};
  std::vector<CountingEnemy*> placed;
  for (const auto& c : cases) {
    placed.push_back(new CountingEnemy(camera + Float3{c.distance, 0, 0}, 1.0f, c.health));
    enemies.push_back(placed.back());
  }
  ASSERT_GE(Distance(placed[1]->WorldPosition(), camera), 100.0f);
  ASSERT_LT(Distance(placed[0]->WorldPosition(), camera), 100.0f);

  Frame();
  game->DrawGame();
  ASSERT_EQ(Distance(CameraPosition(), camera), 0.0f) << "the camera must stand still";
  for (size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE(cases[i].distance);
    EXPECT_EQ(placed[i]->updates, cases[i].near ? 1 : 0);
    EXPECT_EQ(placed[i]->draws, cases[i].near ? 1 : 0);
    EXPECT_EQ(placed[i]->health, cases[i].health);  // dead ones stay in the list as they are
  }
  EXPECT_EQ(enemies.size(), placed.size());
}

// Each enemy's near test is the one at its own turn: what earlier updates
// did to the list counts.
TEST_F(GameTest, EachEnemyIsTestedAtItsOwnTurn) {
  EmptyWorld();
  StartPlaying();
  Frame();
  const Float3 camera = CameraPosition();
  const Float3 near = camera + Float3{10, 0, 0}, far = camera + Float3{500, 0, 0};
  std::vector<CountingEnemy*> placed;
  for (int i = 0; i < 300; ++i) {
    placed.push_back(new CountingEnemy(i % 3 == 0 ? near : far, 1.0f, 1));
    enemies.push_back(placed.back());
  }
  CountingEnemy* killed = placed[3];
  CountingEnemy* killedLater = placed[201];
  CountingEnemy* broughtNear = placed[4];
  CountingEnemy* broughtNearLater = placed[200];
  CountingEnemy* appended = new CountingEnemy(near, 1.0f, 1);
  ActingEnemy* actor = nullptr;
  actor = new ActingEnemy(near, [&] {
    if (actor->updates > 1) return;
    killed->health = 0;
    killedLater->health = 0;
    for (CountingEnemy* moved : {broughtNear, broughtNearLater}) {
      moved->world.m[0][3] = near.x;
      moved->world.m[2][3] = near.z;
    }
    enemies.push_back(appended);
  });
  enemies.insert(enemies.begin(), actor);
  ASSERT_EQ(enemies[4], killed);

  Frame();
  EXPECT_EQ(actor->updates, 1);
  for (CountingEnemy* dead : {killed, killedLater}) EXPECT_EQ(dead->updates, 0);
  for (CountingEnemy* moved : {broughtNear, broughtNearLater, appended})
    EXPECT_EQ(moved->updates, 1);
  for (size_t i = 0; i < placed.size(); ++i) {
    if (placed[i] == killed || placed[i] == killedLater || placed[i] == broughtNear ||
        placed[i] == broughtNearLater)
      continue;
    EXPECT_EQ(placed[i]->updates, i % 3 == 0 ? 1 : 0) << i;
  }
}

// The beeline enemies' spacing rule sees the positions the enemies hold at
// that moment (earlier ones moved this frame, later ones
// not yet): a tight cluster updated by the walk ends where the same cluster
// updated one enemy after another does, bit for bit.
TEST_F(GameTest, BeelineSpacingInTheWalkMatchesUpdatingOneAfterAnother) {
  if (!HasBuiltContent()) GTEST_SKIP() << "needs the generated meshes";
  EmptyWorld();
  StartPlaying();
  Frame();
  const Float3 centre = resources->player->WorldPosition() + Float3{0, 0, 12};
  const Float3 offsets[] = {
      {0, 0, 0}, {0.3f, 0, 0.2f}, {-0.2f, 0, 0.4f}, {0.5f, 0, -0.3f}, {0.1f, 0, -0.6f}};
  // Far enemies first, so that the cluster lies after others in the list;
  // they neither update nor push.
  constexpr size_t kFar = 14;
  for (size_t i = 0; i < kFar; ++i)
    enemies.push_back(new BeelineEnemy(centre + Float3{500.0f + 3 * float(i), 0, 0}, {0, 0, 0},
                                       {1, 1, 1}, resources->meshes["beelineEnemy"],
                                       resources->materials["beelineEnemyMat"], 2.0f));
  std::vector<Enemy*> reference;
  for (const Float3& offset : offsets) {
    for (std::vector<Enemy*>* list : {&enemies, &reference})
      list->push_back(new BeelineEnemy(centre + offset, {0, 0, 0}, {1, 1, 1},
                                       resources->meshes["beelineEnemy"],
                                       resources->materials["beelineEnemyMat"], 2.0f));
  }
  for (Enemy* enemy : enemies) enemy->enemyList = &enemies;
  for (Enemy* enemy : reference) enemy->enemyList = &reference;
  ASSERT_GT(enemies[0]->radius, 0.0f);
  for (int frame = 0; frame < 6; ++frame) {
    Frame();
    for (Enemy* enemy : reference) enemy->Update(1 / 60.0f);
  }
  for (size_t i = 0; i < reference.size(); ++i) {
    SCOPED_TRACE(i);
    const Enemy* walked = enemies[kFar + i];
    EXPECT_GT(walked->health, 0);  // no contact with the robot: only the spacing and the chase
    EXPECT_EQ(std::memcmp(&walked->world, &reference[i]->world, sizeof(Float4x4)), 0);
    EXPECT_NE(walked->WorldPosition(), centre + offsets[i]);  // it moved
  }
  for (Enemy* enemy : reference) delete enemy;
}

TEST_F(GameTest, PlayCopiesLightsAndTheCameraIntoTheConstantBlocks) {
  // In the menu only the camera is copied, so the world behind it is seen from the camera.
  resources->frameConstants.lightCount = -1;
  resources->objectConstants.view = Float4x4{};
  resources->objectConstants.projection = Float4x4{};
  Float4x4 menuMarker = MatrixIdentity();
  menuMarker.m[3][1] = 7;
  resources->camera->view = menuMarker;
  Frame();
  EXPECT_EQ(resources->frameConstants.lightCount, -1);
  EXPECT_EQ(resources->objectConstants.view.m[3][1], 7.0f);
  EXPECT_EQ(resources->objectConstants.projection.m[3][2], 1.0f);

  StartPlaying();
  // Seven more lights than the one of the world: only seven records fit.
  for (int i = 1; i <= 7; ++i)
    resources->lights.push_back(
        new Light({float(i), 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr));
  // The view copied is the one the camera holds before this frame's update.
  Float4x4 marker = MatrixIdentity();
  marker.m[3][1] = 42;
  resources->camera->view = marker;
  Frame();
  const FrameConstants& frame = resources->frameConstants;
  EXPECT_EQ(frame.lightCount, kMaxLightRecords);
  EXPECT_EQ(frame.lightRecords[0].lightPosition, (Float3{400, 500, 600}));
  for (int i = 1; i < kMaxLightRecords; ++i)
    EXPECT_EQ(frame.lightRecords[i].lightPosition.x, float(i));
  EXPECT_EQ(resources->objectConstants.view.m[3][1], 42.0f);
  EXPECT_EQ(std::memcmp(&resources->objectConstants.projection, &resources->camera->projection,
                        sizeof(Float4x4)),
            0);
}

TEST_F(GameTest, ExpiredEmittersAreRetiredAfterTheUpdate) {
  StartPlaying();
  const size_t before = resources->emitters.size();
  const struct {
    float lifetime, emitTime;
    bool stays;
  } cases[] = {{2, 2.5f, false}, {2, 1, true}, {-1, 100, true}, {2, 2, true}, {0.5f, 9, false}};
  std::vector<ParticleEmitter*> added;
  for (const auto& c : cases) {
    auto* emitter = new ParticleEmitter(nullptr, nullptr, {0, 0, 0}, Explosion);
    emitter->emitting = false;  // the timers stand still
    emitter->lifetime = c.lifetime;
    emitter->emitTime = c.emitTime;
    resources->emitters.push_back(emitter);
    added.push_back(emitter);
  }
  Frame();
  const auto& emitters = resources->emitters;
  EXPECT_EQ(emitters.size(), before + 3);
  for (size_t i = 0; i < added.size(); ++i) {
    const bool listed = std::find(emitters.begin(), emitters.end(), added[i]) != emitters.end();
    EXPECT_EQ(listed, cases[i].stays) << i;
  }
}

TEST_F(GameTest, MouseButtonsCaptureAndReleaseTheMouse) {
  game->HandleMessage(os.window, Msg::LButtonDown, 0, MakeLParam(10, 20));
  EXPECT_TRUE(os.captured);
  game->HandleMessage(os.window, Msg::LButtonUp, 0, MakeLParam(10, 20));
  EXPECT_FALSE(os.captured);
}

TEST_F(GameTest, ResizeSetsTheCameraAspectRatio) {
  game->HandleMessage(os.window, Msg::Size, SizeKind::Restored, MakeLParam(1000, 400));
  const Camera* camera = resources->defaultCamera;
  EXPECT_EQ(camera->aspectRatio, 2.5f);
  EXPECT_EQ(camera->fieldOfView, 0.785375f);
  EXPECT_EQ(camera->nearPlane, 0.1f);
  EXPECT_EQ(camera->farPlane, 20000.0f);
}

TEST_F(GameTest, QuitEndsTheProcessWithStatusZero) {
  EXPECT_EXIT(
      {
#if defined(__SANITIZE_ADDRESS__)
        quitWithoutTeardown = true;
#endif
        Tap(vk::Down);
        Frame({vk::Enter});
      },
      testing::ExitedWithCode(0), "");
}

// Each failure stops start-up before anything is drawn, with one box whose
// text and reason name what failed.
TEST(DemoGameStartUpTest, AShaderFileOrPairThatCannotBeUsedFailsStartUpNamingIt) {
  const std::filesystem::path previousDir = std::filesystem::current_path();
  enum class Damage { Missing, Rejected, TooLarge, PairMismatched };
  const struct {
    Damage damage;
    const char* file;
    std::vector<std::string> named;  // in the text or the reason
  } cases[] = {
      {Damage::Missing, "PixelShader_Terrain.cso", {"PixelShader_Terrain.cso", "no readable file"}},
      {Damage::Rejected, "VertexShader_Skybox.cso", {"VertexShader_Skybox.cso", "not a shader"}},
      {Damage::TooLarge, "PixelShader.cso", {"PixelShader.cso", "1048577 bytes, more than"}},
      {Damage::PairMismatched,
       "PixelShader_Skybox.cso",
       {"VertexShader_Skybox.cso", "PixelShader_Skybox.cso", "do not fit", "reads vSky"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ScratchFolder dir("cogmire-flow-shaders");
    for (const char* file : kShaderFiles)
      if (c.damage != Damage::Missing || std::string(file) != c.file)
        std::ofstream(dir / file) << "// stand-in shader\n";
    if (c.damage == Damage::TooLarge)
      std::ofstream(dir / c.file) << std::string(kMaxShaderFileBytes + 1, ' ');
    std::filesystem::current_path(dir.Path());
    FakeOs os;
    RecordingGpu gpu;
    if (c.damage == Damage::Rejected) gpu.failingShaders = {c.file};
    if (c.damage == Damage::PairMismatched)
      gpu.mismatchedPixelShaders = {{c.file, "\"PixelShader_Skybox.cso\" reads vSky (vec3)"}};
    {
      DemoGame game(&os, &gpu);
      EXPECT_FALSE(game.Initialize());
    }
    EXPECT_EQ(gpu.Count("DrawIndexed") + gpu.Count("Draw"), 0u);
    ASSERT_EQ(os.messageBoxes.size(), 1u);
    const std::string said = os.messageBoxes[0] + "\n" + os.messageReasons[0];
    for (const std::string& word : c.named) EXPECT_NE(said.find(word), std::string::npos) << said;
    std::filesystem::current_path(previousDir);
  }
}
