// The game's sound effects. Each is a short sum of oscillators shaped by an
// envelope; noise comes from a seeded xorshift generator. The engine hum is
// a seamless loop: every frequency in it is a whole number of cycles per
// loop, and its noise is filtered over two passes so the end meets the start.
#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr float kPi = 3.14159265358979f;

class Noise {
 public:
  explicit Noise(uint32_t seed) : state(seed ? seed : 1) {}
  float Next() {  // -1..1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t state;
};

using Samples = std::vector<float>;

float Sine(float phase) { return std::sin(2 * kPi * phase); }
float Square(float phase) { return std::fmod(phase, 1.0f) < 0.5f ? 1.0f : -1.0f; }
float Triangle(float phase) {
  const float p = std::fmod(phase, 1.0f);
  return p < 0.5f ? 4 * p - 1 : 3 - 4 * p;
}

// Attack in seconds, then an exponential fall with the given time constant.
float Envelope(float t, float attack, float decay) {
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// A sound of the given length from a function of time; the phase of a swept
// tone is integrated so the sweep has no clicks.
Samples Render(float seconds, const std::function<float(float t)>& wave) {
  Samples out(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < out.size(); ++i) out[i] = wave(static_cast<float>(i) / kRate);
  // 2 ms fades at both ends.
  const size_t fade = std::min(out.size() / 2, static_cast<size_t>(kRate / 500));
  for (size_t i = 0; i < fade; ++i) {
    const float k = static_cast<float>(i) / static_cast<float>(fade);
    out[i] *= k;
    out[out.size() - 1 - i] *= k;
  }
  return out;
}

struct Sweep {
  float phase = 0;
  float Step(float frequency) {
    phase += frequency / kRate;
    if (phase > 1000) phase -= 1000;
    return phase;
  }
};

Samples Engine() {
  constexpr int length = kRate;  // one second
  Samples noise(length);
  Noise random(0xE761E);
  for (float& n : noise) n = random.Next();
  // A one-pole low-pass run twice around the loop: the second pass starts
  // where the first ended, so the end joins the start.
  Samples rumble(length);
  float state = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < length; ++i) {
      state += (noise[size_t(i)] - state) * 0.02f;
      rumble[size_t(i)] = state;
    }
  }
  Samples out(length);
  for (int i = 0; i < length; ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float chug = 0.75f + 0.25f * Sine(11 * t);  // 11 Hz: whole cycles per loop
    const float hum = 0.5f * Sine(55 * t) + 0.3f * Triangle(110 * t) + 0.12f * Square(165 * t) +
                      0.08f * Sine(330 * t);
    out[size_t(i)] = 0.55f * chug * hum + 1.5f * rumble[size_t(i)];
  }
  return out;
}

Samples Eat() {
  Sweep sweep;
  return Render(0.18f, [&](float t) {
    const float p = sweep.Step(300 + 600 * t / 0.18f);
    return 0.6f * Envelope(t, 0.005f, 0.06f) * (Sine(p) + 0.3f * Sine(2 * p));
  });
}

Samples Segment() {
  Noise random(0x5E6);
  float low = 0;
  return Render(0.12f, [&](float t) {
    low += (random.Next() - low) * 0.3f;
    return 0.7f * Envelope(t, 0.002f, 0.03f) * (0.8f * low + 0.4f * Square(200 * t));
  });
}

Samples Hurt() {
  Sweep sweep;
  return Render(0.35f, [&](float t) {
    const float p = sweep.Step(220 - 110 * t / 0.35f + 12 * Sine(30 * t));
    return 0.45f * Envelope(t, 0.003f, 0.12f) * (Square(p) + 0.5f * Sine(p));
  });
}

Samples Pellet() {
  return Render(0.25f, [](float t) {
    const float first = t < 0.08f ? Envelope(t, 0.003f, 0.05f) * Sine(660 * t) : 0;
    const float second = t >= 0.08f ? Envelope(t - 0.08f, 0.003f, 0.07f) * Sine(990 * t) : 0;
    return 0.6f * (first + second);
  });
}

Samples Explosion() {
  Noise random(0xB00E);
  float low = 0, lower = 0;
  return Render(0.9f, [&](float t) {
    low += (random.Next() - low) * 0.12f;
    lower += (low - lower) * 0.08f;
    const float thump = Envelope(t, 0.004f, 0.12f) * Sine(50 * t + 20 * t * (0.9f - t));
    return Envelope(t, 0.004f, 0.25f) * (2.2f * lower + 0.5f * low) + 0.5f * thump;
  });
}

Samples LowFuel() {
  return Render(0.12f, [](float t) {
    const float gate = t < 0.1f ? 1.0f : 0.0f;
    return 0.35f * gate * (Square(880 * t) * 0.4f + Sine(880 * t) * 0.6f);
  });
}

Samples GameOver() {
  const float notes[] = {440, 370, 294};
  return Render(1.3f, [&](float t) {
    const int n = std::min(2, static_cast<int>(t / 0.3f));
    const float start = 0.3f * static_cast<float>(n);
    const float decay = n == 2 ? 0.35f : 0.12f;
    return 0.55f * Envelope(t - start, 0.01f, decay) * Triangle(notes[n] * t);
  });
}

Samples MenuMove() {
  return Render(0.04f, [](float t) { return 0.5f * Envelope(t, 0.001f, 0.01f) * Sine(1200 * t); });
}

Samples MenuChoose() {
  return Render(0.16f, [](float t) {
    const float f = t < 0.06f ? 660.0f : 880.0f;
    const float start = t < 0.06f ? 0.0f : 0.06f;
    return 0.5f * Envelope(t - start, 0.002f, 0.04f) * (Sine(f * t) + 0.25f * Sine(2 * f * t));
  });
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

bool WriteWav(const std::string& path, const Samples& samples) {
  const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, kRate);
  Put32(out, kRate * 2);
  Put16(out, 2);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (float s : samples) {
    const auto value = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    Put16(out, static_cast<uint16_t>(value));
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

bool WriteSounds(const std::string& dir) {
  const struct {
    const char* name;
    Samples (*make)();
  } sounds[] = {{"engine", Engine},     {"eat", Eat},
                {"segment", Segment},   {"hurt", Hurt},
                {"pellet", Pellet},     {"explosion", Explosion},
                {"lowfuel", LowFuel},   {"gameover", GameOver},
                {"menumove", MenuMove}, {"menuchoose", MenuChoose}};
  bool ok = true;
  for (const auto& sound : sounds) ok = WriteWav(dir + sound.name + ".wav", sound.make()) && ok;
  return ok;
}
