// The robot: drives with W/S/A/D and the arrows, burns fuel, smokes when low,
// blinks while hurt, and shows its fuel at the top left.
#pragma once

#include <string>
#include <vector>

#include "platform/Gpu.h"
#include "scene/Entity.h"

class BitmapFont;
class ParticleEmitter;

// The read-out's text and its red-to-green colour (full green at 200).
std::string FuelText(float fuel);
Float4 FuelColor(float fuel);

class Player : public GameEntity {
 public:
  Player(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material);
  // Deletes the wheels and the font; removes its exhaust emitter from the
  // manager's list and deletes it, so no emitter outlives its parent.
  ~Player() override;

  void Update(float dt) override;
  void Draw() override;
  void DrawOverlay() override;

  ParticleEmitter* Exhaust() const;

  std::vector<Entity*> wheels;             // owned, four
  BitmapFont* font = nullptr;              // owned
  GpuShaderResourceView* plain = nullptr;  // owned: the white texture of the fuel bar
  float hurtTimer = 0;

 private:
  void DrawFuelBar() const;
  void BurnFuel(float dt);
  void Drive(float dt);
  void SteerFrontWheels(float k, float dt);
};
