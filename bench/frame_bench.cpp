// Frame benchmark: the whole game on the real GL backend, driven by a fixed
// script (300 frames forward, 100 turning, 300 forward) with a fixed seed and
// a fixed step of 1/60 s, reporting medians of the world update, the draw
// submission and the whole frame, what reaches the driver, start-up and
// new-game times, peak memory and the allocations of the steady frame loop.
// It then freezes the last scene, records one frame's draws in the backend and
// replays them with plain GL, every draw and only what reached GL, so
// game/replay is the device layer's overhead. `--replay` does only the
// frozen-scene comparison; `--baseline BIN` alternates this program with
// another build's in one run, each with its own game folder, and prints the
// ratios. See bench/README.md.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "WorldState.h"
#include "app/DemoGame.h"
#include "app/GameSounds.h"
#include "app/InputState.h"
#include "app/Menu.h"
#include "app/PadInput.h"
#include "assets/Mesh.h"
#include "gameplay/ResourceManager.h"
#include "instruments/BackBuffer.h"
#include "instruments/GameOnGl.h"
#include "instruments/GlReplay.h"
#include "platform/GlGpu.h"
#include "platform/Memory.h"
#include "platform/SdlAudio.h"
#include "scene/ParticleEmitter.h"
#include "scene/Terrain.h"
#include "scene/ViewCulling.h"
#include "support/AllocationCounter.h"
#include "support/BaselineRunner.h"
#include "support/Figures.h"
#include "support/FrameBenchOptions.h"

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

double CpuMs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double PeakResidentMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// COGMIRE_GAME_DIR in the environment overrides the build's content tree.
const char* GameDir() {
  const char* dir = std::getenv("COGMIRE_GAME_DIR");
  return dir ? dir : COGMIRE_GAME_DIR;
}

struct FrameFigures {
  double soundAndPad = 0;  // the frame's sound and pad work on the main thread, again on its own
  double update = 0, submit = 0, whole = 0;
  double mainCpu = 0, workerCpu = 0;  // CPU time of the game thread, of every other thread
  double updateCpu = 0;               // the game thread's CPU time in UpdateGame
  GlFrameCounts counts;
  CullingCounts culled;
  uint64_t skippedDraws = 0;    // left out by the game before any call
  uint64_t skippedObjects = 0;  // left out in full, their draws not counted
};

struct Frozen {
  double plainMs = 0, plainSubmitMs = 0, culledMs = 0, culledSubmitMs = 0, replayMs = 0,
         groundMs = 0;
  // The culled game and the culled replay drawn in turn, each after the other.
  double pairedCulledMs = 0, pairedCulledSubmitMs = 0, culledReplayMs = 0, culledReplaySubmitMs = 0;
  // The culled replay in the first loop, after the replay of the sky and ground.
  double mixedCulledReplayMs = 0;
  double differingPixels = 0, culledReplayDifferingPixels = 0;
  uint64_t replayDraws = 0, replayTriangles = 0, culledReplayDraws = 0;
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
  Bench(bool shortcuts, const FrameBenchOptions& options)
      : run(GameDir(), shortcuts), options(options) {
    game.width = options.width;
    game.height = options.height;
  }

  bool Start() {
    if (!run.Start()) return false;
    KeepFreedMemory();  // as the game does, once start-up is over
    game.StartSounds(&audio, 100);
    game.timer.Reset();
    Frame();  // the start menu's first frame
    startupMs = Ms(processStart, Clock::now());
    // Both generators: the snakes' segments and wander and the particles use C rand().
    resources->randomEngine.seed(kSeed);
    std::srand(kSeed);
    const auto start = Clock::now();
    game.NewGame();
    newGameMs = Ms(start, Clock::now());
    if (options.enemyTimes > 1) {
      const Terrain* terrain = resources->terrain;
      ScaleEnemyPopulation(options.enemyTimes, terrain->mesh->halfExtent.x * terrain->scale.x);
    }
    menu->playing = true;  // what "New Game" on the start menu does
    return true;
  }

  // One pass of the game loop with the fixed step.
  FrameFigures Frame() {
    OsMessage message;
    while (os.PeekMessage(&message))
      game.HandleMessage(message.window, message.message, message.wParam, message.lParam);
    game.timer.Tick();
    game.UpdateFrameStats();
    inputState->Poll();
    FrameFigures figures;
    const double mainStart = CpuMs(CLOCK_THREAD_CPUTIME_ID),
                 processCpuStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const auto start = Clock::now();
    game.UpdateGame(kStep);
    const auto updated = Clock::now();
    figures.updateCpu = CpuMs(CLOCK_THREAD_CPUTIME_ID) - mainStart;
    game.DrawGame();
    glFinish();
    const auto finished = Clock::now();
    figures.mainCpu = CpuMs(CLOCK_THREAD_CPUTIME_ID) - mainStart;
    figures.workerCpu = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - processCpuStart - figures.mainCpu;
    figures.update = Ms(start, updated);
    figures.submit = Ms(updated, run.LastPresent());
    figures.whole = Ms(start, finished);
    figures.counts = run.Gl()->TakeCounts();
    figures.culled = culling.TakeCounts();
    figures.skippedDraws = resources->drawCulling.TakeSkippedDraws();
    figures.skippedObjects = resources->drawCulling.TakeSkippedObjects();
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
        AllocationCounter::Count(counted);
        run.frames.push_back(Frame());
        AllocationCounter::Count(false);
        run.countedFrames += counted;
      }
    }
    os.held.clear();
    run.loopAllocations = AllocationCounter::Take();
    return run;
  }

  // Both sides of the culling: the context in front of GL and the game's own skips.
  void Cull(bool on) {
    culling.enabled = on;
    resources->drawCulling.enabled = on;
  }

  // The scene as it stands, drawn again and again without an update: the game
  // with culling off and on, and the plain-GL replay of its recorded
  // draws, frame by frame in turn so that all three see the same machine load.
  // NOTE: a frame after the unculled one (half a million triangles) starts
  // with the caches full of its data: the culled game and the culled replay
  // are compared in a loop of their own, each drawn right after the other.
  Frozen FrozenComparison() {
    const bool cullingWas = culling.enabled;
    Cull(false);
    GlRecorder recorder;
    run.Gl()->SetObserver(&recorder);
    recorder.RecordNextFrame();
    run.ReadBackNextFrame();
    game.DrawGame();
    glFinish();
    run.Gl()->SetObserver(nullptr);
    run.Gl()->TakeCounts();
    const std::vector<uint8_t> gameFrame = run.LastFrame();
    if (!options.screenshot.empty()) WritePpm(gameFrame, options.screenshot.c_str());
    const GlFrameRecording& recording = recorder.Recording();
    // The same frame with culling on: the replay of only what reached GL.
    Cull(true);
    GlRecorder culledRecorder;
    run.Gl()->SetObserver(&culledRecorder);
    culledRecorder.RecordNextFrame();
    game.DrawGame();
    glFinish();
    run.Gl()->SetObserver(nullptr);
    run.Gl()->TakeCounts();
    Cull(false);
    const GlFrameRecording& culledRecording = culledRecorder.Recording();
    Frozen frozen;
    frozen.replayDraws = recording.draws.size();
    frozen.replayTriangles = recording.triangles;
    frozen.culledReplayDraws = culledRecording.draws.size();
    GlReplayer replayer(recording);
    GlReplayer culledReplayer(culledRecording);
    std::vector<double> plain, plainSubmit, culled, culledSubmit, replay, ground, mixedReplay;
    for (int i = 0; i < kFrozenFrames; ++i) {
      for (bool cull : {false, true}) {
        Cull(cull);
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
      const auto start = Clock::now();
      culledReplayer.DrawFrame();
      if (i == 0) frozen.culledReplayDifferingPixels = DifferingPixels(gameFrame);
      SDL_GL_SwapWindow(os.NativeWindow());
      glFinish();
      mixedReplay.push_back(Ms(start, Clock::now()));
      run.Gl()->InvalidateStateCache();
    }
    std::vector<double> pairedCulled, pairedCulledSubmit, culledReplay, culledReplaySubmit;
    Cull(true);
    for (int i = 0; i < kFrozenFrames; ++i) {
      auto start = Clock::now();
      game.DrawGame();
      glFinish();
      pairedCulled.push_back(Ms(start, Clock::now()));
      pairedCulledSubmit.push_back(Ms(start, run.LastPresent()));
      run.Gl()->TakeCounts();
      start = Clock::now();
      culledReplayer.DrawFrame();
      culledReplaySubmit.push_back(Ms(start, Clock::now()));
      SDL_GL_SwapWindow(os.NativeWindow());
      glFinish();
      culledReplay.push_back(Ms(start, Clock::now()));
      run.Gl()->InvalidateStateCache();
    }
    Cull(cullingWas);
    frozen.plainMs = Median(plain);
    frozen.plainSubmitMs = Median(plainSubmit);
    frozen.culledMs = Median(culled);
    frozen.culledSubmitMs = Median(culledSubmit);
    frozen.replayMs = Median(replay);
    frozen.groundMs = Median(ground);
    frozen.mixedCulledReplayMs = Median(mixedReplay);
    frozen.pairedCulledMs = Median(pairedCulled);
    frozen.pairedCulledSubmitMs = Median(pairedCulledSubmit);
    frozen.culledReplayMs = Median(culledReplay);
    frozen.culledReplaySubmitMs = Median(culledReplaySubmit);
    return frozen;
  }

  // Top row first, as the frame is read back.
  void WritePpm(const std::vector<uint8_t>& rgba, const char* path) const {
    const uint32_t width = run.Width(), height = run.Height();
    if (rgba.size() < size_t(width) * height * 4) return;
    FILE* file = std::fopen(path, "wb");
    if (!file) return;
    std::fprintf(file, "P6\n%u %u\n255\n", width, height);
    for (size_t p = 0; p < size_t(width) * height; ++p) std::fwrite(&rgba[p * 4], 1, 3, file);
    std::fclose(file);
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
  const FrameBenchOptions options;
  double startupMs = 0, newGameMs = 0;
};

template <typename Field>
double MedianOf(const Run& run, Field field) {
  std::vector<double> values;
  for (const FrameFigures& f : run.frames) values.push_back(field(f));
  return Median(values);
}

}  // namespace

int main(int argc, char** argv) {
  const FrameBenchOptions options = FrameBenchOptions::Parse(argc, argv);
  if (options.baseline) return CompareWithBaseline(options, GameDir());
  // A sound device that mixes in real time everywhere: SDL's disk driver
  // writing nowhere, unless the caller chose a driver.
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
  // FRAME_BENCH_PERCENT shortens every leg of the drive for quick looks.
  const char* percent = std::getenv("FRAME_BENCH_PERCENT");
  const int drivePercent = percent ? std::clamp(std::atoi(percent), 1, 100) : 100;
  // COGMIRE_PLAIN_GL=1 turns off the pixel-preserving shortcuts.
  const char* plain = std::getenv("COGMIRE_PLAIN_GL");
  auto bench = std::make_unique<Bench>(!(plain && plain[0] == '1'), options);
  if (!bench->Start()) {
    std::fprintf(stderr, "the game did not start\n");
    return 1;
  }
  const char* threads = std::getenv("LP_NUM_THREADS");
  std::printf("frame benchmark: %ux%u, %s, LP_NUM_THREADS=%s, culling %s, %zu enemies\n",
              bench->run.Width(), bench->run.Height(),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              threads ? threads : "default", bench->culling.enabled ? "on" : "off", enemies.size());
  std::string pairs;
  if (options.startupOnly) {
    Report("startup_ms", "start-up to first presented frame", bench->startupMs, "ms", &pairs);
    Report("newgame_ms", "NewGame", bench->newGameMs, "ms", &pairs);
    std::printf("%s\n", pairs.c_str());
    return 0;
  }
  char hash[40] = "";
  if (!options.replayOnly) {
    const Run run = bench->Drive(drivePercent);
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(WorldStateHash()));
    const double whole = MedianOf(run, [](const FrameFigures& f) { return f.whole; });
    std::printf("scripted drive: %zu frames, medians per frame\n", run.frames.size());
    Report("update_ms", "world update",
           MedianOf(run, [](const FrameFigures& f) { return f.update; }), "ms", &pairs);
    Report("update_cpu_ms", "  its CPU time (steadier under load)",
           MedianOf(run, [](const FrameFigures& f) { return f.updateCpu; }), "ms", &pairs);
    double soundWorst = 0;
    for (const FrameFigures& f : run.frames) soundWorst = std::max(soundWorst, f.soundAndPad);
    Report("sound_pad_ms", "  sound and pad code (main thread)",
           MedianOf(run, [](const FrameFigures& f) { return f.soundAndPad; }), "ms", &pairs);
    Report("sound_pad_worst_ms", "  slowest frame of it", soundWorst, "ms", &pairs);
    Report("sound_playing", "  sound device open",
           bench->game.sounds && bench->game.sounds->Playing() ? 1 : 0, "", &pairs);
    Report("submit_ms", "draw submission (DrawGame until Present)",
           MedianOf(run, [](const FrameFigures& f) { return f.submit; }), "ms", &pairs);
    Report("frame_ms", "whole frame (glFinish)", whole, "ms", &pairs);
    Report("fps", "frame rate (1000 / whole frame)", 1000.0 / whole, "fps", &pairs);
    Report("main_cpu_ms", "CPU of the game thread",
           MedianOf(run, [](const FrameFigures& f) { return f.mainCpu; }), "ms", &pairs);
    Report("worker_cpu_ms", "CPU of every other thread (rasterizer)",
           MedianOf(run, [](const FrameFigures& f) { return f.workerCpu; }), "ms", &pairs);
    Report("submit_share", "draw submission / whole frame",
           MedianOf(run, [](const FrameFigures& f) { return f.submit; }) / whole, "", &pairs);
    Report("game_draws", "draw calls made by the game (objects left out in full aside)",
           MedianOf(run,
                    [](const FrameFigures& f) {
                      return double(f.counts.draws + f.culled.culledDraws + f.skippedDraws);
                    }),
           "", &pairs);
    Report("constant_uploads", "constant uploads made by the game",
           MedianOf(run, [](const FrameFigures& f) { return double(f.counts.constantUploads); }),
           "", &pairs);
    Report("driver_draws", "draw calls reaching GL",
           MedianOf(run, [](const FrameFigures& f) { return double(f.counts.driverDraws); }), "",
           &pairs);
    Report("culled_draws", "draws culled by the scene",
           MedianOf(run, [](const FrameFigures& f) { return double(f.culled.culledDraws); }), "",
           &pairs);
    Report("skipped_draws", "  of them left out by the game before any call",
           MedianOf(run, [](const FrameFigures& f) { return double(f.skippedDraws); }), "", &pairs);
    Report("skipped_objects", "objects left out in full (their draws not counted above)",
           MedianOf(run, [](const FrameFigures& f) { return double(f.skippedObjects); }), "",
           &pairs);
    Report("triangles", "triangles reaching GL",
           MedianOf(run, [](const FrameFigures& f) { return double(f.counts.triangles); }), "",
           &pairs);
    double worst = 0;
    for (const FrameFigures& f : run.frames) worst = std::max(worst, f.whole);
    Report("worst_frame_ms", "slowest whole frame", worst, "ms", &pairs);
    Report("loop_allocations", "allocations in the frame loop (all frames)",
           double(run.loopAllocations), "", &pairs);
    Report("loop_allocations_per_frame", "  per frame",
           double(run.loopAllocations) / run.countedFrames, "", &pairs);
    Report("emitters_at_end", "particle emitters alive at the end",
           double(resources->emitters.size()), "", &pairs);
  }
  if (options.replayOnly) bench->Drive(10);  // the camera in play above the robot
  // The game's own peak: the frozen scene's recordings and replays below are
  // the benchmark's.
  const double gamePeakMb = PeakResidentMb();
  std::printf("frozen scene (no update), %d frames of each in turn, medians\n", kFrozenFrames);
  const Frozen frozen = bench->FrozenComparison();
  Report("frozen_game_nocull_ms", "game, culling off", frozen.plainMs, "ms", &pairs);
  Report("frozen_game_nocull_submit_ms", "  of which submission", frozen.plainSubmitMs, "ms",
         &pairs);
  Report("frozen_game_cull_ms", "game, culling on", frozen.culledMs, "ms", &pairs);
  Report("frozen_game_cull_submit_ms", "  of which submission", frozen.culledSubmitMs, "ms",
         &pairs);
  Report("frozen_driver_draws", "  draw calls reaching GL", double(frozen.counts.driverDraws), "",
         &pairs);
  Report("frozen_triangles", "  triangles reaching GL", double(frozen.counts.triangles), "",
         &pairs);
  Report("replay_ms", "replay of every draw in plain GL", frozen.replayMs, "ms", &pairs);
  Report("replay_draws", "  draws replayed", double(frozen.replayDraws), "", &pairs);
  Report("replay_triangles", "  triangles replayed", double(frozen.replayTriangles), "", &pairs);
  Report("replay_pixels_differing", "  pixels differing from the game's frame",
         frozen.differingPixels, "", &pairs);
  Report("replay_sky_ground_ms", "replay of the first two draws (sky, ground)", frozen.groundMs,
         "ms", &pairs);
  Report("paired_game_cull_ms", "game, culling on, in turn with the replay below",
         frozen.pairedCulledMs, "ms", &pairs);
  Report("paired_game_cull_submit_ms", "  of which submission", frozen.pairedCulledSubmitMs, "ms",
         &pairs);
  Report("culled_replay_ms", "replay of only what reached GL, in turn with the game",
         frozen.culledReplayMs, "ms", &pairs);
  Report("culled_replay_submit_ms", "  until its swap", frozen.culledReplaySubmitMs, "ms", &pairs);
  Report("culled_replay_draws", "  draws replayed", double(frozen.culledReplayDraws), "", &pairs);
  Report("culled_replay_pixels_differing", "  pixels differing from the game's frame",
         frozen.culledReplayDifferingPixels, "", &pairs);
  Report("overhead_ratio", "game (culling off) / replay", frozen.plainMs / frozen.replayMs, "",
         &pairs);
  Report("ratio_with_culling", "game (culling on) / replay of every draw",
         frozen.culledMs / frozen.replayMs, "", &pairs);
  Report("ratio_culled", "game (culling on) / replay of what reached GL, in turn",
         frozen.pairedCulledMs / frozen.culledReplayMs, "", &pairs);
  Report("ratio_culled_mixed", "  the same from the first loop (after other frames)",
         frozen.culledMs / frozen.mixedCulledReplayMs, "", &pairs);
  Report("startup_ms", "start-up to first presented frame", bench->startupMs, "ms", &pairs);
  Report("newgame_ms", "NewGame", bench->newGameMs, "ms", &pairs);
  Report("game_peak_rss_mb", "peak resident memory before the frozen scene", gamePeakMb, "MB",
         &pairs);
  Report("peak_rss_mb", "peak resident memory", PeakResidentMb(), "MB", &pairs);
  if (hash[0]) {
    std::printf("  %-44s %12s\n", "state hash after the drive", hash);
    pairs += std::string(" state_hash=") + hash;
  }
  std::printf("%s\n", pairs.c_str());
  return 0;
}
