// Content lookup at start-up. The executable's folder comes from SDL, which
// resolves /proc/self/exe, so a symbolic link to the binary still finds the
// data beside the real one.
#include "platform/ContentFolder.h"

#include <SDL.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Any shader file marks a content folder: the game cannot start without
// them, and folder names such as "Models" are too common elsewhere. One is
// enough, so a single missing file is reported from where it belongs.
constexpr const char* kContentMarkers[] = {
    "VertexShader.cso",        "VertexShader_Skybox.cso", "PixelShader.cso",
    "PixelShader_Terrain.cso", "PixelShader_Skybox.cso",
};

}  // namespace

bool HasContent(const std::string& folder) {
  std::error_code error;
  for (const char* marker : kContentMarkers)
    if (fs::exists(fs::path(folder) / marker, error)) return true;
  return false;
}

std::vector<std::string> ContentFolderCandidates(const std::string& executableFolder,
                                                 const std::string& dataFromExecutable) {
  std::vector<std::string> candidates = {"."};
  if (executableFolder.empty()) return candidates;
  candidates.push_back(executableFolder);
  candidates.push_back(
      (fs::path(executableFolder) / dataFromExecutable).lexically_normal().string());
  return candidates;
}

std::string ChooseContentFolder(const std::vector<std::string>& candidates) {
  for (const std::string& folder : candidates)
    if (HasContent(folder)) return folder;
  return {};
}

void EnterContentFolder(const std::string& dataFromExecutable) {
  if (HasContent(".")) return;
  std::string executableFolder;
  if (char* base = SDL_GetBasePath()) {
    executableFolder = base;
    SDL_free(base);
  }
  const std::string folder =
      ChooseContentFolder(ContentFolderCandidates(executableFolder, dataFromExecutable));
  std::error_code error;
  if (!folder.empty()) fs::current_path(folder, error);
}

std::string WorkingFolder() {
  std::error_code error;
  const fs::path folder = fs::current_path(error);
  return error ? std::string(".") : folder.string();
}
