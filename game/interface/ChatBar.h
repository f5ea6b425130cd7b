// The chat bar at the top centre of the match screen: a recipient box (everybody, or one other
// human player) and a one-line input. Every chat line, sent or received, shows for ten seconds
// as the centred message of the moment. A received line is only ever shown: the developer
// console runs from the local input alone (CChatEdit).
#pragma once

#include "gui/InterfaceWindow.h"
#include "net/ChatControls.h"

#include <cstdint>

constexpr int kChatBarId = 12000;
enum ChatBarControl : int { IDC_CHAT_EDIT = 12001, IDC_CHAT_HISTORY = 12002, IDC_CHAT_RECIPIENT = 12003 };
// The id of the centred message that shows the chat line of the moment.
constexpr int kChatMessageId = 12004;

// The history of the chat bar (never shown): each line that arrives is the chat message of
// the moment.
class CChatBarListBox : public CChatListBox {
public:
    using CChatListBox::CChatListBox;
    void AddLine(int32_t dpidSpeaker, const char* pszText) override;
};

class CDDComboBox;

class CChatBar : public InterfaceWindow {
public:
    CChatBar();
    ~CChatBar() override;
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CChatBar") || InterfaceWindow::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Hide() override;
    void Show() override;
    // A chat message that arrived from the session (sender's network id and text).
    void OnChatMessage(int32_t dpidSender, const char* pszText);

    CChatEdit* GetInput() const { return m_pInput; }
    CChatBarListBox* GetHistory() const { return m_pHistory; }
    CDDComboBox* GetRecipientBox() const { return m_pRecipients; }

private:
    CChatEdit* m_pInput = nullptr;
    CChatBarListBox* m_pHistory = nullptr;
    CDDComboBox* m_pRecipients = nullptr;
};

extern CChatBar* g_pChatBar;

// Shows the input line when it is hidden and hides it when it is shown; 0 without a chat bar.
int ToggleChatBar();
// A chat line recorded in a replay, shown as a plain radio line.
void ShowReplayChatLine(const char* pszText);
// The chat line of the moment: the earlier one goes, the text shows centred for ten seconds
// in the local player's colour.
void ShowChatMessage(const char* pszText);
