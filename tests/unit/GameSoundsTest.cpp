// The game's sounds over a device that never plays: the test pulls the
// mixer's output itself. A whole game on the fake OS drives them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameTestFixture.h"
#include "app/GameSounds.h"
#include "platform/AudioDevice.h"

namespace {

// Starts no thread of its own: Start only keeps the mixer, and sound time moves on just when a
// test mixes frames. Tests can therefore run game frames and listen afterwards with repeatable
// results.
class PulledAudio : public AudioDevice {
 public:
  int rate = 48000;
  std::string failure;
  int opens = 0;
  Mixer* mixer = nullptr;

  int Open(std::string* error) override {
    ++opens;
    if (!failure.empty()) *error = failure;
    // A rate of 0 tells the caller that no device opened.
    return failure.empty() ? rate : 0;
  }
  void Start(Mixer* output) override { mixer = output; }
  void Close() override { mixer = nullptr; }

  // Left and right RMS of the next frames.
  std::pair<double, double> Pull(int frames = 2400) {
    // Samples are interleaved left, right, so frames take twice as many floats. The default 2400
    // frames are 50 ms at 48 kHz.
    std::vector<float> out(size_t(frames) * 2);
    mixer->Mix(out.data(), frames);
    double left = 0, right = 0;
    for (int i = 0; i < frames; ++i) {
      left += double(out[size_t(2 * i)]) * out[size_t(2 * i)];
      right += double(out[size_t(2 * i + 1)]) * out[size_t(2 * i + 1)];
    }
    return {std::sqrt(left / frames), std::sqrt(right / frames)};
  }
};

TEST(GameSoundsDeviceTest, NoDeviceIsOneLineOnStderrAndVolumeZeroOpensNone) {
  PulledAudio audio;
  audio.failure = "no driver";
  // Capturing starts before construction, because the constructor is what prints the line.
  testing::internal::CaptureStderr();
  GameSounds failed(&audio, 80);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "cogmire: no audio device (no driver); playing without sound\n");
  EXPECT_FALSE(failed.Playing());
  failed.Update(1 / 60.0f, true);  // harmless
  failed.Explosion({0, 0, 0});

  PulledAudio muted;
  GameSounds quiet(&muted, 0);
  EXPECT_EQ(muted.opens, 0);
  EXPECT_FALSE(quiet.Playing());
}

class GameSoundsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    EmptyWorld();
    // The base tear-down destroys the game while this device member still exists, so the sounds
    // never outlive it.
    game->StartSounds(&audio, 100);
    ASSERT_TRUE(game->sounds->Playing());
  }
  PulledAudio audio;
};

TEST_F(GameSoundsTest, TheEngineFollowsTheSpeedAndTheWorldFallsSilentUnderAMenu) {
  EXPECT_EQ(audio.Pull().first, 0.0) << "the start menu is quiet";
  Tap(vk::Down);
  EXPECT_GT(audio.Pull().first, 0.0) << "a menu move clicks";
  // A full second is mixed and thrown away so that the click has died out before the next
  // measurement.
  audio.Pull(48000);
  Tap(vk::Up);
  StartPlaying();
  audio.Pull(48000);  // the clicks
  for (int i = 0; i < 30; ++i) Frame();
  const double standing = audio.Pull().first;
  for (int i = 0; i < 30; ++i) Frame({vk::W});
  const double driving = audio.Pull().first;
  EXPECT_GT(standing, 0.0) << "the engine idles";
  EXPECT_GT(driving, 1.5 * standing);
  Frame({vk::Escape});
  ASSERT_FALSE(menu->playing);
  audio.Pull(48000);  // the rest of anything the menu itself played
  EXPECT_EQ(audio.Pull(), std::make_pair(0.0, 0.0));
}

TEST_F(GameSoundsTest, LosingFocusSilencesEverything) {
  StartPlaying();
  Frame({vk::W});
  // A first parameter of 0 means the window lost focus and 1 that it gained it. The sound must
  // come back on the message alone, with no frame run in between.
  game->HandleMessage(game->window, Msg::Activate, 0, 0);
  EXPECT_EQ(audio.Pull(), std::make_pair(0.0, 0.0));
  game->HandleMessage(game->window, Msg::Activate, 1, 0);
  EXPECT_GT(audio.Pull().first, 0.0);
}

TEST_F(GameSoundsTest, AnExplosionIsLouderOnItsSideAndFainterFarAway) {
  StartPlaying();
  Frame();
  audio.mixer->StopAll();  // the engine
  const Camera* camera = resources->camera;
  // The first row of the view matrix serves as the camera's right axis in world space.
  const Float3 right{camera->view.m[0][0], camera->view.m[0][1], camera->view.m[0][2]};
  const Float3 eye = camera->WorldPosition();

  game->sounds->Explosion(eye + right * 20);
  const auto [nearLeft, nearRight] = audio.Pull();
  EXPECT_GT(nearRight, 3 * nearLeft);
  audio.mixer->StopAll();

  game->sounds->Explosion(eye - right * 200);
  const auto [farLeft, farRight] = audio.Pull();
  EXPECT_GT(farLeft, 3 * farRight);
  // The second explosion is on the other side, so the louder channel of each is compared: ten
  // times the distance must give less than a fifth of the level.
  EXPECT_LT(farLeft, nearRight / 5);
}

// Sign changes of the left channel over the next tenth of a second (shorter
// than the eating sound at any pitch), then the rest of it let go.
int Crossings(PulledAudio& audio) {
  std::vector<float> out(2 * 4800);
  audio.mixer->Mix(out.data(), 4800);
  audio.mixer->StopAll();
  int crossings = 0;
  // Steps of two stay on the left channel. More sign changes mean a higher pitch: a plain 200 Hz
  // tone would give about 40 in this tenth of a second.
  for (size_t i = 2; i < out.size(); i += 2) crossings += (out[i] < 0) != (out[i - 2] < 0);
  return crossings;
}

TEST_F(GameSoundsTest, BiggerPreySoundsLowerAndTheVolumeScalesEverything) {
  StartPlaying();
  Frame();
  audio.mixer->StopAll();
  game->sounds->EnemyEaten({0, 0, 0}, 0.5f);  // size class 0
  const int small = Crossings(audio);
  game->sounds->EnemyEaten({0, 0, 0}, 8.5f);  // size class 4
  const int large = Crossings(audio);
  // The small prey must cross zero more than one and a half times as often as the large.
  EXPECT_GT(small, large * 3 / 2);

  game->sounds->Hurt({0, 0, 0});
  const double full = audio.Pull().first;
  audio.mixer->SetMasterGain(1);  // what volume 100 sets
  // A separate device and mixer, so the two volumes cannot affect each other; the same sound at
  // the same place leaves volume as the only difference.
  PulledAudio half;
  GameSounds quieter(&half, 50);
  ASSERT_TRUE(quieter.Playing());
  quieter.Hurt({0, 0, 0});
  EXPECT_NEAR(half.Pull().first, full / 2, full * 0.01);
}

TEST_F(GameSoundsTest, LowFuelBeepsOnceASecond) {
  StartPlaying();
  // A fifth of 200 is 40, so 30 is low.
  resources->player->fuel = 30;  // below a fifth of 200
  int beeps = 0;
  int voicesBefore = audio.mixer->ActiveVoices();
  for (int frame = 0; frame < 180; ++frame) {  // three seconds
    Frame();
    // Mixing every frame lets a finished beep leave the voice count, so that the next one shows as
    // a rise.
    audio.Pull(800);  // a frame's worth at 48 kHz
    const int voices = audio.mixer->ActiveVoices();
    // Needing more than one voice keeps the engine's own start, from 0 to 1, from counting as a
    // beep.
    if (voices > voicesBefore && voices > 1) ++beeps;  // beyond the engine
    voicesBefore = voices;
  }
  EXPECT_EQ(beeps, 3);

  resources->player->fuel = 100;
  for (int frame = 0; frame < 120; ++frame) Frame();
  // No sound was mixed during those 120 frames, so this second lets any leftover beep run out
  // before voices are counted.
  audio.Pull(48000);
  EXPECT_EQ(audio.mixer->ActiveVoices(), 1) << "only the engine at ample fuel";
}

}  // namespace
