// The screens before a connection is opened: the multiplayer menu (join, host or back), the
// menu of the service providers that work here, and the settings screen of the chosen
// provider, which takes the player's name, the session a host creates or the address a guest
// joins at. They fill g_ConnectRequest; the settings are kept in the section "MultiPlay" of
// the settings file, written only when the screen's "Save" box is checked ("Save" itself is
// written on every OK).
#pragma once

#include "gui/MenuScreen.h"
#include "net/ConnectRequest.h"

// Edit fields of the settings screens: 200 wide from x 320, 24 high, row k at y 119 + 60 k.
enum : int {
    CONNECT_SAVE_BOX = 1000,
    CONNECT_NAME_EDIT = 1001,
    CONNECT_SESSION_EDIT = 1002,
    CONNECT_ADDRESS_EDIT = 1003,
};

class CConnectionSettingsScreen : public CMenuScreen {
public:
    CConnectionSettingsScreen(CNetConnectRequest* pRequest, const char* pszScreenName);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // LoadSettings, ShowRequest, the modal loop: 1 after OK, 2 after Back.
    int Run();

    virtual bool Validate() const;
    virtual void ShowRequest();
    virtual void ReadControls();
    virtual void SaveSettings() const;
    virtual void LoadSettings();

protected:
    bool IsHosting() const { return (m_pRequest->m_dwFlags & CONNECT_HOST) != 0; }
    CDDEdit* AddEditRow(int nRow, int nId);
    void SetEditText(int nId, const char* pszText);
    void ReadEditText(int nId, char* pszBuffer, int cbBuffer);

    CNetConnectRequest* m_pRequest;
};

class CTcpIpSettingsScreen : public CConnectionSettingsScreen {
public:
    explicit CTcpIpSettingsScreen(CNetConnectRequest* pRequest);
    void ShowRequest() override;
    void ReadControls() override;
    void SaveSettings() const override;
    void LoadSettings() override;
};

// The multiplayer menu: false after Back. Join and host go on, a host with the request's flag.
bool RunJoinBackMenu();
// The lobby's own window for a request of the online lobby (flags 0x6): lobby/LobbyLoginWindow.h.
bool ShowConnectionSettingsScreen(CNetConnectRequest* pRequest);
