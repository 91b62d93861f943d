// The thirteen models of the asset table, built from primitives.
#pragma once

#include <string>

#include "MeshBuilder.h"

struct ModelInfo {
  std::string name;  // file stem under Models/
  MeshBuilder mesh;
};

// All models, in asset-table order.
std::vector<ModelInfo> BuildModels();
