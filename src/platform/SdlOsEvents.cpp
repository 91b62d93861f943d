// SDL events translated into the window procedure's messages and queued, so
// the frame's loop drains them exactly as it would drain a Windows message
// queue; the virtual cursor the relative motion moves.
#include <SDL.h>

#include "platform/SdlOs.h"

namespace {

// Mouse-key flags of the button and move messages.
constexpr uintptr_t kLeftButton = 0x0001;
constexpr uintptr_t kRightButton = 0x0002;
constexpr uintptr_t kShift = 0x0004;
constexpr uintptr_t kControl = 0x0008;
constexpr uintptr_t kMiddleButton = 0x0010;
constexpr int kWheelDeltaPerNotch = 120;

intptr_t PackPoint(int x, int y) {
  return MakeLParam(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

}  // namespace

bool SdlOs::PeekMessage(OsMessage* message) {
  PumpEvents();
  if (queue.empty()) return false;
  *message = queue.front();
  queue.pop_front();
  return true;
}

void SdlOs::PostQuitMessage(int exitCode) {
  queue.push_back({0, Msg::Quit, static_cast<uintptr_t>(exitCode), 0});
}

intptr_t SdlOs::DefWindowProc(const OsMessage&) { return 0; }

bool SdlOs::GetCursorPos(int* x, int* y) {
  *x = cursorX;
  *y = cursorY;
  return true;
}

void SdlOs::SetCursorPos(int x, int y) {
  // NOTE: warping the real pointer is unreliable under Wayland and XWayland;
  // the cursor the game sees is virtual, moved by relative motion.
  cursorX = x;
  cursorY = y;
}

void SdlOs::ShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void SdlOs::SetCapture(WindowHandle) { SDL_CaptureMouse(SDL_TRUE); }

void SdlOs::ReleaseCapture() { SDL_CaptureMouse(SDL_FALSE); }

void SdlOs::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) TranslateEvent(event);
}

void SdlOs::TranslateEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      if (!destroyPosted) Post(Msg::Destroy, 0, 0);
      destroyPosted = true;
      break;
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(event);
      break;
    case SDL_KEYDOWN:
      if (event.key.keysym.scancode < int(pressedSinceQuery.size()))
        pressedSinceQuery[size_t(event.key.keysym.scancode)] = true;
      break;
    case SDL_MOUSEMOTION:
      TranslateMotion(event);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      uint32_t message = 0;
      if (event.button.button == SDL_BUTTON_LEFT)
        message = down ? Msg::LButtonDown : Msg::LButtonUp;
      if (event.button.button == SDL_BUTTON_RIGHT)
        message = down ? Msg::RButtonDown : Msg::RButtonUp;
      if (event.button.button == SDL_BUTTON_MIDDLE)
        message = down ? Msg::MButtonDown : Msg::MButtonUp;
      if (message != 0) Post(message, ButtonFlags(), PackPoint(event.button.x, event.button.y));
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (!pad) OpenPad(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      ClosePad(event.cdevice.which);
      break;
    case SDL_MOUSEWHEEL: {
      int notches = event.wheel.y;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      const auto delta = static_cast<uint16_t>(static_cast<int16_t>(notches * kWheelDeltaPerNotch));
      Post(Msg::MouseWheel, (uintptr_t(delta) << 16) | ButtonFlags(), 0);
      break;
    }
    default:
      break;
  }
}

void SdlOs::TranslateWindowEvent(const SDL_Event& event) {
  switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      SetFocused(true);
      Post(Msg::Activate, 1, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      SetFocused(false);
      Post(Msg::Activate, 0, 0);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      PostSize(SizeKind::Minimized);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      PostSize(SizeKind::Maximized);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      PostSize(SizeKind::Restored);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      if (!destroyPosted) Post(Msg::Destroy, 0, 0);
      destroyPosted = true;
      break;
    default:
      break;
  }
}

void SdlOs::TranslateMotion(const SDL_Event& event) {
  // Motion without focus only passes over the window, and the first delta
  // after focus returns is the jump to where the pointer re-entered: neither
  // moves the cursor the game sees.
  if (dropNextMotion) {
    dropNextMotion = false;
  } else if (!unfocused) {
    cursorX += event.motion.xrel;
    cursorY += event.motion.yrel;
  }
  Post(Msg::MouseMove, ButtonFlags(), PackPoint(event.motion.x, event.motion.y));
}

void SdlOs::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  queue.push_back({handle, message, wParam, lParam});
}

void SdlOs::PostSize(uintptr_t kind) {
  // NOTE: on high-density displays the window size is in points; the back
  // buffer needs the drawable size in pixels.
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  Post(Msg::Size, kind, PackPoint(w, h));
}

void SdlOs::SetFocused(bool gained) {
  dropNextMotion = gained;
  unfocused = !gained;
  SDL_SetRelativeMouseMode(gained ? SDL_TRUE : SDL_FALSE);
  // NOTE: keys released while another window has focus never reach us; drop
  // every held key so none stays stuck down.
  if (!gained) {
    SDL_ResetKeyboard();
    pressedSinceQuery.fill(false);
  }
}

uintptr_t SdlOs::ButtonFlags() const {
  const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
  const SDL_Keymod mods = SDL_GetModState();
  uintptr_t flags = 0;
  if (buttons & SDL_BUTTON_LMASK) flags |= kLeftButton;
  if (buttons & SDL_BUTTON_RMASK) flags |= kRightButton;
  if (buttons & SDL_BUTTON_MMASK) flags |= kMiddleButton;
  if (mods & KMOD_SHIFT) flags |= kShift;
  if (mods & KMOD_CTRL) flags |= kControl;
  return flags;
}
