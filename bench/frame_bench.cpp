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
#include "app/InputState.h"
#include "app/Menu.h"
#include "assets/ResourceManager.h"
#include "platform/GlGpu.h"
#include "platform/GlReplay.h"
#include "platform/SdlOs.h"
#include "scene/ParticleEmitter.h"

// ---- counting allocator ------------------------------------------------------

namespace {
std::atomic<bool> countAllocations{false};
std::atomic<uint64_t> allocations{0};

void* CountedAllocate(size_t size) {
  if (countAllocations.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t size) { return CountedAllocate(size); }
void* operator new[](size_t size) { return CountedAllocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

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

// The game's keys held by the script instead of the keyboard.
class ScriptedOs : public SdlOs {
 public:
  int16_t GetAsyncKeyState(int virtualKey) override {
    return std::find(held.begin(), held.end(), virtualKey) != held.end() ? int16_t(0x8000) : 0;
  }
  std::vector<int> held;
};

// Notes when the frame is handed to Present, and can read the finished frame
// back just before.
class TimedSwapChain : public GpuSwapChain {
 public:
  explicit TimedSwapChain(GpuSwapChain* inner) : inner(inner) {}
  ~TimedSwapChain() override { inner->Release(); }
  bool ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format, uint32_t flags) override {
    this->width = width;
    this->height = height;
    return inner->ResizeBuffers(count, width, height, format, flags);
  }
  bool GetBuffer(uint32_t index, GpuTexture2D** out) override { return inner->GetBuffer(index, out); }
  bool Present(uint32_t syncInterval, uint32_t flags) override {
    presented = Clock::now();
    if (readBack) {
      readBack = false;
      ReadBack(&pixels);
    }
    return inner->Present(syncInterval, flags);
  }
  void ReadBack(std::vector<uint8_t>* to) const {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    to->resize(size_t(viewport[2]) * viewport[3] * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, to->data());
  }

  GpuSwapChain* inner;
  Clock::time_point presented;
  bool readBack = false;
  std::vector<uint8_t> pixels;
  uint32_t width = 0, height = 0;
};

// The GL backend on the game's window (as the entry point opens it), with
// the timed swap chain in front.
class BenchGpu : public GpuPlatform {
 public:
  explicit BenchGpu(SdlOs& os) : os(os) {}
  bool CreateDevice(GpuDevice** device, GpuContext** context, uint32_t* featureLevel) override {
    *device = nullptr;
    *context = nullptr;
    if (!os.NativeWindow()) return false;
    gl = std::make_unique<GlGpu>(os.NativeWindow());
    return gl->CreateDevice(device, context, featureLevel);
  }
  bool CreateSwapChain(GpuDevice* device, const SwapChainDesc& desc, GpuSwapChain** out) override {
    *out = nullptr;
    GpuSwapChain* inner = nullptr;
    if (!gl || !gl->CreateSwapChain(device, desc, &inner)) return false;
    swapChain = new TimedSwapChain(inner);
    *out = swapChain;
    return true;
  }
  SdlOs& os;
  std::unique_ptr<GlGpu> gl;
  TimedSwapChain* swapChain = nullptr;  // owned by the game
};

void KeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_TOP_PAD, 64 * 1024 * 1024);
}

void EnterGameDir() {
  const char* dir = std::getenv("COGMIRE_GAME_DIR");
#ifdef COGMIRE_GAME_DIR
  if (!dir) dir = COGMIRE_GAME_DIR;
#endif
  if (dir && chdir(dir) != 0) std::fprintf(stderr, "cannot enter %s\n", dir);
}

struct FrameFigures {
  double update = 0, submit = 0, whole = 0;
  GlFrameCounts counts;
};

struct Run {
  std::vector<FrameFigures> frames;
  uint64_t loopAllocations = 0;
  int countedFrames = 0;
};

class Bench {
 public:
  Bench() : gpu(os), game(&os, &gpu) {}

  bool Start() {
    if (!game.Initialize()) return false;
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
    figures.submit = Ms(updated, gpu.swapChain->presented);
    figures.whole = Ms(start, finished);
    figures.counts = gpu.gl->Instruments()->TakeCounts();
    return figures;
  }

  Run Drive(int percent) {
    Run run;
    const struct {
      int frames;
      std::vector<int> keys;
    } script[] = {{300, {'W'}}, {100, {'W', 'D'}}, {300, {'W'}}};
    int frame = 0;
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

  // The scene as it stands, drawn again and again without an update.
  double FrozenFrames(bool culling, GlFrameCounts* counts, double* submitMs) {
    gpu.gl->Instruments()->culling = culling;
    std::vector<double> whole, submit;
    for (int i = 0; i < kFrozenFrames; ++i) {
      const auto start = Clock::now();
      game.DrawGame();
      glFinish();
      whole.push_back(Ms(start, Clock::now()));
      submit.push_back(Ms(start, gpu.swapChain->presented));
      *counts = gpu.gl->Instruments()->TakeCounts();
    }
    *submitMs = Median(submit);
    return Median(whole);
  }

  // Records the frozen scene with every draw the game issues, then replays it.
  double Replay(uint64_t* draws, uint64_t* triangles, double* differentPixels, double* groundMs) {
    GlInstruments* instruments = gpu.gl->Instruments();
    instruments->culling = false;
    instruments->RecordNextFrame();
    gpu.swapChain->readBack = true;
    game.DrawGame();
    glFinish();
    const std::vector<uint8_t> gameFrame = gpu.swapChain->pixels;
    const GlFrameRecording& recording = instruments->Recording();
    *draws = recording.draws.size();
    *triangles = recording.triangles;
    GlReplayer replayer(recording);
    std::vector<double> whole;
    for (int i = 0; i < kFrozenFrames; ++i) {
      const auto start = Clock::now();
      replayer.DrawFrame();
      if (i == 0) {
        std::vector<uint8_t> replayFrame;
        gpu.swapChain->ReadBack(&replayFrame);
        size_t different = 0;
        for (size_t p = 0; p + 3 < replayFrame.size() && p + 3 < gameFrame.size(); p += 4)
          different += std::memcmp(&replayFrame[p], &gameFrame[p], 4) != 0;
        *differentPixels = replayFrame.size() == gameFrame.size() ? double(different) : -1;
      }
      SDL_GL_SwapWindow(os.NativeWindow());
      glFinish();
      whole.push_back(Ms(start, Clock::now()));
    }
    std::vector<double> ground;
    for (int i = 0; i < kFrozenFrames / 2; ++i) {
      const auto start = Clock::now();
      replayer.DrawFrame(2);
      SDL_GL_SwapWindow(os.NativeWindow());
      glFinish();
      ground.push_back(Ms(start, Clock::now()));
    }
    *groundMs = Median(ground);
    return Median(whole);
  }

  ScriptedOs os;
  BenchGpu gpu;
  DemoGame game;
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
  const bool replayOnly = argc > 1 && std::strcmp(argv[1], "--replay") == 0;
  // FRAME_BENCH_PERCENT shortens every leg of the drive for quick looks.
  const char* percent = std::getenv("FRAME_BENCH_PERCENT");
  const int drivePercent = percent ? std::clamp(std::atoi(percent), 1, 100) : 100;
  EnterGameDir();
  auto bench = std::make_unique<Bench>();
  if (!bench->Start()) {
    std::fprintf(stderr, "the game did not start\n");
    return 1;
  }
  const char* threads = std::getenv("LP_NUM_THREADS");
  std::printf("frame benchmark: %ux%u, %s, LP_NUM_THREADS=%s, culling %s\n", bench->gpu.swapChain->width,
              bench->gpu.swapChain->height, reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              threads ? threads : "default", bench->gpu.gl->Instruments()->culling ? "on" : "off");
  std::string pairs;
  const bool culling = bench->gpu.gl->Instruments()->culling;
  if (!replayOnly) {
    const Run run = bench->Drive(drivePercent);
    const double whole = MedianOf(run, [](const FrameFigures& f) { return f.whole; });
    std::printf("scripted drive: %zu frames, medians per frame\n", run.frames.size());
    Report("update_ms", "world update", MedianOf(run, [](const FrameFigures& f) { return f.update; }), "ms", &pairs);
    Report("submit_ms", "draw submission (DrawGame until Present)",
           MedianOf(run, [](const FrameFigures& f) { return f.submit; }), "ms", &pairs);
    Report("frame_ms", "whole frame (glFinish)", whole, "ms", &pairs);
    Report("fps", "frame rate (1000 / whole frame)", 1000.0 / whole, "fps", &pairs);
    Report("submit_share", "draw submission / whole frame",
           MedianOf(run, [](const FrameFigures& f) { return f.submit; }) / whole, "", &pairs);
    Report("game_draws", "draw calls made by the game",
           MedianOf(run, [](const FrameFigures& f) { return double(f.counts.draws); }), "", &pairs);
    Report("constant_uploads", "constant uploads made by the game",
           MedianOf(run, [](const FrameFigures& f) { return double(f.counts.constantUploads); }), "", &pairs);
    Report("driver_draws", "draw calls reaching GL",
           MedianOf(run, [](const FrameFigures& f) { return double(f.counts.driverDraws); }), "", &pairs);
    Report("culled_draws", "draws culled by the backend",
           MedianOf(run, [](const FrameFigures& f) { return double(f.counts.culledDraws); }), "", &pairs);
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
  std::printf("frozen scene (no update), %d frames, medians\n", kFrozenFrames);
  GlFrameCounts counts;
  double submitMs = 0;
  const double gameAll = bench->FrozenFrames(false, &counts, &submitMs);
  Report("frozen_game_nocull_ms", "game, backend culling off", gameAll, "ms", &pairs);
  Report("frozen_game_nocull_submit_ms", "  of which submission", submitMs, "ms", &pairs);
  const double gameCulled = bench->FrozenFrames(true, &counts, &submitMs);
  Report("frozen_game_cull_ms", "game, backend culling on", gameCulled, "ms", &pairs);
  Report("frozen_game_cull_submit_ms", "  of which submission", submitMs, "ms", &pairs);
  Report("frozen_driver_draws", "  draw calls reaching GL", double(counts.driverDraws), "", &pairs);
  Report("frozen_triangles", "  triangles reaching GL", double(counts.triangles), "", &pairs);
  uint64_t draws = 0, triangles = 0;
  double differentPixels = 0, groundMs = 0;
  const double replay = bench->Replay(&draws, &triangles, &differentPixels, &groundMs);
  Report("replay_ms", "replay of every draw in plain GL", replay, "ms", &pairs);
  Report("replay_draws", "  draws replayed", double(draws), "", &pairs);
  Report("replay_triangles", "  triangles replayed", double(triangles), "", &pairs);
  Report("replay_pixels_differing", "  pixels differing from the game's frame", differentPixels, "", &pairs);
  Report("replay_sky_ground_ms", "replay of the first two draws (sky, ground)", groundMs, "ms", &pairs);
  Report("overhead_ratio", "game (culling off) / replay", gameAll / replay, "", &pairs);
  Report("ratio_with_culling", "game (culling on) / replay", gameCulled / replay, "", &pairs);
  bench->gpu.gl->Instruments()->culling = culling;
  Report("startup_ms", "start-up to first presented frame", bench->startupMs, "ms", &pairs);
  Report("newgame_ms", "NewGame", bench->newGameMs, "ms", &pairs);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  Report("peak_rss_mb", "peak resident memory", double(usage.ru_maxrss) / 1024.0, "MB", &pairs);
  std::printf("%s\n", pairs.c_str());
  std::fflush(stdout);
  // NOTE: the replay left GL bindings the backend does not know; end here
  // without the game's teardown drawing or unbinding anything through it.
  std::_Exit(0);
}
