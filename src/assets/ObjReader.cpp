// The Wavefront OBJ subset: v, vn and vt lines into temporary lists, and
// f lines of three or four position/texcoord/normal corners. Every corner
// becomes a vertex of its own; every position gets a random colour.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "assets/DecimalText.h"
#include "assets/Mesh.h"
#include "platform/Fatal.h"
#include "platform/Files.h"

namespace {

constexpr int kCorners = 4;
constexpr int kSlots = 3;  // position, texture coordinate, normal

struct ObjLists {
  std::vector<Float3> positions;
  std::vector<Float4> colors;
  std::vector<Float2> texCoords;
  std::vector<Float3> normals;
};

bool IsOneOf(char c, const char* letters) {
  for (; *letters; ++letters)
    if (c == *letters) return true;
  return false;
}

bool IsPositionLine(const std::string& line) {
  return line.length() >= 2 && IsOneOf(line[0], "vV") && line[1] == ' ';
}
bool IsNormalLine(const std::string& line) {
  return line.length() >= 3 && IsOneOf(line[0], "vV") && IsOneOf(line[1], "nN") && line[2] == ' ';
}
bool IsTextureLine(const std::string& line) {
  return line.length() >= 3 && IsOneOf(line[0], "vV") && IsOneOf(line[1], "tT") && line[2] == ' ';
}
bool IsFaceLine(const std::string& line) {
  return line.length() >= 2 && IsOneOf(line[0], "fF") && line[1] == ' ';
}

// Fields split at spaces, the counter starting at -1 so the first space
// opens field 0; the letters of the keyword are left out wherever they are.
template <int Count>
void ReadFields(const std::string& line, const char* skipped, float (&values)[Count]) {
  std::string fields[Count];
  int field = -1;
  for (const char c : line) {
    if (c == ' ')
      ++field;
    else if (!IsOneOf(c, skipped) && field >= 0 && field < Count)
      fields[field] += c;
  }
  for (int i = 0; i < Count; ++i) values[i] = float(ReadDecimal(fields[i]));
}

float RandomChannel() { return float(std::rand() % 100) * 0.01f; }

// Zero-based; an empty field reads as 0 and so gives -1. A value no list
// can hold becomes -1 too, which the range check then reports.
long ToIndex(const std::string& field) {
  const double value = ReadDecimal(field);
  if (!(value > -2147483648.0 && value < 2147483648.0)) return -1;
  return long(value) - 1;
}

template <typename T>
const T& At(const Mesh& mesh, const std::vector<T>& list, long index, const char* what) {
  if (index < 0 || index >= long(list.size()))
    FatalLoadError(mesh.sourceFile + ", line " + std::to_string(mesh.sourceLine) + ": " + what +
                   " index " + std::to_string(index) + " (zero-based) is out of range (" +
                   std::to_string(list.size()) + " read)");
  return list[size_t(index)];
}

void ReadFace(Mesh& mesh, const std::string& line, const ObjLists& lists, uint32_t& vertexNumber) {
  int spaces = 0;
  for (const char c : line) spaces += c == ' ';

  std::string fields[kCorners][kSlots];
  int corner = -1, slot = 0;
  for (size_t i = 0; i < line.length(); ++i) {
    const char c = line[i];
    if (c == ' ') {
      ++corner;
      if (i > 2) slot = 0;
    } else if (c == '/') {
      ++slot;
    } else if (c != 'f' && c != 'F' && corner >= 0 && corner < kCorners && slot < kSlots) {
      fields[corner][slot] += c;
    }
  }

  const int cornersUsed = spaces == 4 ? 4 : 3;
  for (int k = 0; k < cornersUsed; ++k) {
    const long p = ToIndex(fields[k][0]), t = ToIndex(fields[k][1]), n = ToIndex(fields[k][2]);
    Vertex vertex{};
    vertex.position = At(mesh, lists.positions, p, "position");
    vertex.color = At(mesh, lists.colors, p, "colour");
    vertex.uv = At(mesh, lists.texCoords, t, "texture coordinate");
    vertex.normal = At(mesh, lists.normals, n, "normal");
    mesh.vertices.push_back(vertex);
  }

  const uint32_t k = vertexNumber;
  if (cornersUsed == 4) {
    mesh.AddTriangle(k + 1, k + 3, k);
    mesh.AddTriangle(k + 3, k + 1, k + 2);
  } else {
    mesh.AddTriangle(k, k + 1, k + 2);
  }
  vertexNumber += cornersUsed;
}

}  // namespace

void LoadObj(Mesh& mesh, const std::string& filename) {
  std::ifstream file(NativePath(filename));
  if (!file) return;
  mesh.sourceFile = filename;
  mesh.sourceLine = 0;

  ObjLists lists;
  uint32_t vertexNumber = 0;
  std::string line;
  while (std::getline(file, line)) {
    ++mesh.sourceLine;
    // NOTE: CR LF files keep their CR on this platform; a text-mode read drops it.
    if (!line.empty() && line.back() == '\r') line.pop_back();

    if (IsPositionLine(line)) {
      float xyz[3];
      ReadFields(line, "vV", xyz);
      lists.positions.push_back({xyz[0], xyz[1], xyz[2]});
      const float red = RandomChannel();
      const float green = RandomChannel();
      const float blue = RandomChannel();
      lists.colors.push_back({red, green, blue, 1});
    } else if (IsNormalLine(line)) {
      float xyz[3];
      ReadFields(line, "vVnN", xyz);
      lists.normals.push_back({xyz[0], xyz[1], xyz[2]});
    } else if (IsTextureLine(line)) {
      float uv[2];
      ReadFields(line, "vVtT", uv);
      lists.texCoords.push_back({uv[0], 1 - uv[1]});
    } else if (IsFaceLine(line)) {
      ReadFace(mesh, line, lists, vertexNumber);
    }
  }
}
