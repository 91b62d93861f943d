// Both devices answer every description alike: one table of buffer and
// texture descriptions, each created on the real GL device and on the
// recording device that the unit tests trust.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GlFixture.h"
#include "platform/GpuValidation.h"
#include "platform/RecordingGpu.h"

namespace {

// Runs tables of good and bad descriptions through a validation function and two devices, and
// expects one verdict from all three. The GL device comes from the base fixture, and the recording
// device is set up beside it. Each row is judged first by the validator, where a null result means
// accepted, and then by both devices in turn. The creation tests compare the returned flag and the
// out pointer with the row's verdict. The box test creates valid buffers, updates them and judges
// by the bytes found afterwards.
class DeviceValidationTest : public GlFixture {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    // CreateDevice wants somewhere to put the feature level; the tests here don't read it.
    uint32_t level = 0;
    ASSERT_TRUE(recording.CreateDevice(&recordingDevice, &recordingContext, &level));
  }
  void TearDown() override {
    // The context goes before its device, the same order the base uses for the GL pair.
    SafeRelease(recordingContext);
    SafeRelease(recordingDevice);
    GlFixture::TearDown();
  }

  // Held by value, so it exists before SetUp and is destroyed after TearDown, when the device and
  // context it made are already released.
  RecordingGpu recording;
  GpuDevice* recordingDevice = nullptr;
  GpuContext* recordingContext = nullptr;
};

// Enough zero bytes for any subresource of the cases below.
const std::vector<uint8_t> kZeros(64 * 64 * 16, 0);
// kZeros is defined earlier in the same file, so it is built before its pointer is taken here.
// Eight entries cover the accepted textures: the cube needs six (one per face) and the 4x4 chain
// three.
const SubresourceData kData[8] = {
    {kZeros.data(), 0, 0}, {kZeros.data(), 0, 0}, {kZeros.data(), 0, 0}, {kZeros.data(), 0, 0},
    {kZeros.data(), 0, 0}, {kZeros.data(), 0, 0}, {kZeros.data(), 0, 0}, {kZeros.data(), 0, 0}};
// Entry 0 has bytes and entry 1 has none. Passed whole, it is a texture whose second mip is
// missing; passed as kMissing + 1, it is a non-null array whose first entry holds a null pointer.
const SubresourceData kMissing[8] = {{kZeros.data(), 0, 0}, {nullptr, 0, 0}};

// Most rejected rows sit close to an accepted one, so a failure points at one rule. For constant
// buffers, 192 bytes is 12 * 16 and passes, while 100 is 6 * 16 + 4 and must fail.
TEST_F(DeviceValidationTest, BothDevicesAcceptAndRejectTheSameBuffers) {
  const struct {
    const char* what;
    // The rows name only the fields that matter to them; the others keep the defaults of
    // BufferDesc.
    BufferDesc desc;
    // Null means no initial data at all, which is a different case from an entry whose own pointer
    // is null.
    const SubresourceData* data;
    bool valid;
  } cases[] = {
      {.what = "vertex buffer with data",
       .desc = {.byteWidth = 72, .usage = Usage::Immutable, .bindFlags = BindFlag::VertexBuffer},
       .data = kData,
       .valid = true},
      {.what = "constant buffer",
       .desc = {.byteWidth = 192, .bindFlags = BindFlag::ConstantBuffer},
       .data = nullptr,
       .valid = true},
      {.what = "dynamic, writable",
       .desc = {.byteWidth = 36,
                .usage = Usage::Dynamic,
                .bindFlags = BindFlag::VertexBuffer,
                .cpuAccessFlags = CpuAccess::Write},
       .data = nullptr,
       .valid = true},
      {.what = "zero size",
       .desc = {.byteWidth = 0, .bindFlags = BindFlag::VertexBuffer},
       .data = nullptr,
       .valid = false},
      {.what = "immutable without data",
       .desc = {.byteWidth = 72, .usage = Usage::Immutable, .bindFlags = BindFlag::VertexBuffer},
       .data = nullptr,
       .valid = false},
      {.what = "immutable with a null pointer",
       .desc = {.byteWidth = 72, .usage = Usage::Immutable, .bindFlags = BindFlag::IndexBuffer},
       .data = kMissing + 1,
       .valid = false},
      {.what = "dynamic, not writable",
       .desc = {.byteWidth = 36, .usage = Usage::Dynamic, .bindFlags = BindFlag::VertexBuffer},
       .data = nullptr,
       .valid = false},
      {.what = "constant buffer of 100 bytes",
       .desc = {.byteWidth = 100, .bindFlags = BindFlag::ConstantBuffer},
       .data = nullptr,
       .valid = false},
  };
  for (const auto& c : cases) {
    // The validator answers with a pointer, so it is compared with nullptr first to get a bool
    // that can be matched with valid.
    EXPECT_EQ(ValidateBuffer(c.desc, c.data) == nullptr, c.valid) << c.what;
    for (GpuDevice* target : {device, recordingDevice}) {
      // Starts null for each device, so a rejected call that leaves the out pointer alone still
      // reads as no buffer.
      GpuBuffer* buffer = nullptr;
      // EXPECT rather than ASSERT, so one wrong row doesn't hide the rows after it.
      EXPECT_EQ(target->CreateBuffer(c.desc, c.data, &buffer), c.valid)
          << c.what << (target == device ? " on GL" : " on the recording device");
      // Checked apart from the return value: a device that reports failure but still hands out a
      // buffer is caught here.
      EXPECT_EQ(buffer != nullptr, c.valid) << c.what;
      SafeRelease(buffer);
    }
  }
}

// The limits are tried one step over: width 16385 against 16384, and five mips for an 8x8 image
// whose chain is 8, 4, 2, 1, which is four levels. Depth format and depth bind must come together,
// so one row has both and two rows have just one of them.
TEST_F(DeviceValidationTest, BothDevicesAcceptAndRejectTheSameTextures) {
  // Two rejected rows keep this flag and break one cube rule each, the face count or the square
  // shape. Another keeps six slices but drops the flag.
  const uint32_t cube = MiscFlag::TextureCube;
  const struct {
    const char* what;
    Texture2DDesc desc;
    // One entry per subresource. The row with a missing second mip has a good first entry, so a
    // check of entry 0 alone would wrongly accept it.
    const SubresourceData* data;
    bool valid;
  } cases[] = {
      {.what = "RGBA image",
       .desc = {.width = 16,
                .height = 8,
                .format = Format::R8G8B8A8_UNorm,
                .bindFlags = BindFlag::ShaderResource},
       .data = kData,
       .valid = true},
      {.what = "full chain by mipLevels 0",
       .desc = {.width = 4,
                .height = 4,
                .mipLevels = 0,
                .format = Format::R8G8B8A8_UNorm,
                .usage = Usage::Immutable,
                .bindFlags = BindFlag::ShaderResource},
       .data = kData,
       .valid = true},
      {.what = "cube",
       .desc = {.width = 8,
                .height = 8,
                .arraySize = 6,
                .format = Format::R8G8B8A8_UNorm,
                .bindFlags = BindFlag::ShaderResource,
                .miscFlags = cube},
       .data = kData,
       .valid = true},
      {.what = "depth buffer",
       .desc = {.width = 64,
                .height = 64,
                .format = Format::D24_UNorm_S8_UInt,
                .bindFlags = BindFlag::DepthStencil},
       .data = nullptr,
       .valid = true},
      {.what = "zero width",
       .desc = {.width = 0, .height = 8, .format = Format::R8G8B8A8_UNorm},
       .data = nullptr,
       .valid = false},
      {.what = "wider than 16384",
       .desc = {.width = 16385, .height = 1, .format = Format::R8G8B8A8_UNorm},
       .data = nullptr,
       .valid = false},
      {.what = "no format",
       .desc = {.width = 8, .height = 8, .format = Format::Unknown},
       .data = nullptr,
       .valid = false},
      {.what = "vertex format",
       .desc = {.width = 8, .height = 8, .format = Format::R32G32B32_Float},
       .data = nullptr,
       .valid = false},
      {.what = "more mips than the chain",
       .desc = {.width = 8, .height = 8, .mipLevels = 5, .format = Format::R8G8B8A8_UNorm},
       .data = kData,
       .valid = false},
      {.what = "cube of five faces",
       .desc = {.width = 8,
                .height = 8,
                .arraySize = 5,
                .format = Format::R8G8B8A8_UNorm,
                .miscFlags = cube},
       .data = kData,
       .valid = false},
      {.what = "cube not square",
       .desc = {.width = 8,
                .height = 4,
                .arraySize = 6,
                .format = Format::R8G8B8A8_UNorm,
                .miscFlags = cube},
       .data = kData,
       .valid = false},
      {.what = "array that is no cube",
       .desc = {.width = 8, .height = 8, .arraySize = 6, .format = Format::R8G8B8A8_UNorm},
       .data = kData,
       .valid = false},
      {.what = "immutable without data",
       .desc =
           {.width = 8, .height = 8, .format = Format::R8G8B8A8_UNorm, .usage = Usage::Immutable},
       .data = nullptr,
       .valid = false},
      {.what = "immutable missing its second mip",
       .desc = {.width = 2,
                .height = 2,
                .mipLevels = 2,
                .format = Format::R8G8B8A8_UNorm,
                .usage = Usage::Immutable},
       .data = kMissing,
       .valid = false},
      {.what = "depth format without the depth bind",
       .desc = {.width = 8, .height = 8, .format = Format::D24_UNorm_S8_UInt},
       .data = nullptr,
       .valid = false},
      {.what = "depth bind with a colour format",
       .desc = {.width = 8,
                .height = 8,
                .format = Format::R8G8B8A8_UNorm,
                .bindFlags = BindFlag::DepthStencil},
       .data = nullptr,
       .valid = false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValidateTexture2D(c.desc, c.data) == nullptr, c.valid) << c.what;
    for (GpuDevice* target : {device, recordingDevice}) {
      GpuTexture2D* texture = nullptr;
      EXPECT_EQ(target->CreateTexture2D(c.desc, c.data, &texture), c.valid)
          << c.what << (target == device ? " on GL" : " on the recording device");
      EXPECT_EQ(texture != nullptr, c.valid) << c.what;
      // A request for 0 mips asks for the full chain, and the texture must report the resolved
      // count: 4x4, 2x2, 1x1 makes 3. The pointer is tested first because a failed creation leaves
      // nothing to ask.
      if (texture && c.desc.mipLevels == 0) {
        EXPECT_EQ(texture->Desc().mipLevels, 3u) << c.what;
      }
      SafeRelease(texture);
    }
  }
}

// A box update of a buffer: both devices take the same byte ranges and leave
// the bytes alone for the rest (read back through Map, where the buffer has a
// CPU copy on GL: constant and dynamic buffers).
TEST_F(DeviceValidationTest, BothDevicesTakeTheSameBufferBoxes) {
  const BufferDesc constant = {.byteWidth = 64, .bindFlags = BindFlag::ConstantBuffer};
  // With 64 bytes, an update of 36 from offset 28 ends exactly at 64 and is taken; from offset 32
  // it would end at 68 and is refused.
  const BufferDesc dynamic = {.byteWidth = 64,
                              .usage = Usage::Dynamic,
                              .bindFlags = BindFlag::VertexBuffer,
                              .cpuAccessFlags = CpuAccess::Write};
  // Its row is judged by the validator alone: the update is still issued on both devices, but the
  // buffer is not mapped to look at the bytes.
  const BufferDesc immutable = {
      .byteWidth = 64, .usage = Usage::Immutable, .bindFlags = BindFlag::VertexBuffer};
  const struct {
    const char* what;
    const BufferDesc* desc;
    // The two rows written out by hand span bytes 0 to 16, which would fit, so only their row
    // extents make them invalid.
    Box box;
    bool valid;
  } cases[] = {
      {.what = "constant, middle bytes",
       .desc = &constant,
       .box = BufferBytes(16, 16),
       .valid = true},
      {.what = "dynamic, from the start",
       .desc = &dynamic,
       .box = BufferBytes(0, 36),
       .valid = true},
      {.what = "dynamic, to the end", .desc = &dynamic, .box = BufferBytes(28, 36), .valid = true},
      {.what = "past the end", .desc = &dynamic, .box = BufferBytes(32, 36), .valid = false},
      {.what = "empty", .desc = &constant, .box = BufferBytes(8, 0), .valid = false},
      {.what = "two rows", .desc = &constant, .box = {0, 0, 0, 16, 2, 1}, .valid = false},
      {.what = "zero rows", .desc = &constant, .box = {0, 0, 0, 16, 0, 0}, .valid = false},
      {.what = "immutable", .desc = &immutable, .box = BufferBytes(0, 16), .valid = false},
  };
  // A value unlike the zeros each buffer starts with, so every byte shows whether the update
  // reached it.
  const std::vector<uint8_t> written(64, 0xAB);
  for (const auto& c : cases) {
    EXPECT_EQ(ValidateBufferBox(*c.desc, c.box) == nullptr, c.valid) << c.what;
    for (GpuDevice* target : {device, recordingDevice}) {
      const char* where = target == device ? " on GL" : " on the recording device";
      // A buffer must be updated and mapped through the context of the device that created it.
      GpuContext* on = target == device ? context : recordingContext;
      GpuBuffer* buffer = nullptr;
      // ASSERT here, since the lines below use the buffer. The descriptions themselves are all
      // valid; only the box is on trial.
      ASSERT_TRUE(target->CreateBuffer(*c.desc, kData, &buffer)) << c.what << where;
      // The call gives no result to check, so the bytes have to show whether it was taken.
      on->UpdateSubresource(buffer, 0, &c.box, written.data(), 0, 0);
      MappedSubresource mapped;
      // WriteNoOverwrite keeps the present contents, which a discarding map would not promise. The
      // bytes are compared only where Map succeeds.
      if (c.desc->usage != Usage::Immutable &&
          on->Map(buffer, 0, MapType::WriteNoOverwrite, &mapped)) {
        const auto* bytes = static_cast<const uint8_t*>(mapped.data);
        // Marks the one case where bytes outside the box can't be relied on. A constant buffer
        // must keep its zeros there, and a refused update must leave all 64 bytes zero.
        const bool dynamicValid = c.valid && c.desc->usage == Usage::Dynamic;
        for (uint32_t i = 0; i < 64; ++i) {
          // The right edge is exclusive: BufferBytes(16, 16) covers bytes 16 to 31.
          const bool inside = i >= c.box.left && i < c.box.right;
          if (dynamicValid && !inside) continue;  // undefined after the update
          EXPECT_EQ(bytes[i], c.valid && inside ? 0xAB : 0) << c.what << where << " byte " << i;
        }
        on->Unmap(buffer, 0);
      }
      SafeRelease(buffer);
    }
  }
}

}  // namespace
