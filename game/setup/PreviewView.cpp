/*
 * Passes the one shared preview view from owner to owner: taking it replaces any earlier scene
 * root without asking, and the root pointer doubles as the record of who owns the view.
 */
#include "PreviewView.h"

#include "Camera.h"
#include "Viewport.h"

void TakePreviewView(const RECT& rc, C3DObject* pRoot, float fNear, float fFar)
{
    CViewport& view = viewport[kPreviewViewIndex];
    // The front end's display makes only the main view: the preview's is made when first taken.
    if (!view.GetViewport()) view.Create(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    view.SetRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    view.SetCamera(&g_Cameras[kPreviewViewIndex]);
    view.m_bActive = 1;
    g_Cameras[kPreviewViewIndex].SetScene(nullptr, &view);
    g_Cameras[kPreviewViewIndex].Translate(0.0f, 0.0f, 0.0f);
    view.m_pRoot = pRoot;
    const float fMainFar = g_fFarPlane;
    view.SetProjection(fNear, fFar);
    view.m_mProjection._33 *= fMainFar / fFar;
}

void ReleasePreviewView(const C3DObject* pRoot)
{
    CViewport& view = viewport[kPreviewViewIndex];
    // A preview that has already lost the view to a later one ends here, so its late release
    // cannot switch off its successor's picture.
    if (view.m_pRoot != pRoot) return;
    view.m_pRoot = nullptr;
    view.m_bActive = 0;
}
