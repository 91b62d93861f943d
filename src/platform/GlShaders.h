// Shader compilation and program linking for the GL backend. Shader files
// are GLSL; the backend puts one define after the version line,
// CLIP_DEPTH_ZERO_TO_ONE, saying whether clip z already runs from 0 to 1.
// After linking, blocks are bound by the slot table the backend was given,
// and sampler uniforms named texN read texture slot N.
#pragma once

#include <string>

#include "platform/GlApi.h"
#include "platform/GlObjects.h"

std::string WithClipDefine(const std::string& source, bool zeroToOne);
// A source opening with "#version 330 core" as GLSL ES 3.00 (the version line
// swapped for "#version 300 es" and default precisions); any other as it is.
std::string AsGlslEs300(const std::string& source);
// The text handed to the driver: under GLES a desktop source becomes ES 3.00
// first, so the game's 330 core shaders run in WebGL 2 too.
std::string ForThisGl(const std::string& source, bool zeroToOne);
// The compiled shader, or 0 after reporting the log on stderr.
GLuint CompileShader(GLenum stage, const std::string& source, const std::string& file);
// Links the pair into out (made current), or returns false with the problem:
// the driver's log, after the two files' names.
bool LinkProgram(GlState& state, const GlVertexShader& vs, const GlPixelShader& ps, GlProgram* out,
                 std::string* problem);
// The first pixel-shader input that no vertex-shader output of the same type
// feeds, named with both files; empty when every input is fed. It needs the
// interface queries of GL 4.3 (caps.interfaceQuery); without them it finds
// nothing and the link's own checks stand.
// NOTE: desktop drivers link such a pair (Mesa only warns) and the input
// reads undefined values; llvmpipe has been seen to crash on it.
std::string StageMismatch(const GlState& state, const GlVertexShader& vs, const GlPixelShader& ps);
// The driver's validation of a linked program against the state it would be
// drawn with; empty when valid, else its log after the two files' names.
std::string ValidationProblem(GLuint program, const GlVertexShader& vs, const GlPixelShader& ps);
