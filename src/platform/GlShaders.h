// Shader compilation and program linking for the GL backend. Shader files
// are GLSL; the backend puts one define after the version line,
// CLIP_DEPTH_ZERO_TO_ONE, saying whether clip z already runs from 0 to 1.
// After linking, blocks are bound by the slot table the backend was given,
// and sampler uniforms named texN read texture slot N.
#pragma once

#include "platform/GlApi.h"

#include <string>

#include "platform/GlObjects.h"

std::string WithClipDefine(const std::string& source, bool zeroToOne);
// The compiled shader, or 0 after reporting the log on stderr.
GLuint CompileShader(GLenum stage, const std::string& source, const std::string& file);
// Links the pair into out (made current), or reports the log and returns false.
bool LinkProgram(GlState& state, const GlVertexShader& vs, const GlPixelShader& ps, GlProgram* out);
