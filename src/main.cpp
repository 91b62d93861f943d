// The entry point: the command line, then one SDL-backed OS, the OpenGL device
// platform and the game on the stack; start-up, the loop, and the exit code of
// the quit message.
#include <malloc.h>

#include <iostream>
#include <memory>

#include "app/CommandLine.h"
#include "app/DemoGame.h"
#include "platform/SdlAudio.h"
#include "platform/WindowGpu.h"
#include "platform/SdlOs.h"

namespace {

// NOTE: glibc returns freed memory to the kernel eagerly; llvmpipe frees and
// reallocates its per-frame buffers, which then costs page faults every frame.
void KeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);  // the largest glibc accepts
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_TOP_PAD, 64 * 1024 * 1024);
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine commandLine = ParseCommandLine(argc, argv, COGMIRE_VERSION, std::cout, std::cerr);
  if (commandLine.exit) return commandLine.exitStatus;
  KeepFreedMemory();
  // Declared in this order so the game releases its device objects before the
  // GL context goes, and the context before the window.
  SdlOs os;
  WindowGpu gpu(os);
  SdlAudio audio;
  DemoGame game(&os, &gpu);
  game.UseCommandLine(commandLine.options);
  if (!game.Initialize()) return 0;
  game.StartSounds(&audio, 100);
  game.timer.Reset();
  return game.Run();
}
