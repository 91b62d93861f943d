// Fatal reports: stderr always, a message box when a video driver is up.
#include "platform/Fatal.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/ErrorBox.h"
#include "platform/Threads.h"

namespace {

[[noreturn]] void Die(const std::string& text) {
#ifdef COGMIRE_FATAL_THROWS
  throw FatalError(text);
#else
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  JoinedOnFatalExit::StopAndJoinAll();
  // NOTE: the box needs no window, but a run without a video driver (tests,
  // headless runs) has no display to show it on; stderr is the report.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) ShowErrorBox("Cogmire", text);
  std::exit(1);
#endif
}

}  // namespace

void AssertionFailed(const char* expression, const char* message, const char* unit, int line) {
  Die(std::string("Assertion failed: ") + expression + " " + message + ", " + unit + ", line " +
      std::to_string(line));
}

void FatalLoadError(const std::string& message) { Die(message); }
