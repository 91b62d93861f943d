// A resource manager on the recording device, installed as the process-wide
// `resources` for the duration of a test, plus scratch model files.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ScratchFolder.h"
#include "gameplay/ResourceManager.h"
#include "platform/RecordingGpu.h"

class ResourceFixture : public ::testing::Test {
 protected:
  ResourceFixture() {
    uint32_t level = 0;
    gpu.CreateDevice(&device, &context, &level);
    manager = new ResourceManager(device, context, nullptr);
    resources = manager;
  }

  ~ResourceFixture() override {
    // Whatever a test lent the manager is not its to delete.
    manager->camera = nullptr;
    manager->defaultCamera = nullptr;
    manager->terrain = nullptr;
    SafeRelease(manager->objectConstantBuffer);
    SafeRelease(manager->frameConstantBuffer);
    delete manager;
    resources = nullptr;
    SafeRelease(context);
    SafeRelease(device);
  }

  // The two constant buffers the entity draw uploads into.
  void CreateConstantBuffers() {
    device->CreateBuffer({192, Usage::Default, BindFlag::ConstantBuffer, 0, 0, 0}, nullptr,
                         &manager->objectConstantBuffer);
    device->CreateBuffer({480, Usage::Default, BindFlag::ConstantBuffer, 0, 0, 0}, nullptr,
                         &manager->frameConstantBuffer);
  }

  // Writes text to a file in the test's scratch folder; returns its path.
  std::string WriteFile(const std::string& name, const std::string& text) const {
    const std::string path = (scratch / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  const ScratchFolder scratch{"cogmire-models"};
  RecordingGpu gpu;
  GpuDevice* device = nullptr;
  GpuContext* context = nullptr;
  ResourceManager* manager = nullptr;
};
