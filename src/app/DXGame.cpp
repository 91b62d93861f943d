// The application frame: window and device creation, the size-dependent
// render targets, the message handler that drives the pause flags and the
// timer, the message-pump loop and the once-a-second title statistics.
#include "app/DXGame.h"

#include <cstdlib>
#include <ctime>

#include "app/InputState.h"
#include "platform/Fatal.h"

// Carries the game from window creation to the last frame, with messages and frames taking turns
// in one loop. Run hands each queued message through this pointer to the virtual HandleMessage,
// whose changes to isPaused, width and height steer the next pass and HandleResize. The pointer
// must therefore be set before the first message is dispatched; DemoGame's constructor does so.
// UseCommandLine has to come before Initialize, which reads its values, and Initialize before Run,
// which needs the device objects and inputState.
DXGame* application = nullptr;

namespace {

constexpr const char* kWindowClassName = "D3DWndClassName";
// The multisample query, the swap chain and ResizeBuffers share this constant, so the quality
// count applies to the format really used.
constexpr Format kBackBufferFormat = Format::R8G8B8A8_UNorm;
constexpr Format kDepthStencilFormat = Format::D24_UNorm_S8_UInt;
constexpr intptr_t kMenuCharClose = intptr_t(1) << 16;  // MNC_CLOSE in the high word

// The window procedure: every message goes to the application instance.
intptr_t WindowProcedure(const OsMessage& message) {
  return application->HandleMessage(message.window, message.message, message.wParam,
                                    message.lParam);
}

// The signed cast keeps positions left of or above the window negative while the mouse is
// captured: a low word of 0xFFF6 is -10, not 65526.
int16_t SignedLow(intptr_t value) { return static_cast<int16_t>(LowWord(uintptr_t(value))); }
int16_t SignedHigh(intptr_t value) { return static_cast<int16_t>(HighWord(uintptr_t(value))); }

}  // namespace

// The leading blanks separate the name from the figure before it in the title.
const char* FeatureLevelName(uint32_t featureLevel) {
  switch (featureLevel) {
    case FeatureLevel::Level9_1:
      return "    DX 9.1";
    case FeatureLevel::Level9_2:
      return "    DX 9.2";
    case FeatureLevel::Level9_3:
      return "    DX 9.3";
    case FeatureLevel::Level10_0:
      return "    DX 10.0";
    case FeatureLevel::Level10_1:
      return "    DX 10.1";
    case FeatureLevel::Level11_0:
      return "    DX 11.0";
    case FeatureLevel::Level11_1:
      return "    DX 11.1";
    default:
      return "    DX ???";
  }
}

DXGame::DXGame(Os* os, GpuPlatform* gpu) : os(os), gpu(gpu), timer(os) {
  int right = 0, bottom = 0, ignored = 0;
  os->GetDesktopRect(&right, &ignored);
  screenWidth = std::abs(right);
  os->GetDesktopRect(&ignored, &bottom);
  screenHeight = std::abs(bottom);
  // time() counts whole seconds, so two starts within the same second get the same rand sequence.
  srand(static_cast<unsigned>(std::time(nullptr)));
}

DXGame::~DXGame() {
  SafeRelease(renderTargetView);
  SafeRelease(depthStencilView);
  SafeRelease(swapChain);
  SafeRelease(depthStencilBuffer);
  delete inputState;
  inputState = nullptr;
  // Drops what the context still has bound, so its references do not keep views and buffers alive
  // after their owners let go.
  if (context) context->ClearState();
  SafeRelease(context);
  SafeRelease(device);
  // Another instance may have taken the pointer since; only this one's own entry is cleared.
  if (application == this) application = nullptr;
}

void DXGame::UseCommandLine(const CommandLineOptions& options) {
  width = options.width;
  height = options.height;
  fullscreen = options.fullscreen;
  vsync = options.vsync;
}

bool DXGame::Initialize() {
  if (!CreateMainWindow()) return false;
  if (!CreateDevice()) return false;
  // Made last, so messages handled during start-up find inputState null; the wheel handler tests
  // for that.
  inputState = new InputState(os);
  return true;
}

int DXGame::Run() {
  OsMessage message;
  // The quit message is dispatched like the others before this test ends the loop, which leaves
  // its wParam in message for the return value.
  while (message.message != Msg::Quit) {
    // Drain the queue completely before making a frame.
    if (os->PeekMessage(&message)) {
      WindowProcedure(message);
      continue;
    }
    timer.Tick();
    if (isPaused) {
      // Keeps a paused game from spinning. Messages wait until the sleep is over, so resuming can
      // lag by one sleep.
      os->Sleep(100);
      continue;
    }
    UpdateFrameStats();
    // Polled before the update, which reads the key states.
    inputState->Poll();
    UpdateGame(static_cast<float>(timer.DeltaSeconds()));
    DrawGame();
  }
  return static_cast<int>(message.wParam);
}

bool DXGame::CreateMainWindow() {
  if (!os->RegisterWindowClass(kWindowClassName)) {
    os->MessageBox("RegisterClass Failed.", os->FailureReason());
    return false;
  }
  window = os->CreateMainWindow(kWindowClassName, caption, width, height);
  if (window == 0) {
    os->MessageBox("CreateWindow Failed.", os->FailureReason());
    return false;
  }
  if (fullscreen) os->SetFullscreen(window, true);  // before it shows: no windowed flash
  os->ShowWindow(window);
  return true;
}

bool DXGame::CreateDevice() {
  // Passed by address, so device creation can replace this value; the title shows what is left in
  // it.
  featureLevel = FeatureLevel::Level9_1;
  if (!gpu->CreateDevice(&device, &context, &featureLevel)) {
    os->MessageBox("D3D11CreateDevice Failed", gpu->FailureReason());
    return false;
  }
  // This is a count, so the highest usable quality is one less. Zero would wrap to 4294967295 in
  // the unsigned subtraction below, hence the assertion.
  msaa4xQuality = device->CheckMultisampleQualityLevels(kBackBufferFormat, 4);
  COGMIRE_ASSERT(msaa4xQuality > 0, "", "DXGame", __LINE__);

  SwapChainDesc desc;
  desc.width = uint32_t(width);
  desc.height = uint32_t(height);
  desc.refreshNumerator = 60;
  desc.refreshDenominator = 1;
  desc.format = kBackBufferFormat;
  desc.sampleDesc = useMsaa ? SampleDesc{4, msaa4xQuality - 1} : SampleDesc{1, 0};
  desc.bufferUsage = 0x20;
  desc.bufferCount = 1;
  // Stays true even with --fullscreen: that mode is a matter of the window, set through
  // os->SetFullscreen.
  desc.windowed = true;
  desc.swapEffect = 0;
  desc.flags = 0;
  gpu->CreateSwapChain(device, desc, &swapChain);

  // The scene does not exist yet, so not the override.
  DXGame::HandleResize();
  return true;
}

void DXGame::HandleResize() {
  // ResizeBuffers needs references to the old back buffer gone, so the view on it is released
  // first.
  SafeRelease(renderTargetView);
  SafeRelease(depthStencilView);
  SafeRelease(depthStencilBuffer);
  // A drag's end resizes unconditionally; before the device there is nothing to rebuild.
  if (!device || !context) return;

  // Results go unexamined, but a missing swap chain or back buffer must not be
  // dereferenced.
  if (swapChain) {
    swapChain->ResizeBuffers(1, uint32_t(width), uint32_t(height), kBackBufferFormat, 0);
    GpuTexture2D* backBuffer = nullptr;
    if (swapChain->GetBuffer(0, &backBuffer))
      device->CreateRenderTargetView(backBuffer, &renderTargetView);
    // GetBuffer handed out a reference of its own. The view holds another, so dropping this one
    // leaves the view working, while keeping it would block the next ResizeBuffers.
    SafeRelease(backBuffer);
  }

  Texture2DDesc depthDesc;
  depthDesc.width = uint32_t(width);
  depthDesc.height = uint32_t(height);
  depthDesc.mipLevels = 1;
  depthDesc.arraySize = 1;
  depthDesc.format = kDepthStencilFormat;
  // Direct3D wants the depth buffer to match the render target in size and sampling, so this
  // repeats the swap chain's choice.
  depthDesc.sampleDesc = useMsaa ? SampleDesc{4, msaa4xQuality - 1} : SampleDesc{1, 0};
  depthDesc.usage = Usage::Default;
  depthDesc.bindFlags = BindFlag::DepthStencil;
  depthDesc.cpuAccessFlags = 0;
  depthDesc.miscFlags = 0;
  if (device->CreateTexture2D(depthDesc, nullptr, &depthStencilBuffer))
    device->CreateDepthStencilView(depthStencilBuffer, &depthStencilView);

  // The views are new objects, so they must be bound again after each resize.
  context->OMSetRenderTargets(1, &renderTargetView, depthStencilView);

  viewport.topLeftX = 0;
  viewport.topLeftY = 0;
  viewport.width = static_cast<float>(width);
  viewport.height = static_cast<float>(height);
  viewport.minDepth = 0;
  viewport.maxDepth = 1;
  context->RSSetViewports(1, &viewport);
}

intptr_t DXGame::HandleMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                               intptr_t lParam) {
  switch (message) {
    case Msg::Activate:
      // A low word of zero means the window is losing activation.
      if (LowWord(wParam) == 0) {
        isPaused = true;
        timer.Stop();
      } else {
        isPaused = false;
        timer.Start();
      }
      return 0;

    case Msg::Size:
      width = LowWord(uintptr_t(lParam));
      height = HighWord(uintptr_t(lParam));
      // Before the device exists a size is only recorded; CreateDevice then builds the swap chain
      // from it.
      if (device) {
        if (wParam == SizeKind::Minimized) {
          // No rebuild here: a minimised window reports a size of zero. The timer is left to
          // Activate and the drag messages.
          isPaused = true;
          isMinimized = true;
          isMaximized = false;
        } else if (wParam == SizeKind::Maximized) {
          isPaused = false;
          isMinimized = false;
          isMaximized = true;
          HandleResize();
        } else if (wParam == SizeKind::Restored) {
          // Restored has several causes, told apart by the flags: coming back from minimised, from
          // maximised, a step of a drag, or another size change.
          if (isMinimized) {
            isPaused = false;
            isMinimized = false;
            HandleResize();
          } else if (isMaximized) {
            isPaused = false;
            isMaximized = false;
            HandleResize();
          } else if (isSizing) {
            // The end of the drag resizes.
          } else {
            HandleResize();
          }
        }
      }
      return 0;

    case Msg::EnterSizeMove:
      isPaused = true;
      // While this is set, the stream of Size messages from a drag only updates width and height;
      // the targets are rebuilt once, at its end.
      isSizing = true;
      timer.Stop();
      return 0;

    case Msg::ExitSizeMove:
      isPaused = false;
      isSizing = false;
      timer.Start();
      HandleResize();
      return 0;

    case Msg::Destroy:
      os->PostQuitMessage(0);
      return 0;

    case Msg::MenuChar:
      // On Windows this answer avoids the beep for an Alt combination that matches no menu, such
      // as Alt+Enter.
      return kMenuCharClose;

    case Msg::GetMinMaxInfo:
      if (lParam != 0) {
        // lParam carries the sender's structure, and the limits go back by writing into it.
        auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
        info->minTrackWidth = kMinimumTrackSize;
        info->minTrackHeight = kMinimumTrackSize;
      }
      return 0;

    case Msg::LButtonDown:
    case Msg::RButtonDown:
    case Msg::MButtonDown:
      MouseDown(wParam, SignedLow(lParam), SignedHigh(lParam));
      return 0;

    case Msg::LButtonUp:
    case Msg::RButtonUp:
    case Msg::MButtonUp:
      MouseUp(wParam, SignedLow(lParam), SignedHigh(lParam));
      return 0;

    case Msg::MouseMove:
      MouseMove(wParam, SignedLow(lParam), SignedHigh(lParam));
      return 0;

    case Msg::MouseWheel:
      // The delta is signed: a high word of 0xFF88 is -120, a turn towards the user.
      if (inputState) inputState->AddWheelDelta(static_cast<int16_t>(HighWord(wParam)));
      return 0;

    default:
      return os->DefWindowProc({window, message, wParam, lParam});
  }
}

// With no put area set, single characters arrive here. An eof argument carries no character, and
// not_eof turns it into a value that does not signal failure.
DXGame::TextBuffer::int_type DXGame::TextBuffer::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof()))
    text.push_back(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

// Returning less than count would make the stream set its error state.
std::streamsize DXGame::TextBuffer::xsputn(const char* chars, std::streamsize count) {
  text.append(chars, static_cast<size_t>(count));
  return count;
}

void DXGame::UpdateFrameStats() {
  ++frameCount;
  if (static_cast<float>(timer.TotalSeconds()) - elapsedMark < 1.0f) return;

  const float framesPerSecond = static_cast<float>(frameCount);
  // The count was raised above, so it is at least 1; 50 frames give 20 ms.
  const float millisecondsPerFrame = 1000.0f / static_cast<float>(frameCount);
  titleText.Clear();
  // This resets the error flags, not the text; a flag left set would make later insertions do
  // nothing.
  titleStream.clear();
  titleStream << caption << "    "
              << "Width: " << width << "    "
              << "Height: " << height << "    "
              << "FPS: " << framesPerSecond << "    "
              << "Frame Time: " << millisecondsPerFrame << " (ms)   "
              << FeatureLevelName(featureLevel);
  os->SetWindowText(window, titleText.Text());

  frameCount = 0;
  // Moving by exactly one second carries the remainder over: an update at 1.02 s leaves the next
  // due at 2.0 s, not 2.02 s. After a long stall, successive frames each update the title until
  // the mark catches up.
  elapsedMark += 1.0f;
}
