#version 330 core
// Terrain pixel shader: base colour over the whole ground, a detail map
// tiled by the shader parameters, then up to five splat layers (a mask at
// the base coordinates choosing a tiled texture). The lighting and the haze
// come from the vertices: on a smooth height field they vary too slowly for
// a per-pixel term to show, and this shader covers most of the screen.
#ifndef CLIP_DEPTH_ZERO_TO_ONE
#define CLIP_DEPTH_ZERO_TO_ONE 0
#endif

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

in vec2 vTexCoord;
in float vHaze;
in vec3 vGroundLight;

out vec4 outColor;

const vec3 kHaze = vec3(0.80, 0.68, 0.54);

vec3 Layer(vec3 colour, sampler2D mask, sampler2D layer, vec2 scale) {
  if (scale.x == 0.0 && scale.y == 0.0) return colour;  // no such layer
  float m = texture(mask, vTexCoord).r;
  return mix(colour, texture(layer, vTexCoord * scale).rgb, m);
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
  colour *= vGroundLight;
  colour = mix(colour, kHaze, vHaze);
  outColor = vec4(colour, 1.0);
}
