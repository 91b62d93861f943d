// The game's sounds: loading, what each event plays, the engine's pitch and
// level, the low-fuel warning, and the silence of menus and inactive windows.
#include "app/GameSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/WavFile.h"
#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"
#include "platform/AudioDevice.h"
#include "platform/Files.h"
#include "scene/Camera.h"

namespace {

constexpr const char* kSoundFiles[] = {
    "Sounds\\engine.wav",   "Sounds\\eat.wav",       "Sounds\\segment.wav", "Sounds\\hurt.wav",
    "Sounds\\pellet.wav",   "Sounds\\explosion.wav", "Sounds\\lowfuel.wav", "Sounds\\gameover.wav",
    "Sounds\\menumove.wav", "Sounds\\menuchoose.wav"};
static_assert(std::size(kSoundFiles) == static_cast<size_t>(Sound::Count));

// The robot's top speed on flat ground, in units per second.
constexpr float kTopSpeed = 5.5f;
// Explosions closer than this play at full level; farther ones fade with
// distance.
constexpr float kFullLevelDistance = 12.0f;

VoiceParams Level(float gain, float rate = 1) { return {gain, gain, rate}; }

// Equal-power pan: -1 is hard left, 1 hard right.
VoiceParams Placed(float gain, float pan) {
  const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1) * 0.25f * 3.14159265f;
  return {gain * std::cos(angle) * 1.41421356f, gain * std::sin(angle) * 1.41421356f, 1};
}

}  // namespace

const char* SoundFile(Sound sound) { return kSoundFiles[static_cast<size_t>(sound)]; }

GameSounds::GameSounds(AudioDevice* output, int volume) {
  sounds.fill(kNoSound);
  worldVoices.fill(kNoVoice);
  if (output == nullptr || volume <= 0) return;
  std::string error;
  const int rate = output->Open(&error);
  if (rate <= 0) {
    std::fprintf(stderr, "cogmire: no audio device (%s); playing without sound\n", error.c_str());
    return;
  }
  device = output;
  mixer = std::make_unique<Mixer>(rate);
  mixer->SetMasterGain(static_cast<float>(std::min(volume, 100)) / 100.0f);
  LoadSounds();
  device->Start(mixer.get());
}

GameSounds::~GameSounds() {
  if (device) device->Close();  // the device lets go of the mixer first
}

// A missing sound file leaves that sound silent, as missing content does
// elsewhere; one that is there but refused says so once, and the game plays
// on without it.
void GameSounds::LoadSounds() {
  std::vector<float> samples;
  std::string error;
  for (size_t i = 0; i < sounds.size(); ++i) {
    if (LoadWavFile(kSoundFiles[i], mixer->SampleRate(), &samples, &error)) {
      sounds[i] = mixer->AddSound(std::move(samples));
    } else if (!error.empty()) {
      std::fprintf(stderr, "cogmire: %s is not played: %s\n", NativePath(kSoundFiles[i]).c_str(),
                   error.c_str());
    }
  }
}

void GameSounds::Update(float dt, bool inPlay) {
  if (!mixer) return;
  if (!inPlay) {
    SilenceWorld();
    return;
  }
  const Player* robot = resources ? resources->player : nullptr;
  if (robot == nullptr) return;
  UpdateEngine(dt, *robot);
  UpdateFuelWarning(dt, *robot);
}

void GameSounds::UpdateEngine(float dt, const Player& robot) {
  const Float3 position = robot.WorldPosition();
  // A new robot (a new game) starts from rest rather than from a jump.
  if (&robot != lastRobot) {
    lastRobot = &robot;
    lastRobotPosition = position;
    engineSpeed = 0;
  }
  const float moved = Distance(position, lastRobotPosition);
  lastRobotPosition = position;
  const float speed = dt > 0 ? std::min(moved / dt / kTopSpeed, 1.0f) : engineSpeed;
  engineSpeed += (speed - engineSpeed) * std::min(1.0f, dt * 8);

  const VoiceParams params = Level(0.2f + 0.5f * engineSpeed, 0.7f + 0.6f * engineSpeed);
  if (!mixer->IsPlaying(engine)) {
    engine = mixer->Play(sounds[size_t(Sound::Engine)], params, true);
  } else {
    mixer->Set(engine, params);
  }
}

void GameSounds::UpdateFuelWarning(float dt, const Player& robot) {
  const bool low = robot.fuel > 0 && robot.fuel < kLowFuelShare * robot.maxFuel;
  if (!low) {
    fuelWarningClock = 0;  // the first beep comes as the fuel drops below
    return;
  }
  fuelWarningClock -= dt;
  if (fuelWarningClock > 0) return;
  fuelWarningClock += 1;
  if (fuelWarningClock <= 0) fuelWarningClock = 1;  // a long frame beeps once
  PlayWorld(Sound::LowFuel, Level(0.6f));
}

void GameSounds::SilenceWorld() {
  mixer->Stop(engine);
  engine = kNoVoice;
  for (VoiceId& voice : worldVoices) {
    mixer->Stop(voice);
    voice = kNoVoice;
  }
  lastRobot = nullptr;
  fuelWarningClock = 0;
}

void GameSounds::SetFocused(bool focused) {
  if (mixer) mixer->SetHeld(!focused);
}

void GameSounds::PlayWorld(Sound sound, const VoiceParams& params) {
  if (!mixer) return;
  const VoiceId voice = mixer->Play(sounds[size_t(sound)], params, false);
  if (voice == kNoVoice) return;
  // Remember it in a slot whose voice has ended.
  for (VoiceId& slot : worldVoices) {
    if (slot == kNoVoice || !mixer->IsPlaying(slot)) {
      slot = voice;
      return;
    }
  }
}

void GameSounds::PlayMenu(Sound sound) {
  if (mixer) mixer->Play(sounds[size_t(sound)], Level(0.7f), false);
}

void GameSounds::MenuMoved() { PlayMenu(Sound::MenuMove); }
void GameSounds::MenuChosen() { PlayMenu(Sound::MenuChoose); }
void GameSounds::GameOver() { PlayMenu(Sound::GameOver); }

// Size classes are two scale units apart; bigger prey sounds lower.
void GameSounds::EnemyEaten(Float3, float enemyScale) {
  const int sizeClass = std::clamp(static_cast<int>(enemyScale / 2), 0, 4);
  PlayWorld(Sound::Eat, Level(0.7f, 1.3f - 0.15f * static_cast<float>(sizeClass)));
}

void GameSounds::SegmentEaten(Float3) { PlayWorld(Sound::Segment, Level(0.7f)); }
void GameSounds::Hurt(Float3) { PlayWorld(Sound::Hurt, Level(0.8f)); }
void GameSounds::PelletCollected(Float3) { PlayWorld(Sound::Pellet, Level(0.7f)); }

void GameSounds::Explosion(Float3 where) {
  const Camera* camera = resources ? resources->camera : nullptr;
  if (!mixer || camera == nullptr) return;
  const Float3 offset = where - camera->WorldPosition();
  const float distance = Length(offset);
  // The view is stored transposed: its first row is the camera's right axis.
  const Float3 right{camera->view.m[0][0], camera->view.m[0][1], camera->view.m[0][2]};
  const float pan = distance > 1e-4f ? Dot(offset, right) / distance : 0;
  const float gain = 0.8f * kFullLevelDistance / std::max(distance, kFullLevelDistance);
  PlayWorld(Sound::Explosion, Placed(gain, pan));
}
