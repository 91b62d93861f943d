// The game: start-up in its fixed order, the per-frame update in both states
// (menu shown, game running), the three menus and the teardown. The world
// lives in gameplay/World.h, the frame's drawing in scene/FrameRenderer.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/DXGame.h"
#include "app/PadInput.h"
#include "app/PlayAids.h"
#include "gameplay/World.h"
#include "scene/Camera.h"

class BitmapFont;
class Menu;
class AudioDevice;
class BestTime;
class GameSounds;
class TextureDecodeAhead;
class SettingsFile;
class PlayAids;

class DemoGame : public DXGame {
 public:
  DemoGame(Os* os, GpuPlatform* gpu);
  ~DemoGame() override;

  bool Initialize() override;
  void HandleResize() override;
  void UpdateGame(float dt) override;
  void DrawGame() override;
  void MouseDown(uintptr_t buttons, int x, int y) override;
  void MouseUp(uintptr_t buttons, int x, int y) override;
  // The frame's handling, then the sounds follow whether frames run.
  intptr_t HandleMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) override;

  // Sound through the device at volume 0..100; after Initialize, as the
  // sounds are content. Without it the game is silent.
  void StartSounds(AudioDevice* device, int volume);
  // The settings the game changes (fullscreen), saved to their file when it
  // does; not owned. Without them nothing is saved.
  void UseSettings(SettingsFile* playerSettings);
  void ToggleFullscreen();
  // F12: the frame being drawn is saved just before it is presented, and a
  // short note says where.
  void TakeScreenshot();
  void DrawScreenshotNote() const;
  // A line at the foot of the screen for a few seconds (screenshots, saves).
  void ShowNote(const std::string& text);
  const std::string& ShownNote() const { return screenshotNote; }
  bool screenshotWanted = false;

  bool LoadShaders();
  static std::unique_ptr<TextureDecodeAhead> DecodeStartUpImagesAhead();
  void CreateFontAndMenu();
  void LoadWorld();
  void NewGame();

  // The menu configurations of the game flow.
  void ShowPauseMenu();
  void ShowGameOverMenu();

  GpuInputLayout* inputLayout = nullptr;
  Int2 cursorPosition;
  std::unique_ptr<GameSounds> sounds;
  std::unique_ptr<BestTime> bestTime;
  // The newcomer's aids and which of them are on (all, unless the player
  // chose otherwise); AidSwitches::Classic() leaves the game's own picture.
  std::unique_ptr<PlayAids> aids;
  AidSwitches aidSwitches;
  bool chaseCamera = false;  // the camera's follow slot shows the chase view
  bool gameEnded = false;    // a game has ended: the start menu no longer says how to play
  void UseAids(const AidSwitches& switches);
  // The aids' overlay over the play, for the sprite pass.
  void DrawAids();

 private:
  // The playing half of UpdateGame: clock, cursor, then the world.
  void UpdatePlaying(float dt);
  void UpdateMenu(float dt);
  // F11, or Enter while Alt is held: once per press.
  void UpdateDisplayKeys();
  // The menus' line of key help: the keyboard's, or the pad's buttons, with
  // the how-to-play key where that aid is on.
  std::string KeyHelp(bool padConnected) const;
  // H: the how-to-play lines beside the menu's panel, shown or hidden.
  void UpdateHowToPlayKey();
  void ShowHowToPlay(bool show);
  void RememberAGameEnded();
  // The settings file as the values now are; a failure is said on screen
  // and on stderr.
  void SaveSettings();
  // Who hears the play's events: the aids (which pass them on to the
  // sounds), or the sounds alone.
  GameEvents* Listener() const;
  // The pad's keys for the next poll, its cursor motion and wheel, and the
  // help line that names its buttons while it is connected.
  void UpdatePad(float dt);

  PadInput pad;
  SettingsFile* settings = nullptr;
  bool displayKeysHeld = false;
  bool screenshotKeyHeld = false;
  bool howToPlayKeyHeld = false;
  std::string screenshotNote;
  float screenshotNoteSeconds = 0;
};

// Process-wide objects of the game flow.
extern BitmapFont* menuFont;
extern Menu* menu;

// "Game Over! You lasted <seconds> seconds!" with default stream formatting.
std::string GameOverText(float seconds);
