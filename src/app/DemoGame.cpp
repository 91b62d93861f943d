// The game class. For now it only names the window and forwards to the
// application frame; the game flow fills it in.
#include "app/DemoGame.h"

DemoGame::DemoGame(Os* os, GpuPlatform* gpu) : DXGame(os, gpu) {
  application = this;
  caption = "Cogmire";
  width = 1280;
  height = 720;
}

DemoGame::~DemoGame() = default;

bool DemoGame::Initialize() { return DXGame::Initialize(); }
void DemoGame::HandleResize() { DXGame::HandleResize(); }
void DemoGame::UpdateGame(float dt) { DXGame::UpdateGame(dt); }
void DemoGame::DrawGame() { DXGame::DrawGame(); }
void DemoGame::MouseDown(uintptr_t buttons, int x, int y) { DXGame::MouseDown(buttons, x, y); }
void DemoGame::MouseUp(uintptr_t buttons, int x, int y) { DXGame::MouseUp(buttons, x, y); }
