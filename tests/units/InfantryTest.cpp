// Soldiers: the animation queue's rules, what the model plays and when, idle variants,
// preferred and excluded targets, shots that do not count, sound and record.
#include "InfantryTestWorld.h"

#include "objects/ArmedWeapons.h"
#include "objects/ObjectRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// These type codes pick a soldier's behaviour. The riflemen and snipers share the handling of
// excluded targets below, and the rocket trooper is the contrasting case.
constexpr int32_t kRifleman = 0xCA01;
constexpr int32_t kRocketTrooper = 0xCA02;
constexpr int32_t kSniper = 0xCA04;

// Runs the animation step at a game time, as the frames between slices do.
void AnimateAt(CInfantryAnimated* p, uint32_t dwTime)
{
    // The order matters: the controller advances first, so that UpdateAnimations can see in the
    // same call that a one-shot range has ended and take the next queued state. A soldier born
    // without a controller skips that part but still gets its own step.
    g_dwGameTime = dwTime;
    if (p->pModelAnim)
        p->pModelAnim->Update(dwTime);
    p->UpdateAnimations();
}

// Reads the range straight from the controller, so the object must have been born with one.
std::pair<int32_t, int32_t> Frames(const C3DObject* p) { return {p->pModelAnim->m_nFirst, p->pModelAnim->m_nLast}; }

} // namespace

// Each row puts a new soldier into a given state, performs one action and compares the whole
// queue, front entry first. No animation step runs, so nothing is taken off the queue before the
// comparison. In the rows 1 is stand, 2 walk, 3 to 5 before, during and after firing, 6 a hit and
// 7 after a hit.
TEST(Infantry, QueueRules)
{
    enum Action { Fire, Damage, ShotAt, Walk, Stand, Push6, Push4 };
    struct Case {
        const char* what;
        int nState;
        std::vector<int> queue;
        bool bMoving;
        bool bAttacking;
        // One bit for each state the model has frames for: bit s stands for state s.
        uint32_t dwStates;
        Action action;
        std::vector<int> expected;
    };
    // Bits 1 to 12, so each state from stand to the last idle variant has frames. The row with 0x6
    // keeps bits 1 and 2, stand and walk, and masking out 0x20 removes bit 5, the after-firing
    // frames.
    const uint32_t kAll = 0x1FFE;
    const Case cases[] = {
        {"fire from stand plays before-firing, then firing", 1, {}, false, false, kAll, Fire, {3, 4}},
        {"firing again keeps the queue as long", 1, {3, 4}, false, false, kAll, Fire, {3, 4}},
        {"firing while the firing frames play", 4, {}, false, false, kAll, Fire, {4}},
        {"a walker fires without the animation", 2, {}, true, false, kAll, Fire, {}},
        {"firing after a hit stands first, and the stand gives way", 7, {}, false, false, kAll, Fire, {3, 4}},
        {"a model without firing frames queues nothing", 1, {}, false, false, 0x6, Fire, {}},
        {"damage while moving: hit, after a hit, walk", 2, {}, true, false, kAll, Damage, {6, 7, 2}},
        {"further damage while after-hit is queued adds nothing", 2, {6, 7, 2}, true, false, kAll, Damage, {6, 7, 2}},
        {"damage while attacking adds nothing", 1, {}, false, true, kAll, Damage, {}},
        {"damage while standing", 1, {}, false, false, kAll, Damage, {6}},
        {"damage while firing", 4, {}, false, false, kAll, Damage, {}},
        {"shot at while moving", 2, {}, true, false, kAll, ShotAt, {}},
        {"shot at while standing", 1, {}, false, false, kAll, ShotAt, {6}},
        {"shot at while attacking", 1, {}, false, true, kAll, ShotAt, {}},
        {"walking from stand", 1, {}, false, false, kAll, Walk, {2}},
        {"walking after firing finishes the firing first", 4, {}, false, false, kAll, Walk, {5, 2}},
        {"walking while walking", 2, {}, true, false, kAll, Walk, {}},
        {"stand after firing", 4, {}, false, false, kAll, Stand, {5, 1}},
        {"stand after firing without after-firing frames", 4, {}, false, false, kAll & ~0x20u, Stand, {1}},
        {"stand after a hit", 6, {}, false, false, kAll, Stand, {7, 1}},
        {"stand while standing", 1, {}, false, false, kAll, Stand, {}},
        {"a queued stand gives way to the next state", 5, {1}, false, false, kAll, Push6, {6}},
        {"the same state is never queued twice in a row", 1, {3, 4}, false, false, kAll, Push4, {3, 4}},
    };
    for (const Case& c : cases) {
        // A world for each row keeps the states and flags set below from reaching the next one.
        InfantryTestWorld world;
        CInfantry* p = world.BirthSoldier(0, kRifleman, 100.0f, 100.0f, false);
        p->m_nAnimState = c.nState;
        // The entries and the count are written separately and must agree: the queue's length is
        // m_nQueuedStates, not the first zero entry. A row's queue may hold at most
        // kInfantryQueueSize states.
        for (size_t i = 0; i < c.queue.size(); ++i)
            p->m_anStateQueue[i] = c.queue[i];
        p->m_nQueuedStates = int32_t(c.queue.size());
        p->m_dwAnimStates = c.dwStates;
        // The old motion bits are cleared before the new one is set, so the soldier is not in two
        // motion states at once.
        if (c.bMoving)
            p->State = (p->State & ~STATE_MOTION_GROUP) | STATE_MOVING_KEPT;
        if (c.bAttacking)
            p->m_nAttackState = 4;
        switch (c.action) {
        case Fire: p->OnShotFired(nullptr); break;
        case Damage: p->TakeDamage(1); break;
        // Despite its name, Reserved is the call for being shot at: it queues the hit for a
        // standing soldier and nothing for a moving or attacking one.
        case ShotAt: p->Reserved(); break;
        case Walk: p->QueueWalk(); break;
        case Stand: p->QueueStand(); break;
        case Push6: p->QueueAnimState(6); break;
        case Push4: p->QueueAnimState(4); break;
        }
        EXPECT_EQ(InfantryTestWorld::Queue(p), c.expected) << c.what;
        // Entries behind the last are 0.
        for (int i = p->m_nQueuedStates; i < kInfantryQueueSize; ++i)
            EXPECT_EQ(p->m_anStateQueue[i], 0) << c.what;
        ArmedTestWorld::Delete(p);
    }
}

// The fill alternates 6 and 7 because a state equal to the last entry would not lengthen the
// queue, and the loop would end with free places left.
TEST(Infantry, APushIntoAFullQueueIsRefused)
{
    InfantryTestWorld world;
    CInfantry* p = world.BirthSoldier(0, kRifleman, 100.0f, 100.0f, false);
    for (int i = 0; i < kInfantryQueueSize; ++i)
        ASSERT_TRUE(p->QueueAnimState(i % 2 == 0 ? 6 : 7));
    const std::vector<int> full = InfantryTestWorld::Queue(p);
    // A refused push must report false and also leave the entries as they were, hence the
    // comparison with the copy taken before it.
    EXPECT_FALSE(p->QueueAnimState(2));
    EXPECT_EQ(InfantryTestWorld::Queue(p), full);
    // A push that first takes the same state off the end still fits.
    EXPECT_TRUE(p->QueueAnimState(6));
    // One entry came off and one went on, so the count is still the full size and has not run past
    // the array.
    EXPECT_EQ(p->m_nQueuedStates, kInfantryQueueSize);
    ArmedTestWorld::Delete(p);
}

TEST(Infantry, ShotsDoNotCountForMerit)
{
    InfantryTestWorld world;
    CInfantry* pSoldier = world.BirthSoldier(0, kRifleman, 100.0f, 100.0f, false);
    // The tank is the control: it gets the same five calls and counts them, which shows that the
    // soldier's zero comes from its own handling of the shot.
    CArmed* pTank = world.BirthArmed(0, 0xAA01, 200.0f, 100.0f);
    for (int i = 0; i < 5; ++i) {
        pSoldier->OnShotFired(nullptr);
        pTank->OnShotFired(nullptr);
    }
    EXPECT_EQ(pSoldier->m_num_shots_fired, 0);
    EXPECT_EQ(pTank->m_num_shots_fired, 5);
    ArmedTestWorld::Delete(pSoldier);
    ArmedTestWorld::Delete(pTank);
}

TEST(Infantry, FiringFromStandPlaysTheBeforeAndFiringFrames)
{
    InfantryTestWorld world;
    CInfantry* p = world.BirthSoldier(0, kRifleman, 100.0f, 100.0f);
    EXPECT_EQ(Frames(p), std::make_pair(5267, 5268));
    p->OnShotFired(nullptr);
    // The queue holds 3 and 4 at this point, and this step takes the 3 off and starts its range at
    // time 1000.
    AnimateAt(p, 1000);
    EXPECT_EQ(p->m_nAnimState, 3);
    EXPECT_EQ(Frames(p), std::make_pair(4433, 4767));
    // Mode 1 plays a range once, and mode 2, seen in the walk test, repeats it.
    EXPECT_EQ(p->pModelAnim->m_dwMode, 1u);
    // A one-shot range plays to its end before the next state is taken.
    AnimateAt(p, 1300);
    // Frames advance one per millisecond. The range 4433 to 4767 is 334 frames long, so started at
    // 1000 it ends at 1334: 1300 is still inside it and 1335 is just past it.
    EXPECT_EQ(p->m_nAnimState, 3);
    AnimateAt(p, 1335);
    EXPECT_EQ(p->m_nAnimState, 4);
    EXPECT_EQ(Frames(p), std::make_pair(4767, 4933));
    // Firing stays the state when its frames end with nothing queued.
    AnimateAt(p, 1600);
    // The firing range has 166 frames and began at 1335, so it is over by about 1501, well before
    // 1600.
    EXPECT_EQ(p->pModelAnim->m_dwState, uint32_t(ANIM_STOPPED));
    EXPECT_EQ(p->m_nAnimState, 4);
    ArmedTestWorld::Delete(p);
}

// No walk is queued here: the animation step itself chooses state 2 because the navigator's track
// is running, and lets it go once the track is over.
TEST(Infantry, AWalkLoopsWhileTheTrackRunsAndEndsItsCycleWhenItStops)
{
    InfantryTestWorld world;
    CInfantry* p = world.BirthSoldier(0, kRifleman, 100.0f, 100.0f);
    CSpline& track = p->m_Navigator.m_Spline;
    const Vec3 vFrom(100.0f, 0.0f, 100.0f), vTo(100.0f, 0.0f, 130.0f);
    track.AddKey(0, &vFrom, nullptr, -1);
    track.AddKey(3000, &vTo, nullptr, -1);
    // Key times count from the start, so a track of 3000 ms started at 1000 ends at 4000.
    track.Start(1000);

    AnimateAt(p, 1000);
    EXPECT_EQ(p->m_nAnimState, 2);
    EXPECT_EQ(Frames(p), std::make_pair(3500, 4333));
    EXPECT_EQ(p->pModelAnim->m_dwMode, 2u);
    // Past the end of the range the walk starts its cycle again.
    AnimateAt(p, 2000);
    // A walk cycle is 833 frames, 3500 to 4333, so the first one ends at 1833. At 2000 a one-shot
    // range would have stopped.
    EXPECT_EQ(p->pModelAnim->m_dwState, uint32_t(ANIM_RUNNING));
    EXPECT_EQ(p->m_nAnimState, 2);

    // The track has ended: the cycle now playing is the last.
    AnimateAt(p, 4100);
    // Changing the mode to one-shot, rather than the state, lets the stride finish instead of
    // breaking off in the middle.
    EXPECT_EQ(p->pModelAnim->m_dwMode, 1u);
    EXPECT_EQ(p->m_nAnimState, 2);
    AnimateAt(p, 5100);
    // A full second has passed since the change, more than the 833 ms a cycle can still need, so
    // the soldier stands again and a new idle time is drawn from this moment.
    EXPECT_EQ(p->m_nAnimState, 1);
    EXPECT_GE(p->m_dwNextIdleTime, 5100u + 10000u);
    EXPECT_LE(p->m_dwNextIdleTime, 5100u + 12000u);
    ArmedTestWorld::Delete(p);
}

TEST(Infantry, AStandingSoldierPlaysAnIdleVariantEveryTenToTwelveSeconds)
{
    InfantryTestWorld world;
    CInfantry* p = world.BirthSoldier(0, kRifleman, 100.0f, 100.0f);
    ASSERT_GE(p->m_dwNextIdleTime, 10000u);
    ASSERT_LE(p->m_dwNextIdleTime, 12000u);

    std::vector<uint32_t> starts;
    std::vector<int> variants;
    int nLast = p->m_nAnimState;
    // Steps of 100 ms make each observed start late by a step or so, which is why the upper limits
    // below carry some slack. One round takes at most 15000 ms, so the third start comes by about
    // 42200 and the minute is long enough for the three required.
    for (uint32_t t = 100; t <= 60000; t += 100) {
        AnimateAt(p, t);
        // Compares with the previous step to catch the change into a variant, so that a variant
        // lasting many steps is recorded once.
        if (p->m_nAnimState >= 9 && nLast < 9) {
            starts.push_back(t);
            variants.push_back(p->m_nAnimState);
            const auto frames = Frames(p);
            // The four variants share two ranges: 9 and 10 play 1500 frames, 11 and 12 play 2600.
            EXPECT_EQ(frames, p->m_nAnimState <= 10 ? std::make_pair(5267, 6767) : std::make_pair(6767, 9367));
        }
        if (nLast >= 9 && p->m_nAnimState == 1) {
            // Back to standing, with the next variant 10 to 12 seconds away.
            EXPECT_GE(p->m_dwNextIdleTime, t + 10000u);
            EXPECT_LE(p->m_dwNextIdleTime, t + 12000u);
        }
        nLast = p->m_nAnimState;
    }
    ASSERT_GE(starts.size(), 3u);
    EXPECT_GE(starts[0], 10000u);
    EXPECT_LE(starts[0], 12200u);
    for (size_t i = 1; i < starts.size(); ++i) {
        // The variant's own frames, then 10 to 12 seconds of standing.
        const uint32_t dwGap = starts[i] - starts[i - 1];
        // The shortest round is 10000 ms of standing plus the 1500 ms variant. The longest is
        // 12000 plus 2600, with 400 ms allowed for the steps.
        EXPECT_GE(dwGap, 10000u + 1500u);
        EXPECT_LE(dwGap, 12200u + 2600u + 200u);
    }
    for (int v : variants) {
        EXPECT_GE(v, 9);
        EXPECT_LE(v, 12);
    }
    ArmedTestWorld::Delete(p);
}

TEST(Infantry, WithoutAControllerTheQueueStillWorksAndNothingPlays)
{
    InfantryTestWorld world;
    CInfantry* p = world.BirthSoldier(0, kRifleman, 100.0f, 100.0f, false);
    p->OnShotFired(nullptr);
    // Time 20000 is past the latest first idle time of 12000, so a soldier with a controller would
    // have moved on by now. Here the state stays at stand and the queue is not consumed.
    AnimateAt(p, 20000);
    EXPECT_EQ(InfantryTestWorld::Queue(p), (std::vector<int>{3, 4}));
    EXPECT_EQ(p->m_nAnimState, 1);
    ArmedTestWorld::Delete(p);
}

TEST(Infantry, FrameRangesOfTheStates)
{
    InfantryTestWorld world;
    CInfantry* p = world.BirthSoldier(0, kRifleman, 100.0f, 100.0f, false);
    // Row 0 is a filler that lets the state number serve as the index. States 3, 4 and 5 join end
    // to end, 4433 to 4767 to 4933 to 5267, where the stand begins.
    const int32_t expected[13][2] = {{-1, -1},     {5267, 5268}, {3500, 4333}, {4433, 4767}, {4767, 4933},
                                     {4933, 5267}, {100, 700},   {1000, 2833}, {2833, 3367}, {5267, 6767},
                                     {5267, 6767}, {6767, 9367}, {6767, 9367}};
    // Runs one past the table on purpose: 0 and 13 are not valid states, and the outputs preset to
    // -1 show that they are left untouched. The table has no row 13, so the range check must come
    // before it is read.
    for (int s = 0; s <= 13; ++s) {
        int32_t nFirst = -1, nLast = -1;
        p->GetAnimFrames(s, &nFirst, &nLast);
        if (s >= 1 && s <= 12) {
            EXPECT_EQ(nFirst, expected[s][0]) << s;
            EXPECT_EQ(nLast, expected[s][1]) << s;
        } else {
            EXPECT_EQ(nFirst, -1) << "state " << s << " leaves its outputs";
            EXPECT_EQ(nLast, -1) << "state " << s << " leaves its outputs";
        }
    }
    ArmedTestWorld::Delete(p);
}

TEST(Infantry, PreferredTargetsAndTheSound)
{
    InfantryTestWorld world;
    CInfantry* p = world.BirthSoldier(0, kRocketTrooper, 100.0f, 100.0f, false);
    // The order is part of the rule, and the last of the ten entries is 0.
    const uint32_t expected[10] = {0xCA03, 0xCA02, 0xCA01, 0xCA04, 0x100200, 0xAA00, 0x800, 0x200, 0x100, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(p->m_aTargetPrefs[i], expected[i]) << i;
    EXPECT_EQ(p->GetSoundId(7), 24);
    for (int nEvent : {0, 1, 2, 3, 6, 8})
        EXPECT_EQ(p->GetSoundId(nEvent), -1) << nEvent;
    // Bits 1 to 12 are set even though this soldier has no controller.
    EXPECT_EQ(p->m_dwAnimStates, 0x1FFEu);
    ArmedTestWorld::Delete(p);
}

TEST(Infantry, RiflemenAndSnipersClearTheirExcludedTargetsForThemselvesAndTheirTurrets)
{
    // A weapon of kind 0x604 excludes parachutists and flying aircraft; riflemen and snipers
    // drop that list, for their turrets too, and hand the turrets their
    // preferred targets.
    ShellSpec shell;
    // The shell, mount and part record are declared outside the loop because the spec keeps
    // pointers to them, and they must outlive each soldier built from it.
    shell.nTypeCode = 0x604;
    MountRecord mount;
    mount.nKind = 1;
    UnitPartRecord part;
    part.nTurretCount = 1;
    part.apMounts[0] = &mount;
    struct Case {
        int32_t nType;
        bool bCleared;
    };
    for (const Case& c : {Case{kRifleman, true}, Case{kSniper, true}, Case{kRocketTrooper, false}}) {
        InfantryTestWorld world;
        const int nSpec = world.AddSpec(0, c.nType, 100);
        UnitSpec& spec = g_aUnitSpecs[0][nSpec];
        spec.nDesignKind = 5;
        spec.pPartRecord = &part;
        spec.aWeaponSlots[0].apShells[0] = &shell;
        spec.aWeaponSlots[0].nShells = 1;
        const ObjectBirthMessage msg = MakeBirthMessage(5, 0, nSpec, Vec3(100.0f, 0.0f, 100.0f), 0.0f);
        // The soldier is constructed directly, after the spec has been filled in, because its
        // turret and weapon come from the spec.
        auto* p = new CInfantry(&msg, &spec);
        world.m_Tile.Attach(p, 0);
        CArmed* pTurret = p->GetFirstArmedChild();
        ASSERT_NE(pTurret, nullptr);
        // A first entry of 0 means an empty list. The rocket trooper's turret keeps the weapon's
        // exclusions, which begin with 0x1CA01, while the soldier's own list is empty for the
        // three types alike.
        const uint32_t dwFirstExcluded = c.bCleared ? 0u : 0x1CA01u;
        EXPECT_EQ(pTurret->m_aAirTargets[0], dwFirstExcluded) << std::hex << c.nType;
        EXPECT_EQ(p->m_aAirTargets[0], 0u) << std::hex << c.nType;
        // A cleared soldier's turret must match its ten preferences in order. The rocket trooper's
        // turret keeps its own instead: it begins with 0xAA00, where the soldier's list begins
        // with 0xCA03.
        if (c.bCleared)
            for (int i = 0; i < 10; ++i)
                EXPECT_EQ(pTurret->m_aTargetPrefs[i], p->m_aTargetPrefs[i]) << std::hex << c.nType << " " << i;
        else
            EXPECT_EQ(pTurret->m_aTargetPrefs[0], 0xAA00u);
        ArmedTestWorld::Delete(p);
    }
}

TEST(Infantry, TheRecordIsTheArmedUnitsAndALoadedSoldierStands)
{
    InfantryTestWorld world;
    CInfantry* p = world.BirthSoldier(0, kRifleman, 100.0f, 100.0f);
    p->OnShotFired(nullptr);
    AnimateAt(p, 0);
    ASSERT_EQ(p->m_nAnimState, 3);
    std::vector<uint8_t> first;
    p->Save(first);
    std::vector<uint8_t> armed;
    // The qualified call bypasses any override, so equal bytes prove that the soldier adds nothing
    // to the armed unit's record.
    p->CArmed::Save(armed);
    EXPECT_EQ(first, armed);

    CInfantry* pCopy = world.BirthSoldier(0, kRifleman, 300.0f, 300.0f);
    CRecordReader in(first.data(), first.size());
    ASSERT_TRUE(pCopy->LoadRecord(in, 1));
    // The saved soldier was in state 3 with firing still queued, yet the loaded one stands with an
    // empty queue.
    EXPECT_EQ(pCopy->m_nAnimState, 1);
    EXPECT_EQ(pCopy->m_nQueuedStates, 0);
    std::vector<uint8_t> second;
    pCopy->Save(second);
    // The two soldiers differ in animation state, 3 against 1, and still save the same bytes.
    EXPECT_EQ(first, second);

    // Animation is not simulated: it leaves the checksum alone.
    p->ComputeChecksum();
    // The value is copied because the second ComputeChecksum writes to the same field.
    const uint32_t dwBefore = p->Checksum;
    p->QueueAnimState(6);
    p->m_nAnimState = 7;
    p->ComputeChecksum();
    EXPECT_EQ(p->Checksum, dwBefore);
    ArmedTestWorld::Delete(p);
    ArmedTestWorld::Delete(pCopy);
}

TEST(Infantry, TheFactoryBuildsSoldiersForTheSixInfantryTypes)
{
    InfantryTestWorld world;
    for (int32_t nType = 0xCA01; nType <= 0xCA06; ++nType) {
        const int nSpec = world.AddSpec(1, nType, 100);
        const ObjectBirthMessage msg =
            MakeBirthMessage(uint16_t(1024 + 1 + nSpec), 1, nSpec, Vec3(100.0f, 0.0f, 100.0f), 0.0f);
        // Goes through the factory rather than the constructor, so this checks the mapping from
        // type code to class. The cast also accepts a class derived from CInfantry.
        CGameObject* pObject = BirthObject(&msg);
        ASSERT_NE(pObject, nullptr);
        EXPECT_NE(dynamic_cast<CInfantry*>(pObject), nullptr) << std::hex << nType;
        EXPECT_EQ(pObject->Type, uint32_t(nType));
        ArmedTestWorld::Delete(pObject);
    }
}
