// The chat controls of the network game, the briefing room and the match's chat bar: the input
// line that sends what the player types to its recipients and echoes it into a history list,
// and the history list that shows each line in its speaker's colour.
#pragma once

#include "gui/DDControls.h"
#include "gui/DDListBox.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A received chat line is cut to this many bytes, and one line fills at most this many rows of
// the history.
constexpr size_t kMaxChatLineBytes = 254;
constexpr int kMaxLinePieces = 99;

// The sender and text of a session's chat system message of cb bytes: false when the message is
// shorter than its record or its text does not lie, terminated, within it.
bool ReadChatSystemMessage(const void* pMessage, size_t cb, int32_t* pdpidFrom, const char** ppszText);

// A typed line that begins (after blanks) with "debug": the developer console's.
bool IsConsoleLine(const char* pszTyped);

class CChatListBox : public CDDListBox {
public:
    CChatListBox(int left, int top, int right, int bottom, int nId);
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CChatListBox") || CDDListBox::IsKindOf(pszTypeName);
    }
    // A line in the speaker's colour, wrapped at 370 pixels.
    virtual void AddLine(int32_t dpidSpeaker, const char* pszText);
    // A received chat message: its sender's line.
    void AddChatMessage(int32_t dpidSender, const char* pszText);
    // A chat of the session arrived: its line is added as another machine's.
    void OnChatMessage(int32_t dpidSender, const char* pszText) { AddChatMessage(dpidSender, pszText); }
    // The speaker's colour (0xBBGGRR), kept lightened halfway to white.
    void SetSpeakerColour(int32_t dpid, COLORREF colour);
    COLORREF GetSpeakerColour(int32_t dpid) const;

private:
    std::map<int32_t, COLORREF> m_SpeakerColours;
};

class CChatEdit : public CDDEdit {
public:
    CChatEdit(int left, int top, int right, int bottom, int nId, CChatListBox* pHistory, int32_t dpidSpeaker,
              const char* pszSpeakerName);
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CChatEdit") || CDDEdit::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The speaker the line is sent for and shown as (a null name is taken as empty).
    void SetIdentity(int32_t dpidSpeaker, const char* pszSpeakerName)
    {
        m_dpidSpeaker = dpidSpeaker;
        m_strSpeakerName = pszSpeakerName ? pszSpeakerName : "";
    }
    int32_t GetSpeaker() const { return m_dpidSpeaker; }
    // Sends one finished line to one recipient: the game session's chat here; the lobby's chat
    // line sends it on the lobby connection instead.
    virtual void SendChatText(int32_t dpidTo, const char* pszText);
    // The player a whisper (">name text") goes to: -1 where the line knows no users and a
    // ">" line is an ordinary one, 0 for a name no user has (the history says so and the
    // line goes out as an ordinary one).
    virtual int32_t FindWhisperAddressee(const char* pszName);
    void ClearRecipients() { m_Recipients.clear(); }
    // 0 is every player.
    void AddRecipient(int32_t dpid) { m_Recipients.push_back(dpid); }
    const std::vector<int32_t>& GetRecipients() const { return m_Recipients; }
    // What Enter does: the typed line goes to the recipients and into the history, and the
    // field is emptied. A line that begins with "debug" is the developer console's: it runs
    // here and is never sent.
    void SubmitLine();

private:
    CChatListBox* m_pHistory;
    int32_t m_dpidSpeaker;
    std::string m_strSpeakerName;
    std::vector<int32_t> m_Recipients;
};
