// World benchmark: the time of one NewGame (about four thousand enemies and
// 250 pellets), of one frame's world update with the robot at its start
// position, and of the update along frame_bench's scripted drive (same seed,
// same keys). Runs on the recording device, so it measures the game's own work.
// With the generated content tree present it uses the real meshes; otherwise
// it registers meshes of radius 1 and a 256-pixel-wide terrain.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "WorldState.h"
#include "app/DemoGame.h"
#include "app/InputState.h"
#include "app/Menu.h"
#include "assets/Mesh.h"
#include "gameplay/BeelineEnemy.h"
#include "gameplay/Enemy.h"
#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"
#include "platform/FakeOs.h"
#include "platform/RecordingGpu.h"
#include "scene/Camera.h"
#include "scene/Terrain.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kSeed = 20261218;  // frame_bench's

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// NOTE: on a loaded machine wall time mostly measures waiting for a core;
// the thread's CPU time is the steadier figure.
double CpuMicros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

bool UseContentTree() {
#ifdef COGMIRE_GAME_DIR
  const std::filesystem::path game(COGMIRE_GAME_DIR);
  if (std::filesystem::exists(game / "Models" / "cogmire.ply") && chdir(game.c_str()) == 0)
    return true;
#endif
  return false;
}

void RegisterStandInMeshes() {
  resources->camera = new Camera();
  for (const char* name : {"cogmire", "wheel", "plane", "spinEnemy", "beelineEnemy", "claw", "saw",
                           "snakeHead", "snakeBody", "snakeTail", "fuelPellet"}) {
    Mesh* mesh = new Mesh(false, {1, 1, 1}, std::string("Models\\") + name + ".ply");
    mesh->radius = 1;
    resources->meshes[name] = mesh;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --enemies N: the drive with N times the enemies, as frame_bench's option.
  int enemyTimes = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--enemies" && i + 1 < argc) {
      enemyTimes = std::clamp(std::atoi(argv[++i]), 1, 16);
    } else {
      std::fprintf(stderr, "usage: world_bench [--enemies N]\n");
      return 2;
    }
  }
  FakeOs os;
  RecordingGpu gpu;
  DemoGame game(&os, &gpu);
  GpuDevice* device = nullptr;
  GpuContext* context = nullptr;
  uint32_t featureLevel = 0;
  gpu.CreateDevice(&device, &context, &featureLevel);
  inputState = new InputState(&os);
  resources = new ResourceManager(device, context, &os);

  const bool content = UseContentTree();
  if (content) {
    resources->LoadContent();
  } else {
    RegisterStandInMeshes();
  }
  game.CreateFontAndMenu();
  game.LoadWorld();
  if (!content) resources->terrain->mesh->halfExtent.x = 128;

  std::vector<double> newGame, newGameCpu;
  for (int i = 0; i < 20; ++i) {
    const auto start = Clock::now();
    const double cpuStart = CpuMicros();
    game.NewGame();
    newGameCpu.push_back((CpuMicros() - cpuStart) / 1000.0);
    newGame.push_back(Since(start) / 1000.0);
  }

  // One fixed layout from here on, so runs compare.
  resources->randomEngine.seed(kSeed);
  std::srand(kSeed);
  game.NewGame();

  // Playing, with the camera following the robot as soon as the game starts.
  menu->playing = true;
  resources->camera->mode = Camera::Follow;
  resources->camera->UpdateView(0, game.cursorPosition);
  std::vector<double> frames, framesCpu;
  for (int i = 0; i < 120; ++i) {
    inputState->Poll();
    const auto start = Clock::now();
    const double cpuStart = CpuMicros();
    game.UpdateGame(1.0f / 60);
    framesCpu.push_back(CpuMicros() - cpuStart);
    frames.push_back(Since(start));
  }

  // How many objects the culling rule lets through at the start position.
  const Float3 eye = resources->camera->WorldPosition();
  size_t nearEnemies = 0, nearBeelines = 0;
  for (const Enemy* enemy : enemies) {
    if (enemy->health <= 0 || Distance(enemy->WorldPosition(), eye) >= 100 * enemy->radius)
      continue;
    ++nearEnemies;
    nearBeelines += dynamic_cast<const BeelineEnemy*>(enemy) != nullptr;
  }

  // frame_bench's drive, from a fresh game with the same seed.
  resources->randomEngine.seed(kSeed);
  std::srand(kSeed);
  game.NewGame();
  if (enemyTimes > 1) {
    const Terrain* terrain = resources->terrain;
    ScaleEnemyPopulation(enemyTimes, terrain->mesh->halfExtent.x * terrain->scale.x);
  }
  menu->playing = true;
  std::vector<double> drive;
  const struct {
    int frames;
    std::set<int> keys;
  } script[] = {{300, {'W'}}, {100, {'W', 'D'}}, {300, {'W'}}};
  // In the game the frame's drawing runs between two updates and leaves
  // little of the world in the cache; WORLD_BENCH_EVICT_MB=n writes n MiB
  // before each update of the drive to stand in for it.
  const char* evictMb = std::getenv("WORLD_BENCH_EVICT_MB");
  std::vector<char> evict(size_t(evictMb ? std::max(0, std::atoi(evictMb)) : 0) << 20);
  for (const auto& leg : script) {
    os.heldKeys = leg.keys;
    for (int i = 0; i < leg.frames; ++i) {
      for (size_t b = 0; b < evict.size(); b += 64) ++evict[b];
      inputState->Poll();
      const double cpuStart = CpuMicros();
      game.UpdateGame(1.0f / 60);
      drive.push_back(CpuMicros() - cpuStart);
    }
  }
  os.heldKeys.clear();

  std::printf("content: %s\n", content ? "generated tree" : "stand-in meshes (radius 1)");
  std::printf(
      "NewGame: median %.2f ms wall, %.2f ms CPU; max %.2f ms wall (20 runs, %zu enemies)\n",
      Median(newGame), Median(newGameCpu), *std::max_element(newGame.begin(), newGame.end()),
      enemies.size());
  std::printf(
      "world update, robot at start: median %.1f us wall, %.1f us CPU; max %.1f us wall "
      "(120 frames)\n",
      Median(frames), Median(framesCpu), *std::max_element(frames.begin(), frames.end()));
  std::printf("enemies updated per frame: %zu (%zu beeline, each walking all %zu)\n", nearEnemies,
              nearBeelines, enemies.size());
  std::printf(
      "world update, scripted drive: median %.1f us CPU; max %.1f us CPU (%zu frames, "
      "%zu MiB evicted before each)\n",
      Median(drive), *std::max_element(drive.begin(), drive.end()), drive.size(),
      evict.size() >> 20);
  std::printf("drive: %zu enemies, state_hash %016llx\n", enemies.size(),
              static_cast<unsigned long long>(WorldStateHash()));
  return 0;
}
