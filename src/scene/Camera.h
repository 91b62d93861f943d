// The one camera: follows the robot at a fixed world offset, or orbits it
// under the mouse; the wheel zooms. Holds view and projection, stored
// transposed, ready for the constant block.
#pragma once

#include <cstdint>

#include "scene/Entity.h"

struct Int2 {
  int x = 0, y = 0;
};

class Camera : public Entity {
 public:
  enum Mode { Follow = 0, Orbit = 1, Free = 2 };

  // Entity at the origin, unit scale; camera defaults; projection (0.785375, 1, 0.1, 20000).
  Camera();
  ~Camera() override;

  void SetProjection(float fov, float aspect, float nearZ, float farZ);
  void SetTarget(Entity* entity);
  void LookAt(const Entity* entity);
  void UpdateView(float dt, Int2 cursor);
  void ToggleMode();
  // Slot 2 with the ±85° pitch clamp.
  void Rotate(float pitchDeg, float yawDeg, float rollDeg) override;

  int mode = Free;
  // The follow slot shows the view from behind the target, turning with it.
  // The camera itself stays where following puts it: that position decides
  // what is near, so the game plays the same whichever view is shown.
  bool chase = false;
  Float3 up{0, 1, 0};
  Float2 orbitOffset{7, 2};
  Float2 followOffset{4, 8};
  float nearPlane = 0.1f;
  float farPlane = 20000;
  float aspectRatio = 1.0f;
  float fieldOfView = 0.785375f;
  Float4x4 view;
  Float4x4 projection;
  Entity* target = nullptr;
  Entity* anchor = nullptr;  // owned
  Int2 cursorAccum;
  Int2 lastCursor;
  bool clampPitch = true;
  int wheelLevel = 0;           // wheel steps still zooming, decaying each tick
  int64_t wheelStepsTaken = 0;  // the input state's wheelSteps already taken
  float tickPhase = 0;          // seconds into the current 1/60 s tick

 private:
  // Raises the eye to a margin above the ground under it.
  void KeepAboveGround();
  // The chase view: behind and above the target, looking ahead of it.
  Float4x4 ChaseView() const;
  void TakeWheelSteps();
  // This frame's zoom (x) and orbit yaw in degrees (y), in whole and partial ticks.
  Float2 FollowThrough(float dt);
  // The nearest offset.x for a mode's base reach, wider for a bigger target.
  float Reach(float base) const;
};
