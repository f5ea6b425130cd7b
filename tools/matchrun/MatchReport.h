// The runner's match report: every game minute and at the end, per player of the match, what
// he has standing, what was born to him, what his aircraft did (take-offs, landings, refuels,
// fuel burnt, the longest flight, the farthest they went beyond the level's edge), the fire of
// his armed units, his kills and losses, his credits and resources, his power, his factories'
// orders and how their time went (building, idle, waiting for materials), his trades, his
// elimination and his result. It only reads the world: the figures the game keeps for its
// statistics screen, the players' records and the objects, and what the
// runner sees change between slices (births, shots, transporter unloads, aircraft that leave or
// touch the ground and whose fuel rises or falls, the trade commands as they are recorded).
#pragma once

#include "3dmath.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CFactory;
class CGameObject;
// The kinds of service unit whose service the report counts.
enum ReportServiceKind : int { RS_REPAIR_VEHICLE, RS_SUPPLY_SHIP, kReportServiceKinds };
// What a factory does, for its time: building, idle, and waiting for steel, ammunition, fuel.
enum ReportFactoryState : int { RF_BUILDING, RF_IDLE, RF_WAIT_STEEL, RF_WAIT_AMMUNITION, RF_WAIT_FUEL, kReportFactoryStates };
// A factory whose materials still needed have not fallen for this long waits for them.
constexpr uint32_t kFactoryWaitMs = 3000;

// The classes births are counted by.
enum ReportClass : int { RC_COMBAT, RC_VEHICLE, RC_AIRCRAFT, RC_SHIP, RC_INFANTRY, kReportClasses };

// The resources of the report, in its order; each with the game's resource code.
constexpr int kReportResources = 8;
struct ReportResource {
    const char* pszName;
    int nCode;
};
extern const ReportResource g_aReportResources[kReportResources];

// One player's figures at one moment.
struct PlayerFigures {
    int nPlayer = 0;
    bool bComputer = false;
    std::string strResult;                      // "won", "lost", "surrendered", "in the game"
    std::map<std::string, int> buildings;       // standing buildings by the name of their unit record
    int nEmplacements = 0;                      // armed emplacements set up by trucks
    int anUnits[kReportClasses] = {};           // units standing, by class
    int anBorn[kReportClasses] = {};            // births since the match start, by class
    std::map<std::string, int> bornByKind;      // the same births by the name of their unit record
    // What the player's aircraft did since the start: take-offs (from standing on the ground to
    // airborne; of them those of aircraft refuelled since their take-off before, flying again
    // after a service) and landings (back on the ground, whole), refuels (their fuel used fell: an
    // airfield or a repair vehicle served them) with the fuel put in, the fuel burnt, the
    // longest time one of those that fly from airfields spent in the air at a stretch (a flight
    // still going counts as far as it has come; the vertical-take-off kinds may hover for as long
    // as they like), and the farthest any of them was beyond the landscape's edge in x or z.
    int nTakeOffs = 0, nTakeOffsRefuelled = 0, nLandings = 0, nRefuels = 0;
    float fRefuelled = 0.0f, fFuelBurnt = 0.0f;
    uint32_t dwLongestFlightMs = 0;
    float fFarthestOutside = 0.0f;
    int32_t nKills = 0, nLosses = 0;            // the statistics screen's counters
    int32_t nProduced = 0, nMined = 0, nRefined = 0;
    int32_t nCredits = 0;                       // -1: unlimited
    int32_t anHeld[kReportResources] = {};      // stocks, buildings and transporter loads (-1: unlimited stock)
    int32_t anDelivered[kReportResources] = {}; // unloaded by the transporters
    int32_t anUsed[kReportResources] = {};      // taken from their input by the producing plants
    // What the service units gave, by kind of service unit (repair vehicles, supply ships):
    // hit points restored, ammunition handed over and fuel handed over; and the fuel the
    // fuel trucks poured into units.
    int32_t anServiceHitPoints[kReportServiceKinds] = {};
    int32_t anServiceAmmo[kReportServiceKinds] = {};
    int32_t anServiceFuel[kReportServiceKinds] = {};
    int32_t nFuelPoured = 0;
    // The rounds his armed units hold against their magazines (unlimited magazines left out),
    // and the fuel in the tanks of his moving units against what the tanks hold.
    int64_t nRounds = 0, nRoundsCapacity = 0;
    int64_t nFuelInTanks = 0, nFuelCapacity = 0;
    int nBuildingsShort = 0;                    // buildings without full power
    int nPowered = 0;                           // buildings in all
    int nOrdersRunning = 0, nOrdersWaiting = 0; // factories building a unit, orders in their queues
    // The time his factories spent, summed over them, as the runner sees them after each slice:
    // building a unit, idle (no unit on order), and waiting for steel, ammunition or fuel (a
    // unit on order whose materials still needed have not fallen for kFactoryWaitMs: short of
    // the first of them it still needs and holds less of), in milliseconds of game time.
    int64_t anFactoryMs[kReportFactoryStates] = {};
    // The unit designs added to his kinds since the start (command 16), each as "NAME (kind K) in
    // slice S", K its unit record index.
    std::vector<std::string> designs;
    int nBuys = 0, nSells = 0;                  // trade commands that ran, offering something
    int64_t nBuyCredits = 0, nSellUnits = 0;    // credits offered for purchases, units offered for sale
    // The fighting of his armed units, as the runner sees it after each slice: the shots
    // they fired; of the shots at an object, the distance from the unit to it (the game's
    // octagonal measure) and that distance in percent of the unit's greatest weapon range,
    // each as least, median and greatest (-1: no such shot); the smallest distance seen
    // between a moving unit that engages an enemy and that enemy (bClosestSeen false: none
    // seen); the damage their blasts did to enemies and to his own side, as the units count
    // it.
    int32_t nShots = 0;
    int32_t nShotsAtObjects = 0;
    float afShotDistance[3] = {-1.0f, -1.0f, -1.0f};
    float afShotRangePercent[3] = {-1.0f, -1.0f, -1.0f};
    bool bClosestSeen = false;
    float fClosest = 0.0f;
    int64_t nEnemyDamage = 0;
    int64_t nOwnSideDamage = 0;
    int32_t nTruckDriveMostMs = 0;              // the longest drive of one of his construction trucks
    int nReadyUnits = -1;                       // a computer player's ready attack units (-1: not one)
    int nReadyMost = -1;                        // the most it had at once after a slice
    int nMassAttacks = 0;                       // the mass attacks it sent
    int32_t nFirstMassAttackMs = -1;            // game time of the first (-1: none)
    int nFirstMassAttackTarget = -1;            // the player the first went for (-1: none)
    int32_t nEliminatedMs = -1;                 // game time of the elimination (-1: none)
    int32_t nSurrenderedMs = -1;                // game time of the surrender (-1: none)
};

// One section of the report: the start, a game minute, or the end.
struct ReportSection {
    bool bStart = false;
    bool bEnd = false;
    int nMinute = 0;
    int32_t nSlice = 0;
    uint32_t dwGameTime = 0;
    std::string strHow;                         // the end's: how the run ended
    std::vector<PlayerFigures> players;
};

class CMatchReport {
public:
    CMatchReport();
    ~CMatchReport();
    CMatchReport(const CMatchReport&) = delete;
    CMatchReport& operator=(const CMatchReport&) = delete;

    // The match has started (its level and starting units are there): the start's section;
    // what stands now is the start, not a birth. bWatchCommands: the trade commands are counted as they are recorded
    // (a replay played back records none: its trades show as "-").
    void Begin(const std::string& strLevel, bool bWatchCommands);
    // After each slice: the births and unloads since the last, the eliminations, and a minute's
    // section when the slice has passed a whole game minute.
    void AfterSlice(int32_t nSlice, uint32_t dwGameTime);
    // The run is over: the end's section, with how it ended.
    void End(int32_t nSlice, uint32_t dwGameTime, const std::string& strHow);

    const std::vector<ReportSection>& Sections() const { return m_sections; }
    std::string Text() const;
    std::string Csv() const;

    // The watcher of the recorded commands calls this (not for the report's users).
    void OnCommand(const void* pMessage);
    // The watcher of the computer players' mass attacks calls this.
    void OnMassAttack(int nPlayer, int nTarget);

private:
    static constexpr int kWatchedWeapons = 8;
    struct Seen {
        int32_t nWalk = -1;                     // the walk of the object list that saw it last
        const void* pObject = nullptr;
        uint32_t dwType = 0;
        uint32_t dwHitPoints = 0;
        uint32_t dwHitPointsBefore = 0;         // in the walk before (its own in its first)
        int nLoadCode = -1;
        int32_t nLoad = 0;
        int32_t nDriveStartMs = -1;             // a construction truck driving since (-1: it stands)
        bool bAircraft = false;
        bool bAirborne = false;
        bool bHovers = false;                   // a vertical-take-off kind
        bool bRefuelled = false;                // its fuel was topped up since its last take-off
        float fFuelUsed = 0.0f;
        uint32_t dwAirborneSince = 0;           // game time it was first seen in the air this flight
        // An armed unit's weapons' next shot times (its own, then its turrets'), damage to
        // enemies and to its own side, and distance to its focus (-1: none).
        uint32_t adwNextShot[kWatchedWeapons] = {};
        int32_t nEnemyDamage = 0;
        int32_t nOwnSideDamage = 0;
        float fFocusDistance = -1.0f;
        uint16_t oiDestination = 0xFFFF;        // a transporter's consumer
        bool bPlant = false;                    // a producing plant: the input it consumes
        int32_t anInput[kReportResources] = {};
        int nServiceKind = -1;                  // a service unit: its stocks, state and target
        int32_t nServiceState = 0;
        uint16_t oiServing = 0xFFFF;
        int32_t nAmmoStocks = 0;
        float fFuelStocks = 0.0f;
        int32_t nRefuelState = 0;               // a fuel truck: its pouring
        float fRefuelAmount = 0.0f;
        int32_t nFactoryOrder = -2;             // a factory: its unit on order (-1 none; -2: no factory)
        int32_t anFactoryStill[3] = {};         // the steel, ammunition and fuel it still needs
        int32_t anFactoryReserve[3] = {};       // and holds
        uint32_t dwFactoryMoved = 0;            // game time its materials still needed last fell
    };
    void WatchFighting(CGameObject* pObject, const Seen& was, bool bNew, bool bCount, Seen* pNow);
    void Watch(bool bCount);
    // An aircraft's changes since the walk before (pWas null: first seen) into its owner's
    // figures; vAt is where it is now.
    static void WatchAircraft(PlayerFigures& f, const Seen* pWas, Seen& now, const Vec3& vAt, bool bCount);
    // A factory's order and materials (pWas null: first seen), and what it does now.
    static void WatchFactory(const CFactory& factory, const Seen* pWas, Seen& now);
    static int FactoryState(const Seen& factory);
    ReportSection TakeSection(int32_t nSlice, uint32_t dwGameTime) const;

    std::string m_strLevel;
    int m_nPlayers = 0;
    bool m_bWatchCommands = false;
    bool m_bBegun = false;
    int m_nNextMinute = 1;
    std::vector<Seen> m_seen;                   // by object id
    int32_t m_nWalk = 0;
    uint32_t m_dwLastWatch = 0;                 // game time of the walk before
    PlayerFigures m_counted[8];                 // what the runner counts itself
    std::vector<float> m_shotDistances[8];      // per player, the distance of each shot at an object
    std::vector<float> m_shotRangePercents[8];  // and the same in percent of the shooter's range
    float m_afServiceFuel[8][kReportServiceKinds] = {};  // fuel handed over, before it is cut to whole units
    float m_afFuelPoured[8] = {};
    size_t m_anDesignsSeen[8] = {};             // the designs each player had added when last looked at
    void WatchDesigns(int32_t nSlice);
    std::vector<ReportSection> m_sections;
    class CCommandTap;
    CCommandTap* m_pTap = nullptr;
    class CMassAttackTap;
    CMassAttackTap* m_pMassAttackTap = nullptr;
};
