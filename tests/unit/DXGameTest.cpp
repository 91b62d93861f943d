// The application frame against the fake OS and the recording device: start-up
// and its failures, the size-dependent targets, what window messages do to the
// loop, the clock and the size, the loop's drain rule and the title statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DXGame.h"
#include "app/InputState.h"
#include "platform/FakeOs.h"
#include "platform/RecordingGpu.h"

namespace {

// A fake OS whose sleeps take counter time and can run a hook (to post
// messages while the loop is paused).
class SleepingOs : public FakeOs {
 public:
  // The counter moves before the hook runs, so messages posted by the hook are handled at the
  // later time. At a million counts a second, a 100 ms sleep adds 100000.
  void Sleep(uint32_t milliseconds) override {
    FakeOs::Sleep(milliseconds);
    counter += int64_t(milliseconds) * frequency / 1000;
    if (onSleep) onSleep(sleeps.size());
  }
  // Receives the number of sleeps recorded so far, which is 1 on the first sleep after the list is
  // cleared.
  std::function<void(size_t)> onSleep;
};

// Records the frame work and the override calls in one log.
class TestGame : public DXGame {
 public:
  // Points the global application at this game. The caption is set before Initialize, which uses
  // it as the window title.
  TestGame(Os* os, GpuPlatform* gpu) : DXGame(os, gpu) {
    application = this;
    caption = "Cogmire";
  }
  // Counts calls that arrive through the virtual function, then does the real resize work.
  void HandleResize() override {
    ++resizes;
    DXGame::HandleResize();
  }
  // Logs before calling the hook, so whatever the hook posts shows up later in the log. The hook
  // receives the frame number, starting at 1.
  void UpdateGame(float dt) override {
    deltas.push_back(dt);
    log.push_back("update");
    if (onUpdate) onUpdate(deltas.size());
  }
  void DrawGame() override { log.push_back("draw"); }
  // Logs the message and still passes it to the base class, so the loop, the clock and the size
  // react as they would in the game.
  intptr_t HandleMessage(WindowHandle w, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) override {
    log.push_back("message " + std::to_string(message));
    return DXGame::HandleMessage(w, message, wParam, lParam);
  }
  void MouseDown(uintptr_t b, int x, int y) override { mouse.push_back({"down", b, x, y}); }
  void MouseUp(uintptr_t b, int x, int y) override { mouse.push_back({"up", b, x, y}); }
  void MouseMove(uintptr_t b, int x, int y) override { mouse.push_back({"move", b, x, y}); }

  struct MouseCall {
    std::string kind;
    uintptr_t buttons;
    int x, y;
    bool operator==(const MouseCall&) const = default;
  };
  int resizes = 0;
  std::vector<float> deltas;
  std::vector<std::string> log;
  std::vector<MouseCall> mouse;
  std::function<void(size_t)> onUpdate;
};

class DXGameTest : public ::testing::Test {
 protected:
  // Clears the calls, log and counters left by start-up, so that a test sees only what it causes
  // itself.
  void Start() {
    ASSERT_TRUE(game->Initialize());
    game->resizes = 0;
    gpu.Clear();
    game->log.clear();
  }

  SleepingOs os;
  RecordingGpu gpu;
  // Declared last and so destroyed first, while the fake OS and device it points to still exist.
  std::unique_ptr<TestGame> game = std::make_unique<TestGame>(&os, &gpu);
};

TEST_F(DXGameTest, ConstructionReadsDesktopAndDefaults) {
  // The desktop edge is negative here to show that the screen width is stored as a positive size.
  os.desktopRight = -2560;
  os.desktopBottom = 1440;
  TestGame other(&os, &gpu);
  EXPECT_EQ(other.screenWidth, 2560);
  EXPECT_EQ(other.screenHeight, 1440);
  EXPECT_EQ(other.width, 1280);
  EXPECT_EQ(other.height, 720);
  EXPECT_EQ(other.driverType, 1u);
  EXPECT_EQ(DXGame(&os, &gpu).caption, "DirectX Game");
}

TEST_F(DXGameTest, InitializeBuildsWindowDeviceAndTargets) {
  ASSERT_TRUE(game->Initialize());
  EXPECT_EQ(os.titles, std::vector<std::string>{"Cogmire"});
  EXPECT_EQ(game->window, os.window);
  EXPECT_EQ(game->featureLevel, FeatureLevel::Level11_0);
  EXPECT_EQ(game->msaa4xQuality, 4u);
  ASSERT_NE(inputState, nullptr);
  EXPECT_EQ(game->resizes, 0);  // device creation calls the frame's own resize only

  const auto swapChains = gpu.Find("CreateSwapChain");
  ASSERT_EQ(swapChains.size(), 1u);
  EXPECT_EQ(swapChains[0]->values, (std::vector<int64_t>{1280, 720, 1}));
  const auto resizes = gpu.Find("ResizeBuffers");
  ASSERT_EQ(resizes.size(), 1u);
  EXPECT_EQ(resizes[0]->values,
            (std::vector<int64_t>{1, 1280, 720, int64_t(Format::R8G8B8A8_UNorm), 0}));

  const auto textures = gpu.Find("CreateTexture2D");
  ASSERT_EQ(textures.size(), 1u);
  // The depth texture has the back buffer's size, since Direct3D needs the two views bound
  // together to match in size and sample count.
  EXPECT_EQ(textures[0]->values,
            (std::vector<int64_t>{1280, 720, 1, 1, int64_t(Format::D24_UNorm_S8_UInt),
                                  int64_t(Usage::Default), BindFlag::DepthStencil, 0, 0}));
  ASSERT_NE(game->renderTargetView, nullptr);
  ASSERT_NE(game->depthStencilView, nullptr);
  EXPECT_EQ(game->depthStencilView->GetTexture(), game->depthStencilBuffer);
  const auto bound = gpu.Find("OMSetRenderTargets");
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0]->objects,
            (std::vector<const void*>{game->renderTargetView, game->depthStencilView}));
  const Viewport viewport = gpu.Context()->GetViewport();
  EXPECT_EQ(viewport.width, 1280.0f);
  EXPECT_EQ(viewport.height, 720.0f);
  EXPECT_EQ(viewport.maxDepth, 1.0f);
}

TEST_F(DXGameTest, StartUpFailuresShowTheirMessageAndReason) {
  struct Case {
    bool registerOk, createOk, deviceOk;
    const char* text;
  };
  // Each case lets the earlier steps succeed, so the step it names is the first to fail.
  const Case cases[] = {
      {.registerOk = false, .createOk = true, .deviceOk = true, .text = "RegisterClass Failed."},
      {.registerOk = true, .createOk = false, .deviceOk = true, .text = "CreateWindow Failed."},
      {.registerOk = true, .createOk = true, .deviceOk = false, .text = "D3D11CreateDevice Failed"},
  };
  for (const Case& c : cases) {
    SleepingOs failingOs;
    RecordingGpu failingGpu;
    failingOs.registerSucceeds = c.registerOk;
    failingOs.createSucceeds = c.createOk;
    failingGpu.failDeviceCreation = !c.deviceOk;
    failingOs.failureReason = "the window system says no";
    failingGpu.failureReason = "the driver offers 3.0";
    // The reason comes from whichever side refused: the window system for the first two cases, the
    // device for the last.
    const std::string reason = c.deviceOk ? failingOs.failureReason : failingGpu.failureReason;
    {
      // The inner scope destroys the half-built game before the call count is read, so the check
      // covers teardown as well.
      TestGame failing(&failingOs, &failingGpu);
      EXPECT_FALSE(failing.Initialize()) << c.text;
      // The box keeps its fixed text; the reason goes beside it.
      EXPECT_EQ(failingOs.messageBoxes, std::vector<std::string>{c.text});
      EXPECT_EQ(failingOs.messageReasons, std::vector<std::string>{reason});
      EXPECT_EQ(inputState, nullptr) << c.text;
    }  // tearing down a half-built frame must not crash
    EXPECT_EQ(failingGpu.Count("CreateSwapChain"), 0u);
  }
}

TEST_F(DXGameTest, NoMultisampleQualityIsAnAssertion) {
  // Direct3D reports zero quality levels when a format and sample count are not supported
  // together.
  gpu.msaaQuality = 0;
  // The death test runs Initialize in a child process, so the exit does not end the test run. The
  // pattern accepts whatever line number the assertion prints.
  EXPECT_EXIT(game->Initialize(), ::testing::ExitedWithCode(1),
              "Assertion failed: msaa4xQuality > 0 , DXGame, line [0-9]+");
}

TEST_F(DXGameTest, DestructorClearsStateAndInputState) {
  Start();
  game.reset();
  EXPECT_EQ(inputState, nullptr);
  EXPECT_EQ(application, nullptr);
  // Start emptied the recorded calls, so the single ClearState comes from the destructor.
  EXPECT_EQ(gpu.Count("ClearState"), 1u);
}

// What a run of the loop shows after a sequence of window messages: whether
// it sleeps instead of making frames, whether the game clock counts the time
// that passes, the size the game holds and every size the swap chain's
// buffers were rebuilt at.
struct Observed {
  bool loopPaused = false;
  bool clockRuns = false;
  int width = 0, height = 0;
  std::vector<std::pair<int64_t, int64_t>> rebuilt;
};

struct Message {
  uint32_t message;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// The low word of wParam holds the activation state: 0 for inactive, 1 for active, 2 for active by
// a mouse click.
const Message kDeactivate{Msg::Activate, 0};
const Message kActivate{Msg::Activate, 1};
const Message kDragStart{Msg::EnterSizeMove};
const Message kDragEnd{Msg::ExitSizeMove};
// The new client size travels in lParam, with the width in the low word and the height in the high
// word.
Message Sized(uintptr_t kind, int width, int height) {
  return {Msg::Size, kind, MakeLParam(width, height)};
}

class WindowMessageTest : public DXGameTest {
 protected:
  // Posts the messages, runs the loop until its first sleep or frame, then
  // lets a second pass on the counter.
  Observed After(const std::vector<Message>& messages) {
    // Restarts the clock before any message is handled, so a stopped clock afterwards is the work
    // of the messages.
    game->timer.Reset();
    for (const Message& m : messages) os.Post(m.message, m.wParam, m.lParam);
    // Whichever comes first, a sleep or a frame, posts the destroy message, so Run ends after one
    // pass in either state.
    os.onSleep = [&](size_t) { os.Post(Msg::Destroy); };
    game->onUpdate = [&](size_t) { os.Post(Msg::Destroy); };
    EXPECT_EQ(game->Run(), 0);
    Observed seen;
    // Needs both a sleep and no frame, so stale entries in either list would spoil the answer;
    // callers clear them between runs.
    seen.loopPaused = !os.sleeps.empty() && game->deltas.empty();
    const double before = game->timer.TotalSeconds();
    // One more second passes and is ticked. A running clock gains a full second and a stopped one
    // nothing, so the threshold of half a second separates them.
    os.counter += os.frequency;
    game->timer.Tick();
    seen.clockRuns = game->timer.TotalSeconds() > before + 0.5;
    seen.width = game->width;
    seen.height = game->height;
    for (const auto* call : gpu.Find("ResizeBuffers"))
      seen.rebuilt.push_back({call->values[1], call->values[2]});
    return seen;
  }
};

TEST_F(WindowMessageTest, LosingTheFocusPausesTheLoopAndTheClockUntilItComesBack) {
  Start();
  const struct {
    const char* name;
    // The minimised case sends 0x10000, whose low word is 0, so testing the whole of wParam
    // against zero would take it for an activation.
    std::vector<Message> messages;
    bool paused;
  } cases[] = {
      {"deactivated", {kDeactivate}, true},
      {"deactivated while minimised (the flag in the high word)", {{Msg::Activate, 0x10000}}, true},
      {"activated again", {kDeactivate, kActivate}, false},
      {"activated again by a click", {kDeactivate, {Msg::Activate, 2}}, false},
  };
  for (const auto& c : cases) {
    // One game serves all the cases, so the records that After reads are emptied before each.
    os.sleeps.clear();
    game->deltas.clear();
    const Observed seen = After(c.messages);
    EXPECT_EQ(seen.loopPaused, c.paused) << c.name;
    EXPECT_EQ(seen.clockRuns, !c.paused) << c.name;
    EXPECT_TRUE(seen.rebuilt.empty()) << c.name;
    // Brings the game back to its active state, so that the next case does not start paused.
    After({kActivate});
  }
}

TEST_F(WindowMessageTest, SizeMessagesRebuildTheBuffersAtTheNewSizeAndPauseWhileMinimised) {
  using Sizes = std::vector<std::pair<int64_t, int64_t>>;
  // A minimised window reports a size of 0 by 0. The game stores it but does not rebuild its
  // buffers, so no zero-sized target is made.
  const Message minimise = Sized(SizeKind::Minimized, 0, 0),
                maximise = Sized(SizeKind::Maximized, 1920, 1080),
                restore = Sized(SizeKind::Restored, 800, 600);
  const struct {
    const char* name;
    std::vector<Message> messages;
    // Kept apart because they can differ: minimising stops the frames while the clock runs on,
    // whereas a drag stops both.
    bool paused, clockRuns;
    int width, height;  // the size the game holds
    Sizes rebuilt;
  } cases[] = {
      {"a plain size change", {restore}, false, true, 800, 600, {{800, 600}}},
      {"maximised", {maximise}, false, true, 1920, 1080, {{1920, 1080}}},
      // The clock keeps running: the first frame back covers only the last pass.
      {"minimised", {minimise}, true, true, 0, 0, {}},
      {"minimised from maximised", {maximise, minimise}, true, true, 0, 0, {{1920, 1080}}},
      {"maximised from minimised", {minimise, maximise}, false, true, 1920, 1080, {{1920, 1080}}},
      {"restored from minimised", {minimise, restore}, false, true, 800, 600, {{800, 600}}},
      {"restored from maximised",
       {maximise, restore},
       false,
       true,
       800,
       600,
       {{1920, 1080}, {800, 600}}},
      {"an unknown kind of size change", {Sized(4, 800, 600)}, false, true, 800, 600, {}},
      // A drag pauses the loop and the clock; its end rebuilds once, at the last size.
      {"a drag starts", {kDragStart}, true, false, 1280, 720, {}},
      {"resized during a drag", {kDragStart, restore}, true, false, 800, 600, {}},
      {"a drag ends",
       {kDragStart, restore, Sized(SizeKind::Restored, 700, 500), kDragEnd},
       false,
       true,
       700,
       500,
       {{700, 500}}},
  };
  for (const auto& c : cases) {
    // The new game is built before the assignment destroys the old one, whose destructor clears
    // inputState; Initialize, called from Start, sets it again.
    game = std::make_unique<TestGame>(&os, &gpu);
    os.sleeps.clear();
    Start();
    const Observed seen = After(c.messages);
    EXPECT_EQ(seen.loopPaused, c.paused) << c.name;
    EXPECT_EQ(seen.clockRuns, c.clockRuns) << c.name;
    EXPECT_EQ(seen.width, c.width) << c.name;
    EXPECT_EQ(seen.height, c.height) << c.name;
    EXPECT_EQ(seen.rebuilt, c.rebuilt) << c.name;
    // The viewport is set along with the buffers, so it is compared only when the case rebuilt
    // them, and then with the last size.
    if (!c.rebuilt.empty()) {
      const Viewport viewport = gpu.Context()->GetViewport();
      EXPECT_EQ(viewport.width, float(c.rebuilt.back().first)) << c.name;
      EXPECT_EQ(viewport.height, float(c.rebuilt.back().second)) << c.name;
    }
  }
}

TEST_F(DXGameTest, ASizeBeforeTheDeviceIsKeptForItAndRebuildsNothing) {
  // The size is stored whatever the kind of the message, even for a minimise, and the swap chain
  // is later created with it.
  game->HandleMessage(0, Msg::Size, SizeKind::Minimized, MakeLParam(800, 600));
  EXPECT_TRUE(gpu.calls.empty());
  ASSERT_TRUE(game->Initialize());
  const auto swapChains = gpu.Find("CreateSwapChain");
  ASSERT_EQ(swapChains.size(), 1u);
  EXPECT_EQ(swapChains[0]->values, (std::vector<int64_t>{800, 600, 1}));
}

TEST_F(DXGameTest, DragEndBeforeTheDeviceRebuildsNothing) {
  game->HandleMessage(0, Msg::ExitSizeMove, 0, 0);
  // The resize handler is called once but returns without touching the device, as none exists yet.
  EXPECT_EQ(game->resizes, 1);
  EXPECT_TRUE(gpu.calls.empty());
  EXPECT_EQ(game->renderTargetView, nullptr);
}

TEST_F(DXGameTest, SecondDeactivationKeepsTheStopTime) {
  Start();
  os.counter = 5000;
  game->HandleMessage(os.window, Msg::Activate, 0, 0);
  os.counter = 9000;
  game->HandleMessage(os.window, Msg::Activate, 0, 0);
  // Stopping a stopped timer must not move the mark. With 9000 in place of 5000, the 4000 counts
  // between the two messages would count as running time.
  EXPECT_EQ(game->timer.stopCount, 5000);
}

TEST_F(DXGameTest, OtherMessageRows) {
  Start();
  // A 1 in the high word is the answer that tells Windows to close the menu, which avoids the beep
  // for an unmatched key.
  EXPECT_EQ(game->HandleMessage(os.window, Msg::MenuChar, 0, 0), intptr_t(1) << 16);

  MinMaxInfo info;
  // For this message lParam carries a pointer to a structure that the handler fills in.
  EXPECT_EQ(
      game->HandleMessage(os.window, Msg::GetMinMaxInfo, 0, reinterpret_cast<intptr_t>(&info)), 0);
  EXPECT_EQ(info.minTrackWidth, 200);
  EXPECT_EQ(info.minTrackHeight, 200);

  inputState->wheelAmount = 3;
  // The wheel delta is a signed value in the high word. At ten steps per 120, -240 adds -20 to the
  // 3 already there, giving -17.
  game->HandleMessage(os.window, Msg::MouseWheel, uintptr_t(uint16_t(-240)) << 16, 0);
  EXPECT_EQ(inputState->wheelAmount, -17);

  EXPECT_TRUE(os.queue.empty());
  // Destroying the window does not end the loop directly; it queues a quit message with exit code
  // 0, which Run picks up later.
  game->HandleMessage(os.window, Msg::Destroy, 0, 0);
  ASSERT_EQ(os.queue.size(), 1u);
  EXPECT_EQ(os.queue.front().message, Msg::Quit);
  EXPECT_EQ(os.queue.front().wParam, 0u);
}

TEST_F(DXGameTest, MouseMessagesPassSignedCoordinates) {
  Start();
  // Packed into 16 bits, -5 becomes 65531, so the handler must extend the sign. Coordinates go
  // negative when the mouse leaves the window's left or top edge during a captured drag.
  const intptr_t lParam = MakeLParam(uint16_t(-5), 300);
  const uint32_t messages[] = {Msg::LButtonDown, Msg::RButtonDown, Msg::MButtonDown, Msg::LButtonUp,
                               Msg::RButtonUp,   Msg::MButtonUp,   Msg::MouseMove};
  for (uint32_t message : messages) game->HandleMessage(os.window, message, 0x11, lParam);
  const std::vector<TestGame::MouseCall> expected = {
      {"down", 0x11, -5, 300}, {"down", 0x11, -5, 300}, {"down", 0x11, -5, 300},
      {"up", 0x11, -5, 300},   {"up", 0x11, -5, 300},   {"up", 0x11, -5, 300},
      {"move", 0x11, -5, 300}};
  EXPECT_EQ(game->mouse, expected);
  // The lowest value a 16-bit coordinate can hold.
  game->HandleMessage(os.window, Msg::MouseMove, 0, MakeLParam(10, uint16_t(-32768)));
  EXPECT_EQ(game->mouse.back(), (TestGame::MouseCall{"move", 0, 10, -32768}));
}

TEST_F(DXGameTest, RunDrainsEveryMessageBeforeAFrame) {
  Start();
  os.Post(Msg::MouseMove);
  os.Post(Msg::MouseMove);
  // The hook runs inside the second update, so that frame still draws before its three messages
  // and the resulting quit are handled.
  game->onUpdate = [&](size_t frame) {
    if (frame == 2) {
      os.Post(Msg::MouseMove);
      os.Post(Msg::MouseWheel);
      os.Post(Msg::Destroy);  // posts the quit message, which is dispatched too
    }
  };
  EXPECT_EQ(game->Run(), 0);
  // Messages 512, 522, 2 and 18 are mouse move, mouse wheel, destroy and quit. No third update
  // follows, because the quit is found while draining.
  const std::vector<std::string> expected = {
      "message 512", "message 512", "update",      "draw",      "update",
      "draw",        "message 512", "message 522", "message 2", "message 18"};
  EXPECT_EQ(game->log, expected);
}

TEST_F(DXGameTest, RunReturnsTheQuitCode) {
  Start();
  os.PostQuitMessage(7);
  EXPECT_EQ(game->Run(), 7);
  // The quit is drained before the first frame, so no update runs.
  EXPECT_TRUE(game->deltas.empty());
}

TEST_F(DXGameTest, PausedLoopSleepsAndStillQuits) {
  Start();
  game->timer.Reset();
  os.Post(Msg::Activate, 0);
  // Messages are still read between sleeps, which is how a paused game can quit or be activated
  // again. The third sleep posts the destroy.
  os.onSleep = [&](size_t sleeps) {
    if (sleeps == 3) os.Post(Msg::Destroy);
  };
  EXPECT_EQ(game->Run(), 0);
  EXPECT_EQ(os.sleeps, (std::vector<uint32_t>{100, 100, 100}));
  EXPECT_TRUE(game->deltas.empty());
  EXPECT_EQ(std::count(game->log.begin(), game->log.end(), "draw"), 0);
}

TEST_F(DXGameTest, FirstFrameAfterMinimiseCoversOnlyTheLastPass) {
  Start();
  game->timer.Reset();
  os.Post(Msg::Size, SizeKind::Minimized, MakeLParam(1280, 720));
  os.onSleep = [&](size_t sleeps) {
    if (sleeps == 5) os.Post(Msg::Size, SizeKind::Restored, MakeLParam(1280, 720));
  };
  game->onUpdate = [&](size_t) { os.Post(Msg::Destroy); };
  EXPECT_EQ(game->Run(), 0);
  ASSERT_EQ(game->deltas.size(), 1u);
  // The clock is ticked on each paused pass, so after five sleeps of 100 ms the frame covers 0.1
  // seconds rather than 0.5.
  EXPECT_FLOAT_EQ(game->deltas[0], 0.1f);
}

TEST_F(DXGameTest, StoppedTimerGivesZeroDeltaFrames) {
  Start();
  game->timer.Reset();
  // Each reading of the counter moves it on, so a running timer would give non-zero deltas here.
  os.counterStepPerQuery = 1000;
  game->timer.Stop();
  game->onUpdate = [&](size_t frame) {
    if (frame == 3) os.Post(Msg::Destroy);
  };
  game->Run();
  EXPECT_EQ(game->deltas, (std::vector<float>{0, 0, 0}));
}

class FrameStatsTest : public DXGameTest {
 protected:
  // One frame's tick and statistics at `seconds` of timer time.
  void FrameAt(double seconds) {
    // The fake counter is treated as running at a million counts a second.
    os.counter = static_cast<int64_t>(seconds * 1e6);
    game->timer.Tick();
    game->UpdateFrameStats();
  }
  void SetUp() override {
    Start();
    // Zeroing the counter before the reset puts the timer's base at 0, so the seconds given to
    // FrameAt are absolute. Creating the window recorded a title, which is cleared as well.
    os.counter = 0;
    game->timer.Reset();
    os.titles.clear();
  }
};

TEST_F(FrameStatsTest, TitleOncePerSecondWithExactText) {
  for (double t : {0.25, 0.5, 0.75}) FrameAt(t);
  EXPECT_TRUE(os.titles.empty());
  FrameAt(1.0);
  // Four frames fall in the first second, so the frame time is 1000 / 4 = 250 ms.
  ASSERT_EQ(os.titles.size(), 1u);
  EXPECT_EQ(
      os.titles[0],
      "Cogmire    Width: 1280    Height: 720    FPS: 4    Frame Time: 250 (ms)       DX 11.0");

  game->width = 800;
  game->height = 600;
  game->featureLevel = 0xC000;
  // The frame count restarted with the last title, so these three give 1000 / 3 = 333.333 ms.
  for (double t : {1.5, 1.9, 2.0}) FrameAt(t);
  ASSERT_EQ(os.titles.size(), 2u);
  EXPECT_EQ(
      os.titles[1],
      "Cogmire    Width: 800    Height: 600    FPS: 3    Frame Time: 333.333 (ms)       DX ???");
}

TEST_F(FrameStatsTest, LongFrameAdvancesTheMarkOneSecondAtATime) {
  // The title is due, but the mark moves only from 0 to 1, so this lone frame is reported as 1
  // FPS. The next two calls move it to 2 and 3.
  FrameAt(3.5);
  EXPECT_EQ(os.titles.size(), 1u);
  EXPECT_NE(os.titles[0].find("FPS: 1    Frame Time: 1000 (ms)"), std::string::npos);
  FrameAt(3.5);
  FrameAt(3.5);
  EXPECT_EQ(os.titles.size(), 3u);
  FrameAt(3.5);  // the mark has caught up (3.0)
  EXPECT_EQ(os.titles.size(), 3u);
  // The frame that wrote no title was still counted, so together with this one it makes 2 FPS and
  // 500 ms.
  FrameAt(4.0);
  EXPECT_EQ(os.titles.size(), 4u);
  EXPECT_NE(os.titles[3].find("FPS: 2    Frame Time: 500 (ms)"), std::string::npos);
}

TEST(FeatureLevelName, NamesKnownLevelsAndMarksOthers) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0x9100, "    DX 9.1"},  {0x9200, "    DX 9.2"},  {0x9300, "    DX 9.3"},
      {0xA000, "    DX 10.0"}, {0xA100, "    DX 10.1"}, {0xB000, "    DX 11.0"},
      {0xB100, "    DX 11.1"}, {0, "    DX ???"},       {0xC000, "    DX ???"}};
  for (const auto& [level, name] : cases) EXPECT_STREQ(FeatureLevelName(level), name) << level;
}

}  // namespace
