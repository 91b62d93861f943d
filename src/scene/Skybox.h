// The sky: a plain entity with the sky material (two sky shaders and the
// folder's DDS texture) and the "skybox" mesh; the terrain keeps it centred
// on the camera and draws it first.
#pragma once

#include <string>

#include "scene/Entity.h"

class Skybox : public Entity {
 public:
  // folder ends in a backslash, e.g. "Terrains\Wasteland\Skybox\".
  explicit Skybox(const std::string& folder);
  // The image a sky of that folder loads.
  static std::string TextureFile(const std::string& folder) { return folder + "Skybox.dds"; }
};
