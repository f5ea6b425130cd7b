/*
 * Gathers figures for the players of a running match and renders them as readable text or as CSV.
 * Begin makes a first walk over the object list as a baseline; after that AfterSlice walks again,
 * and the figures come from comparing an object with the record kept of it in the walk before. The
 * sums build up in m_counted, and TakeSection copies them and adds what it reads from the live
 * game at that moment: at the start, when a new minute is reached, and at the end. Trades and mass
 * attacks arrive through two watchers that are registered from Begin to End when commands are
 * watched. Text and Csv work from the stored sections, so they still give the whole report after
 * End.
 */
#include "MatchReport.h"

#include "ai/CompPlayer.h"
#include "economy/Building.h"
#include "economy/Factory.h"
#include "economy/FuelTransporter.h"
#include "economy/RepairVehicle.h"
#include "economy/ResourceTransporter.h"
#include "economy/Resources.h"
#include "economy/Trade.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/ProductionOrders.h"
#include "match/Replay.h"
#include "match/Slices.h"
#include "movement/Octagonal.h"
#include "objects/Armed.h"
#include "objects/Attack.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "objects/Weapon.h"
#include "objects/UnitRecord.h"
#include "units/Aircraft.h"
#include "units/FlightPlanner.h"

#include <algorithm>
#include <cstring>
#include <array>
#include <cstdio>
#include <sstream>

// The place in this table is the slot number used in the held, delivered, used and plant input
// arrays, and it is also the order of the columns in the CSV. A new or moved row shifts all of
// these together, so code should go through ResourceSlot and not assume a slot.
const ReportResource g_aReportResources[kReportResources] = {
    {"steel", RESOURCE_STEEL}, {"ammunition", RESOURCE_AMMO},     {"fuel", RESOURCE_FUEL},
    {"oil", RESOURCE_7},       {"power", RESOURCE_POWER},         {"coal", RESOURCE_COAL},
    {"iron ore", RESOURCE_IRON_ORE}, {"phosnit", RESOURCE_PHOSNIT},
};

namespace {

// Indexed by the class that ClassOf returns, so the order of the names, and of the column names
// after them, has to follow the RC_ values.
const char* const kClassNames[kReportClasses] = {"combat", "vehicles", "aircraft", "ships", "infantry"};
const char* const kClassColumns[kReportClasses] = {"combat", "vehicles", "aircraft", "ships", "infantry"};
// Indexed by nServiceKind, so the order has to follow RS_REPAIR_VEHICLE and RS_SUPPLY_SHIP.
const char* const kServiceNames[kReportServiceKinds] = {"repair vehicles", "supply ships"};
const char* const kServiceColumns[kReportServiceKinds] = {"repair_vehicles", "supply_ships"};

// The report's slot of a resource code, -1 for one it does not show.
int ResourceSlot(int nCode)
{
    for (int i = 0; i < kReportResources; ++i)
        if (g_aReportResources[i].nCode == nCode) return i;
    // Callers that take a code from a live object have to test for -1 before they index an array.
    // TakeSection goes without the test for the four player stocks, whose codes are in the table.
    return -1;
}

// True when the whole mask is set, not just a part of it: type 0x2 against mask 0x6 gives 0x2,
// which is not 0x6, so it fails. The plain "dwType & TYPE_X" tests elsewhere are content with one
// common bit.
bool Has(uint32_t dwType, uint32_t dwMask) { return (dwType & dwMask) == dwMask; }

// The class a born object counts in; -1 for buildings, land mines, shells and effects, and
// for anything else that does not move.
int ClassOf(uint32_t dwType)
{
    if (Has(dwType, TYPE_UNCOUNTED) || Has(dwType, TYPE_LANDMINE) || (dwType & TYPE_STRUCTURE) ||
        !(dwType & TYPE_MOVING))
        return -1;
    // The order decides for a type that fits several classes: an armed aircraft counts as an
    // aircraft and an armed ship as a ship, because the armed bit is looked at last.
    if (Has(dwType, TYPE_PERSON)) return RC_INFANTRY;
    if (Has(dwType, TYPE_AIRCRAFT)) return RC_AIRCRAFT;
    if (Has(dwType, TYPE_SHIP)) return RC_SHIP;
    return (dwType & TYPE_ARMED) ? RC_COMBAT : RC_VEHICLE;
}

// Destroyed objects can still stand in the object lists, so the walks skip them with this test.
bool IsGone(const CGameObject* p) { return (p->State & STATE_DESTROYED) != 0; }

// A plant that makes a product from its input: not a factory, an airfield or a stock yard,
// whose stores are materials kept for others.
bool IsProducingPlant(const CGameObject* p, const ResourceHolderFields& f)
{
    // The pointers are tested first, so an object that has no reserves or production rates is
    // turned away before anything else is looked at. The three excluded types are compared whole,
    // not by mask.
    return f.panInputReserves && f.panProductionRates && f.nProduct > 0 && Has(p->Type, TYPE_PRODUCER) &&
           p->Type != TYPE_VEHICLE_FACTORY && p->Type != TYPE_HANGER && p->Type != TYPE_SHIPYARD;
}

// The rounds an armed object and its armed children hold, and their magazines; unlimited
// magazines are left out.
void CountRounds(const CArmed* pArmed, int64_t* pnRounds, int64_t* pnCapacity, int nDepth = 0)
{
    // Adds to the caller's sums without clearing them, so one pair of totals can run over many
    // units. The depth limit ends the recursion should the chain of children be very deep or lead
    // back to itself.
    if (!pArmed || nDepth > 16) return;
    for (int i = 0; i < int(pArmed->m_nWeapons) && i < kMaxArmedWeapons; ++i) {
        const CWeapon* w = pArmed->m_apWeapons[i];
        // An unlimited magazine holds a marker in m_nMaxRounds and not a count, so adding it would
        // spoil the capacity sum.
        if (!w || w->m_nMaxRounds == kUnlimitedRounds) continue;
        *pnRounds += w->m_nRounds;
        *pnCapacity += w->m_nMaxRounds;
    }
    for (CArmed* c = pArmed->GetFirstArmedChild(); c; c = CArmed::GetNextArmedSibling(c))
        CountRounds(c, pnRounds, pnCapacity, nDepth + 1);
}

// The text is the key under which buildings and births are counted, so kinds that share a name are
// counted together. It falls back from the record's name to its model file and then to the type in
// hex, so the key is not empty.
std::string KindName(const CGameObject* p)
{
    const UnitSpec* pSpec = p->m_pSpec;
    if (pSpec && pSpec->pszName && *pSpec->pszName) return pSpec->pszName;
    if (pSpec && pSpec->pszModelFile && *pSpec->pszModelFile) return pSpec->pszModelFile;
    char sz[32];
    std::snprintf(sz, sizeof sz, "type 0x%x", unsigned(p->Type));
    return sz;
}

// A counter of the statistics screen: the sum of the player's snapshots and of the period
// not yet in one.
int32_t StatisticTotal(const CPlayer& player, int nCounter)
{
    // Starts with the running period, which is in no snapshot yet, and adds the snapshots in 64
    // bits. The limit on steps ends the loop should the list lead back to itself.
    int64_t n = player.m_anPeriod[nCounter];
    int nSteps = 0;
    for (const CStatsSnapshot* p = player.m_pFirstSnapshot; p && nSteps < 100000; p = p->pNext, ++nSteps)
        n += p->anCounters[nCounter];
    return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

// The sum is made in 64 bits before it is cut to the range: 2147483600 plus 100 gives 2147483647
// instead of wrapping to a negative figure.
int32_t AddClamped(int32_t a, int64_t b) { return int32_t(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX)); }

// The side test of the rules' count of sides: players without a team stand alone.
bool SameSide(int a, int b)
{
    // SameTeam is asked only when the first player has a team, so two different players without
    // one do not pass as a side.
    return a == b || (g_GameRules.FindTeamOfPlayer(a) != -1 && g_GameRules.SameTeam(a, b));
}

// A field of the text and CSV that may be unlimited (-1) or unknown.
std::string Amount(int64_t n) { return n == kUnlimitedStock ? "unlimited" : std::to_string(n); }

// How far (x, z) lies beyond the landscape's extent: the larger of the distances in x and z,
// 0 inside it (edges included) and without a landscape.
float DistanceOutsideLevel(const Vec3& v)
{
    float x0, x1, z0, z1;
    GetLandscapeBounds(&x0, &x1, &z0, &z1);
    // Written as "not greater" so that an empty or inverted extent, as well as one that is not a
    // number, ends here with 0.
    if (!(x1 > x0) || !(z1 > z0)) return 0.0f;
    // With an extent of 0 to 1000 both ways, the point (1030, -50) lies 30 beyond in x and 50
    // beyond in z, and the result is 50.
    const float ex = v.x < x0 ? x0 - v.x : (v.x > x1 ? v.x - x1 : 0.0f);
    const float ez = v.z < z0 ? z0 - v.z : (v.z > z1 ? v.z - z1 : 0.0f);
    return std::max(ex, ez);
}

// Minutes and seconds, cut and not rounded: 125999 ms gives 2:05. The marker -1 would come out as
// 0:00, so Text tests the times that may be unset before it prints them.
std::string Minutes(int32_t nMs)
{
    char sz[32];
    std::snprintf(sz, sizeof sz, "%d:%02d", int(nMs / 60000), int(nMs / 1000 % 60));
    return sz;
}

// Least, median and greatest of the samples into pOut (all -1 without samples).
void Spread(std::vector<float> samples, float* pOut)
{
    // Without samples pOut is left as the caller filled it, which is how the -1 values of a fresh
    // PlayerFigures stay in place.
    if (samples.empty()) return;
    // The vector came by value, so sorting leaves the report's own samples in the order they were
    // taken.
    std::sort(samples.begin(), samples.end());
    pOut[0] = samples.front();
    // For an even number of samples this is the lower of the two middle ones: 10, 20, 30, 40 gives
    // index 1, which is 20.
    pOut[1] = samples[(samples.size() - 1) / 2];
    pOut[2] = samples.back();
}

// One decimal, used for the shot and approach figures in both the text and the CSV.
std::string Figure(float f)
{
    char sz[32];
    std::snprintf(sz, sizeof sz, "%.1f", double(f));
    return sz;
}

} // namespace

// The commands recorded into the match's replay: the trades among them.
class CMatchReport::CCommandTap final : public CReplayRecordWatcher {
public:
    // Registers itself as it is built and clears the watcher as it is destroyed, so the tap's
    // lifetime is the time in which commands are seen. Clearing does not ask who is registered, so
    // two taps must not live at the same time.
    explicit CCommandTap(CMatchReport* pReport) : m_pReport(pReport) { SetReplayRecordWatcher(this); }
    ~CCommandTap() override { SetReplayRecordWatcher(nullptr); }
    void OnRecord(int32_t, const CGameMessage* pMessage) override { m_pReport->OnCommand(pMessage); }

private:
    // Not owned. The report owns the tap and deletes it in End or in its destructor, so the
    // pointer stays good as long as the tap lives.
    CMatchReport* m_pReport;
};

// The computer players' mass attacks as they are sent.
class CMatchReport::CMassAttackTap final : public CMassAttackWatcher {
public:
    // Works like the command tap: its life is the span in which mass attacks are seen, and just
    // one may live at a time.
    explicit CMassAttackTap(CMatchReport* pReport) : m_pReport(pReport) { SetMassAttackWatcher(this); }
    ~CMassAttackTap() override { SetMassAttackWatcher(nullptr); }
    // Passes on the sender and the target; the third value is not used by the report.
    void OnMassAttack(int nPlayer, int nTarget, int) override { m_pReport->OnMassAttack(nPlayer, nTarget); }

private:
    CMatchReport* m_pReport;
};

CMatchReport::CMatchReport() = default;

// The deletes stand here because the tap classes are defined in this source and must be complete
// for their destructors to run. They also take the watchers out when a report is destroyed without
// End having been called.
CMatchReport::~CMatchReport()
{
    delete m_pTap;
    delete m_pMassAttackTap;
}

// Expects the match to be set up already, since it reads the player counts, the game time, the
// designs and the object list. It may be called again for another match: the counters, samples,
// records and sections of the last one are cleared.
void CMatchReport::Begin(const std::string& strLevel, bool bWatchCommands)
{
    m_strLevel = strLevel;
    // Clamped to the size of the per-player arrays, as m_nPlayers is the bound of the loops and of
    // the tests on player numbers from messages and objects.
    m_nPlayers = std::clamp(int(g_nHumanPlayers + g_nComputerPlayers), 0, kPlayerCount);
    m_bWatchCommands = bWatchCommands;
    m_bBegun = true;
    // The first minute still to come. From time 0 the next section is minute 1, at 60000 ms; a
    // report begun at 125000 ms waits for minute 3.
    m_nNextMinute = int(g_dwGameTime / 60000) + 1;
    for (int p = 0; p < kPlayerCount; ++p) {
        m_counted[p] = PlayerFigures();
        m_counted[p].nPlayer = p;
        m_shotDistances[p].clear();
        m_shotRangePercents[p].clear();
        m_afFuelPoured[p] = 0.0f;
        for (float& f : m_afServiceFuel[p]) f = 0.0f;
        // Designs that are there already are skipped, so WatchDesigns lists just those added from
        // here on.
        m_anDesignsSeen[p] = GetAddedDesigns(p).size();
    }
    // One record for each possible 16-bit object id, 65536 in all, so an id can index the vector
    // without a range test, even the id 0xFFFF that stands for no object.
    m_seen.assign(size_t(UINT16_MAX) + 1, Seen());
    m_nWalk = 0;
    m_sections.clear();
    // Notes what stands on the map without counting it. Without this walk the first slice would
    // report the whole starting force as born.
    Watch(false);
    // Taken before a slice has run under the report, so the section bears the number before the
    // current one.
    ReportSection section = TakeSection(g_nAISlice - 1, g_dwGameTime);
    section.bStart = true;
    m_sections.push_back(std::move(section));
    // A tap left from an earlier Begin without End is kept, so it neither leaks nor clears the
    // watcher of a newer one.
    if (bWatchCommands && !m_pTap) m_pTap = new CCommandTap(this);
    if (bWatchCommands && !m_pMassAttackTap) m_pMassAttackTap = new CMassAttackTap(this);
}

void CMatchReport::OnMassAttack(int nPlayer, int nTarget)
{
    // The number indexes m_counted, so anything outside the players of this match is dropped.
    if (nPlayer < 0 || nPlayer >= m_nPlayers) return;
    PlayerFigures& f = m_counted[nPlayer];
    // The count is compared before it goes up, so the time and target are set by the first attack
    // and later ones just add to the count.
    if (f.nMassAttacks++ == 0) {
        f.nFirstMassAttackMs = int32_t(g_dwGameTime);
        f.nFirstMassAttackTarget = nTarget;
    }
}

void CMatchReport::OnCommand(const void* pData)
{
    const auto* pMessage = static_cast<const CGameMessage*>(pData);
    // The size is checked before the fields are read at their fixed offsets, so a trade command of
    // another length is left out whole.
    if (!pMessage || (pMessage->nType != CMD_BUY_RESOURCES && pMessage->nType != CMD_SELL_RESOURCES) ||
        pMessage->nSize != kTradeMessageSize)
        return;
    // The player the trade is for, as the message names him. He is range-checked before he indexes
    // the players and the counters.
    const int nPlayer = ReadMessageI32(pMessage, 12);
    if (nPlayer < 0 || nPlayer >= m_nPlayers) return;
    // What the game refuses is no trade: a player other than the sender (a computer player's
    // order names its own), rates that are not the market's, a negative amount, a purchase
    // the player's credits do not cover. The command is seen just before it runs.
    if (!g_aPlayers[nPlayer].m_bComputer && SenderPlayer(pMessage) != nPlayer) return;
    float afRates[kMarketRates];
    for (int i = 0; i < kMarketRates; ++i) afRates[i] = ReadMessageF32(pMessage, 18 + 4 * size_t(i));
    if (!IsTradeableRateSet(afRates)) return;
    // The amounts after the rates (power is never traded): credits for a purchase, units for
    // a sale.
    int64_t nAmount = 0;
    // A negative amount in one slot drops the whole command, not just that slot. The power slot is
    // passed over without a look at its value. The sum is 64 bits wide, so several large amounts
    // cannot overflow it.
    for (int i = 0; i < kResourceVectorSlots; ++i) {
        if (i == VEC_POWER) continue;
        const int32_t n = ReadMessageI32(pMessage, 42 + 4 * size_t(i));
        if (n < 0) return;
        nAmount += n;
    }
    // Unlimited credits are a marker of -1, which would seem too little for a purchase, so they
    // are tested apart. With 500 credits a purchase of 300 and 250 is left out, as 550 is more
    // than he has; one of exactly 500 counts.
    const int32_t nCredits = g_aPlayers[nPlayer].m_anStocks[STOCK_CREDITS];
    if (pMessage->nType == CMD_BUY_RESOURCES && nCredits != kUnlimitedStock && nCredits < nAmount) return;
    // A computer player's sale of what lies above its reserve may offer nothing: no trade.
    if (nAmount == 0) return;
    PlayerFigures& f = m_counted[nPlayer];
    if (pMessage->nType == CMD_BUY_RESOURCES) {
        ++f.nBuys;
        f.nBuyCredits += nAmount;
    } else {
        ++f.nSells;
        f.nSellUnits += nAmount;
    }
}

// Walks the object list: what is new is a birth (counted unless bCount is false), what a
// transporter no longer carries was unloaded, what a producing plant's input lost beyond its
// deliveries it used, what a service unit's stocks lost it gave, a target's hit points that
// rose under repair were restored; and notes the players who went out.
void CMatchReport::Watch(bool bCount)
{
    // The number of the walk before. An object whose record bears it was there last time, so its
    // differences can be counted.
    const int32_t nLastWalk = m_nWalk++;
    // The objects of this walk with what was seen of them before; the plants and the targets
    // of repairs are settled after the walk, once every unload of the slice is known.
    struct Step {
        uint16_t oi;
        int nPlayer;
        bool bNew;
        Seen was;
    };
    // Holds a copy of the former record, because m_seen is overwritten with the new one while the
    // walk goes on and the second loop needs both.
    std::vector<Step> steps;
    // What was unloaded in this walk, by the destination's object id and resource slot. A missing
    // entry starts with zeros, so the sums need no set-up.
    std::map<uint16_t, std::array<int32_t, kReportResources>> unloadedInto;
    int nSteps = 0;
    for (CGameObject* p = GetFirstGameObject(); p && nSteps < kMaxObjects; p = p->m_pNextObject, ++nSteps) {
        if (IsGone(p)) continue;
        Seen s;
        s.nWalk = m_nWalk;
        s.pObject = p;
        s.dwType = p->Type;
        s.dwHitPoints = p->GetHitPoints();
        // Starts equal to the present hit points, so a newly seen object shows no gain; for a
        // known one it is replaced further down by the value of the last walk.
        s.dwHitPointsBefore = s.dwHitPoints;
        // Left as constructed for an object that holds no resources; the pointer tests below rely
        // on the pointers being null then.
        ResourceHolderFields fields;
        if (CResourceHolder* pHolder = AsResourceHolder(p)) pHolder->GetResourceFields(&fields);
        if (fields.pnLoad) {
            s.nLoadCode = fields.nLoadCode;
            s.nLoad = *fields.pnLoad;
        }
        // Kept from walk to walk because an unload is noticed only afterwards, when the truck may
        // have been sent elsewhere. The delivery is booked to the destination noted before it.
        if (const CResourceTransporter* pTruck = AsResourceTransporter(p)) s.oiDestination = pTruck->m_oiDestination;
        if (IsProducingPlant(p, fields)) {
            s.bPlant = true;
            // A negative rate marks a resource the plant uses up, so the reserves of its other
            // resources are not recorded and cannot count as used.
            for (int i = 0; i < kReportResources; ++i)
                if (fields.panProductionRates[g_aReportResources[i].nCode] < 0)
                    s.anInput[i] = fields.panInputReserves[g_aReportResources[i].nCode];
        }
        if (const CServiceUnit* pService = AsServiceUnit(p)) {
            // What is a service unit but not of the repair vehicle's type is counted as a supply
            // ship.
            s.nServiceKind = int32_t(p->Type) == kTypeRepairVehicle ? RS_REPAIR_VEHICLE : RS_SUPPLY_SHIP;
            s.nServiceState = pService->m_RepairState;
            s.oiServing = pService->m_oiRepairing;
            s.nAmmoStocks = pService->m_nAmmoStocks;
            s.fFuelStocks = pService->m_fFuelStocks;
        }
        if (const auto* pTanker = dynamic_cast<const CFuelTransporter*>(p)) {
            s.nRefuelState = pTanker->m_nRefuelState;
            s.fRefuelAmount = pTanker->m_fRefuelAmount;
        }
        const int nPlayer = p->m_wPlayer;
        // A reference into m_seen: it shows the last walk until it is assigned at the end of this
        // pass, so all comparisons have to come before that.
        Seen& was = m_seen[p->m_oi];
        // An id can be given to another object after the first is gone, so the same id is not
        // enough. The object must have been in the last walk, at the same address and of the same
        // type; otherwise it is a birth and nothing is compared with the old record.
        const bool bNew = was.nWalk != nLastWalk || was.pObject != s.pObject || was.dwType != s.dwType;
        // Must come before the factory time is booked below, since it fills in the order and the
        // waiting clock that FactoryState reads.
        if (const auto* pFactory = dynamic_cast<const CFactory*>(p)) WatchFactory(*pFactory, bNew ? nullptr : &was, s);
        // A construction truck keeps the time its drive began while it goes on moving, and a walk
        // that finds it halted drops it. A drive noticed at 60000 ms and still going at 95000 ms
        // makes 35000 ms for the longest drive.
        const uint32_t dwMotion = p->State & STATE_MOTION_GROUP;
        if (p->Type == TYPE_CONSTRUCTION_TRUCK && (dwMotion == STATE_MOVING || dwMotion == STATE_MOVING_KEPT))
            s.nDriveStartMs = !bNew && was.nDriveStartMs >= 0 ? was.nDriveStartMs : int32_t(g_dwGameTime);
        if (!bNew) s.dwHitPointsBefore = was.dwHitPoints;
        if (const CAircraft* pPlane = AsAircraft(p)) {
            s.bAircraft = true;
            s.bAirborne = pPlane->IsAirborne();
            s.fFuelUsed = pPlane->m_fFuelGuzzled;
            // The time of take-off is carried on while the aircraft stays up, and starts afresh
            // when it was on the ground or unseen in the last walk.
            s.dwAirborneSince = !bNew && was.bAirborne ? was.dwAirborneSince : g_dwGameTime;
            s.bHovers = p->Type == TYPE_AIRCRAFT_VTOL || p->Type == TYPE_TRANSPORT_AIRCRAFT;
        }
        // Objects outside the match's players add to no figures, but their records are still
        // stored below, so they are known in the next walk.
        if (nPlayer >= 0 && nPlayer < m_nPlayers) {
            WatchFighting(p, was, bNew, bCount, &s);
            PlayerFigures& f = m_counted[nPlayer];
            if (s.nDriveStartMs >= 0)
                f.nTruckDriveMostMs = std::max(f.nTruckDriveMostMs, int32_t(g_dwGameTime) - s.nDriveStartMs);
            // A null former record means there is nothing to compare: the flight length and the
            // farthest distance are still noted, but no fuel, take-off or landing.
            if (s.bAircraft) WatchAircraft(f, bNew || !was.bAircraft ? nullptr : &was, s, p->vWorldPos, bCount);
            // An order of -2 marks an object that WatchFactory has not filled in, unlike -1, a
            // factory without an order. The whole time since the last walk goes to the state found
            // now.
            if (bCount && !bNew && s.nFactoryOrder != -2 && was.nFactoryOrder != -2)
                f.anFactoryMs[FactoryState(s)] += int64_t(g_dwGameTime - m_dwLastWatch);
            // Only what appears while counting is on is a birth, and ClassOf keeps buildings,
            // mines, shells and effects out of it.
            if (bNew && bCount && p->m_pSpec) {
                const int nClass = ClassOf(p->Type);
                if (nClass >= 0) {
                    ++f.anBorn[nClass];
                    ++f.bornByKind[KindName(p)];
                }
            }
            // An unload: the load fell, or went to another resource after the last was left.
            if (!bNew && was.nLoadCode >= 0 && was.nLoad > 0) {
                // A load of 100 coal that is now 40 coal has left 60. If the truck now holds 30
                // iron ore, the whole 100 coal was left. A load that grew gives 0.
                int32_t nLeft = 0;
                if (s.nLoadCode == was.nLoadCode) nLeft = std::max(0, was.nLoad - s.nLoad);
                else nLeft = was.nLoad;
                const int nSlot = ResourceSlot(was.nLoadCode);
                if (nSlot >= 0 && nLeft > 0) {
                    f.anDelivered[nSlot] = AddClamped(f.anDelivered[nSlot], nLeft);
                    // Without a destination the delivery still counts for the player, but it is
                    // added to no plant's input.
                    if (was.oiDestination != 0xFFFF) unloadedInto[was.oiDestination][size_t(nSlot)] += nLeft;
                }
            }
            // What a service unit's stocks lost, it gave (restocking only adds to them).
            if (!bNew && was.nServiceKind >= 0 && s.nServiceKind == was.nServiceKind) {
                const int k = s.nServiceKind;
                if (s.nAmmoStocks < was.nAmmoStocks)
                    f.anServiceAmmo[k] = AddClamped(f.anServiceAmmo[k], int64_t(was.nAmmoStocks) - s.nAmmoStocks);
                // Summed as a float and turned into a whole number once at the end of the walk;
                // rounding each slice's small share would lose most of it.
                if (s.fFuelStocks < was.fFuelStocks) m_afServiceFuel[nPlayer][k] += was.fFuelStocks - s.fFuelStocks;
            }
            // A fuel truck pours while it is in its pouring state.
            if (!bNew && was.nRefuelState == REFUEL_POURING && s.fRefuelAmount < was.fRefuelAmount)
                m_afFuelPoured[nPlayer] += was.fRefuelAmount - s.fRefuelAmount;
        }
        // Has to come before the next line, which overwrites the record copied here.
        steps.push_back(Step{p->m_oi, nPlayer, bNew, was});
        was = s;
    }
    // The second pass, run when the records and the unloads of this walk are complete. A plant may
    // stand in the list before the truck that supplied it, so its use could not be settled in the
    // first pass.
    for (const Step& step : steps) {
        if (step.bNew || step.nPlayer < 0 || step.nPlayer >= m_nPlayers) continue;
        PlayerFigures& f = m_counted[step.nPlayer];
        const Seen& now = m_seen[step.oi];
        // A plant's input only falls by what it uses: the fall beyond what was unloaded into
        // it this slice (a purchase stored there counts against it).
        if (step.was.bPlant && now.bPlant) {
            const auto it = unloadedInto.find(step.oi);
            for (int i = 0; i < kReportResources; ++i) {
                const int64_t nIn = it == unloadedInto.end() ? 0 : it->second[size_t(i)];
                // With 100 before, 40 unloaded and 125 now, the plant used 15. A negative result
                // means something else filled the store, and it is left out.
                const int64_t nUsed = int64_t(step.was.anInput[i]) + nIn - now.anInput[i];
                if (nUsed > 0) f.anUsed[i] = AddClamped(f.anUsed[i], nUsed);
            }
        }
        // A service unit that was approaching, aiming or repairing restores what its target
        // gained in hit points (the three steps may follow each other in one slice).
        if (step.was.nServiceKind >= 0 && step.was.nServiceState >= REPAIR_APPROACH &&
            step.was.nServiceState <= REPAIR_REPAIR) {
            // The index holds even for 0xFFFF, as m_seen has an entry for it; the test after it
            // drops that case. The walk number shows that the target is still in the game and that
            // its hit points are of this walk.
            const Seen& target = m_seen[step.was.oiServing];
            if (step.was.oiServing != 0xFFFF && target.nWalk == m_nWalk && target.dwHitPoints > target.dwHitPointsBefore)
                f.anServiceHitPoints[step.was.nServiceKind] =
                    AddClamped(f.anServiceHitPoints[step.was.nServiceKind],
                               int64_t(target.dwHitPoints) - int64_t(target.dwHitPointsBefore));
        }
    }
    // Set after the loops, since the factory times above need the time of the walk before.
    m_dwLastWatch = g_dwGameTime;
    for (int p = 0; p < m_nPlayers; ++p) {
        PlayerFigures& f = m_counted[p];
        // A computer player's army: its tasks' armed ground and sea units that are ready.
        if (CCompPlayer* pComputer = g_aPlayers[p].m_bComputer ? g_aPlayers[p].m_pCompPlayer : nullptr) {
            // Set for computer players only, so a human's figure keeps its starting value; Text
            // leaves out the army line when it is negative.
            f.nReadyUnits = pComputer->CountAttackUnits();
            f.nReadyMost = std::max(f.nReadyMost, f.nReadyUnits);
        }
        // The whole-number figures are made anew from the float sums in each walk, not added to,
        // so no fraction is lost on the way.
        for (int k = 0; k < kReportServiceKinds; ++k) f.anServiceFuel[k] = int32_t(m_afServiceFuel[p][k]);
        f.nFuelPoured = int32_t(m_afFuelPoured[p]);
        // Only the first walk that finds the flag sets the time, so the figure is the game time of
        // that walk and does not move later.
        if (g_aPlayers[p].m_bQuit && f.nSurrenderedMs < 0) f.nSurrenderedMs = int32_t(g_dwGameTime);
        if (g_aPlayers[p].m_bGone && f.nEliminatedMs < 0) f.nEliminatedMs = int32_t(g_dwGameTime);
    }
}

// Notes the materials the order still lacks and the reserves of them, and keeps a clock of when
// the order last made progress. FactoryState reads both to tell building from waiting.
void CMatchReport::WatchFactory(const CFactory& factory, const Seen* pWas, Seen& now)
{
    now.nFactoryOrder = factory.m_nVehicleOnOrder;
    // The order steel, ammunition, fuel is shared with the codes below and with the waiting states
    // in FactoryState; the three must change together.
    const int32_t anStill[3] = {factory.m_lAmtSteelForBuild, factory.m_lAmtAmmoForBuild, factory.m_lAmtFuelForBuild};
    const int anCode[3] = {RESOURCE_STEEL, RESOURCE_AMMO, RESOURCE_FUEL};
    int64_t nStill = 0, nStillBefore = 0;
    for (int i = 0; i < 3; ++i) {
        now.anFactoryStill[i] = anStill[i];
        now.anFactoryReserve[i] = factory.m_anInputReserves[anCode[i]];
        // A negative remainder counts as nothing, so that it cannot hide what another material
        // still lacks.
        nStill += std::max(0, anStill[i]);
        if (pWas) nStillBefore += std::max(0, pWas->anFactoryStill[i]);
    }
    // A new order, or materials that moved in, start the wait afresh.
    const bool bSameOrder = pWas && pWas->nFactoryOrder == now.nFactoryOrder;
    // If 300 were lacking before and 250 now, materials moved in and the clock starts at the
    // present time. If 300 are still lacking for the same order, the older time is kept and the
    // wait grows.
    now.dwFactoryMoved = bSameOrder && nStill >= nStillBefore ? pWas->dwFactoryMoved : g_dwGameTime;
}

// Needs a record that WatchFactory has filled in during this walk, and judges it against the
// present game time.
int CMatchReport::FactoryState(const Seen& factory)
{
    if (factory.nFactoryOrder < 0) return RF_IDLE;
    // A short pause between two deliveries into the order is still building. So the first
    // kFactoryWaitMs of a real wait is booked as building too.
    if (g_dwGameTime - factory.dwFactoryMoved < kFactoryWaitMs) return RF_BUILDING;
    // The first material that is short names the wait, steel before ammunition before fuel. With
    // no steel lacking, and 50 ammunition lacking with 20 in reserve, the result is RF_WAIT_STEEL
    // + 1, so the three waiting values have to follow one another in this order.
    for (int i = 0; i < 3; ++i)
        if (factory.anFactoryStill[i] > 0 && factory.anFactoryReserve[i] < factory.anFactoryStill[i])
            return RF_WAIT_STEEL + i;
    // Every material is in (or in store): the unit is being finished.
    return RF_BUILDING;
}

void CMatchReport::WatchAircraft(PlayerFigures& f, const Seen* pWas, Seen& now, const Vec3& vAt, bool bCount)
{
    if (pWas && bCount) {
        // Carried on until the next take-off uses it, so a refuel long before the start still
        // counts for that flight.
        now.bRefuelled = pWas->bRefuelled;
        // The figure is the fuel used out of the tank, so it rises in flight and falls when the
        // tank is filled. From 300 to 120 is a change of -180: one refuel, and subtracting the
        // negative change adds 180 to the fuel taken on.
        const float fChange = now.fFuelUsed - pWas->fFuelUsed;
        if (fChange > 0.0f) {
            f.fFuelBurnt += fChange;
        } else if (fChange < 0.0f) {
            ++f.nRefuels;
            f.fRefuelled -= fChange;
            now.bRefuelled = true;
        }
        // Looked at after the fuel, so a refuel noticed in the same walk as the take-off still
        // belongs to this take-off. The flag is then cleared for the next one.
        if (!pWas->bAirborne && now.bAirborne) {
            ++f.nTakeOffs;
            if (now.bRefuelled) ++f.nTakeOffsRefuelled;
            now.bRefuelled = false;
        }
        if (pWas->bAirborne && !now.bAirborne) ++f.nLandings;
    }
    // Aircraft that hover are left out of the longest flight; their take-offs, landings and fuel
    // count like those of the others.
    if (now.bAirborne && !now.bHovers) f.dwLongestFlightMs = std::max(f.dwLongestFlightMs, g_dwGameTime - now.dwAirborneSince);
    f.fFarthestOutside = std::max(f.fFarthestOutside, DistanceOutsideLevel(vAt));
}

namespace {

// The next shot times of the unit's weapons and its armed children's, in order, into pOut
// (at most nMax); how many there are. A weapon's time moves on with every shot it fires, and
// at most once a slice.
int CollectNextShots(const CArmed* pArmed, uint32_t* pOut, int nMax, int n = 0)
{
    // The order must stay the same from walk to walk, because WatchFighting compares the times
    // slot by slot. n is the next free slot and is handed through the recursion, so a child's
    // weapons follow those of its parent; what goes beyond nMax is not watched.
    const int nWeapons = std::min<int>(pArmed->m_nWeapons, kMaxArmedWeapons);
    for (int i = 0; i < nWeapons && n < nMax; ++i)
        if (const CWeapon* w = pArmed->m_apWeapons[i]) pOut[n++] = w->m_dwNextShot;
    for (const CArmed* c = pArmed->GetFirstArmedChild(); c && n < nMax; c = CArmed::GetNextArmedSibling(c))
        n = CollectNextShots(c, pOut, nMax, n);
    return n;
}

} // namespace

// An armed unit's shots since the last walk, each with its distance to the unit's focus (the
// focus of the last walk, where it was then, when the shot took it out of the game); the
// distance between a unit that engages an enemy and that enemy; what its blasts did to enemies
// and to its own side since the last walk, as the unit counts it. A unit born since counts
// from its birth (a crew that gets out carries its vehicle's figures).
void CMatchReport::WatchFighting(CGameObject* pObject, const Seen& was, bool bNew, bool bCount, Seen* pNow)
{
    CArmed* pArmed = (pObject->Type & TYPE_ARMED) ? AsArmed(pObject) : nullptr;
    if (!pArmed) return;
    // The shot times, damage sums and focus distance are recorded before the early return, so that
    // a baseline walk or a birth leaves something for the next walk to compare with.
    const int nWeapons = CollectNextShots(pArmed, pNow->adwNextShot, kWatchedWeapons);
    pNow->nOwnSideDamage = pArmed->friendly_dammage;
    pNow->nEnemyDamage = pArmed->enemy_dammage;
    CGameObject* pFocus = GetGameObject(pArmed->foc);
    // A focus that has been destroyed counts as none, so the distance kept from the last walk is
    // used for the shot that finished it.
    if (pFocus && IsGone(pFocus)) pFocus = nullptr;
    // Measured in x and z only; a difference in height does not enter it.
    if (pFocus)
        pNow->fFocusDistance =
            OctagonalLength(pFocus->vWorldPos.x - pObject->vWorldPos.x, pFocus->vWorldPos.z - pObject->vWorldPos.z);
    if (!bCount || bNew) return;
    const int nPlayer = pObject->m_wPlayer;
    PlayerFigures& f = m_counted[nPlayer];

    // A slot whose time has changed since the last walk is one shot.
    int32_t nShots = 0;
    for (int i = 0; i < nWeapons; ++i)
        if (pNow->adwNextShot[i] != was.adwNextShot[i]) ++nShots;
    if (nShots > 0) {
        f.nShots = AddClamped(f.nShots, nShots);
        const float fDistance = pFocus ? pNow->fFocusDistance : was.fFocusDistance;
        // The distance is negative when no focus is known, neither now nor in the last walk; such
        // shots count as fired but not as fired at an object. The range test also keeps the
        // division below from zero.
        if (fDistance >= 0.0f && pArmed->m_usMaxRange > 0) {
            f.nShotsAtObjects = AddClamped(f.nShotsAtObjects, nShots);
            // A shot at distance 30 by a unit with a range of 120 is at 25 percent.
            const float fPercent = fDistance * 100.0f / float(pArmed->m_usMaxRange);
            // The same value is entered once for each shot, so a unit that fires four weapons
            // weighs four times in the median.
            m_shotDistances[nPlayer].insert(m_shotDistances[nPlayer].end(), size_t(nShots), fDistance);
            m_shotRangePercents[nPlayer].insert(m_shotRangePercents[nPlayer].end(), size_t(nShots), fPercent);
        }
    }
    // The unit's own sums run from its birth, so just the rise since the last walk is added; a sum
    // that fell adds nothing.
    const int32_t nOwnSide = pArmed->friendly_dammage - was.nOwnSideDamage;
    if (nOwnSide > 0) f.nOwnSideDamage += nOwnSide;
    const int32_t nEnemy = pArmed->enemy_dammage - was.nEnemyDamage;
    if (nEnemy > 0) f.nEnemyDamage += nEnemy;

    // Only units that can move and are in the engaging state count, with another player's object
    // as focus, so neither a fixed gun nor a unit that merely looks at something sets the closest
    // approach.
    if (pFocus && (pObject->Type & TYPE_MOVING) && pArmed->m_nAttackState == ATTACK_ENGAGING &&
        pFocus->m_wPlayer != pObject->m_wPlayer) {
        // Without the flag the starting value of fClosest would be taken for a real distance.
        if (!f.bClosestSeen || pNow->fFocusDistance < f.fClosest) f.fClosest = pNow->fFocusDistance;
        f.bClosestSeen = true;
    }
}

// To be called once after each slice between Begin and End. Calls outside that span do nothing.
void CMatchReport::AfterSlice(int32_t nSlice, uint32_t dwGameTime)
{
    if (!m_bBegun) return;
    // The walk comes before the section, so that a minute's figures include the slice that reached
    // it.
    Watch(true);
    WatchDesigns(nSlice);
    if (dwGameTime < uint32_t(m_nNextMinute) * 60000u) return;
    ReportSection section = TakeSection(nSlice, dwGameTime);
    // The minute comes from the time and not from a count, so a jump gives one section: with
    // minute 3 awaited and the time at 250000 ms, the section is minute 4 and the next is 5.
    section.nMinute = int(dwGameTime / 60000);
    m_nNextMinute = section.nMinute + 1;
    m_sections.push_back(std::move(section));
}

void CMatchReport::WatchDesigns(int32_t nSlice)
{
    for (int p = 0; p < m_nPlayers; ++p) {
        const std::vector<DesignBytes>& added = GetAddedDesigns(p);
        // The list is read on from where the last call stopped, so each design is reported once,
        // with the slice after which it was found.
        for (; m_anDesignsSeen[p] < added.size(); ++m_anDesignsSeen[p]) {
            const DesignBytes& d = added[m_anDesignsSeen[p]];
            // The name lies at byte 140 of the design and takes up to 64 bytes. strnlen bounds it,
            // so a name that fills its field without a terminator is not read past the end.
            const char* pszName = reinterpret_cast<const char*>(d.data() + 140);
            // The added kinds are the last of the player's unit records, in the order added.
            const int nKind = int(g_anUnitSpecCount[p]) - int(added.size() - m_anDesignsSeen[p]);
            // With 60 unit records and two designs added, the first has kind 60 - 2 = 58 and the
            // second 60 - 1 = 59.
            m_counted[p].designs.push_back(std::string(pszName, strnlen(pszName, 64)) + " (kind " +
                                           std::to_string(nKind) + ") in slice " + std::to_string(nSlice));
        }
    }
}

// Makes no walk of its own: the counted figures are those of the last AfterSlice, while stocks and
// units are read now. A second call does nothing, as the report is no longer begun.
void CMatchReport::End(int32_t nSlice, uint32_t dwGameTime, const std::string& strHow)
{
    if (!m_bBegun) return;
    ReportSection section = TakeSection(nSlice, dwGameTime);
    section.bEnd = true;
    section.nMinute = int(dwGameTime / 60000);
    section.strHow = strHow;
    m_sections.push_back(std::move(section));
    // Deleting the taps takes out the watchers. The pointers are cleared so that the destructor
    // does not delete them again and a later Begin makes new ones.
    delete m_pTap;
    m_pTap = nullptr;
    delete m_pMassAttackTap;
    m_pMassAttackTap = nullptr;
    m_bBegun = false;
}

// Puts together the counters gathered so far and a fresh reading of stocks, units and buildings.
// It changes nothing in the report, so the counters go on running afterwards.
ReportSection CMatchReport::TakeSection(int32_t nSlice, uint32_t dwGameTime) const
{
    ReportSection section;
    section.nSlice = nSlice;
    section.dwGameTime = dwGameTime;
    // The players still in, for the result: a side alone in the match has won it.
    std::vector<int> in;
    for (int p = 0; p < m_nPlayers; ++p)
        if (!g_aPlayers[p].m_bGone && !g_aPlayers[p].m_bQuit) in.push_back(p);
    // Someone must be out and those left must share a side. If players 0 and 1 are a team and
    // player 2 is out, both are "won"; while nobody is out, nobody has won, even if all are on one
    // side.
    const bool bOneSideLeft =
        m_nPlayers > 1 && !in.empty() && int(in.size()) < m_nPlayers &&
        std::all_of(in.begin(), in.end(), [&](int p) { return SameSide(p, in.front()); });
    for (int p = 0; p < m_nPlayers; ++p) {
        const CPlayer& player = g_aPlayers[p];
        // A copy, so what is filled in below belongs to this section and does not flow back into
        // the running counters.
        PlayerFigures f = m_counted[p];
        Spread(m_shotDistances[p], f.afShotDistance);
        Spread(m_shotRangePercents[p], f.afShotRangePercent);
        f.bComputer = player.m_bComputer != 0;
        // The surrender is tested first, so a player who has both quit and gone is shown as
        // surrendered.
        if (player.m_bQuit) f.strResult = "surrendered";
        else if (player.m_bGone) f.strResult = "lost";
        else if (bOneSideLeft) f.strResult = "won";
        else f.strResult = "in the game";
        f.nKills = StatisticTotal(player, STAT_KILLS);
        f.nLosses = StatisticTotal(player, STAT_LOSSES);
        f.nProduced = StatisticTotal(player, STAT_UNITS_PRODUCED);
        f.nMined = StatisticTotal(player, STAT_MINED);
        f.nRefined = StatisticTotal(player, STAT_REFINED);
        f.nCredits = player.m_anStocks[STOCK_CREDITS];
        // The stocks, then what the player's buildings and transporters hold.
        const struct {
            int nStock, nCode;
        } kStocks[] = {{STOCK_STEEL, RESOURCE_STEEL}, {STOCK_AMMO, RESOURCE_AMMO}, {STOCK_FUEL, RESOURCE_FUEL},
                       {STOCK_POWER, RESOURCE_POWER}};
        for (const auto& s : kStocks) f.anHeld[ResourceSlot(s.nCode)] = player.m_anStocks[s.nStock];
        // Adds a holding to the resource's slot, unless the player's stock is unlimited: that is
        // the marker -1, and adding 500 would turn it into a plain 499.
        auto hold = [&](int nCode, int32_t nAmount) {
            const int nSlot = ResourceSlot(nCode);
            if (nSlot >= 0 && nAmount > 0 && f.anHeld[nSlot] != kUnlimitedStock)
                f.anHeld[nSlot] = AddClamped(f.anHeld[nSlot], nAmount);
        };
        int nSteps = 0;
        for (CGameObject* pObject = player.GetFirstObject(); pObject && nSteps < kMaxObjects;
             pObject = pObject->GetNextPlayerObject(), ++nSteps) {
            if (IsGone(pObject)) continue;
            // Only objects with a unit record are counted, as with the births in Watch.
            if (pObject->m_pSpec && ClassOf(pObject->Type) >= 0) ++f.anUnits[ClassOf(pObject->Type)];
            if (const CArmed* pArmed = AsArmed(pObject)) CountRounds(pArmed, &f.nRounds, &f.nRoundsCapacity);
            if (const auto* pMover = dynamic_cast<const CMoveable*>(pObject);
                pMover && pObject->m_pSpec && pObject->m_pSpec->nFuelCapacity > 0) {
                // The object keeps the fuel used and not the fuel left: a capacity of 500 with 180
                // used leaves 320. A figure above the capacity counts as an empty tank.
                const float fCapacity = float(pObject->m_pSpec->nFuelCapacity);
                f.nFuelCapacity += pObject->m_pSpec->nFuelCapacity;
                f.nFuelInTanks += int64_t(std::max(0.0f, fCapacity - pMover->m_fFuelGuzzled));
            }
            // Structures are counted by kind. What is armed, belongs to no moving class and is
            // neither a mine nor an uncounted object is an emplacement.
            if ((pObject->Type & TYPE_STRUCTURE) && pObject->m_pSpec) ++f.buildings[KindName(pObject)];
            else if (pObject->m_pSpec && ClassOf(pObject->Type) < 0 && (pObject->Type & TYPE_ARMED) &&
                     !Has(pObject->Type, TYPE_LANDMINE) && !Has(pObject->Type, TYPE_UNCOUNTED))
                ++f.nEmplacements;
            CResourceHolder* pHolder = AsResourceHolder(pObject);
            if (!pHolder) continue;
            ResourceHolderFields h;
            pHolder->GetResourceFields(&h);
            if (h.pnRemaining) hold(h.nProduct, *h.pnRemaining);
            // A plant's reserve of its own product is never used: the product is in its store.
            if (h.panInputReserves)
                for (int k = 0; k < kResourceCodes; ++k)
                    if (k != h.nProduct || !h.pnRemaining) hold(k, h.panInputReserves[k]);
            if (h.pnLoad) hold(h.nLoadCode, *h.pnLoad);
        }
        nSteps = 0;
        // A walk of its own over the player's buildings. nPowered counts every standing one, and
        // those without full power are counted again as short, so the outputs subtract to get the
        // number on full power.
        for (const CBuilding* pBuilding = player.GetFirstBuilding(); pBuilding && nSteps < kMaxObjects;
             pBuilding = pBuilding->GetNextBuilding(), ++nSteps) {
            if (IsGone(pBuilding)) continue;
            ++f.nPowered;
            if (!pBuilding->m_bFullPower) ++f.nBuildingsShort;
            if (const auto* pFactory = dynamic_cast<const CFactory*>(pBuilding)) {
                // -1 means that nothing is on order. Orders still in the queue are counted apart
                // from the one in production.
                if (pFactory->m_nVehicleOnOrder != -1) ++f.nOrdersRunning;
                f.nOrdersWaiting += int(pFactory->m_Queue.size());
            }
        }
        section.players.push_back(std::move(f));
    }
    return section;
}

namespace {

// Kinds and their counts for the text: " (name n, name n)", nothing when there are none.
std::string KindsText(const std::map<std::string, int>& kinds)
{
    // The opening bracket comes with the first entry, so an empty map gives an empty text and no
    // stray brackets. The map sorts the names, which keeps the order the same from section to
    // section.
    std::string s;
    const char* pszSep = " (";
    for (const auto& [name, n] : kinds) {
        s += pszSep + name + " " + std::to_string(n);
        pszSep = ", ";
    }
    return kinds.empty() ? s : s + ")";
}

} // namespace

// Gives one block per section and, in it, one paragraph per player. It reads no game state, so the
// text does not depend on what the match did after the last section.
std::string CMatchReport::Text() const
{
    std::ostringstream s;
    s << "match report: level " << m_strLevel << ", " << m_nPlayers << " players\n";
    for (const ReportSection& section : m_sections) {
        // The start and the end are told by their flags, which come before the minute, since the
        // end section has a minute number as well.
        if (section.bStart)
            s << "start (game time " << section.dwGameTime << " ms)\n";
        else if (section.bEnd)
            s << "end at " << Minutes(int32_t(section.dwGameTime)) << " (game time " << section.dwGameTime
              << " ms, slice " << section.nSlice << "): " << section.strHow << "\n";
        else
            s << "minute " << section.nMinute << " (game time " << section.dwGameTime << " ms, slice "
              << section.nSlice << ")\n";
        for (const PlayerFigures& f : section.players) {
            s << "  player " << f.nPlayer << " (" << (f.bComputer ? "computer" : "human") << "): " << f.strResult;
            if (f.nSurrenderedMs >= 0) s << ", surrendered at " << Minutes(f.nSurrenderedMs);
            if (f.nEliminatedMs >= 0) s << ", eliminated at " << Minutes(f.nEliminatedMs);
            s << "\n    buildings:";
            int nBuildings = 0;
            for (const auto& [name, n] : f.buildings) nBuildings += n;
            s << " " << nBuildings;
            s << KindsText(f.buildings);
            s << ", emplacements " << f.nEmplacements;
            s << "\n    units:";
            for (int c = 0; c < kReportClasses; ++c) s << (c ? ", " : " ") << kClassNames[c] << " " << f.anUnits[c];
            s << "\n    born:";
            for (int c = 0; c < kReportClasses; ++c) s << (c ? ", " : " ") << kClassNames[c] << " " << f.anBorn[c];
            s << KindsText(f.bornByKind);
            s << "\n    aircraft: take-offs " << f.nTakeOffs << " (" << f.nTakeOffsRefuelled << " after a refuel), landings "
              << f.nLandings << ", refuels " << f.nRefuels
              << " (" << FloatToInt(f.fRefuelled) << " fuel), fuel burnt " << FloatToInt(f.fFuelBurnt)
              << ", longest flight " << Minutes(int32_t(f.dwLongestFlightMs)) << ", farthest outside the level "
              << FloatToInt(f.fFarthestOutside);
            s << "\n    kills " << f.nKills << ", losses " << f.nLosses << ", units produced " << f.nProduced
              << ", mined " << f.nMined << ", refined " << f.nRefined;
            s << "\n    credits " << Amount(f.nCredits);
            s << "\n    held:";
            for (int i = 0; i < kReportResources; ++i)
                s << (i ? ", " : " ") << g_aReportResources[i].pszName << " " << Amount(f.anHeld[i]);
            s << "\n    delivered:";
            for (int i = 0; i < kReportResources; ++i)
                s << (i ? ", " : " ") << g_aReportResources[i].pszName << " " << f.anDelivered[i];
            s << "\n    used:";
            for (int i = 0; i < kReportResources; ++i)
                s << (i ? ", " : " ") << g_aReportResources[i].pszName << " " << f.anUsed[i];
            s << "\n    service:";
            for (int k = 0; k < kReportServiceKinds; ++k)
                s << (k ? "; " : " ") << kServiceNames[k] << " " << f.anServiceHitPoints[k] << " hit points, "
                  << f.anServiceAmmo[k] << " ammunition, " << f.anServiceFuel[k] << " fuel";
            s << "; fuel trucks " << f.nFuelPoured << " fuel";
            s << "\n    rounds " << f.nRounds << " of " << f.nRoundsCapacity << ", fuel in tanks " << f.nFuelInTanks
              << " of " << f.nFuelCapacity;
            s << "\n    power: " << (f.nPowered - f.nBuildingsShort) << " of " << f.nPowered
              << " buildings on full power";
            s << "\n    fire: shots " << f.nShots;
            // The spread holds real values only when a shot had a known distance, so without one
            // the line ends after the count.
            if (f.nShotsAtObjects > 0)
                s << ", " << f.nShotsAtObjects << " at an object from " << Figure(f.afShotDistance[0]) << " to "
                  << Figure(f.afShotDistance[2]) << " away (median " << Figure(f.afShotDistance[1]) << "), "
                  << Figure(f.afShotRangePercent[0]) << " to " << Figure(f.afShotRangePercent[2])
                  << " % of the weapon's range (median " << Figure(f.afShotRangePercent[1]) << " %)";
            s << "; closest to an engaged enemy " << (f.bClosestSeen ? Figure(f.fClosest) : std::string("-"))
              << "; damage dealt to enemies " << f.nEnemyDamage << ", to his own side " << f.nOwnSideDamage;
            s << "\n    factory orders: " << f.nOrdersRunning << " in production, " << f.nOrdersWaiting << " waiting";
            s << "\n    factory time: building " << Minutes(int32_t(f.anFactoryMs[RF_BUILDING])) << ", idle "
              << Minutes(int32_t(f.anFactoryMs[RF_IDLE])) << ", waiting for steel " << Minutes(int32_t(f.anFactoryMs[RF_WAIT_STEEL]))
              << ", ammunition " << Minutes(int32_t(f.anFactoryMs[RF_WAIT_AMMUNITION])) << ", fuel "
              << Minutes(int32_t(f.anFactoryMs[RF_WAIT_FUEL]));
            s << "\n    designs added: " << f.designs.size();
            for (size_t i = 0; i < f.designs.size(); ++i) s << (i ? ", " : " (") << f.designs[i];
            if (!f.designs.empty()) s << ")";
            s << "\n    construction trucks: the longest drive " << Minutes(f.nTruckDriveMostMs);
            // Negative for a player whose army was never counted, which is so for humans.
            if (f.nReadyUnits >= 0) {
                s << "\n    army: " << f.nReadyUnits << " ready attack units (" << f.nReadyMost << " at most), ";
                // Without the tap the counters stay at zero, which would read as "no attacks". The
                // dash says that they were not watched; the trades below are handled the same way.
                if (m_bWatchCommands) {
                    s << f.nMassAttacks << " mass attacks";
                    if (f.nFirstMassAttackMs >= 0)
                        s << " (the first at " << Minutes(f.nFirstMassAttackMs) << ", on player "
                          << f.nFirstMassAttackTarget << ")";
                } else {
                    s << "mass attacks - (not seen in a replay played back)";
                }
            }
            s << "\n    trades: ";
            if (m_bWatchCommands)
                s << "bought " << f.nBuys << " (" << f.nBuyCredits << " credits offered), sold " << f.nSells << " ("
                  << f.nSellUnits << " units offered)";
            else
                s << "- (not seen in a replay played back)";
            s << "\n";
        }
    }
    return s.str();
}

namespace {

// Kinds and their counts in one field: "name:count" separated by ";" (names without those marks).
std::string KindsField(const std::map<std::string, int>& kinds)
{
    // The field is quoted, so a comma in a name does no harm. The quote and the two marks that
    // divide the entries are turned into spaces: a kind "A;B" seen three times is written as A
    // B:3.
    std::string s = "\"";
    const char* pszSep = "";
    for (const auto& [name, n] : kinds) {
        std::string clean = name;
        std::replace_if(clean.begin(), clean.end(), [](char c) { return c == '"' || c == ';' || c == ':'; }, ' ');
        s += pszSep + clean + ":" + std::to_string(n);
        pszSep = ";";
    }
    return s + "\"";
}

} // namespace

// One heading line, then one row for each player in each section. The heading and the row are
// written by separate code, so a figure added to one must be added to the other at the same place.
std::string CMatchReport::Csv() const
{
    std::ostringstream s;
    s << "section,slice,time_ms,player,kind,result,eliminated_ms,surrendered_ms,buildings,emplacements";
    for (const char* psz : kClassColumns) s << ",units_" << psz;
    for (const char* psz : kClassColumns) s << ",born_" << psz;
    s << ",takeoffs,takeoffs_refuelled,landings,refuels,fuel_refuelled,fuel_burnt,longest_flight_ms,farthest_outside";
    s << ",kills,losses,produced,mined,refined,credits";
    // The columns come from the same table that numbers the slots, so they match the arrays
    // written below. Spaces become underscores, as in held_iron_ore.
    for (const char* pszPrefix : {",held_", ",delivered_", ",used_"})
        for (const ReportResource& r : g_aReportResources) {
            std::string name = r.pszName;
            std::replace(name.begin(), name.end(), ' ', '_');
            s << pszPrefix << name;
        }
    for (const char* psz : kServiceColumns)
        s << "," << psz << "_hit_points," << psz << "_ammunition," << psz << "_fuel";
    s << ",fuel_trucks_fuel,rounds,rounds_capacity,fuel_in_tanks,fuel_capacity";
    // The five factory columns name the states in the order building, idle, steel, ammunition,
    // fuel. The row writes anFactoryMs by index, so the RF_ values must keep this order.
    s << ",buildings_full_power,buildings_short_of_power,orders_in_production,orders_waiting,"
         "factory_building_ms,factory_idle_ms,factory_steel_wait_ms,factory_ammunition_wait_ms,factory_fuel_wait_ms,buys,buy_credits,sells,"
         "sell_units,shots,shots_at_objects,shot_distance_min,shot_distance_median,shot_distance_max,"
         "shot_range_percent_min,shot_range_percent_median,shot_range_percent_max,closest_to_engaged_enemy,enemy_damage,own_side_damage,"
         "truck_drive_most_ms,ready_units,ready_most,mass_attacks,first_mass_attack_ms,first_mass_attack_target,buildings_by_kind,born_by_kind\n";
    for (const ReportSection& section : m_sections) {
        for (const PlayerFigures& f : section.players) {
            // The first field is a word for the start and the end and a number for a minute, so a
            // reader of the file must not take the column as numeric.
            s << (section.bStart ? std::string("start")
                  : section.bEnd ? std::string("end")
                                 : std::to_string(section.nMinute))
              << "," << section.nSlice << ","
              << section.dwGameTime << "," << f.nPlayer << "," << (f.bComputer ? "computer" : "human") << ","
              << f.strResult << "," << f.nEliminatedMs << "," << f.nSurrenderedMs;
            int nBuildings = 0;
            for (const auto& [name, n] : f.buildings) nBuildings += n;
            s << "," << nBuildings << "," << f.nEmplacements;
            for (int n : f.anUnits) s << "," << n;
            for (int n : f.anBorn) s << "," << n;
            s << "," << f.nTakeOffs << "," << f.nTakeOffsRefuelled << "," << f.nLandings << "," << f.nRefuels << "," << FloatToInt(f.fRefuelled) << ","
              << FloatToInt(f.fFuelBurnt) << "," << f.dwLongestFlightMs << "," << FloatToInt(f.fFarthestOutside);
            s << "," << f.nKills << "," << f.nLosses << "," << f.nProduced << "," << f.nMined << "," << f.nRefined << ","
              << Amount(f.nCredits);
            // The held amounts and the credits may read "unlimited" instead of a number; the
            // delivered and used columns are plain numbers.
            for (int32_t n : f.anHeld) s << "," << Amount(n);
            for (int32_t n : f.anDelivered) s << "," << n;
            for (int32_t n : f.anUsed) s << "," << n;
            for (int k = 0; k < kReportServiceKinds; ++k)
                s << "," << f.anServiceHitPoints[k] << "," << f.anServiceAmmo[k] << "," << f.anServiceFuel[k];
            s << "," << f.nFuelPoured << "," << f.nRounds << "," << f.nRoundsCapacity << "," << f.nFuelInTanks << ","
              << f.nFuelCapacity;
            s << "," << (f.nPowered - f.nBuildingsShort) << "," << f.nBuildingsShort << "," << f.nOrdersRunning << ","
              << f.nOrdersWaiting;
            for (int64_t n : f.anFactoryMs) s << "," << n;
            // When commands were not watched, four dashes stand for the four trade columns, so the
            // fields after them keep their places.
            if (m_bWatchCommands) s << "," << f.nBuys << "," << f.nBuyCredits << "," << f.nSells << "," << f.nSellUnits;
            else s << ",-,-,-,-";
            s << "," << f.nShots << "," << f.nShotsAtObjects;
            // Without samples these read -1.0, while the closest approach below is a dash when
            // there was none.
            for (float v : f.afShotDistance) s << "," << Figure(v);
            for (float v : f.afShotRangePercent) s << "," << Figure(v);
            s << "," << (f.bClosestSeen ? Figure(f.fClosest) : std::string("-")) << "," << f.nEnemyDamage << ","
              << f.nOwnSideDamage;
            s << "," << f.nTruckDriveMostMs << "," << f.nReadyUnits << "," << f.nReadyMost;
            // Three dashes for the three mass attack columns, for the same reason as with the
            // trades.
            if (m_bWatchCommands) s << "," << f.nMassAttacks << "," << f.nFirstMassAttackMs << "," << f.nFirstMassAttackTarget;
            else s << ",-,-,-";
            s << "," << KindsField(f.buildings) << "," << KindsField(f.bornByKind) << "\n";
        }
    }
    return s.str();
}
