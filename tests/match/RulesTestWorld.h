// A small match for the rules: fresh match globals, a recording match screen, numbered texts
// ("T229" for text 229), and players that each hold one unit so that nobody is eliminated
// unless a test takes the unit away. The game over and the ranking are the real ones: the
// front-end commands they post are collected from the message queue.
#pragma once

#include "match/Eliminations.h"
#include "match/GameOver.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "interface/MasterInterface.h"
#include "match/Player.h"
#include "interface/InterfaceSeams.h"
#include "objects/GameObject.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "win/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

struct ShownMessage {
    int nId;
    int nLayout;
    std::string strText;
    uint32_t dwMs;
};

struct RulesRecord {
    std::vector<ShownMessage> messages;
    std::vector<int> removed;
    std::vector<int> posts;
    std::vector<uint32_t> selectionLeft;
    int nSelectionOver = 0;
    bool bSpeechDone = true;
    int nCountdownShown = 0;
    std::string strCountdown;
    std::vector<std::pair<int, bool>> buttons;
    int nSaveWindows = 0;
    std::vector<int> endSequence;

    int CountText(const std::string& str) const
    {
        return int(std::count_if(messages.begin(), messages.end(), [&](const ShownMessage& m) { return m.strText == str; }));
    }
};

// The match screen as the rules see it: what they ask of it is recorded; its speech-cue test
// answers what the test sets.
class CRecordingMatchScreen : public CMasterInterface {
public:
    explicit CRecordingMatchScreen(RulesRecord& record) : CMasterInterface(LevelInfoRecord()), m_Record(record) {}

    bool IsScenarioSpeechFinished() const override { return m_Record.bSpeechDone; }
    void ShowRulesMessage(int nId, int nLayout, const char* pszText, uint32_t dwMs, uint32_t) override
    {
        m_Record.messages.push_back({nId, nLayout, pszText, dwMs});
    }
    void RemoveRulesMessage(int nId) override { m_Record.removed.push_back(nId); }
    void SelectionTimeLeft(uint32_t dwMs) override { m_Record.selectionLeft.push_back(dwMs); }
    void SelectionTimeOver() override { ++m_Record.nSelectionOver; }

private:
    RulesRecord& m_Record;
};

// The parts of the in-game interface that the rules ask for and that are not built yet.
class CRecordingInterface : public CMatchInterfaceStandIn {
public:
    explicit CRecordingInterface(RulesRecord& record) : m_Record(record) {}
    void ShowRulesCountdownBox(const char* pszText, uint32_t) override
    {
        ++m_Record.nCountdownShown;
        m_Record.strCountdown = pszText;
    }
    void SetBarButtonEnabled(int nId, bool bEnable) override { m_Record.buttons.push_back({nId, bEnable}); }
    void OpenSaveReplayWindow() override { ++m_Record.nSaveWindows; }
    void StartEndSequence(int nValue1, int nValue2, int nWinner) override { m_Record.endSequence = {nValue1, nValue2, nWinner}; }

private:
    RulesRecord& m_Record;
};

class RulesWorld : public ::testing::Test {
public:
    // Settings of a match of nPlayers with every time limit off.
    static CGameSettings Settings(int nPlayers)
    {
        CGameSettings s;
        s.SetDefaults();
        s.m_nPlayerCount = nPlayers;
        s.m_nTimeTotal = s.m_nTimeScout = s.m_nTimeAttack = s.m_nTimeMine = -1;
        s.m_nTimeSelect = s.m_nTimeDesign = 0;
        s.m_nStyle = 0;
        s.m_nPlayStyle = 1;
        s.m_nOptions = 0;
        s.m_nGameFormat = 0;
        return s;
    }

protected:
    void SetUp() override
    {
        ResetAllGlobals();
        DrainPosts();
        g_nLocalPlayer = 0;
        g_bNetworkGame = 0;
        g_bPlayingReplay = 0;
        g_dwGameTime = 0;
        for (int n = 0; n < kGameTextCount; ++n) {
            const std::string str = "T" + std::to_string(n);
            SetGameText(n, str.c_str());
        }
        // The screen is the program's while it lives: the release of a match deletes it.
        g_pMasterInterface = new CRecordingMatchScreen(m_Record);
        SetMatchInterfaceStandIn(&m_Interface);
    }

    void TearDown() override
    {
        for (CPlayer& p : g_aPlayers)
            while (p.GetFirstObject()) p.RemoveObject(p.GetFirstObject());
        m_Units.clear();
        SetMatchInterfaceStandIn(nullptr);
        DestroyMasterInterface();
        g_pMasterInterface = nullptr;
        ResetAllGlobals();
        DrainPosts();
        FreeGameText();
        g_dwGameTime = 0;
    }

    // The players below nPlayers each hold a unit and a team of their own; the other
    // slots are out, as the level load leaves them.
    void StartMatch(const CGameSettings& s)
    {
        g_GameRules.ApplySettings(s);
        for (int p = 0; p < kPlayerCount; ++p) {
            g_aPlayers[p].m_bGone = p < s.m_nPlayerCount ? 0 : 1;
            if (p < s.m_nPlayerCount) {
                GiveUnit(p);
                g_GameRules.CreateTeam(nullptr, p);
            }
        }
    }

    CGameObject* GiveUnit(int nPlayer, uint32_t dwType = 0x401201, uint32_t dwState = 0)
    {
        auto p = std::make_unique<CGameObject>(nullptr, nullptr);
        p->m_wPlayer = uint16_t(nPlayer);
        p->Type = dwType;
        p->State = dwState;
        g_aPlayers[nPlayer].AddObject(p.get());
        m_Units.push_back(std::move(p));
        return m_Units.back().get();
    }

    void TakeUnits(int nPlayer)
    {
        while (g_aPlayers[nPlayer].GetFirstObject()) g_aPlayers[nPlayer].RemoveObject(g_aPlayers[nPlayer].GetFirstObject());
    }

    // Runs the rules' update every 300 ms of game time up to dwUntil.
    static void RunUntil(uint32_t dwUntil)
    {
        while (g_dwGameTime < dwUntil) {
            g_dwGameTime = std::min(dwUntil, g_dwGameTime + 300);
            g_GameRules.Update();
        }
    }

    static int Snapshots(int nPlayer)
    {
        int n = 0;
        for (const CStatsSnapshot* p = g_aPlayers[nPlayer].m_pFirstSnapshot; p; p = p->pNext) ++n;
        return n;
    }

    // Without a match screen: the rules show nothing.
    static void RemoveScreen() { DestroyMasterInterface(); }

    // The front-end commands posted since the last look (the game over's and the results').
    const std::vector<int>& Posts()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) m_Record.posts.push_back(int(msg.wParam));
        return m_Record.posts;
    }
    static void DrainPosts()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
        }
    }

    RulesRecord m_Record;
    CRecordingInterface m_Interface{m_Record};
    std::vector<std::unique_ptr<CGameObject>> m_Units;
};
