// The production panels: which buttons a panel shows (factories, building prerequisites,
// scrolling), orders that wait for a factory and go to it when one is born, cancels by right
// click, the camera cycle through a kind, the buttons' tooltips, the men panel's worker offers,
// infantry and building purchases, and the panel commands 84, 91, 93 and 94 with the checks that
// refuse forged ones.
#include "InterfaceTestWorld.h"

#include "economy/Factory.h"
#include "economy/Resources.h"
#include "economy/WorkerOffers.h"
#include "interface/BuildingPurchase.h"
#include "interface/ObjectIdList.h"
#include "interface/PanelOrders.h"
#include "interface/ProductionPanel.h"
#include "interface/UnitButtonTexts.h"
#include "interface/WorkerOfferButtons.h"
#include "input/Keyboard.h"
#include "match/ComponentData.h"
#include "match/ObjectRemoval.h"
#include "match/Offers.h"
#include "match/Teams.h"
#include "objects/ObjectFactory.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

using namespace uitest;

std::vector<std::string>& Trace()
{
    static std::vector<std::string> lines;
    return lines;
}
void KeepTrace(const char* psz) { Trace().emplace_back(psz); }

std::vector<UnitButton*> Buttons(CUnitPanel* pPanel)
{
    std::vector<UnitButton*> out;
    for (CDDWindow* c = pPanel->GetFirstChild(); c; c = c->GetNext())
        if (c->IsKindOf("UnitButton")) out.push_back(static_cast<UnitButton*>(c));
    return out;
}

int ShownCount(CUnitPanel* pPanel)
{
    int n = 0;
    for (UnitButton* p : Buttons(pPanel)) n += (p->GetStyle() & WS_VISIBLE) ? 1 : 0;
    return n;
}

class ProductionPanelTest : public InterfaceScreen {
protected:
    void SetUp() override
    {
        InterfaceScreen::SetUp();
        Trace().clear();
        SetEngineTraceSink(KeepTrace);
        g_aPlayers[0].m_anStocks[4] = 1000000;
        // The panels belong to matches with the economy (factories build only there).
        g_GameRules.m_Settings.m_nOptions |= OPT_ECONOMY;
        for (int p = 0; p < kMaxPlayers; ++p) g_GameRules.m_adwPlayerState[p] |= PSTATE_MINE;
    }
    void TearDown() override
    {
        m_pPanel.reset();
        SetEngineTraceSink(nullptr);
        InterfaceScreen::TearDown();
    }
    template <class T>
    T* Make(int nWidth = 640)
    {
        auto* p = new T();
        m_pPanel.reset(p);
        p->SetSize(nWidth, 56);
        p->Layout();
        return p;
    }
    static void RunSent()
    {
        for (const auto& m : SentCommands()) ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(m.data()), false);
        ResetLocalDelivery();
    }
    std::unique_ptr<CUnitPanel> m_pPanel;
};

TEST_F(ProductionPanelTest, TheVehiclePanelShowsNothingUntilTheFirstVehicleFactoryStands)
{
    CUnitPanel* pPanel = Make<CVehiclePanel>();
    // Every kind of category 3 but the worker, and but the kinds a factory would make no unit
    // of (a construction truck comes out of the object factory a plain object, which carries
    // no building and jams the factory's door), has a button, ids counted from 12620.
    const std::vector<UnitButton*> buttons = Buttons(pPanel);
    ASSERT_FALSE(buttons.empty());
    EXPECT_EQ(buttons.front()->GetId(), kFirstUnitButtonId);
    for (UnitButton* p : buttons) {
        EXPECT_NE(g_aUnitSpecs[0][p->m_nSpec].nTypeCode, 0x80C201);
        EXPECT_NE(GetBirthClass(g_aUnitSpecs[0][p->m_nSpec].nTypeCode), BirthPlain) << g_aUnitSpecs[0][p->m_nSpec].pszName;
    }
    EXPECT_EQ(GetUnitButtonIdForSpec(kTruck), -1);
    EXPECT_NE(GetUnitButtonIdForSpec(kTank), -1);
    EXPECT_EQ(ShownCount(pPanel), 0);
    // The factory's birth sets the flag through the building's own construction.
    Birth(0, kFactory, 600.0f, 600.0f);
    EXPECT_EQ(pPanel->m_anPrerequisites[PREREQ_VEHICLE_FACTORY], 1);
    EXPECT_EQ(ShownCount(pPanel), int(buttons.size()));
    // Another player's factory shows nothing here.
    UpdateUnitButtonInfo(0, 0x60102, 0);
    Birth(1, kFactory, 2000.0f, 2000.0f);
    EXPECT_EQ(ShownCount(pPanel), 0);
}

TEST_F(ProductionPanelTest, AnOverfullPanelScrollsByWholeButtons)
{
    CUnitPanel* pPanel = Make<CVehiclePanel>(240);
    UpdateUnitButtonInfo(1, 0x60102, 0);
    const std::vector<UnitButton*> buttons = Buttons(pPanel);
    // 240 wide: the toggle stands at 216, four whole columns left of it.
    const int nRange = int(buttons.size()) - 4;
    ASSERT_GE(nRange, 1);
    EXPECT_TRUE(pPanel->GetScrollBar()->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(pPanel->GetScrollBar()->GetMax(), nRange);
    EXPECT_EQ(ShownCount(pPanel), 4);
    EXPECT_EQ(buttons[0]->m_rcWindow.left, 0);
    EXPECT_EQ(buttons[0]->m_rcWindow.top, 7);
    pPanel->GetScrollBar()->SetPos(1);
    pPanel->Layout();
    EXPECT_EQ(buttons[0]->m_rcWindow.left, -48);
    EXPECT_FALSE(buttons[0]->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(buttons[1]->m_rcWindow.left, 0);
    EXPECT_TRUE(buttons[1]->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(ShownCount(pPanel), 4);
    // Wide enough for all: the bar goes and the row stands at 0 again.
    pPanel->SetSize(640, 56);
    pPanel->Layout();
    EXPECT_FALSE(pPanel->GetScrollBar()->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(pPanel->GetScrollPos(), 0);
    EXPECT_EQ(buttons[0]->m_rcWindow.left, 0);
    EXPECT_EQ(ShownCount(pPanel), int(buttons.size()));
}

TEST_F(ProductionPanelTest, BuildingKindsFollowTheirPrerequisites)
{
    // Six building kinds named as the text table names them.
    const std::pair<int, const char*> named[] = {{1016, "Coal mine"},  {1021, "Steel works"}, {1022, "Ammunition factory"},
                                                 {1023, "Refinery"},   {1028, "Headquarters"}, {0, "Shed"}};
    const int nFirst = kKindCount;
    for (int i = 0; i < 6; ++i) {
        if (named[i].first) SetGameText(named[i].first, named[i].second);
        UnitSpec& s = g_aUnitSpecs[0][nFirst + i];
        s = UnitSpec{};
        s.nIndex = nFirst + i;
        s.nTypeCode = 0x60106 + 0x10 * (i + 1);
        s.nCategory = 6;
        s.pszName = named[i].second;
    }
    g_anUnitSpecCount[0] = uint16_t(nFirst + 6);
    CUnitPanel* pPanel = Make<CBuildingPanel>(1200);
    const int kCoal = nFirst, kSteel = nFirst + 1, kAmmo = nFirst + 2, kRefinery = nFirst + 3, kHq = nFirst + 4,
              kShed = nFirst + 5;
    struct Case {
        const char* pszWhat;
        std::vector<std::pair<int32_t, int>> built;   // type code, product
        std::vector<int> eligible;
    };
    const Case cases[] = {
        {"nothing", {}, {kCoal}},
        {"a power station", {{0x60106, 0}}, {kCoal, kShed}},
        {"extractors of 9 and 5", {{0x20101, 9}, {0x20101, 5}}, {kCoal}},
        {"extractors of 9 and 5 and a power station", {{0x20101, 9}, {0x20101, 5}, {0x60106, 0}}, {kCoal, kSteel, kShed}},
        {"plant 3, extractor 4, power", {{0x60101, 3}, {0x20101, 4}, {0x60106, 0}}, {kCoal, kAmmo, kShed}},
        {"plants 3 and 2, 0x60105, power",
         {{0x60101, 3}, {0x60101, 2}, {0x60105, 0}, {0x60106, 0}},
         {kCoal, kRefinery, kHq, kShed}},
        {"an extractor of another product", {{0x20101, 7}}, {kCoal}},
    };
    for (const Case& c : cases) {
        for (int f = 0; f < PREREQ_COUNT; ++f) pPanel->m_anPrerequisites[f] = 0;
        pPanel->Layout();
        for (const auto& [nType, nProduct] : c.built) UpdateUnitButtonInfo(1, nType, nProduct);
        for (int k : {kCoal, kSteel, kAmmo, kRefinery, kHq, kShed}) {
            const bool bWant = std::find(c.eligible.begin(), c.eligible.end(), k) != c.eligible.end();
            EXPECT_EQ(pPanel->IsBuildingEligible(k), bWant) << c.pszWhat << " kind " << k - nFirst;
        }
        // Nothing at all shows before an official entry door stands.
        EXPECT_EQ(ShownCount(pPanel), 0) << c.pszWhat;
        UpdateUnitButtonInfo(1, 0x200102, 0);
        int nShownNamed = 0;
        for (UnitButton* p : Buttons(pPanel))
            if (p->m_nSpec >= nFirst) nShownNamed += (p->GetStyle() & WS_VISIBLE) ? 1 : 0;
        EXPECT_EQ(nShownNamed, int(c.eligible.size())) << c.pszWhat;
    }
}

TEST_F(ProductionPanelTest, AnOrderWithoutAFactoryWaitsAndGoesToTheFirstFactoryBorn)
{
    CUnitPanel* pPanel = Make<CVehiclePanel>();
    UnitButton* pTank = FindUnitButtonBySpec(kTank);
    ASSERT_NE(pTank, nullptr);
    pPanel->OrderProduction(kTank, pTank->GetId());
    ASSERT_EQ(pTank->m_Entries.size(), 1u);
    EXPECT_EQ(pTank->m_Entries[0], kPendingEntry);
    ASSERT_EQ(GetPendingOrders().size(), 1u);
    EXPECT_TRUE(SentCommands().empty());
    // The factory's birth takes the order and starts it (command 39 for the tank).
    CGameObject* pFactory = Birth(0, kFactory, 600.0f, 600.0f);
    EXPECT_TRUE(GetPendingOrders().empty());
    ASSERT_EQ(pTank->m_Entries.size(), 1u);
    EXPECT_EQ(pTank->m_Entries[0], pFactory->m_oi);
    const auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), CMD_PRODUCE);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 12), kTank);
    EXPECT_EQ(ReadMessageU16(sent[0].data(), 18), pFactory->m_oi);
    RunSent();
    int nOwned = 0, nQueued = 0, nProgress = 0;
    pTank->GetShownCounts(&nOwned, &nQueued, &nProgress);
    EXPECT_EQ(nOwned, 0);
    EXPECT_EQ(nQueued, 1);
    // A second order goes to the factory's queue at once.
    pPanel->OrderProduction(kTank, pTank->GetId());
    pTank->GetShownCounts(&nOwned, &nQueued, &nProgress);
    EXPECT_EQ(nQueued, 2);
    EXPECT_EQ(pTank->m_Entries.size(), 2u);
}

TEST_F(ProductionPanelTest, ARightClickCancelsAtTheSelectedFactoryOrTheLastOrder)
{
    CGameObject* pA = Birth(0, kFactory, 600.0f, 600.0f);
    CGameObject* pB = Birth(0, kFactory, 1200.0f, 600.0f);
    CUnitPanel* pPanel = Make<CVehiclePanel>();
    UnitButton* pTank = FindUnitButtonBySpec(kTank);
    ASSERT_NE(pTank, nullptr);
    const int nId = pTank->GetId();
    // Two orders at A (one builds, one waits), one at B.
    g_OwnSelection.Clear();
    g_OwnSelection.Add(pA->m_oi);
    pPanel->OrderProduction(kTank, nId);
    RunSent();
    pPanel->OrderProduction(kTank, nId);
    g_OwnSelection.Clear();
    g_OwnSelection.Add(pB->m_oi);
    pPanel->OrderProduction(kTank, nId);
    RunSent();
    ASSERT_EQ(pTank->m_Entries, (std::vector<uint16_t>{pA->m_oi, pA->m_oi, pB->m_oi}));
    // A selected: the last order placed at A goes (the waiting one), B's stays.
    g_OwnSelection.Clear();
    g_OwnSelection.Add(pA->m_oi);
    pTank->CancelLastOrder();
    EXPECT_EQ(pTank->m_Entries, (std::vector<uint16_t>{pA->m_oi, pB->m_oi}));
    EXPECT_EQ(AsFactory(pA)->CountOrders(kTank), 1);
    // Nothing selected: the last order placed, B's: its production is dropped (command 3).
    g_OwnSelection.Clear();
    pTank->CancelLastOrder();
    EXPECT_EQ(pTank->m_Entries, (std::vector<uint16_t>{pA->m_oi}));
    const auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), CMD_FACTORY_NEXT);
    EXPECT_EQ(ReadMessageU16(sent[0].data(), 12), pB->m_oi);
    RunSent();
    // B selected but none of the entries names it: nothing.
    g_OwnSelection.Add(pB->m_oi);
    pTank->CancelLastOrder();
    EXPECT_EQ(pTank->m_Entries, (std::vector<uint16_t>{pA->m_oi}));
    // The right button's release outside the button cancels nothing; inside it cancels.
    g_OwnSelection.Clear();
    const RECT r = pTank->GetScreenRect();
    DDSendMessage(pTank, WM_RBUTTONDOWN, 0, MAKELPARAM(r.left + 5, r.top + 5));
    DDSendMessage(pTank, WM_RBUTTONUP, 0, MAKELPARAM(r.right + 20, r.top + 5));
    EXPECT_EQ(pTank->m_Entries.size(), 1u);
    DDSendMessage(pTank, WM_RBUTTONDOWN, 0, MAKELPARAM(r.left + 5, r.top + 5));
    DDSendMessage(pTank, WM_RBUTTONUP, 0, MAKELPARAM(r.left + 5, r.top + 5));
    EXPECT_TRUE(pTank->m_Entries.empty());
}

TEST_F(ProductionPanelTest, AltClicksStepThroughTheUnitsOfAKindAndWrap)
{
    for (int i = 0; i < 3; ++i) Birth(0, kTank, 500.0f + 100.0f * float(i), 500.0f);
    Birth(0, kTruck, 400.0f, 400.0f);
    struct Step {
        int32_t nSpec;
        bool bForward;
        int nNext;   // the index the following step starts from
    };
    // Forward (Space held) 0, 1, 2, 0; backward from 1 shows 1 and moves to 0; another kind
    // starts again at its first unit.
    const Step steps[] = {{kTank, true, 1},  {kTank, true, 2},   {kTank, true, 0}, {kTank, true, 1},
                          {kTank, false, 0}, {kTank, false, 2}, {kTruck, true, 0}, {kTank, false, 2}};
    for (const Step& s : steps) {
        CycleCameraThroughSpec(s.nSpec, s.bForward);
        EXPECT_EQ(CameraCycleIndex(), s.nNext);
    }
}

TEST_F(ProductionPanelTest, TooltipsDescribeTheKind)
{
    static WeaponRecord gun, rocket;
    gun.pszName = "Gun";
    rocket.pszName = "Rocket";
    SetGameText(60, "Speed");
    SetGameText(47, "Weapon");
    SetGameText(57, "Armour");
    SetGameText(62, "Steel");
    SetGameText(59, "Ammunition");
    SetGameText(42, "Fuel");
    SetGameText(179, "Cost");
    struct Case {
        const char* pszWhat;
        const char* pszName;
        int nCategory;
        int nGround, nWater, nAir;
        int nWeapons;
        const char* pszWant;
    };
    const Case cases[] = {
        {"fastest medium", "Hover", 3, 10, 0, 25, 0, "Hover\nSpeed: 90 km/h\nArmour: 30 mm\nSteel: 1000\nAmmunition: 0\nFuel: 0"},
        {"km/h truncated", "Slow", 3, 7, 0, 0, 2,
         "Slow\nSpeed: 25 km/h\nWeapon 1: Gun\nWeapon 2: Rocket\nArmour: 30 mm\nSteel: 1000\nAmmunition: 0\nFuel: 0"},
        {"a building", "Depot", 6, 7, 0, 0, 0, "Depot\nArmour: 30 mm\nCost: 3299"},
        {"infantry", "Rifles", 5, 2, 0, 0, 0, "Rifles\nSpeed: 7 km/h\nArmour: 30 mm\nCost: 1000"},
        {"nameless", nullptr, 5, 2, 0, 0, 0, "\nSpeed: 7 km/h\nArmour: 30 mm\nCost: 1000"},
    };
    for (const Case& c : cases) {
        UnitSpec s;
        s.pszName = c.pszName;
        s.nCategory = c.nCategory;
        s.nTypeCode = c.nCategory == 6 ? 0x60107 : 0x201;
        s.ground.wSpeed = uint16_t(c.nGround);
        s.water.wSpeed = uint16_t(c.nWater);
        s.air.wSpeed = uint16_t(c.nAir);
        s.nWeaponCount = int16_t(c.nWeapons);
        s.apWeapons[0] = &gun;
        s.apWeapons[1] = &rocket;
        s.nBaseValue = 30;
        s.nPrice = 1000;
        // The second and third costs are the kind's ammunition and fuel loads.
        std::string want = c.pszWant;
        for (const auto& [pszKey, nValue] : {std::pair<const char*, int32_t>{"Ammunition: 0", GetSpecAmmoCapacity(&s)},
                                             {"Fuel: 0", GetSpecFuelCapacity(&s)}}) {
            const size_t at = want.find(pszKey);
            if (at != std::string::npos) want.replace(at, std::strlen(pszKey), std::string(pszKey, std::strlen(pszKey) - 1) + std::to_string(nValue));
        }
        char sz[kUnitButtonTipSize];
        FormatUnitButtonTip(&s, sz, sizeof(sz));
        EXPECT_EQ(std::string(sz), want) << c.pszWhat;
    }
    // A name from a design file longer than any text is cut, and the tip stays bounded.
    const std::string longName(5000, 'x');
    UnitSpec s;
    s.pszName = longName.c_str();
    s.nCategory = 3;
    char sz[kUnitButtonTipSize];
    FormatUnitButtonTip(&s, sz, sizeof(sz));
    EXPECT_LT(std::strlen(sz), sizeof(sz));
    EXPECT_EQ(std::string(sz).find('\n'), 63u);
}

TEST_F(ProductionPanelTest, InfantryIsBoughtAtTheGrowingPrice)
{
    UnitSpec& rifles = g_aUnitSpecs[0][kRifles];
    rifles.nCategory = 5;
    rifles.nPrice = 500;
    for (int i = 0; i < 3; ++i) Birth(0, kRifles, 500.0f + 30.0f * float(i), 500.0f);
    CUnitPanel* pPanel = Make<CManPanel>();
    UnitButton* pButton = FindUnitButtonBySpec(kRifles);
    ASSERT_NE(pButton, nullptr);
    SetGameText(179, "Cost");
    pPanel->BuyUnit(kRifles, pButton->GetId());
    const auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), CMD_BUY_UNIT_AI);
    EXPECT_EQ(sent[0].size(), 34u);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 12), 2570);
    EXPECT_EQ(ReadMessageU16(sent[0].data(), 16), 0);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 30), kRifles);
    ASSERT_NE(pButton->m_pszToolTip, nullptr);
    EXPECT_NE(std::string(pButton->m_pszToolTip).find("Cost: 4180"), std::string::npos);
    // Without the credits nothing is sent.
    ResetLocalDelivery();
    g_aPlayers[0].m_anStocks[4] = 100;
    pPanel->BuyUnit(kRifles, pButton->GetId());
    EXPECT_TRUE(SentCommands().empty());
    // A soldier lost: the price follows the two left (the one bought has not arrived), the
    // price a third costs.
    CGameObject* pLost = GetPlayerFirstObject(0);
    while (pLost && (!pLost->m_pSpec || pLost->m_pSpec->nIndex != kRifles)) pLost = GetNextPlayerObject(pLost);
    ASSERT_NE(pLost, nullptr);
    ASSERT_EQ(RemoveObjectById(pLost->m_oi), 1);
    ASSERT_NE(pButton->m_pszToolTip, nullptr);
    EXPECT_NE(std::string(pButton->m_pszToolTip).find("Cost: 1420"), std::string::npos) << pButton->m_pszToolTip;
}

TEST_F(ProductionPanelTest, APlacedBuildingIsPaidThroughCommand121)
{
    UnitSpec& yard = g_aUnitSpecs[0][kStockYard];
    yard.nPrice = 1000;
    CUnitPanel* pPanel = Make<CBuildingPanel>();
    ASSERT_EQ(g_pBuildingPanel, pPanel);
    // Nothing waits: the placement buys nothing.
    BuyPlacedBuilding(Vec3{100.0f, 0.0f, 200.0f}, Vec3{0.0f, 1.5f, 0.0f}, 7);
    EXPECT_TRUE(SentCommands().empty());
    Birth(0, kStockYard, 800.0f, 800.0f);
    Birth(0, kStockYard, 900.0f, 800.0f);
    pPanel->BuyUnit(kStockYard, GetUnitButtonIdForSpec(kStockYard));
    EXPECT_EQ(pPanel->m_nPurchaseSpec, kStockYard);
    EXPECT_EQ(pPanel->m_nPurchasePrice, 18899);
    EXPECT_TRUE(SentCommands().empty());
    BuyPlacedBuilding(Vec3{100.0f, 0.0f, 200.0f}, Vec3{0.0f, 1.5f, 0.0f}, 7);
    const auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), CMD_BUY_UNIT_B);
    EXPECT_EQ(sent[0].size(), 64u);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 12), 18899);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 16), 0);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 20), kStockYard);
    float f = 0.0f;
    std::memcpy(&f, sent[0].data() + 40, 4);
    EXPECT_EQ(f, 0.0f);
    std::memcpy(&f, sent[0].data() + 44, 4);
    EXPECT_EQ(f, 200.0f);
    std::memcpy(&f, sent[0].data() + 52, 4);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 60), 7);
    // A second confirmation without a new purchase buys nothing.
    ResetLocalDelivery();
    BuyPlacedBuilding(Vec3{100.0f, 0.0f, 200.0f}, Vec3{0.0f, 1.5f, 0.0f}, 7);
    EXPECT_TRUE(SentCommands().empty());
}

TEST_F(ProductionPanelTest, OfferButtonsFollowTheOfferListAndHireByCommand71)
{
    UnitSpec& worker = g_aUnitSpecs[0][kWorker];
    worker.nCategory = 5;
    ResetOffers();
    CUnitPanel* pPanel = Make<CManPanel>();
    UpdateUnitButtonInfo(1, 0x200102, 0);
    auto offers = [&]() {
        std::vector<UnitButton*> out;
        for (UnitButton* p : Buttons(pPanel))
            if (p->IsOffer()) out.push_back(p);
        return out;
    };
    AddOffer(90.0f, 0.0f, 40, 20, 10);
    AddOffer(50.0f, 0.0f, 40, 20, 10);
    AddOffer(60.0f, 0.0f, 30, 30, 30);
    ASSERT_EQ(offers().size(), 3u);
    for (UnitButton* p : offers()) EXPECT_TRUE(p->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(uint32_t(offers()[0]->m_nSpec), 0x80000000u);
    // 90 / 100 x 40 is 36 in exact decimals; in single precision rounded toward zero the
    // quotient falls just short of 0.9 and the bar is 35 high.
    EXPECT_EQ(OfferBarHeight(90.0f), 35);
    EXPECT_EQ(OfferBarHeight(1.0f), 0);
    EXPECT_EQ(OfferBarHeight(99.0f), 39);
    // The offer at index 0 goes: the other two keep their buttons, which name offers by id.
    ASSERT_TRUE(WithdrawOffer(0, 0));
    ASSERT_EQ(offers().size(), 2u);
    EXPECT_EQ(uint32_t(offers()[0]->m_nSpec), 0x80000001u);
    const int nId = offers()[0]->GetId();
    pPanel->BuyUnit(offers()[0]->m_nSpec, nId);
    auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), CMD_BUY_UNIT);
    EXPECT_EQ(sent[0].size(), 68u);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 12), kWorker);
    // Qualities 50, 20, 40 and 10: 1540 in exact decimals; in single precision rounded toward
    // zero 0.2 and 0.4 fall just short, so 7 x (100 + 49 + 59 + 10) = 1526.
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 16), 1526);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 20), 0);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 24), nId);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 28), 1);
    EXPECT_FALSE(offers()[0]->GetStyle() & WS_VISIBLE);
    // A button whose offer is gone does nothing.
    ResetLocalDelivery();
    pPanel->BuyUnit(int32_t(0x80000000u | 7u), nId);
    EXPECT_TRUE(SentCommands().empty());
    // The last offers go: the buttons with them.
    ASSERT_TRUE(WithdrawOffer(1, 2));
    ASSERT_TRUE(WithdrawOffer(0, 1));
    EXPECT_EQ(g_OfferList.nCount, 0);
    EXPECT_TRUE(offers().empty());
}

// Builds one panel command with a sender id (the network game's player p sends as 100 + p).
std::vector<uint8_t> PanelCommand(int32_t nType, int32_t nSize, int32_t nSender, std::initializer_list<std::pair<int, int32_t>> i32,
                                  std::initializer_list<std::pair<int, uint16_t>> u16)
{
    std::vector<uint8_t> m(size_t(std::max(nSize, 26)), 0);
    reinterpret_cast<CGameMessage*>(m.data())->Init(nType, nSize);
    WriteMessageI32(m.data(), 8, nSender);
    for (const auto& [o, v] : i32) WriteMessageI32(m.data(), size_t(o), v);
    for (const auto& [o, v] : u16) WriteMessageU16(m.data(), size_t(o), v);
    return m;
}

TEST_F(ProductionPanelTest, ForgedPanelCommandsAreRefusedAndUnknownButtonsChangeNothing)
{
    CGameObject* pFactory = Birth(0, kFactory, 600.0f, 600.0f);
    CGameObject* pOtherFactory = Birth(1, kFactory, 2000.0f, 2000.0f);
    CUnitPanel* pPanel = Make<CVehiclePanel>();
    UnitButton* pTank = FindUnitButtonBySpec(kTank);
    ASSERT_NE(pTank, nullptr);
    const int nId = pTank->GetId();
    struct Net : CNetworkStandIn {
        int PlayerFromNetId(int32_t nId) override { return nId >= 100 && nId < 108 ? nId - 100 : -1; }
    } net;
    SetNetworkStandIn(&net);
    g_bNetworkGame = 1;
    const uint16_t F = pFactory->m_oi, G = pOtherFactory->m_oi;
    struct Case {
        const char* pszWhat;
        std::vector<uint8_t> m;
        bool bRuns;
    };
    const Case cases[] = {
        {"84 well formed", PanelCommand(84, 22, 100, {{12, nId}, {18, kTank}}, {{16, 0}}), true},
        {"84 short", PanelCommand(84, 20, 100, {{12, nId}, {18, kTank}}, {{16, 0}}), false},
        {"84 for another player", PanelCommand(84, 22, 101, {{12, nId}, {18, kTank}}, {{16, 0}}), false},
        {"84 player past the table", PanelCommand(84, 22, 100, {{12, nId}, {18, kTank}}, {{16, 9}}), false},
        {"84 unit record past the table", PanelCommand(84, 22, 100, {{12, nId}, {18, 400}}, {{16, 0}}), false},
        {"91 short", PanelCommand(91, 21, 100, {{14, nId}, {18, kTank}}, {{12, 0}}), false},
        {"91 for another player", PanelCommand(91, 22, 101, {{14, nId}, {18, kTank}}, {{12, 0}}), false},
        {"93 long", PanelCommand(93, 23, 100, {{14, nId}, {18, kTank}}, {{12, F}}), false},
        {"93 another player's factory", PanelCommand(93, 22, 100, {{14, nId}, {18, kTank}}, {{12, G}}), false},
        {"93 a factory past the table", PanelCommand(93, 22, 100, {{14, nId}, {18, kTank}}, {{12, 9000}}), false},
        {"94 short", PanelCommand(94, 18, 100, {{16, nId}}, {{12, 0}, {14, F}}), false},
        {"94 for another player", PanelCommand(94, 20, 101, {{16, nId}}, {{12, 0}, {14, F}}), false},
        {"94 an object past the table", PanelCommand(94, 20, 100, {{16, nId}}, {{12, 0}, {14, 9000}}), false},
    };
    for (const Case& c : cases) {
        Trace().clear();
        std::vector<uint8_t> out;
        const CommandVerdict v = ValidateCommand(reinterpret_cast<const CGameMessage*>(c.m.data()), out);
        EXPECT_EQ(v == CommandVerdict::Run, c.bRuns) << c.pszWhat;
        EXPECT_EQ(!Trace().empty(), !c.bRuns) << c.pszWhat;
    }
    // Well formed, but for a button no panel holds: nothing changes.
    const auto before = GetPendingOrders().size();
    for (const auto& m : {PanelCommand(84, 22, 100, {{12, 99999}, {18, kTank}}, {{16, 0}}),
                          PanelCommand(91, 22, 100, {{14, 99999}, {18, kTank}}, {{12, 0}}),
                          PanelCommand(93, 22, 100, {{14, 99999}, {18, kTank}}, {{12, F}}),
                          PanelCommand(94, 20, 100, {{16, 99999}}, {{12, 0}, {14, F}})})
        ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(m.data()), false);
    EXPECT_EQ(GetPendingOrders().size(), before);
    EXPECT_TRUE(pTank->m_Entries.empty());
    g_bNetworkGame = 0;
    SetNetworkStandIn(nullptr);
    (void)pPanel;
}

// Two machines of a shared army in one world: player 0 runs the base and its factories, player 1
// the units. Each machine has its own vehicle panel (made in the same order, so the button ids
// agree); a command runs on both machines, as the slice runs it everywhere.
TEST_F(ProductionPanelTest, ASharedArmyKeepsBothPanelsInStepThroughItsCommands)
{
    g_GameRules.AddControllerPair(0, 1);
    g_nLocalPlayer = 1;
    auto* pUnitSide = new CVehiclePanel();
    std::unique_ptr<CUnitPanel> keepUnit(pUnitSide);
    ResetProductionState();
    g_nLocalPlayer = 0;
    auto* pBaseSide = new CVehiclePanel();
    std::unique_ptr<CUnitPanel> keepBase(pBaseSide);
    auto machine = [&](int nPlayer) {
        g_nLocalPlayer = uint16_t(nPlayer);
        g_pVehiclePanel = nPlayer == 1 ? pUnitSide : pBaseSide;
    };
    auto everywhere = [&](const std::vector<std::vector<uint8_t>>& sent) {
        ResetLocalDelivery();
        for (int p : {0, 1}) {
            machine(p);
            for (const auto& m : sent) ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(m.data()), false);
        }
    };
    auto tankOf = [](CUnitPanel* pPanel) {
        for (CDDWindow* c = pPanel->GetFirstChild(); c; c = c->GetNext())
            if (c->IsKindOf("UnitButton") && static_cast<UnitButton*>(c)->m_nSpec == kTank) return static_cast<UnitButton*>(c);
        return static_cast<UnitButton*>(nullptr);
    };
    UnitButton* pUnitTank = tankOf(pUnitSide);
    UnitButton* pBaseTank = tankOf(pBaseSide);
    ASSERT_NE(pUnitTank, nullptr);
    ASSERT_NE(pBaseTank, nullptr);
    const int nId = pUnitTank->GetId();
    ASSERT_EQ(pBaseTank->GetId(), nId);

    // The unit side orders a tank while the base has no factory: 84 to the partner and 90.
    machine(1);
    pUnitSide->OrderProduction(kTank, nId);
    auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(TypeOf(sent[0]), CMD_PANEL_EVENT);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 12), nId);
    EXPECT_EQ(ReadMessageU16(sent[0].data(), 16), 0);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 18), kTank);
    EXPECT_EQ(TypeOf(sent[1]), CMD_QUEUE_EDIT_A);
    EXPECT_EQ(ReadMessageU16(sent[1].data(), 12), 0xFFFF);
    EXPECT_EQ(ReadMessageU16(sent[1].data(), 14), 0);
    EXPECT_EQ(ReadMessageU16(sent[1].data(), 20), kPendingEntry);
    EXPECT_EQ(ReadMessageI32(sent[1].data(), 22), 1);
    EXPECT_EQ(pUnitTank->m_Entries, (std::vector<uint16_t>{kPendingEntry}));
    EXPECT_EQ(pUnitTank->m_nQueued, 1);
    everywhere(sent);
    // The base machine holds the waiting order and shows it.
    ASSERT_EQ(GetPendingOrders().size(), 1u);
    EXPECT_EQ(pBaseTank->m_Entries, (std::vector<uint16_t>{kPendingEntry}));
    EXPECT_EQ(pUnitTank->m_Entries, (std::vector<uint16_t>{kPendingEntry}));

    // The base's first factory is born: the order goes into its queue, 94 tells the unit side.
    machine(0);
    CGameObject* pFactory = Birth(0, kFactory, 600.0f, 600.0f);
    const uint16_t F = pFactory->m_oi;
    EXPECT_TRUE(GetPendingOrders().empty());
    EXPECT_EQ(pBaseTank->m_Entries, (std::vector<uint16_t>{F}));
    sent = SentCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(TypeOf(sent[0]), CMD_QUEUE_ADD);
    EXPECT_EQ(ReadMessageU16(sent[0].data(), 12), 1);
    EXPECT_EQ(ReadMessageU16(sent[0].data(), 14), F);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 16), nId);
    EXPECT_EQ(TypeOf(sent[1]), CMD_PRODUCE);
    everywhere(sent);
    EXPECT_EQ(pUnitTank->m_Entries, (std::vector<uint16_t>{F}));
    EXPECT_EQ(AsFactory(pFactory)->CountOrders(kTank), 1);

    // The unit side orders another with the factory standing: 90 and the factory order 92.
    machine(1);
    pUnitSide->OrderProduction(kTank, nId);
    sent = SentCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(TypeOf(sent[0]), CMD_QUEUE_EDIT_A);
    EXPECT_EQ(ReadMessageU16(sent[0].data(), 20), F);
    EXPECT_EQ(TypeOf(sent[1]), CMD_FACTORY_ORDER);
    EXPECT_EQ(ReadMessageU16(sent[1].data(), 12), F);
    EXPECT_EQ(ReadMessageI32(sent[1].data(), 18), kTank);
    everywhere(sent);
    EXPECT_EQ(AsFactory(pFactory)->CountOrders(kTank), 2);
    EXPECT_EQ(pUnitTank->m_nQueued, 2);

    // The unit side cancels the last: 90 (remove) and 93, which the factory's owner runs.
    machine(1);
    pUnitTank->CancelLastOrder();
    sent = SentCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(TypeOf(sent[0]), CMD_QUEUE_EDIT_A);
    EXPECT_EQ(ReadMessageU16(sent[0].data(), 12), 1);
    EXPECT_EQ(ReadMessageU16(sent[0].data(), 14), 0);
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 22), 0);
    EXPECT_EQ(TypeOf(sent[1]), CMD_QUEUE_EDIT_B);
    EXPECT_EQ(ReadMessageU16(sent[1].data(), 12), F);
    everywhere(sent);
    EXPECT_EQ(AsFactory(pFactory)->CountOrders(kTank), 1);
    EXPECT_EQ(pUnitTank->m_nQueued, 1);

    // A waiting order cancelled by the unit side: 90 and 91 naming the partner, who drops it.
    machine(1);
    pUnitTank->m_Entries = {kPendingEntry};
    pUnitTank->CancelLastOrder();
    sent = SentCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(TypeOf(sent[0]), CMD_QUEUE_EDIT_A);
    EXPECT_EQ(TypeOf(sent[1]), CMD_QUEUE_REMOVE);
    EXPECT_EQ(ReadMessageU16(sent[1].data(), 12), 0);
    EXPECT_EQ(ReadMessageI32(sent[1].data(), 14), nId);
    EXPECT_EQ(ReadMessageI32(sent[1].data(), 18), kTank);
    machine(0);
    g_pVehiclePanel = nullptr;
    g_nLocalPlayer = 0;
    ResetLocalDelivery();
}

// Pictures of the panels on the match screen: the vehicle panel with a tank on order at 40 per
// cent beside a factory, the building panel's first kinds, and the men panel with a worker offer.
TEST_F(ProductionPanelTest, PicturesOfThePanelsAndAnOfferButton)
{
    g_aUnitSpecs[0][kWorker].nCategory = 5;
    g_aUnitSpecs[0][kRifles].nCategory = 5;
    ResetOffers();
    CGameObject* pFactory = Birth(0, kFactory, 600.0f, 600.0f);
    Birth(0, kDoor, 700.0f, 600.0f);
    Birth(0, kTank, 650.0f, 650.0f);
    ASSERT_NE(Screen(), nullptr);
    ASSERT_NE(g_pVehiclePanel, nullptr);
    ASSERT_NE(g_pManPanel, nullptr);
    g_OwnSelection.Clear();
    g_pVehiclePanel->OrderProduction(kTank, GetUnitButtonIdForSpec(kTank));
    RunSent();
    g_dwGameTime = 5000;
    SetProductionProgress(GetUnitButtonIdForSpec(kTank), 40);
    (void)pFactory;
    struct Shot {
        CUnitPanel* pPanel;
        const char* pszName;
    };
    AddOffer(90.0f, 0.0f, 50, 75, 25);
    UpdateUnitButtonInfo(1, 0x60106, 0);
    const Shot shots[] = {{g_pVehiclePanel, "panel_vehicles"}, {g_pBuildingPanel, "panel_buildings"}, {g_pManPanel, "panel_men_offer"}};
    for (const Shot& shot : shots) {
        shot.pPanel->Show();
        Frame();
        RECT r = shot.pPanel->GetScreenRect();
        r.right = std::min<LONG>(r.right, r.left + 320);
        guitest::ExpectPicture(g_lpBackBuffer, r, shot.pszName);
        shot.pPanel->Hide();
    }
}

// The unit side of a shared army whose base is run by a computer player keeps its waiting
// orders itself; when the computer's factory is born the order goes to it with one entry on
// the button, and no assignment command names the unit side (it would add a second entry).
TEST_F(ProductionPanelTest, AComputerPartnersNewFactoryTakesTheUnitSidesOrderOnce)
{
    g_GameRules.AddControllerPair(0, 1);
    g_aPlayers[0].m_bComputer = 1;
    g_nLocalPlayer = 1;
    CUnitPanel* pPanel = Make<CVehiclePanel>();
    UnitButton* pTank = FindUnitButtonBySpec(kTank);
    ASSERT_NE(pTank, nullptr);
    pPanel->OrderProduction(kTank, pTank->GetId());
    EXPECT_TRUE(SentCommands().empty());
    EXPECT_EQ(GetPendingOrders().size(), 1u);
    EXPECT_EQ(pTank->m_Entries, (std::vector<uint16_t>{kPendingEntry}));
    CGameObject* pFactory = Birth(0, kFactory, 600.0f, 600.0f);
    EXPECT_TRUE(GetPendingOrders().empty());
    EXPECT_EQ(pTank->m_Entries, (std::vector<uint16_t>{pFactory->m_oi}));
    for (const auto& m : SentCommands()) EXPECT_NE(TypeOf(m), CMD_QUEUE_ADD);
    g_nLocalPlayer = 0;
}

// A left click on a button: at the unit limit radio event 35 comes and an order is still
// placed (the factory refuses it) while a purchase is not; while a demonstration replay plays
// nothing happens.
TEST_F(ProductionPanelTest, ALeftClickAtTheUnitLimitOrdersButBuysNothing)
{
    struct Radio : ObjectInterfaceListener {
        void PostRadioEvent(int nEvent, uint16_t) override { events.push_back(nEvent); }
        std::vector<int> events;
    } radio;
    SetObjectInterfaceListener(&radio);
    g_aUnitSpecs[0][kRifles].nCategory = 5;
    CUnitPanel* pPanel = Make<CVehiclePanel>();
    UnitButton* pTank = FindUnitButtonBySpec(kTank);
    ASSERT_NE(pTank, nullptr);
    auto click = [&](CUnitPanel* p, UnitButton* b) {
        DDSendMessage(p, WM_COMMAND, MAKEWPARAM(b->GetId(), BN_CLICKED), reinterpret_cast<LPARAM>(b));
    };
    struct Case {
        const char* pszWhat;
        int nUnitMax;
        int bDemo;
        size_t nEntries;
        size_t nRadio;
    };
    const Case cases[] = {
        {"below the limit", 100, 0, 1, 0},
        {"at the limit", 0, 0, 1, 1},
        {"a demonstration replay", 100, 1, 0, 0},
    };
    for (const Case& c : cases) {
        g_GameRules.m_Settings.m_nUnitMax = c.nUnitMax;
        g_bDemoMode = c.bDemo;
        pTank->m_Entries.clear();
        radio.events.clear();
        click(pPanel, pTank);
        EXPECT_EQ(pTank->m_Entries.size(), c.nEntries) << c.pszWhat;
        EXPECT_EQ(radio.events.size(), c.nRadio) << c.pszWhat;
        if (!radio.events.empty()) { EXPECT_EQ(radio.events[0], 35) << c.pszWhat; }
    }
    g_bDemoMode = 0;
    // Infantry at the limit: the event, no purchase.
    m_pPanel.reset();
    ResetLocalDelivery();
    CUnitPanel* pMen = Make<CManPanel>();
    UnitButton* pRifles = FindUnitButtonBySpec(kRifles);
    ASSERT_NE(pRifles, nullptr);
    g_GameRules.m_Settings.m_nUnitMax = 0;
    radio.events.clear();
    click(pMen, pRifles);
    EXPECT_TRUE(SentCommands().empty());
    EXPECT_EQ(radio.events, std::vector<int>{35});
    g_GameRules.m_Settings.m_nUnitMax = 100;
    click(pMen, pRifles);
    ASSERT_EQ(SentCommands().size(), 1u);
    EXPECT_EQ(TypeOf(SentCommands()[0]), CMD_BUY_UNIT_AI);
    SetObjectInterfaceListener(nullptr);
}

} // namespace

TEST_F(ProductionPanelTest, SpaceClicksSelectTheKindAndClicksOutOfTurnDoNothing)
{
    CGameObject* pFactory = Birth(0, kFactory, 600.0f, 600.0f);
    CGameObject* pA = Birth(0, kTank, 500.0f, 500.0f);
    CGameObject* pB = Birth(0, kTank, 700.0f, 500.0f);
    Birth(0, kTruck, 400.0f, 400.0f);
    Birth(1, kTank, 900.0f, 900.0f);
    ASSERT_TRUE(pFactory && pA && pB);
    CUnitPanel* pPanel = Make<CVehiclePanel>();
    UnitButton* pTank = FindUnitButtonBySpec(kTank);
    ASSERT_NE(pTank, nullptr);
    struct Case {
        const char* pszWhat;
        bool bSpace;
        bool bTurnBased;
        int nTurnPlayer;
        size_t nEntries;               // orders the click placed
        std::vector<uint16_t> selected;  // the selection after it
    };
    const Case cases[] = {
        {"a plain click orders", false, false, 0, 1, {}},
        {"Space held selects the player's units of the kind", true, false, 0, 0, {std::min(pA->m_oi, pB->m_oi), std::max(pA->m_oi, pB->m_oi)}},
        {"in the player's turn a click orders", false, true, 0, 1, {}},
        {"in another player's turn a click does nothing", false, true, 1, 0, {}},
        {"nor does a Space click", true, true, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        g_OwnSelection.Clear();
        pTank->m_Entries.clear();
        g_GameRules.m_Settings.m_nStyle = c.bTurnBased ? 3 : 0;
        g_GameRules.m_dwPassed |= PHASE_OPENING;
        g_GameRules.m_nTurnPlayer = c.nTurnPlayer;
        g_abKeyboardState[DIK_SPACE] = c.bSpace ? 0x80 : 0;
        DDSendMessage(pPanel, WM_COMMAND, MAKEWPARAM(pTank->GetId(), BN_CLICKED), reinterpret_cast<LPARAM>(pTank));
        g_abKeyboardState[DIK_SPACE] = 0;
        EXPECT_EQ(pTank->m_Entries.size(), c.nEntries);
        std::vector<uint16_t> selected;
        for (int i = 0; i < g_OwnSelection.GetCount(); ++i) selected.push_back(g_OwnSelection[i]);
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, c.selected);
    }
    g_GameRules.m_Settings.m_nStyle = 0;
    g_GameRules.m_nTurnPlayer = 0;
}
