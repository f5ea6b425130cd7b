// Cameras of the render pass.
#include "Camera.h"

#include <cmath>

CSplineCamera g_DefaultCameras[4];

CCamera::CCamera() : m_mView(1), m_mCamera(1) {}

void CCamera::GetPosition(Vec3* pOut) const { *pOut = Vec3(m_mCamera._41, m_mCamera._42, m_mCamera._43); }

void CCamera::RebuildView()
{
    C3DMatrix inv(1);
    if (MatrixInverse(&inv, &m_mCamera))
        m_mView = inv;
    m_vPosition = Vec3(m_mCamera._41, m_mCamera._42, m_mCamera._43);
}

void CCamera::Translate(float a, float b, float c)
{
    if (a == 0.0f && b == 0.0f && c == 0.0f) {
        RebuildView();
        return;
    }
    // A move along the camera's own axes: the camera matrix becomes T(a, b, c) x camera, and
    // the world slides the other way in the view matrix's translation row.
    TranslateAlongAxes(m_mCamera, a, b, c);
    m_mView._41 -= a;
    m_mView._42 -= b;
    m_mView._43 -= c;
    m_vPosition = Vec3(m_mCamera._41, m_mCamera._42, m_mCamera._43);
    m_bChanged = 1;
}

void CCamera::SetCameraMatrix(const C3DMatrix& m)
{
    m_mCamera = m;
    RebuildView();
    m_bChanged = 1;
}

void CCamera::LookAt(const Vec3& eye, const Vec3& target)
{
    Vec3 z = target - eye;
    float len = std::sqrt(DotProduct(z, z));
    if (len <= 0.0f)
        return;
    z = z / len;
    // x = up x z, y = z x x (a left-handed frame: +x right, +y up, +z forward).
    Vec3 x(z.z, 0.0f, -z.x);
    len = std::sqrt(DotProduct(x, x));
    if (len <= 0.0f)
        x = Vec3(1, 0, 0);
    else
        x = x / len;
    const Vec3 y(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x);
    C3DMatrix m(1);
    m._11 = x.x; m._12 = x.y; m._13 = x.z;
    m._21 = y.x; m._22 = y.y; m._23 = y.z;
    m._31 = z.x; m._32 = z.y; m._33 = z.z;
    m._41 = eye.x; m._42 = eye.y; m._43 = eye.z;
    SetCameraMatrix(m);
}

void CCamera::RefreshFromMatrix() { m_vPosition = Vec3(m_mCamera._41, m_mCamera._42, m_mCamera._43); }

void CSplineCamera::SetScene(CLandscape* pLandscape, CViewport* pViewport)
{
    m_pLandscape = pLandscape;
    m_pViewport = pViewport;
    SetCameraMatrix(C3DMatrix(1));
}
