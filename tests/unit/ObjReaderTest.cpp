/*
 * Writes short OBJ texts to files, loads them through the Mesh constructor and checks the
 * vertices, indices and fatal errors that come out. Texts are mostly a shared block of positions,
 * texture coordinates and normals followed by the face lines under test. The expected line numbers
 * and index limits in the error cases depend on that block. Two further tests load sample files
 * from the directory named by COGMIRE_SAMPLES_DIR.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ResourceFixture.h"
#include "assets/Mesh.h"

namespace {

const std::string kLists = "v 0 0 0\nv 1 0 0\nv 0 0 1\nv 1 0 1\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 1 0\n";

std::string Samples(const std::string& name) {
  return std::string(COGMIRE_SAMPLES_DIR) + "/obj/" + name;
}

}  // namespace

class ObjReaderTest : public ResourceFixture {
 protected:
  Mesh Load(const std::string& name, const std::string& text) {
    return Mesh(false, {1, 1, 1}, WriteFile(name, text));
  }
};

TEST_F(ObjReaderTest, TriangleCornersBecomeVerticesOfTheirOwn) {
  const Mesh mesh = Load("triangle.obj", kLists + "f 1/1/1 2/2/1 3/3/1\n");
  ASSERT_EQ(mesh.vertices.size(), 3u);
  EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2}));
  // The reader turns v upside down, storing 1 - v: the first coordinate in the file, (0, 0),
  // becomes (0, 1).
  const Float2 uvs[] = {{0, 1}, {1, 1}, {0, 0}};
  for (size_t i = 0; i < 3; ++i) {
    const Vertex& v = mesh.vertices[i];
    EXPECT_EQ(v.uv.x, uvs[i].x);
    EXPECT_EQ(v.uv.y, uvs[i].y);
    EXPECT_EQ(v.normal, (Float3{0, 1, 0}));
    for (const float channel : {v.color.x, v.color.y, v.color.z}) {
      EXPECT_GE(channel, 0);
      EXPECT_LE(channel, 0.99f + 1e-6f);
    }
    EXPECT_EQ(v.color.w, 1);
  }
  EXPECT_EQ(mesh.vertices[1].position, (Float3{1, 0, 0}));
}

TEST_F(ObjReaderTest, ColoursComeFromRandInRedGreenBlueOrderPerPosition) {
  std::srand(1234);
  float expected[4][3];
  // One colour is drawn for each of the four positions in file order, even for position 1, which
  // the face does not use. Seeding again with the same number before the load makes the reader
  // repeat these twelve draws.
  for (auto& rgb : expected)
    for (float& channel : rgb) channel = float(std::rand() % 100) * 0.01f;
  std::srand(1234);
  const Mesh mesh = Load("colours.obj", kLists + "f 4/1/1 2/2/1 3/3/1\n");
  ASSERT_EQ(mesh.vertices.size(), 3u);
  // The face's one-based positions 4, 2 and 3 as zero-based rows, so the first vertex takes its
  // colour from draws 10 to 12.
  const int positionOf[] = {3, 1, 2};
  for (size_t i = 0; i < 3; ++i) {
    const Float4 c = mesh.vertices[i].color;
    const float* rgb = expected[positionOf[i]];
    EXPECT_EQ(c.x, rgb[0]);
    EXPECT_EQ(c.y, rgb[1]);
    EXPECT_EQ(c.z, rgb[2]);
  }
}

TEST_F(ObjReaderTest, FacesNeverShareVerticesAndQuadsSplitLikePly) {
  const Mesh mesh = Load("quad.obj", kLists + "f 1/1/1 2/2/1 3/3/1\nF 1/1/1 2/2/1 4/3/1 3/1/1\n");
  ASSERT_EQ(mesh.vertices.size(), 7u);
  // The quad's corners become vertices 3 to 6 and are split along the diagonal 4-6 into (4, 6, 3)
  // and (6, 4, 5).
  EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 4, 6, 3, 6, 4, 5}));
  EXPECT_EQ(mesh.vertices[3].position, mesh.vertices[0].position);
  EXPECT_EQ(mesh.vertices[5].position, (Float3{1, 0, 1}));
}

TEST_F(ObjReaderTest, KeywordsInAnyCaseAndOtherLinesIgnored) {
  const Mesh mesh =
      Load("cases.obj",
           "# comment v 9 9 9\nV 2 0 0\nv 0 3 0\nv 0 0 4\nVT 0.5 0.25\nvN 0 0 -1\n"
           "o thing\ng group\ns 1\nusemtl m\nvp 1 2\nf 1/1/1 2/1/1 3/1/1 4/1/1 5/1/1\n");
  // Positions 4 and 5 do not exist, so looking up those corners would have been fatal.
  ASSERT_EQ(mesh.vertices.size(), 3u);  // five corners: only the first three are read
  EXPECT_EQ(mesh.vertices[0].position, (Float3{2, 0, 0}));
  EXPECT_EQ(mesh.vertices[0].uv.x, 0.5f);
  EXPECT_EQ(mesh.vertices[0].uv.y, 0.75f);
  EXPECT_EQ(mesh.vertices[2].normal, (Float3{0, 0, -1}));
  EXPECT_EQ(mesh.radius, 4);
}

TEST_F(ObjReaderTest, DoubledSpacesShiftTheFields) {
  // The field counter moves at every space, so "v  1 2 3" reads (0, 1, 2).
  const Mesh mesh = Load("double.obj", "v  1 2 3\nvt 0 0\nvn 0 1 0\nf 1/1/1 1/1/1 1/1/1\n");
  ASSERT_EQ(mesh.vertices.size(), 3u);
  // The empty field between the two spaces is read as x = 0, and the 3 falls into a fourth field
  // that is not used.
  EXPECT_EQ(mesh.vertices[0].position, (Float3{0, 1, 2}));
}

TEST_F(ObjReaderTest, IndicesOutsideTheirListsAreFatal) {
  struct Case {
    const char* face;
    const char* error;
  };
  // One-based indices must lie between 1 and the number read so far, so the negative ones that OBJ
  // allows as relative are refused. Where several parts of a corner are missing, position is
  // reported before texture coordinate, and texture coordinate before normal.
  const Case cases[] = {
      {"f 1 2 3", "line 9: texture coordinate index \\(none\\) is out of range \\(3 read\\)"},
      {"f 1/1/1 2/2/1 3/3/1 ",
       "line 9: position index \\(none\\) "},  // trailing space: a fourth corner
      {"f 5/1/1 2/2/1 3/3/1", "line 9: position index 5 is out of range \\(4 read\\)"},
      {"f 1/1/2 2/2/1 3/3/1", "line 9: normal index 2 "},
      {"f 1/4/1 2/2/1 3/3/1", "line 9: texture coordinate index 4 "},
      {"f -1/1/1 2/2/1 3/3/1", "line 9: position index -1 "},
      {"f 1/1/1 2/2/1", "line 9: position index \\(none\\) "},
      // Indices no list can hold are reported as written, not as a wrapped number.
      {"f 1e30/1/1 2/2/1 3/3/1", "line 9: position index 1e30 "},
      {"f 99999999999/1/1 2/2/1 3/3/1", "line 9: position index 99999999999 "},
  };
  for (const Case& c : cases) {
    const std::string path = WriteFile("bad.obj", kLists + c.face + "\n");
    EXPECT_EXIT(Mesh(false, {1, 1, 1}, path), ::testing::ExitedWithCode(1), c.error) << c.face;
  }
}

TEST_F(ObjReaderTest, SampleFilesInTheSubsetLoad) {
  struct Case {
    const char* name;
    size_t vertices;
    size_t triangles;
  };
  // The cube's 6 quads give 4 vertices and 2 triangles each, so 24 and 12. The second file has
  // triangles only: 400 * 3 = 1200.
  const Case cases[] = {{"cube.obj", 24, 12}, {"usemtl-issue-68.obj", 1200, 400}};
  for (const Case& c : cases) {
    const Mesh mesh(false, {1, 1, 1}, Samples(c.name));
    EXPECT_EQ(mesh.vertices.size(), c.vertices) << c.name;
    EXPECT_EQ(mesh.indices.size(), 3 * c.triangles) << c.name;
  }
}

// Faces without texture indices, and a trailing space on every face line.
TEST_F(ObjReaderTest, SampleFilesOutsideTheSubsetFailClearly) {
  struct Case {
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"cube-tinyobjloader.obj", "line 15: texture coordinate index \\(none\\) .*\\(0 read\\)"},
      {"empty_mat.obj", "line 235: texture coordinate index \\(none\\) .*\\(0 read\\)"},
      {"cube-raylib.obj", "line 57: position index \\(none\\) .*\\(8 read\\)"},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(Mesh(false, {1, 1, 1}, Samples(c.name)), ::testing::ExitedWithCode(1), c.error)
        << c.name;
}
