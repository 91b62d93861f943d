// The operating-system services the game frame needs: one main window, a
// message queue carrying Windows-style message codes, polled key state by
// virtual-key code, the cursor, a performance counter, sleep, the desktop
// size, message boxes and a folder query. SdlOs implements it over SDL2;
// FakeOs drives the same calls from tests with no display.
#pragma once

#include <cstdint>
#include <string>

// Message codes and packing as the window handler expects them.
namespace Msg {
constexpr uint32_t Null = 0x0000;
constexpr uint32_t Destroy = 0x0002;
constexpr uint32_t Size = 0x0005;
constexpr uint32_t Activate = 0x0006;
constexpr uint32_t Quit = 0x0012;
constexpr uint32_t GetMinMaxInfo = 0x0024;
constexpr uint32_t MenuChar = 0x0120;
constexpr uint32_t MouseMove = 0x0200;
constexpr uint32_t LButtonDown = 0x0201;
constexpr uint32_t LButtonUp = 0x0202;
constexpr uint32_t RButtonDown = 0x0204;
constexpr uint32_t RButtonUp = 0x0205;
constexpr uint32_t MButtonDown = 0x0207;
constexpr uint32_t MButtonUp = 0x0208;
constexpr uint32_t MouseWheel = 0x020A;
constexpr uint32_t EnterSizeMove = 0x0231;
constexpr uint32_t ExitSizeMove = 0x0232;
}  // namespace Msg

// WM_SIZE wParam values.
namespace SizeKind {
constexpr uintptr_t Restored = 0;
constexpr uintptr_t Minimized = 1;
constexpr uintptr_t Maximized = 2;
}  // namespace SizeKind

using WindowHandle = uintptr_t;

// The smallest client size the main window keeps: the game's answer to
// WM_GETMINMAXINFO, which an SDL window, receiving no such message, is given
// when it is made.
constexpr int32_t kMinimumTrackSize = 200;

struct OsMessage {
  WindowHandle window = 0;
  uint32_t message = Msg::Null;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// lParam/wParam packing helpers.
inline uint16_t LowWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
inline uint16_t HighWord(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
inline intptr_t MakeLParam(uint16_t low, uint16_t high) {
  return static_cast<intptr_t>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}

// The minimum tracking size record of WM_GETMINMAXINFO (lParam points at it).
struct MinMaxInfo {
  int32_t minTrackWidth = 0;
  int32_t minTrackHeight = 0;
};

// The first connected gamepad, in the common layout: sticks from -1 to 1
// (y downward, as SDL reports it), and which buttons are down.
namespace PadButton {
constexpr uint32_t A = 1u << 0, B = 1u << 1, X = 1u << 2, Y = 1u << 3;
constexpr uint32_t Back = 1u << 4, Start = 1u << 5;
constexpr uint32_t LeftShoulder = 1u << 6, RightShoulder = 1u << 7;
constexpr uint32_t DpadUp = 1u << 8, DpadDown = 1u << 9, DpadLeft = 1u << 10, DpadRight = 1u << 11;
}  // namespace PadButton

struct PadState {
  bool connected = false;
  float leftX = 0, leftY = 0, rightX = 0, rightY = 0;
  uint32_t buttons = 0;
};

class Os {
 public:
  virtual ~Os() = default;

  // Window class and the one main window. The caption is the title.
  virtual bool RegisterWindowClass(const std::string& className) = 0;
  virtual WindowHandle CreateMainWindow(const std::string& className, const std::string& caption,
                                        int clientWidth, int clientHeight) = 0;
  virtual void ShowWindow(WindowHandle window) = 0;
  virtual void SetWindowText(WindowHandle window, const std::string& text) = 0;

  // Takes one message off the queue; false when the queue is empty.
  virtual bool PeekMessage(OsMessage* message) = 0;
  virtual void PostQuitMessage(int exitCode) = 0;
  virtual intptr_t DefWindowProc(const OsMessage& message) = 0;

  // Modal report with an OK button showing text; stderr gets the text and,
  // on the next line, the reason when there is one.
  virtual void MessageBox(const std::string& text, const std::string& reason = {}) = 0;

  // Why the last window-class registration or window creation failed.
  virtual std::string FailureReason() const { return {}; }

  // Non-zero while the key with this virtual-key code is down.
  virtual int16_t GetAsyncKeyState(int virtualKey) = 0;

  virtual bool GetCursorPos(int* x, int* y) = 0;
  virtual void SetCursorPos(int x, int y) = 0;
  virtual void ShowCursor(bool show) = 0;
  virtual void SetCapture(WindowHandle window) = 0;
  virtual void ReleaseCapture() = 0;

  virtual int64_t QueryPerformanceCounter() = 0;
  virtual int64_t QueryPerformanceFrequency() = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;

  // Right and bottom edges of the desktop rectangle.
  virtual void GetDesktopRect(int* right, int* bottom) = 0;

  // Whether a folder exists at the (backslash-separated) path.
  virtual bool FolderExists(const std::string& path) = 0;

  // Desktop fullscreen on or off; size messages report the new size.
  virtual void SetFullscreen(WindowHandle window, bool fullscreen) = 0;

  // Where the player's own files go, each ending in a separator; empty when
  // there is no such folder (nothing is then kept).
  virtual std::string UserDataFolder() = 0;
  virtual std::string PicturesFolder() = 0;

  // The gamepad as of the last message pump; pads come and go at any time.
  virtual PadState GetPadState() = 0;
};
