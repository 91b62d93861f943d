/*
 * Feeds small text files to Mesh and checks which vertices and indices come out, then compares
 * ReadDecimal with atof. Many cases append one line to a shared header and four vertex lines, so
 * that line alone decides the result. WriteFile puts the text in the temp folder, Mesh reads it
 * back, and the test inspects its public vectors. A bad face index ends the process, so those
 * cases run as exit tests in a child process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ResourceFixture.h"
#include "assets/DecimalText.h"
#include "assets/Mesh.h"

namespace {

const std::string kHeader = "ply\nformat ascii 1.0\nelement vertex 4\nend_header\n";
const std::string kFourVertices =
    "0.0 0 0 0 1 0 0 0\n1.0 0 0 0 1 0 1 0\n0.0 0 1 0 1 0 0 1\n1.0 0 1 0 1 0 1 1\n";

std::string Samples(const std::string& name) {
  return std::string(COGMIRE_SAMPLES_DIR) + "/ply/" + name;
}

}  // namespace

class PlyReaderTest : public ResourceFixture {
 protected:
  Mesh Load(const std::string& name, const std::string& text) {
    return Mesh(false, {1, 1, 1}, WriteFile(name, text));
  }
};

TEST_F(PlyReaderTest, VertexLineMapsPositionNormalAndFlippedV) {
  const Mesh mesh(false, {1, 1, 1},
                  WriteFile("vertex.ply", kHeader + "1.0 2.0 3.0 0.0 1.0 0.0 0.25 0.75 9 9\n"));
  ASSERT_EQ(mesh.vertices.size(), 1u);
  const Vertex& v = mesh.vertices[0];
  EXPECT_EQ(v.position, (Float3{1, 2, 3}));
  EXPECT_EQ(v.normal, (Float3{0, 1, 0}));
  EXPECT_EQ(v.uv.x, 0.25f);
  // Stored as 1 - v, so the file's 0.75 becomes 0.25. The two extra values at the end of the line
  // change nothing.
  EXPECT_EQ(v.uv.y, 0.25f);
  EXPECT_EQ(v.color.x, 1);
  EXPECT_EQ(v.color.w, 1);
  EXPECT_EQ(v.tangent, (Float3{0, 0, 0}));
  EXPECT_TRUE(mesh.indices.empty());
}

TEST_F(PlyReaderTest, FaceLinesBecomeTriangles) {
  struct Case {
    const char* face;
    std::vector<uint32_t> indices;
  };
  // The number of spaces picks the shape: three make a triangle, four a quad. A quad a b c d is
  // split into b d a and d b c, so 0 1 2 3 gives 1 3 0 and 3 1 2. After a trailing space d reads
  // as 0, which gives 1 0 0 and 0 1 2.
  const Case cases[] = {
      {"3 0 1 2", {0, 1, 2}},
      {"4 0 1 2 3", {1, 3, 0, 3, 1, 2}},
      {"3 0 1 2 ", {1, 0, 0, 0, 1, 2}},  // the trailing space makes it a quad ending in 0
      {"4 0 1 2", {0, 1, 2}},            // three spaces: a triangle whatever the count says
      {"3 2.9 1 0", {2, 1, 0}},          // truncated toward zero
      {"5 0 1 2", {}},                   // neither vertex nor face
  };
  for (const Case& c : cases) {
    const Mesh mesh(false, {1, 1, 1},
                    WriteFile("face.ply", kHeader + kFourVertices + c.face + "\n"));
    EXPECT_EQ(mesh.vertices.size(), 4u) << c.face;
    EXPECT_EQ(mesh.indices, c.indices) << c.face;
  }
}

TEST_F(PlyReaderTest, LinesAreClassifiedByTheirFirstTwoCharacters) {
  struct Case {
    const char* line;
    size_t vertices;  // on top of the four
    size_t indices;
  };
  const Case cases[] = {
      {"5 0.5 0 0 0 1 0 0 0", 0, 0},  // a single digit then a space: not a vertex
      {"3 0.5 1 2 0 1 0 0", 0, 3},    // ... and read as a face when it is 3 or 4
      {"12 0 0 0 1 0 0 0", 1, 0},
      {"x", 0, 0},  // too short to classify
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    const Mesh mesh(false, {1, 1, 1},
                    WriteFile("classify.ply", kHeader + kFourVertices + c.line + "\n"));
    EXPECT_EQ(mesh.vertices.size(), 4 + c.vertices) << c.line;
    EXPECT_EQ(mesh.indices.size(), c.indices) << c.line;
  }
}

TEST_F(PlyReaderTest, OnlyAnExactEndHeaderLineStartsTheBody) {
  const std::string body = kFourVertices + "3 0 1 2\n";
  // The marker with a trailing space does not match, so the body never starts and the vertex lines
  // are skipped.
  EXPECT_TRUE(Load("trailing.ply", "ply\nend_header \n" + body).vertices.empty());
  EXPECT_TRUE(Load("noheader.ply", body).vertices.empty());
  // Lines ahead of the marker are dropped even when they look like a vertex or a face, which
  // leaves the one vertex after it.
  const Mesh mesh =
      Load("before.ply", "ply\n1.5 0 0 0 1 0 0 0\n3 0 1 2\nend_header\n1.5 0 0 0 1 0 0 0\n");
  EXPECT_EQ(mesh.vertices.size(), 1u);
  EXPECT_TRUE(mesh.indices.empty());
}

TEST_F(PlyReaderTest, CarriageReturnLineEndsReadLikePlainOnes) {
  std::string text = kHeader + kFourVertices + "4 0 1 2 3\n";
  std::string crlf;
  // Since end_header must match exactly, a reader that kept the carriage return would find no body
  // at all.
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const Mesh lfMesh = Load("lf.ply", text);
  const Mesh windows = Load("crlf.ply", crlf);
  EXPECT_EQ(windows.vertices.size(), 4u);
  EXPECT_EQ(windows.indices, lfMesh.indices);
  EXPECT_EQ(windows.vertices[3].uv.y, lfMesh.vertices[3].uv.y);
}

TEST_F(PlyReaderTest, FaceNamingAMissingVertexIsFatalAndNamesTheIndexAsWritten) {
  struct Case {
    const char* faces;
    const char* error;
  };
  // Valid indices here are 0 to 3, so 4 is the first one too large. 4294967296 is 2^32 and would
  // wrap to 0 in 32 bits, so the range has to be checked before narrowing.
  const Case cases[] = {
      {"3 0 1 2\n3 0 4 1\n", "bad\\.ply, line 10: vertex index 4 is out of range \\(4 vertices\\)"},
      {"3 0 -1 2\n", "line 9: vertex index -1 is out of range"},
      {"3 0 nan 2\n", "line 9: vertex index nan is out of range"},
      {"3 0 1e300 2\n", "line 9: vertex index 1e300 is out of range"},
      {"4 0 1 2 4294967296\n", "line 9: vertex index 4294967296 is out of range"},
  };
  for (const Case& c : cases) {
    const std::string path = WriteFile("bad.ply", kHeader + kFourVertices + c.faces);
    // The pattern is matched against what the child process prints to stderr, and the child must
    // end with code 1.
    EXPECT_EXIT(Mesh(false, {1, 1, 1}, path), ::testing::ExitedWithCode(1), c.error) << c.faces;
  }
}

TEST_F(PlyReaderTest, SampleFilesInTheSubsetLoad) {
  struct Case {
    const char* name;
    size_t vertices;
    size_t triangles;
  };
  const Case cases[] = {
      {"cube.ply", 26, 12}, {"cube_uv.ply", 24, 12}, {"icosahedron.ply", 240, 80}};
  for (const Case& c : cases) {
    const Mesh mesh(false, {1, 1, 1}, Samples(c.name));
    EXPECT_EQ(mesh.vertices.size(), c.vertices) << c.name;
    EXPECT_EQ(mesh.indices.size(), 3 * c.triangles) << c.name;
    // sqrt(3) is the distance from the centre to a corner of a cube spanning -1 to 1; the first
    // letter of the name selects it.
    EXPECT_NEAR(mesh.radius, c.name[0] == 'c' ? std::sqrt(3.0f) : 1.0f, 1e-4f) << c.name;
  }
}

// These break the subset: vertex lines whose second character is a space are
// not vertices, so the faces name vertices that were never read.
TEST_F(PlyReaderTest, SampleFilesOutsideTheSubsetFailClearly) {
  struct Case {
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"cube-assimp.ply", "line 18: vertex index 0 is out of range \\(0 vertices\\)"},
      {"cube_quad_ascii.ply", "line 21: vertex index 0 is out of range \\(0 vertices\\)"},
      {"icosahedron_ascii.ply", "line 35: vertex index 10 is out of range \\(10 vertices\\)"},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(Mesh(false, {1, 1, 1}, Samples(c.name)), ::testing::ExitedWithCode(1), c.error)
        << c.name;
}

// The readers' quick conversion must agree with atof bit for bit.
TEST(DecimalText, AgreesWithAtof) {
  std::vector<std::string> texts = {"",
                                    " ",
                                    "0",
                                    "-0",
                                    "-0.000000",
                                    "+1.5",
                                    "1.",
                                    ".5",
                                    "-.5",
                                    "1e3",
                                    "1E-3",
                                    "2.5e",
                                    "1e+",
                                    "0x1p3",
                                    "0X10",
                                    "inf",
                                    "-Infinity",
                                    "nan",
                                    "1e400",
                                    "-1e400",
                                    "1e-400",
                                    "12abc",
                                    "--5",
                                    " \t7.25",
                                    "3.14159265358979323846",
                                    "123456789012345",
                                    "1234567890123456",
                                    "0.000000000000001",
                                    "9007199254740993",
                                    "1.7976931348623157e308",
                                    "0.1",
                                    "0.3",
                                    "5.5.5",
                                    "-",
                                    "+",
                                    ".",
                                    "e5",
                                    " 1.000000",
                                    "1/2/3",
                                    "4294967296"};
  // The fixed seed repeats the same engine outputs on each run. Odd turns print six decimals and
  // even turns nine significant digits.
  std::mt19937 engine(7);
  std::uniform_real_distribution<double> spread(-2000, 2000);
  char buffer[64];
  for (int i = 0; i < 2000; ++i) {
    std::snprintf(buffer, sizeof buffer, i % 2 ? "%f" : "%.9g", spread(engine));
    texts.push_back(buffer);
  }
  for (const std::string& text : texts) {
    const double expected = std::atof(text.c_str());
    const double actual = ReadDecimal(text);
    // NaN is tested by kind, since its sign and payload bits may differ. Other values are compared
    // as bytes, because == would take -0 and 0 as equal.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(actual)) << text;
    } else {
      EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
          << "'" << text << "' " << actual << " vs " << expected;
    }
  }
}
