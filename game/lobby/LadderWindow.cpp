/*
 * Lays out the ladder table as rows of labels, asks the lobby server for its contents and writes
 * the answer into those labels. The constructor builds the rows, shows the waiting notice and
 * sends the request last. The answer comes later through OnApplicationMessage, which has
 * TakeOfferedLobbyLadder read it and passes it to ShowLadder. A column's first id plus a row
 * number ties the labels made in the constructor to the texts set later. ShowLadder also keeps the
 * own position, which RunLadderWindow returns after the modal run.
 */
#include "lobby/LadderWindow.h"

#include "campaign/CampaignScreens.h"
#include "gui/DDControls.h"
#include "gui/Menu3D.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyWrappers.h"
#include "net/NetDPlay.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum : int {
    TEXT_RANK = 496,
    TEXT_NAME = 54,
    TEXT_FIRST = 499,
    TEXT_SECOND = 502,
    TEXT_WAITING = 153,
};

constexpr size_t kLadderHeaderSize = 8;
constexpr int kRowTop = 117;
constexpr int kRowStep = 25;
constexpr int kRowHeight = 25;
// The ten rows have tops from 117 to 342 (117 + 25 * 9), so the last ends at 367 and the own row
// stands one row height below it.
constexpr int kOwnRowTop = 392;

struct LadderColumn {
    int nLeft, nRight, nText, nFirstId;
    uint32_t dwAlign;
};
// Position, name, first value, second value.
constexpr LadderColumn kColumns[4] = {{30, 100, TEXT_RANK, LADDER_POSITION, SS_RIGHT},
                                      {120, 320, TEXT_NAME, LADDER_NAME, SS_LEFT},
                                      {340, 460, TEXT_FIRST, LADDER_FIRST, SS_RIGHT},
                                      {480, 610, TEXT_SECOND, LADDER_SECOND, SS_RIGHT}};

// The words lie in the order position, second value, first value, and the name starts at byte 12.
// The caller must have made sure that the whole entry can be read.
LobbyLadderEntry ReadEntry(const uint8_t* p)
{
    LobbyLadderEntry entry;
    entry.nPosition = int32_t(ReadLobbyWord(p));
    entry.nSecond = int32_t(ReadLobbyWord(p + 4));
    entry.nFirst = int32_t(ReadLobbyWord(p + 8));
    // A name that fills its field is cut before its last byte.
    std::memcpy(entry.szName, p + 12, sizeof entry.szName - 1);
    entry.szName[sizeof entry.szName - 1] = '\0';
    return entry;
}

std::string Number(int32_t n) { return std::to_string(n); }

} // namespace

bool ReadLobbyLadder(const uint8_t* p, size_t cb, LobbyLadderAnswer* pAnswer)
{
    if (!p || !pAnswer || cb < kLadderHeaderSize) return false;
    const uint32_t dwType = ReadLobbyWord(p);
    if (dwType != LOBBY_WORLD_LADDER && dwType != LOBBY_TOURNAMENT_LADDER) return false;
    const uint32_t n = ReadLobbyWord(p + 4);
    // Dividing the bytes left by the entry size, instead of multiplying the count, keeps a huge
    // count from wrapping past this check.
    if (n > (cb - kLadderHeaderSize) / kLobbyLadderEntrySize) return false;
    *pAnswer = LobbyLadderAnswer();
    if (n == 0) return true;
    const uint8_t* pEntries = p + kLadderHeaderSize;
    // The last entry is the own one, not a row: a count of 13 gives min(12, 10) = 10 rows and
    // takes entry 12 as own, while a count of 1 gives no rows and just the own entry.
    const uint32_t nRows = std::min<uint32_t>(n - 1, kLadderRowCount);
    for (uint32_t i = 0; i < nRows; ++i) pAnswer->rows.push_back(ReadEntry(pEntries + kLobbyLadderEntrySize * i));
    pAnswer->bHasOwn = true;
    pAnswer->own = ReadEntry(pEntries + kLobbyLadderEntrySize * (n - 1));
    return true;
}

bool TakeOfferedLobbyLadder(const void* pMessage, LobbyLadderAnswer* pAnswer)
{
    if (!pMessage) return false;
    const uint8_t* p = static_cast<const uint8_t*>(pMessage);
    const uint32_t dwType = ReadLobbyWord(p);
    if (dwType != LOBBY_WORLD_LADDER && dwType != LOBBY_TOURNAMENT_LADDER) return false;
    // Such a message holds the entries its count says (and no ladder fills more than the
    // largest body the lobby receives).
    const uint32_t n = ReadLobbyWord(p + 4);
    // The bound is tested before a size is computed from the count, so that size stays within the
    // body capacity plus the header.
    if (n > kLobbyBodyCapacity / kLobbyLadderEntrySize) return false;
    return ReadLobbyLadder(p, kLadderHeaderSize + kLobbyLadderEntrySize * n, pAnswer);
}

CLadderWindow::CLadderWindow(int bWorld)
{
    LoadBackgroundModels(bWorld ? "wrldld" : "ladder");
    AddOKButton();
    for (const LadderColumn& c : kColumns) AddCampaignLabel(this, c.nLeft, 80, c.nRight, 105, 0, GetGameText(c.nText), c.dwAlign, 4);
    for (int r = 0; r <= kLadderRowCount; ++r) {
        const bool bOwn = r == kLadderRowCount;
        const int nTop = bOwn ? kOwnRowTop : kRowTop + kRowStep * r;
        // For the own row the name label gets id 1030 + 10 = 1040, clear of the rows' 1030 to
        // 1039.
        const int nId = bOwn ? LADDER_OWN_ROW : r;
        for (const LadderColumn& c : kColumns)
            AddCampaignLabel(this, c.nLeft, nTop, c.nRight, nTop + kRowHeight, c.nFirstId + nId, "", c.dwAlign, 2);
        if (bWorld) {
            C3DStatic* pBar = new C3DStatic(30, nTop - 2, 610, nTop + 18, "  ", WS_VISIBLE, "cell.a3d", nullptr);
            AddChild(pBar);
            if (pBar->m_pModel) m_LoopModels.push_back(pBar->m_pModel);
        }
    }
    // The labels must exist by now, since the notice is written into one of them (id 1034).
    ShowLadder(nullptr);
    uint8_t request[12];
    WriteLobbyWord(request, bWorld ? LOBBY_WORLD_LADDER_REQUEST : LOBBY_TOURNAMENT_LADDER_REQUEST);
    WriteLobbyWord(request + 4, g_LobbyModel.m_dwCurrentItem);
    WriteLobbyWord(request + 8, g_LobbyModel.m_dpidOwn);
    SendLobbyPlayMessage(&g_LobbyDPlay, g_LobbyModel.m_dpidOwn, g_LobbyModel.m_dpidServer, 0, request, sizeof request);
}

CLadderWindow::~CLadderWindow() = default;

void CLadderWindow::ShowLadder(const LobbyLadderAnswer* pAnswer)
{
    if (!pAnswer) {
        SetDlgItemText(LADDER_NAME + kLadderWaitingRow, GetGameText(TEXT_WAITING));
        return;
    }
    // Cleared before the rows are written: a fifth row then puts its name here, and a shorter
    // answer leaves no notice behind.
    SetDlgItemText(LADDER_NAME + kLadderWaitingRow, "");
    // Rows the answer does not hold keep what they showed.
    for (size_t i = 0; i < pAnswer->rows.size() && i < size_t(kLadderRowCount); ++i) {
        const LobbyLadderEntry& row = pAnswer->rows[i];
        const int n = int(i);
        SetDlgItemText(LADDER_POSITION + n, Number(row.nPosition).c_str());
        SetDlgItemText(LADDER_NAME + n, row.szName);
        SetDlgItemText(LADDER_FIRST + n, Number(row.nFirst).c_str());
        SetDlgItemText(LADDER_SECOND + n, Number(row.nSecond).c_str());
    }
    // An answer without any entry shows the own row as not placed.
    const LobbyLadderEntry own = pAnswer->bHasOwn ? pAnswer->own : LobbyLadderEntry();
    const bool bPlaced = own.nPosition != 0 && own.nPosition != -1;
    // The string from Number lives until the whole call ends, so its c_str() is valid while the
    // text is set.
    SetDlgItemText(LADDER_POSITION + LADDER_OWN_ROW, bPlaced ? Number(own.nPosition).c_str() : g_bLang4 ? "n.m." : "N/A");
    SetDlgItemText(LADDER_NAME + LADDER_OWN_ROW, own.szName);
    SetDlgItemText(LADDER_FIRST + LADDER_OWN_ROW, pAnswer->bHasOwn ? Number(own.nFirst).c_str() : "");
    SetDlgItemText(LADDER_SECOND + LADDER_OWN_ROW, pAnswer->bHasOwn ? Number(own.nSecond).c_str() : "");
    // Kept as received, so a -1 for "not placed" can become the window's result too.
    m_nOwnPosition = own.nPosition;
    Draw(true);
}

void CLadderWindow::OnApplicationMessage(void* pConnection, void* pMessage, uint32_t, uint32_t)
{
    if (pConnection != &g_LobbyDPlay) return;
    LobbyLadderAnswer answer;
    if (TakeOfferedLobbyLadder(pMessage, &answer)) ShowLadder(&answer);
}

LRESULT CLadderWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && LOWORD(wParam) == 1) {
        EndDialog(1);
        return 1;
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

// DoModal's own result is dropped; the position is read while the window object still exists.
int RunLadderWindow(int bWorld)
{
    CLadderWindow window(bWorld);
    window.DoModal();
    return window.GetOwnPosition();
}
