/*
 * Keeps the state of the eight players in g_aPlayers and takes it through a match: ResetPlayers
 * clears the table, ResetForGame hands out the starting stocks and a base plan, and StartGame
 * turns a record into a computer player. What a player owns is tracked twice, by intrusive chains
 * linked through the objects and by the lists of m_ObjectsBySpec; neither updates the other. The
 * counting and nearest-object queries read the lists, while the saved block stores the chain
 * heads. Period counters collect in m_anPeriod until TakeStatsSnapshot moves them into a linked
 * history. SaveBlock and Load must agree field for field, since most of the block carries no tags.
 */
#include "Player.h"

#include "GameRules.h"
#include "MatchGlobals.h"
#include "campaign/Career.h"
#include "ai/BasePlan.h"
#include "ai/CompPlayer.h"
#include "economy/Building.h"
#include "economy/Deposits.h"
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"
#include "objects/SpawnPlacement.h"
#include "objects/KindLookup.h"
#include "objects/ObjectRecord.h"
#include "objects/UnitRecord.h"

#include "RecordBytes.h"

#include <algorithm>
#include <cmath>
#include <functional>

CPlayer g_aPlayers[kPlayerCount];

namespace {

constexpr uint32_t kTypeRepairVehicle = 0x203;
constexpr uint32_t kTypeSupplyShip = 0x80201;
constexpr int32_t kTypeLandMine = 0x2000201;

// A player's range of object indices holds 1023 of them.
constexpr int kObjectIdsInRange = 1023;
// A snapshot a game minute: far more than any match has.
constexpr int32_t kMaxSavedSnapshots = 65536;

bool IsPlayer(int n) { return n >= 0 && n < kPlayerCount; }

// The key of each group bit, bits 0x100 to 0x800000 in order.
constexpr int kGroupKeys[16] = {0x100,   0x200,   0x600,   0x800,    0x1000,   0xAA00,
                                0xC200,  0x8000,  0x10200, 0x20100,  0x60100,  0x80200,
                                0x100200, 0x200100, 0x408200, 0x80C200};

// Takes the pointer by reference and clears it, so a later release of the same member meets null
// and not a dangling pointer. FreeAIData, Reset and the destructor all release the same three
// members.
void FreePlanner(CProductionPlanner*& p)
{
    DeleteProductionPlanner(p);
    p = nullptr;
}

void FreeCompPlayer(CCompPlayer*& p)
{
    DeleteCompPlayer(p);
    p = nullptr;
}

void FreeBasePlan(CBasePlan*& p)
{
    delete p;
    p = nullptr;
}

// |dx| + |dz| - min(|dx|, |dz|) / 2 over x and z, each step in single precision.
float OctagonalStepsXZ(const Vec3& a, const Vec3& b)
{
    const float dx = std::fabs(a.x - b.x);
    const float dz = std::fabs(a.z - b.z);
    const float fSum = dx + dz;
    const float fHalf = std::min(dx, dz) * 0.5f;
    return fSum - fHalf;
}

// The first occurrence of the object out of the list; true when it was there.
bool RemoveFirst(CObjectList& list, CGameObject* pObject)
{
    auto it = std::find(list.begin(), list.end(), pObject);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// A cursor over a saved block that refuses to read past its end.
class CBlockCursor {
public:
    CBlockCursor(const uint8_t* p, size_t cb) : m_p(p), m_cb(cb) {}
    size_t Left() const { return m_cb - m_n; }
    bool Int(int32_t* pn)
    {
        // A failed read leaves both the position and the output untouched. The test subtracts, as
        // m_n + 4 could in principle wrap.
        if (m_cb - m_n < 4) return false;
        *pn = int32_t(GetU32(m_p + m_n));
        m_n += 4;
        return true;
    }
    // A float that is a number (NaN and the infinities are damage).
    bool Float(float* pf)
    {
        // The length test comes first, so the four bytes are looked at only when they exist.
        if (m_cb - m_n < 4 || !GetFiniteF32(m_p + m_n, pf)) return false;
        m_n += 4;
        return true;
    }
    bool U16(uint16_t* pw)
    {
        // The low byte comes first: the bytes 0x34 0x12 give 0x1234.
        if (m_cb - m_n < 2) return false;
        *pw = uint16_t(m_p[m_n] | m_p[m_n + 1] << 8);
        m_n += 2;
        return true;
    }
    // Hands the rest to a block reader (the bytes it used, or SIZE_MAX for a damaged block);
    // false when it reports a damaged block.
    bool Block(size_t (*pfn)(void* pRecord, const uint8_t* pData, size_t cbData, int nVersion), void* pRecord,
               int nVersion)
    {
        // A nested block has no length in front of it, so its reader gets everything that is left
        // and tells how much of it was its own.
        const size_t cb = pfn(pRecord, m_p + m_n, m_cb - m_n, nVersion);
        // The second test stops a reader that reports more bytes than it was given; accepting that
        // would push m_n past m_cb and make Left wrap to a huge number.
        if (cb == SIZE_MAX || cb > m_cb - m_n) return false;
        m_n += cb;
        return true;
    }
    size_t Used() const { return m_n; }

private:
    const uint8_t* m_p;
    size_t m_cb;
    // Never exceeds m_cb, because each read checks before it advances; the unsigned subtractions
    // m_cb - m_n rely on this.
    size_t m_n = 0;
};

} // namespace

// ---- Statistics history ---------------------------------------------------------------

int32_t CStatsSnapshot::ValueAt(int nOffset) const
{
    if (nOffset == 0) return int32_t(dwGameTime);
    // The offset counts bytes as if time and counters were one int32 array: 8 gives anCounters[1],
    // and 48, the last valid offset, gives anCounters[11]. Offsets such as 6 or 52 give 0.
    if (nOffset < 4 || nOffset > 4 * kPeriodCounters || nOffset % 4 != 0) return 0;
    return anCounters[nOffset / 4 - 1];
}

// ---- Objects by unit record and group --------------------------------------------------------

int GroupKeyOfTypeBit(uint32_t dwBit)
{
    // Compares the whole word, so exactly one bit must be set: 0x400 is 0x100 << 2 and gives
    // 0x600, while 0x300 matches nothing and gives 0.
    for (int i = 0; i < 16; ++i)
        if (dwBit == (0x100u << i)) return kGroupKeys[i];
    return 0;
}

void CObjectsBySpec::Add(CGameObject* pObject)
{
    if (!pObject || !pObject->m_pSpec) return;
    m_BySpec[pObject->m_pSpec->nIndex].push_back(pObject);
    // An object can land in several groups. Type 0x80201 without its low byte has the bits 0x200
    // and 0x80000, so it is filed under the keys 0x200 and 0x80200. Bits above 0x800000 select no
    // group.
    const uint32_t g = pObject->Type & ~0xFFu;
    for (int i = 0; i < 16; ++i)
        if (g & (0x100u << i)) m_ByGroup[kGroupKeys[i]].push_back(pObject);
}

void CObjectsBySpec::Remove(CGameObject* pObject)
{
    if (!pObject || !pObject->m_pSpec) return;
    // Searches the lists instead of going straight to the record's index, so the object is found
    // even if it was filed under another index. The search may stop at the first hit, because Add
    // files an object under one index per call.
    for (auto& [nKey, list] : m_BySpec)
        if (RemoveFirst(list, pObject)) break;
    // No early stop here, since one object may stand in several group lists. Emptied lists stay in
    // the maps.
    for (auto& [nKey, list] : m_ByGroup) RemoveFirst(list, pObject);
}

void CObjectsBySpec::Clear()
{
    m_BySpec.clear();
    m_ByGroup.clear();
}

// ---- Construction and lifetime --------------------------------------------------------

CPlayer::CPlayer()
{
    // The records are the eight of the global table: each knows its own number.
    const std::less<const CPlayer*> before;
    // std::less orders pointers even when they belong to different arrays, which the plain
    // operators do not promise. A record outside the table keeps the number 0.
    if (!before(this, g_aPlayers) && before(this, g_aPlayers + kPlayerCount))
        m_nPlayerNumber = int32_t(this - g_aPlayers);
}

CPlayer::~CPlayer()
{
    FreeSnapshots();
    FreePlanner(m_pPlanner);
    FreeBasePlan(m_pBasePlan);
    FreeCompPlayer(m_pCompPlayer);
    m_ObjectsBySpec.Clear();
}

void CPlayer::FreeAIData()
{
    Destroy();
    // ResetPlayers calls this just before Reset, whose own three releases then meet null pointers.
    FreePlanner(m_pPlanner);
    FreeBasePlan(m_pBasePlan);
    FreeCompPlayer(m_pCompPlayer);
}

void CPlayer::FreeSnapshots()
{
    // The next pointer is read before the delete, as the entry is gone afterwards.
    for (CStatsSnapshot* p = m_pFirstSnapshot; p;) {
        CStatsSnapshot* pNext = p->pNext;
        delete p;
        p = pNext;
    }
    // Both ends must be cleared together: TakeStatsSnapshot and Load take a null m_pLastSnapshot
    // as the sign of an empty history and would otherwise append to a freed entry.
    m_pFirstSnapshot = m_pLastSnapshot = nullptr;
}

void CPlayer::Reset()
{
    FreePlanner(m_pPlanner);
    FreeBasePlan(m_pBasePlan);
    FreeCompPlayer(m_pCompPlayer);
    // Only the heads are dropped. The objects are neither freed nor unlinked here, so their own
    // next pointers keep their old values.
    m_pFirstBuilding = nullptr;
    m_pFirstTruck = nullptr;
    m_pFirstObject = nullptr;
    // The chain has just lost its head, so a list taken from it earlier must be seen as out of
    // date.
    ++m_nChainChanges;
    m_bGone = 0;
    // Off between matches; ResetForGame switches it on for the match.
    m_bAutoSale = 0;
    m_nAutoSalePercent = 30;
    FreeSnapshots();
    std::fill(std::begin(m_anPeriod), std::end(m_anPeriod), 0);
    std::fill(std::begin(m_aPings), std::end(m_aPings), 0);
    m_nPingIndex = 0;
    m_nReportedTiming = 0;
    m_nReportedValue41 = 0;
    m_bResynced = 1;
    m_bResyncPending = 0;
    m_nConfirmedSlice = 0;
    m_nReportedChecksum = 0;
    m_nCustomDesigns = 0;
    m_bQuit = 0;
    m_nLobbyData = 0;
    m_nGiftBalance = 0;
}

// Prepares the record for a match and must run before StartGame, which scales these stocks and
// uses the base plan created here. It does not touch m_bGone, the period counters or the pings;
// those are left to Reset.
void CPlayer::ResetForGame()
{
    FreeSnapshots();
    const CGameSettings& s = g_GameRules.GetSettings();
    m_anStocks[STOCK_STEEL] = s.m_nInitialSteel;
    m_anStocks[STOCK_AMMO] = s.m_nInitialAmmo;
    m_anStocks[STOCK_FUEL] = s.m_nInitialFuel;
    m_anStocks[STOCK_POWER] = s.m_nInitialPower;
    m_anStocks[STOCK_CREDITS] = s.m_nInitialCredits;
    m_vStartPosition = Vec3();
    // Reset has freed the previous plan; one still here would be lost.
    FreeBasePlan(m_pBasePlan);
    m_pBasePlan = new CBasePlan();
    m_nGiftBalance = 0;
    m_bAutoSale = 1;
    m_nAutoSalePercent = 30;
    m_nCustomDesigns = 0;
    m_bQuit = 0;
}

void CPlayer::StartGame(int bComputer)
{
    m_dpid = 0;
    std::fill(std::begin(m_aPings), std::end(m_aPings), 0);
    m_nPingIndex = 0;
    // A human player is finished here: his stocks stay as ResetForGame set them, and he gets
    // neither planner nor computer player data.
    if (!bComputer) return;
    FreePlanner(m_pPlanner);
    m_pPlanner = CreateProductionPlanner(m_nPlayerNumber);
    m_bComputer = 1;
    FreeCompPlayer(m_pCompPlayer);
    m_pCompPlayer = CreateCompPlayer(m_nPlayerNumber);
    if (m_pBasePlan) m_pBasePlan->SetComputerRadius();
    // The division bonus: division 1 doubles the stocks, division 5 adds a fifth.
    const int nDivision = std::clamp(GetPlayerDivision(), 1, 5);
    // With 1000 in stock, division 1 gives 2000, division 3 gives 1333 and division 5 gives 1200;
    // the clamp also keeps the divisor from being 0. An unlimited stock must be skipped: -1 + -1 /
    // 1 would be -2, which no longer means unlimited.
    for (int32_t& nStock : m_anStocks)
        if (nStock != kUnlimitedStock) nStock += nStock / nDivision;
}

bool CPlayer::Load(const uint8_t* pData, size_t cbData, int nVersion, size_t* pcbUsed,
                   std::string* pstrError)
{
    auto refuse = [pstrError](const char* pszWhy) {
        if (pstrError) *pstrError = pszWhy;
        return false;
    };
    if (!pData) return refuse("no player block");
    CBlockCursor c(pData, cbData);
    // The reserved words are read to keep the position right and then ignored; SaveBlock writes 0
    // for each.
    int32_t nReserved = 0, bHasPlanner = 0, bHasAI = 0;
    // The planner and the computer player data are read into new objects, so the current ones stay
    // in place until the whole block has been accepted.
    CProductionPlanner* pNewPlanner = nullptr;
    CCompPlayer* pNewAI = nullptr;
    // What was created for this block is freed again when the block is refused.
    auto fail = [&](const char* pszWhy) {
        FreePlanner(pNewPlanner);
        FreeCompPlayer(pNewAI);
        return refuse(pszWhy);
    };

    if (!c.Int(&nReserved) || !c.Int(&bHasPlanner)) return fail("player block too short");
    if (bHasPlanner) {
        pNewPlanner = CreateProductionPlanner(m_nPlayerNumber);
        if (!c.Block(ReadPlannerBlock, pNewPlanner, nVersion))
            return fail("damaged production plan");
    }
    if (!c.Int(&nReserved) || !c.Int(&bHasAI)) return fail("player block too short");
    if (bHasAI) {
        pNewAI = CreateCompPlayer(-1);
        if (!c.Block(ReadCompPlayerBlock, pNewAI, nVersion))
            return fail("damaged computer player data");
    }
    if (!c.Int(&nReserved)) return fail("player block too short");

    // The three chain heads: an index of one of the player's own objects.
    CGameObject* apHeads[3] = {};
    // The order is all objects, buildings, trucks, as in SaveBlock. Only heads are stored here,
    // and each is looked up by its index, so the objects must exist before this runs.
    for (CGameObject*& pHead : apHeads) {
        int32_t bHas = 0;
        if (!c.Int(&bHas)) return fail("player block too short");
        if (!bHas) continue;
        uint16_t oi = 0;
        if (!c.U16(&oi)) return fail("player block too short");
        pHead = GetGameObject(oi);
        if (!pHead || pHead->m_wPlayer != m_nPlayerNumber)
            return fail("player block names an object that is not the player's");
    }
    CBuilding* pFirstBuilding = nullptr;
    ConstructionTruck* pFirstTruck = nullptr;
    // The head was found as a plain game object, so its real kind is checked before it becomes the
    // start of a typed chain.
    if (apHeads[1]) {
        pFirstBuilding = AsBuilding(apHeads[1]);
        if (!pFirstBuilding) return fail("player block's first building is no building");
    }
    if (apHeads[2]) {
        pFirstTruck = dynamic_cast<ConstructionTruck*>(apHeads[2]);
        if (!pFirstTruck) return fail("player block's first truck is no truck");
    }

    int32_t anStocks[kStockCount];
    int32_t anPriorities[kResourcePriorities];
    int32_t anExtra[4];
    for (int32_t& n : anStocks)
        if (!c.Int(&n)) return fail("player block too short");
    for (int32_t& n : anPriorities)
        if (!c.Int(&n)) return fail("player block too short");
    for (int32_t& n : anExtra)
        if (!c.Int(&n)) return fail("player block too short");
    // Nothing in the block tells whether a base plan follows. The record must therefore have a
    // plan here exactly when it had one at saving, or the fields after it would be read from the
    // wrong bytes.
    if (m_pBasePlan) {
        if (!c.Block(ReadBasePlanBlock, m_pBasePlan, nVersion))
            return fail("damaged base plan");
    }
    int32_t bAutoSale = 0, nAutoSalePercent = 0, nChecksum = 0;
    if (!c.Int(&bAutoSale) || !c.Int(&nAutoSalePercent) || !c.Int(&nChecksum))
        return fail("player block too short");

    // From version 5 on: the start position, the scouting radius the level load gave, the
    // statistics (this period's counters and the snapshots of the periods before), the gift
    // balance, the object count, whether the player is gone or has quit, and his designs.
    const bool bWhole = nVersion >= kWholeStateRecordVersion;
    Vec3 vStart = m_vStartPosition;
    float fScouting = m_fScoutingRadius;
    int32_t anPeriod[kPeriodCounters] = {};
    std::copy(std::begin(m_anPeriod), std::end(m_anPeriod), anPeriod);
    std::vector<CStatsSnapshot> snapshots;
    int32_t nGifts = m_nGiftBalance, nObjects = m_nObjectCount, bGone = m_bGone, bQuit = m_bQuit,
            nDesigns = m_nCustomDesigns;
    if (bWhole) {
        if (!c.Float(&vStart.x) || !c.Float(&vStart.y) || !c.Float(&vStart.z) || !c.Float(&fScouting))
            return fail("player block's start position or scouting radius is damaged");
        for (int32_t& n : anPeriod)
            if (!c.Int(&n)) return fail("player block too short");
        int32_t nSnapshots = 0;
        // With 12 counters a snapshot takes 4 * 13 = 52 bytes, so a count of 10 needs at least 520
        // bytes left. The sign is tested first, because a negative count turned into size_t would
        // become enormous.
        if (!c.Int(&nSnapshots)) return fail("player block too short");
        // Each snapshot is its time and its counters: a count the block cannot hold sizes nothing.
        if (nSnapshots < 0 || nSnapshots > kMaxSavedSnapshots ||
            size_t(nSnapshots) * 4 * (1 + kPeriodCounters) > c.Left())
            return fail("player block's statistics are damaged");
        snapshots.resize(size_t(nSnapshots));
        for (CStatsSnapshot& snap : snapshots) {
            int32_t nTime = 0;
            if (!c.Int(&nTime)) return fail("player block too short");
            snap.dwGameTime = uint32_t(nTime);
            for (int32_t& n : snap.anCounters)
                if (!c.Int(&n)) return fail("player block too short");
        }
        if (!c.Int(&nGifts) || !c.Int(&nObjects) || !c.Int(&bGone) || !c.Int(&bQuit) || !c.Int(&nDesigns))
            return fail("player block too short");
        // The flags must be exactly 0 or 1 and the counts must lie within the game's own limits,
        // so a damaged number is refused before it reaches the record.
        if (nObjects < 0 || nObjects > kMaxObjects || (bGone != 0 && bGone != 1) || (bQuit != 0 && bQuit != 1) ||
            nDesigns < 0 || nDesigns > kMaxUnitSpecs)
            return fail("player block's counts are damaged");
    }

    // No refusal comes after this point. The new objects now pass to the record, which frees its
    // old ones; where the block held none, the current planner or computer player data stays.
    if (bHasPlanner) {
        FreePlanner(m_pPlanner);
        m_pPlanner = pNewPlanner;
    }
    if (bHasAI) {
        FreeCompPlayer(m_pCompPlayer);
        m_pCompPlayer = pNewAI;
    }
    m_pFirstObject = apHeads[0];
    m_pFirstBuilding = pFirstBuilding;
    m_pFirstTruck = pFirstTruck;
    std::copy(std::begin(anStocks), std::end(anStocks), m_anStocks);
    std::copy(std::begin(anPriorities), std::end(anPriorities), m_anPriorities);
    std::copy(std::begin(anExtra), std::end(anExtra), m_anPriorityExtra);
    m_bAutoSale = bAutoSale;
    m_nAutoSalePercent = nAutoSalePercent;
    m_nReportedChecksum = nChecksum;
    if (bWhole) {
        m_vStartPosition = vStart;
        m_fScoutingRadius = fScouting;
        std::copy(std::begin(anPeriod), std::end(anPeriod), m_anPeriod);
        FreeSnapshots();
        // Rebuilds the history in its saved order, oldest first. While the tail is null the entry
        // becomes the head; after that each one is hung behind the tail.
        for (const CStatsSnapshot& snap : snapshots) {
            auto* p = new CStatsSnapshot(snap);
            p->pNext = nullptr;
            (m_pLastSnapshot ? m_pLastSnapshot->pNext : m_pFirstSnapshot) = p;
            m_pLastSnapshot = p;
        }
        m_nGiftBalance = nGifts;
        m_nObjectCount = nObjects;
        m_bGone = bGone;
        m_bQuit = bQuit;
        m_nCustomDesigns = nDesigns;
    }
    // Set on success only; a refused block leaves the caller's value as it was.
    if (pcbUsed) *pcbUsed = c.Used();
    return true;
}

// The order of the writes is the format, so a change here needs the same change in Load. The part
// from the start position on is always written, but Load reads it only from
// kWholeStateRecordVersion on, so the block must be stored under at least that version.
void CPlayer::SaveBlock(std::vector<uint8_t>& out) const
{
    PutU32(out, 0);
    PutU32(out, m_pPlanner ? 1u : 0u);
    if (m_pPlanner) WritePlannerBlock(m_pPlanner, out);
    PutU32(out, 0);
    PutU32(out, m_pCompPlayer ? 1u : 0u);
    if (m_pCompPlayer) WriteCompPlayerBlock(m_pCompPlayer, out);
    PutU32(out, 0);
    // The heads of the building and truck chains are written as the game objects they are.
    const CGameObject* apHeads[3] = {m_pFirstObject, m_pFirstBuilding, m_pFirstTruck};
    for (const CGameObject* pHead : apHeads) {
        PutU32(out, pHead ? 1u : 0u);
        if (pHead) PutU16(out, pHead->m_oi);
    }
    for (int32_t n : m_anStocks) PutU32(out, uint32_t(n));
    for (int32_t n : m_anPriorities) PutU32(out, uint32_t(n));
    for (int32_t n : m_anPriorityExtra) PutU32(out, uint32_t(n));
    if (m_pBasePlan) m_pBasePlan->Write(out);
    PutU32(out, uint32_t(m_bAutoSale));
    PutU32(out, uint32_t(m_nAutoSalePercent));
    PutU32(out, uint32_t(m_nReportedChecksum));
    PutF32(out, m_vStartPosition.x);
    PutF32(out, m_vStartPosition.y);
    PutF32(out, m_vStartPosition.z);
    PutF32(out, m_fScoutingRadius);
    for (int32_t n : m_anPeriod) PutU32(out, uint32_t(n));
    int32_t nSnapshots = 0;
    // The count stands in front of the entries, so the list is walked once to count and once to
    // write. The second loop runs down the same number, so the block holds exactly as many entries
    // as it announces; beyond the cap the newest are left out.
    for (const CStatsSnapshot* p = m_pFirstSnapshot; p && nSnapshots < kMaxSavedSnapshots; p = p->pNext) ++nSnapshots;
    PutU32(out, uint32_t(nSnapshots));
    for (const CStatsSnapshot* p = m_pFirstSnapshot; p && nSnapshots > 0; p = p->pNext, --nSnapshots) {
        PutU32(out, p->dwGameTime);
        for (int32_t n : p->anCounters) PutU32(out, uint32_t(n));
    }
    PutU32(out, uint32_t(m_nGiftBalance));
    PutU32(out, uint32_t(m_nObjectCount));
    PutU32(out, uint32_t(m_bGone));
    PutU32(out, uint32_t(m_bQuit));
    PutU32(out, uint32_t(m_nCustomDesigns));
}

// ---- Stocks -----------------------------------------------------------------------------

bool CPlayer::CanAfford(const int32_t* pCost) const
{
    // pCost must hold kStockCount values in the order of StockIndex. A stock equal to the cost is
    // enough, and an unlimited one covers any cost.
    for (int i = 0; i < kStockCount; ++i)
        if (m_anStocks[i] != kUnlimitedStock && m_anStocks[i] < pCost[i]) return false;
    return true;
}

void CPlayer::SubtractCost(const int32_t* pCost)
{
    // Does not ask whether the player can pay: a stock of 100 less a cost of 150 becomes 0.
    // Stopping at 0 also matters because a result of -1 would turn the stock into an unlimited
    // one.
    for (int i = 0; i < kStockCount; ++i) {
        if (m_anStocks[i] == kUnlimitedStock) continue;
        // In 64 bits: a large cost must not wrap the stock round to a positive value.
        const int64_t n = int64_t(m_anStocks[i]) - pCost[i];
        m_anStocks[i] = int32_t(std::clamp<int64_t>(n, 0, INT32_MAX));
    }
}

void CPlayer::AddStock(const int32_t* pAmounts)
{
    for (int i = 0; i < kStockCount; ++i) {
        if (m_anStocks[i] == kUnlimitedStock) continue;
        // Amounts may be negative and then stop at 0. At the top the sum stays at INT32_MAX:
        // 2147483000 + 1000 gives 2147483647 and does not wrap.
        const int64_t n = int64_t(m_anStocks[i]) + pAmounts[i];
        m_anStocks[i] = int32_t(std::clamp<int64_t>(n, 0, INT32_MAX));
    }
}

// ---- Chains -----------------------------------------------------------------------------

namespace {

// Pushes an item at the front of a chain linked through pfnLink unless it is there already.
template <class T>
void PushUnique(T*& pHead, T* pItem, T** (*pfnLink)(T*))
{
    if (!pItem || !pfnLink) return;
    // Walks the whole chain first, because a second push would close it into a ring: with A -> B,
    // pushing A again would link A to itself, and every later walk would run forever.
    for (T* p = pHead; p; p = *pfnLink(p))
        if (p == pItem) return;
    *pfnLink(pItem) = pHead;
    pHead = pItem;
}

// The links of the chains: each building and truck keeps the next one of its owner.
CBuilding** NextBuildingLink(CBuilding* pBuilding) { return &pBuilding->m_pNextBuilding; }
ConstructionTruck** NextTruckLink(ConstructionTruck* pTruck) { return &pTruck->m_pNextTruck; }

template <class T>
void Unlink(T*& pHead, T* pItem, T** (*pfnLink)(T*))
{
    if (!pItem || !pfnLink) return;
    // pp points at the link that leads to the current item, first the head and then each item's
    // next field, so removing the first item needs no special case. An item that is not in the
    // chain changes nothing.
    for (T** pp = &pHead; *pp; pp = pfnLink(*pp)) {
        if (*pp == pItem) {
            *pp = *pfnLink(pItem);
            *pfnLink(pItem) = nullptr;
            return;
        }
    }
}

} // namespace

void CPlayer::AddBuilding(CBuilding* pBuilding)
{
    PushUnique(m_pFirstBuilding, pBuilding, NextBuildingLink);
}

void CPlayer::RemoveBuilding(CBuilding* pBuilding)
{
    Unlink(m_pFirstBuilding, pBuilding, NextBuildingLink);
}

void CPlayer::AddConstructionTruck(ConstructionTruck* pTruck)
{
    PushUnique(m_pFirstTruck, pTruck, NextTruckLink);
}

void CPlayer::RemoveConstructionTruck(ConstructionTruck* pTruck)
{
    Unlink(m_pFirstTruck, pTruck, NextTruckLink);
}

// Links the object in at the front in constant time. Unlike the building and truck chains there is
// no search for duplicates, so the object must not be in a chain already; its old links are
// overwritten.
void CPlayer::AddObject(CGameObject* pObject)
{
    if (!pObject) return;
    ++m_nChainChanges;
    pObject->m_pPrevOwned = nullptr;
    pObject->m_pNextOwned = m_pFirstObject;
    if (m_pFirstObject) m_pFirstObject->m_pPrevOwned = pObject;
    m_pFirstObject = pObject;
}

// Works from the object's own links without a walk. Call it on the player whose chain holds the
// object: with another record, an object at the front would stay the head of its owner's chain.
void CPlayer::RemoveObject(CGameObject* pObject)
{
    if (!pObject) return;
    ++m_nChainChanges;
    if (m_pFirstObject == pObject) m_pFirstObject = pObject->m_pNextOwned;
    if (pObject->m_pPrevOwned) pObject->m_pPrevOwned->m_pNextOwned = pObject->m_pNextOwned;
    if (pObject->m_pNextOwned) pObject->m_pNextOwned->m_pPrevOwned = pObject->m_pPrevOwned;
    // Cleared links make a second removal harmless to the neighbours; only the change counter
    // moves again.
    pObject->m_pNextOwned = nullptr;
    pObject->m_pPrevOwned = nullptr;
}

// ---- Queries ----------------------------------------------------------------------------

bool CPlayer::IsUnitLimitReached() const
{
    const int n = CountPlayerObjects(m_nPlayerNumber);
    // Mines take up indices like any other object, so this first limit counts them too.
    if (n >= kObjectIdsInRange) return true;
    // Mines are left out of the rule's limit: with a limit of 100, a player with 110 objects of
    // which 15 are mines stands at 95 and may still build.
    return n - CountPlayerMines(m_nPlayerNumber) >= g_GameRules.GetUnitMax();
}

bool CPlayer::IsCustomDesignLimitReached() const { return m_nCustomDesigns >= g_GameRules.GetUnitCustom(); }

namespace {

uint16_t FindNearestOfType(int nPlayer, uint32_t dwType, const Vec3* pPosition)
{
    if (!pPosition) return 0xFFFF;
    // The type is first turned into the player's unit record index, so only that one list has to
    // be walked. Without such a record there is nothing to find.
    const int nSpec = FindPlayerSpecIndexByType(nPlayer, int32_t(dwType));
    if (nSpec < 0) return 0xFFFF;
    uint16_t oiBest = 0xFFFF;
    float fBest = 0.0f;
    for (const CGameObject* pObject : GetPlayerObjectsOfSpec(nPlayer, nSpec)) {
        // Objects marked destroyed can still be in the list and must not be chosen.
        if (pObject->State & STATE_DESTROYED) continue;
        const float d = OctagonalStepsXZ(pObject->vPos, *pPosition);
        // 0xFFFF marks that nothing has been chosen yet, so the first live object is taken
        // whatever the value of fBest. The strict comparison keeps the earlier one when two are
        // equally far.
        if (oiBest == 0xFFFF || d < fBest) {
            oiBest = pObject->m_oi;
            fBest = d;
        }
    }
    return oiBest;
}

} // namespace

uint16_t CPlayer::FindNearestRepairVehicle(const Vec3* pPosition) const
{
    return FindNearestOfType(m_nPlayerNumber, kTypeRepairVehicle, pPosition);
}

uint16_t CPlayer::FindNearestSupplyShip(const Vec3* pPosition) const
{
    return FindNearestOfType(m_nPlayerNumber, kTypeSupplyShip, pPosition);
}

void CPlayer::ComputeScoutingRadius()
{
    // The smallest radius, kept when no deposit is found or the nearest is closer. A deposit 400
    // away in x and 200 in z raises it to 600 - 100 = 500.
    m_fScoutingRadius = 300.0f;
    const Vec3 vCentre = GetPlayerBaseCentre(m_nPlayerNumber);
    // The nearest coal deposit with stock left.
    if (const CResourceDeposit* pDeposit = CResourceDeposit::FindNearest(9, vCentre))
        m_fScoutingRadius = std::max(m_fScoutingRadius, OctagonalStepsXZ(pDeposit->m_vPos, vCentre));
}

// ---- Statistics -------------------------------------------------------------------------

void CPlayer::TakeStatsSnapshot(int bSkipIfOut)
{
    if (bSkipIfOut && m_bGone) return;
    auto* p = new CStatsSnapshot;
    p->dwGameTime = g_dwGameTime;
    std::copy(std::begin(m_anPeriod), std::end(m_anPeriod), p->anCounters);
    if (m_pLastSnapshot) m_pLastSnapshot->pNext = p;
    else m_pFirstSnapshot = p;
    m_pLastSnapshot = p;
    // Starting again from zero makes each snapshot hold only what was counted since the one
    // before, not a running total.
    std::fill(std::begin(m_anPeriod), std::end(m_anPeriod), 0);
}

int32_t* CPlayer::GetStatsSeries(int* pnCount, int nOffset) const
{
    // The bound keeps a negative capacity from reaching the allocation. When the history is longer
    // than this, the newest snapshots are the ones left out.
    const int nCapacity = std::max(0, g_GameRules.GetSnapshotCapacity() + 10);
    auto* pValues = new int32_t[size_t(nCapacity) + 1];
    int n = 0;
    for (const CStatsSnapshot* p = m_pFirstSnapshot; p && n < nCapacity; p = p->pNext)
        pValues[n++] = p->ValueAt(nOffset);
    // Only the first n elements have been written; the rest of the array is uninitialised, so a
    // caller needs this count to read it.
    if (pnCount) *pnCount = n;
    return pValues;
}

// ---- The table --------------------------------------------------------------------------

void ResetPlayers()
{
    for (int i = 0; i < kPlayerCount; ++i) {
        CPlayer& p = g_aPlayers[i];
        // Must come with Reset and the assignments below: Reset alone keeps the name, art, stocks
        // and object lists of the last match.
        p.FreeAIData();
        p.Reset();
        std::fill(std::begin(p.m_szName), std::end(p.m_szName), '\0');
        p.m_dpid = 0;
        p.m_bComputer = 0;
        p.m_nModels = p.m_nCountry = p.m_nCamouflage = p.m_nInsignia = 0;
        p.m_fScoutingRadius = 0.0f;
        std::fill(std::begin(p.m_anStocks), std::end(p.m_anStocks), 0);
        std::fill(std::begin(p.m_anPriorities), std::end(p.m_anPriorities), 5);
        std::fill(std::begin(p.m_anPriorityExtra), std::end(p.m_anPriorityExtra), 0);
        p.m_vStartPosition = Vec3();
        std::fill(std::begin(p.m_szInsigniaFile), std::end(p.m_szInsigniaFile), '\0');
        std::fill(std::begin(p.m_szCamoFile), std::end(p.m_szCamoFile), '\0');
        p.m_ObjectsBySpec.Clear();
        p.m_pPlanRunner = nullptr;
        p.m_nObjectCount = 0;
        p.m_nPlayerNumber = i;
    }
}

namespace {
CObjectList g_EmptyList;
}

CObjectList& GetPlayerObjectsOfSpec(int nPlayer, int nSpecIndex)
{
    if (!IsPlayer(nPlayer)) {
        // The list is shared and handed out by non-const reference, so anything a caller put into
        // it is removed before it is given out again.
        g_EmptyList.clear();
        return g_EmptyList;
    }
    // Creates an empty list for an index not seen before. The reference stays valid while other
    // lists are added to the map, but not after CObjectsBySpec::Clear.
    return g_aPlayers[nPlayer].m_ObjectsBySpec.m_BySpec[nSpecIndex];
}

int CountPlayerObjectsOfSpec(int nPlayer, int nSpecIndex)
{
    return int(GetPlayerObjectsOfSpec(nPlayer, nSpecIndex).size());
}

int CountPlayerObjectsOfType(int nPlayer, int nTypeCode)
{
    const int nSpec = FindPlayerSpecIndexByType(nPlayer, nTypeCode);
    return nSpec < 0 ? 0 : CountPlayerObjectsOfSpec(nPlayer, nSpec);
}

int CountPlayerObjectsOfGroup(int nPlayer, int nGroupKey)
{
    if (!IsPlayer(nPlayer)) return 0;
    // Expects a key from kGroupKeys, not a bit of Type: objects with the bit 0x400 are counted
    // under 0x600, and asking for 0x400 gives 0.
    return int(g_aPlayers[nPlayer].m_ObjectsBySpec.m_ByGroup[nGroupKey].size());
}

int CountPlayerObjects(int nPlayer)
{
    if (!IsPlayer(nPlayer)) return 0;
    int n = 0;
    // Adds up the lists of the player's unit records and not the chain of all objects, so an
    // object without a unit record is not counted.
    for (int i = 0; i < g_anUnitSpecCount[nPlayer]; ++i) n += CountPlayerObjectsOfSpec(nPlayer, i);
    return n;
}

int CountPlayerMines(int nPlayer) { return CountPlayerObjectsOfType(nPlayer, kTypeLandMine); }
