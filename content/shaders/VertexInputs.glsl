// The vertex layout by location (Vertex in assets/Mesh.h; the backend gives
// POSITION, COLOR, TEXCOORD, NORMAL, TANGENT and BINORMAL these locations).
// The sprites use the first three with a vertex of their own.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inTexCoord;
layout(location = 3) in vec3 inNormal;
layout(location = 4) in vec3 inTangent;
layout(location = 5) in vec3 inBinormal;
