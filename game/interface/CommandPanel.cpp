/*
 * Runs the panel of order and group buttons for the current unit. Update picks that unit from the
 * selection, swaps in the buttons of its kind, sets their states from the unit and fills the
 * information window from it. A click reaches WndProc as WM_COMMAND and leaves as an order to the
 * player's own selection or as a game message. Order buttons share cells, so those of the old unit
 * have to be hidden before m_oiCurrent changes. The join-group functions at the end build, check
 * and carry out the command that puts a unit into a numbered group.
 */
#include "interface/CommandPanel.h"

#include "gui/DDComboBox.h"
#include "gui/InGameSeams.h"
#include "interface/InterfaceKinds.h"
#include "interface/InterfaceSeams.h"
#include "interface/ObjectIdList.h"
#include "interface/UnitInfoWindow.h"
#include "economy/Factory.h"
#include "economy/Resources.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "movement/Navigator.h"
#include "objects/Armed.h"
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "units/Tunnel.h"
#include "units/TunnelEntrance.h"

#include "3derr.h"

CCommandPanel* g_pCommandPanel = nullptr;

namespace {

constexpr uint32_t kShown = WS_VISIBLE;
constexpr uint32_t kBitmap2 = 0x80;
constexpr uint32_t kBitmap3 = 0x85;
// The window id of the building management window.
constexpr int kBuildingManagementId = 9020;
// How often the panel picks its unit and rebuilds the information rows (game ms).
constexpr uint32_t kRefreshInterval = 500;

// Whole type values, compared for equality in ShowUnitButtons and not as bit masks; a unit of one
// of these types gets no kamikaze button.
constexpr uint32_t kNoKamikazeKinds[] = {0x1CA01, 0x18A05, 0x19A01};

// The group cells (16 x 16) and the order cells (24 x 24) of the client area.
RECT GroupCell(POINT off, int c, int r) { return {off.x + 16 * c, off.y + 16 * r, off.x + 16 * c + 16, off.y + 16 * r + 16}; }
// The order cells begin 64 pixels in, after four group columns of 16. Cell (3, 1) spans x 136 to
// 160 and y 24 to 48 from the frame offset, which is the bottom right corner of the client area.
RECT OrderCell(POINT off, int c, int r)
{
    return {off.x + 64 + 24 * c, off.y + 24 * r, off.x + 88 + 24 * c, off.y + 24 * r + 24};
}

const char* Tip(int n) { return GetGameText(n); }

CMoveable* Mover(CGameObject* p) { return p ? p->AsMoveableObject() : nullptr; }
CArmed* Armed(CGameObject* p) { return p && (p->Type & TYPE_ARMED) ? p->AsArmedObject() : nullptr; }

// Null and immovable objects give 0, which is also a real move type, so a caller that must tell
// them apart has to test the object itself.
int MoveTypeOf(CGameObject* p)
{
    CMoveable* m = Mover(p);
    return m ? m->m_Navigator.m_mt : 0;
}

} // namespace

// ---- CGroupButton --------------------------------------------------------------------------------

CGroupButton::CGroupButton(int left, int top, int right, int bottom, const char* pszBitmap, int nId, uint32_t dwStyle)
    : CDDCheckButton(left, top, right, bottom, pszBitmap, nId, dwStyle)
{
}

void CGroupButton::DrawContents()
{
    CDDCheckButton::DrawContents();
    // Without a surface there is nothing to draw on, and an empty group gets no mark.
    if (!m_bHasMembers || !m_Surface.m_lpSurface) return;
    const int w = m_rcClient.right;
    // The mark moves one pixel right and down with the pressed face. On a button 16 wide it covers
    // x 12 to 14 and y 2 to 4 when unchecked, and x 13 to 15 and y 3 to 5 when checked.
    const int d = GetCheck() ? 1 : 0;
    m_Surface.FillRect(RECT{w - 4 + d, 2 + d, w - 2 + d, 4 + d}, RGB(255, 0, 128));
}

// ---- CCommandPanel ---------------------------------------------------------------------------------

CCommandPanel::CCommandPanel() : m_pGroups(std::make_unique<CUnitGroups>())
{
    const POINT off = GetFrameOffset();
    // The client area is 160 by 48: four group columns of 16 plus four order columns of 24, and
    // three group rows of 16 or two order rows of 24.
    Init(2 * off.x + 160, 2 * off.y + 48, kCommandPanelId, -1);
    m_dwPanelFlags |= IWF_INPARENT;
    auto button = [&](const RECT& r, const char* pszBitmap, int nId, uint32_t dwStyle, int nTip) {
        auto* b = new CDDButton(&r, pszBitmap, nId, dwStyle);
        if (nTip) b->SetToolTipText(Tip(nTip));
        AddChild(b);
        return b;
    };
    auto toggle = [&](const RECT& r, const char* pszBitmap, int nId, uint32_t dwStyle, int nTip) {
        auto* b = new CDDCheckButton(&r, pszBitmap, nId, dwStyle);
        if (nTip) b->SetToolTipText(Tip(nTip));
        AddChild(b);
        return b;
    };
    struct Item {
        int nId;
        const char* pszBitmap;
        int nTip;
    };
    // Fills one cell with a drop-down whose entries carry their own ids. WndProc receives the id
    // of the chosen entry, and SetChoice selects by that same id.
    auto dropDown = [&](const RECT& r, int nId, std::initializer_list<Item> items) {
        auto* b = new CDDComboButton(r.left, r.top, r.right, r.bottom, 1, int(items.size()), nId, kBitmap2);
        for (const Item& item : items) b->AddButton(item.nId, item.pszBitmap, Tip(item.nTip));
        AddChild(b);
    };
    // Several order buttons are laid on the same cell: fire mode, inspect and build all use (1,
    // 0), stance and position use (2, 0), pack and repair use (3, 0). The Show...Buttons methods
    // decide which of them is seen, so a new button needs a free cell or a kind of unit that never
    // shows its neighbour.
    button(OrderCell(off, 3, 1), "stop.bmp", IDC_CP_STOP, kBitmap3, 88);
    // The pack button exists only under this game option, which is why later code asks
    // Control(IDC_CP_PACK) before using it.
    if (g_GameRules.GetOptionBit2()) button(OrderCell(off, 3, 0), "pack.bmp", IDC_CP_PACK, kBitmap2, 89);
    toggle(OrderCell(off, 2, 1), "kamikaze.bmp", IDC_CP_KAMIKAZE, kBitmap2, 712);
    dropDown(OrderCell(off, 3, 0), IDC_CP_REPAIR,
             {{6210, "repair0.bmp", 90}, {6211, "repair25.bmp", 91}, {6212, "repair50.bmp", 92}, {6213, "repair75.bmp", 93}});
    dropDown(OrderCell(off, 0, 0), IDC_CP_MOVETYPE,
             {{IDC_CP_MOVE, "move.bmp", 94}, {IDC_CP_SCOUT, "scout.bmp", 95}, {IDC_CP_PATROL, "patrol.bmp", 96}});
    dropDown(OrderCell(off, 1, 0), IDC_CP_FIREMODE,
             {{IDC_CP_FIREHOLD, "firehld.bmp", 97}, {IDC_CP_FIRERETURN, "firertn.bmp", 98},
              {IDC_CP_FIREAWAY, "fireaw.bmp", 99}, {IDC_CP_FIRECHECK, "firechk.bmp", 100}});
    toggle(OrderCell(off, 1, 0), "inspect.bmp", IDC_CP_INSPECT, kBitmap2, 101);
    button(OrderCell(off, 1, 0), "build.bmp", IDC_CP_BUILD, kBitmap2, 102);
    dropDown(OrderCell(off, 2, 0), IDC_CP_STANCE,
             {{IDC_CP_HOLD, "poshld.bmp", 103}, {IDC_CP_DEFEND, "posdef.bmp", 104}, {IDC_CP_ROAM, "posroam.bmp", 105}});
    toggle(OrderCell(off, 2, 0), "position.bmp", IDC_CP_POSITION, kBitmap2, 106);
    toggle(OrderCell(off, 0, 1), "tundig.bmp", IDC_CP_DIGTUNNEL, kBitmap2, 107);
    button(OrderCell(off, 1, 1), "digout.bmp", IDC_CP_DIGOUT, kBitmap2, 108);
    button(OrderCell(off, 2, 1), "evac.bmp", IDC_CP_EVACUATE, kBitmap2, 109);
    button(OrderCell(off, 0, 1), "makeprim.bmp", IDC_CP_MAKEPRIMARY, kBitmap2, 110);
    button(OrderCell(off, 1, 1), "moveto.bmp", IDC_CP_MOVETO, kBitmap2, 111);
    button(OrderCell(off, 0, 1), "brkform.bmp", IDC_CP_BREAKFORMATION, kBitmap3, 112);
    // The order buttons start hidden.
    for (CDDWindow* c = GetFirstChild(); c; c = c->GetNext()) c->m_dwStyle &= ~WS_VISIBLE;
    // Column and row of groups 1 to 9; column 0 is left for the group commands. Group 5 takes
    // entry 4, cell (2, 1), so x 32 to 48 and y 16 to 32 from the frame offset. These buttons are
    // made after the loop that hides the order buttons, so they stay visible.
    static const int kGroupCells[9][2] = {{1, 0}, {2, 0}, {3, 0}, {1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}};
    for (int g = 1; g <= 9; ++g) {
        char szBitmap[16];
        std::snprintf(szBitmap, sizeof(szBitmap), "group%d.bmp", g);
        const RECT r = GroupCell(off, kGroupCells[g - 1][0], kGroupCells[g - 1][1]);
        auto* b = new CGroupButton(r.left, r.top, r.right, r.bottom, szBitmap, IDC_CP_GROUP0 + g, kShown | kBitmap2);
        b->SetToolTipText(Tip(112 + g));
        AddChild(b);
    }
    button(GroupCell(off, 0, 0), "newgrp.bmp", IDC_CP_NEWGROUP, kShown | kBitmap2, 122);
    button(GroupCell(off, 0, 1), "addtogrp.bmp", IDC_CP_ADDTOGROUP, kShown | kBitmap2, 123);
    button(GroupCell(off, 0, 2), "removgrp.bmp", IDC_CP_REMOVEFROMGROUPS, kShown | kBitmap2, 124);
    // The auto-join button covers all three rows of column 0, the place of the new, add and remove
    // buttons. ShowFactoryButtons shows either it or those three.
    const RECT rcJoin = {off.x, off.y, off.x + 16, off.y + 48};
    toggle(rcJoin, "autojoin.bmp", IDC_CP_AUTOJOIN, kShown | kBitmap2, 125);
    // Both timers start at the present game time, so the first timed pick and the first rows wait
    // a full interval.
    m_dwLastInfoRefresh = g_dwGameTime;
    m_dwLastButtonRefresh = g_dwGameTime;
    g_pCommandPanel = this;
}

CCommandPanel::~CCommandPanel()
{
    m_pGroups.reset();
    // The global is cleared only while it still names this panel; a panel created later has
    // already put itself there.
    if (g_pCommandPanel == this) g_pCommandPanel = nullptr;
}

// Flips only the style bit and draws nothing, so the caller has to redraw the panel afterwards, as
// SetCurrentUnit does. An id without a control is ignored, which lets callers name optional
// buttons.
void CCommandPanel::ShowControl(int nId, bool bShow)
{
    CDDWindow* c = Control(nId);
    if (!c) return;
    if (bShow)
        c->m_dwStyle |= WS_VISIBLE;
    else
        c->m_dwStyle &= ~WS_VISIBLE;
}

void CCommandPanel::EnableControl(int nId, bool bEnable)
{
    CDDWindow* c = Control(nId);
    if (!c) return;
    const uint32_t dwOld = c->m_dwStyle;
    if (bEnable)
        c->m_dwStyle &= ~WS_DISABLED;
    else
        c->m_dwStyle |= WS_DISABLED;
    // The refresh calls this again and again with the same answer, so the control is redrawn only
    // when its state really changed.
    if (dwOld != c->m_dwStyle) c->Draw(true);
}

// Does nothing when the control is missing, is not a toggle or already has the wanted state, which
// spares a redraw at each refresh.
void CCommandPanel::CheckControl(int nId, bool bCheck)
{
    auto* t = dynamic_cast<CDDToggle*>(Control(nId));
    if (!t || (t->GetCheck() != 0) == bCheck) return;
    t->SetCheck(bCheck ? 1 : 0);
    t->Draw(true);
}

bool CCommandPanel::IsControlChecked(int nId)
{
    auto* t = dynamic_cast<CDDToggle*>(Control(nId));
    return t && t->GetCheck() != 0;
}

// nChoice is the id of an entry, not its position; -1 leaves the drop-down with no entry selected,
// for a unit whose value matches none of them.
void CCommandPanel::SetChoice(int nDropDown, int nChoice)
{
    auto* b = dynamic_cast<CDDComboButton*>(Control(nDropDown));
    if (!b || b->GetCurSel() == nChoice) return;
    b->SetCurSel(nChoice);
    b->Draw(true);
}

// The unit can die while it is current, so the pointer is looked up from the id on each call and
// must be tested for null.
CGameObject* CCommandPanel::ValidUnit() const { return m_oiCurrent != kNoObject ? GetGameObject(m_oiCurrent) : nullptr; }

// ---- placement ---------------------------------------------------------------------------------------

namespace {

// Looks for a shown window among the ids 7601 to 7605. The answer sets both the width of the panel
// and how far down the main view reaches.
bool AnyProductionPanelShown()
{
    for (int nId = 7601; nId <= 7605; ++nId) {
        CDDWindow* w = g_pMasterInterface ? g_pMasterInterface->FindChild(nId) : nullptr;
        if (w && w->IsKindOf("InterfaceWindow") && static_cast<InterfaceWindow*>(w)->IsShown()) return true;
    }
    return false;
}

int ButtonBarTop()
{
    if (g_pButtonBar) return g_pButtonBar->GetScreenRect().top;
    // Without a button bar its place is taken as the lowest 36 rows: on a screen 768 high the top
    // is 732.
    return g_nScreenHeight - 36;
}

} // namespace

// Puts the panel at the left edge, directly above the button bar. With a production panel shown it
// keeps its own width; otherwise it stretches to the left edge of the map window, or across the
// whole screen when no map is shown. The size is set only on a change of width, but the position
// is set on each call because the bar may have moved.
void CCommandPanel::Refresh()
{
    const POINT off = GetFrameOffset();
    const int nHeight = 2 * off.y + 48;
    int nWidth = 2 * off.x + 160;
    RECT map;
    if (!AnyProductionPanelShown()) nWidth = GetShownMapWindowRect(&map) ? map.left : g_nScreenWidth;
    if (m_rcWindow.right - m_rcWindow.left != nWidth) {
        SetSize(nWidth, nHeight);
        Draw(true);
    }
    MoveTo(0, ButtonBarTop() - nHeight, false);
}

void CCommandPanel::Show()
{
    // The panel must be in its final place first, because the main view is cut off at its top edge
    // below.
    Refresh();
    InterfaceWindow::Show();
    Draw(true);
    RECT view;
    GetMainViewRect(&view);
    view.bottom = GetScreenRect().top;
    SetMainViewRect(&view);
}

void CCommandPanel::Hide()
{
    InterfaceWindow::Hide();
    RECT view;
    GetMainViewRect(&view);
    const RECT me = GetScreenRect();
    // With a production panel still up the view keeps ending at the top of this panel; otherwise
    // it grows down over the strip that the panel leaves free.
    view.bottom = AnyProductionPanelShown() ? me.top : me.bottom;
    SetMainViewRect(&view);
}

// ---- the buttons of a kind ----------------------------------------------------------------------------

void CCommandPanel::ShowUnitButtons(bool bShow)
{
    ShowControl(IDC_CP_STOP, bShow);
    ShowControl(IDC_CP_BREAKFORMATION, bShow);
    ShowControl(IDC_CP_REPAIR, bShow);
    // The exempt kinds are looked up through the current unit, so this works only while
    // m_oiCurrent names the unit whose buttons are being changed.
    bool bKamikaze = bShow;
    if (CGameObject* p = ValidUnit())
        for (uint32_t t : kNoKamikazeKinds)
            if (p->Type == t) bKamikaze = false;
    ShowControl(IDC_CP_KAMIKAZE, bKamikaze);
}

void CCommandPanel::ShowMoverButtons(bool bShow)
{
    ShowUnitButtons(bShow);
    ShowControl(IDC_CP_MOVETYPE, bShow);
    ShowControl(IDC_CP_FIREMODE, bShow);
    ShowControl(IDC_CP_STANCE, bShow);
}

// For armed units that cannot move: they get a fire mode, but no move type and no stance.
void CCommandPanel::ShowWeaponButtons(bool bShow)
{
    ShowUnitButtons(bShow);
    ShowControl(IDC_CP_FIREMODE, bShow);
}

void CCommandPanel::ShowTruckButtons(bool bShow)
{
    ShowUnitButtons(bShow);
    ShowControl(IDC_CP_BUILD, bShow);
}

// Besides the two factory orders this swaps column 0: a factory has the auto-join button there,
// other units have new, add and remove. On showing, the auto-join tick and the group highlight are
// taken from the factory itself.
void CCommandPanel::ShowFactoryButtons(bool bShow)
{
    ShowControl(IDC_CP_MOVETO, bShow);
    ShowControl(IDC_CP_MAKEPRIMARY, bShow);
    if (bShow) {
        if (CGameObject* p = ValidUnit()) {
            // The highlight may still belong to a group the player selected earlier; it goes
            // before the factory's own group is lit.
            UncheckCurrentGroup();
            const CFactory* pFactory = AsFactory(p);
            const bool bJoin = pFactory && pFactory->m_bJoinGroup;
            CheckControl(IDC_CP_AUTOJOIN, bJoin);
            // The group number is used only while joining is on and the number is in range, since
            // it is turned into a button id.
            if (bJoin && CUnitGroups::IsGroup(pFactory->m_nGroupNumber)) {
                m_nCurrentGroup = pFactory->m_nGroupNumber;
                CheckControl(IDC_CP_GROUP0 + m_nCurrentGroup, true);
            }
        }
    }
    ShowControl(IDC_CP_AUTOJOIN, bShow);
    ShowControl(IDC_CP_NEWGROUP, !bShow);
    ShowControl(IDC_CP_ADDTOGROUP, !bShow);
    ShowControl(IDC_CP_REMOVEFROMGROUPS, !bShow);
}

void CCommandPanel::ShowTunnelButtons(bool bShow)
{
    // Inspect goes in both directions, because a tunnel entrance never offers it.
    ShowControl(IDC_CP_INSPECT, false);
    ShowControl(IDC_CP_DIGTUNNEL, bShow);
    ShowControl(IDC_CP_DIGOUT, bShow);
    ShowControl(IDC_CP_EVACUATE, bShow);
}

void CCommandPanel::ShowBuildingButtons(bool bShow)
{
    CGameObject* p = ValidUnit();
    // Packing is offered only to a structure whose State is exactly 1; one further bit set in
    // State hides the button.
    if (Control(IDC_CP_PACK)) ShowControl(IDC_CP_PACK, bShow && p && (p->Type & TYPE_STRUCTURE) && p->State == 1);
    ShowControl(IDC_CP_INSPECT, bShow);
    // The building management window belongs to the building that was current, so it closes when
    // the buttons of that building go.
    if (!bShow && g_GameRules.IsEconomyEnabled() && g_pMasterInterface) {
        CDDWindow* w = g_pMasterInterface->FindChild(kBuildingManagementId);
        if (w && w->IsKindOf("InterfaceWindow") && static_cast<InterfaceWindow*>(w)->IsShown()) {
            static_cast<InterfaceWindow*>(w)->Hide();
            UpdateInterfaceWindows(g_pMasterInterface);
        }
    }
    ShowControl(IDC_CP_POSITION, bShow);
}

void CCommandPanel::ShowEntryDoorButtons(bool bShow)
{
    CGameObject* p = ValidUnit();
    if (Control(IDC_CP_PACK)) ShowControl(IDC_CP_PACK, bShow && p && (p->Type & TYPE_STRUCTURE) && p->State == 1);
    ShowControl(IDC_CP_MOVETO, bShow);
}

void CCommandPanel::ShowPositionButton() { ShowControl(IDC_CP_POSITION, true); }

void CCommandPanel::ShowPackButton() { ShowControl(IDC_CP_PACK, true); }

// The tests are not exclusive: a factory that is also a structure gets the factory and the
// building buttons, and an armed mover passes through ShowUnitButtons twice, which sets the same
// bits again. Hiding walks the same path as showing, so a kind added here is covered both ways.
void CCommandPanel::ShowButtonsOfKind(CGameObject* pUnit, bool bShow)
{
    const uint32_t t = pUnit->Type;
    if (t & TYPE_MOVING) {
        if (t & TYPE_ARMED) ShowMoverButtons(bShow);
    } else if (t & TYPE_ARMED) {
        ShowWeaponButtons(bShow);
    }
    if (t == ui::kTypeTruck) ShowTruckButtons(bShow);
    if (t & TYPE_MOVING) ShowUnitButtons(bShow);
    if (ui::IsFactoryKind(t)) ShowFactoryButtons(bShow);
    if (t == ui::kTypeTunnelEntrance) ShowTunnelButtons(bShow);
    if ((t & TYPE_STRUCTURE) && t != ui::kTypeTunnelEntrance && t != ui::kTypeEntryDoor) ShowBuildingButtons(bShow);
    if (t == ui::kTypeEntryDoor) ShowEntryDoorButtons(bShow);
}

// Makes oi the current unit and changes the buttons to match. An invalid id counts as no unit. The
// same unit again does nothing unless bForce is set, which the order methods use to rebuild the
// buttons after an order.
void CCommandPanel::SetCurrentUnit(uint16_t oi, bool bForce)
{
    if (!IsValidObjectId(oi)) oi = kNoObject;
    if (oi == m_oiCurrent && !bForce) return;
    if (CGameObject* pOld = ValidUnit()) {
        ShowButtonsOfKind(pOld, false);
        // The position and pack buttons that a tunnel, a door or a field gun put up go with
        // it, or the next unit would show them too.
        if (pOld->Type == ui::kTypeTunnelEntrance || pOld->Type == ui::kTypeEntryDoor) ShowControl(IDC_CP_POSITION, false);
        if (pOld->Type == ui::kTypeDeployable) ShowControl(IDC_CP_PACK, false);
    } else {
        // The old unit is gone and its kind can no longer be asked, so the buttons of all kinds
        // are hidden.
        ShowMoverButtons(false);
        ShowWeaponButtons(false);
        ShowTruckButtons(false);
        ShowUnitButtons(false);
        ShowFactoryButtons(false);
        ShowTunnelButtons(false);
        ShowBuildingButtons(false);
        ShowEntryDoorButtons(false);
    }
    // The id changes only after the hiding above, because the Show...Buttons methods read the
    // current unit through ValidUnit.
    m_oiCurrent = oi;
    CGameObject* p = ValidUnit();
    // A unit of another player becomes current too, so that its information shows, but it gets no
    // order buttons.
    if (p && p->m_wPlayer == g_nLocalPlayer) {
        ShowButtonsOfKind(p, true);
        if (p->Type == ui::kTypeTunnelEntrance || p->Type == ui::kTypeEntryDoor) ShowPositionButton();
        if (p->Type == ui::kTypeDeployable && Control(IDC_CP_PACK)) ShowPackButton();
    }
    Draw(true);
}

// ---- button states -----------------------------------------------------------------------------------

void CCommandPanel::RefreshUnitState(CGameObject* p)
{
    bool bStop = (p->State & ui::kStateBusyMask) != 0;
    // For a unit in a tunnel the busy bits do not count; Stop is open only while its transit item
    // is travelling.
    if ((p->State & ui::kStateInTunnel) && p->m_ptItem) bStop = p->m_ptItem->m_State == TRANSIT_TRAVELLING;
    EnableControl(IDC_CP_STOP, bStop);
    CMoveable* m = Mover(p);
    CheckControl(IDC_CP_KAMIKAZE, m && m->IsKamikaze());
    // Overrides what ShowUnitButtons did: the button stays only while the unit follows another.
    ShowControl(IDC_CP_BREAKFORMATION, MoveTypeOf(p) == MOVE_FOLLOW);
    const int nThreshold = m ? m->m_nServiceThreshold : -1;
    int nChoice = -1;
    // The four thresholds map to four consecutive ids, so 50 gives IDC_CP_REPAIR0 + 2. Other
    // values, and the -1 of an object that cannot move, leave no entry selected.
    if (nThreshold == 0 || nThreshold == 25 || nThreshold == 50 || nThreshold == 75) nChoice = IDC_CP_REPAIR0 + nThreshold / 25;
    SetChoice(IDC_CP_REPAIR, nChoice);
}

void CCommandPanel::RefreshArmedState(CGameObject* p)
{
    RefreshUnitState(p);
    const int mt = MoveTypeOf(p);
    // Only types 0 to 2 have an entry; a unit with another move type shows none as chosen.
    SetChoice(IDC_CP_MOVETYPE, mt >= 0 && mt <= 2 ? IDC_CP_MOVE + mt : -1);
    const CArmed* a = Armed(p);
    const int am = a ? a->AM : -1;
    SetChoice(IDC_CP_FIREMODE, am >= 0 && am <= 3 ? IDC_CP_FIREAWAY + am : -1);
    // Stances 0, 1 and 2 are roam, defend and hold. WndProc holds the reverse mapping for clicks,
    // and the two must stay in step.
    static const int kStances[3] = {IDC_CP_ROAM, IDC_CP_DEFEND, IDC_CP_HOLD};
    const int st = a ? a->m_nStance : -1;
    SetChoice(IDC_CP_STANCE, st >= 0 && st <= 2 ? kStances[st] : -1);
}

void CCommandPanel::RefreshTruckState(CGameObject* p)
{
    RefreshUnitState(p);
    const auto* pTruck = dynamic_cast<const ConstructionTruck*>(p);
    const bool bIdle = pTruck && pTruck->m_nConstructionMode == 0;
    // A new building can be ordered only when the construction mode is 0 and no busy bit is set;
    // an object that is not a truck counts as not idle.
    EnableControl(IDC_CP_BUILD, bIdle && !(p->State & ui::kStateBusyMask));
}

void CCommandPanel::RefreshTunnelState(CGameObject* p)
{
    CTunnelEntrance* pEntrance = AsTunnelEntrance(p);
    CTunnel* t = pEntrance ? pEntrance->GetTunnel() : nullptr;
    // An entrance without a tunnel has nothing to dig or empty, so the three buttons are greyed
    // and the dig tick is removed.
    if (!t) {
        EnableControl(IDC_CP_DIGTUNNEL, false);
        EnableControl(IDC_CP_DIGOUT, false);
        EnableControl(IDC_CP_EVACUATE, false);
        CheckControl(IDC_CP_DIGTUNNEL, false);
        return;
    }
    const bool bMayDig = (t->m_dwFlags & 0x800) != 0;
    const bool bComplete = t->m_fDug >= t->m_fDigDistance;
    EnableControl(IDC_CP_DIGTUNNEL, bMayDig && !bComplete);
    CheckControl(IDC_CP_DIGTUNNEL, (t->m_dwFlags & 0x8000) != 0);
    // Digging out needs the full distance dug and at least one of the two doors still missing. A
    // tunnel with 40 dug of 40 and only door A passes; with both doors it does not.
    EnableControl(IDC_CP_DIGOUT, bComplete && !(t->DoorA() && t->DoorB()) && bMayDig);
    // One waiting unit in either queue is enough to allow evacuation.
    EnableControl(IDC_CP_EVACUATE, !t->m_QueueA.Empty() || !t->m_QueueB.Empty());
}

void CCommandPanel::RefreshBuildingState(CGameObject* p)
{
    EnableControl(IDC_CP_POSITION, true);
    const uint16_t oiTool = GetRotationToolObject();
    CheckControl(IDC_CP_POSITION, oiTool == p->m_oi);
    // The rotation tool may still be open on another building; it is closed so that it does not
    // stay on a building that is no longer current.
    if (oiTool != kNoObject && oiTool != p->m_oi && IsValidObjectId(oiTool)) CloseRotationTool();
}

// The first match wins, so the order matters: an armed structure is treated as armed, and trucks
// and tunnel entrances come before the general moving and structure cases that would otherwise
// take them.
void CCommandPanel::RefreshButtonStates()
{
    CGameObject* p = ValidUnit();
    if (!p) return;
    const uint32_t t = p->Type;
    if (t & TYPE_ARMED) RefreshArmedState(p);
    else if (t == ui::kTypeTruck) RefreshTruckState(p);
    else if (t == ui::kTypeTunnelEntrance) RefreshTunnelState(p);
    else if (t & TYPE_MOVING) RefreshUnitState(p);
    else if (t & TYPE_STRUCTURE) RefreshBuildingState(p);
}

// ---- the frame ------------------------------------------------------------------------------------------

void CCommandPanel::UpdateFrame()
{
    const bool bSeveral = g_OwnSelection.GetCount() > 1 || g_OtherSelection.GetCount() > 1;
    // With unit icons on and several units selected, the information window makes way and the unit
    // is picked on each call, without waiting for the interval.
    if (AreUnitIconsEnabled() && bSeveral) {
        if (m_pInfoWindow && m_pInfoWindow->IsShown()) m_pInfoWindow->Hide();
        SetCurrentUnit(g_OwnSelection.First(), false);
        if (ValidUnit()) {
            RefreshButtonStates();
            if (!IsShown()) Show();
        }
        Draw(true);
        return;
    }
    try {
        if (m_pInfoWindow && !m_pInfoWindow->IsShown()) m_pInfoWindow->Show();
        const uint32_t dwNow = g_dwGameTime;
        bool bPicked = false;
        // The test is strict and runs on game time: after a pick at 1000 the next comes at 1501 at
        // the earliest, and none comes while game time stands still.
        if (m_dwLastButtonRefresh + kRefreshInterval < dwNow) {
            uint16_t oi = g_OwnSelection.First();
            // Own units come first; units of others are looked at only when none of the player's
            // own is selected.
            if (g_OwnSelection.IsEmpty()) oi = g_OtherSelection.IsEmpty() ? kNoObject : g_OtherSelection.First();
            SetCurrentUnit(oi, false);
            m_dwLastButtonRefresh = dwNow;
            bPicked = true;
        }
        if (m_pInfoWindow && m_dwLastInfoRefresh + kRefreshInterval < dwNow) {
            CGameObject* p = ValidUnit();
            if (p && !ui::IsProjectile(p->Type)) {
                // The rows are built again only when what they show changed.
                m_pInfoWindow->BeginRows();
                try {
                    p->ShowInfo();
                } catch (...) {
                    // The rows begun here are dropped before the exception goes on to the outer
                    // handler, so no half-built list is left open.
                    m_pInfoWindow->DropRows();
                    throw;
                }
                m_pInfoWindow->EndRows();
            } else {
                m_pInfoWindow->DeleteAll();
                m_pInfoWindow->Draw(true);
            }
            // Reached only when the rows were handled without an exception; after a failure the
            // time stays old and the next call tries again.
            m_dwLastInfoRefresh = dwNow;
        }
        // Button states are read only on a call that also picked the unit, so they keep the same
        // pace as the pick.
        if ((m_dwStyle & WS_VISIBLE) && bPicked && ValidUnit()) {
            RefreshButtonStates();
            if (!IsShown()) Show();
            Draw(true);
        }
    } catch (...) {
        // A unit whose rows could not be read leaves the panel as it was.
    }
}

void CCommandPanel::Update()
{
    UpdateFrame();
    InterfaceWindow::Update();
}

// ---- groups --------------------------------------------------------------------------------------------

void CCommandPanel::UncheckCurrentGroup()
{
    if (CUnitGroups::IsGroup(m_nCurrentGroup)) CheckControl(IDC_CP_GROUP0 + m_nCurrentGroup, false);
}

void CCommandPanel::ClearCurrentGroup()
{
    UncheckCurrentGroup();
    m_nCurrentGroup = -1;
}

// Only ever sets the mark; taking it away is left to RefreshGroupMarks, which compares with the
// real member counts.
void CCommandPanel::MarkGroupButton(int nGroup)
{
    if (!CUnitGroups::IsGroup(nGroup)) return;
    auto* b = dynamic_cast<CGroupButton*>(Control(IDC_CP_GROUP0 + nGroup));
    if (!b || b->m_bHasMembers) return;
    b->m_bHasMembers = true;
    b->Draw(true);
}

void CCommandPanel::RefreshGroupMarks()
{
    for (int g = 0; g < CUnitGroups::kGroups; ++g) {
        auto* b = dynamic_cast<CGroupButton*>(Control(IDC_CP_GROUP0 + g));
        // The constructor makes buttons for groups 1 to 9 only, so a group number without a button
        // is skipped.
        if (!b) continue;
        const bool bHas = m_pGroups && m_pGroups->GetCount(g) > 0;
        if (b->m_bHasMembers == bHas) continue;
        b->m_bHasMembers = bHas;
        b->Draw(true);
    }
}

void CCommandPanel::RemoveFromGroups(uint16_t oi)
{
    if (!m_pGroups) return;
    m_pGroups->RemoveFromAll(oi);
    RefreshGroupMarks();
}

// Carries out a group button: stores the selection in the group, adds it to the group, or selects
// the group. When both flags are set, assigning wins.
void CCommandPanel::SelectGroup(int nGroup, bool bAssign, bool bAdd)
{
    if (!m_pGroups || !CUnitGroups::IsGroup(nGroup)) return;
    // The pending new and add requests last for one group button only, so they are cleared
    // whichever way the call goes.
    m_bAssignNext = 0;
    m_bAddNext = 0;
    if (bAssign || bAdd) {
        if (nGroup != m_nCurrentGroup) UncheckCurrentGroup();
        if (bAssign)
            m_pGroups->AssignGroup(g_OwnSelection, nGroup);
        else
            m_pGroups->AddListToGroup(g_OwnSelection, nGroup);
        m_pGroups->SelectGroup(nGroup);
        m_nCurrentGroup = nGroup;
        MarkGroupButton(nGroup);
        return;
    }
    // Repeated presses on one group step through three actions. For group 3 the first press
    // selects it, the second moves the camera to it and sets m_bReselect, and the third drops the
    // selection and resets the current group to -1. If the selection is empty at the second press,
    // the group is dropped at once.
    if (nGroup != m_nCurrentGroup) {
        m_bReselect = 0;
        UncheckCurrentGroup();
        m_pGroups->SelectGroup(nGroup);
        m_nCurrentGroup = nGroup;
        return;
    }
    if (m_bReselect || g_OwnSelection.IsEmpty()) {
        m_bReselect = 0;
        m_nCurrentGroup = -1;
        m_pGroups->SelectGroup(-1);
    } else {
        m_bReselect = 1;
        g_OwnSelection.FocusCamera();
    }
}

// A group button has two meanings. While a factory is current and auto-join is ticked, it names
// the group that the factory's units shall join; otherwise it selects, assigns or adds through
// SelectGroup.
void CCommandPanel::OnGroupButton(int nGroup)
{
    CGameObject* p = ValidUnit();
    if (IsControlChecked(IDC_CP_AUTOJOIN) && p && ui::IsFactoryKind(p->Type) && m_pGroups) {
        UncheckCurrentGroup();
        m_nCurrentGroup = nGroup;
        // The first member that exists and can move serves as leader; with none, kNoObject is sent
        // and only the group number counts.
        uint16_t oiLeader = kNoObject;
        if (const CObjectGroup* pGroup = m_pGroups->GetGroup(nGroup))
            for (int i = 0; i < pGroup->GetCount(); ++i) {
                const CGameObject* q = GetGameObject((*pGroup)[i]);
                if (q && (q->Type & TYPE_MOVING)) {
                    oiLeader = q->m_oi;
                    break;
                }
            }
        g_OwnSelection.SendAutoMoveExOrder(1, uint16_t(nGroup), oiLeader, false);
        return;
    }
    SelectGroup(nGroup, m_bAssignNext != 0, m_bAddNext != 0);
}

// ---- orders ----------------------------------------------------------------------------------------------

void CCommandPanel::SetMoveType(int nMoveType)
{
    // A value above 3 falls back to type 0 before it is compared with the unit's type.
    if (nMoveType > 3) nMoveType = 0;
    if (CGameObject* p = ValidUnit()) {
        if (nMoveType != MoveTypeOf(p)) g_OwnSelection.SendMoveTypeOrder(nMoveType, false);
    }
    SetCurrentUnit(m_oiCurrent, true);
}

void CCommandPanel::SetAttackMode(int nMode)
{
    const CArmed* a = Armed(ValidUnit());
    // The order carries mode and stance together, so the stance the unit has now is sent along, or
    // it would be overwritten. Choosing mode 2 for a unit with stance 1 sends 2 and 1; an unarmed
    // unit sends stance 0.
    g_OwnSelection.SendAttackModeOrder(nMode < 4 ? nMode : 0, a ? a->m_nStance : 0, false);
    SetCurrentUnit(m_oiCurrent, true);
}

void CCommandPanel::SetStance(int nStance)
{
    const CArmed* a = Armed(ValidUnit());
    // The counterpart of SetAttackMode: here the stance is new and the present mode is sent along
    // unchanged.
    g_OwnSelection.SendAttackModeOrder(a ? a->AM : 0, nStance < 3 ? nStance : 0, false);
    SetCurrentUnit(m_oiCurrent, true);
}

void CCommandPanel::SetRepairThreshold(int nPercent)
{
    g_OwnSelection.SendMoveValueOrder(nPercent, false);
    SetCurrentUnit(m_oiCurrent, true);
}

LRESULT CCommandPanel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // In a turn-based game the panel gives no orders outside the local player's turn; messages
    // then get only the base class handling.
    if (g_GameRules.IsTurnBased() && !g_GameRules.IsPlayersTurn(int(g_nLocalPlayer)))
        return InterfaceWindow::WndProc(msg, wParam, lParam);
    if (msg != WM_COMMAND) return InterfaceWindow::WndProc(msg, wParam, lParam);
    const int nId = int(wParam & 0xFFFF);
    CGameObject* p = ValidUnit();
    switch (nId) {
    case IDC_CP_STOP:
        g_OwnSelection.SendStopOrder(false);
        HoldOff();
        return 1;
    case IDC_CP_BUILD:
        g_OwnSelection.SendTruckBuildOrder(false);
        HoldOff();
        return 1;
    case IDC_CP_MOVETO:
        if (p) g_OwnSelection.SendAutoMoveOrder(1, false);
        return 1;
    case IDC_CP_MAKEPRIMARY:
        if (p) {
            // This message is 14 bytes long and carries only the factory's id, in bytes 12 and 13.
            alignas(CGameMessage) uint8_t ab[14] = {};
            reinterpret_cast<CGameMessage*>(ab)->Init(CMD_PLANT_UPDATE, 14);
            WriteMessageU16(ab, 12, m_oiCurrent);
            SendGameMessage(reinterpret_cast<const CGameMessage*>(ab));
        }
        return 1;
    case IDC_CP_DIGTUNNEL:
        if (p) g_OwnSelection.SendTunnel2Order(false);
        return 1;
    case IDC_CP_EVACUATE:
        if (p) g_OwnSelection.SendTunnel3Order(false);
        return 1;
    case IDC_CP_DIGOUT:
        if (p) g_OwnSelection.SendTunnel4Order(false);
        return 1;
    case IDC_CP_AUTOJOIN:
        // Ticking auto-join sends nothing yet, because no group is known until OnGroupButton runs.
        // Unticking ends the joining at once, with no group and no leader.
        if (!IsControlChecked(IDC_CP_AUTOJOIN)) {
            ClearCurrentGroup();
            g_OwnSelection.SendAutoMoveExOrder(0, 0, 0xFFFF, false);
        }
        return 1;
    case IDC_CP_PACK: g_OwnSelection.SendHaltWorkOrder(false); return 1;
    case IDC_CP_INSPECT:
        if (p && (p->Type & TYPE_STRUCTURE) && g_GameRules.IsEconomyEnabled() && g_pMasterInterface) {
            CDDWindow* w = g_pMasterInterface->FindChild(kBuildingManagementId);
            if (w && w->IsKindOf("InterfaceWindow")) {
                if (IsControlChecked(IDC_CP_INSPECT))
                    static_cast<InterfaceWindow*>(w)->Show();
                else
                    static_cast<InterfaceWindow*>(w)->Hide();
            }
        }
        return 1;
    case IDC_CP_MOVE:
    case IDC_CP_SCOUT:
    case IDC_CP_PATROL:
        if (p) {
            SetMoveType(nId - IDC_CP_MOVE);
            // The chosen entry is shown at once instead of at the next refresh, after SetMoveType
            // has rebuilt the buttons.
            SetChoice(IDC_CP_MOVETYPE, nId);
            HoldOff();
        }
        return 1;
    case IDC_CP_FIREAWAY:
    case IDC_CP_FIRERETURN:
    case IDC_CP_FIREHOLD:
    case IDC_CP_FIRECHECK:
        if (p) {
            SetAttackMode(nId - IDC_CP_FIREAWAY);
            SetChoice(IDC_CP_FIREMODE, nId);
            HoldOff();
        }
        return 1;
    case IDC_CP_DEFEND:
    case IDC_CP_HOLD:
    case IDC_CP_ROAM:
        if (p) {
            // The ids are mapped by name and not by subtraction, as the reverse of kStances in
            // RefreshArmedState.
            SetStance(nId == IDC_CP_DEFEND ? 1 : nId == IDC_CP_HOLD ? 2 : 0);
            SetChoice(IDC_CP_STANCE, nId);
            HoldOff();
        }
        return 1;
    case IDC_CP_KAMIKAZE: g_OwnSelection.SendKamikazeToggleOrder(false); return 1;
    case IDC_CP_BREAKFORMATION:
        if (p) g_OwnSelection.SendStopFollowingOrder(false);
        return 1;
    case IDC_CP_NEWGROUP:
        // Only one of the two requests may be pending, so setting one clears the other. The next
        // group button uses it up in SelectGroup.
        m_bAssignNext = 1;
        m_bAddNext = 0;
        ClearCurrentGroup();
        return 1;
    case IDC_CP_ADDTOGROUP:
        m_bAddNext = 1;
        m_bAssignNext = 0;
        ClearCurrentGroup();
        return 1;
    case IDC_CP_REMOVEFROMGROUPS:
        if (m_pGroups) m_pGroups->RemoveListFromAll(g_OwnSelection);
        RefreshGroupMarks();
        return 1;
    case IDC_CP_POSITION:
        if (IsControlChecked(IDC_CP_POSITION)) {
            OpenRotationTool(m_oiCurrent);
            ShowControl(IDC_CP_PACK, false);
            Draw(true);
        } else {
            CloseRotationTool();
        }
        return 1;
    default: break;
    }
    // Group 0 is left out, as it has no button; ids 1 to 9 above the base are taken.
    if (nId > IDC_CP_GROUP0 && nId <= IDC_CP_GROUP0 + 9) {
        OnGroupButton(nId - IDC_CP_GROUP0);
        return 1;
    }
    if (nId >= IDC_CP_REPAIR0 && nId <= IDC_CP_REPAIR75) {
        if (p) {
            // Entries step by 25 percent, so the fourth, three above the base, sends 75.
            SetRepairThreshold(25 * (nId - IDC_CP_REPAIR0));
            SetChoice(IDC_CP_REPAIR, nId);
            HoldOff();
        }
        return 1;
    }
    return InterfaceWindow::WndProc(msg, wParam, lParam);
}

// ---- free functions --------------------------------------------------------------------------------------

void ClearCommandPanelGroup()
{
    if (g_pCommandPanel) g_pCommandPanel->ClearCurrentGroup();
}

void RemoveFromUnitGroups(uint16_t oi)
{
    if (g_pCommandPanel) g_pCommandPanel->RemoveFromGroups(oi);
}

// Adds the ammunition in the player's stock to what his structures hold, leaving out dead ones. A
// player number out of range gives 0.
int32_t GetPlayerAmmunition(int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return 0;
    int32_t nTotal = g_aPlayers[nPlayer].m_anStocks[STOCK_AMMO];
    int nSteps = 0;
    // The step limit ends the walk after kMaxObjects objects, even if the list were to loop back
    // on itself.
    for (CGameObject* p = GetPlayerFirstObject(nPlayer); p && nSteps < kMaxObjects; p = GetNextPlayerObject(p), ++nSteps)
        if ((p->Type & TYPE_STRUCTURE) && !(p->State & ui::kStateDead)) nTotal += GetResourceAmount(p, RESOURCE_AMMO);
    return nTotal;
}

// ---- the join-group command --------------------------------------------------------------------------------

void BuildJoinGroupCommand(uint8_t* pOut, uint16_t oiUnit, uint16_t oiLeader, uint16_t oiFactory, int32_t nGroup)
{
    // The ids stand at bytes 12, 14 and 16 and the group in bytes 18 to 21, so kJoinGroupSize has
    // to be at least 22. CheckJoinGroupCommand and OnCommandJoinGroup read the same offsets and
    // must change together with these.
    reinterpret_cast<CGameMessage*>(pOut)->Clear(CMD_PANEL_COMMAND, kJoinGroupSize);
    WriteMessageU16(pOut, 12, oiUnit);
    WriteMessageU16(pOut, 14, oiLeader);
    WriteMessageU16(pOut, 16, oiFactory);
    WriteMessageI32(pOut, 18, nGroup);
}

void SendJoinGroupCommand(int nGroup, uint16_t oiUnit, uint16_t oiFactory)
{
    // A registered listener takes the call over completely, before the panel, the group number or
    // the unit is looked at.
    if (OrderInterfaceListener* pStandIn = GetOrderInterfaceListener()) {
        pStandIn->SendJoinGroupCommand(nGroup, oiUnit, oiFactory);
        return;
    }
    if (!g_pCommandPanel || !g_pCommandPanel->GetUnitGroups() || !CUnitGroups::IsGroup(nGroup)) return;
    const CGameObject* pUnit = GetGameObject(oiUnit);
    // Only the machine of the unit's owner sends the command, since only there does the panel hold
    // his groups.
    if (!pUnit || pUnit->m_wPlayer != g_nLocalPlayer) return;
    alignas(CGameMessage) uint8_t ab[kJoinGroupSize];
    // The leader is settled here and travels in the message, because the other machines cannot
    // look it up in this player's groups.
    BuildJoinGroupCommand(ab, oiUnit, g_pCommandPanel->GetUnitGroups()->GetLeader(nGroup), oiFactory, nGroup);
    SendGameMessage(reinterpret_cast<const CGameMessage*>(ab));
}

// Decides from the message and its sender whether the command may run. The ranges are tested
// before the ids are used for a lookup.
bool CheckJoinGroupCommand(const CGameMessage* pMessage, int nSender)
{
    const int32_t nGroup = ReadMessageI32(pMessage, 18);
    if (!CUnitGroups::IsGroup(nGroup)) return RefuseCommand(pMessage, "group out of range");
    const uint16_t oiLeader = ReadMessageU16(pMessage, 14);
    const uint16_t oiFactory = ReadMessageU16(pMessage, 16);
    // kNoObject is allowed for the leader, meaning a group without one; the factory has no such
    // exception.
    if (oiLeader != kNoObject && oiLeader >= kMaxObjects) return RefuseCommand(pMessage, "leader id out of range");
    if (oiFactory >= kMaxObjects) return RefuseCommand(pMessage, "factory id out of range");
    // A leader or a factory that died since the command left may be named; a live one must
    // be the sender's (or his control partner's).
    for (uint16_t oi : {oiLeader, oiFactory}) {
        const CGameObject* p = oi != kNoObject ? GetGameObject(oi) : nullptr;
        if (p && !SenderMayOrder(nSender, int(p->m_wPlayer))) return RefuseCommand(pMessage, "object is not the sender's");
    }
    const CGameObject* pFactory = GetGameObject(oiFactory);
    if (pFactory && !ui::IsFactoryKind(pFactory->Type)) return RefuseCommand(pMessage, "not a factory");
    return true;
}

// Carries out the join: sends the unit after the leader, or to the factory's destination when
// there is none, and then enters it in the group on its owner's machine.
void OnCommandJoinGroup(const CGameMessage* pMessage)
{
    const uint16_t oiUnit = ReadMessageU16(pMessage, 12);
    const uint16_t oiLeader = ReadMessageU16(pMessage, 14);
    const uint16_t oiFactory = ReadMessageU16(pMessage, 16);
    const int32_t nGroup = ReadMessageI32(pMessage, 18);
    CGameObject* pUnit = GetGameObject(oiUnit);
    if (!pUnit) return;
    // The leader is where its track has it at the slice's start, whatever frames ran.
    SyncMovingUnitsToGameTime();
    pUnit->ClearRenderCallback();
    CNavigator* pNav = GetNavigator(pUnit);
    if (oiLeader == kNoObject) {
        CGameObject* pFactoryObject = GetGameObject(oiFactory);
        const CFactory* pFactory = pFactoryObject ? AsFactory(pFactoryObject) : nullptr;
        // Without a leader the unit goes where the factory sends its output, but only if a
        // destination was set; otherwise it stays where it is.
        if (pFactory && pFactory->m_bMoveToDest && pNav) {
            Vec3 vDest = pFactory->m_vAutoMoveDest;
            pNav->MoveTo(&vDest, 0.0f, 5.0f, 2);
        }
    } else {
        CGameObject* pLeader = GetGameObject(oiLeader);
        // A named leader that no longer exists ends the command, so the unit is not entered in the
        // group either.
        if (!pLeader) return;
        if ((pLeader->Type & TYPE_MOVING) && pNav) {
            Vec3 vLeader = pLeader->vWorldPos;
            CNavigator* pLeaderNav = GetNavigator(pLeader);
            // These two kinds go to the leader's position but do not take over his path or move
            // type.
            if (pUnit->Type == ui::kTypeRepairVehicle || pUnit->Type == ui::kTypeSupplyShip) {
                pNav->MoveTo(&vLeader, 0.0f, 10.0f, 2);
            } else if (pLeaderNav) {
                const int mt = pLeaderNav->m_mt;
                // With types 0 to 2 the unit copies the leader's path and move type. Type 0 is
                // then sent to where the leader stands now, so a leader on type 1 passes on his
                // path alone, and one on type 3 passes on nothing.
                if (mt >= 0 && mt <= 2) {
                    pNav->m_path.CopyFrom(pLeaderNav->m_path);
                    pNav->m_mt = pLeaderNav->m_mt;
                    pNav->m_whyMoving = pLeaderNav->m_whyMoving;
                }
                if (mt == 0) pNav->MoveTo(&vLeader, 0.0f, 10.0f, 2);
            }
        }
    }
    // Groups live in the local panel, so other machines carry out the movement above but leave
    // their own groups untouched.
    if (pUnit->m_wPlayer == g_nLocalPlayer && g_pCommandPanel && g_pCommandPanel->GetUnitGroups()) {
        g_pCommandPanel->MarkGroupButton(nGroup);
        g_pCommandPanel->GetUnitGroups()->AddToGroup(oiUnit, nGroup);
    }
}
