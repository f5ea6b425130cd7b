// Lights of the viewports.
#include "Light.h"

#include "3DObject.h"
#include "3derr.h"
#include "Camera.h"
#include "Direct3DDevice.h"
#include "EngineConfig.h"
#include "Viewport.h"
#include "directx.h"

#include <algorithm>
#include <cmath>

CLight g_MasterLight;
// Works as a latch: once it is 1, no code here lowers it again, however many far lights are set
// afterwards.
uint8_t g_bLightingChanged = 0;

namespace {

// Keeps g_bLightingChanged: set by every directional light, and by a point or spot light
// whose reach comes within 5000 of the current camera (octagonal distance in x-z).
void NoteLightingChange(const CLightDesc& desc)
{
    // A parallel-point light counts like a directional one, whatever its position and range.
    if (desc.m_nType == D3DLIGHT_DIRECTIONAL || desc.m_nType == D3DLIGHT_PARALLELPOINT) {
        g_bLightingChanged = 1;
        return;
    }
    if (desc.m_nType != D3DLIGHT_POINT && desc.m_nType != D3DLIGHT_SPOT)
        return;
    // A raised flag must survive: without this return, a far light set after a near one would
    // write 0 over it at the end.
    if (g_bLightingChanged)
        return;
    // Without a current camera nobody can say how far the light is: count it as changed.
    if (!g_pCurrentCamera) {
        g_bLightingChanged = 1;
        return;
    }
    Vec3 c;
    g_pCurrentCamera->GetPosition(&c);
    const float dx = std::fabs(desc.m_vPosition.x - c.x);
    const float dz = std::fabs(desc.m_vPosition.z - c.z);
    // Approximates the straight distance without a square root. For dx = 3000 and dz = 4000 it
    // gives 7000 - 1500 = 5500 where the true distance is 5000; a light of range 600 then leaves
    // 4900 and still counts as a change.
    const float d = dx + dz - 0.5f * std::min(dx, dz);
    g_bLightingChanged = (d - desc.m_fRange < 5000.0f) ? 1 : 0;
}

IDirect3DViewport* ViewportInterface(int n)
{
    // An index outside 0 to 3 gives null just as a viewport without an interface does, so callers
    // test one pointer for both cases.
    if (n < 0 || n >= 4)
        return nullptr;
    return viewport[n].m_pViewport;
}

} // namespace

void FillD3DLight(const CLightDesc& desc, bool bActive, D3DLIGHT2* pOut)
{
    D3DLIGHT2 l = {};
    // Direct3D tells D3DLIGHT2 from the older, shorter D3DLIGHT by this size, so it must match the
    // record that is filled here.
    l.dwSize = 80;
    l.dltType = DWORD(desc.m_nType);
    const uint32_t c = desc.m_dwColour;
    // Each byte is scaled to 0..1: the default colour 0x808080 gives 128 / 255, about 0.502, for
    // red, green and blue, and 0 for alpha.
    l.dcvColor.r = float(c & 0xFF) / 255.0f;
    l.dcvColor.g = float((c >> 8) & 0xFF) / 255.0f;
    l.dcvColor.b = float((c >> 16) & 0xFF) / 255.0f;
    l.dcvColor.a = float(c >> 24) / 255.0f;
    l.dvPosition = D3DVECTOR{desc.m_vPosition.x, desc.m_vPosition.y, desc.m_vPosition.z};
    l.dvDirection = D3DVECTOR{desc.m_vDirection.x, desc.m_vDirection.y, desc.m_vDirection.z};
    l.dvRange = desc.m_fRange;
    l.dvAttenuation0 = desc.m_fAttenuation0;
    l.dvAttenuation1 = desc.m_fAttenuation1;
    l.dvAttenuation2 = desc.m_fAttenuation2;
    l.dvFalloff = 1.0f;
    // The description holds degrees and Direct3D takes radians, hence the factor pi / 180: a cone
    // of 60 degrees becomes about 1.047.
    l.dvTheta = desc.m_fTheta * 0.017453292f;
    l.dvPhi = desc.m_fPhi * 0.017453292f;
    l.dwFlags = (bActive ? D3DLIGHT_ACTIVE : 0) | D3DLIGHT_NO_SPECULAR;
    *pOut = l;
}

// ---- CD3DLight -------------------------------------------------------------------------

bool CD3DLight::Create(const CLightDesc& desc)
{
    if (!g_lpD3D)
        return false;
    HRESULT hr = g_lpD3D->CreateLight(&m_pLight, nullptr);
    if (FAILED(hr)) {
        m_pLight = nullptr;
        ReportD3DError(hr, "light", 40);
        return false;
    }
    // Has to come before Set, which reads this flag to fill the record; otherwise the new light
    // would be sent switched off.
    m_dwFlags |= LIGHTF_ACTIVE;
    // A new interface is in no viewport yet, and a mark left from an earlier one would make
    // AddToViewport return at once.
    m_dwFlags &= ~uint32_t(LIGHTF_INVIEWPORT);
    Set(desc);
    return true;
}

// Sends the whole record in one call. The on/off state is part of it, so a change made by
// SetActive reaches Direct3D only through here.
void CD3DLight::Set(const CLightDesc& desc)
{
    if (!m_pLight)
        return;
    NoteLightingChange(desc);
    D3DLIGHT2 l;
    FillD3DLight(desc, (m_dwFlags & LIGHTF_ACTIVE) != 0, &l);
    HRESULT hr = m_pLight->SetLight(&l);
    if (FAILED(hr))
        ReportD3DError(hr, "light", 86);
}

void CD3DLight::AddToViewport(int nViewport)
{
    // The mark keeps a light from being entered twice in a viewport's list, so SwitchOn may be
    // called repeatedly.
    if (m_dwFlags & LIGHTF_INVIEWPORT)
        return;
    IDirect3DViewport* vp = ViewportInterface(nViewport);
    if (!m_pLight || !vp)
        return;
    HRESULT hr = vp->AddLight(m_pLight);
    if (FAILED(hr))
        ReportD3DError(hr, "light", 101);
    m_dwFlags |= LIGHTF_INVIEWPORT;
}

void CD3DLight::RemoveFromViewport(int nViewport)
{
    if (!(m_dwFlags & LIGHTF_INVIEWPORT))
        return;
    IDirect3DViewport* vp = ViewportInterface(nViewport);
    if (g_lpDD && vp && m_pLight) {
        HRESULT hr = vp->DeleteLight(m_pLight);
        if (FAILED(hr))
            ReportDDError(hr, "light", 113);
    }
    // The mark goes even when the viewport or DirectDraw no longer exists, so the light can be
    // added again once there is a new viewport.
    m_dwFlags &= ~uint32_t(LIGHTF_INVIEWPORT);
}

void CD3DLight::Release()
{
    g_bLightingChanged = 1;
    // When CLight::Destroy calls, the light has already left its own viewport and the mark is
    // clear, so this does nothing; it matters for a CD3DLight released directly.
    RemoveFromViewport(0);
    // The CLight destructor comes through here too, for g_MasterLight as late as program exit, so
    // the interface is touched only while DirectDraw still exists.
    if (m_pLight && g_lpDD)
        m_pLight->Release();
    m_pLight = nullptr;
    m_dwFlags &= ~uint32_t(LIGHTF_INVIEWPORT | LIGHTF_ACTIVE);
}

// ---- CLight ----------------------------------------------------------------------------

CLight::~CLight() { Destroy(); }

void CLight::Destroy()
{
    // Must precede Release, which nulls the interface that DeleteLight needs and knows only
    // viewport 0, not m_nViewport.
    SwitchOff();
    m_D3DLight.Release();
}

// Several setter calls before the next Update end in a single SetLight call with the last values.
void CLight::SetType(int nType) { m_Desc.m_nType = nType; m_D3DLight.m_dwFlags |= LIGHTF_CHANGED; }
void CLight::SetColour(DWORD dwColour) { m_Desc.m_dwColour = dwColour; m_D3DLight.m_dwFlags |= LIGHTF_CHANGED; }
void CLight::SetPosition(const Vec3& v) { m_Desc.m_vPosition = v; m_D3DLight.m_dwFlags |= LIGHTF_CHANGED; }
void CLight::SetDirection(const Vec3& v) { m_Desc.m_vDirection = v; m_D3DLight.m_dwFlags |= LIGHTF_CHANGED; }
void CLight::SetRange(float f) { m_Desc.m_fRange = f; m_D3DLight.m_dwFlags |= LIGHTF_CHANGED; }

void CLight::SetAttenuation(float a0, float a1, float a2)
{
    m_Desc.m_fAttenuation0 = a0;
    m_Desc.m_fAttenuation1 = a1;
    m_Desc.m_fAttenuation2 = a2;
    m_D3DLight.m_dwFlags |= LIGHTF_CHANGED;
}

void CLight::SetDesc(const CLightDesc& desc) { m_Desc = desc; m_D3DLight.m_dwFlags |= LIGHTF_CHANGED; }

void CLight::SetTransformed(const CLightDesc& src, const C3DMatrix& m)
{
    // The static record is copied at once, so a later TransformLightDesc call cannot alter this
    // light.
    m_Desc = *TransformLightDesc(src, m);
    m_D3DLight.m_dwFlags |= LIGHTF_CHANGED;
}

void CLight::SetActive(bool bActive)
{
    if (bActive)
        m_D3DLight.m_dwFlags |= LIGHTF_ACTIVE;
    else
        m_D3DLight.m_dwFlags &= ~uint32_t(LIGHTF_ACTIVE);
    m_D3DLight.m_dwFlags |= LIGHTF_CHANGED;
}

void CLight::UpdateVisibility()
{
    if (!(m_D3DLight.m_dwFlags & LIGHTF_INVIEWPORT))
        return;
    if (m_nViewport < 0 || m_nViewport >= 4)
        return;
    const CViewport& vp = viewport[m_nViewport];
    if (!vp.m_pCamera)
        return;
    if (m_Desc.m_nType != D3DLIGHT_POINT && m_Desc.m_nType != D3DLIGHT_SPOT)
        return;
    Vec3 v;
    // The tests below run in the camera's space, where z is the depth in front of it.
    VectorTransform(&v, &m_Desc.m_vPosition, &vp.m_pCamera->GetViewMatrix());
    const float r = m_Desc.m_fRange;
    // Out when the whole reach lies behind the camera or beyond depth 5000. A light at z = -50
    // with range 80 still reaches 30 in front and stays in.
    bool bOut = (v.z + r < 0.0f) || (v.z - r > 5000.0f);
    if (!bOut) {
        const C3DMatrix& P = vp.m_mProjection;
        // The sides of the reach are projected at the depth of its centre. With _11 = 1 and w =
        // 100, a light at x = 150 with range 20 spans 1.3 to 1.7, wholly right of the screen edge
        // at 1.
        const float w = v.z * P._34 + P._44;
        const float x0 = (v.x - r) * P._11 / w, x1 = (v.x + r) * P._11 / w;
        const float y0 = (v.y - r) * P._22 / w, y1 = (v.y + r) * P._22 / w;
        // A centre behind the camera can make w negative, which swaps the two edges, so they are
        // sorted before the comparison.
        const float xmin = std::min(x0, x1), xmax = std::max(x0, x1);
        const float ymin = std::min(y0, y1), ymax = std::max(y0, y1);
        bOut = xmax < -1.0f || ymax < -1.0f || xmin > 1.0f || ymin > 1.0f;
    }
    // LIGHTF_CULLED remembers that the light was put out here. Acting only on a change of state
    // keeps a light that stays in or out of view from being marked changed and sent again on every
    // update.
    if (bOut && !(m_D3DLight.m_dwFlags & LIGHTF_CULLED)) {
        SetActive(false);
        m_D3DLight.m_dwFlags |= LIGHTF_CULLED;
    } else if (!bOut && (m_D3DLight.m_dwFlags & LIGHTF_CULLED)) {
        SetActive(true);
        m_D3DLight.m_dwFlags &= ~uint32_t(LIGHTF_CULLED);
    }
}

void CLight::Update()
{
    // Comes before the test below because culling works through SetActive, which may mark the
    // light changed.
    UpdateVisibility();
    if (!(m_D3DLight.m_dwFlags & LIGHTF_CHANGED))
        return;
    if (m_D3DLight.m_pLight) {
        m_D3DLight.Set(m_Desc);
        m_D3DLight.m_dwFlags &= ~uint32_t(LIGHTF_CHANGED);
    } else {
        m_D3DLight.Create(m_Desc);
        // Must be cleared before SwitchOn, which calls Update while the mark is set: after a
        // failed Create the two would call each other without end.
        m_D3DLight.m_dwFlags &= ~uint32_t(LIGHTF_CHANGED);
        SwitchOn();
    }
}

void CLight::SwitchOn()
{
    // For a light not yet created, this Update creates it and adds it to the viewport itself; the
    // call below then finds the mark and returns.
    if (m_D3DLight.m_dwFlags & LIGHTF_CHANGED)
        Update();
    m_D3DLight.AddToViewport(m_nViewport);
}

void CLight::SwitchOff() { m_D3DLight.RemoveFromViewport(m_nViewport); }

// ---- Free functions --------------------------------------------------------------------

CLightDesc* TransformLightDesc(const CLightDesc& src, const C3DMatrix& m)
{
    static CLightDesc s_Desc;
    s_Desc = src;
    const Vec3 tip = src.m_vPosition + src.m_vDirection;
    Vec3 p, t;
    VectorTransform(&p, &src.m_vPosition, &m);
    VectorTransform(&t, &tip, &m);
    // Taking the difference of two moved points cancels the translation: position (1,0,0) and
    // direction (0,0,1) shifted by 5 in x give (6,0,0) and (6,0,1), so the direction stays
    // (0,0,1). A scaling matrix does change its length, and range and cone angles are not scaled.
    s_Desc.m_vDirection = t - p;
    s_Desc.m_vPosition = p;
    return &s_Desc;
}

int CreateMasterLight()
{
    CLightDesc d;
    d.m_nType = D3DLIGHT_DIRECTIONAL;
    d.m_dwColour = uint32_t(g_EngineConfig.LightMaster);
    d.m_vPosition = Vec3(10000.0f, 10000.0f, 10000.0f);
    d.m_vDirection = Vec3(0.0f, -1.0f, 0.2f);
    d.m_fRange = 0.0f;
    d.m_fAttenuation0 = d.m_fAttenuation1 = d.m_fAttenuation2 = 0.0f;
    d.m_fTheta = d.m_fPhi = 0.0f;
    g_MasterLight.SetDesc(d);
    // SetDesc has marked the light changed, so this creates the Direct3D light before adding it to
    // viewport 0, the default of m_nViewport.
    g_MasterLight.SwitchOn();
    return 1;
}

void ReleaseViewportLights()
{
    // Goes first, while its viewport still exists, so that the light leaves the list through its
    // own bookkeeping.
    g_MasterLight.Destroy();
    for (int i = 0; i < 4; ++i) {
        IDirect3DViewport* vp = viewport[i].m_pViewport;
        if (!vp)
            continue;
        // Each pass takes the head of the list anew, because the deletion changes the list being
        // walked.
        for (;;) {
            IDirect3DLight* l = nullptr;
            if (FAILED(vp->NextLight(nullptr, &l, D3DNEXT_HEAD)) || !l)
                break;
            // Stops on failure, since the undeleted light would come back as the head for ever.
            if (FAILED(vp->DeleteLight(l)))
                break;
            l->Release();
        }
    }
}
