// The service command (14): who takes the job, what the validator lets through, the click
// that sends it, the assign-to-building order of service units, and the panel rows.
#include "../support/InterfaceStandIn.h"
#include "ServiceTestWorld.h"

#include "economy/ServiceOrders.h"
#include "economy/SupplyShip.h"
#include "interface/InterfaceSeams.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/Slices.h"
#include "match/WorkerOrders.h"
#include "shell/GameText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds the command as raw bytes: code at 0, total size at 4, target id at 12, unit count at 14
// and the ids from 16 on, two bytes each. Two units thus make 20 bytes. Bytes 8 to 11 stay zero.
// Count and size always agree here; a test that wants them to differ overwrites the field
// afterwards.
std::vector<uint8_t> ServiceMessage(uint16_t oiTarget, const std::vector<uint16_t>& units)
{
    std::vector<uint8_t> m(16 + 2 * units.size());
    WriteMessageI32(m.data(), 0, CMD_SERVICE_AT);
    WriteMessageI32(m.data(), 4, int32_t(m.size()));
    WriteMessageU16(m.data(), 12, oiTarget);
    WriteMessageU16(m.data(), 14, uint16_t(units.size()));
    for (size_t i = 0; i < units.size(); ++i) WriteMessageU16(m.data(), 16 + 2 * i, units[i]);
    return m;
}

// Only a view of the vector's bytes, so the vector has to outlive every use of the pointer.
const CGameMessage* AsMessage(const std::vector<uint8_t>& m) { return reinterpret_cast<const CGameMessage*>(m.data()); }

// Adds to the service world what the click path needs: an empty command bundle and a selection
// that the test sets by hand. The selection is reached through a static pointer, so only one such
// world may exist at a time.
class ServiceOrderWorld : public ServiceTestWorld {
public:
    ServiceOrderWorld()
    {
        ResetLocalDelivery();
        g_PendingCommands.Reset(CMD_SLICE_BUNDLE);
        s_pSelection = &m_Selection;
        SetUnitInterfaceStandIn(&m_SelectionAnswer);
    }
    ~ServiceOrderWorld()
    {
        ResetLocalDelivery();
        g_PendingCommands.Reset(CMD_SLICE_BUNDLE);
        SetUnitInterfaceStandIn(nullptr);
        s_pSelection = nullptr;
    }

    // The one message the pending bundle holds, or an empty vector.
    static std::vector<uint8_t> PendingMessage()
    {
        // No message and several messages both give the empty vector, so a comparison with an
        // expected message also proves that exactly one was queued. The length comes from the
        // message's own size field at offset 4.
        if (g_PendingCommands.nCount != 1) return {};
        const uint8_t* p = g_PendingCommands.abMessages;
        return std::vector<uint8_t>(p, p + ReadMessageI32(p, 4));
    }

    // Ten hit points leave the object in need of repair, so a refused order cannot be put down to
    // a target that is whole.
    CGameObject* Damaged(int nPlayer, int32_t nType, float x, float z)
    {
        CGameObject* p = BirthTarget(nPlayer, nType, x, z);
        p->m_dwCurrentHitPoints = 10;
        return p;
    }

    std::vector<uint16_t> m_Selection;
    static inline std::vector<uint16_t>* s_pSelection = nullptr;
    // The local player's selection as the interface would give it.
    struct SelectionAnswer : UnitInterfaceStandIn {
        // Copies the list at the time of the call, so a test can change m_Selection between two
        // clicks.
        void GetOwnSelection(std::vector<uint16_t>* pOut) override { *pOut = *s_pSelection; }
    } m_SelectionAnswer;
};

// The listed service units that find a need take the job; other units, ids that name
// nothing and units that find no need are left alone.
TEST(ServiceOrders, CommandRoutesOnlyServiceUnits)
{
    // The handler is called directly, without the validator, so it must cope by itself with a list
    // that mixes units of other kinds and the id 4000, which names nothing. The second vehicle
    // stands last in the list to show that the entries passed over before it do not end the loop.
    ServiceOrderWorld world;
    CRepairVehicle* pFirst = world.BirthService(0, 100.0f, 100.0f);
    CRepairVehicle* pSecond = world.BirthService(0, 140.0f, 100.0f);
    CSupplyShip* pShip = world.BirthService<CSupplyShip>(0, 180.0f, 100.0f, kTypeSupplyShip);
    CArmed* pTank = world.BirthTank(0, 500.0f, 600.0f, 100, 1000, 0, 0.0f);
    CArmed* pOther = world.BirthTank(0, 300.0f, 300.0f, 100, 1000, 0, 0.0f);
    const std::vector<uint8_t> m =
        ServiceMessage(pTank->m_oi, {pFirst->m_oi, pOther->m_oi, 4000, pShip->m_oi, pSecond->m_oi});
    OnCommandServiceAt(AsMessage(m));
    for (CRepairVehicle* p : {pFirst, pSecond}) {
        EXPECT_EQ(p->m_RepairState, REPAIR_APPROACH);
        EXPECT_EQ(p->m_oiRepairing, pTank->m_oi);
        // m_vRepairRadius takes the position of the target, here the tank's 500, 600.
        EXPECT_EQ(p->m_vRepairRadius.x, 500.0f);
        EXPECT_EQ(p->m_vRepairRadius.z, 600.0f);
    }
    EXPECT_EQ(pShip->m_ReplenishState, REPAIR_IDLE);  // a supply ship does not serve a tank
    EXPECT_EQ(pOther->m_dwCurrentHitPoints, 100u);
}

TEST(ServiceOrders, NoJobWithoutATargetOrANeed)
{
    ServiceOrderWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    CSupplyShip* pShip = world.BirthService<CSupplyShip>(0, 180.0f, 100.0f, kTypeSupplyShip);
    // The ship is nearly destroyed, so its case is refused for what it is and not for lack of a
    // need.
    pShip->m_dwCurrentHitPoints = 1;
    CGameObject* pWhole = world.BirthTarget(0, 0xAA01, 300.0f, 300.0f);
    struct Case {
        const char* pszWhat;
        uint16_t oiTarget;
    };
    const Case cases[] = {
        {"target gone", 4001},
        {"target needs nothing", pWhole->m_oi},
        {"a ship is no land target", pShip->m_oi},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> m = ServiceMessage(c.oiTarget, {pVehicle->m_oi});
        OnCommandServiceAt(AsMessage(m));
        EXPECT_EQ(pVehicle->m_RepairState, REPAIR_IDLE) << c.pszWhat;
        // The vehicle was born at x 100, so this value shows that a refused order has not touched
        // the position either. Since each case leaves the vehicle as it was, one vehicle serves
        // them all.
        EXPECT_EQ(pVehicle->m_vRepairRadius.x, 100.0f) << c.pszWhat;
    }
}

// The validator: the sender's own units only, the target allied, lists that fit the message.
TEST(ServiceOrders, ValidatorRows)
{
    ServiceOrderWorld world;
    CRepairVehicle* pMine = world.BirthService(0, 100.0f, 100.0f);
    CRepairVehicle* pTheirs = world.BirthService(1, 140.0f, 100.0f);
    CGameObject* pOwnTank = world.Damaged(0, 0xAA01, 200.0f, 200.0f);
    CGameObject* pRivalTank = world.Damaged(1, 0xAA01, 220.0f, 200.0f);
    // The rival cases mean something only while players 0 and 1 are not allied.
    ASSERT_FALSE(ArePlayersAllied(0, 1));

    std::vector<uint8_t> out;
    // A foreign unit does not sink the whole command: the validator writes a copy to out with that
    // id removed. Of the two ids one is left, so the count at 14 is 1, the player's own vehicle
    // moves up to 16, and the copy needs at least 18 bytes.
    std::vector<uint8_t> m = ServiceMessage(pOwnTank->m_oi, {pTheirs->m_oi, pMine->m_oi});
    ASSERT_EQ(ValidateCommand(AsMessage(m), out), CommandVerdict::Run);
    ASSERT_GE(out.size(), 18u);
    EXPECT_EQ(ReadMessageU16(out.data(), 14), 1);
    EXPECT_EQ(ReadMessageU16(out.data(), 16), pMine->m_oi);

    // The rival's tank is damaged and the unit is the sender's own, which leaves the missing
    // alliance as the reason for the drop.
    m = ServiceMessage(pRivalTank->m_oi, {pMine->m_oi});
    EXPECT_EQ(ValidateCommand(AsMessage(m), out), CommandVerdict::Drop);

    // Forty ids would need 96 bytes where the message has 18.
    m = ServiceMessage(pOwnTank->m_oi, {pMine->m_oi});
    WriteMessageU16(m.data(), 14, 40);  // more ids than the message holds
    EXPECT_EQ(ValidateCommand(AsMessage(m), out), CommandVerdict::Drop);

    // Here the size is consistent, 16 + 2 * 101 = 218 bytes, so this drop does not come from ids
    // running past the end.
    m = ServiceMessage(pOwnTank->m_oi, std::vector<uint16_t>(101, pMine->m_oi));
    EXPECT_EQ(ValidateCommand(AsMessage(m), out), CommandVerdict::Drop);
}

TEST(ServiceOrders, ClickSendsTheSelectionsServiceUnits)
{
    ServiceOrderWorld world;
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    CSupplyShip* pShip = world.BirthService<CSupplyShip>(0, 180.0f, 100.0f, kTypeSupplyShip);
    CGameObject* pTank = world.Damaged(0, 0xAA01, 200.0f, 200.0f);
    CGameObject* pTarget = world.Damaged(0, 0xAA01, 300.0f, 200.0f);
    CGameObject* pRival = world.Damaged(1, 0xAA01, 300.0f, 300.0f);

    // The tank between the two service units is filtered out and the order of the others is kept.
    // The supply ship is sent along with the vehicle: the click sorts by kind of unit, and who
    // really takes the job is settled when the command runs.
    world.m_Selection = {pVehicle->m_oi, pTank->m_oi, pShip->m_oi};
    EXPECT_TRUE(HandleServiceClick(pTarget));
    EXPECT_EQ(ServiceOrderWorld::PendingMessage(), ServiceMessage(pTarget->m_oi, {pVehicle->m_oi, pShip->m_oi}));

    struct Case {
        const char* pszWhat;
        std::vector<uint16_t> selection;
        CGameObject* pClicked;
    };
    // In each of these the click is not taken and nothing is queued. The first row shows that the
    // leading unit of the selection decides: a service vehicle in second place is not enough.
    const Case cases[] = {
        {"a tank first", {pTank->m_oi, pVehicle->m_oi}, pTarget},
        {"the vehicle itself", {pVehicle->m_oi}, pVehicle},
        {"not allied", {pVehicle->m_oi}, pRival},
        {"nothing selected", {}, pTarget},
    };
    for (const Case& c : cases) {
        // The accepted click above left its message in the bundle, so without this reset the count
        // of 0 would fail from the start.
        ResetLocalDelivery();
        g_PendingCommands.Reset(CMD_SLICE_BUNDLE);
        world.m_Selection = c.selection;
        EXPECT_FALSE(HandleServiceClick(c.pClicked)) << c.pszWhat;
        EXPECT_EQ(g_PendingCommands.nCount, 0) << c.pszWhat;
    }
}

// Assigned to a damaged stock yard the vehicle repairs it; to a whole one it restocks
// there; other buildings leave it alone.
TEST(ServiceOrders, AssignToBuilding)
{
    struct Case {
        const char* pszWhat;
        int32_t nType;
        bool bDamaged;
        int32_t nState;
    };
    // The vehicle is short of ammunition in every row, so the first one also shows that repairing
    // a damaged yard comes before restocking there. The last shows that damage alone is no reason
    // to go: the kind of building counts too.
    const Case cases[] = {
        {"damaged stock yard", 0x60107, true, REPAIR_APPROACH},
        {"whole stock yard", 0x60107, false, REPAIR_SEEK_YARD},
        {"another building", 0x60101, true, REPAIR_IDLE},
    };
    for (const Case& c : cases) {
        // A new world for each row, so that no state or target carries over from the row before.
        ServiceOrderWorld world;
        CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
        pVehicle->m_nAmmoStocks = 10;  // not full: it may restock
        CGameObject* pBuilding = world.BirthTarget(0, c.nType, 400.0f, 400.0f);
        if (c.bDamaged) pBuilding->m_dwCurrentHitPoints = 10;
        // Same layout as the service command, with one unit: 16 + 2 = 18 bytes.
        std::vector<uint8_t> m(18);
        WriteMessageI32(m.data(), 0, CMD_ASSIGN_TO_BUILDING);
        WriteMessageI32(m.data(), 4, 18);
        WriteMessageU16(m.data(), 12, pBuilding->m_oi);
        WriteMessageU16(m.data(), 14, 1);
        WriteMessageU16(m.data(), 16, pVehicle->m_oi);
        OnCommandAssignToBuilding(AsMessage(m));
        EXPECT_EQ(pVehicle->m_RepairState, c.nState) << c.pszWhat;
        // The building is remembered in a different field for each job: as the repair target when
        // it is to be mended, as the stock yard when the vehicle goes there for supplies.
        if (c.nState == REPAIR_APPROACH) {
            EXPECT_EQ(pVehicle->m_oiRepairing, pBuilding->m_oi);
        }
        if (c.nState == REPAIR_SEEK_YARD) {
            EXPECT_EQ(pVehicle->m_oiStockYard, pBuilding->m_oi);
        }
    }
}

struct PanelRows {
    std::vector<std::string> rows;
};
// The panel callbacks capture nothing and reach the test's rows through this pointer, which is
// valid only while PanelRowsByState runs.
PanelRows* s_pRows = nullptr;

TEST(ServiceOrders, PanelRowsByState)
{
    ServiceOrderWorld world;
    PanelRows rows;
    s_pRows = &rows;
    InterfaceStandIn panel;
    panel.bPanelShown = true;
    // Rows are recorded in the order they are shown, text rows as "label|text" and bars as
    // "label|value/max/" followed by the first of the two last arguments.
    panel.onText = [](const char* l, const char* t) { s_pRows->rows.push_back(std::string(l) + "|" + t); };
    panel.onBar = [](const char* l, int v, int m, int c1, int) {
        s_pRows->rows.push_back(std::string(l) + "|" + std::to_string(v) + "/" + std::to_string(m) + "/" +
                                std::to_string(c1));
    };
    // Each text is set to its own number, so an expected row such as "t790|t795 Tank" names the
    // very entries it was put together from.
    for (int i = 790; i <= 798; ++i) SetGameText(i, ("t" + std::to_string(i)).c_str());
    SetGameText(172, "Fuel");
    SetGameText(173, "Ammo");
    CRepairVehicle* pVehicle = world.BirthService(0, 100.0f, 100.0f);
    // The fraction shows how the bar rounds: 12.9 is expected as 12, cut off and not rounded up.
    pVehicle->m_fFuelStocks = 12.9f;
    CGameObject* pTank = world.Damaged(0, 0xAA01, 200.0f, 200.0f);
    // The name sits in the unit record, which the object sees as const. The change goes to the
    // record itself and so reaches whatever else uses it.
    const_cast<UnitSpec*>(pTank->m_pSpec)->pszName = "Tank";
    pVehicle->m_oiRepairing = pTank->m_oi;
    struct Case {
        int32_t nState;
        const char* pszRow;  // null: no state row
    };
    // Several states share a text: finishing reads like idle, waiting to enter like seeking the
    // yard, and aiming like repairing. Only the states that work on a target add its name, and the
    // parked state has no row.
    const Case cases[] = {
        {REPAIR_IDLE, "t790|t791"},       {REPAIR_FINISH, "t790|t791"},  {REPAIR_SEEK_YARD, "t790|t792"},
        {REPAIR_WAIT_ENTER, "t790|t792"}, {REPAIR_RESTOCK, "t790|t793"}, {REPAIR_LEAVE_YARD, "t790|t794"},
        {REPAIR_APPROACH, "t790|t795 Tank"}, {REPAIR_AIM, "t790|t796 Tank"}, {REPAIR_REPAIR, "t790|t796 Tank"},
        {REPAIR_REARM, "t790|t797 Tank"}, {REPAIR_REFUEL, "t790|t798 Tank"}, {REPAIR_PARKED, nullptr},
    };
    for (const Case& c : cases) {
        rows.rows.clear();
        // The state is written directly, so each row is checked without playing through the
        // approach and the repair.
        pVehicle->m_RepairState = c.nState;
        pVehicle->ShowInfo();
        ASSERT_GE(rows.rows.size(), 2u);
        // The vehicle's rows are counted from the end because common rows may come before them.
        // With a state row the fuel bar is third from last, without one it is second from last.
        const size_t nFuel = rows.rows.size() - (c.pszRow ? 3 : 2);
        EXPECT_EQ(rows.rows[nFuel], "Fuel|12/1000/128") << c.nState;
        EXPECT_EQ(rows.rows[nFuel + 1], "Ammo|20000/20000/50431") << c.nState;
        if (c.pszRow) {
            EXPECT_EQ(rows.rows.back(), c.pszRow) << c.nState;
        }
    }
    // A target without a name gives no state row.
    const_cast<UnitSpec*>(pTank->m_pSpec)->pszName = nullptr;
    // Rearming gave "t790|t797 Tank" above. Now the ammunition bar has to be the last row, so the
    // state row is left out altogether and not shown with an empty name.
    rows.rows.clear();
    pVehicle->m_RepairState = REPAIR_REARM;
    pVehicle->ShowInfo();
    EXPECT_EQ(rows.rows.back().substr(0, 4), "Ammo");
    // Another player's vehicle shows only the common rows.
    CRepairVehicle* pRival = world.BirthService(1, 100.0f, 100.0f);
    // The number of common rows is left open; the test only asks that no fuel bar is among them.
    rows.rows.clear();
    pRival->ShowInfo();
    for (const std::string& r : rows.rows) EXPECT_EQ(r.find("Fuel|"), std::string::npos);
    // The rows are a local of this test, so the pointer must not outlast it.
    s_pRows = nullptr;
}

} // namespace
