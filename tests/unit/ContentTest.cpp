// Checks the generated content tree: every file the game reads exists; the
// models, read by the game's PLY reader, hold every line the header counts,
// wind their front faces outward in agreement with their normals and give
// the intended size-class progression; the font, read by the game's font
// parser, covers printable ASCII on its page; the heightmap, sky and menu
// background have the shapes the game expects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ResourceFixture.h"
#include "app/BitmapFont.h"
#include "assets/Mesh.h"
#include "scene/FrameRenderer.h"

namespace {

const std::string kGame = std::string(COGMIRE_GAME_DIR) + "/";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}
uint32_t LittleEndian32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
         uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// Width and height from a PNG's IHDR chunk; zero when it is not a PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
  std::string bytes = ReadText(path);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  return {BigEndian32(bytes, 16), BigEndian32(bytes, 20)};
}

// Vertex and face counts from the header the generator writes; the game's
// reader never looks at them, so they catch body lines it would misread.
std::pair<size_t, size_t> HeaderCounts(const std::string& path) {
  size_t vertices = 0, faces = 0;
  for (const std::string& line : Lines(ReadText(path))) {
    if (line == "end_header") break;
    std::sscanf(line.c_str(), "element vertex %zu", &vertices);
    std::sscanf(line.c_str(), "element face %zu", &faces);
  }
  return {vertices, faces};
}

const Vertex& Corner(const Mesh& mesh, size_t triangle, int k) {
  return mesh.vertices[mesh.indices[3 * triangle + k]];
}

// cross(b - a, c - a) of a triangle: outward for a front face (clockwise
// seen from outside, left-handed).
Float3 FaceNormal(const Mesh& mesh, size_t t) {
  const Float3 a = Corner(mesh, t, 0).position;
  return Cross(Corner(mesh, t, 1).position - a, Corner(mesh, t, 2).position - a);
}

// Triangles whose winding disagrees with their vertex normals.
int MisorientedTriangles(const Mesh& mesh) {
  int wrong = 0;
  for (size_t t = 0; t < mesh.indices.size() / 3; ++t) {
    const Float3 normals =
        Corner(mesh, t, 0).normal + Corner(mesh, t, 1).normal + Corner(mesh, t, 2).normal;
    wrong += Dot(FaceNormal(mesh, t), normals) <= 0;
  }
  return wrong;
}

// Six times the volume the triangles enclose, signed by their winding:
// positive when the front faces look outward, negative for a mesh seen from
// inside. Consistent winding with normals that all point inward passes the
// check above and fails this one.
float SignedVolume(const Mesh& mesh) {
  double volume = 0;
  for (size_t t = 0; t < mesh.indices.size() / 3; ++t)
    volume += Dot(Corner(mesh, t, 0).position, FaceNormal(mesh, t));
  return float(volume);
}

// Triangles whose texture coordinates have no area: the tangent frame the
// game derives from them would divide by zero.
int UvDegenerateTriangles(const Mesh& mesh) {
  int count = 0;
  for (size_t t = 0; t < mesh.indices.size() / 3; ++t) {
    const Float2 a = Corner(mesh, t, 0).uv, b = Corner(mesh, t, 1).uv, c = Corner(mesh, t, 2).uv;
    count += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) < 1e-9f;
  }
  return count;
}

const char* const kModels[] = {"claw",  "saw",          "snakeHead", "snakeBody", "snakeTail",
                               "fuel",  "beelineEnemy", "spinEnemy", "cogmire",   "wheel",
                               "plane", "cube",         "skybox"};

// The models and the font read by the game's own readers, on the recording
// device, from inside the content tree as the game runs.
class Content : public ResourceFixture {
 protected:
  void SetUp() override {
    previousDir = std::filesystem::current_path();
    std::filesystem::current_path(COGMIRE_GAME_DIR);
  }
  void TearDown() override { std::filesystem::current_path(previousDir); }

  static std::unique_ptr<Mesh> Model(const std::string& name) {
    return std::make_unique<Mesh>(false, Float3{1, 1, 1}, "Models\\" + name + ".ply");
  }

  std::filesystem::path previousDir;
};

}  // namespace

TEST_F(Content, EveryFileTheGameReadsExists) {
  const char* const paths[] = {"Models/claw.ply",
                               "Models/saw.ply",
                               "Models/snakeHead.ply",
                               "Models/snakeBody.ply",
                               "Models/snakeTail.ply",
                               "Models/fuel.ply",
                               "Models/beelineEnemy.ply",
                               "Models/spinEnemy.ply",
                               "Models/cogmire.ply",
                               "Models/wheel.ply",
                               "Models/plane.ply",
                               "Models/cube.ply",
                               "Models/skybox.ply",
                               "Textures/clawAndSaw.png",
                               "Textures/cogmire.png",
                               "Textures/wheel.png",
                               "Textures/rock.png",
                               "Textures/rockNormal.png",
                               "Textures/redrock.jpg",
                               "Textures/smoke.png",
                               "Textures/beelineEnemy.png",
                               "Textures/spinEnemy.png",
                               "Textures/snakeHead.png",
                               "Textures/snakeHeadLightmap.png",
                               "Textures/snakeBody.png",
                               "Textures/snakeBodyLightmap.png",
                               "Textures/snakeTail.png",
                               "Textures/snakeTailLightmap.png",
                               "Textures/fuel.png",
                               "Textures/fuelLightmap.png",
                               "Textures/cogmire-menu-bg.png",
                               "Terrains/Wasteland/heightmap.png",
                               "Terrains/Wasteland/baseTexture.png",
                               "Terrains/Wasteland/detailmap.png",
                               "Terrains/Wasteland/Skybox/Skybox.dds",
                               "Terrains/Wasteland/Layer1/splatmap.png",
                               "Terrains/Wasteland/Layer1/texture.png",
                               "Terrains/Wasteland/Layer2/splatmap.png",
                               "Terrains/Wasteland/Layer2/texture.png",
                               "Fonts/consolas.fnt",
                               "Fonts/consolas_0.png"};
  std::vector<const char*> all(std::begin(paths), std::end(paths));
  all.insert(all.end(), std::begin(kShaderFiles), std::end(kShaderFiles));
  for (const char* path : all) {
    std::string bytes = ReadText(kGame + path);
    EXPECT_FALSE(bytes.empty()) << path;
    std::string name(path);
    if (name.ends_with(".png")) {
      EXPECT_NE(PngSize(kGame + path).first, 0u) << path << " is not a PNG";
    }
    if (name.ends_with(".jpg")) {
      EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xD8")) << path << " is not a JPEG";
    }
    if (name.ends_with(".cso")) {
      EXPECT_EQ(bytes.rfind("#version 330 core\n", 0), 0u) << path;
    }
  }
}

TEST_F(Content, ModelsReadWhollyWithFrontFacesOutside) {
  for (const char* name : kModels) {
    SCOPED_TRACE(name);
    const std::unique_ptr<Mesh> mesh = Model(name);
    const auto [vertices, faces] = HeaderCounts(kGame + "Models/" + name + ".ply");
    ASSERT_GT(faces, 0u);
    EXPECT_EQ(mesh->vertices.size(), vertices);
    EXPECT_EQ(mesh->indices.size(), 3 * faces);  // the generator writes triangles only
    for (const Vertex& v : mesh->vertices) {
      if (std::fabs(Length(v.normal) - 1) > 1e-3f) {
        ADD_FAILURE() << "normal not unit at " << v.position.x << ", " << v.position.y << ", "
                      << v.position.z;
        break;
      }
    }
    EXPECT_EQ(MisorientedTriangles(*mesh), 0);
    EXPECT_EQ(UvDegenerateTriangles(*mesh), 0);
    // The plane is open; the sky is the one model seen from inside.
    const std::string model = name;
    if (model == "skybox") {
      EXPECT_LT(SignedVolume(*mesh), 0);
    } else if (model != "plane") {
      EXPECT_GT(SignedVolume(*mesh), 0);
    }
  }
}

TEST_F(Content, PlaneFacesMinusZAndSkyFacesInward) {
  const std::unique_ptr<Mesh> plane = Model("plane");
  ASSERT_EQ(plane->vertices.size(), 4u);
  for (const Vertex& v : plane->vertices) {
    EXPECT_FLOAT_EQ(v.normal.z, -1.0f);
    EXPECT_FLOAT_EQ(v.position.z, 0.0f);
    EXPECT_FLOAT_EQ(std::fabs(v.position.x), 0.5f);
  }
  const std::unique_ptr<Mesh> sky = Model("skybox");
  for (const Vertex& v : sky->vertices) EXPECT_LT(Dot(v.normal, v.position), 0.0f);
}

TEST_F(Content, MeshRadiiGiveTheSizeClassProgression) {
  const float robot = Model("cogmire")->radius, spin = Model("spinEnemy")->radius;
  const float beeline = Model("beelineEnemy")->radius;
  const float start = 1.1f, growth = 0.2f;
  // Every class-0 spin enemy (scale up to 0.7) is edible at the start, no class-1 one (from 2.2).
  EXPECT_GE(start * robot, 0.7f * spin);
  EXPECT_LT(start * robot, 2.2f * spin);
  // A beeline enemy (scale 1 to 1.5) takes a few kills first.
  EXPECT_LT(start * robot, 1.0f * beeline);
  int kills = 0;
  while ((start + growth * kills) * robot < 1.5f * beeline) ++kills;
  EXPECT_GE(kills, 2);
  EXPECT_LE(kills, 8);
}

TEST_F(Content, GroundModelsRestOnTheirLowestPointRightBelowTheOrigin) {
  // A ground entity's origin rests one radius above the ground under it. The
  // radius is the collision radius the size classes and the game's recorded
  // state are balanced with, to the float.
  struct Case {
    const char* name;
    float radius;
    float standingPitch;  // radians about x
  };
  const Case cases[] = {
      {"cogmire", 0.464440078f, 0},
      {"spinEnemy", 0.720000029f, 0},
      {"beelineEnemy", 0.742226362f, 0},
      {"snakeHead", 0.582494617f, 0},
      {"snakeBody", 0.544059038f, 0},
      {"snakeTail", 0.628012717f, 0},
      {"fuel", 0.326955676f, 20 * 0.0174532924f},  // a pellet stands tilted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Mesh> mesh = Model(c.name);
    EXPECT_EQ(mesh->radius, c.radius);
    const Float4x4 pose = MatrixRotationX(c.standingPitch);
    Float3 lowest{0, 1e9f, 0};
    for (const Vertex& v : mesh->vertices) {
      const Float3 p = Vector3TransformCoord(v.position, pose);
      if (p.y < lowest.y) lowest = p;
    }
    EXPECT_NEAR(lowest.y, -c.radius, 1e-5f * c.radius);
    EXPECT_LT(std::hypot(lowest.x, lowest.z), 1e-4f * c.radius);
  }
}

TEST_F(Content, WheelsReachTheGroundUnderTheRobot) {
  // The robot rests one radius above the ground; its wheels hang at y = -0.22
  // and touch flat ground where its skid does.
  const std::unique_ptr<Mesh> wheelMesh = Model("wheel");
  float wheel = 0;
  for (const Vertex& v : wheelMesh->vertices)
    wheel = std::max(wheel, std::sqrt(v.position.y * v.position.y + v.position.z * v.position.z));
  EXPECT_NEAR(0.22f + wheel, Model("cogmire")->radius, 1e-4f);
}

TEST_F(Content, SnakePartsOverlapAtTheirSpacing) {
  // A segment sits 1.5 radii of its predecessor behind it, along z.
  struct Extent {
    float radius, front, back;
  };
  auto extent = [](const char* name) {
    const std::unique_ptr<Mesh> mesh = Model(name);
    Extent e{mesh->radius, -1e9f, 1e9f};
    for (const Vertex& v : mesh->vertices)
      e.front = std::max(e.front, v.position.z), e.back = std::min(e.back, v.position.z);
    return e;
  };
  const Extent head = extent("snakeHead"), body = extent("snakeBody"), tail = extent("snakeTail");
  const std::pair<Extent, Extent> links[] = {{head, body}, {body, body}, {body, tail}};
  for (const auto& [ahead, behind] : links)
    EXPECT_LE(1.5f * ahead.radius, -ahead.back + behind.front);
}

TEST_F(Content, FontHasPrintableAsciiOnItsPage) {
  const BitmapFont font("Fonts\\consolas.fnt");
  EXPECT_NE(font.pageTexture, nullptr);
  EXPECT_EQ(font.glyphs.size(), 95u);
  const auto [pageWidth, pageHeight] = PngSize(kGame + "Fonts/consolas_0.png");
  for (int id = 32; id < 127; ++id) {
    SCOPED_TRACE(id);
    const auto found = font.glyphs.find(uint8_t(id));
    ASSERT_NE(found, font.glyphs.end());
    const Glyph& g = *found->second;
    EXPECT_GT(g.xadvance, 0);
    EXPECT_GE(g.x, 0);
    EXPECT_GE(g.y, 0);
    EXPECT_LE(uint32_t(g.x + g.width), pageWidth);
    EXPECT_LE(uint32_t(g.y + g.height), pageHeight);
  }
}

TEST_F(Content, ImagesHaveTheSizesTheGameNeeds) {
  auto [w, h] = PngSize(kGame + "Terrains/Wasteland/heightmap.png");
  EXPECT_EQ(w, h);
  EXPECT_GE(w, 64u);
  auto [mw, mh] = PngSize(kGame + "Textures/cogmire-menu-bg.png");
  EXPECT_GE(mw, 1920u);
  EXPECT_GE(mh, 1080u);
}

TEST_F(Content, TreeStaysSmall) {
  uintmax_t bytes = 0;
  for (const char* dir : {"Models", "Textures", "Terrains", "Fonts"})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kGame + dir))
      if (entry.is_regular_file()) bytes += entry.file_size();
  EXPECT_GT(bytes, 0u);
  EXPECT_LT(bytes, 40u << 20);
}

TEST_F(Content, SkyIsABlockCompressedCubeMap) {
  std::string dds = ReadText(kGame + "Terrains/Wasteland/Skybox/Skybox.dds");
  ASSERT_GE(dds.size(), 128u);
  EXPECT_EQ(dds.substr(0, 4), "DDS ");
  EXPECT_EQ(LittleEndian32(dds, 4), 124u);
  const uint32_t height = LittleEndian32(dds, 12), width = LittleEndian32(dds, 16);
  EXPECT_EQ(width, height);
  EXPECT_EQ(dds.substr(84, 4), "DXT1");
  EXPECT_EQ(LittleEndian32(dds, 112) & 0xFE00u, 0xFE00u);  // cube map, all six faces
  EXPECT_EQ(dds.size(), 128u + 6u * (width / 4) * (height / 4) * 8u);
}
