// Compiling, linking and binding the blocks and samplers of GL programs.
#include "platform/GlShaders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/GlTranslate.h"

// Turns shader text into linked programs that are ready to draw with. The text is prepared first
// (dialect, then the clip define), CompileShader makes one shader per stage, and LinkProgram joins
// two compiled shaders and sets their block bindings and texture units. That last step goes
// through GlState, since sampler units can only be set on the current program and the binding
// cache must know which one that is. A failed compile or link prints the driver's log to stderr,
// deletes the GL object and returns 0 or false.
std::string AsGlslEs300(const std::string& source) {
  static constexpr char kDesktop[] = "#version 330 core";
  constexpr size_t kLength = sizeof kDesktop - 1;
  if (source.compare(0, kLength, kDesktop) != 0) return source;
  size_t rest = kLength;
  while (rest < source.size() &&
         (source[rest] == ' ' || source[rest] == '\t' || source[rest] == '\r'))
    ++rest;
  // Only blanks may follow "core" on the line; other trailing text leaves the source unchanged.
  // For "#version 330 core\r\nvoid" the scan skips \r, stops at \n, and the body starts at "void".
  if (rest < source.size() && source[rest] != '\n') return source;
  if (rest < source.size()) ++rest;
  // NOTE: ES has no default float precision in fragment shaders; highp keeps
  // world positions and depth as exact as on the desktop.
  return "#version 300 es\n"
         "precision highp float;\nprecision highp int;\n"
         "precision highp sampler2D;\nprecision highp samplerCube;\n" +
         source.substr(rest);
}

std::string ForThisGl(const std::string& source, bool zeroToOne) {
#ifdef COGMIRE_GLES
  // The dialect swap has to come first: it matches only at the very start of the text, and the
  // define then lands below the new version line.
  return WithClipDefine(AsGlslEs300(source), zeroToOne);
#else
  return WithClipDefine(source, zeroToOne);
#endif
}

std::string WithClipDefine(const std::string& source, bool zeroToOne) {
  const std::string define =
      std::string("#define CLIP_DEPTH_ZERO_TO_ONE ") + (zeroToOne ? "1" : "0") + "\n";
  // GLSL allows nothing but blanks and comments before #version, so the define goes on the line
  // after it, or at the top when there is none.
  const size_t version = source.find("#version");
  if (version == std::string::npos) return define + source;
  const size_t lineEnd = source.find('\n', version);
  if (lineEnd == std::string::npos) return source + "\n" + define;
  return source.substr(0, lineEnd + 1) + define + source.substr(lineEnd + 1);
}

GLuint CompileShader(GLenum stage, const std::string& source, const std::string& file) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The reported length includes the terminator and may be 0; at least one byte keeps the buffer
  // valid and prints an empty log.
  std::string log(size_t(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
  std::fprintf(stderr, "%s: %s shader failed to compile:\n%s\n", file.c_str(),
               stage == GL_VERTEX_SHADER ? "vertex" : "pixel", log.c_str());
  glDeleteShader(shader);
  return 0;
}

namespace {

void AssignBlocksAndSamplers(const GlState& state, GLuint program) {
  GLint blocks = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
  for (GLint i = 0; i < blocks; ++i) {
    char name[64] = {};
    glGetActiveUniformBlockName(program, GLuint(i), sizeof name, nullptr, name);
    // The table's stage only selects the binding number: pixel slot 1 becomes binding 2. A block
    // that matches no entry keeps the binding it had after linking.
    for (const ConstantBlockSlot& entry : state.blockSlots)
      if (std::strcmp(name, entry.name) == 0)
        glUniformBlockBinding(program, GLuint(i),
                              UniformBinding(entry.stage == ShaderStage::Pixel, entry.slot));
  }
  for (int unit = 0; unit < GlState::kTextureUnits; ++unit) {
    const std::string sampler = "tex" + std::to_string(unit);
    // The location is -1 when the program has no active sampler of that name, so gaps in the
    // numbering are fine.
    const GLint location = glGetUniformLocation(program, sampler.c_str());
    if (location >= 0) glUniform1i(location, unit);
  }
}

}  // namespace

bool LinkProgram(GlState& state, const GlVertexShader& vs, const GlPixelShader& ps,
                 GlProgram* out) {
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs.name);
  glAttachShader(program, ps.name);
  glLinkProgram(program);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
    std::fprintf(stderr, "%s + %s: shaders failed to link:\n%s\n", vs.Name().c_str(),
                 ps.Name().c_str(), log.c_str());
    // On failure out is left untouched, and its tried flag is not set on either path, so
    // remembering the attempt is up to the caller.
    glDeleteProgram(program);
    return false;
  }
  state.UseProgram(program);
  AssignBlocksAndSamplers(state, program);
  out->name = program;
  out->linked = true;
  return true;
}
