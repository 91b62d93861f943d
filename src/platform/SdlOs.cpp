// SDL2 standing in for the window system: the window, the message box, the
// clock, the desktop and the folders. Keys, the pad and the translation of
// SDL's events into window messages have their own files (SdlOsKeys,
// SdlOsPad, SdlOsEvents).
#include "platform/SdlOs.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/ErrorBox.h"
#include "platform/Files.h"
#include "platform/GlGpu.h"
#include "platform/ImageFiles.h"

namespace {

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

void SdlOs::MessageBox(const std::string& text, const std::string& reason) {
  std::fprintf(stderr, "%s\n", text.c_str());
  if (!reason.empty()) std::fprintf(stderr, "%s\n", reason.c_str());
  std::fflush(stderr);
  // Without a display the box cannot be shown; stderr already has the report.
  if (!videoReady || displayless) return;
  ShowErrorBox("Error", ErrorBoxText(text, reason));
}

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
