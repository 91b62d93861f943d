// The software mixer: linear interpolation between samples for rates other
// than 1, voices summed, then a peak limiter on the master bus so that a pile
// of loud sounds (hurts and explosions at once) turns down instead of clipping.
#include "platform/Mixer.h"

#include <algorithm>
#include <cmath>

namespace {

// The limiter keeps every sample within this, a little under full scale.
constexpr float kCeiling = 0.95f;
// How long the limiter takes to come back most of the way (1/e) to unity.
constexpr double kReleaseSeconds = 0.08;

// A voice id carries the slot in its low byte and the slot's generation above.
VoiceId MakeVoiceId(size_t slot, uint32_t generation) {
  // The 23-bit mask keeps the sign bit clear, so a real id is never negative and cannot equal
  // kNoVoice. Slot 3 at generation 2 gives 2 * 256 + 3 = 515.
  return static_cast<VoiceId>(((generation & 0x7FFFFF) << 8) | static_cast<uint32_t>(slot));
}

}  // namespace

Mixer::Mixer(int rate)
    : sampleRate(rate),
      limiterRelease(static_cast<float>(1 - std::exp(-1 / (kReleaseSeconds * std::max(rate, 1))))) {
}

SoundId Mixer::AddSound(std::vector<float> samples) {
  if (samples.empty()) return kNoSound;
  std::lock_guard<std::mutex> guard(lock);
  // Voices keep raw pointers to these sample vectors. The extra unique_ptr keeps them at a fixed
  // address when the outer vector grows.
  sounds.push_back(std::make_unique<std::vector<float>>(std::move(samples)));
  return static_cast<SoundId>(sounds.size() - 1);
}

VoiceId Mixer::Play(SoundId sound, const VoiceParams& params, bool loop) {
  std::lock_guard<std::mutex> guard(lock);
  if (sound < 0 || static_cast<size_t>(sound) >= sounds.size()) return kNoVoice;
  for (size_t slot = 0; slot < voices.size(); ++slot) {
    Voice& voice = voices[slot];
    if (voice.samples) continue;
    voice.samples = sounds[static_cast<size_t>(sound)].get();
    voice.position = 0;
    voice.params = params;
    voice.loop = loop;
    // Ids handed out for the slot's earlier sounds stop matching in Find from here on.
    voice.generation += 1;
    return MakeVoiceId(slot, voice.generation);
  }
  return kNoVoice;
}

// Runs with the lock already held by the caller; taking it again here would deadlock, as
// std::mutex is not recursive.
Mixer::Voice* Mixer::Find(VoiceId id) {
  if (id < 0) return nullptr;
  const size_t slot = static_cast<uint32_t>(id) & 0xFF;
  if (slot >= voices.size()) return nullptr;
  Voice& voice = voices[slot];
  // Both tests are needed: an ended voice keeps its generation until the slot is reused, so its id
  // alone would still match.
  if (!voice.samples || MakeVoiceId(slot, voice.generation) != id) return nullptr;
  return &voice;
}

const Mixer::Voice* Mixer::Find(VoiceId id) const { return const_cast<Mixer*>(this)->Find(id); }

void Mixer::Set(VoiceId id, const VoiceParams& params) {
  std::lock_guard<std::mutex> guard(lock);
  if (Voice* voice = Find(id)) voice->params = params;
}

void Mixer::Stop(VoiceId id) {
  std::lock_guard<std::mutex> guard(lock);
  if (Voice* voice = Find(id)) voice->samples = nullptr;
}

void Mixer::StopAll() {
  std::lock_guard<std::mutex> guard(lock);
  for (Voice& voice : voices) voice.samples = nullptr;
}

bool Mixer::IsPlaying(VoiceId id) const {
  std::lock_guard<std::mutex> guard(lock);
  return Find(id) != nullptr;
}

int Mixer::ActiveVoices() const {
  std::lock_guard<std::mutex> guard(lock);
  return static_cast<int>(std::count_if(
      voices.begin(), voices.end(), [](const Voice& voice) { return voice.samples != nullptr; }));
}

void Mixer::SetMasterGain(float gain) {
  std::lock_guard<std::mutex> guard(lock);
  masterGain = std::clamp(gain, 0.0f, 1.0f);
}

void Mixer::SetHeld(bool hold) {
  std::lock_guard<std::mutex> guard(lock);
  held = hold;
}

void Mixer::Mix(float* stereo, int frames) {
  std::fill(stereo, stereo + 2 * std::max(frames, 0), 0.0f);
  std::lock_guard<std::mutex> guard(lock);
  if (held || frames <= 0) return;
  for (Voice& voice : voices) {
    if (voice.samples) MixVoice(voice, stereo, frames);
  }
  Limit(stereo, frames);
}

// The gain drops at once to whatever keeps a frame under the ceiling and
// recovers smoothly, so quiet play passes untouched.
void Mixer::Limit(float* stereo, int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    float& left = stereo[2 * frame];
    float& right = stereo[2 * frame + 1];
    left *= masterGain;
    right *= masterGain;
    // NOTE: in floats the approach stalls just short of 1; the last step is a
    // snap, far below hearing, so quiet play comes out bit for bit.
    limiterGain = limiterGain > 0.9995f ? 1 : limiterGain + (1 - limiterGain) * limiterRelease;
    const float peak = std::max(std::fabs(left), std::fabs(right));
    if (peak * limiterGain > kCeiling) limiterGain = kCeiling / peak;
    left = std::clamp(left * limiterGain, -kCeiling, kCeiling);
    right = std::clamp(right * limiterGain, -kCeiling, kCeiling);
  }
}

void Mixer::MixVoice(Voice& voice, float* stereo, int frames) const {
  const std::vector<float>& samples = *voice.samples;
  const double length = static_cast<double>(samples.size());
  // A negative rate becomes 0, so the position never runs below zero and the cast to an index
  // holds.
  const double step = std::max(0.0f, voice.params.rate);
  for (int frame = 0; frame < frames; ++frame) {
    // Tested before each read, so a one-shot ending exactly with a block still counts as playing
    // until the next Mix.
    if (voice.position >= length) {
      if (!voice.loop) {
        voice.samples = nullptr;
        return;
      }
      // Keeps the overshoot so the loop stays in step: length 100 and position 101.5 continue at
      // 1.5.
      voice.position = std::fmod(voice.position, length);
    }
    const auto index = static_cast<size_t>(voice.position);
    const float fraction = static_cast<float>(voice.position - static_cast<double>(index));
    // A looping sound's last sample blends into its first.
    const size_t next = index + 1 < samples.size() ? index + 1 : (voice.loop ? 0 : index);
    // Position 2.25 takes sample 2 plus a quarter of the way to sample 3. The last sample of a
    // one-shot blends with itself.
    const float value = samples[index] + (samples[next] - samples[index]) * fraction;
    stereo[2 * frame] += value * voice.params.gainLeft;
    stereo[2 * frame + 1] += value * voice.params.gainRight;
    voice.position += step;
  }
}
