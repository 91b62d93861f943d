// The ASCII PLY subset: the header is skipped up to "end_header", then every
// line is a vertex (x y z nx ny nz s t) or a face (3 or 4 indices), told apart
// by its first two characters. The header's declarations are never read.
#include <cstdlib>
#include <fstream>
#include <string>

#include "assets/DecimalText.h"
#include "assets/Mesh.h"
#include "platform/Files.h"

namespace {

constexpr int kTokens = 8;

// Token k runs from the k-th space (which belongs to it) up to the next one;
// tokens past the eighth are dropped, and missing ones are empty.
struct Tokens {
  const char* begin[kTokens];
  const char* end[kTokens];
};

Tokens SplitTokens(const std::string& line) {
  Tokens tokens;
  const char* const lineEnd = line.data() + line.size();
  int counter = 0;
  tokens.begin[0] = line.data();
  for (const char* p = line.data(); p < lineEnd && counter < kTokens; ++p) {
    if (*p != ' ') continue;
    tokens.end[counter] = p;
    if (++counter < kTokens) tokens.begin[counter] = p;
  }
  for (; counter < kTokens; ++counter) {
    tokens.end[counter] = lineEnd;
    if (counter + 1 < kTokens) tokens.begin[counter + 1] = lineEnd;
  }
  return tokens;
}

double TokenValue(const Tokens& tokens, int k) { return ReadDecimal(tokens.begin[k], tokens.end[k]); }

int CountSpaces(const std::string& line) {
  int spaces = 0;
  for (const char c : line) spaces += c == ' ';
  return spaces;
}

// Truncates toward zero; a value no index can have becomes one that fails
// the range check instead of an undefined conversion.
uint32_t ToIndex(double value) {
  if (!(value > -1.0 && value < 4294967296.0)) return UINT32_MAX;
  return uint32_t(value);
}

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

void ReadFace(Mesh& mesh, const std::string& line, const Tokens& tokens) {
  const int spaces = CountSpaces(line);
  const uint32_t i1 = ToIndex(TokenValue(tokens, 1)), i2 = ToIndex(TokenValue(tokens, 2));
  const uint32_t i3 = ToIndex(TokenValue(tokens, 3)), i4 = ToIndex(TokenValue(tokens, 4));
  if (spaces == 4) {
    mesh.AddTriangle(i2, i4, i1);
    mesh.AddTriangle(i4, i2, i3);
  } else {
    mesh.AddTriangle(i1, i2, i3);
  }
}

}  // namespace

void LoadPly(Mesh& mesh, const std::string& filename) {
  std::ifstream file(NativePath(filename));
  if (!file) return;
  mesh.sourceFile = filename;
  mesh.sourceLine = 0;

  std::string line;
  bool inBody = false;
  while (std::getline(file, line)) {
    ++mesh.sourceLine;
    // NOTE: the files are written with CR LF as often as LF; drop the CR the
    // way a text-mode read on the original platform does.
    if (!line.empty() && line.back() == '\r') line.pop_back();

    // Too short to classify: there is no second character to look at.
    if (inBody && line.length() >= 2) {
      if (line[1] != ' ') ReadVertex(mesh, SplitTokens(line));
      if ((line[0] == '3' || line[0] == '4') && line[1] == ' ') ReadFace(mesh, line, SplitTokens(line));
    }
    if (line == "end_header") inBody = true;
  }
}
