// The base of every placed object: transform, simple kinematics with
// per-frame damping, parent and child links, the values the pixel shader
// reads, and the mesh and material it is drawn with.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/Math.h"

class Mesh;
struct Material;

// The longest step of time one frame moves the world by, in seconds. The
// frame timer hands out no more, so a stopped or suspended process, or a
// frame that hitched, plays on from where it was; the camera's follow-through
// takes no more either.
constexpr float kLongestFrameSeconds = 0.25f;

class Entity {
 public:
  Entity(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material);
  virtual ~Entity();

  // Virtual operations, in slot order (paired slots hold two overloads).
  virtual void AddVelocity(float x, float y, float z);               // 0
  virtual void MoveLocal(float right, float up, float forward);      // 1
  virtual void Rotate(float pitchDeg, float yawDeg, float rollDeg);  // 2
  virtual void RotateToward(const Entity* target, float stepDeg);    // 3
  virtual void ScaleBy(float x, float y, float z);                   // 4
  virtual void SetPosition(float x, float y, float z);               // 5
  virtual void SetPosition(Float3 value);                            // 6
  virtual void SetScale(float x, float y, float z);                  // 7
  virtual void SetScale(Float3 value);                               // 8
  virtual void SetRotation(float x, float y, float z);               // 9
  virtual void SetRotation(Float3 value);                            // 10
  virtual void SetTint(float r, float g, float b, float a);          // 11
  virtual void SetTint(float r, float g, float b);                   // 12
  virtual void SetTint(Float3 value);                                // 13
  virtual void Update(float dt);                                     // 14
  virtual void Draw();                                               // 15
  virtual void DrawOverlay();                                        // 16
  // This entity's own mesh, without its children.
  void DrawAlone();
  // The same with another world matrix (stored transposed), for a draw-only
  // change of shape; the entity's own matrix is left as it is.
  void DrawAlone(const Float4x4& drawnWorld);
  virtual bool Collides(const Entity* other) const;  // 17
  // Whether spheres of these radii about these points overlap: Collides's
  // test of two entities.
  static bool Overlap(Float3 a, float radiusA, Float3 b, float radiusB) {
    return Distance(a, b) < radiusA + radiusB;
  }

  // Horizontal angle in degrees (0..180) between nose and the direction to other.
  float AngleTo(const Entity* other) const;
  // Translation of the world matrix (_14, _24, _34 of the stored transpose).
  // Inline: every distance test, cull and contact of a frame reads it.
  Float3 WorldPosition() const { return {world.m[0][3], world.m[1][3], world.m[2][3]}; }

  // (right, up, forward) in this entity's frame, turned into a world vector.
  Float3 LocalToWorld(float right, float up, float forward) const;

  // The fields an update reads and writes come first and the drawing-only
  // ones last, so that an update of a plain entity (a saw) touches five cache
  // lines instead of six. Leading: the near test of every enemy and pellet
  // each frame reads only the radius and the world matrix's translation,
  // which share the first line.
  float radius = 0;
  Float4x4 world;  // stored transposed
  Float3 position;
  Float3 rotation;  // x pitch, y yaw, z roll (radians)
  Float3 scale;
  Float3 nose;
  Entity* parent = nullptr;
  std::vector<Entity*> children;
  std::vector<Entity*> attached;
  float swayStiffness = 1.0f;
  float damping = 1.0f;
  bool facesCamera = false;
  bool followsTerrain = false;
  Float3 velocity;
  Float3 localMove;
  Float3 angularVelocity;
  float colorTime = 0;
  float age = 0;
  Float3 swayOffset;
  Float3 swayRotation;

 private:
  // The roll-pitch-yaw rotation of these angles. The last one built is kept:
  // an update's rotation before its step is usually the one the previous
  // update ended with, and thousands of entities turn every frame.
  // Only its upper 3 x 3 is kept; the rest of a rotation is that of the identity.
  using Rotation3x3 = float[3][3];
  const Rotation3x3& Rotation(Float3 angles);
  // Siblings that turn alike (a spin enemy's three saws) build one matrix:
  // an earlier sibling's, kept for the very same angle bits, is the one these
  // angles give. False when none has them.
  bool CopyRotationOfSibling(Float3 angles);

  // Always the rotation of exactly these angle bits (-0 and +0 build matrices
  // with zeros of different signs); the constructor builds the first.
  Float3 rotationAngles;
  Rotation3x3 rotationMatrix;

 public:
  // The drawing-only fields.
  Material* material;
  Mesh* mesh;
  Float3 tint{1, 1, 1};
  bool hasNormalMap = false;
  bool hasLightMap = false;
  bool lit = true;
  bool visible = true;
  float opacity = 1.0f;
  Float4 colorFrom;
  Float4 colorTo;
  int colorIndex = 0;

 protected:
  void RecomputeRadius();
  // For an update that has set the rotation to (0, yaw, 0) and has the sine
  // and cosine of halfYaw at hand: when halfYaw is exactly half the yaw (and
  // the zeros are +0), keeps the rotation's matrix built from them, which
  // the next use then finds instead of building it again. The same floats.
  void KeepYawRotation(float halfYaw, float halfSine, float halfCosine);
};

class GameEntity : public Entity {
 public:
  GameEntity(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material);
  ~GameEntity() override;

  // fuel = clamp(fuel + delta): maxFuel tested first, then 0.
  void AddFuel(float delta);

  std::vector<Entity*> parts;  // owned
  int health = 1;
  float fuel = 0;
  float maxFuel = 500;
};
