// The initial-units panel of the match screen (id 9200) and its chooser. The panel lists what
// the local player picks and shows what his credits still cover; it charges nothing itself:
// command 96 carries the choice and every machine charges it when the command runs.
#include "InitialUnitsPanel.h"

#include "ComponentData.h"
#include "GameRules.h"
#include "LocalDelivery.h"
#include "MatchGlobals.h"
#include "interface/MasterInterface.h"
#include "MatchStart.h"
#include "Player.h"
#include "PlayerModels.h"
#include "interface/InterfaceSeams.h"
#include "economy/Resources.h"
#include "gui/DDControls.h"
#include "gui/ModelPreview.h"
#include "gui/RangeControls.h"
#include "objects/UnitRecord.h"
#include "shell/GameText.h"

#include "3derr.h"
#include "Model.h"
#include "SpinningModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The three buttons are told apart by these ids in WndProc; the texts are filled by id in
// RefreshPanel.
constexpr int kFinishButtonId = 9201;
constexpr int kSelectButtonId = 9202;
constexpr int kRemoveButtonId = 9203;
constexpr int kDescriptionId = 9204;
constexpr int kCreditsId = 9205;
constexpr int kChosenKindId = 9206;
constexpr int kCountId = 9207;
// This button belongs to the button bar, not to the panel; Show closes it there.
constexpr int kDesignButtonId = 10020;

// An index of kMaxPlayers or more becomes 0, so that the result can index the player tables.
int LocalPlayer() { return int(g_nLocalPlayer) < kMaxPlayers ? int(g_nLocalPlayer) : 0; }

// A missing text becomes an empty one, so the result can go straight to a %s.
const char* GameText(int n)
{
    const char* psz = GetGameText(n);
    return psz ? psz : "";
}

// One bitmap serves both arrows. The height of 8 matches the scroll bar that the chooser builds.
void ScrollArrowPart(DDPartInfo* p)
{
    std::snprintf(p->szBitmap, sizeof(p->szBitmap), "%s", "smscrr.bmp");
    p->nWidth = 24;
    p->nHeight = 8;
}

void ScrollBoxPart(DDPartInfo* p)
{
    std::snprintf(p->szBitmap, sizeof(p->szBitmap), "%s", "ScrollBar.bmp");
    p->nWidth = 24;
    p->nHeight = 8;
}

// The kind's speed in km/h: land speed, air speed for aircraft, water speed for ships.
int SpeedOf(const UnitSpec& spec)
{
    const UnitMovement& m = spec.nCategory == 4 ? spec.air : spec.nCategory == 7 ? spec.water : spec.ground;
    // The factor 3.6 is written as 18 / 5 and multiplied first to stay in whole numbers: 15 gives
    // 54, while 7 gives 126 / 5 = 25, with the fraction cut off.
    return int(m.wSpeed) * 18 / 5;
}

// Coordinates are relative to the panel's frame, and off moves them into place. The text starts
// empty and is set later through the id.
CDDStatic* AddStatic(CDDWindow* pOwner, POINT off, int left, int top, int right, int bottom, int nId, int nFont)
{
    auto* pStatic = new CDDStatic(off.x + left, off.y + top, off.x + right, off.y + bottom, "", WS_VISIBLE | SS_LEFT);
    pStatic->SetId(nId);
    pStatic->SetFonts(g_pDDFonts[nFont], nullptr);
    pOwner->AddChild(pStatic);
    return pStatic;
}

CDDButton* AddButton(CDDWindow* pOwner, POINT off, const RECT& r, const char* pszBitmap, int nId, int nToolTip)
{
    // The tool tip is given as the number of a game text, not as a string.
    auto* pButton = new CDDButton(off.x + r.left, off.y + r.top, off.x + r.right, off.y + r.bottom, pszBitmap, nId,
                                  WS_VISIBLE | BS_BITMAP);
    pButton->SetToolTipText(GameText(nToolTip));
    pButton->EnableToolTip();
    pOwner->AddChild(pButton);
    return pButton;
}

// The preview model's pitch: 15 degrees.
constexpr float kPreviewPitch = 0.2617994f;
// The kind of the preview's nodes: a plain scene node.
constexpr DWORD kPreviewNodeKind = 0x10000000;

// A part of a preview model at the named point of its parent's model (at the parent's origin
// when that model has no such point); null without a model.
C3DObject* AddPreviewPart(C3DObject* pParent, C3DModel* pModel, CPlayerColour* pColour, const char* pszPoint)
{
    // A missing model simply leaves the part out, so callers need not test what DesignWeaponModel
    // returns.
    if (!pParent || !pModel) return nullptr;
    auto* pPart = new C3DObject;
    pPart->Init(pModel, pColour, kPreviewNodeKind);
    Vec3 vAt;
    // The point is read only after FindPoint has succeeded, since vAt has no value before that.
    if (pParent->pModel && pszPoint && pParent->pModel->FindPoint(pszPoint, &vAt)) pPart->SetPosition(vAt);
    pParent->Attach(pPart, 1);
    pPart->Show();
    return pPart;
}

// The model of a designed kind's i-th weapon: the weapons of a kind built from parts are
// those of its part record.
C3DModel* DesignWeaponModel(const DesignRecord& design, int i)
{
    // The count is held to the size of the array, and an index past it gives null, so callers may
    // ask for weapon 0 or 1 without knowing how many there are.
    const int nWeapons = std::clamp(int(design.nWeaponCount), 0, kMaxSpecWeapons);
    const WeaponRecord* pWeapon = i >= 0 && i < nWeapons ? design.apWeapons[i] : nullptr;
    return pWeapon ? pWeapon->pModel : nullptr;
}

} // namespace

CSpinningModel* BuildInitialKindModel(int nPlayer, const UnitSpec& spec)
{
    // A player out of range gives a model without a player colour.
    CPlayerColour* pColour = nPlayer >= 0 && nPlayer < kMaxPlayers ? &g_aPlayers[nPlayer] : nullptr;
    const uint32_t dwType = uint32_t(spec.nTypeCode);
    const DesignRecord* pDesign = spec.nDesignKind == 5 ? spec.pDesign : nullptr;
    // For a kind built from parts the chassis is the body and the weapons are hung on it below.
    // Without a chassis the kind's own model is used, and without either the result is null before
    // anything is allocated.
    C3DModel* pModel = pDesign && pDesign->pChassis ? pDesign->pChassis->pModel : spec.pModel;
    if (!pModel) return nullptr;
    auto* pNode = new CSpinningModel(g_dwFrameTime);
    pNode->Init(pModel, pColour, kPreviewNodeKind);
    if (pDesign) {
        if (dwType == 0x203 || dwType == 0x80201) {
            // The crane at the chassis's "t1", its arm at the crane's own "m1".
            if (C3DObject* pCrane = AddPreviewPart(pNode, DesignWeaponModel(*pDesign, 0), pColour, "t1"))
                AddPreviewPart(pCrane, DesignWeaponModel(*pDesign, 1), pColour, "m1");
        } else if (dwType == 0x205 || dwType == 0x206 || dwType == 0x80202) {
            // Only the first weapon is shown for these types, at a fixed point and not at the one
            // named in the design.
            AddPreviewPart(pNode, DesignWeaponModel(*pDesign, 0), pColour, "t1");
        } else {
            // Every other design hangs each weapon at the attach name with the same index.
            const int nWeapons = std::clamp(int(pDesign->nWeaponCount), 0, kMaxSpecWeapons);
            for (int i = 0; i < nWeapons; ++i)
                AddPreviewPart(pNode, DesignWeaponModel(*pDesign, i), pColour, pDesign->aszAttachNames[i]);
        }
    } else if (spec.nCategory == 6 && dwType != 0x8801 && pColour) {
        // The colour is set only for a player in range, so testing it also guards the index into
        // g_apDoorClosed.
        AddPreviewPart(pNode, g_apDoorClosed[nPlayer], pColour, "d");
    }
    return pNode;
}

bool IsInitialSelectionOpen()
{
    return g_GameRules.HasSelectionTime() && !g_GameRules.IsSelectionDone(LocalPlayer());
}

void OpenInitialUnitsAfterDesign()
{
    CMasterInterface* pScreen = GetMasterInterface();
    if (!pScreen || !g_GameRules.HasDesignTime()) return;
    const int nPlayer = LocalPlayer();
    // Repeated calls do nothing: the phase is marked done before the panel is shown, and this test
    // then returns early.
    if (g_GameRules.IsDesignDone(nPlayer)) return;
    g_GameRules.SetDesignDone(nPlayer);
    if (CInitialUnitsPanel* pPanel = pScreen->GetInitialUnitsPanel()) pPanel->Show();
}

// ---- CInitialUnitChooser --------------------------------------------------------------------

CInitialUnitChooser::CInitialUnitChooser(int nPlayer, bool bShips, int nPosition, const RECT& rect)
    : m_Kinds(SelectableInitialKinds(nPlayer, bShips)), m_nPlayer(nPlayer), m_bShips(bShips)
{
    SetRect(rect.left, rect.top, rect.right, rect.bottom, true, false);
    m_dwStyle |= WS_VISIBLE;
    SetColors(0, kDDTransparentKey);
    SetColorKey(kDDTransparentKey);
    // The part functions are globals, so they are set before the scroll bar is built; the box
    // function goes back to its default straight after.
    g_pfnScrollUpPart = ScrollArrowPart;
    g_pfnScrollDownPart = ScrollArrowPart;
    g_pfnScrollBoxPart = ScrollBoxPart;
    m_pScrollBar = new CDDScrollBar(0, 0, rect.right - rect.left, 8, -1, WS_VISIBLE);
    g_pfnScrollBoxPart = GetDefaultScrollBoxPart;
    // Positions run from 0 to one less than the number of kinds: 12 kinds give 0 to 11. An empty
    // list gives 0 to 0 and not a negative end.
    m_pScrollBar->SetRange(0, std::max(0, int(m_Kinds.size()) - 1));
    AddChild(m_pScrollBar);
    // This comes last because it moves the scroll bar, which must already exist and have its
    // range.
    ShowPosition(nPosition);
}

bool CInitialUnitChooser::IsKindOf(const char* pszTypeName) const
{
    return DDTypeIs(pszTypeName, "CInitialUnitChooser") || CGameDialog::IsKindOf(pszTypeName);
}

void CInitialUnitChooser::ShowPosition(int nPosition)
{
    // With no kinds the shown index is -1, which SelectUnit and RemoveUnit treat as nothing to act
    // on.
    if (m_Kinds.empty()) {
        m_nShownPosition = 0;
        m_nShownSpec = -1;
        return;
    }
    // A position past the end moves to the last kind: 9 in a list of 6 becomes 5. Position means
    // the place in m_Kinds; the table index is what it holds there.
    m_nShownPosition = std::clamp(nPosition, 0, int(m_Kinds.size()) - 1);
    m_nShownSpec = m_Kinds[size_t(m_nShownPosition)];
    // A position that came from the bar is not written back to it.
    if (m_pScrollBar && m_pScrollBar->GetPos() != m_nShownPosition) m_pScrollBar->SetPos(m_nShownPosition);
}

LRESULT CInitialUnitChooser::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Only the chooser's own bar is handled; other scroll messages go on to the base class.
    if (msg == WM_HSCROLL && m_pScrollBar && reinterpret_cast<CDDWindow*>(lParam) == m_pScrollBar) {
        ShowPosition(m_pScrollBar->GetPos());
        // The type is checked by name before the cast, because the chooser could sit in another
        // kind of window.
        if (m_pParent && m_pParent->IsKindOf("CInitialUnitsPanel"))
            static_cast<CInitialUnitsPanel*>(m_pParent)->RefreshPanel();
        return 1;
    }
    return CGameDialog::WndProc(msg, wParam, lParam);
}

// ---- CInitialUnitsPanel ---------------------------------------------------------------------

CInitialUnitsPanel::CInitialUnitsPanel(bool bCompact) : m_bCompact(bCompact)
{
    CreateRightPanel(kInitialUnitsPanelId, -1);
    const POINT off = GetFrameOffset();
    AddButton(this, off, {0, 0, 28, 28}, "finishi2.bmp", kFinishButtonId, 177);
    AddButton(this, off, {28, 0, 56, 28}, "removei.bmp", kRemoveButtonId, 176);
    // In the compact form the button sits 2 pixels higher and the text below starts at 63 instead
    // of 69, which makes room for the two lines that RefreshPanel writes there.
    AddButton(this, off, bCompact ? RECT{0, 30, 160, 62} : RECT{0, 32, 160, 64}, "selecti2.bmp", kSelectButtonId, 175);
    AddStatic(this, off, 65, 2, 158, 17, kCreditsId, 5);
    AddStatic(this, off, 65, 15, 158, 30, kCountId, 5);
    AddStatic(this, off, 1, bCompact ? 63 : 69, 158, 84, kChosenKindId, 6);
    AddSeparator(off.y + 86 - 4);
    AddStatic(this, off, 1, 91, 158, 207, kDescriptionId, 4);
    AddSeparator(off.y + 208 - 4);
    CreateModelPreview(false);
}

CInitialUnitsPanel::~CInitialUnitsPanel() = default;

bool CInitialUnitsPanel::IsKindOf(const char* pszTypeName) const
{
    return DDTypeIs(pszTypeName, "CInitialUnitsPanel") || InterfaceToolWindow::IsKindOf(pszTypeName);
}

int CInitialUnitsPanel::GetLimit() const
{
    const int nLimit = g_GameRules.GetUnitInitial();
    // A negative rule becomes 0, so nothing can be chosen. The upper cap is the one the handler
    // applies as well.
    return std::clamp(nLimit, 0, kMaxInitialUnits);
}

int CInitialUnitsPanel::GetCreditsLeft() const
{
    const int nPlayer = LocalPlayer();
    const int32_t nCredits = g_aPlayers[nPlayer].m_anStocks[STOCK_CREDITS];
    // The unlimited mark is passed on as it is, because subtracting prices from it would turn it
    // into an ordinary amount.
    if (nCredits == kUnlimitedStock) return kUnlimitedStock;
    // The sum is kept in 64 bits so that many high prices cannot overflow it, and the result never
    // falls below 0.
    int64_t nLeft = nCredits;
    for (int32_t nSpec : m_Chosen) nLeft -= GetSpecCost(nPlayer, nSpec);
    return int(std::max<int64_t>(nLeft, 0));
}

void CInitialUnitsPanel::Show()
{
    InterfaceToolWindow::Show();
    if (CMasterInterface* pScreen = GetMasterInterface()) pScreen->m_bInitialUnitsMode = true;
    // Passing true starts the chooser at the first kind; a rebuild during the countdown keeps the
    // position.
    Rebuild(true);
    if (g_pButtonBar) {
        if (g_GameRules.IsSkirmish() && g_GameRules.HasDesignTime())
            if (CDDWindow* pDesign = g_pButtonBar->FindChild(kDesignButtonId)) pDesign->Close();
        // The other buttons stay disabled until FinishSelection enables the whole bar again.
        g_pButtonBar->DisableAllExcept(kExitPanelButtonId);
    }
}

void CInitialUnitsPanel::Hide()
{
    // Hiding is what sends the choice, so a panel that is not shown must return here or it would
    // send another command.
    if (!IsShown()) return;
    FinishSelection();
    if (CMasterInterface* pScreen = GetMasterInterface()) pScreen->m_bInitialUnitsMode = false;
    InterfaceToolWindow::Hide();
}

LRESULT CInitialUnitsPanel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        switch (int(LOWORD(wParam))) {
        // The finish button only hides the panel; Hide then calls FinishSelection, so every way of
        // closing it sends the choice.
        case kFinishButtonId: Hide(); return 1;
        case kSelectButtonId: SelectUnit(); return 1;
        case kRemoveButtonId: RemoveUnit(); return 1;
        default: break;
        }
    }
    return InterfaceToolWindow::WndProc(msg, wParam, lParam);
}

void CInitialUnitsPanel::SelectUnit()
{
    const int nSpec = m_pChooser ? m_pChooser->GetShownSpec() : -1;
    if (nSpec < 0 || int(m_Chosen.size()) >= GetLimit()) return;
    const int nLeft = GetCreditsLeft();
    // The price is compared with what the earlier picks have left, and the test is skipped for
    // unlimited credits.
    if (nLeft != kUnlimitedStock && nLeft < GetSpecCost(LocalPlayer(), nSpec)) return;
    // The list has one entry for each unit, so picking a kind three times stores its index three
    // times.
    m_Chosen.push_back(nSpec);
    RefreshPanel();
}

void CInitialUnitsPanel::RemoveUnit()
{
    const int nSpec = m_pChooser ? m_pChooser->GetShownSpec() : -1;
    // One unit of the shown kind is taken out, the earliest picked. When none was chosen, or no
    // kind is shown, nothing is found and nothing changes.
    const auto it = std::find(m_Chosen.begin(), m_Chosen.end(), nSpec);
    if (it == m_Chosen.end()) return;
    m_Chosen.erase(it);
    RefreshPanel();
}

void CInitialUnitsPanel::Rebuild(bool bOnShow)
{
    const int nPlayer = LocalPlayer();
    // The position must be read before the old chooser is deleted below.
    const int nPosition = !bOnShow && m_pChooser ? m_pChooser->GetShownPosition() : 0;
    if (m_pChooser) {
        // The chooser is taken out of the child list before it is deleted, so that the panel keeps
        // no pointer to it.
        RemoveChild(m_pChooser);
        delete m_pChooser;
        m_pChooser = nullptr;
    }
    // The ship node is kept as well as the answer, because FinishSelection places the ships around
    // it.
    m_bShips = FindInitialShipNode(nPlayer, &m_vShipNode);
    const POINT off = GetFrameOffset();
    const RECT rect = {off.x, off.y + 310, off.x + 160, off.y + 318};
    m_pChooser = new CInitialUnitChooser(nPlayer, m_bShips, nPosition, rect);
    AddChild(m_pChooser);
    // UpdateCountdown compares the table with this count to notice kinds that were added later.
    m_nSpecCountAtBuild = int32_t(g_anUnitSpecCount[nPlayer]);
    RefreshPanel();
}

void CInitialUnitsPanel::UpdateCountdown(uint32_t dwMsLeft)
{
    // The chooser copies its list of kinds when built, so a longer table needs a new chooser. If
    // the count goes from 40 to 41, one rebuild follows and the stored count becomes 41. The units
    // already picked are kept.
    if (int32_t(g_anUnitSpecCount[LocalPlayer()]) > m_nSpecCountAtBuild) {
        EngineTrace("Update new units");
        Rebuild(false);
    }
    ClearOwnSelection();
    // Whole seconds, rounded down: 5999 ms shows as 5.
    m_nCountdownSeconds = int32_t(dwMsLeft / 1000);
    // The select time includes the design time, so that part is taken off first. A select time of
    // 10 and a design time of 4 give (10 - 4) * 60 = 360 seconds.
    m_nCountdownTotal = (g_GameRules.HasDesignTime() ? g_GameRules.GetSelectTime() - g_GameRules.GetDesignTime()
                                                     : g_GameRules.GetSelectTime()) * 60;
}

void CInitialUnitsPanel::FinishSelection()
{
    if (g_pButtonBar) g_pButtonBar->EnableAll();
    const int nPlayer = LocalPlayer();
    // With no ship node the pointer is null, and PlaceInitialUnits then treats every unit as a
    // land unit.
    const std::vector<InitialPlacement> places = PlaceInitialUnits(nPlayer, m_Chosen, m_bShips ? &m_vShipNode : nullptr);
    EngineTrace("Sending initial %d units for player %d to %d", int(m_Chosen.size()), nPlayer, int(g_dpidHost));
    auto pMessage = std::make_unique<InitialUnitsMessage>();
    BuildInitialUnitsMessage(*pMessage, nPlayer, m_Chosen, places);
    // The command goes out even when nothing was chosen, so that the handler can still mark the
    // player's units as received.
    SendGameMessage(&pMessage->header, g_dpidHost);
    // The list may be cleared only now, after the message has been filled from it.
    m_Chosen.clear();
    m_bFinished = true;
    RefreshPanel();
}

void CInitialUnitsPanel::ShowKindModel(int nSpec)
{
    // This is stored before the early return, so RefreshPanel does not ask again for the same kind
    // when there is no preview.
    m_nModelSpec = nSpec;
    CModelPreviewWnd* pPreview = GetModelPreview();
    if (!pPreview) return;
    const C3DObject* pOld = pPreview->GetModel();
    // The old model's yaw is read before SetModel replaces it, so the new model carries on from
    // the same angle.
    const float fYaw = pOld ? pOld->eRot.y : 0.0f;
    const UnitSpec* pSpec = GetUnitSpec(LocalPlayer(), nSpec);
    CSpinningModel* pModel = pSpec ? BuildInitialKindModel(LocalPlayer(), *pSpec) : nullptr;
    if (pModel) pModel->SetRotation(kPreviewPitch, fYaw, 0.0f);
    pPreview->SetModel(pModel);
}

void CInitialUnitsPanel::RefreshPanel()
{
    const int nPlayer = LocalPlayer();
    const int nSpec = m_pChooser ? m_pChooser->GetShownSpec() : -1;
    const UnitSpec* pSpec = GetUnitSpec(nPlayer, nSpec);
    char szText[1024];
    if (pSpec) {
        char aszLine[5][128];
        std::snprintf(aszLine[0], sizeof(aszLine[0]), "%s:     %s\n", GameText(54), pSpec->pszName ? pSpec->pszName : "");
        std::snprintf(aszLine[1], sizeof(aszLine[1]), "%s:    %d %s\n", GameText(60), SpeedOf(*pSpec), "km/h");
        std::snprintf(aszLine[2], sizeof(aszLine[2]), "%s:     %d\n", GameText(59), int(GetSpecAmmoCapacity(pSpec)));
        std::snprintf(aszLine[3], sizeof(aszLine[3]), "%s:     %d\n", GameText(42), int(GetSpecFuelCapacity(pSpec)));
        // The stored value is in hundredths of what is shown, with the rest cut off: 2550 shows as
        // 25 mm.
        std::snprintf(aszLine[4], sizeof(aszLine[4]), "%s:   %d %s\n", GameText(57), pSpec->nHitPoints / 100, "mm");
        std::snprintf(szText, sizeof(szText), "%s%s%s%s%s", aszLine[0], aszLine[1], aszLine[2], aszLine[3], aszLine[4]);
        const int nWeapons = std::clamp(int(pSpec->nWeaponCount), 0, 5);
        for (int i = 0; i < nWeapons; ++i) {
            // Each weapon line is appended at the current end of the text, and the remaining space
            // limits it, so a long list is cut short and does not overrun the buffer.
            const size_t nUsed = std::strlen(szText);
            const WeaponRecord* pWeapon = pSpec->apWeapons[i];
            std::snprintf(szText + nUsed, sizeof(szText) - nUsed, "%s %d: %s\n", GameText(47), i + 1,
                          pWeapon && pWeapon->pszName ? pWeapon->pszName : "");
        }
    } else {
        szText[0] = '\0';
    }
    SetDlgItemText(kDescriptionId, szText);
    // The model is built only when the kind changes; picking or removing a unit leaves the turning
    // model alone.
    if (nSpec != m_nModelSpec) ShowKindModel(nSpec);

    const int nOfShown = int(std::count(m_Chosen.begin(), m_Chosen.end(), nSpec));
    // The same two figures stand on separate lines in the compact form and side by side otherwise.
    // With no kind shown the price is 0.
    std::snprintf(szText, sizeof(szText), m_bCompact ? "%s: %d\n%s: %d" : "%s: %d   %s: %d", GameText(178), nOfShown,
                  GameText(179), pSpec ? GetSpecCost(nPlayer, nSpec) : 0);
    SetDlgItemText(kChosenKindId, szText);
    const int nLeft = GetCreditsLeft();
    std::snprintf(szText, sizeof(szText), "%s: %d", GameText(180), nLeft);
    SetDlgItemText(kCreditsId, szText);
    std::snprintf(szText, sizeof(szText), "%s %d - %d", GameText(178), int(m_Chosen.size()), GetLimit());
    SetDlgItemText(kCountId, szText);
    // The finish button appears with the first pick and goes away when the last one is removed.
    SetWindowVisible(GetDlgItem(kFinishButtonId), !m_Chosen.empty());
    // Only the limit disables this button; a kind that costs too much is turned away in
    // SelectUnit.
    SetWindowEnabled(GetDlgItem(kSelectButtonId), int(m_Chosen.size()) < GetLimit());
    Draw(true);
}
