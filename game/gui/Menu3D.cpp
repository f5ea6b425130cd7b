/*
 * Loads the menu's 3D models and runs the window, buttons and labels built from them. A model
 * passes through texture substitution, material creation, bounds and a depth sort before it is
 * drawn. C3DWindow takes over a viewport as its root group and samples the shared menu clock each
 * frame, from which the models start their animations. Buttons turn mouse and key messages into
 * frame ranges of one animation and report clicks to their parent as WM_COMMAND; labels show or
 * hide a model according to their text.
 */
#include "Menu3D.h"

#include "shell/ShellState.h"

#include "3derr.h"
#include "Camera.h"
#include "DataLibrary.h"
#include "Direct3DDevice.h"
#include "Light.h"
#include "Model.h"
#include "ModelAnim.h"
#include "RenderStates.h"
#include "ShellServices.h"
#include "StatsOverlay.h"
#include "Viewport.h"

#include "win/windows.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Set when a C3DWindow is built and again in each Prerender, and put back to 0 when the window
// goes. Animate uses it as the start time.
DWORD g_dwMenuTime = 0;

// ---- Loading -----------------------------------------------------------------------------------

const char* FindTextureSubstitution(const CTextureSubstitutionList* pList, const char* pszTexture)
{
    // The first match wins. The result points into the list, so it is valid only as long as the
    // list is unchanged.
    if (!pList || !pszTexture)
        return nullptr;
    // The comparison stops at the size of the field, so the length test is what keeps a longer
    // name from matching on its first characters alone.
    for (const CTextureSubstitution& s : *pList)
        if (strncasecmp(s.m_szTexture, pszTexture, sizeof(s.m_szTexture)) == 0 &&
            std::strlen(pszTexture) < sizeof(s.m_szTexture))
            return s.m_szReplacement;
    return nullptr;
}

void ApplyTextureSubstitutions(C3DModel* pModel, const CTextureSubstitutionList* pList)
{
    if (!pModel)
        return;
    for (CMaterialDesc& desc : pModel->m_MaterialDescs) {
        // One byte more than the field, which leaves room for a terminator when the name fills it.
        char szName[sizeof(desc.m_szTexture) + 1];
        desc.GetTextureName(szName);
        if (const char* pszNew = FindTextureSubstitution(pList, szName)) {
            // Zeroing first and copying at most size - 1 characters leaves the field terminated; a
            // longer replacement is cut.
            std::memset(desc.m_szTexture, 0, sizeof(desc.m_szTexture));
            std::strncpy(desc.m_szTexture, pszNew, sizeof(desc.m_szTexture) - 1);
        }
        // Materials are created here, after the names are replaced, so that they are built from
        // the new textures. While preparation is deferred this step is left out.
        if (!g_bDeferModelPrepare)
            if (ModelMaterialCreator pfnCreate = GetModelMaterialCreator())
                pfnCreate(desc);
    }
}

int LoadMenuModelFile(C3DModel* pModel, const char* pszName, const CTextureSubstitutionList* pList)
{
    // Deferral holds during the load so that no material is made from a texture name that is about
    // to be substituted. The old value is saved because a caller may already have deferral on.
    const int nSaved = g_bDeferModelPrepare;
    g_bDeferModelPrepare = 1;
    int nResult = 0;
    if (g_ModelsLibrary.IsOpen() && g_ModelsLibrary.FindEntry(pszName) >= 0) {
        if (const void* pData = g_ModelsLibrary.ReadMember(pszName)) {
            CMemoryModelSource source(pData, g_ModelsLibrary.GetCurrentSize());
            nResult = pModel->Load(&source);
            // Freed only after Load, because the source reads straight from the library's memory.
            g_ModelsLibrary.FreeMember();
        }
    }
    // Must come before the substitutions, which create materials only when deferral is off. The
    // steps from here on also run for a model that failed to load; the caller learns of that from
    // the 0 returned.
    g_bDeferModelPrepare = nSaved;
    ApplyTextureSubstitutions(pModel, pList);
    pModel->SetName(pszName);
    pModel->Prepare();
    PrepareMenuModel(pModel);
    return nResult;
}

int CompareModelDepth(const C3DModel* a, const C3DModel* b)
{
    // Positive when b starts farther away than a. The cast drops fractions, so minimum depths of
    // 10.0 and 10.9 compare as equal.
    return int(b->m_vBoundsMin.z - a->m_vBoundsMin.z);
}

void ComputeAnimatedBounds(C3DModel* pModel, DWORD dwTime)
{
    if (!pModel)
        return;
    // Starts inside out so that the first point sets both corners.
    Vec3 vMin(10000.0f, 10000.0f, 10000.0f), vMax(-10000.0f, -10000.0f, -10000.0f);
    auto extend = [&](float x, float y, float z) {
        vMin.x = std::min(vMin.x, x), vMin.y = std::min(vMin.y, y), vMin.z = std::min(vMin.z, z);
        vMax.x = std::max(vMax.x, x), vMax.y = std::max(vMax.y, y), vMax.z = std::max(vMax.z, z);
    };
    const bool bHasVertices = pModel->GetVertexCount() > 0;
    if (bHasVertices) {
        // Row-vector order: the fourth row of the matrix is the translation.
        const C3DMatrix m = *C3DModel::GetAnimationMatrix(pModel, dwTime);
        for (const CModelVertex& v : pModel->m_Vertices)
            extend(v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41, v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42,
                   v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43);
    }
    // Children are measured even when the parent has vertices of its own and ignores their boxes,
    // because the depth sort needs the bounds of each child.
    for (auto& c : pModel->m_Children) {
        C3DModel* pChild = static_cast<C3DModel*>(c.get());
        ComputeAnimatedBounds(pChild, dwTime);
        if (!bHasVertices) {
            extend(pChild->m_vBoundsMin.x, pChild->m_vBoundsMin.y, pChild->m_vBoundsMin.z);
            extend(pChild->m_vBoundsMax.x, pChild->m_vBoundsMax.y, pChild->m_vBoundsMax.z);
        }
    }
    pModel->SetBounds(&vMin, &vMax);
}

namespace {
// Tells the outermost PrepareMenuModel call from its recursive ones. The end time found there is
// shared, so the whole tree is measured at one moment.
bool s_bOutermostPrepare = true;
uint32_t s_dwPrepareEnd = 0;
} // namespace

void PrepareMenuModel(C3DModel* pModel)
{
    if (!pModel)
        return;
    const bool bOutermost = s_bOutermostPrepare;
    if (bOutermost) {
        s_bOutermostPrepare = false;
        uint32_t dwMin = 1000000, dwMax = 0;
        // The minimum starts high and the maximum at 0, so the tree's own times can replace them.
        C3DModel::GetAnimationTimeRange(pModel, &dwMin, &dwMax);
        s_dwPrepareEnd = dwMax;
    }
    // The bounds must be current before the children are compared.
    ComputeAnimatedBounds(pModel, s_dwPrepareEnd);
    // Minimum depths of 5, 20 and 12 end up as 20, 12, 5: 20 moves ahead of 5, then 12 moves ahead
    // of 5 and stops behind 20.
    auto& children = pModel->m_Children;
    // Farthest first; an insertion sort tolerates the comparison's coarse equality.
    for (size_t i = 1; i < children.size(); ++i)
        for (size_t j = i; j > 0 && CompareModelDepth(static_cast<C3DModel*>(children[j - 1].get()),
                                                      static_cast<C3DModel*>(children[j].get())) > 0;
             --j)
            std::swap(children[j - 1], children[j]);
    for (auto& c : children)
        PrepareMenuModel(static_cast<C3DModel*>(c.get()));
    // Only the root is prepared, once the order is settled at all levels. Setting the flag back
    // lets the next model count as outermost.
    if (bOutermost) {
        pModel->Prepare();
        s_bOutermostPrepare = true;
    }
}

// ---- CMenuModel --------------------------------------------------------------------------------

CMenuModel::CMenuModel() { Show(); }

CMenuModel::~CMenuModel()
{
    // Detaches the shown model before the loop deletes it. This object owns the models in its
    // list, while the base only points at one of them.
    SetModel(nullptr);
    for (C3DModel* pModel : m_Models)
        if (pModel) {
            pModel->Free();
            delete pModel;
        }
    m_Models.clear();
}

bool CMenuModel::AddModel(const CTextureSubstitutionList* pList, const char* pszFormat, ...)
{
    // One buffer serves all calls, so the formatted name lasts only until the next AddModel.
    static char s_szName[1024];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(s_szName, sizeof(s_szName), pszFormat, args);
    va_end(args);
    C3DModel* pModel = new C3DModel;
    const int nRead = LoadMenuModelFile(pModel, s_szName, pList);
    if (!nRead) {
        delete pModel;
        pModel = nullptr;
    }
    // A failed load still takes a slot, as null, so that indices keep their meaning: a button
    // expects its normal model at 0 and its checked one at 1.
    m_Models.push_back(pModel);
    if (m_Models.size() == 1)
        SetModel(m_Models[0]);
    return nRead != 0;
}

void CMenuModel::SetAnimMode(int nMode, bool bBoth)
{
    // The frame animation changes mode only when bBoth is set; the model animation does so
    // whenever it exists.
    if (pModelAnim)
        pModelAnim->SetMode(uint32_t(nMode));
    if (bBoth && pFrameAnim)
        pFrameAnim->SetMode(uint32_t(nMode));
}

int CMenuModel::GetAnimMode() const { return pModelAnim ? int(pModelAnim->m_dwMode) : 1; }

void CMenuModel::SetFrameRange(int nFirst, int nLast)
{
    // Init is given the current mode again, so changing the range does not change the way it
    // plays.
    if (pModelAnim)
        pModelAnim->Init(nFirst, nLast, pModelAnim->m_dwMode);
}

int CMenuModel::GetCurrentFrame() const { return pModelAnim ? pModelAnim->m_nCurrent : 0; }
int CMenuModel::GetFirstFrame() const { return pModelAnim ? pModelAnim->m_nFirst : 0; }
int CMenuModel::GetLastFrame() const { return pModelAnim ? pModelAnim->m_nLast : 0; }

DWORD CMenuModel::GetAnimationEnd() const
{
    if (!pModelAnim || !pModel)
        return 0;
    uint32_t dwMin = 0, dwMax = 0;
    C3DModel::GetAnimationTimeRange(pModel, &dwMin, &dwMax);
    return dwMax;
}

void CMenuModel::Animate()
{
    if (pModelAnim)
        pModelAnim->Start(g_dwMenuTime);
    if (pFrameAnim) {
        const uint32_t m = pFrameAnim->m_dwMode;
        // In modes 2, 5 and 7 the frame animation is left as it is, while the model animation is
        // restarted in any mode.
        if (m != 2 && m != 5 && m != 7)
            pFrameAnim->Start(g_dwMenuTime);
    }
}

// ---- C3DWindow ---------------------------------------------------------------------------------

C3DWindow::C3DWindow(int nViewport)
{
    // Saved before SetUpView puts this window in as the root. The mask keeps the index within 0 to
    // 3.
    m_pSavedRoot = viewport[nViewport & 3].m_pRoot;
    SetUpView(nViewport & 3);
    SetStyle(m_dwStyle | WS_VISIBLE);
    C3DGroup::Show();
    m_dwState |= DDWS_ALWAYSUPDATE;
    g_dwMenuTime = timeGetTime();
}

C3DWindow::~C3DWindow()
{
    // ReleaseView sets the viewport's root to null, so the saved root can only be put back after
    // it.
    ReleaseView();
    viewport[m_nViewport].m_pRoot = m_pSavedRoot;
    g_dwMenuTime = 0;
}

void C3DWindow::SetUpView(int nViewport)
{
    m_nViewport = nViewport;
    CViewport& vp = viewport[nViewport];
    vp.SetRect(0, 0, g_nScreenWidth, g_nScreenHeight);
    vp.SetCamera(&g_Cameras[nViewport]);
    vp.m_bActive = 1;
    g_Cameras[nViewport].SetScene(nullptr, &vp);
    g_Cameras[nViewport].Translate(0.0f, 0.0f, -float(g_nScreenHeight));
    g_RenderStates.SetFog(0, 700.0f, 702.0f, 705.0f);
    g_RenderStates.EnableFog(0);
    g_RenderStates.SetBackgroundColour(0);
    g_RenderStates.SetAmbientLight(0x141414);
    g_RenderStates.SetLightColour(0xC8C8C8);
    g_MasterLight.SetDirection(Vec3(0.0f, 0.0f, 1.0f));
    // The camera moves back by the screen height and the far plane lies 100 beyond that: at a
    // height of 480 these are 480 and 580.
    const float fFar = float(g_nScreenHeight) + 100.0f;
    g_fFarPlane = fFar;
    C3DMatrix& m = vp.m_mProjection;
    // A parallel projection: with _34 at 0 and _44 at 1, depth does not shrink anything. x = 320
    // times 0.003125 gives 1 and y = 240 gives 1 as well, so the view spans 640 by 480 units
    // whatever the screen size.
    m._11 = 0.003125f;
    m._22 = 0.0041666669f;
    m._33 = 1.0f / fFar;
    m._34 = 0.0f;
    m._43 = 0.0f;
    m._44 = 1.0f;
    vp.m_mInverseProjection = m;
    MatrixInverse(&vp.m_mInverseProjection, &m);
    // The device is touched only when this viewport is the current one; otherwise just the stored
    // matrices change.
    if (vp.m_pViewport && reinterpret_cast<void*>(vp.m_pViewport) == reinterpret_cast<void*>(g_pCurrentD3DViewport)) {
        if (g_lpD3DDevice) {
            D3DMATRIX d;
            std::memcpy(&d, &m, sizeof d);
            const HRESULT hr = g_lpD3DDevice->SetMatrix(g_hProjectionMatrix, &d);
            if (hr != D3D_OK)
                ReportD3DError(hr, "3dwnd", __LINE__);
        }
        if (g_lpD3DDevice2) {
            const HRESULT hr = g_lpD3DDevice2->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
            if (hr != D3D_OK)
                ReportD3DError(hr, "3dwnd", __LINE__);
        }
    }
    m_rcWindow = m_rcClient = vp.m_rcScreen;
    vp.m_pRoot = static_cast<C3DGroup*>(this);
}

void C3DWindow::ReleaseView()
{
    // The group is torn down while the viewport still refers to it; the root pointer is cleared
    // last.
    C3DGroup::Destroy();
    CViewport& vp = viewport[m_nViewport];
    if (vp.m_pViewport && reinterpret_cast<void*>(vp.m_pViewport) == reinterpret_cast<void*>(g_pCurrentD3DViewport) &&
        g_lpD3DDevice2) {
        const HRESULT hr = g_lpD3DDevice2->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
        if (hr != D3D_OK)
            ReportD3DError(hr, "3dwnd", __LINE__);
    }
    vp.m_pRoot = nullptr;
}

void C3DWindow::Prerender()
{
    // Sampled before the group's own pass, so that animations started during it use this frame's
    // time. The render counters restart at zero for the same frame.
    g_dwMenuTime = timeGetTime();
    C3DGroup::Prerender();
    g_nRenderCountO = g_nRenderCountS = g_nRenderCountP = g_nRenderCountC = 0;
    g_nTrianglesDrawn = 0;
}

LRESULT C3DWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Passes on the commands of its buttons; other messages end here with 0.
    if (msg == WM_COMMAND && m_pParent)
        return m_pParent->WndProc(msg, wParam, lParam);
    return 0;
}

// ---- C3DButton ---------------------------------------------------------------------------------

C3DButton::C3DButton(int nId, const char* pszName, const CTextureSubstitutionList* pList)
    : CDDCheckButton(0, 0, 1, 1, pszName, nId, WS_VISIBLE)
{
    const Vec3 vOrigin(0.0f, 0.0f, 0.0f);
    Create(&vOrigin, nId, pszName, pList);
}

C3DButton::C3DButton(const Vec3* pPos, int nId, const char* pszName, const CTextureSubstitutionList* pList)
    : CDDCheckButton(0, 0, 1, 1, pszName, nId, WS_VISIBLE)
{
    Create(pPos, nId, pszName, pList);
}

bool C3DButton::IsKindOf(const char* pszTypeName) const
{
    return DDTypeIs(pszTypeName, "3d") || DDTypeIs(pszTypeName, "check");
}

void C3DButton::Create(const Vec3* pPos, int /*nId*/, const char* pszName, const CTextureSubstitutionList* pList)
{
    // An inside-out rectangle, which Update grows: a first screen rectangle of 100, 50, 200, 90
    // replaces all four sides, since min(2000, 100) is 100 and max(0, 200) is 200.
    m_rcWindow = m_rcClient = RECT{2000, 2000, 0, 0};
    m_nHotKey = 0;
    m_dwState |= DDWS_ALWAYSUPDATE;
    m_pModel = new CMenuModel;
    // The second file, with " 2" in its name, is the checked look. SetCheck does nothing when it
    // did not load.
    m_pModel->AddModel(pList, "%s.a3d", pszName);
    m_pModel->AddModel(pList, "%s 2.a3d", pszName);
    m_pModel->Init(m_pModel->m_Models[0], nullptr, 0x10000000);
    m_pModel->Show();
    m_pModel->SetPosition(*pPos);
    m_bHighlighted = 0;
    m_bChecked = 0;
    // Each segment starts on the frame where the one before it ends, so the animations can hand
    // over without a jump.
    static const int32_t kSegments[4][2] = {{BTNFRAME_REST, BTNFRAME_HIGHLIGHT},
                                            {BTNFRAME_HIGHLIGHT, BTNFRAME_PRESS},
                                            {BTNFRAME_PRESS, BTNFRAME_RELEASE},
                                            {BTNFRAME_RELEASE, BTNFRAME_LEAVE}};
    std::memcpy(m_aSegments, kSegments, sizeof(m_aSegments));
    m_pModel->SetModel(m_pModel->m_Models[0]);
    m_bFixedRect = 0;
}

void C3DButton::SetHitRect(int left, int top, int right, int bottom)
{
    m_rcWindow = RECT{left, top, right, bottom};
    m_rcClient = RECT{0, 0, right - left, bottom - top};
    // From now on Update leaves the rectangle alone and no longer follows the model.
    m_bFixedRect = 1;
}

namespace {
// Rows of m_aSegments; column 0 is a segment's first frame and column 1 its last.
enum { SEG_HIGHLIGHT, SEG_PRESS, SEG_RELEASE, SEG_LEAVE };
}

void C3DButton::AnimateHighlight()
{
    if (!m_pModel)
        return;
    m_bHighlighted = 1;
    m_pModel->SetAnimMode(1, false);
    int c = m_pModel->GetCurrentFrame();
    // The end of the leave segment counts as the rest pose, so a new cycle starts from the first
    // segment.
    if (c == m_aSegments[SEG_LEAVE][1])
        c = m_aSegments[SEG_HIGHLIGHT][0];
    int range[2];
    bool bReverse = false;
    // Continues from the current frame to the nearest highlighted pose. With segments 0-10, 10-20,
    // 20-30 and 30-40, frame 5 plays 5 to 10 and frame 25 plays 25 to 30, while frame 15 runs back
    // to 10 and frame 35 back to 30.
    if (c <= m_aSegments[SEG_HIGHLIGHT][1])
        range[0] = c, range[1] = m_aSegments[SEG_HIGHLIGHT][1];
    else if (c <= m_aSegments[SEG_PRESS][1])
        range[0] = m_aSegments[SEG_PRESS][0], range[1] = c, bReverse = true;
    else if (c <= m_aSegments[SEG_RELEASE][1])
        range[0] = c, range[1] = m_aSegments[SEG_RELEASE][1];
    else if (c <= m_aSegments[SEG_LEAVE][1])
        range[0] = m_aSegments[SEG_LEAVE][0], range[1] = c, bReverse = true;
    else
        range[0] = m_aSegments[SEG_HIGHLIGHT][0], range[1] = m_aSegments[SEG_HIGHLIGHT][1];
    // Mode 4 plays the range from its end to its start. It is set before SetFrameRange, which
    // carries the current mode over.
    if (bReverse)
        m_pModel->SetAnimMode(4, false);
    m_pModel->SetFrameRange(range);
    m_pModel->Animate();
}

void C3DButton::AnimatePress()
{
    if (!m_pModel)
        return;
    m_pModel->SetAnimMode(1, false);
    int c = m_pModel->GetCurrentFrame();
    // The end of the release segment is the highlighted pose again, so a second press starts from
    // the end of the highlight segment.
    if (c == m_aSegments[SEG_RELEASE][1])
        c = m_aSegments[SEG_HIGHLIGHT][1];
    int range[2];
    bool bReverse = false;
    if (c <= m_aSegments[SEG_PRESS][1])
        range[0] = c, range[1] = m_aSegments[SEG_PRESS][1];
    else
        range[0] = m_aSegments[SEG_PRESS][0], range[1] = c, bReverse = true;
    if (bReverse)
        m_pModel->SetAnimMode(4, false);
    m_pModel->SetFrameRange(range);
    m_pModel->Animate();
}

void C3DButton::AnimateNormal()
{
    if (!m_pModel)
        return;
    m_bHighlighted = 0;
    m_pModel->SetAnimMode(1, false);
    int c = m_pModel->GetCurrentFrame();
    // A settled highlight leaves through the leave segment instead of running the highlight
    // backwards.
    if (c == m_aSegments[SEG_HIGHLIGHT][1])
        c = m_aSegments[SEG_RELEASE][1];
    int range[2];
    bool bReverse = false;
    // With the same sample segments, frame 5 runs back to 0, but frame 10 has become 30 and plays
    // on to 40. At frame 0 or 40 the range is a single frame, so repeated calls at rest show no
    // movement.
    if (c <= m_aSegments[SEG_PRESS][1])
        range[0] = m_aSegments[SEG_HIGHLIGHT][0], range[1] = c, bReverse = true;
    else
        range[0] = c, range[1] = m_aSegments[SEG_LEAVE][1];
    if (bReverse)
        m_pModel->SetAnimMode(4, false);
    m_pModel->SetFrameRange(range);
    m_pModel->Animate();
}

void C3DButton::ResetSelectionHighlight()
{
    // The same two ids are highlighted again by each Update while they are checked, so the reset
    // lasts only once the check is gone.
    if (m_bHighlighted && (m_nId == 1607 || m_nId == 1608))
        AnimateNormal();
}

void C3DButton::SetCheck(int nCheck)
{
    // Without a checked model the call changes nothing, not even the stored check; a click on such
    // a button still reaches the parent.
    if (!m_pModel || m_pModel->m_Models.size() < 2 || !m_pModel->m_Models[1])
        return;
    const int nIndex = nCheck ? 1 : 0;
    CDDCheckButton::SetCheck(nCheck);
    m_bChecked = nCheck != 0;
    // Read before the models are swapped, so that the new one can take up the movement where the
    // old one was.
    const int f = m_pModel->GetFirstFrame(), c = m_pModel->GetCurrentFrame(), l = m_pModel->GetLastFrame();
    const int m = m_pModel->GetAnimMode();
    m_pModel->SetModel(m_pModel->m_Models[size_t(nIndex)]);
    // Only the part still to be played is kept. In a range of 0 to 10 at frame 4, forward play
    // goes on from 4 to 10, and reverse play from 4 back to 0.
    if (m == 4)
        m_pModel->SetFrameRange(f, c);
    else
        m_pModel->SetFrameRange(c, l);
    m_pModel->SetAnimMode(m, true);
    m_pModel->Animate();
}

void C3DButton::Update()
{
    if (!m_pModel)
        return;
    if (m_bChecked && (m_nId == 1607 || m_nId == 1608))
        AnimateHighlight();
    if (!m_bFixedRect) {
        // The clickable area is the union of the places the model has been seen in, so it does not
        // shrink while the button moves. Empty rectangles and those reaching more than 30 pixels
        // off the screen are left out, as they would stretch it for good.
        const RECT r = *m_pModel->GetScreenRect(0);
        if (r.left < r.right && r.top < r.bottom && r.left > -31 && r.top > -31 && r.bottom < g_nScreenHeight + 30 &&
            r.right < g_nScreenWidth + 30) {
            m_rcWindow.left = std::min(m_rcWindow.left, r.left);
            m_rcWindow.top = std::min(m_rcWindow.top, r.top);
            m_rcWindow.right = std::max(m_rcWindow.right, r.right);
            m_rcWindow.bottom = std::max(m_rcWindow.bottom, r.bottom);
            m_rcClient = RECT{0, 0, m_rcWindow.right - m_rcWindow.left, m_rcWindow.bottom - m_rcWindow.top};
        }
    }
    const bool bVisible = (m_dwStyle & WS_VISIBLE) != 0;
    // The window style decides; the model is only touched when the two disagree.
    if (bVisible != m_pModel->IsVisible()) {
        if (bVisible)
            m_pModel->Show();
        else
            m_pModel->Hide();
    }
}

void C3DButton::Click()
{
    OnPress(false);
    // The check flips before the parent is told, so a handler of the command already sees the new
    // state.
    SetCheck(m_nCheck == 0 ? 1 : 0);
    DDSendMessage(m_pParent, WM_COMMAND, WPARAM(uint32_t(m_nId) & 0xFFFF), reinterpret_cast<LPARAM>(this));
}

LRESULT C3DButton::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const int x = int(LOWORD(lParam)), y = int(HIWORD(lParam));
    // Taken before the switch, so it holds the state from before this message.
    const bool bPressed = (m_dwState & DDWS_PRESSED) != 0;
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (PtInWindow(x, y)) {
            // With the capture, the button goes on getting mouse messages outside its area, which
            // lets it notice the pointer leaving.
            g_pCaptureWnd = this;
            m_dwState |= DDWS_PRESSED;
            AnimatePress();
        }
        return m_nId;
    case WM_MOUSEMOVE:
        SetGameCursor(0x20);
        if (!PtInWindow(x, y)) {
            AnimateNormal();
            // A pressed button keeps the capture when the pointer leaves, so the player can drag
            // back onto it and still click.
            if (!bPressed && g_pCaptureWnd == this)
                g_pCaptureWnd = nullptr;
        } else if (!bPressed) {
            g_pCaptureWnd = this;
            AnimateHighlight();
        } else {
            AnimatePress();
        }
        return m_nId;
    case WM_LBUTTONUP:
        m_dwState &= ~DDWS_PRESSED;
        AnimateNormal();
        // Letting go outside the button cancels the click, and so does a release when the press
        // began elsewhere and the capture is not ours.
        if (PtInWindow(x, y) && g_pCaptureWnd == this) {
            Click();
            g_pCaptureWnd = nullptr;
        }
        return m_nId;
    case WM_KEYDOWN:
        // A hot key of 0 means none; the test keeps a key code of 0 from clicking the button.
        if (m_nHotKey != 0 && wParam == WPARAM(m_nHotKey)) {
            Click();
            return 1;
        }
        return 0;
    default:
        return CDDCheckButton::WndProc(msg, wParam, lParam);
    }
}

// ---- C3DStatic ---------------------------------------------------------------------------------

C3DStatic::C3DStatic(int left, int top, int right, int bottom, const char* pszText, uint32_t dwStyle,
                     const char* pszModelName, const CTextureSubstitutionList* pList)
    : CDDStatic(left, top, right, bottom, pszText, dwStyle)
{
    m_dwState |= DDWS_ALWAYSUPDATE;
    m_pModel = new CMenuModel;
    m_pModel->AddModel(pList, "%s", pszModelName);
    m_pModel->Init(m_pModel->m_Models[0], nullptr, 0x10000000);
    // From screen pixels with y down to units centred on a 640 by 480 view with y up. A label from
    // 100, 40 to 300, 80 has its centre at 200, 60 and is placed at -120, 180.
    m_pModel->SetPosition(float(left + right) / 2.0f - 320.0f, 240.0f - float(top + bottom) / 2.0f, -50.0f);
    // Half the size becomes the scale, so a model spanning -1 to 1 fills the rectangle: the same
    // label gets 100 and 20.
    m_pModel->mLocal._11 = float(right - left) / 2.0f;
    m_pModel->mLocal._22 = float(bottom - top) / 2.0f;
    C3DStatic::Update();
}

bool C3DStatic::IsKindOf(const char* pszTypeName) const
{
    return DDTypeIs(pszTypeName, "3d") || DDTypeIs(pszTypeName, "static");
}

void C3DStatic::Update()
{
    if (!m_pModel)
        return;
    // The text acts as a switch here: null, empty or a single space hides the model even while the
    // window style is visible.
    const bool bShow = (m_dwStyle & WS_VISIBLE) && m_pszText && m_pszText[0] && std::strcmp(m_pszText, " ") != 0;
    if (bShow)
        m_pModel->Show();
    else
        m_pModel->Hide();
}
