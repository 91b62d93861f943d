#version 330 core
// Sky vertex shader: the world matrix only moves the sky to the camera; the
// vertex is pushed to the far plane (z = w) so everything drawn later covers
// it, and its object-space position is the cube-map lookup direction.
#ifndef CLIP_DEPTH_ZERO_TO_ONE
#define CLIP_DEPTH_ZERO_TO_ONE 0
#endif

#include "ObjectConstants.glsl"
#include "VertexInputs.glsl"

out vec3 vDirection;

void main() {
  vec4 clip = vec4(inPosition, 1.0) * world * view * projection;
  // Depth 1.0 in both clip conventions: (2w - w) / w and w / w.
  gl_Position = clip.xyww;
  vDirection = inPosition;
}
