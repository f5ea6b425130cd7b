// Construction of a computer player and its set-up at the start of a match.
#include "CompPlayer.h"

#include "match/GameRules.h"
#include "match/Player.h"
#include "match/LevelLoad.h"
#include "movement/RouteGraph.h"
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "objects/Weapon.h"
#include "units/Projectile.h"
#include "match/ComponentData.h"

namespace {

constexpr uint32_t kTypeEntryDoor = 0x200102;
constexpr uint32_t kTypeConstructionTruck = 0x202;
constexpr int32_t kTypeDeployable = 0x8801;

bool IsPlayerNumber(int n) { return n >= 0 && n < kPlayerCount; }

// Looks in both places a unit record can name a shell: the weapon records first, then the shells
// listed in its weapon slots. Empty entries in either are skipped.
bool CarriesShell(const UnitSpec& spec, int32_t nCode)
{
    for (const WeaponRecord* pWeapon : spec.apWeapons)
        if (pWeapon && pWeapon->pShell && pWeapon->pShell->nTypeCode == nCode) return true;
    for (const UnitWeaponSlot& slot : spec.aWeaponSlots) {
        // The stored count is held to 0..5 before it bounds the loop: -1 reads no shells, 9 reads
        // five.
        const int nShells = slot.nShells < 0 ? 0 : (slot.nShells > 5 ? 5 : slot.nShells);
        for (int i = 0; i < nShells; ++i)
            if (slot.apShells[i] && slot.apShells[i]->nTypeCode == nCode) return true;
    }
    return false;
}

} // namespace

// The low byte is dropped and every bit of a mask must be set, not just some. So 0x8801 becomes
// 0x8800, lacks 0x200 of both masks and counts as ground. Air is tested first, so a type holding
// both masks is air.
int GetUnitDomain(uint32_t dwType)
{
    const uint32_t t = dwType & ~0xFFu;
    if ((t & 0x18A00u) == 0x18A00u) return 2;
    if ((t & 0x80A00u) == 0x80A00u) return 1;
    return 0;
}

int FindSpecByTypeAndWeapon(int32_t nType, int32_t nWeaponCode, const UnitSpec* pSpecs, int nCount)
{
    if (!pSpecs) return -1;
    // A count above the table size is cut to it; zero or a negative count skips the loop and gives
    // -1.
    if (nCount > kMaxUnitSpecs) nCount = kMaxUnitSpecs;
    for (int i = 0; i < nCount; ++i) {
        const UnitSpec& s = pSpecs[i];
        if (s.nTypeCode == nType && s.nCategory == 5 && CarriesShell(s, nWeaponCode)) return i;
    }
    return -1;
}

CCompPlayer::CCompPlayer(int nPlayer) : m_nPlayer(nPlayer)
{
    // Everything else has its start value where the record declares it.
    for (CAITask& pool : m_aPool) pool.m_nPlayer = nPlayer;
}

// The order matters: the templates must be resolved before ChooseTurretSpecs reads them, the home
// scout points must exist before the first task is bound to one, and the role-5 limits must stand
// before FileInitialUnits compares against them. A player number outside the table returns early
// with m_bSetUp still 0.
void CCompPlayer::SetUpForMatch()
{
    if (!IsPlayerNumber(m_nPlayer)) return;
    CPlayer& player = g_aPlayers[m_nPlayer];

    // 1. The preferences of the player's country, resolved into its unit records.
    m_Prefs.m_nCountry = player.m_nCountry;
    m_Prefs.m_nPlayer = m_nPlayer;
    m_Prefs.Load();
    // Set on both sides of Load, so the block ends up with this player's country and number
    // whatever Load leaves there.
    m_Prefs.m_nCountry = player.m_nCountry;
    m_Prefs.m_nPlayer = m_nPlayer;
    PrepareUnitTemplates();

    // 2-3.
    m_anDomainReserve[0] = 4;
    m_anDomainReserve[1] = 3;
    m_anDomainReserve[2] = 2;
    m_bAttackAllowed = 1;
    m_anPendingPlan[0] = 0;
    m_anPendingPlan[1] = 0;
    m_anPendingPlan[2] = 3;
    m_anPendingPlan[3] = kAINoTemplate;
    const bool bPractice = g_bPracticeGame != 0;
    // 10000000 ms is about 2 hours 47 minutes, against the usual 3 minutes.
    if (g_GameRules.IsSkirmish() || bPractice) m_nPatrolTimeSpan = 10000000;

    // 4-5. Scout points at home and the first task.
    MakeHomeScoutPoints();
    // A full task table gives null; the set-up then goes on with this chain empty. CreateTask does
    // not link the task, so it is added here.
    if (CAITask* pFirst = CreateTask(0, 1, 1)) {
        m_aChains[1][0].Add(pFirst);
        if (m_GroundScoutPoints.m_pFirst) BindScoutPoint(pFirst, m_GroundScoutPoints.m_pFirst);
    }

    // 6-7.
    m_nTurretsBought = 0;
    m_nTurretTrucks = 0;
    m_aChains[1][0].m_nLimit = 3;
    for (int nDomain = 0; nDomain < kAIDomainCount; ++nDomain) {
        m_aChains[5][nDomain].m_nLimit = 3;
        m_aChains[6][nDomain].m_nLimit = 3;
        m_aChains[3][nDomain].m_nLimit = 2;
        m_aChains[4][nDomain].m_nLimit = 2;
    }

    // 8. The armed units the player starts with.
    FileInitialUnits();

    // 9. The enemy records.
    for (int i = 0; i < kAIPlayerSlots; ++i) {
        m_aEnemy[i].m_nPlayer = m_nPlayer;
        m_aEnemy[i].m_nEnemy = i;
    }

    // 10-12. The base, the map and, in Capture the Flag, the flags.
    FindBasePosition();
    PlanGroundRoutes();
    PlanSeaRoutes();
    AnalyseTerrain();
    SetUpTurretDefence();
    ChooseDomains();
    if (g_GameRules.IsCaptureTheFlag()) InitFlagClaims();

    // 13-14.
    ChooseTurretSpecs();
    m_bSetUp = 1;
}

// Both searches start from the player's first object. Without an object, or without a node nearby,
// the list concerned stays empty.
void CCompPlayer::MakeHomeScoutPoints()
{
    const CGameObject* pFirst = GetPlayerFirstObject(m_nPlayer);
    if (!pFirst) return;
    const Vec3 p = pFirst->vPos;
    if (RouteNode* pNode = FindNearbyRouteNode(&p, kRouteKindLand, 0))
        m_GroundScoutPoints.Append(new CScoutPoint(m_nPlayer, pNode, 1));
    // A sea point says so in its list flag: a saved task's link finds it in the sea list.
    if (RouteNode* pNode = FindNearbyRouteNode(&p, kRouteKindWater, 0))
        m_SeaScoutPoints.Append(new CScoutPoint(m_nPlayer, pNode, 0));
}

// Per domain, the first unit opens a task, and later ones join the first task that still needs
// units. When none does, a new task opens while m_nCount2 is below the limit of 3; after that the
// surplus goes to the chain's first task.
void CCompPlayer::FileInitialUnits()
{
    // Eleven flags or more lift the limit on tasks; exactly ten do not.
    const bool bManyFlags = g_GameRules.IsCaptureTheFlag() && g_GameRules.GetFlagCount() > 10;
    for (CGameObject* pUnit = GetPlayerFirstObject(m_nPlayer); pUnit; pUnit = GetNextPlayerObject(pUnit)) {
        // Bit 0x800 selects the units to file: a construction truck (0x202) or an entry door
        // (0x200102) lacks it and is passed over.
        if (!(pUnit->Type & 0x800)) continue;
        const int nDomain = GetUnitDomain(pUnit->Type);
        CAITaskChain& chain = m_aChains[5][nDomain];
        auto openTask = [&]() {
            CAITask* pTask = CreateTask(nDomain, 5, 1);
            // With the task table full, the unit is left without a task.
            if (!pTask) return;
            pTask->AddMember(pUnit->m_oi);
            chain.Add(pTask);
        };
        if (!chain.m_pFirst) {
            openTask();
            continue;
        }
        CAITask* pNeeding = nullptr;
        for (CAITask* p = chain.m_pFirst; p && !pNeeding; p = p->m_pNext)
            if (p->NeedsUnits()) pNeeding = p;
        if (pNeeding) pNeeding->AddMember(pUnit->m_oi);
        else if (bManyFlags || chain.m_nCount2 < chain.m_nLimit) openTask();
        else chain.m_pFirst->AddMember(pUnit->m_oi);
    }
}

// The first match in object order wins, be it a standing entry door or a truck carrying one.
// Failing both, the player's first object gives the position, and with no objects at all the start
// position does.
void CCompPlayer::FindBasePosition()
{
    for (CGameObject* p = GetPlayerFirstObject(m_nPlayer); p; p = GetNextPlayerObject(p)) {
        if (p->Type == kTypeEntryDoor) {
            m_vBasePosition = p->vPos;
            return;
        }
        if (p->Type == kTypeConstructionTruck) {
            const auto* pTruck = dynamic_cast<const ConstructionTruck*>(p);
            if (pTruck && pTruck->m_pBuildingSpec && uint32_t(pTruck->m_pBuildingSpec->nTypeCode) == kTypeEntryDoor) {
                m_vBasePosition = p->vPos;
                return;
            }
        }
    }
    if (const CGameObject* pFirst = GetPlayerFirstObject(m_nPlayer)) m_vBasePosition = pFirst->vPos;
    else if (IsPlayerNumber(m_nPlayer)) m_vBasePosition = g_aPlayers[m_nPlayer].m_vStartPosition;
}

void CCompPlayer::ChooseTurretSpecs()
{
    // In a skirmish all seven choices are -1, the same value a failed search gives.
    if (g_GameRules.IsSkirmish()) {
        for (int32_t& n : m_anGroundTurretSpec) n = -1;
        for (int32_t& n : m_anSeaTurretSpec) n = -1;
        for (int32_t& n : m_anAirTurretSpec) n = -1;
        return;
    }
    // The choices are indices into this player's own unit records. For an invalid player number
    // the null table makes each search return -1.
    const UnitSpec* pSpecs = IsPlayerNumber(m_nPlayer) ? g_aUnitSpecs[m_nPlayer] : nullptr;
    const int nSpecs = IsPlayerNumber(m_nPlayer) ? int(g_anUnitSpecCount[m_nPlayer]) : 0;
    const int32_t nGround0 = m_Prefs.m_aDomains[0].m_aTemplates[0].m_nSpec;
    m_anGroundTurretSpec[0] = nGround0;
    m_anGroundTurretSpec[1] = FindSpecByTypeAndWeapon(kTypeDeployable, 1538, pSpecs, nSpecs);
    m_anGroundTurretSpec[2] = FindSpecByTypeAndWeapon(kTypeDeployable, 1543, pSpecs, nSpecs);
    m_anSeaTurretSpec[0] = m_Prefs.m_aDomains[1].m_aTemplates[0].m_nSpec;
    // The second sea choice reuses the ground domain's first template.
    m_anSeaTurretSpec[1] = nGround0;
    m_anAirTurretSpec[0] = m_Prefs.m_aDomains[2].m_aTemplates[0].m_nSpec;
    m_anAirTurretSpec[1] = FindSpecByTypeAndWeapon(kTypeDeployable, 1547, pSpecs, nSpecs);
}
