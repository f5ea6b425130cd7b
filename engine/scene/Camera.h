// The engine's cameras as the render pass sees them: a view matrix (world to camera),
// the camera's own world matrix (its position in the translation row and its axes in
// rows 0 to 2), a changed flag and an optional scene node that moves with it. The
// landscape's spline cameras build on this; until they exist the four default cameras
// are plain cameras placed by their users.
#pragma once

#include "3dmath.h"

#include <cstdint>

class C3DObject;
class CLandscape;
struct CViewport;

class CCamera {
public:
    CCamera();
    virtual ~CCamera() = default;

    // Copies the camera's world position.
    void GetPosition(Vec3* pOut) const;
    // Moves the camera by (a, b, c) along its own axes (the view matrix's translation row
    // loses (a, b, c)) and marks it changed; (0, 0, 0) only rebuilds the view matrix.
    void Translate(float a, float b, float c);
    // Places the camera: its world matrix becomes m; the view matrix is rebuilt and the
    // camera marked changed.
    void SetCameraMatrix(const C3DMatrix& m);
    // Places the camera at eye looking at target with +y up.
    void LookAt(const Vec3& eye, const Vec3& target);
    // The view matrix from the camera's world matrix (its inverse).
    void RebuildView();
    // After the scene was rendered: position and angles taken from the world matrix.
    virtual void RefreshFromMatrix();

    const C3DMatrix& GetViewMatrix() const { return m_mView; }
    const C3DMatrix& GetCameraMatrix() const { return m_mCamera; }

    C3DMatrix m_mView;
    C3DMatrix m_mCamera;
    Vec3 m_vPosition;
    uint8_t m_bChanged = 1;
    C3DObject* m_pNode = nullptr;   // the camera's own scene node, not owned; may be null
};

class CSplineCamera : public CCamera {
public:
    // Sets the landscape (null for none) and the viewport the camera works with and resets
    // the camera to its default view.
    void SetScene(CLandscape* pLandscape, CViewport* pViewport);

    CLandscape* m_pLandscape = nullptr;
    CViewport* m_pViewport = nullptr;
};

extern CSplineCamera g_DefaultCameras[4];
