// The entry point: the command line, then one SDL-backed OS (its page variant
// in a browser tab), the OpenGL device platform with the view culling in front
// of it, and the game on the stack; start-up, the loop, and the exit code of
// the quit message.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/DemoGame.h"
#include "app/Settings.h"
#include "gameplay/ResourceManager.h"
#include "platform/ContentFolder.h"
#include "platform/ErrorBox.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/SdlAudio.h"
#include "platform/WindowGpu.h"
#include "scene/FrameRenderer.h"
#include "scene/ViewCulling.h"
#ifdef __EMSCRIPTEN__
#include "platform/BrowserOs.h"
using PlatformOs = BrowserOs;
#else
#include "platform/SdlOs.h"
using PlatformOs = SdlOs;
#endif

int main(int argc, char** argv) {
  // A run the game started to show its failure box does that alone.
  int boxStatus = 0;
  if (RunAsErrorBox(argc, argv, &boxStatus)) return boxStatus;
  // The settings file first: the command line overrides it.
  const std::string configFolder = UserConfigFolder();
  const std::string settingsPath = configFolder.empty() ? "" : configFolder + "settings.ini";
  SettingsFile settings(settingsPath, std::cerr);
  const CommandLine commandLine = ParseCommandLine(argc, argv, COGMIRE_VERSION, std::cout,
                                                   std::cerr, OptionsFrom(settings.values));
  if (commandLine.exit) return commandLine.exitStatus;
  EnterContentFolder(COGMIRE_DATA_FROM_BIN);
  // Declared in this order so the game releases its device objects before the
  // GL context goes, and the context before the window.
  PlatformOs os;
  WindowGpu windowGpu(os, {std::begin(kShaderBlocks), std::end(kShaderBlocks)});
  CullingGpu gpu(windowGpu);
  SdlAudio audio;
  DemoGame game(&os, &gpu);
  game.UseCommandLine(commandLine.options);
  // Without a folder for it (a page without storage) no setting is kept.
  if (!settingsPath.empty()) game.UseSettings(&settings);
  if (commandLine.options.classic) game.UseAids(AidSwitches::Classic());
  windowGpu.vsync = commandLine.options.vsync;
  // A failed start-up is a failure, whatever the message box said.
  if (!game.Initialize()) return 1;
  KeepFreedMemory();
  gpu.WatchGame(*resources);
  resources->drawCulling.enabled = gpu.enabled;
  game.StartSounds(&audio, commandLine.options.mute ? 0 : settings.values.volume);
  game.timer.Reset();
  return game.Run();
}
