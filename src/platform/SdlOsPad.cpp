// The gamepad through SDL's game-controller API: the first pad plugged in is
// used until it is pulled, then the next one still connected.
#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/SdlOs.h"

// If the open fails, pad stays null and GetPadState keeps reporting the default state. An earlier
// pad is not closed here, so pad must be null on entry.
void SdlOs::OpenPad(int deviceIndex) {
  pad = SDL_GameControllerOpen(deviceIndex);
  if (!pad) std::fprintf(stderr, "cogmire: cannot open the gamepad: %s\n", SDL_GetError());
}

// Takes SDL's instance id, which stays with one connected device, not the device index that
// OpenPad takes, which shifts as devices come and go. Ids other than the open pad's are ignored.
void SdlOs::ClosePad(int32_t instanceId) {
  if (!pad || SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) != instanceId) return;
  SDL_GameControllerClose(pad);
  pad = nullptr;
  // A failed open leaves pad null, so the search goes on to the next controller. The pad being
  // closed is skipped by its id in case SDL still lists it.
  for (int i = 0; i < SDL_NumJoysticks() && !pad; ++i) {
    if (SDL_IsGameController(i) && SDL_JoystickGetDeviceInstanceID(i) != instanceId) OpenPad(i);
  }
}

PadState SdlOs::GetPadState() {
  PadState state;
  if (!pad) return state;
  state.connected = SDL_GameControllerGetAttached(pad) == SDL_TRUE;
  const auto axis = [this](SDL_GameControllerAxis which) {
    // SDL axes run from -32768 to 32767, so full negative travel divides to about -1.00003 and is
    // clamped to -1.
    return std::max(-1.0f, static_cast<float>(SDL_GameControllerGetAxis(pad, which)) / 32767.0f);
  };
  state.leftX = axis(SDL_CONTROLLER_AXIS_LEFTX);
  state.leftY = axis(SDL_CONTROLLER_AXIS_LEFTY);
  state.rightX = axis(SDL_CONTROLLER_AXIS_RIGHTX);
  state.rightY = axis(SDL_CONTROLLER_AXIS_RIGHTY);
  const struct {
    SDL_GameControllerButton button;
    uint32_t bit;
  } buttons[] = {{SDL_CONTROLLER_BUTTON_A, PadButton::A},
                 {SDL_CONTROLLER_BUTTON_B, PadButton::B},
                 {SDL_CONTROLLER_BUTTON_X, PadButton::X},
                 {SDL_CONTROLLER_BUTTON_Y, PadButton::Y},
                 {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
                 {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
                 {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
                 {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
                 {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
                 {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
                 {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
                 {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight}};
  for (const auto& b : buttons)
    if (SDL_GameControllerGetButton(pad, b.button)) state.buttons |= b.bit;
  return state;
}
