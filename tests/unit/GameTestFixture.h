// A whole game started against the fake OS and the recording device, and
// helpers that drive frames as the loop does (poll the keys, then update).
// It runs from the built content tree when that exists, else from a folder
// that holds only stand-in shader files (the recording device accepts any
// bytes), where every model, image and font is simply missing.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "ScratchFolder.h"
#include "app/DemoGame.h"
#include "app/InputState.h"
#include "app/Menu.h"
#include "gameplay/Enemy.h"
#include "gameplay/Fuel.h"
#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"
#include "gameplay/WorldPopulation.h"
#include "platform/FakeOs.h"
#include "platform/RecordingGpu.h"
#include "scene/Camera.h"
#include "scene/FrameRenderer.h"

// Virtual-key codes the fake keyboard is driven with.
namespace vk {
constexpr int Enter = 0x0D, Escape = 0x1B, Up = 0x26, Down = 0x28, W = 0x57, F1 = 0x70;
}

inline bool HasBuiltContent() {
  const std::filesystem::path game = COGMIRE_GAME_DIR;
  return std::filesystem::exists(game / "Fonts" / "consolas.fnt") &&
         std::filesystem::exists(game / "VertexShader.cso");
}

// A copy of the built tree without the game binary, in a scratch folder of
// its own (RemoveScratchFolder removes it); empty when there is no built
// content.
inline std::filesystem::path CopyOfBuiltContent(const std::string& name) {
  const std::filesystem::path root = MakeScratchFolder(name);
  if (root.empty() || !HasBuiltContent()) return root;
  std::filesystem::copy(COGMIRE_GAME_DIR, root, std::filesystem::copy_options::recursive);
  std::filesystem::remove(root / "cogmire");
  return root;
}

// One frame with exactly these keys held, updated and drawn as the loop does.
inline void DrawnFrame(FakeOs* os, DemoGame* game, std::set<int> keys) {
  os->heldKeys = std::move(keys);
  inputState->Poll();
  game->UpdateGame(1 / 60.0f);
  game->DrawGame();
}

// The start menu, then a few frames of driving with the world drawn.
inline void PlayAFewFrames(FakeOs* os, DemoGame* game) {
  DrawnFrame(os, game, {vk::Enter});
  DrawnFrame(os, game, {});
  ASSERT_TRUE(menu->playing);
  for (int i = 0; i < 10; ++i) DrawnFrame(os, game, {vk::W});
}

// The whole game on the recording device in the built content tree (the
// build makes it before any test runs).
class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousDir = std::filesystem::current_path();
    ASSERT_TRUE(HasBuiltContent())
        << "no content tree at " << COGMIRE_GAME_DIR << ": build before testing";
    std::filesystem::current_path(COGMIRE_GAME_DIR);
    game = std::make_unique<DemoGame>(&os, &gpu);
    ASSERT_TRUE(game->Initialize());
  }
  void TearDown() override {
    game.reset();
    std::filesystem::current_path(previousDir);
  }

  // One frame with exactly these keys held.
  void Frame(std::initializer_list<int> keys = {}, float dt = 1 / 60.0f) {
    os.heldKeys = keys;
    inputState->Poll();
    game->UpdateGame(dt);
  }
  // A press and a release: one fresh press on the first frame.
  void Tap(int key) {
    Frame({key});
    Frame();
  }
  void StartPlaying() {
    Tap(vk::Enter);
    ASSERT_TRUE(menu->playing);
  }
  // Only the test's own objects meet the robot after this. Before the first
  // frame of play, so that no enemy of the random start-up world has touched it.
  static void EmptyWorld() { DeleteEnemiesAndPellets(); }
  static std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (const MenuButton& entry : menu->entries) labels.push_back(entry.label);
    return labels;
  }
  static Float3 CameraPosition() { return resources->camera->WorldPosition(); }

  FakeOs os;
  RecordingGpu gpu;
  std::unique_ptr<DemoGame> game;
  std::filesystem::path previousDir;
};
