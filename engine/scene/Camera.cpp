// The engine camera: rotation, position, its two matrices, the attached node and the lock.
#include "Camera.h"

#include <cmath>

// Holds a camera as angles, a position and a pair of matrices, and carries a scene node along with
// it. LookAt builds a camera matrix and passes it to SetCameraMatrix, which has RebuildView derive
// the view matrix and position, while the other setters write the matrices themselves. For
// drawing, PrepareRender must come before RenderAttached, since it hands the camera matrix to the
// node. The camera constructed last becomes g_pCurrentCamera.
CCamera::CCamera() : m_mCamera(1), m_mView(1), m_pLock(std::make_unique<std::recursive_mutex>())
{
    m_eRotation.m_nOrder = 513;
    Reset();
    g_pCurrentCamera = this;
}

CCamera::~CCamera()
{
    // A camera constructed later may have taken over as the current one, and its pointer must
    // survive.
    if (g_pCurrentCamera == this)
        g_pCurrentCamera = nullptr;
    m_Object.Destroy();
}

void CCamera::Lock()
{
    if (m_pLock)
        m_pLock->lock();
}

void CCamera::Unlock()
{
    if (m_pLock)
        m_pLock->unlock();
}

void CCamera::Reset()
{
    m_mCamera = C3DMatrix(1);
    m_mView = C3DMatrix(1);
    m_eRotation.x = m_eRotation.y = m_eRotation.z = 0.0f;
    m_eRotation.m_nOrder = 513;
    m_vPosition = Vec3(0, 0, 0);
    m_bChanged = 1;
}

void CCamera::TranslateMatrices(float dx, float dy, float dz)
{
    // Moving along the camera's own axes multiplies the view matrix by the opposite translation on
    // the right, which alters its last row alone, so no inversion is needed.
    m_mView._41 -= dx;
    m_mView._42 -= dy;
    m_mView._43 -= dz;
    const Vec3 d = TranslateAlongAxes(m_mCamera, dx, dy, dz);
    m_vPosition = m_vPosition + d;
    m_bChanged = 1;
}

void CCamera::Translate(float dx, float dy, float dz)
{
    if (dx == 0.0f && dy == 0.0f && dz == 0.0f) {
        // This path leaves m_bChanged as it was.
        RebuildView();
        return;
    }
    TranslateMatrices(dx, dy, dz);
}

void CCamera::SetPosition(float x, float y, float z)
{
    m_vPosition = Vec3(x, y, z);
    // BuildRotation fills just the 3 by 3 part; the identity supplies the fourth column.
    C3DMatrix m(1);
    BuildRotation(&m, m_eRotation.x, m_eRotation.y, m_eRotation.z, m_eRotation.m_nOrder);
    m._41 = x;
    m._42 = y;
    m._43 = z;
    m_mView = m;
    m_mCamera = m;
    m_bChanged = 1;
}

namespace {

// Columns i and j of all four rows become (c i + s j, c j - s i).
void RotateColumns(C3DMatrix* m, int i, int j, float a)
{
    if (a == 0.0f)
        return;
    const float c = std::cos(a), s = std::sin(a);
    // The translation row turns too, so a view matrix turned this way swings the world about the
    // camera and not about the world's origin.
    for (int r = 0; r < 4; ++r) {
        // Both old values are read first, since each new column needs the two. A quarter turn
        // takes the pair (1, 0) to about (0, -1).
        const float u = m->m(r, i), v = m->m(r, j);
        m->m(r, i) = c * u + s * v;
        m->m(r, j) = c * v - s * u;
    }
}

} // namespace

void MatrixRotateX(C3DMatrix* m, float a) { RotateColumns(m, 1, 2, a); }
// About Y column 0 becomes cos a x column 0 - sin a x column 2: the pair (2, 0).
void MatrixRotateY(C3DMatrix* m, float a) { RotateColumns(m, 2, 0, a); }
void MatrixRotateZ(C3DMatrix* m, float a) { RotateColumns(m, 0, 1, a); }

void CCamera::SetRotation(float x, float y, float z)
{
    if (x != m_eRotation.x)
        MatrixRotateX(&m_mView, x - m_eRotation.x);
    if (y != m_eRotation.y)
        MatrixRotateY(&m_mView, y - m_eRotation.y);
    if (z != m_eRotation.z)
        MatrixRotateZ(&m_mView, z - m_eRotation.z);
    // Stored after the turns above, which need the old angles for their differences.
    m_eRotation.x = x;
    m_eRotation.y = y;
    m_eRotation.z = z;
    C3DMatrix m(1);
    MatrixRotateX(&m, -x);
    MatrixRotateY(&m, -y);
    MatrixRotateZ(&m, -z);
    m._41 = m_vPosition.x;
    m._42 = m_vPosition.y;
    m._43 = m_vPosition.z;
    m_mCamera = m;
    m_bChanged = 1;
}

void CCamera::GetRotation(CEuler* pOut) const { *pOut = m_eRotation; }

void CCamera::GetPosition(Vec3* pOut) const { *pOut = m_vPosition; }

void CCamera::PrepareRender()
{
    m_Object.mWorld = m_mCamera;
    m_Object.SetMoved(true, true);
    // Clears the mark on the node itself while its children keep theirs: its world matrix was just
    // assigned and must not be derived from its local transform.
    m_Object.SetMoved(false, false);
    m_Object.Prerender();
}

void CCamera::RenderAttached()
{
    m_Object.Render();
    m_vPosition = Vec3(m_mCamera._41, m_mCamera._42, m_mCamera._43);
    AnglesFromMatrix(m_mCamera, &m_eRotation);
}

void CCamera::DetachObject(C3DObject* pObject) { m_Object.Detach(pObject, 1); }

void CCamera::ShowAttached() { m_Object.Show(); }

void CCamera::DestroyAttached() { m_Object.Destroy(); }

void CCamera::RebuildView()
{
    C3DMatrix inv(1);
    // If the inversion fails, the previous view matrix stays, though the position is still taken
    // from the camera matrix.
    if (MatrixInverse(&inv, &m_mCamera))
        m_mView = inv;
    m_vPosition = Vec3(m_mCamera._41, m_mCamera._42, m_mCamera._43);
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
    // With eye and target at the same point there is no direction, and the camera stays as it was.
    if (len <= 0.0f)
        return;
    z = z / len;
    // x = up x z, y = z x x (a left-handed frame: +x right, +y up, +z forward).
    Vec3 x(z.z, 0.0f, -z.x);
    len = std::sqrt(DotProduct(x, x));
    // Looking straight up or down leaves no horizontal part, so right is fixed at +x; looking
    // down, the y axis below then becomes (0, 0, 1).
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
    // m_eRotation keeps its old angles until RenderAttached reads them back from the matrix.
    SetCameraMatrix(m);
}
