#version 330 core
// Contact-shadow pixel shader (ContactShadows). A blob (kind 0): dense where
// the object meets the ground, then a long soft fall to nothing at the quad's
// inscribed circle. A mark: a smooth ring (kind 1, edible) or a ring with
// eight teeth pointing out (kind 2, would hurt), in its colour.
in float strength;
in vec2 across;
in vec3 tint;
flat in int kind;
out vec4 outColor;
void main() {
  float r = length(across);
  if (kind == 0) {
    float a = 1.0 - smoothstep(0.0, 0.97, r);
    outColor = vec4(0.0, 0.0, 0.0, strength * a * (0.6 + 0.4 * a));
    return;
  }
  float middle = 0.74;
  if (kind == 2) {
    float tooth = pow(abs(cos(4.0 * atan(across.y, across.x))), 8.0);
    middle = 0.66 + 0.24 * tooth;
  }
  float ring = 1.0 - smoothstep(0.05, 0.09, abs(r - middle));
  outColor = vec4(tint, strength * ring);
}
