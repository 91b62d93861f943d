// SDL's audio device behind AudioDevice: 48 kHz stereo floats (SDL converts
// for hardware that wants otherwise), the mixer called from SDL's callback.
// SDL_AUDIODRIVER chooses the driver as usual; "disk" writes the stream to
// SDL_DISKAUDIOFILE, which the tests read.
#pragma once

#include <cstdint>

#include "platform/AudioDevice.h"

class SdlAudio : public AudioDevice {
 public:
  SdlAudio() = default;
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  int Open(std::string* error) override;
  void Start(Mixer* mixer) override;
  void Close() override;

 private:
  static void Callback(void* self, uint8_t* stream, int bytes);

  bool subsystemReady = false;
  uint32_t device = 0;
  Mixer* mixer = nullptr;
};
