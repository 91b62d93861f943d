// Plays the real game from the built content tree for many frames, over the
// fake OS and the recording device, with seeded random keys: driving, the
// camera and lightmap keys, pauses, menu navigation and restarts (from the
// pause menu every few thousand frames, and from every game over). "Quit" is
// never activated: it ends the process.
//
// After every restart the world must hold exactly one population, no emitter
// may follow anything but the current robot, and resident memory must stay
// flat from the second restart to the last. Prints one line per restart and a
// summary; exits 1 on the first broken check.
//
//   soak_test [--frames N] [--seed S] [--restart-every N]
//
// Scheduled restarts come every N frames on average (default 3000), give or
// take a third.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/DemoGame.h"
#include "app/InputState.h"
#include "app/Menu.h"
#include "gameplay/BeelineEnemy.h"
#include "gameplay/Fuel.h"
#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"
#include "gameplay/SnakeEnemy.h"
#include "gameplay/SpinEnemy.h"
#include "platform/FakeOs.h"
#include "platform/RecordingGpu.h"
#include "scene/ParticleEmitter.h"

namespace {

// Virtual-key codes of the keys the player uses.
namespace vk {
constexpr int Enter = 0x0D, Escape = 0x1B, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
constexpr int A = 0x41, D = 0x44, S = 0x53, W = 0x57, F1 = 0x70, F5 = 0x74;
}  // namespace vk

constexpr size_t kSpin = 2000 + 1000 + 600 + 200 + 100, kBeeline = 40, kSnakes = 50, kPellets = 250;
constexpr double kMaxGrowth = 0.05;  // resident memory, second restart to last

struct Options {
  long frames = 10000;
  unsigned seed = 20261218;
  int restartEvery = 3000;
};

// Ends at once: the live world is not torn down (a leak checker at exit would
// report all of it).
[[noreturn]] void Fail(long frame, const std::string& what) {
  std::fprintf(stderr, "soak: FAILED at frame %ld: %s\n", frame, what.c_str());
  std::fflush(nullptr);
  std::_Exit(1);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--frames") == 0 && hasValue) {
      options.frames = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--restart-every") == 0 && hasValue) {
      options.restartEvery = std::max(30, static_cast<int>(std::strtol(argv[++i], nullptr, 10)));
    } else if (std::strcmp(argv[i], "--seed") == 0 && hasValue) {
      options.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      std::fprintf(stderr, "usage: %s [--frames N] [--seed S] [--restart-every N]\n", argv[0]);
      std::exit(2);
    }
  }
  return options;
}

// Resident set size in bytes, from /proc/self/statm.
size_t ResidentBytes() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  unsigned long total = 0, resident = 0;
  const int read = std::fscanf(statm, "%lu %lu", &total, &resident);
  std::fclose(statm);
  return read == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

double Megabytes(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The world right after NewGame: one population, one robot, and emitters that
// follow nothing or the current robot (never a deleted one).
void CheckFreshWorld(long frame) {
  size_t spin = 0, beeline = 0, snakes = 0;
  for (Enemy* enemy : enemies) {
    if (dynamic_cast<SpinEnemy*>(enemy))
      ++spin;
    else if (dynamic_cast<BeelineEnemy*>(enemy))
      ++beeline;
    else if (dynamic_cast<SnakeEnemy*>(enemy))
      ++snakes;
  }
  if (enemies.size() != kSpin + kBeeline + kSnakes || spin != kSpin || beeline != kBeeline ||
      snakes != kSnakes)
    Fail(frame, "enemies " + std::to_string(enemies.size()) + " (spin " + std::to_string(spin) +
                    ", beeline " + std::to_string(beeline) + ", snakes " + std::to_string(snakes) +
                    ")");
  if (fuelPellets.size() != kPellets) Fail(frame, "pellets " + std::to_string(fuelPellets.size()));
  const Player* robot = resources->player;
  if (!robot) Fail(frame, "no robot");
  if (robot->fuel != 200.0f || secondsSurvived != 0.0f)
    Fail(frame, "the restart kept fuel or clock");
  if (resources->camera->target != robot) Fail(frame, "the camera does not follow the new robot");
  for (const ParticleEmitter* emitter : resources->emitters)
    if (emitter->parent != nullptr && emitter->parent != robot)
      Fail(frame, "an emitter follows something other than the robot");
}

// Seeded random play. Keys are held for a while, with empty frames between
// holds so that presses are fresh; in menus it moves the selection and
// activates anything but "Quit".
class RandomPlayer {
 public:
  RandomPlayer(unsigned seed, int restartEvery)
      : random(seed), restartEvery(restartEvery), nextPause(restartEvery) {}

  // The keys for the next frame, and whether they activate "New Game" outside
  // the start menu (a restart).
  std::set<int> NextKeys(long frame, bool* restarting) {
    *restarting = false;
    if (holdFrames > 0) {
      --holdFrames;
      return held;
    }
    // Every hold ends with one frame of nothing held.
    if (!held.empty()) {
      held.clear();
      return held;
    }
    if (menu->playing) {
      held = PlayingKeys(frame);
    } else {
      held = MenuKeys(restarting);
    }
    return held;
  }

 private:
  std::set<int> PlayingKeys(long frame) {
    if (frame >= nextPause) {
      // A scheduled restart: pause, then pick "New Game".
      nextPause = frame + Between(restartEvery * 2 / 3, restartEvery * 4 / 3);
      wantRestart = true;
      holdFrames = 0;
      return {vk::Escape};
    }
    const int roll = Between(0, 999);
    if (roll < 3) return {vk::Escape};  // an occasional pause, resumed or not
    if (roll < 13) return {vk::F1};
    if (roll < 20) return {vk::F5};
    static const int kDrive[] = {vk::W, vk::S, vk::A, vk::D, vk::Up, vk::Down, vk::Left, vk::Right};
    std::set<int> keys;
    const int count = Between(1, 2);
    for (int i = 0; i < count; ++i) keys.insert(kDrive[Between(0, 7)]);
    holdFrames = Between(5, 120);
    return keys;
  }

  std::set<int> MenuKeys(bool* restarting) {
    const std::string& label = menu->entries[static_cast<size_t>(menu->selected)].label;
    const bool isNewGame = label == "New Game";
    // A scheduled restart walks to "New Game"; otherwise any entry but "Quit"
    // may be chosen, and the selection wanders.
    const bool choose = wantRestart ? isNewGame : (label != "Quit" && Between(0, 3) == 0);
    if (choose) {
      *restarting = isNewGame && menu->title != "Start";
      if (isNewGame) wantRestart = false;
      return {vk::Enter};
    }
    static const int kMove[] = {vk::Up, vk::Down, vk::W, vk::S};
    return {wantRestart ? vk::Down : kMove[Between(0, 3)]};
  }

  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

  std::mt19937 random;
  std::set<int> held;
  int holdFrames = 0;
  int restartEvery;
  long nextPause;
  bool wantRestart = false;
};

struct Restart {
  long frame;
  std::string from;
  size_t resident;
  size_t peak;  // highest resident size seen since the previous restart
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  std::filesystem::current_path(COGMIRE_GAME_DIR);

  FakeOs os;
  RecordingGpu gpu;
  gpu.logContextCalls = false;
  DemoGame game(&os, &gpu);
  if (!game.Initialize()) Fail(0, "Initialize returned false");
  game.timer.Reset();
  CheckFreshWorld(0);

  RandomPlayer player(options.seed, options.restartEvery);
  std::vector<Restart> restarts;
  size_t peak = ResidentBytes();
  long gameOvers = 0;
  for (long frame = 1; frame <= options.frames; ++frame) {
    bool restarting = false;
    const std::string title = menu->title;
    os.heldKeys = player.NextKeys(frame, &restarting);
    os.counter += os.frequency / 60;

    // One frame as the loop makes it.
    game.timer.Tick();
    game.UpdateFrameStats();
    inputState->Poll();
    game.UpdateGame(static_cast<float>(game.timer.DeltaSeconds()));
    game.DrawGame();
    gpu.Clear();  // the call log keeps every call otherwise

    const bool gameOverMenu = menu->title.rfind("Game Over!", 0) == 0;
    if (gameOverMenu && title != menu->title) ++gameOvers;
    if (frame % 100 == 0) peak = std::max(peak, ResidentBytes());
    if (restarting) {
      if (!menu->playing) Fail(frame, "\"New Game\" did not start the game");
      CheckFreshWorld(frame);
      const size_t resident = ResidentBytes();
      restarts.push_back(
          {frame, title == "Pause" ? "pause" : "game over", resident, std::max(peak, resident)});
      peak = resident;
      std::printf("restart %zu at frame %ld from %s: resident %.1f MiB, peak since last %.1f MiB\n",
                  restarts.size(), frame, restarts.back().from.c_str(), Megabytes(resident),
                  Megabytes(restarts.back().peak));
      std::fflush(stdout);
    }
  }

  std::printf("soak: %ld frames, %zu restarts, %ld game overs, %zu emitters at the end\n",
              options.frames, restarts.size(), gameOvers, resources->emitters.size());
  if (restarts.size() < 2) Fail(options.frames, "fewer than two restarts: run more frames");
  const double second = static_cast<double>(restarts[1].resident);
  const double last = static_cast<double>(restarts.back().resident);
  std::printf("soak: resident %.1f MiB at the second restart, %.1f MiB at the last (%+.1f %%)\n",
              Megabytes(restarts[1].resident), Megabytes(restarts.back().resident),
              100.0 * (last - second) / second);
  if (last > second * (1.0 + kMaxGrowth)) Fail(options.frames, "resident memory grows");
  return 0;
}
