// Keyboard polling into game key ids, the fresh-press flags and the decaying
// mouse-wheel amount.
#include "app/InputState.h"

#include <algorithm>
#include <iterator>

#include "platform/Os.h"

InputState* inputState = nullptr;

namespace {

struct ScannedKey {
  int virtualKey;
  KeyId id;
};

// The 74 polled keys in scan order; the order is the order of ids in `keys`.
constexpr ScannedKey kScanOrder[] = {
    {0x30, 35},  // digit 0
    {0x31, 26}, {0x32, 27}, {0x33, 28}, {0x34, 29}, {0x35, 30}, {0x36, 31}, {0x37, 32},
    {0x38, 33}, {0x39, 34},  // digits 1-9
    {0x41, 0},  {0x42, 1},  {0x43, 2},  {0x44, 3},  {0x45, 4},  {0x46, 5},  {0x47, 6},
    {0x48, 7},  {0x49, 8},  {0x4A, 9},  {0x4B, 10}, {0x4C, 11}, {0x4D, 12}, {0x4E, 13},
    {0x4F, 14}, {0x50, 15}, {0x51, 16}, {0x52, 17}, {0x53, 18}, {0x54, 19}, {0x55, 20},
    {0x56, 21}, {0x57, 22}, {0x58, 23}, {0x59, 24}, {0x5A, 25},  // A-Z
    {0x70, 58}, {0x71, 59}, {0x72, 60}, {0x73, 61}, {0x74, 62}, {0x75, 63}, {0x76, 64},
    {0x77, 65}, {0x78, 66}, {0x79, 67}, {0x7A, 68}, {0x7B, 69},  // F1-F12
    {0x20, 39},                                                  // Space
    {0x1B, 38},                                                  // Escape
    {0x24, 43},                                                  // Home
    {0x23, 44},                                                  // End
    {0x2D, 45},                                                  // Insert
    {0x2E, 46},                                                  // Delete
    {0x21, 47},                                                  // Page Up
    {0x22, 48},                                                  // Page Down
    {0x11, 40},                                                  // Control
    {0x12, 41},                                                  // Alt
    {0x08, 49},                                                  // Backspace
    {0x09, 36},                                                  // Tab
    {0x0D, 50},                                                  // Enter
    {0x13, 51},                                                  // Pause
    {0x14, 37},                                                  // Caps Lock
    {0x2A, 52},                                                  // Print
    {0x2B, 53},                                                  // Execute
    {0x2C, 54},                                                  // Print Screen
    {0x5B, 42},                                                  // left Windows
    {0x5C, 55},                                                  // right Windows
    {0xA0, 56},                                                  // left Shift
    {0xA1, 57},                                                  // right Shift
    {0x25, 73},                                                  // Left
    {0x27, 74},                                                  // Right
    {0x26, 71},                                                  // Up
    {0x28, 72},                                                  // Down
};
static_assert(sizeof(kScanOrder) / sizeof(kScanOrder[0]) == 74);

}  // namespace

// Room for every scanned key, so that polling never allocates.
InputState::InputState(Os* os) : os(os) { keys.reserve(std::size(kScanOrder)); }

void InputState::Poll() {
  keys.clear();
  for (const ScannedKey& key : kScanOrder)
    if (os->GetAsyncKeyState(key.virtualKey) != 0 || padKeys.test(size_t(key.virtualKey)))
      keys.push_back(key.id);
  anyKeyDownBefore = anyKeyDown;
  anyKeyDown = keys.empty() ? 0 : 1;
  wheelAmount = static_cast<int16_t>(static_cast<float>(wheelAmount) * 0.994f);
}

bool InputState::IsKeyHeld(KeyId key) const {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool InputState::IsKeyPressed(KeyId key) const {
  return IsKeyHeld(key) && anyKeyDown != anyKeyDownBefore;
}

void InputState::AddWheelDelta(int16_t rawDelta) {
  const int step = rawDelta / 12;
  wheelAmount = static_cast<int16_t>(wheelAmount + step);
  wheelSteps += step;
}
