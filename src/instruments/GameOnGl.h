// The whole game on the GL backend in a content folder, assembled as the
// entry point assembles it (view culling in front of the device), for the
// render tests and the benchmarks: the keys the game polls are held by a
// script, Present is timed, and the finished frame can be read back just
// before it is presented.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/DemoGame.h"
#include "platform/GlGpu.h"
#include "platform/SdlOs.h"
#include "scene/ViewCulling.h"

// The game's keys held by a script instead of the keyboard.
class ScriptedOs : public SdlOs {
 public:
  int16_t GetAsyncKeyState(int virtualKey) override;
  std::vector<int> held;
};

class GameOnGl {
 public:
  using Clock = std::chrono::steady_clock;

  // Enters the folder until destruction. shortcuts off: no view culling, no
  // direct mip-0 sampling and no packed terrain masks, every draw as the game
  // makes it.
  GameOnGl(const std::filesystem::path& contentDir, bool shortcuts);
  ~GameOnGl();
  GameOnGl(const GameOnGl&) = delete;
  GameOnGl& operator=(const GameOnGl&) = delete;

  // The game's start-up, then the culling learns the game's meshes.
  bool Start();
  // The GL backend, once the device exists.
  GlGpu* Gl() const;

  // The next presented frame is read back first (RGBA, top row first).
  void ReadBackNextFrame() { readBack = true; }
  const std::vector<uint8_t>& LastFrame() const { return frame; }
  Clock::time_point LastPresent() const { return presented; }
  uint32_t Width() const;
  uint32_t Height() const;

 private:
  class Platform;
  class TimedSwapChain;
  friend class TimedSwapChain;

  std::filesystem::path previousDir;
  bool readBack = false;
  std::vector<uint8_t> frame;
  Clock::time_point presented;

 public:
  // Declared in this order so the game goes before the device and the window.
  ScriptedOs os;
  std::unique_ptr<Platform> gpu;
  CullingGpu culling;
  DemoGame game;
};
