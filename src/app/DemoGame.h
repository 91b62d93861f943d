// The game: start-up in its fixed order, the per-frame update in both states
// (menu shown, game running), the three menus and the teardown. The world
// lives in gameplay/World.h, the frame's drawing in scene/FrameRenderer.h.
#pragma once

#include <string>
#include <vector>

#include "app/DXGame.h"
#include "gameplay/World.h"
#include "scene/Camera.h"

class BitmapFont;
class Menu;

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

  bool LoadShaders();
  void DecodeStartUpImagesAhead();
  void CreateFontAndMenu();
  void LoadWorld();
  void NewGame();

  // The menu configurations of the game flow.
  void ShowPauseMenu();
  void ShowGameOverMenu();

  GpuInputLayout* inputLayout = nullptr;
  Int2 cursorPosition;

 private:
  // The playing half of UpdateGame: clock, cursor, then the world.
  void UpdatePlaying(float dt);
};

// Process-wide objects of the game flow.
extern BitmapFont* menuFont;
extern Menu* menu;

// "Game Over! You lasted <seconds> seconds!" with default stream formatting.
std::string GameOverText(float seconds);
