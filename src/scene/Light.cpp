// The light entity: an Entity whose record follows its world position, so
// the copy into the frame constants always carries where the light stands.
#include "scene/Light.h"

#include <algorithm>
#include <vector>

#include "gameplay/ResourceManager.h"
#include "scene/Camera.h"

Light::Light(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material)
    : Entity(position, rotation, scale, mesh, material) {}

void Light::Update(float dt) {
  Entity::Update(dt);
  record.lightPosition = WorldPosition();
}

void CopyLightsIntoFrameConstants(float dt) {
  FrameConstants& frame = resources->frameConstants;
  const std::vector<Light*>& lights = resources->lights;
  for (size_t i = 0; i < lights.size(); ++i) {
    lights[i]->Update(dt);
    // The block has room for seven records; further lights are not shown.
    if (i < static_cast<size_t>(kMaxLightRecords)) frame.lightRecords[i] = lights[i]->record;
  }
  frame.lightCount =
      static_cast<int32_t>(std::min(lights.size(), static_cast<size_t>(kMaxLightRecords)));
}

void CopyCameraIntoObjectConstants() {
  resources->objectConstants.view = resources->camera->view;
  resources->objectConstants.projection = resources->camera->projection;
}
