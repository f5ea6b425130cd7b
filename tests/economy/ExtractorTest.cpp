// The mine: its product, the deposit link and the rate by distance, extraction in its slices,
// loading trucks, taking resources, command 120 and its records.
#include "../support/InterfaceStandIn.h"
#include "PlantFixture.h"

#include "match/GameMessage.h"
#include "match/ProductionOrders.h"
#include "objects/ObjectRecord.h"
#include "shell/GameText.h"

#include <cstring>
#include <string>

namespace {

constexpr int kCoalType = 1, kIronType = 0, kOilType = 3;

// CoalMineSpec leaves capacities and starting amounts empty, so such a mine begins with nothing in
// store, and its single positive rate makes resource 9 the product.
class ExtractorTest : public PlantFixture {
protected:
    // A coal mine of the given base rate.
    int CoalMineSpec(int32_t nRate) { return AddSpec(int32_t(TYPE_MINE), {}, {}, {{9, nRate}}); }
};

TEST_F(ExtractorTest, TheProductIsTheFirstKindWithAPositiveRate)
{
    // Resource 4 is skipped because its rate is negative, 9 is the first positive one, and 10
    // comes too late to matter. The starting 250 of resource 9 becomes the store. Capacity stays 0
    // until a deposit is linked.
    CExtractor* pCoal = Make<CExtractor>(AddSpec(int32_t(TYPE_MINE), {}, {{9, 250}}, {{4, -3}, {9, 40}, {10, 7}}));
    EXPECT_EQ(pCoal->MyProduct, 9);
    EXPECT_EQ(pCoal->ExtractRateSync, 40);
    EXPECT_EQ(pCoal->Remaining, 250);
    EXPECT_EQ(pCoal->Capacity, 0);
    EXPECT_EQ(pCoal->ExtractRate, 5);
    // With no positive rate the product stays 0, and the starting amount of -5 for code 0 must not
    // turn into a negative store.
    CExtractor* pNone = Make<CExtractor>(AddSpec(int32_t(TYPE_MINE), {}, {{0, -5}}, {{4, -3}}));
    EXPECT_EQ(pNone->MyProduct, 0);
    EXPECT_EQ(pNone->Remaining, 0);
}

TEST_F(ExtractorTest, AComputerPlayersBaseRateGrowsWithTheDivision)
{
    struct Case {
        bool bComputer;
        int nDivision;
        // The values follow base + base / division for a computer player, with the division held
        // within 1 to 5. Division 2 gives 40 + 20 = 60; 0 counts as 1 and gives 80; 9 counts as 5
        // and gives 40 + 8 = 48. A human keeps the 40.
        int32_t nRate;
    } cases[] = {{false, 2, 40}, {true, 1, 80}, {true, 2, 60}, {true, 5, 48}, {true, 0, 80}, {true, 9, 48}};
    for (const Case& c : cases)
        EXPECT_EQ(ExtractorBaseRate(40, c.bComputer, c.nDivision), c.nRate) << c.bComputer << " " << c.nDivision;
}

// The worked numbers: the base rate, the distance to the deposit and the rates they give
// with work rate 1.0.
TEST_F(ExtractorTest, TheRateFallsWithTheDistanceToTheDeposit)
{
    // The row of 40 at distance 40 works out as p = 40 / 4 = 10 and h = 1 - 0.10 = 0.9; a tenth of
    // the base is 4, and 3.6 truncates to 3. The extract rate is that result divided by 2.5, but
    // at least 5: 39 / 2.5 = 15.6 gives 15, while 3 / 2.5 is raised to 5.
    struct Case {
        int32_t nBase;
        float fDistance;
        int32_t nDistanceRate;
        int32_t nExtractRate;
    } cases[] = {
        // Exactly 2; 50 x 0.01 is 0.49999997 toward zero, and 4 x that truncates to 1.
        {40, 200.0f, 1, 5},
        {40, 40.0f, 3, 5},
        // The exact decimals give 36 here: 0.9 is 0.89999998 in single precision and the
        // product 35.999998 truncates to 35 (so 35 / 2.5 gives 14 all the same).
        {400, 40.0f, 35, 14},
        // A very distant deposit: p stops at 95, h at 0.05.
        {400, 5000.0f, 2, 5},
        // At no distance h is 0.99999994, not 1: 39.99 truncates to 39 (exactly 40).
        {400, 0.0f, 39, 15},
        // Never below 1.
        {3, 200.0f, 1, 5},
    };
    for (const Case& c : cases) {
        // Deposits of the earlier rows are dropped, so each row has just its own.
        g_DepositGrid.Clear();
        CExtractor* p = Make<CExtractor>(CoalMineSpec(c.nBase), 100.0f, 100.0f);
        CResourceDeposit* d = AddDeposit(100.0f + c.fDistance, 100.0f, kCoalType);
        EXPECT_EQ(DistanceRate(c.nBase, c.fDistance), c.nDistanceRate) << c.nBase << " at " << c.fDistance;
        p->LinkDeposit(d);
        EXPECT_EQ(p->m_lDistanceRate, c.nDistanceRate) << c.nBase << " at " << c.fDistance;
        EXPECT_EQ(p->ExtractRate, c.nExtractRate) << c.nBase << " at " << c.fDistance;
        EXPECT_EQ(p->Capacity, 5000000);
    }
}

TEST_F(ExtractorTest, TheFirstWorkingSliceLinksAndTheNextExtracts)
{
    // Without the right to mine, the failures below would say nothing about the linking itself.
    ASSERT_TRUE(g_GameRules.CanMine(0));
    CExtractor* p = Make<CExtractor>(CoalMineSpec(400), 100.0f, 100.0f);
    CResourceDeposit* d = AddDeposit(140.0f, 100.0f, kCoalType);
    p->UpdateSlice(1);
    ASSERT_EQ(p->m_pLandRes, d);
    EXPECT_EQ(p->Remaining, 0);
    EXPECT_EQ(d->m_lReserve, 5000000);

    p->m_fWorkRate = 1.0f;
    p->UpdateSlice(1);
    // Base 400 at distance 40 gives 14. The same 14 must appear in the store, leave the deposit
    // and be counted in the owner's mined total.
    const int32_t nRate = p->ExtractRate;
    EXPECT_EQ(p->Remaining, nRate);
    EXPECT_EQ(d->m_lReserve, 5000000 - nRate);
    EXPECT_EQ(g_aPlayers[0].m_anPeriod[STAT_MINED], nRate);

    // Half-length slices take half the rate.
    g_nSliceLength = 150;
    p->m_fWorkRate = 1.0f;
    p->UpdateSlice(1);
    // 14 from the full slice and 7 from the half one make 21.
    EXPECT_EQ(p->Remaining, p->ExtractRate + p->ExtractRate / 2);
}

TEST_F(ExtractorTest, NothingIsMinedWhileTheBuildingPacksUpOrOnlyAnimates)
{
    CExtractor* p = Make<CExtractor>(CoalMineSpec(400), 100.0f, 100.0f);
    CResourceDeposit* d = AddDeposit(140.0f, 100.0f, kCoalType);
    p->m_nPackUpMode = 2;
    p->UpdateSlice(1);
    EXPECT_EQ(p->m_pLandRes, nullptr);
    p->m_nPackUpMode = 0;
    // An argument of 0 asks for animation without work: the call still reports 1, but no deposit
    // is sought.
    EXPECT_EQ(p->UpdateSlice(0), 1);
    EXPECT_EQ(p->m_pLandRes, nullptr);

    // A linked mine that starts to pack up lets its deposit go and takes nothing more.
    p->UpdateSlice(1);
    ASSERT_EQ(p->m_pLandRes, d);
    p->m_nPackUpMode = 1;
    // Even a call that only animates releases the link once packing has begun. The reserve is
    // still full because the slice that linked took nothing.
    p->UpdateSlice(0);
    EXPECT_EQ(p->m_pLandRes, nullptr);
    EXPECT_EQ(d->m_lReserve, 5000000);
    EXPECT_EQ(p->Remaining, 0);
}

TEST_F(ExtractorTest, AnOilRefinerySeeksOilNotItsProduct)
{
    // The product is 8, yet the refinery must link to the deposit of its input, oil (code 7). The
    // coal deposit is there to be passed over.
    TestPlant* p = Make<TestPlant>(AddSpec(int32_t(TYPE_OIL_REFINERY), {{8, 1000}}, {}, {{7, -5}, {8, 10}}));
    AddDeposit(300.0f, 100.0f, kCoalType);
    CResourceDeposit* pOil = AddDeposit(500.0f, 500.0f, kOilType);
    EXPECT_EQ(p->MyProduct, 8);
    p->UpdateSlice(1);
    EXPECT_EQ(p->m_pLandRes, pOil);
}

TEST_F(ExtractorTest, AMinedOutDepositStaysLinkedAndGivesTenASlice)
{
    CExtractor* p = Make<CExtractor>(CoalMineSpec(400), 100.0f, 100.0f);
    CResourceDeposit* d = AddDeposit(140.0f, 100.0f, kCoalType);
    p->UpdateSlice(1);
    d->Take(d->m_lReserve);
    p->m_fWorkRate = 1.0f;
    p->UpdateSlice(1);
    EXPECT_EQ(p->m_pLandRes, d);
    // The rate would be 14, but an empty deposit yields a fixed 10, and its reserve stays at 0
    // instead of going negative.
    EXPECT_EQ(p->Remaining, 10);
    EXPECT_EQ(d->m_lReserve, 0);
    // A search skips the exhausted deposit, so the trickle goes to a mine that is already linked
    // and not to one still looking.
    EXPECT_EQ(CResourceDeposit::FindNearest(9, Vec3(100.0f, 0.0f, 100.0f)), nullptr);
}

TEST_F(ExtractorTest, LoadingATruckTakesAtLeastFifteen)
{
    // The ask is capped at the base rate, scaled by the work rate, limited to the store and
    // finally raised to 15. For 1000, 20 and 0.5 that is 20 x 0.5 = 10, raised to 15, which leaves
    // 985. Where the store holds less than 15 it ends at 0, not below.
    struct Case {
        int32_t nRemaining;
        int32_t nAsk;
        float fWorkRate;
        int32_t nTaken;
        int32_t nLeft;
    } cases[] = {
        {5, 100, 1.0f, 15, 0},       // a near-empty store still gives 15
        {0, 100, 1.0f, 15, 0},
        {1000, 100, 1.0f, 40, 960},  // never more than the base rate
        {1000, 20, 1.0f, 20, 980},
        {1000, 20, 0.5f, 15, 985},
        {1000, 0, 1.0f, 40, 960},    // 0 asks for the base rate
        {30, 100, 1.0f, 30, 0},
    };
    CExtractor* p = Make<CExtractor>(CoalMineSpec(40));
    for (const Case& c : cases) {
        p->Remaining = c.nRemaining;
        p->m_fWorkRate = c.fWorkRate;
        EXPECT_EQ(p->LoadTruck(c.nAsk), c.nTaken) << c.nRemaining << " " << c.nAsk;
        EXPECT_EQ(p->Remaining, c.nLeft) << c.nRemaining << " " << c.nAsk;
    }
    // Without a base rate an ask of 0 stands for 2000, which the zero rate then caps.
    CExtractor* q = Make<CExtractor>(AddSpec(int32_t(TYPE_MINE)));
    q->Remaining = 500;
    EXPECT_EQ(q->LoadTruck(0), 15);
}

TEST_F(ExtractorTest, TakingResourcesClampsAtWhatIsHeld)
{
    // Rate 1 makes resource 3 the product, held in Remaining, while resource 5 is an input with
    // its own reserve of 30. Taking must find the right one of the two.
    TestPlant* p = Make<TestPlant>(AddSpec(int32_t(TYPE_PROCESSING_PLANT), {{3, 900}, {5, 100}}, {{5, 30}},
                                           {{5, -2}, {3, 1}}));
    p->Remaining = 50;
    EXPECT_EQ(p->TakeResource(3, 80), 50);
    EXPECT_EQ(p->Remaining, 0);
    EXPECT_EQ(p->TakeResource(5, 20), 20);
    EXPECT_EQ(p->GetInputReserve(5), 10);
    // A negative ask must not add to the reserve, and a kind the plant does not hold gives 0.
    EXPECT_EQ(p->TakeResource(5, -4), 0);
    EXPECT_EQ(p->TakeResource(12, 4), 0);
    CExtractor* m = Make<CExtractor>(CoalMineSpec(40));
    m->Remaining = 9;
    // A mine hands out its product alone, so the 9 in store are not given for resource 5.
    EXPECT_EQ(m->TakeResource(5, 4), 0);
    EXPECT_EQ(m->TakeResource(9, 4), 4);
}

TEST_F(ExtractorTest, DestroyingALinkedMineGivesItsStoreBack)
{
    CExtractor* p = Make<CExtractor>(CoalMineSpec(400), 100.0f, 100.0f);
    CResourceDeposit* d = AddDeposit(140.0f, 100.0f, kCoalType);
    p->LinkDeposit(d);
    // The mine returns more than was taken: 5000000 - 2000 + 3000 would be 5001000, so the result
    // also shows that the reserve stops at its original size.
    d->Take(2000);
    p->Remaining = 3000;
    p->Destroy();
    EXPECT_EQ(d->m_lReserve, 5000000);
}

TEST_F(ExtractorTest, CommandOneTwentyAddsToTheStoreOfTheProduct)
{
    CExtractor* p = Make<CExtractor>(CoalMineSpec(40));
    EXPECT_EQ(p->MyProduct, 9);
    auto order = [](uint16_t oi, int32_t nKind, int32_t nAmount) {
        // The id lies at 12, the kind at 14 and the amount at 18, which ends the message at 22
        // bytes. The last two offsets are not multiples of 4, hence memcpy; the buffer is aligned
        // for the cast to a message.
        alignas(4) uint8_t ab[24] = {};
        auto* pMessage = reinterpret_cast<CGameMessage*>(ab);
        pMessage->Clear(120, 22);
        std::memcpy(ab + 12, &oi, 2);
        std::memcpy(ab + 14, &nKind, 4);
        std::memcpy(ab + 18, &nAmount, 4);
        OnCommandExtractorOrder(pMessage);
    };
    order(p->m_oi, 9, 70);
    // The wrong resource and the missing object are both ignored, so the store holds the 70 of the
    // first order alone.
    order(p->m_oi, 5, 70);
    order(kNoObject, 9, 70);
    EXPECT_EQ(p->Remaining, 70);
    p->State |= STATE_DESTROYED;
    order(p->m_oi, 9, 70);
    EXPECT_EQ(p->Remaining, 70);
}

TEST_F(ExtractorTest, TheRecordSavesLoadsAndSavesAgainTheSame)
{
    const int nSpec = CoalMineSpec(400);
    CExtractor* p = Make<CExtractor>(nSpec, 100.0f, 100.0f);
    p->LinkDeposit(AddDeposit(140.0f, 100.0f, kCoalType));
    p->Remaining = 1234;
    // As after its first slice: a loaded node is marked changed and moved.
    p->dwFlags |= NODE_CHANGED | NODE_MOVED;
    std::vector<uint8_t> first;
    p->Save(first);
    // The second mine starts at another place with an empty store, so equal bytes can come only
    // from what the record restored.
    CExtractor* q = Make<CExtractor>(nSpec, 300.0f, 300.0f);
    CRecordReader in(first.data(), first.size());
    ASSERT_TRUE(q->LoadRecord(in, int(first.size())));
    EXPECT_EQ(in.Left(), 0u);
    std::vector<uint8_t> again;
    q->Save(again);
    EXPECT_EQ(again, first);
    EXPECT_EQ(q->Remaining, 1234);
    EXPECT_EQ(q->Capacity, 5000000);

    // A product past the resource codes is a damaged record: nothing is read.
    std::vector<uint8_t> bad = first;
    // The extractor's part ends the record and begins with the product, so this is the offset of
    // the product byte.
    const size_t nProduct = bad.size() - kExtractorRecordBytes;
    bad[nProduct] = 11;
    CExtractor* r = Make<CExtractor>(nSpec, 500.0f, 500.0f);
    std::vector<uint8_t> before;
    // Comparing saves from before and after shows that the refused record left no field half
    // changed.
    r->Save(before);
    CRecordReader inBad(bad.data(), bad.size());
    EXPECT_FALSE(r->LoadRecord(inBad, int(bad.size())));
    std::vector<uint8_t> after;
    r->Save(after);
    EXPECT_EQ(after, before);
    CRecordReader inShort(first.data(), first.size() - 1);
    EXPECT_FALSE(r->LoadRecord(inShort, int(first.size() - 1)));
}

TEST_F(ExtractorTest, TheDepositLinkIsRestoredByIdOrLeftEmpty)
{
    const int nSpec = CoalMineSpec(400);
    CExtractor* p = Make<CExtractor>(nSpec, 100.0f, 100.0f);
    // The iron deposit is made first, so a link restored simply to the first deposit would be
    // noticed.
    AddDeposit(120.0f, 100.0f, kIronType);
    CResourceDeposit* d = AddDeposit(140.0f, 100.0f, kCoalType);
    p->LinkDeposit(d);
    std::vector<uint8_t> refs;
    p->WriteTunnelItemRef(refs);
    CExtractor* q = Make<CExtractor>(nSpec, 300.0f, 300.0f);
    CRecordReader in(refs.data(), refs.size());
    ASSERT_TRUE(q->ReadTunnelItemRef(in, int(refs.size())));
    EXPECT_EQ(q->m_pLandRes, d);

    // An id no deposit of the sector has: no link.
    std::vector<uint8_t> unknown = refs;
    // The deposit id fills the last four bytes, and this changes its low byte. An unknown id is
    // not an error: the call succeeds and the earlier link is cleared.
    unknown.at(unknown.size() - 4) = 9;
    CRecordReader in2(unknown.data(), unknown.size());
    ASSERT_TRUE(q->ReadTunnelItemRef(in2, int(unknown.size())));
    EXPECT_EQ(q->m_pLandRes, nullptr);

    // A flag that is neither 0 nor 1, or a cut record: refused, the link kept.
    q->LinkDeposit(d);
    std::vector<uint8_t> bad = refs;
    // The flag stands 16 bytes before the end of the record.
    bad.at(bad.size() - 16) = 7;
    CRecordReader in3(bad.data(), bad.size());
    EXPECT_FALSE(q->ReadTunnelItemRef(in3, int(bad.size())));
    CRecordReader in4(refs.data(), refs.size() - 2);
    EXPECT_FALSE(q->ReadTunnelItemRef(in4, int(refs.size() - 2)));
    EXPECT_EQ(q->m_pLandRes, d);
}

} // namespace

namespace {

// One bar as it was drawn. The label is copied into a string, so it can be read after the drawing
// call has returned.
struct BarRow {
    std::string strLabel;
    int nValue;
    int nMax;
    int nColour;
};
// The list is shared by all tests of the program, which is why the fixture's constructor empties
// it first.
std::vector<BarRow>& Bars()
{
    static std::vector<BarRow> s;
    return s;
}

class ExtractorInfoTest : public ExtractorTest {
protected:
    ExtractorInfoTest()
    {
        Bars().clear();
        SetGameText(73, "Deposit");
        SetGameText(g_aResourceInfo[9].nText, "Coal");
        SetGameText(g_aResourceInfo[5].nText, "Iron ore");
        SetGameText(g_aResourceInfo[7].nText, "Oil");
        m_Panel.bPanelShown = true;
        m_Panel.onBar = [](const char* pszLabel, int nValue, int nMax, int nColour, int) {
            Bars().push_back({pszLabel, nValue, nMax, nColour});
        };
    }
    InterfaceStandIn m_Panel;
    static const BarRow* Bar(const std::string& label)
    {
        for (const BarRow& b : Bars())
            if (b.strLabel == label) return &b;
        return nullptr;
    }
};

TEST_F(ExtractorInfoTest, TheStoreAndTheDepositShowAsBarsToTheirOwnerOnly)
{
    CExtractor* p = Make<CExtractor>(CoalMineSpec(400), 100.0f, 100.0f);
    CResourceDeposit* d = AddDeposit(140.0f, 100.0f, kCoalType);
    p->LinkDeposit(d);
    p->Remaining = 700;
    d->Take(1000);
    p->ShowInfo();
    const BarRow* pStore = Bar("Coal");
    ASSERT_NE(pStore, nullptr);
    EXPECT_EQ(pStore->nValue, 700);
    EXPECT_EQ(pStore->nMax, 5000000);
    EXPECT_EQ(uint32_t(pStore->nColour), Rcolors[9]);
    const BarRow* pDeposit = Bar("Deposit Coal");
    ASSERT_NE(pDeposit, nullptr);
    // 5000000 less the 1000 taken. The store's bar uses the same 5000000 as its maximum, which is
    // the capacity the link gave.
    EXPECT_EQ(pDeposit->nValue, 4999000);
    EXPECT_EQ(pDeposit->nMax, 5000000);

    // The bars of the first call would otherwise still be found. The mine belongs to player 0, so
    // with player 1 at the screen neither bar may appear.
    Bars().clear();
    g_nLocalPlayer = 1;
    p->ShowInfo();
    EXPECT_EQ(Bar("Coal"), nullptr);
    EXPECT_EQ(Bar("Deposit Coal"), nullptr);
}

TEST_F(ExtractorInfoTest, APlantShowsItsInputsButNotOil)
{
    // Ore (5) and oil (7) are both inputs with negative rates. Ore shows its 40 of 300, while oil
    // gets no bar in spite of its capacity of 900.
    TestPlant* p = Make<TestPlant>(
        AddSpec(int32_t(TYPE_OIL_REFINERY), {{5, 300}, {7, 900}, {8, 1000}}, {{5, 40}}, {{5, -1}, {7, -5}, {8, 10}}));
    p->ShowInfo();
    const BarRow* pIron = Bar("Iron ore");
    ASSERT_NE(pIron, nullptr);
    EXPECT_EQ(pIron->nValue, 40);
    EXPECT_EQ(pIron->nMax, 300);
    EXPECT_EQ(Bar("Oil"), nullptr);
}

} // namespace
