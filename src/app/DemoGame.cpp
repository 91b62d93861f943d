// The game on top of the application frame: start-up in its fixed order, the
// per-frame update in play and in the menus, the three menu configurations,
// the survival clock and the game-over rule, and the teardown; on top of
// those the player's comforts: sounds, the gamepad, the fullscreen and
// screenshot keys, the best time and the menus' extra lines.
#include "app/DemoGame.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <locale>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/BestTime.h"
#include "app/BitmapFont.h"
#include "app/GameSounds.h"
#include "app/InputState.h"
#include "app/Menu.h"
#include "app/Screenshot.h"
#include "app/Settings.h"
#include "assets/GridBuildAhead.h"
#include "assets/TextureLoader.h"
#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"
#include "gameplay/World.h"
#include "gameplay/WorldDraw.h"
#include "gameplay/WorldPopulation.h"
#include "gameplay/WorldUpdate.h"
#include "platform/Memory.h"
#include "scene/Camera.h"
#include "scene/ContactShadows.h"
#include "scene/FrameRenderer.h"
#include "scene/Light.h"
#include "scene/Terrain.h"

BitmapFont* menuFont = nullptr;
Menu* menu = nullptr;

namespace {

// "Quit" ends the process at once, without the teardown.
void EndProcess() { std::exit(0); }

DemoGame* Game() { return static_cast<DemoGame*>(application); }

// The sprite pass: the robot's fuel read-out while playing, then the menu,
// then the screenshot's note.
void DrawOverlays() {
  if (menu->playing) {
    resources->player->DrawOverlay();
    Game()->DrawAids();
  }
  menu->DrawOverlay();
  Game()->DrawScreenshotNote();
}

// The finished frame, read back for F12 before it is presented.
void BeforePresent() {
  if (Game()->screenshotWanted) Game()->TakeScreenshot();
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
  // The images decode, and the ground's grid is worked out, on worker
  // threads while the window and device are made.
  std::unique_ptr<TextureDecodeAhead> decodeAhead = DecodeStartUpImagesAhead();
  std::unique_ptr<GridBuildAhead> gridAhead = Terrain::BuildGridAhead(kTerrainName, kTerrainScale);
  // Window, device and the input state.
  if (!DXGame::Initialize()) return false;
  os->ShowCursor(false);
  resources = new ResourceManager(device, context, os);
  resources->decodeAhead = std::move(decodeAhead);
  resources->gridAhead = std::move(gridAhead);
  // A missing or broken shader file ends start-up like a device failure.
  if (!LoadShaders()) return false;
  resources->LoadContent();
  resources->camera->chase = chaseCamera;
  aids = std::make_unique<PlayAids>();
  aids->Load();
  resources->events = Listener();
  CreateFontAndMenu();
  LoadWorld();
  resources->decodeAhead.reset();
  resources->gridAhead.reset();
  // The decoders' freed pixels, and what building the world needed only once.
  ReturnFreedMemory();
  HandleResize();
  // Until a game has ended once, the start menu says how to play.
  ShowHowToPlay(aidSwitches.howToPlay && !gameEnded);
  return true;
}

// Every image start-up loads, in the order it loads them, once each (a
// second load of a path shares the first one's view), to be decoded on
// worker threads meanwhile; the loads take the pixels from there.
std::unique_ptr<TextureDecodeAhead> DemoGame::DecodeStartUpImagesAhead() {
  std::vector<ImageRequest> files;
  std::set<std::string> listed;
  const auto add = [&](ImageRequest request) {
    if (listed.insert(request.path).second) files.push_back(std::move(request));
  };
  for (std::string& file : ResourceManager::TableTextureFiles()) add(std::move(file));
  for (std::string& file : BitmapFont::PageFiles(kMenuFontFile)) add(std::move(file));
  add(std::string(kMenuBackgroundFile));
  for (ImageRequest& file : Terrain::ImageFiles(kTerrainName)) add(std::move(file));
  return std::make_unique<TextureDecodeAhead>(std::move(files));
}

void DemoGame::CreateFontAndMenu() {
  menuFont = new BitmapFont(kMenuFontFile);
  const std::vector<MenuButton> entries{{[] {}, "New Game"}, {EndProcess, "Quit"}};
  menu = new Menu(entries, "Start");
  bestTime = std::make_unique<BestTime>(os->UserDataFolder());
  if (bestTime->Known()) menu->notes.push_back(BestTimeText(bestTime->Seconds()));
  if (!bestTime->Keeping()) menu->notes.push_back(BestTime::kNotKeptNote);
  menu->notes.push_back(KeyHelp(pad.Connected()));
}

std::string DemoGame::KeyHelp(bool padConnected) const {
  std::string help =
      padConnected
          ? "Stick/D-pad: drive   A: choose   Start: pause   Back: camera   Y: glow   LB/RB: zoom"
          : "W/S/A/D or arrows: drive   Esc: pause   F1: camera   F5: glow   F11: fullscreen   "
            "F12: screenshot";
  if (aidSwitches.howToPlay) help += padConnected ? "   X: how to play" : "   H: how to play";
  return help;
}

void DemoGame::ShowHowToPlay(bool show) {
  menu->aside.clear();
  if (show) menu->aside.assign(std::begin(kHowToPlay), std::end(kHowToPlay));
}

void DemoGame::UpdateHowToPlayKey() {
  const bool held = inputState->IsKeyHeld(Key::H);
  if (held && !howToPlayKeyHeld && !menu->playing && aidSwitches.howToPlay)
    ShowHowToPlay(menu->aside.empty());
  howToPlayKeyHeld = held;
}

void DemoGame::UseAids(const AidSwitches& switches) {
  aidSwitches = switches;
  if (!menu) return;
  for (std::string& note : menu->notes)
    if (note == KeyHelp(pad.Connected()) || note.rfind("W/S/A/D", 0) == 0 ||
        note.rfind("Stick/D-pad", 0) == 0)
      note = KeyHelp(pad.Connected());
  ShowHowToPlay(switches.howToPlay && !menu->aside.empty());
  if (resources) resources->events = Listener();
}

GameEvents* DemoGame::Listener() const {
  if (aids && aidSwitches.AnyOn()) return aids.get();
  return sounds && sounds->Playing() ? sounds.get() : nullptr;
}

void DemoGame::DrawAids() {
  if (!aids || !aidSwitches.AnyOn() || !resources->camera) return;
  aids->DrawOverlay(aidSwitches, *resources->camera, static_cast<float>(width),
                    static_cast<float>(height), secondsSurvived, bestTime && bestTime->Known(),
                    bestTime && bestTime->Known() ? bestTime->Seconds() : 0);
}

void DemoGame::ShowPauseMenu() {
  menu->title = "Pause";
  menu->entries.clear();
  menu->entries.push_back({[] {}, "Resume"});
  menu->entries.push_back({[this] { NewGame(); }, "New Game"});
  menu->entries.push_back({EndProcess, "Quit"});
  menu->notes.assign({KeyHelp(pad.Connected())});
  ShowHowToPlay(false);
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
  RememberAGameEnded();
  const bool beaten = bestTime && bestTime->Record(secondsSurvived);
  if (bestTime && bestTime->Known()) menu->notes.push_back(BestTimeText(bestTime->Seconds()));
  if (beaten) menu->notes.push_back("New best!");
  if (beaten && !bestTime->SaveProblem().empty())
    menu->notes.push_back("Best time not saved: " + bestTime->SaveProblem());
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
    UpdateMenu(dt);
  }
  if (inputState->IsKeyHeld(Key::Escape)) ShowPauseMenu();
  if (menu->playing && resources->player->fuel == 0) ShowGameOverMenu();
  if (inputState->IsKeyPressed(Key::F1)) resources->camera->ToggleMode();
  UpdateDisplayKeys();
  UpdateHowToPlayKey();
  resources->camera->UpdateView(dt, cursorPosition);
  os->SetCursorPos(screenWidth / 2, screenHeight / 2);
  UpdatePad(dt);
  if (sounds) sounds->Update(dt, menu->playing);
  if (screenshotNoteSeconds > 0) screenshotNoteSeconds -= dt;
}

void DemoGame::UpdatePlaying(float dt) {
  secondsSurvived += dt;
  resources->camera->lastCursor = cursorPosition;
  os->GetCursorPos(&cursorPosition.x, &cursorPosition.y);
  if (aids) aids->BeginFrame(resources->player->fuel);
  UpdateWorld(dt);
  if (aids) aids->Update(dt);
}

bool DemoGame::LoadShaders() { return LoadGameShaders(device, os, &inputLayout); }

void DemoGame::LoadWorld() {
  CreateTerrainAndLight();
  NewGame();
}

void DemoGame::NewGame() {
  PopulateNewGame();
  if (aids) aids->Reset();
  if (menu) ShowHowToPlay(false);
}

void DemoGame::DrawGame() {
  if (resources->contactShadows) resources->contactShadows->marks = aidSwitches.marks;
  const FrameTargets targets{context, renderTargetView, depthStencilView, inputLayout, swapChain};
  DrawFrame(targets, DrawWorldObjects, DrawOverlays, BeforePresent);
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

void DemoGame::UpdatePad(float dt) {
  const bool wasConnected = pad.Connected();
  pad.Update(os->GetPadState(), !menu->playing, dt);
  inputState->padKeys = pad.Keys();
  // A pad plugged in or pulled under a menu changes its help line at once.
  if (pad.Connected() != wasConnected && !menu->notes.empty() &&
      menu->notes.back() == KeyHelp(wasConnected))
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
      SaveScreenshot(os->PicturesFolder(), uint32_t(width), uint32_t(height), rgba,
                     std::time(nullptr), &path, &reason);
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
  settings->values.fullscreen = fullscreen;
  SaveSettings();
}

void DemoGame::SaveSettings() {
  std::string reason;
  if (settings->Save(&reason)) return;
  std::fprintf(stderr, "cogmire: cannot save the settings to %s: %s\n", settings->Path().c_str(),
               reason.c_str());
  ShowNote("Settings not saved: " + reason);
}

void DemoGame::UseSettings(SettingsFile* playerSettings) {
  settings = playerSettings;
  if (!settings) return;
  const Settings& chosen = settings->values;
  gameEnded = chosen.played;
  UseAids({chosen.aidClock, chosen.aidMarks, chosen.aidPointer, chosen.aidFeedback,
           chosen.aidHowToPlay});
  chaseCamera = chosen.chaseCamera;
}

// The first game over ends the how-to-play lines for good.
void DemoGame::RememberAGameEnded() {
  if (gameEnded) return;
  gameEnded = true;
  if (!settings || settings->values.played) return;
  settings->values.played = true;
  SaveSettings();
}

void DemoGame::ShowNote(const std::string& text) {
  screenshotNote = text;
  screenshotNoteSeconds = 3;
}

void DemoGame::StartSounds(AudioDevice* device, int volume) {
  sounds = std::make_unique<GameSounds>(device, volume);
  if (aids) aids->Forward(sounds->Playing() ? sounds.get() : nullptr);
  if (resources) resources->events = Listener();
}

intptr_t DemoGame::HandleMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam) {
  const intptr_t result = DXGame::HandleMessage(window, message, wParam, lParam);
  if (sounds) sounds->SetFocused(!isPaused);
  return result;
}
