#include "interface/map/CameraArrow.h"

#include "win/windows.h"

#include <cmath>

const uint16_t g_aCameraArrowIndices[6] = {0, 1, 3, 3, 1, 2};

namespace {
const Vec3 kArrow[4] = {Vec3(-60, 0, -200), Vec3(0, 0, 0), Vec3(60, 0, -200), Vec3(0, 0, -120)};
}

void CameraArrowCorners(const C3DMatrix& mCamera, float fHeight, Vec3 aOut[4])
{
    C3DMatrix m = mCamera;
    const float fUp = m._21 * m._21 + m._23 * m._23;
    const float fForward = m._31 * m._31 + m._33 * m._33;
    if (fUp > fForward) {
        std::swap(m._21, m._31);
        std::swap(m._22, m._32);
        std::swap(m._23, m._33);
        std::swap(m._24, m._34);
    }
    m._21 = m._22 = m._23 = 0.0f;
    m._32 = 0.0f;
    const float l = std::sqrt(m._31 * m._31 + m._33 * m._33);
    if (l > 0.0f && std::isfinite(l)) {
        m._31 /= l;
        m._33 /= l;
    } else {
        m._31 = m._33 = 0.0f;
    }
    for (int i = 0; i < 4; ++i) {
        const Vec3& p = kArrow[i];
        aOut[i] = Vec3(p.x * m._11 + p.z * m._31 + m._41, fHeight, p.x * m._13 + p.z * m._33 + m._43);
    }
}

bool ViewAreaFrame(const RECT& rc, float fWidth, float vx, float vz, float cx, float cz, float aOut[4])
{
    const float W = float(rc.right - rc.left), H = float(rc.bottom - rc.top);
    if (!(W > 0.0f) || !(H > 0.0f) || !(fWidth > 0.0f) || !std::isfinite(vx) || !std::isfinite(vz) || !std::isfinite(cx) || !std::isfinite(cz)) return false;
    const float x1 = (cx - vx / 2.0f) / fWidth + 0.5f;
    const float x2 = (cx + vx / 2.0f) / fWidth + 0.5f;
    const float y1 = 1.0f - ((cz + vz / 2.0f) / fWidth + 0.5f);
    const float y2 = 1.0f - ((cz - vz / 2.0f) / fWidth + 0.5f);
    aOut[0] = float(rc.left) + W * x1;
    aOut[1] = float(rc.left) + W * x2;
    aOut[2] = float(rc.top) + H * y1;
    aOut[3] = float(rc.top) + H * y2;
    return true;
}
