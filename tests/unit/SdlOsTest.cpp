// The SDL layer on SDL's offscreen video driver: SDL events pushed into its
// queue must come out as the window messages the frame handles.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "platform/SdlOs.h"

namespace {

// Each test pushes made-up SDL events, drains the resulting messages through PeekMessage, and
// checks those messages or the cursor and key state left behind. The fixture gives every test a
// new SdlOs with a 640 by 480 window and an emptied queue. Cursor and key results are read only
// after Drain, because pushed events wait in SDL's queue until they are taken out. The key table
// test at the end needs no window.
class SdlOsTest : public ::testing::Test {
 protected:
  // SDL picks its video driver when video starts, so the variable has to be set before the first
  // SdlOs is put to use. This hook runs once, ahead of the first SetUp, and the 1 replaces a value
  // already in the environment.
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

  void SetUp() override {
    os = std::make_unique<SdlOs>();
    // A fatal failure here ends SetUp, and googletest then skips the test body, so no test runs
    // with window handle 0.
    ASSERT_TRUE(os->RegisterWindowClass("D3DWndClassName")) << SDL_GetError();
    window = os->CreateMainWindow("D3DWndClassName", "Cogmire", 640, 480);
    ASSERT_NE(window, 0u) << SDL_GetError();
    Drain();  // whatever the driver said about the new window
  }

  void PushWindowEvent(uint8_t kind, int32_t data1 = 0, int32_t data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    // The handle doubles as SDL's window ID, and the messages are expected to carry the same
    // handle back.
    event.window.windowID = uint32_t(window);
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    SDL_PushEvent(&event);
  }
  // Position and delta are set independently so that a test can tell them apart: the message must
  // carry the position, while the virtual cursor must add up the deltas.
  void PushMotion(int x, int y, int dx, int dy) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    SDL_PushEvent(&event);
  }
  // PeekMessage has to pass over events that give no message. If it returned false for a dropped
  // motion, this loop would stop with later events still queued.
  std::vector<OsMessage> Drain() {
    std::vector<OsMessage> messages;
    OsMessage message;
    while (os->PeekMessage(&message)) messages.push_back(message);
    return messages;
  }

  std::unique_ptr<SdlOs> os;
  WindowHandle window = 0;
};

TEST_F(SdlOsTest, WindowIsResizableWithMinimumSize) {
  SDL_Window* native = os->NativeWindow();
  ASSERT_NE(native, nullptr);
  EXPECT_NE(SDL_GetWindowFlags(native) & SDL_WINDOW_RESIZABLE, 0u);
  EXPECT_NE(SDL_GetWindowFlags(native) & SDL_WINDOW_OPENGL, 0u);
  int w = 0, h = 0;
  SDL_GetWindowMinimumSize(native, &w, &h);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 200);
  // The title is read back from SDL itself, and its run of spaces must survive.
  os->SetWindowText(window, "Cogmire    Width: 640");
  EXPECT_STREQ(SDL_GetWindowTitle(native), "Cogmire    Width: 640");
}

TEST_F(SdlOsTest, WindowEventsBecomeWindowMessages) {
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  PushWindowEvent(SDL_WINDOWEVENT_MAXIMIZED);
  // The window really stays 640 by 480, so the false 999 shows which source the size message uses.
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 999, 999);
  PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);  // no message
  const auto messages = Drain();

  const struct {
    uint32_t message;
    uintptr_t wParam;
  } expected[] = {{Msg::Activate, 0},
                  {Msg::Activate, 1},
                  {Msg::Size, SizeKind::Minimized},
                  {Msg::Size, SizeKind::Restored},
                  {Msg::Size, SizeKind::Maximized},
                  {Msg::Size, SizeKind::Restored}};
  // A wrong count must stop the test here, because the loop uses the message index to read the
  // expected array.
  ASSERT_EQ(messages.size(), std::size(expected));
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i].message, expected[i].message) << i;
    EXPECT_EQ(messages[i].wParam, expected[i].wParam) << i;
    EXPECT_EQ(messages[i].window, window) << i;
  }
  // Sizes are the drawable's, not the event's numbers.
  EXPECT_EQ(messages.back().lParam, MakeLParam(640, 480));
}

// SDL follows the closing of the last window with a quit event of its own, so both can arrive for
// one user action. Together they may produce only one Destroy.
TEST_F(SdlOsTest, CloseAndQuitGiveOneDestroyThenPostedQuit) {
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  auto messages = Drain();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, Msg::Destroy);

  // Quit appears only once it is posted, and its exit code travels in wParam.
  os->PostQuitMessage(0);
  messages = Drain();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, Msg::Quit);
  EXPECT_EQ(messages[0].wParam, 0u);
}

// One wheel notch is 120 in the high word of wParam: y = 2 gives 240, and y = 1 with the flipped
// direction gives -120. The high word is unsigned, so -120 is stored as 65416 and needs the
// int16_t cast to compare as negative.
TEST_F(SdlOsTest, WheelAndButtonsArePacked) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.y = 2;
  SDL_PushEvent(&event);
  // SDL_PushEvent copies the event, so the same variable can be changed and pushed again.
  event.wheel.y = 1;
  event.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  SDL_PushEvent(&event);
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = SDL_BUTTON_RIGHT;
  button.button.x = 12;
  button.button.y = 34;
  SDL_PushEvent(&button);
  button.type = SDL_MOUSEBUTTONUP;
  button.button.button = SDL_BUTTON_MIDDLE;
  SDL_PushEvent(&button);

  const auto messages = Drain();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0].message, Msg::MouseWheel);
  EXPECT_EQ(int16_t(HighWord(messages[0].wParam)), 240);
  EXPECT_EQ(int16_t(HighWord(messages[1].wParam)), -120);
  EXPECT_EQ(messages[2].message, Msg::RButtonDown);
  EXPECT_EQ(messages[2].lParam, MakeLParam(12, 34));
  EXPECT_EQ(messages[3].message, Msg::MButtonUp);
}

// The cursor starts at (100, 50); deltas (7, -3) and (1, 1) bring it to (108, 48), whatever
// absolute positions the events hold.
TEST_F(SdlOsTest, VirtualCursorFollowsRelativeMotion) {
  os->SetCursorPos(100, 50);
  PushMotion(5, 5, 7, -3);
  PushMotion(6, 6, 1, 1);
  auto messages = Drain();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, Msg::MouseMove);
  EXPECT_EQ(messages[0].lParam, MakeLParam(5, 5));
  int x = 0, y = 0;
  os->GetCursorPos(&x, &y);
  EXPECT_EQ(x, 108);
  EXPECT_EQ(y, 48);

  // Without focus the pointer only passes over the window; the first delta
  // after focus returns is the re-entry jump: both dropped.
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushMotion(0, 0, 30, 30);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  // Of the three deltas around the focus change only (2, 2) counts, which takes the cursor from
  // (108, 48) to (110, 50).
  PushMotion(0, 0, 400, 400);
  PushMotion(0, 0, 2, 2);
  Drain();
  os->GetCursorPos(&x, &y);
  EXPECT_EQ(x, 110);
  EXPECT_EQ(y, 50);
}

// Both key events are handled before the first query, so a plain "is it down now" state would miss
// the press. The press is remembered until one query reports it, and that query clears it.
TEST_F(SdlOsTest, KeyPressedAndReleasedBetweenPollsCountsOnce) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_RCTRL;
  SDL_PushEvent(&key);
  key.type = SDL_KEYUP;
  SDL_PushEvent(&key);
  Drain();
  EXPECT_NE(os->GetAsyncKeyState(0x11), 0);  // either Control
  EXPECT_EQ(os->GetAsyncKeyState(0x11), 0);  // once only
  EXPECT_EQ(os->GetAsyncKeyState(0x12), 0);

  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_W;
  SDL_PushEvent(&key);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);  // focus loss forgets it
  Drain();
  // No key-up was pushed for W, so only the focus loss can have cleared it.
  EXPECT_EQ(os->GetAsyncKeyState('W'), 0);
}

TEST(SdlOsKeys, EveryPolledKeyHasAScancode) {
  std::vector<int> polled = {0x08, 0x09, 0x0D, 0x11, 0x12, 0x13, 0x14, 0x1B, 0x20,
                             0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2B,
                             0x2C, 0x2D, 0x2E, 0x5B, 0x5C, 0xA0, 0xA1};
  // Virtual keys for digits and letters equal their ASCII codes; 0x70 to 0x7B are F1 to F12.
  for (int vk = 0x30; vk <= 0x39; ++vk) polled.push_back(vk);
  for (int vk = 0x41; vk <= 0x5A; ++vk) polled.push_back(vk);
  for (int vk = 0x70; vk <= 0x7B; ++vk) polled.push_back(vk);
  std::set<int> seen;
  for (int vk : polled) {
    int first = 0, second = 0;
    SdlOs::ScancodesFor(vk, &first, &second);
    EXPECT_NE(first, SDL_SCANCODE_UNKNOWN) << "virtual key " << vk;
    // insert reports false for a value already in the set, so two keys with the same first
    // scancode fail here. Second scancodes are not compared.
    EXPECT_TRUE(seen.insert(first).second) << "scancode shared by virtual key " << vk;
  }
  // Both '0' and '1' are listed because SDL places 0 after 9 while virtual keys start at 0, so one
  // fixed offset cannot serve all digits. A 0 in the expected columns means no scancode.
  const struct {
    int vk, first, second;
  } cases[] = {{'W', SDL_SCANCODE_W, 0},
               {'0', SDL_SCANCODE_0, 0},
               {'1', SDL_SCANCODE_1, 0},
               {0x7B, SDL_SCANCODE_F12, 0},
               {0x11, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL},
               {0x12, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT},
               {0xA1, SDL_SCANCODE_RSHIFT, 0},
               {0x26, SDL_SCANCODE_UP, 0},
               {0x2A, 0, 0},
               {0x10, 0, 0}};
  for (const auto& c : cases) {
    // Starting at -1 proves that both outputs are written even for a key without a scancode; an
    // untouched one would fail against 0.
    int first = -1, second = -1;
    SdlOs::ScancodesFor(c.vk, &first, &second);
    EXPECT_EQ(first, c.first) << "virtual key " << c.vk;
    EXPECT_EQ(second, c.second) << "virtual key " << c.vk;
  }
}

}  // namespace
