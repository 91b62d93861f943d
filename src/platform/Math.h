// Small vector and matrix library for the scene: row vectors (p' = p x M),
// left-handed axes with y up and z forward, angles in radians.
// Matrices handed to shaders are stored transposed; Float4x4 itself has no
// opinion, callers transpose where the data crosses into a constant block.
#pragma once

#include <cmath>

struct Float2 {
  float x = 0, y = 0;
};

struct Float3 {
  float x = 0, y = 0, z = 0;
};

struct Float4 {
  float x = 0, y = 0, z = 0, w = 0;
};

// m[row][col]; element _RC of the usual notation is m[R-1][C-1].
struct Float4x4 {
  float m[4][4] = {};
};

// Quaternion as (x, y, z, w).
using Quaternion = Float4;

inline Float3 operator+(Float3 a, Float3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Float3 operator-(Float3 a, Float3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Float3 operator-(Float3 a) { return {-a.x, -a.y, -a.z}; }
inline Float3 operator*(Float3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Float3 operator*(float s, Float3 a) { return a * s; }
inline Float3& operator+=(Float3& a, Float3 b) { return a = a + b; }
inline Float3& operator-=(Float3& a, Float3 b) { return a = a - b; }
inline bool operator==(Float3 a, Float3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

inline float Dot(Float3 a, Float3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Float3 Cross(Float3 a, Float3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Float3 a) { return std::sqrt(Dot(a, a)); }

// A zero vector stays zero instead of turning into NaNs.
inline Float3 Normalize(Float3 a) {
  const float length = Length(a);
  return length > 0 ? a * (1.0f / length) : Float3{};
}

inline float Distance(Float3 a, Float3 b) { return Length(a - b); }

inline bool IsFinite(Float3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline Float4x4 MatrixIdentity() {
  Float4x4 r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

inline Float4x4 MatrixMultiply(const Float4x4& a, const Float4x4& b) {
  Float4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
  return r;
}

inline Float4x4 operator*(const Float4x4& a, const Float4x4& b) { return MatrixMultiply(a, b); }

inline Float4x4 MatrixTranspose(const Float4x4& a) {
  Float4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[j][i];
  return r;
}

inline Float4x4 MatrixScaling(Float3 s) {
  Float4x4 r;
  r.m[0][0] = s.x;
  r.m[1][1] = s.y;
  r.m[2][2] = s.z;
  r.m[3][3] = 1.0f;
  return r;
}

inline Float4x4 MatrixTranslation(Float3 t) {
  Float4x4 r = MatrixIdentity();
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  return r;
}

inline Float4x4 MatrixRotationX(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Float4x4 r = MatrixIdentity();
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

inline Float4x4 MatrixRotationY(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Float4x4 r = MatrixIdentity();
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

inline Float4x4 MatrixRotationZ(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Float4x4 r = MatrixIdentity();
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

// Roll about z first, then pitch about x, then yaw about y.
inline Float4x4 MatrixRotationRollPitchYaw(float pitch, float yaw, float roll) {
  return MatrixRotationZ(roll) * MatrixRotationX(pitch) * MatrixRotationY(yaw);
}

// Sine and cosine of half an angle. Most rotations turn about one axis only,
// and sin(±0) = ±0, cos(±0) = 1 exactly, so a zero angle is not computed.
inline void HalfAngleSineCosine(float angle, float* sine, float* cosine) {
  if (angle == 0) {
    *sine = angle;
    *cosine = 1;
    return;
  }
  *sine = std::sin(angle * 0.5f);
  *cosine = std::cos(angle * 0.5f);
}

// The quaternion of QuaternionRotationRollPitchYaw from the sines and
// cosines of the half angles.
inline Quaternion QuaternionFromHalfAngles(float sp, float cp, float sy, float cy, float sr,
                                           float cr) {
  return {sp * cy * cr + cp * sy * sr, cp * sy * cr - sp * cy * sr, cp * cy * sr - sp * sy * cr,
          cp * cy * cr + sp * sy * sr};
}

// The same rotation as MatrixRotationRollPitchYaw, as a unit quaternion.
inline Quaternion QuaternionRotationRollPitchYaw(float pitch, float yaw, float roll) {
  float sp, cp, sy, cy, sr, cr;
  HalfAngleSineCosine(pitch, &sp, &cp);
  HalfAngleSineCosine(yaw, &sy, &cy);
  HalfAngleSineCosine(roll, &sr, &cr);
  return QuaternionFromHalfAngles(sp, cp, sy, cy, sr, cr);
}

inline Float4x4 MatrixRotationQuaternion(Quaternion q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Float4x4 r;
  r.m[0][0] = 1 - 2 * (yy + zz);
  r.m[0][1] = 2 * (xy + wz);
  r.m[0][2] = 2 * (xz - wy);
  r.m[1][0] = 2 * (xy - wz);
  r.m[1][1] = 1 - 2 * (xx + zz);
  r.m[1][2] = 2 * (yz + wx);
  r.m[2][0] = 2 * (xz + wy);
  r.m[2][1] = 2 * (yz - wx);
  r.m[2][2] = 1 - 2 * (xx + yy);
  r.m[3][3] = 1;
  return r;
}

// View matrix looking from eye along direction (left-handed).
inline Float4x4 MatrixLookToLH(Float3 eye, Float3 direction, Float3 up) {
  const Float3 zAxis = Normalize(direction);
  const Float3 xAxis = Normalize(Cross(up, zAxis));
  const Float3 yAxis = Cross(zAxis, xAxis);
  Float4x4 r;
  r.m[0][0] = xAxis.x;
  r.m[1][0] = xAxis.y;
  r.m[2][0] = xAxis.z;
  r.m[0][1] = yAxis.x;
  r.m[1][1] = yAxis.y;
  r.m[2][1] = yAxis.z;
  r.m[0][2] = zAxis.x;
  r.m[1][2] = zAxis.y;
  r.m[2][2] = zAxis.z;
  r.m[3][0] = -Dot(xAxis, eye);
  r.m[3][1] = -Dot(yAxis, eye);
  r.m[3][2] = -Dot(zAxis, eye);
  r.m[3][3] = 1;
  return r;
}

// Left-handed perspective projection with clip-space depth in [0, 1].
inline Float4x4 MatrixPerspectiveFovLH(float fovY, float aspect, float nearZ, float farZ) {
  const float height = std::cos(fovY * 0.5f) / std::sin(fovY * 0.5f);
  const float width = height / aspect;
  const float range = farZ / (farZ - nearZ);
  Float4x4 r;
  r.m[0][0] = width;
  r.m[1][1] = height;
  r.m[2][2] = range;
  r.m[2][3] = 1;
  r.m[3][2] = -range * nearZ;
  return r;
}

// (v, 1) x M, divided by the resulting w.
inline Float3 Vector3TransformCoord(Float3 v, const Float4x4& m) {
  float out[4];
  for (int j = 0; j < 4; ++j)
    out[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + m.m[3][j];
  const float invW = 1.0f / out[3];
  return {out[0] * invW, out[1] * invW, out[2] * invW};
}
