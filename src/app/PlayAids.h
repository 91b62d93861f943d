// What a newcomer needs to read the game at a glance, drawn on top of the
// play's own picture and changing no rule: a running clock with the best time
// beside it, a pointer toward the nearest fuel canister when none is in view,
// a red edge when the robot is hurt and the fuel each contact gave or took
// floating up from the robot. Every aid can be switched off; with all of
// them off nothing of this unit is drawn.
#pragma once

#include <string>
#include <vector>

#include "gameplay/GameEvents.h"
#include "platform/Gpu.h"
#include "platform/Math.h"

class BitmapFont;
class Camera;
class Entity;

struct AidSwitches {
  bool timer = true;  // the running clock and the best time
  bool marks = true;  // edible and dangerous marks on the ground
  bool pelletPointer = true;
  bool hitFeedback = true;  // the red edge and the floating fuel numbers
  bool howToPlay = true;    // the start menu's four lines until a game has ended

  // Every aid off: the picture is the game's own alone.
  // (Settings.h keeps each switch under [aids].)
  static AidSwitches Classic() { return {false, false, false, false, false}; }
  bool AnyOn() const { return timer || marks || pelletPointer || hitFeedback || howToPlay; }
};

// The start menu's lines beside its panel.
extern const char* const kHowToPlay[4];

class PlayAids : public GameEvents {
 public:
  static constexpr float kHurtEdgeSeconds = 0.6f;
  static constexpr float kFloatSeconds = 1.2f;

  // Hears the play's events and passes each on to next (the sounds), if any.
  explicit PlayAids(GameEvents* next = nullptr) : next(next) {}
  void Forward(GameEvents* to) { next = to; }
  ~PlayAids() override;
  PlayAids(const PlayAids&) = delete;
  PlayAids& operator=(const PlayAids&) = delete;

  // The textures of the pointer and the red edge, from the content.
  void Load();
  // A new game: nothing of the last one stays on screen.
  void Reset();
  // Before the world's update of a frame: the fuel the contacts start from.
  void BeginFrame(float robotFuel);
  void Update(float dt);

  void EnemyEaten(Float3 where, float enemyScale) override;
  void SegmentEaten(Float3 where) override;
  void Hurt(Float3 where) override;
  void PelletCollected(Float3 where) override;
  void Explosion(Float3 where) override;

  // "12.3" for the clock: tenths, never rounded up past what was survived.
  static std::string ClockText(float seconds);
  // Where a world point lands in the back buffer, in pixels; false when it is
  // behind the eye or outside the picture (onScreen false, *pixel still set
  // along its direction from the centre).
  static bool Project(const Camera& camera, Float3 point, float width, float height, Float2* pixel);
  // The point on the back buffer's edge, margin pixels in, toward a point
  // seen at pixel (or behind the eye), and the angle of that direction.
  static Float2 EdgePoint(Float2 pixel, bool behind, float width, float height, float margin,
                          float* angle);

  // The sprite pass of a frame in play.
  void DrawOverlay(const AidSwitches& switches, const Camera& camera, float width, float height,
                   float seconds, bool bestKnown, float bestSeconds);

  AidSwitches shown;  // what the last DrawOverlay drew, for tests
  float hurtEdge = 0;
  struct Floater {
    std::string text;
    Float3 where;
    float age;
    bool gain;
  };
  std::vector<Floater> floaters;
  bool pointerShown = false;
  float pointerAngle = 0;

 private:
  void Gained(Float3 where);
  void DrawClock(float width, float seconds, bool bestKnown, float bestSeconds) const;
  void DrawPointer(const Camera& camera, float width, float height);
  void DrawHurtEdge(float width, float height) const;
  void DrawFloaters(const Camera& camera, float width, float height) const;

  GameEvents* next;
  float fuelSeen = 0;
  GpuShaderResourceView* arrow = nullptr;  // owned
  GpuShaderResourceView* edge = nullptr;   // owned
};
