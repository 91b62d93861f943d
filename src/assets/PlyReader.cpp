// The ASCII PLY subset: the header is skipped up to "end_header", then every
// line is a vertex (x y z nx ny nz s t) or a face (3 or 4 indices), told apart
// by its first two characters. The header's declarations are never read.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "assets/DecimalText.h"
#include "assets/Mesh.h"
#include "platform/Files.h"

namespace {

constexpr int kTokens = 8;

// Token k runs from the k-th space (which belongs to it) up to the next one;
// tokens past the eighth are dropped, and missing ones are empty. The same
// walk counts every space of the line.
struct Tokens {
  const char* begin[kTokens];
  const char* end[kTokens];
  int spaces = 0;
};

Tokens SplitTokens(std::string_view line) {
  Tokens tokens;
  const char* const lineEnd = line.data() + line.size();
  tokens.begin[0] = line.data();
  for (const char* p = line.data(); p < lineEnd; ++p) {
    if (*p != ' ') continue;
    const int counter = tokens.spaces++;
    if (counter < kTokens) tokens.end[counter] = p;
    if (counter + 1 < kTokens) tokens.begin[counter + 1] = p;
  }
  for (int counter = tokens.spaces; counter < kTokens; ++counter) {
    tokens.end[counter] = lineEnd;
    if (counter + 1 < kTokens) tokens.begin[counter + 1] = lineEnd;
  }
  return tokens;
}

double TokenValue(const Tokens& tokens, int k) {
  return ReadDecimal(tokens.begin[k], tokens.end[k]);
}

// Truncates toward zero; a value no index can have becomes one that fails
// the range check instead of an undefined conversion.
uint32_t ToIndex(double value) {
  if (!(value > -1.0 && value < 4294967296.0)) return UINT32_MAX;
  return uint32_t(value);
}

// Token k as the file writes it (its leading space and white space dropped,
// a long one cut short), for messages.
std::string WrittenToken(const Tokens& tokens, int k) {
  const char* p = tokens.begin[k];
  while (p < tokens.end[k] && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  const size_t length = size_t(tokens.end[k] - p);
  if (length > 40) return std::string(p, 40) + "...";
  return std::string(p, length);
}

// Face index k, checked against the vertices read so far and reported as
// written: "-1", "nan" and "1e300" are three different mistakes.
uint32_t CheckedIndex(const Mesh& mesh, const Tokens& tokens, int k) {
  const uint32_t index = ToIndex(TokenValue(tokens, k));
  if (index >= mesh.vertices.size()) {
    const std::string written = WrittenToken(tokens, k);
    mesh.LoadError("vertex index " + (written.empty() ? std::to_string(index) : written) +
                   " is out of range (" + std::to_string(mesh.vertices.size()) + " vertices)");
  }
  return index;
}

bool IsQuad(const Tokens& tokens) { return tokens.spaces == 4; }

void ReadVertex(Mesh& mesh, const Tokens& tokens) {
  float values[kTokens];
  for (int i = 0; i < kTokens; ++i) values[i] = float(TokenValue(tokens, i));
  Vertex vertex{};
  vertex.position = {values[0], values[1], values[2]};
  vertex.color = {1, 1, 1, 1};
  vertex.normal = {values[3], values[4], values[5]};
  vertex.uv = {values[6], 1 - values[7]};
  mesh.vertices.push_back(vertex);
}

// Indices are checked in the order AddTriangle would check them, so the
// first bad one is the one reported.
void ReadFace(Mesh& mesh, const Tokens& tokens) {
  if (IsQuad(tokens)) {
    const uint32_t i1 = CheckedIndex(mesh, tokens, 1), i4 = CheckedIndex(mesh, tokens, 4);
    const uint32_t i2 = CheckedIndex(mesh, tokens, 2), i3 = CheckedIndex(mesh, tokens, 3);
    mesh.AddTriangle(i2, i4, i1);
    mesh.AddTriangle(i4, i2, i3);
  } else {
    const uint32_t i3 = CheckedIndex(mesh, tokens, 3), i2 = CheckedIndex(mesh, tokens, 2);
    const uint32_t i1 = CheckedIndex(mesh, tokens, 1);
    mesh.AddTriangle(i1, i2, i3);
  }
}

bool IsVertexLine(std::string_view line) { return line.length() >= 2 && line[1] != ' '; }
bool IsFaceLine(std::string_view line) {
  return line.length() >= 2 && (line[0] == '3' || line[0] == '4') && line[1] == ' ';
}

// Calls visit(line, inBody) for every line with its CR dropped and counts
// them in mesh.sourceLine. Lines end at LF; the text after the last LF is a
// line only if not empty.
template <typename Visit>
void ForEachLine(Mesh& mesh, const std::vector<uint8_t>& bytes, Visit visit) {
  mesh.sourceLine = 0;
  const char* p = reinterpret_cast<const char*>(bytes.data());
  const char* const fileEnd = p + bytes.size();
  bool inBody = false;
  while (p < fileEnd) {
    const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(fileEnd - p)));
    const char* lineEnd = newline ? newline : fileEnd;
    std::string_view line(p, size_t(lineEnd - p));
    p = newline ? newline + 1 : fileEnd;
    ++mesh.sourceLine;
    // NOTE: the files are written with CR LF as often as LF; drop the CR the
    // way a text-mode read on the original platform does.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (inBody) visit(line);
    if (line == "end_header") inBody = true;
  }
}

}  // namespace

void LoadPly(Mesh& mesh, const std::string& filename) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(filename, &bytes)) return;
  mesh.sourceFile = filename;

  // Counted first, so a file of millions of tiny lines is refused before
  // anything is allocated for it.
  uint64_t vertexCount = 0, indexCount = 0;
  ForEachLine(mesh, bytes, [&](std::string_view line) {
    // Too short to classify: there is no second character to look at.
    if (IsVertexLine(line)) ++vertexCount;
    if (IsFaceLine(line)) indexCount += IsQuad(SplitTokens(line)) ? 6 : 3;
  });
  mesh.sourceLine = 0;
  mesh.ReserveWithinBudget(mesh.vertices.size() + vertexCount, mesh.indices.size() + indexCount);

  ForEachLine(mesh, bytes, [&](std::string_view line) {
    if (IsVertexLine(line)) ReadVertex(mesh, SplitTokens(line));
    if (IsFaceLine(line)) ReadFace(mesh, SplitTokens(line));
  });
}
