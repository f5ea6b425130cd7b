// The draw of a new tournament: a league's round-robin schedule from the component library
// with a shuffled round order, or a knock-out cup's random first round.
#include "CampaignFiles.h"
#include "Career.h"
#include "DataLibrary.h"
#include "EngineConfig.h"
#include "PresentationRandom.h"
#include "TournamentDraw.h"
#include "gui/MessageBox.h"
#include "shell/Shell.h"

#include "win/windows.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
bool InRange(int32_t n, int32_t nLow, int32_t nHigh) { return n >= nLow && n <= nHigh; }
} // namespace

// The size is tested first because the loop reads exactly kDrawMemberSize bytes. ReadDrawFile
// calls this before copying, so a bad member leaves the block's draw unchanged.
bool CheckDrawMember(const void* pData, size_t cbData, int nTeams, std::string* pstrWhy)
{
    if (cbData != kDrawMemberSize) {
        if (pstrWhy) *pstrWhy = std::to_string(cbData) + " bytes where a draw has " + std::to_string(kDrawMemberSize);
        return false;
    }
    const auto* pSlots = static_cast<const uint8_t*>(pData);
    for (size_t i = 0; i < kDrawMemberSize; i += 4) {
        int32_t n;
        // Copying four bytes avoids relying on the alignment of the library's buffer.
        std::memcpy(&n, pSlots + i, 4);
        if (!InRange(n, 0, nTeams)) {
            if (pstrWhy) *pstrWhy = "team " + std::to_string(n) + " in a draw of " + std::to_string(nTeams) + " teams";
            return false;
        }
    }
    return true;
}

// Needs the state InitFromSetup leaves: the size code picks the draw, and ReadDrawFile also uses
// the team count and the player's team.
void CTournamentSetup::MakeDraws()
{
    ClearLastMatchTeams();
    switch (m_pState->nTeamSize) {
    case 0: MakeDraw32(); break;
    case 1: MakeDraw16(); break;
    case 2: MakeDraw8(); break;
    default: break;
    }
}

void CTournament::MakeDraw32() { MakeDraw(32, "Draw1v1c.dat"); }
void CTournament::MakeDraw16() { MakeDraw(16, "p16dw1v1.dat"); }
void CTournament::MakeDraw8() { MakeDraw(8, "p8dw1v1.dat"); }

void CTournament::MakeDraw(int nTeams, const char* pszMember)
{
    // In network play the draw stays as it was, which after Reset means empty.
    if (g_bNetworkPlay) return;
    if (m_pState->bKnockout) MakeKnockoutDraw(nTeams);
    else ReadDrawFile(pszMember);
}

void CTournament::MakeKnockoutDraw(int nTeams)
{
    int32_t anTeams[kTournamentMaxTeams];
    // Draw numbers start at 1 because 0 marks an empty slot.
    for (int i = 0; i < nTeams; ++i) anTeams[i] = i + 1;
    if (nTeams == 32) {
        SeedRandFromClock();
    } else {
        int nSeconds = 0, nMinutes = 0;
        CCampaignClock& clock = GetCampaignClock();
        clock.GetLocalTime(&nSeconds, &nMinutes);
        // On the hour exactly the divisor would be 0.
        const uint32_t dwDivisor = std::max(1u, uint32_t(nSeconds + nMinutes) * 1000u);
        // At 10 minutes and 20 seconds the divisor is 30000, so a tick count of 600000 gives the
        // seed 20.
        SeedPresentationRandom(clock.GetTicks() / dwDivisor);
    }
    ShuffleInts(anTeams, nTeams, nTeams);
    // Neighbours in the shuffled list meet: 16 teams fill 8 matches of round 0. Only the first two
    // slots of a match are set, and the later rounds are not touched here.
    for (int i = 0; i < nTeams / 2; ++i) {
        m_pState->anDraw[0][i][0] = anTeams[2 * i];
        m_pState->anDraw[0][i][1] = anTeams[2 * i + 1];
    }
}

bool CTournament::ReadDrawFile(const char* pszMember)
{
    char szPath[MAX_PATH];
    CampaignFilePath(szPath, "COMPNENT.QBL");
    CDataLibrary library;
    const void* pData = library.Open(szPath) ? library.ReadMember(pszMember) : nullptr;
    if (!pData) {
        ShowMessageBox(nullptr, MB_OK, "Could not find tournament draw: %s in compnent library", pszMember);
        library.Close();
        return false;
    }
    std::string strWhy;
    if (!CheckDrawMember(pData, library.GetCurrentSize(), m_pState->nTeams, &strWhy)) {
        ShowMessageBox(nullptr, MB_OK, "The tournament draw %s in compnent library is damaged: %s", pszMember, strWhy.c_str());
        library.FreeMember();
        library.Close();
        return false;
    }
    // The member has to be copied before FreeMember gives its buffer back.
    std::memcpy(m_pState->anDraw, pData, kDrawMemberSize);
    library.FreeMember();
    library.Close();

    // The player's games take turns at home and away in table order.
    const int32_t p = m_pState->nPlayerTeam + 1;
    const int nMatches = m_pState->nTeams / 2;
    bool bNextAtHome = true;
    for (int r = 0; r < kTournamentRounds; ++r)
        for (int m = 0; m < nMatches; ++m) {
            int32_t* pnMatch = m_pState->anDraw[r][m];
            if (pnMatch[0] != p && pnMatch[1] != p) continue;
            // Slot 0 is the home side. For team 1, a first match {1, 5} stays, and a following {1,
            // 9} becomes {9, 1}. The turns follow the table, not the shuffled order of play.
            if ((bNextAtHome && pnMatch[1] == p) || (!bNextAtHome && pnMatch[0] == p)) std::swap(pnMatch[0], pnMatch[1]);
            bNextAtHome = !bNextAtHome;
        }
    return true;
}

// With 8 teams and three meetings, days 0 to 6 get the shuffled rounds 0 to 6, and days 7 to 13
// and 14 to 20 repeat them. Days 21 to 30 keep what Reset left.
void CTournament::MakeRoundOrder(int nCount, int nMeetings)
{
    int32_t* pnOrder = m_pState->anRoundOrder;
    const int nRounds = std::clamp(nCount - 1, 0, kTournamentRounds);
    for (int i = 0; i < nRounds; ++i) pnOrder[i] = i;
    ShuffleInts(pnOrder, nRounds, nRounds);
    // Later meetings play the draw rounds in the same order as the first; a schedule longer
    // than the block's 31 game days is refused before it gets here.
    for (int nMeeting = 1; nMeeting < std::min(nMeetings, 3); ++nMeeting)
        for (int i = 0; i < nRounds && nMeeting * nRounds + i < kTournamentRounds; ++i) pnOrder[nMeeting * nRounds + i] = pnOrder[i];
}

void SeedRandFromClock()
{
    int nSeconds = 0, nMinutes = 0;
    CCampaignClock& clock = GetCampaignClock();
    clock.GetLocalTime(&nSeconds, &nMinutes);
    const uint32_t k = clock.GetTicks();
    const uint32_t d = uint32_t(nSeconds + nMinutes) * 750u + 1u;
    // The 1 added to d prevents a division by zero on the hour. A small tick count would give 0,
    // so the minutes are brought in: at 10 minutes 30 seconds d is 30001, and 20000 ticks give 10,
    // while 90003 ticks give 3.
    SeedPresentationRandom(k > d ? k / d : (k + d * uint32_t(nMinutes)) / d);
}

// Swaps each of the first s entries with a random position of the whole array, so the values stay
// a permutation. An empty array is left alone.
void ShuffleInts(int32_t* pnValues, int nCount, int nSwaps)
{
    const int s = std::min(nCount, nSwaps);
    for (int i = 0; i < s; ++i) {
        int j = 0;
        do {
            const float x = float(PresentationRandom()) / 32767.0f;
            // The range is nCount rounded up to an even number, so j can land past the end and is
            // then drawn again. With 7 values c is 4 and j can reach 8, so 7 and 8 are rejected.
            const int c = (nCount + 1) / 2;
            float t = float(2 * c) * x;
            t = t + float(c);
            t = t - float(c);
            j = int(t);
        } while (j >= nCount);
        std::swap(pnValues[i], pnValues[j]);
    }
}
