// Menu navigation and activation from the fresh-press keys, the wrap-around
// of the selection, and the overlay it draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "RecordedSprites.h"
#include "ScratchFolder.h"
#include "app/BitmapFont.h"
#include "app/DemoGame.h"
#include "app/InputState.h"
#include "app/Menu.h"
#include "gameplay/ResourceManager.h"
#include "platform/FakeOs.h"
#include "platform/RecordingGpu.h"
#include "platform/SpriteBatch.h"

namespace {

namespace vk {
// Windows virtual-key codes; those of the letters equal their ASCII capitals.
constexpr int Enter = 0x0D, Up = 0x26, Down = 0x28, S = 0x53, W = 0x57;
}

const std::filesystem::path kSamples = COGMIRE_SAMPLES_DIR;

// A working folder with a readable font (the glyph of byte b starts at x = b)
// and, unless left out, the menu background (a 32 x 32 picture).
std::filesystem::path MenuContent(const std::filesystem::path& dir, bool withBackground) {
  // Existing folders are accepted here, but copy_file throws when its target exists, so one folder
  // can be filled just once. Start therefore uses a different folder name for each variant.
  std::filesystem::create_directories(dir / "Fonts");
  std::filesystem::create_directories(dir / "Textures");
  std::filesystem::copy_file(kSamples / "fnt" / "pixantiqua.png", dir / "Fonts" / "page.png");
  if (withBackground)
    std::filesystem::copy_file(kSamples / "images" / "basn6a08.png",
                               dir / "Textures" / "cogmire-menu-bg.png");
  // The stream is closed when the function returns, which puts the whole font on disk before
  // BitmapFont opens it.
  std::ofstream font(dir / "Fonts" / "consolas.fnt");
  font << "page id=0 file=\"page.png\"\n";
  for (int byte = 32; byte < 127; ++byte)
    font << "char id=" << byte << " x=" << byte
         << " y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=10\n";
  return dir;
}

// Runs a real Menu with three entries on fake keys and a recording device. Tests press keys
// through Frame and read the drawn result through DrawOverlay.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(true); }
  void Start(bool withBackground) {
    previousDir = std::filesystem::current_path();
    // Must come before the font and the menu are built: the font is opened by a relative path,
    // which is looked up from the working directory.
    std::filesystem::current_path(
        MenuContent(scratch / (withBackground ? "with-background" : "without"), withBackground));
    manager = std::make_unique<ResourceManager>(gpu.Device(), gpu.Context(), &os);
    manager->spriteBatch = new SpriteBatch(gpu.Context());
    const Viewport viewport{0, 0, 1280, 720, 0, 1};
    gpu.Context()->RSSetViewports(1, &viewport);
    menuFont = new BitmapFont("Fonts\\consolas.fnt");
    inputState = new InputState(&os);
    // The actions read menu when they run, not when they are made; at this point it is not
    // assigned yet. The captured label points to a string literal, so it outlives the loop.
    std::vector<MenuButton> entries;
    for (const char* label : {"Resume", "New Game", "Quit"})
      entries.push_back({[this, label] { activated.push_back({label, menu->playing}); }, label});
    menu = std::make_unique<Menu>(entries, "Pause");
  }
  // Also called in the middle of a test to start again without a background, so it must leave the
  // fixture ready for another Start. The menu goes first, while the font, the input and the
  // manager still exist.
  void TearDown() override {
    menu.reset();
    delete inputState;
    inputState = nullptr;
    delete menuFont;
    menuFont = nullptr;
    manager.reset();
    std::filesystem::current_path(previousDir);
  }
  std::vector<RecordedSprite> DrawOverlay() {
    // Drops the calls recorded so far, so the result holds the sprites of this one overlay.
    gpu.Clear();
    resources->spriteBatch->Begin(nullptr, nullptr, nullptr, nullptr);
    menu->DrawOverlay();
    resources->spriteBatch->End();
    return RecordedSprites(gpu);
  }
  // One frame with exactly these keys held.
  void Frame(std::set<int> keys) {
    os.heldKeys = std::move(keys);
    // Poll has to follow the change of keys and precede Update, since the menu reads the key state
    // that Poll worked out.
    inputState->Poll();
    menu->Update(1 / 60.0f);
  }

  // os and gpu are declared before manager because it is given pointers to them, and members are
  // destroyed in reverse order.
  FakeOs os;
  RecordingGpu gpu;
  const ScratchFolder scratch{"cogmire-menu"};
  std::filesystem::path previousDir;
  std::unique_ptr<ResourceManager> manager;
  std::unique_ptr<Menu> menu;
  // Label of each action run, with the playing flag it saw.
  std::vector<std::pair<std::string, bool>> activated;
};

TEST_F(MenuTest, StartsWithTheFirstEntrySelectedAndHidden) {
  EXPECT_EQ(menu->title, "Pause");
  EXPECT_EQ(menu->selected, 0);
  EXPECT_FALSE(menu->playing);
  EXPECT_EQ(menu->mesh, nullptr);
  EXPECT_EQ(menu->material, nullptr);
  EXPECT_EQ(menu->scale, (Float3{0, 0, 0}));
}

TEST_F(MenuTest, OneFreshKeyPerFrameMovesOrActivatesWithWrapAround) {
  // Up from 0 wraps to 2 and Down from 2 wraps to 0. With several keys at once W wins over S, and
  // a move wins over Enter, so no action runs in that frame.
  const struct {
    int start;
    std::set<int> keys;
    int selected;
    const char* activates;  // null: nothing runs
  } cases[] = {
      {0, {vk::Up}, 2, nullptr},
      {2, {vk::Down}, 0, nullptr},
      {1, {vk::W}, 0, nullptr},
      {1, {vk::S}, 2, nullptr},
      {1, {vk::W, vk::S}, 0, nullptr},
      {0, {vk::Up, vk::Enter}, 2, nullptr},
      {2, {vk::Down, vk::Enter}, 0, nullptr},
      {1, {vk::Enter}, 1, "New Game"},
      {1, {}, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << ", expect " << c.selected);
    // Releases the keys of the previous case; without this frame the next press would not count as
    // fresh.
    Frame({});
    menu->selected = c.start;
    menu->playing = false;
    activated.clear();
    Frame(c.keys);
    EXPECT_EQ(menu->selected, c.selected);
    EXPECT_EQ(menu->playing, c.activates != nullptr);
    if (c.activates) {
      // The action already sees the menu closed.
      EXPECT_EQ(activated, (std::vector<std::pair<std::string, bool>>{{c.activates, true}}));
    } else {
      EXPECT_TRUE(activated.empty());
    }
  }
}

TEST_F(MenuTest, HoldingAKeyMovesOnceUntilEveryKeyIsReleased) {
  // Four frames of holding move the selection from 0 to 1 and no further. Enter added while Down
  // is still held does nothing either; after a frame without keys, Down moves on to 2.
  for (int i = 0; i < 4; ++i) Frame({vk::Down});
  EXPECT_EQ(menu->selected, 1);
  Frame({vk::Down, vk::Enter});
  EXPECT_TRUE(activated.empty());
  Frame({});
  Frame({vk::Down});
  EXPECT_EQ(menu->selected, 2);
}

TEST_F(MenuTest, AnOutOfRangeSelectionWrapsIntoTheList) {
  // With three entries 7 gives its remainder, 1. A negative value goes to the last entry instead:
  // -5 gives 2, where stepping up by threes would give 1. No key is needed for the correction.
  menu->selected = 7;
  Frame({});
  EXPECT_EQ(menu->selected, 1);
  menu->selected = -5;
  Frame({});
  EXPECT_EQ(menu->selected, 2);
}

TEST_F(MenuTest, AnEmptyEntryListIgnoresTheKeys) {
  // A wrap that takes the remainder by the number of entries would divide by zero here. The empty
  // frame between the two presses makes Down a fresh press as well.
  menu->entries.clear();
  Frame({vk::Enter});
  Frame({});
  Frame({vk::Down});
  EXPECT_EQ(menu->selected, 0);
  EXPECT_FALSE(menu->playing);
}

constexpr Float4 kBeige{245 / 255.0f, 245 / 255.0f, 220 / 255.0f, 1};
constexpr Float4 kPink{1, 192 / 255.0f, 203 / 255.0f, 1};
constexpr Float4 kWhite{1, 1, 1, 1};

// Compares floats exactly, so the colours above are written as the same divisions by 255. Vectors
// are used for the colour so that a mismatch prints its four numbers.
void ExpectLine(const RecordedLine& line, const std::string& text, float x, float y, Float4 color) {
  EXPECT_EQ(line.text, text);
  EXPECT_EQ(line.x, x) << text;
  EXPECT_EQ(line.y, y) << text;
  EXPECT_EQ((std::vector<float>{line.color.x, line.color.y, line.color.z, line.color.w}),
            (std::vector<float>{color.x, color.y, color.z, color.w}))
      << text;
}

TEST_F(MenuTest, DrawsBackgroundTitleAndEntriesWithTheSelectionMarked) {
  menu->selected = 1;
  const auto sprites = DrawOverlay();
  ASSERT_FALSE(sprites.empty());
  const RecordedSprite& background = sprites[0];
  EXPECT_EQ(background.texture, menu->background);
  // The background is drawn from the corner at its own 32 x 32 size, not stretched over the 1280 x
  // 720 viewport.
  EXPECT_EQ(
      (std::vector<float>{background.left, background.top, background.right, background.bottom}),
      (std::vector<float>{0, 0, 32, 32}));
  EXPECT_EQ(background.color.x + background.color.y + background.color.z + background.color.w,
            4.0f);

  // Skips the background sprite, which would otherwise count as a line. Entry i is at y = 100 + 50
  // * i, and the marker comes just before its entry at the same height.
  const auto lines = RecordedLines({sprites.begin() + 1, sprites.end()});
  ASSERT_EQ(lines.size(), 5u);
  ExpectLine(lines[0], "Pause", 50, 50, kBeige);
  ExpectLine(lines[1], "Resume", 100, 100, kWhite);
  ExpectLine(lines[2], ">", 50, 150, kPink);
  ExpectLine(lines[3], "New Game", 100, 150, kPink);
  ExpectLine(lines[4], "Quit", 100, 200, kWhite);
}

TEST_F(MenuTest, DrawsNothingWhilePlaying) {
  menu->playing = true;
  EXPECT_TRUE(DrawOverlay().empty());
  EXPECT_EQ(gpu.Count("DrawIndexed"), 0u);
}

TEST_F(MenuTest, AMissingBackgroundLeavesTheTextOnItsOwn) {
  // SetUp has already started a menu with a background, so that one is taken down first.
  TearDown();
  Start(false);
  ASSERT_EQ(menu->background, nullptr);
  const auto sprites = DrawOverlay();
  const auto lines = RecordedLines(sprites);
  ASSERT_EQ(lines.size(), 5u);
  ExpectLine(lines[0], "Pause", 50, 50, kBeige);
  // The missing picture is still handed to the sprite batch, which skips it and counts it. That is
  // why the lines are read from the first sprite on.
  EXPECT_EQ(resources->spriteBatch->SkippedNullTextures(), 1u);
}

}  // namespace

namespace {

TEST_F(MenuTest, NotesGoBelowTheEntriesInSmallPrintThatFitsTheWidth) {
  // The background is left in the list here and counts as one line: title, three entries, marker
  // and background make 6.
  EXPECT_EQ(RecordedLines(DrawOverlay()).size(), 6u) << "no notes: the menu as it always was";
  // At 10 per character the line is 3000 wide, and still 1800 at the small size of 0.6, so it must
  // shrink further to fit 1280.
  const std::string wide(300, 'x');
  menu->notes = {"Best", wide};
  const auto sprites = DrawOverlay();
  const auto lines = RecordedLines({sprites.begin() + 1, sprites.end()});
  ASSERT_EQ(lines.size(), 9u) << "each note over its shadow";
  EXPECT_EQ(lines[5].text, "Best");
  EXPECT_EQ(lines[5].color.w, 0.8f) << "the shadow first";
  EXPECT_EQ(lines[6].text, "Best");
  EXPECT_EQ(lines[6].x, 50);
  EXPECT_GT(lines[6].y, 200) << "below the last entry";
  EXPECT_EQ(lines[8].text, wide);
  EXPECT_GT(lines[8].y, lines[6].y);
  // Counted from the end: 300 glyphs of the wide note, 300 of its shadow, then the 4 of "Best"
  // over its own shadow. Glyphs are 1 wide, so the sprite's width is the scale.
  const RecordedSprite& best = sprites[sprites.size() - 2 * wide.size() - 4];
  EXPECT_NEAR(best.right - best.left, 0.6f, 1e-3f) << "small print";
  const RecordedSprite& wideGlyph = sprites[sprites.size() - wide.size()];
  EXPECT_LT(wideGlyph.right - wideGlyph.left, 0.6f);
  EXPECT_LE(sprites.back().left, 1280 - 20) << "the wide line is shrunk to fit";
  // The last glyph starts 299 advances after x = 50, so the two limits keep the scale between
  // about 0.32 and 0.40: shrunk enough to fit, but no more than needed.
  EXPECT_GT(sprites.back().left, 1000);
}

}  // namespace
