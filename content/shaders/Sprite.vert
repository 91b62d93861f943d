#version 330 core
// Sprite vertex shader (SpriteBatch): quads given in pixels of the viewport,
// top-left origin, to clip space; colour and texture coordinate pass on.
layout(std140) uniform SpriteConstants {
  vec4 viewportSize;
};
#include "VertexInputs.glsl"
out vec4 color;
out vec2 texCoord;
void main() {
  vec2 ndc = vec2(inPosition.x / viewportSize.x * 2.0 - 1.0, 1.0 - inPosition.y / viewportSize.y * 2.0);
  gl_Position = vec4(ndc, inPosition.z, 1.0);
#if !CLIP_DEPTH_ZERO_TO_ONE
  gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
#endif
  color = inColor;
  texCoord = inTexCoord;
}
