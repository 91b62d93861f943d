// The game's sounds: an engine hum that follows the robot's speed, a sound for
// each thing that happens in play (explosions placed by distance and
// direction from the camera), a low-fuel beep once a second, the game-over
// tune and the menu's clicks. The world falls silent while a menu is shown,
// and everything while the window is inactive.
//
// It owns the mixer and plays through an AudioDevice; with volume 0 or no
// device it opens nothing and every call is a no-op.
#pragma once

#include <array>
#include <memory>

#include "gameplay/GameEvents.h"
#include "platform/Mixer.h"

class AudioDevice;
class Player;

enum class Sound {
  Engine,
  Eat,
  Segment,
  Hurt,
  Pellet,
  Explosion,
  LowFuel,
  GameOver,
  MenuMove,
  MenuChoose,
  Count
};

// "Sounds\engine.wav" and so on.
const char* SoundFile(Sound sound);

class GameSounds : public GameEvents {
 public:
  // volume is 0..100. A device that cannot be opened is reported once on
  // stderr and the game goes on silently.
  GameSounds(AudioDevice* device, int volume);
  ~GameSounds() override;
  GameSounds(const GameSounds&) = delete;
  GameSounds& operator=(const GameSounds&) = delete;

  bool Playing() const { return mixer != nullptr; }
  Mixer* Output() const { return mixer.get(); }

  // Once a frame, after the game update: in play the engine and the fuel
  // warning follow the robot; with a menu shown the world's sounds stop.
  void Update(float dt, bool inPlay);
  void SetFocused(bool focused);

  void MenuMoved();
  void MenuChosen();
  void GameOver();

  void EnemyEaten(Float3 where, float enemyScale) override;
  void SegmentEaten(Float3 where) override;
  void Hurt(Float3 where) override;
  void PelletCollected(Float3 where) override;
  void Explosion(Float3 where) override;

  // Below this share of the tank the warning beeps.
  static constexpr float kLowFuelShare = 0.2f;

 private:
  void LoadSounds();
  void UpdateEngine(float dt, const Player& robot);
  void UpdateFuelWarning(float dt, const Player& robot);
  void SilenceWorld();
  // A sound of the world, stopped when a menu shows.
  void PlayWorld(Sound sound, const VoiceParams& params);
  void PlayMenu(Sound sound);

  AudioDevice* device = nullptr;
  std::unique_ptr<Mixer> mixer;
  std::array<SoundId, static_cast<size_t>(Sound::Count)> sounds{};
  std::array<VoiceId, Mixer::kVoices> worldVoices{};
  VoiceId engine = kNoVoice;
  const Player* lastRobot = nullptr;
  Float3 lastRobotPosition;
  float engineSpeed = 0;  // smoothed, 0..1
  float fuelWarningClock = 0;
};
