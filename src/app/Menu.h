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
  // Lines shown beside the panel (how to play); none unless the game adds them.
  std::vector<std::string> aside;
  // The interface's scale: 0 follows the back buffer (1 up to 1280 x 720,
  // then as much larger as both sides allow); otherwise the factor itself.
  float uiScale = 0;

  // A note line as drawn: its text and scale.
  struct NoteLine {
    std::string text;
    float scale;
  };
  // The notes laid out for the back buffer: small print, smaller where a
  // line would run past the right edge, but never below kSmallestNotePixels
  // tall: such a line wraps at its spaces instead.
  std::vector<NoteLine> LaidOutNotes() const;
  // The factor the panel and its text are drawn at.
  float Zoom() const;
  static constexpr float kSmallestNotePixels = 12;

 private:
  // Negative wraps to the last entry; then modulo the count, on unsigned values.
  void WrapSelection();
  void DrawNotes(const std::vector<NoteLine>& lines) const;
  void DrawAside() const;
  // Where note line k starts.
  float NoteTop(size_t k) const;
  // Lines of the note at most room pixels (unzoomed) wide at that scale.
  std::vector<NoteLine> Wrap(const std::string& note, float scale, float room) const;
  // The background art scaled to the back buffer, keeping its aspect.
  void DrawBackground() const;
  // The dark panel behind the text, grown to hold its longest line.
  SpriteRect PanelBounds(const std::vector<NoteLine>& lines) const;
  void DrawPanel(const std::vector<NoteLine>& lines) const;
};
