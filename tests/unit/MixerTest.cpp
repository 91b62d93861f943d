// The software mixer: gains per channel, ends and loops, playback rates,
// voice ids that outlive their voice, the hold, the master gain and the limiter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Mixer.h"

namespace {

std::vector<float> MixFrames(Mixer& mixer, int frames) {
  // Each frame is a left and a right float. The 99 filled in beforehand would show up in any slot
  // that Mix left unwritten.
  std::vector<float> out(size_t(frames) * 2, 99.0f);
  mixer.Mix(out.data(), frames);
  return out;
}

TEST(MixerTest, AVoicePlaysItsSamplesThroughEachChannelsGainAndEnds) {
  Mixer mixer(48000);
  const SoundId sound = mixer.AddSound({0.5f, -0.5f, 0.25f});
  // The three numbers are left gain, right gain and playback rate. The first sample, 0.5, gives
  // 0.5 and 0.25, and the fourth frame is silent because the sound has only three samples.
  const VoiceId voice = mixer.Play(sound, {1.0f, 0.5f, 1.0f}, false);
  ASSERT_NE(voice, kNoVoice);
  EXPECT_EQ(MixFrames(mixer, 4),
            (std::vector<float>{0.5f, 0.25f, -0.5f, -0.25f, 0.25f, 0.125f, 0, 0}));
  EXPECT_FALSE(mixer.IsPlaying(voice));
  EXPECT_EQ(mixer.ActiveVoices(), 0);
}

TEST(MixerTest, ALoopWrapsAndRatesStepThroughTheSamples) {
  Mixer mixer(48000);
  const SoundId ramp = mixer.AddSound({0.0f, 0.2f, 0.4f, 0.6f});
  const VoiceId loop = mixer.Play(ramp, {1, 0, 1}, true);
  std::vector<float> out = MixFrames(mixer, 6);
  EXPECT_FLOAT_EQ(out[8], 0.0f);  // frame 4 is the first sample again
  EXPECT_FLOAT_EQ(out[10], 0.2f);
  EXPECT_TRUE(mixer.IsPlaying(loop));
  // The loop would otherwise go on and add itself to the next mix.
  mixer.Stop(loop);

  mixer.Play(ramp, {1, 0, 0.5f}, false);  // half rate: every other frame lies between two samples
  out = MixFrames(mixer, 3);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  // At rate 0.5 the second frame reads position 0.5, halfway between 0.0 and 0.2.
  EXPECT_FLOAT_EQ(out[2], 0.1f);
  EXPECT_FLOAT_EQ(out[4], 0.2f);
}

TEST(MixerTest, AnEndedVoicesIdLeavesTheVoiceThatReusesItsSlotAlone) {
  Mixer mixer(48000);
  const SoundId blip = mixer.AddSound({0.5f});
  const VoiceId first = mixer.Play(blip, {}, false);
  MixFrames(mixer, 2);  // ends
  const SoundId hum = mixer.AddSound({0.25f});
  const VoiceId second = mixer.Play(hum, {}, true);
  // The new voice gets a different id even when it takes over the ended voice's slot, so Stop and
  // Set with the old id do nothing to it.
  ASSERT_NE(first, second);
  mixer.Stop(first);
  mixer.Set(first, {0, 0, 1});
  EXPECT_TRUE(mixer.IsPlaying(second));
  EXPECT_FLOAT_EQ(MixFrames(mixer, 1)[0], 0.25f);
}

TEST(MixerTest, HoldSilencesWithoutLosingThePlaceAndTheMasterGainScales) {
  Mixer mixer(48000);
  const SoundId sound = mixer.AddSound({0.8f, 0.4f});
  mixer.Play(sound, {}, false);
  mixer.SetHeld(true);
  EXPECT_EQ(MixFrames(mixer, 2), std::vector<float>(4, 0.0f));
  mixer.SetHeld(false);
  std::vector<float> out = MixFrames(mixer, 2);
  EXPECT_FLOAT_EQ(out[0], 0.8f);
  EXPECT_FLOAT_EQ(out[2], 0.4f);

  mixer.Play(sound, {}, false);
  mixer.SetMasterGain(0.5f);
  EXPECT_FLOAT_EQ(MixFrames(mixer, 1)[0], 0.4f);
}

// Voices that sum past full scale are turned down, never clipped, and the
// level comes back once the loud part is over.
TEST(MixerTest, ALoudSumStaysUnderFullScaleAndTheLevelRecovers) {
  Mixer mixer(48000);
  const SoundId loud = mixer.AddSound(std::vector<float>(4800, 0.9f));
  const SoundId quiet = mixer.AddSound(std::vector<float>(48000, 0.5f));
  for (int i = 0; i < 4; ++i) mixer.Play(loud, {1.0f, -1.0f, 1}, false);  // 3.6 on both sides
  std::vector<float> out = MixFrames(mixer, 4800);
  float peak = 0;
  for (float sample : out) peak = std::max(peak, std::fabs(sample));
  EXPECT_LT(peak, 0.999f);
  EXPECT_GT(peak, 0.9f);  // turned down to just under full scale, not silenced

  mixer.Play(quiet, {}, false);
  out = MixFrames(mixer, 48000);
  EXPECT_LT(out[0], 0.4f);  // still recovering from the loud part
  EXPECT_FLOAT_EQ(out[2 * 47999], 0.5f);
}

TEST(MixerTest, UnknownSoundsAndAFullSetOfVoicesPlayNothing) {
  Mixer mixer(48000);
  EXPECT_EQ(mixer.AddSound({}), kNoSound);
  EXPECT_EQ(mixer.Play(kNoSound, {}, false), kNoVoice);
  // No sound exists yet, because the empty one was refused, so 7 is an unknown id.
  EXPECT_EQ(mixer.Play(7, {}, false), kNoVoice);
  const SoundId sound = mixer.AddSound({0.1f});
  // These voices loop so that none ends and frees a slot. The extra Play is then refused and does
  // not replace a running voice.
  for (int i = 0; i < Mixer::kVoices; ++i) ASSERT_NE(mixer.Play(sound, {}, true), kNoVoice);
  EXPECT_EQ(mixer.Play(sound, {}, false), kNoVoice);
  mixer.StopAll();
  EXPECT_EQ(mixer.ActiveVoices(), 0);
}

}  // namespace
