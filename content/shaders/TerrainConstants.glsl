// The terrain pixel shader's block, slot b1 (TerrainConstants in scene/Light.h).
// NOTE: the CPU block is two floats then five float pairs packed 8 bytes
// apart (48 bytes). A std140 vec2 array would have a 16-byte stride, so the
// block is read as three vec4 and unpacked by float offset.
layout(std140) uniform TerrainConstants {
  vec4 terrainData[3];
};
