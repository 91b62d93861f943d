#version 330 core
// Terrain pixel shader: base colour over the whole ground, a detail map
// tiled by the shader parameters, then up to five splat layers (a mask at
// the base coordinates choosing a tiled texture). The lighting and the haze
// come from the vertices: on a smooth height field they vary too slowly for
// a per-pixel term to show, and this shader covers most of the screen.
// With PACKED_LAYERS n defined (1 to 4), the terrain has n layers and their
// masks come as the channels of one texture at tex12: one fetch for all.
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
#ifdef PACKED_LAYERS
uniform sampler2D tex12;
#endif

in vec2 vTexCoord;
in float vHaze;
in vec3 vGroundLight;

out vec4 outColor;

const vec3 kHaze = vec3(0.80, 0.68, 0.54);

vec3 Layer(vec3 colour, float m, sampler2D layer, vec2 scale) {
  if (scale.x == 0.0 && scale.y == 0.0) return colour;  // no such layer
  return mix(colour, texture(layer, vTexCoord * scale).rgb, m);
}

vec3 Layers(vec3 colour) {
#ifdef PACKED_LAYERS
  vec4 masks = texture(tex12, vTexCoord);
  colour = Layer(colour, masks.r, tex3, terrainData[0].zw);
#if PACKED_LAYERS > 1
  colour = Layer(colour, masks.g, tex5, terrainData[1].xy);
#endif
#if PACKED_LAYERS > 2
  colour = Layer(colour, masks.b, tex7, terrainData[1].zw);
#endif
#if PACKED_LAYERS > 3
  colour = Layer(colour, masks.a, tex9, terrainData[2].xy);
#endif
#else
  // NOTE: both sides of a branch cost alike on a software rasteriser, so the
  // unpacked form fetches all five masks and layers even where fewer exist.
  colour = Layer(colour, texture(tex2, vTexCoord).r, tex3, terrainData[0].zw);
  colour = Layer(colour, texture(tex4, vTexCoord).r, tex5, terrainData[1].xy);
  colour = Layer(colour, texture(tex6, vTexCoord).r, tex7, terrainData[1].zw);
  colour = Layer(colour, texture(tex8, vTexCoord).r, tex9, terrainData[2].xy);
  colour = Layer(colour, texture(tex10, vTexCoord).r, tex11, terrainData[2].zw);
#endif
  return colour;
}

void main() {
  vec2 shaderParams = terrainData[0].xy;
  vec3 colour = Layers(texture(tex0, vTexCoord).rgb);
  float detail = texture(tex1, vTexCoord * shaderParams).r;
  colour *= 0.5 + detail;
  colour *= vGroundLight;
  colour = mix(colour, kHaze, vHaze);
  outColor = vec4(colour, 1.0);
}
