// Frame benchmark: the whole game on the real GL backend, driven by a fixed
// script (300 frames forward, 100 turning, 300 forward) with a fixed seed and
// a fixed step of 1/60 s, reporting medians of the world update, the draw
// submission and the whole frame, what reaches the driver, start-up and
// new-game times, peak memory and the allocations of the steady frame loop.
// It then freezes the last scene, records one frame's draws in the backend and
// replays them with plain GL, so game/replay is the device layer's overhead.
// `--replay` does only the frozen-scene comparison. See bench/README.md.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/DemoGame.h"
#include "app/GameSounds.h"
#include "app/PadInput.h"
#include "app/InputState.h"
#include "app/Menu.h"
#include "assets/ResourceManager.h"
#include "instruments/BackBuffer.h"
#include "instruments/GameOnGl.h"
#include "instruments/GlReplay.h"
#include "platform/GlGpu.h"
#include "platform/SdlAudio.h"
#include "scene/ParticleEmitter.h"
#include "scene/ViewCulling.h"

// ---- counting allocator ------------------------------------------------------

namespace {
std::atomic<bool> countAllocations{false};
std::atomic<uint64_t> allocations{0};

void* CountedAllocate(size_t size) {
  if (countAllocations.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

// Entities come from the aligned forms.
void* CountedAllocate(size_t size, std::align_val_t alignment) {
  if (countAllocations.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  const size_t align = std::max(static_cast<size_t>(alignment), sizeof(void*));
  const size_t rounded = (std::max<size_t>(size, 1) + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t size) { return CountedAllocate(size); }
void* operator new[](size_t size) { return CountedAllocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void* operator new(size_t size, std::align_val_t alignment) { return CountedAllocate(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return CountedAllocate(size, alignment); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point processStart = Clock::now();

constexpr float kStep = 1.0f / 60;
constexpr uint32_t kSeed = 20261218;
constexpr int kWarmupFrames = 30;  // left out of the allocation count
constexpr int kFrozenFrames = 60;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void KeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_TOP_PAD, 64 * 1024 * 1024);
}

// COGMIRE_GAME_DIR in the environment overrides the build's content tree.
const char* GameDir() {
  const char* dir = std::getenv("COGMIRE_GAME_DIR");
  return dir ? dir : COGMIRE_GAME_DIR;
}

struct FrameFigures {
  double soundAndPad = 0;  // the frame's sound and pad work on the main thread, again on its own
  double update = 0, submit = 0, whole = 0;
  GlFrameCounts counts;
  CullingCounts culled;
};

struct Frozen {
  double plainMs = 0, plainSubmitMs = 0, culledMs = 0, culledSubmitMs = 0, replayMs = 0, groundMs = 0;
  double differingPixels = 0;
  uint64_t replayDraws = 0, replayTriangles = 0;
  GlFrameCounts counts;  // of a culled frame
};

struct Run {
  std::vector<FrameFigures> frames;
  uint64_t loopAllocations = 0;
  int countedFrames = 0;
};

class Bench {
 public:
  // shortcuts off: no culling and no direct mip-0 sampling, the "before" figures.
  explicit Bench(bool shortcuts) : run(GameDir(), shortcuts) {}

  bool Start() {
    if (!run.Start()) return false;
    game.StartSounds(&audio, 100);
    game.timer.Reset();
    Frame();  // the start menu's first frame
    startupMs = Ms(processStart, Clock::now());
    resources->randomEngine.seed(kSeed);
    const auto start = Clock::now();
    game.NewGame();
    newGameMs = Ms(start, Clock::now());
    menu->playing = true;  // what "New Game" on the start menu does
    return true;
  }

  // One pass of the game loop with the fixed step.
  FrameFigures Frame() {
    OsMessage message;
    while (os.PeekMessage(&message)) game.HandleMessage(message.window, message.message, message.wParam, message.lParam);
    game.timer.Tick();
    game.UpdateFrameStats();
    inputState->Poll();
    FrameFigures figures;
    const auto start = Clock::now();
    game.UpdateGame(kStep);
    const auto updated = Clock::now();
    game.DrawGame();
    glFinish();
    const auto finished = Clock::now();
    figures.update = Ms(start, updated);
    figures.submit = Ms(updated, run.LastPresent());
    figures.whole = Ms(start, finished);
    figures.counts = run.Gl()->TakeCounts();
    figures.culled = culling.TakeCounts();
    // What UpdateGame spends on sound and the pad, done once more alone.
    const auto soundStart = Clock::now();
    if (game.sounds) game.sounds->Update(kStep, menu->playing);
    pad.Update(os.GetPadState(), !menu->playing, kStep);
    figures.soundAndPad = Ms(soundStart, Clock::now());
    return figures;
  }

  Run Drive(int percent) {
    Run run;
    const struct {
      int frames;
      std::vector<int> keys;
    } script[] = {{300, {'W'}}, {100, {'W', 'D'}}, {300, {'W'}}};
    int frame = 0;
    // Room for every frame first: the figures' own growth is not the game's.
    size_t total = 0;
    for (const auto& leg : script) total += size_t(leg.frames * percent / 100);
    run.frames.reserve(total);
    for (const auto& leg : script) {
      os.held = leg.keys;
      for (int i = 0; i < leg.frames * percent / 100; ++i, ++frame) {
        const bool counted = frame >= kWarmupFrames;
        countAllocations = counted;
        run.frames.push_back(Frame());
        countAllocations = false;
        run.countedFrames += counted;
      }
    }
    os.held.clear();
    run.loopAllocations = allocations.exchange(0);
    return run;
  }

  // The scene as it stands, drawn again and again without an update: the game
  // with culling off and on, and the plain-GL replay of its recorded
  // draws, frame by frame in turn so that all three see the same machine load.
  Frozen FrozenComparison() {
    const bool cullingWas = culling.enabled;
    culling.enabled = false;
    GlRecorder recorder;
    run.Gl()->SetObserver(&recorder);
    recorder.RecordNextFrame();
    run.ReadBackNextFrame();
    game.DrawGame();
    glFinish();
    run.Gl()->SetObserver(nullptr);
    run.Gl()->TakeCounts();
    const std::vector<uint8_t> gameFrame = run.LastFrame();
    const GlFrameRecording& recording = recorder.Recording();
    Frozen frozen;
    frozen.replayDraws = recording.draws.size();
    frozen.replayTriangles = recording.triangles;
    GlReplayer replayer(recording);
    std::vector<double> plain, plainSubmit, culled, culledSubmit, replay, ground;
    for (int i = 0; i < kFrozenFrames; ++i) {
      for (bool cull : {false, true}) {
        culling.enabled = cull;
        const auto start = Clock::now();
        game.DrawGame();
        glFinish();
        (cull ? culled : plain).push_back(Ms(start, Clock::now()));
        (cull ? culledSubmit : plainSubmit).push_back(Ms(start, run.LastPresent()));
        frozen.counts = run.Gl()->TakeCounts();
      }
      for (size_t limit : {~size_t(0), size_t(2)}) {
        const auto start = Clock::now();
        replayer.DrawFrame(limit);
        if (i == 0 && limit == ~size_t(0)) frozen.differingPixels = DifferingPixels(gameFrame);
        SDL_GL_SwapWindow(os.NativeWindow());
        glFinish();
        (limit == 2 ? ground : replay).push_back(Ms(start, Clock::now()));
      }
      run.Gl()->InvalidateStateCache();
    }
    culling.enabled = cullingWas;
    frozen.plainMs = Median(plain);
    frozen.plainSubmitMs = Median(plainSubmit);
    frozen.culledMs = Median(culled);
    frozen.culledSubmitMs = Median(culledSubmit);
    frozen.replayMs = Median(replay);
    frozen.groundMs = Median(ground);
    return frozen;
  }

  // The replayed frame read back through the device, as the game's was.
  double DifferingPixels(const std::vector<uint8_t>& gameFrame) {
    run.Gl()->InvalidateStateCache();
    std::vector<uint8_t> replayFrame;
    if (!ReadBackBuffer(game.device, game.context, game.swapChain, &replayFrame)) return -1;
    if (replayFrame.size() != gameFrame.size()) return -1;
    size_t different = 0;
    for (size_t p = 0; p + 3 < replayFrame.size(); p += 4)
      different += std::memcmp(&replayFrame[p], &gameFrame[p], 4) != 0;
    return double(different);
  }

  // Before the game, which closes the device as it goes.
  SdlAudio audio;
  GameOnGl run;
  CullingGpu& culling = run.culling;
  DemoGame& game = run.game;
  ScriptedOs& os = run.os;
  PadInput pad;
  double startupMs = 0, newGameMs = 0;
};

template <typename Field>
double MedianOf(const Run& run, Field field) {
  std::vector<double> values;
  for (const FrameFigures& f : run.frames) values.push_back(field(f));
  return Median(values);
}

void Report(const char* key, const char* label, double value, const char* unit, std::string* pairs) {
  std::printf("  %-44s %12.3f %s\n", label, value, unit);
  char pair[96];
  std::snprintf(pair, sizeof pair, "%s%s=%.3f", pairs->empty() ? "" : " ", key, value);
  *pairs += pair;
}

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemory();
  // A sound device that mixes in real time everywhere: SDL's disk driver
  // writing nowhere, unless the caller chose a driver.
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
  const bool replayOnly = argc > 1 && std::strcmp(argv[1], "--replay") == 0;
  // FRAME_BENCH_PERCENT shortens every leg of the drive for quick looks.
  const char* percent = std::getenv("FRAME_BENCH_PERCENT");
  const int drivePercent = percent ? std::clamp(std::atoi(percent), 1, 100) : 100;
  // COGMIRE_PLAIN_GL=1 turns off the pixel-preserving shortcuts.
  const char* plain = std::getenv("COGMIRE_PLAIN_GL");
  auto bench = std::make_unique<Bench>(!(plain && plain[0] == '1'));
  if (!bench->Start()) {
    std::fprintf(stderr, "the game did not start\n");
    return 1;
  }
  const char* threads = std::getenv("LP_NUM_THREADS");
  std::printf("frame benchmark: %ux%u, %s, LP_NUM_THREADS=%s, culling %s\n", bench->run.Width(),
              bench->run.Height(), reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              threads ? threads : "default", bench->culling.enabled ? "on" : "off");
  std::string pairs;
  if (!replayOnly) {
    const Run run = bench->Drive(drivePercent);
    const double whole = MedianOf(run, [](const FrameFigures& f) { return f.whole; });
    std::printf("scripted drive: %zu frames, medians per frame\n", run.frames.size());
    Report("update_ms", "world update", MedianOf(run, [](const FrameFigures& f) { return f.update; }), "ms", &pairs);
    double soundWorst = 0;
    for (const FrameFigures& f : run.frames) soundWorst = std::max(soundWorst, f.soundAndPad);
    Report("sound_pad_ms", "  sound and pad code (main thread)",
           MedianOf(run, [](const FrameFigures& f) { return f.soundAndPad; }), "ms", &pairs);
    Report("sound_pad_worst_ms", "  slowest frame of it", soundWorst, "ms", &pairs);
    Report("sound_playing", "  sound device open", bench->game.sounds && bench->game.sounds->Playing() ? 1 : 0, "",
           &pairs);
    Report("submit_ms", "draw submission (DrawGame until Present)",
           MedianOf(run, [](const FrameFigures& f) { return f.submit; }), "ms", &pairs);
    Report("frame_ms", "whole frame (glFinish)", whole, "ms", &pairs);
    Report("fps", "frame rate (1000 / whole frame)", 1000.0 / whole, "fps", &pairs);
    Report("submit_share", "draw submission / whole frame",
           MedianOf(run, [](const FrameFigures& f) { return f.submit; }) / whole, "", &pairs);
    Report("game_draws", "draw calls made by the game",
           MedianOf(run, [](const FrameFigures& f) { return double(f.counts.draws + f.culled.culledDraws); }), "", &pairs);
    Report("constant_uploads", "constant uploads made by the game",
           MedianOf(run, [](const FrameFigures& f) { return double(f.counts.constantUploads); }), "", &pairs);
    Report("driver_draws", "draw calls reaching GL",
           MedianOf(run, [](const FrameFigures& f) { return double(f.counts.driverDraws); }), "", &pairs);
    Report("culled_draws", "draws culled by the scene",
           MedianOf(run, [](const FrameFigures& f) { return double(f.culled.culledDraws); }), "", &pairs);
    Report("triangles", "triangles reaching GL",
           MedianOf(run, [](const FrameFigures& f) { return double(f.counts.triangles); }), "", &pairs);
    double worst = 0;
    for (const FrameFigures& f : run.frames) worst = std::max(worst, f.whole);
    Report("worst_frame_ms", "slowest whole frame", worst, "ms", &pairs);
    Report("loop_allocations", "allocations in the frame loop (all frames)", double(run.loopAllocations), "",
           &pairs);
    Report("loop_allocations_per_frame", "  per frame", double(run.loopAllocations) / run.countedFrames, "",
           &pairs);
    Report("emitters_at_end", "particle emitters alive at the end", double(resources->emitters.size()), "",
           &pairs);
  }
  if (replayOnly) bench->Drive(10);  // the camera in play above the robot
  std::printf("frozen scene (no update), %d frames of each in turn, medians\n", kFrozenFrames);
  const Frozen frozen = bench->FrozenComparison();
  Report("frozen_game_nocull_ms", "game, culling off", frozen.plainMs, "ms", &pairs);
  Report("frozen_game_nocull_submit_ms", "  of which submission", frozen.plainSubmitMs, "ms", &pairs);
  Report("frozen_game_cull_ms", "game, culling on", frozen.culledMs, "ms", &pairs);
  Report("frozen_game_cull_submit_ms", "  of which submission", frozen.culledSubmitMs, "ms", &pairs);
  Report("frozen_driver_draws", "  draw calls reaching GL", double(frozen.counts.driverDraws), "", &pairs);
  Report("frozen_triangles", "  triangles reaching GL", double(frozen.counts.triangles), "", &pairs);
  Report("replay_ms", "replay of every draw in plain GL", frozen.replayMs, "ms", &pairs);
  Report("replay_draws", "  draws replayed", double(frozen.replayDraws), "", &pairs);
  Report("replay_triangles", "  triangles replayed", double(frozen.replayTriangles), "", &pairs);
  Report("replay_pixels_differing", "  pixels differing from the game's frame", frozen.differingPixels, "", &pairs);
  Report("replay_sky_ground_ms", "replay of the first two draws (sky, ground)", frozen.groundMs, "ms", &pairs);
  Report("overhead_ratio", "game (culling off) / replay", frozen.plainMs / frozen.replayMs, "", &pairs);
  Report("ratio_with_culling", "game (culling on) / replay", frozen.culledMs / frozen.replayMs, "", &pairs);
  Report("startup_ms", "start-up to first presented frame", bench->startupMs, "ms", &pairs);
  Report("newgame_ms", "NewGame", bench->newGameMs, "ms", &pairs);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  Report("peak_rss_mb", "peak resident memory", double(usage.ru_maxrss) / 1024.0, "MB", &pairs);
  std::printf("%s\n", pairs.c_str());
  return 0;
}
