// The object factory: the birth message's bytes, the checks that refuse a bad birth before
// anything changes, the class tables, the construction truck and companions.
#include "FactoryTestWorld.h"

#include "../engine/TraceCapture.h"
#include "match/GameMessage.h"
#include "economy/Building.h"
#include "interface/InterfaceSeams.h"
#include "objects/ArmedVehicle.h"
#include "objects/ConstructionTruck.h"
#include "objects/Door.h"
#include "objects/ObjectFactory.h"
#include "objects/Weapon.h"
#include "units/Infantry.h"
#include "units/Projectile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Looks for the text anywhere inside a captured line, so the tests can name just the telling part
// of a message. The lines come from TraceCapture, and each test that calls this first puts a
// TraceCapture on its stack.
bool Traced(const std::string& text)
{
    const auto& lines = TraceCapture::Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The production buildings the local build panel was told of.
struct BuildPanel final : ObjectInterfaceListener {
    // Keeps the buildings in the order they are reported and leaves duplicates in, so a test can
    // check both the number of calls and which building came first.
    void RegisterProductionBuilding(CGameObject* pBuilding) override { registered.push_back(pBuilding); }
    std::vector<CGameObject*> registered;
};

class Factory : public FactoryWorld {
protected:
    // The base empties the tables and players first; after that the panel starts to listen.
    void SetUp() override
    {
        FactoryWorld::SetUp();
        SetObjectInterfaceListener(&m_Panel);
    }
    // The listener is a bare pointer to m_Panel, which dies with the fixture. It is taken back
    // before the base resets the world, so nothing born or cleared later can call into a dead
    // panel.
    void TearDown() override
    {
        SetObjectInterfaceListener(nullptr);
        FactoryWorld::TearDown();
    }
    BuildPanel m_Panel;
};

TEST_F(Factory, BirthMessageFieldsLieAtTheirOffsets)
{
    // The values are picked so that each field shows in the bytes: id 0x0401 must appear low byte
    // first as 01 04 at offset 12, the owner as 1, 0 at 14 and the spec index 7 at 16.
    ObjectBirthMessage m = MakeBirthMessage(0x0401, 1, 7, Vec3(1.5f, 2.0f, -3.0f), 0.25f);
    m.nSender = 0x11223344;
    m.nExtra = -2;
    uint8_t b[kBirthMessageSize];
    WriteBirthMessage(m, b);
    // Message type 1 and size 52, then the sender, id, owner and spec index, 20 bytes in all. The
    // position fills the next 12, so the rotation starts at 32 and its y lies at 36.
    const uint8_t head[] = {1, 0, 0, 0, 52, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x01, 0x04, 1, 0, 7, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(b, head, sizeof head));
    float f;
    std::memcpy(&f, b + 36, 4);
    EXPECT_EQ(0.25f, f);  // the heading is the rotation's y
    EXPECT_EQ(0x01, b[44]);
    EXPECT_EQ(0x02, b[45]);  // order 513
    // The extra value is signed: -2 is stored as FE FF FF FF, of which the lowest byte is checked.
    EXPECT_EQ(0xFE, b[48]);
    ObjectBirthMessage back;
    // Reading and writing again must give the same 52 bytes. Comparing bytes and not fields also
    // catches a field that the reader drops or puts elsewhere.
    ASSERT_TRUE(ReadBirthMessage(b, sizeof b, &back));
    uint8_t again[kBirthMessageSize];
    WriteBirthMessage(back, again);
    EXPECT_EQ(0, std::memcmp(b, again, sizeof b));
}

TEST_F(Factory, ReaderRefusesShortOrForeignMessages)
{
    // Four bytes longer than a message, so that a buffer with something after the message can be
    // tried: a longer buffer is accepted, one byte too few is not.
    uint8_t b[kBirthMessageSize + 4] = {};
    WriteBirthMessage(MakeBirthMessage(1, 0, 0, Vec3(), 0.0f), b);
    ObjectBirthMessage out;
    out.oi = 77;
    EXPECT_FALSE(ReadBirthMessage(b, kBirthMessageSize - 1, &out));
    EXPECT_TRUE(ReadBirthMessage(b, kBirthMessageSize + 4, &out));
    // The length argument is still large enough here, so the refusal can come from the size field
    // alone. It is put back to 52 before the type is changed, to keep the two causes apart.
    b[4] = 51;  // size field says 51
    EXPECT_FALSE(ReadBirthMessage(b, sizeof b, &out));
    b[4] = 52;
    b[0] = 2;  // another message type
    EXPECT_FALSE(ReadBirthMessage(b, sizeof b, &out));
}

TEST_F(Factory, BadBirthsAreRefusedWithATraceAndTouchNothing)
{
    // Two records make 0 and 1 the valid spec indices, so 2 in the table below is the first one
    // past the end.
    AddSpecs(1, {0xAA01, 0xAA01});
    // An owner's ids start one above owner * 1024: player 1 has 1025 to 2047. 1024 and 2048 are
    // therefore both refused below, and 1029 is a good id that is taken by a live object.
    const uint16_t oiLive = 1024 + 5;
    const ObjectBirthMessage live = MakeBirthMessage(oiLive, 1, 0, Vec3(), 0.0f);
    ASSERT_NE(nullptr, BirthObject(&live));
    struct Case {
        const char* what;
        uint16_t oi;
        uint16_t nPlayer;
        int32_t nSpec;
        const char* trace;
    } cases[] = {
        {"spec index equal to the count", 1025, 1, 2, "ERROR : couldn't find spec to build: 2"},
        {"negative spec index", 1025, 1, -1, "ERROR : couldn't find spec to build: -1"},
        {"spec index 0xFFFF", 1025, 1, 0xFFFF, "ERROR : couldn't find spec to build: 65535"},
        {"owner 8", 8 * 1024 + 1, 8, 0, "owner out of range"},
        {"owner 0xFFFF", 1025, 0xFFFF, 0, "owner out of range"},
        {"id 0xFFFF", 0xFFFF, 1, 0, "id outside"},
        {"id of another player", 2 * 1024 + 1, 1, 0, "id outside"},
        {"first id below the range", 1024, 1, 0, "id outside"},
        {"id past the range", 2 * 1024, 1, 0, "id outside"},
        {"slot taken", oiLive, 1, 0, "id already in use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case, so that a message from an earlier case cannot satisfy
        // this one.
        TraceCapture trace;
        const int32_t nCount = g_aPlayers[1].m_nObjectCount;
        CGameObject* pLive = g_apObjects[oiLive];
        // The message is made for player 0 and the owner written over it afterwards, so that
        // owners such as 8 and 0xFFFF stand in the field exactly as the case gives them.
        ObjectBirthMessage m = MakeBirthMessage(c.oi, 0, c.nSpec, Vec3(), 0.0f);
        m.nPlayer = c.nPlayer;
        EXPECT_EQ(nullptr, BirthObject(&m));
        EXPECT_TRUE(Traced(c.trace));
        EXPECT_EQ(nCount, g_aPlayers[1].m_nObjectCount);
        EXPECT_EQ(pLive, g_apObjects[oiLive]);
        // Ids such as 0xFFFF have no slot in the table, and indexing with them would read past its
        // end. The live object's slot is left out because it is rightly filled.
        if (c.oi < kMaxObjects && c.oi != oiLive) {
            EXPECT_EQ(nullptr, g_apObjects[c.oi]);
        }
    }
}

TEST_F(Factory, CommandOneRunsTheBirthAndRefusesATruncatedMessage)
{
    AddSpec(0, 0xAA01);
    uint8_t b[kBirthMessageSize];
    WriteBirthMessage(MakeBirthMessage(3, 0, 0, Vec3(10.0f, 0.0f, 20.0f), 0.0f), b);
    TraceCapture trace;
    CGameMessage* pMsg = reinterpret_cast<CGameMessage*>(b);
    // The cast lays the message header over the buffer, so this overwrites the size that
    // WriteBirthMessage stored. All other bytes stay good, and the same buffer is accepted once
    // the size is 52 again.
    pMsg->nSize = 40;
    OnCommandBirthObject(pMsg);
    EXPECT_EQ(nullptr, g_apObjects[3]);
    EXPECT_TRUE(Traced("birth refused"));
    pMsg->nSize = 52;
    OnCommandBirthObject(pMsg);
    ASSERT_NE(nullptr, g_apObjects[3]);
    EXPECT_EQ(1, g_aPlayers[0].m_nObjectCount);
    EXPECT_EQ(0xAA01u, g_apObjects[3]->Type);
}

TEST_F(Factory, TypeCodesChooseTheirClasses)
{
    // Neighbouring codes need not share a class: 0x201 is a transporter while 0x202 is plain, and
    // 0xCA06 is infantry while 0xCA07 is plain. Code 0 is also plain and not an error.
    const struct {
        int32_t nType;
        BirthClass eClass;
    } rows[] = {
        {0x201, BirthResourceTransporter},  {0x204, BirthResourceTransporter2}, {0x100A02, BirthArmedVehicle},
        {0x100A04, BirthArmedVehicleB},     {0x180A01, BirthArmedShip},         {0xCA06, BirthInfantry},
        {0x118A03, BirthAircraftStd},       {0x18A05, BirthAircraftExt},        {0x2000201, BirthLandMine},
        {0x8801, BirthSpecial},             {0x60102, BirthSpecial},            {0x101, BirthSpecial},
        {0x202, BirthPlain},                {0xCA07, BirthPlain},               {0, BirthPlain},
    };
    for (const auto& r : rows) EXPECT_EQ(r.eClass, GetBirthClass(r.nType)) << std::hex << r.nType;
    // This second table is asked when the structure itself is to be built. 0x60102 and 0x101 are
    // special in the first table; here 0x101 has no class at all. The class alone does not settle
    // the companion: 0x60105 and 0x60101 are both processing plants, but just the first brings a
    // 0x204.
    const struct {
        int32_t nType;
        BirthClass eClass;
        int32_t nCompanion;
        bool bPanel;
    } structures[] = {
        {0x20101, BirthExtractor, 0x201, false},       {0x60105, BirthProcessingPlant, 0x204, false},
        {0x60101, BirthProcessingPlant, 0, false},     {0x60103, BirthAirfield, 0, true},
        {0x200101, BirthTunnelEntrance, 0x408201, false}, {0x200102, BirthOfficialEntryDoor, 0, false},
        {0x101, BirthNone, 0, false},
    };
    for (const auto& r : structures) {
        const StructureEntry e = GetStructureEntry(r.nType);
        EXPECT_EQ(r.eClass, e.eClass) << std::hex << r.nType;
        EXPECT_EQ(r.nCompanion, e.nCompanionType) << std::hex << r.nType;
        EXPECT_EQ(r.bPanel, e.bBuildPanel) << std::hex << r.nType;
    }
}

// A class not built yet is stood in for, with a trace: a kind that moves by a moving unit
// with its navigator, so that orders drive it; any other kind by a plain game object.
TEST_F(Factory, AnUnknownTypeIsAPlainObjectAndAKnownOneItsOwnClass)
{
    AddSpecs(0, {0x12045, 0xA01});
    TraceCapture trace;
    ObjectBirthMessage a = MakeBirthMessage(1, 0, 0, Vec3(), 0.0f);
    CGameObject* pPlain = BirthObject(&a);
    ASSERT_NE(nullptr, pPlain);
    EXPECT_TRUE(Traced("birth of unhandled object type"));
    EXPECT_EQ(nullptr, dynamic_cast<CMoveable*>(pPlain));
    ObjectBirthMessage b = MakeBirthMessage(2, 0, 1, Vec3(), 0.0f);
    const CArmedVehicle* pArmed = dynamic_cast<CArmedVehicle*>(BirthObject(&b));
    ASSERT_NE(nullptr, pArmed);
    EXPECT_TRUE(pArmed->HasNavigator());
    EXPECT_EQ(2, g_aPlayers[0].m_nObjectCount);
}

TEST_F(Factory, InfantryGetsTheSpecsValueAsItsRounds)
{
    const int i = AddSpec(0, 0xCA03);
    ShellSpec shell;
    shell.nTypeCode = 0x601;
    UnitSpec& spec = g_aUnitSpecs[0][i];
    spec.nInfantryValue = 4242;
    // One mount with one shell in its first slot gives the soldier the single weapon whose rounds
    // are checked below.
    spec.nMountCount = 1;
    spec.aWeaponSlots[0].apShells[0] = &shell;
    spec.aWeaponSlots[0].nShells = 1;
    ObjectBirthMessage m = MakeBirthMessage(1, 0, i, Vec3(), 0.0f);
    // The message brings no extra value, so the 4242 rounds can have come from nowhere but the
    // spec.
    ASSERT_EQ(0, m.nExtra);
    const CInfantry* pSoldier = dynamic_cast<CInfantry*>(BirthObject(&m));
    ASSERT_NE(nullptr, pSoldier);
    ASSERT_EQ(1, pSoldier->m_nWeapons);
    EXPECT_EQ(4242, pSoldier->m_apWeapons[0]->m_nRounds);
    EXPECT_EQ(&spec, pSoldier->m_pSpec);
}

TEST_F(Factory, AFactoryMessageBuildsATruckWithAFreshId)
{
    // Index 1 is the structure that the message asks for and index 2 the truck. The truck's record
    // is found by its type 0x202, since the message never names it.
    AddSpecs(0, {0xAA01, 0x60102, 0x202});
    ObjectBirthMessage m = MakeBirthMessage(500, 0, 1, Vec3(5.0f, 0.0f, 6.0f), 1.0f);
    const ConstructionTruck* pTruck = dynamic_cast<ConstructionTruck*>(BirthObject(&m));
    ASSERT_NE(nullptr, pTruck);
    EXPECT_NE(500, pTruck->m_oi);
    EXPECT_EQ(pTruck, g_apObjects[pTruck->m_oi]);
    EXPECT_EQ(nullptr, g_apObjects[500]);  // the factory's own id waits for the truck
    EXPECT_EQ(&g_aUnitSpecs[0][2], pTruck->m_pSpec);
    // The truck carries the birth message of the building with its id of 500 unchanged, together
    // with the building's spec, so that the building can be born from it later.
    EXPECT_EQ(500, pTruck->m_BuildingBirth.oi);
    EXPECT_EQ(&g_aUnitSpecs[0][1], pTruck->m_pBuildingSpec);
    EXPECT_EQ(1, g_aPlayers[0].m_nObjectCount);
}

TEST_F(Factory, AStructureWithoutATruckSpecCreatesNothing)
{
    // With no 0x202 record the search for the truck gives -1, which then fails as any bad spec
    // index does. That is why the trace names -1 although the message's own index 0 is valid.
    AddSpecs(0, {0x60102});
    TraceCapture trace;
    ObjectBirthMessage m = MakeBirthMessage(1, 0, 0, Vec3(), 0.0f);
    EXPECT_EQ(nullptr, BirthObject(&m));
    EXPECT_TRUE(Traced("ERROR : couldn't find spec to build: -1"));
    EXPECT_EQ(0, g_aPlayers[0].m_nObjectCount);
    EXPECT_EQ(0, g_nObjects);
}

TEST_F(Factory, StructuresGetTheirCompanionAndPanel)
{
    // The messages below name these records by position: 0 the extractor, 2 the structure with a
    // panel entry, 3 a type that has no structure entry. Record 1 is the extractor's companion and
    // is found by type.
    AddSpecs(0, {0x20101, 0x201, 0x60102, 0x999});
    AddSpecs(1, {0x60102});

    ObjectBirthMessage extractor = MakeBirthMessage(10, 0, 0, Vec3(3.0f, 0.0f, 4.0f), 0.0f);
    CBuilding* pExtractor = AsBuilding(BirthStructure(&extractor, 1));
    ASSERT_NE(nullptr, pExtractor);
    // The companion passes the building's door on its way out.
    CGameObject* pCompanion = GetGameObject(pExtractor->GetDoor()->GetUnit());
    ASSERT_NE(nullptr, pCompanion);
    EXPECT_EQ(0x201u, pCompanion->Type);
    EXPECT_EQ(pExtractor->m_oi, pCompanion->m_oiContainedBy);
    EXPECT_EQ(1, g_aPlayers[0].m_nObjectCount);  // the companion is a birth; the building is not

    // The same extractor with 0 as the second argument: it is built without a companion, the door
    // stays empty and the owner's count does not move.
    ObjectBirthMessage without = MakeBirthMessage(11, 0, 0, Vec3(), 0.0f);
    CBuilding* pWithout = AsBuilding(BirthStructure(&without, 0));
    ASSERT_NE(nullptr, pWithout);
    EXPECT_EQ(kNoObject, pWithout->GetDoor()->GetUnit());
    EXPECT_EQ(1, g_aPlayers[0].m_nObjectCount);

    ObjectBirthMessage own = MakeBirthMessage(12, 0, 2, Vec3(), 0.0f);
    CGameObject* pOwn = BirthStructure(&own, 0);
    // The same structure type for player 1, while the local player is 0. It is built but not
    // reported, so the panel knows of one building; the two extractors before it were not reported
    // either.
    ObjectBirthMessage foreign = MakeBirthMessage(1025, 1, 0, Vec3(), 0.0f);
    ASSERT_NE(nullptr, BirthStructure(&foreign, 0));
    ASSERT_EQ(1u, m_Panel.registered.size());
    EXPECT_EQ(pOwn, m_Panel.registered[0]);

    ObjectBirthMessage unknown = MakeBirthMessage(13, 0, 3, Vec3(), 0.0f);
    // A type without a structure entry yields null even when a companion is asked for, and its id
    // stays free.
    EXPECT_EQ(nullptr, BirthStructure(&unknown, 1));
    EXPECT_EQ(nullptr, g_apObjects[13]);
}

TEST_F(Factory, ACompanionWithoutAFreeIdIsSkipped)
{
    AddSpecs(0, {0x20101, 0x201});
    // Fill every id but the building's own.
    for (uint16_t oi = 2; oi < 1024; ++oi) {
        ObjectBirthMessage m = MakeBirthMessage(oi, 0, 1, Vec3(), 0.0f);
        ASSERT_NE(nullptr, BirthObject(&m));
    }
    ObjectBirthMessage building = MakeBirthMessage(1, 0, 0, Vec3(), 0.0f);
    TraceCapture trace;
    const CBuilding* pBuilding = AsBuilding(BirthStructure(&building, 1));
    // The building is born all the same: a companion that cannot be had costs a trace and leaves
    // the door empty.
    ASSERT_NE(nullptr, pBuilding);
    EXPECT_EQ(kNoObject, pBuilding->GetDoor()->GetUnit());
    EXPECT_TRUE(Traced("no free id"));
}

} // namespace
