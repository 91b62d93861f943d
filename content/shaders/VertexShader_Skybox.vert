#version 330 core
// Sky vertex shader: the world matrix only moves the sky to the camera; the
// vertex is pushed to the far plane (z = w) so everything drawn later covers
// it, and its object-space position is the cube-map lookup direction.
#ifndef CLIP_DEPTH_ZERO_TO_ONE
#define CLIP_DEPTH_ZERO_TO_ONE 0
#endif

layout(std140) uniform ObjectConstants {
  mat4 world;
  mat4 view;
  mat4 projection;
};

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inTexCoord;
layout(location = 3) in vec3 inNormal;
layout(location = 4) in vec3 inTangent;
layout(location = 5) in vec3 inBinormal;

out vec3 vDirection;

void main() {
  vec4 clip = vec4(inPosition, 1.0) * world * view * projection;
  // Depth 1.0 in both clip conventions: (2w - w) / w and w / w.
  gl_Position = clip.xyww;
  vDirection = inPosition;
}
