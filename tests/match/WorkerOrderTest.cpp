// Worker, carrier and tunnel orders: the checks of their bodies and what they ask of the
// buildings, the carriers and the tunnels.

#include "ProductionOrderWorld.h"

#include "../support/DoorDriverStandIn.h"
#include "match/Player.h"
#include "match/WorkerOrders.h"
#include "objects/Armed.h"
#include "objects/Door.h"
#include "units/Carrier.h"
#include "units/Paratrooper.h"
#include "units/TunnelEntrance.h"

using namespace ordertest;

namespace {

// A worker list command (19, 69, 70): building at +12, i32 count at +14, i32 ids from +18.
std::vector<uint8_t> WorkerListBytes(int32_t nType, uint16_t oi, std::vector<int32_t> ids)
{
    return CountedBytes(nType, oi, 18, std::move(ids));
}

// A command with a u16 object at +12 and a u16 id list after it (9, 10).
std::vector<uint8_t> TargetListBytes(int32_t nType, uint16_t oiTarget, std::vector<uint16_t> ids)
{
    // The 14 passed to IdListBytes is the offset of the u16 count. The target at +12 lies before
    // it and is written afterwards, because the list builder knows nothing of that field.
    std::vector<uint8_t> b = IdListBytes(nType, 14, std::move(ids));
    W16(b, 12, oiTarget);
    return b;
}

// The load body holds an i32 type code at +12, the carrier's u16 id at +16, a u16 count at +18 and
// then the ids. The tests must pass code and carrier separately, since the handler compares the
// two.
std::vector<uint8_t> LoadBytes(int32_t nTypeCode, uint16_t oiCarrier, std::vector<uint16_t> ids)
{
    std::vector<uint8_t> b = IdListBytes(CMD_LOAD, 18, std::move(ids));
    W32(b, 12, nTypeCode);
    W16(b, 16, oiCarrier);
    return b;
}

// The carrier order body has an i32 amount at +12 and a u16 count at +16 with the ids after it; it
// names no single target, and the amount goes to each carrier in the list.
std::vector<uint8_t> CarrierOrderBytes(int32_t nAmount, std::vector<uint16_t> ids)
{
    std::vector<uint8_t> b = IdListBytes(CMD_CARRIER_ORDER, 16, std::move(ids));
    W32(b, 12, nAmount);
    return b;
}

// Applies fn to its own copy of the bytes and returns that copy, so a table row can take a
// well-formed body and damage one field of it inside an initialiser.
template <typename Fn>
std::vector<uint8_t> With(std::vector<uint8_t> b, Fn fn)
{
    fn(b);
    return b;
}

// Ids of the world: player 0 has a stock yard (1), his door (2), a carrier (3), a para-drop
// plane (4), a tunnel entrance (5) and vehicles from 10; player 1 has a vehicle (1025).
class WorkerOrderTest : public OrderWorld {
protected:
    // The base world has to stand before anything is raised in it. The assertions are fatal, so
    // when one object fails to appear the test body is skipped instead of running on ids that lead
    // nowhere.
    void SetUp() override
    {
        OrderWorld::SetUp();
        ASSERT_TRUE(Raise(1, 0, kSpecYard));
        ASSERT_TRUE(Raise(DoorOf(0), 0, kSpecDoor));
        ASSERT_TRUE(Birth(3, 0, kSpecCarrier));
        ASSERT_TRUE(Birth(4, 0, kSpecPlane));
        ASSERT_TRUE(Raise(5, 0, kSpecTunnel));
        ASSERT_TRUE(Birth(10, 0, kSpecVehicle));
        ASSERT_TRUE(Birth(11, 0, kSpecVehicle));
        ASSERT_TRUE(Birth(1025, 1, kSpecVehicle));
    }
};

// ValidateCommand is called by itself here, so no handler touches the world between cases. A
// foreign object inside an id list is left out and the command still runs, while a foreign
// building or carrier that the whole command is about drops it.
TEST_F(WorkerOrderTest, BodiesAreCheckedBeforeAnythingRuns)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        CommandVerdict verdict;
        int nKept = -1;   // ids the handler gets, when it runs
    };
    // The count cases differ in how they overrun. With one id present, a count of 2 asks for four
    // bytes more than there are. The count 0x40000001 times 4 is 0x100000004, which cut to 32 bits
    // is 4, just the size of the one id, so a size check done in 32 bits would let it pass. The
    // short bodies end inside the fixed part: 15 bytes for a count that ends at 16, and 17 for one
    // that ends at 18.
    const Case cases[] = {
        {"8 valid", IdListBytes(CMD_EJECT_WORKER, 12, {1}), CommandVerdict::Run, 1},
        {"8 another player's building skipped", IdListBytes(CMD_EJECT_WORKER, 12, {1025, 1}), CommandVerdict::Run, 1},
        {"8 id 8192", IdListBytes(CMD_EJECT_WORKER, 12, {8192}), CommandVerdict::Drop},
        {"8 count past the end", With(IdListBytes(CMD_EJECT_WORKER, 12, {1}), [](auto& b) { W16(b, 12, 5); }),
         CommandVerdict::Drop},
        {"9 valid", TargetListBytes(CMD_ASSIGN_TO_BUILDING, 1, {10, 11}), CommandVerdict::Run, 2},
        {"9 another player's units skipped", TargetListBytes(CMD_ASSIGN_TO_BUILDING, 1, {1025, 10}),
         CommandVerdict::Run, 1},
        {"9 short", Message(CMD_ASSIGN_TO_BUILDING, 15), CommandVerdict::Drop},
        {"10 valid", TargetListBytes(CMD_ENTER, 1, {10}), CommandVerdict::Run, 1},
        {"10 id 9000", TargetListBytes(CMD_ENTER, 1, {9000}), CommandVerdict::Drop},
        {"19 valid", WorkerListBytes(CMD_SEND_WORKERS, 1, {7, 8}), CommandVerdict::Run},
        {"19 negative count", With(WorkerListBytes(CMD_SEND_WORKERS, 1, {}), [](auto& b) { W32(b, 14, -1); }),
         CommandVerdict::Drop},
        {"19 count past the end", With(WorkerListBytes(CMD_SEND_WORKERS, 1, {7}), [](auto& b) { W32(b, 14, 2); }),
         CommandVerdict::Drop},
        {"19 huge count", With(WorkerListBytes(CMD_SEND_WORKERS, 1, {7}), [](auto& b) { W32(b, 14, 0x40000001); }),
         CommandVerdict::Drop},
        {"19 another player's building", WorkerListBytes(CMD_SEND_WORKERS, 1025, {7}), CommandVerdict::Drop},
        {"69 id 8192", WorkerListBytes(CMD_RECREATION_SEND, 8192, {7}), CommandVerdict::Drop},
        {"70 valid", WorkerListBytes(CMD_EJECT_WORKERS, 1, {7}), CommandVerdict::Run},
        {"70 short", Message(CMD_EJECT_WORKERS, 17), CommandVerdict::Drop},
        // The worker lists and the hold mark name a building; a unit is never taken for one.
        {"19 a unit", WorkerListBytes(CMD_SEND_WORKERS, 10, {0}), CommandVerdict::Drop},
        {"70 a unit", WorkerListBytes(CMD_EJECT_WORKERS, 10, {0}), CommandVerdict::Drop},
        {"69 a building without a rest list", WorkerListBytes(CMD_RECREATION_SEND, 1, {0}), CommandVerdict::Drop},
        {"69 a unit", WorkerListBytes(CMD_RECREATION_SEND, 10, {0}), CommandVerdict::Drop},
        {"76 a unit", With(Message(CMD_SET_OBJECT_VALUE, 18), [](auto& b) { W16(b, 12, 10); }), CommandVerdict::Drop},
        {"76 a building", With(Message(CMD_SET_OBJECT_VALUE, 18), [](auto& b) { W16(b, 12, 1); }), CommandVerdict::Run},
        {"28 valid", IdListBytes(CMD_TUNNEL_STOP_DIGGING, 12, {5}), CommandVerdict::Run, 1},
        {"29 another player's entrance skipped", IdListBytes(CMD_TUNNEL_TOGGLE_DIGGING, 12, {1025, 5}),
         CommandVerdict::Run, 1},
        {"30 count past the end", With(IdListBytes(CMD_TUNNEL_RECALL, 12, {5}), [](auto& b) { W16(b, 12, 2); }),
         CommandVerdict::Drop},
        {"31 id 8192", IdListBytes(CMD_TUNNEL_BREAK_OUT, 12, {5, 8192}), CommandVerdict::Drop},
        {"72 valid", LoadBytes(0x1A01, 3, {10, 1025}), CommandVerdict::Run, 1},
        {"72 another player's carrier", LoadBytes(0x1A01, 1025, {10}), CommandVerdict::Drop},
        {"72 carrier id 8192", LoadBytes(0x1A01, 8192, {10}), CommandVerdict::Drop},
        {"72 type code not the carrier's", LoadBytes(0x81A01, 3, {10}), CommandVerdict::Drop},
        {"72 not a carrier", LoadBytes(0x1A01, 10, {11}), CommandVerdict::Drop},
        {"72 count past the end", With(LoadBytes(0x1A01, 3, {10}), [](auto& b) { W16(b, 18, 0xFFFF); }),
         CommandVerdict::Drop},
        {"73 valid", ObjectBytes(CMD_PREPARE_UNLOAD, 3), CommandVerdict::Run},
        {"73 another player's", ObjectBytes(CMD_PREPARE_UNLOAD, 1025), CommandVerdict::Drop},
        {"74 long", ObjectBytes(CMD_CANCEL_UNLOAD, 3, 16), CommandVerdict::Drop},
        {"75 valid", CarrierOrderBytes(2, {3, 4}), CommandVerdict::Run, 2},
        {"75 negative amount", CarrierOrderBytes(-1, {3}), CommandVerdict::Drop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out;
        // The body a handler would get goes to out; the input is const and keeps its skipped ids,
        // which is why the kept count is read from out below.
        EXPECT_EQ(ValidateCommand(reinterpret_cast<const CGameMessage*>(c.bytes.data()), out), c.verdict);
        if (c.nKept >= 0 && c.verdict == CommandVerdict::Run) {
            // The count's place differs by command, 12 for command 8, 14 for 9, 16 for 75 and 18
            // for 72, so it is taken from the command's rule instead of being repeated in the
            // table.
            const CommandRule* pRule = FindCommandRule(ReadMessageI32(c.bytes.data(), 0));
            ASSERT_NE(pRule, nullptr);
            EXPECT_EQ(ReadMessageU16(out.data(), size_t(pRule->nCountOffset)), c.nKept);
        }
    }
}

// With room for 3 and one worker inside, two places are left: 20 and 21 get them, 22 and 23 are
// turned away. The limit holds although 20 and 21 are merely marked to enter and are not yet
// inside.
TEST_F(WorkerOrderTest, ABuildingTakesWorkersUpToItsLimitAndSendsTheRestToItsDoor)
{
    g_GameRules.m_Settings.m_nUnitWorkers = 1;   // room for 3; the yard holds its one worker
    // Stands in for the door's driver and records whom it is asked to move and whether the goal is
    // the waiting point. Height is left out of the comparison, so x and z alone decide.
    DoorDriverStandIn door([](CGameObject* pUnit, const Vec3& vPos, float, int) {
        const CBuilding* pYard = AsBuilding(GetGameObject(1));
        const Vec3& v = pYard->GetDoor()->GetPoint(DOOR_POINT_WAITING);
        Call("door " + Id(pUnit) + (vPos.x == v.x && vPos.z == v.z ? " waiting point" : " elsewhere"));
    });
    {
        // The inner block bounds the life of the scoped driver: the births and the command happen
        // while it is in place, and the checks come after it has gone.
        const ScopedDoorDriver scoped(door);
        for (uint16_t oi = 20; oi < 24; ++oi) ASSERT_TRUE(Birth(oi, 0, kSpecWorker));
        Run(TargetListBytes(CMD_ASSIGN_TO_BUILDING, 1, {20, 21, 22, 23}));
    }
    for (uint16_t oi : {20, 21}) EXPECT_EQ(dynamic_cast<CWorker*>(g_apObjects[oi])->m_oiBuildingToEnter, 1);
    for (uint16_t oi : {22, 23}) EXPECT_EQ(dynamic_cast<CWorker*>(g_apObjects[oi])->m_oiBuildingToEnter, kNoObject);
    // The order matters as well as the content: each refused worker gets its door call and then
    // its radio message before the next one is looked at, so the pair for 22 stands before the
    // pair for 23.
    const std::vector<std::string> expected = {"door 22 waiting point", "radio 10 22 1", "door 23 waiting point",
                                               "radio 10 23 1"};
    EXPECT_EQ(Calls(), expected);
}

TEST_F(WorkerOrderTest, AssignmentGoesByTheUnitsKind)
{
    ASSERT_TRUE(Birth(30, 0, kSpecTransporter));
    ASSERT_TRUE(Birth(31, 0, kSpecRepair));
    ASSERT_TRUE(Birth(32, 0, kSpecRepair));
    CResourceTransporter* pTruck = AsResourceTransporter(GetGameObject(30));
    CRepairVehicle* pFull = AsRepairVehicle(GetGameObject(31));
    CRepairVehicle* pEmpty = AsRepairVehicle(GetGameObject(32));
    ASSERT_TRUE(pTruck && pFull && pEmpty);
    // The transporter takes the yard as the second end of a route it began; the repair
    // vehicle short of stocks takes the yard as its restocking place, the full one has no
    // need of it.
    pTruck->m_bGotFirstDedicated = 1;
    // The flag going from 1 back to 0 is how the test sees that the transporter accepted the yard
    // as the second end.
    pTruck->m_oiTransferFrom = 1;
    pEmpty->m_nAmmoStocks = 0;
    // One command carries three units that need different treatment, which shows that the choice
    // is made per unit and not once for the list.
    Run(TargetListBytes(CMD_ASSIGN_TO_BUILDING, 1, {30, 31, 32}));
    EXPECT_EQ(pTruck->m_bGotFirstDedicated, 0);
    EXPECT_EQ(pEmpty->m_oiStockYard, 1);
    EXPECT_EQ(pEmpty->m_RepairState, REPAIR_SEEK_YARD);
    EXPECT_EQ(pFull->m_RepairState, REPAIR_IDLE);

    // A damaged yard: the service command runs at once (its handler belongs to the unit
    // orders) and the vehicle sets out to repair it.
    CGameObject* pYard = GetGameObject(1);
    // The same vehicle was left idle by the same command a moment ago. Half the hit points on the
    // yard is the one thing changed, so the repair that follows comes from the building's
    // condition.
    pYard->m_dwCurrentHitPoints = pYard->m_dwMaxHitPoints / 2;
    Run(TargetListBytes(CMD_ASSIGN_TO_BUILDING, 1, {31}));
    EXPECT_EQ(pFull->m_oiRepairing, 1);
    EXPECT_EQ(pFull->m_RepairState, REPAIR_APPROACH);
}

TEST_F(WorkerOrderTest, EnteringUnitsQueueAtTheTargetUnlessTheyAreAttacking)
{
    CBuilding* pYard = AsBuilding(GetGameObject(1));
    ASSERT_NE(pYard, nullptr);
    const ObjectBirthMessage msg = MakeBirthMessage(40, 0, kSpecArmed, Vec3{200.0f, 0.0f, 200.0f}, 0.0f);
    // Built directly instead of through Birth so that the test has the CArmed pointer for setting
    // its attack state. The constructor enters the object in the table by itself, as the next
    // assertion confirms.
    CArmed* pArmed = new CArmed(&msg, &g_aUnitSpecs[0][kSpecArmed], 0);
    ASSERT_EQ(GetGameObject(40), pArmed);
    struct Case {
        int nAttackState;
        bool bQueued;
    };
    // Attack states 1 and 2 keep the unit out of the queue and leave it without a parent; 0 and 4
    // let it in.
    for (const Case c : {Case{1, false}, Case{2, false}, Case{0, true}, Case{4, true}}) {
        SCOPED_TRACE(c.nAttackState);
        // The queue and the parent are reset each round, since an entry left by an earlier case
        // would pass for the result of this one.
        pYard->ClearWaiting();
        pArmed->m_oiParent = kNoObject;
        pArmed->m_nAttackState = c.nAttackState;
        Run(TargetListBytes(CMD_ENTER, 1, {40}));
        EXPECT_EQ(pYard->IsWaiting(40), c.bQueued);
        EXPECT_EQ(pArmed->m_oiParent, c.bQueued ? 1 : kNoObject);
    }
    // The last case above left 40 in the queue; without this the size below would be 2 instead of
    // 1.
    pYard->ClearWaiting();
    Run(TargetListBytes(CMD_ENTER, 1, {10, 4}));   // the plane flies: skipped
    // Fatal on purpose, as the next line reads the first entry and must not do so on an empty
    // queue.
    ASSERT_EQ(pYard->m_Waiting.size(), 1u);
    EXPECT_EQ(pYard->m_Waiting[0].oi, 10);
    EXPECT_EQ(g_apObjects[10]->m_oiParent, 1);
}

TEST_F(WorkerOrderTest, ACarrierLoadsByItsOwnClassAndAWrongTypeCodeIsRefused)
{
    // The ground transport carries its owner's infantry only.
    ASSERT_TRUE(Birth(12, 0, kSpecInfantry));
    ASSERT_TRUE(Birth(1026, 1, kSpecInfantry));
    CCarrier* pVehicle = AsCarrier(GetGameObject(3));
    ASSERT_NE(pVehicle, nullptr);
    pVehicle->m_nLimit = 6;   // room aboard (the world's kinds have no chassis)
    // Of the three ids one counts: 12 is the owner's infantry, 10 is a vehicle, and 1026 is
    // infantry of player 1.
    Run(LoadBytes(0x1A01, 3, {12, 10, 1026}));
    EXPECT_EQ(pVehicle->m_noiToPickUp, 1);
    Run(LoadBytes(0x19A02, 3, {12}));   // the vehicle named as a plane: refused whole
    Run(LoadBytes(0x1A01, 4, {12}));    // the plane named as a vehicle
    Run(LoadBytes(0x1A01, 10, {12}));   // not a carrier
    EXPECT_EQ(pVehicle->m_noiToPickUp, 1);
    // The plane's own count is checked too, because the command that named it with the vehicle's
    // type code would show here and not in the vehicle's count.
    EXPECT_EQ(AsCarrier(GetGameObject(4))->m_noiToPickUp, 0);
}

TEST_F(WorkerOrderTest, UnloadingAndUnloadAmountsGoToTheCarriersClass)
{
    CCarrier* pVehicle = AsCarrier(GetGameObject(3));
    CCarrier* pPlane = AsCarrier(GetGameObject(4));
    ASSERT_TRUE(pVehicle && pPlane);
    // Puts the plane in the middle of an unload, so that the cancel has something to undo: the
    // order flag must fall to 0 and the state go back to collecting.
    pPlane->m_CarrierState = CARRIER_SETTING_OUT;
    pPlane->m_bUnloadOrdered = 1;
    Run(ObjectBytes(CMD_PREPARE_UNLOAD, 3));
    Run(ObjectBytes(CMD_CANCEL_UNLOAD, 4));
    Run(ObjectBytes(CMD_PREPARE_UNLOAD, 10));   // not a carrier: nothing
    EXPECT_EQ(pVehicle->m_bUnloadOrdered, 1);
    EXPECT_EQ(pPlane->m_bUnloadOrdered, 0);
    EXPECT_EQ(pPlane->m_CarrierState, CARRIER_COLLECTING);
    // Carrier 3 stands twice in the list and 10 is no carrier. The amount is set and not added up,
    // so the vehicle ends with 6 and not 12, and the entry for 10 does not stop the plane after it
    // from getting its amount.
    Run(CarrierOrderBytes(6, {3, 10, 4, 3}));
    EXPECT_EQ(pVehicle->m_nUnloadAmount, 6);
    EXPECT_EQ(pPlane->m_nUnloadAmount, 6);
}

TEST_F(WorkerOrderTest, TunnelCommandsReachTheEntrancesTunnel)
{
    CTunnelEntrance* pEntrance = AsTunnelEntrance(GetGameObject(5));
    ASSERT_NE(pEntrance, nullptr);
    // The entrance has to make its tunnel first; GetTunnel is asked for it afterwards and its
    // result is used through the rest of the test.
    pEntrance->MakeTunnel();
    CTunnel* pTunnel = pEntrance->GetTunnel();
    ASSERT_NE(pTunnel, nullptr);
    // Each command on a tunnel that digs and has reached its target.
    struct Case {
        int32_t nType;
        bool bDigging;
        int32_t nBreakOut;
    };
    const Case cases[] = {
        {CMD_TUNNEL_STOP_DIGGING, false, BREAKOUT_NONE},
        {CMD_TUNNEL_TOGGLE_DIGGING, false, BREAKOUT_NONE},
        {CMD_TUNNEL_RECALL, false, BREAKOUT_NONE},
        {CMD_TUNNEL_BREAK_OUT, true, BREAKOUT_START},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nType);
        // Restores the starting state before each command. The stop command clears the digging
        // flag, so without this the toggle after it would start from a tunnel that no longer digs
        // and its expected result would not hold.
        pTunnel->m_dwFlags |= TUNNEL_DIGGING | TUNNEL_DUG;
        pTunnel->m_nBreakOutState = BREAKOUT_NONE;
        pTunnel->m_bBreakOutRequested = 0;
        // The list puts the entrance between a stock yard and a vehicle, so the command must pass
        // over objects of other kinds and still reach the entrance after them.
        Run(IdListBytes(c.nType, 12, {1, 5, 10}));
        EXPECT_EQ((pTunnel->m_dwFlags & TUNNEL_DIGGING) != 0, c.bDigging);
        EXPECT_EQ(pTunnel->m_nBreakOutState, c.nBreakOut);
    }
}

TEST_F(WorkerOrderTest, WorkerListsAndEjectionsReachTheBuilding)
{
    ASSERT_TRUE(Raise(6, 0, kSpecRecreation, 600.0f));
    CBuilding* pYard = AsBuilding(GetGameObject(1));
    CRecreationBuilding* pRest = AsRecreation(GetGameObject(6));
    ASSERT_TRUE(pYard && pRest);
    Run(WorkerListBytes(CMD_SEND_WORKERS, 1, {7, 8, 9}));
    Run(WorkerListBytes(CMD_EJECT_WORKERS, 1, {4}));
    Run(WorkerListBytes(CMD_RECREATION_SEND, 6, {1, 2}));
    Run(WorkerListBytes(CMD_RECREATION_SEND, 1, {1, 2}));   // a stock yard has no rest list
    Run(WorkerListBytes(CMD_SEND_WORKERS, 10, {1}));        // not a building
    // The lists are compared after all five commands, so the two refused ones, for the yard's
    // missing rest list and for the vehicle, would show here had they changed any of them.
    EXPECT_EQ(pYard->m_WorkersToSend, (std::vector<int32_t>{7, 8, 9}));
    EXPECT_EQ(pYard->m_EjectWorkers, (std::vector<int32_t>{4}));
    EXPECT_EQ(pRest->m_WorkersToSendList, (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(pYard->GetNumWorkers(), 1);
    Run(IdListBytes(CMD_EJECT_WORKER, 12, {1}));       // its only worker stays
    EXPECT_EQ(pYard->GetNumWorkers(), 1);
    // A second record makes an ejection possible: the count goes from 1 to 2 here and back to 1
    // after the same command that did nothing before.
    pYard->m_Workers.push_back(MakeNewWorkerRecord(1));
    Run(IdListBytes(CMD_EJECT_WORKER, 12, {1}));
    EXPECT_EQ(pYard->GetNumWorkers(), 1);
}

TEST_F(WorkerOrderTest, RecordIndicesBelowZeroNeverReachTheBuilding)
{
    ASSERT_TRUE(Raise(6, 0, kSpecRecreation, 600.0f));
    CBuilding* pYard = AsBuilding(GetGameObject(1));
    CRecreationBuilding* pRest = AsRecreation(GetGameObject(6));
    ASSERT_TRUE(pYard && pRest);
    struct Case {
        const char* name;
        int32_t nType;
        uint16_t oi;
        std::vector<int32_t> indices;
        std::vector<int32_t> kept;
    };
    // A negative index is taken out of the list and the rest keep their order, so {2, -1, 0}
    // becomes {2, 0}. Index 0 is a real record and marks the lower bound, and a list of negative
    // ones leaves nothing behind.
    const Case cases[] = {
        {"19 a negative index among others", CMD_SEND_WORKERS, 1, {2, -1, 0}, {2, 0}},
        {"70 the lowest index", CMD_EJECT_WORKERS, 1, {INT32_MIN, 3}, {3}},
        {"69 only negative ones", CMD_RECREATION_SEND, 6, {-5, -1}, {}},
        {"69 index 0 stays", CMD_RECREATION_SEND, 6, {0}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty lists, so indices stored by an earlier one cannot be
        // mistaken for its own.
        pYard->m_WorkersToSend.clear();
        pYard->m_EjectWorkers.clear();
        pRest->m_WorkersToSendList.clear();
        Run(WorkerListBytes(c.nType, c.oi, c.indices));
        // The command type picks the list to look at: send and eject go to different lists of the
        // yard, and what remains is the rest list of the recreation building.
        const std::vector<int32_t>& list = c.nType == CMD_SEND_WORKERS    ? pYard->m_WorkersToSend
                                           : c.nType == CMD_EJECT_WORKERS ? pYard->m_EjectWorkers
                                                                          : pRest->m_WorkersToSendList;
        EXPECT_EQ(list, c.kept);
    }
}

TEST_F(WorkerOrderTest, AParatrooperIsBornFromASoundMessageOnly)
{
    EXPECT_EQ(BirthParatrooper(nullptr), nullptr);
    ObjectBirthMessage msg = MakeBirthMessage(50, 0, kSpecInfantry, Vec3{100.0f, 0.0f, 100.0f}, 0.0f);
    // Taken before the birth, so the checks measure the change and do not depend on how many
    // objects the world gave player 0.
    const int32_t nCounted = g_aPlayers[0].m_nObjectCount;
    CGameObject* pTrooper = BirthParatrooper(&msg);
    ASSERT_NE(pTrooper, nullptr);
    EXPECT_NE(dynamic_cast<CParatrooper*>(pTrooper), nullptr) << "the parachutist's own class";
    EXPECT_EQ(GetGameObject(50), pTrooper);
    EXPECT_EQ(g_aPlayers[0].m_nObjectCount, nCounted + 1) << "counted like any birth";
    EXPECT_EQ(pTrooper->m_pSpec, &g_aUnitSpecs[0][kSpecInfantry]);
    msg.oi = 50;   // taken now
    EXPECT_EQ(BirthParatrooper(&msg), nullptr);
    // A count used as an index is the first one past the end. Id 51 is free, so the kind alone can
    // be the reason for the refusal.
    msg = MakeBirthMessage(51, 0, kOrderSpecCount, Vec3{}, 0.0f);
    EXPECT_EQ(BirthParatrooper(&msg), nullptr);
    // Id 51 can be used again because the refused birth before did not take it; here the player
    // number 9 is what is wrong.
    msg = MakeBirthMessage(51, 9, kSpecInfantry, Vec3{}, 0.0f);
    EXPECT_EQ(BirthParatrooper(&msg), nullptr);
    EXPECT_EQ(g_aPlayers[0].m_nObjectCount, nCounted + 1) << "refused births are not counted";
}

} // namespace
