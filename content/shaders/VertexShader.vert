#version 330 core
// Ordinary vertex shader: row vectors times world, view and projection; it
// hands the pixel shader world-space position, frame vectors and the eye.
// What varies too slowly across a triangle to be seen per pixel is done here
// once per vertex: the ground's lighting, the haze, and the model's vectors
// to the eye and to the first light. Each pixel shader reads only what it
// needs; the linker drops the rest from its program.
#ifndef CLIP_DEPTH_ZERO_TO_ONE
#define CLIP_DEPTH_ZERO_TO_ONE 0
#endif

#include "ObjectConstants.glsl"
#include "FrameConstants.glsl"
#include "VertexInputs.glsl"

out vec3 vWorldPosition;
out vec4 vColor;
out vec2 vTexCoord;
out vec3 vNormal;
out vec3 vTangent;
out vec3 vBinormal;
out vec3 vToEye;       // world position to the eye, not normalised: exact when interpolated
out vec3 vToLight;     // world position to the first light, likewise
out float vHaze;       // how much of the haze colour covers the surface
out vec3 vGroundLight; // the ground's light: ambient, diffuse and the bounce

const float kHazeDistance = 700.0;
const float kHazeStrength = 0.8;

vec3 GroundLight(vec3 n, vec3 position) {
  vec3 light = vec3(0.0);
  int count = min(lightCount, 7);
  for (int i = 0; i < count; ++i) {
    vec3 l = normalize(lightRecords[i].lightPosition - position);
    light += lightRecords[i].ambientColor.rgb + lightRecords[i].diffuseColor.rgb * max(dot(n, l), 0.0);
  }
  if (count == 0) {
    // Before the first frame of play the records are still empty: a default sun.
    vec3 l = normalize(vec3(400.0, 500.0, 600.0));
    light = vec3(0.25) + vec3(0.9) * max(dot(n, l), 0.0);
  }
  // Light bounced from the sky and the sand keeps shaded slopes readable.
  light += mix(vec3(0.10, 0.08, 0.06), vec3(0.12, 0.14, 0.17), n.y * 0.5 + 0.5);
  return light;
}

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
  vec3 eye = -(mat3(view) * t);
  vToEye = eye - vWorldPosition;
  vToLight = lightRecords[0].lightPosition - vWorldPosition;
  vHaze = kHazeStrength * (1.0 - exp(-length(vToEye) / kHazeDistance));
  vGroundLight = GroundLight(normalize(vNormal), vWorldPosition);
}
