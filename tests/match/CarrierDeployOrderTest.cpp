// The orders of carriers and deployable units as they come from the network: damaged
// bodies are refused whole, ids the sender may not order are skipped, and command 17 packs
// up the sender's own deployable units beside his buildings.

#include "ProductionOrderWorld.h"

#include "match/WorkerOrders.h"
#include "units/DeployableUnit.h"

using namespace ordertest;

namespace {

// The index just past the order specs of the base world. SetUp fills this slot and raises the spec
// count to kSpecDeployable + 1 so that the index is in range.
constexpr int kSpecDeployable = kOrderSpecCount;   // 0x8801

// Takes the bytes by value, so fn damages a copy and a case can build its broken message inside
// the initializer list.
template <typename Fn>
std::vector<uint8_t> With(std::vector<uint8_t> b, Fn fn)
{
    fn(b);
    return b;
}

// The point takes bytes 12 to 23, with x at 12 and z at 20, so the id count sits at 24 and the ids
// start at 26.
std::vector<uint8_t> GotoBytes(std::vector<uint16_t> ids)
{
    std::vector<uint8_t> b = IdListBytes(CMD_GOTO_OR_UNLOAD, 24, std::move(ids));
    WF(b, 12, 100.0f);
    WF(b, 20, 200.0f);
    return b;
}

// The amount is a signed 32-bit value at 12, the id count follows at 16 and the ids at 18.
std::vector<uint8_t> AmountBytes(int32_t nAmount, std::vector<uint16_t> ids)
{
    std::vector<uint8_t> b = IdListBytes(CMD_CARRIER_ORDER, 16, std::move(ids));
    W32(b, 12, nAmount);
    return b;
}

// Player 0 has a carrier (3), a vehicle (10) and a deployable unit (40); player 1 a carrier
// (1027), a vehicle (1025) and a deployable unit (1064).
class CarrierDeployOrderTest : public OrderWorld {
protected:
    void SetUp() override
    {
        OrderWorld::SetUp();
        for (int p = 0; p < kMaxPlayers; ++p) {
            UnitSpec& spec = g_aUnitSpecs[p][kSpecDeployable];
            // The spec tables are global, so the slot is cleared first and no field of an earlier
            // test survives in it.
            spec = UnitSpec{};
            spec.nIndex = kSpecDeployable;
            spec.nTypeCode = 0x8801;
            spec.nHitPoints = 100;
            g_anUnitSpecCount[p] = kSpecDeployable + 1;
        }
        for (int p = 0; p < 2; ++p) {
            // Each player owns a block of 1024 ids: player 1 starts at 1024, so offset 40 gives
            // 1064.
            const uint16_t oiBase = uint16_t(p * kObjectIdsPerPlayer);
            ASSERT_TRUE(Birth(oiBase + 3, p, kSpecCarrier));
            ASSERT_TRUE(Birth(oiBase + (p ? 1 : 10), p, kSpecVehicle));
            ASSERT_TRUE(Raise(oiBase + 40, p, kSpecDeployable));
        }
    }
};

TEST_F(CarrierDeployOrderTest, DamagedBodiesAreRefusedAndForeignIdsSkipped)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        CommandVerdict verdict;
        int nKept = -1;   // ids the handler gets, when it runs
    };
    // The short messages end one byte inside the count: command 17 needs 14 bytes to hold it and
    // gets 13, command 24 needs 26 and gets 25. An id of 8192 condemns the whole list even beside
    // a good one, while a foreign id is just left out. Commands 73 and 74 name a single object, so
    // a wrong one leaves nothing to run and the message is dropped.
    const Case cases[] = {
        {"17 own and foreign deployables", IdListBytes(CMD_HALT_WORK, 12, {40, 1064}), CommandVerdict::Run, 1},
        {"17 short", Message(CMD_HALT_WORK, 13), CommandVerdict::Drop},
        {"17 huge count", With(IdListBytes(CMD_HALT_WORK, 12, {40}), [](auto& b) { W16(b, 12, 0xFFFF); }),
         CommandVerdict::Drop},
        {"24 valid", GotoBytes({3, 10}), CommandVerdict::Run, 2},
        {"24 foreign carrier skipped", GotoBytes({1027, 3}), CommandVerdict::Run, 1},
        {"24 short", Message(CMD_GOTO_OR_UNLOAD, 25), CommandVerdict::Drop},
        {"24 count past the end", With(GotoBytes({3}), [](auto& b) { W16(b, 24, 2); }), CommandVerdict::Drop},
        {"24 id 8192", GotoBytes({3, 8192}), CommandVerdict::Drop},
        {"73 short", ObjectBytes(CMD_PREPARE_UNLOAD, 3, 13), CommandVerdict::Drop},
        {"73 id 8192", ObjectBytes(CMD_PREPARE_UNLOAD, 8192), CommandVerdict::Drop},
        {"73 not a carrier", ObjectBytes(CMD_PREPARE_UNLOAD, 10), CommandVerdict::Drop},
        {"74 a deployable unit", ObjectBytes(CMD_CANCEL_UNLOAD, 40), CommandVerdict::Drop},
        {"74 another player's", ObjectBytes(CMD_CANCEL_UNLOAD, 1027), CommandVerdict::Drop},
        {"74 not there", ObjectBytes(CMD_CANCEL_UNLOAD, 300), CommandVerdict::Drop},
        {"75 foreign carrier skipped", AmountBytes(2, {1027, 3}), CommandVerdict::Run, 1},
        {"75 amount 0", AmountBytes(0, {3}), CommandVerdict::Run, 1},
        {"75 short", Message(CMD_CARRIER_ORDER, 17), CommandVerdict::Drop},
        {"75 huge count", With(AmountBytes(2, {3}), [](auto& b) { W16(b, 16, 0xFFFF); }), CommandVerdict::Drop},
        {"75 lowest amount", AmountBytes(INT32_MIN, {3}), CommandVerdict::Drop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out;
        EXPECT_EQ(ValidateCommand(reinterpret_cast<const CGameMessage*>(c.bytes.data()), out), c.verdict);
        if (c.nKept >= 0 && c.verdict == CommandVerdict::Run) {
            // The handler reads the filtered copy in out, so the kept ids are counted there. The
            // rule found by the type at offset 0 tells where that command keeps its count.
            const CommandRule* pRule = FindCommandRule(ReadMessageI32(c.bytes.data(), 0));
            ASSERT_NE(pRule, nullptr);
            EXPECT_EQ(ReadMessageU16(out.data(), size_t(pRule->nCountOffset)), c.nKept);
        }
    }
}

TEST_F(CarrierDeployOrderTest, CommandSeventeenPacksUpOnlyTheSendersDeployableUnits)
{
    CDeployableUnit* pOwn = AsDeployableUnit(GetGameObject(40));
    CDeployableUnit* pForeign = AsDeployableUnit(GetGameObject(1064));
    ASSERT_NE(pOwn, nullptr);
    ASSERT_NE(pForeign, nullptr);
    // The foreign unit comes first to show that skipping it does not end the list. Vehicle 10
    // belongs to the sender but is no deployable unit, and must not stop 40 from being reached.
    Run(IdListBytes(CMD_HALT_WORK, 12, {1064, 10, 40}));
    EXPECT_EQ(pOwn->m_nPackUpMode, DEPLOY_COLLECT_ROUNDS);
    EXPECT_EQ(pForeign->m_nPackUpMode, DEPLOY_SET_UP);
    // A unit already past its first step keeps its step when the order comes again.
    pOwn->m_nPackUpMode = DEPLOY_FOLDING;
    // Starting the packing again would put the unit back to DEPLOY_COLLECT_ROUNDS, so the
    // unchanged DEPLOY_FOLDING shows that a repeated order is harmless to work in progress.
    Run(IdListBytes(CMD_HALT_WORK, 12, {40}));
    EXPECT_EQ(pOwn->m_nPackUpMode, DEPLOY_FOLDING);
}

} // namespace
