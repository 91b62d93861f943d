// Every model of the built content tree drawn with its game material on the
// real GL backend: one grid cell per mesh, framed by its radius from a 3/4
// view and lit by the game's light, then the terrain from above and from eye
// height with the sky. The sheet is written to contact-sheet.png in the build
// folder for a person to look at; the test itself checks that every cell
// drew, that culling hides no outside faces of the closed models, that the
// cube's lit faces are brighter than its shaded one, and that the sky covers
// the view.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/BitmapFont.h"
#include "app/DemoGame.h"
#include "assets/Mesh.h"
#include "gameplay/ResourceManager.h"
#include "instruments/BackBuffer.h"
#include "instruments/GameOnGl.h"
#include "platform/SdlOs.h"
#include "platform/SpriteBatch.h"
#include "scene/Light.h"
#include "scene/Skybox.h"
#include "scene/Terrain.h"

namespace {

constexpr int kColumns = 5, kRows = 3;
constexpr int kCellWidth = 256, kCellHeight = 240;  // the game's 1280 x 720 frame
constexpr float kFieldOfView = 0.7f;
constexpr float kBackground[4] = {0.16f, 0.16f, 0.19f, 1.0f};

// Front-left and above: the models' noses point along +z, the light shines
// from +x, +y, +z, so a cell shows a lit top and front beside a shaded side.
constexpr Float3 kThreeQuarter{-0.65f, 0.55f, 1.0f};
// The snake's pieces from their left, where their length and taper show.
constexpr Float3 kSnakeSide{-1.0f, 0.45f, -0.1f};

enum class Cell { Model, Sky, TerrainFromAbove, TerrainWithSky };

struct Entry {
  const char* label;
  Cell kind;
  const char* mesh;
  const char* material;
  bool closed;   // a solid whose inside never shows
  Float3 toEye;  // direction from the model to the camera
};

const std::string kSkyMaterial = "Terrains\\Wasteland\\Skybox\\Skybox";

const Entry kSheet[kColumns * kRows] = {
    {"claw", Cell::Model, "claw", "clawAndSawMat", true, {1.0f, 0.55f, 0.7f}},
    {"saw", Cell::Model, "saw", "clawAndSawMat", true, {-0.5f, 0.9f, 1.0f}},
    {"snakeHead", Cell::Model, "snakeHead", "snakeHeadMat", true, kSnakeSide},
    {"snakeBody", Cell::Model, "snakeBody", "snakeBodyMat", true, kSnakeSide},
    {"snakeTail", Cell::Model, "snakeTail", "snakeTailMat", true, kSnakeSide},
    {"fuel", Cell::Model, "fuelPellet", "fuelPelletMat", true, kThreeQuarter},
    {"beeline", Cell::Model, "beelineEnemy", "beelineEnemyMat", true, {1.0f, 0.55f, 0.65f}},
    {"spinEnemy", Cell::Model, "spinEnemy", "spinEnemyMat", true, kThreeQuarter},
    {"cogmire", Cell::Model, "cogmire", "cogmireMat", true, kThreeQuarter},
    {"wheel", Cell::Model, "wheel", "wheelMat", true, {1.0f, 0.4f, 0.6f}},
    {"plane", Cell::Model, "plane", "smokeMat", false, {0.25f, 0.2f, -1.0f}},
    {"cube", Cell::Model, "cube", "rockMat", true, kThreeQuarter},
    {"skybox", Cell::Sky, "skybox", nullptr, false, {}},
    {"terrain", Cell::TerrainFromAbove, nullptr, nullptr, false, {}},
    {"horizon", Cell::TerrainWithSky, nullptr, nullptr, false, {}},
};

struct Rect {
  int x, y, width, height;
};

Rect CellRect(size_t index) {
  return {int(index % kColumns) * kCellWidth, int(index / kColumns) * kCellHeight, kCellWidth,
          kCellHeight};
}

struct View {
  Float3 eye;
  Float4x4 view, projection;
};

View LookAt(Float3 eye, Float3 target, Float3 up, float nearZ, float farZ) {
  return {eye, MatrixLookToLH(eye, target - eye, up),
          MatrixPerspectiveFovLH(kFieldOfView, float(kCellWidth) / kCellHeight, nearZ, farZ)};
}

// Far enough that the radius sphere around the origin fits the cell's height.
View FrameModel(float radius, Float3 toEye) {
  const float distance = 1.08f * radius / std::sin(kFieldOfView / 2);
  return LookAt(Normalize(toEye) * distance, {0, 0, 0}, {0, 1, 0}, 0.05f * distance, 4 * distance);
}

float Luminance(const uint8_t* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }

class ContactSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    run = std::make_unique<GameOnGl>(COGMIRE_GAME_DIR, true);
    game = &run->game;
    ASSERT_TRUE(run->Start());
    ASSERT_EQ(game->width, kColumns * kCellWidth);
    ASSERT_EQ(game->height, kRows * kCellHeight);
    ASSERT_FALSE(resources->lights.empty());
    ASSERT_NE(resources->terrain, nullptr);

    RasterizerDesc desc;
    desc.depthClipEnable = false;
    desc.cullMode = CullMode::None;
    ASSERT_TRUE(game->device->CreateRasterizerState(desc, &cullNone));
    desc.cullMode = CullMode::Front;
    ASSERT_TRUE(game->device->CreateRasterizerState(desc, &cullFront));
  }

  void TearDown() override {
    SafeRelease(cullNone);
    SafeRelease(cullFront);
    run.reset();
  }

  // The whole sheet with the given rasterizer state, read back into pixels.
  std::vector<uint8_t> RenderSheet(GpuRasterizerState* rasterizer, bool labels = false) {
    GpuContext* context = game->context;
    context->ClearRenderTargetView(game->renderTargetView, kBackground);
    context->ClearDepthStencilView(game->depthStencilView, ClearFlag::Depth | ClearFlag::Stencil,
                                   1.0f, 0);
    context->IASetInputLayout(game->inputLayout);
    context->IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
    context->VSSetConstantBuffers(0, 1, &resources->objectConstantBuffer);
    context->PSSetConstantBuffers(0, 1, &resources->frameConstantBuffer);
    context->PSSetConstantBuffers(1, 1, &resources->terrainConstantBuffer);
    context->RSSetState(rasterizer);

    // The one light of the world, as the game loop copies it each frame.
    FrameConstants& frame = resources->frameConstants;
    frame.lightRecords[0] = resources->lights[0]->record;
    frame.lightCount = 1;

    for (size_t i = 0; i < std::size(kSheet); ++i) {
      const Rect r = CellRect(i);
      const Viewport viewport{float(r.x), float(r.y), float(r.width), float(r.height), 0, 1};
      context->RSSetViewports(1, &viewport);
      DrawCell(kSheet[i]);
    }
    context->RSSetState(resources->rasterizerState);
    if (labels) DrawLabels();
    return ReadBack();
  }

  void DrawCell(const Entry& entry) {
    Terrain* terrain = resources->terrain;
    switch (entry.kind) {
      case Cell::Model: {
        Mesh* mesh = resources->meshes.at(entry.mesh);
        Entity model({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, mesh,
                     resources->materials.at(entry.material));
        model.lit = std::string(entry.material) != "smokeMat";  // smoke particles are unlit
        Use(FrameModel(mesh->radius, entry.toEye));
        model.Draw();
        break;
      }
      case Cell::Sky:
        ASSERT_EQ(terrain->skybox->material, resources->materials.at(kSkyMaterial));
        DrawSky(LookAt({0, 20, 0}, {100, 32, 60}, {0, 1, 0}, 0.1f, 100));
        break;
      case Cell::TerrainFromAbove: {
        // Straight down over the whole grid, without the sky around it.
        const float half = resources->terrain->mesh->halfExtent.x * terrain->scale.x;
        const float height = 1.1f * half / std::tan(kFieldOfView / 2);
        Use(LookAt({0, height, 0}, {0, 0, 0}, {0, 0, 1}, 1, 2 * height));
        terrain->skybox->visible = false;
        terrain->Draw();
        terrain->skybox->visible = true;
        break;
      }
      case Cell::TerrainWithSky: {
        const View view = LookAt({-60, 70, -60}, {60, 20, 60}, {0, 1, 0}, 0.5f, 20000);
        Use(view);
        terrain->skybox->SetPosition(view.eye);
        terrain->skybox->Update(0);
        terrain->Draw();
        break;
      }
    }
  }

  void DrawSky(const View& view) {
    Skybox* sky = resources->terrain->skybox;
    Use(view);
    sky->SetPosition(view.eye);
    sky->Update(0);
    sky->Draw();
  }

  static void Use(const View& view) {
    resources->objectConstants.view = MatrixTranspose(view.view);
    resources->objectConstants.projection = MatrixTranspose(view.projection);
  }

  // The cell names in the game's font, for the picture only.
  void DrawLabels() {
    const Viewport full{0, 0, float(game->width), float(game->height), 0, 1};
    game->context->RSSetViewports(1, &full);
    SpriteBatch* sprites = resources->spriteBatch;
    sprites->Begin(resources->blendState, resources->samplerState, resources->depthStencilState,
                   resources->rasterizerState);
    for (size_t i = 0; i < std::size(kSheet); ++i) {
      const Rect r = CellRect(i);
      menuFont->DrawString(kSheet[i].label, float(r.x + 4), float(r.y + r.height - 38),
                           {1, 1, 0.85f, 1});
    }
    sprites->End();
  }

  std::vector<uint8_t> ReadBack() {
    std::vector<uint8_t> pixels;
    EXPECT_TRUE(ReadBackBuffer(game->device, game->context, game->swapChain, &pixels));
    return pixels;
  }

  const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y) const {
    return pixels.data() + (size_t(y) * game->width + size_t(x)) * 4;
  }

  static bool IsBackground(const uint8_t* p) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(p[c] - int(std::lround(kBackground[c] * 255))) > 3) return false;
    return true;
  }

  float CoveredFraction(const std::vector<uint8_t>& pixels, Rect r) const {
    int covered = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) covered += !IsBackground(At(pixels, x, y));
    return float(covered) / float(r.width * r.height);
  }

  float MeanCoveredLuminance(const std::vector<uint8_t>& pixels, Rect r) const {
    double sum = 0;
    int count = 0;
    for (int y = r.y; y < r.y + r.height; ++y) {
      for (int x = r.x; x < r.x + r.width; ++x) {
        const uint8_t* p = At(pixels, x, y);
        if (IsBackground(p)) continue;
        sum += Luminance(p);
        ++count;
      }
    }
    return count ? float(sum / count) : 0;
  }

  // Pixels of the cell that differ by more than a little in some channel.
  int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, Rect r) const {
    int count = 0;
    for (int y = r.y; y < r.y + r.height; ++y) {
      for (int x = r.x; x < r.x + r.width; ++x) {
        const uint8_t *p = At(a, x, y), *q = At(b, x, y);
        count +=
            std::abs(p[0] - q[0]) > 24 || std::abs(p[1] - q[1]) > 24 || std::abs(p[2] - q[2]) > 24;
      }
    }
    return count;
  }

  // Mean luminance of a 9 x 9 window around where a point of the model lands.
  float LuminanceAt(const std::vector<uint8_t>& pixels, Rect r, const View& view,
                    Float3 point) const {
    const Float3 ndc = Vector3TransformCoord(point, view.view * view.projection);
    const int cx = r.x + int((ndc.x + 1) * 0.5f * r.width),
              cy = r.y + int((1 - ndc.y) * 0.5f * r.height);
    float sum = 0;
    for (int y = cy - 4; y <= cy + 4; ++y)
      for (int x = cx - 4; x <= cx + 4; ++x) sum += Luminance(At(pixels, x, y));
    return sum / 81;
  }

  void WritePng(const std::vector<uint8_t>& pixels, const std::string& path) const {
    // The blend state writes zero alpha: store colour only.
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() / 4 * 3);
    for (size_t i = 0; i < pixels.size(); i += 4)
      rgb.insert(rgb.end(), {pixels[i], pixels[i + 1], pixels[i + 2]});
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(game->width);
    image.height = uint32_t(game->height);
    image.format = PNG_FORMAT_RGB;
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
        << image.message;
  }

  std::unique_ptr<GameOnGl> run;
  DemoGame* game = nullptr;
  GpuRasterizerState* cullNone = nullptr;
  GpuRasterizerState* cullFront = nullptr;
};

TEST_F(ContactSheetTest, EveryModelDrawsLitAndClosedWithItsMaterial) {
  const std::vector<uint8_t> sheet = RenderSheet(resources->rasterizerState);
  const std::vector<uint8_t> unculled = RenderSheet(cullNone);
  const std::vector<uint8_t> frontCulled = RenderSheet(cullFront);
  WritePng(RenderSheet(resources->rasterizerState, true),
           std::string(COGMIRE_BUILD_DIR) + "/contact-sheet.png");

  for (size_t i = 0; i < std::size(kSheet); ++i) {
    const Entry& entry = kSheet[i];
    SCOPED_TRACE(entry.label);
    const Rect r = CellRect(i);
    const float covered = CoveredFraction(sheet, r);
    switch (entry.kind) {
      case Cell::Model:
        EXPECT_GT(covered, 0.04f);
        EXPECT_LT(covered, 0.85f);
        // A missing texture samples black.
        EXPECT_GT(MeanCoveredLuminance(sheet, r), 30.0f);
        break;
      case Cell::TerrainFromAbove:
        EXPECT_GT(covered, 0.3f);
        EXPECT_LT(covered, 0.95f);
        break;
      case Cell::Sky:
      case Cell::TerrainWithSky:
        EXPECT_GT(covered, 0.995f);
        break;
    }
    // A closed model wound the right way looks the same with culling off:
    // its back faces all lie behind its front faces.
    if (entry.closed) {
      EXPECT_LT(DifferingPixels(sheet, unculled, r), r.width * r.height / 200);
    }
  }

  // Culling is really on: without the front faces the cube shows its inside.
  const Rect cube = CellRect(11);
  ASSERT_STREQ(kSheet[11].mesh, "cube");
  EXPECT_GT(DifferingPixels(sheet, frontCulled, cube),
            int(0.3f * CoveredFraction(sheet, cube) * cube.width * cube.height));

  // Light from (400, 500, 600): the cube's top and front are lit, its left side is not.
  const View view = FrameModel(resources->meshes.at("cube")->radius, kThreeQuarter);
  const float top = LuminanceAt(sheet, cube, view, {0, 0.5f, 0});
  const float front = LuminanceAt(sheet, cube, view, {0, 0, 0.5f});
  const float left = LuminanceAt(sheet, cube, view, {-0.5f, 0, 0});
  EXPECT_GT(top, 1.5f * left);
  EXPECT_GT(front, 1.5f * left);
}

}  // namespace
