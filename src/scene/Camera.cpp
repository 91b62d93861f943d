// The one camera. Follow keeps a fixed world offset from the target; Orbit
// circles an anchor entity that carries the orbit yaw and trails the target
// by one frame; the wheel shrinks or grows the offset of the current mode.
// The wheel's zoom and the orbit's follow-through play out in 1/60 s ticks,
// so a notch or a mouse move carries the camera as far at any frame rate.
#include "scene/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/InputState.h"
#include "gameplay/ResourceManager.h"
#include "scene/Terrain.h"

namespace {

constexpr float kDegreesToRadians = 0.017453f;
constexpr float kPitchLimit = 1.483505f;  // 85 degrees
constexpr float kZoomRate = 0.15f;
constexpr float kOrbitYawPerPixel = 15.0f;  // degrees per second
constexpr float kCursorDecay = 0.99999988f;
constexpr float kWheelDecay = 0.994f;
constexpr float kTick = 1.0f / 60.0f;
// The offset's x may range over [reach + kReachPerRadius * target radius, kFarthest].
constexpr float kFollowReach = 1.5f;
constexpr float kOrbitReach = 2.5f;
constexpr float kReachPerRadius = 2.0f;
constexpr float kFarthest = 40.0f;
constexpr float kGroundMargin = 0.5f;
// The chase view sits this share of the follow offset behind and above the
// target, and looks this many target radii ahead of it.
constexpr float kChaseBehind = 1.1f;
constexpr float kChaseAbove = 0.45f;
constexpr float kChaseAhead = 6.0f;

// The zoom that moves offset.x by -zoom, limited so that x stays in
// [lowest, highest], or at least moves no further outside it.
float ClampZoom(float zoom, float x, float lowest, float highest) {
  return std::clamp(zoom, std::min(0.0f, x - highest), std::max(0.0f, x - lowest));
}

int Truncate(float value) { return static_cast<int>(value); }

}  // namespace

Camera::Camera() : Entity({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr) {
  view = MatrixIdentity();
  SetProjection(0.785375f, 1.0f, 0.1f, 20000.0f);
  clampPitch = true;
  mode = Free;
  SetTarget(nullptr);
  // Wheel movement from before the camera existed is not its to play.
  if (inputState) wheelStepsTaken = inputState->wheelSteps;
}

Camera::~Camera() { delete anchor; }

void Camera::SetProjection(float fov, float aspect, float nearZ, float farZ) {
  fieldOfView = fov;
  aspectRatio = aspect;
  nearPlane = nearZ;
  farPlane = farZ;
  projection = MatrixTranspose(MatrixPerspectiveFovLH(fov, aspect, nearZ, farZ));
}

void Camera::SetTarget(Entity* entity) {
  delete anchor;
  anchor = nullptr;
  target = entity;
  if (entity) {
    anchor = new Entity(entity->WorldPosition(), {0, 0, 0}, {1, 1, 1}, nullptr, nullptr);
    mode = Follow;
  }
}

void Camera::LookAt(const Entity* entity) {
  if (mode == Free || !entity) return;
  if (mode == Orbit) {
    if (!anchor) return;
    // The offset turns with the anchor's yaw and sits on its translation.
    position =
        Vector3TransformCoord({orbitOffset.x, orbitOffset.y, 0}, MatrixTranspose(anchor->world));
  }
  KeepAboveGround();
  view = MatrixTranspose(MatrixLookToLH(position, entity->WorldPosition() - position, up));
}

void Camera::KeepAboveGround() {
  if (!resources || !resources->terrain) return;
  const Vertex ground = resources->terrain->QuerySurface(position.x, position.y, position.z);
  // A zero normal means the eye is off the grid: there is no ground to keep above.
  if (ground.normal == Float3{0, 0, 0}) return;
  position.y = std::max(position.y, ground.position.y + kGroundMargin);
}

Float4x4 Camera::ChaseView() const {
  const Float3 at = target->WorldPosition();
  const float yaw = target->rotation.y;
  const Float3 forward{std::sin(yaw), 0, std::cos(yaw)};
  Float3 eye =
      at - forward * (kChaseBehind * followOffset.x) + Float3{0, kChaseAbove * followOffset.y, 0};
  if (resources && resources->terrain) {
    const Vertex ground = resources->terrain->QuerySurface(eye.x, eye.y, eye.z);
    if (!(ground.normal == Float3{0, 0, 0}))
      eye.y = std::max(eye.y, ground.position.y + kGroundMargin);
  }
  const Float3 ahead = at + forward * (kChaseAhead * std::max(target->radius, 0.5f));
  return MatrixTranspose(MatrixLookToLH(eye, ahead - eye, up));
}

void Camera::TakeWheelSteps() {
  if (!inputState) return;
  wheelLevel += static_cast<int>(inputState->wheelSteps - wheelStepsTaken);
  wheelStepsTaken = inputState->wheelSteps;
}

Float2 Camera::FollowThrough(float dt) {
  // NOTE: the wheel level decays where a tick begins (the poll came before the
  // read at 60 fps), the cursor where it ends (it decayed after its use).
  Float2 moved{0, 0};  // x: zoom, y: orbit yaw in degrees
  float left = std::isfinite(dt) ? std::clamp(dt, 0.0f, kLongestFrameSeconds) : 0.0f;
  while (left > 0) {
    if (tickPhase == 0) wheelLevel = Truncate(static_cast<float>(wheelLevel) * kWheelDecay);
    const float step = std::min(left, kTick - tickPhase);
    moved.x += static_cast<float>(wheelLevel) * kZoomRate * step;
    moved.y += static_cast<float>(cursorAccum.x) * kOrbitYawPerPixel * step;
    left -= step;
    tickPhase += step;
    if (tickPhase >= kTick * 0.9999f) {
      tickPhase = 0;
      cursorAccum.x = Truncate(static_cast<float>(cursorAccum.x) * kCursorDecay);
      cursorAccum.y = Truncate(static_cast<float>(cursorAccum.y) * kCursorDecay);
    }
  }
  return moved;
}

float Camera::Reach(float base) const {
  return base + kReachPerRadius * (target ? target->radius : 0.0f);
}

void Camera::UpdateView(float dt, Int2 cursor) {
  cursorAccum.x += cursor.x - lastCursor.x;
  cursorAccum.y += cursor.y - lastCursor.y;
  TakeWheelSteps();
  const Float2 moved = FollowThrough(dt);

  if (mode == Follow && target) {
    const float zoom = ClampZoom(moved.x, followOffset.x, Reach(kFollowReach), kFarthest);
    followOffset.x -= zoom;
    followOffset.y -= zoom;
    const Float3 at = target->WorldPosition();
    SetPosition(at.x + followOffset.x, at.y + followOffset.y, at.z);
    LookAt(target);
    if (chase) view = ChaseView();
    cursorAccum = {0, 0};
  } else if (mode == Orbit && target && anchor) {
    const float zoom = ClampZoom(moved.x, orbitOffset.x, Reach(kOrbitReach), kFarthest);
    orbitOffset.x -= zoom;
    orbitOffset.y -= zoom;
    const Float3 at = anchor->WorldPosition();
    SetPosition(at.x + orbitOffset.x, at.y + orbitOffset.y, at.z);
    // A rate that the anchor's update turns into exactly this frame's yaw.
    anchor->Rotate(0, dt > 0 ? moved.y / dt : 0.0f, 0);
    LookAt(anchor);
  }
  // Free: position and view stay as they are.

  if (anchor) {
    anchor->Update(dt);
    if (target) anchor->SetPosition(target->WorldPosition());
  }
  Entity::Update(dt);
}

void Camera::ToggleMode() {
  if (mode == Follow) {
    followOffset = {4, 8};
    mode = Orbit;
  } else if (mode == Orbit) {
    orbitOffset = {7, 2};
    mode = Follow;
  }
}

void Camera::Rotate(float pitchDeg, float yawDeg, float rollDeg) {
  if (clampPitch && std::fabs(pitchDeg * kDegreesToRadians + rotation.x) > kPitchLimit)
    pitchDeg = 0;
  Entity::Rotate(pitchDeg, yawDeg, rollDeg);
}
