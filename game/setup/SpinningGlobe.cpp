/*
 * Shows a globe model whose named points are the countries, and lets the user pick one by click or
 * by initial letter, or turn the globe by dragging. A pick goes through SelectCountry to
 * ShowCountry, which starts a timed turn and lays a ring on the point; Notify then tells the
 * parent. The turn only advances while Update is called, which applies the track at the menu time.
 * The ring and the links between countries are children of the globe, so code that clears the
 * children has to take the ring off first.
 */
#include "SpinningGlobe.h"

#include "gui/GuiSeams.h"
#include "gui/Menu3D.h"
#include "match/Countries.h"

#include "3derr.h"
#include "Model.h"
#include "PlayerColour.h"
#include "Viewport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
// A drag across the whole widget turns the globe by three half turns.
constexpr float kDragTurn = 4.712389f;
constexpr int kDragCursor = 8;

float Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vec3 Scaled(const Vec3& v, float s) { return Vec3(v.x * s, v.y * s, v.z * s); }
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
Vec3 Normalised(const Vec3& v)
{
    const float f = Length(v);
    // A zero vector comes back unchanged, which spares the callers a division by zero.
    return f > 0.0f ? Scaled(v, 1.0f / f) : v;
}
// Rounding can leave a component of a unit vector just above 1, where asin would give NaN.
float ClampedAsin(float f) { return std::asin(std::clamp(f, -1.0f, 1.0f)); }

// The named point of the model, false when it has none of that name.
bool FindModelPoint(const C3DModel* pModel, const char* pszName, Vec3* pOut)
{
    return pModel && pszName && pModel->FindPoint(pszName, pOut);
}

} // namespace

// Sorts the English names without regard to case and walks on from the current one, wrapping at
// the end, so that repeated presses of a letter step through all countries with that initial. The
// current country itself is not tried; when no other name fits, its number is returned. The
// initial is compared exactly, so the letter must be a capital where the names begin with one.
int NextCountryByInitial(int nCountry, int nLetter)
{
    std::vector<std::string> names;
    for (int n = 1; n <= kCountryCount; ++n) names.emplace_back(GetCountryNameEnglish(n));
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    const char* pszCurrent = GetCountryNameEnglish(nCountry);
    size_t at = 0;
    for (size_t i = 0; i < names.size(); ++i)
        if (pszCurrent && names[i] == pszCurrent) at = i;
    for (size_t k = 1; k < names.size(); ++k) {
        const std::string& name = names[(at + k) % names.size()];
        if (!name.empty() && name[0] == char(nLetter)) return GetCountryIndexEnglish(name.c_str());
    }
    return nCountry;
}

CSpinningGlobe::CSpinningGlobe(const Vec3* pPos, int nId)
{
    m_pSelectionBox = new CSelectionBox;
    m_pGlobe = new CMenuModel;
    m_pGlobe->AddModel(nullptr, "%s", "world.a3d");
    m_pGlobe->Init(m_pGlobe->m_Models.empty() ? nullptr : m_pGlobe->m_Models[0], nullptr, 0x10000000);
    m_pGlobe->Show();
    m_pGlobe->SetPosition(*pPos);
    m_pGlobe->SetAnimMode(2, true);
    m_pGlobe->Animate();
    // An inside-out rectangle, so that the first minimum and maximum in Update take over the drawn
    // bounds whole.
    m_rcWindow = m_rcClient = RECT{2000, 2000, 0, 0};
    m_nId = nId;
    m_TurnTrack.m_dwFlags = SPLINE_ROT_ABSOLUTE;
    m_pRing = new CMenuModel;
    m_pRing->AddModel(nullptr, "%s", "circle.a3d");
    m_pRing->Init(m_pRing->m_Models.empty() ? nullptr : m_pRing->m_Models[0], nullptr, 0x10000000);
    m_pRing->SetAnimMode(2, false);
    m_pRing->Animate();
    m_pRing->Hide();
    m_dwState |= DDWS_ALWAYSUPDATE;
}

CSpinningGlobe::~CSpinningGlobe()
{
    delete m_pSelectionBox;
    if (g_pCaptureWnd == this) g_pCaptureWnd = nullptr;
    // A ring on the globe goes with the globe's children.
    if (!m_bRingAttached && m_pRing && !m_pRing->pParent) delete m_pRing;
    m_TurnTrack.Clear();
}

// The fallback of 1 keeps the divisions by the radius in AddCountryLink defined.
float CSpinningGlobe::Radius() const
{
    // The globe's radius is the z extent of its bounds.
    float fMax = 0.0f;
    for (const Vec3& corner : m_pGlobe->aBox) fMax = std::max(fMax, corner.z);
    return fMax > 0.0f ? fMax : 1.0f;
}

void CSpinningGlobe::Update()
{
    const RECT* pDrawn = m_pGlobe->GetScreenRect(0);
    if (pDrawn->right > pDrawn->left && pDrawn->bottom > pDrawn->top) {
        // It grows to take in what the globe drew; it never shrinks.
        m_rcWindow.left = std::min(m_rcWindow.left, pDrawn->left);
        m_rcWindow.top = std::min(m_rcWindow.top, pDrawn->top);
        m_rcWindow.right = std::max(m_rcWindow.right, pDrawn->right);
        m_rcWindow.bottom = std::max(m_rcWindow.bottom, pDrawn->bottom);
        m_rcClient = RECT{0, 0, m_rcWindow.right - m_rcWindow.left, m_rcWindow.bottom - m_rcWindow.top};
    }
    if (m_dwStyle & WS_VISIBLE) m_pGlobe->Show();
    else m_pGlobe->Hide();
    if (m_TurnTrack.GetKeyCount() > 0) {
        // The track is applied before the check for its end, so the last update still sets the
        // final pose before the keys are dropped.
        m_TurnTrack.Apply(g_dwMenuTime, m_pGlobe);
        if (g_dwMenuTime - m_TurnTrack.m_dwStartTime >= m_TurnTrack.GetDuration()) m_TurnTrack.Clear();
    }
}

// Only the yaw follows the country; the other two target angles are 0, so any tilt is levelled out
// on the way. A point on the globe's negative z axis needs yaw 0, one on the positive x axis needs
// -pi / 2.
void CSpinningGlobe::TurnTo(const Vec3& p)
{
    CEuler target(0.0f, std::atan2(p.x, p.z) - kPi, 0.0f, 513);
    // Whole turns are added to the target until it is within half a turn of the current yaw: from
    // 3.0 to -3.0 the target becomes about 3.28, a step of 0.28 instead of 6 radians.
    const CEuler current = m_pGlobe->eRot;
    // The short way round.
    while (target.y - current.y > kPi) target.y -= 2.0f * kPi;
    while (target.y - current.y < -kPi) target.y += 2.0f * kPi;
    m_TurnTrack.Clear();
    m_TurnTrack.m_dwFlags = SPLINE_ROT_ABSOLUTE;
    CEuler start(current.x, current.y, current.z, 513);
    m_TurnTrack.AddKey(0, nullptr, &start, 0);
    const float fTurn = std::max({std::fabs(target.x - current.x), std::fabs(target.y - current.y),
                                  std::fabs(target.z - current.z)});
    // The rate is one second for a full turn, but never less than a second in all: a half turn
    // works out at 500 ms and is raised to 1000.
    const uint32_t dwDuration = std::max<uint32_t>(1000u, uint32_t(fTurn * 1000.0f / (2.0f * kPi)));
    m_TurnTrack.AddKey(dwDuration, nullptr, &target, 0);
    m_TurnTrack.Start(g_dwMenuTime);
}

// Once detached, the ring no longer goes with the globe's children; the cleared flag tells the
// destructor to delete it itself.
void CSpinningGlobe::HideRing()
{
    m_pRing->Hide();
    if (m_pRing->pParent) m_pRing->pParent->Detach(m_pRing, 0);
    m_bRingAttached = false;
}

// A number out of range, such as -1, is ignored and leaves the ring and any running turn as they
// are.
void CSpinningGlobe::SelectCountry(int nCountry)
{
    if (nCountry < 0 || nCountry > kCountryCount) return;
    ShowCountry(GetCountryNameEnglish(nCountry));
}

// The old selection is dropped first, so a null name or one without a point on the model leaves no
// ring and m_nCountry at -1.
void CSpinningGlobe::ShowCountry(const char* pszEnglishName)
{
    HideRing();
    m_nCountry = -1;
    if (!pszEnglishName) return;
    Vec3 p;
    if (!FindModelPoint(m_pGlobe->pModel, pszEnglishName, &p)) return;
    TurnTo(p);
    m_nCountry = GetCountryIndexEnglish(pszEnglishName);
    if (!m_pRing->pParent) m_pGlobe->Attach(m_pRing, 0);
    m_bRingAttached = true;
    // The ring lies on the surface: its y axis along the outward normal.
    const Vec3 n = Normalised(p);
    // For a point at the pole (0, 1, 0) the cross product is zero and stays so through Normalised;
    // all three angles below then come out as 0.
    const Vec3 x = Normalised(Cross(n, Vec3(0.0f, 1.0f, 0.0f)));
    const Vec3 z = Cross(x, n);
    m_pRing->SetRotationOrder(513);
    m_pRing->SetPosition(p);
    m_pRing->SetRotation(-ClampedAsin(n.z), std::atan2(x.z, z.z), std::atan2(n.x, n.y));
    m_pRing->Show();
}

// Lays an arch over the chord between two countries. Nothing is added when both are the same, a
// number is out of range or a point is not on the model. The colour 0xFFFFFFFF leaves the link in
// the model's own colours.
void CSpinningGlobe::AddCountryLink(int nFrom, int nTo, DWORD dwColour)
{
    if (nFrom == nTo || nFrom < 0 || nFrom > kCountryCount || nTo < 0 || nTo > kCountryCount) return;
    Vec3 a, b;
    if (!FindModelPoint(m_pGlobe->pModel, GetCountryNameEnglish(nFrom), &a) ||
        !FindModelPoint(m_pGlobe->pModel, GetCountryNameEnglish(nTo), &b))
        return;
    const float r = Radius();
    // Both ends are moved to the same distance from the centre, so the chord's middle lies
    // straight below the top of the arch.
    const Vec3 a1 = Scaled(Normalised(a), r), b1 = Scaled(Normalised(b), r);
    const Vec3 m = Scaled(a1 + b1, 0.5f);
    const Vec3 d = b1 - a1;
    CMenuModel* pLink = new CMenuModel;
    pLink->AddModel(nullptr, "%s", "worldlink.a3d");
    pLink->Init(pLink->m_Models.empty() ? nullptr : pLink->m_Models[0], nullptr, 0x10000000);
    m_pGlobe->Attach(pLink, 1);
    if (dwColour != 0xFFFFFFFF) {
        CPlayerColour* pColour = new CPlayerColour;
        // The lowest byte is passed first and the top byte is ignored: 0x00FF8000 gives 0, 128,
        // 255.
        pColour->SetColour(BYTE(dwColour & 0xFF), BYTE((dwColour >> 8) & 0xFF), BYTE((dwColour >> 16) & 0xFF));
        pLink->pPlayerColour = pColour;
        pLink->Attach(pColour, 0);
    }
    const Vec3 f = Normalised(m), g = Normalised(d);
    const Vec3 h = Normalised(Cross(f, g));
    const Vec3 k = Cross(h, f);
    pLink->SetRotationOrder(513);
    pLink->SetRotation(-ClampedAsin(f.z), std::atan2(h.z, k.z), std::atan2(f.x, f.y));
    pLink->SetPosition(m);
    // Raised by how far the chord's middle lies below the surface, as long as half the chord.
    const float sy = 1.0f - Length(m) / r, sz = Length(a1 - m) / r;
    C3DMatrix scale(1);
    scale._22 = sy;
    scale._33 = sz;
    C3DMatrix scaled(1);
    // The scale is the left factor, so it stretches the link along its own axes before it is
    // turned and moved. As mLocal is written directly, this comes after the rotation and position
    // are set.
    MatrixMultiply(&scaled, &scale, &pLink->mLocal);
    pLink->mLocal = scaled;
    pLink->SetMoved(true, true);
    pLink->SetAnimMode(2, true);
    pLink->Animate();
    pLink->Show();
}

// The loop deletes every child of the globe, so the ring is taken off beforehand and put back
// afterwards. Its visibility is noted first because HideRing also hides it.
void CSpinningGlobe::ClearLinks()
{
    const bool bRingVisible = m_pRing->IsVisible();
    const bool bRingOnGlobe = m_pRing->pParent != nullptr;
    HideRing();
    while (C3DObject* pChild = m_pGlobe->pFirstChild) {
        m_pGlobe->Detach(pChild, 0);
        pChild->Destroy();
        delete pChild;
    }
    if (bRingVisible) m_pRing->Show();
    if (bRingOnGlobe) m_pGlobe->Attach(m_pRing, 0);
    m_bRingAttached = true;
}

Vec3 CSpinningGlobe::ScreenToGlobe(int x, int y)
{
    Vec3 world;
    if (!viewport[0].Pick(&world, x, y, nullptr)) {
        // When the pick hits nothing, the point is estimated from the pixel's offset to (320,
        // 240), with y turned upwards, at the globe's z less its radius: pixel (420, 140) gives x
        // 100 and y 100.
        const Vec3* pCentre = m_pGlobe->GetWorldPosition();
        world = Vec3(float(x - 320), float(240 - y), (pCentre ? pCentre->z : 0.0f) - m_pGlobe->fRadius);
    }
    m_pGlobe->UpdateTransform(0);
    C3DMatrix inverse(1);
    // The inverse brings the point into the model's own space, where the country points are
    // stored, so the result holds however far the globe is turned.
    MatrixInverse(&inverse, &m_pGlobe->mWorld);
    Vec3 local;
    VectorTransform(&local, &world, &inverse);
    return local;
}

// Compares straight-line distances to every named point of the model; on a tie the earlier point
// stays. The result is -1 without a model or when it has no points.
int CSpinningGlobe::NearestCountry(const Vec3& p) const
{
    const C3DModel* pModel = m_pGlobe->pModel;
    if (!pModel) return -1;
    float fBest = 100000.0f;
    const char* pszBest = nullptr;
    for (const CNamedPoint& point : pModel->m_Points) {
        const Vec3 d = Vec3(point.m_vPosition.x, point.m_vPosition.y, point.m_vPosition.z) - p;
        const float f = Length(d);
        if (f < fBest) {
            fBest = f;
            pszBest = point.m_szName;
        }
    }
    return pszBest ? GetCountryIndexEnglish(pszBest) : -1;
}

void CSpinningGlobe::Notify()
{
    if (m_pParent)
        DDSendMessage(m_pParent, WM_COMMAND, WPARAM((uint32_t(m_nCountry) & 0xFFFF) << 16 | (uint32_t(m_nId) & 0xFFFF)),
                      LPARAM(this));
}

LRESULT CSpinningGlobe::HandleInput(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The signed casts keep positions left of or above the origin negative: a low word of 0xFFFB
    // is -5, not 65531.
    const int x = int(int16_t(LOWORD(lParam))), y = int(int16_t(HIWORD(lParam)));
    try {
        switch (msg) {
        case WM_KEYDOWN:
            if (!m_bSelectable || wParam < 'A' || wParam > 'Z') return 0;
            // Without a current country there is no place to step on from, so the letter is used
            // up without effect.
            if (m_nCountry == -1) return 1;
            m_nCountry = NextCountryByInitial(m_nCountry, int(wParam));
            SelectCountry(m_nCountry);
            Notify();
            return 1;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            m_pSelectionBox->Begin(x, y, 1);
            g_pCaptureWnd = this;
            return 1;
        case WM_MOUSEMOVE:
            m_pSelectionBox->Move(x, y);
            if (!m_pSelectionBox->IsDragging()) return 0;
            {
                // A turn still running would overwrite the dragged angle at the next Update.
                m_TurnTrack.Clear();
                const int dx = m_pSelectionBox->GetCurrent().x - m_pSelectionBox->GetStart().x;
                // The start moves along with the mouse, so each message turns the globe only by
                // the new distance: 40 pixels on a width of 400 add about 0.47 radians.
                m_pSelectionBox->SetStart(m_pSelectionBox->GetCurrent().x, m_pSelectionBox->GetCurrent().y);
                const int nWidth = std::max(1, int(m_rcClient.right - m_rcClient.left));
                m_pGlobe->RotateY(float(dx) * kDragTurn / float(nWidth));
            }
            return 1;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: {
            // Read before End is called below, since only a press and release without a drag picks
            // a country.
            const bool bDragged = m_pSelectionBox->IsDragging();
            if (!bDragged && m_bSelectable) {
                m_nCountry = NearestCountry(ScreenToGlobe(x, y));
                SelectCountry(m_nCountry);
                Notify();
            }
            if (g_pCaptureWnd == this) g_pCaptureWnd = nullptr;
            m_pSelectionBox->End(x, y, kDragCursor);
            return 1;
        }
        default: return 0;
        }
    } catch (...) {
        // The exception goes no further, and the message counts as handled.
        EngineTrace("*** EXCEPTION CSpinningGlobe::HandleInput()");
        return 1;
    }
}
