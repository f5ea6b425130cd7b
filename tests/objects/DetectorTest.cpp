// Detectors: pinging hidden objects within reach, losing them, removal, and the saved
// ping lists.
#include "MoveableTestWorld.h"

#include "match/ObjectRemoval.h"

#include <gtest/gtest.h>

namespace {

// The detector belongs to player 0 and the hidden ships to player 1, so the flag to watch is the
// one at index 0. The helpers put their units on the line z = 1000, which makes the difference in
// x the distance.
class DetectorTest : public ::testing::Test {
protected:
    DetectorTest()
    {
        m_nDetector = m_World.AddSpec(0, 0x80202, 300);
        m_nHidden = m_World.AddSpec(1, TYPE_HIDDEN, 300);
        m_nTank = m_World.AddSpec(1, 0x401201, 300);
    }
    CDetectorVehicle* Detector(float x) { return m_World.BirthUnit<CDetectorVehicle>(0, m_nDetector, x, 1000.0f); }
    CArmedDetector* HiddenShip(float x) { return m_World.BirthUnit<CArmedDetector>(1, m_nHidden, x, 1000.0f); }
    static int32_t PingedByPlayer0(const CArmedDetector* p) { return p->m_abPinged[0]; }
    MoveableTestWorld m_World;
    int m_nDetector = 0, m_nHidden = 0, m_nTank = 0;
};

TEST_F(DetectorTest, PingsStrictlyInsideRadiusPlus450)
{
    struct Case {
        float fAway;
        int32_t bPinged;
    };
    // The limit itself is outside: 449.9 is pinged and 450.0 is not. The 499.9 row shows that
    // nothing is added to the reach for these units.
    const Case cases[] = {{449.9f, 1}, {450.0f, 0}, {100.0f, 1}, {499.9f, 0}};
    for (const Case& c : cases) {
        CDetectorVehicle* p = Detector(1000.0f);
        CArmedDetector* pHidden = HiddenShip(1000.0f + c.fAway);
        p->RevealAround(p->m_wSquare);
        EXPECT_EQ(PingedByPlayer0(pHidden), c.bPinged) << c.fAway;
        EXPECT_EQ(IsPingedBy(pHidden, 0), c.bPinged != 0) << c.fAway;
        // The flag on the hidden ship and the entry in the detector's list are two sides of one
        // ping and must agree.
        EXPECT_EQ(p->m_Pings.m_PingList.size(), size_t(c.bPinged)) << c.fAway;
        // Both go before the next case, so each distance is tried with a single detector and a
        // single ship.
        RemoveObjectById(pHidden->m_oi);
        RemoveObjectById(p->m_oi);
    }
}

TEST_F(DetectorTest, ALostObjectIsHiddenAgainAndDestroyedOnesAreSkipped)
{
    CDetectorVehicle* p = Detector(1000.0f);
    CArmedDetector* pHidden = HiddenShip(1100.0f);
    // About 112 from the detector and so well within reach; only the destroyed state keeps it from
    // being pinged.
    CArmedDetector* pWreck = m_World.BirthUnit<CArmedDetector>(1, m_nHidden, 1100.0f, 1050.0f);
    pWreck->State |= STATE_DESTROYED;
    p->RevealAround(p->m_wSquare);
    EXPECT_EQ(PingedByPlayer0(pHidden), 1);
    EXPECT_EQ(PingedByPlayer0(pWreck), 0);
    pHidden->vWorldPos.x = 2000.0f;
    // The ship is now 1000 away, and this second pass is what has to notice the loss and take back
    // both the flag and the list entry.
    p->RevealAround(p->m_wSquare);
    EXPECT_EQ(PingedByPlayer0(pHidden), 0);
    EXPECT_TRUE(p->m_Pings.m_PingList.empty());
    EXPECT_TRUE(IsPingedBy(pHidden, 1));   // the owner always sees it
}

TEST_F(DetectorTest, RemovalClearsFlagsAndLeavesNoLeaderBehind)
{
    CDetectorVehicle* p = Detector(1000.0f);
    CArmedDetector* pHidden = HiddenShip(1100.0f);
    // Spec indices count within one player's table, so the fixture's tank, which is player 1's,
    // cannot serve for a unit of player 0.
    const int nTank0 = m_World.AddSpec(0, 0x401201, 300);
    CMoveable* pFollower = m_World.BirthUnit(0, nTank0, 900.0f, 1000.0f);
    p->RevealAround(p->m_wSquare);
    ASSERT_EQ(PingedByPlayer0(pHidden), 1);
    pFollower->m_Navigator.m_mt = MOVE_FOLLOW;
    // A bare pointer to the detector. If removal left it set, the follower's navigator would go on
    // pointing at an object that is gone.
    pFollower->m_Navigator.m_pLeader = p;
    RemoveObjectById(p->m_oi);
    EXPECT_EQ(PingedByPlayer0(pHidden), 0);
    EXPECT_EQ(pFollower->m_Navigator.m_pLeader, nullptr);
    EXPECT_EQ(pFollower->m_Navigator.m_mt, MOVE_NORMAL);
}

TEST_F(DetectorTest, PingListsSaveAndDamagedCountsAreRefused)
{
    CDetectorVehicle* p = Detector(1000.0f);
    p->m_Pings.m_PingList = {1030, 1031};
    p->m_Pings.m_NewPingList = {1032};
    const std::vector<uint8_t> good = SaveOf(p);
    CDetectorVehicle* pCopy = Detector(500.0f);
    ASSERT_TRUE(LoadInto(pCopy, good));
    EXPECT_EQ(SaveOf(pCopy), good);
    EXPECT_EQ(pCopy->m_Pings.m_PingList, (std::vector<uint16_t>{1030, 1031}));

    // The record ends with two lists, each a count of 4 bytes and then 2 bytes per id. Counted
    // back from the end, the second list takes 2 + 4 bytes and the first 2 * 2 + 4, so the first
    // count starts 14 bytes before the end.
    const size_t nFirstCount = good.size() - 4 - 2 * 2 - 4 - 2;
    auto withCount = [&](uint32_t n) {
        std::vector<uint8_t> b = good;
        // Lowest byte first: a count of 9 is written as 9, 0, 0, 0.
        for (int i = 0; i < 4; ++i)
            b[nFirstCount + size_t(i)] = uint8_t(n >> (8 * i));
        return b;
    };
    // The two huge counts would overflow if their size in bytes were worked out in 32 signed bits:
    // 0x40000000 ids of 2 bytes make 0x80000000. A count of 9 asks for 18 bytes where only 10
    // follow. The last record has a good count but lacks its final byte.
    const std::vector<uint8_t> cases[] = {withCount(0xFFFFFFFF), withCount(0x40000000), withCount(9),
                                          std::vector<uint8_t>(good.begin(), good.end() - 1)};
    for (const auto& bad : cases) {
        // A fresh detector each time, so the empty list below shows that nothing of the bad record
        // stayed behind.
        CDetectorVehicle* pInto = Detector(700.0f);
        CRecordReader in(bad.data(), bad.size());
        EXPECT_FALSE(pInto->LoadRecord(in, 1));
        EXPECT_TRUE(pInto->m_Pings.m_PingList.empty());
    }
}

} // namespace

namespace {

class ArmedDetectorTest : public ::testing::Test {
protected:
    ArmedDetectorTest()
    {
        m_nHiddenShip = m_World.AddSpec(1, TYPE_HIDDEN, 400);
        m_nDetector = m_World.AddSpec(0, 0x80202, 300);
        m_nShip = m_World.AddSpec(0, 0x80A01, 300);
        m_nTank = m_World.AddSpec(0, 0x401201, 300);
        m_nYard = m_World.AddSpec(0, 0x60104, 300);
    }
    CArmedDetector* Hidden(float x) { return m_World.BirthUnit<CArmedDetector>(1, m_nHiddenShip, x, 1000.0f); }
    MoveableTestWorld m_World;
    int m_nHiddenShip = 0, m_nDetector = 0, m_nShip = 0, m_nTank = 0, m_nYard = 0;
};

TEST_F(ArmedDetectorTest, SeenOnlyByTheOwnerAndThePlayersThatPingIt)
{
    CArmedDetector* pHidden = Hidden(1200.0f);
    // The cursor is answered for the local player, so this is set before asking: 0 for a player
    // who cannot see the ship, 7 for one who pings it, 1 for its owner.
    g_nLocalPlayer = 0;
    EXPECT_EQ(pHidden->GetCursorId(), 0);
    pHidden->SetSeenBy(0);
    // Bit 0 stands for player 0. Being told that this player sees the ship must not set the bit
    // while he has no ping on it.
    EXPECT_EQ(pHidden->m_dwSeenBy & 1u, 0u);

    CDetectorVehicle* pDetector = m_World.BirthUnit<CDetectorVehicle>(0, m_nDetector, 1000.0f, 1000.0f);
    pDetector->RevealAround(pDetector->m_wSquare);
    EXPECT_EQ(pHidden->m_abPinged[0], 1);
    EXPECT_EQ(pHidden->GetCursorId(), 7);
    g_nLocalPlayer = 1;
    EXPECT_EQ(pHidden->GetCursorId(), 1);
}

TEST_F(ArmedDetectorTest, AttacksOnlyShipsAndHarbourBuildings)
{
    CArmedDetector* pHidden = Hidden(1200.0f);
    struct Case {
        int nSpec;
        bool bTaken;
    };
    const Case cases[] = {{m_nTank, false}, {m_nShip, true}, {m_nYard, true}};
    for (const Case& c : cases) {
        pHidden->ClearEnemies();
        CGameObject* pTarget = m_World.Birth(0, c.nSpec, 1300.0f, 1000.0f);
        pTarget->Time_Last_AI = 1;   // it has been updated once: a target that can be hunted
        pHidden->AttackObject(pTarget->m_oi, WHY_ORDERED);
        // FindEnemy answers with a place in the list, which may be 0, so a target counts as taken
        // from 0 upwards.
        EXPECT_EQ(pHidden->FindEnemy(pTarget->m_oi) >= 0, c.bTaken) << c.nSpec;
    }
    pHidden->AttackObject(9000, WHY_ORDERED);   // no such object: ignored
}

TEST_F(ArmedDetectorTest, RecordRoundTripAndChecksum)
{
    CArmedDetector* p = Hidden(1200.0f);
    p->m_nSubSpecIndex = 4;
    p->m_abPinged[3] = 1;
    p->m_Pings.m_PingList = {77};
    const std::vector<uint8_t> good = SaveOf(p);
    CArmedDetector* pCopy = Hidden(1500.0f);
    ASSERT_TRUE(LoadInto(pCopy, good));
    EXPECT_EQ(SaveOf(pCopy), good);
    EXPECT_EQ(pCopy->m_abPinged[3], 1);
    p->ComputeChecksum();
    const uint32_t dwBefore = p->Checksum;
    p->m_abPinged[3] = 0;
    // The checksum is stored in the object, so it has to be worked out again after the change
    // before the two are compared.
    p->ComputeChecksum();
    EXPECT_NE(p->Checksum, dwBefore);

    const std::vector<uint8_t> shortened(good.begin(), good.end() - 9);
    CArmedDetector* pInto = Hidden(1700.0f);
    CRecordReader in(shortened.data(), shortened.size());
    EXPECT_FALSE(pInto->LoadRecord(in, 1));
    // Still the value from birth and not the 4 of the record: fields read before the cut must not
    // reach the object.
    EXPECT_EQ(pInto->m_nSubSpecIndex, 0);
}

} // namespace
