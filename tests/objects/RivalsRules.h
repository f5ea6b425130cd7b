// The rules of a match of rivals as a match start leaves them once its phases have begun:
// every player a team of his own, scouting over and attacks allowed. Test worlds that are
// not built by a match start (and so never run the rules' set-up) take them from here.
#pragma once

#include "match/GameRules.h"

inline void StartRivalsRules()
{
    for (int p = 0; p < 8; ++p) {
        g_GameRules.CreateTeam(nullptr, p);
        g_GameRules.m_adwPlayerState[p] |= PSTATE_SCOUTED | PSTATE_ATTACK;
    }
}
