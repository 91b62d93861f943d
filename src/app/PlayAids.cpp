// The newcomer's aids over the play: the clock, the pellet pointer, the hurt
// edge and the floating fuel numbers. The fuel a contact gave is read off
// the robot, so a full tank shows what it really took: nothing.
#include "app/PlayAids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/BitmapFont.h"
#include "app/DemoGame.h"
#include "assets/TextureLoader.h"
#include "gameplay/Fuel.h"
#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"
#include "gameplay/World.h"
#include "platform/SpriteBatch.h"
#include "scene/Camera.h"

// Turns the play's contacts into numbers and pictures over the frame. BeginFrame stores the
// robot's fuel before the world's update; the contacts then arrive as event calls, and Gained
// measures the fuel against fuelSeen and queues a floater before the event goes on to next. Update
// ages what is queued, and DrawOverlay draws the enabled aids from hurtEdge, the floaters and the
// shared resources. Project and EdgePoint hold the screen geometry and use no state of the object.
// A texture that is still null makes its aid skip drawing.
const char* const kHowToPlay[4] = {
    "Eat what is smaller than you: it refuels you and you grow.",
    "Keep away from what is bigger: it takes your fuel.",
    "Snakes are eaten from the tail first.",
    "Fuel runs out: pick up the fuel canisters.",
};

namespace {

constexpr const char* kArrowFile = "Textures\\aid-arrow.png";
constexpr const char* kEdgeFile = "Textures\\aid-edge.png";
constexpr Float4 kClockColour{1, 1, 1, 1};
constexpr Float4 kBestColour{0.85f, 0.85f, 0.85f, 1};
constexpr Float4 kShadow{0, 0, 0, 0.8f};
constexpr Float4 kGainColour{0.55f, 1, 0.45f, 1};
constexpr Float4 kLossColour{1, 0.35f, 0.3f, 1};
constexpr Float4 kPointerColour{1, 0.85f, 0.2f, 0.95f};
constexpr float kClockScale = 1.2f;
constexpr float kBestScale = 0.6f;
constexpr float kFloaterScale = 0.8f;
constexpr float kFloaterRise = 60;  // pixels over its life
constexpr float kPointerMargin = 40;
// Bounds the list when many contacts fall within one floater's life; Gained drops the oldest to
// make room.
constexpr size_t kMaxFloaters = 16;

Float4 Faded(Float4 colour, float share) {
  return {colour.x, colour.y, colour.z, colour.w * share};
}

// The shadow's alpha is multiplied by the text's, so both fade together: text at alpha 0.5 gets a
// shadow at 0.4.
void DrawShadowed(const std::string& text, float x, float y, Float4 colour, float scale) {
  menuFont->DrawString(text, x + 2, y + 2, Faded(kShadow, colour.w), scale);
  menuFont->DrawString(text, x, y, colour, scale);
}

}  // namespace

PlayAids::~PlayAids() {
  SafeRelease(arrow);
  SafeRelease(edge);
}

void PlayAids::Load() {
  LoadTexture(&arrow, nullptr, kArrowFile);
  LoadTexture(&edge, nullptr, kEdgeFile);
}

// fuelSeen is left alone here because BeginFrame overwrites it before the next contacts are
// measured.
void PlayAids::Reset() {
  hurtEdge = 0;
  floaters.clear();
  pointerShown = false;
}

void PlayAids::BeginFrame(float robotFuel) { fuelSeen = robotFuel; }

void PlayAids::Update(float dt) {
  hurtEdge = std::max(0.0f, hurtEdge - dt);
  for (Floater& floater : floaters) floater.age += dt;
  // Erasing at the full life keeps age / kFloatSeconds below 1, so the alpha DrawFloaters derives
  // from it stays above zero.
  std::erase_if(floaters, [](const Floater& floater) { return floater.age >= kFloatSeconds; });
}

std::string PlayAids::ClockText(float seconds) {
  // Floor instead of printf's own rounding: 12.39 gives 123.9, then 123, and prints 12.3, where
  // %.1f alone would print 12.4. Negative times count as zero.
  const double tenths = std::floor(std::max(0.0f, seconds) * 10.0);
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
  return text;
}

// The fuel the robot holds now against what it held before this contact.
void PlayAids::Gained(Float3 where) {
  const Player* robot = resources ? resources->player : nullptr;
  if (!robot) return;
  const float change = robot->fuel - fuelSeen;
  // Moving the mark on lets a second contact in the same frame show only its own share: from 50,
  // contacts leading to 60 and then 55 show +10 and -5.
  fuelSeen = robot->fuel;
  const long amount = std::lround(change);
  char text[16];
  // A negative number brings its own sign, so only the other format adds one. A change that rounds
  // to zero, such as -0.4, shows as +0 and counts as a gain.
  std::snprintf(text, sizeof text, amount >= 0 ? "+%ld" : "%ld", amount);
  // The oldest floater sits at the front because new ones are appended, so the seventeenth pushes
  // out the first.
  if (floaters.size() == kMaxFloaters) floaters.erase(floaters.begin());
  floaters.push_back({text, where, 0, amount >= 0});
}

void PlayAids::EnemyEaten(Float3 where, float enemyScale) {
  Gained(where);
  if (next) next->EnemyEaten(where, enemyScale);
}

void PlayAids::SegmentEaten(Float3 where) {
  Gained(where);
  if (next) next->SegmentEaten(where);
}

void PlayAids::Hurt(Float3 where) {
  Gained(where);
  // Set rather than added to, so repeated hits restart the fade at full strength and the share in
  // DrawHurtEdge never passes 1.
  hurtEdge = kHurtEdgeSeconds;
  if (next) next->Hurt(where);
}

void PlayAids::PelletCollected(Float3 where) {
  Gained(where);
  if (next) next->PelletCollected(where);
}

void PlayAids::Explosion(Float3 where) {
  if (next) next->Explosion(where);
}

bool PlayAids::Project(const Camera& camera, Float3 point, float width, float height,
                       Float2* pixel) {
  // The camera keeps both matrices transposed for the shaders.
  const Float4x4 viewProjection =
      MatrixMultiply(MatrixTranspose(camera.view), MatrixTranspose(camera.projection));
  // The point is a row vector with w = 1, so the translation comes from row 3 of the matrix.
  float clip[4];
  for (int j = 0; j < 4; ++j) {
    clip[j] = point.x * viewProjection.m[0][j] + point.y * viewProjection.m[1][j] +
              point.z * viewProjection.m[2][j] + viewProjection.m[3][j];
  }
  const float w = clip[3];
  // Behind the eye the direction flips; keep it pointing the right way.
  const float divide = std::fabs(w) > 1e-6f ? std::fabs(w) : 1e-6f;
  const float x = clip[0] / divide, y = clip[1] / divide;
  *pixel = {(x * 0.5f + 0.5f) * width, (0.5f - y * 0.5f) * height};
  // Depth must lie between 0 and w, so a point nearer than the near plane or past the far one
  // counts as out of view too.
  return w > 0 && std::fabs(x) <= 1 && std::fabs(y) <= 1 && clip[2] >= 0 && clip[2] <= w;
}

// Stretches the direction from the centre until it meets the inset rectangle. At 1280 by 720 with
// margin 40, a point at (1640, 360) has dx 1000 and dy 0; the half width 600 gives reach 0.6, so
// the result is (1240, 360) at angle 0.
Float2 PlayAids::EdgePoint(Float2 pixel, bool behind, float width, float height, float margin,
                           float* angle) {
  const Float2 centre{width / 2, height / 2};
  float dx = pixel.x - centre.x, dy = pixel.y - centre.y;
  if (behind) dy = std::fabs(dy) + height;  // behind the eye: toward the bottom edge
  // A point at the very centre has no direction; straight down is chosen so that the reach below
  // stays finite.
  if (std::fabs(dx) < 1e-3f && std::fabs(dy) < 1e-3f) dy = 1;
  *angle = std::atan2(dy, dx);
  const float halfWidth = std::max(1.0f, centre.x - margin);
  const float halfHeight = std::max(1.0f, centre.y - margin);
  // The smaller ratio is the side met first. An axis with no travel gets a huge ratio so that the
  // other one decides.
  const float reach = std::min(std::fabs(dx) > 0 ? halfWidth / std::fabs(dx) : 1e9f,
                               std::fabs(dy) > 0 ? halfHeight / std::fabs(dy) : 1e9f);
  return {centre.x + dx * reach, centre.y + dy * reach};
}

void PlayAids::DrawOverlay(const AidSwitches& switches, const Camera& camera, float width,
                           float height, float seconds, bool bestKnown, float bestSeconds) {
  shown = switches;
  // Cleared ahead of the early return, so a frame that cannot draw does not keep the last frame's
  // true.
  pointerShown = false;
  if (!menuFont || !resources || !resources->spriteBatch) return;
  if (switches.hitFeedback) DrawHurtEdge(width, height);
  if (switches.timer) DrawClock(width, seconds, bestKnown, bestSeconds);
  if (switches.pelletPointer) DrawPointer(camera, width, height);
  if (switches.hitFeedback) DrawFloaters(camera, width, height);
}

// Top right, away from the fuel read-out at the top left.
void PlayAids::DrawClock(float width, float seconds, bool bestKnown, float bestSeconds) const {
  const std::string clock = ClockText(seconds);
  // The text is measured anew each frame, so the right edge stays 20 pixels in and a longer time
  // grows to the left.
  const float x = width - menuFont->Advance(clock) * kClockScale - 20;
  DrawShadowed(clock, x, 10, kClockColour, kClockScale);
  if (!bestKnown) return;
  const std::string best = "Best " + ClockText(bestSeconds);
  DrawShadowed(best, width - menuFont->Advance(best) * kBestScale - 20, 58, kBestColour,
               kBestScale);
}

void PlayAids::DrawPointer(const Camera& camera, float width, float height) {
  const Player* robot = resources->player;
  if (!robot || fuelPellets.empty() || !arrow) return;
  const Float3 from = robot->WorldPosition();
  const Fuel* nearest = nullptr;
  float nearestDistance = 0;
  for (const Fuel* pellet : fuelPellets) {
    Float2 pixel;
    // A single pellet in view ends the method, so the pointer stays hidden even when the nearest
    // pellet is off screen.
    if (Project(camera, pellet->WorldPosition(), width, height, &pixel)) return;  // one in view
    const float distance = Distance(pellet->WorldPosition(), from);
    if (!nearest || distance < nearestDistance) nearest = pellet, nearestDistance = distance;
  }
  Float2 pixel;
  Project(camera, nearest->WorldPosition(), width, height, &pixel);
  // Whether the point is behind the eye decides the pointer's side.
  const Float4x4 view = MatrixTranspose(camera.view);
  const Float3 p = nearest->WorldPosition();
  // Only the z of the point in view space is needed, hence the one column; zero or less means at
  // or behind the eye.
  const float depth = p.x * view.m[0][2] + p.y * view.m[1][2] + p.z * view.m[2][2] + view.m[3][2];
  const Float2 at = EdgePoint(pixel, depth <= 0, width, height, kPointerMargin, &pointerAngle);
  const GpuTexture2D* art = arrow->GetTexture();
  const float arrowWidth = art ? float(art->Desc().width) : 0;
  const float arrowHeight = art ? float(art->Desc().height) : 0;
  // The origin is the middle of the picture, so the arrow turns about the edge point instead of
  // about its corner.
  resources->spriteBatch->Draw(arrow, at, nullptr, kPointerColour, pointerAngle,
                               {arrowWidth / 2, arrowHeight / 2});
  pointerShown = true;
}

void PlayAids::DrawHurtEdge(float width, float height) const {
  if (hurtEdge <= 0 || !edge) return;
  const float share = hurtEdge / kHurtEdgeSeconds;
  resources->spriteBatch->DrawStretched(edge, {0, 0, int32_t(width), int32_t(height)},
                                        {1, 1, 1, share});
}

void PlayAids::DrawFloaters(const Camera& camera, float width, float height) const {
  for (const Floater& floater : floaters) {
    Float2 pixel;
    if (!Project(camera, floater.where, width, height, &pixel)) continue;
    // At age 0.6 of 1.2 the life is 0.5: the number stands 40 + 30 pixels above the contact's
    // projected place at half alpha.
    const float life = floater.age / kFloatSeconds;
    const float x = pixel.x - menuFont->Advance(floater.text) * kFloaterScale / 2;
    const float y = pixel.y - 40 - kFloaterRise * life;
    DrawShadowed(floater.text, x, y, Faded(floater.gain ? kGainColour : kLossColour, 1 - life),
                 kFloaterScale);
  }
}
