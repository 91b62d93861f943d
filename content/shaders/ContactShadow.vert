#version 330 core
// Contact-shadow vertex shader (ContactShadows): the game's vertex layout and
// object block, of which only view and projection are used, as the quads are
// laid out in world space. The strength is the vertex alpha, the tint its
// colour, the kind (blob or mark) the tangent's x.
#include "ObjectConstants.glsl"
#include "VertexInputs.glsl"
out float strength;
out vec2 across;
out vec3 tint;
flat out int kind;
void main() {
  gl_Position = vec4(inPosition, 1.0) * view * projection;
#if !CLIP_DEPTH_ZERO_TO_ONE
  gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
#endif
  strength = inColor.a;
  across = inTexCoord * 2.0 - 1.0;
  tint = inColor.rgb;
  kind = int(inTangent.x + 0.5);
}
