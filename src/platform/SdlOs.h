// The operating-system services over SDL2: one OpenGL-capable window, SDL
// events translated into the Windows message codes the game frame handles,
// key state by virtual-key code from the SDL keyboard state, a virtual cursor
// fed by relative mouse motion, the performance counter, sleep, the desktop
// size and message boxes.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/Os.h"

struct SDL_Window;
struct _SDL_GameController;
union SDL_Event;

class SdlOs : public Os {
 public:
  // Starts SDL's video and timer subsystems. A failure shows up as a failed
  // window-class registration; SDL's fallback drivers without a display
  // ("offscreen", "dummy") as a failed window creation, unless SDL_VIDEODRIVER
  // names them.
  SdlOs();
  ~SdlOs() override;
  SdlOs(const SdlOs&) = delete;
  SdlOs& operator=(const SdlOs&) = delete;

  // The window the GL backend opens its context on; null until created.
  SDL_Window* NativeWindow() const { return window; }

  bool RegisterWindowClass(const std::string& className) override;
  WindowHandle CreateMainWindow(const std::string& className, const std::string& caption,
                                int clientWidth, int clientHeight) override;
  void ShowWindow(WindowHandle window) override;
  void SetWindowText(WindowHandle window, const std::string& text) override;

  bool PeekMessage(OsMessage* message) override;
  void PostQuitMessage(int exitCode) override;
  intptr_t DefWindowProc(const OsMessage& message) override;

  void MessageBox(const std::string& text, const std::string& reason = {}) override;
  std::string FailureReason() const override { return failureReason; }

  int16_t GetAsyncKeyState(int virtualKey) override;

  bool GetCursorPos(int* x, int* y) override;
  void SetCursorPos(int x, int y) override;
  void ShowCursor(bool show) override;
  void SetCapture(WindowHandle window) override;
  void ReleaseCapture() override;

  int64_t QueryPerformanceCounter() override;
  int64_t QueryPerformanceFrequency() override;
  void Sleep(uint32_t milliseconds) override;

  void GetDesktopRect(int* right, int* bottom) override;

  bool FolderExists(const std::string& path) override;
  void SetFullscreen(WindowHandle window, bool fullscreen) override;
  // SDL's preference folder: $XDG_DATA_HOME/cogmire/ on Linux.
  std::string UserDataFolder() override;
  // $XDG_PICTURES_DIR, else ~/Pictures.
  std::string PicturesFolder() override;
  // Through SDL's game-controller API: the first pad plugged in is used
  // until it is pulled, then the next one still connected.
  PadState GetPadState() override;

  // The SDL scancodes standing for a virtual-key code (0 where none): two for
  // Control, Alt and Enter, one for the other polled keys.
  static void ScancodesFor(int virtualKey, int* first, int* second);

 private:
  void PumpEvents();
  void TranslateEvent(const SDL_Event& event);
  void TranslateWindowEvent(const SDL_Event& event);
  void TranslateMotion(const SDL_Event& event);
  void Post(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void PostSize(uintptr_t kind);
  void SetFocused(bool focused);
  bool TakePressed(int scancode);
  uintptr_t ButtonFlags() const;
  void OpenPad(int deviceIndex);
  void ClosePad(int32_t instanceId);

  bool videoReady = false;
  bool padsReady = false;
  _SDL_GameController* pad = nullptr;
  bool displayless = false;  // a fallback driver nobody asked for
  std::string failureReason;
  SDL_Window* window = nullptr;
  WindowHandle handle = 0;
  std::deque<OsMessage> queue;
  bool destroyPosted = false;
  bool dropNextMotion = false;
  bool unfocused = false;  // after a focus loss, until focus returns
  int cursorX = 0;
  int cursorY = 0;
  // Keys that went down since their last query, by scancode: a press and
  // release between two polls still counts once.
  std::array<bool, 512> pressedSinceQuery{};
};
