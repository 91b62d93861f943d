// The WAVE reader: 16-bit PCM mono and stereo decoded to mono floats at the
// mixer's rate, and every malformed file refused with a reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/WavFile.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Tag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

struct WavFields {
  uint16_t tag = 1, channels = 1, bits = 16;
  uint32_t rate = 48000;
  std::vector<int16_t> samples;
};

std::vector<uint8_t> Wav(const WavFields& fields) {
  std::vector<uint8_t> out;
  Tag(out, "RIFF");
  Put32(out, 0);  // readers do not trust this size
  Tag(out, "WAVE");
  Tag(out, "LIST");  // a chunk to skip, odd-sized and padded
  Put32(out, 3);
  for (uint8_t byte : {1, 2, 3, 0}) out.push_back(byte);
  Tag(out, "fmt ");
  Put32(out, 16);
  Put16(out, fields.tag);
  Put16(out, fields.channels);
  Put32(out, fields.rate);
  Put32(out, fields.rate * fields.channels * 2);
  Put16(out, uint16_t(fields.channels * 2));
  Put16(out, fields.bits);
  Tag(out, "data");
  Put32(out, uint32_t(fields.samples.size() * 2));
  for (int16_t s : fields.samples) Put16(out, uint16_t(s));
  return out;
}

TEST(WavFileTest, DecodesMonoAndFoldsStereoIntoMono) {
  std::vector<float> mono;
  std::string error;
  ASSERT_TRUE(DecodeWav(Wav({.samples = {16384, -32768, 0}}), 48000, &mono, &error)) << error;
  EXPECT_EQ(mono, (std::vector<float>{0.5f, -1.0f, 0.0f}));

  ASSERT_TRUE(
      DecodeWav(Wav({.channels = 2, .samples = {16384, 0, -16384, -16384}}), 48000, &mono, &error))
      << error;
  EXPECT_EQ(mono, (std::vector<float>{0.25f, -0.5f}));
}

TEST(WavFileTest, ResamplesToTheOutputRate) {
  std::vector<float> mono;
  std::string error;
  ASSERT_TRUE(
      DecodeWav(Wav({.rate = 24000, .samples = {0, 16384, 0, -16384}}), 48000, &mono, &error));
  ASSERT_EQ(mono.size(), 8u);
  EXPECT_FLOAT_EQ(mono[1], 0.25f);  // halfway between the first two samples
  EXPECT_FLOAT_EQ(mono[2], 0.5f);
}

TEST(WavFileTest, RefusesMalformedFilesWithAReason) {
  const std::vector<uint8_t> good = Wav({.samples = {1, 2, 3, 4}});
  std::vector<uint8_t> cutShort(good.begin(), good.end() - 4);
  std::vector<uint8_t> noData(good.begin(),
                              good.begin() + 48);  // up to the end of the format chunk
  std::vector<uint8_t> hugeChunk = good;
  hugeChunk[16] = 0xFF, hugeChunk[17] = 0xFF, hugeChunk[18] = 0xFF, hugeChunk[19] = 0xFF;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a RIFF WAVE file"},
      {"not RIFF", std::vector<uint8_t>(64, 'x'), "not a RIFF WAVE file"},
      {"chunk past the end", hugeChunk, "a chunk runs past the end of the file"},
      {"data cut short", cutShort, "a chunk runs past the end of the file"},
      {"no data", noData, "no sound data"},
      {"float samples", Wav({.tag = 3, .samples = {1}}), "not 16-bit PCM"},
      {"8-bit samples", Wav({.bits = 8, .samples = {1}}), "not 16-bit PCM"},
      {"six channels", Wav({.channels = 6, .samples = {1, 2, 3, 4, 5, 6}}), "not mono or stereo"},
      {"rate zero", Wav({.rate = 0, .samples = {1}}), "sample rate out of range"},
      {"empty data", Wav({}), "no sound data"},
  };
  for (const auto& c : cases) {
    std::vector<float> mono{1.0f};
    std::string error;
    EXPECT_FALSE(DecodeWav(c.bytes, 48000, &mono, &error)) << c.name;
    EXPECT_EQ(error, c.reason) << c.name;
    EXPECT_TRUE(mono.empty()) << c.name;
  }
}

}  // namespace
