// The one on-screen menu (start, pause and game over): a title, a list of
// entries with a highlighted one, and a background picture. Its playing flag
// is the game's state.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Gpu.h"
#include "platform/SpriteBatch.h"
#include "scene/Entity.h"

class BitmapFont;

struct MenuButton {
  std::function<void()> action;
  std::string label;
};

// The background image drawn behind every menu.
constexpr const char* kMenuBackgroundFile = "Textures\\cogmire-menu-bg.png";
// The font of the menu (and of the robot's read-out).
constexpr const char* kMenuFontFile = "Fonts\\consolas.fnt";

class Menu : public GameEntity {
 public:
  Menu(const std::vector<MenuButton>& entries, const std::string& title);
  ~Menu() override;

  void Update(float dt) override;
  void DrawOverlay() override;

  int32_t selected = 0;
  bool playing = false;
  BitmapFont* font;                             // not owned
  GpuShaderResourceView* background = nullptr;  // owned
  GpuShaderResourceView* plain = nullptr;       // owned: a white texture for the panel
  std::string title;
  std::vector<MenuButton> entries;
  // Lines of small print below the entries (the best time, the key help);
  // none unless the game adds them.
  std::vector<std::string> notes;

 private:
  // Negative wraps to the last entry; then modulo the count, on unsigned values.
  void WrapSelection();
  void DrawNotes() const;
  // Where note k starts, and its scale: small print, smaller still where the
  // line would run past the back buffer's right edge.
  float NoteTop(size_t k) const;
  float NoteScale(const std::string& note) const;
  // The background art scaled to the back buffer, keeping its aspect.
  void DrawBackground() const;
  // The dark panel behind the text, grown to hold its longest line.
  SpriteRect PanelBounds() const;
  void DrawPanel() const;
};
