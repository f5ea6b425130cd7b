// The saved records of game objects: layout, round trip, the length-0 form, damaged
// records and tunnel references.
#include "GameObjectTestWorld.h"
#include "../support/ObjectRecordBytes.h"

#include "3derr.h"
#include "ModelAnim.h"
#include "RecordBytes.h"
#include "objects/ObjectRecord.h"
#include "units/Tunnel.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Saves game objects to bytes, checks sizes and fields at fixed offsets, and loads the bytes into
// other objects to see what is taken over and what is left alone. An object's record is a 40-byte
// node part and 140 bytes of base fields, followed by the records of its children in order.
// Damaged copies are made by overwriting or cutting a good record, and a refused load must leave
// both the object and the reader as they were. The tunnel references and the small persistent
// record are tested in the same way on byte streams of their own.
void PutU32At(std::vector<uint8_t>& bytes, size_t nAt, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[nAt + size_t(i)] = uint8_t(v >> (8 * i));
}

// Low byte first, as the records store it. It overwrites in place and never grows the vector, so
// nAt + 1 must lie inside.
void PutU16At(std::vector<uint8_t>& bytes, size_t nAt, uint16_t v)
{
    bytes[nAt] = uint8_t(v);
    bytes[nAt + 1] = uint8_t(v >> 8);
}

class ObjectRecordTest : public ::testing::Test {
protected:
    CGameObject* Make(float x, uint32_t dwHitPoints)
    {
        CGameObject* pObject = m_World.Birth(0, m_nSpec, x, 200.0f);
        // Set after the birth, so the current hit points can differ from the maximum of 500 that
        // the unit record gives.
        pObject->m_dwCurrentHitPoints = dwHitPoints;
        return pObject;
    }

    // Must stay declared before m_nSpec: members are initialised in declaration order, and m_nSpec
    // calls into the world.
    GameObjectTestWorld m_World;
    int m_nSpec = m_World.AddSpec(0, 0x201, 500, 0x10203);
};

TEST_F(ObjectRecordTest, BaseRecordIs180BytesAndChildrenFollowInOrder)
{
    CGameObject* pObject = Make(100.0f, 400);
    const std::vector<uint8_t> alone = SaveOf(pObject);
    // 40 bytes of node and 140 of base fields. Offsets written below as 40 + n count from the
    // start of the base fields.
    ASSERT_EQ(alone.size(), 180u);
    EXPECT_EQ(GetU32(alone.data() + 40), 500u);       // max hit points
    EXPECT_EQ(GetU32(alone.data() + 44), 400u);       // current hit points
    EXPECT_EQ(GetU32(alone.data() + 40 + 64), 400u);  // and again
    // The unit record was made with 0x10203; the low 16 bits of that are 0x0203.
    EXPECT_EQ(GetU32(alone.data() + 40 + 12), 0x0203u);
    EXPECT_EQ(GetF32(alone.data() + 40 + 20), 100.0f);
    EXPECT_EQ(GetU32(alone.data() + 40 + 48), pObject->State);

    CGameObject* pFirst = m_World.BirthChild(pObject, 0, m_nSpec);
    pFirst->m_dwCurrentHitPoints = 11;
    CGameObject* pSecond = m_World.BirthChild(pObject, 0, m_nSpec);
    pSecond->m_dwCurrentHitPoints = 22;
    const std::vector<uint8_t> all = SaveOf(pObject);
    // Three records of 180 bytes. The first child starts at 180 and the second at 360, and 44
    // bytes into each lie its current hit points.
    ASSERT_EQ(all.size(), 540u);
    EXPECT_EQ(GetU32(all.data() + 180 + 44), 11u);
    EXPECT_EQ(GetU32(all.data() + 360 + 44), 22u);
}

TEST_F(ObjectRecordTest, AControllerLengthensTheNodeRecord)
{
    CGameObject* pObject = Make(100.0f, 400);
    pObject->pModelAnim = new CModelAnimController();
    // The controller's bytes come on top of the usual 40 and 140, so later offsets move when an
    // object has one.
    EXPECT_EQ(SaveOf(pObject).size(), 40u + CModelAnimController::MODEL_RECORD_BYTES + 140u);
}

TEST_F(ObjectRecordTest, ReadIntoAFreshObjectAndWrittenAgainIsByteIdentical)
{
    CGameObject* pObject = Make(123.456f, 321);
    // Unusual values in many fields, so that one lost or swapped on the way would change the bytes
    // written the second time.
    pObject->State = 0x10800000;
    pObject->m_dwTimeOfDeath = 77;
    pObject->m_dwSeenBy = 0x85;
    pObject->m_dwSeenTime = 4321;
    pObject->m_bGivenUnit = 1;
    pObject->m_nOriginalOwner = 3;
    pObject->m_oiContainedBy = 40;
    pObject->m_wPersistAux = 9;
    m_World.BirthChild(pObject, 0, m_nSpec)->m_dwCurrentHitPoints = 7;
    const std::vector<uint8_t> record = SaveOf(pObject);

    // Starts with another position and other hit points, so a match can only come from the record.
    CGameObject* pFresh = Make(900.0f, 500);
    // The child is made beforehand because the load fills the children that the object already
    // has.
    CGameObject* pFreshChild = m_World.BirthChild(pFresh, 0, m_nSpec);
    pFresh->Time_Last_AI = 999;
    ASSERT_TRUE(pFresh->Load(record.data(), int(record.size())));
    EXPECT_EQ(SaveOf(pFresh), record);
    // This time isn't part of the record; a successful load sets it to 0.
    EXPECT_EQ(pFresh->Time_Last_AI, 0u);
    EXPECT_EQ(pFreshChild->m_dwCurrentHitPoints, 7u);
    EXPECT_EQ(pFreshChild->m_wSquare, pFresh->m_wSquare);
}

TEST_F(ObjectRecordTest, LengthZeroRestoresOnlyTheNode)
{
    CGameObject* pSaved = Make(250.0f, 100);
    pSaved->State = 0x10000000;
    const std::vector<uint8_t> record = SaveOf(pSaved);

    CGameObject* pObject = Make(900.0f, 480);
    CRecordReader in(record.data(), record.size());
    // With length 0 just the 40 node bytes are read. The position becomes 250, the hit points stay
    // 480, and the state is set to STATE_STOPPED instead of being read from the base fields.
    ASSERT_TRUE(pObject->LoadRecord(in, 0));
    EXPECT_EQ(in.Offset(), 40u);
    EXPECT_EQ(pObject->vPos.x, 250.0f);
    EXPECT_EQ(pObject->m_dwCurrentHitPoints, 480u);
    EXPECT_EQ(pObject->State, STATE_STOPPED);
}

TEST_F(ObjectRecordTest, ADamagedRecordIsRefusedAndChangesNothing)
{
    CGameObject* pSaved = Make(250.0f, 100);
    m_World.BirthChild(pSaved, 0, m_nSpec);
    const std::vector<uint8_t> good = SaveOf(pSaved);
    ASSERT_EQ(good.size(), 360u);

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // The cuts fall inside a part or at its edge: 39 is one byte short of the node, 119 ends
    // within the base fields, 180 drops the whole child and 239 ends within it. The patched
    // offsets add 40 to reach the base fields, and 180 more for the child.
    const Case cases[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"a node record cut short", [](std::vector<uint8_t>& b) { b.resize(39); }},
        {"base fields cut short", [](std::vector<uint8_t>& b) { b.resize(119); }},
        {"the child's record missing", [](std::vector<uint8_t>& b) { b.resize(180); }},
        {"the child's record cut short", [](std::vector<uint8_t>& b) { b.resize(239); }},
        {"a controller said but not there", [](std::vector<uint8_t>& b) { PutU32At(b, 36, 1); }},
        {"a parent id past the table", [](std::vector<uint8_t>& b) { PutU16At(b, 40 + 52, 8192); }},
        {"a container id past the table", [](std::vector<uint8_t>& b) { PutU16At(b, 40 + 54, 9000); }},
        {"a step group outside 0..2", [](std::vector<uint8_t>& b) { PutU32At(b, 40 + 76, 3); }},
        {"hit-point copies that differ", [](std::vector<uint8_t>& b) { PutU32At(b, 40 + 64, 99); }},
        {"a damaged child", [](std::vector<uint8_t>& b) { PutU32At(b, 180 + 40 + 76, 0xFFFFFFFF); }},
    };
    // Static because the sink is a plain function pointer, and a lambda converted to one can't
    // capture a local.
    static int s_nTraces;
    const EngineTraceSink pfnOldSink = GetEngineTraceSink();
    SetEngineTraceSink([](const char*) { ++s_nTraces; });
    for (const Case& c : cases) {
        s_nTraces = 0;
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        CGameObject* pObject = Make(900.0f, 480);
        // The target has one child, just as the saved object had, so the damage is the only reason
        // for a refusal.
        CGameObject* pChild = m_World.BirthChild(pObject, 0, m_nSpec);
        pObject->Time_Last_AI = 55;
        // Taken after the child is attached, so it covers the child's bytes too. Time_Last_AI
        // isn't saved and therefore gets its own check.
        const std::vector<uint8_t> before = SaveOf(pObject);
        CRecordReader in(bad.data(), bad.size());
        EXPECT_FALSE(pObject->LoadRecord(in, 1)) << c.what;
        EXPECT_EQ(s_nTraces, 1) << c.what;
        // The reader must stand at its start again, even when the fault lies deep in the child's
        // record.
        EXPECT_EQ(in.Offset(), 0u) << c.what;
        EXPECT_EQ(SaveOf(pObject), before) << c.what;
        EXPECT_EQ(pObject->Time_Last_AI, 55u) << c.what;
        EXPECT_EQ(pChild->m_dwCurrentHitPoints, 500u) << c.what;
        EXPECT_FALSE(pObject->Load(bad.data(), int(bad.size()))) << c.what;
    }
    SetEngineTraceSink(pfnOldSink);
}

TEST_F(ObjectRecordTest, TunnelReferences)
{
    CTunnel_Item item(nullptr, nullptr, nullptr, 0, 0);   // in the tunnels' registry
    const uint32_t dwItem = TunnelItemId(&item);
    // The table below uses 5 as the unknown id, so the real item must not happen to have it.
    ASSERT_NE(dwItem, 5u) << "an id no item has, below";
    CGameObject* pObject = Make(100.0f, 400);
    CGameObject* pChild = m_World.BirthChild(pObject, 0, m_nSpec);
    std::vector<uint8_t> out;
    pObject->WriteTunnelItemRef(out);
    // A 32-bit flag of 0 for the object and another for its child, 4 + 4 bytes. An item adds its
    // id after the flag, which makes 12 bytes once the child has one.
    EXPECT_EQ(out, std::vector<uint8_t>(8, 0));
    pChild->m_ptItem = &item;
    out.clear();
    pObject->WriteTunnelItemRef(out);
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(GetU32(out.data() + 4), 1u);
    EXPECT_EQ(GetU32(out.data() + 8), dwItem);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool bRead;
        bool bChildInTunnel;
    };
    const Case cases[] = {
        {"the child in a known tunnel item", out, true, true},
        {"an unknown item leaves none", {0, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0}, true, false},
        {"a flag other than 0 and 1", {2, 0, 0, 0, 0, 0, 0, 0}, false, false},
        {"the child's id missing", {0, 0, 0, 0, 1, 0, 0, 0}, false, false},
        {"the child's record missing", {0, 0, 0, 0}, false, false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a pointer found afterwards was set by this read.
        pChild->m_ptItem = nullptr;
        CRecordReader in(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(pObject->ReadTunnelItemRef(in, 1), c.bRead) << c.what;
        EXPECT_EQ(pChild->m_ptItem != nullptr, c.bChildInTunnel) << c.what;
        // A good read uses up all the bytes, even when the item is unknown; a refused one leaves
        // the reader at 0.
        EXPECT_EQ(in.Offset(), c.bRead ? c.bytes.size() : 0u) << c.what;
    }
}

TEST(PersistentRecord, EightBytesInMemberOrder)
{
    CPersistent value;
    // No byte value repeats, so the output shows both the member order and the byte order:
    // 0x01020304 gives 4, 3, 2, 1, and the aux word comes before the value word.
    value.m_dwPersistValue = 0x01020304;
    value.m_wPersistAux = 0x0506;
    value.m_wPersistValue = 0x0708;
    std::vector<uint8_t> out;
    value.CPersistent::Save(out);
    EXPECT_EQ(out, (std::vector<uint8_t>{4, 3, 2, 1, 6, 5, 8, 7}));
    CPersistent copy;
    // One byte short is refused, and the value keeps its 0 although its own four bytes were there.
    EXPECT_FALSE(copy.Load(out.data(), 7));
    EXPECT_EQ(copy.m_dwPersistValue, 0u);
    EXPECT_TRUE(copy.Load(out.data(), 8));
    EXPECT_EQ(copy.m_wPersistValue, 0x0708);
}

}  // namespace
