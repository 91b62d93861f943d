/*
 * Checks how a Mesh builds triangles, tangents, radius and GPU buffers, and how it picks a file
 * reader. Most tests fill the vertex list by hand and call AddTriangle, which appends indices and
 * writes tangents into the vertices. CreateBuffers then measures the radius and uploads both
 * lists, and Draw binds the buffers and issues one indexed draw. The vertices must be there before
 * AddTriangle, which checks indices against them, and Draw needs the buffers. The recorded calls
 * are cleared before the step under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ResourceFixture.h"
#include "assets/Mesh.h"

namespace {

// The empty braces zero the remaining fields, so a vertex that receives no tangent keeps (0, 0,
// 0), which a later test relies on.
Vertex At(Float3 position, Float2 uv) {
  Vertex v{};
  v.position = position;
  v.uv = uv;
  return v;
}

}  // namespace

class MeshTest : public ResourceFixture {
 protected:
  // A mesh with nothing read: the extension selects no reader.
  MeshTest() : mesh(false, {1, 1, 1}, "nothing.none") {}
  Mesh mesh;
};

TEST_F(MeshTest, TangentFollowsVAndBinormalFollowsU) {
  // u grows by 1 along x and v by 1 along z, so the direction of v is (0, 0, 1) and that of u is
  // (1, 0, 0).
  mesh.vertices = {At({0, 0, 0}, {0, 0}), At({1, 0, 0}, {1, 0}), At({0, 0, 1}, {0, 1})};
  mesh.AddTriangle(0, 1, 2);
  EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2}));
  for (const Vertex& v : mesh.vertices) {
    EXPECT_EQ(v.tangent, (Float3{0, 0, 1}));
    EXPECT_EQ(v.binormal, (Float3{1, 0, 0}));
  }
}

TEST_F(MeshTest, SharedVertexKeepsTheLastTrianglesTangents) {
  mesh.vertices = {At({0, 0, 0}, {0, 0}), At({1, 0, 0}, {1, 0}), At({0, 0, 1}, {0, 1}),
                   At({0, 1, 0}, {1, 0})};
  mesh.AddTriangle(0, 1, 2);
  // Vertex 3 lies at y = 1 with u = 1, so the binormal of the shared vertex 0 becomes (0, 1, 0).
  // It is replaced, not averaged with the earlier (1, 0, 0).
  mesh.AddTriangle(0, 3, 2);  // u now runs along y
  EXPECT_EQ(mesh.vertices[0].binormal, (Float3{0, 1, 0}));
  EXPECT_EQ(mesh.vertices[1].binormal, (Float3{1, 0, 0}));  // not in the second triangle
}

TEST_F(MeshTest, ZeroAreaTextureCoordinatesKeepTheTangentsFinite) {
  mesh.vertices = {At({0, 0, 0}, {0, 0}), At({1, 0, 0}, {1, 0}), At({0, 0, 1}, {0, 1}),
                   At({1, 0, 1}, {0, 1})};
  mesh.AddTriangle(0, 1, 2);
  mesh.AddTriangle(2, 3, 2);  // all three share one uv
  // The uv edges from vertex 1 are both (-1, 1), so their determinant is -1 * 1 - 1 * -1 = 0, and
  // dividing by it would give infinities or NaN.
  mesh.AddTriangle(1, 3, 2);  // uv along one line
  for (const Vertex& v : mesh.vertices) {
    EXPECT_TRUE(std::isfinite(v.tangent.x) && std::isfinite(v.tangent.y) &&
                std::isfinite(v.tangent.z));
    EXPECT_TRUE(std::isfinite(v.binormal.x) && std::isfinite(v.binormal.y) &&
                std::isfinite(v.binormal.z));
  }
  EXPECT_EQ(mesh.vertices[2].tangent, (Float3{0, 0, 1}));  // from the first triangle
  EXPECT_EQ(mesh.vertices[3].tangent, (Float3{0, 0, 0}));  // never had one
  // Triangles without usable tangents are still added: three triangles, nine indices.
  EXPECT_EQ(mesh.indices.size(), 9u);
}

TEST_F(MeshTest, OutOfRangeIndexIsAFatalLoadErrorNamingFileLineAndIndex) {
  mesh.vertices = {At({0, 0, 0}, {0, 0}), At({1, 0, 0}, {1, 0}), At({0, 0, 1}, {0, 1})};
  mesh.sourceFile = "Models\\rock.ply";
  mesh.sourceLine = 12;
  // Index 3 is the first bad one for three vertices. EXPECT_EXIT runs the call in a child process,
  // so the mesh here stays unchanged for the next checks. The dot after Models in the pattern
  // matches either kind of slash.
  EXPECT_EXIT(mesh.AddTriangle(0, 1, 3), ::testing::ExitedWithCode(1),
              "Models.rock\\.ply, line 12: vertex index 3 is out of range \\(3 vertices\\)");
  // c is checked first, then b, then a.
  EXPECT_EXIT(mesh.AddTriangle(7, 5, 4), ::testing::ExitedWithCode(1), "vertex index 4 ");
  EXPECT_EXIT(mesh.AddTriangle(7, 5, 0), ::testing::ExitedWithCode(1), "vertex index 5 ");
  EXPECT_EXIT(mesh.AddTriangle(7, 0, 0), ::testing::ExitedWithCode(1), "vertex index 7 ");
}

TEST_F(MeshTest, RadiusIsTheFarthestVertexFromTheOrigin) {
  EXPECT_EQ(mesh.radius, 0);
  // Makes (s, s, s) exactly as far out as the unit vectors, though its largest coordinate is only
  // about 0.577. Together with the negative y this shows that a length is measured, not a
  // coordinate.
  const float s = 1 / std::sqrt(3.0f);
  mesh.vertices = {At({1, 0, 0}, {}), At({0, -1, 0}, {}), At({0, 0, 1}, {}), At({s, s, s}, {})};
  mesh.CreateBuffers();
  EXPECT_NEAR(mesh.radius, 1, 1e-6f);
  mesh.vertices.push_back(At({3, 4, 0}, {}));
  // The radius is worked out again on every call: (3, 4, 0) lies at distance 5.
  mesh.CreateBuffers();
  EXPECT_EQ(mesh.radius, 5);
}

TEST_F(MeshTest, BuffersAreImmutableCopiesOfBothLists) {
  mesh.vertices = {At({0, 0, 0}, {0, 0}), At({1, 0, 0}, {1, 0}), At({0, 0, 1}, {0, 1})};
  mesh.AddTriangle(0, 1, 2);
  mesh.AddTriangle(2, 1, 0);
  gpu.Clear();
  mesh.CreateBuffers();
  const auto creations = gpu.Find("CreateBuffer");
  ASSERT_EQ(creations.size(), 2u);
  // A Vertex takes 72 bytes, so three need 216. The six indices below take 4 bytes each, 24 in
  // all.
  EXPECT_EQ(creations[0]->values, (std::vector<int64_t>{3 * 72, 1, 1}));
  ASSERT_EQ(creations[0]->bytes.size(), 3 * sizeof(Vertex));
  EXPECT_EQ(std::memcmp(creations[0]->bytes.data(), mesh.vertices.data(), 3 * sizeof(Vertex)), 0);
  EXPECT_EQ(creations[1]->values, (std::vector<int64_t>{6 * 4, 1, 2}));
  ASSERT_EQ(creations[1]->bytes.size(), 24u);
  EXPECT_EQ(std::memcmp(creations[1]->bytes.data(), mesh.indices.data(), 24), 0);
  EXPECT_NE(mesh.vertexBuffer, nullptr);
  EXPECT_NE(mesh.indexBuffer, nullptr);

  gpu.Clear();
  mesh.Draw();
  // Exactly three calls: a draw sets both buffers and nothing else before it issues the six
  // indices.
  ASSERT_EQ(gpu.calls.size(), 3u);
  EXPECT_EQ(gpu.calls[0].name, "IASetVertexBuffers");
  EXPECT_EQ(gpu.calls[0].objects[0], mesh.vertexBuffer);
  EXPECT_EQ(gpu.calls[0].values, (std::vector<int64_t>{72, 0}));
  EXPECT_EQ(gpu.calls[1].name, "IASetIndexBuffer");
  EXPECT_EQ(gpu.calls[1].objects[0], mesh.indexBuffer);
  EXPECT_EQ(gpu.calls[1].values, (std::vector<int64_t>{42, 0}));
  EXPECT_EQ(gpu.calls[2].name, "DrawIndexed");
  EXPECT_EQ(gpu.calls[2].values, (std::vector<int64_t>{6, 0, 0}));
}

TEST_F(MeshTest, RenumberedBuffersHoldTheSameTrianglesInTheSameOrder) {
  // A strip of 2 x 200 vertices: enough that the GPU copy is renumbered.
  for (int i = 0; i < 200; ++i)
    for (int j = 0; j < 2; ++j)
      mesh.vertices.push_back(At({float(i), float(j), 0}, {float(i) / 200, float(j)}));
  // 199 quads of two triangles give 1194 indices. For i = 0 they are 0, 3, 2 and 3, 0, 1.
  for (uint32_t i = 0; i + 1 < 200; ++i) {
    mesh.AddTriangle(2 * i, 2 * i + 3, 2 * i + 2);
    mesh.AddTriangle(2 * i + 3, 2 * i, 2 * i + 1);
  }
  gpu.Clear();
  mesh.CreateBuffers();
  const auto creations = gpu.Find("CreateBuffer");
  ASSERT_EQ(creations.size(), 2u);
  ASSERT_EQ(creations[0]->bytes.size(), mesh.vertices.size() * sizeof(Vertex));
  ASSERT_EQ(creations[1]->bytes.size(), mesh.indices.size() * sizeof(uint32_t));
  std::vector<Vertex> gpuVertices(mesh.vertices.size());
  std::vector<uint32_t> gpuIndices(mesh.indices.size());
  std::memcpy(gpuVertices.data(), creations[0]->bytes.data(), creations[0]->bytes.size());
  std::memcpy(gpuIndices.data(), creations[1]->bytes.data(), creations[1]->bytes.size());
  // Makes sure the renumbering took place; with equal lists the loop below would prove nothing
  // about it.
  EXPECT_NE(gpuIndices, mesh.indices);
  // Follows both index lists to their vertices and compares those. Place k must lead to the same
  // 72 bytes in both, so the order of the triangles and of their corners is kept while the numbers
  // differ.
  for (size_t k = 0; k < mesh.indices.size(); ++k) {
    // Stops the test before a bad index could read past the end of gpuVertices.
    ASSERT_LT(gpuIndices[k], gpuVertices.size());
    EXPECT_EQ(
        std::memcmp(&gpuVertices[gpuIndices[k]], &mesh.vertices[mesh.indices[k]], sizeof(Vertex)),
        0)
        << "index " << k;
  }
}

TEST_F(MeshTest, EmptyMeshHasNoBuffers) {
  EXPECT_TRUE(mesh.vertices.empty());
  EXPECT_EQ(mesh.vertexBuffer, nullptr);
  EXPECT_EQ(mesh.indexBuffer, nullptr);
  EXPECT_EQ(mesh.halfExtent, (Float3{0, 0, 0}));
}

TEST_F(MeshTest, ExtensionPicksTheReaderInAnyLetterCase) {
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 0 1\nvt 0 0\nvn 0 1 0\nf 1/1/1 2/1/1 3/1/1\n";
  const std::string ply = "ply\nend_header\n0.0 0 0 0 1 0 0 0\n1.0 0 0 0 1 0 0 0\n3 0 1 1\n";
  struct Case {
    const char* name;
    const std::string* text;
    size_t vertices;
  };
  // ".ply2" selects no reader, PLY text under an .obj name yields no vertices, and a missing file
  // leaves the mesh empty instead of ending the program.
  const Case cases[] = {{"upper.OBJ", &obj, 3},     {"mixed.Obj", &obj, 3}, {"lower.obj", &obj, 3},
                        {"rock.PLY", &ply, 2},      {"rock.ply2", &ply, 0}, {"rock.obj", &ply, 0},
                        {"missing.ply", nullptr, 0}};
  for (const Case& c : cases) {
    const std::string path = c.text ? WriteFile(c.name, *c.text) : (scratch / c.name).string();
    const Mesh loaded(false, {1, 1, 1}, path);
    EXPECT_EQ(loaded.vertices.size(), c.vertices) << c.name;
  }
}

TEST_F(MeshTest, FileNameShorterThanFourCharactersStopsTheProgram) {
  // Three characters are one too few. The length is checked before any file is opened, so the name
  // alone ends the program, with the condition in the message.
  EXPECT_EXIT(Mesh(false, {1, 1, 1}, "a.b"), ::testing::ExitedWithCode(1),
              "Assertion failed: filename\\.length\\(\\) >= 4 , Mesh, line 49");
  const Mesh fourCharacters(false, {1, 1, 1}, ".ply");  // long enough; no such file
  EXPECT_TRUE(fourCharacters.vertices.empty());
}

TEST_F(MeshTest, PathsWithBackslashesAreOpened) {
  const std::string path =
      WriteFile("slashed.obj", "v 3 4 0\nvt 0 0\nvn 0 1 0\nf 1/1/1 1/1/1 1/1/1\n");
  std::string windowsPath = path;
  for (char& c : windowsPath)
    if (c == '/') c = '\\';
  const Mesh loaded(false, {1, 1, 1}, windowsPath);
  // The face uses one v line three times and still gives three vertices, one per corner. The
  // radius of 5 comes from the position (3, 4, 0), which shows that the file was really read.
  EXPECT_EQ(loaded.vertices.size(), 3u);
  EXPECT_EQ(loaded.radius, 5);
}
