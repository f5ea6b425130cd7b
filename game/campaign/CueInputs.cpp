// The match's side of the cue selection: the local player's country, division and allies, the
// opponent, and the landscape, as the match stands when a cue sequence is set up.
#include "CueSelection.h"

#include "match/GameSetup.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/PlayerDivision.h"
#include "match/Teams.h"

#include <algorithm>
#include <cstring>

namespace {

// The clamp keeps the player loops within kPlayerCount even when the two counts add up to more.
int MatchPlayerCount() { return std::clamp(int(g_nHumanPlayers) + int(g_nComputerPlayers), 0, int(kPlayerCount)); }

// The remainder brings a number of kPlayerCount or more back below it before it indexes
// g_aPlayers.
int LocalPlayerNumber() { return int(g_nLocalPlayer % kPlayerCount); }

int CountryOf(int nPlayer) { return g_aPlayers[nPlayer].m_nCountry; }

int FirstOpponentCountry()
{
    const int nLocal = LocalPlayerNumber();
    const int nCount = MatchPlayerCount();
    // There is no separate test for the local player: the search relies on ArePlayersAllied
    // counting a player as allied with himself.
    for (int p = 0; p < nCount; ++p)
        if (!ArePlayersAllied(p, nLocal)) return CountryOf(p);
    return -1;
}

} // namespace

const char* GetDivisionTitleName() { return DivisionTitleNameOf(GetPlayerDivision()); }

int FindOpponentCountry(bool bPreMatch, int nCandidate)
{
    // Before a match the candidate is ignored; afterwards one that is out of range, such as -1, or
    // allied falls through to the search.
    if (!bPreMatch && nCandidate >= 0 && nCandidate < MatchPlayerCount() &&
        !ArePlayersAllied(nCandidate, LocalPlayerNumber()))
        return CountryOf(nCandidate);
    return FirstOpponentCountry();
}

CueInputs GatherCueInputs(bool bPreMatch, int nOpponentCandidate)
{
    CueInputs in;
    const int nLocal = LocalPlayerNumber();
    in.nMyCountry = CountryOf(nLocal);
    in.nOpponentCountry = FindOpponentCountry(bPreMatch, nOpponentCandidate);
    const int nCount = MatchPlayerCount();
    for (int p = 0; p < nCount && !in.bAllies; ++p)
        if (p != nLocal && ArePlayersAllied(p, nLocal)) in.bAllies = true;
    in.nDivision = GetPlayerDivision();
    const char* pszLand = g_GameSetup.m_Settings.m_szLandscapeName;
    // The length is bounded by the field, so a name that fills it without a terminating null is
    // not read beyond its end.
    in.strLandscape.assign(pszLand, strnlen(pszLand, sizeof g_GameSetup.m_Settings.m_szLandscapeName));
    return in;
}
