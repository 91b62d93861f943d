// Where the mixer's output goes: a sound device that pulls frames of
// interleaved stereo from a Mixer on its own thread. SdlAudio is SDL's audio
// device; tests use a device that never plays and pull frames themselves.
#pragma once

#include <string>

class Mixer;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Opens the output and returns the sample rate it runs at, or 0 with the
  // reason when there is no usable device.
  virtual int Open(std::string* error) = 0;
  // Starts pulling from the mixer, which outlives the device's playback.
  virtual void Start(Mixer* mixer) = 0;
  // Stops pulling; afterwards the mixer is no longer touched.
  virtual void Close() = 0;
};
