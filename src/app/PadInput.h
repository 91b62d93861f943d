// The gamepad mapped onto the keyboard and mouse the game already reads: a
// stick or the D-pad past the dead zone holds an arrow key, A is Enter,
// Start is Escape in play and Enter in a menu, Back is F1, Y is F5, the right
// stick moves the cursor as the mouse does, and the shoulders turn the wheel.
// Each button keeps the key it was given when pressed until it is released,
// so holding Start across the pause menu's opening cannot also choose in it.
#pragma once

#include <bitset>
#include <cstdint>

#include "platform/Os.h"

class PadInput {
 public:
  // A stick counts as pushed past this share of its travel and as let go
  // below the smaller one, so a stick resting near the edge does not flicker
  // between held and released (the menu would read every flicker as a press).
  static constexpr float kPushed = 0.5f;
  static constexpr float kReleased = 0.35f;
  // Cursor pixels per second at full right-stick travel.
  static constexpr float kOrbitSpeed = 900;
  // Wheel notches per second while a shoulder button is held.
  static constexpr float kZoomRepeat = 8;

  // One frame: the pad's state, whether a menu is shown, the frame's seconds.
  void Update(const PadState& pad, bool menuShown, float dt);

  // Virtual-key codes held by the pad this frame.
  const std::bitset<256>& Keys() const { return keys; }
  // Cursor movement and wheel delta (120 per notch) for this frame.
  int CursorX() const { return cursorX; }
  int CursorY() const { return cursorY; }
  int WheelDelta() const { return wheelDelta; }
  bool Connected() const { return connected; }

 private:
  struct Direction {
    bool held = false;
    void Update(float travel, bool dpad);
  };
  void UpdateButtons(uint32_t buttons, bool menuShown);
  void UpdateZoom(uint32_t buttons, float dt);

  std::bitset<256> keys;
  bool connected = false;
  uint32_t lastButtons = 0;
  int startKey = 0;  // the key Start stands for while it is held
  Direction up, down, left, right;
  float orbitX = 0, orbitY = 0;  // fractions of a pixel carried over
  float zoomClock = 0;
  int cursorX = 0, cursorY = 0, wheelDelta = 0;
};
