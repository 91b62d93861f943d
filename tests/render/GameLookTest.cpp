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
#include <memory>
#include <string>
#include <vector>

#include "app/BitmapFont.h"
#include "app/DemoGame.h"
#include "app/InputState.h"
#include "app/Menu.h"
#include "gameplay/Enemy.h"
#include "gameplay/Fuel.h"
#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"
#include "instruments/BackBuffer.h"
#include "instruments/GameOnGl.h"
#include "scene/Camera.h"
#include "scene/ContactShadows.h"
#include "scene/ParticleEmitter.h"
#include "scene/Terrain.h"

namespace {

struct Box {
  int x, y, width, height;
};

class GameLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    run = std::make_unique<GameOnGl>(COGMIRE_GAME_DIR, true);
    game = &run->game;
    game->width = startWidth;
    game->height = startHeight;
    ASSERT_TRUE(run->Start());
  }
  void TearDown() override { run.reset(); }
  // A fresh game in a window of this size from the start.
  void Restart(int width, int height) {
    TearDown();
    startWidth = width;
    startHeight = height;
    SetUp();
  }

  // Frames of the loop without its message pump.
  void RunFrames(int count, float dt = 1 / 60.0f, bool draw = true) {
    for (int i = 0; i < count; ++i) {
      inputState->Poll();
      game->UpdateGame(dt);
      if (draw) game->DrawGame();
    }
  }
  void ReadBack() {
    ASSERT_TRUE(
        ReadBackBuffer(game->device, game->context, game->swapChain, &pixels, &width, &height));
  }
  // The frame as look-<name>.png in the build folder, for a person to look at.
  void Save(const std::string& name) const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;  // the cleared alpha is 0: leave it out
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < pixels.size(); i += 4)
      rgb.insert(rgb.end(), {pixels[i], pixels[i + 1], pixels[i + 2]});
    const std::string path = std::string(COGMIRE_BUILD_DIR) + "/look-" + name + ".png";
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) << path;
  }
  const uint8_t* At(int x, int y) const {
    return pixels.data() + (size_t(y) * width + size_t(x)) * 4;
  }

  // Pixels in the box within 30 of the colour on each of red, green, blue.
  int CountNear(Box box, int r, int g, int b, int tolerance = 30) const {
    int count = 0;
    for (int y = box.y; y < box.y + box.height; ++y)
      for (int x = box.x; x < box.x + box.width; ++x) {
        const uint8_t* p = At(x, y);
        count += std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
                 std::abs(p[2] - b) <= tolerance;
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
  // Frames with an explosion beside the robot at this frame time, judged by
  // the colours of the pixels it changes.
  void ExpectWarmExplosion(float dt);
  void StartPlaying() {
    menu->playing = true;
    RunFrames(2);
  }

  std::unique_ptr<GameOnGl> run;
  DemoGame* game = nullptr;
  std::vector<uint8_t> pixels;
  uint32_t width = 0, height = 0;
  int startWidth = 1280, startHeight = 720;
};

TEST_F(GameLookTest, ContactShadowsDarkenTheGroundAroundTheRobot) {
  EmptyWorld();
  StartPlaying();
  ReadBack();
  Save("shadows");
  // The robot in the middle of the frame; its blob reaches past its body.
  Box around{560, 280, 160, 160};
  const float withShadows = MeanLuminance(around);
  delete resources->contactShadows;
  resources->contactShadows = nullptr;
  RunFrames(1, 0);
  ReadBack();
  const float without = MeanLuminance(around);
  EXPECT_LT(withShadows, without - 3) << "with " << withShadows << ", without " << without;
}

// At 10 fps the old colour walk overshot its keys into blues and purples;
// every pixel an explosion touches must stay yellow, white, red or dark.
TEST_F(GameLookTest, AnExplosionAtLowFrameRatesStaysInItsWarmColours) {
  EmptyWorld();
  StartPlaying();
  for (float dt : {0.1f, 0.05f, 0.033f}) {
    SCOPED_TRACE(dt);
    ExpectWarmExplosion(dt);
  }
}

void GameLookTest::ExpectWarmExplosion(float dt) {
  RunFrames(1, dt);
  ReadBack();
  const std::vector<uint8_t> before = pixels;
  Player* robot = resources->player;
  const Float3 at = robot->WorldPosition() + Float3{0, 1.0f, -2.0f};
  resources->emitters.push_back(new ParticleEmitter(
      resources->meshes["plane"], resources->materials["smokeMat"], at, Explosion));
  int touched = 0, cold = 0;
  for (float time = 0; time < 2.5f; time += dt) {
    RunFrames(1, dt);
    ReadBack();
    if (dt == 0.1f && time > 0.35f && time < 0.45f) Save("explosion");
    for (int y = 200; y < 520; ++y)
      for (int x = 440; x < 840; ++x) {
        const uint8_t* p = At(x, y);
        const uint8_t* q = before.data() + (p - pixels.data());
        if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) < 24) continue;
        const int r = p[0], g = p[1], b = p[2];
        // Over brown ground a warm puff stays red-leaning; a cold tint turns blue or green.
        if (b > std::min(r, g) + 25 || g > r + 25) ++cold;
        ++touched;
      }
  }
  EXPECT_GT(touched, 0);
  EXPECT_EQ(cold, 0) << "pixels of a cold colour in the explosion's frames";
}

TEST_F(GameLookTest, ThirtyWheelNotchesKeepTheCameraAboveTheGround) {
  StartPlaying();
  for (bool orbit : {false, true}) {
    if (orbit) resources->camera->ToggleMode();
    for (int notch = 0; notch < 30; ++notch) {
      inputState->AddWheelDelta(120);
      RunFrames(3, 0.1f, false);
    }
    RunFrames(20, 0.1f);
    const Float3 eye = resources->camera->WorldPosition();
    const float ground = resources->terrain->QuerySurface(eye.x, eye.y, eye.z).position.y;
    EXPECT_GT(eye.y, ground + 0.4f) << (orbit ? "orbit" : "follow");
    EXPECT_GT(Distance(eye, resources->player->WorldPosition()), resources->player->radius * 2)
        << "the eye stays out of the robot";
    ReadBack();
    Save(orbit ? "zoomed-orbit" : "zoomed-follow");
    // The robot fills the middle of the view: no sky seen from below the ground.
    EXPECT_LT(CountNear({600, 320, 80, 80}, 102, 153, 191, 12), 100);
  }
}

// The share of a box's pixels of the clear colour: where nothing was drawn.
TEST_F(GameLookTest, TheStartMenuStandsOverTheWorld) {
  RunFrames(3);
  ReadBack();
  Save("start-menu");
  const Box open{500, 60, 700, 330};
  EXPECT_LT(CountNear(open, 102, 153, 191, 6), open.width * open.height / 100);
}

float Linear(int channel) {
  const float c = channel / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float RelativeLuminance(const uint8_t* p) {
  return 0.2126f * Linear(p[0]) + 0.7152f * Linear(p[1]) + 0.0722f * Linear(p[2]);
}

TEST_F(GameLookTest, TheTaglineReadsAgainstWhatIsBehindIt) {
  RunFrames(3);
  ReadBack();
  // The tagline's band: its brightest pixels are the text, its median the ground behind.
  std::vector<float> luminance;
  for (int y = 655; y < 695; ++y)
    for (int x = 400; x < 1200; ++x) luminance.push_back(RelativeLuminance(At(x, y)));
  std::sort(luminance.begin(), luminance.end());
  const float text = luminance[luminance.size() * 995 / 1000];
  const float behind = luminance[luminance.size() / 2];
  EXPECT_GE((text + 0.05f) / (behind + 0.05f), 4.5f) << "text " << text << ", behind " << behind;
}

// The whole name inside the window at any size, and the game-over text inside its panel.
TEST_F(GameLookTest, MenusFitSmallAndLargeWindows) {
  const struct { int width, height; } sizes[] = {{800, 600}, {1920, 1080}};
  for (const auto& size : sizes) {
    Restart(size.width, size.height);
    menu->title = "Game Over! You lasted 40.9264 seconds!";
    RunFrames(2);
    ReadBack();
    ASSERT_EQ(width, uint32_t(size.width));
    Save("game-over-" + std::to_string(size.width));
    // The name's gold, wherever the fitted art puts it, stays clear of the edges.
    int left = size.width, right = -1, gold = 0;
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) {
        const uint8_t* p = At(x, y);
        if (std::abs(p[0] - 255) <= 12 && std::abs(p[1] - 184) <= 16 && std::abs(p[2] - 51) <= 20) {
          left = std::min(left, x);
          right = std::max(right, x);
          ++gold;
        }
      }
    EXPECT_GT(gold, size.width * size.height / 200) << size.width;
    EXPECT_GT(left, 8) << size.width;
    EXPECT_LT(right, size.width - 8) << size.width;
    // The panel's top rule runs on past the end of the title, both grown
    // with the window above 1280 x 720.
    const float zoom = menu->Zoom();
    const int titleEnd = int(std::ceil(zoom * (50 + menuFont->MeasureString(menu->title).x)));
    EXPECT_GT(CountNear({titleEnd + 5, int(30 * zoom), 20, 4}, 242, 153, 38, 40), 40)
        << size.width << " title end " << titleEnd;
  }
}

}  // namespace
