// The one camera. Follow keeps a fixed world offset from the target; Orbit
// circles an anchor entity that carries the orbit yaw and trails the target
// by one frame; the wheel shrinks or grows the offset of the current mode.
#include "scene/Camera.h"

#include <cmath>
#include <cstdint>

#include "app/InputState.h"

namespace {

constexpr float kDegreesToRadians = 0.017453f;
constexpr float kPitchLimit = 1.483505f;  // 85 degrees
constexpr float kZoomRate = 0.15f;
constexpr float kOrbitYawPerPixel = 15.0f;  // degrees per second
constexpr float kCursorDecay = 0.99999988f;

}  // namespace

Camera::Camera() : Entity({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr) {
  view = MatrixIdentity();
  SetProjection(0.785375f, 1.0f, 0.1f, 20000.0f);
  clampPitch = true;
  mode = Free;
  SetTarget(nullptr);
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
    position = Vector3TransformCoord({orbitOffset.x, orbitOffset.y, 0}, MatrixTranspose(anchor->world));
  }
  view = MatrixTranspose(MatrixLookToLH(position, entity->WorldPosition() - position, up));
}

void Camera::UpdateView(float dt, Int2 cursor) {
  cursorAccum.x += cursor.x - lastCursor.x;
  cursorAccum.y += cursor.y - lastCursor.y;

  const int16_t wheel = inputState ? inputState->wheelAmount : int16_t(0);
  const float zoom = wheel * kZoomRate * dt;

  if (mode == Follow && target) {
    followOffset.x -= zoom;
    followOffset.y -= zoom;
    const Float3 at = target->WorldPosition();
    SetPosition(at.x + followOffset.x, at.y + followOffset.y, at.z);
    LookAt(target);
    cursorAccum = {0, 0};
  } else if (mode == Orbit && target && anchor) {
    orbitOffset.x -= zoom;
    orbitOffset.y -= zoom;
    const Float3 at = anchor->WorldPosition();
    SetPosition(at.x + orbitOffset.x, at.y + orbitOffset.y, at.z);
    anchor->Rotate(0, float(cursorAccum.x) * kOrbitYawPerPixel, 0);
    LookAt(anchor);
  }
  // Free: position and view stay as they are.

  cursorAccum.x = int(float(cursorAccum.x) * kCursorDecay);
  cursorAccum.y = int(float(cursorAccum.y) * kCursorDecay);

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
  if (clampPitch && std::fabs(pitchDeg * kDegreesToRadians + rotation.x) > kPitchLimit) pitchDeg = 0;
  Entity::Rotate(pitchDeg, yawDeg, rollDeg);
}
