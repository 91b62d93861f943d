// Version queries for the device-failure report.
#include "platform/GlContextProbe.h"

#include <SDL.h>

#include "platform/GlApi.h"

// Reads the GL version text of the current context, or of a temporary default context that exists
// only while the same query runs on it.
std::string CurrentGlVersion() {
  if (!SDL_GL_GetCurrentContext()) return {};
  const GLubyte* version = glGetString(GL_VERSION);
  return version ? reinterpret_cast<const char*>(version) : std::string();
}

std::string DefaultGlVersion(SDL_Window* window) {
  SDL_GL_ResetAttributes();
  SDL_GLContext probe = SDL_GL_CreateContext(window);
  if (!probe) return {};
  std::string version;
  if (SDL_GL_MakeCurrent(window, probe) == 0) version = CurrentGlVersion();
  // Unbinds the probe before deleting it; no context is current afterwards, even if one was on
  // entry.
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(probe);
  return version;
}
