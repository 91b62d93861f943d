// cogmire_content: writes the game's whole content tree (models, textures,
// terrain, font, menu background, icons, sounds) and installs the shader sources under
// the names the game reads. Output is deterministic: every random choice
// comes from a fixed seed.
//
// Usage: cogmire_content <game dir> <TrueType font> <shader source>=<installed name>...
#include <cstdio>
#include <filesystem>
#include <string>

#include "Font.h"
#include "Icon.h"
#include "Image.h"
#include "Models.h"
#include "Sounds.h"
#include "Terrain.h"
#include "Textures.h"

namespace {

// Heightmap side: the ground is 2 (W - 1)^2 triangles drawn every frame.
const int kHeightmapSize = 256;
// About 36 px glyphs for the menu's 50 px line spacing.
const int kFontPixels = 36;

// Each argument is a source path and the name the game reads it by, joined by '='.
bool InstallShaders(char** installs, int count, const std::string& game) {
  for (int i = 0; i < count; ++i) {
    const std::string install = installs[i];
    const size_t split = install.rfind('=');
    if (split == std::string::npos) {
      std::fprintf(stderr, "not <source>=<name>: %s\n", install.c_str());
      return false;
    }
    std::error_code error;
    std::filesystem::copy_file(install.substr(0, split), game + install.substr(split + 1),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <game dir> <font.ttf> <shader source>=<installed name>...\n",
                 argv[0]);
    return 2;
  }
  std::string game = std::string(argv[1]) + "/", font = argv[2];
  for (const char* dir :
       {"Models/", "Textures/", "Fonts/", "Sounds/", "Terrains/Wasteland/", "Icons/"})
    EnsureDirectory(game + dir);

  bool ok = true;
  for (const ModelInfo& model : BuildModels()) {
    ok = model.mesh.WritePly(game + "Models/" + model.name + ".ply") && ok;
    std::printf("  %-13s %4zu triangles, radius %.4f\n", model.name.c_str(),
                model.mesh.TriangleCount(), model.mesh.Radius());
  }
  ok = WriteMaterialTextures(game + "Textures/") && ok;
  ok = WriteMenuBackground(game + "Textures/cogmire-menu-bg.png", font) && ok;
  ok = WritePlainTexture(game + "Textures/plain.png") && ok;
  ok = WriteArrowTexture(game + "Textures/aid-arrow.png") && ok;
  ok = WriteEdgeTexture(game + "Textures/aid-edge.png") && ok;
  ok = WriteBitmapFont(game + "Fonts/", font, kFontPixels) && ok;
  ok = WriteTerrain(game + "Terrains/Wasteland/", kHeightmapSize) && ok;
  ok = WriteIcons(game + "Icons/") && ok;
  ok = WriteSounds(game + "Sounds/") && ok;
  ok = InstallShaders(argv + 3, argc - 3, game) && ok;
  if (!ok) {
    std::fprintf(stderr, "cogmire_content: could not write the content tree under %s\n",
                 game.c_str());
    return 1;
  }
  return 0;
}
