// Device enums and descriptions as GL values, the resolved fixed-function
// state of the device's state objects (and of their absence), and its
// application to GL.
#include "platform/GlTranslate.h"

#include <algorithm>
#include <cstring>

// Maps device enums, formats and state descriptions to GL values and issues the resulting state.
// Fixed-function state takes two steps: a Resolve function turns a description, or null, into a
// plain setting without touching GL, and the matching Apply function makes the GL calls from that
// setting alone. Nothing is cached here, so each Apply call issues its state again. Both shader
// stages share one range of uniform bindings: vertex slot 0 takes binding 0 and pixel slots 0 and
// 1 take 1 and 2, so a vertex slot 1 would collide with pixel slot 0.
GLuint UniformBinding(bool pixelStage, uint32_t slot) { return pixelStage ? 1 + slot : slot; }

GlFormat GlFormatOf(Format format) {
  switch (format) {
    case Format::R8G8B8A8_UNorm:
      return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false};
#ifdef COGMIRE_GLES
    // NOTE: WebGL 2 takes no BGRA; UploadLevel swaps the channels.
    case Format::B8G8R8A8_UNorm:
      return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false};
#else
    case Format::B8G8R8A8_UNorm:
      // BGRA describes only the byte order of the uploaded data; the texture is stored as RGBA8,
      // so shaders still read red from r.
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false};
#endif
    case Format::R32G32B32A32_Float:
      return {GL_RGBA32F, GL_RGBA, GL_FLOAT, false};
    case Format::BC1_UNorm:
      // Compressed uploads take no pixel format or type, hence the two zeros.
      return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true};
    case Format::BC2_UNorm:
      return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true};
    case Format::BC3_UNorm:
      return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true};
    default:
      return {};
  }
}

// A value outside the enum falls through to GL_ONE, the factor that leaves its input unscaled.
GLenum GlBlend(Blend blend) {
  switch (blend) {
    case Blend::Zero:
      return GL_ZERO;
    case Blend::One:
      return GL_ONE;
    case Blend::SrcColor:
      return GL_SRC_COLOR;
    case Blend::InvSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha:
      return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha:
      return GL_DST_ALPHA;
    case Blend::InvDestAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
  }
  return GL_ONE;
}

GLenum GlBlendOp(BlendOp op) {
  switch (op) {
    case BlendOp::Add:
      return GL_FUNC_ADD;
    case BlendOp::Subtract:
      return GL_FUNC_SUBTRACT;
    case BlendOp::RevSubtract:
      return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min:
      // GL ignores the blend factors for min and max.
      return GL_MIN;
    case BlendOp::Max:
      return GL_MAX;
  }
  return GL_FUNC_ADD;
}

GLenum GlCompare(ComparisonFunc func) {
  switch (func) {
    case ComparisonFunc::Never:
      return GL_NEVER;
    case ComparisonFunc::Less:
      return GL_LESS;
    case ComparisonFunc::Equal:
      return GL_EQUAL;
    case ComparisonFunc::LessEqual:
      return GL_LEQUAL;
    case ComparisonFunc::Greater:
      return GL_GREATER;
    case ComparisonFunc::NotEqual:
      return GL_NOTEQUAL;
    case ComparisonFunc::GreaterEqual:
      return GL_GEQUAL;
    // None is what a sampler description starts with; it compares like Always, so nothing is
    // rejected.
    case ComparisonFunc::None:
    case ComparisonFunc::Always:
      return GL_ALWAYS;
  }
  return GL_ALWAYS;
}

GLenum GlStencilOp(StencilOp op) {
  switch (op) {
    case StencilOp::Zero:
      return GL_ZERO;
    case StencilOp::Replace:
      return GL_REPLACE;
    // None and Keep both end here and leave the stored stencil value alone.
    default:
      return GL_KEEP;
  }
}

GLenum GlAddress(AddressMode mode) {
  switch (mode) {
    case AddressMode::Wrap:
      return GL_REPEAT;
    case AddressMode::Mirror:
      return GL_MIRRORED_REPEAT;
    case AddressMode::Clamp:
      return GL_CLAMP_TO_EDGE;
#ifdef COGMIRE_GLES
    case AddressMode::Border:
      return GL_CLAMP_TO_EDGE;  // WebGL 2 has no border colour
#else
    case AddressMode::Border:
      return GL_CLAMP_TO_BORDER;
#endif
  }
  return GL_REPEAT;
}

// The position in the table is the attribute location, so reordering it would feed shaders the
// wrong inputs: "TEXCOORD" gives 2. Matching is case-sensitive, and the semantic index plays no
// part.
int SemanticLocation(const char* semantic) {
  static const char* const kSemantics[] = {"POSITION", "COLOR",   "TEXCOORD",
                                           "NORMAL",   "TANGENT", "BINORMAL"};
  if (!semantic) return -1;
  for (int i = 0; i < 6; ++i)
    if (std::strcmp(semantic, kSemantics[i]) == 0) return i;
  return -1;
}

GlBlendSetting ResolveBlend(const BlendDesc* desc) {
  RenderTargetBlendDesc target;
  // A default description has a write mask of 0, which would turn off all colour output, so the
  // null case must set it. A mask from a real description is taken as it is, even 0.
  target.renderTargetWriteMask = 0xF;  // no state: write everything, no blending
  // Only the first target's settings are used, whatever independentBlendEnable says.
  if (desc) target = desc->renderTarget[0];
  GlBlendSetting setting;
  setting.enable = target.blendEnable;
  setting.srcColor = GlBlend(target.srcBlend);
  setting.dstColor = GlBlend(target.destBlend);
  setting.srcAlpha = GlBlend(target.srcBlendAlpha);
  setting.dstAlpha = GlBlend(target.destBlendAlpha);
  setting.colorOp = GlBlendOp(target.blendOp);
  setting.alphaOp = GlBlendOp(target.blendOpAlpha);
  setting.writeMask = target.renderTargetWriteMask;
  return setting;
}

GlDepthSetting ResolveDepthStencil(const DepthStencilDesc* desc) {
  DepthStencilDesc d;
  if (desc) {
    d = *desc;
  } else {  // no state: depth test LESS with writes, no stencil
    // The struct's own defaults have the depth test and depth writes off, so both are switched on
    // here; LESS and the disabled stencil already come from the defaults.
    d.depthEnable = true;
    d.depthWriteMask = DepthWriteMask::All;
  }
  // The device struct lists the comparison last, while GlStencilFace takes it first, followed by
  // the stencil-fail, depth-fail and pass operations.
  auto face = [](const DepthStencilOpDesc& op) {
    return GlStencilFace{GlCompare(op.stencilFunc), GlStencilOp(op.stencilFailOp),
                         GlStencilOp(op.stencilDepthFailOp), GlStencilOp(op.stencilPassOp)};
  };
  GlDepthSetting setting;
  setting.depthTest = d.depthEnable;
  setting.depthWrite = d.depthWriteMask == DepthWriteMask::All;
  setting.depthFunc = GlCompare(d.depthFunc);
  setting.stencilTest = d.stencilEnable;
  setting.stencilReadMask = d.stencilReadMask;
  setting.stencilWriteMask = d.stencilWriteMask;
  setting.front = face(d.frontFace);
  setting.back = face(d.backFace);
  return setting;
}

GlRasterSetting ResolveRasterizer(const RasterizerDesc* desc) {
  // Null gives the struct's defaults: filled, back faces culled, clockwise front faces, depth
  // clipping on.
  const RasterizerDesc d = desc ? *desc : RasterizerDesc{};
  GlRasterSetting setting;
  setting.cull = d.cullMode != CullMode::None;
  // With culling off this still says GL_BACK, which has no effect because ApplyRasterizer then
  // skips glCullFace.
  setting.cullFace = d.cullMode == CullMode::Front ? GL_FRONT : GL_BACK;
  setting.frontFace = d.frontCounterClockwise ? GL_CCW : GL_CW;
  setting.polygonMode = d.fillMode == FillMode::Wireframe ? GL_LINE : GL_FILL;
  // NOTE: no depth clipping means clamping fragments to the depth range.
  setting.depthClamp = !d.depthClipEnable;
  setting.scissor = d.scissorEnable;
  // Either bias alone is enough to switch the offset on; with both at zero it stays disabled.
  setting.polygonOffset = d.depthBias != 0 || d.slopeScaledDepthBias != 0;
  setting.offsetFactor = d.slopeScaledDepthBias;
  setting.offsetUnits = float(d.depthBias);
  return setting;
}

void Enable(GLenum capability, bool on) {
  if (on)
    glEnable(capability);
  else
    glDisable(capability);
}

void ApplyBlend(const GlBlendSetting& s) {
  Enable(GL_BLEND, s.enable);
  // With blending off GL ignores factors and equations, so the old ones can stay until a later
  // setting enables it.
  if (s.enable) {
    glBlendFuncSeparate(s.srcColor, s.dstColor, s.srcAlpha, s.dstAlpha);
    glBlendEquationSeparate(s.colorOp, s.alphaOp);
  }
  // Sent even without blending, because the mask applies to every colour write, clears included.
  // Bits 0 to 3 are red, green, blue and alpha: 0x7 writes colour and keeps the stored alpha.
  glColorMask(s.writeMask & 1, (s.writeMask >> 1) & 1, (s.writeMask >> 2) & 1,
              (s.writeMask >> 3) & 1);
}

void ApplyDepthStencil(const GlDepthSetting& s, uint32_t stencilRef) {
  // GL writes no depth while the depth test is disabled, even if the depth mask is on.
  Enable(GL_DEPTH_TEST, s.depthTest);
  glDepthFunc(s.depthFunc);
  // This mask and the stencil mask below also limit glClear, so a clear that follows is bound by
  // the last setting applied.
  glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
  Enable(GL_STENCIL_TEST, s.stencilTest);
  glStencilMask(s.stencilWriteMask);
  const GlStencilFace* faces[2] = {&s.front, &s.back};
  const GLenum glFaces[2] = {GL_FRONT, GL_BACK};
  for (int i = 0; i < 2; ++i) {
    // Both faces share the reference value and read mask; only the comparison and the operations
    // differ per face.
    glStencilFuncSeparate(glFaces[i], faces[i]->func, GLint(stencilRef), s.stencilReadMask);
    glStencilOpSeparate(glFaces[i], faces[i]->failOp, faces[i]->depthFailOp, faces[i]->passOp);
  }
}

void ApplyRasterizer(const GlRasterSetting& s) {
  Enable(GL_CULL_FACE, s.cull);
  if (s.cull) glCullFace(s.cullFace);
  glFrontFace(s.frontFace);
#ifndef COGMIRE_GLES  // WebGL 2 draws filled and clips depth, always
  // Core profiles accept the polygon mode only for both faces together.
  glPolygonMode(GL_FRONT_AND_BACK, s.polygonMode);
  Enable(GL_DEPTH_CLAMP, s.depthClamp);
#endif
  // An enabled scissor test also confines clears to its rectangle.
  Enable(GL_SCISSOR_TEST, s.scissor);
  Enable(GL_POLYGON_OFFSET_FILL, s.polygonOffset);
  // The factor scales with the polygon's depth slope, while the units add a constant offset.
  if (s.polygonOffset) glPolygonOffset(s.offsetFactor, s.offsetUnits);
}
