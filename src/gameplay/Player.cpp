// The robot: four wheels as children, an exhaust emitter that smokes while
// fuel is low, a fuel burn, keyboard driving and the fuel read-out.
#include "gameplay/Player.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "app/BitmapFont.h"
#include "app/InputState.h"
#include "assets/TextureLoader.h"
#include "gameplay/ResourceManager.h"
#include "platform/SpriteBatch.h"
#include "scene/Camera.h"
#include "scene/ParticleEmitter.h"

namespace {

// Advances and draws the robot. A frame's update lowers the hurt timer, burns fuel and turns held
// keys into moves before Entity::Update runs; the draw calls then read the timer and the fuel. The
// constructor looks up its meshes and materials by name through the global resource manager, so
// the manager and those entries must exist first. The exhaust is shared: the manager's emitter
// list owns it, while slot 0 of attached is how the robot finds it again to switch it or remove
// it.
constexpr Float3 kWheelPositions[4] = {{-0.44f, -0.22f, -0.261f},
                                       {-0.44f, -0.22f, 0.27f},
                                       {0.44f, -0.22f, -0.261f},
                                       {0.44f, -0.22f, 0.27f}};

bool Held(KeyId a, KeyId b) { return inputState->IsKeyHeld(a) || inputState->IsKeyHeld(b); }

}  // namespace

Player::Player(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material)
    : GameEntity(position, rotation, scale, mesh, material) {
  AddFuel(200);
  maxFuel = 200;
  damping = 0.9f;
  followsTerrain = true;

  // The order of the positions matters: SteerFrontWheels picks the front pair by index, 1 and 3,
  // the two with z = 0.27.
  for (const Float3& wheelPosition : kWheelPositions) {
    wheels.push_back(new Entity(wheelPosition, {0, 0, 0}, {1, 1, 1}, resources->meshes["wheel"],
                                resources->materials["wheelMat"]));
  }
  for (Entity* wheel : wheels) {
    wheel->parent = this;
    wheel->swayStiffness = 1.0f;
    children.push_back(wheel);
  }

  auto* exhaust = new ParticleEmitter(resources->meshes["plane"], resources->materials["smokeMat"],
                                      {0, 0.42f, 0}, EmitterPreset::Exhaust);
  // The robot starts with more than 50 fuel, so the exhaust begins switched off; BurnFuel turns it
  // on.
  exhaust->emitting = false;
  exhaust->parent = this;
  exhaust->swayStiffness = 1.0f;
  resources->emitters.push_back(exhaust);
  attached.push_back(exhaust);

  font = new BitmapFont("Fonts\\consolas.fnt");
  LoadTexture(&plain, nullptr, "Textures\\plain.png");
  hurtTimer = 0;
  if (resources->camera != nullptr) resources->camera->LookAt(this);
}

Player::~Player() {
  children.clear();
  for (Entity* wheel : wheels) delete wheel;
  wheels.clear();
  delete font;
  font = nullptr;
  SafeRelease(plain);
  // The emitter list owns the exhaust, but it follows this robot: take it
  // out and delete it so that no emitter is left with a dangling parent.
  ParticleEmitter* exhaust = Exhaust();
  auto& emitters = resources->emitters;
  // The manager deletes its player before it walks the emitter list, so taking the exhaust out
  // here keeps it from being deleted twice. One that is no longer listed is left alone.
  const auto found = std::find(emitters.begin(), emitters.end(), exhaust);
  if (found != emitters.end()) {
    emitters.erase(found);
    delete exhaust;
  }
  attached.clear();
}

ParticleEmitter* Player::Exhaust() const { return static_cast<ParticleEmitter*>(attached[0]); }

void Player::Update(float dt) {
  // The last step can end a little below zero, so users of the timer compare with > 0 or <= 0, not
  // with equality.
  if (hurtTimer > 0) hurtTimer -= dt;
  BurnFuel(dt);
  Drive(dt);
  Entity::Update(dt);
}

void Player::BurnFuel(float dt) {
  // Five units a second: a start of 200 lasts 40 seconds without refuelling, the last 10 of them
  // with smoke.
  fuel = fuel - 5 * dt;
  if (fuel < 0) {
    fuel = 0;
  } else if (fuel > 0) {
    // Decided anew while fuel remains, so a refill above 50 stops the smoke.
    Exhaust()->emitting = fuel <= 50;
  }
}

void Player::Drive(float dt) {
  const bool forward = Held(Key::W, Key::Up);
  const bool reverse = Held(Key::S, Key::Down);
  const bool left = Held(Key::A, Key::Left);
  const bool right = Held(Key::D, Key::Right);

  // With neither drive key held the robot turns on the spot, at 95 instead of the 45 used while
  // moving.
  if (!forward && !reverse) {
    if (left) Rotate(0, -95, 0);
    if (right) Rotate(0, 95, 0);
    SteerFrontWheels(15, dt);
  }
  if (forward) {
    MoveLocal(0, 0, 5);
    if (left) Rotate(0, -45, 0);
    if (right) Rotate(0, 45, 0);
    SteerFrontWheels(15, dt);
  }
  // Not an else: with both directions held both blocks run, and the wheel angle set here, the
  // later one, stands.
  if (reverse) {
    // Steering is mirrored while reversing.
    MoveLocal(0, 0, -5);
    if (left) Rotate(0, 45, 0);
    if (right) Rotate(0, -45, 0);
    SteerFrontWheels(-15, dt);
  }
  // Roll follows localMove.z, so its sign reverses with the direction of travel.
  for (Entity* wheel : wheels) wheel->Rotate(localMove.z * 150, 0, 0);
}

void Player::SteerFrontWheels(float k, float dt) {
  for (int index : {3, 1}) {
    Entity* wheel = wheels[index];
    // Only y is replaced; x keeps the roll built up by Drive.
    wheel->SetRotation(wheel->rotation.x, k * angularVelocity.y * dt, wheel->rotation.z);
  }
}

void Player::Draw() {
  // Blinks while hurt: hidden whenever floor(hurtTimer * 9) is even.
  if (hurtTimer > 0 && static_cast<long>(std::floor(hurtTimer * 9)) % 2 == 0) return;
  Entity::Draw();
}

std::string FuelText(float fuel) {
  std::ostringstream text;
  // Keeps the decimal point a dot whatever the global locale is.
  text.imbue(std::locale::classic());
  text << "Fuel: " << fuel;
  return text.str();
}

// The divisor is the starting fuel, not maxFuel.
Float4 FuelColor(float fuel) {
  // At 50 fuel t is 0.25, giving red 0.75 and green about 0.125; at 200 red is 0 and green
  // 128/255.
  const float t = fuel / 200;
  return {1 - t, t * 128 / 255, 0, 1};
}

void Player::DrawOverlay() {
  font->DrawString(FuelText(fuel), 10, 10, FuelColor(fuel));
  DrawFuelBar();
}

void Player::DrawFuelBar() const {
  // The amount at a glance, below the read-out, in its colour on a dark frame.
  if (!plain || !(maxFuel > 0)) return;
  constexpr int32_t kLeft = 10, kTop = 46, kWidth = 200, kHeight = 12, kFrame = 2;
  const float share = std::clamp(fuel / maxFuel, 0.0f, 1.0f);
  const SpriteRect frame{kLeft - kFrame, kTop - kFrame, kLeft + kWidth + kFrame,
                         kTop + kHeight + kFrame};
  resources->spriteBatch->DrawStretched(plain, frame, {0.05f, 0.04f, 0.03f, 0.85f});
  // 50 of 200 fuel gives a share of 0.25, 50 pixels, so right is 60. A share that rounds to 0
  // pixels leaves just the frame.
  const SpriteRect filled{kLeft, kTop, kLeft + static_cast<int32_t>(std::lround(share * kWidth)),
                          kTop + kHeight};
  if (filled.right > filled.left)
    resources->spriteBatch->DrawStretched(plain, filled, FuelColor(fuel));
}
