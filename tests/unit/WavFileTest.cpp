// The WAVE reader: every sample format, plain and extensible, decoded to
// mono floats at the mixer's rate, and every malformed or unsupported file
// refused with a reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/WavFile.h"

namespace {

// Emits the low byte first, as WAVE stores its numbers. Bits above the sixteenth are dropped by
// the casts, so 0xFFFE becomes FE FF.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Reads exactly four characters, so a shorter name needs its padding spelled out, as in "fmt "
// with its trailing space.
void Tag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

// The header fields of a test file, with defaults that make a valid 16-bit mono sound, so a test
// names just what it changes. Designated initializers must follow the declaration order, so moving
// a field here breaks the calls that name several.
struct WavFields {
  uint16_t tag = 1, channels = 1, bits = 16;
  uint32_t rate = 48000;
  bool extensible = false;  // the tag moves into the sub-format
  // Wider than the 16-bit field it fills, so that -1 can stand apart from each size a file can
  // hold, 0 included.
  int32_t blockAlign = -1;  // -1: channels * bits / 8
  // Written as raw 16-bit words whatever tag and bits say, which lets a refused format still carry
  // some data.
  std::vector<int16_t> samples = {};
};

// A sample in [-1, 1] as the format stores it.
void PutSample(std::vector<uint8_t>& out, uint16_t tag, uint16_t bits, double value) {
  // Floats go out as their bit patterns, copied with memcpy because reading them through a pointer
  // of another type would be undefined.
  if (tag == 3 && bits == 32) {
    const float single = float(value);
    uint32_t raw;
    std::memcpy(&raw, &single, 4);
    Put32(out, raw);
  } else if (tag == 3) {
    uint64_t raw;
    std::memcpy(&raw, &value, 8);
    Put32(out, uint32_t(raw));
    Put32(out, uint32_t(raw >> 32));
  } else if (bits == 8) {
    // 8-bit samples are unsigned with silence at 128: 0.5 gives 192 and -0.5 gives 64. A value of
    // 1.0 would give 256 and wrap to 0, so callers must keep 8-bit levels below 1.
    out.push_back(uint8_t(128 + int(value * 128)));
  } else {
    // Scaled in 64 bits because 1.0 becomes 2147483648, one more than an int32_t holds; the clamp
    // then brings it down to 2147483647.
    const auto full = int64_t(value * 2147483648.0);
    const auto scaled = uint32_t(std::clamp<int64_t>(full, INT32_MIN, INT32_MAX));
    // Keeps the top bits / 8 bytes of the 32-bit value, lowest first. For 24 bits the loop runs
    // over bytes 1 to 3, so 0.5, which is 0x40000000, is stored as 00 00 40.
    for (int byte = 4 - bits / 8; byte < 4; ++byte) out.push_back(uint8_t(scaled >> (8 * byte)));
  }
}

// Assembles a whole file in memory: the 12-byte header, a 12-byte LIST chunk, the format chunk and
// the data chunk. The format body thus starts at byte 32 and, in a plain file, ends at byte 48.
// Tests patch and cut files at these offsets, so a change of layout here must be carried over to
// them.
std::vector<uint8_t> Wav(const WavFields& fields, const std::vector<double>& values = {}) {
  std::vector<uint8_t> out;
  Tag(out, "RIFF");
  Put32(out, 0);  // readers do not trust this size
  Tag(out, "WAVE");
  Tag(out, "LIST");  // a chunk to skip, odd-sized and padded
  // The size leaves out the pad byte, so the chunk claims 3 bytes and occupies 4. A reader that
  // forgot the padding would look for "fmt " one byte too early.
  Put32(out, 3);
  for (uint8_t byte : {1, 2, 3, 0}) out.push_back(byte);
  const uint16_t blockAlign = fields.blockAlign >= 0 ? uint16_t(fields.blockAlign)
                                                     : uint16_t(fields.channels * fields.bits / 8);
  Tag(out, "fmt ");
  // 40 is the 16 plain bytes, the 2-byte extension size and the 22 bytes it announces.
  Put32(out, fields.extensible ? 40 : 16);
  Put16(out, fields.extensible ? 0xFFFE : fields.tag);
  Put16(out, fields.channels);
  Put32(out, fields.rate);
  Put32(out, fields.rate * blockAlign);
  Put16(out, blockAlign);
  Put16(out, fields.bits);
  if (fields.extensible) {
    // Those 22 bytes are 2 for the valid bits, 4 for the channel mask and 16 for the sub-format.
    Put16(out, 22);  // the size of what follows
    Put16(out, fields.bits);
    Put32(out, 0);  // channel mask
    // The real format tag fills the first two bytes of the sub-format; the 14 bytes after it are
    // the same for each tag.
    Put16(out, fields.tag);
    for (uint8_t byte :
         {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
      out.push_back(byte);
  }
  // Gathered apart from the file because the chunk's size has to be written before its contents.
  std::vector<uint8_t> data;
  for (int16_t s : fields.samples) Put16(data, uint16_t(s));
  for (double value : values) PutSample(data, fields.tag, fields.bits, value);
  Tag(out, "data");
  Put32(out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

TEST(WavFileTest, DecodesMonoAndFoldsStereoIntoMono) {
  std::vector<float> mono;
  std::string error;
  // 16-bit samples are divided by 32768, so 16384 gives 0.5 and -32768 gives -1. These results are
  // exact in a float, which is why they can be compared with ==.
  ASSERT_TRUE(DecodeWav(Wav({.samples = {16384, -32768, 0}}), 48000, &mono, &error)) << error;
  EXPECT_EQ(mono, (std::vector<float>{0.5f, -1.0f, 0.0f}));

  // Each output is the mean of a left and right pair: (0.5 + 0) / 2 is 0.25 and (-0.5 - 0.5) / 2
  // is -0.5.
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
  // Doubling the rate doubles the count. Output i stands at source position i / 2, so output 2
  // falls on the second sample itself.
  ASSERT_EQ(mono.size(), 8u);
  EXPECT_FLOAT_EQ(mono[1], 0.25f);  // halfway between the first two samples
  EXPECT_FLOAT_EQ(mono[2], 0.5f);
}

// Every sample format, plain and extensible (the usual export of 16-bit
// PCM), decodes to the same levels; more channels are averaged.
TEST(WavFileTest, DecodesEverySampleFormatPlainAndExtensible) {
  // Each level is a small binary fraction that all the formats can store exactly, so one list
  // serves them all.
  const std::vector<double> levels = {0.5, -0.5, 0.25, 0};
  const struct {
    const char* name;
    uint16_t tag, bits;
    // The largest error allowed, one 8-bit step for the coarsest format and none for floats, which
    // must come through unchanged.
    float tolerance;
  } formats[] = {
      {"8-bit unsigned", 1, 8, 1 / 128.0f}, {"16-bit", 1, 16, 1e-4f},   {"24-bit", 1, 24, 1e-6f},
      {"32-bit integer", 1, 32, 1e-6f},     {"32-bit float", 3, 32, 0}, {"64-bit float", 3, 64, 0},
  };
  for (const auto& format : formats) {
    for (const bool extensible : {false, true}) {
      SCOPED_TRACE(std::string(format.name) + (extensible ? ", extensible" : ""));
      std::vector<float> mono;
      std::string error;
      ASSERT_TRUE(
          DecodeWav(Wav({.tag = format.tag, .bits = format.bits, .extensible = extensible}, levels),
                    48000, &mono, &error))
          << error;
      ASSERT_EQ(mono.size(), levels.size());
      for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_NEAR(mono[i], levels[i], format.tolerance) << i;
    }
  }
  std::vector<float> mono;
  std::string error;
  // Two frames of six channels. The first sums to 1.2 and averages to 0.2; the second, all ones,
  // shows that the mean neither exceeds nor falls short of full level.
  ASSERT_TRUE(DecodeWav(Wav({.tag = 3, .channels = 6, .bits = 32, .extensible = true},
                            {0.6, 0.6, 0, 0, -0.3, 0.3, 1, 1, 1, 1, 1, 1}),
                        48000, &mono, &error))
      << error;
  ASSERT_EQ(mono.size(), 2u);
  EXPECT_FLOAT_EQ(mono[0], 0.2f);
  EXPECT_FLOAT_EQ(mono[1], 1.0f);
}

TEST(WavFileTest, RefusesMalformedFilesWithAReason) {
  const std::vector<uint8_t> good = Wav({.samples = {1, 2, 3, 4}});
  // Drops two of the four samples while the data chunk still claims 8 bytes.
  std::vector<uint8_t> cutShort(good.begin(), good.end() - 4);
  std::vector<uint8_t> noData(good.begin(),
                              good.begin() + 48);  // up to the end of the format chunk
  std::vector<uint8_t> hugeChunk = good;
  // Bytes 16 to 19 hold the LIST chunk's size, which becomes 4294967295. Added to a 32-bit
  // position it would wrap around, so the bounds check has to survive such a size.
  hugeChunk[16] = 0xFF, hugeChunk[17] = 0xFF, hugeChunk[18] = 0xFF, hugeChunk[19] = 0xFF;
  constexpr size_t kFormatBody = 32;  // after the header, the LIST chunk and "fmt "
  std::vector<uint8_t> unknownKind = Wav({.extensible = true, .samples = {1}});
  // The sub-format starts at byte 24 of the format body and its first two bytes are the tag, so
  // byte 26 is the first of the fixed ones.
  unknownKind[kFormatBody + 26] ^= 1;  // a byte of the sub-format's fixed tail
  std::vector<uint8_t> shortExtensible = Wav({.extensible = true, .samples = {1}});
  shortExtensible[kFormatBody + 16] = 10;  // cbSize below 22
  // One 8-bit mono sample per entry at 8000 Hz, so the list lasts one second more than the limit.
  // The expected message spells out 61 and 60 and has to change along with kMaxWavSeconds.
  const std::vector<double> tooLong(8000 * (kMaxWavSeconds + 1), 0.0);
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
      {"16-bit float samples", Wav({.tag = 3, .samples = {1}}),
       "16-bit float samples are not read"},
      {"12-bit samples", Wav({.bits = 12, .samples = {1}}), "12-bit integer samples are not read"},
      {"compressed samples", Wav({.tag = 2, .samples = {1}}),
       "not PCM or float samples (format 2)"},
      {"extensible of an unknown kind", unknownKind, "extensible format of an unknown kind"},
      {"extensible, chunk too short", shortExtensible, "extensible format chunk too short"},
      {"no channels", Wav({.channels = 0, .samples = {1}}), "0 channels, not 1 to 8"},
      {"nine channels", Wav({.channels = 9, .samples = {1, 2, 3, 4, 5, 6, 7, 8, 9}}),
       "9 channels, not 1 to 8"},
      {"rate 1 Hz", Wav({.rate = 1, .samples = {1}}), "sample rate 1 Hz, not 8000 to 192000"},
      {"rate 384 kHz", Wav({.rate = 384000, .samples = {1}}),
       "sample rate 384000 Hz, not 8000 to 192000"},
      {"block size of another format", Wav({.blockAlign = 4, .samples = {1, 2}}),
       "the block size does not match the channels and samples"},
      {"a second over the longest", Wav({.bits = 8, .rate = 8000}, tooLong),
       "sound too long: 61 s, more than 60"},
      {"empty data", Wav({}), "no sound data"},
  };
  for (const auto& c : cases) {
    // Starts out filled, so the test also shows that a refusal empties the output instead of
    // leaving an earlier sound in it.
    std::vector<float> mono{1.0f};
    std::string error;
    EXPECT_FALSE(DecodeWav(c.bytes, 48000, &mono, &error)) << c.name;
    EXPECT_EQ(error, c.reason) << c.name;
    EXPECT_TRUE(mono.empty()) << c.name;
  }
}

// From a file: the same sound as from memory; a missing file says nothing
// (missing content is silent), anything else in its place says what it is.
TEST(WavFileTest, LoadsFilesAndTellsAMissingOneFromAnUnusableOne) {
  // mkdtemp overwrites the six X's in place, so it needs a writable string and the folder's name
  // is known only after the call.
  std::string folderTemplate = testing::TempDir() + "cogmire-wav-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate.data()), nullptr);
  const std::string folder = folderTemplate;
  const std::vector<uint8_t> sound = Wav({.bits = 24}, {0.5, -0.25});
  // The temporary stream closes at the end of this statement, so the bytes are on file before
  // anything loads them.
  std::ofstream(folder + "/good.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(sound.data()), long(sound.size()));
  // An ordinary open of a FIFO for reading waits for a writer, and there is none here. A loader
  // that opened it that way before checking its kind would hang the test.
  ASSERT_EQ(::mkfifo((folder + "/fifo.wav").c_str(), 0644), 0);
  std::filesystem::create_directory(folder + "/folder.wav");
  const struct {
    const char* file;
    bool loads;
    const char* reason;
  } cases[] = {
      {"good.wav", true, ""},
      {"missing.wav", false, ""},
      {"fifo.wav", false, "not a regular file"},
      {"folder.wav", false, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<float> mono{1.0f};
    // A placeholder that both a successful load and a missing file must clear, since their
    // expected reason is empty.
    std::string error = "unset";
    EXPECT_EQ(LoadWavFile(folder + "/" + c.file, 48000, &mono, &error), c.loads);
    EXPECT_EQ(error, c.reason);
    const std::vector<float> expected =
        c.loads ? std::vector<float>{0.5f, -0.25f} : std::vector<float>{};
    EXPECT_EQ(mono, expected);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
