// Following a leader: the follower's speed from its place in the leader's frame, leaving
// a formation and disbanding one.
#include "NavFixture.h"

#include "movement/DriveStep.h"
#include "movement/FollowerList.h"
#include "objects/GameObject.h"
#include "objects/ObjectRecord.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr uint32_t kPlane = 0x10A05;

// The speed is the leader's speed less the distance the follower is ahead of its place, capped at
// 1.2 times its joining speed and held above a share of the leader's speed. A follower 10 behind
// gets 20 + 10 = 30, cut to 1.2 x 15 = 18.
TEST(FollowTest, FollowerSpeedFromItsPlaceBehindTheLeader)
{
    struct Case {
        uint32_t dwFollowerType;
        // Positive is ahead of its place, negative lags behind it.
        float fAhead;  // of its place, along the leader's forward axis
        float fJoining;
        bool bLeaderMoving;
        float fExpected;
    };
    const Case cases[] = {
        {kTank, 30.0f, 15.0f, true, 4.0f},    // max(min(-10, 18), 0.2 x 20)
        {kPlane, 30.0f, 15.0f, true, 12.0f},  // an aircraft keeps 0.6 of the leader's speed
        {kTank, -10.0f, 15.0f, true, 18.0f},  // min(30, 1.2 x 15)
        {kTank, -2.0f, 15.0f, true, 18.0f},
        {kTank, 30.0f, 15.0f, false, 15.0f},  // a standing leader: the joining speed
    };
    for (const Case& c : cases) {
        NavWorld world;
        world.Build();
        // The heading of 0.7 keeps the leader's forward direction off both world axes, so a place
        // worked out without turning the offset into the leader's frame would give other speeds.
        CTestUnit* pLeader = world.Birth(world.AddSpec(kTank, 30), 1000.0f, 1000.0f, 0.7f);
        const Vec3 f(pLeader->mLocal._31, 0.0f, pLeader->mLocal._33);
        const Vec3 offset(0.0f, 0.0f, -20.0f);
        // The place is 20 behind the leader, so 30 ahead of it is 10 in front of the leader
        // itself: -20 + 30 = 10.
        const float fAlong = offset.z + c.fAhead;
        CTestUnit* pFollower =
            world.Birth(world.AddSpec(int32_t(c.dwFollowerType), 30), 1000.0f + f.x * fAlong, 1000.0f + f.z * fAlong);
        pLeader->SetState(c.bLeaderMoving ? STATE_MOVING : STATE_STOPPED);
        // Set for the standing leader too: the last case gets the joining speed because of the
        // leader's state, although this speed is still 20.
        pLeader->m_Navigator.m_fCurrentSpeed = 20.0f;
        pFollower->m_Navigator.FollowObject(pLeader, c.fJoining, &offset, nullptr);
        EXPECT_NEAR(pFollower->m_Navigator.GetFollowSpeed(), c.fExpected, 1e-3f) << c.fAhead;
    }
}

// The speed given to FollowObject holds for the leader itself while its list has no followers to
// wait for; a lower speed limit then wins, 10 over 18.
TEST(FollowTest, TheLeaderDrivesAtTheFormationSpeedUnderItsCap)
{
    NavWorld world;
    world.Build();
    CTestUnit* pLeader = world.Birth(world.AddSpec(kTank, 30), 1000.0f, 1000.0f);
    // The test never deletes the list: once FollowObject has been given it, the leader's navigator
    // holds it and lets it go.
    auto* pFormation = new CFollowerList(pLeader);
    const Vec3 none;
    pLeader->m_Navigator.FollowObject(nullptr, 18.0f, &none, pFormation);
    EXPECT_EQ(pLeader->m_Navigator.GetFollowSpeed(), 18.0f);
    pLeader->m_Navigator.m_fSpeedLimit = 10.0f;
    EXPECT_EQ(pLeader->m_Navigator.GetFollowSpeed(), 10.0f);
}

// The octagonal length is the longer side plus half the shorter, signs dropped: 30 + 10 / 2 = 35,
// where the straight distance would be about 31.6.
TEST(FollowTest, FollowObjectMeasuresTheOffsetOctagonally)
{
    NavWorld world;
    world.Build();
    CTestUnit* pUnit = world.Birth(world.AddSpec(kTank, 30), 1000.0f, 1000.0f);
    const Vec3 offset(-30.0f, 0.0f, 10.0f);
    // A value other than 0 beforehand, so that the check below shows FollowObject resetting it.
    pUnit->m_Navigator.m_nFollowParam = 7;
    pUnit->m_Navigator.FollowObject(nullptr, 5.0f, &offset, nullptr);
    EXPECT_EQ(pUnit->m_Navigator.m_fFollowDistance, 35.0f);
    EXPECT_EQ(pUnit->m_Navigator.m_nFollowParam, 0);
    EXPECT_EQ(pUnit->m_Navigator.m_mt, MOVE_FOLLOW);
}

// StopFollowing acts only in the follow mode. The leader link is set by hand here to make a state
// in which clearing it regardless of the mode would show.
TEST(FollowTest, StopFollowingLeavesOtherMoveTypesAlone)
{
    NavWorld world;
    world.Build();
    CTestUnit* pLeader = world.Birth(world.AddSpec(kTank, 30), 1000.0f, 1000.0f);
    CTestUnit* pUnit = world.Birth(world.AddSpec(kTank, 30), 1100.0f, 1000.0f);
    CNavigator& nav = pUnit->m_Navigator;
    nav.m_mt = MOVE_PATROL;
    nav.m_pLeader = pLeader;
    nav.StopFollowing();
    EXPECT_EQ(nav.m_mt, MOVE_PATROL);
    EXPECT_EQ(nav.m_pLeader, pLeader);
}

TEST(FollowTest, DisbandingAFormationReleasesEveryFollower)
{
    NavWorld world;
    world.Build();
    const int nSpec = world.AddSpec(kTank, 30);
    CTestUnit* pLeader = world.Birth(nSpec, 1000.0f, 1000.0f);
    auto* pFormation = new CFollowerList(pLeader);
    const Vec3 none;
    pLeader->m_Navigator.FollowObject(nullptr, 18.0f, &none, pFormation);
    std::vector<CTestUnit*> followers;
    // Given out of order on purpose: the octagonal lengths are 40, 20 and 20 + 20 / 2 = 30, so the
    // list has to sort them.
    const float aOffsets[3][2] = {{40.0f, 0.0f}, {-20.0f, 0.0f}, {20.0f, -20.0f}};
    for (const auto& o : aOffsets) {
        CTestUnit* p = world.Birth(nSpec, 1000.0f + o[0], 1000.0f + o[1]);
        const Vec3 offset(o[0], 0.0f, o[1]);
        p->m_Navigator.FollowObject(pLeader, 30.0f, &offset, nullptr);
        // The link runs both ways: the node names the unit, and the unit's navigator keeps the
        // node so that it can empty it on leaving.
        p->m_Navigator.SetFollowerNode(pFormation->AddSorted(o[0], o[1], p));
        followers.push_back(p);
    }
    // Filed by their octagonal lengths 20, 30, 40.
    std::vector<CGameObject*> order;
    for (CFollowerNode* n = pFormation->m_pFirst; n; n = n->pNext)
        order.push_back(n->pFollower);
    EXPECT_EQ(order, (std::vector<CGameObject*>{followers[1], followers[2], followers[0]}));

    // One follower leaves on its own: its node forgets it.
    followers[1]->m_Navigator.StopFollowing();
    // The node stays in the list as a free slot, still first with its length of 20; code that
    // walks the list has to expect a null follower.
    EXPECT_EQ(pFormation->m_pFirst->pFollower, nullptr);
    EXPECT_EQ(followers[1]->m_Navigator.m_mt, MOVE_NORMAL);

    // This ends the list as well, so pFormation must not be read after it. The list still holds
    // the slot freed above, which the release has to pass over.
    pLeader->m_Navigator.StopFollowing();
    EXPECT_EQ(pLeader->m_Navigator.m_pFormation, nullptr);
    EXPECT_EQ(pLeader->m_Navigator.m_mt, MOVE_NORMAL);
    // Includes the follower that left earlier: disbanding must not disturb it.
    for (CTestUnit* p : followers) {
        EXPECT_EQ(p->m_Navigator.m_mt, MOVE_NORMAL);
        EXPECT_EQ(p->m_Navigator.m_pLeader, nullptr);
        EXPECT_EQ(p->m_Navigator.m_pFollowerNode, nullptr);
    }
}

// A saved game can give a unit a formation while it drives in another mode: when the unit
// goes, its formation goes with it and lets its follower go (the sanitizer build sees a
// formation left behind).
TEST(FollowTest, AUnitThatGoesTakesAFormationItHoldsOutsideTheFollowMode)
{
    NavWorld world;
    world.Build();
    const int nSpec = world.AddSpec(kTank, 30);
    CTestUnit* pFollower = world.Birth(nSpec, 1040.0f, 1000.0f);
    const ObjectBirthMessage msg = MakeBirthMessage(900, 0, nSpec, Vec3(1000.0f, 0.0f, 1000.0f), 0.0f);
    // Made directly instead of through the world, so that the test decides when it is destroyed
    // while its follower lives on.
    auto pLeader = std::make_unique<CTestUnit>(&msg, &g_aUnitSpecs[0][nSpec]);
    auto* pFormation = new CFollowerList(pLeader.get());
    // Set by hand, since FollowObject would also switch to the follow mode. In any other mode
    // StopFollowing does nothing, so the unit's destruction cannot rely on it alone to release the
    // list.
    pLeader->m_Navigator.m_pFormation = pFormation;
    pLeader->m_Navigator.m_mt = MOVE_PATROL;
    const Vec3 offset(40.0f, 0.0f, 0.0f);
    pFollower->m_Navigator.FollowObject(pLeader.get(), 30.0f, &offset, nullptr);
    pFollower->m_Navigator.SetFollowerNode(pFormation->AddSorted(40.0f, 0.0f, pFollower));
    // From here on both the leader and pFormation are gone; a link the follower still held would
    // dangle.
    pLeader.reset();
    EXPECT_EQ(pFollower->m_Navigator.m_pFollowerNode, nullptr);
    EXPECT_EQ(pFollower->m_Navigator.m_pLeader, nullptr);
    EXPECT_EQ(pFollower->m_Navigator.m_mt, MOVE_NORMAL);
}

// Restored follow links are linked only when they agree as a live match keeps them; a saved
// game whose follower is in another mode, or whose formation names a unit that does not follow
// it, is refused and leaves no link behind.
TEST(FollowTest, RestoredFollowLinksAreKeptOnlyWhenTheyAgree)
{
    struct Case {
        const char* name;
        int nFollowerMode;  // the follower's move type when it is read back
        // Whether resolving the links is expected to succeed.
        bool bSound;
    };
    const Case cases[] = {
        {"as saved", MOVE_FOLLOW, true},
        {"a follower on patrol", MOVE_PATROL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavWorld world;
        world.Build();
        const int nSpec = world.AddSpec(kTank, 30);
        CTestUnit* pLeader = world.Birth(nSpec, 1000.0f, 1000.0f);
        CTestUnit* pFollower = world.Birth(nSpec, 1040.0f, 1000.0f);
        // ResolveLoadedFollowing takes no arguments and so depends on global state; the test
        // enters both units in the object table itself.
        g_apObjects[pLeader->m_oi] = pLeader;
        g_apObjects[pFollower->m_oi] = pFollower;
        auto* pFormation = new CFollowerList(pLeader);
        const Vec3 none, offset(40.0f, 0.0f, 0.0f);
        pLeader->m_Navigator.FollowObject(nullptr, 18.0f, &none, pFormation);
        pFollower->m_Navigator.FollowObject(pLeader, 30.0f, &offset, nullptr);
        pFollower->m_Navigator.SetFollowerNode(pFormation->AddSorted(40.0f, 0.0f, pFollower));
        std::vector<uint8_t> leaderRest, followerRest;
        // Both records are taken while the links are still whole, before anything is cleared
        // below.
        pLeader->m_Navigator.SaveRest(leaderRest);
        pFollower->m_Navigator.SaveRest(followerRest);
        // Read back into the same units, as a load reads into fresh ones: links cleared first.
        pFollower->m_Navigator.m_pFollowerNode = nullptr;
        pFollower->m_Navigator.m_pLeader = nullptr;
        // The move type is not part of what ReadRest restores: the mode set here is still in force
        // when the links are resolved, which is how the patrol case comes to disagree with its
        // record.
        pFollower->m_Navigator.m_mt = c.nFollowerMode;
        pFormation->Clear();
        // The leader lets go of the list before it is deleted, so its navigator never holds a
        // freed one.
        pLeader->m_Navigator.m_pFormation = nullptr;
        delete pFormation;
        CRecordReader leaderIn(leaderRest.data(), leaderRest.size());
        CRecordReader followerIn(followerRest.data(), followerRest.size());
        ASSERT_TRUE(pLeader->m_Navigator.ReadRest(leaderIn, true));
        ASSERT_TRUE(pFollower->m_Navigator.ReadRest(followerIn, true));
        // Called only after both units are read, because the check compares the two sides: the
        // follower's mode and leader against the slot in the leader's formation.
        EXPECT_EQ(ResolveLoadedFollowing(), c.bSound);
        if (c.bSound) {
            EXPECT_EQ(pFollower->m_Navigator.m_pLeader, pLeader);
            ASSERT_NE(pFollower->m_Navigator.m_pFollowerNode, nullptr);
            EXPECT_EQ(pFollower->m_Navigator.m_pFollowerNode->pFollower, pFollower);
        } else {
            EXPECT_EQ(pFollower->m_Navigator.m_pLeader, nullptr);
            EXPECT_EQ(pFollower->m_Navigator.m_pFollowerNode, nullptr);
            // A refusal does not remove the formation: the leader keeps it with its slot, and only
            // the slot's follower is emptied.
            ASSERT_NE(pLeader->m_Navigator.m_pFormation, nullptr);
            EXPECT_EQ(pLeader->m_Navigator.m_pFormation->m_pFirst->pFollower, nullptr);
            pFollower->m_Navigator.m_mt = MOVE_NORMAL;
        }
        // The table outlives this case's world, so entries left in it would point to units that
        // are gone when the next case runs.
        g_apObjects[pLeader->m_oi] = nullptr;
        g_apObjects[pFollower->m_oi] = nullptr;
    }
}

TEST(FollowTest, ALeaderRemovedFromTheGameStopsItsFollowers)
{
    NavWorld world;
    world.Build();
    const int nSpec = world.AddSpec(kTank, 30);
    CTestUnit* pLeader = world.Birth(nSpec, 1000.0f, 1000.0f);
    CTestUnit* pUnit = world.Birth(nSpec, 1100.0f, 1000.0f);
    const Vec3 offset(100.0f, 0.0f, 0.0f);
    pUnit->m_Navigator.FollowObject(pLeader, 30.0f, &offset, nullptr);
    const Vec3 vTarget(1500.0f, 0.0f, 1000.0f);
    // Gives the follower a path under way, so that the empty path and the stopped state below are
    // the work of the removal.
    pUnit->m_Navigator.MoveTo(&vTarget, 0.0f, 10.0f, 2);
    // Only the notice is sent; the leader object itself still exists.
    pUnit->OnObjectRemoved(pLeader);
    EXPECT_EQ(pUnit->m_Navigator.m_pLeader, nullptr);
    EXPECT_EQ(pUnit->m_Navigator.m_mt, MOVE_NORMAL);
    EXPECT_EQ(pUnit->m_Navigator.m_path.nSteps, 0);
    EXPECT_TRUE(pUnit->State & STATE_STOPPED);
}

TEST(FollowTest, AFormationFollowsItsLeaderAcrossTheField)
{
    NavWorld world;
    world.Build();
    const int nSpec = world.AddSpec(kTank, 30);
    CTestUnit* pLeader = world.Birth(nSpec, 1000.0f, 1000.0f);
    auto* pFormation = new CFollowerList(pLeader);
    const Vec3 none;
    // 27 is below the followers' top speed of 30, which leaves them some speed to catch up with.
    pLeader->m_Navigator.FollowObject(nullptr, 27.0f, &none, pFormation);
    std::vector<CTestUnit*> followers;
    for (float dx : {-40.0f, 40.0f}) {
        CTestUnit* p = world.Birth(nSpec, 1000.0f + dx, 1000.0f - 40.0f);
        const Vec3 offset(dx, 0.0f, -40.0f);
        p->m_Navigator.FollowObject(pLeader, 30.0f, &offset, nullptr);
        p->m_Navigator.SetFollowerNode(pFormation->AddSorted(dx, -40.0f, p));
        followers.push_back(p);
    }
    const Vec3 vTarget(1000.0f, 0.0f, 1600.0f);
    pLeader->m_Navigator.MoveTo(&vTarget, 0.0f, 10.0f, 2);
    // The followers get the leader's own destination, yet must end at their offsets from it: the
    // leader's place counts, not the point ordered.
    for (CTestUnit* p : followers)
        p->m_Navigator.MoveTo(&vTarget, 0.0f, 10.0f, 1);
    world.RunSlices(120);
    EXPECT_LT(OctagonalLengthXZ(&pLeader->vPos, &vTarget), 60.0f);
    // The place is measured from where the leader really stopped. The offset is added without
    // turning it, which holds because the drive is straight along +z, and the side is picked from
    // where the follower stands.
    for (CTestUnit* p : followers) {
        // Each came along and stopped in its place beside and behind the leader.
        const Vec3 vPlace(pLeader->vPos.x + (p->vPos.x < pLeader->vPos.x ? -40.0f : 40.0f), 0.0f, pLeader->vPos.z - 40.0f);
        EXPECT_LT(OctagonalLengthXZ(&p->vPos, &vPlace), 10.0f) << p->vPos.x << "," << p->vPos.z;
        EXPECT_EQ(p->m_Navigator.m_whyMoving, 0);
    }
}

// A formation of a leader at (1000, 1000) heading along +z and followers at the offsets.
struct Formation {
    CTestUnit* pLeader = nullptr;
    // Held by the navigator of whichever unit leads; the pointer is dead once the formation ends.
    CFollowerList* pList = nullptr;
    // In the order of the offsets passed in, which need not be the order of the list.
    std::vector<CTestUnit*> followers;
};

// Builds the leader and its list first, then links each follower both ways and enters every unit
// in the object table. A caller must end with ForgetObjects while the world still exists.
Formation MakeFormation(NavWorld& world, int nSpec, float fSpeed, const std::vector<std::pair<float, float>>& offsets,
                        float fLagZ = 0.0f)
{
    Formation f;
    f.pLeader = world.Birth(nSpec, 1000.0f, 1000.0f);
    g_apObjects[f.pLeader->m_oi] = f.pLeader;
    f.pList = new CFollowerList(f.pLeader);
    const Vec3 none;
    f.pLeader->m_Navigator.FollowObject(nullptr, fSpeed, &none, f.pList);
    for (const auto& o : offsets) {
        // The lag moves only the unit, not its offset: with an offset of -40 and a lag of 45 it
        // starts at z 915 while its place is at 960.
        CTestUnit* p = world.Birth(nSpec, 1000.0f + o.first, 1000.0f + o.second - fLagZ);
        g_apObjects[p->m_oi] = p;
        const Vec3 offset(o.first, 0.0f, o.second);
        p->m_Navigator.FollowObject(f.pLeader, 30.0f, &offset, nullptr);
        p->m_Navigator.SetFollowerNode(f.pList->AddSorted(o.first, o.second, p));
        f.followers.push_back(p);
    }
    return f;
}

// Reads the index from each unit, so the units must still be in memory. Units killed with Destroy
// still are, which lets the tests below call this after a kill.
void ForgetObjects(const Formation& f)
{
    g_apObjects[f.pLeader->m_oi] = nullptr;
    for (CTestUnit* p : f.followers)
        g_apObjects[p->m_oi] = nullptr;
}

TEST(FollowerListTest, ANewNodeGoesBeforeNodesOfEqualLength)
{
    // Needs neither a leader nor real units: sorting uses the offsets alone, and the nodes are
    // told apart by their addresses.
    CFollowerList list(nullptr);
    CGameObject* apUnits[4] = {};
    // With the other offset 0 these are the octagonal lengths themselves. The list grows as 30;
    // 10, 30; second 10, first 10, 30; and 20 then goes in before 30.
    const float afLengths[4] = {30.0f, 10.0f, 10.0f, 20.0f};
    std::vector<CFollowerNode*> nodes;
    for (int i = 0; i < 4; ++i)
        nodes.push_back(list.AddSorted(afLengths[i], 0.0f, apUnits[i]));
    std::vector<CFollowerNode*> order;
    for (CFollowerNode* p = list.m_pFirst; p; p = p->pNext)
        order.push_back(p);
    EXPECT_EQ(order, (std::vector<CFollowerNode*>{nodes[2], nodes[1], nodes[3], nodes[0]}));
    EXPECT_EQ(order[1]->pPrev, order[0]);
    EXPECT_EQ(order[3]->pPrev, order[2]);
}

// A lag of up to 20 is free; beyond it the leader loses 0.2 for each unit of distance, down to a
// floor that depends on its kind.
TEST(FollowerListTest, TheLeaderSlowsForItsFarthestFollower)
{
    struct Case {
        const char* name;
        uint32_t dwType;
        float fLag;
        float fExpected;
    };
    const Case cases[] = {
        {"lag 45", kTank, 45.0f, 15.0f},               // 20 - 0.2 x 25
        {"lag 120", kTank, 120.0f, 4.0f},              // 20 - 20, held at 0.2 x 20
        {"lag 120, an aircraft", kPlane, 120.0f, 16.0f},  // held at 0.8 x 20
        {"lag exactly 20", kTank, 20.0f, 20.0f},
        {"in place", kTank, 0.0f, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavWorld world;
        world.Build();
        const int nSpec = world.AddSpec(int32_t(c.dwType), 30);
        // Place and lag lie on the same axis, so the follower's octagonal distance from its place
        // is exactly the lag.
        Formation f = MakeFormation(world, nSpec, 20.0f, {{0.0f, -40.0f}}, c.fLag);
        EXPECT_NEAR(f.pList->GetLeaderSpeed(), c.fExpected, 1e-4f);
        // The navigator of a leader with a formation takes its speed from the list, so both must
        // agree.
        EXPECT_NEAR(f.pLeader->m_Navigator.GetFollowSpeed(), c.fExpected, 1e-4f);
        ForgetObjects(f);
    }
}

TEST(FollowerListTest, AKilledLeaderHandsItsFormationToTheNearestFollower)
{
    NavWorld world;
    world.Build();
    const int nSpec = world.AddSpec(kTank, 30);
    // The octagonal lengths are 40, 20 and 60, so the second follower is the nearest though it is
    // not the first added.
    Formation f = MakeFormation(world, nSpec, 20.0f, {{40.0f, 0.0f}, {-20.0f, 0.0f}, {0.0f, -60.0f}});
    CTestUnit* pNearest = f.followers[1];
    f.pLeader->Destroy();
    // The list went to the nearest follower, whose slot stays free; the others follow it and
    // keep their places.
    EXPECT_EQ(f.pLeader->m_Navigator.m_pFormation, nullptr);
    EXPECT_EQ(pNearest->m_Navigator.m_pFormation, f.pList);
    EXPECT_EQ(pNearest->m_Navigator.m_pLeader, nullptr);
    EXPECT_EQ(pNearest->m_Navigator.m_mt, MOVE_FOLLOW);
    EXPECT_EQ(f.pList->m_pLeader, pNearest);
    // The first node is the new leader's old slot; it is emptied but not taken out.
    EXPECT_EQ(f.pList->m_pFirst->pFollower, nullptr);
    for (CTestUnit* p : {f.followers[0], f.followers[2]}) {
        EXPECT_EQ(p->m_Navigator.m_pLeader, pNearest);
        ASSERT_NE(p->m_Navigator.m_pFollowerNode, nullptr);
        EXPECT_EQ(p->m_Navigator.m_pFollowerNode->pFollower, p);
    }
    // The new leader slows for its followers as the old one did.
    EXPECT_EQ(pNearest->m_Navigator.GetFollowSpeed(), f.pList->GetLeaderSpeed());
    ForgetObjects(f);
}

TEST(FollowerListTest, AKilledLeaderWithEverySlotFreeEndsItsFormation)
{
    NavWorld world;
    world.Build();
    const int nSpec = world.AddSpec(kTank, 30);
    Formation f = MakeFormation(world, nSpec, 20.0f, {{40.0f, 0.0f}});
    // Killing the only follower frees its slot without removing the node, so the list is not empty
    // but offers nobody to take over.
    f.followers[0]->Destroy();
    EXPECT_EQ(f.pList->m_pFirst->pFollower, nullptr);
    EXPECT_EQ(f.followers[0]->m_Navigator.m_pFollowerNode, nullptr);
    f.pLeader->Destroy();
    EXPECT_EQ(f.pLeader->m_Navigator.m_pFormation, nullptr);
    ForgetObjects(f);
}

TEST(FollowerListTest, PromotingALivingFollowerSwapsItWithTheLeader)
{
    NavWorld world;
    world.Build();
    const int nSpec = world.AddSpec(kTank, 30);
    Formation f = MakeFormation(world, nSpec, 20.0f, {{40.0f, 0.0f}, {-20.0f, 0.0f}});
    CTestUnit* pCandidate = f.followers[0];
    // Promoting the unit that already leads succeeds and changes nothing.
    EXPECT_EQ(f.pList->PromoteLeader(f.pLeader), 1);
    EXPECT_EQ(f.pList->PromoteLeader(pCandidate), 1);
    EXPECT_EQ(f.pList->m_pLeader, pCandidate);
    EXPECT_EQ(pCandidate->m_Navigator.m_pFormation, f.pList);
    // The old leader takes the candidate's slot.
    EXPECT_EQ(f.pLeader->m_Navigator.m_pLeader, pCandidate);
    ASSERT_NE(f.pLeader->m_Navigator.m_pFollowerNode, nullptr);
    // Slots keep their offsets and only change units: the old leader at x 1000 now belongs 40 to
    // the side of the new one at 1040, thus at 1080.
    EXPECT_EQ(f.pLeader->m_Navigator.m_pFollowerNode->dx, 40.0f);
    EXPECT_EQ(f.pLeader->m_Navigator.m_pFollowerNode->pFollower, f.pLeader);
    EXPECT_EQ(f.followers[1]->m_Navigator.m_pLeader, pCandidate);
    // A unit of no slot is no candidate.
    CTestUnit* pStranger = world.Birth(nSpec, 500.0f, 500.0f);
    // 0 means refused; the stranger holds no node in this list.
    EXPECT_EQ(f.pList->PromoteLeader(pStranger), 0);
    ForgetObjects(f);
}

TEST(FollowerListTest, AStandingFollowerOfAMovingLeaderIsSetMovingButNoAircraft)
{
    for (uint32_t dwType : {kTank, kPlane}) {
        SCOPED_TRACE(dwType);
        NavWorld world;
        world.Build();
        const int nSpec = world.AddSpec(int32_t(dwType), 30);
        Formation f = MakeFormation(world, nSpec, 20.0f, {{40.0f, 0.0f}});
        CTestUnit* pFollower = f.followers[0];
        pFollower->SetState(STATE_STOPPED);
        f.pLeader->SetState(STATE_STOPPED);
        // With the leader standing the step must do nothing, for either kind.
        f.pList->IdleFollowerStep(pFollower->m_Navigator.m_pFollowerNode);
        EXPECT_EQ(pFollower->m_Navigator.m_path.nSteps, 0);
        f.pLeader->SetState(STATE_MOVING);
        // The follower already stands in its place, so it is the leader's moving state, not a lag,
        // that gives the tank a path.
        f.pList->IdleFollowerStep(pFollower->m_Navigator.m_pFollowerNode);
        EXPECT_EQ(pFollower->m_Navigator.m_path.nSteps > 0, dwType == kTank);
        ForgetObjects(f);
    }
}

}  // namespace
