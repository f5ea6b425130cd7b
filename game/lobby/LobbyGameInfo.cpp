/*
 * Moves game settings between CGameSettings and the fixed-layout block that lobby items carry.
 * Inbound, ReadLobbyGameInfo checks a raw block and copies it into a LobbyGameInfo, and
 * ApplyLobbyGameInfo lays the groups marked in its flags over default settings. Outbound,
 * StoreLobbyGameOptions writes settings into a block, which MakeLobbyGameInfo can start.
 * CopyLobbyGameInfo and StoreLobbyGameOptions must agree on the order of words in each area, so a
 * change to one needs the same change in the other.
 */
#include "lobby/LobbyGameInfo.h"

#include "lobby/LobbyModel.h"
#include "setup/GameSettings.h"
#include "shell/TraceFile.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

// Clears the whole structure, padding included, so no stray memory ends up in the block.
LobbyGameInfo MakeLobbyGameInfo()
{
    LobbyGameInfo info;
    std::memset(&info, 0, sizeof info);
    info.dwSize = kLobbyGameInfoSize;
    return info;
}

// The block states its own size in its first word. That size must be within the accepted range and
// also within the bytes at hand, so a shorter block than the full structure can be valid.
bool CheckLobbyGameInfo(const uint8_t* pBlock, size_t cbBytes)
{
    if (!pBlock || cbBytes < 4) return false;
    uint32_t dwSize = 0;
    std::memcpy(&dwSize, pBlock, 4);
    return dwSize >= kLobbyGameInfoMinimum && dwSize <= kLobbyGameInfoSize && dwSize <= cbBytes;
}

bool ReadLobbyGameInfo(const uint8_t* pBlock, size_t cbBytes, LobbyGameInfo* pInfo)
{
    if (!pInfo || !CheckLobbyGameInfo(pBlock, cbBytes)) return false;
    uint32_t dwSize = 0;
    std::memcpy(&dwSize, pBlock, 4);
    // A block shorter than the structure leaves the fields past its end at zero.
    std::memset(pInfo, 0, sizeof *pInfo);
    std::memcpy(pInfo, pBlock, dwSize);
    // The name takes the first 64 bytes of the area and may arrive unterminated; the words from
    // byte 64 on are not touched.
    pInfo->abArena[63] = 0;
    return true;
}

namespace {
// Word i of a part of the block.
int32_t W(const uint8_t* pPart, int i)
{
    int32_t n = 0;
    std::memcpy(&n, pPart + 4 * i, 4);
    return n;
}
} // namespace

// The dwFlags argument picks the groups to copy and a group left out keeps its present values; the
// game format is set on every call, from the block's own flags.
void CopyLobbyGameInfo(const LobbyGameInfo& info, uint32_t dwFlags, CGameSettings* pSettings)
{
    CGameSettings& s = *pSettings;
    s.m_nGameFormat = (info.dwFlags & LOBBYINFO_TOURNAMENT_FORMAT) ? 3 : 2;
    if (dwFlags & LOBBYINFO_PLAY_STYLE) s.m_nPlayStyle = info.nPlayStyle;
    if (dwFlags & LOBBYINFO_STYLE) s.m_nStyle = info.nStyle;
    if (dwFlags & LOBBYINFO_LANDSCAPE) {
        // The area is 80 bytes: the name in 0 to 63, then four words at 64, 68, 72 and 76.
        std::memcpy(s.m_szLandscapeName, info.abArena, 64);
        s.m_szLandscapeName[63] = 0;
        std::memcpy(&s.m_nPlayerCount, info.abArena + 64, 4);
        std::memcpy(&s.m_nArenaSize, info.abArena + 68, 4);
        std::memcpy(&s.m_nArenaHeight, info.abArena + 72, 4);
        std::memcpy(&s.m_nReserved152, info.abArena + 76, 4);
    }
    if (dwFlags & LOBBYINFO_OPTIONS) {
        const uint8_t* t = info.abTime;
        s.m_nTimeTotal = W(t, 0), s.m_nTimeScout = W(t, 1), s.m_nTimeAttack = W(t, 2), s.m_nTimeMine = W(t, 3);
        s.m_nTimeTurn = W(t, 4), s.m_nTimeSelect = W(t, 5), s.m_nTimeDesign = W(t, 6);
        const uint8_t* r = info.abInitial;
        s.m_nInitialDeposit = W(r, 0), s.m_nInitialSteel = W(r, 1), s.m_nInitialAmmo = W(r, 2);
        s.m_nInitialFuel = W(r, 3), s.m_nInitialPower = W(r, 4), s.m_nInitialCredits = W(r, 5);
        const uint8_t* u = info.abUnit;
        s.m_nUnitFuel = W(u, 0), s.m_nUnitAmmo = W(u, 1), s.m_nUnitWeapon = W(u, 2), s.m_nUnitArmour = W(u, 3);
        s.m_nUnitMax = W(u, 4), s.m_nUnitInitial = W(u, 5), s.m_nUnitWorkers = W(u, 6), s.m_nUnitCustom = W(u, 7);
        s.m_nUnitIncrease = W(u, 8), s.m_nUnitFlags = W(u, 9);
        const uint8_t* c = info.abScore;
        s.m_nScoreLMS = W(c, 0), s.m_nScoreKR = W(c, 1), s.m_nScoreDR = W(c, 2), s.m_nScoreRR = W(c, 3);
        s.m_nScoreRM = W(c, 4), s.m_nScoreSI = W(c, 5);
        s.m_nOptions = info.nOptions;
        // NaN, infinity, zero and negative speeds are refused, and the settings then keep the
        // speed they had.
        if (std::isfinite(info.fSpeed) && info.fSpeed > 0.0f)
            s.m_fSpeed = info.fSpeed;
        else
            g_BugTrace.Printf(1, "Lobby settings block: speed refused, the speed kept");
        s.m_nDayLength = W(info.abSun, 0), s.m_nStartTime = W(info.abSun, 1), s.m_nNightIntensity = W(info.abSun, 2);
        // Both groups of style parameters are read from the start of the area.
        const uint8_t* h = info.abStyleParameters;
        // The groups share words, so word 0 lands in both m_nHuntGrace and m_nFlagNum; m_nStyle
        // tells which group was meant (1: the hunt).
        s.m_nHuntGrace = W(h, 0), s.m_nHuntTime = W(h, 1), s.m_nHunts = W(h, 2), s.m_nHuntTargets = W(h, 3);
        s.m_nReserved400 = W(h, 4), s.m_nHuntFlags = W(h, 5);
        s.m_nFlagNum = W(h, 0), s.m_nFlagFH = W(h, 1), s.m_nFlagFT = W(h, 2), s.m_nFlagRadius = W(h, 3);
        s.m_nFlagFlag = W(h, 4);
    }
    if (dwFlags & LOBBYINFO_TOURNAMENT_FORMAT) s.m_nTournamentFlags = int32_t(info.dwTournamentFlags);
}

namespace {
// Writes the words one after another without knowing the area's size: seven words need 28 bytes,
// which the caller must provide.
void PutWords(uint8_t* pPart, std::initializer_list<int32_t> words)
{
    for (int32_t n : words) {
        std::memcpy(pPart, &n, 4);
        pPart += 4;
    }
}
} // namespace

// Leaves dwSize, dwFlags, nPlayStyle and dwTournamentFlags alone, so the caller has to set them.
// Without the flags a reader would skip the groups written here.
void StoreLobbyGameOptions(const CGameSettings& s, LobbyGameInfo* pInfo)
{
    LobbyGameInfo& info = *pInfo;
    info.nStyle = s.m_nStyle;
    std::memcpy(info.abArena, s.m_szLandscapeName, 64);
    info.abArena[63] = 0;
    PutWords(info.abArena + 64, {s.m_nPlayerCount, s.m_nArenaSize, s.m_nArenaHeight, s.m_nReserved152});
    PutWords(info.abTime, {s.m_nTimeTotal, s.m_nTimeScout, s.m_nTimeAttack, s.m_nTimeMine, s.m_nTimeTurn,
                           s.m_nTimeSelect, s.m_nTimeDesign});
    PutWords(info.abInitial, {s.m_nInitialDeposit, s.m_nInitialSteel, s.m_nInitialAmmo, s.m_nInitialFuel,
                              s.m_nInitialPower, s.m_nInitialCredits});
    PutWords(info.abUnit, {s.m_nUnitFuel, s.m_nUnitAmmo, s.m_nUnitWeapon, s.m_nUnitArmour, s.m_nUnitMax,
                           s.m_nUnitInitial, s.m_nUnitWorkers, s.m_nUnitCustom, s.m_nUnitIncrease, s.m_nUnitFlags});
    PutWords(info.abScore, {s.m_nScoreLMS, s.m_nScoreKR, s.m_nScoreDR, s.m_nScoreRR, s.m_nScoreRM, s.m_nScoreSI});
    info.nOptions = s.m_nOptions;
    info.fSpeed = s.m_fSpeed;
    PutWords(info.abSun, {s.m_nDayLength, s.m_nStartTime, s.m_nNightIntensity});
    // The hunt's six words; the flags' five over the first of them for every other style.
    PutWords(info.abStyleParameters,
             {s.m_nHuntGrace, s.m_nHuntTime, s.m_nHunts, s.m_nHuntTargets, s.m_nReserved400, s.m_nHuntFlags});
    // Only five words are replaced: word 0 becomes m_nFlagNum, while word 5 still holds
    // m_nHuntFlags.
    if (s.m_nStyle != 1)
        PutWords(info.abStyleParameters, {s.m_nFlagNum, s.m_nFlagFH, s.m_nFlagFT, s.m_nFlagRadius, s.m_nFlagFlag});
}

// The defaults must come first, as they fill every group whose flag is missing and stand in for a
// refused speed.
void ApplyLobbyGameInfo(const LobbyGameInfo& info, CGameSettings* pSettings)
{
    pSettings->SetDefaults();
    CopyLobbyGameInfo(info, info.dwFlags, pSettings);
}

// Fills the caller's settings and returns the same pointer. An item without a readable block gives
// the defaults with format 2, the value a block without the tournament flag also leads to.
CGameSettings* GetLobbyGameSettings(CGameSettings* pSettings, const CLobbyItem& item)
{
    LobbyGameInfo info;
    if (item.HasGameInfo() && ReadLobbyGameInfo(item.m_Block.data(), item.m_Block.size(), &info)) {
        ApplyLobbyGameInfo(info, pSettings);
    } else {
        pSettings->SetDefaults();
        pSettings->m_nGameFormat = 2;
    }
    return pSettings;
}
