// What a game object does in its slices: burning, dying and leaving survivors, looking
// around and being seen, its children, lights, loop sound and attached effects.
#include "../support/InterfaceStandIn.h"
#include "../support/EffectRecorder.h"
#include "GameObjectTestWorld.h"

#include "EngineConfig.h"
#include "ModelAnim.h"
#include "effects/EffectEmitter.h"
#include "landscape/SimpleCamera.h"
#include "match/GameMessage.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "shell/Shell.h"
#include "shell/RegisteredSounds.h"
#include "shell/Sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

TEST(ObjectBurning, DamageFollowsTheFadingImpact)
{
    struct Case {
        const char* what;
        int32_t nType;
        float fImpact;
        int nRate;
        uint32_t dwHitPointsAfter;
        float fImpactAfter;
    };
    const Case cases[] = {
        {"a faint fire goes out and does no harm", 0x201, 0.005f, 10, 1000, 0.0f},
        {"a fire fades by a tenth and burns impact x 50 x rate", 0x201, 0.51f, 1, 1000 - 22, 0.459f},
        {"infantry of that kind takes four tenths", 0xAA03, 0.51f, 1, 1000 - 9, 0.459f},
    };
    for (const Case& c : cases) {
        GameObjectTestWorld world;
        CGameObject* pObject = world.Birth(0, world.AddSpec(0, c.nType, 1000), 50.0f, 50.0f);
        pObject->SetImpact(c.fImpact, c.nRate);
        // Time_Last_AI must take this value even in the row where the fire goes out without harm,
        // so burning out does not cut the step short.
        g_dwGameTime = 300;
        EXPECT_EQ(pObject->UpdateSlice(1), 1) << c.what;
        EXPECT_EQ(pObject->m_dwCurrentHitPoints, c.dwHitPointsAfter) << c.what;
        EXPECT_FLOAT_EQ(pObject->fImpact, c.fImpactAfter) << c.what;
        EXPECT_EQ(pObject->Time_Last_AI, 300u) << c.what;
    }
}

TEST(ObjectBurning, AHarmlessFireTakesTheSmokeAwayFromAHealthyObject)
{
    GameObjectTestWorld world;
    const uint32_t dwEffects = g_EngineConfig.Effects;
    // Bit 0 has to be set or AttachEffect returns null and there would be no smoke to take away.
    g_EngineConfig.Effects |= 1;
    CGameObject* pObject = world.Birth(0, world.AddSpec(0, 0x201, 1000), 50.0f, 50.0f);
    EffectSpawnInfo smoke = {};
    smoke.adwWords[1] = 4;
    ASSERT_NE(pObject->AttachEffect(&smoke), nullptr);
    pObject->State |= STATE_DAMAGE_FIRE;
    // 0.011 fades to 0.0099, and 0.0099 x 50 x 1 = 0.495 is less than one hit point. The object
    // therefore keeps its full 1000 points while the fire goes out.
    pObject->SetImpact(0.011f, 1);
    pObject->UpdateSlice(1);
    EXPECT_EQ(pObject->m_nEffects, 0);
    EXPECT_FALSE(pObject->State & STATE_DAMAGE_FIRE);
    // The configuration is global and outlives the test world, so the saved value is put back for
    // the tests that follow.
    g_EngineConfig.Effects = dwEffects;
}

// Death takes two steps. The first marks the building destroyed and takes it off its owner's count
// but leaves it in the object table; the next one empties its slot and leaves the survivors
// behind.
TEST(ObjectBurning, ABuildingBurntDownDiesInItsSliceAndGoesAtItsNextStep)
{
    GameObjectTestWorld world;
    const int nBuilding = world.AddSpec(0, 0x100, 10);
    // The three person kinds that survivors are born from; the owner needs them among its specs
    // before the building goes.
    world.AddSpec(0, 0xCA01, 50);
    world.AddSpec(0, 0xCA03, 50);
    world.AddSpec(0, 0xCA04, 50);
    CGameObject* pBuilding = world.Birth(0, nBuilding, 500.0f, 500.0f, 20);
    pBuilding->fRadius = 10.0f;
    // 1.0 fades to 0.9, and 0.9 x 50 x 100 = 4500 is far above the 10 hit points, so a single
    // slice kills it.
    pBuilding->SetImpact(1.0f, 100);
    // Set by hand so that the drop to 0 shows. The count falls at death, while the building still
    // stands in the table, and not at its removal.
    g_aPlayers[0].m_nObjectCount = 1;
    g_dwGameTime = 900;

    EXPECT_EQ(pBuilding->UpdateSlice(1), 0);
    ASSERT_EQ(g_apObjects[20], pBuilding);
    EXPECT_TRUE(pBuilding->State & STATE_DESTROYED);
    EXPECT_EQ(pBuilding->m_dwTimeOfDeath, 900u);
    EXPECT_EQ(g_aPlayers[0].m_nObjectCount, 0);

    // A slice that does not step it leaves it as it is.
    EXPECT_EQ(pBuilding->UpdateSlice(0), 1);
    ASSERT_EQ(g_apObjects[20], pBuilding);

    // Taken while the dead building is still counted, hence the minus one in the last check.
    const int nBefore = g_nObjects;
    g_dwGameTime = 1200;
    // After this step the test reads only the table and the counter and no longer touches
    // pBuilding.
    EXPECT_EQ(pBuilding->UpdateSlice(1), 0);
    EXPECT_EQ(g_apObjects[20], nullptr);
    // A building without workers leaves two survivors.
    EXPECT_EQ(g_nObjects, nBefore - 1 + 2);
}

// A death at game time 0 is recorded as 1, so a dead object never carries a zero time. The first
// value wins: neither the second Destroy at 5000 nor the Remove after it moves the time.
TEST(ObjectDeath, TimeOfDeathIsNeverZeroAndKeepsTheFirstValue)
{
    GameObjectTestWorld world;
    CGameObject* pObject = world.Birth(0, world.AddSpec(0, 0x201, 100), 50.0f, 50.0f);
    g_dwGameTime = 0;
    pObject->Destroy();
    EXPECT_EQ(pObject->m_dwTimeOfDeath, 1u);
    g_dwGameTime = 5000;
    pObject->Destroy();
    pObject->Remove();
    EXPECT_EQ(pObject->m_dwTimeOfDeath, 1u);
    // Compared with the whole mask because STATE_REMOVED includes the bits of STATE_DESTROYED; a
    // test for nonzero would already pass for an object that is merely destroyed.
    EXPECT_EQ(pObject->State & STATE_REMOVED, STATE_REMOVED);
}

// The number is worked out with a fraction, which is dropped, and is limited to 5. Persons and
// mines leave nobody, and an owner who has quit gets no survivors even from a building full of
// workers.
TEST(SpawnSurvivors, CountsByKindAndOwner)
{
    struct Case {
        const char* what;
        int32_t nType;
        // With 0 the object is born the plain way, which also serves the rows that are not
        // buildings.
        int nWorkers;   // above 0: a building holding that many workers
        bool bResigned;
        int nSurvivors;
    };
    const Case cases[] = {
        {"a building with 3 workers: 6, at most 5", 0x100, 3, false, 5},
        {"a building with its one worker: 3.6 gives 3", 0x100, 1, false, 3},
        {"a structure that holds no workers", 0x100, 0, false, 2},
        {"a tank", 0xA01, 0, false, 1},
        {"a person", 0xCA01, 0, false, 0},
        {"a land mine", 0x2000201, 0, false, 0},
        {"a resigned owner's building", 0x100, 3, true, 0},
    };
    for (const Case& c : cases) {
        GameObjectTestWorld world;
        const int nSpec = world.AddSpec(3, c.nType, 100);
        // Each world starts with its own specs, so the person kinds are added again for every row,
        // and for player 3, who owns the object.
        world.AddSpec(3, 0xCA01, 50);
        world.AddSpec(3, 0xCA03, 50);
        world.AddSpec(3, 0xCA04, 50);
        CGameObject* pObject = c.nWorkers > 0 ? world.BirthStaffedBuilding(3, nSpec, 1500.0f, 1500.0f, c.nWorkers)
                                              : world.Birth(3, nSpec, 1500.0f, 1500.0f);
        g_aPlayers[3].m_bQuit = c.bResigned ? 1 : 0;
        // Counted after the birth of the object and of its workers, so the difference holds the
        // survivors alone.
        const int nBefore = g_nObjects;
        SpawnSurvivors(pObject);
        EXPECT_EQ(g_nObjects - nBefore, c.nSurvivors) << c.what;
        // The walk ends at the dying object, so it checks those that stand ahead of it in the
        // owner's list. Each must be a person within 11 of the centre on either axis, which is a
        // square and not a circle.
        for (CGameObject* p = GetPlayerFirstObject(3); p && p != pObject; p = GetNextPlayerObject(p)) {
            EXPECT_TRUE(HasType(p->Type, TYPE_PERSON)) << c.what;
            EXPECT_LE(std::fabs(p->vPos.x - 1500.0f), 11.0f) << c.what;
            EXPECT_LE(std::fabs(p->vPos.z - 1500.0f), 11.0f) << c.what;
        }
    }
}

// Player 4 owns the ids from 4096 to 5119. The tank sits at 4097 and fillers take 4098 to 5119;
// 4096 stays empty, and still no survivor may be born there or in another player's range.
TEST(SpawnSurvivors, AFullRangeOfIdsBirthsNothing)
{
    GameObjectTestWorld world;
    const int nTank = world.AddSpec(4, 0xA01, 100);
    world.AddSpec(4, 0xCA01, 50);
    world.AddSpec(4, 0xCA03, 50);
    world.AddSpec(4, 0xCA04, 50);
    CGameObject* pTank = world.Birth(4, nTank, 100.0f, 100.0f, 4 * 1024 + 1);
    // Every other id of the range is taken by objects the test holds in the table only.
    std::vector<std::unique_ptr<CGameObject>> apFillers;
    for (int oi = 4 * 1024 + 2; oi < 5 * 1024; ++oi) {
        apFillers.push_back(std::make_unique<CGameObject>(nullptr, nullptr));
        g_apObjects[oi] = apFillers.back().get();
    }
    const int nBefore = g_nObjects;
    SpawnSurvivors(pTank);
    EXPECT_EQ(g_nObjects, nBefore);
    // The fillers are destroyed before the world because they were declared after it. Their slots
    // are cleared first, or the world would be torn down with dangling pointers in the table.
    for (int oi = 4 * 1024 + 2; oi < 5 * 1024; ++oi)
        g_apObjects[oi] = nullptr;
}

// The reach is the viewer's own radius plus a range that depends on its kind, and it is compared
// with an octagonal distance: both offsets added, less half the smaller one.
TEST(Sighting, RangeDependsOnTheViewerAndTheLine)
{
    struct Case {
        const char* what;
        int32_t nViewerType;
        float fViewerRadius;
        // The row at (440, 250) tells the two distances apart. Its straight-line distance is about
        // 180, within the truck's reach of 190, but the octagonal one is 200, so the enemy must
        // stay unseen.
        float fEnemyX;  // the viewer stands at (290, 150)
        float fEnemyZ;
        bool bBlocked;
        bool bSeen;
    };
    const Case cases[] = {
        {"a building of radius 30 sees 200 away: 30 + 300 > 200", 0x100, 30.0f, 490.0f, 150.0f, false, true},
        {"a truck of radius 10 does not: 10 + 180 < 200", 0x201, 10.0f, 490.0f, 150.0f, false, false},
        {"the octagonal distance: 150 + 100 - 50 = 200", 0x201, 10.0f, 440.0f, 250.0f, false, false},
        {"a truck sees 185 away, on the next square", 0x201, 10.0f, 475.0f, 150.0f, false, true},
        {"a land mine sees 40 plus its radius", 0x2000201, 1.0f, 330.0f, 150.0f, false, true},
        {"a blocked line hides the enemy", 0x100, 30.0f, 490.0f, 150.0f, true, false},
    };
    for (const Case& c : cases) {
        GameObjectTestWorld world;
        world.BuildGrid();
        // The blocked row repeats the first one, where the building does see the enemy, with a
        // wall in between. The wall alone makes the difference.
        if (c.bBlocked)
            world.RaiseWall(300.0f, 479.0f);
        CGameObject* pViewer = world.Birth(0, world.AddSpec(0, c.nViewerType, 100), 290.0f, 150.0f);
        pViewer->fRadiusXZ = c.fViewerRadius;
        CGameObject* pEnemy = world.Birth(1, world.AddSpec(1, 0xA01, 100), c.fEnemyX, c.fEnemyZ);
        // It stands on the very spot of the enemy, so range and line are the same for both; its
        // empty mask shows that a viewer does not mark objects of its own side.
        CGameObject* pOwn = world.Birth(0, world.AddSpec(0, 0xA01, 100), c.fEnemyX, c.fEnemyZ);
        g_dwGameTime = 4000;
        pViewer->LookAround();
        // m_dwSeenBy holds one bit per player, and bit 0 belongs to player 0, the viewer's owner.
        EXPECT_EQ((pEnemy->m_dwSeenBy & 1) != 0, c.bSeen) << c.what;
        EXPECT_EQ(pEnemy->IsVisible(), c.bSeen) << c.what;
        EXPECT_EQ(pOwn->m_dwSeenBy, 0u) << c.what;
    }
}

TEST(Sighting, AnEnemyOutOfSightIsHiddenAfter2500Ms)
{
    GameObjectTestWorld world;
    CGameObject* pViewer = world.Birth(0, world.AddSpec(0, 0x100, 100), 100.0f, 100.0f);
    pViewer->fRadiusXZ = 30.0f;
    CGameObject* pEnemy = world.Birth(1, world.AddSpec(1, 0xA01, 100), 200.0f, 100.0f);
    // An enemy is born hidden, so the look below is what reveals it.
    ASSERT_FALSE(pEnemy->IsVisible());
    g_dwGameTime = 1000;
    pViewer->LookAround();
    ASSERT_TRUE(pEnemy->IsVisible());

    struct Step {
        uint32_t dwTime;
        bool bVisible;
        uint32_t dwSeenBy;
    };
    // The enemy was last seen at 1000. At 3500 exactly 2500 ms have passed and it still shows; at
    // 3501 it is hidden, and the mask of players who saw it is cleared in the same call.
    const Step steps[] = {{3000, true, 1}, {3500, true, 1}, {3501, false, 0}};
    for (const Step& s : steps) {
        // No one looks around again in this loop, so the sighting only grows older.
        g_dwGameTime = s.dwTime;
        pEnemy->UpdateFogVisibility();
        EXPECT_EQ(pEnemy->IsVisible(), s.bVisible) << s.dwTime;
        EXPECT_EQ(pEnemy->m_dwSeenBy, s.dwSeenBy) << s.dwTime;
    }
    // This switch shows the enemy although the sighting has expired and nobody has seen it since.
    g_bShowEnemy = 1;
    pEnemy->UpdateFogVisibility();
    EXPECT_TRUE(pEnemy->IsVisible());
}

// A sighting by any player sets that player's bit and the general time, here bit 1, which is the
// value 2. The local time and the visibility change only for the local side, so both stay as they
// were.
TEST(Sighting, SeenByAPlayerWhoIsNotAnAllyStaysHidden)
{
    GameObjectTestWorld world;
    CGameObject* pObject = world.Birth(2, world.AddSpec(2, 0xA01, 100), 100.0f, 100.0f);
    g_dwGameTime = 700;
    pObject->SetSeenBy(1);
    EXPECT_FALSE(pObject->IsVisible());
    EXPECT_EQ(pObject->m_dwSeenBy, 2u);
    EXPECT_EQ(pObject->m_dwSeenTime, 700u);
    EXPECT_EQ(pObject->m_dwLocalSeenTime, 0u);
}

// The wait has to be exceeded, not just reached: with the last look at 0, a slice at 2500 does
// nothing and one at 2501 looks. The repair vehicle looks at both times.
TEST(LookAround, SomeKindsLookOnlyEvery2500Ms)
{
    struct Case {
        const char* what;
        int32_t nType;
        uint32_t dwLastSeenAfter;  // at 2500 ms, last looked at 0
    };
    const Case cases[] = {
        {"a building waits", 0x100, 0},
        {"a resource transporter waits", 0x201, 0},
        {"a worker waits", 0x80C201, 0},
        {"a land mine waits", 0x2000201, 0},
        {"a repair vehicle looks every step", 0x203, 2500},
        {"an armed unit leaves it to its class", 0xA01, 0},
    };
    for (const Case& c : cases) {
        GameObjectTestWorld world;
        CGameObject* pObject = world.Birth(0, world.AddSpec(0, c.nType, 100), 100.0f, 100.0f);
        g_dwGameTime = 2500;
        pObject->UpdateSlice(1);
        EXPECT_EQ(pObject->m_dwLastSeen, c.dwLastSeenAfter) << c.what;
        g_dwGameTime = 2501;
        pObject->UpdateSlice(1);
        // The armed unit is checked at 2500 only, where the base step must have left m_dwLastSeen
        // untouched.
        if (c.nType != 0xA01) {
            EXPECT_EQ(pObject->m_dwLastSeen, 2501u) << c.what;
        }
    }
}

TEST(UpdateChildren, AChildThatDiesInItsStepDoesNotStopItsSiblings)
{
    GameObjectTestWorld world;
    const int nSpec = world.AddSpec(0, 0x201, 100);
    CGameObject* pParent = world.Birth(0, nSpec, 100.0f, 100.0f);
    CGameObject* pDying = world.BirthChild(pParent, 0, nSpec);
    CGameObject* pSibling = world.BirthChild(pParent, 0, nSpec);
    // Copied now because the child is gone after the parent's slice and may no longer be read.
    const uint16_t oiDying = pDying->m_oi;
    // Already destroyed, the child is taken out by its next step, which happens inside the
    // parent's walk over its children. The walk must get past the vanished child and still reach
    // the sibling.
    pDying->SetState(STATE_DESTROYED);
    g_dwGameTime = 600;
    // The 0 reports the child's end; the parent itself lives on and is used below.
    EXPECT_EQ(pParent->UpdateSlice(1), 0);
    EXPECT_EQ(g_apObjects[oiDying], nullptr);
    EXPECT_EQ(pParent->GetFirstGameObjectChild(), pSibling);
    EXPECT_EQ(pSibling->Time_Last_AI, 600u);
    EXPECT_EQ(pSibling->m_wSquare, pParent->m_wSquare);
}

TEST(UpdateChildren, LampsAreLeftAloneAnimatedNodesAndTurretsAreStepped)
{
    // The slice skips the children of an object whose children are all plain nodes (a
    // vehicle's lamps); a node with an animation and a game-object child must still be
    // stepped in every slice, whatever else joins or leaves beside them.
    GameObjectTestWorld world;
    const int nSpec = world.AddSpec(0, 0x201, 100);
    CGameObject* pParent = world.Birth(0, nSpec, 100.0f, 100.0f);
    CGameObject* pOther = world.Birth(0, nSpec, 200.0f, 200.0f);
    auto* pLamp = new C3DObject();
    pParent->Attach(pLamp, 0);
    pParent->Attach(new C3DObject(), 0);
    auto* pAnimated = new C3DObject();
    pAnimated->pModelAnim = new CModelAnimController();
    pAnimated->pModelAnim->Start(0);
    CGameObject* pTurret = world.BirthChild(pParent, 0, nSpec);
    // The turret is born attached, so it is taken off again to let the first rows run without it.
    // It stays alive and is attached later.
    pParent->Detach(pTurret, 0);

    uint32_t dwTime = 0;
    // The rows build on each other: each changes the same parent as the row before left it, so
    // their order matters.
    const struct {
        const char* what;
        std::function<void()> change;
        bool bStepped;
        bool bAnimatedStepped;
        bool bTurretStepped;
    } steps[] = {
        {"two lamps", [] {}, false, false, false},
        {"an animated node among them", [&] { pParent->Attach(pAnimated, 0); }, true, true, false},
        {"a lamp leaves beside it", [&] { pParent->Detach(pLamp, 0); }, true, true, false},
        {"the animated node leaves", [&] { pParent->Detach(pAnimated, 0); }, false, false, false},
        {"a turret joins", [&] { pParent->Attach(pTurret, 0); }, true, false, true},
        {"the turret moves to another object", [&] { pOther->Attach(pTurret, 0); }, false, false, false},
    };
    for (const auto& step : steps) {
        step.change();
        // Every row gets a game time of its own. A stamp equal to dwTime then proves a step in
        // this very slice and not in an earlier one.
        dwTime += 200;
        g_dwGameTime = dwTime;
        pParent->UpdateSlice(1);
        // The answer must follow every Attach and Detach. In the last row nobody calls Detach on
        // the old parent: attaching the turret to pOther has to take it away from pParent as well.
        EXPECT_EQ(pParent->HasSteppedChildren(), step.bStepped) << step.what;
        EXPECT_EQ(pAnimated->pModelAnim->m_dwLastUpdate == dwTime, step.bAnimatedStepped) << step.what;
        EXPECT_EQ(pTurret->Time_Last_AI == dwTime, step.bTurretStepped) << step.what;
    }
    // The third and fourth rows detached these two, so no object owns them any more and the test
    // has to delete them.
    delete pLamp;
    delete pAnimated;
}

// The slice does not switch the lights itself. Once the due time is reached, which includes the
// exact millisecond, it queues one command, and the lights change only when the bundle runs.
TEST(ObjectLights, ADueChangeTravelsAsTheGroupCommand)
{
    GameObjectTestWorld world;
    CGameObject* pObject = world.Birth(0, world.AddSpec(0, 0x201, 100), 100.0f, 100.0f);
    pObject->m_bLightsPending = 1;
    pObject->m_bLightsPendingValue = 1;
    pObject->m_dwLightsDue = 1000;
    g_dwGameTime = 999;
    pObject->UpdateSlice(1);
    EXPECT_EQ(g_PendingCommands.nCount, 0);
    g_dwGameTime = 1000;
    pObject->UpdateSlice(1);
    // The request is cleared when the command is queued, not when it runs, so a slice in between
    // has nothing left to send.
    EXPECT_EQ(pObject->m_bLightsPending, 0);
    ASSERT_EQ(g_PendingCommands.nCount, 1);
    EXPECT_EQ(pObject->m_bLightsOn, 0);
    RunCommandBundle(&g_PendingCommands);
    EXPECT_EQ(pObject->m_bLightsOn, 1);
}

// The sound already has the requested id 42, so the flags alone decide. The loop bit is enough,
// even for a loop that is suspended and not yet playing.
TEST(SetLoopSound, KeepsOnlySoundsWithTheLoopBit)
{
    struct Case {
        const char* what;
        uint32_t dwFlags;
        bool bKept;
    };
    const Case cases[] = {
        {"a fresh loop still suspended", SF_LOOP | SF_SUSPENDED, true},
        {"a loop that plays", SF_LOOP | SF_PLAYING, true},
        {"a sound that plays once", SF_PLAYING, false},
    };
    for (const Case& c : cases) {
        CGameObject object(nullptr, nullptr);
        CRegisteredSound registered;
        registered.m_nId = 42;
        CSound sound;
        sound.m_pRegistered = &registered;
        sound.m_dwFlags = c.dwFlags;
        object.m_pLoopSound = &sound;
        object.SetLoopSound(42);
        EXPECT_EQ(object.m_pLoopSound == &sound, c.bKept) << c.what;
        // All three live on the stack and the object is destroyed last. Cutting the links first
        // keeps it from ending with a pointer to a sound that no longer exists.
        object.m_pLoopSound = nullptr;
        sound.m_pRegistered = nullptr;
    }
}

// A tag of -1 matches every value. Kind 4 with first tag 1 removes records 0 and 3 and leaves 1
// and 2; adding second tag 2 removes record 3 only. The records that stay keep their order.
TEST(AttachedEffects, RemoveByKindAndTags)
{
    struct Effect {
        uint32_t dwKind;
        int32_t nTagA;
        int32_t nTagB;
    };
    const Effect effects[] = {{4, 1, 1}, {4, 2, 1}, {5, 1, 1}, {4, 1, 2}};
    struct Case {
        const char* what;
        int nKind;
        int nTagA;
        int nTagB;
        std::vector<int> left;  // indices into effects, in order
    };
    const Case cases[] = {
        {"every record of the kind, whatever its tags", 4, -1, -1, {2}},
        {"the kind with the first tag", 4, 1, -1, {1, 2}},
        {"the kind with both tags", 4, 1, 2, {0, 1, 2}},
        {"a kind none has", 9, -1, -1, {0, 1, 2, 3}},
    };
    const uint32_t dwEffects = g_EngineConfig.Effects;
    g_EngineConfig.Effects |= 1;
    for (const Case& c : cases) {
        CGameObject object(nullptr, nullptr);
        // A hidden object refuses effects, so it has to be shown before the records are attached.
        object.Show();
        for (const Effect& e : effects) {
            EffectSpawnInfo info = {};
            // Word 1 holds the kind, words 12 and 13 the two tags that RemoveEffects compares.
            info.adwWords[1] = e.dwKind;
            info.adwWords[12] = uint32_t(e.nTagA);
            info.adwWords[13] = uint32_t(e.nTagB);
            ASSERT_NE(object.AttachEffect(&info), nullptr);
        }
        object.RemoveEffects(c.nKind, c.nTagA, c.nTagB);
        ASSERT_EQ(object.m_nEffects, int(c.left.size())) << c.what;
        for (size_t i = 0; i < c.left.size(); ++i) {
            const EffectSpawnInfo& info = object.m_pEffects[i].GetEffect();
            EXPECT_EQ(info.adwWords[1], effects[c.left[i]].dwKind) << c.what;
            EXPECT_EQ(int32_t(info.adwWords[12]), effects[c.left[i]].nTagA) << c.what;
            EXPECT_EQ(int32_t(info.adwWords[13]), effects[c.left[i]].nTagB) << c.what;
        }
    }
    g_EngineConfig.Effects = dwEffects;
}

// Each half breaks one condition and meets the other: first a shown object with bit 0 off, then a
// hidden one with the bit on. Either is enough for a null result.
TEST(AttachedEffects, NoneWithoutTrailsOrOnAHiddenObject)
{
    const uint32_t dwEffects = g_EngineConfig.Effects;
    EffectSpawnInfo info = {};
    CGameObject object(nullptr, nullptr);
    g_EngineConfig.Effects = dwEffects & ~1u;
    object.Show();
    EXPECT_EQ(object.AttachEffect(&info), nullptr);
    g_EngineConfig.Effects = dwEffects | 1u;
    object.Hide();
    EXPECT_EQ(object.AttachEffect(&info), nullptr);
    EXPECT_EQ(object.m_nEffects, 0);
    g_EngineConfig.Effects = dwEffects;
}

}  // namespace

namespace {

// A moving unit leaves the list of its old square and enters that of the new one. The truck also
// drops off the object grid, the mine is filed again in its new cell, and the building stays in
// square 0 whatever its position.
TEST(UpdateSquare, AMovingUnitChangesItsSquare)
{
    struct Case {
        const char* what;
        int32_t nType;
        float fNewX;
        bool bMissingFromOld;
        uint16_t wSquareAfter;
        bool bBackOnGrid;
    };
    const Case cases[] = {
        // bBackOnGrid: filed in the grid cell of its new place afterwards.
        {"a truck crosses into the next square", 0x201, 350.0f, false, 1, false},
        {"a land mine goes back on the grid", 0x2000201, 350.0f, false, 1, true},
        {"a unit missing from its square still moves in", 0x201, 650.0f, true, 2, false},
        {"a building never moves squares", 0x100, 350.0f, false, 0, true},
    };
    for (const Case& c : cases) {
        GameObjectTestWorld world;
        world.BuildGrid();
        const int nSpec = world.AddSpec(0, c.nType, 100);
        CGameObject* pOther = world.Birth(0, nSpec, 100.0f, 100.0f);
        CGameObject* pObject = world.Birth(0, nSpec, 100.0f, 100.0f);
        // The other unit was born first and links to this one, so clearing its link cuts the unit
        // out of the list while m_wSquare still names the square. The move has to cope with not
        // finding it there.
        if (c.bMissingFromOld)
            pOther->m_pNextInSquare = nullptr;
        ASSERT_TRUE(world.IsOnGrid(pObject)) << c.what;
        pObject->SetPosition(c.fNewX, 0.0f, 100.0f);
        pObject->UpdateTransform(0);
        pObject->UpdateSquare();
        EXPECT_EQ(pObject->m_wSquare, c.wSquareAfter) << c.what;
        EXPECT_EQ(GetMapSquare(c.wSquareAfter)->pFirstObject != nullptr, true) << c.what;
        // Only two objects exist, so the one that moved must head the new list, and the one left
        // behind must no longer link to it.
        if (c.wSquareAfter != 0) {
            EXPECT_EQ(GetMapSquare(c.wSquareAfter)->pFirstObject, pObject) << c.what;
            EXPECT_EQ(pOther->m_pNextInSquare, nullptr) << c.what;
        }
        EXPECT_EQ(world.IsOnGrid(pObject), c.bBackOnGrid) << c.what;
        // The building is left out, as it is not filed anew after its position changes.
        if (c.bBackOnGrid && HasType(c.nType, TYPE_MOVING)) {
            EXPECT_EQ(pObject->nFieldOn, g_pObjectGrid->GetCellIndex(c.fNewX, 100.0f)) << c.what;
        }
    }
}

// The limit is a strict quarter: 76 damage leaves 24 of 100 and brings one call, 75 leaves exactly
// 25 and brings none.
TEST(TakeDamage, TheLocalPlayerHearsOfABadlyDamagedObject)
{
    struct Case {
        const char* what;
        int nOwner;
        float fImpact;
        int nDamage;  // of 100
        int nRadioCalls;
    };
    const Case cases[] = {
        {"below a quarter", 0, 0.0f, 76, 1},
        {"exactly a quarter", 0, 0.0f, 75, 0},
        {"while it burns", 0, 0.5f, 90, 0},
        {"another player's", 1, 0.0f, 90, 0},
    };
    for (const Case& c : cases) {
        GameObjectTestWorld world;
        int nCalls = 0;
        // Event 23 counts as 1 and any other as 100, so a wrong event spoils the count instead of
        // passing for the right one.
        const InterfaceStandIn radio([&](int nEvent, uint16_t) { nCalls += nEvent == 23 ? 1 : 100; });
        CGameObject* pObject = world.Birth(c.nOwner, world.AddSpec(c.nOwner, 0x201, 100), 100.0f, 100.0f);
        pObject->SetImpact(c.fImpact, 1);
        EXPECT_EQ(pObject->TakeDamage(c.nDamage), 100 - c.nDamage) << c.what;
        EXPECT_EQ(nCalls, c.nRadioCalls) << c.what;
        // The blow is far larger than the points left, and the result stops at 0 instead of going
        // below. It comes after the count is checked, so calls made at the object's death do not
        // matter.
        EXPECT_EQ(pObject->TakeDamage(1000), 0) << c.what;
    }
}

// Keeps every notice in the order it came, so a test sees a missing notice as well as a repeated
// one.
class WatchingObject : public CGameObject {
public:
    WatchingObject(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CGameObject(pMsg, pSpec) {}
    void OnObjectRemoved(CGameObject* pObject) override { m_apHeard.push_back(pObject); }
    std::vector<CGameObject*> m_apHeard;
};

TEST(ObjectDeath, EveryOtherObjectHearsOfADestructionOrRemoval)
{
    for (const bool bRemove : {false, true}) {
        GameObjectTestWorld world;
        const int nSpec = world.AddSpec(0, 0x201, 100);
        CGameObject* pVictim = world.Birth(0, nSpec, 100.0f, 100.0f, 11);
        // The watcher is built by hand from its own birth message, because it has to be of the
        // derived class to hear the notice.
        const ObjectBirthMessage msg = MakeBirthMessage(12, 0, nSpec, Vec3(200.0f, 0.0f, 100.0f), 0.0f);
        auto* pWatcher = new WatchingObject(&msg, &g_aUnitSpecs[0][nSpec]);
        world.m_Tile.Attach(pWatcher, 0);
        if (bRemove)
            pVictim->Remove();
        else
            pVictim->Destroy();
        EXPECT_EQ(pWatcher->m_apHeard, std::vector<CGameObject*>{pVictim}) << bRemove;
        // The victim can still be read here: even Remove only marks it at this point. After
        // Destroy, the mask leaves just the STATE_DESTROYED bits.
        EXPECT_EQ(pVictim->State & STATE_REMOVED, bRemove ? STATE_REMOVED : STATE_DESTROYED) << bRemove;
    }
}

TEST(ShowDestructionEffects, EffectsByKindAndVisibility)
{
    struct Case {
        const char* what;
        int32_t nType;
        bool bVisible;
        std::vector<uint32_t> kinds;  // of the effects started, in order
    };
    const Case cases[] = {
        {"a vehicle: explosion and scorch", 0x201, true, {3, 6}},
        {"a person: only the scorch", 0xCA01, true, {6}},
        {"an aircraft: only the explosion", 0x18A01, true, {3}},
        {"a ship: only the explosion", 0x80A01, true, {3}},
        {"a hidden object: nothing", 0x201, false, {}},
    };
    for (const Case& c : cases) {
        GameObjectTestWorld world;
        std::vector<EffectSpawnInfo> effects;
        const EffectRecorder recorder(effects);
        CGameObject* pObject = world.Birth(1, world.AddSpec(1, c.nType, 100), 100.0f, 100.0f);
        // Objects of player 1 start hidden, so the last row simply does not show its vehicle.
        if (c.bVisible)
            pObject->Show();
        pObject->ShowDestructionEffects();
        std::vector<uint32_t> kinds;
        for (const EffectSpawnInfo& e : effects) kinds.push_back(e.adwWords[1]);
        EXPECT_EQ(kinds, c.kinds) << c.what;
        // The flag is set only when the effects were really started; a hidden object keeps it at
        // 0.
        EXPECT_EQ(pObject->m_bDestroyEffectsShown, c.bVisible ? 1 : 0) << c.what;
    }
}

// An explosion shakes the camera when it lies within 450 of it on the ground, whatever the
// height, and as hard as twice the object's radius.
TEST(ShowDestructionEffects, AnExplosionNearTheCameraShakesIt)
{
    struct Case {
        const char* what;
        // Only x and z count: 549 - 100 = 449 shakes, 550 - 100 = 450 does not, and a camera 900
        // overhead is at ground distance 0.
        float fCameraX, fCameraY, fCameraZ;
        bool bShakes;
    };
    const Case cases[] = {
        {"camera above the object", 100.0f, 900.0f, 100.0f, true},
        {"camera 449 away", 549.0f, 0.0f, 100.0f, true},
        {"camera 450 away", 550.0f, 0.0f, 100.0f, false},
        {"camera far off", 2000.0f, 0.0f, 2000.0f, false},
    };
    const C3DMatrix savedCamera = g_CameraMatrix;
    for (const Case& c : cases) {
        GameObjectTestWorld world;
        // Shake sources are global and would pile up from row to row, which would spoil the exact
        // count below.
        ResetCameraShake();
        g_CameraMatrix._41 = c.fCameraX;
        g_CameraMatrix._42 = c.fCameraY;
        g_CameraMatrix._43 = c.fCameraZ;
        CGameObject* pObject = world.Birth(1, world.AddSpec(1, 0x201, 100), 100.0f, 100.0f);
        pObject->Show();
        pObject->ShowDestructionEffects();
        // This has to be an ASSERT, since the lines below read the first source and need it to
        // exist.
        ASSERT_EQ(g_ShakeSources.size(), c.bShakes ? 1u : 0u) << c.what;
        if (c.bShakes) {
            EXPECT_EQ(g_ShakeSources[0].fAmplitude, 2.0f * pObject->fRadiusXZ) << c.what;
            EXPECT_EQ(g_ShakeSources[0].afPosition[0], pObject->vWorldPos.x) << c.what;
        }
    }
    ResetCameraShake();
    g_CameraMatrix = savedCamera;
}

}  // namespace
