// The game on top of the application frame: start-up in its fixed order, the
// per-frame update in play and in the menus, the three menu configurations,
// the survival clock and the game-over rule, and the teardown; on top of
// those the player's comforts: sounds, the gamepad, the fullscreen and
// screenshot keys, the best time and the menus' extra lines.
// Shader loading and the frame's draw order live in scene/FrameRenderer.cpp;
// LoadWorld and NewGame in gameplay/World.cpp.
#include "app/DemoGame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <locale>
#include <sstream>

#include "app/BestTime.h"
#include "app/BitmapFont.h"
#include "app/GameSounds.h"
#include "app/InputState.h"
#include "app/Menu.h"
#include "app/Screenshot.h"
#include "app/Settings.h"
#include "assets/ResourceManager.h"
#include "assets/Terrain.h"
#include "gameplay/BeelineEnemy.h"
#include "gameplay/Enemy.h"
#include "gameplay/Fuel.h"
#include "gameplay/GameEvents.h"
#include "gameplay/Player.h"
#include "gameplay/SnakeEnemy.h"
#include "gameplay/SpinEnemy.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/ParticleEmitter.h"

BitmapFont* menuFont = nullptr;
Menu* menu = nullptr;

namespace {

// Update and draw culling: an object counts as near while its distance to the
// camera is below this many collision radii.
constexpr float kEnemyRadii = 100.0f;
constexpr float kPelletRadii = 300.0f;

// "Quit" ends the process at once, without the teardown.
void EndProcess() { std::exit(0); }

Float3 CameraPosition() { return resources->camera->WorldPosition(); }

bool IsNear(const Entity* entity, float radii) {
  return Distance(entity->WorldPosition(), CameraPosition()) < radii * entity->radius;
}

void CopyLightsIntoFrameConstants(float dt) {
  FrameConstants& frame = resources->frameConstants;
  const std::vector<Light*>& lights = resources->lights;
  for (size_t i = 0; i < lights.size(); ++i) {
    lights[i]->Update(dt);
    // The block has room for seven records; further lights are not shown.
    if (i < static_cast<size_t>(kMaxLightRecords)) frame.lightRecords[i] = lights[i]->record;
  }
  frame.lightCount = static_cast<int32_t>(std::min(lights.size(), static_cast<size_t>(kMaxLightRecords)));
}

void CopyCameraIntoObjectConstants() {
  resources->objectConstants.view = resources->camera->view;
  resources->objectConstants.projection = resources->camera->projection;
}

void UpdateAndRetireEmitters(float dt) {
  std::vector<ParticleEmitter*>& emitters = resources->emitters;
  for (ParticleEmitter* emitter : emitters) emitter->Update(dt);
  for (size_t i = emitters.size(); i-- > 0;) {
    if (emitters[i]->Expired()) {
      delete emitters[i];
      emitters.erase(emitters.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

// The near test reads three fields of an object: its world translation, its
// radius and, for an enemy, its health. Four thousand enemies spread over
// megabytes make the walk wait on memory, so the fields are requested some
// entries ahead.
void PrefetchNearTest(const Entity* entity) {
  __builtin_prefetch(&entity->world.m[1][3]);
  __builtin_prefetch(&entity->radius);
}

void PrefetchNearTest(const Enemy* enemy) {
  PrefetchNearTest(static_cast<const Entity*>(enemy));
  __builtin_prefetch(&enemy->health);
}

bool PassesNearTest(const Enemy* enemy) { return enemy->health > 0 && IsNear(enemy, kEnemyRadii); }

void PrefetchLines(const void* object, size_t bytes) {
  constexpr uintptr_t kLine = 64;
  const uintptr_t start = reinterpret_cast<uintptr_t>(object) & ~(kLine - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(object) + bytes;
  for (uintptr_t line = start; line < end; line += kLine)
    __builtin_prefetch(reinterpret_cast<const void*>(line));
}

// A near enemy's update reads all of it, its parts and the ground under it.
// After a frame's drawing these are back in memory, and each is found through
// the one before, so the walk tests the enemies a little ahead of their turn
// and requests the next near ones in three steps: the object; then its part
// list and ground cell; then the parts. It only reads: every enemy is tested
// again at its turn, and the list may change in between.
class NearEnemyLookahead {
 public:
  // Called at every index before its enemy's turn.
  void Advance(size_t index) {
    bool changed = false;
    while (count > 0 && queue[0] <= index) {
      Pop();
      changed = true;
    }
    scan = std::max(scan, index + 1);
    const size_t window = std::min(enemies.size(), index + 1 + kWindow);
    for (; count < kDepth && scan < window; ++scan) {
      if (scan + kTestAhead < enemies.size()) PrefetchNearTest(enemies[scan + kTestAhead]);
      if (!PassesNearTest(enemies[scan])) continue;
      queue[count++] = scan;
      PrefetchLines(enemies[scan], kEnemyBytes);
      changed = true;
    }
    if (!changed) return;
    if (count >= 2 && queue[1] < enemies.size()) PrefetchPartListAndGround(enemies[queue[1]]);
    if (count >= 1 && queue[0] < enemies.size()) PrefetchParts(enemies[queue[0]]);
  }

 private:
  static constexpr size_t kDepth = 3;
  static constexpr size_t kWindow = 64;      // entries tested ahead at most
  static constexpr size_t kTestAhead = 8;    // entries between a request and its test
  static constexpr size_t kEnemyBytes = 512;  // the largest enemy, in whole lines
  static_assert(sizeof(SpinEnemy) <= kEnemyBytes && sizeof(BeelineEnemy) <= kEnemyBytes &&
                sizeof(SnakeEnemy) <= kEnemyBytes);

  static void PrefetchPartListAndGround(const Enemy* enemy) {
    __builtin_prefetch(enemy->parts.data());
    __builtin_prefetch(enemy->children.data());
    if (enemy->followsTerrain && resources->terrain)
      resources->terrain->PrefetchSurface(enemy->position.x, enemy->position.z);
  }

  static void PrefetchParts(const Enemy* enemy) {
    for (const Entity* part : enemy->parts) PrefetchLines(part, sizeof(Entity));
  }

  void Pop() {
    std::copy(queue + 1, queue + count, queue);
    --count;
  }

  size_t queue[kDepth] = {};  // the next enemies that passed the test, nearest first
  size_t count = 0;
  size_t scan = 0;  // the next index to test ahead
};

void UpdateNearEnemies(float dt) {
  NearEnemyLookahead lookahead;
  // By index: an enemy's update may append to the list it lives in.
  for (size_t i = 0; i < enemies.size(); ++i) {
    lookahead.Advance(i);
    Enemy* enemy = enemies[i];
    if (PassesNearTest(enemy)) enemy->Update(dt);
  }
}

// From the back, so removing a collected pellet never skips the next one.
void UpdateAndCollectPellets(float dt) {
  Player* player = resources->player;
  constexpr size_t kAhead = 8;
  for (size_t i = fuelPellets.size(); i-- > 0;) {
    if (i >= kAhead) PrefetchNearTest(fuelPellets[i - kAhead]);
    Fuel* pellet = fuelPellets[i];
    if (IsNear(pellet, kPelletRadii)) pellet->Update(dt);
    if (pellet->Collides(player)) {
      player->AddFuel(pellet->fuel);
      if (GameEvents* events = Events()) events->PelletCollected(pellet->WorldPosition());
      delete pellet;
      fuelPellets.erase(fuelPellets.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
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
  if (resources) resources->events = nullptr;
  sounds.reset();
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
  // A missing or broken shader file ends start-up like a device failure.
  if (!LoadShaders()) return false;
  resources->LoadContent();
  CreateFontAndMenu();
  LoadWorld();
  HandleResize();
  return true;
}

void DemoGame::CreateFontAndMenu() {
  menuFont = new BitmapFont("Fonts\\consolas.fnt");
  const std::vector<MenuButton> entries{{[] {}, "New Game"}, {EndProcess, "Quit"}};
  menu = new Menu(entries, "Start");
  bestTime = std::make_unique<BestTime>(os->UserDataFolder());
  if (bestTime->Known()) menu->notes.push_back(BestTimeText(bestTime->Seconds()));
  menu->notes.push_back(KeyHelp(pad.Connected()));
}

const char* DemoGame::KeyHelp(bool padConnected) {
  if (padConnected) return "Stick/D-pad: drive   A: choose   Start: pause   Back: camera   Y: glow   LB/RB: zoom";
  return "W/S/A/D or arrows: drive   Esc: pause   F1: camera   F5: glow   F11: fullscreen   F12: screenshot";
}

void DemoGame::ShowPauseMenu() {
  menu->title = "Pause";
  menu->entries.clear();
  menu->entries.push_back({[] {}, "Resume"});
  menu->entries.push_back({[this] { NewGame(); }, "New Game"});
  menu->entries.push_back({EndProcess, "Quit"});
  menu->notes.assign({KeyHelp(pad.Connected())});
  menu->playing = false;
  menu->selected = 0;
}

void DemoGame::ShowGameOverMenu() {
  if (sounds) sounds->GameOver();
  menu->title = GameOverText(secondsSurvived);
  menu->entries.clear();
  menu->entries.push_back({[this] { NewGame(); }, "New Game"});
  menu->entries.push_back({EndProcess, "Quit"});
  menu->notes.clear();
  const bool beaten = bestTime && bestTime->Record(secondsSurvived);
  if (bestTime && bestTime->Known()) menu->notes.push_back(BestTimeText(bestTime->Seconds()));
  if (beaten) menu->notes.push_back("New best!");
  menu->playing = false;
  menu->selected = 0;
}

void DemoGame::UpdateGame(float dt) {
  if (menu->playing) {
    UpdateWorld(dt);
  } else {
    UpdateMenu(dt);  // nothing else moves; the clock stands still
  }
  if (inputState->IsKeyHeld(Key::Escape)) ShowPauseMenu();
  if (menu->playing && resources->player->fuel == 0) ShowGameOverMenu();
  if (inputState->IsKeyPressed(Key::F1)) resources->camera->ToggleMode();
  UpdateDisplayKeys();
  resources->camera->UpdateView(dt, cursorPosition);
  os->SetCursorPos(screenWidth / 2, screenHeight / 2);
  UpdatePad(dt);
  if (sounds) sounds->Update(dt, menu->playing);
  if (screenshotNoteSeconds > 0) screenshotNoteSeconds -= dt;
}

void DemoGame::UpdatePad(float dt) {
  const bool wasConnected = pad.Connected();
  pad.Update(os->GetPadState(), !menu->playing, dt);
  inputState->padKeys = pad.Keys();
  // A pad plugged in or pulled under a menu changes its help line at once.
  if (pad.Connected() != wasConnected && !menu->notes.empty() && menu->notes.back() == KeyHelp(wasConnected))
    menu->notes.back() = KeyHelp(pad.Connected());
  if (pad.CursorX() != 0 || pad.CursorY() != 0)
    os->SetCursorPos(screenWidth / 2 + pad.CursorX(), screenHeight / 2 + pad.CursorY());
  if (pad.WheelDelta() != 0) inputState->AddWheelDelta(static_cast<int16_t>(pad.WheelDelta()));
}

void DemoGame::UpdateMenu(float dt) {
  const int32_t before = menu->selected;
  menu->Update(dt);
  if (!sounds) return;
  if (menu->playing) {
    sounds->MenuChosen();
  } else if (menu->selected != before) {
    sounds->MenuMoved();
  }
}

void DemoGame::UpdateDisplayKeys() {
  const bool held = inputState->IsKeyHeld(Key::F11) ||
                    (inputState->IsKeyHeld(Key::Alt) && inputState->IsKeyHeld(Key::Enter));
  if (held && !displayKeysHeld) ToggleFullscreen();
  displayKeysHeld = held;
  const bool shot = inputState->IsKeyHeld(Key::F12);
  if (shot && !screenshotKeyHeld) screenshotWanted = true;
  screenshotKeyHeld = shot;
}

void DemoGame::TakeScreenshot() {
  screenshotWanted = false;
  std::vector<uint8_t> rgba;
  std::string path, reason = "the back buffer could not be read";
  const bool saved =
      ReadBackBuffer(device, context, swapChain, uint32_t(width), uint32_t(height), &rgba) &&
      SaveScreenshot(os->PicturesFolder(), uint32_t(width), uint32_t(height), rgba, std::time(nullptr), &path,
                     &reason);
  if (saved) {
    screenshotNote = "Screenshot saved: " + path;
  } else {
    screenshotNote = "Screenshot failed: " + reason;
    std::fprintf(stderr, "cogmire: screenshot failed: %s\n", reason.c_str());
  }
  screenshotNoteSeconds = 3;
}

void DemoGame::DrawScreenshotNote() const {
  if (screenshotNoteSeconds <= 0 || !menuFont) return;
  menuFont->DrawString(screenshotNote, 10, static_cast<float>(height) - 40, {1, 1, 0.6f, 1}, 0.6f);
}

void DemoGame::ToggleFullscreen() {
  fullscreen = !fullscreen;
  os->SetFullscreen(window, fullscreen);
  if (!settings) return;
  // A choice the player made: it lasts.
  settings->fullscreen = fullscreen;
  std::string reason;
  if (!SaveSettings(settingsPath, *settings, &reason))
    std::fprintf(stderr, "cogmire: cannot save the settings to %s: %s\n", settingsPath.c_str(), reason.c_str());
}

void DemoGame::UseSettings(Settings* playerSettings, const std::string& path) {
  settings = path.empty() ? nullptr : playerSettings;
  settingsPath = path;
}

void DemoGame::StartSounds(AudioDevice* device, int volume) {
  sounds = std::make_unique<GameSounds>(device, volume);
  if (resources && sounds->Playing()) resources->events = sounds.get();
}

intptr_t DemoGame::HandleMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam) {
  const intptr_t result = DXGame::HandleMessage(window, message, wParam, lParam);
  if (sounds) sounds->SetFocused(!isPaused);
  return result;
}

void DemoGame::UpdateWorld(float dt) {
  secondsSurvived += dt;
  resources->camera->lastCursor = cursorPosition;
  os->GetCursorPos(&cursorPosition.x, &cursorPosition.y);
  CopyLightsIntoFrameConstants(dt);
  CopyCameraIntoObjectConstants();
  UpdateAndRetireEmitters(dt);
  resources->player->Update(dt);
  resources->terrain->Update(dt);
  UpdateNearEnemies(dt);
  UpdateAndCollectPellets(dt);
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
