// The building look-ups: producers and users of each resource, the main building of a
// type and the factory type of a unit record.
#include "ResourceTestWorld.h"

#include "economy/BuildingRegistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fills a test world with holders of chosen types and stores and checks which of them the look-ups
// return. A unit record is added first, then Producer or Birth makes objects from it, and the
// look-ups select by player and by resource or type. The order of birth matters, because it
// settles ties. Destroyed objects are only marked in State and stay in the world, so the look-ups
// have to pass over them.
class RegistryTest : public ::testing::Test {
protected:
    ResourceTestWorld world;
};

TEST_F(RegistryTest, RichestProducerIsTheFirstOfEqualStores)
{
    const int nWorks = world.AddKindSpec(0, 0, kSteelWorksType);
    EXPECT_EQ(FindRichestProducer(0, RESOURCE_STEEL), nullptr);
    FakeHolder* pEmpty = world.Producer(0, nWorks, RESOURCE_STEEL, 0);
    EXPECT_EQ(FindRichestProducer(0, RESOURCE_STEEL), pEmpty);   // an empty store still counts
    FakeHolder* pFirst = world.Producer(0, nWorks, RESOURCE_STEEL, 100);
    // A later producer with an equal store must not replace the first, so only a larger store may
    // win.
    world.Producer(0, nWorks, RESOURCE_STEEL, 100);
    EXPECT_EQ(FindRichestProducer(0, RESOURCE_STEEL), pFirst);
    EXPECT_EQ(FindSupplier(0, RESOURCE_STEEL), pFirst);
    pFirst->State |= STATE_DESTROYED;
    EXPECT_NE(FindRichestProducer(0, RESOURCE_STEEL), pFirst);
    EXPECT_EQ(FindRichestProducer(-1, RESOURCE_STEEL), nullptr);
    // Power has no producer to look up, so the answer is null, as it is for a negative player
    // number.
    EXPECT_EQ(FindRichestProducer(0, RESOURCE_POWER), nullptr);
}

TEST_F(RegistryTest, EachResourceHasItsProducerKind)
{
    const struct {
        int nCode;
        int nKind;       // -1: by type
        int32_t nType;
    } rows[] = {
        {RESOURCE_STEEL, 0, kSteelWorksType}, {RESOURCE_AMMO, 1, kAmmoWorksType},
        {RESOURCE_COAL, 2, kMineType},        {RESOURCE_IRON_ORE, 3, kMineType},
        {RESOURCE_PHOSNIT, 4, kMineType},     {RESOURCE_FUEL, -1, kRefineryType},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.nCode);
        // Each row gets a world of its own, so the producers of earlier rows cannot be found.
        ResourceTestWorld local;
        // A decoy of every other kind, then the right one.
        for (int k = 0; k < 5; ++k)
            if (k != row.nKind) local.Producer(0, local.AddKindSpec(0, k, kMineType), row.nCode, 9000);
        const int nSpec = row.nKind >= 0 ? local.AddKindSpec(0, row.nKind, row.nType) : local.AddSpec(0, row.nType, 6);
        // The right producer holds 8000 against 9000 in each decoy, so a search by amount alone
        // would return a decoy. The refinery has no kind and is found by its type among five
        // decoys.
        FakeHolder* pProducer = local.Producer(0, nSpec, row.nCode, 8000);
        EXPECT_EQ(FindRichestProducer(0, row.nCode), pProducer);
    }
}

TEST_F(RegistryTest, CollectedProducersHavePlentyInStore)
{
    const int nMine = world.AddKindSpec(0, 2, kMineType);
    const int nRefinery = world.AddSpec(0, kRefineryType, 6);
    // The limits are exclusive: coal counts from 5001 and fuel from 301.
    world.Producer(0, nMine, RESOURCE_COAL, 5000);
    FakeHolder* pRich = world.Producer(0, nMine, RESOURCE_COAL, 5001);
    world.Producer(0, nRefinery, RESOURCE_FUEL, 300);
    FakeHolder* pFuel = world.Producer(0, nRefinery, RESOURCE_FUEL, 301);
    std::vector<CGameObject*> out;
    CollectProducers(0, RESOURCE_COAL, out);
    CollectResourceSources(0, RESOURCE_FUEL, out);
    // The calls append to the same list; power and a player without producers add nothing and
    // leave the earlier entries alone.
    CollectProducers(0, RESOURCE_POWER, out);
    CollectProducers(3, RESOURCE_COAL, out);
    EXPECT_EQ(out, (std::vector<CGameObject*>{pRich, pFuel}));
}

TEST_F(RegistryTest, ConsumersAreSearchedInTheirOrder)
{
    const int nWorks = world.AddKindSpec(0, 0, kSteelWorksType);
    const int nAmmoWorks = world.AddKindSpec(0, 1, kAmmoWorksType);
    const int nStation = world.AddSpec(0, kPowerStationType, 6);
    const int nYard = world.AddSpec(0, kStockYardType, 6);
    const int nShipyard = world.AddSpec(0, kShipyardType, 6);
    FakeHolder* pStation = world.Birth(0, nStation);
    FakeHolder* pYard = world.Birth(0, nYard);
    FakeHolder* pAmmoWorks = world.Birth(0, nAmmoWorks);
    // The answer depends on the order of consumer types for the resource. Iron ore gives null
    // because no steel works exists yet.
    EXPECT_EQ(FindConsumer(0, RESOURCE_COAL), pStation);
    EXPECT_EQ(FindConsumer(0, RESOURCE_FUEL), pYard);
    EXPECT_EQ(FindConsumer(0, RESOURCE_STEEL), pAmmoWorks);
    EXPECT_EQ(FindConsumer(0, RESOURCE_PHOSNIT), pAmmoWorks);
    EXPECT_EQ(FindConsumer(0, RESOURCE_IRON_ORE), nullptr);
    EXPECT_EQ(FindConsumer(0, RESOURCE_POWER), nullptr);

    // Born last, yet these two now come first: the steel works goes before the power station for
    // coal, and the shipyard before the stock yard for fuel. The order of types outweighs the
    // order of birth.
    FakeHolder* pWorks = world.Birth(0, nWorks);
    FakeHolder* pShipyard = world.Birth(0, nShipyard);
    EXPECT_EQ(FindConsumer(0, RESOURCE_COAL), pWorks);
    EXPECT_EQ(FindConsumer(0, RESOURCE_IRON_ORE), pWorks);
    EXPECT_EQ(FindConsumer(0, RESOURCE_FUEL), pShipyard);
    EXPECT_EQ(FindConsumer(0, RESOURCE_AMMO), pShipyard);
    pShipyard->State |= STATE_DESTROYED;
    // With the shipyard destroyed, the search goes on to the next type in the order.
    EXPECT_EQ(FindConsumer(0, RESOURCE_AMMO), pYard);
}

TEST_F(RegistryTest, MainBuildingOfATypeAndAnotherOne)
{
    const int nFactory = world.AddSpec(0, kFactoryType, 6);
    EXPECT_EQ(FindPlayerObjectOfType(0, kFactoryType), nullptr);
    FakeHolder* pFirst = world.Birth(0, nFactory);
    FakeHolder* pSecond = world.Birth(0, nFactory);
    EXPECT_EQ(FindPlayerObjectOfType(0, kFactoryType), pFirst);
    // The 0x1000 bit puts the second factory ahead of the one born first.
    pSecond->State |= 0x1000;
    EXPECT_EQ(FindPlayerObjectOfType(0, kFactoryType), pSecond);
    // The object passed in is left out of the search, so each factory finds the other. Once the
    // first is destroyed, the second has no other and gets null.
    EXPECT_EQ(FindOtherObjectOfType(pFirst->m_oi, 0, kFactoryType), pSecond);
    EXPECT_EQ(FindOtherObjectOfType(pSecond->m_oi, 0, kFactoryType), pFirst);
    pFirst->State |= STATE_DESTROYED;
    EXPECT_EQ(FindOtherObjectOfType(pSecond->m_oi, 0, kFactoryType), nullptr);
    EXPECT_EQ(FindPlayerObjectOfType(1, kFactoryType), nullptr);
    EXPECT_EQ(FindPlayerObjectOfType(9, kFactoryType), nullptr);
}

TEST_F(RegistryTest, FactoryTypeFollowsTheCategory)
{
    // Only categories 4 and 7 have a factory type of their own; the other rows get the plain
    // factory.
    const struct {
        int32_t nCategory, nFactory;
    } rows[] = {{4, kAirfieldType}, {7, kShipyardType}, {0, kFactoryType}, {5, kFactoryType}, {6, kFactoryType}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.nCategory);
        const int nSpec = world.AddSpec(0, 0xA01, row.nCategory);
        EXPECT_EQ(GetFactoryTypeForSpec(nSpec, 0), row.nFactory);
    }
    // Numbers that stand for no record added here also give the plain factory, so the caller gets
    // a usable type even for -1.
    EXPECT_EQ(GetFactoryTypeForSpec(150, 0), kFactoryType);
    EXPECT_EQ(GetFactoryTypeForSpec(-1, 0), kFactoryType);
}

} // namespace
