// The newcomer's aids in a whole game on the recording device: the clock,
// the pellet pointer, the hurt edge and the floating fuel numbers, the menu
// that grows with the window and small print that wraps rather than shrink
// out of sight; and classic presentation, which draws what the game alone
// draws.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameTestFixture.h"
#include "RecordedSprites.h"
#include "app/BitmapFont.h"
#include "app/PlayAids.h"
#include "gameplay/BeelineEnemy.h"
#include "gameplay/World.h"
#include "platform/SpriteBatch.h"
#include "scene/ContactShadows.h"

namespace {

TEST(PlayAidsClockTest, ShowsTenthsNeverRoundedUpPastWhatWasSurvived) {
  const struct {
    float seconds;
    const char* text;
  } cases[] = {{0, "0.0"}, {12.34f, "12.3"}, {12.99f, "12.9"}, {-1, "0.0"}, {59.96f, "59.9"}};
  for (const auto& c : cases) EXPECT_EQ(PlayAids::ClockText(c.seconds), c.text) << c.seconds;
}

TEST(PlayAidsPointerTest, SitsOnTheBorderTowardThePoint) {
  const struct {
    Float2 pixel;
    bool behind;
    Float2 at;
  } cases[] = {
      {{3000, 360}, false, {1240, 360}},  // far right
      {{-500, 360}, false, {40, 360}},    // far left
      {{640, -2000}, false, {640, 40}},   // above
      {{640, 100}, true, {640, 680}},     // behind the eye: the bottom edge
  };
  for (const auto& c : cases) {
    float angle = 0;
    const Float2 at = PlayAids::EdgePoint(c.pixel, c.behind, 1280, 720, 40, &angle);
    EXPECT_NEAR(at.x, c.at.x, 0.01f) << c.pixel.x << "," << c.pixel.y;
    EXPECT_NEAR(at.y, c.at.y, 0.01f) << c.pixel.x << "," << c.pixel.y;
    // The arrow points along +x unrotated: the angle aims it at the point.
    EXPECT_NEAR(std::cos(angle) * (c.at.x - 640) + std::sin(angle) * (c.at.y - 360),
                std::hypot(c.at.x - 640, c.at.y - 360), 0.5f);
  }
}

// The whole game with a font whose glyphs read back as their bytes.
class PlayAidsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    if (HasFailure()) return;
    fontDir = MakeScratchFolder("cogmire-aids-font");
    // The real page is 512 pixels wide, so a glyph's u reads back its byte.
    std::ofstream font(fontDir / "readable.fnt");
    font << "page id=0 file=\"consolas_0.png\"\n";
    for (int byte = 32; byte < 127; ++byte)
      font << "char id=" << byte << " x=" << byte
           << " y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=10\n";
    font.close();
    realFont = menuFont;
    menuFont = new BitmapFont((fontDir / "readable.fnt").string());
  }
  void TearDown() override {
    if (realFont) {
      delete menuFont;
      menuFont = realFont;
    }
    GameTest::TearDown();
    RemoveScratchFolder(fontDir);
  }
  // Plays from the start menu into an empty world.
  void PlayInAnEmptyWorld() {
    EmptyWorld();
    StartPlaying();
  }
  // The texts drawn: glyphs on one baseline in one colour, at most two
  // scaled advances apart (the clock is drawn larger than the menu's text).
  std::vector<RecordedLine> DrawnLines() {
    gpu.Clear();
    game->DrawGame();
    std::vector<RecordedLine> lines;
    for (const RecordedSprite& s : RecordedSprites(gpu)) {
      if (s.texture != menuFont->pageTexture) continue;
      const bool sameLine = !lines.empty() && lines.back().y == s.top &&
                            s.left - lines.back().lastX <= 20 &&
                            lines.back().color.w == s.color.w && lines.back().color.x == s.color.x;
      if (!sameLine) lines.push_back({"", s.left, s.top, s.color, s.left});
      lines.back().text += GlyphByte(s);
      lines.back().lastX = s.left;
    }
    return lines;
  }
  static bool HasLine(const std::vector<RecordedLine>& lines, const std::string& text,
                      float* x = nullptr) {
    for (const RecordedLine& line : lines)
      if (line.text == text && line.color.w > 0.9f) {
        if (x) *x = line.x;
        return true;
      }
    return false;
  }

  std::filesystem::path fontDir;
  BitmapFont* realFont = nullptr;
};

TEST_F(PlayAidsTest, TheClockRunsAtTheTopRightAndClassicHidesIt) {
  PlayInAnEmptyWorld();
  for (int i = 0; i < 75; ++i) Frame({}, 0.1f);  // 7.5 s and the two of the start
  const std::string clock = PlayAids::ClockText(secondsSurvived);
  float x = 0;
  ASSERT_TRUE(HasLine(DrawnLines(), clock, &x)) << clock;
  EXPECT_GT(x, 1000) << "at the right, away from the fuel read-out";
  game->UseAids(AidSwitches::Classic());
  EXPECT_FALSE(HasLine(DrawnLines(), clock));
}

TEST_F(PlayAidsTest, APointerLeadsToTheNearestPelletOnlyWhenNoneIsInView) {
  PlayInAnEmptyWorld();
  const Float3 robot = resources->player->WorldPosition();
  CreatePellet(robot.x + 400, robot.z);  // far out of view along +x
  CreatePellet(robot.x - 900, robot.z);  // farther, the other way
  Frame();
  DrawnLines();
  ASSERT_TRUE(game->aids->pointerShown);
  const float towardX = std::cos(game->aids->pointerAngle);
  Float2 pixel;
  PlayAids::Project(*resources->camera, {robot.x + 400, robot.y, robot.z}, 1280, 720, &pixel);
  EXPECT_EQ(towardX > 0, pixel.x > 640) << "it points at the nearer one";

  CreatePellet(robot.x + 2.5f, robot.z);  // in view, beside the robot
  Frame();
  DrawnLines();
  EXPECT_FALSE(game->aids->pointerShown);
}

TEST_F(PlayAidsTest, AContactFloatsTheFuelItGaveOrTookAndAHurtRedsTheEdge) {
  PlayInAnEmptyWorld();
  Player* robot = resources->player;
  const Float3 at = robot->WorldPosition();
  const struct {
    float fuelBefore, change;
    void (PlayAids::*event)(Float3);
    const char* shown;
  } cases[] = {
      {100, 10, &PlayAids::SegmentEaten, "+10"},
      {195, 50, &PlayAids::PelletCollected, "+5"},  // the tank holds only 5 more
      {200, 50, &PlayAids::PelletCollected, "+0"},
      {100, -10, &PlayAids::Hurt, "-10"},
      {4, -10, &PlayAids::Hurt, "-4"},
  };
  for (const auto& c : cases) {
    game->aids->Reset();
    robot->fuel = c.fuelBefore;
    game->aids->BeginFrame(robot->fuel);
    robot->AddFuel(c.change);
    (game->aids.get()->*c.event)(at);
    ASSERT_EQ(game->aids->floaters.size(), 1u);
    EXPECT_EQ(game->aids->floaters[0].text, c.shown);
    EXPECT_EQ(game->aids->floaters[0].gain, c.change > 0);
  }
  robot->fuel = 150;
  ASSERT_GT(game->aids->hurtEdge, 0) << "the last case was a hurt";
  gpu.Clear();
  game->DrawGame();
  bool edge = false;
  for (const RecordedSprite& sprite : RecordedSprites(gpu))
    edge = edge || (sprite.left == 0 && sprite.top == 0 && sprite.right == 1280 &&
                    sprite.bottom == 720 && sprite.color.x == 1 && sprite.color.w > 0.9f);
  EXPECT_TRUE(edge) << "a red edge over the whole picture";
  EXPECT_TRUE(HasLine(DrawnLines(), "-4")) << "the number rises from the robot";

  game->aids->Update(PlayAids::kFloatSeconds);
  EXPECT_EQ(game->aids->hurtEdge, 0);
  EXPECT_TRUE(game->aids->floaters.empty());
}

TEST_F(PlayAidsTest, ClassicPresentationMakesTheCallsOfTheGameWithoutAids) {
  PlayAFewFrames(&os, game.get());
  resources->player->fuel = 150;
  game->aids->Hurt(resources->player->WorldPosition());  // an edge and a number, if drawn
  game->UseAids(AidSwitches::Classic());
  gpu.Clear();
  game->DrawGame();
  const std::vector<GpuCall> classic = gpu.calls;
  game->aids.reset();
  gpu.Clear();
  game->DrawGame();
  ASSERT_EQ(classic.size(), gpu.calls.size());
  for (size_t i = 0; i < classic.size(); ++i) {
    EXPECT_EQ(classic[i].name, gpu.calls[i].name) << i;
    EXPECT_EQ(classic[i].values, gpu.calls[i].values) << i << " " << classic[i].name;
    EXPECT_EQ(classic[i].bytes, gpu.calls[i].bytes) << i << " " << classic[i].name;
  }
}

// The real font, the start menu at three window sizes.
class MenuSizeTest : public GameTest {
 protected:
  void Resize(int32_t width, int32_t height) {
    game->width = width;
    game->height = height;
    game->HandleResize();
  }
  // The dark panel: the first sprite of the plain texture.
  RecordedSprite Panel() {
    gpu.Clear();
    game->DrawGame();
    for (const RecordedSprite& sprite : RecordedSprites(gpu))
      if (sprite.texture == menu->plain) return sprite;
    ADD_FAILURE() << "no panel drawn";
    return {};
  }
};

TEST_F(MenuSizeTest, ThePanelGrowsAboveTheDesignSizeAndNotBelowIt) {
  const RecordedSprite design = Panel();
  Resize(1920, 1080);
  const RecordedSprite large = Panel();
  EXPECT_FLOAT_EQ(large.right - large.left, 1.5f * (design.right - design.left));
  EXPECT_FLOAT_EQ(large.bottom - large.top, 1.5f * (design.bottom - design.top));
  Resize(1920, 720);  // the shorter side decides
  EXPECT_FLOAT_EQ(Panel().bottom - Panel().top, design.bottom - design.top);
  Resize(800, 600);
  EXPECT_EQ(menu->Zoom(), 1.0f);
}

TEST_F(MenuSizeTest, AtSmallSizesTheKeyHelpWrapsInsteadOfShrinkingOutOfSight) {
  Resize(640, 480);
  const std::vector<Menu::NoteLine> lines = menu->LaidOutNotes();
  ASSERT_GE(lines.size(), 2u) << "the key help takes two lines or more";
  std::string joined;
  for (const Menu::NoteLine& line : lines) {
    EXPECT_GE(menuFont->MeasureString(line.text).y * line.scale * menu->Zoom(),
              Menu::kSmallestNotePixels)
        << line.text;
    EXPECT_LE(50 + menuFont->Advance(line.text) * line.scale, 640) << line.text;
    joined += line.text + " ";
  }
  EXPECT_NE(joined.find("drive"), std::string::npos);
  EXPECT_NE(joined.find("screenshot"), std::string::npos);
}

}  // namespace

namespace {

TEST(GroundMarkTest, ATieGoesToTheRobot) {
  EXPECT_TRUE(RobotEats(1.0f, 1.0f));
  EXPECT_TRUE(RobotEats(1.0f, 0.99f));
  EXPECT_FALSE(RobotEats(1.0f, 1.01f));
}

// Two beeline enemies that stand still beside the robot: one smaller, one
// larger. Their marks follow the robot's size from frame to frame.
class GroundMarksTest : public GameTest {
 protected:
  void Place() {
    EmptyWorld();
    StartPlaying();
    const Float3 at = resources->player->WorldPosition();
    for (const float scale : {0.3f, 3.0f}) {
      enemies.push_back(new BeelineEnemy({at.x + 5 * scale, at.y, at.z + 3}, {0, 0, 0},
                                         {scale, scale, scale}, resources->meshes["beelineEnemy"],
                                         resources->materials["beelineEnemyMat"], 0.0f));
      enemies.back()->enemyList = &enemies;
    }
    Frame();
  }
  // The marks drawn this frame, in the order their enemies were added.
  std::vector<GroundMark> Marks() {
    game->DrawGame();
    const ContactShadows& shadows = *resources->contactShadows;
    std::vector<GroundMark> marks;
    for (uint32_t quad = 0; quad < shadows.Count(); ++quad) {
      const GroundMark mark = shadows.MarkOf(quad);
      if (mark == GroundMark::None) continue;
      marks.push_back(mark);
      const Float4 colour = shadows.ColourOf(quad);
      const Float3 expected =
          mark == GroundMark::Edible ? shadows.markColours.edible : shadows.markColours.dangerous;
      EXPECT_EQ(colour.x, expected.x);
      EXPECT_EQ(colour.z, expected.z);
    }
    return marks;
  }
};

TEST_F(GroundMarksTest, EdibleAndDangerousChangeTheMomentTheRobotGrowsPastThem) {
  Place();
  ASSERT_LT(enemies[0]->radius, resources->player->radius);
  ASSERT_GT(enemies[1]->radius, resources->player->radius);
  EXPECT_EQ(Marks(), (std::vector<GroundMark>{GroundMark::Edible, GroundMark::Dangerous}));
  const float grown = 1.0001f * enemies[1]->radius / resources->player->radius;
  const Float3 scale = resources->player->scale;
  resources->player->SetScale(scale.x * grown, scale.y * grown, scale.z * grown);
  EXPECT_EQ(Marks(), (std::vector<GroundMark>{GroundMark::Edible, GroundMark::Edible}));
  game->UseAids(AidSwitches::Classic());
  EXPECT_TRUE(Marks().empty());
}

}  // namespace
