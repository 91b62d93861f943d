// The one on-screen menu: keyboard navigation with wrap-around, activation of
// the highlighted entry, and the overlay of background, title and entries.
#include "app/Menu.h"

#include "app/BitmapFont.h"
#include "app/DemoGame.h"
#include "app/InputState.h"
#include "assets/ResourceManager.h"
#include "assets/TextureLoader.h"
#include "platform/SpriteBatch.h"

namespace {

constexpr Float4 kBeige{245 / 255.0f, 245 / 255.0f, 220 / 255.0f, 1};
constexpr Float4 kPink{1, 192 / 255.0f, 203 / 255.0f, 1};
constexpr Float4 kWhite{1, 1, 1, 1};
constexpr Float4 kNoteGrey{0.85f, 0.85f, 0.85f, 1};
constexpr Float4 kNoteShadow{0, 0, 0, 0.8f};  // keeps the small print readable off the panel
constexpr float kNoteScale = 0.6f;  // of the entries' size
constexpr float kNoteSpacing = 32;

float ViewportWidth() {
  return resources && resources->context ? resources->context->GetViewport().width : 0;
}

}  // namespace

Menu::Menu(const std::vector<MenuButton>& menuEntries, const std::string& menuTitle)
    : GameEntity({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, nullptr, nullptr),
      font(menuFont),
      title(menuTitle),
      entries(menuEntries) {
  LoadTexture(&background, nullptr, kMenuBackgroundFile);
}

Menu::~Menu() { SafeRelease(background); }

void Menu::Update(float dt) {
  (void)dt;
  if (entries.empty()) return;  // nothing to select or activate
  if (inputState->IsKeyPressed(Key::W) || inputState->IsKeyPressed(Key::Up)) {
    selected -= 1;
  } else if (inputState->IsKeyPressed(Key::S) || inputState->IsKeyPressed(Key::Down)) {
    selected += 1;
  } else if (inputState->IsKeyPressed(Key::Enter)) {
    playing = true;
    // A copy: the action may rebuild the entry list it came from.
    const std::function<void()> action = entries[static_cast<size_t>(selected)].action;
    action();
  }
  WrapSelection();
}

void Menu::WrapSelection() {
  const auto count = static_cast<uint32_t>(entries.size());
  if (count == 0) return;
  if (selected < 0) selected = static_cast<int32_t>(count) - 1;
  selected = static_cast<int32_t>(static_cast<uint32_t>(selected) % count);
}

void Menu::DrawOverlay() {
  if (playing) return;
  resources->spriteBatch->Draw(background, {0, 0}, kWhite);
  font->DrawString(title, 50, 50, kBeige);
  for (size_t i = 0; i < entries.size(); ++i) {
    const float y = 100.0f + 50.0f * static_cast<float>(i);
    if (static_cast<int32_t>(i) == selected) {
      font->DrawString(">", 50, y, kPink);
      font->DrawString(entries[i].label, 100, y, kPink);
    } else {
      font->DrawString(entries[i].label, 100, y, kWhite);
    }
  }
  DrawNotes();
}

// Below the last entry, over a shadow, shrunk further where a line would run
// past the right edge of the back buffer.
void Menu::DrawNotes() const {
  const float right = ViewportWidth() - 20;
  float y = 100.0f + 50.0f * static_cast<float>(entries.size()) + 10;
  for (const std::string& note : notes) {
    const float advance = font->Advance(note);
    float scale = kNoteScale;
    if (right > 100 && advance * scale > right - 50) scale = (right - 50) / advance;
    font->DrawString(note, 52, y + 2, kNoteShadow, scale);
    font->DrawString(note, 50, y, kNoteGrey, scale);
    y += kNoteSpacing;
  }
}
