// How objects leave the match: the destruction notice, the removal command, the chain of
// all objects, the fault guard's drop and the unit-group command.
#include "MoveableTestWorld.h"

#include "ai/AIEnemy.h"
#include "ai/AITask.h"
#include "interface/InterfaceSeams.h"
#include "match/GameMessage.h"
#include "match/ObjectRemoval.h"
#include "match/Slices.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// These tests follow an object out of every structure that refers to it: the id table, its map
// square, its player's chain, the chain of all objects, the scene tree and the AI tasks. They
// reach removal through the command message, by id, through the fault guard's drop, through
// destruction and through the deletion of a scene parent, then inspect the neighbours that remain.
// The message builders write raw bytes at fixed offsets, and AsMessage passes them to the handlers
// as a message. The last tests cover the button updates after a lost truck and the group command.
std::vector<uint8_t> RemoveMessage(uint16_t oi, int32_t nSize = kRemoveObjectSize)
{
    // The buffer is 16 bytes whatever nSize says. A test can thus declare a message too short
    // while the bytes behind it still exist.
    std::vector<uint8_t> msg(16, 0);
    WriteMessageI32(msg.data(), 0, CMD_REMOVE_OBJECT);
    WriteMessageI32(msg.data(), 4, nSize);
    WriteMessageU16(msg.data(), 12, oi);
    return msg;
}

const CGameMessage* AsMessage(const std::vector<uint8_t>& bytes)
{
    // The result points into the vector and is valid only as long as that lives. A temporary
    // vector passed straight into a handler call lasts until the call is over.
    return reinterpret_cast<const CGameMessage*>(bytes.data());
}

TEST(OnCommandRemoveObject, IgnoresWhatItCannotRemove)
{
    struct Case {
        const char* what;
        uint16_t oi;
        int32_t nSize;
    };
    // Size 13 ends after the first byte of the two-byte id at offset 12. The id written there is
    // 11, a live object, so only the size check can keep it from being removed.
    const Case cases[] = {
        {"id 8192", 8192, kRemoveObjectSize},
        {"id 0xFFFF", kNoObject, kRemoveObjectSize},
        {"an empty slot", 12, kRemoveObjectSize},
        {"a message too short for its id", 11, 13},
    };
    for (const Case& c : cases) {
        GameObjectTestWorld world;
        CGameObject* pObject = world.Birth(0, world.AddSpec(0, 0x201, 100), 100.0f, 100.0f, 11);
        const int nBefore = g_nObjects;
        EXPECT_EQ(OnCommandRemoveObject(AsMessage(RemoveMessage(c.oi, c.nSize))), 0) << c.what;
        EXPECT_EQ(g_nObjects, nBefore) << c.what;
        EXPECT_EQ(g_apObjects[11], pObject) << c.what;
    }
}

TEST(OnCommandRemoveObject, TakesTheObjectOutOfEverything)
{
    GameObjectTestWorld world;
    const int nSpec = world.AddSpec(0, 0x201, 100);
    CGameObject* pFirst = world.Birth(0, nSpec, 100.0f, 100.0f, 11);
    CGameObject* pGone = world.Birth(0, nSpec, 100.0f, 100.0f, 12);
    CGameObject* pLast = world.Birth(0, nSpec, 100.0f, 100.0f, 13);
    // The chain through m_pNextObject is rebuilt so that it holds all three objects before the
    // middle one goes.
    RebuildObjectChain();
    // The square is read now because pGone must not be touched once the command has removed it.
    const uint16_t wSquare = pGone->m_wSquare;
    const int nBefore = g_nObjects;

    EXPECT_EQ(OnCommandRemoveObject(AsMessage(RemoveMessage(12))), 1);
    EXPECT_EQ(g_apObjects[12], nullptr);
    EXPECT_EQ(g_nObjects, nBefore - 1);
    EXPECT_EQ(GameObjectTestWorld::CountInSquare(wSquare), 2);
    EXPECT_EQ(pFirst->m_pNextInSquare, pLast);
    EXPECT_EQ(pFirst->m_pNextObject, pLast);
    // The player's chain runs from the newest object to the oldest, so 13 leads and 11 follows.
    // The square, the chain of all objects and the scene children run the other way, from 11 to
    // 13.
    EXPECT_EQ(GetPlayerFirstObject(0), pLast);
    EXPECT_EQ(GetNextPlayerObject(pLast), pFirst);
    EXPECT_EQ(world.m_Tile.pFirstChild, pFirst);
    EXPECT_EQ(pFirst->pNext, pLast);
}

TEST(OnCommandRemoveObject, ClearsTheAITasksWhileTheObjectStillLives)
{
    GameObjectTestWorld world;
    CGameObject* pObject = world.Birth(0, world.AddSpec(0, 0x201, 100), 100.0f, 100.0f, 11);
    // Its owner's task has it as a member, computer player 2 lists it in a target. Both
    // let go of it only while the object can still be looked up.
    CAITask task;
    task.m_Members.Add(11);
    pObject->m_apAITask[0] = &task;
    CAITarget target;
    // The observer has to be set before AddObject, which enters the target in the object's slot
    // for that player, here slot 2.
    target.m_nObserver = 2;
    target.AddObject(11);
    // The slots share one pointer type: the owner's slot holds a task, while another player's
    // holds a target stored under a cast. Removal must tell them apart by the slot's player.
    ASSERT_EQ(pObject->m_apAITask[2], reinterpret_cast<CAITask*>(&target));
    RemoveObjectById(11);
    EXPECT_EQ(task.m_Members.Find(11), -1);
    EXPECT_EQ(target.m_nItemCount, 0);
    EXPECT_EQ(target.m_pFirstItem, nullptr);
}

TEST(OnCommandRemoveObject, RegisteredChildrenLeaveTheTableWithTheirParent)
{
    GameObjectTestWorld world;
    const int nSpec = world.AddSpec(0, 0x201, 100);
    CGameObject* pParent = world.Birth(0, nSpec, 100.0f, 100.0f, 11);
    // Only the child's id is kept, since the child goes together with its parent and a pointer to
    // it would dangle.
    const uint16_t oiChild = world.BirthChild(pParent, 0, nSpec)->m_oi;
    const uint16_t wSquare = pParent->m_wSquare;
    RemoveObjectById(11);
    EXPECT_EQ(g_apObjects[oiChild], nullptr);
    EXPECT_EQ(GameObjectTestWorld::CountInSquare(wSquare), 0);
    EXPECT_EQ(GetPlayerFirstObject(0), nullptr);
}

TEST(UnlinkFromObjectChain, LinksThePredecessorToTheSuccessor)
{
    struct Case {
        const char* what;
        int nUnlink;  // index of the three objects, -1 for an object outside the chain
        std::vector<int> left;
    };
    // The lists give the indices left in chain order, which is birth order, so a swapped or lost
    // link fails as well as a missing object.
    const Case cases[] = {
        {"the head", 0, {1, 2}},
        {"the middle", 1, {0, 2}},
        {"the last", 2, {0, 1}},
        {"one outside the chain", -1, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        GameObjectTestWorld world;
        const int nSpec = world.AddSpec(0, 0x201, 100);
        CGameObject* apObjects[3];
        for (int i = 0; i < 3; ++i)
            apObjects[i] = world.Birth(0, nSpec, 100.0f * float(i), 100.0f);
        RebuildObjectChain();
        // This object was never put in the chain. Unlinking it must leave the three others linked,
        // instead of cutting the chain when no predecessor is found.
        CGameObject outside(nullptr, nullptr);
        UnlinkFromObjectChain(c.nUnlink < 0 ? &outside : apObjects[c.nUnlink]);
        std::vector<int> left;
        for (CGameObject* p = GetFirstGameObject(); p; p = p->m_pNextObject)
            for (int i = 0; i < 3; ++i)
                if (p == apObjects[i])
                    left.push_back(i);
        EXPECT_EQ(left, c.left) << c.what;
    }
}

TEST(DropFaultyObject, UnlinksTheOffenderFully)
{
    GameObjectTestWorld world;
    CGameObject* pObject = world.Birth(1, world.AddSpec(1, 0xA01, 100), 700.0f, 100.0f, 1030);
    RebuildObjectChain();
    // The square is noted before the drop. Afterwards the test looks only at the tables and
    // chains, not at the object.
    const uint16_t wSquare = pObject->m_wSquare;
    DropFaultyObject(pObject);
    EXPECT_EQ(g_apObjects[1030], nullptr);
    EXPECT_EQ(GameObjectTestWorld::CountInSquare(wSquare), 0);
    EXPECT_EQ(GetPlayerFirstObject(1), nullptr);
    EXPECT_EQ(GetFirstGameObject(), nullptr);
    EXPECT_EQ(world.m_Tile.pFirstChild, nullptr);
}

TEST(ObjectDeletion, AnObjectDeletedWithItsSceneParentLeavesNothingBehind)
{
    GameObjectTestWorld world;
    const int nSpec = world.AddSpec(0, 0x201, 100);
    auto* pTile = new C3DGroup();
    world.m_Tile.Attach(pTile, 0);
    CGameObject* pKept = world.Birth(0, nSpec, 100.0f, 100.0f, 11);
    CGameObject* pGone = world.Birth(0, nSpec, 100.0f, 100.0f, 12);
    // The object moves from the world's tile to the heap-made group, while pKept stays behind.
    // Only pGone is then deleted along with the group.
    world.m_Tile.Detach(pGone, 0);
    pTile->Attach(pGone, 0);
    RebuildObjectChain();
    world.m_Tile.Detach(pTile, 0);
    // No removal command runs here. Deleting the group deletes its child, and that alone must take
    // the object out of the id table, the square and both chains, or pKept would keep links to
    // freed memory.
    delete pTile;
    EXPECT_EQ(g_apObjects[12], nullptr);
    EXPECT_EQ(pKept->m_pNextInSquare, nullptr);
    EXPECT_EQ(GetFirstGameObject(), pKept);
    EXPECT_EQ(pKept->m_pNextObject, nullptr);
    EXPECT_EQ(GetPlayerFirstObject(0), pKept);
}

TEST(DestroyObject, StartsDestructionOrRemovesUncountedKindsAtOnce)
{
    struct Case {
        const char* what;
        int32_t nType;
        bool bStillInTable;
    };
    const Case cases[] = {
        {"a vehicle begins to die", 0x201, true},
        {"an uncounted kind goes at once", 0x600, false},
    };
    for (const Case& c : cases) {
        GameObjectTestWorld world;
        CGameObject* pObject = world.Birth(2, world.AddSpec(2, c.nType, 100), 100.0f, 100.0f, 2050);
        g_aPlayers[2].m_nObjectCount = 5;
        EXPECT_EQ(DestroyObjectById(2050), 1) << c.what;
        // The count drops from 5 to 4 for both kinds, and for the vehicle already when destruction
        // starts, not when it finally leaves the table.
        EXPECT_EQ(g_aPlayers[2].m_nObjectCount, 4) << c.what;
        EXPECT_EQ(g_apObjects[2050] != nullptr, c.bStillInTable) << c.what;
        // The pointer may be read only while the table still holds the object; the kind that goes
        // at once leaves it dangling.
        if (c.bStillInTable) {
            EXPECT_TRUE(pObject->State & STATE_DESTROYED) << c.what;
        }
        EXPECT_EQ(DestroyObjectById(2051), 0) << c.what;
    }
}

// A truck that is lost takes its pending building off the production panel's buttons,
// unless another of the owner's trucks still carries a building of that type.
TEST(OnCommandRemoveObject, ALostTruckUpdatesTheButtonsOfItsPendingBuilding)
{
    struct Listener : OrderInterfaceListener {
        void UpdateUnitButtonInfo(int nWhat, int32_t nTypeCode, int nProduct) override
        {
            calls.push_back({nWhat, nTypeCode, nProduct});
        }
        std::vector<std::array<int32_t, 3>> calls;
    };
    struct Case {
        const char* what;
        int32_t nBuilding;       // the type the lost truck carries
        int32_t nOtherBuilding;  // the type another truck carries; 0 for no other truck
        bool bUpdated;
    };
    const Case cases[] = {
        {"the only power station to come", 0x60106, 0, true},
        {"another truck carries a power station too", 0x60106, 0x60106, false},
        {"another truck carries something else", 0x60106, 0x60102, true},
        {"a kind that changes no button", 0x102, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MoveableTestWorld world;
        Listener listener;
        // The listener is a local object registered by pointer. It is unregistered right after the
        // command, so that nothing that happens as the world is torn down can reach it or add
        // calls.
        SetOrderInterfaceListener(&listener);
        const int nTruck = world.AddSpec(0, 0x202, 100);
        ConstructionTruck* pLost = world.BirthTruck(0, nTruck, world.AddSpec(0, c.nBuilding, 100), 100.0f, 100.0f);
        if (c.nOtherBuilding != 0)
            world.BirthTruck(0, nTruck, world.AddSpec(0, c.nOtherBuilding, 100), 200.0f, 100.0f);
        EXPECT_EQ(OnCommandRemoveObject(AsMessage(RemoveMessage(pLost->m_oi))), 1);
        SetOrderInterfaceListener(nullptr);
        // An update is expected as exactly one call carrying the lost building's type between two
        // zeros; otherwise the list must stay empty.
        const std::vector<std::array<int32_t, 3>> expected =
            c.bUpdated ? std::vector<std::array<int32_t, 3>>{{0, c.nBuilding, 0}} : std::vector<std::array<int32_t, 3>>{};
        EXPECT_EQ(listener.calls, expected);
    }
}

std::vector<uint8_t> SetGroupMessage(uint8_t bValue, uint16_t nCount, const std::vector<uint16_t>& ids)
{
    std::vector<uint8_t> msg(size_t(kSetGroupHeaderSize) + 2 * ids.size() + 1, 0);
    WriteMessageI32(msg.data(), 0, CMD_SET_GROUP);
    // The declared size counts the header and the ids actually present, not the spare byte at the
    // buffer's end. nCount is written separately, so a test can claim more ids than the message
    // holds.
    WriteMessageI32(msg.data(), 4, int32_t(kSetGroupHeaderSize + 2 * ids.size()));
    msg[12] = bValue;
    WriteMessageU16(msg.data(), 13, nCount);
    for (size_t i = 0; i < ids.size(); ++i)
        WriteMessageU16(msg.data(), kSetGroupHeaderSize + 2 * i, ids[i]);
    return msg;
}

TEST(OnCommandSetGroup, SetsTheLightsOfTheListedLiveObjects)
{
    struct Case {
        const char* what;
        uint16_t nCount;
        std::vector<uint16_t> ids;
        int nResult;
        bool bFirstOn;
        bool bSecondOn;
    };
    // In the third row the count says 3 but only two ids follow. Both name live objects, yet
    // neither light goes on, so the length is checked before the first id is applied. A single bad
    // id, by contrast, is skipped and the others still count.
    const Case cases[] = {
        {"both listed", 2, {11, 12}, 1, true, true},
        {"a dead and a foreign id are passed over", 3, {12, 99, 9000}, 1, false, true},
        {"a count past the message is refused whole", 3, {11, 12}, 0, false, false},
        {"a count of none", 0, {}, 1, false, false},
    };
    for (const Case& c : cases) {
        GameObjectTestWorld world;
        const int nSpec = world.AddSpec(0, 0x201, 100);
        CGameObject* pFirst = world.Birth(0, nSpec, 100.0f, 100.0f, 11);
        CGameObject* pSecond = world.Birth(0, nSpec, 100.0f, 100.0f, 12);
        const std::vector<uint8_t> msg = SetGroupMessage(1, c.nCount, c.ids);
        EXPECT_EQ(OnCommandSetGroup(AsMessage(msg)), c.nResult) << c.what;
        EXPECT_EQ(pFirst->m_bLightsOn, c.bFirstOn ? 1 : 0) << c.what;
        EXPECT_EQ(pSecond->m_bLightsOn, c.bSecondOn ? 1 : 0) << c.what;
    }
}

}  // namespace
