// The one on-screen menu (start, pause and game over): a title, a list of
// entries with a highlighted one, and a background picture. Its playing flag
// is the game's state.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Gpu.h"
#include "scene/Entity.h"

class BitmapFont;

struct MenuButton {
  std::function<void()> action;
  std::string label;
};

// The background image drawn behind every menu.
constexpr const char* kMenuBackgroundFile = "Textures\\cogmire-menu-bg.png";

class Menu : public GameEntity {
 public:
  Menu(const std::vector<MenuButton>& entries, const std::string& title);
  ~Menu() override;

  void Update(float dt) override;
  void DrawOverlay() override;

  int32_t selected = 0;
  bool playing = false;
  BitmapFont* font;                          // not owned
  GpuShaderResourceView* background = nullptr;  // owned
  std::string title;
  std::vector<MenuButton> entries;
  // Lines of small print below the entries (the best time, the key help);
  // none unless the game adds them.
  std::vector<std::string> notes;

 private:
  // Negative wraps to the last entry; then modulo the count, on unsigned values.
  void WrapSelection();
  void DrawNotes() const;
};
