// The pixel shaders' block, slot b0 (LightRecord and FrameConstants in
// scene/Light.h).
// NOTE: GL binds uniform blocks per program, not per stage, so the vertex
// shader that reads this block sees the pixel shader's: both take this one.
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
