/*
 * Drives a panel with three pages over one selected building: workers, resting workers and
 * devices. Show takes the building from the selection, and SelectBuilding marks it held and fills
 * the first page. Each page copies the building's records into view lists, and a browser picks the
 * entry whose figures are shown. WndProc turns clicks into page changes or byte messages for the
 * host, where people are named by their index in those lists. The page number, building id and
 * lists are shared by nearly all methods, so they must be set before buttons, caption or figures
 * are refreshed.
 */
#include "economy/windows/InstallationWindow.h"

#include "economy/windows/WorkerBrowser.h"

#include "economy/Building.h"
#include "economy/RecreationBuilding.h"
#include "gui/ColoredGraph.h"
#include "gui/DDControls.h"
#include "gui/ModelPreview.h"
#include "interface/CommandPanel.h"
#include "interface/ObjectIdList.h"
#include "interface/ResourceWindow.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "3derr.h"
#include "ShellServices.h"

#include <algorithm>
#include <cstdio>

// Set by the constructor and cleared by the destructor. Null means there is no window to hide.
CInstallationWindow* g_pInstallationWindow = nullptr;

namespace {

constexpr uint32_t kTabStyle = 0x10000080;
constexpr uint32_t kPushStyle = 0x10000085;
constexpr uint32_t kTextStyle = 0x10000000;
constexpr uint32_t kRecreationType = 0x102;
constexpr int kStatRows = 5;
constexpr int kLabelFont = 4;   // "FntHUD1"
constexpr int kCaptionFont = 5; // "FntHUD2"
constexpr int kNumberFont = 6;  // "FntHUD3"
constexpr UINT kRefreshMs = 1000;
// A device row's quantity to buy: 0 to 99.
constexpr int kMaxDeviceQuantity = 99;

// The statistic rows: label text and the bar's second colour (the first is 0x0000FF).
constexpr int kStatLabels[kStatRows] = {211, 312, 213, 212, 214};
constexpr COLORREF kStatColours[kStatRows] = {0x0000FF, 0x14FF14, 0xFFFF00, 0x14FF14, 0xFF00FF};

// A player number at or above kMaxPlayers falls back to 0, which keeps the g_aPlayers index below
// the end of the array.
int LocalPlayer() { return int(g_nLocalPlayer) < kMaxPlayers ? int(g_nLocalPlayer) : 0; }

// The local player's credits; an unlimited stock pays for anything.
int32_t LocalCredits() { return g_aPlayers[LocalPlayer()].m_anStocks[STOCK_CREDITS]; }
// The unlimited mark is compared for equality first, so it is never weighed as an amount.
// Otherwise an exact match is enough: 500 credits pay a total of 500.
bool CanPay(int32_t nCredits, int nTotal) { return nCredits == kUnlimitedStock || nCredits >= nTotal; }

CDDStatic* AddStatic(CDDWindow* pOwner, int left, int top, int right, int bottom, int nId, int nFont, const char* pszText)
{
    auto* p = new CDDStatic(left, top, right, bottom, pszText, kTextStyle);
    p->SetId(nId);
    p->SetFonts(g_pDDFonts[nFont], nullptr);
    pOwner->AddChild(p);
    return p;
}

// A negative nToolTip leaves the button without a tip, as the small quantity arrows do by passing
// -1.
CDDButton* AddButton(CDDWindow* pOwner, int left, int top, int right, int bottom, const char* pszBitmap, int nId,
                     uint32_t dwStyle, int nToolTip)
{
    auto* p = new CDDButton(left, top, right, bottom, pszBitmap, nId, dwStyle);
    if (nToolTip >= 0) {
        p->SetToolTipText(GetGameText(nToolTip));
        p->EnableToolTip();
    }
    pOwner->AddChild(p);
    return p;
}

// The values are matched to WorkerView's fields by position, so a change in the order of that
// struct's fields must be made here too. Swapping two values of the same type would still compile
// and show the wrong figure.
WorkerView ViewOf(const WorkerRecord& r)
{
    return {r.m_fStartWorkEfficiency, r.m_fCurrentWorkEfficiency, r.m_nSkillLevel, r.m_nStamina, r.m_nMorale};
}

// Entry i of the views is record i of the building. The commands send that index, so the views
// must not be sorted or filtered.
void LoadViews(std::vector<WorkerView>& views, const std::vector<WorkerRecord>& records)
{
    views.clear();
    views.reserve(records.size());
    for (const WorkerRecord& r : records) views.push_back(ViewOf(r));
}

// The list keeps its length: only the current efficiencies move.
bool CopyEfficiencies(std::vector<WorkerView>& views, const std::vector<WorkerRecord>& records)
{
    // A different length means somebody joined or left. Nothing is copied then, and the caller has
    // to reload the whole list.
    if (views.size() != records.size()) return false;
    for (size_t i = 0; i < views.size(); ++i) views[i].fCurrentEfficiency = records[i].m_fCurrentWorkEfficiency;
    return true;
}

// The trace reads the building id at offset 12, so a message passed here needs at least 14 bytes
// with the id in that place.
void Send(const std::vector<uint8_t>& msg)
{
    EngineTrace("%d - The installation window sends command %d for building %d", g_nAISlice,
                int(ReadMessageI32(msg.data(), 0)), int(ReadMessageU16(msg.data(), 12)));
    SendGameMessage(reinterpret_cast<const CGameMessage*>(msg.data()), g_dpidHost);
}

// Lays down the common head: type at 0, total size at 4. Bytes 8 to 11 stay zero, and the callers
// write their own data from offset 12.
std::vector<uint8_t> NewCommand(int32_t nType, size_t nSize)
{
    std::vector<uint8_t> msg(nSize, 0);
    WriteMessageI32(msg.data(), 0, nType);
    WriteMessageI32(msg.data(), 4, int32_t(nSize));
    return msg;
}

} // namespace

void HideInstallationWindow()
{
    if (g_pInstallationWindow && g_pInstallationWindow->IsShown()) g_pInstallationWindow->Hide();
}

// ---- construction ------------------------------------------------------------------------------

CInstallationWindow::CInstallationWindow()
{
    CreateRightPanel(kInstallationWindowId, -1);
    m_dwPanelFlags |= IWF_SETSVISIBLE;
    m_dwStyle &= ~WS_VISIBLE;
    CreateModelPreview(false);
    CreateControls();
    // CreateControls leaves the credits, total and buy controls visible. This call hides them, so
    // the window starts in the layout of the workers page.
    ShowStatControls(true);
    g_pInstallationWindow = this;
}

CInstallationWindow::~CInstallationWindow()
{
    // The timer belongs to the main window, not to this object, so it would go on ticking after
    // the object is gone.
    if (m_nTimerId) KillTimer(g_hwndMain, m_nTimerId);
    FreeLists();
    // The pointer is cleared only while it still names this object, so a window created later
    // keeps its registration.
    if (g_pInstallationWindow == this) g_pInstallationWindow = nullptr;
}

void CInstallationWindow::CreateControls()
{
    const POINT off = GetFrameOffset();
    const int ox = off.x, oy = off.y;
    const char* const kTabs[3] = {"rworkers.bmp", "rresters.bmp", "rupgrad2.bmp"};
    // Bitmaps, control ids and text numbers all advance with i, so the order of kTabs must follow
    // the consecutive tab ids. The kButtons loop below depends on the send, eject and work ids in
    // the same way.
    for (int i = 0; i < 3; ++i) {
        auto* pTab = new CDDCheckButton(ox + 28 * i, oy, ox + 28 * i + 28, oy + 28, kTabs[i], IDC_INS_WORKERS_TAB + i,
                                        kTabStyle);
        pTab->SetToolTipText(GetGameText(306 + i));
        pTab->EnableToolTip();
        AddChild(pTab);
    }
    const char* const kButtons[3] = {"inssend.bmp", "inseject.bmp", "inswork.bmp"};
    for (int i = 0; i < 3; ++i)
        AddButton(this, ox + 39 + 29 * i, oy + 32, ox + 63 + 29 * i, oy + 60, kButtons[i], IDC_INS_SEND + i, kPushStyle,
                  309 + i);
    AddStatic(this, ox + 1, oy + 68, ox + 158, oy + 82, IDC_INS_CAPTION, kCaptionFont, "");
    for (int k = 0; k < kStatRows; ++k) {
        // Rows are 17 pixels apart, so the fifth (k = 4) starts at oy + 158.
        const int y = oy + 90 + 17 * k;
        AddStatic(this, ox + 2, y, ox + 87, y + 14, IDC_INS_LABEL0 + k, kLabelFont, GetGameText(kStatLabels[k]));
        auto* pBar = new ColoredGraph(ox + 87, y + 3, ox + 136, y + 6, IDC_INS_BAR0 + k, 0x0000FF, kStatColours[k]);
        // The lower end is 1, and ShowWorkerStats sets the bar to this minimum when there is no
        // entry to show.
        pBar->SetRange(1, 100);
        AddChild(pBar);
        AddStatic(this, ox + 138, y, ox + 161, y + 14, IDC_INS_VALUE0 + k, kNumberFont, "");
    }
    for (int i = 0; i < kRecDeviceRows; ++i) {
        // The device rows share the panel area with the statistic rows, so they are created hidden
        // and ShowStatControls swaps the two sets. Sixteen rows at 16 pixels put the last one at
        // oy + 294.
        const int y = oy + 54 + 16 * i;
        char szLabel[96];
        // Name and price are joined once, at construction. A device costing 250 ends in "-250",
        // and text beyond 95 characters is cut off.
        std::snprintf(szLabel, sizeof(szLabel), "%s-%d", GetGameText(313 + i), int(GetRecDeviceCost(i)));
        SetWindowVisible(AddStatic(this, ox, y, ox + 103, y + 14, IDC_INS_DEVICE_LABEL0 + i, kLabelFont, szLabel), false);
        SetWindowVisible(AddStatic(this, 103, y, 122, y + 14, IDC_INS_INSTALLED0 + i, kNumberFont, "0"), false);
        SetWindowVisible(AddButton(this, 122, y + 1, 132, y + 9, "smscrl.bmp", IDC_INS_DECREASE0 + i, kTabStyle, -1), false);
        SetWindowVisible(AddButton(this, 133, y + 1, 143, y + 9, "smscrr.bmp", IDC_INS_INCREASE0 + i, kTabStyle, -1), false);
        SetWindowVisible(AddStatic(this, 145, y, 161, y + 14, IDC_INS_TO_BUY0 + i, kNumberFont, "0"), false);
    }
    AddStatic(this, ox, oy + 36, ox + 72, oy + 50, IDC_INS_CREDITS, kCaptionFont, "");
    AddStatic(this, ox + 73, oy + 36, ox + 159, oy + 50, IDC_INS_TOTAL, kCaptionFont, "");
    AddButton(this, ox + 110, oy + 2, ox + 134, oy + 26, "rupgrade.bmp", IDC_INS_BUY, kPushStyle, 329);
}

// ---- opening and closing -----------------------------------------------------------------------

CBuilding* CInstallationWindow::LiveBuilding() const
{
    // The window keeps only the object id and looks it up on each call, because the building can
    // disappear while the panel is open. 0xFFFF stands for no building, and the type is tested
    // again before the cast.
    CGameObject* p = m_oiBuilding != 0xFFFF ? GetGameObject(m_oiBuilding) : nullptr;
    return p && (p->Type & TYPE_STRUCTURE) ? AsBuilding(p) : nullptr;
}

void CInstallationWindow::Show()
{
    const uint16_t oi = g_OwnSelection.First();
    CGameObject* pObject = oi != 0xFFFF ? GetGameObject(oi) : nullptr;
    // Anything but an employer building leaves the window exactly as it was, whether open or
    // closed.
    if (!pObject || !(pObject->Type & TYPE_STRUCTURE) || !AsBuilding(pObject)) return;
    if (g_pButtonBar)
        if (InterfaceBtn* pTab = g_pButtonBar->FindPressedInGroup(2)) pTab->Toggle();
    // Opened again on another building: the first one is let go.
    if (IsShown() && m_oiBuilding != oi && LiveBuilding() && g_bMatchRunning) SendHoldMark(0);
    // The id may change only after the release above, because SendHoldMark addresses whatever
    // building m_oiBuilding names at that moment.
    m_oiBuilding = oi;
    SelectBuilding();
    CheckDlgButton(IDC_INS_WORKERS_TAB, 1);
    InterfaceToolWindow::Show();
    // Show can run again without a Hide in between, so the earlier timer is stopped before a new
    // one starts.
    if (m_nTimerId) KillTimer(g_hwndMain, m_nTimerId);
    m_nTimerId = SetTimer(g_hwndMain, reinterpret_cast<UINT_PTR>(this), kRefreshMs, nullptr);
    PlaceResourceWindow(GetScreenRect().left);
}

// Closes the panel and resets it for the next opening. The hold is released while m_oiBuilding
// still names the building; clearing the id first would leave nothing to address. A second call
// finds no building and sends no release.
void CInstallationWindow::Hide()
{
    if (g_pCommandPanel) g_pCommandPanel->CheckDlgButton(IDC_CP_INSPECT, 0);
    if (m_nTimerId) KillTimer(g_hwndMain, m_nTimerId);
    m_nTimerId = 0;
    // Only a running match hears that the building may send its workers away again.
    if (LiveBuilding() && g_bMatchRunning) SendHoldMark(0);
    m_oiBuilding = 0xFFFF;
    // This also empties the chosen indices, so a pick made for one building cannot go out with a
    // command for the next.
    FreeLists();
    // SelectBuilding returns to page 0 without arranging the controls, so the statistic layout is
    // restored here for the next opening.
    ShowStatControls(true);
    CheckDlgButton(IDC_INS_WORKERS_TAB, 1);
    CheckDlgButton(IDC_INS_BLUDGERS_TAB, 0);
    CheckDlgButton(IDC_INS_DEVICES_TAB, 0);
    InterfaceToolWindow::Hide();
    PlaceResourceWindow(-1);
}

void CInstallationWindow::SelectBuilding()
{
    m_nPage = 0;
    const CGameObject* p = GetGameObject(m_oiBuilding);
    // The whole type is compared, not one bit of it. The answer is kept for as long as the
    // building is selected and decides whether the second list is loaded and refreshed.
    m_bRecreation = p && p->Type == kRecreationType;
    EnableTabs(m_bRecreation);
    SendHoldMark(1);
    // The page is filled before the caption is written, because the caption prints the size of the
    // loaded list.
    ShowWorkersPage();
    UpdateCaption();
}

// Sets the starting state only. At a recreation building UpdateButtons then disables the workers
// or the resting workers tab when its list is empty.
void CInstallationWindow::EnableTabs(bool bRecreation)
{
    SetWindowEnabled(FindChild(IDC_INS_WORKERS_TAB), true);
    SetWindowEnabled(FindChild(IDC_INS_BLUDGERS_TAB), bRecreation);
    SetWindowEnabled(FindChild(IDC_INS_DEVICES_TAB), bRecreation);
}

void CInstallationWindow::FreeLists()
{
    m_Workers.clear();
    m_Bludgers.clear();
    m_Chosen.clear();
}

// ---- lists, pages and figures ------------------------------------------------------------------

void CInstallationWindow::LoadWorkers()
{
    // If the building is gone the old list stays as it was; it is not emptied.
    if (CBuilding* p = LiveBuilding()) LoadViews(m_Workers, p->m_Workers);
}

void CInstallationWindow::LoadBludgers()
{
    CBuilding* p = LiveBuilding();
    if (p && p->Type == kRecreationType)
        if (CRecreationBuilding* r = AsRecreation(p)) LoadViews(m_Bludgers, r->m_Bludgers);
}

// Derives the state of the buttons from the page number and both lists, so call it after either
// has changed. Sending and ejecting need two workers, so one remains: with a single worker both
// buttons are disabled.
void CInstallationWindow::UpdateButtons()
{
    const bool bDevices = m_nPage == 2;
    for (int nId : {IDC_INS_SEND, IDC_INS_EJECT, IDC_INS_WORK}) SetWindowVisible(FindChild(nId), !bDevices);
    SetWindowVisible(FindChild(IDC_INS_BUY), bDevices);
    const int nWorkers = int(m_Workers.size()), nBludgers = int(m_Bludgers.size());
    // 0xFFFF means the player has no recreation building, so there is nowhere to send a worker to
    // rest.
    const bool bRest = FindPlayerRecreationBuilding(LocalPlayer()) != 0xFFFF;
    SetWindowEnabled(FindChild(IDC_INS_SEND), nWorkers >= 2 && bRest && m_nPage == 0);
    SetWindowEnabled(FindChild(IDC_INS_EJECT), nWorkers >= 2 && m_nPage == 0);
    SetWindowEnabled(FindChild(IDC_INS_WORK), nBludgers >= 1 && m_nPage == 1);
    if (m_bRecreation) {
        SetWindowEnabled(FindChild(IDC_INS_WORKERS_TAB), nWorkers >= 1);
        SetWindowEnabled(FindChild(IDC_INS_BLUDGERS_TAB), nBludgers >= 1);
    }
}

// Takes its counts from the loaded views, so the list must be loaded first. Without a building or
// a name the old caption stays, but the window is still redrawn.
void CInstallationWindow::UpdateCaption()
{
    const CBuilding* p = LiveBuilding();
    const UnitSpec* pSpec = p ? p->m_pSpec : nullptr;
    if (pSpec && pSpec->pszName) {
        char szCaption[128];
        if (m_nPage == 0)
            std::snprintf(szCaption, sizeof(szCaption), "%s - %d %s", pSpec->pszName, int(m_Workers.size()), GetGameText(228));
        else if (m_nPage == 1)
            std::snprintf(szCaption, sizeof(szCaption), "%s - %d %s", pSpec->pszName, int(m_Bludgers.size()), GetGameText(330));
        else
            std::snprintf(szCaption, sizeof(szCaption), " ");
        if (CDDWindow* c = FindChild(IDC_INS_CAPTION)) c->SetText(szCaption);
    }
    Draw(true);
}

// Page 2 also gets the workers list here, but CurrentEntry returns -1 on that page before it looks
// at the list.
const std::vector<WorkerView>& CInstallationWindow::CurrentList() const
{
    return m_nPage == 1 ? m_Bludgers : m_Workers;
}

int CInstallationWindow::CurrentEntry() const
{
    if (!m_pBrowser || m_nPage == 2) return -1;
    const int c = m_pBrowser->GetCurrentIndex();
    // The browser keeps its own index, so it is checked against the list before use. Index 3 in a
    // list of 3 gives -1.
    return c >= 0 && c < int(CurrentList().size()) ? c : -1;
}

void CInstallationWindow::ShowWorkerStats()
{
    if (m_nPage == 2) return;
    const int c = CurrentEntry();
    for (int k = 0; k < kStatRows; ++k) {
        auto* pBar = dynamic_cast<CDDRangeControl*>(FindChild(IDC_INS_BAR0 + k));
        CDDWindow* pValue = FindChild(IDC_INS_VALUE0 + k);
        if (c < 0) {
            // No entry to show: the figures stay blank.
            if (pBar) pBar->SetPos(pBar->GetMin());
            if (pValue) pValue->SetText("");
            continue;
        }
        const WorkerView& v = CurrentList()[size_t(c)];
        // The order must match kStatLabels and kStatColours, since k selects from all three.
        // Efficiencies lose their fraction: 87.9 is shown as 87.
        const int nValues[kStatRows] = {int(v.fStartEfficiency), int(v.fCurrentEfficiency), v.nSkillLevel, v.nStamina,
                                        v.nMorale};
        if (pBar) pBar->SetPos(nValues[k]);
        char sz[16];
        std::snprintf(sz, sizeof(sz), "%d", nValues[k]);
        if (pValue) pValue->SetText(sz);
    }
}

// The caller has built the new browser before this runs, so the old and the new one exist together
// until Close, both given the same model preview. Null leaves the window without a browser, as on
// the device page.
void CInstallationWindow::ReplaceBrowser(CWorkerBrowser* pBrowser)
{
    if (m_pBrowser) m_pBrowser->Close();
    m_pBrowser = pBrowser;
    if (pBrowser) AddChild(pBrowser);
}

void CInstallationWindow::ShowPreview()
{
    if (!m_pModelPreview) return;
    SetWindowVisible(m_pModelPreview, true);
    // On a fresh opening SelectBuilding runs before the base class shows the window, so the
    // preview is then made visible here but not activated.
    if (IsShown()) m_pModelPreview->Activate();
}

// The order matters: UpdateButtons needs the list sizes, and ShowWorkerStats asks the new browser
// for its entry. At a recreation building the resting workers are loaded too, because their number
// decides whether their tab is enabled.
void CInstallationWindow::ShowWorkersPage()
{
    ShowPreview();
    LoadWorkers();
    if (m_bRecreation) LoadBludgers();
    UpdateButtons();
    ReplaceBrowser(m_pModelPreview ? new CEmployeeBrowser(this, LocalPlayer(), m_pModelPreview) : nullptr);
    ShowWorkerStats();
    DeferPresent();
    Draw(true);
}

// The workers are not reloaded here, so UpdateButtons uses the list from the workers page, which
// OnTimer keeps up to date.
void CInstallationWindow::ShowBludgersPage()
{
    ShowPreview();
    LoadBludgers();
    UpdateButtons();
    ReplaceBrowser(m_pModelPreview ? new CBludgerBrowser(this, LocalPlayer(), m_pModelPreview) : nullptr);
    ShowWorkerStats();
    DeferPresent();
    Draw(true);
}

void CInstallationWindow::ShowStatControls(bool bStats)
{
    // One loop covers bars and values because their ids adjoin, 9026 to 9035. The labels start at
    // 9039, after the tab ids, and need a loop of their own.
    for (int nId = IDC_INS_BAR0; nId <= IDC_INS_VALUE0 + kStatRows - 1; ++nId) SetWindowVisible(FindChild(nId), bStats);
    for (int k = 0; k < kStatRows; ++k) SetWindowVisible(FindChild(IDC_INS_LABEL0 + k), bStats);
    for (int i = 0; i < kRecDeviceRows; ++i) {
        SetWindowVisible(FindChild(IDC_INS_DEVICE_LABEL0 + i), !bStats);
        for (int nFirst : {IDC_INS_DECREASE0, IDC_INS_INCREASE0, IDC_INS_TO_BUY0, IDC_INS_INSTALLED0})
            SetWindowVisible(FindChild(nFirst + i), !bStats);
    }
    for (int nId : {IDC_INS_CREDITS, IDC_INS_TOTAL, IDC_INS_BUY}) SetWindowVisible(FindChild(nId), !bStats);
}

// Puts away the preview and the browser, which the device page does not use. m_nPage must already
// be 2, or UpdateButtons would hide the buy button and show the worker buttons.
void CInstallationWindow::EnterDevicePage()
{
    if (m_pModelPreview) {
        m_pModelPreview->SetModel(nullptr);
        m_pModelPreview->Deactivate();
        SetWindowVisible(m_pModelPreview, false);
    }
    ReplaceBrowser(nullptr);
    UpdateButtons();
}

// ---- pages -------------------------------------------------------------------------------------

void CInstallationWindow::OnWorkersTab()
{
    CheckDlgButton(IDC_INS_WORKERS_TAB, 1);
    CheckDlgButton(IDC_INS_BLUDGERS_TAB, 0);
    CheckDlgButton(IDC_INS_DEVICES_TAB, 0);
    // The page is set before the refresh because the buttons, the current list and the caption all
    // depend on it.
    m_nPage = 0;
    ShowWorkersPage();
    UpdateCaption();
    ShowStatControls(true);
    Draw(true);
}

void CInstallationWindow::OnBludgersTab()
{
    CheckDlgButton(IDC_INS_WORKERS_TAB, 0);
    CheckDlgButton(IDC_INS_BLUDGERS_TAB, 1);
    CheckDlgButton(IDC_INS_DEVICES_TAB, 0);
    m_nPage = 1;
    ShowBludgersPage();
    UpdateCaption();
    ShowStatControls(true);
    Draw(true);
}

void CInstallationWindow::OnDevicesTab()
{
    CheckDlgButton(IDC_INS_WORKERS_TAB, 0);
    CheckDlgButton(IDC_INS_BLUDGERS_TAB, 0);
    CheckDlgButton(IDC_INS_DEVICES_TAB, 1);
    m_nPage = 2;
    CBuilding* p = LiveBuilding();
    CRecreationBuilding* r = p && p->Type == kRecreationType ? AsRecreation(p) : nullptr;
    if (r) {
        // Each visit to the page starts a new order with all quantities at 0. The installed
        // numbers are read here only; the timer refreshes just the credits.
        for (int i = 0; i < kRecDeviceRows; ++i) {
            m_anInstalled[i] = r->m_aRecDeviceQty[i];
            if (CDDWindow* c = FindChild(IDC_INS_INSTALLED0 + i)) c->SetTextInt(m_anInstalled[i]);
            if (CDDWindow* c = FindChild(IDC_INS_TO_BUY0 + i)) c->SetText("0");
        }
    }
    UpdateDeviceTotal();
    EnterDevicePage();
    UpdateCaption();
    m_nCredits = LocalCredits();
    char sz[32];
    std::snprintf(sz, sizeof(sz), "$: %d", int(m_nCredits));
    if (CDDWindow* c = FindChild(IDC_INS_CREDITS)) c->SetText(sz);
    ShowStatControls(false);
    Draw(true);
}

// The row is the distance from the first id of its group. Id 9085 with bIncrease gives row 2,
// whose quantity is control 9101. The quantity lives only in that control's text, and at 0 or 99 a
// further step changes nothing.
void CInstallationWindow::OnDeviceArrow(int nId, bool bIncrease)
{
    const int i = bIncrease ? nId - IDC_INS_INCREASE0 : nId - IDC_INS_DECREASE0;
    if (i < 0 || i >= kRecDeviceRows) return;
    CDDWindow* pQuantity = FindChild(IDC_INS_TO_BUY0 + i);
    if (!pQuantity) return;
    const int q = std::clamp(pQuantity->GetTextInt() + (bIncrease ? 1 : -1), 0, kMaxDeviceQuantity);
    pQuantity->SetTextInt(q);
    const int nTotal = UpdateDeviceTotal();
    SetWindowEnabled(FindChild(IDC_INS_BUY), CanPay(m_nCredits, nTotal));
    Draw(true);
}

// Reads the quantities back from the controls, shows the sum and returns it. Two devices at 100
// and one at 50 give 250.
int CInstallationWindow::UpdateDeviceTotal()
{
    int nTotal = 0;
    for (int i = 0; i < kRecDeviceRows; ++i)
        if (const CDDWindow* c = FindChild(IDC_INS_TO_BUY0 + i))
            nTotal += std::clamp(c->GetTextInt(), 0, kMaxDeviceQuantity) * GetRecDeviceCost(i);
    char sz[96];
    std::snprintf(sz, sizeof(sz), "%s: %d", GetGameText(331), nTotal);
    if (CDDWindow* c = FindChild(IDC_INS_TOTAL)) c->SetText(sz);
    return nTotal;
}

bool CInstallationWindow::BuyDevices()
{
    // Reads the credits afresh because m_nCredits can be a second old and the buy button is
    // re-evaluated only when an arrow is pressed. An empty or unaffordable order returns false and
    // leaves the window open.
    const int32_t nCredits = LocalCredits();
    const int nTotal = UpdateDeviceTotal();
    if (nTotal == 0 || !CanPay(nCredits, nTotal)) return false;
    // The 90 bytes are 26 for the head and four fixed fields plus 16 quantities of 4 bytes. Row 3
    // lands at 26 + 12 = 38, and rows not ordered are sent as 0.
    std::vector<uint8_t> msg = NewCommand(CMD_BUY_RECREATION, 90);
    WriteMessageU16(msg.data(), 12, m_oiBuilding);
    WriteMessageI32(msg.data(), 14, kRecDeviceRows);
    WriteMessageI32(msg.data(), 18, nTotal);
    WriteMessageI32(msg.data(), 22, LocalPlayer());
    for (int i = 0; i < kRecDeviceRows; ++i) {
        const CDDWindow* c = FindChild(IDC_INS_TO_BUY0 + i);
        WriteMessageI32(msg.data(), 26 + 4 * size_t(i), c ? std::clamp(c->GetTextInt(), 0, kMaxDeviceQuantity) : 0);
    }
    // The order goes out before Hide, which releases the hold and forgets the building.
    Send(msg);
    Hide();
    return true;
}

// ---- commands ----------------------------------------------------------------------------------

void CInstallationWindow::SendHoldMark(int32_t nValue)
{
    if (m_oiBuilding == 0xFFFF) return;
    // The 18 bytes are the 12-byte head, 2 for the building id and 4 for the value: 1 holds the
    // workers, 0 releases them.
    std::vector<uint8_t> msg = NewCommand(CMD_SET_OBJECT_VALUE, 18);
    WriteMessageU16(msg.data(), 12, m_oiBuilding);
    WriteMessageI32(msg.data(), 14, nValue);
    Send(msg);
}

void CInstallationWindow::SendChosen(int32_t nType, int nRoom)
{
    const int c = CurrentEntry();
    // With no valid entry nothing is sent, not even indices chosen earlier.
    if (c < 0 || m_oiBuilding == 0xFFFF) return;
    // The list never outgrows its message.
    if (int(m_Chosen.size()) < nRoom) m_Chosen.push_back(c);
    // The size follows the list: one index makes 22 bytes, 30 make 138 and 20 make 98. When the
    // list is already full the current entry is left out, but the list is still sent.
    std::vector<uint8_t> msg = NewCommand(nType, 18 + 4 * m_Chosen.size());
    WriteMessageU16(msg.data(), 12, m_oiBuilding);
    WriteMessageI32(msg.data(), 14, int32_t(m_Chosen.size()));
    for (size_t i = 0; i < m_Chosen.size(); ++i) WriteMessageI32(msg.data(), 18 + 4 * i, m_Chosen[i]);
    Send(msg);
}

// The index comes from the list of the current page, so this and EjectWorker belong to page 0 and
// SendBludgerToWork to page 1. On the wrong page the index would point into the other list;
// WndProc tests the page before each call.
void CInstallationWindow::SendWorker() { SendChosen(CMD_SEND_WORKERS, kMaxChosenToSend); }
void CInstallationWindow::EjectWorker() { SendChosen(CMD_EJECT_WORKERS, kMaxChosenToEject); }
void CInstallationWindow::SendBludgerToWork() { SendChosen(CMD_RECREATION_SEND, kMaxChosenToSend); }

// ---- the refresh and the messages ----------------------------------------------------------------

void CInstallationWindow::OnTimer()
{
    CBuilding* p = LiveBuilding();
    // When the building no longer exists, the last figures stay on the panel until it is closed or
    // opened on another building.
    if (!p) return;
    if (m_bRecreation) {
        // When the length has changed, the page is rebuilt only if it is the one on view, because
        // a rebuild replaces the browser. Otherwise loading the list and updating the buttons is
        // enough.
        if (!CopyEfficiencies(m_Workers, p->m_Workers)) {
            if (m_nPage == 0) {
                ShowWorkersPage();
            } else {
                LoadWorkers();
                UpdateButtons();
            }
            UpdateCaption();
        }
        CRecreationBuilding* r = AsRecreation(p);
        // If the workers page was rebuilt just above, it has already reloaded this list too, so
        // the lengths agree here.
        if (r && !CopyEfficiencies(m_Bludgers, r->m_Bludgers)) {
            if (m_nPage == 1) {
                ShowBludgersPage();
            } else {
                LoadBludgers();
                UpdateButtons();
            }
            UpdateCaption();
        }
    } else if (!CopyEfficiencies(m_Workers, p->m_Workers)) {
        // Only the workers tab is enabled at an ordinary building, so its page can be rebuilt
        // without testing m_nPage.
        ShowWorkersPage();
        UpdateCaption();
    }
    if (m_nPage == 2) {
        m_nCredits = LocalCredits();
        char sz[32];
        std::snprintf(sz, sizeof(sz), "$: %d", int(m_nCredits));
        if (CDDWindow* c = FindChild(IDC_INS_CREDITS)) c->SetText(sz);
    }
    // Runs on each tick, even when no list changed length, to show the efficiencies just copied
    // for the browser's current entry.
    ShowWorkerStats();
    Draw(true);
}

LRESULT CInstallationWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Timer messages with another id go on to the base class.
    if (msg == WM_TIMER && m_nTimerId && UINT_PTR(wParam) == m_nTimerId) {
        OnTimer();
        return 1;
    }
    if (msg == WM_COMMAND) {
        const int nId = int(wParam & 0xFFFF);
        switch (nId) {
        case IDC_INS_SEND:
            // The command is sent before Hide clears the building id and the chosen list. The
            // window closes even when nothing was sent.
            if (m_nPage == 0) SendWorker();
            Hide();
            return 1;
        case IDC_INS_EJECT:
            if (m_nPage == 0) EjectWorker();
            Hide();
            return 1;
        case IDC_INS_WORK:
            if (m_nPage == 1) SendBludgerToWork();
            Hide();
            return 1;
        case IDC_INS_WORKERS_TAB: OnWorkersTab(); return 1;
        case IDC_INS_BLUDGERS_TAB: OnBludgersTab(); return 1;
        case IDC_INS_DEVICES_TAB: OnDevicesTab(); return 1;
        // The result is not needed: BuyDevices closes the window itself on success and leaves it
        // open otherwise.
        case IDC_INS_BUY: BuyDevices(); return 1;
        default:
            // Sixteen ids belong to each arrow group: 9067 to 9082 decrease and 9083 to 9098
            // increase.
            if (nId >= IDC_INS_DECREASE0 && nId < IDC_INS_DECREASE0 + kRecDeviceRows) {
                OnDeviceArrow(nId, false);
                return 1;
            }
            if (nId >= IDC_INS_INCREASE0 && nId < IDC_INS_INCREASE0 + kRecDeviceRows) {
                OnDeviceArrow(nId, true);
                return 1;
            }
            break;
        }
    }
    return InterfaceToolWindow::WndProc(msg, wParam, lParam);
}
