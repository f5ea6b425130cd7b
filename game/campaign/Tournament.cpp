/*
 * Keeps a whole tournament in one flat block that goes to disk and back byte for byte, and fills
 * that block for a new tournament. Reset must run before anything else touches the block; Load and
 * StartNew both begin with it. A new tournament goes from Reset through InitFromSetup, which turns
 * the set-up's flags and countries into teams, to the draws and then to the file. A loaded one is
 * read into a separate copy and reaches the shared block only after CheckTournamentState accepts
 * it. The same check closes InitFromSetup, so a block that could not be loaded again is refused
 * before it is saved.
 */
#include "Tournament.h"

#include "CampaignFiles.h"
#include "Career.h"
#include "3derr.h"
#include "PresentationRandom.h"
#include "match/GameSetup.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

bool InRange(int32_t n, int32_t nLow, int32_t nHigh) { return n >= nLow && n <= nHigh; }

void CopyName(char* pszOut, size_t cbOut, const char* pszIn)
{
    // snprintf cuts a long text and still writes the terminator: a 13-byte camo field keeps at
    // most 12 characters. CheckTournamentState refuses fields without that terminator.
    std::snprintf(pszOut, cbOut, "%s", pszIn ? pszIn : "");
}

bool Terminated(const char* psz, size_t cb) { return std::memchr(psz, 0, cb) != nullptr; }

// The result is false in every case, so that a failing check can store its reason and return in
// one statement. Callers that want no reason pass null.
bool Refuse(std::string* pstrWhy, const std::string& strWhy)
{
    if (pstrWhy) *pstrWhy = strWhy;
    return false;
}

// Teams, members and knock-out rounds of a team size code.
struct TeamSize {
    int nTeams, nMembers, nKnockoutRounds;
};
// Indexed by the team size code. Each row has 32 members in total (32 x 1, 16 x 2, 8 x 4), one for
// each country, and its rounds halve the teams down to one: 16, 8, 4, 2, 1 takes 4.
constexpr TeamSize kTeamSizes[3] = {{32, 1, 5}, {16, 2, 4}, {8, 4, 3}};

} // namespace

const char* GetTournamentFileName() { return g_bNetworkPlay ? "tournm.dat" : "tourns.dat"; }

bool TournamentFileExists() { return CampaignFileExists(GetTournamentFileName()); }

// The first flag that matches wins when several are set. Without a size flag the answer is 0,
// whereas InitFromSetup refuses such flags.
int TournamentLineUpOfFlags(uint32_t dwFlags)
{
    if (dwFlags & TFLAG_ONE_A_TEAM) return 0;
    if (dwFlags & TFLAG_TWO_A_TEAM) return 1;
    if (dwFlags & TFLAG_FOUR_A_TEAM) return 2;
    return 0;
}

// The order of the tests matters: the size code is checked before it indexes kTeamSizes, and the
// counts before they serve as bounds for days, draws and opponents. A block fresh from Reset does
// not pass, since its 0 teams do not match the 32 of size code 0.
bool CheckTournamentState(const TournamentState& s, std::string* pstrWhy)
{
    if (!InRange(s.nTeamSize, 0, 2)) return Refuse(pstrWhy, "team size code " + std::to_string(s.nTeamSize));
    const TeamSize& size = kTeamSizes[s.nTeamSize];
    if (s.nTeams != size.nTeams) return Refuse(pstrWhy, std::to_string(s.nTeams) + " teams for team size code " + std::to_string(s.nTeamSize));
    if (s.nMembers != size.nMembers) return Refuse(pstrWhy, std::to_string(s.nMembers) + " members a team");
    // A league may hold either value: InitFromSetup leaves 0 with one a team but stores 4 or 3 for
    // the larger teams even without a cup.
    if (s.nKnockoutRounds != 0 && s.nKnockoutRounds != size.nKnockoutRounds)
        return Refuse(pstrWhy, std::to_string(s.nKnockoutRounds) + " knock-out rounds");
    if (!InRange(s.bKnockout, 0, 1) || !InRange(s.bKnockedOut, 0, 1) || !InRange(s.bFixedArena, 0, 1) ||
        !InRange(s.bPlayoffs, 0, 1) || !InRange(s.bPlayerOut, 0, 1))
        return Refuse(pstrWhy, "a flag that is neither 0 nor 1");
    if (s.bKnockout && s.nKnockoutRounds != size.nKnockoutRounds) return Refuse(pstrWhy, "a knock-out cup without its rounds");
    if (!InRange(s.nPhase, 0, 2)) return Refuse(pstrWhy, "phase " + std::to_string(s.nPhase));
    if (!InRange(s.nMeetings, 0, 3)) return Refuse(pstrWhy, std::to_string(s.nMeetings) + " meetings");
    const int nOpponents = size.nTeams - 1;
    // With 16 teams, two meetings take 30 days and pass, while three would take 45. With 32 teams
    // a single meeting fills all 31 days.
    if (!s.bKnockout && s.nMeetings * nOpponents > kTournamentRounds)
        return Refuse(pstrWhy, "a league schedule longer than " + std::to_string(kTournamentRounds) + " game days");
    // A league without a meeting count plays one meeting's days and then ends.
    const int nMeetings = s.nMeetings > 0 ? s.nMeetings : 1;
    if (!InRange(s.nMeeting, 1, nMeetings + 1)) return Refuse(pstrWhy, "meeting " + std::to_string(s.nMeeting));
    // The bound is inclusive, so the 0-based day may stand one past the last one: 8 teams with two
    // meetings play days 0 to 13, and 14 is accepted.
    const int nLastDay = s.bKnockout ? s.nKnockoutRounds : nMeetings * nOpponents;
    if (!InRange(s.nGameDay, 0, nLastDay)) return Refuse(pstrWhy, "game day " + std::to_string(s.nGameDay));
    // The test above lets day 31 through for 32 teams, but while the league runs the day must
    // still be an index into the 31 entries of anRoundOrder.
    if (s.nPhase == 0 && s.nGameDay >= kTournamentRounds) return Refuse(pstrWhy, "a running league past its last game day");
    if (!InRange(s.nPlayerTeam, 0, s.nTeams - 1)) return Refuse(pstrWhy, "the player's team " + std::to_string(s.nPlayerTeam));
    for (int d = 0; d < kTournamentRounds; ++d)
        if (!InRange(s.anRoundOrder[d], -1, kTournamentRounds - 1))
            return Refuse(pstrWhy, "round order " + std::to_string(s.anRoundOrder[d]) + " on game day " + std::to_string(d));
    for (int r = 0; r < kTournamentRounds; ++r)
        for (int m = 0; m < kTournamentMatches; ++m) {
            // Draw numbers are 1-based, so nTeams itself is valid and 0 is an empty slot. The
            // playoff table below holds 0-based indexes, with -1 for empty.
            for (int k = 0; k < 8; ++k)
                if (!InRange(s.anDraw[r][m][k], 0, s.nTeams))
                    return Refuse(pstrWhy, "team " + std::to_string(s.anDraw[r][m][k]) + " in the draw of " + std::to_string(s.nTeams) + " teams");
            if (!InRange(s.anPlayed[r][m], 0, 1)) return Refuse(pstrWhy, "a played flag that is neither 0 nor 1");
        }
    if (!InRange(s.nPlayoffStage, 0, 5)) return Refuse(pstrWhy, "playoff stage " + std::to_string(s.nPlayoffStage));
    for (int st = 0; st < kPlayoffStages; ++st)
        for (int m = 0; m < kPlayoffMatches; ++m) {
            for (int k = 0; k < 8; ++k)
                if (!InRange(s.anPlayoff[st][m][k], -1, s.nTeams - 1)) return Refuse(pstrWhy, "a playoff team out of range");
            if (!InRange(s.anPlayoffPlayed[st][m], 0, 1)) return Refuse(pstrWhy, "a playoff played flag that is neither 0 nor 1");
        }
    for (int32_t nPlace : s.anFinalPlaces)
        if (!InRange(nPlace, -1, s.nTeams - 1)) return Refuse(pstrWhy, "a final place out of range");
    // All 32 records are checked, also those beyond nTeams. Reset gives the spare ones values that
    // pass.
    for (int t = 0; t < kTournamentMaxTeams; ++t) {
        const TournamentTeamRecord& team = s.aTeams[t];
        const std::string strTeam = "team " + std::to_string(t) + ": ";
        for (int k = 0; k < 4; ++k) {
            if (team.anCountry[k] != -1 && !InRange(team.anCountry[k], 1, 32))
                return Refuse(pstrWhy, strTeam + "country " + std::to_string(team.anCountry[k]));
            if (!Terminated(team.aszName[k], sizeof team.aszName[k]) || !Terminated(team.aszCamo[k], sizeof team.aszCamo[k]) ||
                !Terminated(team.aszInsignia[k], sizeof team.aszInsignia[k]))
                return Refuse(pstrWhy, strTeam + "a name without its end");
            // 0 is accepted because Reset leaves it in slots without a member.
            if (!InRange(team.anWeaponSet[k], 0, 4)) return Refuse(pstrWhy, strTeam + "weapon set " + std::to_string(team.anWeaponSet[k]));
        }
        if (!InRange(team.nGames, 0, kTournamentGames)) return Refuse(pstrWhy, strTeam + std::to_string(team.nGames) + " games");
        if (!InRange(team.nWins, 0, team.nGames) || !InRange(team.nLosses, 0, team.nGames))
            return Refuse(pstrWhy, strTeam + "more wins or losses than games");
        for (int g = 0; g < kTournamentGames; ++g) {
            if (!InRange(team.anOpponent[g], -1, s.nTeams - 1)) return Refuse(pstrWhy, strTeam + "an opponent out of range");
            if (!InRange(team.anResult[g], 0, 2) || !InRange(team.anAway[g], 0, 1))
                return Refuse(pstrWhy, strTeam + "a game result out of range");
        }
    }
    return true;
}

// The block is owned here alone, which is why the class cannot be copied. Pointers from GetState
// end with this object.
CTournament::~CTournament() { delete m_pState; }

void CTournament::Reset()
{
    // The block stays where it is: what GetState handed out still shows it after a reload.
    if (!m_pState) m_pState = new TournamentState;
    TournamentState& s = *m_pState;
    // Clearing by bytes works because the block holds nothing but integers and character arrays. A
    // member with a constructor would break this as well as the raw file copy.
    std::memset(&s, 0, sizeof s);
    s.nMeeting = 1;
    // Zero would be a real round or team index, so the index fields need -1 for empty. anDraw can
    // stay zeroed because its team numbers start at 1.
    for (int32_t& n : s.anRoundOrder) n = -1;
    s.bPlayerOut = 1;
    for (auto& stage : s.anPlayoff)
        for (auto& match : stage)
            for (int32_t& n : match) n = -1;
    for (int32_t& n : s.anFinalPlaces) n = -1;
    const char* pszName = GetGameText(139);
    for (TournamentTeamRecord& team : s.aTeams) {
        for (int k = 0; k < 4; ++k) {
            team.anCountry[k] = -1;
            CopyName(team.aszName[k], sizeof team.aszName[k], pszName);
        }
        for (int32_t& n : team.anOpponent) n = -1;
    }
    s.bFixedArena = 1;
}

bool CTournament::Load()
{
    Reset();
    m_strLoadError.clear();
    // The file is read into a copy of its own, so a damaged one never overwrites the fresh block.
    auto pRead = std::make_unique<TournamentState>();
    uint64_t cbFile = 0;
    const int64_t cbRead = ReadCampaignFile(GetTournamentFileName(), pRead.get(), sizeof *pRead, &cbFile);
    // A negative count is taken as no file at all, which is no error.
    if (cbRead < 0) return true;
    std::string strWhy;
    // Both counts have to match. The read has room for one block only, so its count alone would
    // not show a file that is too long.
    if (cbFile != sizeof(TournamentState) || cbRead != int64_t(sizeof(TournamentState)))
        strWhy = std::to_string(cbFile) + " bytes where a tournament has " + std::to_string(sizeof(TournamentState));
    else if (CheckTournamentState(*pRead, &strWhy)) {
        std::memcpy(m_pState, pRead.get(), sizeof *m_pState);
        return true;
    }
    m_strLoadError = std::string("The tournament file \"") + GetTournamentFileName() + "\" is damaged and was not read: " + strWhy;
    EngineTrace("%s", m_strLoadError.c_str());
    return false;
}

bool CTournament::Save() const
{
    if (!m_pState) return false;
    return WriteCampaignFile(GetTournamentFileName(), m_pState, sizeof *m_pState);
}

bool CTournamentSetup::LoadWithSettings()
{
    // The settings are read even if the tournament was refused; the result speaks for the
    // tournament file only.
    const bool bLoaded = Load();
    char szIni[MAX_PATH];
    m_pSetup->m_Settings.ReadWriteIni(GetIniPathInto(szIni), "1.1.Tournament", true);
    return bLoaded;
}

bool CTournamentSetup::SaveWithSettings()
{
    // The settings are written even when the block could not be, and the result again covers the
    // block alone.
    const bool bSaved = Save();
    char szIni[MAX_PATH];
    m_pSetup->m_Settings.ReadWriteIni(GetIniPathInto(szIni), "1.1.Tournament", false);
    return bSaved;
}

// InitFromSetup writes into the block without creating it, hence the Reset before it. The draws
// come after it because they need the team size, the format and the player's team. The second
// Reset discards a half-filled block.
bool CTournamentSetup::StartNew(std::string* pstrWhy)
{
    Reset();
    if (!InitFromSetup(pstrWhy)) {
        Reset();
        return false;
    }
    MakeDraws();
    return SaveWithSettings() || Refuse(pstrWhy, std::string("the tournament file \"") + GetTournamentFileName() + "\" could not be written");
}

bool CTournamentSetup::InitFromSetup(std::string* pstrWhy)
{
    TournamentState& s = *m_pState;
    CGameSettings& settings = m_pSetup->m_Settings;
    const uint32_t dwFlags = uint32_t(settings.m_nTournamentFlags);
    s.bKnockout = (dwFlags & TFLAG_KNOCKOUT) ? 1 : 0;
    s.bFixedArena = (dwFlags & TFLAG_FIXED_ARENA) ? 1 : 0;
    s.bPlayoffs = (dwFlags & TFLAG_PLAYOFFS) ? 1 : 0;
    if (dwFlags & TFLAG_ONE_A_TEAM) {
        s.nTeamSize = 0;
        // Both sides of one match are counted: two teams of 1, 2 or 4 members make 2, 4 or 8
        // players.
        settings.m_nPlayerCount = 2;
        if (s.bKnockout) s.nKnockoutRounds = 5;
    } else if (dwFlags & TFLAG_TWO_A_TEAM) {
        s.nTeamSize = 1;
        settings.m_nPlayerCount = 4;
        s.nKnockoutRounds = 4;
        settings.m_nOptions &= ~0x2000;
    } else if (dwFlags & TFLAG_FOUR_A_TEAM) {
        s.nTeamSize = 2;
        settings.m_nPlayerCount = 8;
        s.nKnockoutRounds = 3;
        settings.m_nOptions &= ~0x2000;
    } else {
        return Refuse(pstrWhy, "the tournament flags name no team size");
    }
    s.nTeams = kTeamSizes[s.nTeamSize].nTeams;
    s.nMembers = kTeamSizes[s.nTeamSize].nMembers;
    // Without a meeting flag the 0 from Reset stays, and CheckTournamentState counts it as one
    // meeting.
    if (dwFlags & TFLAG_ONE_MEETING) s.nMeetings = 1;
    else if (dwFlags & TFLAG_TWO_MEETINGS) s.nMeetings = 2;
    else if (dwFlags & TFLAG_THREE_MEETINGS) s.nMeetings = 3;
    // The block holds 31 game days: longer league schedules cannot be played.
    if (!s.bKnockout && s.nMeetings * (s.nTeams - 1) > kTournamentRounds)
        return Refuse(pstrWhy, std::to_string(s.nTeams) + " teams meeting " + std::to_string(s.nMeetings) +
                                   " times need more than " + std::to_string(kTournamentRounds) + " game days");

    const CSetupPlayer& first = m_pSetup->m_aPlayers[0];
    int32_t anUsed[kTournamentMaxTeams * 4];
    int nUsed = 0;
    TournamentTeamRecord& own = s.aTeams[0];
    own.anCountry[0] = first.m_nTeam;
    own.anWeaponSet[0] = first.m_nModels;
    // Every country handed out is noted here, so that the filling below does not give it out
    // again.
    anUsed[nUsed++] = first.m_nTeam;
    for (int k = 1; k < s.nMembers; ++k) {
        // The allies chosen for the player's team: team slot 0's ally with two a team, slots
        // 0..2 with four.
        const int nAlly = m_pSetup->m_aTeams[s.nMembers == 2 ? 0 : k - 1].m_anReserved[0];
        own.anCountry[k] = nAlly;
        own.anWeaponSet[k] = RandomWeaponSet();
        anUsed[nUsed++] = nAlly;
    }
    // The remaining slots take the lowest free countries in order. If the player has country 5
    // with one a team, teams 1 to 4 get countries 1 to 4 and team 5 gets 6. At most 31 entries are
    // noted at each call, so a free country is always found.
    for (int t = 1; t < s.nTeams; ++t)
        for (int k = 0; k < s.nMembers; ++k) {
            const int nCountry = FirstFreeCountry(anUsed, nUsed);
            s.aTeams[t].anCountry[k] = nCountry;
            s.aTeams[t].anWeaponSet[k] = RandomWeaponSet();
            anUsed[nUsed++] = nCountry;
        }
    s.nPlayerTeam = -1;
    int nSlot = 0;
    // The break leaves only the member loop; the test of nPlayerTeam in the outer condition ends
    // the search.
    for (int t = 0; t < s.nTeams && s.nPlayerTeam < 0; ++t)
        for (int k = 0; k < s.nMembers; ++k)
            if (s.aTeams[t].anCountry[k] == first.m_nTeam) {
                s.nPlayerTeam = t;
                nSlot = k;
                break;
            }
    if (s.nPlayerTeam < 0) return Refuse(pstrWhy, "the player's country is in no team");
    TournamentTeamRecord& player = s.aTeams[s.nPlayerTeam];
    player.anWeaponSet[nSlot] = first.m_nModels;
    CopyName(player.aszInsignia[nSlot], sizeof player.aszInsignia[nSlot], first.m_szInsignia);
    CopyName(player.aszCamo[nSlot], sizeof player.aszCamo[nSlot], first.m_szCamo);
    CopyName(player.aszName[nSlot], sizeof player.aszName[nSlot], GetGameText(33));
    // The order has to be in place before the check below, which covers it too. A cup keeps the -1
    // entries from Reset.
    if (!s.bKnockout) MakeRoundOrder(s.nTeams, s.nMeetings);
    // What a new tournament must hold to be played (an ally country out of range, say).
    std::string strWhy;
    if (!CheckTournamentState(s, &strWhy)) return Refuse(pstrWhy, strWhy);
    return true;
}

void MakeDefaultSetup(CGameSetup* pSetup)
{
    pSetup->Reset();
    pSetup->m_nHumans = pSetup->m_nComputers = 0;
}

bool IsTournamentFinished()
{
    // LoadWithSettings reads into the settings of its set-up, so a temporary one is used here. A
    // missing or refused file leaves phase 0 and the answer is false.
    CGameSetup setup;
    MakeDefaultSetup(&setup);
    CTournamentSetup tournament(&setup);
    tournament.LoadWithSettings();
    return tournament.GetState()->nPhase == 2;
}

// Returns the lowest country from 1 to 32 that is not in the list, or -1 when all are taken. The
// list may be unsorted and hold duplicates.
int FirstFreeCountry(const int32_t* pnUsed, int nCount)
{
    for (int c = 1; c <= 32; ++c) {
        bool bUsed = false;
        for (int i = 0; i < nCount && !bUsed; ++i) bUsed = pnUsed[i] == c;
        if (!bUsed) return c;
    }
    return -1;
}

int RandomWeaponSet()
{
    int n = 0;
    while (n == 0) {
        const int r = PresentationRandom();
        // A 0 is drawn again. From the generator's value, 8191 gives 0, 8192 gives 1, 16384 gives
        // 2, and 32767 gives 4.
        n = int(4.0f * (float(r) / 32767.0f));
    }
    return n;
}
