// The sprite batch on the recording device: one draw per texture run in
// submission order, quads in viewport pixels wound clockwise, the states
// given to Begin, and null views skipped.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/RecordingGpu.h"
#include "platform/SpriteBatch.h"

namespace {

// Gives the tests a way to read the batch's uploaded bytes back as vertices, so its nine floats
// must match the batch's own layout of 36 bytes per vertex. Sprites queued between Begin and End
// reach the recording device at End, as vertex uploads, state bindings and indexed draws. The
// tests then search that call log and compare counts, bound objects and bytes.
struct SpriteVertex {
  float x, y, z, r, g, b, a, u, v;
};

class SpriteBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device = gpu.Device();
    context = gpu.Context();
    // The batch is given no size of its own, so this 800 by 600 viewport is what its constants
    // must show later.
    const Viewport viewport{0, 0, 800, 600, 0, 1};
    context->RSSetViewports(1, &viewport);
    // The two textures differ in size, so a quad or texture coordinate worked out from the wrong
    // one would show.
    a = MakeView(16, 16);
    b = MakeView(8, 4);
  }
  void TearDown() override {
    SafeRelease(a);
    SafeRelease(b);
  }

  GpuShaderResourceView* MakeView(uint32_t width, uint32_t height) {
    Texture2DDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = Format::R8G8B8A8_UNorm;
    desc.bindFlags = BindFlag::ShaderResource;
    GpuTexture2D* texture = nullptr;
    GpuShaderResourceView* view = nullptr;
    EXPECT_TRUE(device->CreateTexture2D(desc, nullptr, &texture));
    EXPECT_TRUE(device->CreateShaderResourceView(texture, &view));
    // Only the view is handed back, so the local reference to the texture is given up here. The
    // view itself is released in TearDown.
    texture->Release();
    return view;
  }

  // The batch's vertex uploads: box updates of the written sprites only.
  std::vector<const GpuCall*> VertexUploads() const {
    std::vector<const GpuCall*> uploads;
    for (const GpuCall* call : gpu.Find("UpdateSubresource"))
      if (call->values.at(0) == 1) uploads.push_back(call);
    return uploads;
  }

  // The vertices of the last upload.
  const SpriteVertex* Vertices() {
    const auto uploads = VertexUploads();
    EXPECT_FALSE(uploads.empty());
    // The pointer looks into the recorded call's bytes, so it must not be used after the log is
    // cleared.
    return uploads.empty() ? nullptr
                           : reinterpret_cast<const SpriteVertex*>(uploads.back()->bytes.data());
  }

  // Each entry is the index count followed by the start index of one recorded draw.
  std::vector<std::vector<int64_t>> Draws() const {
    std::vector<std::vector<int64_t>> draws;
    for (const GpuCall* call : gpu.Find("DrawIndexed"))
      draws.push_back({call->values[0], call->values[1]});
    return draws;
  }

  RecordingGpu gpu;
  GpuDevice* device = nullptr;
  GpuContext* context = nullptr;
  GpuShaderResourceView* a = nullptr;
  GpuShaderResourceView* b = nullptr;
};

// Each sprite takes 6 indices. The order a, a, b, a gives 12 from 0, then 6 from 12, then 6 from
// 18. The last sprite is not merged with the first two although the texture is the same, since
// that would change which sprite lies on top.
TEST_F(SpriteBatchTest, DrawsOneRunPerTextureInSubmissionOrder) {
  SpriteBatch batch(context);
  gpu.Clear();
  batch.Begin(nullptr, nullptr, nullptr, nullptr);
  batch.Draw(a, {0, 0}, {1, 1, 1, 1});
  batch.Draw(a, {10, 0}, {1, 1, 1, 1});
  batch.Draw(b, {20, 0}, {1, 1, 1, 1});
  batch.Draw(a, {30, 0}, {1, 1, 1, 1});
  EXPECT_EQ(gpu.Count("DrawIndexed"), 0u);  // nothing before End
  batch.End();
  EXPECT_EQ(Draws(), (std::vector<std::vector<int64_t>>{{12, 0}, {6, 12}, {6, 18}}));
  std::vector<const void*> bound;
  for (const GpuCall* call : gpu.Find("PSSetShaderResources")) bound.push_back(call->objects[0]);
  EXPECT_EQ(bound, (std::vector<const void*>{a, b, a}));
}

TEST_F(SpriteBatchTest, QuadsArePixelsOfTheSourceRectangleWoundClockwise) {
  SpriteBatch batch(context);
  batch.Begin(nullptr, nullptr, nullptr, nullptr);
  // The rectangle is left, top, right, bottom, so it is 4 wide and 8 high. Placed at (10, 20) it
  // reaches (14, 28), and its coordinates are divided by the texture size of 16.
  const SpriteRect source{2, 4, 6, 12};
  batch.Draw(a, {10, 20}, &source, {0.5f, 0.25f, 1, 0.75f});
  batch.Draw(b, {100, 50}, {1, 1, 1, 1});  // whole texture, 8 x 4
  batch.End();
  const SpriteVertex* v = Vertices();
  const float expected[4][4] = {{10, 20, 2 / 16.f, 4 / 16.f},
                                {14, 20, 6 / 16.f, 4 / 16.f},
                                {14, 28, 6 / 16.f, 12 / 16.f},
                                {10, 28, 2 / 16.f, 12 / 16.f}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(v[k].x, expected[k][0]) << k;
    EXPECT_FLOAT_EQ(v[k].y, expected[k][1]) << k;
    EXPECT_FLOAT_EQ(v[k].u, expected[k][2]) << k;
    EXPECT_FLOAT_EQ(v[k].v, expected[k][3]) << k;
  }
  EXPECT_FLOAT_EQ(v[0].g, 0.25f);
  EXPECT_FLOAT_EQ(v[0].a, 0.75f);
  // Vertices 4 to 7 belong to the second sprite. Vertex 6 is its bottom right corner: 100 + 8 and
  // 50 + 4, with texture coordinates (1, 1).
  EXPECT_FLOAT_EQ(v[6].x, 108);
  EXPECT_FLOAT_EQ(v[6].y, 54);
  EXPECT_FLOAT_EQ(v[6].u, 1);
  EXPECT_FLOAT_EQ(v[6].v, 1);

  // Index order of each quad, and clockwise on a y-down screen: positive
  // cross product of the first triangle's edges.
  const GpuCall* indices = nullptr;
  // The indices are read from the data given at buffer creation, so the log must not be cleared
  // after the batch is constructed in this test.
  for (const GpuCall* call : gpu.Find("CreateBuffer"))
    if (call->values[2] == BindFlag::IndexBuffer) indices = call;
  ASSERT_NE(indices, nullptr);
  uint32_t first[6];
  std::memcpy(first, indices->bytes.data(), sizeof first);
  EXPECT_EQ(std::vector<uint32_t>(first, first + 6), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  const SpriteVertex &p0 = v[first[0]], &p1 = v[first[1]], &p2 = v[first[2]];
  // With corners (10, 20), (14, 20) and (14, 28) this is 4 * 8 - 0 * 4 = 32. The sign would flip
  // if two corners changed places.
  EXPECT_GT((p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x), 0);
}

TEST_F(SpriteBatchTest, BindsTheStatesGivenToBeginAndItsOwnConstants) {
  GpuBlendState* blend = nullptr;
  GpuSamplerState* sampler = nullptr;
  GpuDepthStencilState* depth = nullptr;
  GpuRasterizerState* rasterizer = nullptr;
  device->CreateBlendState(BlendDesc{}, &blend);
  device->CreateSamplerState(SamplerDesc{}, &sampler);
  device->CreateDepthStencilState(DepthStencilDesc{}, &depth);
  device->CreateRasterizerState(RasterizerDesc{}, &rasterizer);
  SpriteBatch batch(context);
  batch.Begin(blend, sampler, depth, rasterizer);
  batch.Draw(a, {0, 0}, {1, 1, 1, 1});
  batch.End();
  // back() takes the last binding in the log, the one nearest the end of the batch.
  EXPECT_EQ(gpu.Find("OMSetBlendState").back()->objects[0], blend);
  EXPECT_EQ(gpu.Find("PSSetSamplers").back()->objects[0], sampler);
  EXPECT_EQ(gpu.Find("OMSetDepthStencilState").back()->objects[0], depth);
  EXPECT_EQ(gpu.Find("RSSetState").back()->objects[0], rasterizer);
  const GpuCall* constants = gpu.Find("VSSetConstantBuffers").back();
  EXPECT_EQ(constants->slot, 0u);
  // The recording buffer keeps the bytes written to it, so the constants can be read directly; the
  // first two floats are the viewport's width and height.
  const auto* viewport = static_cast<const RecordingBuffer*>(constants->objects[0]);
  float size[2];
  std::memcpy(size, viewport->contents.data(), sizeof size);
  EXPECT_FLOAT_EQ(size[0], 800);
  EXPECT_FLOAT_EQ(size[1], 600);
  // The test created these states, so it gives up its own references once the checks are done.
  blend->Release();
  sampler->Release();
  depth->Release();
  rasterizer->Release();
}

// Both Draw overloads get a null view. The skipped sprites leave no gap: the one real sprite still
// draws 6 indices from 0.
TEST_F(SpriteBatchTest, NullViewsAreSkippedAndCounted) {
  SpriteBatch batch(context);
  batch.Begin(nullptr, nullptr, nullptr, nullptr);
  batch.Draw(nullptr, {0, 0}, {1, 1, 1, 1});
  batch.Draw(a, {0, 0}, {1, 1, 1, 1});
  batch.Draw(nullptr, {5, 5}, nullptr, {1, 1, 1, 1});
  batch.End();
  EXPECT_EQ(batch.SkippedNullTextures(), 2u);
  EXPECT_EQ(Draws(), (std::vector<std::vector<int64_t>>{{6, 0}}));

  gpu.Clear();
  batch.Begin(nullptr, nullptr, nullptr, nullptr);
  batch.Draw(nullptr, {0, 0}, {1, 1, 1, 1});
  batch.End();
  EXPECT_EQ(gpu.Count("DrawIndexed"), 0u);
  // Begin does not reset the counter, so the third skip adds to the two from the first batch.
  EXPECT_EQ(batch.SkippedNullTextures(), 3u);
}

// The early sprite must not be kept for later: the proper Begin and End pair that follows draws
// nothing. An End without a Begin must do no harm either.
TEST_F(SpriteBatchTest, DrawOutsideBeginIsIgnored) {
  SpriteBatch batch(context);
  batch.Draw(a, {0, 0}, {1, 1, 1, 1});
  batch.End();
  batch.Begin(nullptr, nullptr, nullptr, nullptr);
  batch.End();
  EXPECT_EQ(gpu.Count("DrawIndexed"), 0u);
}

TEST_F(SpriteBatchTest, BatchesLargerThanTheVertexBufferRefillIt) {
  SpriteBatch batch(context);
  gpu.Clear();
  batch.Begin(nullptr, nullptr, nullptr, nullptr);
  // One buffer fill holds 2048 sprites, so 2050 leave two for a second fill.
  for (int i = 0; i < 2050; ++i) batch.Draw(a, {float(i % 100), 0}, {1, 1, 1, 1});
  batch.End();
  // Each fill uploads its own sprites' bytes from the start of the buffer.
  const auto uploads = VertexUploads();
  ASSERT_EQ(uploads.size(), 2u);
  // The last value is the end of the updated range in bytes: 2048 sprites of 4 vertices at 36
  // bytes are 294912, and the remaining two sprites take 288.
  EXPECT_EQ(uploads[0]->values, (std::vector<int64_t>{1, 0, 0, 0, 2048 * 4 * 36}));
  EXPECT_EQ(uploads[1]->values, (std::vector<int64_t>{1, 0, 0, 0, 2 * 4 * 36}));
  // All sprites share one texture, yet the refill forces a second draw, and its indices start
  // again at 0.
  EXPECT_EQ(Draws(), (std::vector<std::vector<int64_t>>{{2048 * 6, 0}, {12, 0}}));
  // Vertex 4 opens the second sprite of the last upload, which is number 2049 and so has x = 49.
  EXPECT_FLOAT_EQ(Vertices()[4].x, float(2049 % 100));  // second sprite of the refill
}

}  // namespace
