// The power supply: the demand of all the player's objects, drawing it from the power
// stations pass by pass, the full-power flag and the power step of a station.
#include "../support/InterfaceStandIn.h"
#include "PlantFixture.h"

#include "economy/PowerSupply.h"

#include <vector>

namespace {

// Works the supply functions on plants whose stores are set by hand, so each expected figure
// follows from the stores and the demand. Stations() makes plants from the station record added in
// the constructor and User() adds consumers. The cases then call the draw, the demand sum or the
// whole power step and read back the stores, the visit times and the full-power flags. Radio
// events land in a static list, which the constructor empties so that no case sees another's.
class PowerTest : public PlantFixture {
protected:
    PowerTest()
    {
        m_nStation = AddSpec(int32_t(TYPE_POWER_STATION), {{6, 20000}}, {}, {{6, 5}, {9, -2}});
        s_Radio.clear();
    }
    std::vector<TestPlant*> Stations(std::initializer_list<int32_t> stores)
    {
        std::vector<TestPlant*> out;
        for (int32_t n : stores) {
            TestPlant* p = Make<TestPlant>(m_nStation);
            p->Remaining = n;
            // Zero stands for not yet visited: the draws run at a later time, so a changed time
            // shows that the station was reached.
            p->m_dwLastTime = 0;
            out.push_back(p);
        }
        return out;
    }
    // An object of player 0 whose kind uses that much power.
    void User(uint16_t wPower)
    {
        const int nSpec = AddSpec(0x101);
        // Keep wPower at 32767 or below, since the cast to int16_t makes larger values negative.
        g_aUnitSpecs[0][nSpec].nValueC = int16_t(wPower);
        Make<CGameObject>(nSpec);
    }

    int m_nStation = 0;
    static inline std::vector<int> s_Radio;
    InterfaceStandIn m_Interface{[](int nEvent, uint16_t) { s_Radio.push_back(nEvent); }};
};

TEST_F(PowerTest, SevenDrawnFromStationsHoldingTenOneAndNothing)
{
    std::vector<TestPlant*> s = Stations({10, 1, 0});
    // The first station could cover all seven, yet it gives six and the second gives its one,
    // which fits passes that take a unit from each station in turn. The empty station still gets
    // the new time.
    EXPECT_EQ(ConsumePower(7, 5000, 0), 0);
    EXPECT_EQ(s[0]->Remaining, 4);
    EXPECT_EQ(s[1]->Remaining, 0);
    EXPECT_EQ(s[2]->Remaining, 0);
    for (TestPlant* p : s) EXPECT_EQ(p->m_dwLastTime, 5000u);
    EXPECT_TRUE(s_Radio.empty());
}

TEST_F(PowerTest, TheDrawStopsWhenTheDemandIsMet)
{
    // Demand 1 with two full stations: the second is not visited and keeps its time.
    std::vector<TestPlant*> s = Stations({10, 10});
    EXPECT_EQ(ConsumePower(1, 5000, 0), 0);
    EXPECT_EQ(s[0]->Remaining, 9);
    EXPECT_EQ(s[0]->m_dwLastTime, 5000u);
    EXPECT_EQ(s[1]->Remaining, 10);
    EXPECT_EQ(s[1]->m_dwLastTime, 0u);
    // Demand 0 takes nothing and visits nothing.
    EXPECT_EQ(ConsumePower(0, 6000, 0), 0);
    EXPECT_EQ(s[0]->Remaining, 9);
    EXPECT_EQ(s[0]->m_dwLastTime, 5000u);
}

TEST_F(PowerTest, UnmetDemandIsReturnedAndReportedToTheLocalPlayer)
{
    Stations({2, 1});
    // 10 less the stored 2 + 1 leaves 7.
    EXPECT_EQ(ConsumePower(10, 5000, 0), 7);
    EXPECT_EQ(s_Radio, std::vector<int>{9});
    // Another player's shortage is not the local player's news.
    EXPECT_EQ(ConsumePower(4, 5000, 1), 4);
    EXPECT_EQ(s_Radio.size(), 1u);
}

TEST_F(PowerTest, TheDemandSumsAllTheObjectsAndFollowsTheSliceLength)
{
    User(3);
    User(4);
    Stations({10});
    struct Case {
        int32_t nSlice;
        int nDemand;
    } cases[] = {{300, 7}, {150, 3}, {600, 14}};
    // The objects use 3 + 4 = 7 per 300 ms slice; at 150 ms that is 3.5, cut to 3, and at 600 ms
    // it is 14.
    for (const Case& c : cases) {
        g_nSliceLength = c.nSlice;
        EXPECT_EQ(GetPlayerPowerDemand(0), c.nDemand) << c.nSlice;
    }
    EXPECT_EQ(GetPlayerPowerDemand(1), 0);
    EXPECT_EQ(GetPlayerPowerDemand(9), 0);
}

TEST_F(PowerTest, TheFlagFollowsEveryStepThatMeetsOrMissesTheDemand)
{
    User(5);
    std::vector<TestPlant*> s = Stations({3});
    // Not a station, but it must get the flag as well.
    TestPlant* pOther = Make<TestPlant>(AddSpec(int32_t(TYPE_PROCESSING_PLANT)));
    uint32_t dwTime = 0;
    RunPowerStep(0, 2000, &dwTime);
    EXPECT_EQ(dwTime, 2000u);
    EXPECT_EQ(s[0]->m_bFullPower, 0);
    EXPECT_EQ(pOther->m_bFullPower, 0);
    s[0]->Remaining = 50;
    RunPowerStep(0, 3000, &dwTime);
    EXPECT_EQ(s[0]->m_bFullPower, 1);
    EXPECT_EQ(pOther->m_bFullPower, 1);
    EXPECT_EQ(s[0]->Remaining, 45);
}

TEST_F(PowerTest, APlayerWithoutStationsHasNoPower)
{
    EXPECT_EQ(ConsumePower(3, 5000, 0), 3);
    EXPECT_EQ(ConsumePower(0, 5000, 0), 0);
}

TEST_F(PowerTest, AStationRunsTheStepOnceASecondInItsSlice)
{
    User(2);
    std::vector<TestPlant*> s = Stations({100});
    s[0]->m_dwLastTime = 1000;
    // Exactly 1000 ms after the last step nothing is drawn; at 2001 the step runs and takes the
    // demand of 2.
    g_dwGameTime = 2000;
    s[0]->UpdateSlice(1);
    EXPECT_EQ(s[0]->Remaining, 100);
    g_dwGameTime = 2001;
    s[0]->UpdateSlice(1);
    EXPECT_EQ(s[0]->Remaining, 98);
    EXPECT_EQ(s[0]->m_dwLastTime, 2001u);
    EXPECT_EQ(s[0]->m_bFullPower, 1);
}

TEST_F(PowerTest, SliceScaling)
{
    g_nSliceLength = 150;
    EXPECT_EQ(ScaleBySliceLength(10.0f), 5.0f);
    EXPECT_EQ(ScaleBySliceLengthInt(7), 3);
    EXPECT_EQ(ScaleToSliceLength(7), 3);
    g_nSliceLength = 300;
    EXPECT_EQ(ScaleBySliceLengthInt(7), 7);
}

} // namespace
