// Reading BMFont text descriptions (page and char lines, the id key rule,
// token splitting) and drawing a line of text glyph by glyph.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "RecordedSprites.h"
#include "ScratchFolder.h"
#include "app/BitmapFont.h"
#include "gameplay/ResourceManager.h"
#include "platform/FakeOs.h"
#include "platform/RecordingGpu.h"
#include "platform/SpriteBatch.h"

namespace {

const std::filesystem::path kSamples = COGMIRE_SAMPLES_DIR;

// A working folder with a Fonts\ subfolder, and the manager whose device the
// page texture is loaded on.
class BitmapFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousDir = std::filesystem::current_path();
    dir = MakeScratchFolder("cogmire-font");
    std::filesystem::create_directories(dir / "Fonts");
    std::filesystem::current_path(dir);
    manager = std::make_unique<ResourceManager>(gpu.Device(), gpu.Context(), &os);
    manager->spriteBatch = new SpriteBatch(gpu.Context());
    const Viewport viewport{0, 0, 1280, 720, 0, 1};
    gpu.Context()->RSSetViewports(1, &viewport);
  }
  void TearDown() override {
    manager.reset();
    std::filesystem::current_path(previousDir);
    RemoveScratchFolder(dir);
  }
  // Writes Fonts/test.fnt and reads it back.
  std::unique_ptr<BitmapFont> Read(const std::string& text) {
    std::ofstream(dir / "Fonts" / "test.fnt", std::ios::binary) << text;
    return std::make_unique<BitmapFont>("Fonts\\test.fnt");
  }
  void AddPageImage(const std::string& name) {
    std::filesystem::copy_file(kSamples / "fnt" / "pixantiqua.png", dir / "Fonts" / name);
  }

  FakeOs os;
  RecordingGpu gpu;
  std::unique_ptr<ResourceManager> manager;
  std::filesystem::path dir, previousDir;
};

TEST_F(BitmapFontTest, ReadsEveryFieldOfACharLine) {
  const auto font = Read(
      "chars count=2\n"
      "char id=65   x=10 y=20 width=8 height=12 xoffset=1 yoffset=2 xadvance=9 page=0 chnl=15\n"
      "char id=66 x=+3 y= 4 width=5px height=-6 xoffset=-3 yoffset=007 Xadvance=9 xadvance\n");
  ASSERT_EQ(font->glyphs.size(), 2u);  // the count line is not a char line
  const Glyph& a = *font->glyphs.at(65);
  EXPECT_EQ((std::vector<int>{a.x, a.y, a.width, a.height, a.xoffset, a.yoffset, a.xadvance}),
            (std::vector<int>{10, 20, 8, 12, 1, 2, 9}));
  // Values read as strtol does; a value split off by a space reads 0; keys
  // are case-sensitive and tokens without "=" are ignored.
  const Glyph& b = *font->glyphs.at(66);
  EXPECT_EQ((std::vector<int>{b.x, b.y, b.width, b.height, b.xoffset, b.yoffset, b.xadvance}),
            (std::vector<int>{3, 0, 5, -6, -3, 7, 0}));
}

TEST_F(BitmapFontTest, KeysAreTheLowEightBitsOfTheIdAndTheFirstDefinitionStays) {
  const auto font = Read(
      "char id=321 x=1\n"
      "char id=65 x=2\n"
      "char id=-1 x=3\n"
      "char x=4\n");
  ASSERT_EQ(font->glyphs.size(), 3u);
  EXPECT_EQ(font->glyphs.at(65)->x, 1);
  EXPECT_EQ(font->glyphs.at(255)->x, 3);
  EXPECT_EQ(font->glyphs.at(0)->x, 4);  // no id reads as id 0
}

TEST_F(BitmapFontTest, OnlyLinesStartingWithPageOrCharAndASpaceCount) {
  const auto font = Read(
      "info face=\"x\" size=32\n"
      "common lineHeight=32\n"
      " char id=70 x=1\n"
      "chars count=1\n"
      "charid=71 x=1\n"
      "kerning first=72 second=73 amount=-1\n"
      "char\tid=74\n");
  EXPECT_TRUE(font->glyphs.empty());
  EXPECT_EQ(font->pageTexture, nullptr);
}

TEST_F(BitmapFontTest, LoadsThePageNamedBetweenTheFirstAndLastQuote) {
  const struct {
    const char* line;
    const char* file;  // the image put under Fonts/
    bool loads;
  } cases[] = {
      {"page id=0 file=\"atlas.png\"\n", "atlas.png", true},
      {"page id=0 file=\"atlas.png\"\r\n", "atlas.png", true},
      {"page id=0 file=\"my \"odd\" atlas.png\" extra=1\n", "my \"odd\" atlas.png", true},
      {"page id=0 file=\"missing.png\"\n", "atlas.png", false},
      {"page id=0 file=atlas.png\n", "atlas.png", false},
      {"page id=0 file=\"\"\n", "atlas.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::filesystem::remove_all(dir / "Fonts");
    std::filesystem::create_directories(dir / "Fonts");
    AddPageImage(c.file);
    const auto font = Read(c.line);
    EXPECT_EQ(font->pageTexture != nullptr, c.loads);
  }
}

TEST_F(BitmapFontTest, ALaterPageLineReplacesTheView) {
  AddPageImage("a.png");
  const auto font = Read("page id=0 file=\"a.png\"\npage id=1 file=\"gone.png\"\n");
  EXPECT_EQ(font->pageTexture, nullptr);
}

TEST_F(BitmapFontTest, ReadsTheSampleFonts) {
  for (const char* file : {"pixantiqua.fnt", "noto_cjk.fnt", "Lato-Regular-32.fnt"})
    std::filesystem::copy_file(kSamples / "fnt" / file, dir / "Fonts" / file);
  AddPageImage("pixantiqua.png");

  const BitmapFont latin("Fonts\\pixantiqua.fnt");
  EXPECT_EQ(latin.glyphs.size(), 184u);  // ids 32-255
  EXPECT_NE(latin.pageTexture, nullptr);
  EXPECT_EQ(latin.glyphs.at('A')->xadvance, 21);

  // 576 chars, most above 255: they fold onto the 256 keys.
  const BitmapFont cjk("Fonts\\noto_cjk.fnt");
  EXPECT_LE(cjk.glyphs.size(), 256u);
  EXPECT_GT(cjk.glyphs.size(), 150u);

  // Kerning lines are ignored; the page image is not there.
  const BitmapFont lato("Fonts\\Lato-Regular-32.fnt");
  EXPECT_EQ(lato.glyphs.size(), 96u);
  EXPECT_EQ(lato.pageTexture, nullptr);
}

// Draws one line inside a sprite pass and returns what reached the device.
std::vector<RecordedSprite> DrawLine(const BitmapFont& font, const std::string& text,
                                     RecordingGpu& gpu) {
  gpu.Clear();
  resources->spriteBatch->Begin(nullptr, nullptr, nullptr, nullptr);
  font.DrawString(text, 100, 50, {0.25f, 0.5f, 0.75f, 1});
  resources->spriteBatch->End();
  return RecordedSprites(gpu);
}

TEST_F(BitmapFontTest, DrawsEachGlyphFromItsPenPositionAndAdvances) {
  AddPageImage("atlas.png");  // 512 x 512
  const auto font = Read(
      "page id=0 file=\"atlas.png\"\n"
      "char id=65   x=10 y=20 width=8 height=12 xoffset=1 yoffset=2 xadvance=9 page=0 chnl=15\n"
      "char id=10 x=40 y=0 width=2 height=2 xoffset=0 yoffset=-4 xadvance=5\n");
  const auto one = DrawLine(*font, "A", gpu);
  ASSERT_EQ(one.size(), 1u);
  const RecordedSprite& a = one[0];
  EXPECT_EQ(a.texture, font->pageTexture);
  EXPECT_EQ((std::vector<float>{a.left, a.top, a.right, a.bottom}),
            (std::vector<float>{101, 52, 109, 64}));
  // Source rectangle (10, 20, 18, 32) of the page.
  EXPECT_EQ((std::vector<float>{a.u0 * 512, a.v0 * 512, a.u1 * 512, a.v1 * 512}),
            (std::vector<float>{10, 20, 18, 32}));
  EXPECT_EQ(a.color.x, 0.25f);
  EXPECT_EQ(a.color.z, 0.75f);

  // "?" has no glyph and leaves no gap; a defined control byte is just a
  // glyph on the same line.
  const auto line = DrawLine(*font, "A?A\nA", gpu);
  ASSERT_EQ(line.size(), 4u);
  EXPECT_EQ(line[1].left, 110);  // pen 109 + xoffset 1
  EXPECT_EQ(line[1].top, 52);
  EXPECT_EQ(line[2].left, 118);
  EXPECT_EQ(line[2].top, 46);  // the line feed's own yoffset, no new line
  EXPECT_EQ(line[3].left, 124);

  EXPECT_TRUE(DrawLine(*font, "", gpu).empty());
  EXPECT_EQ(gpu.Count("DrawIndexed"), 0u);
}

TEST_F(BitmapFontTest, AFontWithoutItsPageDrawsNothingAndDoesNotFail) {
  const auto font =
      Read("page id=0 file=\"gone.png\"\nchar id=65 x=1 width=4 height=4 xadvance=5\n");
  ASSERT_EQ(font->pageTexture, nullptr);
  const uint32_t skippedBefore = resources->spriteBatch->SkippedNullTextures();
  EXPECT_TRUE(DrawLine(*font, "AAA", gpu).empty());
  EXPECT_EQ(resources->spriteBatch->SkippedNullTextures(), skippedBefore + 3);
}

TEST_F(BitmapFontTest, AMissingFileGivesAnEmptyFont) {
  const BitmapFont font("Fonts\\nothing.fnt");
  EXPECT_TRUE(font.glyphs.empty());
  EXPECT_EQ(font.pageTexture, nullptr);
}

}  // namespace
