// An Os with no display, for tests: messages are queued by the test, keys and
// the cursor are set directly, the counter advances only when told, and every
// message box and title change is kept for inspection.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/Os.h"

class FakeOs : public Os {
 public:
  bool registerSucceeds = true;
  bool createSucceeds = true;
  std::string failureReason;  // what a failed registration or creation reports
  std::deque<OsMessage> queue;
  std::set<int> heldKeys;
  std::set<std::string> folders;  // paths as the game writes them (backslashes)
  std::vector<std::string> messageBoxes;
  std::vector<std::string> messageReasons;  // one per message box
  std::vector<std::string> titles;
  std::vector<uint32_t> sleeps;
  int cursorX = 0, cursorY = 0;
  bool cursorShown = true;
  bool captured = false;
  int64_t counter = 0;
  int64_t frequency = 1000000;
  int64_t counterStepPerQuery = 0;  // added after every counter query
  int desktopRight = 1920, desktopBottom = 1080;
  bool fullscreen = false;
  int fullscreenChanges = 0;
  std::string dataFolder;  // empty: the player's files are not kept
  std::string picturesFolder;
  PadState pad;
  WindowHandle window = 0;

  void Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) {
    queue.push_back({window, message, wParam, lParam});
  }

  bool RegisterWindowClass(const std::string&) override { return registerSucceeds; }
  WindowHandle CreateMainWindow(const std::string&, const std::string& caption, int, int) override {
    if (!createSucceeds) return 0;
    titles.push_back(caption);
    window = 1;
    return window;
  }
  void ShowWindow(WindowHandle) override {}
  void SetWindowText(WindowHandle, const std::string& text) override { titles.push_back(text); }
  bool PeekMessage(OsMessage* message) override {
    if (queue.empty()) return false;
    *message = queue.front();
    queue.pop_front();
    return true;
  }
  void PostQuitMessage(int exitCode) override {
    queue.push_back({0, Msg::Quit, static_cast<uintptr_t>(exitCode), 0});
  }
  intptr_t DefWindowProc(const OsMessage&) override { return 0; }
  std::string FailureReason() const override { return failureReason; }
  void MessageBox(const std::string& text, const std::string& reason = {}) override {
    messageBoxes.push_back(text);
    messageReasons.push_back(reason);
  }
  int16_t GetAsyncKeyState(int virtualKey) override {
    return heldKeys.count(virtualKey) ? static_cast<int16_t>(0x8000) : 0;
  }
  bool GetCursorPos(int* x, int* y) override {
    *x = cursorX;
    *y = cursorY;
    return true;
  }
  void SetCursorPos(int x, int y) override {
    cursorX = x;
    cursorY = y;
  }
  void ShowCursor(bool show) override { cursorShown = show; }
  void SetCapture(WindowHandle) override { captured = true; }
  void ReleaseCapture() override { captured = false; }
  int64_t QueryPerformanceCounter() override {
    const int64_t now = counter;
    counter += counterStepPerQuery;
    return now;
  }
  int64_t QueryPerformanceFrequency() override { return frequency; }
  void Sleep(uint32_t milliseconds) override { sleeps.push_back(milliseconds); }
  void GetDesktopRect(int* right, int* bottom) override {
    *right = desktopRight;
    *bottom = desktopBottom;
  }
  bool FolderExists(const std::string& path) override { return folders.count(path) > 0; }
  void SetFullscreen(WindowHandle, bool on) override {
    fullscreen = on;
    ++fullscreenChanges;
  }
  std::string UserDataFolder() override { return dataFolder; }
  std::string PicturesFolder() override { return picturesFolder; }
  PadState GetPadState() override { return pad; }
};
