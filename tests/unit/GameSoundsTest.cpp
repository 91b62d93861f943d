// The game's sounds over a device that never plays: the test pulls the
// mixer's output itself. A whole game on the fake OS drives them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameTestFixture.h"
#include "app/GameSounds.h"
#include "platform/AudioDevice.h"

namespace {

// No audio thread exists here: sound advances only when a test calls Pull() or mixes directly, so
// each measurement covers an exact number of frames.
class PulledAudio : public AudioDevice {
 public:
  int rate = 48000;
  std::string failure;
  int opens = 0;
  Mixer* mixer = nullptr;

  // A rate of 0 reports failure, and the error text is written only in that case.
  int Open(std::string* error) override {
    ++opens;
    if (!failure.empty()) *error = failure;
    return failure.empty() ? rate : 0;
  }
  void Start(Mixer* output) override { mixer = output; }
  void Close() override { mixer = nullptr; }

  // Left and right RMS of the next frames.
  std::pair<double, double> Pull(int frames = 2400) {
    // Samples are interleaved left, right. The default 2400 frames are 50 ms at 48 kHz. Every pull
    // also moves the playing sounds on, so tests use long pulls to let earlier sounds run out.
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
  testing::internal::CaptureStderr();
  GameSounds failed(&audio, 80);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "cogmire: no audio device (no driver); playing without sound\n");
  EXPECT_FALSE(failed.Playing());
  failed.Update(1 / 60.0f, true);  // harmless
  failed.Explosion({0, 0, 0});

  PulledAudio muted;
  GameSounds quiet(&muted, 0);
  // At volume 0 the device must not even be opened, which the counter shows.
  EXPECT_EQ(muted.opens, 0);
  EXPECT_FALSE(quiet.Playing());
}

// A mono 8-bit sound in an extensible header, a common export format.
std::vector<uint8_t> LoudWav() {
  std::vector<uint8_t> wav;
  // Writes the low byte first, as RIFF requires: put(40, 4) gives 40, 0, 0, 0.
  const auto put = [&wav](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.push_back(uint8_t(value >> (8 * i)));
  };
  const auto tag = [&wav](const char* name) { wav.insert(wav.end(), name, name + 4); };
  tag("RIFF"), put(0, 4), tag("WAVE");
  tag("fmt "), put(40, 4), put(0xFFFE, 2), put(1, 2), put(48000, 4), put(48000, 4), put(1, 2),
      put(8, 2), put(22, 2), put(8, 2), put(4, 4), put(1, 2);
  // The fields above take 26 bytes; these fourteen complete the 40 declared for the chunk.
  for (uint8_t byte :
       {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
    wav.push_back(byte);
  tag("data"), put(4800, 4);
  // Unsigned 8-bit samples centre on 128, so 0x20 and 0xE0 are 96 below and 96 above it, or 0.75
  // of full scale. 4800 of them last a tenth of a second.
  for (int i = 0; i < 4800; ++i) wav.push_back(i % 2 ? 0xE0 : 0x20);
  return wav;
}

// A sound that is there but refused is named once, whatever the reason; a
// missing one says nothing; the game plays the rest.
TEST(GameSoundsFilesTest, ARefusedSoundIsNamedOnceAndTheOthersPlay) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::string folder = testing::TempDir() + "cogmire-sounds-XXXXXX";
  // mkdtemp replaces the X's in place, so folder holds the real name from here on.
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  std::filesystem::create_directory(folder + "/Sounds");
  const std::vector<uint8_t> loud = LoudWav();
  std::ofstream(folder + "/Sounds/menumove.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(loud.data()), long(loud.size()));
  std::ofstream(folder + "/Sounds/engine.wav") << "not a sound";
  // Opening a pipe for reading normally blocks until a writer appears, so a loader that did not
  // check the file type first could hang here.
  ASSERT_EQ(::mkfifo((folder + "/Sounds/hurt.wav").c_str(), 0644), 0);
  // Sounds are found relative to the working directory. It is restored before the folder is
  // removed.
  std::filesystem::current_path(folder);
  PulledAudio audio;
  testing::internal::CaptureStderr();
  {
    GameSounds sounds(&audio, 100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cogmire: Sounds/engine.wav is not played: not a RIFF WAVE file\n"
              "cogmire: Sounds/hurt.wav is not played: not a regular file\n");
    ASSERT_TRUE(sounds.Playing());
    sounds.MenuMoved();
    EXPECT_GT(audio.Pull(4800).first, 0.1);
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
}

class GameSoundsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    EmptyWorld();
    game->StartSounds(&audio, 100);
    ASSERT_TRUE(game->sounds->Playing());
  }
  // This member is destroyed before those of the base fixture, but GameTest::TearDown() has
  // already released the game by then, so the device outlives its user.
  PulledAudio audio;
};

TEST_F(GameSoundsTest, TheEngineFollowsTheSpeedAndTheWorldFallsSilentUnderAMenu) {
  EXPECT_EQ(audio.Pull().first, 0.0) << "the start menu is quiet";
  Tap(vk::Down);
  EXPECT_GT(audio.Pull().first, 0.0) << "a menu move clicks";
  audio.Pull(48000);
  // Moves the selection back, so that Enter in StartPlaying() chooses the entry that starts play.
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
  // Compared with exact zeros: an engine that was merely turned down would fail.
  EXPECT_EQ(audio.Pull(), std::make_pair(0.0, 0.0));
}

TEST_F(GameSoundsTest, LosingFocusSilencesEverything) {
  StartPlaying();
  Frame({vk::W});
  // The third argument tells the two cases apart: 0 is focus lost, 1 is focus gained. Sound must
  // return on the message alone, with no frame updated in between.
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
  // The camera's right axis, read from the first row of its view matrix, so the explosions lie
  // directly to one side whichever way the camera faces.
  const Float3 right{camera->view.m[0][0], camera->view.m[0][1], camera->view.m[0][2]};
  const Float3 eye = camera->WorldPosition();

  game->sounds->Explosion(eye + right * 20);
  const auto [nearLeft, nearRight] = audio.Pull();
  EXPECT_GT(nearRight, 3 * nearLeft);
  // Cuts off the rest of the first explosion, which would otherwise be mixed into the second
  // measurement.
  audio.mixer->StopAll();

  game->sounds->Explosion(eye - right * 200);
  const auto [farLeft, farRight] = audio.Pull();
  EXPECT_GT(farLeft, 3 * farRight);
  // Ten times the distance must bring the louder channel below a fifth of its near level.
  EXPECT_LT(farLeft, nearRight / 5);
}

// Sign changes of the left channel over the next tenth of a second (shorter
// than the eating sound at any pitch), then the rest of it let go.
int Crossings(PulledAudio& audio) {
  std::vector<float> out(2 * 4800);
  audio.mixer->Mix(out.data(), 4800);
  audio.mixer->StopAll();
  int crossings = 0;
  // Index i steps over whole frames, so both samples are from the left channel. A steady tone
  // changes sign twice per cycle: 500 Hz would give about 100 crossings in this tenth of a second.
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
  EXPECT_GT(small, large * 3 / 2);

  game->sounds->Hurt({0, 0, 0});
  const double full = audio.Pull().first;
  audio.mixer->SetMasterGain(1);  // what volume 100 sets
  PulledAudio half;
  GameSounds quieter(&half, 50);
  ASSERT_TRUE(quieter.Playing());
  quieter.Hurt({0, 0, 0});
  // The second mixer runs at volume 50, so the same sound must have half the RMS, within one
  // percent of the full level.
  EXPECT_NEAR(half.Pull().first, full / 2, full * 0.01);
}

TEST_F(GameSoundsTest, LowFuelBeepsOnceASecond) {
  StartPlaying();
  resources->player->fuel = 30;  // below a fifth of 200
  int beeps = 0;
  int voicesBefore = audio.mixer->ActiveVoices();
  for (int frame = 0; frame < 180; ++frame) {  // three seconds
    Frame();
    // 48000 / 60 = 800, which keeps the mixer in step with game time and lets each beep end before
    // the next.
    audio.Pull(800);  // a frame's worth at 48 kHz
    const int voices = audio.mixer->ActiveVoices();
    // A beep is counted when the number of voices rises. Requiring more than one voice keeps the
    // engine's own start, from 0 to 1, out of the count.
    if (voices > voicesBefore && voices > 1) ++beeps;  // beyond the engine
    voicesBefore = voices;
  }
  EXPECT_EQ(beeps, 3);

  resources->player->fuel = 100;
  for (int frame = 0; frame < 120; ++frame) Frame();
  audio.Pull(48000);
  EXPECT_EQ(audio.mixer->ActiveVoices(), 1) << "only the engine at ample fuel";
}

}  // namespace
