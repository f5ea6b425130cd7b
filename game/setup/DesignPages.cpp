#include "setup/DesignPages.h"

#include "gui/ModelPreview.h"
#include "gui/RangeControls.h"
#include "interface/InterfaceKinds.h"
#include "match/ComponentData.h"
#include "match/Player.h"
#include "setup/DesignMaths.h"
#include "setup/UnitDesign.h"

#include "Model.h"
#include "SpinningModel.h"

#include <algorithm>

namespace {

// The design leans 15 degrees towards the viewer (away from him on a bomb slot's page).
constexpr float kDesignTilt = 0.2617994f;
constexpr DWORD kDesignModelKind = 0x10000000;

void LeftArrowPart(DDPartInfo* p) { ui::SetPartPicture(p, "smscrl.bmp", 24, 8); }
void RightArrowPart(DDPartInfo* p) { ui::SetPartPicture(p, "smscrr.bmp", 24, 8); }
void ThumbPart(DDPartInfo* p) { ui::SetPartPicture(p, "smscrbtnlr.bmp", 24, 8); }

bool IsPlayerIndex(int nPlayer) { return nPlayer >= 0 && nPlayer < kMaxPlayers; }

// The tab whose kind code this is (land for an unknown one).
const DesignTabRule& TabOfKindCode(int32_t nKindCode)
{
    for (int32_t nCategory : {kDesignLand, kDesignAir, kDesignSea, kDesignBase}) {
        const DesignTabRule& tab = GetDesignTabRule(nCategory);
        if (tab.nKindCode == nKindCode) return tab;
    }
    return GetDesignTabRule(kDesignLand);
}

} // namespace

// ---- CDesignPage -------------------------------------------------------------------------------

CDesignPage::CDesignPage(CDesignPageOwner* pOwner, DesignSheet* pSheet, CModelPreviewWnd* pPreview)
    : m_pSheet(pSheet), m_pPreview(pPreview), m_pOwner(pOwner)
{
    CDDDialog* pParent = pOwner ? pOwner->GetPageParent() : nullptr;
    POINT off = {0, 0};
    int w = 0, h = 0;
    if (pParent) {
        off = pParent->GetFrameOffset();
        w = pParent->m_rcWindow.right - pParent->m_rcWindow.left;
        h = pParent->m_rcWindow.bottom - pParent->m_rcWindow.top;
    }
    Create(std::max(w - 2 * int(off.x), 0), std::max(h - 2 * int(off.y), 0), nullptr);
    m_Background.Release();
    MoveTo(off.x, off.y, true);
    // A child of the designer from the start: what the page draws while it is built (the
    // chosen part, the scroll bar) goes into the designer, not onto the screen.
    if (pParent) pParent->AddChild(this);
    // Borderless and see-through: only the scroll bar shows over the designer.
    SetColors(0, kDDTransparentKey);
    SetColorKey(kDDTransparentKey);
    m_dwStyle |= WS_VISIBLE;
}

CDesignPage::~CDesignPage() = default;

void CDesignPage::AddScrollBar(int nFirst, int nLast, int nPos)
{
    RECT r = {0, 0, 0, 8};
    if (m_pPreview) {
        // Under the preview, from its left edge to its right, in the page's coordinates.
        const RECT& p = m_pPreview->m_rcWindow;
        const POINT off = m_pOwner && m_pOwner->GetPageParent() ? m_pOwner->GetPageParent()->GetFrameOffset() : POINT{0, 0};
        r = {p.left - off.x, p.bottom - off.y, p.right - off.x, p.bottom - off.y + 8};
    }
    g_pfnScrollUpPart = LeftArrowPart;
    g_pfnScrollDownPart = RightArrowPart;
    g_pfnScrollBoxPart = ThumbPart;
    // The bar takes these parts and gives the toolkit its own back.
    m_pScrollBar = new CDDScrollBar(r.left, r.top, r.right, r.bottom, -1, WS_VISIBLE);
    m_pScrollBar->SetLineStep(1);
    m_pScrollBar->SetPageStep(1);
    m_pScrollBar->SetRange(nFirst, nLast);
    m_pScrollBar->SetPos(std::clamp(nPos, nFirst, nLast));
    m_pScrollBar->SetBackgroundImage("ScrollBar.bmp", 0, 0);
    AddChild(m_pScrollBar);
}

void CDesignPage::BuildModel()
{
    if (!m_pPreview || !m_pSheet) return;
    // The new model goes on turning from where the old one stood.
    float fTurn = 0.0f;
    if (const C3DObject* pOld = m_pPreview->GetModel()) fTurn = pOld->eRot.y;
    m_pPreview->SetModel(nullptr);

    const ChassisRecord* pChassis = GetSheetChassis(*m_pSheet);
    if (!pChassis || !pChassis->pModel || !IsPlayerIndex(m_pSheet->nPlayer)) return;
    const int nPlayer = m_pSheet->nPlayer;
    CPlayerColour* pColour = &g_aPlayers[nPlayer];
    auto* pModel = new CSpinningModel(g_dwFrameTime);
    pModel->Init(pChassis->pModel, pColour, kDesignModelKind);

    // Each fitted weapon gets its mount-point name and sits at the chassis's point of that name.
    DesignGroups* pGroups = m_pOwner ? m_pOwner->GetDesignGroups() : nullptr;
    if (pGroups) AssignDesignMountNames(m_pSheet, *pGroups);
    const int nOpenSlot = m_pOwner ? m_pOwner->GetOpenWeaponSlot() : -1;
    float fTiltSign = 1.0f;
    const int nEntries = std::clamp(int(m_pSheet->nWeaponCount), 0, kDesignSlots);
    for (int i = 0; i < nEntries; ++i) {
        DesignWeaponEntry& entry = m_pSheet->aWeapons[i];
        if (entry.nWeapon < 0 || entry.nWeapon >= kEmptyWeapon) continue;
        const int32_t nSlotKind = pGroups && i < pGroups->nSlots ? pGroups->anSlotKinds[i] : -1;
        if (nSlotKind == 4 && i == nOpenSlot) fTiltSign = -1.0f;
        const WeaponRecord& weapon = g_aWeapons[nPlayer][entry.nWeapon];
        if (!weapon.pModel) continue;
        auto* pWeapon = new C3DObject;
        pWeapon->Init(weapon.pModel, pColour, kDesignModelKind);
        Vec3 at;
        char szMount[kDesignMountBytes + 1] = {};
        std::copy(entry.szMount, entry.szMount + kDesignMountBytes, szMount);
        // A chassis without a point of that name keeps the weapon at its own origin.
        if (szMount[0] && pChassis->pModel->FindPoint(szMount, &at)) pWeapon->SetPosition(at);
        pWeapon->Show();
        pModel->Attach(pWeapon, 1);
    }
    pModel->Show();
    pModel->SetRotation(fTiltSign * kDesignTilt, fTurn, 0.0f);
    pModel->StartSpin(g_dwFrameTime);
    m_pPreview->SetModel(pModel);
}

// ---- CChassisPage ------------------------------------------------------------------------------

CChassisPage::CChassisPage(CDesignPageOwner* pOwner, DesignSheet* pSheet, CModelPreviewWnd* pPreview)
    : CDesignPage(pOwner, pSheet, pPreview)
{
    m_nKindCode = pOwner ? pOwner->GetDesignKindCode() : kDesignKindLand;
    const DesignTabRule& tab = TabOfKindCode(m_nKindCode);
    m_nFirst = tab.nFirstChassis;
    m_nLast = tab.nLastChassis;
    // A new design starts from the first chassis of the tab.
    if (pSheet && pSheet->nChassis >= kNoChassis) SelectChassis(m_nFirst);
    AddScrollBar(m_nFirst, m_nLast, pSheet ? pSheet->nChassis : m_nFirst);
    if (pOwner) pOwner->SetPageControls(true, m_nKindCode == kDesignKindBase);
    Invalidate(nullptr, true);
}

CChassisPage::~CChassisPage() = default;

LRESULT CChassisPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL && m_pScrollBar && reinterpret_cast<CDDWindow*>(lParam) == m_pScrollBar) {
        SelectChassis(m_pScrollBar->GetPos());
        return 1;
    }
    return DefDlgProc(msg, wParam, lParam);
}

void CChassisPage::SelectChassis(int nChassis)
{
    if (!m_pSheet || !m_pOwner || nChassis < m_nFirst || nChassis > m_nLast) return;
    if (!SelectDesignChassis(m_pSheet, m_pOwner->GetDesignGroups(), nChassis)) return;
    if (IsPlayerIndex(m_pSheet->nPlayer)) {
        const char* pszName = g_aChassis[m_pSheet->nPlayer][nChassis].pszName;
        m_pOwner->SetPartName(pszName ? pszName : "");
    }
    BuildModel();
    m_pOwner->SyncControls();
    Invalidate(nullptr, true);
}

// ---- CWeaponPage -------------------------------------------------------------------------------

CWeaponPage::CWeaponPage(int nSlot, CDesignPageOwner* pOwner, DesignSheet* pSheet, CModelPreviewWnd* pPreview)
    : CDesignPage(pOwner, pSheet, pPreview), m_nSlot(std::clamp(nSlot, 0, kDesignSlots - 1))
{
    const DesignGroups* pGroups = pOwner ? pOwner->GetDesignGroups() : nullptr;
    const int32_t nTypeCode = pSheet ? pSheet->nTypeCode : 0;
    // A submarine carries torpedoes only, in every slot.
    const bool bSlot = pGroups && m_nSlot < pGroups->nSlots;
    m_nSlotKind = !bSlot ? -1 : (nTypeCode == kSubTypeCode ? 4 : pGroups->anSlotKinds[m_nSlot]);
    if (!bSlot || !GetDesignWeaponRange(m_nSlotKind, nTypeCode, &m_nFirst, &m_nLast)) m_nFirst = m_nLast = -1;
    if (pOwner) pOwner->SetCurrentGroupOther(!GetDesignSlotRule(m_nSlotKind).bGun);
    if (OffersWeapons()) {
        if (pSheet && pSheet->aWeapons[m_nSlot].nWeapon > 46) SelectWeapon(m_nFirst);
        AddScrollBar(m_nFirst, m_nLast, pSheet ? pSheet->aWeapons[m_nSlot].nWeapon : m_nFirst);
    }
    if (pOwner) pOwner->SetPageControls(false, false);
}

CWeaponPage::~CWeaponPage() = default;

LRESULT CWeaponPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL && m_pScrollBar && reinterpret_cast<CDDWindow*>(lParam) == m_pScrollBar) {
        SelectWeapon(m_pScrollBar->GetPos());
        return 1;
    }
    return DefDlgProc(msg, wParam, lParam);
}

void CWeaponPage::SelectWeapon(int nWeapon)
{
    if (!m_pSheet || !m_pOwner || !OffersWeapons() || nWeapon < m_nFirst || nWeapon > m_nLast) return;
    if (!SelectDesignWeapon(m_pSheet, m_pOwner->GetDesignGroups(), m_nSlot, nWeapon)) return;
    if (IsPlayerIndex(m_pSheet->nPlayer)) {
        const char* pszName = g_aWeapons[m_pSheet->nPlayer][nWeapon].pszName;
        if (pszName && *pszName) m_pOwner->SetPartName(pszName);
    }
    BuildModel();
    m_pOwner->SyncControls();
}
