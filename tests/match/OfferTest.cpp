// The offer list: at most twenty offers with running ids, found and withdrawn by id, and
// the interval to the next offer for any number of players.
#include "match/GameRand.h"
#include "match/Offers.h"
#include "interface/InterfaceSeams.h"

#include <gtest/gtest.h>

namespace {

class OfferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetOffers();
        SetMatchInterfaceStandIn(&m_BuildPanel);
        SeedGameRand(1234);
    }
    void TearDown() override
    {
        SetMatchInterfaceStandIn(nullptr);
        ResetOffers();
    }
    // The build panel that shows the offers.
    struct BuildPanel : CMatchInterfaceStandIn {
        void RefreshBuildPanelIfOpen() override { ++nRefreshes; }
        int nRefreshes = 0;
    } m_BuildPanel;
};

// Of 25 attempts the last five are refused, and a refused offer does not refresh the panel: 20
// refreshes, not 25. The ids equal the slots here because nothing has been withdrawn.
TEST_F(OfferTest, TheListNeverHoldsMoreThanTwenty)
{
    for (int i = 0; i < 25; ++i) AddRandomOffer();
    ASSERT_EQ(kMaxOffers, g_OfferList.nCount);
    for (int i = 0; i < kMaxOffers; ++i) {
        // A copy: the packed record's members are not aligned for references.
        const OfferRecord o = g_OfferList.aOffers[i];
        const uint32_t dwId = o.dwId;
        const uint16_t wObject = o.wObject;
        const float fA = o.fValueA, fB = o.fValueB;
        EXPECT_EQ(uint32_t(i), dwId);
        EXPECT_EQ(0xFFFF, wObject);
        for (int n : {int(o.nPercent1), int(o.nPercent2), int(o.nPercent3)}) {
            EXPECT_GE(n, 1);
            EXPECT_LE(n, 99);
        }
        EXPECT_GE(fB, 40.0f);
        EXPECT_LE(fB, 90.0f);
        EXPECT_EQ(fA, fB);
    }
    EXPECT_EQ(kMaxOffers, m_BuildPanel.nRefreshes);
    AddOffer(60.0f, 7.0f, 10, 20, 30);
    EXPECT_EQ(kMaxOffers, g_OfferList.nCount);
}

TEST_F(OfferTest, OffersAreFoundAndWithdrawnByTheirIds)
{
    for (int i = 0; i < 3; ++i) AddOffer(50.0f + float(i), 1.0f, 10, 20, 30);
    const float fKept = g_OfferList.aOffers[0].fValueB;
    EXPECT_EQ(0.0f, fKept) << "the second value is not kept";
    // The order of the cases matters. Slot and id must both match, so slot 1 with id 2, slot 3
    // past the end and slot -1 all fail. Slot 1 with id 1 then succeeds once; on the repeat, that
    // slot already holds id 2.
    struct Case {
        int nSlot;
        uint32_t dwId;
        bool bWithdrawn;
    } cases[] = {{1, 2, false}, {3, 1, false}, {-1, 1, false}, {1, 1, true}, {1, 1, false}};
    for (const Case& c : cases) EXPECT_EQ(c.bWithdrawn, WithdrawOffer(c.nSlot, c.dwId)) << c.nSlot << "/" << c.dwId;
    ASSERT_EQ(2, g_OfferList.nCount);
    EXPECT_EQ(0, FindOffer(0));
    // Id 2 has moved down from slot 2 to slot 1, so a slot number is valid only until the next
    // withdrawal, while the id stays.
    EXPECT_EQ(1, FindOffer(2));
    EXPECT_EQ(-1, FindOffer(1));
    const float fValueA = g_OfferList.aOffers[1].fValueA;
    EXPECT_EQ(52.0f, fValueA);
    AddOffer(70.0f, 0.0f, 1, 1, 1);
    const uint32_t dwId = g_OfferList.aOffers[2].dwId;
    EXPECT_EQ(3u, dwId) << "ids keep running";
}

TEST_F(OfferTest, TheIntervalNeverDividesByZero)
{
    struct Case {
        int nPlayers;
        double fDivisor;  // half the players, not rounded
    } cases[] = {{0, 1.0}, {1, 0.5}, {2, 1.0}, {3, 1.5}, {4, 2.0}, {8, 4.0}};
    for (const Case& c : cases) {
        SeedGameRand(99);
        const int n = NextOfferInterval(c.nPlayers);
        // The same seed before both calls gives them the same random draw, leaving the player
        // count as the only difference. Two players have divisor 1 and serve as the base: three
        // players get the base divided by 1.5, give or take 1 for rounding.
        SeedGameRand(99);
        const int nOne = NextOfferInterval(2);
        EXPECT_GT(n, 0) << c.nPlayers;
        EXPECT_NEAR(double(nOne) / c.fDivisor, double(n), 1.0) << c.nPlayers;
    }
}

TEST_F(OfferTest, AFullishListSometimesLosesAnOffer)
{
    for (int i = 0; i < 8; ++i) AddRandomOffer();
    for (int i = 0; i < 50; ++i) WithdrawRandomOffer();
    EXPECT_EQ(8, g_OfferList.nCount) << "fewer than nine offers are all kept";
    AddRandomOffer();
    int nWithdrawn = 0;
    // Stops at the first loss, since each call withdraws an offer only by chance. The cap of 200
    // keeps the loop from running forever if none is ever withdrawn.
    for (int i = 0; i < 200 && g_OfferList.nCount == 9; ++i) WithdrawRandomOffer();
    nWithdrawn = 9 - g_OfferList.nCount;
    EXPECT_EQ(1, nWithdrawn);
}

} // namespace
