// A small match for the rules: fresh match globals, recording stand-ins for the match
// screen and the end of match, numbered texts ("T229" for text 229), and players that each
// hold one unit so that nobody is eliminated unless a test takes the unit away.
#pragma once

#include "match/Eliminations.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/PlayerSeams.h"
#include "match/RulesSeams.h"
#include "match/SliceSeams.h"
#include "objects/GameObject.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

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
    std::vector<int> gameOvers;
    int nRankings = 0;
    int nExtraScores = 0;
    std::vector<uint32_t> selectionLeft;
    int nSelectionOver = 0;
    int nCountdownShown = 0;
    std::string strCountdown;
    bool bSpeechDone = true;
    bool bScreen = true;
    std::vector<std::pair<int, bool>> buttons;

    int CountText(const std::string& str) const
    {
        return int(std::count_if(messages.begin(), messages.end(), [&](const ShownMessage& m) { return m.strText == str; }));
    }
};

inline RulesRecord* g_pRulesRecord = nullptr;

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
        ResetRulesHooks();
        ResetSliceHooks();
        g_nLocalPlayer = 0;
        g_bNetworkGame = 0;
        g_bPlayingReplay = 0;
        g_dwGameTime = 0;
        for (int n = 0; n < kGameTextCount; ++n) {
            const std::string str = "T" + std::to_string(n);
            SetGameText(n, str.c_str());
        }
        g_pRulesRecord = &m_Record;
        RulesHooks& h = g_RulesHooks;
        h.pfnHasMasterInterface = [] { return g_pRulesRecord->bScreen; };
        h.pfnShowMessage = [](int nId, int nLayout, const char* psz, uint32_t dwMs, uint32_t) {
            g_pRulesRecord->messages.push_back({nId, nLayout, psz, dwMs});
        };
        h.pfnRemoveMessage = [](int nId) { g_pRulesRecord->removed.push_back(nId); };
        h.pfnOnGameOver = [](int nReason) { g_pRulesRecord->gameOvers.push_back(nReason); };
        h.pfnRankAndChooseCutScene = [] { ++g_pRulesRecord->nRankings; };
        h.pfnAddExtraScore = [] { ++g_pRulesRecord->nExtraScores; };
        h.pfnSelectionTimeLeft = [](uint32_t dwMs) { g_pRulesRecord->selectionLeft.push_back(dwMs); };
        h.pfnSelectionTimeOver = [] { ++g_pRulesRecord->nSelectionOver; };
        h.pfnShowCountdownBox = [](const char* psz, uint32_t) {
            ++g_pRulesRecord->nCountdownShown;
            g_pRulesRecord->strCountdown = psz;
        };
        h.pfnSpeechCuesDone = [] { return g_pRulesRecord->bSpeechDone; };
        h.pfnSetBarButtonEnabled = [](int nId, bool bEnable) { g_pRulesRecord->buttons.push_back({nId, bEnable}); };
    }

    void TearDown() override
    {
        for (CPlayer& p : g_aPlayers)
            while (p.GetFirstObject()) p.RemoveObject(p.GetFirstObject());
        m_Units.clear();
        ResetAllGlobals();
        ResetRulesHooks();
        ResetSliceHooks();
        ResetPlayerSeams();
        FreeGameText();
        g_pRulesRecord = nullptr;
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

    RulesRecord m_Record;
    std::vector<std::unique_ptr<CGameObject>> m_Units;
};
