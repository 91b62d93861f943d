#version 330 core
// Sky pixel shader: the cube map seen along the interpolated direction (a
// cube-map lookup does not depend on the direction's length).
#ifndef CLIP_DEPTH_ZERO_TO_ONE
#define CLIP_DEPTH_ZERO_TO_ONE 0
#endif

uniform samplerCube tex0;

in vec3 vDirection;
out vec4 outColor;

void main() {
  outColor = vec4(texture(tex0, vDirection).rgb, 1.0);
}
