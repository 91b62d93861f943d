// The game on top of the application frame: start-up in its fixed order, the
// per-frame update in play and in the menus, the three menu configurations,
// the survival clock and the game-over rule, and the teardown.
#include "app/DemoGame.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <locale>
#include <sstream>

#include "app/BitmapFont.h"
#include "app/InputState.h"
#include "app/Menu.h"
#include "assets/ResourceManager.h"
#include "assets/Terrain.h"
#include "assets/TextureLoader.h"
#include "gameplay/World.h"
#include "gameplay/Player.h"
#include "scene/Camera.h"
#include "scene/FrameRenderer.h"

BitmapFont* menuFont = nullptr;
Menu* menu = nullptr;

namespace {

// "Quit" ends the process at once, without the teardown.
void EndProcess() { std::exit(0); }

// The sprite pass: the robot's fuel read-out while playing, then the menu.
void DrawOverlays() {
  if (menu->playing) resources->player->DrawOverlay();
  menu->DrawOverlay();
}

}  // namespace

std::string GameOverText(float seconds) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << "Game Over! You lasted " << seconds << " seconds!";
  return text.str();
}

DemoGame::DemoGame(Os* os, GpuPlatform* gpu) : DXGame(os, gpu) {
  application = this;
  caption = "Cogmire";
  width = 1280;
  height = 720;
}

DemoGame::~DemoGame() {
  SafeRelease(inputLayout);
  delete resources;
  resources = nullptr;
  DeleteEnemiesAndPellets();
  delete menu;
  menu = nullptr;
  delete menuFont;
  menuFont = nullptr;
}

bool DemoGame::Initialize() {
  // Window, device and the input state.
  if (!DXGame::Initialize()) return false;
  os->ShowCursor(false);
  resources = new ResourceManager(device, context, os);
  DecodeStartUpImagesAhead();
  // A missing or broken shader file ends start-up like a device failure.
  if (!LoadShaders()) return false;
  resources->LoadContent();
  CreateFontAndMenu();
  LoadWorld();
  resources->decodeAhead.reset();
  HandleResize();
  return true;
}

// Every image start-up loads, in the order it loads them, decoded on worker
// threads meanwhile; the loads take the pixels from there.
void DemoGame::DecodeStartUpImagesAhead() {
  std::vector<std::string> files = ResourceManager::TableTextureFiles();
  files.push_back(kMenuBackgroundFile);
  for (std::string& file : Terrain::ImageFiles(kTerrainName)) files.push_back(std::move(file));
  resources->decodeAhead = std::make_unique<TextureDecodeAhead>(std::move(files));
}

void DemoGame::CreateFontAndMenu() {
  menuFont = new BitmapFont("Fonts\\consolas.fnt");
  const std::vector<MenuButton> entries{{[] {}, "New Game"}, {EndProcess, "Quit"}};
  menu = new Menu(entries, "Start");
}

void DemoGame::ShowPauseMenu() {
  menu->title = "Pause";
  menu->entries.clear();
  menu->entries.push_back({[] {}, "Resume"});
  menu->entries.push_back({[this] { NewGame(); }, "New Game"});
  menu->entries.push_back({EndProcess, "Quit"});
  menu->playing = false;
  menu->selected = 0;
}

void DemoGame::ShowGameOverMenu() {
  menu->title = GameOverText(secondsSurvived);
  menu->entries.clear();
  menu->entries.push_back({[this] { NewGame(); }, "New Game"});
  menu->entries.push_back({EndProcess, "Quit"});
  menu->playing = false;
  menu->selected = 0;
}

void DemoGame::UpdateGame(float dt) {
  if (menu->playing) {
    UpdatePlaying(dt);
  } else {
    // Nothing else moves and the clock stands still, but the world is drawn
    // behind the menu, seen from where the camera is now.
    CopyCameraIntoObjectConstants();
    menu->Update(dt);
  }
  if (inputState->IsKeyHeld(Key::Escape)) ShowPauseMenu();
  if (menu->playing && resources->player->fuel == 0) ShowGameOverMenu();
  if (inputState->IsKeyPressed(Key::F1)) resources->camera->ToggleMode();
  resources->camera->UpdateView(dt, cursorPosition);
  os->SetCursorPos(screenWidth / 2, screenHeight / 2);
}

void DemoGame::UpdatePlaying(float dt) {
  secondsSurvived += dt;
  resources->camera->lastCursor = cursorPosition;
  os->GetCursorPos(&cursorPosition.x, &cursorPosition.y);
  UpdateWorld(dt);
}

bool DemoGame::LoadShaders() { return LoadGameShaders(device, os, &inputLayout); }

void DemoGame::LoadWorld() {
  CreateTerrainAndLight();
  NewGame();
}

void DemoGame::NewGame() { PopulateNewGame(); }

void DemoGame::DrawGame() {
  const FrameTargets targets{context, renderTargetView, depthStencilView, inputLayout, swapChain};
  DrawFrame(targets, DrawWorldObjects, DrawOverlays);
}

void DemoGame::HandleResize() {
  DXGame::HandleResize();
  // Size messages can arrive before the camera exists.
  if (!resources || !resources->defaultCamera) return;
  Camera* camera = resources->defaultCamera;
  camera->SetProjection(camera->fieldOfView, static_cast<float>(width) / static_cast<float>(height),
                        camera->nearPlane, camera->farPlane);
}

void DemoGame::MouseDown(uintptr_t buttons, int x, int y) {
  (void)buttons, (void)x, (void)y;
  os->SetCapture(window);
}

void DemoGame::MouseUp(uintptr_t buttons, int x, int y) {
  (void)buttons, (void)x, (void)y;
  os->ReleaseCapture();
}
