// The computer player's record: freeing it, reading it from a saved game and writing it.
#include "CompPlayer.h"

#include "AIRecordIO.h"
#include "movement/RouteGraph.h"
#include "match/GameRules.h"
#include "objects/Flag.h"
#include "objects/GameObject.h"

#include "3derr.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kPlayers = 8;
// Specification numbers run from 0 to 154; IsSpec also accepts -1.
constexpr int32_t kSpecLimit = 155;

// The task table as it was before a record's reading, put back when the record is refused.
struct TaskTableCopy {
    // The members have the shape of the global tables, as both memcpy calls take their size from
    // these copies.
    int32_t anCount[kPlayers];
    CAITask* apTasks[kPlayers][kAIMaxTasksPerPlayer];

    // Only the counts and the task pointers are copied, not the tasks, so Restore brings back
    // which tasks the table names but not changes made inside them.
    TaskTableCopy()
    {
        std::memcpy(anCount, g_aAITaskCount, sizeof(anCount));
        std::memcpy(apTasks, g_aAITasks, sizeof(apTasks));
    }
    void Restore() const
    {
        std::memcpy(g_aAITaskCount, anCount, sizeof(anCount));
        std::memcpy(g_aAITasks, apTasks, sizeof(apTasks));
    }
};

bool IsSpec(int32_t n) { return n >= -1 && n < kSpecLimit; }
// An id is either kNoObject or an index below kMaxObjects; whether such an object exists is not
// checked here.
bool IsKeyId(uint16_t oi) { return oi == kNoObject || oi < uint32_t(kMaxObjects); }

} // namespace

CCompPlayer::~CCompPlayer() { FreeData(); }

// The destructor calls this. Pointers are nulled and lists emptied as they are freed, so the
// record holds no route or pool target that could be used afterwards.
void CCompPlayer::FreeData()
{
    for (int i = 0; i < kAIPlayerSlots; ++i) {
        FreeRoutePoints(m_apGroundRoute[i]);
        FreeRoutePoints(m_apSeaRoute[i]);
        m_apGroundRoute[i] = m_apSeaRoute[i] = nullptr;
    }
    for (auto& chains : m_aChains)
        for (CAITaskChain& chain : chains) chain.Free();
    for (CAIRequestList& list : m_aRequests) list.Free();
    // A pool never keeps a point once the lists are gone.
    for (CAITask& pool : m_aPool) pool.m_pScoutPoint = nullptr;
    // The points belong to these two lists. The pools merely point at them, which is why their
    // pointers were cleared rather than freed.
    m_SeaScoutPoints.Free();
    m_GroundScoutPoints.Free();
    // The target pointers are dropped before the enemies' target lists are freed below.
    for (CAITask& pool : m_aPool) {
        pool.m_Requests.Free();
        pool.m_Candidates.Free();
        pool.m_Members.Clear();
        pool.m_pTarget = nullptr;
    }
    for (CAIEnemyInfo& enemy : m_aEnemy) enemy.FreeTargets();
    m_FlagClaims.Free();
}

// A domain out of range gives null instead of a neighbouring pool, so callers have to test the
// result.
CAITask* CCompPlayer::GetPool(int nDomain)
{
    return nDomain >= 0 && nDomain < kAIDomainCount ? &m_aPool[nDomain] : nullptr;
}

// The array is indexed by role first and domain second, the reverse of the order in which the
// record stores the chains.
CAITaskChain* CCompPlayer::GetChain(int nRole, int nDomain)
{
    if (nRole < 0 || nRole >= kAITaskRoles || nDomain < 0 || nDomain >= kAIDomainCount) return nullptr;
    return &m_aChains[nRole][nDomain];
}

// ---- Saved games.

// The preference block checks its own values (indices, group sizes, weights) as it reads.
bool LoadAIPrefsFromSave(CAIPrefs& prefs, CAIRecordReader& in) { return prefs.LoadFromSave(in); }

void SaveAIPrefs(const CAIPrefs& prefs, CAIRecordWriter& out) { prefs.Save(out); }

// Reading takes two passes over one stream: LoadRecord builds the objects, then LoadLinks reads
// the links between them. If either fails, the global task table goes back to its earlier state.
bool CCompPlayer::Load(CAIRecordReader& in)
{
    // Taken before anything is read, because the chains and the task counts in the record change
    // the table.
    const TaskTableCopy before;
    bool bOk = false;
    {
        // The scope covers both passes and ends with the inner block, before the table is put
        // back.
        CAILoadScope scope(this);
        bOk = LoadRecord(in) && LoadLinks(in) && !in.Failed();
    }
    if (!bOk) {
        // Nothing of the refused record stays in the table.
        before.Restore();
        // A reason the reader already has is kept; the general one is for a pass that failed
        // without giving any.
        if (!in.Failed()) in.Fail("damaged computer player record");
        EngineTrace("Computer player record refused at byte %d: %s", int(in.Position()), in.Error().c_str());
    }
    return bOk;
}

// The record has no field names, so the order of the reads must match Save exactly. Each group is
// read into locals and checked before it goes into the members.
bool CCompPlayer::LoadRecord(CAIRecordReader& in)
{
    // 1-7: the preferences and the scalar fields.
    if (!LoadAIPrefsFromSave(m_Prefs, in)) return false;
    int32_t nPlayer = 0, bToggle = 0;
    // The eleven words are three turret selectors (0 to 2), three ground (3 to 5), two sea (6 and
    // 7) and two air specifications (8 and 9), and the last think time (10).
    int32_t an[11] = {};
    if (!in.ReadI32(&nPlayer) || !in.ReadI32(&bToggle)) return false;
    for (int32_t& n : an)
        if (!in.ReadI32(&n)) return false;
    if (nPlayer < 0 || nPlayer >= kPlayers) return in.Fail("computer player of a player out of range");
    // The selectors count from 1, up to the number of specifications of their kind: three for
    // ground, two for sea, two for air.
    if (an[0] < 1 || an[0] > 3 || an[1] < 1 || an[1] > 2 || an[2] < 1 || an[2] > 2)
        return in.Fail("computer player's turret selector out of range");
    // Words 3 to 9 are the seven specifications. Word 10 is a time and takes any value.
    for (int i = 3; i < 10; ++i)
        if (!IsSpec(an[i])) return in.Fail("computer player's turret choice out of range");
    int32_t nMassCheck = 0, bSetUp = 0, bAttack = 0, nSighting = 0;
    Vec3 vBase;
    if (!in.ReadI32(&nMassCheck) || !in.ReadVec3(&vBase) || !in.ReadI32(&bSetUp) || !in.ReadI32(&bAttack) ||
        !in.ReadI32(&nSighting))
        return false;
    // The player number is set this early because the scout points and the task count further down
    // are checked against it.
    m_nPlayer = nPlayer;
    m_bTurretDomainToggle = bToggle;
    for (int i = 0; i < 3; ++i) m_anTurretSelector[i] = an[i];
    for (int i = 0; i < 3; ++i) m_anGroundTurretSpec[i] = an[3 + i];
    for (int i = 0; i < 2; ++i) m_anSeaTurretSpec[i] = an[6 + i];
    for (int i = 0; i < 2; ++i) m_anAirTurretSpec[i] = an[8 + i];
    m_dwLastThinkTime = an[10];
    m_dwLastMassAttackCheck = nMassCheck;
    m_vBasePosition = vBase;
    m_bSetUp = bSetUp;
    m_bAttackAllowed = bAttack;
    m_dwLastEnemySighting = nSighting;

    // 8: what it knows of each player.
    for (CAIEnemyInfo& enemy : m_aEnemy)
        if (!enemy.Load(in) || in.Failed()) return in.Fail("damaged enemy record");

    // 9.
    int32_t nEnemy = 0, nBought = 0, nTrucks = 0, nSpan = 0;
    if (!in.ReadI32(&nEnemy) || !in.ReadI32(&nBought) || !in.ReadI32(&nTrucks) || !in.ReadI32(&nSpan)) return false;
    // -1 is accepted beside the players 0 to 7.
    if (nEnemy < -1 || nEnemy >= kPlayers) return in.Fail("computer player's enemy out of range");
    m_nCurrentEnemy = nEnemy;
    m_nTurretsBought = nBought;
    m_nTurretTrucks = nTrucks;
    m_nPatrolTimeSpan = nSpan;

    // 10-13: pools, request lists, chains (domain by domain, role by role), scout points.
    for (CAITask& pool : m_aPool) {
        pool.m_nKind = AI_TASK_POOL;
        if (!pool.Load(in)) return false;
    }
    for (CAIRequestList& list : m_aRequests)
        if (!list.Load(in)) return false;
    // The record holds all roles of domain 0, then all roles of domain 1, and so on. Swapping the
    // loops would put chains into the wrong slots while the reads might still succeed.
    for (int nDomain = 0; nDomain < kAIDomainCount; ++nDomain)
        for (int nRole = 0; nRole < kAITaskRoles; ++nRole)
            if (!m_aChains[nRole][nDomain].Load(in)) return false;
    if (!m_GroundScoutPoints.Load(in) || !m_SeaScoutPoints.Load(in)) return false;
    // Checked once both lists are complete, against the player number read above.
    for (const CScoutPointList* pList : {&m_GroundScoutPoints, &m_SeaScoutPoints})
        for (const CScoutPoint* p = pList->m_pFirst; p; p = p->m_pNext)
            if (p->m_nPlayer != m_nPlayer) return in.Fail("scout point of another player");

    // 14: the sixteen key building ids.
    uint16_t aoi[16] = {};
    for (uint16_t& oi : aoi) {
        if (!in.ReadU16(&oi)) return false;
        if (!IsKeyId(oi)) return in.Fail("computer player's building id out of range");
    }
    // The record's order is not that of the members: words 4, 5 and 6 go to standard buildings 4,
    // 2 and 3, words 9 and 10 to 0 and 1. The table in Save has to list them the same way.
    m_oiEntryDoor = aoi[0];
    m_oiVehicleFactory = aoi[1];
    m_oiShipyard = aoi[2];
    m_oiHanger = aoi[3];
    m_aoiStandardBuilding[4] = aoi[4];
    m_aoiStandardBuilding[2] = aoi[5];
    m_aoiStandardBuilding[3] = aoi[6];
    m_oiOilRefinery = aoi[7];
    m_oiPowerStation = aoi[8];
    m_aoiStandardBuilding[0] = aoi[9];
    m_aoiStandardBuilding[1] = aoi[10];
    for (int i = 0; i < 3; ++i) m_aoiLorry[i] = aoi[11 + i];
    for (int i = 0; i < 2; ++i) m_aoiReserved[i] = aoi[14 + i];

    // 15-16: the pending plan and the first two domains (the third keeps its value).
    int32_t anPlan[4] = {};
    int32_t anDomain[2] = {};
    if (!ReadFourWords(anPlan, in) || !in.ReadI32(&anDomain[0]) || !in.ReadI32(&anDomain[1])) return false;
    // Both upper limits are inclusive, so the third word may equal kAIDomainCount, one past the
    // last domain. The current domains below must be real ones.
    if (anPlan[2] < 0 || anPlan[2] > kAIDomainCount || anPlan[3] < 0 || anPlan[3] > kAINoTemplate)
        return in.Fail("computer player's pending plan out of range");
    for (int32_t n : anDomain)
        if (n < 0 || n >= kAIDomainCount) return in.Fail("computer player's domain out of range");
    std::memcpy(m_anPendingPlan, anPlan, sizeof(anPlan));
    m_anDomain[0] = anDomain[0];
    m_anDomain[1] = anDomain[1];

    // 17: the task counts of the match; the record's own tasks lie below its count.
    if (!LoadAITaskCounts(in)) return false;
    // The tasks were read before the counts, so their indices can be checked only now. With a
    // count of 12 the indices up to 11 pass and 12 is refused.
    const int32_t nCount = g_aAITaskCount[m_nPlayer];
    for (const auto& chains : m_aChains)
        for (const CAITaskChain& chain : chains)
            for (const CAITask* p = chain.m_pFirst; p; p = p->m_pNext)
                if (p->m_nTableIndex >= nCount) return in.Fail("task beyond its player's task count");
    // A record of the older layout ends at the task counts; the members of the rest then keep the
    // values they have.
    if (in.HoldsWholeState() && !LoadRestOfRecord(in)) return false;
    return !in.Failed();
}

// ---- What the record's older layout leaves out: the third domain, the reserves, the infantry
// figures, the surrender check, the routes, the defence sites, the coast scan, the terrain and
// route figures and the flag claims. Saved after the task counts, from version 5 on.

namespace {

// A route of the planner has a point per route node at most.
constexpr int32_t kMaxSavedRoutePoints = 65536;

// The count goes first and exactly that many points follow. Both loops obey the limit, so a longer
// route is cut at 65536 points and LoadRoute still accepts it. A null route is written as a count
// of 0.
void SaveRoute(const RoutePoint* p, CAIRecordWriter& out)
{
    int32_t n = 0;
    for (const RoutePoint* q = p; q && n < kMaxSavedRoutePoints; q = q->pNext) ++n;
    out.WriteI32(n);
    for (; p && n > 0; p = p->pNext, --n) {
        out.WriteF32(p->x);
        out.WriteF32(p->z);
    }
}

// A route read whole, or null with the reader failed.
bool LoadRoute(CAIRecordReader& in, RoutePoint** ppOut)
{
    *ppOut = nullptr;
    int32_t n = 0;
    // A point takes 8 bytes, two floats of four bytes each.
    if (!in.ReadCount(kMaxSavedRoutePoints, 8, &n)) return false;
    RoutePoint* pFirst = nullptr;
    // Each point is hung on the last link, which keeps the route in its saved direction.
    RoutePoint** ppNext = &pFirst;
    for (int32_t i = 0; i < n; ++i) {
        float x = 0.0f, z = 0.0f;
        if (!in.ReadF32(&x) || !in.ReadF32(&z)) {
            // The points read so far have no owner yet, so they are freed here; the caller's
            // pointer stays null.
            FreeRoutePoints(pFirst);
            return false;
        }
        auto* pPoint = new RoutePoint;
        pPoint->x = x;
        pPoint->z = z;
        *ppNext = pPoint;
        ppNext = &pPoint->pNext;
    }
    *ppOut = pFirst;
    return true;
}

} // namespace

// LoadRestOfRecord reads these fields back in the same order, so a field added here must be added
// there at the same place.
void CCompPlayer::SaveRestOfRecord(CAIRecordWriter& out) const
{
    out.WriteI32(m_anDomain[2]);
    for (int32_t n : m_anDomainReserve) out.WriteI32(n);
    out.WriteI32(m_nInfantryLimit);
    out.WriteI32(m_nInfantryCount);
    out.WriteI32(m_nNextSurrenderCheck);
    // All ground routes come before all sea routes, one for each player slot.
    for (const RoutePoint* p : m_apGroundRoute) SaveRoute(p, out);
    for (const RoutePoint* p : m_apSeaRoute) SaveRoute(p, out);
    for (const auto& sites : m_avDefenceSite)
        for (const Vec3& v : sites) out.WriteVec3(v);
    for (int32_t n : m_anDefenceSiteCount) out.WriteI32(n);
    for (int32_t n : m_anDefenceSiteCursor) out.WriteI32(n);
    for (int32_t n : m_anCoastKind) out.WriteI32(n);
    for (int32_t n : m_anCoastKey) out.WriteI32(n);
    out.WriteU32(m_dwTerrainFlags);
    for (uint32_t dw : m_adwGroundRouteTime) out.WriteU32(dw);
    for (uint32_t dw : m_adwSeaRouteTime) out.WriteU32(dw);
    out.WriteI32(m_nGroundReachable);
    out.WriteI32(m_nSeaReachable);
    // The flag claims, nearest flag first: the claiming task, the distance and the flag.
    out.WriteI32(m_FlagClaims.m_bEnabled);
    out.WriteVec3(m_FlagClaims.m_vBasePosition);
    // The claims are counted along the chain, so the number written is the number of claims that
    // follow.
    int32_t nClaims = 0;
    for (const CFlagClaim* p = m_FlagClaims.m_pFirst; p; p = p->m_pNext) ++nClaims;
    out.WriteI32(nClaims);
    for (const CFlagClaim* p = m_FlagClaims.m_pFirst; p; p = p->m_pNext) {
        out.WriteI32(p->m_nTaskIndex);
        out.WriteF32(p->m_fDistance);
        // A pointer would mean nothing in a later session, so the flag is saved as its index in
        // the match and turned back into a pointer on loading.
        out.WriteI32(GetMatchFlagIndex(p->m_pFlag));
    }
}

// Everything is read into locals and checked first; the members change only after the last check
// has passed. The routes are the one part allocated on the way.
bool CCompPlayer::LoadRestOfRecord(CAIRecordReader& in)
{
    int32_t nThird = 0, anReserve[kAIDomainCount] = {}, nLimit = 0, nInfantry = 0, nSurrender = 0;
    if (!in.ReadI32(&nThird)) return false;
    for (int32_t& n : anReserve)
        if (!in.ReadI32(&n)) return false;
    if (!in.ReadI32(&nLimit) || !in.ReadI32(&nInfantry) || !in.ReadI32(&nSurrender)) return false;
    if (nThird < 0 || nThird >= kAIDomainCount) return in.Fail("computer player's domain out of range");
    // The routes are read whole before any is kept.
    RoutePoint* apRoutes[2 * kAIPlayerSlots] = {};
    // Frees the routes read so far and nulls their slots. Slots not reached yet are null from the
    // start.
    const auto dropRoutes = [&apRoutes]() {
        for (RoutePoint*& p : apRoutes) {
            FreeRoutePoints(p);
            p = nullptr;
        }
    };
    // The first kAIPlayerSlots routes are the ground ones, the second half the sea ones, as
    // SaveRestOfRecord wrote them.
    for (RoutePoint*& p : apRoutes)
        if (!LoadRoute(in, &p)) {
            dropRoutes();
            return false;
        }
    Vec3 avSites[kAIDomainCount][kAIDefenceSites];
    int32_t anSiteCount[kAIDomainCount] = {}, anSiteCursor[kAIDomainCount] = {};
    int32_t anCoastKind[kAIDefenceSites] = {}, anCoastKey[kAIDefenceSites] = {};
    uint32_t dwTerrain = 0, adwGroundTime[kAIPlayerSlots] = {}, adwSeaTime[kAIPlayerSlots] = {};
    int32_t nGroundReachable = 0, nSeaReachable = 0;
    // The results of these reads are not tested one by one. The reader's Failed() is asked before
    // the values are judged or kept.
    for (auto& sites : avSites)
        for (Vec3& v : sites) in.ReadVec3(&v);
    for (int32_t& n : anSiteCount) in.ReadI32(&n);
    for (int32_t& n : anSiteCursor) in.ReadI32(&n);
    for (int32_t& n : anCoastKind) in.ReadI32(&n);
    for (int32_t& n : anCoastKey) in.ReadI32(&n);
    in.ReadU32(&dwTerrain);
    for (uint32_t& dw : adwGroundTime) in.ReadU32(&dw);
    for (uint32_t& dw : adwSeaTime) in.ReadU32(&dw);
    in.ReadI32(&nGroundReachable);
    in.ReadI32(&nSeaReachable);
    // The loop does not run after a failed read, when the counts may be mere zeros, and it stops
    // at the first domain refused. A count or cursor may equal kAIDefenceSites, one past the last
    // index.
    for (int i = 0; i < kAIDomainCount && !in.Failed(); ++i)
        if (anSiteCount[i] < 0 || anSiteCount[i] > kAIDefenceSites || anSiteCursor[i] < 0 ||
            anSiteCursor[i] > kAIDefenceSites)
            in.Fail("computer player's defence sites out of range");
    int32_t bClaims = 0, nClaims = 0;
    Vec3 vClaimBase;
    in.ReadI32(&bClaims);
    in.ReadVec3(&vClaimBase);
    // A claim refers to a flag of the running match, so the match's flags have to be in place
    // before this part is read. There can be no more claims than flags.
    const int32_t nFlags = int32_t(g_GameRules.m_apFlags.size());
    // A claim takes 12 bytes: task index, distance and flag index, four bytes each.
    if (!in.Failed() && !in.ReadCount(nFlags, 12, &nClaims)) return false;
    struct Claim {
        int32_t nTask = 0;
        float fDistance = 0.0f;
        int32_t nFlag = -1;
    };
    // After an earlier failure nClaims is still 0, the vector stays empty and the loop below reads
    // nothing.
    std::vector<Claim> claims(size_t(std::max(nClaims, 0)));
    for (Claim& c : claims) {
        if (!in.ReadI32(&c.nTask) || !in.ReadF32(&c.fDistance) || !in.ReadI32(&c.nFlag)) break;
        // The flag index is used directly on m_apFlags further down, so it is checked here, while
        // the record can still be refused.
        if (c.nTask < 0 || c.nTask >= kAIMaxTasksPerPlayer || c.nFlag < 0 || c.nFlag >= nFlags)
            in.Fail("computer player's flag claim out of range");
    }
    if (in.Failed()) {
        dropRoutes();
        return false;
    }

    // From here on nothing can be refused, and the locals replace the members as a whole.
    m_anDomain[2] = nThird;
    std::copy(anReserve, anReserve + kAIDomainCount, m_anDomainReserve);
    m_nInfantryLimit = nLimit;
    m_nInfantryCount = nInfantry;
    m_nNextSurrenderCheck = nSurrender;
    // The old routes are freed before their pointers are overwritten, and the new ones now belong
    // to the record. Sea route i comes from slot kAIPlayerSlots + i.
    for (int i = 0; i < kAIPlayerSlots; ++i) {
        FreeRoutePoints(m_apGroundRoute[i]);
        FreeRoutePoints(m_apSeaRoute[i]);
        m_apGroundRoute[i] = apRoutes[i];
        m_apSeaRoute[i] = apRoutes[kAIPlayerSlots + i];
    }
    std::memcpy(m_avDefenceSite, avSites, sizeof(avSites));
    std::copy(anSiteCount, anSiteCount + kAIDomainCount, m_anDefenceSiteCount);
    std::copy(anSiteCursor, anSiteCursor + kAIDomainCount, m_anDefenceSiteCursor);
    std::copy(anCoastKind, anCoastKind + kAIDefenceSites, m_anCoastKind);
    std::copy(anCoastKey, anCoastKey + kAIDefenceSites, m_anCoastKey);
    m_dwTerrainFlags = dwTerrain;
    std::copy(adwGroundTime, adwGroundTime + kAIPlayerSlots, m_adwGroundRouteTime);
    std::copy(adwSeaTime, adwSeaTime + kAIPlayerSlots, m_adwSeaRouteTime);
    m_nGroundReachable = nGroundReachable;
    m_nSeaReachable = nSeaReachable;
    // Old claims go first; otherwise the loaded ones would be added behind them.
    m_FlagClaims.Free();
    m_FlagClaims.m_bEnabled = bClaims;
    m_FlagClaims.m_vBasePosition = vClaimBase;
    // In the saved order, which is the order of distance.
    for (const Claim& c : claims) {
        // Each claim is appended at the tail: the link of the last node, or the head when the list
        // is empty, is pointed at the new one. Head, tail, back link and count all have to be kept
        // in step.
        auto* pNode = new CFlagClaim;
        pNode->m_nTaskIndex = c.nTask;
        pNode->m_fDistance = c.fDistance;
        // The claim borrows the pointer; the flag remains in the match's own list.
        pNode->m_pFlag = g_GameRules.m_apFlags[size_t(c.nFlag)];
        pNode->m_pPrev = m_FlagClaims.m_pLast;
        (m_FlagClaims.m_pLast ? m_FlagClaims.m_pLast->m_pNext : m_FlagClaims.m_pFirst) = pNode;
        m_FlagClaims.m_pLast = pNode;
        ++m_FlagClaims.m_nCount;
    }
    return true;
}

// This pass starts after LoadRecord has read every enemy, pool and chain, so a link may lead to an
// object that came later in the record. The order is that of SaveLinks: enemies, pools, then the
// chains by domain and role.
bool CCompPlayer::LoadLinks(CAIRecordReader& in)
{
    for (CAIEnemyInfo& enemy : m_aEnemy)
        if (!enemy.LoadLinks(in) || in.Failed()) return in.Fail("damaged enemy links");
    for (CAITask& pool : m_aPool)
        if (!pool.LoadLinks(in)) return false;
    for (int nDomain = 0; nDomain < kAIDomainCount; ++nDomain)
        for (int nRole = 0; nRole < kAITaskRoles; ++nRole)
            if (!m_aChains[nRole][nDomain].LoadLinks(in)) return false;
    return !in.Failed();
}

// The order here is the file format: LoadRecord reads the same fields one by one. The links are
// not included; SaveLinks writes them separately.
void CCompPlayer::Save(CAIRecordWriter& out) const
{
    SaveAIPrefs(m_Prefs, out);
    out.WriteI32(m_nPlayer);
    out.WriteI32(m_bTurretDomainToggle);
    for (int32_t n : m_anTurretSelector) out.WriteI32(n);
    for (int32_t n : m_anGroundTurretSpec) out.WriteI32(n);
    for (int32_t n : m_anSeaTurretSpec) out.WriteI32(n);
    for (int32_t n : m_anAirTurretSpec) out.WriteI32(n);
    out.WriteI32(m_dwLastThinkTime);
    out.WriteI32(m_dwLastMassAttackCheck);
    out.WriteVec3(m_vBasePosition);
    out.WriteI32(m_bSetUp);
    out.WriteI32(m_bAttackAllowed);
    out.WriteI32(m_dwLastEnemySighting);
    for (const CAIEnemyInfo& enemy : m_aEnemy) enemy.Save(out);
    out.WriteI32(m_nCurrentEnemy);
    out.WriteI32(m_nTurretsBought);
    out.WriteI32(m_nTurretTrucks);
    out.WriteI32(m_nPatrolTimeSpan);
    for (const CAITask& pool : m_aPool) pool.Save(out);
    for (const CAIRequestList& list : m_aRequests) list.Save(out);
    // Domain outside, role inside, as in LoadRecord, although the array is indexed the other way
    // round.
    for (int nDomain = 0; nDomain < kAIDomainCount; ++nDomain)
        for (int nRole = 0; nRole < kAITaskRoles; ++nRole) m_aChains[nRole][nDomain].Save(out);
    m_GroundScoutPoints.Save(out);
    m_SeaScoutPoints.Save(out);
    // The position in this table is the position in the record. LoadRecord takes it apart by
    // index, so moving a line here would exchange building ids on loading.
    const uint16_t aoi[16] = {m_oiEntryDoor,
                              m_oiVehicleFactory,
                              m_oiShipyard,
                              m_oiHanger,
                              m_aoiStandardBuilding[4],
                              m_aoiStandardBuilding[2],
                              m_aoiStandardBuilding[3],
                              m_oiOilRefinery,
                              m_oiPowerStation,
                              m_aoiStandardBuilding[0],
                              m_aoiStandardBuilding[1],
                              m_aoiLorry[0],
                              m_aoiLorry[1],
                              m_aoiLorry[2],
                              m_aoiReserved[0],
                              m_aoiReserved[1]};
    for (uint16_t oi : aoi) out.WriteU16(oi);
    for (int32_t n : m_anPendingPlan) out.WriteI32(n);
    // Two of the three domains are written here. The third goes at the start of SaveRestOfRecord,
    // which leaves the older layout up to the task counts unchanged.
    out.WriteI32(m_anDomain[0]);
    out.WriteI32(m_anDomain[1]);
    // The counts must come before the rest: LoadRecord needs them to check the tasks and decides
    // only afterwards whether more follows.
    SaveAITaskCounts(out);
    SaveRestOfRecord(out);
}

// Load reads the links directly behind the record, so this output has to follow that of Save with
// nothing in between.
void CCompPlayer::SaveLinks(CAIRecordWriter& out) const
{
    for (const CAIEnemyInfo& enemy : m_aEnemy) enemy.SaveLinks(out);
    for (const CAITask& pool : m_aPool) pool.SaveLinks(out);
    for (int nDomain = 0; nDomain < kAIDomainCount; ++nDomain)
        for (int nRole = 0; nRole < kAITaskRoles; ++nRole) m_aChains[nRole][nDomain].SaveLinks(out);
}
