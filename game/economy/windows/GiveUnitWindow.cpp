// The give-unit window: the selected unit, its data sheet and the player to give it to.
#include "economy/windows/TradeWindows.h"

#include "economy/windows/TradeWindowParts.h"
#include "gui/DDComboBox.h"
#include "gui/ModelPreview.h"
#include "gui/RangeControls.h"
#include "interface/InterfaceKinds.h"
#include "interface/ObjectIdList.h"
#include "match/ComponentData.h"
#include "match/InitialUnitsPanel.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "objects/Armed.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "objects/UnitRecord.h"
#include "objects/Weapon.h"
#include "setup/SpeedGauge.h"
#include "shell/GameText.h"

#include "3dmath.h"
#include "SpinningModel.h"

#include <algorithm>

namespace {

constexpr int kSendId = 8104;
constexpr int kReceiverId = 8053;
constexpr int kHealthIconId = 8037, kHealthId = 8025;
constexpr int kFuelIconId = 8039, kFuelId = 8027;
constexpr int kHitPointIconId = 8040, kHitPointsId = 8028;
constexpr int kSpeedIconId = 8041, kGaugeId = 8029, kSpeedId = 8030;
// Weapon row k uses both ids plus k. Five rows take the texts 8032 to 8036; a sixth would collide
// with the health icon's 8037.
constexpr int kFirstWeaponIconId = 8044, kFirstWeaponId = 8032;
constexpr int kWeaponRows = 5;

void ListScrollUp(DDPartInfo* p) { ui::SetPartPicture(p, "smscrup.bmp", 8, 16); }
void ListScrollDown(DDPartInfo* p) { ui::SetPartPicture(p, "smscrdn.bmp", 8, 16); }
void ListScrollBox(DDPartInfo* p) { ui::SetPartPicture(p, "smscrbtn.bmp", 8, 16); }
void GetComboDropImage(DDPartInfo* p) { ui::SetPartPicture(p, "smscrdn.bmp", 8, 16); }

void AddIcon(CDDWindow* pParent, int left, int top, const char* pszBitmap, int nId, int nTip)
{
    CDDStatic* p = tradeui::AddStatic(pParent, left, top, left + 12, top + 12, pszBitmap, nId, SS_BITMAP);
    p->SetColorKey(0);
    p->SetToolTipText(GetGameText(nTip));
}

// Clamped so that loops up to this number stay inside g_aPlayers.
int PlayersOfMatch() { return std::clamp(g_nHumanPlayers + g_nComputerPlayers, 0, int(kPlayerCount)); }

// The weapons of the unit and, depth first, of its armed parts, into the rows from nRow on.
void ListWeapons(CDDWindow* pWindow, const CArmed* pArmed, int& nRow, int nDepth)
{
    // Null arrives here when the caller's cast to CArmed fails. The depth limit bounds the
    // recursion through nested parts.
    if (!pArmed || nDepth > 8) return;
    // nRow is shared by reference through the whole recursion, so the five rows are a limit for
    // the unit and its parts together. An empty weapon slot uses no row.
    for (int i = 0; i < int(pArmed->m_nWeapons) && i < kMaxArmedWeapons && nRow < kWeaponRows; ++i) {
        const CWeapon* pWeapon = pArmed->m_apWeapons[i];
        if (!pWeapon) continue;
        const WeaponSpec* pSpec = pWeapon->GetSpec();
        tradeui::ShowItem(pWindow, kFirstWeaponIconId + nRow, true);
        tradeui::SetItemText(pWindow, kFirstWeaponId + nRow, "%d...%d %.40s", int(pWeapon->m_nRounds),
                             int(pWeapon->m_nMaxRounds), pSpec && pSpec->pszName ? pSpec->pszName : "");
        ++nRow;
    }
    for (const CArmed* c = pArmed->GetFirstArmedChild(); c && nRow < kWeaponRows; c = CArmed::GetNextArmedSibling(c))
        ListWeapons(pWindow, c, nRow, nDepth + 1);
}

} // namespace

CGiveUnitWindow::CGiveUnitWindow(CTradeToolbar* pToolbar) : m_pToolbar(pToolbar)
{
    tradeui::MakeSubPanel(this);
    auto* pSend = new CDDButton(0, 32, 160, 64, "resSendres.bmp", kSendId, 0x10000080);
    pSend->SetToolTipText(GetGameText(643));
    pSend->SetColorKey(0);
    // Disabled until Refresh finds a unit that can be given.
    pSend->m_dwStyle |= WS_DISABLED;
    AddChild(pSend);
    tradeui::AddStatic(this, 8, 86, 52, 100, GetGameText(644), -1, 0x10000000);
    // These part hooks are globals, so the small pictures are set just for the creation of this
    // combo box. The default hooks go back in right after it, before other controls are created;
    // whatever was set earlier is not restored.
    g_pfnScrollUpPart = ListScrollUp;
    g_pfnScrollDownPart = ListScrollDown;
    g_pfnScrollBoxPart = ListScrollBox;
    g_pfnComboButtonPart = GetComboDropImage;
    m_pReceivers = new CDDComboBox(54, 85, 148, 99, 78, kReceiverId, 0x10000003);
    g_pfnScrollUpPart = GetDefaultScrollUpPart;
    g_pfnScrollDownPart = GetDefaultScrollDownPart;
    g_pfnScrollBoxPart = GetDefaultScrollBoxPart;
    g_pfnComboButtonPart = GetDefaultComboButtonPart;
    m_pReceivers->SetFonts(tradeui::HudFont(0), tradeui::HudFont(1));
    AddChild(m_pReceivers);
    // The list holds the players in order of number without the local one. PickReceiver turns a
    // list position back into a player number and relies on exactly this order.
    for (int p = 0; p < PlayersOfMatch(); ++p)
        if (p != int(g_nLocalPlayer)) m_pReceivers->AddString("%.64s", g_aPlayers[p].m_szName);
    m_pReceivers->SetCurSel(0);
    // Called directly so that m_nReceiver matches the preselected entry before the user has
    // touched the list.
    PickReceiver();
    CreateChildDialog(110);
    AddIcon(this, 4, 119, "ihealth.bmp", kHealthIconId, 48);
    tradeui::AddStatic(this, 16, 119, 72, 131, "", kHealthId);
    AddIcon(this, 4, 131, "ifuel.bmp", kFuelIconId, 42);
    tradeui::AddStatic(this, 16, 131, 72, 143, "", kFuelId);
    AddIcon(this, 4, 143, "ihitpt.bmp", kHitPointIconId, 68);
    tradeui::AddStatic(this, 16, 143, 72, 155, "", kHitPointsId);
    AddIcon(this, 74, 143, "ispeed.bmp", kSpeedIconId, 60);
    const RECT rcGauge = {86, 132, 140, 155};
    m_pGauge = new CSpeedGauge(&rcGauge, kGaugeId, kSpeedId);
    m_pGauge->SetColors(0, 0);
    // Stays hidden until Refresh has a unit whose speed it can show.
    m_pGauge->m_dwStyle &= ~WS_VISIBLE;
    AddChild(m_pGauge);
    tradeui::AddStatic(this, 140, 131, 160, 155, "", kSpeedId);
    for (int k = 0; k < kWeaponRows; ++k) {
        AddIcon(this, 4, 155 + 12 * k, "igun.bmp", kFirstWeaponIconId + k, 226);
        tradeui::AddStatic(this, 16, 155 + 12 * k, 122, 167 + 12 * k, "", kFirstWeaponId + k);
    }
    // Without a toolbar there is no preview, caption or scroll bar to use, which is why the other
    // methods test these pointers first.
    if (m_pToolbar) {
        m_pPreview = m_pToolbar->GetModelPreview();
        m_pCaption = m_pToolbar->GetCaption();
        m_pScrollBar = m_pToolbar->GetScrollBar();
        m_pToolbar->ShowScrollBar(false);
    }
    DeferPresent();
    m_dwStyle |= WS_VISIBLE;
}

CGiveUnitWindow::~CGiveUnitWindow() = default;

void CGiveUnitWindow::PickReceiver()
{
    const int nChoice = m_pReceivers ? m_pReceivers->GetCurSel() : -1;
    // The list is one entry shorter than the number of players. With no valid choice the receiver
    // is -1, and Send then does nothing.
    if (nChoice < 0 || nChoice >= PlayersOfMatch() - 1) {
        m_nReceiver = -1;
        return;
    }
    // Entries from the local player's number on are shifted by one to skip him: with four players
    // and local player 1, entries 0, 1 and 2 mean players 0, 2 and 3.
    m_nReceiver = nChoice >= int(g_nLocalPlayer) ? nChoice + 1 : nChoice;
}

// Shows the selection's entry at nIndex. An index out of range or an object that does not move
// leaves kNoObject, for which Refresh shows the empty sheet.
void CGiveUnitWindow::ShowUnit(int nIndex)
{
    if (nIndex < 0 || nIndex >= g_OwnSelection.GetCount()) {
        m_oiShown = kNoObject;
    } else {
        m_oiShown = g_OwnSelection[nIndex];
        const CGameObject* p = GetGameObject(m_oiShown);
        if (p && (p->Type & TYPE_MOVING)) {
            // Remembered only for a unit that is accepted; Update uses it to check that the same
            // unit still stands at this place in the selection.
            m_nShownIndex = nIndex;
            // The model is built here, when a unit is picked, and not in Refresh, which runs again
            // every second for the same unit.
            if (m_pPreview && p->m_pSpec) m_pPreview->SetModel(BuildInitialKindModel(int(g_nLocalPlayer), *p->m_pSpec));
        } else {
            m_oiShown = kNoObject;
        }
    }
    Refresh();
}

void CGiveUnitWindow::ClearSheet()
{
    for (int nId : {kHealthId, kFuelId, kHitPointsId, kSpeedId}) tradeui::SetItemText(this, nId, "%s", "");
    for (int k = 0; k < kWeaponRows; ++k) tradeui::SetItemText(this, kFirstWeaponId + k, "%s", "");
    for (int nId : {kHealthIconId, kFuelIconId, kHitPointIconId, kSpeedIconId, kGaugeId})
        tradeui::ShowItem(this, nId, false);
    for (int k = 0; k < kWeaponRows; ++k) tradeui::ShowItem(this, kFirstWeaponIconId + k, false);
}

void CGiveUnitWindow::Refresh()
{
    // The object is looked up anew by its id on each call, so a unit that has gone since the last
    // one leads to the empty sheet instead of a stale pointer.
    const CGameObject* pObject = GetGameObject(m_oiShown);
    CDDWindow* pSend = FindChild(kSendId);
    const UnitSpec* pSpec = pObject ? pObject->m_pSpec : nullptr;
    if (pObject && (pObject->Type & TYPE_MOVING) && pSpec) {
        if (pSend) pSend->m_dwStyle &= ~WS_DISABLED;
        char szName[64];
        std::snprintf(szName, sizeof(szName), "%s", pSpec->pszName ? pSpec->pszName : "");
        if (m_pToolbar) m_pToolbar->SetCaption(szName);
        // Speed: the fastest of the three figures, against the chassis's top speed.
        const int nTop = std::max({int(pSpec->ground.wSpeed), int(pSpec->water.wSpeed), int(pSpec->air.wSpeed)});
        const DesignRecord* pDesign = pSpec->pDesign;
        // Without a design or chassis the unit's own speed serves as the maximum too.
        const int nMaximum = pDesign && pDesign->pChassis ? pDesign->pChassis->nTopSpeed : nTop;
        tradeui::ShowItem(this, kGaugeId, true);
        tradeui::ShowItem(this, kSpeedIconId, true);
        if (m_pGauge) m_pGauge->SetValues(float(nMaximum), float(nTop), 5.0f, 5.0f);
        // Health, rounded to the nearest per cent.
        const uint32_t dwMax = pObject->GetMaxHitPoints();
        // 200 of 300 hit points give 66.67 + 0.5 = 67.17, shown as 67 %. A maximum of 0 gives 0
        // and avoids the division.
        const int nHealth =
            dwMax ? FloatToInt(float(pObject->GetHitPoints()) / float(dwMax) * 100.0f + 0.5f) : 0;
        tradeui::SetItemText(this, kHealthId, "%d %%", nHealth);
        tradeui::ShowItem(this, kHealthIconId, true);
        // Fuel: the used fuel is truncated before it is taken from the capacity.
        const int nCapacity = pDesign ? pSpec->nFuelCapacity : 0;
        const auto* pMover = dynamic_cast<const CMoveable*>(pObject);
        // With a capacity of 100 and 30.7 used, 30 is subtracted and the line reads 70...100 L.
        const int nUsed = pMover ? FloatToInt(pMover->m_fFuelGuzzled) : 0;
        tradeui::SetItemText(this, kFuelId, "%d...%d L", nCapacity - nUsed, nCapacity);
        tradeui::ShowItem(this, kFuelIconId, true);
        tradeui::SetItemText(this, kHitPointsId, "%d...%d", int(pObject->GetHitPoints()), int(dwMax));
        tradeui::ShowItem(this, kHitPointIconId, true);
        // All rows are emptied first, because ListWeapons only fills the rows it needs and the
        // previous contents may have used more.
        for (int k = 0; k < kWeaponRows; ++k) {
            tradeui::ShowItem(this, kFirstWeaponIconId + k, false);
            tradeui::SetItemText(this, kFirstWeaponId + k, "%s", "");
        }
        if (pObject->Type & TYPE_ARMED) {
            int nRow = 0;
            ListWeapons(this, dynamic_cast<const CArmed*>(pObject), nRow, 0);
        }
    } else {
        if (m_pToolbar) m_pToolbar->SetCaption(GetGameText(405));
        if (m_pPreview) m_pPreview->SetModel(nullptr);
        if (pSend) pSend->m_dwStyle |= WS_DISABLED;
        ClearSheet();
    }
    if (m_pToolbar) m_pToolbar->Draw(true);
}

// Keeps the window in step with the selection, which can change outside it. The object now at the
// remembered index is compared with the one shown: if they are the same, the sheet is refreshed at
// intervals; if not, the window starts again at the first entry.
void CGiveUnitWindow::Update()
{
    const int nCount = g_OwnSelection.GetCount();
    uint16_t oi = kNoObject;
    if (m_nShownIndex >= 0 && m_nShownIndex < nCount) {
        oi = g_OwnSelection[m_nShownIndex];
        // An id whose object is gone counts as no unit.
        if (!GetGameObject(oi)) oi = kNoObject;
    }
    if (m_pScrollBar && m_pToolbar) {
        // Positions are selection indices, 0 to count - 1. With one unit or none there is nothing
        // to scroll, so the range is left alone and the bar is hidden.
        if (nCount > 1) m_pScrollBar->SetRange(0, nCount - 1);
        m_pToolbar->ShowScrollBar(nCount > 1);
    }
    if (oi == m_oiShown) {
        if (uint32_t(g_dwGameTime - m_dwLastRefresh) > 1000) {
            m_dwLastRefresh = g_dwGameTime;
            Refresh();
        }
    } else {
        // Reset here because ShowUnit leaves the index unchanged when it rejects the first entry.
        m_nShownIndex = 0;
        ShowUnit(0);
    }
    Draw(true);
    CGameSubDialog::Update();
}

void CGiveUnitWindow::Send()
{
    if (!GetGameObject(m_oiShown) || m_nReceiver < 0) return;
    // The unit leaves the selection at once, without waiting for the host. m_oiShown still holds
    // its id for the message below, and the next Update notices the difference and shows the first
    // remaining unit or the empty sheet.
    g_OwnSelection.Remove(m_oiShown);
    tradeui::SendToHost(BuildGiveUnitMessage(m_nReceiver, m_oiShown));
}

LRESULT CGiveUnitWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int nId = int(wParam & 0xFFFF);
        if (nId == kReceiverId) {
            // The receiver is read again on any command from the list, which then still gets its
            // default handling.
            PickReceiver();
            return DefDlgProc(msg, wParam, lParam);
        }
        if (nId == kSendId) {
            Send();
            return 1;
        }
    } else if (msg == WM_HSCROLL) {
        // The position of the toolbar's scroll bar is the index of the unit to show.
        if (m_pScrollBar) ShowUnit(m_pScrollBar->GetPos());
        return 1;
    }
    return DefDlgProc(msg, wParam, lParam);
}
