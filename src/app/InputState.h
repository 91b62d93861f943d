// Which keys are held this frame (as KeyId, in scan order), whether any key
// was held last frame, and the decaying mouse-wheel amount.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

class Os;

using KeyId = int32_t;

namespace Key {
constexpr KeyId A = 0, D = 3, H = 7, S = 18, W = 22;
constexpr KeyId Enter = 50, Escape = 38, Alt = 41;
constexpr KeyId F1 = 58, F5 = 62, F11 = 68, F12 = 69;
constexpr KeyId Up = 71, Down = 72, Left = 73, Right = 74;
}  // namespace Key

class InputState {
 public:
  explicit InputState(Os* os);

  void Poll();
  bool IsKeyHeld(KeyId key) const;
  // Held, and no key at all was held on the previous frame.
  bool IsKeyPressed(KeyId key) const;
  void AddWheelDelta(int16_t rawDelta);

  int32_t anyKeyDown = 0;
  int32_t anyKeyDownBefore = 0;
  std::vector<KeyId> keys;
  int16_t wheelAmount = 0;
  // Virtual-key codes a gamepad holds; the poll counts them as keys down.
  std::bitset<256> padKeys;
  // Every wheel step ever added (10 a notch), never decayed: the camera takes
  // what is new each frame and times its own decay, whatever the frame rate.
  int64_t wheelSteps = 0;

 private:
  Os* os;
};

// Created by DXGame::Initialize, destroyed by the DXGame destructor.
extern InputState* inputState;
