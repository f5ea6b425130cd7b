#include "net/ChatControls.h"

#include "interface/ChatBar.h"
#include "net/BriefingRoom.h"
#include "net/NetSeams.h"
#include "shell/GameText.h"
#include "shell/Console.h"
#include "shell/Shell.h"

#include "BitmapFont.h"
#include "win/dplay.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr int kWrapWidth = 370;

// The longest head of the text that fits the width, cut at a blank where there is one.
size_t FittingLength(CBitmapFont* pFont, const char* pszText)
{
    const size_t n = std::strlen(pszText);
    if (!pFont) return n;
    size_t nFit = 0, nBlank = 0;
    for (size_t i = 1; i <= n; ++i) {
        SIZE size = {0, 0};
        MeasureFontText(pFont, pszText, int(i), &size);
        if (size.cx > kWrapWidth) break;
        nFit = i;
        if (pszText[i - 1] == ' ') nBlank = i;
    }
    if (nFit == 0) return 1;
    if (nFit < n && nBlank > 0) return nBlank;
    return nFit;
}

} // namespace

bool IsConsoleLine(const char* pszTyped)
{
    if (!pszTyped) return false;
    while (*pszTyped == ' ') ++pszTyped;
    return strncasecmp(pszTyped, "debug", 5) == 0;
}

bool ReadChatSystemMessage(const void* pMessage, size_t cb, int32_t* pdpidFrom, const char** ppszText)
{
    if (!pMessage || cb < sizeof(DPMSG_CHAT)) return false;
    DPMSG_CHAT m;
    std::memcpy(&m, pMessage, sizeof m);
    const auto* pBegin = static_cast<const uint8_t*>(pMessage);
    const auto* pChat = reinterpret_cast<const uint8_t*>(m.lpChat);
    if (!pChat || pChat < pBegin || pChat + sizeof(DPCHAT) > pBegin + cb) return false;
    DPCHAT chat;
    std::memcpy(&chat, pChat, sizeof chat);
    const auto* pText = reinterpret_cast<const uint8_t*>(chat.lpszMessageA);
    if (!pText || pText < pBegin || pText >= pBegin + cb || !std::memchr(pText, 0, size_t(pBegin + cb - pText)))
        return false;
    if (pdpidFrom) *pdpidFrom = int32_t(m.idFromPlayer);
    if (ppszText) *ppszText = chat.lpszMessageA;
    return true;
}

// ---- CChatListBox ------------------------------------------------------------------------------

CChatListBox::CChatListBox(int left, int top, int right, int bottom, int nId)
    : CDDListBox(left, top, right, bottom, nId, 100)
{
}

void CChatListBox::AddLine(int32_t dpidSpeaker, const char* pszText)
{
    if (!pszText) return;
    const COLORREF colour = GetSpeakerColour(dpidSpeaker);
    std::string rest(pszText);
    int nPieces = 0;
    do {
        // However narrow the pieces come out, a line fills at most this many rows.
        if (++nPieces > kMaxLinePieces) break;
        const size_t n = FittingLength(m_pFont, rest.c_str());
        const int nIndex = AddText(rest.substr(0, n).c_str());
        if (nIndex >= 0) SetItemData(nIndex, colour);
        rest.erase(0, n);
    } while (!rest.empty());
}

void CChatListBox::AddChatMessage(int32_t dpidSender, const char* pszText)
{
    if (!pszText) return;
    // A line from another machine is as long as a typed one at most.
    AddLine(dpidSender, std::string(pszText, strnlen(pszText, kMaxChatLineBytes)).c_str());
}

void CChatListBox::SetSpeakerColour(int32_t dpid, COLORREF colour)
{
    auto lighter = [](COLORREF c, int nShift) { return ((((c >> nShift) & 0xFF) + 255) / 2) << nShift; };
    m_SpeakerColours[dpid] = lighter(colour, 0) | lighter(colour, 8) | lighter(colour, 16);
}

COLORREF CChatListBox::GetSpeakerColour(int32_t dpid) const
{
    const auto it = m_SpeakerColours.find(dpid);
    return it != m_SpeakerColours.end() ? it->second : 0xFFFFFF;
}

// ---- CChatEdit ---------------------------------------------------------------------------------------

CChatEdit::CChatEdit(int left, int top, int right, int bottom, int nId, CChatListBox* pHistory, int32_t dpidSpeaker,
                     const char* pszSpeakerName)
    : CDDEdit(left, top, right, bottom, "", nId, 80), m_pHistory(pHistory), m_dpidSpeaker(dpidSpeaker),
      m_strSpeakerName(pszSpeakerName ? pszSpeakerName : "")
{
}

void CChatEdit::SendChatText(int32_t dpidTo, const char* pszText) { SendChatLine(dpidTo, pszText); }

namespace {
// The addressee of the last whisper, for a line that starts with ">>".
std::string s_strLastWhisperName;
} // namespace

int32_t CChatEdit::FindWhisperAddressee(const char*) { return -1; }

void CChatEdit::SubmitLine()
{
    char szText[256] = {};
    GetText(szText, sizeof(szText));
    if (szText[0]) {
        std::string line = m_strSpeakerName + "> " + szText;
        // The developer console's own lines run here and nowhere else: they are never sent
        // (in a network game the console refuses them, and nothing happens at all).
        if (IsConsoleLine(szText)) {
            std::string strConsole;
            if (HandleConsoleChatLine(line.c_str(), &strConsole) && m_pHistory)
                m_pHistory->CChatListBox::AddLine(m_dpidSpeaker, strConsole.c_str());
        } else {
            // A whisper, where the line knows the users (">name text" keeps the name in front
            // of the text; ">>text" goes to the last one whispered to): that user alone.
            int32_t dpidWhisper = -1;
            if (szText[0] == '>' && !g_bBriefingRoomOpen && !g_bMatchRunning) {
                const bool bAgain = szText[1] == '>';
                const std::string addressee =
                    bAgain ? s_strLastWhisperName : std::string(szText + 1, std::strcspn(szText + 1, " "));
                const char* pszMessage = szText + (bAgain ? 2 : 1);
                const int32_t dpid = addressee.empty() ? 0 : FindWhisperAddressee(addressee.c_str());
                if (dpid > 0) {
                    s_strLastWhisperName = addressee;
                    dpidWhisper = dpid;
                    line = "[" + m_strSpeakerName + "]: " + pszMessage;
                } else if (dpid == 0 && m_pHistory) {
                    m_pHistory->AddLine(m_dpidSpeaker, GetGameText(943));
                }
            }
            if (dpidWhisper > 0) SendChatText(dpidWhisper, line.c_str());
            else
                for (int32_t dpid : m_Recipients) SendChatText(dpid, line.c_str());
            if (m_pHistory) m_pHistory->AddLine(m_dpidSpeaker, line.c_str());
        }
        SetText("");
        SetSel(0, 0);
        Draw(true);
    }
    if (g_bMatchRunning) ToggleChatBar();
}

LRESULT CChatEdit::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_KEYDOWN && wParam == VK_RETURN && HasFocus()) {
        SubmitLine();
        return m_nId;
    }
    if (msg == WM_CHAR && (wParam == '\r' || wParam == '\n')) return m_nId;
    return CDDEdit::WndProc(msg, wParam, lParam);
}
