// The vertex shaders' block, slot b0 (ObjectConstants in scene/Light.h):
// row-vector matrices, applied as position * world * view * projection.
layout(std140) uniform ObjectConstants {
  mat4 world;
  mat4 view;
  mat4 projection;
};
