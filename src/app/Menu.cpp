// The one on-screen menu: keyboard navigation with wrap-around, activation of
// the highlighted entry, and the overlay of background, title and entries.
#include "app/Menu.h"

#include <algorithm>
#include <cmath>

#include "app/BitmapFont.h"
#include "app/DemoGame.h"
#include "app/InputState.h"
#include "assets/TextureLoader.h"
#include "gameplay/ResourceManager.h"
#include "platform/SpriteBatch.h"

namespace {

constexpr Float4 kBeige{245 / 255.0f, 245 / 255.0f, 220 / 255.0f, 1};
constexpr Float4 kPink{1, 192 / 255.0f, 203 / 255.0f, 1};
constexpr Float4 kWhite{1, 1, 1, 1};
constexpr Float4 kNoteGrey{0.85f, 0.85f, 0.85f, 1};
constexpr Float4 kNoteShadow{0, 0, 0, 0.8f};  // keeps the small print readable off the panel
constexpr float kNoteScale = 0.6f;            // of the entries' size
constexpr float kNoteSpacing = 32;

Viewport CurrentViewport() {
  return resources && resources->context ? resources->context->GetViewport() : Viewport{};
}

// The back buffer size at which the menu's positions hold exactly.
constexpr float kDesignWidth = 1280, kDesignHeight = 720;
constexpr float kAsideScale = 0.7f;
constexpr float kAsideGap = 30;

constexpr Float4 kPanel{0.04f, 0.04f, 0.05f, 0.72f};
constexpr Float4 kPanelRule{0.95f, 0.6f, 0.15f, 0.9f};

// The panel reaches at least this far, and this far beyond its text.
constexpr SpriteRect kSmallestPanel{30, 30, 430, 290};
constexpr int32_t kPanelMargin = 30;
constexpr int32_t kRuleHeight = 4;

void Grow(SpriteRect& bounds, float x, float y, Float2 extent) {
  bounds.right =
      std::max(bounds.right, static_cast<int32_t>(std::ceil(x + extent.x)) + kPanelMargin);
  bounds.bottom =
      std::max(bounds.bottom, static_cast<int32_t>(std::ceil(y + extent.y)) + kPanelMargin);
}

}  // namespace

Menu::Menu(const std::vector<MenuButton>& menuEntries, const std::string& menuTitle)
    : GameEntity({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, nullptr, nullptr),
      font(menuFont),
      title(menuTitle),
      entries(menuEntries) {
  LoadTexture(&background, nullptr, kMenuBackgroundFile);
  LoadTexture(&plain, nullptr, "Textures\\plain.png");
}

Menu::~Menu() {
  SafeRelease(background);
  SafeRelease(plain);
}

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

float Menu::Zoom() const {
  if (uiScale > 0) return uiScale;
  const Viewport viewport = CurrentViewport();
  return std::max(1.0f, std::min(viewport.width / kDesignWidth, viewport.height / kDesignHeight));
}

void Menu::DrawOverlay() {
  if (playing) return;
  DrawBackground();
  SpriteBatch* sprites = resources->spriteBatch;
  const float zoom = Zoom();
  sprites->SetZoom(zoom);
  const std::vector<NoteLine> lines = LaidOutNotes();
  DrawPanel(lines);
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
  DrawNotes(lines);
  DrawAside();
  sprites->SetZoom(1);
}

// Below the last entry, over a shadow.
void Menu::DrawNotes(const std::vector<NoteLine>& lines) const {
  for (size_t k = 0; k < lines.size(); ++k) {
    const float y = NoteTop(k);
    font->DrawString(lines[k].text, 52, y + 2, kNoteShadow, lines[k].scale);
    font->DrawString(lines[k].text, 50, y, kNoteGrey, lines[k].scale);
  }
}

// To the right of the panel where there is room, else below the notes.
void Menu::DrawAside() const {
  if (aside.empty()) return;
  const SpriteRect panel = PanelBounds(LaidOutNotes());
  const float room = CurrentViewport().width / Zoom();
  float widest = 0;
  for (const std::string& line : aside) widest = std::max(widest, font->Advance(line));
  float x = static_cast<float>(panel.right) + kAsideGap, y = 50;
  float scale = kAsideScale;
  if (x + widest * scale > room - 10) {
    x = 50;
    y = static_cast<float>(panel.bottom) + kAsideGap;
    if (widest > 0 && x + widest * scale > room - 10) scale = std::max(0.3f, (room - 60) / widest);
  }
  for (const std::string& line : aside) {
    font->DrawString(line, x + 2, y + 2, kNoteShadow, scale);
    font->DrawString(line, x, y, kWhite, scale);
    y += kNoteSpacing * scale / kNoteScale;
  }
}

float Menu::NoteTop(size_t k) const {
  return 100.0f + 50.0f * static_cast<float>(entries.size()) + 10 +
         kNoteSpacing * static_cast<float>(k);
}

std::vector<Menu::NoteLine> Menu::LaidOutNotes() const {
  std::vector<NoteLine> lines;
  const float zoom = Zoom();
  // Room from the note's left edge to the back buffer's, the panel's margin kept.
  const float room = CurrentViewport().width / zoom - 50 - static_cast<float>(kPanelMargin) - 10;
  for (const std::string& note : notes) {
    const float advance = font->Advance(note);
    const float tall = font->MeasureString(note).y;
    float scale = kNoteScale;
    if (room > 50 && advance * kNoteScale > room) scale = room / advance;
    const float smallest = tall > 0 ? std::min(kNoteScale, kSmallestNotePixels / (tall * zoom)) : 0;
    if (scale >= smallest) {
      lines.push_back({note, scale});
    } else {
      for (NoteLine& line : Wrap(note, smallest, room)) lines.push_back(std::move(line));
    }
  }
  return lines;
}

std::vector<Menu::NoteLine> Menu::Wrap(const std::string& note, float scale, float room) const {
  std::vector<NoteLine> lines;
  std::string line;
  size_t start = 0;
  while (start <= note.size()) {
    size_t end = note.find(' ', start);
    if (end == std::string::npos) end = note.size();
    const std::string word = note.substr(start, end - start);
    const std::string longer = line.empty() ? word : line + ' ' + word;
    if (!line.empty() && font->Advance(longer) * scale > room) {
      lines.push_back({line, scale});
      line = word;
    } else {
      line = longer;
    }
    start = end + 1;
  }
  // Runs of spaces between the key groups stay at a line's end, not its start.
  if (!line.empty()) lines.push_back({line, scale});
  for (NoteLine& wrapped : lines) {
    while (!wrapped.text.empty() && wrapped.text.front() == ' ') wrapped.text.erase(0, 1);
    while (!wrapped.text.empty() && wrapped.text.back() == ' ') wrapped.text.pop_back();
    // A single word wider than the room has nowhere to break: it shrinks.
    const float advance = font->Advance(wrapped.text);
    if (room > 50 && advance * wrapped.scale > room) wrapped.scale = room / advance;
  }
  return lines;
}

void Menu::DrawBackground() const {
  const GpuTexture2D* art = background ? background->GetTexture() : nullptr;
  if (!art || !application || application->width <= 0 || application->height <= 0) {
    resources->spriteBatch->Draw(background, {0, 0}, kWhite);
    return;
  }
  // The whole art, as large as the back buffer allows and centred, so that
  // the name is never cut off and never stretched.
  const float width = static_cast<float>(application->width);
  const float height = static_cast<float>(application->height);
  const float artWidth = static_cast<float>(art->Desc().width),
              artHeight = static_cast<float>(art->Desc().height);
  const float scale = std::min(width / artWidth, height / artHeight);
  const Float2 corner{std::round((width - artWidth * scale) / 2),
                      std::round((height - artHeight * scale) / 2)};
  resources->spriteBatch->Draw(background, corner, nullptr, kWhite, 0, {0, 0}, scale);
}

SpriteRect Menu::PanelBounds(const std::vector<NoteLine>& lines) const {
  // NOTE: every line DrawOverlay writes belongs here, or it may run out of the panel.
  SpriteRect bounds = kSmallestPanel;
  if (!font) return bounds;
  Grow(bounds, 50, 50, font->MeasureString(title));
  for (size_t i = 0; i < entries.size(); ++i)
    Grow(bounds, 100, 100.0f + 50.0f * static_cast<float>(i),
         font->MeasureString(entries[i].label));
  for (size_t k = 0; k < lines.size(); ++k) {
    const Float2 extent = font->MeasureString(lines[k].text);
    Grow(bounds, 50, NoteTop(k), {extent.x * lines[k].scale, extent.y * lines[k].scale});
  }
  return bounds;
}

void Menu::DrawPanel(const std::vector<NoteLine>& lines) const {
  // Without the plain texture the text stands on the background alone.
  if (!plain) return;
  const SpriteRect panel = PanelBounds(lines);
  resources->spriteBatch->DrawStretched(plain, panel, kPanel);
  resources->spriteBatch->DrawStretched(
      plain, {panel.left, panel.top, panel.right, panel.top + kRuleHeight}, kPanelRule);
  resources->spriteBatch->DrawStretched(
      plain, {panel.left, panel.bottom - kRuleHeight, panel.right, panel.bottom}, kPanelRule);
}
