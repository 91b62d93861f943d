#version 330 core
// Ordinary vertex shader: row vectors times world, view and projection; it
// hands the pixel shader world-space position, frame vectors and the eye.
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

out vec3 vWorldPosition;
out vec4 vColor;
out vec2 vTexCoord;
out vec3 vNormal;
out vec3 vTangent;
out vec3 vBinormal;
out vec3 vEye;

void main() {
  vec4 worldPosition = vec4(inPosition, 1.0) * world;
  gl_Position = worldPosition * view * projection;
#if !CLIP_DEPTH_ZERO_TO_ONE
  // NOTE: the projection produces z in [0, w]; GL clips to [-w, w].
  gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
#endif
  vWorldPosition = worldPosition.xyz;
  vColor = inColor;
  vTexCoord = inTexCoord;
  vNormal = (vec4(inNormal, 0.0) * world).xyz;
  vTangent = (vec4(inTangent, 0.0) * world).xyz;
  vBinormal = (vec4(inBinormal, 0.0) * world).xyz;
  // The view matrix is a rotation R then a translation t (p * R + t), so
  // the eye sits at -t * transpose(R).
  vec3 t = vec3(view[0][3], view[1][3], view[2][3]);
  vEye = -(mat3(view) * t);
}
