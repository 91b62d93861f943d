// The GL entry points the backend calls: libepoxy over desktop OpenGL 3.3
// core, or Emscripten's OpenGL ES 3.0 over WebGL 2 in the browser build. The
// few queries that differ between the two (context version, extensions) are
// answered here, so the backend asks one way.
//
// NOTE: WebGL 2 lacks base-vertex draws, polygon modes, depth clamping,
// texture read-back and the double-precision depth calls; the backend keeps a
// GLES path for each (COGMIRE_GLES).
#pragma once

#ifdef __EMSCRIPTEN__
#define COGMIRE_GLES 1
#include <GLES3/gl3.h>
// NOTE: the extension header needs the types of the one above; the blank
// line keeps the formatter from sorting it first.

#include <GLES2/gl2ext.h>
// Desktop fill-mode tokens: the resolved rasterizer state records them the same
// way on both; WebGL is never handed one.
#ifndef GL_LINE
#define GL_LINE 0x1B01
#define GL_FILL 0x1B02
#endif
#else
#include <epoxy/gl.h>
#endif

#include <cstdio>
#include <cstring>

// The context's version as major * 10 + minor (33, 45; 30 for ES 3.0).
inline int GlContextVersion() {
#ifdef COGMIRE_GLES
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  return major * 10 + minor;
#else
  return epoxy_gl_version();
#endif
}

inline bool GlHasExtension(const char* name) {
#ifdef COGMIRE_GLES
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (extension && std::strcmp(extension, name) == 0) return true;
  }
  return false;
#else
  return epoxy_has_gl_extension(name);
#endif
}
