#version 330 core
// Sprite pixel shader (SpriteBatch): the texture times the vertex colour.
uniform sampler2D tex0;
in vec4 color;
in vec2 texCoord;
out vec4 outColor;
void main() {
  outColor = texture(tex0, texCoord) * color;
}
