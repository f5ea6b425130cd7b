/*
 * Builds the right-hand resource window and the page that edits resource priorities. The window
 * holds at most one page: clicking a tab or showing the window closes the old page and constructs
 * a new one, and hiding it closes the page. The priority page works on its own copy of the local
 * player's priorities, read from g_aPlayers once in its constructor. A trackbar move or the reset
 * button changes that copy and sends the whole array to the host as one message. Nothing here
 * writes the player record, so a page built later shows whatever the record holds by then.
 */
#include "economy/windows/ResourcePanel.h"

#include "economy/windows/SendResourcesPage.h"

#include "gui/DDControls.h"
#include "gui/RangeControls.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "objects/UnitRecord.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "3derr.h"

#include <algorithm>
#include <cstdio>

// nCode is the index into m_anPriorities and is used unchecked in UpdateTrackBars, so it must stay
// below kResourcePriorities.
const PriorityRow kPriorityRowTable[kPriorityRows] = {
    {1170, 62, 3},  // steel
    {1141, 59, 2},  // ammunition
    {1142, 42, 8},  // fuel
    {1143, 128, 9}, // coal
    {1145, 129, 5}, // iron ore
    {1144, 126, 4}, // phosnit
};

namespace {

constexpr uint32_t kTabStyle = 0x10000080;
constexpr uint32_t kTextStyle = 0x10000000;
constexpr int kLabelFont = 4; // "FntHUD1"
constexpr int kPageWidth = 160;
constexpr int kPageHeight = 316;
constexpr int kPriorityMax = 10;
constexpr int kResetPriority = 5;

int LocalPlayer() { return int(g_nLocalPlayer) < kMaxPlayers ? int(g_nLocalPlayer) : 0; }

void TrackThumbPart(DDPartInfo* p)
{
    std::snprintf(p->szBitmap, sizeof(p->szBitmap), "%s", "trckbtn.bmp");
    p->nWidth = 8;
    p->nHeight = 10;
}

} // namespace

// Offset 8 stays at the zero the vector is filled with. With eleven priorities the size is 20 + 4
// * 11 = 64 bytes, and the value for code 3 lies at 20 + 4 * 3 = 32.
std::vector<uint8_t> BuildResourcePrioritiesMessage(int nPlayer, const int32_t anPriorities[kResourcePriorities])
{
    const size_t nSize = 20 + 4 * size_t(kResourcePriorities);
    std::vector<uint8_t> msg(nSize, 0);
    WriteMessageI32(msg.data(), 0, CMD_RESOURCE_PRIORITIES);
    WriteMessageI32(msg.data(), 4, int32_t(nSize));
    WriteMessageI32(msg.data(), 12, kResourcePriorities);
    WriteMessageI32(msg.data(), 16, nPlayer);
    for (int i = 0; i < kResourcePriorities; ++i) WriteMessageI32(msg.data(), 20 + 4 * size_t(i), anPriorities[i]);
    return msg;
}

// ---- CResourcePriorityPage ---------------------------------------------------------------------

CResourcePriorityPage::CResourcePriorityPage()
{
    CreatePanel(kPageWidth, kPageHeight);
    std::copy(std::begin(g_aPlayers[LocalPlayer()].m_anPriorities), std::end(g_aPlayers[LocalPlayer()].m_anPriorities),
              m_anPriorities);
    const bool bWideLabels = !g_bLangDefault;
    const int nLabelLeft = bWideLabels ? 8 : 2, nLabelRight = bWideLabels ? 54 : 60;
    for (int k = 0; k < kPriorityRows; ++k) {
        const int y = 85 + 14 * k;
        auto* pLabel = new CDDStatic(nLabelLeft, y, nLabelRight, y + 14, GetGameText(kPriorityRowTable[k].nLabel), kTextStyle);
        pLabel->SetFonts(g_pDDFonts[kLabelFont], nullptr);
        AddChild(pLabel);
        // The thumb hook is a global, so it is swapped only around this constructor call;
        // trackbars made afterwards get the default thumb again.
        g_pfnTrackThumbPart = TrackThumbPart;
        auto* pBar = new CDDTrackBar(nLabelRight, y, kPageWidth, y + 14, kPriorityRowTable[k].nTrackBarId, kTextStyle);
        g_pfnTrackThumbPart = GetDefaultTrackThumbPart;
        pBar->SetRange(0, kPriorityMax);
        pBar->SetLineStep(1);
        pBar->SetPageStep(1);
        AddChild(pBar);
    }
    auto* pReset = new CDDButton(0, 34, kPageWidth, 66, "resResetpriority.bmp", IDC_RES_RESET, kTabStyle);
    pReset->SetColorKey(0);
    pReset->SetToolTipText(GetGameText(395));
    pReset->EnableToolTip();
    AddChild(pReset);
    DeferPresent();
    UpdateTrackBars();
}

void CResourcePriorityPage::UpdateTrackBars()
{
    for (const PriorityRow& row : kPriorityRowTable)
        if (auto* pBar = dynamic_cast<CDDRangeControl*>(FindChild(row.nTrackBarId))) pBar->SetPos(m_anPriorities[row.nCode]);
}

void CResourcePriorityPage::SetPriority(int nCode, int nValue)
{
    // An unknown code changes nothing and sends nothing. The value is stored as given; from
    // WndProc it is a trackbar position in the range 0 to 10.
    if (nCode < 0 || nCode >= kResourcePriorities) return;
    m_anPriorities[nCode] = nValue;
    SendPriorities();
}

void CResourcePriorityPage::ResetPriorities()
{
    // Resets the whole array, including the priorities that have no row on the page.
    std::fill(std::begin(m_anPriorities), std::end(m_anPriorities), kResetPriority);
    UpdateTrackBars();
    SendPriorities();
    Draw(true);
}

void CResourcePriorityPage::SendPriorities()
{
    const std::vector<uint8_t> msg = BuildResourcePrioritiesMessage(LocalPlayer(), m_anPriorities);
    EngineTrace("%d - The priority page sends command 18: steel %d", g_nAISlice, int(m_anPriorities[3]));
    SendGameMessage(reinterpret_cast<const CGameMessage*>(msg.data()), g_dpidHost);
}

LRESULT CResourcePriorityPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && int(wParam & 0xFFFF) == IDC_RES_RESET) {
        ResetPriorities();
        return 1;
    }
    if (msg == WM_HSCROLL) {
        auto* pBar = reinterpret_cast<CDDWindow*>(lParam);
        // A DDSB_THUMBMOVED notice only redraws; the other scroll codes store and send the value,
        // which spares the host a command for each step of a drag.
        if (int(wParam & 0xFFFF) != DDSB_THUMBMOVED && pBar) {
            for (const PriorityRow& row : kPriorityRowTable) {
                // The sender must match by id and by address before it is cast to a range control.
                if (pBar->GetId() != row.nTrackBarId || FindChild(row.nTrackBarId) != pBar) continue;
                SetPriority(row.nCode, static_cast<CDDRangeControl*>(pBar)->GetPos());
                break;
            }
        }
        CompositeToParent();
        return 1;
    }
    return DefDlgProc(msg, wParam, lParam);
}

// ---- CResourcePanel ----------------------------------------------------------------------------

CResourcePanel::CResourcePanel()
{
    CreateRightPanel(kResourcePanelId, -1);
    m_dwPanelFlags |= IWF_SETSVISIBLE;
    m_dwStyle &= ~WS_VISIBLE;
    CreateModelPreview(false);
    const POINT off = GetFrameOffset();
    const char* const kTabs[2] = {"respriority.bmp", "ressend.bmp"};
    for (int i = 0; i < 2; ++i) {
        // The second id is 8702 + 1 = 8703, so the two tab ids must stay consecutive, as must
        // texts 393 and 394.
        auto* pTab = new CDDCheckButton(off.x + 28 * i, off.y, off.x + 28 * i + 28, off.y + 28, kTabs[i],
                                        IDC_RES_PRIORITY_TAB + i, kTabStyle);
        pTab->SetColorKey(0);
        pTab->SetToolTipText(GetGameText(393 + i));
        pTab->EnableToolTip();
        AddChild(pTab);
    }
}

CResourcePanel::~CResourcePanel() = default;

void CResourcePanel::ClosePage()
{
    if (m_pPage) m_pPage->Close();
    m_pPage = nullptr;
}

void CResourcePanel::PlacePage(CGameDialog* pPage)
{
    m_pPage = pPage;
    AddChild(pPage);
    const POINT off = GetFrameOffset();
    pPage->MoveTo(off.x, off.y, true);
    Draw(true);
}

void CResourcePanel::Show()
{
    InterfaceToolWindow::Show();
    // Hide leaves the tabs' check marks alone, so the last page comes back; with neither checked,
    // the priority page opens.
    if (IsDlgButtonChecked(IDC_RES_SEND_TAB))
        ShowSendPage();
    else
        ShowPriorityPage();
}

void CResourcePanel::Hide()
{
    InterfaceToolWindow::Hide();
    ClosePage();
}

void CResourcePanel::ShowPriorityPage()
{
    CheckDlgButton(IDC_RES_PRIORITY_TAB, 1);
    CheckDlgButton(IDC_RES_SEND_TAB, 0);
    // The page goes before the preview, because a send page keeps a pointer to that preview.
    ClosePage();
    DestroyModelPreview();
    PlacePage(new CResourcePriorityPage());
}

void CResourcePanel::ShowSendPage()
{
    CheckDlgButton(IDC_RES_PRIORITY_TAB, 0);
    CheckDlgButton(IDC_RES_SEND_TAB, 1);
    ClosePage();
    // Must come before the page is constructed: its constructor fetches the preview from this
    // panel.
    CreateModelPreview(true);
    PlacePage(new CSendResourcesPage(this));
}

LRESULT CResourcePanel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int nId = int(wParam & 0xFFFF);
        if (nId == IDC_RES_PRIORITY_TAB) {
            ShowPriorityPage();
            return 1;
        }
        if (nId == IDC_RES_SEND_TAB) {
            ShowSendPage();
            return 1;
        }
    }
    return InterfaceToolWindow::WndProc(msg, wParam, lParam);
}
