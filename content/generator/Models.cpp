// Model shapes. Sizes follow the gameplay offsets: the robot's wheels sit at
// (+-0.44, -0.22, -0.261 / 0.27), the chaser's claws at (0.418, -0.282,
// +-0.25), the spinner's saws on its rim. An entity rests at its bounding
// radius above the ground, so each ground model reaches down close to -radius.
#include "Models.h"

#include <cmath>

namespace {

const float kPi = 3.14159265358979f;

UvRect Cell(int col, int row, int cols, int rows) {
  return {float(col) / cols, float(row) / rows, float(col + 1) / cols, float(row + 1) / rows};
}

// Lathe whose axis is turned from +y to +x (wheels, claws).
const Placement kAxisX = Placement::RotateZ(-kPi / 2);
// Lathe whose axis is turned from +y to +z (snake parts).
const Placement kAxisZ = Placement::RotateX(kPi / 2);

// A box from a to b, `width` across and `height` up.
MeshBuilder Beam(V3 a, V3 b, float width, float height, UvRect uv) {
  V3 d = Normalize(b - a), side = Normalize(Cross({0, 1, 0}, d)), up = Normalize(Cross(d, side));
  V3 sw = side * (width * 0.5f), uh = up * (height * 0.5f);
  V3 c[8];
  for (int i = 0; i < 8; ++i) {
    V3 base = (i & 4) ? b : a;
    c[i] = base + ((i & 1) ? sw : sw * -1.0f) + ((i & 2) ? uh : uh * -1.0f);
  }
  V3 mid = (a + b) * 0.5f;
  MeshBuilder m;
  const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto& f : faces)
    m.FlatFace({c[f[0]], c[f[1]], c[f[2]], c[f[3]]}, {uv.u0, uv.u1, uv.u1, uv.u0},
               {uv.v0, uv.v0, uv.v1, uv.v1}, mid);
  return m;
}

MeshBuilder Robot() {
  // cogmire.png: 2 x 2 cells: face, painted panel, chassis, dark metal.
  UvRect face = Cell(0, 0, 2, 2), panel = Cell(1, 0, 2, 2), chassis = Cell(0, 1, 2, 2),
         metal = Cell(1, 1, 2, 2);
  MeshBuilder m;
  UvRect chassisFaces[6] = {chassis, chassis, panel, metal, chassis, chassis};
  m.Append(ChamferBox({0.31f, 0.11f, 0.33f}, 0.06f, chassisFaces),
           Placement::Translate({0, -0.12f, 0}));
  UvRect headFaces[6] = {panel, panel, panel, metal, face, panel};
  m.Append(ChamferBox({0.24f, 0.15f, 0.21f}, 0.07f, headFaces),
           Placement::Translate({0, 0.15f, 0.03f}));
  // Smokestack on top; the exhaust puffs out at (0, 0.42, 0).
  UvRect stack{0.5f, 0.5f, 1.0f, 0.75f};
  m.Append(Lathe({{0.05f, 0.26f, 0},
                  {0.05f, 0.37f, 0.6f, true},
                  {0.07f, 0.385f, 0.7f},
                  {0.07f, 0.415f, 0.85f, true},
                  {0.0f, 0.415f, 1}},
                 8, stack, false),
           Placement::Translate({0, 0, -0.02f}));
  // Ear bolts on both sides of the head.
  UvRect bolt{0.5f, 0.75f, 1.0f, 1.0f};
  MeshBuilder ear = Lathe(
      {{0.0f, 0.0f, 0}, {0.06f, 0.0f, 0.3f, true}, {0.06f, 0.05f, 0.6f, true}, {0.0f, 0.07f, 1}}, 8,
      bolt, false);
  m.Append(ear, Placement::RotateZ(-kPi / 2, {0.22f, 0.16f, 0.03f}));
  m.Append(ear, Placement::RotateZ(kPi / 2, {-0.22f, 0.16f, 0.03f}));
  return m;
}

MeshBuilder Wheel() {
  // wheel.png: v bands hub (0 - 0.3), sidewall (0.3 - 0.4), tread (0.4 - 0.6).
  // The profile runs up the axis like every lathe's: its normals point outward.
  MeshBuilder m = Lathe({{0.0f, -0.07f, 1.0f},
                         {0.15f, -0.07f, 0.7f, true},
                         {0.26f, -0.055f, 0.6f, true},
                         {0.26f, 0.055f, 0.4f, true},
                         {0.15f, 0.07f, 0.3f, true},
                         {0.0f, 0.07f, 0.0f}},
                        12, {0, 0, 1, 1}, false);
  MeshBuilder out;
  out.Append(m, kAxisX);
  return out;
}

MeshBuilder Claw() {
  // Drill claw along +x: a hex hub and three hooked prongs; it spins about x.
  UvRect metal{0.0f, 0.5f, 0.5f, 1.0f}, blade{0.5f, 0.5f, 1.0f, 1.0f};
  MeshBuilder hub = Lathe({{0.0f, -0.07f, 0},
                           {0.075f, -0.07f, 0.3f, true},
                           {0.075f, 0.03f, 0.7f, true},
                           {0.0f, 0.05f, 1}},
                          6, metal, false);
  MeshBuilder m;
  m.Append(hub, kAxisX);
  // Prong outline in (forward, radial), extruded thin across.
  MeshBuilder prong =
      Prism({{0.02f, 0.03f, 0}, {0.06f, 0.10f, 0}, {0.20f, 0.05f, 0}, {0.11f, 0.03f, 0}}, -0.022f,
            0.022f, blade, blade);
  for (int k = 0; k < 3; ++k) {
    // prong: x forward, y radial, z tangential; turn it about the x axis.
    m.Append(prong, Placement::RotateX(k * 2 * kPi / 3));
  }
  return m;
}

MeshBuilder Saw() {
  // A flat toothed blade in the xz plane with a raised hub; spins about y.
  MeshBuilder m;
  const int teeth = 16;
  const float outer = 0.23f, inner = 0.2f, half = 0.014f;
  UvRect face{0.0f, 0.0f, 1.0f, 0.5f};
  std::vector<V3> ring;
  for (int i = 0; i < teeth * 2; ++i) {
    float a = 2 * kPi * i / (teeth * 2);
    float r = (i % 2 == 0) ? outer : inner;
    if (i % 2 == 1) a -= 0.09f;  // hooked teeth
    ring.push_back({r * std::cos(a), 0, r * std::sin(a)});
  }
  for (float y : {half, -half}) {
    V3 n{0, y > 0 ? 1.0f : -1.0f, 0};
    uint32_t c = m.Vertex({0, y, 0}, n, face.U(0.5f), face.V(0.5f));
    std::vector<uint32_t> ids;
    for (const V3& p : ring)
      ids.push_back(m.Vertex({p.x, y, p.z}, n, face.U(0.5f + p.x / (2 * outer) * 0.98f),
                             face.V(0.5f + p.z / (2 * outer) * 0.98f)));
    for (size_t i = 0; i < ids.size(); ++i) m.Triangle(c, ids[i], ids[(i + 1) % ids.size()]);
  }
  for (size_t i = 0; i < ring.size(); ++i) {
    V3 a = ring[i], b = ring[(i + 1) % ring.size()];
    float s = float(i) / ring.size(), s1 = float(i + 1) / ring.size();
    m.FlatFace({{a.x, half, a.z}, {b.x, half, b.z}, {b.x, -half, b.z}, {a.x, -half, a.z}},
               {s, s1, s1, s}, {0.55f, 0.55f, 0.6f, 0.6f}, {0, 0, 0});
  }
  return m;
}

MeshBuilder SpinEnemy() {
  // A spinning top: point at the bottom, a wide rim, a dome and a knob.
  MeshBuilder m = Lathe({{0.0f, -0.72f, 0.0f},
                         {0.14f, -0.55f, 0.12f},
                         {0.40f, -0.20f, 0.35f},
                         {0.56f, 0.02f, 0.5f},
                         {0.52f, 0.14f, 0.58f},
                         {0.32f, 0.30f, 0.75f},
                         {0.10f, 0.38f, 0.9f},
                         {0.0f, 0.40f, 1.0f}},
                        12, {0, 0, 1, 0.75f}, true);
  // Arms from the shell out under each saw, kept inside the body's radius.
  const V3 saws[3] = {{-0.7f, 0.478f, -0.33f}, {0.466f, 0.267f, -0.53f}, {0.238f, 0.034f, 0.674f}};
  UvRect armUv{0.0f, 0.75f, 1.0f, 1.0f};
  for (const V3& s : saws) {
    V3 horizontal = Normalize({s.x, 0, s.z});
    float y = s.y - 0.045f;
    float reach = std::sqrt(0.68f * 0.68f - y * y);
    V3 from = horizontal * 0.2f + V3{0, std::min(y, 0.3f), 0};
    m.Append(Beam(from, horizontal * reach + V3{0, y, 0}, 0.07f, 0.05f, armUv), {});
  }
  return m;
}

MeshBuilder BeelineEnemy() {
  // A wedge on two treads, nose along +x.
  UvRect side{0.0f, 0.0f, 1.0f, 0.5f}, top{0.0f, 0.5f, 0.5f, 1.0f}, tread{0.5f, 0.5f, 1.0f, 1.0f};
  MeshBuilder m;
  m.Append(Prism({{0.42f, -0.46f, 0},
                  {0.44f, -0.20f, 0},
                  {0.02f, 0.16f, 0},
                  {-0.34f, 0.22f, 0},
                  {-0.44f, 0.06f, 0},
                  {-0.42f, -0.46f, 0}},
                 -0.24f, 0.24f, top, side),
           {});
  // Cockpit eye on the slope.
  m.Append(Prism({{0.18f, -0.03f, 0}, {0.02f, 0.14f, 0}, {-0.14f, 0.17f, 0}, {-0.06f, 0.02f, 0}},
                 -0.12f, 0.12f, {0.51f, 0.51f, 0.59f, 0.59f}, {0.51f, 0.51f, 0.59f, 0.59f}),
           Placement::Translate({0.0f, 0.035f, 0}));
  std::vector<V3> treadOutline = {{0.34f, -0.44f, 0},  {0.16f, -0.64f, 0},  {-0.18f, -0.64f, 0},
                                  {-0.38f, -0.44f, 0}, {-0.32f, -0.32f, 0}, {0.28f, -0.32f, 0}};
  m.Append(Prism(treadOutline, 0.21f, 0.33f, tread, tread), {});
  m.Append(Prism(treadOutline, -0.33f, -0.21f, tread, tread), {});
  return m;
}

MeshBuilder SnakeHead() {
  // snakeHead.png: top half skin (u around, v along), bottom half eyes.
  MeshBuilder shell = Lathe({{0.0f, -0.50f, 0.0f},
                             {0.34f, -0.38f, 0.15f},
                             {0.48f, -0.08f, 0.35f},
                             {0.45f, 0.16f, 0.55f},
                             {0.34f, 0.38f, 0.75f},
                             {0.17f, 0.52f, 0.9f},
                             {0.0f, 0.57f, 1.0f}},
                            10, {0, 0, 1, 0.5f}, true, kPi / 2);
  MeshBuilder m;
  // Flattened a little and lowered so its belly reaches the ground.
  Placement axis = kAxisZ;
  axis.r[1][0] *= 0.82f, axis.r[1][1] *= 0.82f, axis.r[1][2] *= 0.82f;
  axis.t = {0, -0.12f, 0};
  m.Append(shell, axis);
  MeshBuilder eye = Lathe({{0.0f, -0.12f, 0},
                           {0.09f, -0.08f, 0.3f},
                           {0.12f, 0.0f, 0.5f},
                           {0.09f, 0.08f, 0.7f},
                           {0.0f, 0.12f, 1}},
                          6, {0.0f, 0.5f, 1.0f, 1.0f}, true);
  // Eyes bulge from the brow, looking forward and a little outward.
  m.Append(eye, Placement::RotateX(kPi / 2, {0.22f, 0.13f, 0.24f}));
  m.Append(eye, Placement::RotateX(kPi / 2, {-0.22f, 0.13f, 0.24f}));
  return m;
}

MeshBuilder SnakeBody() {
  // Long enough along z to overlap its neighbours at 1.5 radii apart.
  MeshBuilder ring = Lathe({{0.0f, -0.46f, 0.0f},
                            {0.28f, -0.46f, 0.12f, true},
                            {0.44f, -0.32f, 0.25f},
                            {0.50f, -0.12f, 0.4f},
                            {0.50f, 0.12f, 0.6f},
                            {0.44f, 0.32f, 0.75f},
                            {0.28f, 0.46f, 0.88f, true},
                            {0.0f, 0.46f, 1.0f}},
                           10, {0, 0, 1, 1}, true, kPi / 2);
  MeshBuilder m;
  m.Append(ring, kAxisZ);
  return m;
}

MeshBuilder SnakeTail() {
  MeshBuilder cone = Lathe({{0.0f, -0.62f, 1.0f},
                            {0.14f, -0.40f, 0.8f},
                            {0.34f, -0.10f, 0.5f},
                            {0.45f, 0.15f, 0.3f},
                            {0.38f, 0.40f, 0.15f, true},
                            {0.0f, 0.46f, 0.0f}},
                           10, {0, 0, 1, 1}, true, kPi / 2);
  MeshBuilder m;
  Placement axis = kAxisZ;
  axis.t = {0, -0.10f, 0};
  m.Append(cone, axis);
  return m;
}

MeshBuilder FuelPellet() {
  // Hexagonal canister; the middle band is the glowing window.
  return Lathe({{0.0f, -0.30f, 0.0f},
                {0.13f, -0.30f, 0.08f, true},
                {0.17f, -0.25f, 0.15f},
                {0.17f, -0.17f, 0.25f, true},
                {0.12f, -0.14f, 0.3f, true},
                {0.12f, 0.14f, 0.7f, true},
                {0.17f, 0.17f, 0.75f, true},
                {0.17f, 0.25f, 0.85f},
                {0.13f, 0.30f, 0.92f, true},
                {0.0f, 0.30f, 1.0f}},
               6, {0, 0, 1, 1}, false);
}

MeshBuilder Plane() {
  // Unit quad in the z = 0 plane; its front side faces -z, toward a camera
  // that looks along +z at it.
  MeshBuilder m;
  V3 n{0, 0, -1};
  uint32_t a = m.Vertex({-0.5f, 0.5f, 0}, n, 0, 0), b = m.Vertex({0.5f, 0.5f, 0}, n, 1, 0);
  uint32_t c = m.Vertex({0.5f, -0.5f, 0}, n, 1, 1), d = m.Vertex({-0.5f, -0.5f, 0}, n, 0, 1);
  m.Quad(a, b, c, d);
  return m;
}

MeshBuilder Cube(float half) {
  UvRect full{0, 0, 1, 1};
  UvRect faces[6] = {full, full, full, full, full, full};
  MeshBuilder m;
  static const V3 kNormal[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
  static const V3 kRight[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {1, 0, 0}};
  static const V3 kUp[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
  for (int f = 0; f < 6; ++f) {
    V3 n = kNormal[f], r = kRight[f], u = kUp[f];
    auto corner = [&](float s, float t) {
      V3 p = (n + r * s + u * t) * half;
      return m.Vertex(p, n, faces[f].U((s + 1) * 0.5f), faces[f].V((1 - t) * 0.5f));
    };
    m.Quad(corner(-1, 1), corner(1, 1), corner(1, -1), corner(-1, -1));
  }
  return m;
}

MeshBuilder Skybox() {
  // Seen from inside: normals point at the centre.
  MeshBuilder m = Cube(1.0f);
  m.Invert();
  return m;
}

}  // namespace

std::vector<ModelInfo> BuildModels() {
  std::vector<ModelInfo> models;
  models.push_back({"claw", Claw()});
  models.push_back({"saw", Saw()});
  models.push_back({"snakeHead", SnakeHead()});
  models.push_back({"snakeBody", SnakeBody()});
  models.push_back({"snakeTail", SnakeTail()});
  models.push_back({"fuel", FuelPellet()});
  models.push_back({"beelineEnemy", BeelineEnemy()});
  models.push_back({"spinEnemy", SpinEnemy()});
  models.push_back({"cogmire", Robot()});
  models.push_back({"wheel", Wheel()});
  models.push_back({"plane", Plane()});
  models.push_back({"cube", Cube(0.5f)});
  models.push_back({"skybox", Skybox()});
  return models;
}
