// The game object base: birth and registration, the state word, quantisation, the lane
// checksum and the map-square rule.
#include "GameObjectTestWorld.h"

#include "match/MapSquares.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(UpdateChecksum, AddsBytesToFourLanesWithoutCarry)
{
    struct Case {
        const char* what;
        uint32_t dwSum;
        std::vector<uint8_t> bytes;
        uint32_t dwExpected;
    };
    // Byte i goes to lane i % 4, lane 0 being the lowest byte of the sum, and each lane wraps at
    // 256 by itself. In the third case 0x01 + 0x80 = 0x81, 0x7F + 0x01 = 0x80, 0xFF + 0x81 wraps
    // to 0x80 and 0x80 + 0xFF wraps to 0x7F, which reads 0x7F808081.
    const Case cases[] = {
        {"five bytes: the fifth goes to lane 0", 0, {1, 2, 3, 4, 5}, 0x04030206},
        {"a lane wraps without carrying into the next", 0x000000FF, {1, 0, 0, 0}, 0x00000000},
        {"every lane's top bit, with and without a wrap", 0x80FF7F01, {0x80, 0x01, 0x81, 0xFF}, 0x7F808081},
        {"two words", 0x01010101, {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x02, 0x02, 0x02}, 0x02020202},
        {"a ragged end of three bytes fills lanes 0 to 2", 0x10101010, {1, 2, 3}, 0x10131211},
        {"three words and a ragged end of two", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 0x1815201C},
        {"no bytes leave the sum", 0xDEADBEEF, {}, 0xDEADBEEF},
    };
    // For the case without bytes data() may be null, so a length of zero has to return before
    // anything is read.
    for (const Case& c : cases)
        EXPECT_EQ(UpdateChecksum(c.dwSum, c.bytes.data(), uint32_t(c.bytes.size()), 0), c.dwExpected) << c.what;
}

// A sum of many fields of every width, as an object's checksum adds them, is the sum of
// adding their words one by one with AddChecksumLanes: the two sums that take turns and the
// byte-wise register addition change nothing, whichever sum a field falls to.
TEST(ChecksumSum, ManyFieldsOfEveryWidthGiveTheWordByWordSum)
{
    std::vector<uint8_t> bytes(64);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(0xF3 + i * 37);  // lanes wrap often
    // The widths add up to 63, which fits the 64 bytes. After the first two-byte field the
    // positions are no longer multiples of four, so unaligned fields are read as well.
    const uint32_t aWidths[] = {4, 2, 4, 1, 4, 4, 3, 8, 2, 4, 1, 12, 4, 2, 4, 4};
    for (const uint32_t dwStart : {0u, 0xFFFFFFFFu, 0x80FF7F01u}) {
        ChecksumSum sum(dwStart);
        uint32_t dwExpected = dwStart;
        size_t nPos = 0;
        for (const uint32_t n : aWidths) {
            sum.Add(bytes.data() + nPos, n);
            // Every field starts again at lane 0, wherever it lies in the buffer. A width of 3
            // gives one word with a zero top byte, and 12 gives three words.
            for (uint32_t i = 0; i < n; i += 4) {
                uint32_t w = 0;
                for (uint32_t k = 0; k < 4 && i + k < n; ++k) w |= uint32_t(bytes[nPos + i + k]) << (8 * k);
                dwExpected = AddChecksumLanes(dwExpected, w);
            }
            nPos += n;
            // The total is asked for after every field, so reading it must not disturb the
            // additions that follow.
            EXPECT_EQ(sum.Total(), dwExpected) << "start " << dwStart << ", after " << nPos << " bytes";
        }
    }
}

TEST(QuantizeTransform, TruncatesPositionsAndAnglesTowardZero)
{
    struct Case {
        float fIn;
        float fOut;
    };
    // Values are cut to thousandths. The negative case tells truncation from rounding down:
    // -1.2349 becomes -1.234 and not -1.235.
    const Case cases[] = {{1.2349f, 1.234f}, {-1.2349f, -1.234f}, {0.0009f, 0.0f}, {250.5f, 250.5f}};
    for (const Case& c : cases) {
        CGameObject object(nullptr, nullptr);
        object.SetPosition(c.fIn, c.fIn, c.fIn);
        object.SetRotation(c.fIn, 0.0f, 0.0f);
        object.SetRotationOrder(513);
        object.QuantizeTransform();
        EXPECT_FLOAT_EQ(object.vPos.x, c.fOut) << c.fIn;
        EXPECT_FLOAT_EQ(object.vPos.z, c.fOut) << c.fIn;
        EXPECT_FLOAT_EQ(object.eRot.x, c.fOut) << c.fIn;
        // The world position must follow the cut position without a separate call to update the
        // transform.
        EXPECT_FLOAT_EQ(object.vWorldPos.x, c.fOut) << c.fIn;
    }
}

TEST(QuantizeTransform, GivesUpAfterTenThousandChildren)
{
    CGameObject parent(nullptr, nullptr);
    // The bound is inclusive, so the parent gets one child more than the limit and the walk has to
    // stop by throwing.
    for (int i = 0; i <= kLoopSentryLimit; ++i) {
        auto* pChild = new CGameObject(nullptr, nullptr);
        pChild->dwKind = NODE_KIND_GAME_OBJECT;
        parent.Attach(pChild, 0);
    }
    try {
        parent.QuantizeTransform();
        FAIL() << "no loop sentry";
    } catch (const char* pszWhat) {
        EXPECT_STREQ(pszWhat, "loop sentry");
    }
}

TEST(SetState, KeepsOneValuePerGroup)
{
    struct Case {
        const char* what;
        uint32_t dwBefore;
        uint32_t dwBits;
        uint32_t dwAfter;
        bool bChanged;
    };
    // The state word holds groups of which one value at a time may stand, and setting a value
    // clears the rest of its own group. Setting 0x40000000 on 0x6000000 drops engagement 2
    // (0x2000000), keeps the motion value 0x4000000 and gives 0x44000000. Bits already present are
    // not a change: engagement 3 contains the bit of engagement 1, so asking for 1 leaves 3 in
    // place.
    const Case cases[] = {
        {"moving replaces stopped", 0x4000000, 0x10000000, 0x10000000, true},
        {"destroyed clears the engagement value, keeps the motion", 0x6000000, 0x40000000, 0x44000000, true},
        {"removed follows destroyed", 0x44000000, 0xC0000000, 0xC4000000, true},
        {"engagement 1 replaces engagement 2", 0x6000000, 0x1000000, 0x5000000, true},
        {"bits all present change nothing", 0x4000000, 0x4000000, 0x4000000, false},
        {"engagement 1 inside engagement 3 is already present", 0x7000000, 0x1000000, 0x7000000, false},
        {"the one-shot bit ends up set", 0x4000000, 0x10000, 0x4010000, true},
        {"a bit outside the groups is only added", 0x4000000, 0x800000, 0x4800000, true},
    };
    for (const Case& c : cases) {
        CGameObject object(nullptr, nullptr);
        // Written directly, so that the starting value does not itself pass through the group
        // rules.
        object.State = c.dwBefore;
        EXPECT_EQ(object.SetState(c.dwBits), c.bChanged) << c.what;
        EXPECT_EQ(object.State, c.dwAfter) << c.what;
    }
}

TEST(SetState, ReachesGameObjectChildrenEvenWithoutChange)
{
    CGameObject parent(nullptr, nullptr);
    auto* pChild = new CGameObject(nullptr, nullptr);
    // The walks over the children recognise a game object by this kind bit.
    pChild->dwKind = NODE_KIND_GAME_OBJECT;
    pChild->State = 0x10000000;
    parent.Attach(pChild, 0);
    auto* pNode = new C3DObject();  // not a game object: never asked
    parent.Attach(pNode, 0);

    // A new object already carries 0x4000000, so the parent reports no change. The child does not
    // have it and must still be reached: the early answer for the parent may not cut off the walk.
    EXPECT_FALSE(parent.SetState(0x4000000));
    EXPECT_EQ(pChild->State, 0x4000000u);
}

TEST(GameObjectChildren, AreFoundAmongTheOtherNodesUntilTheLastLeaves)
{
    // Lights and effects stand among the children; the walks skip an object whose children
    // hold no game object, so each attaching, leaving and moving between parents must show.
    CGameObject parent(nullptr, nullptr), other(nullptr, nullptr);
    auto turret = [] {
        auto* p = new CGameObject(nullptr, nullptr);
        p->dwKind = NODE_KIND_GAME_OBJECT;
        return p;
    };
    CGameObject* pA = turret();
    CGameObject* pB = turret();
    auto* pLight = new C3DObject();
    // The steps run in order, each on the tree the one before it left, so they cannot be reordered
    // or tried alone. The expected pointers are the first game object child of each parent after
    // the step.
    const struct {
        const char* what;
        std::function<void()> change;
        CGameObject *pFirst, *pOtherFirst;
    } steps[] = {
        {"a light only", [&] { parent.Attach(pLight, 0); }, nullptr, nullptr},
        {"two among lights", [&] { parent.Attach(pA, 0); parent.Attach(new C3DObject(), 0); parent.Attach(pB, 0); },
         pA, nullptr},
        {"the first detached", [&] { parent.Detach(pA, 0); }, pB, nullptr},
        {"the second moved to another parent", [&] { other.Attach(pB, 0); }, nullptr, pB},
        {"the first attached again", [&] { parent.Attach(pA, 0); }, pA, pB},
        {"a light leaves", [&] { parent.Detach(pLight, 0); }, pA, pB},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(parent.GetFirstGameObjectChild(), step.pFirst) << step.what;
        EXPECT_EQ(other.GetFirstGameObjectChild(), step.pOtherFirst) << step.what;
        if (step.pFirst) {
            // Cleared first, so that the value found afterwards can have come only through the
            // parent.
            step.pFirst->State = 0;
            parent.SetState(0x4000000);
            EXPECT_EQ(step.pFirst->State, 0x4000000u) << step.what << ": the state reaches it";
        }
    }
    // The last step left the light without a parent, so the test has to free it.
    delete pLight;
}

TEST(SetState, OneShotLeavesAParentOfThatKind)
{
    C3DGroup holder;
    // The one-shot bit takes an object out of its parent when the parent is of this kind.
    holder.dwKind = 0x20000000;
    auto* pObject = new CGameObject(nullptr, nullptr);
    holder.Attach(pObject, 0);
    pObject->SetState(STATE_ONE_SHOT);
    // Both ends of the link are checked: the object's parent pointer and the holder's list of
    // children.
    EXPECT_EQ(pObject->pParent, nullptr);
    EXPECT_EQ(holder.pFirstChild, nullptr);
    // Detached, it no longer belongs to a tree and is freed here.
    delete pObject;
}

TEST(GameObjectBirth, RegistersByKind)
{
    struct Case {
        const char* what;
        int32_t nType;
        int32_t nPrice;
        bool bInOwnerChain;
        int32_t nAITask;
        uint32_t dwPersist;
    };
    // The price becomes the persist value, cut to its low 16 bits: 0x12345 gives 0x2345, while 300
    // passes whole. The last case is registered in the table like the others but stays out of its
    // owner's chain and starts with AI task 0 in place of -1.
    const Case cases[] = {
        {"a tank", 0xA01, 0x12345, true, -1, 0x2345},
        {"a building", 0x60102, 0, true, -1, 0},
        {"an uncounted kind", 0x600, 300, false, 0, 300},
    };
    for (const Case& c : cases) {
        // A new world for each case, so that id 1030, one of player 1's, is free again and the
        // owner's chain is empty.
        GameObjectTestWorld world;
        const int nSpec = world.AddSpec(1, c.nType, 250, c.nPrice);
        const int nBefore = g_nObjects;
        CGameObject* pObject = world.Birth(1, nSpec, 100.0f, 100.0f, 1030);
        EXPECT_EQ(g_apObjects[1030], pObject) << c.what;
        EXPECT_EQ(g_nObjects, nBefore + 1) << c.what;
        EXPECT_TRUE(g_bObjectSetChanged) << c.what;
        EXPECT_EQ(pObject->m_dwMaxHitPoints, 250u) << c.what;
        EXPECT_EQ(pObject->m_dwCurrentHitPoints, 250u) << c.what;
        EXPECT_EQ(pObject->Type, uint32_t(c.nType)) << c.what;
        EXPECT_EQ(pObject->m_wPlayer, 1) << c.what;
        EXPECT_EQ(GetPlayerFirstObject(1) == pObject, c.bInOwnerChain) << c.what;
        EXPECT_EQ(pObject->m_nAITask, c.nAITask) << c.what;
        EXPECT_EQ(pObject->m_dwPersistValue, c.dwPersist) << c.what;
        EXPECT_EQ(pObject->m_wPersistValue, uint16_t(c.dwPersist)) << c.what;
        EXPECT_EQ(pObject->num, c.nType) << c.what;
        EXPECT_TRUE(pObject->dwKind & NODE_KIND_GAME_OBJECT) << c.what;
    }
}

TEST(GameObjectBirth, WithoutSpecIsNotRegistered)
{
    GameObjectTestWorld world;
    const ObjectBirthMessage msg = MakeBirthMessage(5, 0, 0, Vec3(10.0f, 0.0f, 10.0f), 0.0f);
    // The message offers id 5 and a place on the map, but without a spec neither is used: the
    // object takes no slot, square or chain and gets 10 hit points. It stands after the world so
    // that it is destroyed before it.
    CGameObject object(&msg, nullptr);
    EXPECT_EQ(object.m_dwCurrentHitPoints, 10u);
    EXPECT_EQ(object.m_oi, kNoObject);
    EXPECT_EQ(g_apObjects[5], nullptr);
    EXPECT_EQ(object.m_wSquare, kNoObject);
    EXPECT_EQ(GetPlayerFirstObject(0), nullptr);
}

TEST(GameObjectBirth, OwnerChainTakesNewObjectsAtTheFront)
{
    GameObjectTestWorld world;
    const int nSpec = world.AddSpec(2, 0x201, 100);
    CGameObject* pFirst = world.Birth(2, nSpec, 0.0f, 0.0f);
    CGameObject* pSecond = world.Birth(2, nSpec, 0.0f, 0.0f);
    EXPECT_EQ(GetPlayerFirstObject(2), pSecond);
    // The chain runs from the newest to the oldest, the opposite of a map square's chain, which
    // grows at its end.
    EXPECT_EQ(GetNextPlayerObject(pSecond), pFirst);
    EXPECT_EQ(GetNextPlayerObject(pFirst), nullptr);
}

TEST(GameObjectBirth, ArmedBirthsStepTheRoundRobinGroup)
{
    GameObjectTestWorld world;
    const int nArmed = world.AddSpec(0, 0xA01, 100);
    const int nUnarmed = world.AddSpec(0, 0x201, 100);
    // Six armed births with an unarmed one after the second: it takes the current group
    // and does not move it on.
    const int anSpecs[] = {nArmed, nArmed, nUnarmed, nArmed, nArmed, nArmed, nArmed};
    // The group counts 0, 1, 2 and wraps. The unarmed third birth reads 2 and leaves it, so the
    // armed fourth reads 2 again and the rest go on with 0, 1, 2.
    const int anGroups[] = {0, 1, 2, 2, 0, 1, 2};
    for (size_t i = 0; i < std::size(anSpecs); ++i)
        EXPECT_EQ(world.Birth(0, anSpecs[i], 0.0f, 0.0f)->m_nNextAiToStep, anGroups[i]) << i;
}

TEST(GameObjectBirth, FilesIntoTheSquareAtTheEndOfItsChain)
{
    struct Case {
        const char* what;
        float x;
        float z;
        uint16_t wSquare;
    };
    // The map has ten columns of 300, and a square's number is row * 10 + column. Positions
    // outside are held to the nearest column and row: x = 3000 would be column 10 and becomes 9,
    // and x = -20 with z = 650 gives column 0 in row 2, which is 20.
    const Case cases[] = {
        {"the lower corner", 0.0f, 0.0f, 0},
        {"just past the first square", 301.0f, 0.0f, 1},
        {"the far x edge lands in the last column", 3000.0f, 0.0f, 9},
        {"beyond the far corner", 3500.0f, 3500.0f, 99},
        {"below the lower edge", -20.0f, 650.0f, 20},
    };
    for (const Case& c : cases) {
        GameObjectTestWorld world;
        const int nSpec = world.AddSpec(0, 0x201, 100);
        CGameObject* pFirst = world.Birth(0, nSpec, c.x, c.z);
        CGameObject* pSecond = world.Birth(0, nSpec, c.x, c.z);
        EXPECT_EQ(pFirst->m_wSquare, c.wSquare) << c.what;
        EXPECT_EQ(GetMapSquare(c.wSquare)->pFirstObject, pFirst) << c.what;
        // The second birth at the same spot goes behind the first, so the square's first object
        // does not change.
        EXPECT_EQ(pFirst->m_pNextInSquare, pSecond) << c.what;
        EXPECT_EQ(pSecond->m_pNextInSquare, nullptr) << c.what;
    }
}

TEST(IsValidObjectId, RefusesIdsOutsideTheTable)
{
    GameObjectTestWorld world;
    const int nSpec = world.AddSpec(0, 0x201, 100);
    world.Birth(0, nSpec, 0.0f, 0.0f, 7);
    struct Case {
        uint16_t oi;
        bool bValid;
    };
    // Id 8 lies in the table but its slot is empty; 8192 is the first id past the table. Both
    // lookups must refuse such ids before indexing, and GetGameObject answers with null.
    const Case cases[] = {{7, true}, {8, false}, {kNoObject, false}, {8192, false}, {9000, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidObjectId(c.oi), c.bValid) << c.oi;
        EXPECT_EQ(GetGameObject(c.oi) != nullptr, c.bValid) << c.oi;
    }
}

TEST(ComputeChecksum, CoversTheListedFieldsOnly)
{
    struct Case {
        const char* what;
        void (*change)(CGameObject*);
        bool bChanges;
    };
    // Each change writes one field directly, so the result shows whether ComputeChecksum reads
    // that field. Of the world position and angles, height and the x angle do not count.
    const Case cases[] = {
        {"world x", [](CGameObject* p) { p->vWorldPos.x += 1.0f; }, true},
        {"heading", [](CGameObject* p) { p->eWorldRot.y += 0.5f; }, true},
        {"state", [](CGameObject* p) { p->State ^= 0x800000; }, true},
        {"seen by", [](CGameObject* p) { p->m_dwSeenBy = 4; }, true},
        {"step group", [](CGameObject* p) { p->m_nNextAiToStep = 2; }, true},
        {"world height", [](CGameObject* p) { p->vWorldPos.y += 7.0f; }, false},
        {"the other angles", [](CGameObject* p) { p->eWorldRot.x += 0.25f; }, false},
        {"time of death", [](CGameObject* p) { p->m_dwTimeOfDeath = 77; }, false},
    };
    for (const Case& c : cases) {
        GameObjectTestWorld world;
        const int nSpec = world.AddSpec(0, 0x201, 100);
        CGameObject* pObject = world.Birth(0, nSpec, 120.0f, 130.0f);
        // The baseline is computed after the birth and just before the change, so the changed
        // field is the one difference between the two sums.
        pObject->ComputeChecksum();
        const uint32_t dwBefore = pObject->Checksum;
        c.change(pObject);
        pObject->ComputeChecksum();
        EXPECT_EQ(pObject->Checksum != dwBefore, c.bChanges) << c.what;
    }
}

TEST(ComputeChecksum, AddsEachChildsChecksum)
{
    GameObjectTestWorld world;
    const int nSpec = world.AddSpec(0, 0x201, 100);
    CGameObject* pParent = world.Birth(0, nSpec, 120.0f, 130.0f);
    pParent->ComputeChecksum();
    const uint32_t dwAlone = pParent->Checksum;
    CGameObject* pChild = world.BirthChild(pParent, 0, nSpec);
    pParent->ComputeChecksum();
    // The child's checksum goes in as four more bytes after the parent's own fields, lane by lane.
    // The parent's call also brings the child's sum up to date, so it is read afterwards.
    EXPECT_EQ(pParent->Checksum, UpdateChecksum(dwAlone, &pChild->Checksum, 4, 0));
    // A child's sum of zero would make the check above pass even if nothing had been added.
    EXPECT_NE(pChild->Checksum, 0u);
}

}  // namespace
