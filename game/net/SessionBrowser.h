// The session browser: the screen on which a guest picks the game session to join. It lists
// the sessions of this program found on the game connection, looks again every five seconds
// (the enumeration goes on in the session layer between two looks), and joins the chosen one.
// A session with no room left can be chosen but not joined; a player row cannot be chosen.
#pragma once

#include "gui/DDTreeView.h"
#include "gui/MenuScreen.h"
#include "net/NetDPlay.h"

#include <cstdint>
#include <vector>

enum : int {
    SESSION_TREE = 1031,
};

class CSessionBrowser : public CMenuScreen {
public:
    CSessionBrowser();
    ~CSessionBrowser() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The sessions known so far (the list is made anew at every look).
    void RefreshSessions();
    // The players of the chosen session are not asked for: the list stays empty.
    void RefreshPlayers();
    void FillTree();
    // The index of the session of that instance, -1 when none is listed.
    int FindSession(const GUID& guidInstance) const;
    void OnTimer();
    void StopEnumeration();

    const GUID& GetSelectedSession() const { return m_guidSelected; }
    const std::vector<CNetSession>& GetSessions() const { return m_Sessions; }
    CDDTreeView* GetTree() const { return m_pTree; }
    UINT_PTR GetTimerId() const { return m_nTimerId; }

protected:
    // Where the sessions come from: the game connection's enumeration.
    virtual void EnumerateSessions(DWORD dwFlags);

    std::vector<CNetSession> m_Sessions;
    std::vector<CNetPlayerEntry> m_Players;

private:
    bool Join();

    CDDTreeView* m_pTree = nullptr;
    UINT_PTR m_nTimerId = 0;
    CDDImageList m_Images;
    GUID m_guidSelected{};
};

// The row of a session: its name and its players now and at most.
std::string SessionRowText(const CNetSession& session);

// The browser on the game connection (closing a session it still has open first): true when
// the player joined a session, whose instance is then in *pguidSession. TCP/IP needs no
// dialling; the other service providers are not offered on this platform.
bool RunSessionBrowser(GUID* pguidSession);
