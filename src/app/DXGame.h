// The application frame: the main window, the graphics device objects, the
// frame timer and the message-pump loop. DemoGame derives from it.
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

#include "app/CommandLine.h"
#include "app/FrameTimer.h"
#include "platform/Gpu.h"
#include "platform/Os.h"

class DXGame {
 public:
  // os and gpu stand where the instance handle and the Direct3D runtime stood.
  DXGame(Os* os, GpuPlatform* gpu);
  virtual ~DXGame();
  DXGame(const DXGame&) = delete;
  DXGame& operator=(const DXGame&) = delete;

  virtual bool Initialize();
  virtual void HandleResize();
  virtual void UpdateGame(float dt) { (void)dt; }
  virtual void DrawGame() {}
  virtual intptr_t HandleMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam);
  virtual void MouseDown(uintptr_t buttons, int x, int y) { (void)buttons, (void)x, (void)y; }
  virtual void MouseUp(uintptr_t buttons, int x, int y) { (void)buttons, (void)x, (void)y; }
  virtual void MouseMove(uintptr_t buttons, int x, int y) { (void)buttons, (void)x, (void)y; }

  // The loop; returns the quit message's wParam.
  int Run();
  bool CreateMainWindow();
  bool CreateDevice();
  void UpdateFrameStats();
  // The first back-buffer size and the window mode from the command line.
  void UseCommandLine(const CommandLineOptions& options);

  Os* os;  // the instance handle
  GpuPlatform* gpu;
  WindowHandle window = 0;
  bool isPaused = false;
  bool isMinimized = false;
  bool isMaximized = false;
  bool isSizing = false;
  FrameTimer timer;
  uint32_t msaa4xQuality = 0;
  GpuDevice* device = nullptr;
  GpuContext* context = nullptr;
  GpuSwapChain* swapChain = nullptr;
  GpuTexture2D* depthStencilBuffer = nullptr;
  GpuRenderTargetView* renderTargetView = nullptr;
  GpuDepthStencilView* depthStencilView = nullptr;
  Viewport viewport;
  uint32_t driverType = 1;
  uint32_t featureLevel = 0;
  std::string caption = "DirectX Game";
  int32_t width = 1280;
  int32_t height = 720;
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  bool useMsaa = false;
  // Start-up choices of the command line; off unless asked for.
  bool fullscreen = false;
  bool vsync = false;

 private:
  // Stream insertion into a string that keeps its room: the title is rebuilt
  // every second, and a fresh string stream would allocate each time.
  class TextBuffer : public std::streambuf {
   public:
    // Room for the longest title up front: the frame loop then writes it
    // without allocating, whatever the figures' widths.
    TextBuffer() { text.reserve(kTitleRoom); }
    void Clear() { text.clear(); }
    const std::string& Text() const { return text; }

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* chars, std::streamsize count) override;

   private:
    static constexpr size_t kTitleRoom = 256;
    std::string text;
  };

  int frameCount = 0;
  float elapsedMark = 0;
  TextBuffer titleText;
  std::ostream titleStream{&titleText};
};

// The application instance; the window procedure forwards messages to it.
extern DXGame* application;

// "    DX 11.0" and so on; "    DX ???" for levels not in the table.
const char* FeatureLevelName(uint32_t featureLevel);
