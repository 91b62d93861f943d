// A small world for gameplay tests: the recording device, a resource manager
// with meshes of known radius under the asset names, a camera, and an input
// state polled from a FakeOs.
#pragma once

#include <initializer_list>
#include <string>

#include "app/DemoGame.h"
#include "app/InputState.h"
#include "assets/Mesh.h"
#include "gameplay/Enemy.h"
#include "gameplay/Fuel.h"
#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"
#include "platform/FakeOs.h"
#include "platform/RecordingGpu.h"
#include "scene/Camera.h"
#include "scene/ParticleEmitter.h"

// Windows virtual-key codes the game polls.
namespace Vk {
constexpr int A = 0x41, D = 0x44, S = 0x53, W = 0x57, Space = 0x20, F5 = 0x74;
constexpr int Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
}  // namespace Vk

class GameplayTestWorld {
 public:
  GameplayTestWorld() {
    uint32_t featureLevel = 0;
    gpu.CreateDevice(&device, &context, &featureLevel);
    manager = new ResourceManager(device, context, &os);
    resources = manager;
    camera = new Camera();
    manager->camera = camera;
    input = new InputState(&os);
    inputState = input;
    for (const char* name : {"cogmire", "wheel", "plane", "spinEnemy", "beelineEnemy", "claw",
                             "saw", "snakeHead", "snakeBody", "snakeTail", "fuelPellet"}) {
      AddMesh(name, 1.0f);
    }
  }

  ~GameplayTestWorld() {
    for (Enemy* enemy : enemies) delete enemy;
    enemies.clear();
    for (Fuel* pellet : fuelPellets) delete pellet;
    fuelPellets.clear();
    // A DemoGame's teardown may already have deleted both globals.
    delete resources;  // the robot first, then the emitters
    resources = nullptr;
    delete camera;
    delete inputState;
    inputState = nullptr;
    SafeRelease(context);
    SafeRelease(device);
  }

  // An empty mesh registered under name whose bounding radius is radius.
  Mesh* AddMesh(const std::string& name, float radius) {
    Mesh* mesh = new Mesh(false, {1, 1, 1}, "Models\\missing-" + name + ".ply");
    mesh->radius = radius;
    manager->meshes[name] = mesh;
    return mesh;
  }

  // Holds exactly these keys and polls, as one frame's input.
  void Hold(std::initializer_list<int> virtualKeys) {
    os.heldKeys = virtualKeys;
    input->Poll();
  }

  // A robot at position, made the manager's player.
  Player* MakeRobot(Float3 position = {0, 0, 0}, float scale = 1.0f) {
    manager->player = new Player(position, {0, 0, 0}, {scale, scale, scale},
                                 manager->meshes["cogmire"], manager->materials["cogmireMat"]);
    return manager->player;
  }

  // Explosions are the only emitters other than the exhaust.
  size_t ExplosionCount() const {
    size_t count = 0;
    for (const ParticleEmitter* emitter : manager->emitters) count += emitter->lifetime == 2.0f;
    return count;
  }

  RecordingGpu gpu;
  GpuDevice* device = nullptr;
  GpuContext* context = nullptr;
  FakeOs os;
  ResourceManager* manager = nullptr;
  Camera* camera = nullptr;
  InputState* input = nullptr;
};
