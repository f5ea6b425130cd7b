#include "Eliminations.h"

#include "GameRules.h"
#include "MatchGlobals.h"
#include "Player.h"
#include "GameOver.h"
#include "interface/MasterInterface.h"
#include "objects/GameObject.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/SoundEngine.h"
#include "shell/TraceFile.h"
#include "PresentationRandom.h"

#include <cstdio>

namespace {

int g_nGameOverReason = GO_NONE;

// A chain longer than the object table is damaged: the walk stops there.
constexpr int kMaxChainSteps = 8192;

// The player has forces: an object that is not a land mine (both bits 0x2000200) and is
// not dying (state bit 0x10000).
bool HasForces(const CGameObject* pFirst)
{
    int nSteps = 0;
    for (const CGameObject* p = pFirst; p && nSteps < kMaxChainSteps; p = p->GetNextPlayerObject(), ++nSteps)
        if ((p->Type & 0x2000200) != 0x2000200 && !(p->State & 0x10000)) return true;
    return false;
}

void AnnounceElimination(int nPlayer)
{
    const uint32_t dwColour = g_aPlayers[nPlayer].GetColour();
    char szText[256];
    // A match watched without a human seat has no player of its own on this machine: the
    // local seat is a computer player, and its elimination is announced as any other's, not
    // as the end of the watcher's game (the match goes on until one side is left).
    const bool bLocal = nPlayer == int(g_nLocalPlayer) && !g_aPlayers[nPlayer].m_bComputer;
    if (!bLocal) {
        if (g_bLang3) std::snprintf(szText, sizeof szText, "Elimination %s %d", GetGameText(33), nPlayer + 1);
        else std::snprintf(szText, sizeof szText, "%s %d %s", GetGameText(33), nPlayer + 1, GetGameText(283));
    } else {
        std::snprintf(szText, sizeof szText, "%s", GetGameText(282));
    }
    if (CMasterInterface* pScreen = GetMasterInterface()) pScreen->ShowRulesMessage(0, MSG_CENTRED, szText, 10000, dwColour);
    if (!bLocal) {
        // One of three sounds, drawn by the presentation: it never touches the world.
        const int nSound = 88 + (int(float(PresentationRandom()) / 32767.0f * 14.0f) % 3);
        PlaySoundEffect(nSound);
        return;
    }
    if (!g_bNetworkGame) {
        g_GameRules.SetPlayerOut(nPlayer);
        AddExtraScore();
    }
}

} // namespace

void CheckEliminations()
{
    for (int p = 0; p < kPlayerCount; ++p) {
        CPlayer& player = g_aPlayers[p];
        const CGameObject* pFirst = player.GetFirstObject();
        if (g_GameRules.SharesControl(p) && !pFirst) {
            const uint16_t wPartner = g_GameRules.GetControlPartner(p);
            if (wPartner < kPlayerCount) pFirst = g_aPlayers[wPartner].GetFirstObject();
        }
        if (HasForces(pFirst)) {
            player.m_bGone = 0;
            continue;
        }
        if (player.m_bGone) continue;
        player.m_bGone = 1;
        TracePrint(1, "Setting player %d as DEAD", p);
        if (CountSidesLeft() >= 2) AnnounceElimination(p);
    }
}

int CountSidesLeft()
{
    int j = 0;
    int b = -1;
    for (int p = 0; p < kPlayerCount; ++p) {
        if (g_aPlayers[p].m_bGone) continue;
        ++j;
        b = p;
    }
    if (j < 2) return j;
    if (g_GameRules.FindTeamOfPlayer(b) == -1) return j;
    for (int p = 0; p < kPlayerCount; ++p)
        if (!g_aPlayers[p].m_bGone && !g_GameRules.SameTeam(p, b)) return j;
    // Every survivor is an ally of every other.
    if (j == 2 && g_GameRules.HasControlPartner(b)) {
        const uint16_t wPartner = g_GameRules.GetControlPartner(b);
        if (wPartner < kPlayerCount && !g_aPlayers[wPartner].m_bGone) return 1;
    }
    if (!g_GameRules.BreaksLastAlliance()) return 1;
    g_GameRules.BreakAlliances();
    return j;
}

void OnGameOver(int nReason)
{
    g_nGameOverReason = nReason;
    TracePrint(1, "Game over, reason %d", nReason);
    GameOverByReason(nReason);
}

int GetGameOverReason() { return g_nGameOverReason; }

void ResetEliminations() { g_nGameOverReason = GO_NONE; }
