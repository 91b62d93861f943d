#version 330 core
// Terrain pixel shader: base colour over the whole ground, a detail map
// tiled by the shader parameters, then up to five splat layers (a mask at
// the base coordinates choosing a tiled texture). The lighting and the haze
// come from the vertices: on a smooth height field they vary too slowly for
// a per-pixel term to show, and this shader covers most of the screen.
// With PACKED_LAYERS n defined (1 to 4), the terrain has n layers and their
// masks come as the channels of one texture at tex12: one fetch for all.
// With DETAIL_IN_FIRST_LAYER too, tex13 holds the first layer's texture at
// the detail map's tiling, the detail in its alpha: one fetch for both.
#ifndef CLIP_DEPTH_ZERO_TO_ONE
#define CLIP_DEPTH_ZERO_TO_ONE 0
#endif

#include "TerrainConstants.glsl"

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
#ifdef DETAIL_IN_FIRST_LAYER
uniform sampler2D tex13;
#define FIRST_LAYER tex13
#else
#define FIRST_LAYER tex3
#endif

in vec2 vTexCoord;
in float vHaze;
in vec3 vGroundLight;

out vec4 outColor;

const vec3 kHaze = vec3(0.80, 0.68, 0.54);

vec3 Layer(vec3 colour, float m, vec3 texel, vec2 scale) {
  if (scale.x == 0.0 && scale.y == 0.0) return colour;  // no such layer
  return mix(colour, texel, m);
}

vec3 Texel(sampler2D layer, vec2 scale) { return texture(layer, vTexCoord * scale).rgb; }

void main() {
  vec2 shaderParams = terrainData[0].xy;
  vec3 colour = texture(tex0, vTexCoord).rgb;
  vec4 first = texture(FIRST_LAYER, vTexCoord * terrainData[0].zw);
#ifdef PACKED_LAYERS
  vec4 masks = texture(tex12, vTexCoord);
  colour = Layer(colour, masks.r, first.rgb, terrainData[0].zw);
#if PACKED_LAYERS > 1
  colour = Layer(colour, masks.g, Texel(tex5, terrainData[1].xy), terrainData[1].xy);
#endif
#if PACKED_LAYERS > 2
  colour = Layer(colour, masks.b, Texel(tex7, terrainData[1].zw), terrainData[1].zw);
#endif
#if PACKED_LAYERS > 3
  colour = Layer(colour, masks.a, Texel(tex9, terrainData[2].xy), terrainData[2].xy);
#endif
#else
  // NOTE: both sides of a branch cost alike on a software rasteriser, so the
  // unpacked form fetches all five masks and layers even where fewer exist.
  colour = Layer(colour, texture(tex2, vTexCoord).r, first.rgb, terrainData[0].zw);
  colour = Layer(colour, texture(tex4, vTexCoord).r, Texel(tex5, terrainData[1].xy),
                 terrainData[1].xy);
  colour = Layer(colour, texture(tex6, vTexCoord).r, Texel(tex7, terrainData[1].zw),
                 terrainData[1].zw);
  colour = Layer(colour, texture(tex8, vTexCoord).r, Texel(tex9, terrainData[2].xy),
                 terrainData[2].xy);
  colour = Layer(colour, texture(tex10, vTexCoord).r, Texel(tex11, terrainData[2].zw),
                 terrainData[2].zw);
#endif
#ifdef DETAIL_IN_FIRST_LAYER
  float detail = first.a;
#else
  float detail = texture(tex1, vTexCoord * shaderParams).r;
#endif
  colour *= 0.5 + detail;
  colour *= vGroundLight;
  colour = mix(colour, kHaze, vHaze);
  outColor = vec4(colour, 1.0);
}
