#include "setup/GameSettings.h"

#include "setup/RecordFields.h"

#include <cassert>
#include <cmath>

namespace {

// The fields in the order of the record; S is the record, or a const record for writing.
template <class R, class S>
void WalkSettings(R& r, S& s)
{
    r.Bytes(s.m_szProfileName, sizeof s.m_szProfileName);
    r.Int(s.m_nGameFormat);
    r.Int(s.m_nPlayStyle);
    r.Int(s.m_nStyle);
    r.Bytes(s.m_szLandscapeName, sizeof s.m_szLandscapeName);
    r.Int(s.m_nPlayerCount);
    r.Int(s.m_nArenaSize);
    r.Int(s.m_nArenaHeight);
    r.Int(s.m_nReserved152);
    r.Bytes(s.m_abReserved156, sizeof s.m_abReserved156);
    assert(r.Offset() == 248);
    for (auto* pn : {&s.m_nTimeTotal, &s.m_nTimeScout, &s.m_nTimeAttack, &s.m_nTimeMine,
                     &s.m_nTimeTurn, &s.m_nTimeSelect, &s.m_nTimeDesign, &s.m_nInitialDeposit,
                     &s.m_nInitialSteel, &s.m_nInitialAmmo, &s.m_nInitialFuel, &s.m_nInitialPower,
                     &s.m_nInitialCredits, &s.m_nUnitFuel, &s.m_nUnitAmmo, &s.m_nUnitWeapon,
                     &s.m_nUnitArmour, &s.m_nUnitMax, &s.m_nUnitInitial, &s.m_nUnitWorkers,
                     &s.m_nUnitCustom, &s.m_nUnitIncrease, &s.m_nUnitFlags, &s.m_nScoreLMS,
                     &s.m_nScoreKR, &s.m_nScoreDR, &s.m_nScoreRR, &s.m_nScoreRM, &s.m_nScoreSI,
                     &s.m_nOptions})
        r.Int(*pn);
    assert(r.Offset() == 368);
    r.Float(s.m_fSpeed);
    for (auto* pn : {&s.m_nDayLength, &s.m_nStartTime, &s.m_nNightIntensity, &s.m_nHuntGrace,
                     &s.m_nHuntTime, &s.m_nHunts, &s.m_nHuntTargets, &s.m_nReserved400,
                     &s.m_nHuntFlags, &s.m_nFlagNum, &s.m_nFlagFH, &s.m_nFlagFT, &s.m_nFlagRadius,
                     &s.m_nFlagFlag, &s.m_nTournamentFlags})
        r.Int(*pn);
    assert(r.Offset() == kGameSettingsSize);
}

} // namespace

CGameSettings& CGameSettings::SetDefaults()
{
    m_nGameFormat = 2;
    m_nPlayStyle = 1;
    m_nStyle = 0;
    std::fill(std::begin(m_szLandscapeName), std::end(m_szLandscapeName), '\0');
    m_nPlayerCount = 0;
    m_nArenaSize = 3000;
    m_nArenaHeight = 1000;
    m_nReserved152 = 0;
    std::fill(std::begin(m_abReserved156), std::end(m_abReserved156), uint8_t(0));
    m_nTimeTotal = -1;
    m_nTimeScout = -1;
    m_nTimeAttack = -1;
    m_nTimeMine = -1;
    m_nTimeTurn = 60;
    m_nTimeSelect = 0;
    m_nTimeDesign = 0;
    m_nInitialDeposit = 10;
    m_nInitialSteel = 20000;
    m_nInitialAmmo = 5000;
    m_nInitialFuel = 1000;
    m_nInitialPower = 0;
    m_nInitialCredits = 200000;
    m_nUnitFuel = 10;
    m_nUnitAmmo = 10;
    m_nUnitWeapon = 10;
    m_nUnitArmour = 10;
    m_nUnitMax = 1024;
    m_nUnitInitial = 1;
    m_nUnitWorkers = 4;
    m_nUnitCustom = 100;
    m_nUnitIncrease = 10;
    m_nUnitFlags = 15;
    m_nScoreLMS = m_nScoreKR = m_nScoreDR = m_nScoreRR = m_nScoreRM = m_nScoreSI = 1;
    m_nOptions = 0x270FF;
    m_fSpeed = 1.0f;
    m_nDayLength = 300;
    m_nStartTime = 150;
    m_nNightIntensity = 10;
    m_nHuntGrace = 1;
    m_nHuntTime = 2;
    m_nHunts = 1;
    m_nHuntTargets = -1;
    m_nHuntFlags = 0;
    m_nFlagNum = 1;
    m_nFlagFH = 0;
    m_nFlagFT = 0;
    m_nFlagRadius = 500;
    m_nFlagFlag = 0;
    m_nTournamentFlags = 0x29001;
    return *this;
}

void CGameSettings::ApplySkirmish()
{
    m_nOptions &= ~OPT_SKIRMISH_CLEARS;
    m_nUnitFlags |= UNITFLAG_SKIRMISH;
}

void CGameSettings::Write(uint8_t* pOut) const
{
    CRecordWriter w(pOut);
    WalkSettings(w, *this);
}

bool CGameSettings::Read(const uint8_t* pIn)
{
    CGameSettings s;
    CRecordReader r(pIn);
    WalkSettings(r, s);
    if (!IsTerminated(s.m_szProfileName, sizeof s.m_szProfileName) ||
        !IsTerminated(s.m_szLandscapeName, sizeof s.m_szLandscapeName))
        return false;
    if (!std::isfinite(s.m_fSpeed) || !(s.m_fSpeed > 0.0f)) return false;
    *this = s;
    return true;
}
