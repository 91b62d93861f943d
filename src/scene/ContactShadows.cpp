// Contact shadows: a quad laid on the ground under each object, shaded by a
// small program of its own (content/shaders/ContactShadow.*, compiled in)
// as a soft round blob: the ordinary pixel shader costs far more per pixel,
// and blended pixels are what a software rasteriser pays for. The blob's
// strength is its vertices' alpha.
#include "scene/ContactShadows.h"

#include <algorithm>
#include <cmath>

#include "ContactShadowShaders.h"
#include "gameplay/ResourceManager.h"
#include "platform/SpriteBatch.h"
#include "scene/Camera.h"
#include "scene/Terrain.h"

namespace {

constexpr float kReach = 45.0f;         // farther blobs are a few pixels, not worth their cost
constexpr float kSizePerRadius = 2.0f;  // half the quad's side, per radius
// A big object's blob reaches at most this far past its radius: the contact
// reads the same, and blended pixels are what a software rasteriser pays for.
constexpr float kWidestSpread = 1.0f;
constexpr float kStrongest = 0.75f;
constexpr float kFadeRadii = 3.0f;       // gone when the lowest point is this many radii up
constexpr float kLift = 0.04f;           // above the ground, against depth fighting
constexpr float kMarkPerRadius = 1.25f;  // half the mark's side, per drawn radius
constexpr float kMarkStrength = 0.9f;
// NOTE: the drawn ground between grid points is not the queried one (the
// triangles' diagonals differ), so the blob is also pulled toward the eye
// by this much: it then wins the depth test wherever the ground is near.
constexpr float kPullTowardEye = 0.4f;

}  // namespace

ContactShadows::ContactShadows(GpuDevice* device, GpuContext* context)
    : context(context), vertices(kMaxBlobs * 4) {
  device->CreateVertexShader(kContactShadowVertexShader, sizeof kContactShadowVertexShader - 1,
                             "contact shadow", &vertexShader);
  device->CreatePixelShader(kContactShadowPixelShader, sizeof kContactShadowPixelShader - 1,
                            "contact shadow", &pixelShader);

  BufferDesc vertexDesc;
  vertexDesc.byteWidth = kMaxBlobs * 4 * sizeof(Vertex);
  vertexDesc.usage = Usage::Dynamic;
  vertexDesc.bindFlags = BindFlag::VertexBuffer;
  vertexDesc.cpuAccessFlags = CpuAccess::Write;
  device->CreateBuffer(vertexDesc, nullptr, &vertexBuffer);

  // Clockwise seen from above.
  CreateQuadIndexBuffer(device, kMaxBlobs, &indexBuffer);

  DepthStencilDesc depth;
  depth.depthEnable = true;
  depth.depthWriteMask = DepthWriteMask::Zero;
  depth.depthFunc = ComparisonFunc::LessEqual;
  device->CreateDepthStencilState(depth, &noDepthWrites);
}

ContactShadows::~ContactShadows() {
  SafeRelease(vertexShader);
  SafeRelease(pixelShader);
  SafeRelease(vertexBuffer);
  SafeRelease(indexBuffer);
  SafeRelease(noDepthWrites);
}

void ContactShadows::Begin(Float3 from) {
  count = 0;
  markCount = 0;
  eye = from;
}

bool ContactShadows::Blob(Float3 center, float radius, Float3* ground, Float3* normal,
                          float* strength) {
  if (!resources || !resources->terrain || !(radius > 0)) return false;
  const Vertex surface = resources->terrain->QuerySurface(center.x, center.y, center.z);
  if (surface.normal == Float3{0, 0, 0}) return false;  // off the grid
  // Below the ground (an enemy not yet placed by its first update) fades the same way.
  const float height = std::fabs(center.y - radius - surface.position.y);
  *strength = kStrongest * std::clamp(1.0f - height / (kFadeRadii * radius), 0.0f, 1.0f);
  *ground = surface.position;
  *normal = surface.normal;
  return *strength > 0;
}

void ContactShadows::Add(const Entity& entity, float width, GroundMark mark) {
  if (count == kMaxBlobs || !vertexShader || !pixelShader) return;
  const Float3 center = entity.WorldPosition();
  if (Distance(center, eye) > kReach) return;
  Float3 ground, normal;
  float strength = 0;
  if (!Blob(center, entity.radius, &ground, &normal, &strength)) return;

  // Two directions along the ground: across the slope and down it.
  Float3 across = Cross(normal, {0, 0, 1});
  across = Dot(across, across) > 1e-6f ? Normalize(across) : Float3{1, 0, 0};
  const Float3 along = Cross(across, normal);
  const float drawn = entity.radius * width;
  const float size = std::min(kSizePerRadius * drawn, drawn + kWidestSpread);
  const Float3 lifted = ground + normal * (kLift + 0.05f * size);
  const Float3 middle = lifted + Normalize(eye - lifted) * kPullTowardEye;
  Quad(middle, across, along, size, {1, 1, 1, strength}, 0, normal);
  if (mark == GroundMark::None || !marks || count == kMaxBlobs) return;
  const Float3 tint = mark == GroundMark::Edible ? markColours.edible : markColours.dangerous;
  // A mark stays as strong as the contact it foretells, however high its enemy stands.
  Quad(middle, across, along, kMarkPerRadius * drawn, {tint.x, tint.y, tint.z, kMarkStrength},
       mark == GroundMark::Edible ? 1.0f : 2.0f, normal);
  ++markCount;
}

GroundMark ContactShadows::MarkOf(uint32_t quad) const {
  const float kind = vertices[quad * 4].tangent.x;
  return kind > 1.5f ? GroundMark::Dangerous : kind > 0.5f ? GroundMark::Edible : GroundMark::None;
}

void ContactShadows::Quad(Float3 middle, Float3 across, Float3 along, float size, Float4 color,
                          float kind, Float3 normal) {
  const Float3 corners[4] = {
      middle - across * size + along * size, middle + across * size + along * size,
      middle + across * size - along * size, middle - across * size - along * size};
  const Float2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    Vertex& v = vertices[count * 4 + k];
    v.position = corners[k];
    v.color = color;
    v.uv = uvs[k];
    v.normal = normal;
    v.tangent = {kind, 0, 0};
  }
  ++count;
}

void ContactShadows::Draw() {
  if (count == 0 || !vertexBuffer || !indexBuffer) return;
  // Only this frame's blobs go up, not the whole buffer.
  const Box bytes = BufferBytes(0, count * 4 * uint32_t(sizeof(Vertex)));
  context->UpdateSubresource(vertexBuffer, 0, &bytes, vertices.data(), 0, 0);

  // The object block the last draw uploaded holds this frame's view and projection.
  context->VSSetShader(vertexShader);
  context->PSSetShader(pixelShader);
  context->OMSetDepthStencilState(noDepthWrites, 0);
  context->IASetVertexBuffers(0, vertexBuffer, sizeof(Vertex), 0);
  context->IASetIndexBuffer(indexBuffer, Format::R32_UInt, 0);
  context->DrawIndexed(count * 6, 0, 0);
  context->OMSetDepthStencilState(resources->depthStencilState, 0);
}
