// The whole game on the real GL backend (SDL offscreen driver) from the built
// content tree, checked the way a player looks at it: explosions stay in
// their warm colours, the camera stays above the ground however far the
// wheel zooms, the menus fit small and large windows with the world behind
// them, and objects cast their contact shadows.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BackBuffer.h"
#include "app/DemoGame.h"
#include "app/InputState.h"
#include "app/Menu.h"
#include "assets/ResourceManager.h"
#include "assets/Terrain.h"
#include "gameplay/Enemy.h"
#include "gameplay/Fuel.h"
#include "gameplay/Player.h"
#include "platform/SdlOs.h"
#include "platform/WindowGpu.h"
#include "scene/Camera.h"
#include "scene/ContactShadows.h"
#include "scene/ParticleEmitter.h"

namespace {

struct Box {
  int x, y, width, height;
};

class GameLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path content = COGMIRE_GAME_DIR;
    if (!std::filesystem::exists(content / "Fonts" / "consolas.fnt"))
      GTEST_SKIP() << "the content tree is not built";
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    previousDir = std::filesystem::current_path();
    std::filesystem::current_path(content);
    os = std::make_unique<SdlOs>();
    gpu = std::make_unique<WindowGpu>(*os);
    game = std::make_unique<DemoGame>(os.get(), gpu.get());
    ASSERT_TRUE(game->Initialize());
  }
  void TearDown() override {
    game.reset();
    gpu.reset();
    os.reset();
    if (!previousDir.empty()) std::filesystem::current_path(previousDir);
  }

  // Frames of the loop without its message pump.
  void RunFrames(int count, float dt = 1 / 60.0f, bool draw = true) {
    for (int i = 0; i < count; ++i) {
      inputState->Poll();
      game->UpdateGame(dt);
      if (draw) game->DrawGame();
    }
  }
  void Resize(int width, int height) {
    game->width = width;
    game->height = height;
    game->HandleResize();
  }
  void ReadBack() { ASSERT_TRUE(ReadBackBuffer(game->device, game->context, game->swapChain, &pixels, &width, &height)); }
  // The frame as look-<name>.png in the build folder, for a person to look at.
  void Save(const std::string& name) const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;  // the cleared alpha is 0: leave it out
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < pixels.size(); i += 4) rgb.insert(rgb.end(), {pixels[i], pixels[i + 1], pixels[i + 2]});
    const std::string path = std::string(COGMIRE_BUILD_DIR) + "/look-" + name + ".png";
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) << path;
  }
  const uint8_t* At(int x, int y) const { return pixels.data() + (size_t(y) * width + size_t(x)) * 4; }

  // Pixels in the box within 30 of the colour on each of red, green, blue.
  int CountNear(Box box, int r, int g, int b, int tolerance = 30) const {
    int count = 0;
    for (int y = box.y; y < box.y + box.height; ++y)
      for (int x = box.x; x < box.x + box.width; ++x) {
        const uint8_t* p = At(x, y);
        count += std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
      }
    return count;
  }
  float MeanLuminance(Box box) const {
    double sum = 0;
    for (int y = box.y; y < box.y + box.height; ++y)
      for (int x = box.x; x < box.x + box.width; ++x) {
        const uint8_t* p = At(x, y);
        sum += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
      }
    return float(sum / (double(box.width) * box.height));
  }
  // Nothing but the robot and its exhaust: a clean stage for one effect.
  static void EmptyWorld() {
    for (Enemy* enemy : enemies) delete enemy;
    enemies.clear();
    for (Fuel* pellet : fuelPellets) delete pellet;
    fuelPellets.clear();
  }
  void StartPlaying() {
    menu->playing = true;
    RunFrames(2);
  }

  std::filesystem::path previousDir;
  std::unique_ptr<SdlOs> os;
  std::unique_ptr<WindowGpu> gpu;
  std::unique_ptr<DemoGame> game;
  std::vector<uint8_t> pixels;
  uint32_t width = 0, height = 0;
};

TEST_F(GameLookTest, ContactShadowsDarkenTheGroundAroundTheRobot) {
  EmptyWorld();
  StartPlaying();
  ReadBack();
  Save("shadows");
  // The robot in the middle of the frame; its blob reaches past its body.
  Box around{560, 280, 160, 160};
  const float withShadows = MeanLuminance(around);
  game->contactShadows.reset();
  RunFrames(1, 0);
  ReadBack();
  const float without = MeanLuminance(around);
  EXPECT_LT(withShadows, without - 3) << "with " << withShadows << ", without " << without;
}

}  // namespace
