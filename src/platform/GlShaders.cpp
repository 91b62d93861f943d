// Compiling, linking and binding the blocks and samplers of GL programs.
#include "platform/GlShaders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/GlTranslate.h"

// Takes GLSL text to a linked GL program and explains the failures on the way. The source first
// has its version line and clip-depth define settled, then each stage is compiled alone, and a
// pair is linked and has its uniform blocks and texN samplers pointed at fixed binding points and
// units. Linking goes through GlState so that its cached current program stays true. Two further
// checks work at different stages: one compares the interfaces of two compiled shaders, the other
// asks the driver about a linked program. Both answer with text, empty when nothing was found.
std::string AsGlslEs300(const std::string& source) {
  static constexpr char kDesktop[] = "#version 330 core";
  constexpr size_t kLength = sizeof kDesktop - 1;
  if (source.compare(0, kLength, kDesktop) != 0) return source;
  size_t rest = kLength;
  // Only blanks may follow the version text on its line; with anything else there, the source is
  // returned unchanged.
  while (rest < source.size() &&
         (source[rest] == ' ' || source[rest] == '\t' || source[rest] == '\r'))
    ++rest;
  if (rest < source.size() && source[rest] != '\n') return source;
  // Steps over the old line's newline, since the replacement header brings its own. A source that
  // ends right after the version leaves an empty remainder.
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
  // In a converted source the define lands between the new version line and the precision
  // statements.
  return WithClipDefine(AsGlslEs300(source), zeroToOne);
#else
  return WithClipDefine(source, zeroToOne);
#endif
}

// GLSL allows only comments and white space before #version, so the define goes on the line after
// it, or at the very top when the source has none.
std::string WithClipDefine(const std::string& source, bool zeroToOne) {
  const std::string define =
      std::string("#define CLIP_DEPTH_ZERO_TO_ONE ") + (zeroToOne ? "1" : "0") + "\n";
  const size_t version = source.find("#version");
  if (version == std::string::npos) return define + source;
  const size_t lineEnd = source.find('\n', version);
  // The version line is the last one and lacks a newline; without the added one the define would
  // run into it.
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
  // The reported length counts the terminator and is 0 when there is no log, so at least one byte
  // is kept.
  std::string log(size_t(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
  std::fprintf(stderr, "%s: %s shader failed to compile:\n%s\n", file.c_str(),
               stage == GL_VERTEX_SHADER ? "vertex" : "pixel", log.c_str());
  glDeleteShader(shader);
  return 0;
}

namespace {

// The program must already be linked and current: glUniform1i writes to the current program,
// whereas glUniformBlockBinding names its own.
void AssignBlocksAndSamplers(const GlState& state, GLuint program) {
  GLint blocks = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
  for (GLint i = 0; i < blocks; ++i) {
    // Room for 63 characters and the terminator; a block is matched by its whole name, so table
    // names have to fit.
    char name[64] = {};
    glGetActiveUniformBlockName(program, GLuint(i), sizeof name, nullptr, name);
    for (const ConstantBlockSlot& entry : state.blockSlots)
      if (std::strcmp(name, entry.name) == 0)
        glUniformBlockBinding(program, GLuint(i),
                              UniformBinding(entry.stage == ShaderStage::Pixel, entry.slot));
  }
  for (int unit = 0; unit < GlState::kTextureUnits; ++unit) {
    const std::string sampler = "tex" + std::to_string(unit);
    const GLint location = glGetUniformLocation(program, sampler.c_str());
    // The location is -1 when the program has no active sampler of that name. An active tex3 is
    // set to unit 3.
    if (location >= 0) glUniform1i(location, unit);
  }
}

}  // namespace

namespace {

std::string BothFiles(const GlVertexShader& vs, const GlPixelShader& ps) {
  return "\"" + vs.Name() + "\" and \"" + ps.Name() + "\"";
}

std::string ProgramLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(size_t(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
  // Cuts at the first terminator, so that the trimming below sees the log's last real character.
  log.resize(std::strlen(log.c_str()));
  while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
  return log;
}

}  // namespace

// Writes out only on success and problem only on failure.
bool LinkProgram(GlState& state, const GlVertexShader& vs, const GlPixelShader& ps, GlProgram* out,
                 std::string* problem) {
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs.name);
  glAttachShader(program, ps.name);
  glLinkProgram(program);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    *problem = BothFiles(vs, ps) + " do not link: " + ProgramLog(program);
    glDeleteProgram(program);
    return false;
  }
  state.UseProgram(program);
  AssignBlocksAndSamplers(state, program);
  out->name = program;
  out->linked = true;
  return true;
}

std::string ValidationProblem(GLuint program, const GlVertexShader& vs, const GlPixelShader& ps) {
  // Validation judges the GL state of this moment, so the draw's textures and buffers should be
  // bound before the call.
  glValidateProgram(program);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_VALIDATE_STATUS, &ok);
  if (ok) return {};
  return BothFiles(vs, ps) + " do not validate: " + ProgramLog(program);
}

#ifdef COGMIRE_GLES
std::string StageMismatch(const GlState&, const GlVertexShader&, const GlPixelShader&) {
  return {};
}
#else
namespace {

struct Variable {
  std::string name;
  GLint type = 0;
  GLint arraySize = 0;
};

// The active variables of one interface (GL_PROGRAM_INPUT or _OUTPUT) of a
// shader linked alone as a separable program; built-ins (gl_*) left out.
std::vector<Variable> StageInterface(GLuint shader, GLenum interface) {
  const GLuint program = glCreateProgram();
  // Separable linking lets one stage link alone and keeps its inputs and outputs as an interface
  // that can be queried.
  glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
  glAttachShader(program, shader);
  glLinkProgram(program);
  std::vector<Variable> variables;
  // When the link fails, count stays 0, the loop is skipped and the list comes back empty.
  GLint linked = GL_FALSE, count = 0, longest = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked) {
    glGetProgramInterfaceiv(program, interface, GL_ACTIVE_RESOURCES, &count);
    glGetProgramInterfaceiv(program, interface, GL_MAX_NAME_LENGTH, &longest);
  }
  for (GLint i = 0; i < count; ++i) {
    std::string name(size_t(std::max(longest, 1)), '\0');
    GLsizei length = 0;
    glGetProgramResourceName(program, interface, GLuint(i), GLsizei(name.size()), &length,
                             name.data());
    // The buffer is sized for the longest name; with longest at 6, "uv" returns length 2 and is
    // cut to that.
    name.resize(size_t(std::max(length, 0)));
    const GLenum properties[] = {GL_TYPE, GL_ARRAY_SIZE};
    GLint values[2] = {};
    glGetProgramResourceiv(program, interface, GLuint(i), 2, properties, 2, nullptr, values);
    if (name.compare(0, 3, "gl_") != 0) variables.push_back({name, values[0], values[1]});
  }
  glDeleteProgram(program);
  return variables;
}

// Unlisted types appear as their decimal GL value. A vec4 with array size 3 gives "vec4[3]"; sizes
// of 1 or less add no suffix.
std::string TypeName(GLint type, GLint arraySize) {
  static const struct {
    GLint type;
    const char* name;
  } kNames[] = {{GL_FLOAT, "float"},
                {GL_FLOAT_VEC2, "vec2"},
                {GL_FLOAT_VEC3, "vec3"},
                {GL_FLOAT_VEC4, "vec4"},
                {GL_INT, "int"},
                {GL_INT_VEC2, "ivec2"},
                {GL_INT_VEC3, "ivec3"},
                {GL_INT_VEC4, "ivec4"},
                {GL_UNSIGNED_INT, "uint"},
                {GL_UNSIGNED_INT_VEC2, "uvec2"},
                {GL_UNSIGNED_INT_VEC3, "uvec3"},
                {GL_UNSIGNED_INT_VEC4, "uvec4"},
                {GL_FLOAT_MAT2, "mat2"},
                {GL_FLOAT_MAT3, "mat3"},
                {GL_FLOAT_MAT4, "mat4"}};
  std::string name = "type " + std::to_string(type);
  for (const auto& entry : kNames)
    if (entry.type == type) name = entry.name;
  if (arraySize > 1) name.append("[").append(std::to_string(arraySize)).append("]");
  return name;
}

}  // namespace

// Pairs variables by name and stops at the first bad input; outputs that no input reads are not
// reported. For a vec2 uv written as vec3, the text says the pixel shader reads uv (vec2), which
// the vertex shader writes as vec3.
std::string StageMismatch(const GlState& state, const GlVertexShader& vs, const GlPixelShader& ps) {
  if (!state.caps.interfaceQuery) return {};
  const std::vector<Variable> outputs = StageInterface(vs.name, GL_PROGRAM_OUTPUT);
  for (const Variable& input : StageInterface(ps.name, GL_PROGRAM_INPUT)) {
    const auto fed = std::find_if(outputs.begin(), outputs.end(), [&](const Variable& output) {
      return output.name == input.name;
    });
    const std::string reads = "\"" + ps.Name() + "\" reads " + input.name + " (" +
                              TypeName(input.type, input.arraySize) + ")";
    // The missing case must return first, because the next test dereferences the found output.
    if (fed == outputs.end()) return reads + ", which \"" + vs.Name() + "\" does not write";
    if (fed->type != input.type || fed->arraySize != input.arraySize)
      return reads + ", which \"" + vs.Name() + "\" writes as " +
             TypeName(fed->type, fed->arraySize);
  }
  return {};
}
#endif
