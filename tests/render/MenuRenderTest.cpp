// The whole game started on the real GL backend (SDL offscreen driver) from
// the built content tree: the first frames after start-up, read back, show
// the start menu's title in beige at (50, 50) and the selected "New Game" in
// pink at (100, 100), with the unselected "Quit" in white below.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/DemoGame.h"
#include "app/InputState.h"
#include "instruments/BackBuffer.h"
#include "instruments/GameOnGl.h"
#include "platform/SdlOs.h"

namespace {

struct Box {
  int x, y, width, height;
};

class MenuRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    run = std::make_unique<GameOnGl>(COGMIRE_GAME_DIR, true);
    game = &run->game;
    ASSERT_TRUE(run->Start());
  }
  void TearDown() override { run.reset(); }

  // A few frames of the loop without its message pump.
  void RunFrames(int count) {
    for (int i = 0; i < count; ++i) {
      inputState->Poll();
      game->UpdateGame(1 / 60.0f);
      game->DrawGame();
    }
  }

  void ReadBack() {
    ASSERT_TRUE(ReadBackBuffer(game->device, game->context, game->swapChain, &pixels, &width));
  }

  // Pixels in the box within 6 of the colour on each of red, green, blue.
  int CountNear(Box box, int r, int g, int b) const {
    int count = 0;
    for (int y = box.y; y < box.y + box.height; ++y) {
      for (int x = box.x; x < box.x + box.width; ++x) {
        const uint8_t* p = pixels.data() + (size_t(y) * width + size_t(x)) * 4;
        count += std::abs(p[0] - r) <= 6 && std::abs(p[1] - g) <= 6 && std::abs(p[2] - b) <= 6;
      }
    }
    return count;
  }

  std::unique_ptr<GameOnGl> run;
  DemoGame* game = nullptr;
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
};

TEST_F(MenuRenderTest, TheStartMenuShowsItsTitleAndSelectedEntryInTheirColours) {
  RunFrames(3);
  ReadBack();
  ASSERT_EQ(width, 1280u);
  const Box title{50, 50, 120, 40}, newGame{100, 100, 200, 40}, marker{50, 100, 40, 40},
      quit{100, 150, 200, 40};
  EXPECT_GT(CountNear(title, 245, 245, 220), 30);
  EXPECT_GT(CountNear(newGame, 255, 192, 203), 30);
  EXPECT_GT(CountNear(marker, 255, 192, 203), 5);
  EXPECT_GT(CountNear(quit, 255, 255, 255), 30);
  // Each colour only where its text is.
  EXPECT_EQ(CountNear(quit, 255, 192, 203), 0);
  EXPECT_EQ(CountNear(title, 255, 192, 203), 0);
}

}  // namespace
