// The key state the game polls: virtual-key codes to SDL scancodes by
// physical position, read from SDL's keyboard state and the presses the event
// translation counted since the last query.
#include <SDL.h>

#include "platform/SdlOs.h"

namespace {

struct KeyScancodes {
  int virtualKey;
  SDL_Scancode first;
  SDL_Scancode second;  // the other key of a pair (Control, Alt, Enter), or unknown
};

// By physical position, so W/A/S/D stay under the left hand on any layout.
// Print (0x2A) has no key on current keyboards and stays unmapped.
const KeyScancodes kKeyTable[] = {
    {0x08, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_UNKNOWN},
    {0x09, SDL_SCANCODE_TAB, SDL_SCANCODE_UNKNOWN},
    {0x0D, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER},
    {0x11, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL},
    {0x12, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT},
    {0x13, SDL_SCANCODE_PAUSE, SDL_SCANCODE_UNKNOWN},
    {0x14, SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_UNKNOWN},
    {0x1B, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_UNKNOWN},
    {0x20, SDL_SCANCODE_SPACE, SDL_SCANCODE_UNKNOWN},
    {0x21, SDL_SCANCODE_PAGEUP, SDL_SCANCODE_UNKNOWN},
    {0x22, SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_UNKNOWN},
    {0x23, SDL_SCANCODE_END, SDL_SCANCODE_UNKNOWN},
    {0x24, SDL_SCANCODE_HOME, SDL_SCANCODE_UNKNOWN},
    {0x25, SDL_SCANCODE_LEFT, SDL_SCANCODE_UNKNOWN},
    {0x26, SDL_SCANCODE_UP, SDL_SCANCODE_UNKNOWN},
    {0x27, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UNKNOWN},
    {0x28, SDL_SCANCODE_DOWN, SDL_SCANCODE_UNKNOWN},
    {0x2A, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN},
    {0x2B, SDL_SCANCODE_EXECUTE, SDL_SCANCODE_UNKNOWN},
    {0x2C, SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_UNKNOWN},
    {0x2D, SDL_SCANCODE_INSERT, SDL_SCANCODE_UNKNOWN},
    {0x2E, SDL_SCANCODE_DELETE, SDL_SCANCODE_UNKNOWN},
    {0x5B, SDL_SCANCODE_LGUI, SDL_SCANCODE_UNKNOWN},
    {0x5C, SDL_SCANCODE_RGUI, SDL_SCANCODE_UNKNOWN},
    {0xA0, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_UNKNOWN},
    {0xA1, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_UNKNOWN},
};

// Digits, letters and F1-F12 run in order in both numberings.
bool RangeScancode(int virtualKey, SDL_Scancode* scancode) {
  if (virtualKey == 0x30) {
    *scancode = SDL_SCANCODE_0;
  } else if (virtualKey >= 0x31 && virtualKey <= 0x39) {
    *scancode = SDL_Scancode(SDL_SCANCODE_1 + (virtualKey - 0x31));
  } else if (virtualKey >= 0x41 && virtualKey <= 0x5A) {
    *scancode = SDL_Scancode(SDL_SCANCODE_A + (virtualKey - 0x41));
  } else if (virtualKey >= 0x70 && virtualKey <= 0x7B) {
    *scancode = SDL_Scancode(SDL_SCANCODE_F1 + (virtualKey - 0x70));
  } else {
    return false;
  }
  return true;
}

bool IsDown(const Uint8* state, SDL_Scancode scancode) {
  return scancode != SDL_SCANCODE_UNKNOWN && state[scancode] != 0;
}

static_assert(SDL_NUM_SCANCODES == 512, "pressedSinceQuery is sized for SDL's scancodes");

}  // namespace

void SdlOs::ScancodesFor(int virtualKey, int* first, int* second) {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  *first = *second = SDL_SCANCODE_UNKNOWN;
  if (RangeScancode(virtualKey, &scancode)) {
    *first = scancode;
    return;
  }
  for (const KeyScancodes& key : kKeyTable) {
    if (key.virtualKey != virtualKey) continue;
    *first = key.first;
    *second = key.second;
  }
}

int16_t SdlOs::GetAsyncKeyState(int virtualKey) {
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  int first = 0, second = 0;
  ScancodesFor(virtualKey, &first, &second);
  const bool down = IsDown(state, SDL_Scancode(first)) || IsDown(state, SDL_Scancode(second));
  const bool pressedFirst = TakePressed(first);
  const bool pressedSecond = TakePressed(second);
  // The top bit: down now; the low bit: pressed since the previous query.
  return static_cast<int16_t>((down ? 0x8000 : 0) | (pressedFirst || pressedSecond ? 1 : 0));
}

bool SdlOs::TakePressed(int scancode) {
  if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= int(pressedSinceQuery.size())) return false;
  const bool pressed = pressedSinceQuery[size_t(scancode)];
  pressedSinceQuery[size_t(scancode)] = false;
  return pressed;
}
