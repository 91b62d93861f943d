// The GLES path's rewrite of desktop shader sources and the clip define's place.
#include <gtest/gtest.h>

#include "platform/GlShaders.h"

namespace {

// Expected replacement for the whole desktop version line, its line ending included, so a source
// that is only that line with no newline still yields this full text.
const std::string kEsHeader =
    "#version 300 es\nprecision highp float;\nprecision highp int;\n"
    "precision highp sampler2D;\nprecision highp samplerCube;\n";

// A match needs the line to start the source and end after "core": a trailing space and carriage
// return are absorbed, while "coreX" or a leading "//" leaves the source untouched.
TEST(GlShaders, DesktopVersionLineBecomesEsWithPrecisionsOthersStay) {
  struct Case {
    const char* source;
    std::string expected;
  } cases[] = {
      {"#version 330 core\nvoid main() {}\n", kEsHeader + "void main() {}\n"},
      {"#version 330 core \r\nout vec4 c;\n", kEsHeader + "out vec4 c;\n"},
      {"#version 330 core", kEsHeader},
      {"#version 300 es\nvoid main() {}\n", "#version 300 es\nvoid main() {}\n"},
      {"#version 330 compatibility\n", "#version 330 compatibility\n"},
      {"#version 330 coreX\n", "#version 330 coreX\n"},
      {"// #version 330 core\n", "// #version 330 core\n"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AsGlslEs300(c.source), c.expected) << c.source;
}

TEST(GlShaders, ClipDefineFollowsTheEsVersionLine) {
  const std::string es = WithClipDefine(AsGlslEs300("#version 330 core\nvoid main() {}\n"), true);
  // Searching back from position 0 can match only at the start, so this is a prefix check; GLSL
  // wants #version ahead of the define.
  EXPECT_EQ(es.rfind("#version 300 es\n#define CLIP_DEPTH_ZERO_TO_ONE 1\n", 0), 0u) << es;
  EXPECT_NE(es.find("precision highp float;\nprecision highp int;"), std::string::npos) << es;
}

}  // namespace
