#version 330 core
// Terrain pixel shader: base colour over the whole ground, a detail map
// tiled by the shader parameters, then up to five splat layers (a mask at
// the base coordinates choosing a tiled texture), lit like other objects.
#ifndef CLIP_DEPTH_ZERO_TO_ONE
#define CLIP_DEPTH_ZERO_TO_ONE 0
#endif

struct LightRecord {
  vec4 ambientColor;
  vec4 diffuseColor;
  vec3 lightPosition;
  float lightParam;
  vec4 lightParamVector;
};

layout(std140) uniform FrameConstants {
  LightRecord lightRecords[7];
  float opacity;
  int lightCount;
  int hasNormalMap;
  int lit;
  vec3 tint;
  int hasLightMap;
};

// NOTE: the CPU block is two floats then five float pairs packed 8 bytes
// apart (48 bytes). A std140 vec2 array would have a 16-byte stride, so the
// block is read as three vec4 and unpacked by float offset.
layout(std140) uniform TerrainConstants {
  vec4 terrainData[3];
};

uniform sampler2D tex0;
uniform sampler2D tex1;
uniform sampler2D tex2;
uniform sampler2D tex3;
uniform sampler2D tex4;
uniform sampler2D tex5;
uniform sampler2D tex6;
uniform sampler2D tex7;
uniform sampler2D tex8;
uniform sampler2D tex9;
uniform sampler2D tex10;
uniform sampler2D tex11;

in vec3 vWorldPosition;
in vec4 vColor;
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vTangent;
in vec3 vBinormal;
in vec3 vEye;

out vec4 outColor;

const vec3 kHaze = vec3(0.80, 0.68, 0.54);

vec3 Layer(vec3 colour, sampler2D mask, sampler2D layer, vec2 scale) {
  if (scale.x == 0.0 && scale.y == 0.0) return colour;  // no such layer
  float m = texture(mask, vTexCoord).r;
  return mix(colour, texture(layer, vTexCoord * scale).rgb, m);
}

vec3 Lighting(vec3 n) {
  vec3 light = vec3(0.0);
  int count = min(lightCount, 7);
  for (int i = 0; i < count; ++i) {
    vec3 l = normalize(lightRecords[i].lightPosition - vWorldPosition);
    light += lightRecords[i].ambientColor.rgb + lightRecords[i].diffuseColor.rgb * max(dot(n, l), 0.0);
  }
  if (count == 0) {
    vec3 l = normalize(vec3(400.0, 500.0, 600.0));
    light = vec3(0.25) + vec3(0.9) * max(dot(n, l), 0.0);
  }
  light += mix(vec3(0.10, 0.08, 0.06), vec3(0.12, 0.14, 0.17), n.y * 0.5 + 0.5);
  return light;
}

void main() {
  vec2 shaderParams = terrainData[0].xy;
  vec3 colour = texture(tex0, vTexCoord).rgb;
  colour = Layer(colour, tex2, tex3, terrainData[0].zw);
  colour = Layer(colour, tex4, tex5, terrainData[1].xy);
  colour = Layer(colour, tex6, tex7, terrainData[1].zw);
  colour = Layer(colour, tex8, tex9, terrainData[2].xy);
  colour = Layer(colour, tex10, tex11, terrainData[2].zw);
  float detail = texture(tex1, vTexCoord * shaderParams).r;
  colour *= 0.5 + detail;
  colour *= Lighting(normalize(vNormal));
  float haze = 1.0 - exp(-length(vEye - vWorldPosition) / 700.0);
  colour = mix(colour, kHaze, haze * 0.8);
  outColor = vec4(colour, 1.0);
}
