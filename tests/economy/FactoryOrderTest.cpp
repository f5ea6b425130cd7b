// The factory's orders and queue: what an order becomes, taking orders back with their
// refunds, the guard against a second production command, the hand-over of a lost factory's
// orders, and the commands 90 and 92.
#include "FactoryTestWorld.h"

#include "match/CommandValidator.h"
#include "match/ObjectRemoval.h"
#include "match/ProductionOrders.h"

namespace {

class FactoryOrderTest : public FactoryWorld {
protected:
    static int PendingOfType(int32_t nType)
    {
        int n = 0;
        size_t at = 0;
        for (uint16_t i = 0; i < g_PendingCommands.nCount; ++i) {
            const uint8_t* pMessage = g_PendingCommands.abMessages + at;
            if (ReadMessageI32(pMessage, 0) == nType) ++n;
            at += size_t(ReadMessageI32(pMessage, 4));
        }
        return n;
    }

    static std::vector<int32_t> QueuedKeys(const CFactory* p)
    {
        std::vector<int32_t> keys;
        for (const FactoryOrder& order : p->m_Queue) keys.push_back(order.nPanelKey);
        return keys;
    }
};

TEST_F(FactoryOrderTest, WhatAnOrderBecomes)
{
    struct Case {
        const char* pszName;
        int nFactory;        // 0 vehicle factory, 1 shipyard
        bool bBusy;
        bool bQueued;
        int nLimit;
        int nSpec;           // 0 tank, 1 ship, 2 construction truck
        int32_t nResult;
        int nCommands;
        size_t nQueue;
    } const cases[] = {
        {"idle factory", 0, false, false, 500, 0, 5, 1, 0},
        {"busy factory", 0, true, false, 500, 0, 5, 0, 1},
        {"orders waiting", 0, false, true, 500, 0, 5, 0, 2},
        {"unit limit reached", 0, false, false, 1, 0, -1, 0, 0},
        {"a ship at the vehicle factory", 0, false, false, 500, 1, -1, 0, 0},
        {"a tank at the shipyard", 1, false, false, 500, 0, -1, 0, 0},
        {"a ship at the shipyard", 1, false, false, 500, 1, 5, 1, 0},
        // A construction truck comes only with the building it carries: a factory would make a
        // plain object that never leaves its door and blocks the factory for good.
        {"a construction truck at the vehicle factory", 0, false, false, 500, 2, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Clear();
        SetUp();
        SetUnitLimits(c.nLimit, 1);
        CFactory* p = c.nFactory == 0 ? Build(0, m_nFactorySpec) : Build<CFactoryVariant>(0, m_nShipyardSpec);
        if (c.bBusy) p->m_nVehicleOnOrder = m_nTankSpec;
        if (c.bQueued) p->AppendOrder(m_nTankSpec, 4);
        const int nSpec = c.nSpec == 0 ? m_nTankSpec : c.nSpec == 1 ? m_nShipSpec : m_nTruckSpec;
        EXPECT_EQ(p->OrderUnit(nSpec, 5, 0), c.nResult);
        EXPECT_EQ(PendingOfType(CMD_PRODUCE), c.nCommands);
        EXPECT_EQ(p->m_Queue.size(), c.nQueue);
    }
}

TEST_F(FactoryOrderTest, TwoOrdersForABusyFactoryWaitAndTheFirstStartsWithForce)
{
    CFactory* p = BuildReadyFactory();
    p->m_nVehicleOnOrder = m_nTankSpec;
    EXPECT_EQ(p->OrderUnit(m_nTankSpec, 1, 0), 1);
    EXPECT_EQ(p->OrderUnit(m_nTankSpec, 2, 0), 2);
    EXPECT_EQ(QueuedKeys(p), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(PendingOfType(CMD_PRODUCE), 0);
    p->m_nVehicleOnOrder = -1;
    p->StartFirstQueued();
    EXPECT_EQ(QueuedKeys(p), (std::vector<int32_t>{2}));
    EXPECT_EQ(PendingOfType(CMD_PRODUCE), 1);
    EXPECT_EQ(p->m_nPanelKey, 1);
    EXPECT_EQ(p->CountOrders(m_nTankSpec), 1);
    RunPending();
    EXPECT_EQ(p->CountOrders(m_nTankSpec), 2);
}

// An entry queued without the production panel (the computer player's, key -1) is taken and
// leaves the queue like any other: it used to be read as refused and kept its place, so the
// factory built that unit again after every birth, for good.
TEST_F(FactoryOrderTest, AQueuedOrderWithoutAPanelKeyLeavesTheQueueWhenItStarts)
{
    CFactory* p = BuildReadyFactory();
    p->AppendOrder(m_nTankSpec, -1);
    p->StartFirstQueued();
    EXPECT_TRUE(p->m_Queue.empty());
    EXPECT_EQ(PendingOfType(CMD_PRODUCE), 1);
    RunPending();
    EXPECT_EQ(p->m_nVehicleOnOrder, m_nTankSpec);
    EXPECT_EQ(p->CountOrders(m_nTankSpec), 1);
}

TEST_F(FactoryOrderTest, AQueuedOrderMeetingTheUnitLimitKeepsItsPlace)
{
    CFactory* p = BuildReadyFactory();
    p->AppendOrder(m_nTankSpec, 1);
    p->AppendOrder(m_nTankSpec, 2);
    SetUnitLimits(1, 1);
    ASSERT_EQ(Slice(p), 1);
    p->StartFirstQueued();
    EXPECT_EQ(QueuedKeys(p), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(PendingOfType(CMD_PRODUCE), 0);
    SetUnitLimits(500, 1);
    ASSERT_EQ(Slice(p), 1);
    EXPECT_EQ(QueuedKeys(p), (std::vector<int32_t>{2}));
    EXPECT_EQ(PendingOfType(CMD_PRODUCE), 1);
}

TEST_F(FactoryOrderTest, TakingBackRemovesTheLastQueuedOfTheKind)
{
    CFactory* p = BuildReadyFactory();
    p->m_nVehicleOnOrder = m_nShipSpec;   // on order, never queued
    p->AppendOrder(m_nTankSpec, 1);
    p->AppendOrder(m_nPlaneSpec, 2);
    p->AppendOrder(m_nTankSpec, 3);
    EXPECT_EQ(p->RemoveQueuedOrder(m_nTankSpec), 1);
    EXPECT_EQ(QueuedKeys(p), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(p->RemoveQueuedOrder(m_nTankSpec), 1);
    EXPECT_EQ(QueuedKeys(p), (std::vector<int32_t>{2}));
    // Neither queued nor on order: nothing at all.
    EXPECT_EQ(p->RemoveQueuedOrder(m_nTankSpec), 0);
    EXPECT_EQ(QueuedKeys(p), (std::vector<int32_t>{2}));
    EXPECT_EQ(PendingOfType(CMD_FACTORY_NEXT), 0);
}

TEST_F(FactoryOrderTest, TakingBackTheOrderOnOrderRefundsWhatWasMoved)
{
    CFactory* p = BuildReadyFactory();
    const int32_t nSteel = p->m_anInputReserves[3], nAmmo = p->m_anInputReserves[2];
    const int32_t nFuel = p->m_anInputReserves[8];
    ASSERT_EQ(p->OrderUnit(m_nTankSpec, 7, 0), 7);
    RunPending();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Slice(p), 1);
    ASSERT_EQ(nSteel - p->m_anInputReserves[3], 1200);
    p->AppendOrder(m_nTankSpec, 9);
    EXPECT_EQ(p->RemoveQueuedOrder(m_nTankSpec), 1);   // the queued one goes first
    EXPECT_EQ(p->RemoveQueuedOrder(m_nTankSpec), 0);
    EXPECT_EQ(PendingOfType(CMD_FACTORY_NEXT), 1);
    p->AppendOrder(m_nTankSpec, 9);
    EXPECT_EQ(p->m_nVehicleOnOrder, m_nTankSpec);   // only when the command runs
    RunPending();
    EXPECT_EQ(p->m_nVehicleOnOrder, -1);
    EXPECT_EQ(p->m_ConstructionState, FACTORY_BUILDING);
    EXPECT_EQ(p->m_anInputReserves[3], nSteel);
    EXPECT_EQ(p->m_anInputReserves[2], nAmmo);
    EXPECT_EQ(p->m_anInputReserves[8], nFuel);
    EXPECT_EQ(g_FactoryRecorder.Last("progress")->b, -1);
    // On the owner's machine the next queued order starts.
    EXPECT_TRUE(p->m_Queue.empty());
    EXPECT_EQ(PendingOfType(CMD_PRODUCE), 1);
}

// After the birth the materials are in the vehicle: dropping the order then gives nothing
// back, and neither does a second drop.
TEST_F(FactoryOrderTest, NoRefundOnceTheVehicleIsBorn)
{
    g_bFastBuild = 1;
    CFactory* p = BuildReadyFactory();
    ASSERT_EQ(p->OrderUnit(m_nTankSpec, 7, 0), 7);
    RunPending();
    while (p->m_ConstructionState != FACTORY_LEAVING) ASSERT_EQ(Slice(p), 1);
    const int32_t nSteel = p->m_anInputReserves[3];
    p->NextOrder();
    EXPECT_EQ(p->m_anInputReserves[3], nSteel);
    p->NextOrder();
    EXPECT_EQ(p->m_anInputReserves[3], nSteel);
}

// Two orders given before the first command has run: the second waits in the queue.
TEST_F(FactoryOrderTest, OrdersGivenInOneSliceBecomeOneCommand)
{
    CFactory* p = BuildReadyFactory();
    ASSERT_EQ(p->OrderUnit(m_nTankSpec, 7, 0), 7);
    ASSERT_EQ(p->OrderUnit(m_nTankSpec, 8, 0), 8);
    EXPECT_EQ(PendingOfType(CMD_PRODUCE), 1);
    EXPECT_EQ(QueuedKeys(p), (std::vector<int32_t>{8}));
    RunPending();
    EXPECT_EQ(p->m_nPanelKey, 7);
}

// A production command that reaches a factory that already builds (sent twice, or by a
// machine that did not know) changes nothing: the materials moved stay in the vehicle.
TEST_F(FactoryOrderTest, ASecondProductionCommandKeepsTheMaterialsMoved)
{
    CFactory* p = BuildReadyFactory();
    uint8_t ab[20] = {};
    CGameMessage* pMessage = reinterpret_cast<CGameMessage*>(ab);
    pMessage->Init(CMD_PRODUCE, 20);
    WriteMessageI32(ab, 12, m_nTankSpec);
    WriteMessageU16(ab, 16, 0);
    WriteMessageU16(ab, 18, p->m_oi);
    ExecuteGameCommand(pMessage, false);
    EXPECT_EQ(p->m_nVehicleOnOrder, m_nTankSpec);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Slice(p), 1);
    const int32_t nStill = p->m_lAmtSteelForBuild;
    ASSERT_EQ(nStill, 8000 - 1200);
    ExecuteGameCommand(pMessage, false);
    EXPECT_EQ(p->m_nVehicleOnOrder, m_nTankSpec);
    EXPECT_EQ(p->m_lAmtSteelForBuild, nStill);
    EXPECT_EQ(p->m_lWeightChassisNeeded, 8000);
    // Nor does one for a kind the factory does not build.
    p->NextOrder();
    WriteMessageI32(ab, 12, m_nShipSpec);
    ExecuteGameCommand(pMessage, false);
    EXPECT_EQ(p->m_nVehicleOnOrder, -1);
    // Nor one for a construction truck, which a command from anywhere may name.
    WriteMessageI32(ab, 12, m_nTruckSpec);
    ExecuteGameCommand(pMessage, false);
    EXPECT_EQ(p->m_nVehicleOnOrder, -1);
}

class FactoryHandOverTest : public FactoryOrderTest {
protected:
    // Player 0's primary factory with a tank on order and two more queued, and a second
    // factory; the first is then removed.
    void LoseBusyPrimary(int nLocal)
    {
        m_pFirst = BuildReadyFactory();
        SetPrimary(m_pFirst, 0, 0x60102);
        ASSERT_EQ(m_pFirst->OrderUnit(m_nTankSpec, 7, 0), 7);
        RunPending();
        m_pFirst->AppendOrder(m_nTankSpec, 8);
        m_pFirst->AppendOrder(m_nTankSpec, 9);
        m_pSecond = Build(0, m_nFactorySpec, Vec3(2000.0f, 0.0f, 2000.0f));
        EXPECT_EQ(FindPlayerObjectOfType(0, 0x60102), m_pFirst);
        g_nLocalPlayer = uint16_t(nLocal);
        g_FactoryRecorder = FactoryRecorder{};
        ASSERT_EQ(RemoveObjectById(m_pFirst->m_oi), 1);
        m_pFirst = nullptr;
    }

    CFactory* m_pFirst = nullptr;
    CFactory* m_pSecond = nullptr;
};

TEST_F(FactoryHandOverTest, TheOtherFactoryBecomesPrimaryAndTakesTheOrders)
{
    LoseBusyPrimary(0);
    EXPECT_TRUE(m_pSecond->State & 0x1000);
    EXPECT_EQ(FindPlayerObjectOfType(0, 0x60102), m_pSecond);
    // The panel forgot the lost factory's three orders and learnt them at the other one.
    EXPECT_EQ(g_FactoryRecorder.Count("update"), 3);
    EXPECT_EQ(g_FactoryRecorder.Count("add"), 3);
    EXPECT_EQ(g_FactoryRecorder.Last("add")->b, m_pSecond->m_oi);
    // The current order starts at once there, the queued ones wait behind it.
    EXPECT_EQ(PendingOfType(CMD_PRODUCE), 1);
    EXPECT_EQ(QueuedKeys(m_pSecond), (std::vector<int32_t>{8, 9}));
    RunPending();
    EXPECT_EQ(m_pSecond->m_nVehicleOnOrder, m_nTankSpec);
    EXPECT_EQ(m_pSecond->m_nPanelKey, 7);
}

TEST_F(FactoryHandOverTest, OnAnotherMachineOnlyThePrimaryMarkMoves)
{
    LoseBusyPrimary(1);
    EXPECT_TRUE(m_pSecond->State & 0x1000);
    EXPECT_EQ(PendingOfType(CMD_PRODUCE), 0);
    EXPECT_TRUE(m_pSecond->m_Queue.empty());
    EXPECT_EQ(g_FactoryRecorder.Count("update"), 0);
    EXPECT_EQ(g_FactoryRecorder.Count("add"), 0);
}

// Destroyed in play, the factory goes in its own slice; its queued order reaches the other
// factory and nothing of the gone one is touched afterwards.
TEST_F(FactoryHandOverTest, AFactoryDestroyedInPlayHandsOverWhenItGoes)
{
    CFactory* p = BuildReadyFactory();
    p->AppendOrder(m_nTankSpec, 4);
    CFactory* pOther = Build(0, m_nFactorySpec, Vec3(2000.0f, 0.0f, 2000.0f));
    const uint16_t oi = p->m_oi;
    p->SetState(STATE_DESTROYED);
    EXPECT_EQ(Slice(p), 0);
    EXPECT_EQ(GetGameObject(oi), nullptr);
    EXPECT_EQ(PendingOfType(CMD_PRODUCE), 1);
    RunPending();
    EXPECT_EQ(pOther->m_nVehicleOnOrder, m_nTankSpec);
}

TEST_F(FactoryHandOverTest, WithoutAnotherFactoryTheOrdersAreLost)
{
    CFactory* p = BuildReadyFactory();
    p->AppendOrder(m_nTankSpec, 1);
    p->AppendOrder(m_nTankSpec, 2);
    ASSERT_EQ(RemoveObjectById(p->m_oi), 1);
    EXPECT_EQ(g_FactoryRecorder.Count("update"), 2);
    EXPECT_EQ(g_FactoryRecorder.Count("add"), 0);
    EXPECT_EQ(g_PendingCommands.nCount, 0);
}

TEST_F(FactoryOrderTest, CommandNinetyTwoOrdersOnTheOwnersMachineOnly)
{
    CFactory* p = BuildReadyFactory();
    uint8_t ab[22] = {};
    CGameMessage* pMessage = reinterpret_cast<CGameMessage*>(ab);
    pMessage->Init(CMD_FACTORY_ORDER, 22);
    WriteMessageU16(ab, 12, p->m_oi);
    WriteMessageI32(ab, 14, 6);
    WriteMessageI32(ab, 18, m_nTankSpec);
    g_nLocalPlayer = 1;
    ExecuteGameCommand(pMessage, false);
    EXPECT_EQ(PendingOfType(CMD_PRODUCE), 0);
    g_nLocalPlayer = 0;
    ExecuteGameCommand(pMessage, false);
    EXPECT_EQ(PendingOfType(CMD_PRODUCE), 1);
    EXPECT_EQ(p->m_nPanelKey, 6);
}

TEST_F(FactoryOrderTest, CommandNinetyEditsThePanelsOfTheNamedPlayers)
{
    auto edit = [](uint16_t a, uint16_t b, int32_t bAdd) {
        uint8_t ab[26] = {};
        CGameMessage* pMessage = reinterpret_cast<CGameMessage*>(ab);
        pMessage->Init(CMD_QUEUE_EDIT_A, 26);
        WriteMessageU16(ab, 12, a);
        WriteMessageU16(ab, 14, b);
        WriteMessageI32(ab, 16, 33);
        WriteMessageU16(ab, 20, 0xFFFF);
        WriteMessageI32(ab, 22, bAdd);
        ExecuteGameCommand(pMessage, false);
    };
    struct Case {
        const char* pszName;
        uint16_t a, b;
        int32_t bAdd;
        int nEdits;
    } const cases[] = {
        {"the sender names himself", 0xFFFF, 0, 1, 1},
        {"no player named", 0xFFFF, 0xFFFF, 0, 0},
        {"a player the sender does not speak for", 0xFFFF, 1, 0, 0},
        {"a player out of range", 9, 0, 0, 0},
        {"an add flag that is no flag", 0, 0xFFFF, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        g_FactoryRecorder = FactoryRecorder{};
        edit(c.a, c.b, c.bAdd);
        EXPECT_EQ(g_FactoryRecorder.Count("edit"), c.nEdits);
    }
    EXPECT_EQ(FindCommandRule(CMD_QUEUE_EDIT_A)->nSize, 26);
}

TEST_F(FactoryOrderTest, AutoMoveAndGroupCommandsSetTheFactory)
{
    // Command 20: the value at +12, one id at +18 after a u16 count at +16; command 21: the
    // join flag at +12, the group at +16, one id at +22 after a u16 count at +20.
    const auto autoMove = [](uint16_t oi, int32_t nValue) {
        uint8_t ab[20] = {};
        WriteMessageI32(ab, 0, CMD_SET_AUTO_MOVE);
        WriteMessageI32(ab, 4, int32_t(sizeof ab));
        WriteMessageI32(ab, 12, nValue);
        WriteMessageU16(ab, 16, 1);
        WriteMessageU16(ab, 18, oi);
        OnCommandSetAutoMove(reinterpret_cast<const CGameMessage*>(ab));
    };
    const auto joinGroup = [](uint16_t oi, int32_t bJoin, uint16_t nGroup) {
        uint8_t ab[24] = {};
        WriteMessageI32(ab, 0, CMD_SET_AUTO_MOVE_EX);
        WriteMessageI32(ab, 4, int32_t(sizeof ab));
        WriteMessageI32(ab, 12, bJoin);
        WriteMessageU16(ab, 16, nGroup);
        WriteMessageU16(ab, 20, 1);
        WriteMessageU16(ab, 22, oi);
        OnCommandSetAutoMoveEx(reinterpret_cast<const CGameMessage*>(ab));
    };
    CFactory* p = Build(0, m_nFactorySpec);
    autoMove(p->m_oi, 1);
    joinGroup(p->m_oi, 1, 6);
    EXPECT_EQ(p->m_bAutoMove, 1);
    EXPECT_EQ(p->m_bJoinGroup, 1);
    EXPECT_EQ(p->m_nGroupNumber, 6);
    // Other objects are left alone.
    CGameObject* pTank = GetGameObject(SpawnObject(m_nTankSpec, &p->vWorldPos, 0, 0.0f));
    autoMove(pTank->m_oi, 1);
    joinGroup(pTank->m_oi, 1, 6);
    EXPECT_EQ(GetGameObject(pTank->m_oi), pTank);
}

} // namespace
