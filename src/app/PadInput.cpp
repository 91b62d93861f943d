// The pad's buttons and sticks turned into held keys, cursor motion and wheel.
#include "app/PadInput.h"

#include <cmath>

namespace vk {
constexpr int Enter = 0x0D, Escape = 0x1B, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
constexpr int F1 = 0x70, F5 = 0x74, H = 0x48;
}  // namespace vk

void PadInput::Direction::Update(float travel, bool dpad) {
  // The threshold depends on the state left by the last call: travel of 0.4 keeps a held direction
  // held but does not start one. The D-pad holds it whatever the stick does.
  held = dpad || travel > (held ? kReleased : kPushed);
}

void PadInput::Update(const PadState& pad, bool menuShown, float dt) {
  keys.reset();
  cursorX = cursorY = wheelDelta = 0;
  connected = pad.connected;
  // Dropping the remembered state means a button already down on reconnecting counts as a new
  // press, and a stick must pass kPushed again.
  if (!pad.connected) {
    lastButtons = 0;
    startKey = 0;
    up = down = left = right = {};
    return;
  }
  up.Update(-pad.leftY, pad.buttons & PadButton::DpadUp);
  down.Update(pad.leftY, pad.buttons & PadButton::DpadDown);
  left.Update(-pad.leftX, pad.buttons & PadButton::DpadLeft);
  right.Update(pad.leftX, pad.buttons & PadButton::DpadRight);
  if (up.held) keys.set(vk::Up);
  if (down.held) keys.set(vk::Down);
  if (left.held) keys.set(vk::Left);
  if (right.held) keys.set(vk::Right);
  UpdateButtons(pad.buttons, menuShown);

  // The right stick past a small dead zone moves the cursor like the mouse.
  const auto orbit = [dt](float travel, float* carry) {
    if (std::fabs(travel) < 0.2f) return 0;
    *carry += travel * kOrbitSpeed * dt;
    // Truncating toward zero works for both directions, and the remainder stays in the carry. At
    // half travel and 1/60 s a frame adds 7.5 pixels: 7 are returned, then 8 on the next frame.
    const float whole = std::trunc(*carry);
    *carry -= whole;
    return static_cast<int>(whole);
  };
  cursorX = orbit(pad.rightX, &orbitX);
  cursorY = orbit(pad.rightY, &orbitY);
  UpdateZoom(pad.buttons, dt);
}

void PadInput::UpdateButtons(uint32_t buttons, bool menuShown) {
  const uint32_t pressed = buttons & ~lastButtons;
  lastButtons = buttons;
  if (pressed & PadButton::Start) startKey = menuShown ? vk::Enter : vk::Escape;
  if (!(buttons & PadButton::Start)) startKey = 0;
  if (startKey != 0) keys.set(static_cast<size_t>(startKey));
  if (buttons & PadButton::A) keys.set(vk::Enter);
  if (buttons & PadButton::Back) keys.set(vk::F1);
  if (buttons & PadButton::Y) keys.set(vk::F5);
  if (buttons & PadButton::X) keys.set(vk::H);  // how to play
}

// A notch on the press, then a steady stream while the button is held.
void PadInput::UpdateZoom(uint32_t buttons, float dt) {
  const bool in = buttons & PadButton::RightShoulder;
  const bool out = buttons & PadButton::LeftShoulder;
  // Neither shoulder, or both at once, gives no wheel. The zeroed clock makes the next press fire
  // on its first frame.
  if (in == out) {
    zoomClock = 0;
    return;
  }
  zoomClock -= dt;
  if (zoomClock > 0) return;
  zoomClock += 1 / kZoomRepeat;
  // Adding the interval keeps the overshoot, so the rate holds at 8 a second. A frame longer than
  // 0.125 s could still leave the clock at or below zero; it then restarts, dropping the missed
  // notches.
  if (zoomClock <= 0) zoomClock = 1 / kZoomRepeat;
  wheelDelta = in ? 120 : -120;
}
