/*
 * Turns a match set-up into a record of fixed size and back again. One templated walk per record
 * names the fields in order and runs with either a writer or a reader, so both directions share a
 * single layout. A whole set-up is the settings block followed by the tail walk. Reading fills a
 * local copy, checks it and only then replaces the target, while the functions for a single slot
 * use the same walks with no range check.
 */
#include "GameSetup.h"

#include "GameRand.h"
#include "setup/RecordFields.h"

#include <algorithm>
#include <cassert>
#include <cstring>

CGameSetup g_GameSetup;

namespace {

template <class R, class P>
void WalkSetupPlayer(R& r, P& p)
{
    // The fields add up to 4 x 4 + 13 + 13 = 42 bytes. A field added here without a new
    // kSetupPlayerSize stops a build that has asserts on.
    const size_t nStart = r.Offset();
    r.Int(p.m_nModels);
    r.Int(p.m_nTeam);
    r.Int(p.m_nCamoId);
    r.Int(p.m_nReserved);
    r.Bytes(p.m_szCamo, sizeof p.m_szCamo);
    r.Bytes(p.m_szInsignia, sizeof p.m_szInsignia);
    assert(r.Offset() - nStart == kSetupPlayerSize);
    (void)nStart;
}

template <class R, class T>
void WalkSetupTeam(R& r, T& t)
{
    // The sum here is 8 x 4 + 4 + 4 + 64 + 2 x 4 = 112 bytes.
    const size_t nStart = r.Offset();
    for (auto& n : t.m_anMembers) r.Int(n);
    r.Int(t.m_nBaseControllers);
    r.Int(t.m_nUnitControllers);
    r.Bytes(t.m_szName, sizeof t.m_szName);
    for (auto& n : t.m_anReserved) r.Int(n);
    assert(r.Offset() - nStart == kSetupTeamSize);
    (void)nStart;
}

// Everything after the settings.
template <class R, class S>
void WalkSetupTail(R& r, S& s)
{
    r.Int(s.m_bSavedGame);
    r.Int(s.m_nHumans);
    r.Int(s.m_nComputers);
    r.Int(s.m_nTeams);
    r.Int(s.m_nStartSeed);
    for (auto& p : s.m_aPlayers) WalkSetupPlayer(r, p);
    for (auto& t : s.m_aTeams) WalkSetupTeam(r, t);
}

// Why a set-up read from outside cannot be used; null when it can.
const char* CheckSetup(const CGameSetup& s)
{
    // Each count is bounded before the two are added, so huge values cannot overflow the sum.
    if (s.m_nHumans < 0 || s.m_nHumans > kSetupSlots || s.m_nComputers < 0 ||
        s.m_nComputers > kSetupSlots || s.m_nHumans + s.m_nComputers > kSetupSlots)
        return "player counts out of range";
    for (int i = 0; i < kSetupSlots; ++i) {
        const CSetupPlayer& p = s.m_aPlayers[i];
        // Names are checked in unused slots too, but model set and country only in used ones: with
        // 2 humans and 1 computer, slots 0 to 2.
        if (!IsTerminated(p.m_szCamo, sizeof p.m_szCamo) ||
            !IsTerminated(p.m_szInsignia, sizeof p.m_szInsignia))
            return "a player slot's name lacks its terminator";
        if (i >= s.m_nHumans + s.m_nComputers) continue;
        if (p.m_nModels < 1 || p.m_nModels > 4) return "a model set out of range";
        if (p.m_nTeam < 1 || p.m_nTeam > 32) return "a country out of range";
    }
    for (const CSetupTeam& t : s.m_aTeams)
        if (!IsTerminated(t.m_szName, sizeof t.m_szName)) return "a team name lacks its terminator";
    return nullptr;
}

} // namespace

void CSetupPlayer::Reset() { *this = CSetupPlayer(); }

void CSetupTeam::Reset() { *this = CSetupTeam(); }

void CGameSetup::Reset()
{
    m_Settings.SetDefaults();
    m_bSavedGame = 0;
    m_nHumans = 0;
    m_nComputers = 0;
    m_nTeams = 0;
    m_nStartSeed = 0;
    for (auto& p : m_aPlayers) p.Reset();
    for (auto& t : m_aTeams) t.Reset();
}

void CGameSetup::Write(uint8_t* pOut) const
{
    // pOut must have room for kGameSetupSize bytes, since nothing here checks it.
    m_Settings.Write(pOut);
    CRecordFieldWriter w(pOut + kGameSettingsSize);
    WalkSetupTail(w, *this);
    assert(kGameSettingsSize + w.Offset() == kGameSetupSize);
}

bool CGameSetup::Read(const uint8_t* pIn, size_t cbIn, std::string* pstrError)
{
    auto refuse = [pstrError](const char* pszWhy) {
        if (pstrError) *pstrError = pszWhy;
        return false;
    };
    if (!pIn || cbIn != kGameSetupSize) return refuse("a game set-up of the wrong size");
    // All reading goes into this copy, so a refusal at any later step leaves the set-up as it was.
    CGameSetup s;
    if (!s.m_Settings.Read(pIn)) return refuse("damaged settings");
    CRecordFieldReader r(pIn + kGameSettingsSize);
    WalkSetupTail(r, s);
    if (const char* pszWhy = CheckSetup(s)) return refuse(pszWhy);
    *this = s;
    return true;
}

void WriteSetupPlayer(const CSetupPlayer& player, uint8_t* pOut)
{
    CRecordFieldWriter w(pOut);
    WalkSetupPlayer(w, player);
}

void ReadSetupPlayer(const uint8_t* pIn, CSetupPlayer* pPlayer)
{
    CRecordFieldReader r(pIn);
    WalkSetupPlayer(r, *pPlayer);
}

void WriteSetupTeam(const CSetupTeam& team, uint8_t* pOut)
{
    CRecordFieldWriter w(pOut);
    WalkSetupTeam(w, team);
}

void ReadSetupTeam(const uint8_t* pIn, CSetupTeam* pTeam)
{
    CRecordFieldReader r(pIn);
    WalkSetupTeam(r, *pTeam);
}

int FindNameIndex(const char* pszName, const char* const* apszNames, int nCount)
{
    // A null name or table gives -1, and null entries within the table are skipped.
    if (!pszName || !apszNames) return -1;
    for (int i = 0; i < nCount; ++i)
        if (apszNames[i] && std::strcmp(apszNames[i], pszName) == 0) return i;
    return -1;
}
