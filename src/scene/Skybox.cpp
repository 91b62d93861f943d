// The sky entity: registers the sky material of its folder (the two sky
// shaders and folder + "Skybox.dds"), takes the shared "skybox" mesh and is
// drawn unlit. The mesh is assigned after the entity is built, so its radius
// stays 0 and it never takes part in culling or collisions.
#include "scene/Skybox.h"

#include "gameplay/ResourceManager.h"

Skybox::Skybox(const std::string& folder)
    : Entity(Float3{0, 0, 0}, Float3{0, 0, 0}, Float3{1, 1, 1}, nullptr, nullptr) {
  const std::string materialName = folder + "Skybox";
  resources->AddMaterial(resources->samplerState, resources->skyboxVertexShader,
                         resources->skyboxPixelShader, materialName, TextureFile(folder), "", "");
  mesh = resources->meshes["skybox"];
  material = resources->materials[materialName];
  lit = false;
}
