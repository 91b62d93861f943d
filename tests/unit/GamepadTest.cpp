// The gamepad against the real SDL: a virtual pad, plugged in while the game
// runs on SDL's offscreen driver, drives the robot and works the menus. The
// mapping itself is checked on the fake OS.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "GameTestFixture.h"
#include "app/PadInput.h"
#include "platform/SdlOs.h"

#if defined(__SANITIZE_ADDRESS__)
extern bool quitWithoutTeardown;
#endif

namespace {

class VirtualPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // NOTE: SDL drops pad input while its window lacks focus, and an
    // offscreen window never gets it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    previousDir = std::filesystem::current_path();
    ASSERT_TRUE(HasBuiltContent())
        << "no content tree at " << COGMIRE_GAME_DIR << ": build before testing";
    std::filesystem::current_path(COGMIRE_GAME_DIR);
    os = std::make_unique<SdlOs>();
    game = std::make_unique<DemoGame>(os.get(), &gpu);
    ASSERT_TRUE(game->Initialize()) << SDL_GetError();
  }
  void TearDown() override {
    if (joystick) SDL_JoystickClose(joystick);
    if (device >= 0) SDL_JoystickDetachVirtual(device);
    game.reset();
    os.reset();
    std::filesystem::current_path(previousDir);
  }

  // A pad in the standard layout, plugged in now.
  void PlugIn() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual pad";
    device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
  }
  void Button(SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0);
  }
  void LeftStickY(float travel) {
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, Sint16(travel * 32767));
  }
  // What the loop does for one frame.
  void Frame() {
    OsMessage message;
    while (os->PeekMessage(&message))
      game->HandleMessage(message.window, message.message, message.wParam, message.lParam);
    inputState->Poll();
    game->UpdateGame(1 / 60.0f);
  }
  void Press(SDL_GameControllerButton button) {
    Button(button, true);
    Frame();
    Frame();
    Button(button, false);
    Frame();
    Frame();
  }

  std::unique_ptr<SdlOs> os;
  RecordingGpu gpu;
  std::unique_ptr<DemoGame> game;
  std::filesystem::path previousDir;
  int device = -1;
  SDL_Joystick* joystick = nullptr;
};

TEST_F(VirtualPadTest, APadPluggedInDrivesTheRobotAndPicksQuitFromThePauseMenu) {
  Frame();
  ASSERT_FALSE(menu->playing);
  const std::string keyboardHelp = menu->notes.back();
  PlugIn();
  Frame();
  Frame();
  EXPECT_NE(menu->notes.back(), keyboardHelp) << "the help names the pad's buttons at once";

  Press(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(menu->playing) << "A chose New Game";
  for (Enemy* enemy : enemies) delete enemy;  // nothing may knock the robot off course
  enemies.clear();
  const Float3 start = resources->player->WorldPosition();
  LeftStickY(-1);  // pushed forward
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_TRUE(inputState->IsKeyHeld(Key::Up));
  EXPECT_GT(Distance(resources->player->WorldPosition(), start), 1.0f);
  LeftStickY(0);
  Frame();
  Frame();

  Press(SDL_CONTROLLER_BUTTON_START);
  ASSERT_FALSE(menu->playing);
  EXPECT_EQ(menu->title, "Pause");
  EXPECT_EQ(menu->selected, 0) << "Start opened the menu and chose nothing in it";
  Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  ASSERT_EQ(menu->entries[size_t(menu->selected)].label, "Quit");
  EXPECT_NE(menu->notes.back(), keyboardHelp);

  // Pulled and plugged in again while the menu shows.
  SDL_JoystickClose(joystick);
  joystick = nullptr;
  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
  device = -1;
  Frame();
  Frame();
  EXPECT_EQ(menu->notes.back(), keyboardHelp);
  PlugIn();
  Frame();
  Frame();
  // SDL runs threads of its own: the child starts afresh rather than forked.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
#if defined(__SANITIZE_ADDRESS__)
        quitWithoutTeardown = true;
#endif
        Button(SDL_CONTROLLER_BUTTON_A, true);
        Frame();
        Frame();
      },
      testing::ExitedWithCode(0), "");
}

TEST(PadInputTest, SticksPassTheDeadZoneWithHysteresisAndStartMeansWhatItMeantWhenPressed) {
  PadInput pad;
  PadState state;
  state.connected = true;
  const struct {
    float leftY;
    bool up;
  } travel[] = {{-0.3f, false}, {-0.6f, true}, {-0.4f, true}, {-0.3f, false}, {0.0f, false}};
  for (const auto& t : travel) {
    state.leftY = t.leftY;
    pad.Update(state, false, 1 / 60.0f);
    EXPECT_EQ(pad.Keys().test(0x26), t.up) << t.leftY;
  }

  state.leftY = 0;
  state.buttons = PadButton::Start;
  pad.Update(state, false, 1 / 60.0f);  // in play: Escape
  EXPECT_TRUE(pad.Keys().test(0x1B));
  pad.Update(state, true, 1 / 60.0f);  // the menu opened; still held
  EXPECT_TRUE(pad.Keys().test(0x1B));
  EXPECT_FALSE(pad.Keys().test(0x0D));
  state.buttons = 0;
  pad.Update(state, true, 1 / 60.0f);
  state.buttons = PadButton::Start;
  pad.Update(state, true, 1 / 60.0f);  // pressed in the menu: Enter
  EXPECT_TRUE(pad.Keys().test(0x0D));

  state.buttons = PadButton::RightShoulder;
  int notches = 0;
  for (int i = 0; i < 60; ++i) {
    pad.Update(state, false, 1 / 60.0f);
    notches += pad.WheelDelta() / 120;
  }
  EXPECT_EQ(notches, 8) << "one on the press, then eight a second";

  state = {};
  pad.Update(state, false, 1 / 60.0f);
  EXPECT_FALSE(pad.Connected());
  EXPECT_TRUE(pad.Keys().none());
}

}  // namespace
