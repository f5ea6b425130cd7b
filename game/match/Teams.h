// Teams and controller pairs. Until teams are set up from the game set-up, every player
// is his own team and has no control partner.
#pragma once

#include <cstdint>

constexpr uint16_t kNoPartner = 0xFFFF;

class CTeamManager {
public:
    virtual ~CTeamManager() = default;

    bool SameTeam(int a, int b) const;
    int FindControllerPair(int nPlayer) const;
    bool HasControlPartner(int nPlayer) const;
    // The other side of the player's pair; 0xFFFF when he has none.
    uint16_t GetControlPartner(int nPlayer) const;
    bool IsBaseController(int nPlayer) const;
    bool IsUnitController(int nPlayer) const;
    bool IsControlPartnerOf(int a, int b) const;
    // Back to no teams and no pairs.
    void ResetTeams();
};

// The one ally test: the two players are on the same team.
int ArePlayersAllied(int a, int b);
// Both players have a pair and b is a's partner.
bool AreControlPartners(int a, int b);
