// Checks the generated content tree: every file the game reads exists, the
// models are in the reader's PLY subset with consistent winding, the mesh
// radii give the intended size-class progression, and the font, heightmap,
// sky and menu background have the shapes the game expects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0) return {0, 0};
  return {BigEndian32(bytes, 16), BigEndian32(bytes, 20)};
}

struct PlyVertex {
  float p[3], n[3], s, t;
};
struct Ply {
  std::vector<PlyVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<std::string> problems;
  float Radius() const {
    float r = 0;
    for (const PlyVertex& v : vertices) r = std::max(r, std::sqrt(v.p[0] * v.p[0] + v.p[1] * v.p[1] + v.p[2] * v.p[2]));
    return r;
  }
};

// A minimal reader of the subset the game reads: header up to "end_header",
// vertex lines of 8 numbers (second character not a space), face lines
// "3 a b c" or "4 a b c d" with single spaces and in-range indices.
Ply ReadPly(const std::string& path) {
  Ply ply;
  std::vector<std::string> lines = Lines(ReadText(path));
  size_t i = 0;
  while (i < lines.size() && lines[i] != "end_header") ++i;
  if (i == lines.size()) ply.problems.push_back("no end_header line");
  for (++i; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line.back() == ' ' || line.find("  ") != std::string::npos) {
      ply.problems.push_back("bad spacing: '" + line + "'");
      continue;
    }
    std::stringstream s(line);
    if (line.size() > 1 && line[1] != ' ') {
      PlyVertex v;
      s >> v.p[0] >> v.p[1] >> v.p[2] >> v.n[0] >> v.n[1] >> v.n[2] >> v.s >> v.t;
      std::string extra;
      if (s.fail() || (s >> extra)) ply.problems.push_back("vertex line without 8 numbers: " + line);
      float len = std::sqrt(v.n[0] * v.n[0] + v.n[1] * v.n[1] + v.n[2] * v.n[2]);
      if (std::fabs(len - 1) > 1e-3f) ply.problems.push_back("normal not unit: " + line);
      ply.vertices.push_back(v);
    } else if (line[0] == '3' || line[0] == '4') {
      int count = line[0] - '0';
      uint32_t id[4] = {};
      char head;
      s >> head;
      for (int k = 0; k < count; ++k) s >> id[k];
      std::string extra;
      if (s.fail() || (s >> extra)) ply.problems.push_back("face line with wrong count: " + line);
      for (int k = 0; k < count; ++k)
        if (id[k] >= ply.vertices.size()) ply.problems.push_back("index out of range: " + line);
      if (count == 3) ply.indices.insert(ply.indices.end(), {id[0], id[1], id[2]});
      else ply.indices.insert(ply.indices.end(), {id[1], id[3], id[0], id[3], id[1], id[2]});
    } else {
      ply.problems.push_back("line the game would ignore: " + line);
    }
  }
  return ply;
}

// Triangles whose winding disagrees with their vertex normals: the
// geometric normal cross(b - a, c - a) of a clockwise-from-outside triangle
// points outward in left-handed coordinates.
int MisorientedTriangles(const Ply& ply) {
  int wrong = 0;
  for (size_t i = 0; i + 2 < ply.indices.size(); i += 3) {
    const PlyVertex &a = ply.vertices[ply.indices[i]], &b = ply.vertices[ply.indices[i + 1]],
                    &c = ply.vertices[ply.indices[i + 2]];
    float e1[3], e2[3], n[3];
    for (int k = 0; k < 3; ++k) e1[k] = b.p[k] - a.p[k], e2[k] = c.p[k] - a.p[k];
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
    float d = 0;
    for (int k = 0; k < 3; ++k) d += n[k] * (a.n[k] + b.n[k] + c.n[k]);
    if (d <= 0) ++wrong;
  }
  return wrong;
}

// Triangles whose texture coordinates have no area: the tangent frame the
// game derives from them would divide by zero.
int UvDegenerateTriangles(const Ply& ply) {
  int count = 0;
  for (size_t i = 0; i + 2 < ply.indices.size(); i += 3) {
    const PlyVertex &a = ply.vertices[ply.indices[i]], &b = ply.vertices[ply.indices[i + 1]],
                    &c = ply.vertices[ply.indices[i + 2]];
    float area = (b.s - a.s) * (c.t - a.t) - (c.s - a.s) * (b.t - a.t);
    if (std::fabs(area) < 1e-9f) ++count;
  }
  return count;
}

const char* const kModels[] = {"claw",         "saw",       "snakeHead", "snakeBody", "snakeTail",
                               "fuel",         "beelineEnemy", "spinEnemy", "cogmire",   "wheel",
                               "plane",        "cube",      "skybox"};

}  // namespace

TEST(Content, EveryFileTheGameReadsExists) {
  const char* const paths[] = {
      "Models/claw.ply", "Models/saw.ply", "Models/snakeHead.ply", "Models/snakeBody.ply", "Models/snakeTail.ply",
      "Models/fuel.ply", "Models/beelineEnemy.ply", "Models/spinEnemy.ply", "Models/cogmire.ply", "Models/wheel.ply",
      "Models/plane.ply", "Models/cube.ply", "Models/skybox.ply", "Textures/clawAndSaw.png", "Textures/cogmire.png",
      "Textures/wheel.png", "Textures/rock.png", "Textures/rockNormal.png", "Textures/redrock.jpg",
      "Textures/smoke.png", "Textures/beelineEnemy.png", "Textures/spinEnemy.png", "Textures/snakeHead.png",
      "Textures/snakeHeadLightmap.png", "Textures/snakeBody.png", "Textures/snakeBodyLightmap.png",
      "Textures/snakeTail.png", "Textures/snakeTailLightmap.png", "Textures/fuel.png", "Textures/fuelLightmap.png",
      "Textures/cogmire-menu-bg.png", "Terrains/Wasteland/heightmap.png", "Terrains/Wasteland/baseTexture.png",
      "Terrains/Wasteland/detailmap.png", "Terrains/Wasteland/Skybox/Skybox.dds",
      "Terrains/Wasteland/Layer1/splatmap.png", "Terrains/Wasteland/Layer1/texture.png",
      "Terrains/Wasteland/Layer2/splatmap.png", "Terrains/Wasteland/Layer2/texture.png", "Fonts/consolas.fnt",
      "Fonts/consolas_0.png", "VertexShader.cso", "VertexShader_Skybox.cso", "PixelShader.cso",
      "PixelShader_Terrain.cso", "PixelShader_Skybox.cso"};
  for (const char* path : paths) {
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

TEST(Content, ModelsAreInTheReadersSubsetWithFrontFacesOutside) {
  for (const char* name : kModels) {
    SCOPED_TRACE(name);
    Ply ply = ReadPly(kGame + "Models/" + name + ".ply");
    for (const std::string& problem : ply.problems) ADD_FAILURE() << problem;
    ASSERT_FALSE(ply.indices.empty());
    EXPECT_EQ(MisorientedTriangles(ply), 0);
    EXPECT_EQ(UvDegenerateTriangles(ply), 0);
  }
}

TEST(Content, PlaneFacesMinusZAndSkyFacesInward) {
  Ply plane = ReadPly(kGame + "Models/plane.ply");
  ASSERT_EQ(plane.vertices.size(), 4u);
  for (const PlyVertex& v : plane.vertices) {
    EXPECT_FLOAT_EQ(v.n[2], -1.0f);
    EXPECT_FLOAT_EQ(v.p[2], 0.0f);
    EXPECT_FLOAT_EQ(std::fabs(v.p[0]), 0.5f);
  }
  Ply sky = ReadPly(kGame + "Models/skybox.ply");
  for (const PlyVertex& v : sky.vertices)
    EXPECT_LT(v.n[0] * v.p[0] + v.n[1] * v.p[1] + v.n[2] * v.p[2], 0.0f);
}

TEST(Content, MeshRadiiGiveTheSizeClassProgression) {
  const float robot = ReadPly(kGame + "Models/cogmire.ply").Radius();
  const float spin = ReadPly(kGame + "Models/spinEnemy.ply").Radius();
  const float beeline = ReadPly(kGame + "Models/beelineEnemy.ply").Radius();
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

TEST(Content, WheelsReachTheGroundUnderTheRobot) {
  // The robot rests one radius above the ground; its wheels hang at y = -0.22.
  const float robot = ReadPly(kGame + "Models/cogmire.ply").Radius();
  float wheel = 0;
  for (const PlyVertex& v : ReadPly(kGame + "Models/wheel.ply").vertices)
    wheel = std::max(wheel, std::sqrt(v.p[1] * v.p[1] + v.p[2] * v.p[2]));
  EXPECT_NEAR(0.22f + wheel, robot, 0.03f);
}

TEST(Content, SnakePartsOverlapAtTheirSpacing) {
  // A segment sits 1.5 radii of its predecessor behind it, along z.
  struct Extent {
    float radius, front, back;
  };
  auto extent = [](const char* name) {
    Ply ply = ReadPly(kGame + "Models/" + name + ".ply");
    Extent e{ply.Radius(), -1e9f, 1e9f};
    for (const PlyVertex& v : ply.vertices) e.front = std::max(e.front, v.p[2]), e.back = std::min(e.back, v.p[2]);
    return e;
  };
  const Extent head = extent("snakeHead"), body = extent("snakeBody"), tail = extent("snakeTail");
  const std::pair<Extent, Extent> links[] = {{head, body}, {body, body}, {body, tail}};
  for (const auto& [ahead, behind] : links) EXPECT_LE(1.5f * ahead.radius, -ahead.back + behind.front);
}

TEST(Content, FontDescribesPrintableAscii) {
  std::vector<std::string> lines = Lines(ReadText(kGame + "Fonts/consolas.fnt"));
  int chars = 0, nextId = 32;
  bool page = false;
  for (const std::string& line : lines) {
    if (line.rfind("page ", 0) == 0) page = line.find("file=\"consolas_0.png\"") != std::string::npos;
    if (line.rfind("char ", 0) != 0) continue;
    ++chars;
    int id, x, y, w, h;
    ASSERT_EQ(std::sscanf(line.c_str(), "char id=%d x=%d y=%d width=%d height=%d", &id, &x, &y, &w, &h), 5) << line;
    EXPECT_EQ(id, nextId++);
    EXPECT_LE(x + w, 512);
    EXPECT_LE(y + h, 512);
  }
  EXPECT_TRUE(page);
  EXPECT_EQ(chars, 95);
  EXPECT_EQ(PngSize(kGame + "Fonts/consolas_0.png"), std::make_pair(512u, 512u));
}

TEST(Content, ImagesHaveTheSizesTheGameNeeds) {
  auto [w, h] = PngSize(kGame + "Terrains/Wasteland/heightmap.png");
  EXPECT_EQ(w, h);
  EXPECT_GE(w, 64u);
  auto [mw, mh] = PngSize(kGame + "Textures/cogmire-menu-bg.png");
  EXPECT_GE(mw, 1920u);
  EXPECT_GE(mh, 1080u);
}

TEST(Content, TreeStaysSmall) {
  uintmax_t bytes = 0;
  for (const char* dir : {"Models", "Textures", "Terrains", "Fonts"})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kGame + dir))
      if (entry.is_regular_file()) bytes += entry.file_size();
  EXPECT_GT(bytes, 0u);
  EXPECT_LT(bytes, 40u << 20);
}

TEST(Content, SkyIsABlockCompressedCubeMap) {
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
