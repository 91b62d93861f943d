// The light entity: an Entity whose record follows its world position, so
// the copy into the frame constants always carries where the light stands.
#include "scene/Light.h"

Light::Light(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material)
    : Entity(position, rotation, scale, mesh, material) {}

void Light::Update(float dt) {
  Entity::Update(dt);
  record.lightPosition = WorldPosition();
}
