// The failure box in a child run of the game: fork, a group of its own, a
// parent-death signal, then exec of this program, which shows SDL's box.
#include "platform/ErrorBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#ifndef __EMSCRIPTEN__
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

constexpr char kBoxOption[] = "--error-box";

// Whether this program shows boxes in a child run of itself: only the game
// knows the option (a test binary would run its tests again).
bool childRuns = false;

#ifndef __EMSCRIPTEN__
// The box's process group while the game waits for it, for the handlers.
// NOTE: a signal handler reaches nothing else; it is set before the signals
// are let through and cleared after the wait.
volatile sig_atomic_t boxGroup = 0;

// In the game: the player or the system wants it gone, box and all.
void EndBoxAndGame(int) {
  if (boxGroup > 0) ::kill(-boxGroup, SIGKILL);
  ::_exit(1);
}

// In the child: the game is gone (the parent-death signal) or the child is
// told to end; SDL's own box process is in the same group.
void EndBoxGroup(int) {
  ::kill(0, SIGKILL);
  ::_exit(1);
}

// Runs the child and waits for it; true when it showed the box and it was closed.
bool ShowInChild(const std::string& title, const std::string& text) {
  // Everything exec needs is made before the fork: a child of a process with
  // threads may only make async-signal-safe calls.
  char self[] = "/proc/self/exe";
  char option[sizeof kBoxOption];
  std::memcpy(option, kBoxOption, sizeof kBoxOption);
  std::string titleCopy = title, textCopy = text;
  char* const argv[] = {self, option, titleCopy.data(), textCopy.data(), nullptr};
  const pid_t game = ::getpid();

  struct sigaction end = {}, previousTerm = {}, previousInt = {};
  end.sa_handler = EndBoxAndGame;
  sigemptyset(&end.sa_mask);
  sigset_t ending, previousMask;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  // Held back on this thread until the child's group is known.
  pthread_sigmask(SIG_BLOCK, &ending, &previousMask);
  sigaction(SIGTERM, &end, &previousTerm);
  sigaction(SIGINT, &end, &previousInt);

  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != game) ::_exit(1);  // the game ended before the line above
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    ::execv(self, argv);
    ::_exit(127);
  }
  if (child > 0) {
    ::setpgid(child, child);  // both sides set it, so neither waits for the other
    boxGroup = child;
  }
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  int status = 0;
  pid_t waited = -1;
  if (child > 0) do
      waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
  boxGroup = 0;
  sigaction(SIGTERM, &previousTerm, nullptr);
  sigaction(SIGINT, &previousInt, nullptr);
  return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

}  // namespace

std::string ErrorBoxText(const std::string& text, const std::string& reason) {
  return reason.empty() ? text : text + "\n\n" + reason;
}

bool ShowErrorBox(const std::string& title, const std::string& text) {
#ifndef __EMSCRIPTEN__
  if (childRuns) return ShowInChild(title, text);
#endif
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0)
    return true;
  std::fprintf(stderr, "(the message box cannot be shown: %s)\n", SDL_GetError());
  return false;
}

bool RunAsErrorBox(int argc, char** argv, int* exitStatus) {
  if (argc != 4 || std::strcmp(argv[1], kBoxOption) != 0) {
    childRuns = true;
    return false;
  }
#ifndef __EMSCRIPTEN__
  struct sigaction end = {};
  end.sa_handler = EndBoxGroup;
  sigemptyset(&end.sa_mask);
  sigaction(SIGTERM, &end, nullptr);
  sigaction(SIGINT, &end, nullptr);
#endif
  // NOTE: SDL shows a simple box before SDL_Init too; this run starts
  // nothing else of SDL.
  const bool shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, argv[2], argv[3], nullptr) == 0;
  if (!shown) std::fprintf(stderr, "(the message box cannot be shown: %s)\n", SDL_GetError());
  *exitStatus = shown ? 0 : 1;
  return true;
}
