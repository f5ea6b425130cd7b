// The lobby login window: the user picks one of the lobby accounts of the settings file
// ("MultiPlay": "NumLobby", "Lobby%d", "DefLobby"; a section per account: "ServerAddress",
// "ServerPort", "tcpip", "UserName", "Password", "SaveDetails"), sees its user name, types or
// confirms its password and chooses whether the details are kept. OK shows only while the user
// name is there and the password has at least 5 characters. On OK the connect request holds the
// account's user name, password and server.
#pragma once

#include "gui/MenuScreen.h"
#include "net/ConnectRequest.h"

class CDDComboBox;

enum : int {
    LOGIN_SAVE_BOX = 1000,
    LOGIN_USER_NAME = 1001,
    LOGIN_PASSWORD_EDIT = 1003,
    LOGIN_ACCOUNT_LIST = 1004,
};

// The shortest password OK accepts.
constexpr size_t kMinLobbyPasswordLength = 5;

class CLobbyLoginWindow : public CMenuScreen {
public:
    explicit CLobbyLoginWindow(CNetConnectRequest* pRequest);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    virtual bool IsComplete();
    virtual void ShowRecord();
    virtual void ApplyDialog();
    virtual void SaveAccount();
    virtual void LoadAccount();

    // The name of the account chosen in the list ("" when none is).
    std::string SelectedAccount() const;

protected:
    void UpdateControls();
    // The list index of an account (letter case aside), or -1.
    int FindAccount(const std::string& strAccount) const;
    // The account's user name and password into the request.
    void LoadAccount(const std::string& strAccount);

    CNetConnectRequest* m_pRequest;
    CDDComboBox* m_pAccounts = nullptr;
};

// Runs the window on the request: true after OK.
bool RunLobbyLoginWindow(CNetConnectRequest* pRequest);

// The current lobby account read into the request without a window (a "/LOBBY" start): its
// server, user name and password, the lobby flags of the request and the account bits of the
// lobby state word.
void ReadLobbyAccountSettings(CNetConnectRequest* pRequest);
// Whether the request holds what a log-on needs (a user name and a password long enough).
bool HasLobbyLogonDetails(const CNetConnectRequest& request);
