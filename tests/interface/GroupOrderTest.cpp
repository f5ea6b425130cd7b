// The order senders of an id list: every sender's type, size and rule for an empty list, for
// 0, 1 and 100 ids; the byte orders of the own selection; and the move order's mode and its
// destination markers.
#include "InterfaceTestWorld.h"

#include "effects/EffectSeams.h"
#include "input/Keyboard.h"
#include "interface/ObjectIdList.h"

#include "win/dinput.h"

namespace {

using namespace uitest;

struct Sender {
    const char* pszName;
    int32_t nType;
    int nBase;        // the size of the message without its ids
    // True if an empty list still produces a message, with a count of 0; false if the sender stays
    // silent.
    bool bSendsEmpty;
    std::function<void(CObjectIdList&)> send;
};

class GroupOrderTest : public InterfaceWorld {
protected:
    // Places the tanks 4 apart on x from 100 to 296 and starts over after 50, so the 51st stands
    // where the first does.
    std::vector<uint16_t> Units(int n)
    {
        std::vector<uint16_t> ids;
        for (int i = 0; i < n; ++i) ids.push_back(Birth(0, kTank, 100.0f + float(i % 50) * 4.0f, 300.0f)->m_oi);
        return ids;
    }
};

TEST_F(GroupOrderTest, EverySenderCarriesEveryId)
{
    // A real transport, since the load order sends nothing for a carrier that does not exist. The
    // other orders with a target use it too.
    const uint16_t oiTarget = Birth(0, kTransport)->m_oi;
    const Vec3 at(500.0f, 0.0f, 600.0f);
    // The base size is the 12-byte header, the order's own fields and the two-byte count. Stop has
    // no fields and is 14; move adds a 12-byte position and a four-byte mode, which makes 30.
    const Sender senders[] = {
        {"truck build", 4, 14, false, [](CObjectIdList& l) { l.SendTruckBuildOrder(false); }},
        {"stop following", 5, 14, true, [](CObjectIdList& l) { l.SendStopFollowingOrder(false); }},
        {"assign", 9, 16, false, [&](CObjectIdList& l) { l.SendAssignToBuildingOrder(oiTarget, false); }},
        {"enter", 10, 16, false, [&](CObjectIdList& l) { l.SendEnterOrder(oiTarget, false); }},
        {"service", 14, 16, true, [&](CObjectIdList& l) { l.SendServiceAtOrder(oiTarget, false); }},
        {"move", 15, 30, true, [&](CObjectIdList& l) { l.SendMoveOrder(at, false); }},
        {"halt work", 17, 14, false, [](CObjectIdList& l) { l.SendHaltWorkOrder(false); }},
        {"auto move", 20, 18, true, [](CObjectIdList& l) { l.SendAutoMoveOrder(1, false); }},
        {"auto move ex", 21, 22, true, [](CObjectIdList& l) { l.SendAutoMoveExOrder(1, 4, 0xFFFF, false); }},
        {"attack", 23, 20, true, [&](CObjectIdList& l) { l.SendAttackOrder(oiTarget, false); }},
        {"stop", 26, 14, true, [](CObjectIdList& l) { l.SendStopOrder(false); }},
        {"tunnel 2", 29, 14, false, [](CObjectIdList& l) { l.SendTunnel2Order(false); }},
        {"tunnel 3", 30, 14, false, [](CObjectIdList& l) { l.SendTunnel3Order(false); }},
        {"tunnel 4", 31, 14, false, [](CObjectIdList& l) { l.SendTunnel4Order(false); }},
        {"path mode", 32, 18, false, [](CObjectIdList& l) { l.SendPathModeOrder(1, false); }},
        {"move type", 34, 18, false, [](CObjectIdList& l) { l.SendMoveTypeOrder(2, false); }},
        {"attack mode", 35, 22, false, [](CObjectIdList& l) { l.SendAttackModeOrder(1, 2, false); }},
        {"waypoint", 36, 30, true, [&](CObjectIdList& l) { l.SendAddWaypointOrder(at, false); }},
        {"airfield", 37, 16, true, [&](CObjectIdList& l) { l.SendAirfieldAssignOrder(oiTarget, false); }},
        {"load", 72, 20, false, [&](CObjectIdList& l) { l.SendLoadOrder(oiTarget, false); }},
        {"carrier", 75, 18, true, [](CObjectIdList& l) { l.SendCarrierOrder(2); }},
        {"mine layer start", 79, 14, true, [](CObjectIdList& l) { l.SendStartMineLayingOrder(false); }},
        {"place mines", 80, 26, true, [&](CObjectIdList& l) { l.SendPlaceMinesOrder(at, false); }},
        {"move value", 103, 18, false, [](CObjectIdList& l) { l.SendMoveValueOrder(25, false); }},
        {"kamikaze", 105, 14, false, [](CObjectIdList& l) { l.SendKamikazeToggleOrder(false); }},
    };
    const std::vector<uint16_t> hundred = Units(100);
    for (int n : {0, 1, 100}) {
        CObjectGroup list;
        for (int i = 0; i < n; ++i) list.Add(hundred[size_t(i)]);
        for (const Sender& s : senders) {
            // Each sender starts with nothing delivered, so the single message found below is its
            // own.
            ResetLocalDelivery();
            s.send(list);
            const auto sent = SentCommands();
            // There is no message to read in this case. Senders that do send for an empty list go
            // on to the checks below, with a count of 0.
            if (n == 0 && !s.bSendsEmpty) {
                EXPECT_TRUE(sent.empty()) << s.pszName;
                continue;
            }
            ASSERT_EQ(sent.size(), 1u) << s.pszName << " with " << n;
            const std::vector<uint8_t>& m = sent[0];
            EXPECT_EQ(TypeOf(m), s.nType) << s.pszName;
            EXPECT_EQ(ReadMessageI32(m.data(), 4), s.nBase + 2 * n) << s.pszName;
            EXPECT_EQ(ReadMessageI32(m.data(), 8), 0) << s.pszName;
            // The count is the last field before the ids: for a move it lies at 28 and the ids
            // start at 30.
            const size_t nCount = size_t(s.nBase - 2);
            EXPECT_EQ(ReadMessageU16(m.data(), nCount), n) << s.pszName;
            // The ids must arrive in the order they were added to the list, not merely be present.
            for (int i = 0; i < n; ++i) EXPECT_EQ(ReadMessageU16(m.data(), nCount + 2 + 2 * size_t(i)), hundred[size_t(i)]);
        }
    }
    // The move of a hundred units is 230 bytes.
    CObjectGroup list;
    for (uint16_t oi : hundred) list.Add(oi);
    ResetLocalDelivery();
    list.SendMoveOrder(at, false);
    // Reading with at() throws if nothing was sent, where plain indexing would read past an empty
    // list.
    EXPECT_EQ(SentCommands().at(0).size(), 230u);
    // A load into a carrier that is not there sends nothing.
    ResetLocalDelivery();
    // The list still holds a hundred units, so the missing carrier is the only reason to send
    // nothing.
    list.SendLoadOrder(4000, false);
    EXPECT_TRUE(SentCommands().empty());
}

TEST_F(GroupOrderTest, TheSetGroupOfThreeIsTwentyOneBytes)
{
    // Both senders below take no list; they read the own selection.
    for (uint16_t oi : Units(3)) g_OwnSelection.Add(oi);
    SendSetGroupOrder(1);
    SendFormationPlaceOrder(0);
    const auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& m : sent) {
        // The 12-byte header, one byte of argument, the count and three two-byte ids: 12 + 1 + 2 +
        // 6 = 21. The single byte puts the count at 13 and the ids from 15, both odd offsets.
        EXPECT_EQ(m.size(), 21u);
        EXPECT_EQ(ReadMessageU16(m.data(), 13), 3);
        EXPECT_EQ(ReadMessageU16(m.data(), 15), g_OwnSelection[0]);
    }
    EXPECT_EQ(TypeOf(sent[0]), CMD_SET_GROUP);
    EXPECT_EQ(sent[0][12], 1);
    EXPECT_EQ(TypeOf(sent[1]), CMD_FORMATION_PLACE);
    g_OwnSelection.Clear();
    // Without this the two messages sent above would still be listed and the check for silence
    // would fail.
    ResetLocalDelivery();
    SendSetGroupOrder(1);
    EXPECT_TRUE(SentCommands().empty()) << "an empty selection sends nothing";
}

// Where the markers of a move go.
struct MarkerRecorder : OrderEffectListener {
    std::vector<Vec3> at;
    void SpawnEffectAt(int nKind, const Vec3* p) override
    {
        EXPECT_EQ(nKind, 9);
        // Stores the point itself, not the pointer, so it can be compared after the order has
        // returned.
        at.push_back(*p);
    }
};

TEST_F(GroupOrderTest, TheMoveKeepsItsShapeWhenCloseAndMarksTheDestinations)
{
    MarkerRecorder markers;
    SetOrderEffectListener(&markers);
    const Vec3 target(1000.0f, 0.0f, 1000.0f);
    struct Case {
        const char* pszWhat;
        float fSpread;
        bool bCtrl;
        int32_t nMode;
    };
    // The spreads lie on either side of 200. The last row repeats the close pair with Ctrl down,
    // so only the key can account for its different mode.
    const Case cases[] = {
        {"within 200", 150.0f, false, 2},
        {"250 apart", 250.0f, false, 0},
        {"close with Ctrl", 150.0f, true, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh world holding only its own two tanks. The listener is set once
        // before the loop and must still be in place after this, since markers are expected in
        // every case.
        ResetAllGlobals();
        BuildWorld();
        markers.at.clear();
        CGameObject* a = Birth(0, kTank, 400.0f, 400.0f);
        CGameObject* b = Birth(0, kTank, 400.0f + c.fSpread, 400.0f);
        CObjectGroup list;
        list.Add(a->m_oi);
        list.Add(b->m_oi);
        // 0x80 is the bit DirectInput sets for a key that is down. The key table is global, so it
        // is released again right after the order.
        g_abKeyboardState[DIK_LCONTROL] = c.bCtrl ? 0x80 : 0;
        list.SendMoveOrder(target, false);
        g_abKeyboardState[DIK_LCONTROL] = 0;
        const auto sent = SentCommands();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(ReadMessageI32(sent[0].data(), 24), c.nMode) << c.pszWhat;
        // One marker for each unit, even in mode 0, where both land on the same point.
        ASSERT_EQ(markers.at.size(), 2u) << c.pszWhat;
        const float fHalf = c.fSpread / 2.0f;
        // In mode 2 the middle of the group goes to the target and each unit keeps its offset.
        // Tanks at 400 and 550 have their middle at 475, so the markers lie 75 to each side of
        // 1000, at 925 and 1075. In mode 0 both are at 1000.
        const float fFirst = c.nMode == 2 ? target.x - fHalf : target.x;
        EXPECT_FLOAT_EQ(markers.at[0].x, fFirst) << c.pszWhat;
        EXPECT_FLOAT_EQ(markers.at[1].x, c.nMode == 2 ? target.x + fHalf : target.x) << c.pszWhat;
    }
    // The listener is a local of this test, so it is unhooked before it goes out of scope.
    SetOrderEffectListener(nullptr);
}

} // namespace
