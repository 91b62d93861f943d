// SDL's audio subsystem and one output device feeding from the mixer.
#include "platform/SdlAudio.h"

#include <SDL.h>

#include "platform/Mixer.h"

namespace {

constexpr int kRate = 48000;
constexpr int kFramesPerCallback = 1024;  // about 21 ms

}  // namespace

SdlAudio::~SdlAudio() { Close(); }

// Returns the rate the device really runs at, which may differ from kRate, or 0 on failure with
// the reason in error.
int SdlAudio::Open(std::string* error) {
  if (!subsystemReady) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      *error = SDL_GetError();
      return 0;
    }
    subsystemReady = true;
  }
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kFramesPerCallback;
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Only the frequency may differ from the request, so Callback can rely on interleaved stereo
  // floats. The device opens paused and stays silent until Start.
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    *error = SDL_GetError();
    Close();
    return 0;
  }
  return have.freq;
}

void SdlAudio::Start(Mixer* output) {
  if (device == 0) return;
  // The lock keeps Callback from running on SDL's audio thread while the pointer changes.
  SDL_LockAudioDevice(device);
  mixer = output;
  SDL_UnlockAudioDevice(device);
  SDL_PauseAudioDevice(device, 0);
}

// Can be called repeatedly, also after a failed Open. The device goes first because Callback reads
// mixer.
void SdlAudio::Close() {
  if (device != 0) SDL_CloseAudioDevice(device);  // waits for the callback to return
  device = 0;
  mixer = nullptr;
  if (subsystemReady) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystemReady = false;
}

void SdlAudio::Callback(void* self, uint8_t* stream, int bytes) {
  auto* audio = static_cast<SdlAudio*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  // A frame is two 4-byte floats, so 8192 bytes hold 1024 frames.
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  if (audio->mixer) {
    audio->mixer->Mix(out, frames);
  } else {
    SDL_memset(stream, 0, static_cast<size_t>(bytes));
  }
}
