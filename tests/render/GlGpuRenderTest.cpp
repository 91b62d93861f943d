// The GL backend on a real context: clears, resize, shader errors, constant
// blocks streamed per draw, depth clamping and cube-map faces, read back from
// the frame; and a unit's sampler leaving with its texture.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "GlFixture.h"
#include "assets/DdsReader.h"
#include "platform/GlApi.h"

namespace {

// A rectangle in pixels with a colour, both from constant blocks; corners
// come from gl_VertexID, so no vertex buffer is needed. Rect: x, y, w, h in
// pixels of a 1280 x 720 target; depth is the clip-space z.
const char kRectVS[] = R"(#version 330 core
layout(std140) uniform ObjectConstants {
  vec4 rect;
  vec4 depth;
};
void main() {
  const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 0), vec2(1, 1), vec2(0, 1));
  vec2 p = rect.xy + corners[gl_VertexID] * rect.zw;
  gl_Position = vec4(p.x / 640.0 - 1.0, 1.0 - p.y / 360.0, depth.x, 1.0);
#if !CLIP_DEPTH_ZERO_TO_ONE
  gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
#endif
}
)";

const char kRectPS[] = R"(#version 330 core
layout(std140) uniform FrameConstants {
  vec4 color;
};
out vec4 outColor;
void main() { outColor = color; }
)";

class GlGpuRenderTest : public GlFixture {
 protected:
  void SetUpRects() {
    vs = VertexShader(kRectVS, "rect.vs");
    ps = PixelShader(kRectPS, "rect.ps");
    ASSERT_TRUE(vs && ps);
    BufferDesc desc;
    desc.bindFlags = BindFlag::ConstantBuffer;
    desc.byteWidth = 192;
    ASSERT_TRUE(device->CreateBuffer(desc, nullptr, &objectBuffer));
    desc.byteWidth = 480;
    ASSERT_TRUE(device->CreateBuffer(desc, nullptr, &frameBuffer));
    context->VSSetShader(vs);
    context->PSSetShader(ps);
    context->IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
    context->VSSetConstantBuffers(0, 1, &objectBuffer);
    context->PSSetConstantBuffers(0, 1, &frameBuffer);
  }

  void TearDown() override {
    SafeRelease(vs);
    SafeRelease(ps);
    SafeRelease(objectBuffer);
    SafeRelease(frameBuffer);
    GlFixture::TearDown();
  }

  // Two constant uploads per draw, as every game object makes.
  void DrawRect(float x, float y, float w, float h, float depth, const float color[4]) {
    float object[48] = {x, y, w, h, depth};
    float frameBlock[120] = {color[0], color[1], color[2], color[3]};
    context->UpdateSubresource(objectBuffer, 0, nullptr, object, 0, 0);
    context->UpdateSubresource(frameBuffer, 0, nullptr, frameBlock, 0, 0);
    context->Draw(6, 0);
  }

  GpuVertexShader* vs = nullptr;
  GpuPixelShader* ps = nullptr;
  GpuBuffer* objectBuffer = nullptr;
  GpuBuffer* frameBuffer = nullptr;
};

TEST_F(GlGpuRenderTest, DeviceReportsLevelAndCapabilities) {
  EXPECT_GE(featureLevel, FeatureLevel::Level10_0);
  EXPECT_GE(device->CheckMultisampleQualityLevels(Format::R8G8B8A8_UNorm, 4), 1u);
  EXPECT_EQ(device->CheckMultisampleQualityLevels(Format::R8G8B8A8_UNorm, 1024), 0u);
}

TEST_F(GlGpuRenderTest, ClearedFrameReadsBackTheClearColour) {
  Clear(0.4f, 0.6f, 0.75f, 0.0f);
  ReadBack();
  ASSERT_EQ(frameWidth, kWidth);
  ASSERT_EQ(frameHeight, kHeight);
  size_t wrong = 0;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x)
      if (!Near(Pixel(x, y), {102, 153, 191, 0}, 1)) ++wrong;
  EXPECT_EQ(wrong, 0u);
}

TEST_F(GlGpuRenderTest, ResizeChangesTheBackBufferSize) {
  SDL_SetWindowSize(window, 640, 480);
  BindTargets(640, 480);
  Clear(1, 0, 0, 1);
  ReadBack();
  EXPECT_EQ(frameWidth, 640u);
  EXPECT_EQ(frameHeight, 480u);
  EXPECT_EQ(Pixel(0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(639, 479), (Rgba{255, 0, 0, 255}));
  EXPECT_TRUE(swapChain->Present(0, 0));
}

TEST_F(GlGpuRenderTest, ShaderThatFailsToCompileIsReportedWithItsFile) {
  const std::string broken = "#version 330 core\nvoid main() { undefinedCall(); }\n";
  GpuPixelShader* shader = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(device->CreatePixelShader(broken.data(), broken.size(), "Broken.ps", &shader));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(shader, nullptr);
  EXPECT_NE(log.find("Broken.ps"), std::string::npos) << log;
  EXPECT_NE(log.find("undefinedCall"), std::string::npos) << log;
}

std::string GameShaderSource(const char* file) {
  std::ifstream in(std::string(COGMIRE_GAME_DIR) + "/" + file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Drivers link a pixel-shader input that nothing feeds (Mesa only warns, and
// llvmpipe crashed drawing the sky with one); the device's check refuses it,
// a type mismatch and a program that does not validate, naming both files
// and the variable.
TEST_F(GlGpuRenderTest, PairsWhoseStagesDoNotMeetAreRefusedNamingBothFilesAndTheVariable) {
  const std::string skyVs = GameShaderSource("VertexShader_Skybox.cso");
  const std::string skyPs = GameShaderSource("PixelShader_Skybox.cso");
  ASSERT_NE(skyPs.find("in vec3 vDirection;"), std::string::npos);
  const struct {
    const char* what;
    std::string vs, ps;
    std::vector<std::string> named;
  } cases[] = {
      {"the pixel shader's input renamed",
       skyVs,
       Replaced(skyPs, "vDirection", "vDirectionX"),
       {"vDirectionX", "does not write"}},
      {"the vertex shader's output renamed",
       Replaced(skyVs, "vDirection", "vDirectionX"),
       skyPs,
       {"vDirection", "does not write"}},
      {"a vec4 input fed by a vec3 output",
       skyVs,
       Replaced(Replaced(skyPs, "in vec3 vDirection", "in vec4 vDirection"), "vDirection)",
                "vDirection.xyz)"),
       {"vDirection", "vec"}},
      {"a 2-D and a cube sampler on one unit",
       skyVs,
       Replaced(Replaced(skyPs, "uniform samplerCube tex0;",
                         "uniform samplerCube tex0;\nuniform sampler2D other;"),
                "outColor = vec4(", "outColor = texture(other, vec2(0.5)) + vec4("),
       {"validate"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GpuVertexShader* vertexShader = VertexShader(c.vs, "Sky.vs");
    GpuPixelShader* pixelShader = PixelShader(c.ps, "Sky.ps");
    ASSERT_TRUE(vertexShader && pixelShader);
    std::string problem;
    EXPECT_FALSE(device->CheckShaderPair(vertexShader, pixelShader, &problem));
    for (const std::string& word : c.named)
      EXPECT_NE(problem.find(word), std::string::npos) << problem;
    EXPECT_NE(problem.find("Sky.vs"), std::string::npos) << problem;
    EXPECT_NE(problem.find("Sky.ps"), std::string::npos) << problem;
    SafeRelease(vertexShader);
    SafeRelease(pixelShader);
  }
}

TEST_F(GlGpuRenderTest, TheGamesShaderPairsFit) {
  const std::pair<const char*, const char*> pairs[] = {
      {"VertexShader.cso", "PixelShader.cso"},
      {"VertexShader.cso", "PixelShader_Terrain.cso"},
      {"VertexShader_Skybox.cso", "PixelShader_Skybox.cso"},
  };
  for (const auto& [vsFile, psFile] : pairs) {
    GpuVertexShader* vertexShader = VertexShader(GameShaderSource(vsFile), vsFile);
    GpuPixelShader* pixelShader = PixelShader(GameShaderSource(psFile), psFile);
    ASSERT_TRUE(vertexShader && pixelShader);
    std::string problem;
    EXPECT_TRUE(device->CheckShaderPair(vertexShader, pixelShader, &problem)) << problem;
    SafeRelease(vertexShader);
    SafeRelease(pixelShader);
  }
}

// Each of 12,000 draws gets the constants uploaded just before it, through
// more than one wrap of the ring buffer; a draw that saw another draw's
// constants shows up as a wrong cell.
TEST_F(GlGpuRenderTest, EveryDrawSeesItsOwnConstantUploads) {
  SetUpRects();
  context->OMSetBlendState(opaqueBlendState, nullptr, 0xFFFFFFFF);
  Clear(0, 0, 0, 1);
  constexpr int kColumns = 160, kRows = 75, kCell = 8;
  auto colourOf = [](int i) { return Rgba{i % 251, (i / 251) * 4 % 256, (i * 7) % 253, 255}; };
  for (int i = 0; i < kColumns * kRows; ++i) {
    const Rgba c = colourOf(i);
    const float color[4] = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1};
    DrawRect(float(i % kColumns * kCell), float(i / kColumns * kCell), kCell, kCell, 0.5f, color);
  }
  ReadBack();
  int wrong = 0;
  for (int i = 0; i < kColumns * kRows; ++i)
    if (!Near(Pixel(i % kColumns * kCell + 4, i / kColumns * kCell + 4), colourOf(i), 1)) ++wrong;
  EXPECT_EQ(wrong, 0);
}

// A box update of a constant block changes only its bytes: the green channel
// over a red whole-block upload draws yellow.
TEST_F(GlGpuRenderTest, ABoxUpdateOfABlockReachesTheNextDraw) {
  SetUpRects();
  context->OMSetBlendState(opaqueBlendState, nullptr, 0xFFFFFFFF);
  Clear(0, 0, 0, 1);
  const float object[48] = {0, 0, 64, 64, 0.5f};
  const float red[120] = {1, 0, 0, 1};
  const float green = 1;
  context->UpdateSubresource(objectBuffer, 0, nullptr, object, 0, 0);
  context->UpdateSubresource(frameBuffer, 0, nullptr, red, 0, 0);
  context->Draw(6, 0);
  const Box greenChannel = BufferBytes(4, 4);
  context->UpdateSubresource(frameBuffer, 0, &greenChannel, &green, 0, 0);
  const float moved[4] = {100, 0, 64, 64};
  const Box rect = BufferBytes(0, sizeof moved);
  context->UpdateSubresource(objectBuffer, 0, &rect, moved, 0, 0);
  context->Draw(6, 0);
  ReadBack();
  EXPECT_TRUE(Near(Pixel(32, 32), Rgba{255, 0, 0, 255}, 1));
  EXPECT_TRUE(Near(Pixel(132, 32), Rgba{255, 255, 0, 255}, 1));
}

// The game's rasterizer turns depth clipping off so the sky, at the far
// plane, is never clipped away; with clipping on a quad beyond it vanishes.
TEST_F(GlGpuRenderTest, DepthClampKeepsGeometryBeyondTheFarPlane) {
  SetUpRects();
  RasterizerDesc clipping;
  clipping.depthClipEnable = true;
  GpuRasterizerState* clipped = nullptr;
  ASSERT_TRUE(device->CreateRasterizerState(clipping, &clipped));
  const float red[4] = {1, 0, 0, 1};
  Clear(0, 0, 0, 1);
  context->RSSetState(rasterizerState);
  DrawRect(0, 0, 100, 100, 1.5f, red);
  context->RSSetState(clipped);
  DrawRect(200, 0, 100, 100, 1.5f, red);
  ReadBack();
  // The game's blend state writes alpha zero/zero.
  EXPECT_EQ(Pixel(50, 50), (Rgba{255, 0, 0, 0}));
  EXPECT_EQ(Pixel(250, 50), (Rgba{0, 0, 0, 255}));
  clipped->Release();
}

// Depth test LESS_EQUAL with writes, z in [0, 1]: the nearer of two quads
// wins whichever is drawn first.
TEST_F(GlGpuRenderTest, NearerQuadWinsInEitherOrder) {
  SetUpRects();
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
  Clear(0, 0, 0, 1);
  DrawRect(0, 0, 100, 100, 0.2f, red);
  DrawRect(0, 0, 100, 100, 0.7f, green);
  DrawRect(200, 0, 100, 100, 0.7f, green);
  DrawRect(200, 0, 100, 100, 0.2f, red);
  ReadBack();
  EXPECT_EQ(Pixel(50, 50), (Rgba{255, 0, 0, 0}));
  EXPECT_EQ(Pixel(250, 50), (Rgba{255, 0, 0, 0}));
}

// Six 5 x 5 faces side by side; each pixel samples its face's texel centre
// by direction, using the cube-map face conventions.
const char kCubeVS[] = R"(#version 330 core
out vec2 faceUv;
void main() {
  const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 0), vec2(1, 1), vec2(0, 1));
  vec2 c = corners[gl_VertexID];
  faceUv = c * vec2(6.0, 1.0);
  vec2 p = c * vec2(30.0, 5.0);
  gl_Position = vec4(p.x / 640.0 - 1.0, 1.0 - p.y / 360.0, 0.5, 1.0);
}
)";

const char kCubePS[] = R"(#version 330 core
uniform samplerCube tex0;
in vec2 faceUv;
out vec4 outColor;
void main() {
  int face = int(floor(faceUv.x));
  float s = fract(faceUv.x) * 2.0 - 1.0;
  float t = faceUv.y * 2.0 - 1.0;
  vec3 d;
  if (face == 0) d = vec3(1.0, -t, -s);
  else if (face == 1) d = vec3(-1.0, -t, s);
  else if (face == 2) d = vec3(s, 1.0, t);
  else if (face == 3) d = vec3(s, -1.0, -t);
  else if (face == 4) d = vec3(s, -t, 1.0);
  else d = vec3(-s, -t, -1.0);
  outColor = texture(tex0, d);
}
)";

TEST_F(GlGpuRenderTest, CubeMapFacesSampleTheirTexels) {
  const std::string path =
      (std::filesystem::path(COGMIRE_SAMPLES_DIR) / "dds" / "rgba8unorm-cube.dds").string();
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 128u + 6 * 5 * 5 * 4);
  GpuShaderResourceView* view = nullptr;
  ASSERT_TRUE(CreateDdsTextureFromMemory(device, bytes.data(), bytes.size(), nullptr, &view));
  GpuVertexShader* cubeVS = VertexShader(kCubeVS, "cube.vs");
  GpuPixelShader* cubePS = PixelShader(kCubePS, "cube.ps");
  ASSERT_TRUE(cubeVS && cubePS);
  context->OMSetBlendState(opaqueBlendState, nullptr, 0xFFFFFFFF);
  context->VSSetShader(cubeVS);
  context->PSSetShader(cubePS);
  context->PSSetShaderResources(0, 1, &view);
  context->PSSetSamplers(0, 1, &samplerState);
  context->IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
  Clear(0, 0, 0, 0);
  context->Draw(6, 0);
  ReadBack();
  int wrong = 0;
  for (int face = 0; face < 6; ++face)
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) {
        // Masks R 0xff, G 0xff00, B 0xff0000, A 0xff000000: bytes are R, G, B, A.
        const uint8_t* t = bytes.data() + 128 + face * 100 + (y * 5 + x) * 4;
        if (Pixel(face * 5 + x, y) != Rgba{t[0], t[1], t[2], t[3]}) ++wrong;
      }
  EXPECT_EQ(wrong, 0);
  cubeVS->Release();
  cubePS->Release();
  view->Release();
}

// A unit whose view is taken away loses its sampler too: the shader still
// samples it, and a sampler kept from an earlier draw makes the rasteriser
// filter the stand-in texture as it would a real one.
TEST_F(GlGpuRenderTest, AUnitLeftWithoutATextureHasNoSampler) {
  SetUpRects();
  Texture2DDesc desc;
  desc.width = desc.height = 1;
  desc.format = Format::R8G8B8A8_UNorm;
  desc.bindFlags = BindFlag::ShaderResource;
  const uint32_t texel = 0xFF00FF00;
  const SubresourceData data{&texel, 4, 4};
  GpuTexture2D* texture = nullptr;
  GpuShaderResourceView* view = nullptr;
  ASSERT_TRUE(device->CreateTexture2D(desc, &data, &texture));
  ASSERT_TRUE(device->CreateShaderResourceView(texture, &view));
  auto samplerAt = [](GLenum unit) {
    GLint active = 0, sampler = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    glActiveTexture(GLenum(active));
    return sampler;
  };
  const float white[4] = {1, 1, 1, 1};
  GpuShaderResourceView* both[2] = {view, view};
  context->PSSetShaderResources(0, 2, both);
  context->PSSetSamplers(0, 1, &samplerState);
  DrawRect(0, 0, 8, 8, 0.5f, white);
  EXPECT_NE(samplerAt(1), 0);
  GpuShaderResourceView* firstOnly[2] = {view, nullptr};
  context->PSSetShaderResources(0, 2, firstOnly);
  DrawRect(0, 0, 8, 8, 0.5f, white);
  EXPECT_NE(samplerAt(0), 0);
  EXPECT_EQ(samplerAt(1), 0);
  view->Release();
  texture->Release();
}

}  // namespace
