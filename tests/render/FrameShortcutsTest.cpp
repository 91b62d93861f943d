// The shortcuts of drawing (the scene's culling of draws and ground runs
// outside the view, the game's skipping of the draws it would cull, the GL backend's direct
// sampling of mip 0, the terrain's masks packed into one texture) must leave every pixel of the
// real game's frame as it is: the same scripted drive is rendered with and without them and the
// read-back frames are compared exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/InputState.h"
#include "app/Menu.h"
#include "gameplay/ResourceManager.h"
#include "instruments/GameOnGl.h"
#include "scene/Terrain.h"

namespace {

struct Drive {
  std::vector<std::vector<uint8_t>> frames;
  // Summed over the read-back frames.
  uint64_t gameDraws = 0, culledDraws = 0, skippedDraws = 0, skippedObjects = 0, triangles = 0;
  // Draws of objects skipped in full that were made after all.
  uint64_t wholeSkipFaults = 0;
  bool packedMasks = false, detailInFirstLayer = false;
};

// The robot drives ahead, then turns; frames are read back along the way
// (the first one near the spawn point, once the camera has a view).
// detailInFirstLayer off: the detail map at its own slot, as the plain draw has it.
// checkWholeSkips: an object skipped in full makes its draws at once, so they
// are counted and any that is not skipped shows.
Drive RenderDrive(bool shortcuts, bool detailInFirstLayer = false, bool checkWholeSkips = false) {
  Drive drive;
  GameOnGl run(COGMIRE_GAME_DIR, shortcuts);
  EXPECT_TRUE(run.Start());
  resources->drawCulling.checksWholeSkips = checkWholeSkips;
  Terrain* terrain = resources->terrain;
  terrain->drawDetailInFirstLayer = detailInFirstLayer;
  resources->randomEngine.seed(7);
  std::srand(7);
  run.game.NewGame();
  menu->playing = true;
  drive.packedMasks = terrain->drawPacked && terrain->packedPixelShader;
  drive.detailInFirstLayer =
      drive.packedMasks && detailInFirstLayer && terrain->detailedPixelShader;
  const int readAt[] = {2, 25, 45, 60};
  for (int frame = 0; frame <= 60; ++frame) {
    run.os.held = frame < 30 ? std::vector<int>{'W'} : std::vector<int>{'W', 'A'};
    inputState->Poll();
    run.game.UpdateGame(1.0f / 60);
    const bool read = std::find(std::begin(readAt), std::end(readAt), frame) != std::end(readAt);
    run.Gl()->TakeCounts();
    run.culling.TakeCounts();
    DrawCulling& drawCulling = resources->drawCulling;
    drawCulling.TakeSkippedDraws();
    drawCulling.TakeSkippedObjects();
    drive.wholeSkipFaults += drawCulling.TakeWholeSkipFaults();
    if (read) run.ReadBackNextFrame();
    run.game.DrawGame();
    const GlFrameCounts counts = run.Gl()->TakeCounts();
    const CullingCounts culled = run.culling.TakeCounts();
    const uint64_t skipped = drawCulling.TakeSkippedDraws();
    drive.wholeSkipFaults += drawCulling.TakeWholeSkipFaults();
    const uint64_t skippedObjects = drawCulling.TakeSkippedObjects();
    if (!read) continue;
    EXPECT_FALSE(run.LastFrame().empty()) << "frame " << frame;
    drive.frames.push_back(run.LastFrame());
    drive.culledDraws += culled.culledDraws;
    drive.skippedDraws += skipped;
    drive.skippedObjects += skippedObjects;
    drive.triangles += counts.triangles;
    drive.gameDraws += counts.draws + culled.culledDraws + skipped;
  }
  return drive;
}

TEST(FrameShortcutsTest, GameFramesAreUnchangedByCullingAndDirectSampling) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const Drive plain = RenderDrive(false);
  const Drive fast = RenderDrive(true);
  // The same frames with every object skipped in full drawn at once: its
  // draws are counted, and each of them must be one the view test skips.
  const Drive checked = RenderDrive(true, false, true);

  // The shortcuts did something, or the comparison proves nothing.
  EXPECT_EQ(plain.culledDraws + plain.skippedDraws + plain.skippedObjects, 0u);
  EXPECT_FALSE(plain.packedMasks);
  EXPECT_TRUE(fast.packedMasks);
  EXPECT_GT(fast.skippedObjects, 0u);
  EXPECT_EQ(checked.skippedObjects, fast.skippedObjects);
  EXPECT_EQ(checked.wholeSkipFaults, 0u);
  EXPECT_EQ(checked.gameDraws, plain.gameDraws);
  EXPECT_GT(checked.skippedDraws, checked.gameDraws / 4);
  EXPECT_LT(fast.triangles * 2, plain.triangles);

  ASSERT_EQ(plain.frames.size(), 4u);
  ASSERT_EQ(fast.frames.size(), plain.frames.size());
  ASSERT_EQ(checked.frames.size(), plain.frames.size());
  for (size_t i = 0; i < plain.frames.size(); ++i) {
    ASSERT_EQ(plain.frames[i].size(), fast.frames[i].size());
    ASSERT_EQ(plain.frames[i].size(), checked.frames[i].size());
    size_t differing = 0;
    for (size_t p = 0; p < plain.frames[i].size(); p += 4) {
      differing += !std::equal(&plain.frames[i][p], &plain.frames[i][p] + 4, &fast.frames[i][p]);
      differing += !std::equal(&plain.frames[i][p], &plain.frames[i][p] + 4, &checked.frames[i][p]);
    }
    EXPECT_EQ(differing, 0u) << "frame " << i;
    // A frame of the world, not an empty one: many pixels differ from the first.
    size_t unlikeFirst = 0;
    for (size_t p = 0; p < fast.frames[i].size(); p += 4)
      unlikeFirst += !std::equal(&fast.frames[i][p], &fast.frames[i][p] + 4, &fast.frames[i][0]);
    EXPECT_GT(unlikeFirst, fast.frames[i].size() / 8) << "frame " << i;
  }
}

// The detail map in the first layer's alpha, that layer's texture grown
// three times: the ground's filtered surface is the same but for rounding
// the grown texels to 8 bits, so a few pixels move by one step at most.
TEST(FrameShortcutsTest, DetailInTheFirstLayerMovesFewPixelsByOneStep) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const Drive apart = RenderDrive(true);
  const Drive together = RenderDrive(true, true);
  EXPECT_FALSE(apart.detailInFirstLayer);
  EXPECT_TRUE(together.detailInFirstLayer);

  ASSERT_EQ(together.frames.size(), apart.frames.size());
  for (size_t i = 0; i < apart.frames.size(); ++i) {
    ASSERT_EQ(apart.frames[i].size(), together.frames[i].size());
    size_t differing = 0;
    int largest = 0;
    for (size_t p = 0; p < apart.frames[i].size(); p += 4) {
      int step = 0;
      for (size_t c = 0; c < 3; ++c)
        step = std::max(step, std::abs(int(apart.frames[i][p + c]) - together.frames[i][p + c]));
      differing += step > 0;
      largest = std::max(largest, step);
    }
    EXPECT_LE(largest, 1) << "frame " << i;
    EXPECT_LT(differing, apart.frames[i].size() / 4 / 20) << "frame " << i;
  }
}

}  // namespace
