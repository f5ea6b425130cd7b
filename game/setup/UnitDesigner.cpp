/*
 * Runs the interface panel in which a player designs a unit. One sheet holds the design being
 * made, and the slot groups beside it hold shell keys and ammunition totals that must stay in step
 * with it. Control messages reach WndProc, which calls a handler that updates its control and the
 * sheet; UpdateValues then recalculates and redraws. Tabs start a new sheet, and the part buttons
 * exchange the single open page. Saving, and loading a design not yet known, send a compacted copy
 * as a game message and take pictures of the previewed model.
 */
#include "setup/UnitDesigner.h"

#include "setup/DesignPictureQueue.h"
#include "setup/FavouriteDesigns.h"
#include "setup/SetupSeams.h"
#include "setup/SpeedGauge.h"
#include "setup/UnitIconRenderer.h"

#include "gui/DDComboBox.h"
#include "gui/DDControls.h"
#include "gui/InGameSeams.h"
#include "gui/ModelPreview.h"
#include "gui/RangeControls.h"
#include "interface/CommandPanel.h"
#include "interface/InterfaceSeams.h"
#include "interface/MasterInterface.h"
#include "interface/UnitDesignFileDialog.h"
#include "interface/UnitIconImages.h"
#include "match/ComponentData.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/InitialUnitsPanel.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"
#include "units/Projectile.h"

#include "3DObject.h"
#include "3derr.h"
#include "Render.h"
#include "RenderStates.h"
#include "SpinningModel.h"
#include "Viewport.h"
#include "surface.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kButtonStyle = 0x10000080;   // visible, picture strip
constexpr uint32_t kTextStyle = 0x10000000;     // visible
constexpr int kLabelFont = 4;                   // "FntHUD1"
constexpr int kHighlightFont = 5;               // "FntHUD2"
constexpr int kRowHeight = 14;
constexpr int kStatRowHeight = 12;
constexpr int kStripHeight = 12;
// Radians in one degree: a pitch of 25 degrees becomes about 0.436.
constexpr float kDegrees = 0.017453292f;
constexpr int kIconSize = 64;
// Also used to index the sheet's slot arrays, so it must not exceed kDesignSlots.
constexpr int kSlotButtons = 5;

// The controls of the two page sets: the chassis page's engine rows and armour rows, and the
// weapon page's rows.
constexpr int kEngineRows[] = {IDC_DSGN_ENGINE_LABEL, IDC_DSGN_ENGINES, IDC_DSGN_FUEL_LABEL, IDC_DSGN_FUEL,
                               IDC_DSGN_FUEL_VALUE};
constexpr int kArmourRows[] = {IDC_DSGN_ARMOUR_LABEL, IDC_DSGN_ARMOUR, IDC_DSGN_THICKNESS_LABEL, IDC_DSGN_THICKNESS,
                               IDC_DSGN_THICKNESS_VALUE};
constexpr int kWeaponRows[] = {IDC_DSGN_SHELL_LABEL, IDC_DSGN_SHELLS, IDC_DSGN_SLOT_ROUNDS, IDC_DSGN_ROUNDS_LABEL,
                               IDC_DSGN_ROUNDS, IDC_DSGN_ROUNDS_VALUE, IDC_DSGN_RELOAD, IDC_DSGN_RANGE};

// One button of the tab row: its control id, its picture and the number of the game text shown as
// its tool tip.
struct TabButton {
    int nId;
    const char* pszBitmap;
    int nTip;
};
// The tab number is the id less IDC_DSGN_TAB_LAND, so the ids must run on without gaps: 0 to 3 are
// the design tabs, 4 saves and 5 loads.
constexpr TabButton kTabButtons[] = {
    {IDC_DSGN_TAB_LAND, "dsgnland.bmp", 49}, {IDC_DSGN_TAB_AIR, "dsgnair.bmp", 50},
    {IDC_DSGN_TAB_SEA, "dsgnsea.bmp", 51},   {IDC_DSGN_TAB_BASE, "dsgnbase.bmp", 52},
    {IDC_DSGN_TAB_SAVE, "tabsave.bmp", 53},  {IDC_DSGN_TAB_LOAD, "tabload.bmp", 879},
};

// The design tabs in tab order.
constexpr int32_t kTabCategories[4] = {kDesignLand, kDesignAir, kDesignSea, kDesignBase};

// The per-player component tables are indexed with the sheet's player, so this test guards those
// accesses.
bool IsPlayerIndex(int n) { return n >= 0 && n < kMaxPlayers; }

// Falls back to player 0 when the global holds no valid index, so the result can be used as an
// array index at once.
int LocalPlayer() { return IsPlayerIndex(int(g_nLocalPlayer)) ? int(g_nLocalPlayer) : 0; }

// A callback that gives the designer's track bars a thumb of 8 by 10 pixels; AddTrackBar installs
// it.
void TrackThumbPart(DDPartInfo* p)
{
    std::snprintf(p->szBitmap, sizeof(p->szBitmap), "%s", "trckbtn.bmp");
    p->nWidth = 8;
    p->nHeight = 10;
}

// The picture of a slot button by the slot's kind (none for the kinds without weapons).
const char* SlotPicture(int32_t nSlotKind)
{
    switch (nSlotKind) {
    case 0: case 6: return "selectturret.bmp";
    case 1: case 7: return "selectgun.bmp";
    case 4: return "selectbomb.bmp";
    case 8: return "selectrocket.bmp";
    default: return nullptr;
    }
}

// An id of -1 leaves the label without one of its own, for captions that are never looked up
// again.
CDDStatic* AddLabel(CDDWindow* pParent, int l, int t, int r, int b, const char* pszText, int nId, uint32_t dwStyle = 0)
{
    auto* p = new CDDStatic(l, t, r, b, pszText ? pszText : "", kTextStyle | dwStyle);
    p->SetFonts(g_pDDFonts[kLabelFont], nullptr);
    if (nId != -1) p->SetId(nId);
    pParent->AddChild(p);
    return p;
}

CDDComboBox* AddList(CDDWindow* pParent, int l, int t, int r, int b, int nListHeight, int nId)
{
    auto* p = new CDDComboBox(l, t, r, b, nListHeight, nId, kTextStyle);
    p->SetFonts(g_pDDFonts[kLabelFont], g_pDDFonts[kHighlightFont]);
    // The drop-down list is a window of its own and does not take over the fonts of the box.
    if (p->GetList()) p->GetList()->SetFonts(g_pDDFonts[kLabelFont], g_pDDFonts[kHighlightFont]);
    pParent->AddChild(p);
    return p;
}

CDDTrackBar* AddTrackBar(CDDWindow* pParent, int l, int t, int r, int b, int nId)
{
    // The thumb is chosen through a global hook, so it is set just around the constructor and put
    // back at once; otherwise track bars made elsewhere would get this picture too.
    g_pfnTrackThumbPart = TrackThumbPart;
    auto* p = new CDDTrackBar(l, t, r, b, nId, kTextStyle);
    g_pfnTrackThumbPart = GetDefaultTrackThumbPart;
    p->SetLineStep(1);
    p->SetPageStep(1);
    pParent->AddChild(p);
    return p;
}

// The attribute lets the compiler check the arguments against the format text, which is the third
// parameter.
void FormatItemText(CDDDialog* pDialog, int nId, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));
void FormatItemText(CDDDialog* pDialog, int nId, const char* pszFormat, ...)
{
    CDDWindow* p = pDialog->GetDlgItem(nId);
    if (!p) return;
    char sz[160];
    va_list args;
    va_start(args, pszFormat);
    // Text beyond 159 characters is cut off, never written past the buffer.
    std::vsnprintf(sz, sizeof sz, pszFormat, args);
    va_end(args);
    p->SetText(sz);
}

// Sends the design sheet as command 16.
void SendAddDesign(const DesignSheet& sheet)
{
    // The bytes are later viewed as a CGameMessage, so the buffer needs that type's alignment,
    // which an array of bytes does not promise. That is why the built message is copied here
    // first.
    alignas(CGameMessage) uint8_t abMessage[kAddDesignMessageBytes];
    const std::array<uint8_t, kAddDesignMessageBytes> ab = BuildAddDesignMessage(sheet);
    std::memcpy(abMessage, ab.data(), sizeof abMessage);
    EngineTrace("%d - The unit designer sends design \"%.63s\" (command 16)", g_nAISlice, sheet.szName);
    SendGameMessage(reinterpret_cast<const CGameMessage*>(abMessage));
}

} // namespace

// Counts entries that have both a real weapon (index 0 to 46) and a mount name. The sheet's own
// count is clamped to 0..5 first, so a bad value cannot lead past the array.
int CountMountedWeapons(const DesignSheet& sheet)
{
    int n = 0;
    const int nEntries = std::clamp(int(sheet.nWeaponCount), 0, kDesignSlots);
    for (int i = 0; i < nEntries; ++i)
        if (sheet.aWeapons[i].nWeapon >= 0 && sheet.aWeapons[i].nWeapon < kEmptyWeapon && sheet.aWeapons[i].szMount[0]) ++n;
    return n;
}

RECT GetModelScreenRect(C3DObject* pObject)
{
    RECT r = {0, 0, 0, 0};
    if (!pObject) return r;
    // A model keeps the screen rectangle of its last drawing whichever view drew it: the
    // preview's model is drawn by view 1 alone.
    GetObjectScreenBounds(&r, pObject);
    // The rectangle is cut to the preview's view. When the two do not meet, the far edge is pulled
    // back to the near one: a left edge of 700 with the view ending at 600 gives right = 700, a
    // width of 0, which AddDesignButton takes as nothing to capture.
    const RECT& v = viewport[kPreviewView].m_rcScreen;
    r.left = std::max(r.left, v.left);
    r.top = std::max(r.top, v.top);
    r.right = std::min(r.right, v.right);
    r.bottom = std::min(r.bottom, v.bottom);
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Redraws the command panel and the unit panels and, unless told to skip it, runs a whole
// interface frame. AddDesignButton skips it, having rendered its own frames.
void RefreshProductionPanels(bool bSkipFrame)
{
    if (g_pCommandPanel) g_pCommandPanel->Draw(true);
    RefreshUnitPanels();
    if (!bSkipFrame && g_pMasterInterface) {
        RunFrame(g_pMasterInterface);
        g_pMasterInterface->Draw(true);
    }
}

// ---- CUnitDesigner -----------------------------------------------------------------------------

CUnitDesigner::CUnitDesigner()
{
    CreateRightPanel(IDC_DSGN_PANEL, -1);
    // Made hidden, so that building it draws nothing: the DSGN tab shows it.
    m_dwPanelFlags |= IWF_SETSVISIBLE;
    m_dwPanelFlags &= ~IWF_SHOWN;
    m_dwStyle &= ~WS_VISIBLE;
    // The preview and the controls must exist before SelectTab, which hands the preview to a new
    // chassis page and fills the controls.
    CreateModelPreview(true);
    BuildControls();
    SelectTab(0);
    // The panel starts hidden, so the preview is switched off again; Show switches it on.
    if (m_pModelPreview) m_pModelPreview->Deactivate();
}

CUnitDesigner::~CUnitDesigner() = default;

void CUnitDesigner::BuildControls()
{
    // Positions below are measured from the inside of the panel's frame.
    const POINT off = GetFrameOffset();
    const int ox = off.x, oy = off.y;
    // The tabs: the four design tabs, save and load.
    for (int i = 0; i < 6; ++i) {
        const TabButton& t = kTabButtons[i];
        // The tabs are 27 pixels wide and start 2 to the left of the frame offset, so tab 2 runs
        // from ox + 52 to ox + 79.
        auto* p = new CDDCheckButton(ox - 2 + 27 * i, oy, ox - 2 + 27 * (i + 1), oy + 28, t.pszBitmap, t.nId, kButtonStyle);
        p->SetColorKey(0);
        p->SetToolTipText(GetGameText(t.nTip));
        p->EnableToolTip();
        AddChild(p);
    }
    if (g_GameRules.IsSkirmish())
        if (CDDWindow* p = GetDlgItem(IDC_DSGN_TAB_BASE)) p->m_dwStyle |= WS_DISABLED;
    // The chassis button and the five slot buttons.
    for (int i = 0; i <= kSlotButtons; ++i) {
        // Button 0 is the chassis and 1 to 5 are the slots, so IDC_DSGN_SLOT0 must follow
        // IDC_DSGN_CHASSIS directly. The slots start with the chassis picture, which SyncControls
        // replaces once their kinds are known.
        auto* p = new CDDCheckButton(ox + 8 + 24 * i, oy + 40, ox + 8 + 24 * (i + 1), oy + 64, "selectchas.bmp",
                                     IDC_DSGN_CHASSIS + i, kButtonStyle);
        p->SetColorKey(0);
        p->EnableToolTip();
        AddChild(p);
    }
    // The value rows.
    const bool bPrimary = g_bLangDefault != 0;
    const int x = ox + 1, y = oy + 70;
    // The right edges of the label, control and value columns, measured from x; they depend on the
    // language setting.
    const int L = bPrimary ? 35 : 49, C = bPrimary ? 135 : 139, V = bPrimary ? 155 : 159;
    auto row = [&](int n) { return y + kRowHeight * n; };
    AddLabel(this, x, row(0), x + L, row(1), GetGameText(56), IDC_DSGN_ENGINE_LABEL);
    AddList(this, x + L, row(0), x + C, row(1), 124, IDC_DSGN_ENGINES);
    AddLabel(this, x, row(1), x + L, row(2), GetGameText(42), IDC_DSGN_FUEL_LABEL);
    AddTrackBar(this, x + L, row(1), x + C, row(2), IDC_DSGN_FUEL);
    AddLabel(this, x + C, row(1), x + V, row(2), "0", IDC_DSGN_FUEL_VALUE);
    AddLabel(this, x, row(2), x + L, row(3), GetGameText(57), IDC_DSGN_ARMOUR_LABEL);
    AddList(this, x + L, row(2), x + C, row(3), 64, IDC_DSGN_ARMOUR);
    AddLabel(this, x, row(3), x + L, row(4), "mm", IDC_DSGN_THICKNESS_LABEL);
    AddTrackBar(this, x + L, row(3), x + C, row(4), IDC_DSGN_THICKNESS);
    AddLabel(this, x + C, row(3), x + V, row(4), "0", IDC_DSGN_THICKNESS_VALUE);
    // The shell and rounds controls lie on the same two rows as the engine and fuel controls. The
    // two sets are never meant to be visible together; SetPageControls chooses between them.
    AddLabel(this, x, row(0), x + L, row(1), GetGameText(58), IDC_DSGN_SHELL_LABEL);
    AddList(this, x + L, row(0), x + C, row(1), 76, IDC_DSGN_SHELLS);
    AddLabel(this, x + C, row(0), x + V, row(1), "", IDC_DSGN_SLOT_ROUNDS);
    AddLabel(this, x, row(1), x + L, row(2), GetGameText(59), IDC_DSGN_ROUNDS_LABEL);
    AddTrackBar(this, x + L, row(1), x + C, row(2), IDC_DSGN_ROUNDS);
    AddLabel(this, x + C, row(1), x + V, row(2), "", IDC_DSGN_ROUNDS_VALUE);
    // The weapon's range and reload time.
    AddLabel(this, x, oy + 104, x + 150, oy + 116, "", IDC_DSGN_RANGE);
    AddLabel(this, x, oy + 117, x + 150, oy + 129, GetGameText(741), IDC_DSGN_RELOAD);
    // The speed row: its caption, the gauge and the gauge's text.
    const int ys = oy + 180;
    AddLabel(this, x, ys + 15, x + L, ys + 26, GetGameText(60), -1);
    AddLabel(this, x + C - 20, ys, x + V, ys + 14, "", IDC_DSGN_GAUGE_TEXT);
    const RECT gauge = {x + L, ys, x + C - 20, ys + 26};
    m_pGauge = new CSpeedGauge(&gauge, IDC_DSGN_GAUGE, IDC_DSGN_GAUGE_TEXT);
    m_pGauge->SetColors(0, 0);
    AddChild(m_pGauge);
    AddSeparator(127);
    AddSeparator(209);
    // The statistics.
    const int x2 = ox + 4, y2 = oy + 130;
    const int nCaption = bPrimary ? 42 : 53, nValue = bPrimary ? 142 : 153;
    // Of the captions, the cost alone has an id, because UpdateValues changes its text for bases.
    const struct {
        int nCaptionId, nText, nValueId;
    } stats[] = {{-1, 61, IDC_DSGN_WEIGHT}, {IDC_DSGN_COST_CAPTION, 62, IDC_DSGN_COST}, {-1, 59, IDC_DSGN_AMMO},
                 {-1, 63, IDC_DSGN_HITPOINTS}};
    for (int i = 0; i < 4; ++i) {
        const int t = y2 + kStatRowHeight * i;
        AddLabel(this, x2, t, x2 + nCaption, t + kStatRowHeight, GetGameText(stats[i].nText), stats[i].nCaptionId);
        AddLabel(this, x2 + nCaption, t, x2 + nValue, t + kStatRowHeight, "", stats[i].nValueId);
    }
    // The page title between the tabs and the part buttons, and the part name over the top
    // of the preview (the page's scroll bar runs under it).
    const int w = m_rcClient.right - m_rcClient.left;
    AddLabel(this, 0, oy + 28, w, oy + 28 + kStripHeight, "", IDC_DSGN_TITLE, SS_CENTER);
    AddLabel(this, ox, oy + 215, ox + 160, oy + 215 + kStripHeight, "", IDC_DSGN_PART_NAME, SS_CENTER);
}

void CUnitDesigner::Show()
{
    InterfaceToolWindow::Show();
    // The shared preview view draws the design.
    if (m_pModelPreview) m_pModelPreview->Activate();
    Draw(true);
}

void CUnitDesigner::Hide()
{
    // The preview view is shared, so it is given up before the panel disappears.
    if (m_pModelPreview) m_pModelPreview->Deactivate();
    InterfaceToolWindow::Hide();
    OpenInitialUnitsAfterDesign();
}

// Checks one button of a run of ids and clears the rest. An id outside the run clears them all.
void CUnitDesigner::CheckGroup(int nFirst, int nLast, int nChecked)
{
    for (int nId = nFirst; nId <= nLast; ++nId) CheckDlgButton(nId, nId == nChecked ? 1 : 0);
}

// Changes just the style bit; the change is seen at the next Draw. EnableItem works the same way.
void CUnitDesigner::ShowItem(int nId, bool bShow)
{
    CDDWindow* p = GetDlgItem(nId);
    if (!p) return;
    if (bShow)
        p->m_dwStyle |= WS_VISIBLE;
    else
        p->m_dwStyle &= ~WS_VISIBLE;
}

void CUnitDesigner::EnableItem(int nId, bool bEnable)
{
    CDDWindow* p = GetDlgItem(nId);
    if (!p) return;
    if (bEnable)
        p->m_dwStyle &= ~WS_DISABLED;
    else
        p->m_dwStyle |= WS_DISABLED;
}

void CUnitDesigner::SetPartName(const char* pszName) { SetDlgItemText(IDC_DSGN_PART_NAME, pszName ? pszName : ""); }

// The inverse of kTabCategories. Category 7 (sea) is tab 2 and category 6 (base) is tab 3, so the
// number cannot be worked out by subtraction; an unknown category counts as land.
int CUnitDesigner::GetTabIndex() const
{
    switch (m_Sheet.nCategory) {
    case kDesignAir: return 1;
    case kDesignSea: return 2;
    case kDesignBase: return 3;
    default: return 0;
    }
}

// The open slot is not stored but read from the checked button, so a page must have its button
// checked before code that asks for the slot runs. It is -1 on the chassis page. The cast is
// needed because the button query is not a const method.
int CUnitDesigner::GetCurrentWeaponSlot() const
{
    for (int i = 0; i < kSlotButtons; ++i)
        if (const_cast<CUnitDesigner*>(this)->IsDlgButtonChecked(IDC_DSGN_SLOT0 + i)) return i;
    return -1;
}

int CUnitDesigner::SlotCount() const
{
    const ChassisRecord* p = GetChassisRecord();
    return p ? GetChassisSlotCount(*p) : 0;
}

const ChassisRecord* CUnitDesigner::GetChassisRecord() const { return GetSheetChassis(m_Sheet); }

// Null stands for "no engine" and is the normal answer for a base, so callers must expect it.
const EngineRecord* CUnitDesigner::GetEngineRecord(int nEngine) const
{
    if (m_nKindCode == kDesignKindBase || !IsPlayerIndex(m_Sheet.nPlayer) || nEngine < 0 || nEngine >= kEngineRecords)
        return nullptr;
    return &g_aEngines[m_Sheet.nPlayer][nEngine];
}

const ArmourRecord* CUnitDesigner::GetArmourTypeRecord(int nArmour) const
{
    if (!IsPlayerIndex(m_Sheet.nPlayer) || nArmour < 0 || nArmour >= kArmourRecords) return nullptr;
    return &g_aArmour[m_Sheet.nPlayer][nArmour];
}

const WeaponRecord* CUnitDesigner::GetWeaponRecord(int nSlot) const
{
    if (!IsPlayerIndex(m_Sheet.nPlayer) || nSlot < 0 || nSlot >= kDesignSlots) return nullptr;
    const int32_t n = m_Sheet.aWeapons[nSlot].nWeapon;
    // The reserved index 47 of an empty slot also passes this test, so a non-null result does not
    // prove that a weapon is fitted.
    return n >= 0 && n <= kLastWeapon ? &g_aWeapons[m_Sheet.nPlayer][n] : nullptr;
}

const ShellSpec* CUnitDesigner::GetShellRecord(int nSlot) const
{
    // The key is tested as well as the index, because a new sheet has shell 0 in each slot, which
    // would otherwise look like a chosen shell.
    if (!IsPlayerIndex(m_Sheet.nPlayer) || nSlot < 0 || nSlot >= kDesignSlots || m_Groups.anShellKeys[nSlot] >= kNoShellKey)
        return nullptr;
    const int32_t n = m_Sheet.aShells[nSlot].nShell;
    return n >= 0 && n < kShellRecords ? &g_aShells[m_Sheet.nPlayer][n] : nullptr;
}

// Takes the member by reference, so that it becomes null and WndProc ignores any later message
// from the closed dialog. The chosen name must be read before this call.
void CUnitDesigner::CloseFileDialog(CUnitDesignFileDialog*& pDialog)
{
    if (!pDialog) return;
    pDialog->Close();
    pDialog = nullptr;
}

// Tabs 4 and 5 open a file dialog and leave the design as it is; tabs 0 to 3 throw the current
// design away and start an empty one. Other numbers are ignored.
void CUnitDesigner::SelectTab(int nTab)
{
    if (nTab < 0 || nTab > 5) return;
    CheckGroup(IDC_DSGN_TAB_LAND, IDC_DSGN_TAB_LOAD, IDC_DSGN_TAB_LAND + nTab);
    if (nTab == 4) {
        // A second click on the tab replaces the open dialog, so there is never more than one of
        // its kind.
        CloseFileDialog(m_pSaveDialog);
        m_pSaveDialog = new CUnitDesignFileDialog(this, true, IDC_DSGN_SAVE_DIALOG, true, CountMountedWeapons(m_Sheet) > 0,
                                                  GetGameText(64), "unt", "units", "");
        Draw(true);
        return;
    }
    if (nTab == 5) {
        CloseFileDialog(m_pLoadDialog);
        m_pLoadDialog = new CUnitDesignFileDialog(this, true, IDC_DSGN_LOAD_DIALOG, false, true, GetGameText(879), "unt",
                                                  "units", "");
        Draw(true);
        return;
    }
    // A new design of the tab's category.
    const DesignTabRule& tab = GetDesignTabRule(kTabCategories[nTab]);
    m_Sheet = DesignSheet();
    m_Sheet.nKind = kDesignedUnitKind;
    // Zero is a valid index in the component tables, so "nothing chosen" has to be set explicitly
    // for the chassis, the engine and, below, the weapons.
    m_Sheet.nChassis = kNoChassis;
    m_Sheet.nEngine = kNoEngine;
    m_Sheet.nWeaponCount = 0;
    // Must be set before the page opens: the player decides which component tables are read.
    m_Sheet.nPlayer = LocalPlayer();
    m_Sheet.nCategory = tab.nCategory;
    for (DesignShellEntry& s : m_Sheet.aShells) s.nShell = 0;
    for (DesignWeaponEntry& w : m_Sheet.aWeapons) w.nWeapon = kEmptyWeapon;
    m_Groups = DesignGroups();
    // Set before the page opens, since SyncControls uses the kind code to decide whether engines
    // are offered.
    m_nKindCode = tab.nKindCode;
    m_nThickness = 0;
    OpenChassisPage(false);
}

void CUnitDesigner::OpenChassisPage(bool bClearMounts)
{
    // The button is checked first, because SyncControls below finds out through it that no slot is
    // open.
    CheckGroup(IDC_DSGN_CHASSIS, IDC_DSGN_SLOT0 + kSlotButtons - 1, IDC_DSGN_CHASSIS);
    SetDlgItemText(IDC_DSGN_TITLE, GetGameText(65));
    if (bClearMounts)
        for (DesignWeaponEntry& w : m_Sheet.aWeapons) std::memset(w.szMount, 0, sizeof w.szMount);
    if (m_pPage) m_pPage->Close();
    // The pointer stays null while the new page is being built, so nothing called from its
    // constructor can reach the closed one.
    m_pPage = nullptr;
    m_pPage = new CChassisPage(this, &m_Sheet, m_pModelPreview);
    SyncControls();
    Draw(true);
}

void CUnitDesigner::OpenWeaponPage(int nSlot)
{
    if (nSlot < 0 || nSlot >= kSlotButtons) return;
    CheckGroup(IDC_DSGN_CHASSIS, IDC_DSGN_SLOT0 + kSlotButtons - 1, IDC_DSGN_SLOT0 + nSlot);
    SetDlgItemText(IDC_DSGN_TITLE, GetGameText(66));
    if (m_pPage) m_pPage->Close();
    m_pPage = nullptr;
    m_pPage = new CWeaponPage(nSlot, this, &m_Sheet, m_pModelPreview);
    // Fills the shell list for this slot and ends in SyncControls, so no separate call is needed
    // here.
    OnShellSelected(m_Sheet.aShells[nSlot].nShell);
    Draw(true);
}

void CUnitDesigner::UpdateHitPoints()
{
    const ArmourRecord* pArmour = GetArmourTypeRecord(m_Sheet.nArmour);
    // Uses m_nThickness, not the sheet's field, so the two must be kept equal. An unknown armour
    // type counts as 0 percent.
    m_Sheet.nHitPoints = CalcDesignHitPoints(pArmour ? pArmour->nPercent : 0, m_nThickness, m_Sheet.nChassis);
}

void CUnitDesigner::OnEngineSelected(int nEngine)
{
    if (auto* pList = dynamic_cast<CDDComboBox*>(GetDlgItem(IDC_DSGN_ENGINES))) {
        // The list starts at the first engine the chassis can take: with 8 as the first, engine 10
        // is item 2. FillEngines must therefore have run before. An engine outside the list clears
        // the selection but is still stored in the sheet.
        const int nItem = nEngine - m_nFirstEngine;
        pList->SetCurSel(nItem >= 0 && nItem < pList->GetCount() ? nItem : -1);
    }
    m_Sheet.nEngine = nEngine;
    UpdateValues();
}

void CUnitDesigner::OnFuelChanged(int nFuel)
{
    if (auto* pBar = dynamic_cast<CDDRangeControl*>(GetDlgItem(IDC_DSGN_FUEL))) pBar->SetPos(nFuel);
    FormatItemText(this, IDC_DSGN_FUEL_VALUE, "%d", nFuel);
    // The sheet keeps the low 16 bits, the part that readers of the record use.
    m_Sheet.nFuel = int32_t(uint32_t(nFuel) & 0xFFFFu);
    UpdateValues();
}

void CUnitDesigner::OnArmourTypeSelected(int nArmour)
{
    if (auto* pList = dynamic_cast<CDDComboBox*>(GetDlgItem(IDC_DSGN_ARMOUR)))
        pList->SetCurSel(nArmour >= 0 && nArmour < pList->GetCount() ? nArmour : -1);
    m_Sheet.nArmour = nArmour;
    // Hit points are worked out before UpdateValues, which displays them.
    UpdateHitPoints();
    UpdateValues();
}

void CUnitDesigner::OnThicknessChanged(int nThickness)
{
    if (auto* pBar = dynamic_cast<CDDRangeControl*>(GetDlgItem(IDC_DSGN_THICKNESS))) pBar->SetPos(nThickness);
    FormatItemText(this, IDC_DSGN_THICKNESS_VALUE, "%d", nThickness);
    m_nThickness = nThickness;
    m_Sheet.nThickness = nThickness;
    UpdateHitPoints();
    UpdateValues();
}

// The number is the total of a whole group of slots, guns or the others, as m_bGroupOther tells.
// SetDesignGroupTotal updates the sheet and the groups, after which the open slot's own share is
// read back for display.
void CUnitDesigner::OnRoundsChanged(int nRounds)
{
    SetDesignGroupTotal(&m_Sheet, &m_Groups, !m_bGroupOther, nRounds);
    if (auto* pBar = dynamic_cast<CDDRangeControl*>(GetDlgItem(IDC_DSGN_ROUNDS))) pBar->SetPos(nRounds);
    FormatItemText(this, IDC_DSGN_ROUNDS_VALUE, "%d", nRounds);
    const int nSlot = GetCurrentWeaponSlot();
    if (nSlot >= 0) FormatItemText(this, IDC_DSGN_SLOT_ROUNDS, "%d", int(m_Sheet.aShells[nSlot].nRounds));
    UpdateValues();
}

void CUnitDesigner::OnShellSelected(int nShell)
{
    const int nSlot = GetCurrentWeaponSlot();
    if (nSlot < 0) return;
    // Refills the list and sets m_nFirstShell for this slot before the item is worked out: with a
    // run starting at shell 12, shell 14 is item 2.
    FillShells(m_Groups.anShellKeys[nSlot]);
    auto* pList = dynamic_cast<CDDComboBox*>(GetDlgItem(IDC_DSGN_SHELLS));
    const int nItem = m_nFirstShell >= 0 ? nShell - m_nFirstShell : -1;
    // Only a shell of the slot's run is taken; the list offers nothing else.
    if (pList && nItem >= 0 && nItem < pList->GetCount()) {
        pList->SetCurSel(nItem);
        m_Sheet.aShells[nSlot].nShell = nShell;
    }
    FormatItemText(this, IDC_DSGN_SLOT_ROUNDS, "%d", int(m_Sheet.aShells[nSlot].nRounds));
    UpdateValues();
    // SyncControls sets the shell list itself and does not call this method; if it did, the two
    // would call each other without end.
    SyncControls();
}

// The common end of the change handlers: it recalculates the sheet, writes the figures and
// redraws. Handlers must store their value in the sheet before calling it.
void CUnitDesigner::UpdateValues()
{
    RecalcDesignSheet(&m_Sheet);
    const bool bBase = IsDlgButtonChecked(IDC_DSGN_TAB_BASE) != 0 || m_nKindCode == kDesignKindBase;
    FormatItemText(this, IDC_DSGN_WEIGHT, ": %d kg", int(m_Sheet.nWeight));
    // For a base the figure includes ammunition and fuel: a cost of 900 with 50 and 20 shows 970.
    FormatItemText(this, IDC_DSGN_COST, ": %d kg",
            bBase ? int(m_Sheet.nCost + m_Sheet.nAmmoValue + m_Sheet.nFuel) : int(m_Sheet.nCost));
    SetDlgItemText(IDC_DSGN_COST_CAPTION, GetGameText(bBase ? 180 : 62));
    FormatItemText(this, IDC_DSGN_AMMO, ": %d %s", int(m_Sheet.nAmmoValue), GetGameText(67));
    FormatItemText(this, IDC_DSGN_HITPOINTS, ": %d %s", int(m_Sheet.nHitPoints), GetGameText(68));
    if (m_pGauge) {
        const ChassisRecord* pChassis = GetChassisRecord();
        m_pGauge->SetValues(pChassis ? float(pChassis->nTopSpeed) : 0.0f, float(m_Sheet.nSpeed), 5.0f, 5.0f);
        ShowItem(IDC_DSGN_GAUGE, m_nKindCode != kDesignKindBase);
        ShowItem(IDC_DSGN_GAUGE_TEXT, m_nKindCode != kDesignKindBase);
    }
    Draw(true);
}

void CUnitDesigner::FillEngines(int32_t nKindCode)
{
    auto* pList = dynamic_cast<CDDComboBox*>(GetDlgItem(IDC_DSGN_ENGINES));
    if (!pList) return;
    pList->ResetContent();
    // Shown on the chassis page only: on a weapon page the shell list takes its row.
    ShowItem(IDC_DSGN_ENGINES, GetCurrentWeaponSlot() < 0);
    int nFirst = 0, nLast = -1;
    const int32_t nCategory = m_Sheet.nCategory;
    // Without a range of engines the list is left empty and hidden, and the first index goes back
    // to 0.
    if (nKindCode == kDesignKindBase || !GetDesignEngineRange(nCategory, m_Sheet.nChassis, &nFirst, &nLast)) {
        ShowItem(IDC_DSGN_ENGINES, false);
        m_nFirstEngine = 0;
        return;
    }
    m_nFirstEngine = nFirst;
    for (int i = nFirst; i <= nLast && i < kEngineRecords; ++i) {
        const char* pszName = IsPlayerIndex(m_Sheet.nPlayer) ? g_aEngines[m_Sheet.nPlayer][i].pszName : nullptr;
        // An engine without a name still gets an empty entry. Skipping it would shift the later
        // items and break the step from item number to engine index.
        pList->AddString("%s", pszName ? pszName : "");
    }
}

void CUnitDesigner::FillArmourTypes()
{
    auto* pList = dynamic_cast<CDDComboBox*>(GetDlgItem(IDC_DSGN_ARMOUR));
    if (!pList) return;
    pList->ResetContent();
    // The position in this list is the armour index, so the five texts must stay in the order of
    // the armour records.
    for (int nText : {62, 69, 70, 71, 72}) pList->AddString("%s", GetGameText(nText));
}

void CUnitDesigner::FillShells(int32_t nKey)
{
    auto* pList = dynamic_cast<CDDComboBox*>(GetDlgItem(IDC_DSGN_SHELLS));
    if (!pList) return;
    pList->ResetContent();
    int nFirst = -1, nCount = 0;
    if (!IsPlayerIndex(m_Sheet.nPlayer) || !GetShellRun(m_Sheet.nPlayer, nKey, &nFirst, &nCount)) {
        // -1 marks that there is no shell to choose; callers test for it before they add or
        // subtract the first index.
        m_nFirstShell = -1;
        return;
    }
    m_nFirstShell = nFirst;
    for (int i = nFirst; i < nFirst + nCount; ++i) {
        const char* pszName = g_aShells[m_Sheet.nPlayer][i].pszName;
        pList->AddString("%s", pszName ? pszName : "");
    }
}

// Brings the controls into line with the sheet. The order matters: a list is filled before its
// item is selected, and a range is set before its position. The calls go through the same handlers
// as the player's input, so the sheet's figures are recalculated on the way.
void CUnitDesigner::SyncControls()
{
    FillEngines(m_nKindCode);
    OnEngineSelected(m_Sheet.nEngine);
    OnFuelChanged(m_Sheet.nFuel);
    FillArmourTypes();
    OnArmourTypeSelected(m_Sheet.nArmour);
    const ChassisRecord* pChassis = GetChassisRecord();
    if (auto* pBar = dynamic_cast<CDDRangeControl*>(GetDlgItem(IDC_DSGN_THICKNESS)))
        pBar->SetRange(1, pChassis ? std::max<int>(1, pChassis->nA) : 1);
    OnThicknessChanged(m_Sheet.nThickness);
    if (CDDWindow* p = GetDlgItem(IDC_DSGN_CHASSIS)) p->SetToolTipText(pChassis && pChassis->pszName ? pChassis->pszName : "");
    // The weapon controls are hidden first and shown again at the end, when a slot that this
    // chassis really has is open.
    for (int nId : {IDC_DSGN_SHELLS, IDC_DSGN_SLOT_ROUNDS, IDC_DSGN_ROUNDS, IDC_DSGN_ROUNDS_VALUE, IDC_DSGN_RELOAD, IDC_DSGN_RANGE})
        ShowItem(nId, false);
    const int nSlots = SlotCount();
    for (int i = 0; i < kSlotButtons; ++i) {
        auto* pButton = dynamic_cast<CDDCheckButton*>(GetDlgItem(IDC_DSGN_SLOT0 + i));
        if (!pButton) continue;
        // A chassis with 3 slots shows buttons 0 to 2; the rest are hidden and keep their old
        // picture and tool tip.
        if (i >= nSlots) {
            pButton->m_dwStyle &= ~WS_VISIBLE;
            continue;
        }
        pButton->m_dwStyle |= WS_VISIBLE;
        const char* pszPicture = SlotPicture(m_Groups.anSlotKinds[i]);
        // The picture last set is remembered, so the bitmap is loaded again only when the slot's
        // kind calls for another. A kind without a picture keeps the present one.
        if (pszPicture && m_apszSlotPictures[i] != pszPicture) {
            pButton->SetBitmap(pszPicture, 0, 0);
            m_apszSlotPictures[i] = pszPicture;
        }
        const WeaponRecord* pWeapon = GetWeaponRecord(i);
        pButton->SetToolTipText(pWeapon && pWeapon->pszName && *pWeapon->pszName ? pWeapon->pszName : GetGameText(880));
    }
    const int nSlot = GetCurrentWeaponSlot();
    if (nSlot >= 0 && nSlot < nSlots) {
        const ShellSpec* pShell = GetShellRecord(nSlot);
        if (!pShell || GetShellRoundWeight(*pShell) == 0) TracePrint(1, "Bad shell cost/index");
        const int32_t nMaximum = GetDesignRoundsMaximum(m_Sheet, m_Groups, nSlot);
        // With at least one round possible the bar starts at 1, otherwise it is fixed at 0.
        if (auto* pBar = dynamic_cast<CDDRangeControl*>(GetDlgItem(IDC_DSGN_ROUNDS))) pBar->SetRange(nMaximum > 0 ? 1 : 0, nMaximum);
        OnRoundsChanged(m_bGroupOther ? m_Groups.nOtherTotal : m_Groups.nGunTotal);
        FillShells(m_Groups.anShellKeys[nSlot]);
        if (auto* pList = dynamic_cast<CDDComboBox*>(GetDlgItem(IDC_DSGN_SHELLS))) {
            const int nItem = m_nFirstShell >= 0 ? int(m_Sheet.aShells[nSlot].nShell) - m_nFirstShell : -1;
            pList->SetCurSel(nItem >= 0 && nItem < pList->GetCount() ? nItem : -1);
        }
        const WeaponRecord* pWeapon = GetWeaponRecord(nSlot);
        // The reload time is stored in thousandths of the unit shown: 2500 appears as 2.50.
        // Without a weapon it shows 0.
        FormatItemText(this, IDC_DSGN_RELOAD, "%s: %.2f %s", GetGameText(741), pWeapon ? double(float(pWeapon->nReload) / 1000.0f) : 0.0,
                GetGameText(729));
        // The two range figures of the weapon record (the pair after its reload time).
        FormatItemText(this, IDC_DSGN_RANGE, "%s: (%dm, %dm)", GetGameText(819), pWeapon ? int(pWeapon->nValue5) : 0,
                pWeapon ? int(pWeapon->nValue6) : 0);
        for (int nId : {IDC_DSGN_SHELLS, IDC_DSGN_SLOT_ROUNDS, IDC_DSGN_ROUNDS, IDC_DSGN_ROUNDS_VALUE, IDC_DSGN_RELOAD, IDC_DSGN_RANGE})
            ShowItem(nId, true);
    }
    Draw(true);
}

// Shows and enables one page's rows while hiding and disabling the other's, so a control that
// shares a row cannot take input while unseen. A base keeps the armour rows on its chassis page
// but has no engine rows.
void CUnitDesigner::SetPageControls(bool bChassisPage, bool bBase)
{
    for (int nId : kEngineRows) {
        ShowItem(nId, bChassisPage && !bBase);
        EnableItem(nId, bChassisPage && !bBase);
    }
    for (int nId : kArmourRows) {
        ShowItem(nId, bChassisPage);
        EnableItem(nId, bChassisPage);
    }
    for (int nId : kWeaponRows) {
        ShowItem(nId, !bChassisPage);
        EnableItem(nId, !bChassisPage);
    }
}

DesignSheet CUnitDesigner::SheetToSend() const
{
    // The slots without mount points are left out of what leaves the designer; the designer's
    // own sheet keeps every slot of its chassis, so the pages go on from where they were.
    DesignSheet sheet = m_Sheet;
    // Compacting moves slots in both records, so it works on copies of both; using m_Groups here
    // would put it out of step with m_Sheet.
    DesignGroups groups = m_Groups;
    CompactDesignSheet(&sheet, &groups);
    // Dropping a slot may have dropped weight: the figures every machine checks are those of
    // the parts sent.
    RecalcDesignSheet(&sheet);
    return sheet;
}

// The pictures are made first, since the icon queue is given the design next; the command follows
// last.
void CUnitDesigner::SendDesign(const DesignSheet& sheet)
{
    AddDesignButton(0);
    HandDesignToIconQueue(sheet, -1, true);
    SendAddDesign(sheet);
}

void CUnitDesigner::SaveDesign(bool bFavourite)
{
    if (!m_pSaveDialog) return;
    const char* pszName = m_pSaveDialog->GetChosenName();
    // A name longer than 63 characters is cut to fit, and a missing one becomes empty, which
    // SaveUnitDesignFile refuses.
    std::snprintf(m_Sheet.szName, sizeof m_Sheet.szName, "%s", pszName ? pszName : "");
    // Must come before the copy is made, so that the file and the message carry the same type
    // code.
    ApplySavingTypeCode(&m_Sheet);
    const DesignSheet sheet = SheetToSend();
    UnitDesign design;
    DesignSheetToUnitDesign(&sheet, &design);
    // Needed because the conversion leaves 0, and a file with less than 1 percent would be refused
    // when loaded. It also lets LoadDesign rescale the rounds in a match with another setting.
    design.fAmmoPercent = float(g_GameRules.GetAmmoPercent());
    std::string strError;
    if (!SaveUnitDesignFile(sheet.szName, bFavourite, design, &strError)) {
        // The design joins the match all the same; the player learns why it has no file.
        EngineTrace("The design \"%.63s\" was not saved: %s", sheet.szName, strError.c_str());
        SetPartName(strError.c_str());
    }
    ++g_aPlayers[LocalPlayer()].m_nCustomDesigns;
    SendDesign(sheet);
    OpenChassisPage(false);
}

void CUnitDesigner::LoadDesign()
{
    if (!m_pLoadDialog) return;
    const std::string strName = m_pLoadDialog->GetChosenName() ? m_pLoadDialog->GetChosenName() : "";
    const bool bFavourite = m_pLoadDialog->LastSelectionFromFavourites();
    UnitDesign design;
    std::string strError;
    const DesignFileResult result = LoadUnitDesignByName(strName.c_str(), bFavourite, &design, &strError);
    // A file that cannot be opened ends the load without a message, and the current design stays.
    if (result == DesignFileResult::NotFound) return;
    if (result == DesignFileResult::Refused) {
        EngineTrace("The design \"%.63s\" was not loaded: %s", strName.c_str(), strError.c_str());
        SetPartName(strError.c_str());
        Draw(true);
        return;
    }
    // The design is chosen through the pages, so that they see it: its tab, its chassis and
    // each fitted weapon.
    int nTab = 0;
    for (int i = 0; i < 4; ++i)
        if (kTabCategories[i] == design.nCategory) nTab = i;
    SelectTab(nTab);
    OpenChassisPage(true);
    if (auto* pChassisPage = dynamic_cast<CChassisPage*>(m_pPage)) pChassisPage->SelectChassis(design.nChassis);
    const int nEntries = std::clamp(int(design.nWeaponCount), 0, kDesignSlots);
    for (int i = 0; i < nEntries; ++i) {
        // Empty entries open no page; the others are selected one by one through the page of their
        // slot.
        if (design.aWeapons[i].nWeapon == kEmptyWeapon) continue;
        OpenWeaponPage(i);
        if (auto* pWeaponPage = dynamic_cast<CWeaponPage*>(m_pPage)) pWeaponPage->SelectWeapon(design.aWeapons[i].nWeapon);
    }
    // This clears the mount names the pages have set; the copy that follows brings in the file's
    // own.
    OpenChassisPage(true);
    // The file's own figures, with its rounds at this match's ammunition.
    UnitDesignToDesignSheet(&m_Sheet, &design);
    DropEmptyDesignWeapons(&m_Sheet);
    const int nAmmoPercent = g_GameRules.GetAmmoPercent();
    for (DesignShellEntry& s : m_Sheet.aShells)
        s.nRounds = uint16_t(std::clamp(RescaleDesignRounds(s.nRounds, design.fAmmoPercent, nAmmoPercent), 0, 0xFFFF));
    // The totals are built again from the rescaled slots: two guns with 30 and 20 rounds give a
    // gun total of 50. Slots whose key has no shell are left out. SyncControls takes its totals
    // from here, so this must come first.
    m_Groups.nGunTotal = m_Groups.nOtherTotal = 0;
    for (int i = 0; i < std::min(m_Groups.nSlots, kDesignSlots); ++i) {
        if (m_Groups.anShellKeys[i] >= kNoShellKey) continue;
        if (GetDesignSlotRule(m_Groups.anSlotKinds[i]).bGun)
            m_Groups.nGunTotal += m_Sheet.aShells[i].nRounds;
        else
            m_Groups.nOtherTotal += m_Sheet.aShells[i].nRounds;
    }
    // Set by hand because the copy above bypassed OnThicknessChanged, and SyncControls calculates
    // hit points from it before it reaches the thickness.
    m_nThickness = m_Sheet.nThickness;
    if (m_pPage) m_pPage->BuildModel();
    SyncControls();
    UpdateValues();
    // A name already known in this match is not sent again, so loading the same design twice adds
    // it once and counts it once.
    if (!IsDesignNameKnown(m_Sheet.szName)) {
        SendDesign(SheetToSend());
        AddKnownDesignName(m_Sheet.szName);
        ++g_aPlayers[LocalPlayer()].m_nCustomDesigns;
    }
    Draw(true);
}

int CUnitDesigner::AddDesignButton(int nIndexOffset)
{
    (void)nIndexOffset;   // the kind's index is the one command 16 really adds (the picture queue)
    // The template is loaded just to learn whether it is there; without it no pictures are taken.
    auto pTemplate = std::make_unique<CSurface>();
    if (!pTemplate->LoadBitmap("UNITB.BMP")) {
        EngineTrace("Failed to load Standard button template");
        pTemplate->Release();
        return 0;
    }
    pTemplate->Release();
    // From here on the model's rotation and the render states are changed for one frame, so each
    // of them is saved and must be put back on the way out. The result is 1 when at least one of
    // the two pictures was made.
    C3DObject* pModel = m_pModelPreview ? m_pModelPreview->GetModel() : nullptr;
    if (!pModel) return 0;
    auto* pSpinning = dynamic_cast<CSpinningModel*>(pModel);
    const CEuler old = pModel->eRot;
    const bool bAir = m_Sheet.nCategory == kDesignAir;
    // A model still spinning could turn away from the fixed angle before the frame is drawn.
    if (pSpinning) pSpinning->Stop();
    const float fPitch = float(bAir ? 25 : 20) * kDegrees, fYaw = float(bAir ? 210 : 205) * kDegrees;
    if (pSpinning)
        pSpinning->SetRotation(fPitch, fYaw, 0.0f);
    else
        pModel->SetRotation(fPitch, fYaw, 0.0f);
    // One frame without fog on black, the preview without its backdrop.
    const DWORD dwBackground = g_RenderStates.GetBackgroundColour();
    const int bFog = g_RenderStates.m_bFog;
    g_RenderStates.EnableFog(0);
    g_RenderStates.SetBackgroundColour(0);
    // Raised for this one frame and lowered directly after it, so the next frame draws the preview
    // as usual.
    g_bRenderingUnitIcon = 1;
    g_bSceneChanged = 1;
    RenderFrame(g_dwGameTime);
    g_bRenderingUnitIcon = 0;
    // Asked for after the frame, because a model keeps the rectangle of its last drawing and its
    // size depends on the new angle.
    const RECT r = GetModelScreenRect(pModel);
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::unique_ptr<CSurface> pIcon;
    std::unique_ptr<CSurface> pButton;
    CSurface capture;
    const RECT whole = {0, 0, w, h};
    // The back surface is copied before the second frame overwrites it. The tests run from left to
    // right, so an empty rectangle creates no surface.
    const bool bCaptured = w > 0 && h > 0 && capture.Create(w, h) && capture.Blt(&whole, g_BackSurface, &r, DDBLT_WAIT);
    g_RenderStates.EnableFog(bFog);
    g_RenderStates.SetBackgroundColour(dwBackground);
    g_bSceneChanged = 1;
    // A second frame with the old fog and background replaces the black one on the back surface.
    RenderFrame(g_dwGameTime);
    if (bCaptured) {
        pIcon = std::make_unique<CSurface>();
        // The icon is a copy scaled to 64 by 64. If a step fails it is dropped, but the button
        // picture below is still tried, as it is made from the full-size capture.
        if (!pIcon->Create(w, h) || !pIcon->Blt(nullptr, capture, nullptr, DDBLT_WAIT) || !pIcon->Resize(kIconSize, kIconSize)) {
            pIcon->Release();
            pIcon.reset();
        }
        pButton = MakeDesignButtonPicture(capture);
    }
    capture.Release();
    if (pSpinning) {
        pSpinning->SetRotation(old.x, old.y, old.z);
        pSpinning->StartSpin(g_dwFrameTime);
    } else {
        pModel->SetRotation(old.x, old.y, old.z);
    }
    // Noted before the pictures are moved away, since both pointers are empty afterwards.
    const bool bPictures = pIcon || pButton;
    SetDesignerPictures(std::move(pIcon), std::move(pButton));
    RefreshProductionPanels(true);
    return bPictures ? 1 : 0;
}

// Answers 1 for each message it deals with and passes the rest to the base class.
LRESULT CUnitDesigner::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL) {
        auto* pBar = reinterpret_cast<CDDWindow*>(lParam);
        // The parent is checked before the cast below, so scroll messages from bars that are not
        // the designer's own go to the base class.
        if (!pBar || pBar->GetParent() != this) return InterfaceToolWindow::WndProc(msg, wParam, lParam);
        const int nPos = static_cast<CDDRangeControl*>(pBar)->GetPos();
        switch (pBar->GetId()) {
        case IDC_DSGN_FUEL: OnFuelChanged(nPos); return 1;
        case IDC_DSGN_THICKNESS: OnThicknessChanged(nPos); return 1;
        case IDC_DSGN_ROUNDS: OnRoundsChanged(nPos); return 1;
        default: break;
        }
        return InterfaceToolWindow::WndProc(msg, wParam, lParam);
    }
    if (msg != WM_COMMAND) return InterfaceToolWindow::WndProc(msg, wParam, lParam);
    const int nId = int(wParam & 0xFFFF);
    const int nCode = int((wParam >> 16) & 0xFFFF);
    if (nId >= IDC_DSGN_TAB_LAND && nId <= IDC_DSGN_TAB_LOAD) {
        SelectTab(nId - IDC_DSGN_TAB_LAND);
        return 1;
    }
    if (nId == IDC_DSGN_SAVE_DIALOG || nId == IDC_DSGN_LOAD_DIALOG) {
        const bool bSave = nId == IDC_DSGN_SAVE_DIALOG;
        // A reference to the member, so that closing the dialog at the end clears the right one.
        CUnitDesignFileDialog*& pDialog = bSave ? m_pSaveDialog : m_pLoadDialog;
        // Only the dialog this designer has open speaks for it.
        if (!pDialog || reinterpret_cast<CDDWindow*>(lParam) != pDialog) return 1;
        if (nCode == IDC_UDF_CONFIRM) {
            if (bSave)
                SaveDesign(false);
            else
                LoadDesign();
        } else if (bSave && nCode == IDC_UDF_SAVEFAV) {
            SaveDesign(true);
        } else if (nCode != IDC_UDF_CANCEL) {
            // Other notices from the dialog leave it open; confirming, saving as a favourite and
            // cancelling go on to close it.
            return 1;
        }
        // Opening the dialog moved the check mark to the save or load tab. It goes back to the tab
        // of the sheet's category, which a load may have changed.
        CheckGroup(IDC_DSGN_TAB_LAND, IDC_DSGN_TAB_LOAD, IDC_DSGN_TAB_LAND + GetTabIndex());
        CloseFileDialog(pDialog);
        Draw(true);
        return 1;
    }
    if (nId == IDC_DSGN_CHASSIS) {
        OpenChassisPage(false);
        return 1;
    }
    if (nId >= IDC_DSGN_SLOT0 && nId < IDC_DSGN_SLOT0 + kSlotButtons) {
        OpenWeaponPage(nId - IDC_DSGN_SLOT0);
        return 1;
    }
    if (nId == IDC_DSGN_ENGINES || nId == IDC_DSGN_ARMOUR || nId == IDC_DSGN_SHELLS) {
        auto* pList = dynamic_cast<CDDComboBox*>(GetDlgItem(nId));
        const int nSel = pList ? pList->GetCurSel() : -1;
        // A list without a selection changes nothing in the sheet.
        if (nSel < 0) return 1;
        // Engine and shell lists begin at the first index that suits the design, which is added
        // back here; with a first engine of 8, item 2 is engine 10. The armour list begins at 0.
        if (nId == IDC_DSGN_ENGINES)
            OnEngineSelected(nSel + m_nFirstEngine);
        else if (nId == IDC_DSGN_ARMOUR)
            OnArmourTypeSelected(nSel);
        else if (m_nFirstShell >= 0)
            OnShellSelected(nSel + m_nFirstShell);
        return 1;
    }
    return InterfaceToolWindow::WndProc(msg, wParam, lParam);
}
