// The Wavefront OBJ subset: v, vn and vt lines into temporary lists, and
// f lines of three or four position/texcoord/normal corners. Every corner
// becomes a vertex of its own; every position gets a random colour.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "assets/DecimalText.h"
#include "assets/Mesh.h"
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

bool IsPositionLine(std::string_view line) {
  return line.length() >= 2 && IsOneOf(line[0], "vV") && line[1] == ' ';
}
bool IsNormalLine(std::string_view line) {
  return line.length() >= 3 && IsOneOf(line[0], "vV") && IsOneOf(line[1], "nN") && line[2] == ' ';
}
bool IsTextureLine(std::string_view line) {
  return line.length() >= 3 && IsOneOf(line[0], "vV") && IsOneOf(line[1], "tT") && line[2] == ' ';
}
bool IsFaceLine(std::string_view line) {
  return line.length() >= 2 && IsOneOf(line[0], "fF") && line[1] == ' ';
}

// Fields split at spaces, the counter starting at -1 so the first space
// opens field 0; the letters of the keyword are left out wherever they are.
template <int Count>
void ReadFields(std::string_view line, const char* skipped, float (&values)[Count]) {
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

// The field as the file writes it (a long one cut short), for messages.
std::string Written(const std::string& field) {
  if (field.empty()) return "(none)";
  return field.size() > 40 ? field.substr(0, 40) + "..." : field;
}

template <typename T>
const T& At(const Mesh& mesh, const std::vector<T>& list, const std::string& field,
            const char* what) {
  const long index = ToIndex(field);
  if (index < 0 || index >= long(list.size()))
    mesh.LoadError(std::string(what) + " index " + Written(field) + " is out of range (" +
                   std::to_string(list.size()) + " read)");
  return list[size_t(index)];
}

int CountSpaces(std::string_view line) {
  int spaces = 0;
  for (const char c : line) spaces += c == ' ';
  return spaces;
}

void ReadFace(Mesh& mesh, std::string_view line, const ObjLists& lists, uint32_t& vertexNumber) {
  const int spaces = CountSpaces(line);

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
    Vertex vertex{};
    vertex.position = At(mesh, lists.positions, fields[k][0], "position");
    vertex.color = At(mesh, lists.colors, fields[k][0], "colour");
    vertex.uv = At(mesh, lists.texCoords, fields[k][1], "texture coordinate");
    vertex.normal = At(mesh, lists.normals, fields[k][2], "normal");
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

// Calls visit(line) for every LF-terminated line with its CR dropped,
// counting them in mesh.sourceLine.
template <typename Visit>
void ForEachLine(Mesh& mesh, const std::vector<uint8_t>& bytes, Visit visit) {
  mesh.sourceLine = 0;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++mesh.sourceLine;
    // NOTE: CR LF files keep their CR on this platform; a text-mode read drops it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    visit(line);
  }
}

// What the lines will add, counted before anything is allocated for them.
struct ObjCounts {
  uint64_t positions = 0, normals = 0, texCoords = 0, vertices = 0, indices = 0;
};

ObjCounts CountLines(Mesh& mesh, const std::vector<uint8_t>& bytes) {
  ObjCounts counts;
  ForEachLine(mesh, bytes, [&](std::string_view line) {
    if (IsPositionLine(line)) {
      ++counts.positions;
    } else if (IsNormalLine(line)) {
      ++counts.normals;
    } else if (IsTextureLine(line)) {
      ++counts.texCoords;
    } else if (IsFaceLine(line)) {
      const bool quad = CountSpaces(line) == 4;
      counts.vertices += quad ? 4 : 3;
      counts.indices += quad ? 6 : 3;
    }
  });
  return counts;
}

}  // namespace

void LoadObj(Mesh& mesh, const std::string& filename) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(filename, &bytes)) return;
  mesh.sourceFile = filename;

  // The temporary lists count against the mesh's budget too: they are held
  // beside it until the end of the read.
  const ObjCounts counts = CountLines(mesh, bytes);
  mesh.sourceLine = 0;
  const uint64_t listBytes = counts.positions * (sizeof(Float3) + sizeof(Float4)) +
                             counts.normals * sizeof(Float3) + counts.texCoords * sizeof(Float2);
  mesh.ReserveWithinBudget(mesh.vertices.size() + counts.vertices,
                           mesh.indices.size() + counts.indices, listBytes);

  ObjLists lists;
  lists.positions.reserve(size_t(counts.positions));
  lists.colors.reserve(size_t(counts.positions));
  lists.normals.reserve(size_t(counts.normals));
  lists.texCoords.reserve(size_t(counts.texCoords));
  uint32_t vertexNumber = 0;
  ForEachLine(mesh, bytes, [&](std::string_view line) {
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
  });
}
