/*
 * Shows a column of labels beside a column of numbers: stocks, time left and flags, as the game's
 * rules call for. The constructor writes the labels once and UpdateValues rewrites the numbers, so
 * both must test the same rules in the same order or the rows no longer match. Fresh numbers are
 * compared with g_Remembered, which outlives the window, and the text is replaced only on a
 * difference. The countdown box is separate: its holder pointer is the one record of whether it is
 * open, and its destructor clears it. SendResignCommand builds and sends a single message.
 */
#include "interface/ResourceWindow.h"

#include "interface/InterfaceKinds.h"
#include "interface/MasterInterface.h"
#include "economy/Resources.h"
#include "gui/DDControls.h"
#include "gui/InGameSeams.h"
#include "gui/MessagePanels.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/PlayerOrders.h"
#include "objects/GameObject.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <cstdio>
#include <cstring>

CResourceWindow* g_pResourceWindow = nullptr;

namespace {

constexpr int kWidth = 134;
constexpr int kRowHeight = 12;

// What the window last showed.
struct Remembered {
    int32_t anTotals[7];
    int32_t nCredits;
    int32_t nMinutes;
    int32_t nTurnSeconds;
    int32_t nFlags;
};
Remembered g_Remembered = {{500000, 500000, 500000, 500000, 500000, 500000, 500000}, 0, 0, 0, 0};

CCountdownBox* g_pCountdownBox = nullptr;

// Decides the label row in the constructor and the value row in UpdateValues, so both appear
// together.
bool ShowsMinutes()
{
    return g_GameRules.GetSettings().m_nTimeTotal != -1 || (g_GameRules.IsHunterAndHunted() && g_GameRules.HasHuntSchedule());
}

int32_t MinutesLeft() { return g_GameRules.GetSettings().m_nTimeTotal - g_GameRules.m_nGameMinutes; }
// The deadline is in seconds, the game time in milliseconds: deadline 300 at time 245900 leaves
// 300 - 245 = 55. Past the deadline the result is negative.
int32_t TurnSecondsLeft() { return g_GameRules.m_nTurnDeadline - int32_t(g_dwGameTime / 1000); }

void AppendLine(std::string& s, const char* pszFormat, const char* pszText)
{
    char sz[128];
    std::snprintf(sz, sizeof(sz), pszFormat, pszText ? pszText : "");
    s += sz;
}

void AppendValue(std::string& s, int32_t n)
{
    // The longest case, a space, "-2147483648" and the line break, needs 14 bytes with the
    // terminator.
    char sz[32];
    std::snprintf(sz, sizeof(sz), " %d\n", n);
    s += sz;
}

// A negative amount on either side gives -1, and as -1 is itself negative it persists through the
// rest of a sum: 30 and 20 give 50, but -1 and 50 stay -1.
int32_t AddHeld(int32_t a, int32_t b) { return (a < 0 || b < 0) ? -1 : a + b; }

} // namespace

// Starts the first four totals from the player's stocks, then adds what each living structure
// holds of all seven. The array is zeroed before the player is checked, so an invalid number
// yields zeros.
void GetPlayerResourceTotals(int32_t anTotals[7], int nPlayer)
{
    for (int i = 0; i < 7; ++i) anTotals[i] = 0;
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return;
    const CPlayer& player = g_aPlayers[nPlayer];
    // This order is also the row order after the credits, so it must match the labels in the
    // constructor; its first four entries must match kStocks.
    static const int kCodes[7] = {RESOURCE_STEEL, RESOURCE_AMMO, RESOURCE_FUEL, RESOURCE_POWER,
                                  RESOURCE_COAL, RESOURCE_IRON_ORE, RESOURCE_PHOSNIT};
    static const int kStocks[4] = {STOCK_STEEL, STOCK_AMMO, STOCK_FUEL, STOCK_POWER};
    for (int i = 0; i < 4; ++i) anTotals[i] = player.m_anStocks[kStocks[i]];
    int nSteps = 0;
    // The step count bounds the walk by the number of objects there can be, even if the chain does
    // not end.
    for (CGameObject* p = GetPlayerFirstObject(nPlayer); p && nSteps < kMaxObjects; p = GetNextPlayerObject(p), ++nSteps) {
        if (!(p->Type & TYPE_STRUCTURE) || (p->State & ui::kStateDead)) continue;
        for (int i = 0; i < 7; ++i) anTotals[i] = AddHeld(anTotals[i], GetResourceAmount(p, kCodes[i]));
    }
}

CResourceWindow::CResourceWindow()
{
    m_dwFrameStyle = 0;
    std::string labels;
    // One label for the credits, then seven in the order of the totals.
    if (!g_GameRules.IsSkirmish())
        for (int n : {180, 62, 59, 42, 392, 128, 129, 126}) {
            AppendLine(labels, "%s :\n", GetGameText(n));
            ++m_nLabelLines;
        }
    if (ShowsMinutes()) {
        AppendLine(labels, "%s :\n", GetGameText(422));
        ++m_nLabelLines;
    }
    if (g_GameRules.IsTurnBased()) {
        AppendLine(labels, "%s :\n", GetGameText(823));
        ++m_nLabelLines;
    }
    if (g_GameRules.IsCaptureTheFlag()) {
        AppendLine(labels, "%s :\n", GetGameText(824));
        ++m_nLabelLines;
    }
    SetColors(0, 0);
    // Comes after the labels are counted, since they set the height: nine rows give 108. With no
    // rows the window is still one row high.
    Init(kWidth, kRowHeight * std::max(m_nLabelLines, 1), -1, -1);
    SetColorKey(0);
    m_pLabels = new CDDStatic(0, 0, 80, 120, labels.c_str(), WS_VISIBLE | SS_RIGHT);
    m_pValues = new CDDStatic(80, 0, kWidth, 120, "", WS_VISIBLE);
    // Both columns share one font, which keeps each number level with its label.
    for (CDDStatic* s : {m_pLabels, m_pValues}) {
        s->SetFonts(g_pDDFonts[4], g_pDDFonts[4]);
        s->SetColors(0xFFFFFF, 0);
        s->m_dwState |= DDWS_CLIPPED;
        AddChild(s);
    }
    const int nLocal = int(g_nLocalPlayer);
    m_bShares = g_GameRules.SharesControl(nLocal);
    m_bFirstOfPair = m_bShares && g_GameRules.IsBaseController(nLocal);
    const uint16_t wPartner = m_bShares ? g_GameRules.GetControlPartner(nLocal) : uint16_t(0xFFFF);
    // The partner is read once here, with 0xFFFF turned into -1; later changes of the pairing are
    // not followed.
    m_nPartner = wPartner == 0xFFFF ? -1 : int(wPartner);
    // Starts the interval now, so the value column stays empty for the first second.
    m_dwLastRefresh = g_dwGameTime;
    g_pResourceWindow = this;
}

CResourceWindow::~CResourceWindow()
{
    if (g_pResourceWindow == this) g_pResourceWindow = nullptr;
}

const char* CResourceWindow::GetLabelText() const { return m_pLabels->Text() ? m_pLabels->Text() : ""; }
const char* CResourceWindow::GetValueText() const { return m_pValues->Text() ? m_pValues->Text() : ""; }

void CResourceWindow::Place(int x)
{
    // Kept so that Refresh can repeat the placement by itself.
    m_nPlaceX = x;
    Refresh();
}

void CResourceWindow::Refresh()
{
    const int w = m_rcWindow.right - m_rcWindow.left;
    RECT view;
    GetMainViewRect(&view);
    // x is the window's right edge, and a negative x stands for the right edge of the view. With x
    // = 640 and a width of 134 the left side lands at 506.
    MoveTo((m_nPlaceX < 0 ? view.right : m_nPlaceX) - w, 0, false);
}

void CResourceWindow::UpdateValues()
{
    // While hidden the refresh time is not moved on, so a window shown again after a while updates
    // on its next call.
    if (!IsShown() || g_dwGameTime - m_dwLastRefresh <= 1000) return;
    bool bChanged = false;
    // Starting from the old values keeps the fields that the current rules do not use equal to
    // what was remembered.
    Remembered now = g_Remembered;
    const int nLocal = int(g_nLocalPlayer);
    if (!g_GameRules.IsSkirmish() && nLocal < kPlayerCount) {
        GetPlayerResourceTotals(now.anTotals, nLocal);
        now.nCredits = g_aPlayers[nLocal].m_anStocks[STOCK_CREDITS];
        // Only the player of a pair who is not the base controller sees both players' sums; the
        // controller sees just their own.
        if (m_bShares && !m_bFirstOfPair && m_nPartner >= 0) {
            int32_t anPartner[7];
            GetPlayerResourceTotals(anPartner, m_nPartner);
            for (int i = 0; i < 7; ++i) now.anTotals[i] = AddHeld(now.anTotals[i], anPartner[i]);
            now.nCredits = AddHeld(now.nCredits, g_aPlayers[m_nPartner].m_anStocks[STOCK_CREDITS]);
        }
        if (std::memcmp(now.anTotals, g_Remembered.anTotals, sizeof(now.anTotals)) != 0 ||
            now.nCredits != g_Remembered.nCredits)
            bChanged = true;
    }
    if (ShowsMinutes()) {
        now.nMinutes = MinutesLeft();
        bChanged |= now.nMinutes != g_Remembered.nMinutes;
    }
    if (g_GameRules.IsTurnBased()) {
        now.nTurnSeconds = TurnSecondsLeft();
        bChanged |= now.nTurnSeconds != g_Remembered.nTurnSeconds;
    }
    if (g_GameRules.IsCaptureTheFlag()) {
        now.nFlags = g_GameRules.CountFlagsHeldBy(nLocal);
        bChanged |= now.nFlags != g_Remembered.nFlags;
    }
    if (bChanged) {
        g_Remembered = now;
        std::string values;
        if (!g_GameRules.IsSkirmish()) {
            // Credits come first, matching the first label.
            AppendValue(values, now.nCredits);
            for (int32_t n : now.anTotals) AppendValue(values, n);
        }
        if (ShowsMinutes()) AppendValue(values, now.nMinutes);
        if (g_GameRules.IsTurnBased()) AppendValue(values, now.nTurnSeconds);
        if (g_GameRules.IsCaptureTheFlag()) AppendValue(values, now.nFlags);
        m_pValues->SetText(values.c_str());
        ++m_dwRedraws;
        Draw(true);
    }
    // Moved on even when nothing changed, so the totals are counted at most about once a second.
    m_dwLastRefresh = g_dwGameTime;
}

void UpdateResourceWindow()
{
    if (g_pResourceWindow) g_pResourceWindow->UpdateValues();
}

void PlaceResourceWindow(int x)
{
    if (g_pResourceWindow) g_pResourceWindow->Place(x);
}

void ResetResourceWindowValues()
{
    // Fills each total with 0x20202020, that is 538976288, so that the next comparison finds a
    // difference and writes the numbers again.
    std::memset(g_Remembered.anTotals, 0x20, sizeof(g_Remembered.anTotals));
    g_Remembered.nCredits = g_Remembered.nMinutes = g_Remembered.nTurnSeconds = g_Remembered.nFlags = 0;
}

// ---- the countdown box ---------------------------------------------------------------------------------

CCountdownBox::CCountdownBox(const char* pszText, COLORREF crText, CCountdownBox** ppHolder) : m_ppHolder(ppHolder)
{
    RECT view;
    GetMainViewRect(&view);
    // The box is 16 high and ends 34 above the middle: a view from 0 to 480 has its middle at 240
    // and the box from 190 to 206.
    const int cy = (view.top + view.bottom) / 2;
    RECT r = {view.left + 40, cy - 50, view.right - 40, cy - 34};
    Setup(&r, pszText, crText, WS_VISIBLE | SS_CENTER);
}

CCountdownBox::~CCountdownBox()
{
    // Whoever deletes the box, its holder does not keep pointing at freed memory.
    if (m_ppHolder && *m_ppHolder == this) *m_ppHolder = nullptr;
}

void CCountdownBox::Open(CCountdownBox** ppHolder, const char* pszText, COLORREF crText)
{
    CMasterInterface* pScreen = GetMasterInterface();
    if (!pScreen || !pszText) return;
    // An open box just gets the new text; crText is ignored and the first colour stays.
    if (*ppHolder) {
        (*ppHolder)->SetText(pszText);
        (*ppHolder)->Draw(true);
        return;
    }
    *ppHolder = new CCountdownBox(pszText, crText, ppHolder);
    pScreen->AddChild(*ppHolder);
    (*ppHolder)->Draw(true);
}

void CCountdownBox::Close(CCountdownBox** ppHolder)
{
    // Held in a local because the destructor sets *ppHolder to null.
    CCountdownBox* pBox = *ppHolder;
    if (!pBox) return;
    pBox->m_dwStyle &= ~WS_VISIBLE;
    // Taken out of its parent before the delete, so the parent's child list keeps no pointer to
    // it.
    if (CDDWindow* pParent = pBox->GetParent()) pParent->RemoveChild(pBox);
    delete pBox;
}

void ShowCountdownBox(bool bShow)
{
    if (!bShow) {
        CCountdownBox::Close(&g_pCountdownBox);
        return;
    }
    // Showing it twice keeps the number it displays; Open would put the plain text back.
    if (g_pCountdownBox) return;
    // A local player number outside the table gets white.
    const COLORREF colour = g_nLocalPlayer < kPlayerCount ? g_aPlayers[g_nLocalPlayer].GetColour() : 0xFFFFFF;
    CCountdownBox::Open(&g_pCountdownBox, GetGameText(831), colour);
}

const CCountdownBox* GetCountdownBox() { return g_pCountdownBox; }

void UpdateCountdownBox(int nNumber)
{
    if (!g_pCountdownBox) return;
    char sz[300];
    std::snprintf(sz, sizeof(sz), "%s  %d", GetGameText(831), nNumber);
    g_pCountdownBox->SetText(sz);
    g_pCountdownBox->Draw(true);
    if (g_pMasterInterface) {
        g_pMasterInterface->Draw(true);
        // Runs a frame within this call, so the caller need not return to its own loop between two
        // numbers.
        RunFrame(g_pMasterInterface);
    }
}

void SendResignCommand(int nPlayer)
{
    // Aligned because the bytes are used as a CGameMessage, and zeroed so that bytes not written
    // below have a fixed value.
    alignas(CGameMessage) uint8_t ab[kResignSize] = {};
    reinterpret_cast<CGameMessage*>(ab)->Init(CMD_RESIGN, kResignSize);
    // The player number takes the four bytes from offset 12, so kResignSize must be at least 16.
    WriteMessageI32(ab, 12, nPlayer);
    SendGameMessage(reinterpret_cast<const CGameMessage*>(ab));
}
