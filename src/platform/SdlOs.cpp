// SDL2 standing in for the window system: the window procedure's messages are
// built from SDL events and queued, so the frame's loop drains them exactly as
// it would drain a Windows message queue.
#include "platform/SdlOs.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/Files.h"
#include "platform/GlGpu.h"
#include "platform/ImageFiles.h"

namespace {

// Mouse-key flags of the button and move messages.
constexpr uintptr_t kLeftButton = 0x0001;
constexpr uintptr_t kRightButton = 0x0002;
constexpr uintptr_t kShift = 0x0004;
constexpr uintptr_t kControl = 0x0008;
constexpr uintptr_t kMiddleButton = 0x0010;
constexpr int kWheelDeltaPerNotch = 120;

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

intptr_t PackPoint(int x, int y) {
  return MakeLParam(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

static_assert(SDL_NUM_SCANCODES == 512, "pressedSinceQuery is sized for SDL's scancodes");

// The window-manager icon, from the content tree; a missing file leaves SDL's.
void SetWindowIcon(SDL_Window* window) {
  std::vector<uint8_t> bytes;
  DecodedImage icon;
  if (!ReadFileBytes("Icons/cogmire-64.png", &bytes) ||
      !DecodeImage(bytes.data(), bytes.size(), &icon))
    return;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(icon.rgba.data(), int(icon.width), int(icon.height), 32,
                                         int(icon.width) * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);  // SDL copies the pixels
  SDL_FreeSurface(surface);
}

// Whether SDL_VIDEODRIVER (a comma-separated list) names the driver.
bool DriverRequested(const char* driver) {
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if (!requested) return false;
  std::istringstream list(requested);
  std::string name;
  while (std::getline(list, name, ','))
    if (SDL_strcasecmp(name.c_str(), driver) == 0) return true;
  return false;
}

}  // namespace

SdlOs::SdlOs() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
    failureReason = std::string("SDL cannot start its video subsystem: ") + SDL_GetError();
    return;
  }
  videoReady = true;
  // NOTE: with no display SDL quietly falls back to a driver without a
  // screen; a player would see nothing while the game runs on.
  const char* driver = SDL_GetCurrentVideoDriver();
  for (const char* fallback : {"offscreen", "dummy"}) {
    if (driver && SDL_strcasecmp(driver, fallback) == 0 && !DriverRequested(fallback)) {
      displayless = true;
      failureReason =
          std::string("SDL finds no display (DISPLAY, WAYLAND_DISPLAY); SDL_VIDEODRIVER=") +
          fallback + " runs the game without one";
    }
  }
  // Without pad support the keyboard still works.
  padsReady = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlOs::~SdlOs() {
  if (pad) SDL_GameControllerClose(pad);
  if (padsReady) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (window) SDL_DestroyWindow(window);
  if (videoReady) SDL_Quit();
}

bool SdlOs::RegisterWindowClass(const std::string&) {
  // SDL has no window classes; what registration stands for is a working video driver.
  return videoReady;
}

WindowHandle SdlOs::CreateMainWindow(const std::string&, const std::string& caption,
                                     int clientWidth, int clientHeight) {
  if (displayless) return 0;
  // NOTE: the GL attributes apply to windows created after they are set.
  GlGpu::RequestContextAttributes();

  window = SDL_CreateWindow(
      caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, clientWidth, clientHeight,
      SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    failureReason = std::string("SDL cannot create the window: ") + SDL_GetError();
    return 0;
  }
  // NOTE: SDL sends no WM_GETMINMAXINFO; the window takes the game's answer at creation.
  SDL_SetWindowMinimumSize(window, kMinimumTrackSize, kMinimumTrackSize);
  SetWindowIcon(window);
  // NOTE: SDL starts with text input on, which turns keys into text events
  // (and opens input methods); the game only polls key state.
  SDL_StopTextInput();
  handle = SDL_GetWindowID(window);
  // NOTE: on a high-density display the drawable has more pixels than the
  // size asked for; the back buffer must follow it from the first frame.
  int drawableWidth = 0, drawableHeight = 0;
  SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
  if (drawableWidth != clientWidth || drawableHeight != clientHeight) PostSize(SizeKind::Restored);
  return handle;
}

void SdlOs::ShowWindow(WindowHandle) {
  if (window) SDL_ShowWindow(window);
}

void SdlOs::SetWindowText(WindowHandle, const std::string& text) {
  if (window) SDL_SetWindowTitle(window, text.c_str());
}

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

void SdlOs::MessageBox(const std::string& text, const std::string& reason) {
  std::fprintf(stderr, "%s\n", text.c_str());
  if (!reason.empty()) std::fprintf(stderr, "%s\n", reason.c_str());
  std::fflush(stderr);
  // Without a display the box cannot be shown; stderr already has the report.
  if (!videoReady || displayless) return;
  if (SDL_ShowSimpleMessageBox(0, "Error", text.c_str(), nullptr) != 0)
    std::fprintf(stderr, "(the message box cannot be shown: %s)\n", SDL_GetError());
}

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

int64_t SdlOs::QueryPerformanceCounter() {
  return static_cast<int64_t>(SDL_GetPerformanceCounter());
}

int64_t SdlOs::QueryPerformanceFrequency() {
  return static_cast<int64_t>(SDL_GetPerformanceFrequency());
}

void SdlOs::Sleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

void SdlOs::GetDesktopRect(int* right, int* bottom) {
  SDL_DisplayMode mode;
  if (!videoReady || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    *right = 0;
    *bottom = 0;
    return;
  }
  *right = mode.w;
  *bottom = mode.h;
}

bool SdlOs::FolderExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(NativePath(path), error);
}

void SdlOs::SetFullscreen(WindowHandle, bool fullscreen) {
  if (!window) return;
  if (SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    std::fprintf(stderr, "cogmire: cannot change the window mode: %s\n", SDL_GetError());
}

std::string SdlOs::UserDataFolder() {
#ifdef __EMSCRIPTEN__
  char* path = SDL_GetPrefPath("", "cogmire");
  if (!path) return "";
  std::string folder = path;
  SDL_free(path);
  return folder;
#else
  // NOTE: SDL_GetPrefPath makes the folder and answers nothing when it cannot
  // (XDG_DATA_HOME a file, a read-only home), so nothing would ever be saved
  // and nothing would say so; the first save makes it and names the reason.
  return UserDataFolderPath();
#endif
}

std::string SdlOs::PicturesFolder() {
  // Only absolute folders: the game runs inside its content folder.
  const char* pictures = std::getenv("XDG_PICTURES_DIR");
  if (pictures && *pictures == '/') return std::string(pictures) + "/";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/Pictures/";
  return "";
}

void SdlOs::OpenPad(int deviceIndex) {
  pad = SDL_GameControllerOpen(deviceIndex);
  if (!pad) std::fprintf(stderr, "cogmire: cannot open the gamepad: %s\n", SDL_GetError());
}

void SdlOs::ClosePad(int32_t instanceId) {
  if (!pad || SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) != instanceId) return;
  SDL_GameControllerClose(pad);
  pad = nullptr;
  for (int i = 0; i < SDL_NumJoysticks() && !pad; ++i) {
    if (SDL_IsGameController(i) && SDL_JoystickGetDeviceInstanceID(i) != instanceId) OpenPad(i);
  }
}

PadState SdlOs::GetPadState() {
  PadState state;
  if (!pad) return state;
  state.connected = SDL_GameControllerGetAttached(pad) == SDL_TRUE;
  const auto axis = [this](SDL_GameControllerAxis which) {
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
