#include "Teams.h"

#include "GameRules.h"

// Until teams are set up from the game set-up, each player is his own team and no player
// has a control partner.

bool CTeamManager::SameTeam(int a, int b) const { return a == b; }

int CTeamManager::FindControllerPair(int) const { return -1; }

bool CTeamManager::HasControlPartner(int nPlayer) const { return FindControllerPair(nPlayer) != -1; }

uint16_t CTeamManager::GetControlPartner(int) const { return kNoPartner; }

bool CTeamManager::IsBaseController(int) const { return false; }

bool CTeamManager::IsUnitController(int) const { return false; }

bool CTeamManager::IsControlPartnerOf(int a, int b) const
{
    return HasControlPartner(a) && GetControlPartner(a) == b;
}

void CTeamManager::ResetTeams() {}

int ArePlayersAllied(int a, int b) { return g_GameRules.SameTeam(a, b) ? 1 : 0; }

bool AreControlPartners(int a, int b)
{
    return g_GameRules.HasControlPartner(a) && g_GameRules.HasControlPartner(b) &&
           g_GameRules.IsControlPartnerOf(a, b);
}
