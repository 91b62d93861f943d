// Model shapes. Sizes follow the gameplay offsets: the robot's wheels sit at
// (+-0.44, -0.22, -0.261 / 0.27), the chaser's claws at (0.418, -0.282,
// +-0.25), the spinner's saws on its rim. An entity that follows the ground
// rests with its origin one bounding radius above the ground under it, so
// each ground model has its lowest point straight below the origin at
// y = -radius, and no vertex farther out.
#include "Models.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

const float kPi = 3.14159265358979f;

// Bounding radii of the ground models: the collision radii the size classes
// and the snake's spacing are balanced with (floats as the game computes
// them from the files).
const float kRobotRadius = 0.464440078f;
const float kSpinRadius = 0.720000029f;
const float kBeelineRadius = 0.742226362f;
const float kSnakeHeadRadius = 0.582494617f;
const float kSnakeBodyRadius = 0.544059038f;
const float kSnakeTailRadius = 0.628012717f;
const float kFuelRadius = 0.326955676f;
// A pellet stands tilted 20 degrees about x (in the game's radians).
const float kPelletTilt = 20 * 0.0174532924f;
// The robot's wheel axles hang this far below its origin.
const float kAxleDrop = 0.22f;

// Shifts the model down and scales it about the origin so that its lowest
// point in its standing pose (pitched about x), which lies on the y axis,
// lands at y = -radius with every other vertex nearer the origin: the ground
// then touches it right below the origin.
MeshBuilder RestOnGround(const MeshBuilder& model, float radius, float standingPitch = 0) {
  MeshBuilder posed;
  posed.Append(model, Placement::RotateX(standingPitch));
  const std::vector<MeshVertex>& vs = posed.Vertices();
  V3 lowest = vs[0].p;
  for (const MeshVertex& v : vs)
    if (v.p.y < lowest.y) lowest = v.p;
  if (std::hypot(lowest.x, lowest.z) > 1e-5f) {
    std::fprintf(stderr, "lowest point off the axis at %g, %g\n", lowest.x, lowest.z);
    std::abort();
  }
  // How far a vertex reaches past the lowest point's distance from an
  // origin raised by `up`; it only falls as the origin rises.
  auto overreach = [&](double up) {
    double worst = -1e9;
    for (const MeshVertex& v : vs) {
      const double dy = v.p.y - up;
      worst = std::max(worst, std::sqrt(v.p.x * v.p.x + dy * dy + v.p.z * v.p.z) - (up - lowest.y));
    }
    return worst;
  };
  double up = 0;
  if (overreach(0) > 1e-7) {
    double low = 0, high = 4 * posed.Radius();
    for (int i = 0; i < 60; ++i)
      (overreach((low + high) / 2) > 1e-7 ? low : high) = (low + high) / 2;
    up = high;
  }
  // A hair inside, so that rounding leaves the contact point the farthest.
  const float scale = float(radius / (up - lowest.y) * (1 - 2e-6));
  Placement fit = Placement::RotateX(-standingPitch);
  for (auto& row : fit.r)
    for (float& e : row) e *= scale;
  fit.t = fit.Direction({0, float(-up), 0});
  MeshBuilder rested;
  rested.Append(posed, fit);
  // The contact point, nudged by float steps until its length is the radius.
  V3 contact = Placement::RotateX(-standingPitch).Direction({0, -radius, 0});
  float& longest = std::fabs(contact.y) >= std::fabs(contact.z) ? contact.y : contact.z;
  for (int i = 0; i < 8 && Length(contact) != radius; ++i)
    longest = std::nextafter(longest, Length(contact) < radius ? 2 * longest : 0.0f);
  rested.Snap(contact, 1e-4f * radius);
  if (rested.Radius() != radius) {
    std::fprintf(stderr, "fitted radius %.9g, not %.9g\n", rested.Radius(), radius);
    std::abort();
  }
  return rested;
}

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
  // A ball skid under the chassis, between the wheels, touches the ground
  // right below the origin as the wheels do on flat ground.
  const float bottom = -kRobotRadius;
  m.Append(Lathe({{0.0f, bottom, 0},
                  {0.07f, bottom + 0.018f, 0.3f},
                  {0.11f, bottom + 0.06f, 0.6f},
                  {0.12f, bottom + 0.13f, 0.8f, true},
                  {0.09f, -0.2f, 0.9f, true},
                  {0.0f, -0.2f, 1}},
                 8, metal, true),
           {});
  return RestOnGround(m, kRobotRadius);
}

MeshBuilder Wheel() {
  // wheel.png: v bands hub (0 - 0.3), sidewall (0.3 - 0.4), tread (0.4 - 0.6).
  // The profile runs up the axis like every lathe's: its normals point outward.
  // The tread reaches from the axle down to the robot's lowest point.
  const float tread = kRobotRadius - kAxleDrop, hub = 0.58f * tread;
  MeshBuilder m = Lathe({{0.0f, -0.07f, 1.0f},
                         {hub, -0.07f, 0.7f, true},
                         {tread, -0.055f, 0.6f, true},
                         {tread, 0.055f, 0.4f, true},
                         {hub, 0.07f, 0.3f, true},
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
  MeshBuilder shell = Lathe({{0.0f, -kSpinRadius, 0.0f},
                             {0.14f, -0.55f, 0.12f},
                             {0.40f, -0.20f, 0.35f},
                             {0.56f, 0.02f, 0.5f},
                             {0.52f, 0.14f, 0.58f},
                             {0.32f, 0.30f, 0.75f},
                             {0.10f, 0.38f, 0.9f},
                             {0.0f, 0.40f, 1.0f}},
                            12, {0, 0, 1, 0.75f}, true);
  // It stands on its point; the arms stay inside the radius.
  MeshBuilder m = RestOnGround(shell, kSpinRadius);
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
  // Treads tucked under the hull with a rocker bottom that follows the
  // radius sphere along their outer edge, so they nearly touch flat ground.
  const float treadIn = 0.06f, treadOut = 0.21f;
  std::vector<V3> treadOutline = {{0.36f, -0.46f, 0}};
  for (float x : {0.2f, 0.1f, 0.0f, -0.1f, -0.2f}) {
    const float depth = std::sqrt(kBeelineRadius * kBeelineRadius - x * x - treadOut * treadOut);
    treadOutline.push_back({x, 0.004f - depth, 0});
  }
  for (V3 p : {V3{-0.40f, -0.46f, 0}, V3{-0.34f, -0.32f, 0}, V3{0.30f, -0.32f, 0}})
    treadOutline.push_back(p);
  m.Append(Prism(treadOutline, treadIn, treadOut, tread, tread), {});
  m.Append(Prism(treadOutline, -treadOut, -treadIn, tread, tread), {});
  // A skid between the treads touches the ground below the origin.
  const float bottom = -kBeelineRadius;
  m.Append(Lathe({{0.0f, bottom, 0},
                  {0.05f, bottom + 0.02f, 0.5f, true},
                  {0.055f, -0.45f, 0.9f, true},
                  {0.0f, -0.45f, 1}},
                 6, tread, false),
           {});
  return RestOnGround(m, kBeelineRadius);
}

// A lathe along +z (back to front) whose axis runs `drop` below the origin
// and whose height is squashed by `squash`.
MeshBuilder AlongZ(const std::vector<ProfilePoint>& profile, UvRect uv, float drop,
                   float squash = 1) {
  Placement axis = kAxisZ;
  for (float& r : axis.r[1]) r *= squash;
  axis.t = {0, -drop, 0};
  MeshBuilder m;
  m.Append(Lathe(profile, 10, uv, true, kPi / 2), axis);
  return m;
}

MeshBuilder SnakeHead() {
  // snakeHead.png: top half skin (u around, v along), bottom half eyes.
  // The widest, a little flattened: the snake's biggest piece.
  MeshBuilder m = AlongZ({{0.0f, -0.48f, 0.0f},
                          {0.22f, -0.44f, 0.1f},
                          {0.38f, -0.25f, 0.25f},
                          {0.45f, -0.08f, 0.4f},
                          {0.46f, 0.0f, 0.45f},
                          {0.43f, 0.15f, 0.6f},
                          {0.35f, 0.30f, 0.75f},
                          {0.22f, 0.44f, 0.88f},
                          {0.10f, 0.52f, 0.95f},
                          {0.0f, 0.55f, 1.0f}},
                         {0, 0, 1, 0.5f}, 0.1f, 0.85f);
  MeshBuilder eye = Lathe({{0.0f, -0.12f, 0},
                           {0.09f, -0.08f, 0.3f},
                           {0.12f, 0.0f, 0.5f},
                           {0.09f, 0.08f, 0.7f},
                           {0.0f, 0.12f, 1}},
                          6, {0.0f, 0.5f, 1.0f, 1.0f}, true);
  // Eyes bulge from the brow, looking forward and a little outward.
  m.Append(eye, Placement::RotateX(kPi / 2, {0.2f, 0.2f, 0.24f}));
  m.Append(eye, Placement::RotateX(kPi / 2, {-0.2f, 0.2f, 0.24f}));
  return RestOnGround(m, kSnakeHeadRadius);
}

MeshBuilder SnakeBody() {
  // A rounded ring segment, lower than wide as a snake lies, long enough
  // along z to overlap its neighbours at 1.5 radii apart. Its profile keeps
  // the underside inside the radius sphere that it touches at the bottom.
  const float r = kSnakeBodyRadius, drop = 0.16f, squash = 0.8f, half = 0.45f;
  std::vector<ProfilePoint> profile = {{0.0f, -half - 0.015f, 0.0f}};
  const int steps = 6;
  for (int i = 0; i <= steps; ++i) {
    const float h = -half + 2 * half * i / steps;
    const float under = (std::sqrt(r * r - h * h) - drop) / squash;
    const float side = std::sqrt(r * r - h * h - drop * drop);
    profile.push_back(
        {0.97f * std::min(under, side), h, 0.04f + 0.92f * i / steps, i == 0 || i == steps});
  }
  profile.push_back({0.0f, half + 0.015f, 1.0f});
  return RestOnGround(AlongZ(profile, {0, 0, 1, 1}, drop, squash), kSnakeBodyRadius);
}

MeshBuilder SnakeTail() {
  // Thickest where it meets the body, narrowing to a point behind.
  MeshBuilder m = AlongZ({{0.0f, -0.56f, 1.0f},
                          {0.03f, -0.54f, 0.95f},
                          {0.15f, -0.44f, 0.8f},
                          {0.27f, -0.28f, 0.6f},
                          {0.33f, -0.14f, 0.45f},
                          {0.36f, 0.0f, 0.3f},
                          {0.34f, 0.15f, 0.18f},
                          {0.28f, 0.28f, 0.1f},
                          {0.2f, 0.37f, 0.04f, true},
                          {0.0f, 0.42f, 0.0f}},
                         {0, 0, 1, 1}, kSnakeTailRadius - 0.36f);
  return RestOnGround(m, kSnakeTailRadius);
}

MeshBuilder FuelPellet() {
  // Hexagonal canister; the middle band is the glowing window. It stands
  // tilted about x, so its lower rim meets the ground: one rim corner lies in
  // the plane of the tilt, its cap's edge as far from the axis as the tilt.
  const float rimR = kFuelRadius * std::sin(kPelletTilt),
              rimH = kFuelRadius * std::cos(kPelletTilt);
  MeshBuilder m = Lathe({{0.0f, -rimH, 0.0f},
                         {rimR, -rimH, 0.08f, true},
                         {0.17f, -0.25f, 0.15f},
                         {0.17f, -0.17f, 0.25f, true},
                         {0.12f, -0.14f, 0.3f, true},
                         {0.12f, 0.14f, 0.7f, true},
                         {0.17f, 0.17f, 0.75f, true},
                         {0.17f, 0.25f, 0.85f},
                         {rimR, rimH, 0.92f, true},
                         {0.0f, rimH, 1.0f}},
                        6, {0, 0, 1, 1}, false, kPi / 2);
  return RestOnGround(m, kFuelRadius, kPelletTilt);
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
