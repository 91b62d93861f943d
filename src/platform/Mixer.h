// A small software mixer: mono sounds at the output rate, played by a fixed
// set of voices with a gain per channel and a playback rate, mixed into
// interleaved stereo floats that never reach full scale (a limiter). The game thread starts,
// changes and stops voices; the audio thread (SDL's callback on the desktop, the page's audio
// processing in a browser) calls Mix. Both take one short lock.
//
// NOTE: Mix runs on a thread that must never wait long: it allocates
// nothing, and the game thread holds the lock only to copy a few fields.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

using SoundId = int32_t;
using VoiceId = int32_t;
constexpr SoundId kNoSound = -1;
constexpr VoiceId kNoVoice = -1;

struct VoiceParams {
  float gainLeft = 1;
  float gainRight = 1;
  float rate = 1;  // 2 plays an octave higher and twice as fast
};

class Mixer {
 public:
  static constexpr int kVoices = 24;

  explicit Mixer(int sampleRate);

  int SampleRate() const { return sampleRate; }

  // Takes the samples (mono, -1..1, at the output rate); kNoSound when empty.
  // Sounds are added before playback starts and live as long as the mixer.
  SoundId AddSound(std::vector<float> samples);

  // A free voice playing the sound from its start, or kNoVoice when the
  // sound is unknown or every voice is busy (a short sound is then dropped).
  VoiceId Play(SoundId sound, const VoiceParams& params, bool loop);
  // Changes a playing voice; a voice that has ended is left alone.
  void Set(VoiceId voice, const VoiceParams& params);
  void Stop(VoiceId voice);
  void StopAll();
  bool IsPlaying(VoiceId voice) const;
  int ActiveVoices() const;

  // 0..1 over everything.
  void SetMasterGain(float gain);
  // While held, Mix writes silence and voices keep their place.
  void SetHeld(bool held);

  // Writes frames of interleaved stereo.
  void Mix(float* stereo, int frames);

 private:
  struct Voice {
    const std::vector<float>* samples = nullptr;  // null: free
    double position = 0;
    VoiceParams params;
    bool loop = false;
    uint32_t generation = 0;  // tells a reused voice from the one a caller holds
  };

  Voice* Find(VoiceId voice);
  const Voice* Find(VoiceId voice) const;
  void MixVoice(Voice& voice, float* stereo, int frames) const;
  void Limit(float* stereo, int frames);

  const int sampleRate;
  std::vector<std::unique_ptr<std::vector<float>>> sounds;
  mutable std::mutex lock;
  std::array<Voice, kVoices> voices{};
  float masterGain = 1;
  bool held = false;
  const float limiterRelease;  // share of the way back to unity per frame
  float limiterGain = 1;
};
