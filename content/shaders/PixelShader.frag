#version 330 core
// Ordinary pixel shader: diffuse texture lit by the frame's light records
// (ambient plus diffuse toward each light position, a little sky fill and
// a soft highlight), optional normal map and glowing lightmap, the object's
// tint and opacity. Unlit objects (particles) are texture times tint. The
// haze comes from the vertices; so do the vectors to the eye and the first
// light, which interpolate exactly and are normalised here.
#ifndef CLIP_DEPTH_ZERO_TO_ONE
#define CLIP_DEPTH_ZERO_TO_ONE 0
#endif

#include "FrameConstants.glsl"

uniform sampler2D tex0;
uniform sampler2D tex1;
uniform sampler2D tex2;

in vec3 vWorldPosition;
in vec4 vColor;
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vTangent;
in vec3 vBinormal;
in vec3 vToEye;
in vec3 vToLight;
in float vHaze;

out vec4 outColor;

const vec3 kHaze = vec3(0.80, 0.68, 0.54);

vec3 SurfaceNormal() {
  vec3 n = normalize(vNormal);
  if (hasNormalMap != 0) {
    // The binormal follows increasing u, the tangent increasing v.
    vec3 m = texture(tex1, vTexCoord).xyz * 2.0 - 1.0;
    n = normalize(m.x * normalize(vBinormal) + m.y * normalize(vTangent) + m.z * n);
  }
  return n;
}

// The soft highlight: pow(x, 32) as five squarings.
float Highlight(float x) {
  x *= x;
  x *= x;
  x *= x;
  x *= x;
  return x * x;
}

vec3 LightFrom(int i, vec3 l, vec3 n, vec3 toEye) {
  float d = max(dot(n, l), 0.0);
  float s = d > 0.0 ? Highlight(max(dot(n, normalize(l + toEye)), 0.0)) * 0.2 : 0.0;
  return lightRecords[i].ambientColor.rgb + lightRecords[i].diffuseColor.rgb * (d + s);
}

vec3 Lighting(vec3 n, vec3 toEye) {
  vec3 light = vec3(0.0);
  int count = min(lightCount, 7);
  if (count > 0) light = LightFrom(0, normalize(vToLight), n, toEye);
  for (int i = 1; i < count; ++i)
    light += LightFrom(i, normalize(lightRecords[i].lightPosition - vWorldPosition), n, toEye);
  if (count == 0) {
    // Before the first frame of play the records are still empty: a default sun.
    vec3 l = normalize(vec3(400.0, 500.0, 600.0));
    light = vec3(0.25) + vec3(0.9) * max(dot(n, l), 0.0);
  }
  // Light bounced from the sky and the sand keeps shaded sides readable.
  light += mix(vec3(0.10, 0.08, 0.06), vec3(0.12, 0.14, 0.17), n.y * 0.5 + 0.5);
  return light;
}

void main() {
  vec4 albedo = texture(tex0, vTexCoord) * vColor;
  if (lit == 0) {
    float alpha = albedo.a * clamp(opacity, 0.0, 1.0);
    // A (nearly) clear texel writes no depth, so a puff's corners hide nothing behind them.
    if (alpha < 0.01) discard;
    outColor = vec4(albedo.rgb * tint, alpha);
    return;
  }
  vec3 toEye = normalize(vToEye);
  vec3 colour = albedo.rgb * Lighting(SurfaceNormal(), toEye);
  if (hasLightMap != 0) colour += texture(tex2, vTexCoord).rgb;
  colour *= tint;
  colour = mix(colour, kHaze, vHaze);
  outColor = vec4(colour, albedo.a * clamp(opacity, 0.0, 1.0));
}
