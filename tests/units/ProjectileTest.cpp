// Projectiles: the swept hit tests, direct hits against ground bursts, the flame that
// resolves at once, the hit and miss counters, the saved record and the projectiles in
// flight of a saved game.
#include "ShotsTestWorld.h"

#include "match/ComponentData.h"
#include "match/Slices.h"
#include "objects/ObjectRecord.h"
#include "units/FlightPath.h"

#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Follows projectiles from birth to their hit or burst and checks what they leave behind: hit
// points, hit and miss counters, checksums and saved bytes. BirthProjectile() puts a shot into the
// global g_ProjectileList; the update between slices runs before the slice update, which settles
// shots that have arrived and takes them off the list. A pointer to a projectile is stale after
// that, so the tests read its fields first. The saved game tests write the list to bytes, read it
// back into a separate vector and let both sets fly from the same moment.
class ProjectileTest : public ::testing::Test, public ShotsTestWorld {
protected:
    // Plays the tracks to their end and runs one slice.
    void FlyToTheEnd(uint32_t dwMs)
    {
        // The clock has to move first, since the place on a track depends on it; the slice then
        // judges the new positions.
        g_dwGameTime += dwMs;
        UpdateProjectilesBetweenSlices();
        UpdateProjectilesSlice();
    }
    // Player 0's running total for the period, so a test with several cases in one world has to
    // compare differences.
    int32_t Hits() const { return g_aPlayers[0].m_anPeriod[STAT_HITS]; }
    int32_t Misses() const { return g_aPlayers[0].m_anPeriod[STAT_MISSES]; }
};

TEST(SegmentHitTest, ComparesTheSquaredDistanceWithTheSquaredRadius)
{
    // An aircraft's hit radius: a shot passing anywhere inside it between two slices hits.
    ShotsTestWorld world;
    // 13.4 squared is 179.56: passing 13 beside gives 169, a hit, and 14 gives 196, a miss. Height
    // is judged separately, with the foot at 0 and the top at 3.
    CGameObject* pTarget = world.Unit(1, 0xA801, 100, 0, 100, 13.4f, 3.0f);  // r = 13.4, top 3
    const Vec3 t(100, 0, 100);
    // The row from x = 60 to 80 stops 20 short of the centre and still hits, because the distance
    // is taken to the endless line through both points. The rows that barely move are 13 and 14
    // away whether measured from that line or from the point.
    struct Case {
        Vec3 a, b;
        bool bHit;
        const char* what;
    } cases[] = {
        {Vec3(80, 1, 101), Vec3(120, 1, 101), true, "passes 1 beside the centre"},
        {Vec3(80, 1, 105), Vec3(120, 1, 105), true, "passes 5 beside"},
        {Vec3(80, 1, 113), Vec3(120, 1, 113), true, "passes 13 beside"},
        {Vec3(80, 1, 114), Vec3(120, 1, 114), false, "passes 14 beside: outside the radius"},
        {Vec3(80, 1, 87), Vec3(120, 1, 87), true, "passes 13 beside on the other side"},
        {Vec3(120, 1, 88), Vec3(80, 1, 88), true, "passes 12 beside, flying the other way"},
        {Vec3(80, 5, 101), Vec3(120, 5, 101), false, "passes above the top"},
        {Vec3(80, -1, 101), Vec3(120, -1, 101), false, "passes below the foot"},
        {Vec3(60, 1, 100), Vec3(80, 1, 100), true, "the line, not the segment: s is not clamped"},
        {Vec3(113, 1, 100), Vec3(113, 1, 100.01f), true, "barely moved, 13 from the centre"},
        {Vec3(114, 1, 100), Vec3(114, 1, 100.01f), false, "barely moved, 14 from the centre"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentHitsTarget(c.a, c.b, t, pTarget), c.bHit) << c.what;
}

TEST(SegmentHitTest, ImpactPoint)
{
    ShotsTestWorld world;
    CGameObject* pTarget = world.Unit(1, 0xA801, 100, 0, 100, 2.0f, 3.0f);
    // Worked for a radius of 2. Row one moves 1.25 squared, below 2, and keeps its position. Row
    // two meets the circle of 0.9 * 2 = 1.8 at x = 98.2, which is 8.2 of 20 along, so y = 1 + 2 *
    // 0.41 = 1.82. Row three passes 1.9 beside, outside 1.8 but inside 2: sqrt(4 - 3.61) = 0.6245
    // gives x = 99.3755.
    struct Case {
        Vec3 a, b, expected;
        const char* what;
    } cases[] = {
        {Vec3(90, 1, 100), Vec3(91, 1, 100.5f), Vec3(91, 1, 100.5f), "moved less than sqrt 2: the current position"},
        {Vec3(90, 1, 100), Vec3(110, 3, 100), Vec3(98.2f, 1.82f, 100), "enters 0.9 of the radius"},
        {Vec3(90, 1, 101.9f), Vec3(110, 1, 101.9f), Vec3(99.3755f, 1, 101.9f), "outside 0.9 r: the full radius"},
        {Vec3(90, 1, 105), Vec3(110, 1, 105), Vec3(110, 1, 105), "never inside: the current position"},
    };
    for (const Case& c : cases) {
        Vec3 v = SegmentImpactPoint(c.a, c.b, pTarget);
        EXPECT_NEAR(v.x, c.expected.x, 1e-3f) << c.what;
        EXPECT_NEAR(v.y, c.expected.y, 1e-3f) << c.what;
        EXPECT_NEAR(v.z, c.expected.z, 1e-3f) << c.what;
    }
}

TEST_F(ProjectileTest, EndOfFlightNearTheTarget)
{
    // The 3.75 is 3.5 plus half of 0.5. It lies within the vehicle's radius of 4 but outside the
    // structure's 0.75 * 4 = 3. As the flight ends above the target's top, the swept test does not
    // decide it and the check at the end of the flight does.
    struct Case {
        uint32_t dwType, dwState;
        bool bHit;
        const char* what;
    } cases[] = {
        {0xA801, STATE_STOPPED, true, "a vehicle within its radius"},
        {0x101, STATE_STOPPED, false, "a structure only within 0.75 of its radius"},
        {0xA801, STATE_DESTROYED, false, "a destroyed target is never hit directly"},
    };
    CGameObject* pShooter = PerfectShooter(0, 0xA801, 100, 0, 200);
    ShellSpec shell = Shell(SHELL_ROCKET_A, 100, 1);
    for (const Case& c : cases) {
        CGameObject* pTarget = Unit(1, c.dwType, 200, 0, 200, 4.0f, 3.0f);
        pTarget->State = c.dwState;
        // The counters run on through the cases, so each case is judged by the difference.
        const int32_t nHits = Hits(), nMisses = Misses();
        // The aim is raised by half the target's height: the flight ends 0.5 beside and
        // 3.5 above its foot, over its top, 3.75 away by the octagonal measure.
        auto msg = Message(pShooter, pTarget, Vec3(100, 3.5f, 200.5f), Vec3(200, 2.0f, 200.5f), 100);
        CProjectile* p = BirthProjectile(&msg, &shell, 3);
        // Read before the flight, because p no longer exists once FlyToTheEnd() has resolved it.
        EXPECT_EQ(p->index, 3);
        FlyToTheEnd(1000);
        EXPECT_TRUE(g_ProjectileList.empty()) << c.what;
        EXPECT_EQ(Hits() - nHits, c.bHit ? 1 : 0) << c.what;
        EXPECT_EQ(Misses() - nMisses, c.bHit ? 0 : 1) << c.what;
        pTarget->State = STATE_STOPPED;
        // The next target is made on the same spot, so this one is hidden and moved far away;
        // transform and square are updated after the position so that they follow it.
        pTarget->Hide();
        pTarget->SetPosition(2900, 0, 2900);
        pTarget->UpdateTransform(0);
        pTarget->UpdateSquare();
    }
}

TEST_F(ProjectileTest, FlameResolvesInTheFirstSliceAtItsAim)
{
    CGameObject* pShooter = PerfectShooter(0, 0xA801, 100, 0, 100);
    CGameObject* pTarget = Unit(1, 0xA801, 100, 0, 130, 2.0f, 3.0f);
    ShellSpec shell = Shell(SHELL_FLAME, 100, 2);
    auto msg = Message(pShooter, pTarget, Vec3(100, 0, 100), Vec3(100, 0, 130), 50);
    CProjectile* p = BirthProjectile(&msg, &shell, 0);
    // No keys means no track: the flame is placed at its end point at birth, which is why the
    // slice below can resolve it without the clock moving.
    EXPECT_EQ(p->m_Navigator.m_Spline.GetKeyCount(), 0u);
    // Along the heading to the octagonal distance of the raised aim: 30 + 1.5 - 0.75.
    EXPECT_NEAR(p->vPos.z, 130.75f, 1e-4f);
    // The aim at height 0 is raised by half the target's height of 3.
    EXPECT_NEAR(p->vPos.y, 1.5f, 1e-4f);
    UpdateProjectilesSlice();
    EXPECT_TRUE(g_ProjectileList.empty());
    EXPECT_EQ(Hits(), 1);
    // The shooter's full merit against an unranked target: 100 + 120 percent of the 100.
    EXPECT_EQ(pTarget->GetHitPoints(), 780u);
}

TEST_F(ProjectileTest, WithoutItsShooterItBurstsWhereItWasBorn)
{
    CGameObject* pNear = Unit(1, 0xA801, 500, 0, 505, 2.0f, 3.0f);
    ShellSpec shell = Shell(1, 100, 10);
    // Without a shooter the aim at x = 800 is not flown to. The burst comes at x = z = 500, 5 away
    // from the unit at z = 505, in a slice run without moving the clock. It counts as a miss
    // although it damages that unit.
    auto msg = Message(nullptr, nullptr, Vec3(500, 0, 500), Vec3(800, 0, 500), 100);
    BirthProjectile(&msg, &shell, 0);
    UpdateProjectilesSlice();
    EXPECT_TRUE(g_ProjectileList.empty());
    EXPECT_EQ(Misses(), 1);
    EXPECT_LT(pNear->GetHitPoints(), 1000u);
}

TEST_F(ProjectileTest, HiddenFromTheLocalPlayerButBurstsAlike)
{
    // Whether the shot is shown differs between the cases, but the damage must not: the unit
    // beside the burst is left with the same 780 hit points.
    struct Case {
        int nShooterOwner;
        bool bShooterVisible;
        int32_t bShown;
    } cases[] = {
        {1, false, 0},   // another player's unseen shooter, no target
        {1, true, 1},    // the shooter is seen
        {0, false, 1},   // the local player's own shot
    };
    for (const Case& c : cases) {
        CGameObject* pShooter = PerfectShooter(c.nShooterOwner, 0xA801, 100, 0, 100);
        if (c.bShooterVisible)
            pShooter->Show();
        else
            pShooter->Hide();
        // Belongs to player 2, so it is another player's unit to the shooters of both player 0 and
        // player 1.
        CGameObject* pNear = Unit(2, 0xA801, 500, 0, 700, 2.0f, 3.0f);
        ShellSpec shell = Shell(SHELL_ROCKET_A, 100, 10);
        auto msg = Message(pShooter, nullptr, Vec3(500, 0, 500), Vec3(500, -1.5f, 700), 100);
        CProjectile* p = BirthProjectile(&msg, &shell, 0);
        EXPECT_EQ(p->m_bShown, c.bShown);
        EXPECT_EQ(p->IsVisible(), c.bShown != 0);
        FlyToTheEnd(2000);
        EXPECT_TRUE(g_ProjectileList.empty());
        EXPECT_EQ(pNear->GetHitPoints(), 780u) << c.nShooterOwner << c.bShooterVisible;   // full merit: 220
        // Both are marked destroyed, because the next case puts new units on the same spots.
        pNear->State |= STATE_DESTROYED;
        pShooter->State |= STATE_DESTROYED;
    }
}

TEST_F(ProjectileTest, ShellsInFlightCountInTheFrameChecksum)
{
    CGameObject* pShooter = PerfectShooter(0, 0xA801, 100, 0, 200);
    ShellSpec shell = Shell(SHELL_ROCKET_A, 100, 1);
    auto launch = [&](float z) {
        auto msg = Message(pShooter, nullptr, Vec3(100, 1, z), Vec3(900, -0.5f, z), 100);
        return BirthProjectile(&msg, &shell, 0);
    };
    // Two parallel flights, 60 apart and 800 long. After 300 ms neither has arrived, so both are
    // still in the list to be summed.
    CProjectile* a = launch(200.0f);
    CProjectile* b = launch(260.0f);
    g_dwGameTime += 300;
    UpdateProjectilesBetweenSlices();
    UpdateProjectilesSlice();
    ASSERT_EQ(g_ProjectileList.size(), 2u);

    ResetFrameChecksum();
    AddProjectileChecksums();
    const uint32_t dwBoth = GetFrameChecksum();
    // The frame checksum is a plain 32-bit sum, which may wrap, so the order of the projectiles
    // does not affect it.
    EXPECT_EQ(dwBoth, a->Checksum + b->Checksum);

    // A shell a little off its neighbour's course gives another sum.
    b->m_vPrevPosition.x += 0.001f;
    // The change to b is not followed by a ComputeChecksum() in this test, so the new sum shows
    // that AddProjectileChecksums() works the values out afresh.
    ResetFrameChecksum();
    AddProjectileChecksums();
    EXPECT_NE(GetFrameChecksum(), dwBoth);
    // The frame checksum is a global, so it is not left holding these projectiles.
    ResetFrameChecksum();
}

TEST_F(ProjectileTest, TargetRemovedInFlightBurstsAtTheEndOfTheTrack)
{
    CGameObject* pShooter = PerfectShooter(0, 0xA801, 100, 0, 200);
    CGameObject* pTarget = Unit(1, 0xA801, 200, 0, 200, 4.0f, 3.0f);
    ShellSpec shell = Shell(SHELL_ROCKET_A, 100, 1);
    auto msg = Message(pShooter, pTarget, Vec3(100, 1, 200), Vec3(200, -0.5f, 200), 100);
    CProjectile* p = BirthProjectile(&msg, &shell, 0);
    // Half way: 50 of the 100 units at 100 per second, so the shot is still in the list.
    g_dwGameTime += 500;
    UpdateProjectilesBetweenSlices();
    UpdateProjectilesSlice();
    ASSERT_EQ(g_ProjectileList.size(), 1u);
    // Copied now, since p is gone after the rest of the flight.
    const Vec3 vLastSeen = p->m_vPrevTargetPosition;
    p->m_oiImpendingImpact = 0x1FFF;  // names no object any more
    // 500 and 600 ms together go past the 1000 ms of flight. The unit still stands at the aim, yet
    // a miss is counted, because the projectile's target id no longer leads to it.
    FlyToTheEnd(600);
    EXPECT_TRUE(g_ProjectileList.empty());
    EXPECT_EQ(Misses(), 1);
    EXPECT_EQ(vLastSeen.x, 200.0f);
}

TEST_F(ProjectileTest, RecordSavesLoadsAndSavesAgainTheSame)
{
    CGameObject* pShooter = PerfectShooter(0, 0xA801, 100, 0, 100);
    ShellSpec shell = Shell(1, 80, 4);
    auto msg = Message(pShooter, nullptr, Vec3(100, 2, 100), Vec3(100, 0, 300), 120);
    CProjectile* pSaved = BirthProjectile(&msg, &shell, 0);
    // Set by hand to values that are easy to recognise after the load.
    pSaved->Impact = Vec3(1, 2, 3);
    std::vector<uint8_t> record;
    pSaved->Save(record);

    // Differs in start, aim and speed, so fields that the load left alone would show up in the
    // second save.
    auto other = Message(pShooter, nullptr, Vec3(700, 0, 700), Vec3(700, 0, 900), 60);
    CProjectile* pLoaded = BirthProjectile(&other, &shell, 0);
    CRecordReader in(record.data(), record.size());
    ASSERT_TRUE(pLoaded->LoadRecord(in, int(record.size())));
    EXPECT_EQ(in.Offset(), record.size());
    std::vector<uint8_t> again;
    pLoaded->Save(again);
    // The node's first word holds its transient moved flag, set by the load.
    ASSERT_EQ(again.size(), record.size());
    EXPECT_TRUE(std::equal(again.begin() + 4, again.end(), record.begin() + 4));
    CRecordReader in2(again.data(), again.size());
    // Loading back sets the flag in pSaved as well, so this time whole records can be compared,
    // first word included.
    ASSERT_TRUE(pSaved->LoadRecord(in2, int(again.size())));
    std::vector<uint8_t> third;
    pSaved->Save(third);
    EXPECT_EQ(third, again);
    EXPECT_EQ(pLoaded->Impact.z, 3.0f);
    EXPECT_EQ(pLoaded->Origin.x, 100.0f);
}

TEST_F(ProjectileTest, DamagedRecordIsRefusedAndChangesNothing)
{
    CGameObject* pShooter = PerfectShooter(0, 0xA801, 100, 0, 100);
    ShellSpec shell = Shell(1, 80, 4);
    auto msg = Message(pShooter, nullptr, Vec3(100, 2, 100), Vec3(100, 0, 300), 120);
    CProjectile* pSaved = BirthProjectile(&msg, &shell, 0);
    std::vector<uint8_t> record;
    pSaved->Save(record);

    auto other = Message(pShooter, nullptr, Vec3(700, 0, 700), Vec3(700, 0, 900), 60);
    CProjectile* pLoaded = BirthProjectile(&other, &shell, 0);
    // These are the bytes of the receiving projectile, not of the saved one: after a refused load
    // it must save exactly the same again.
    std::vector<uint8_t> before;
    pLoaded->Save(before);
    // From one byte missing to a single byte left. The same pLoaded serves for all four cuts, so a
    // change made by one refused load would still show in the next.
    for (size_t nCut : {size_t(1), size_t(4), size_t(CProjectile::RECORD_BYTES), record.size() - 1}) {
        std::vector<uint8_t> shortRecord(record.begin(), record.end() - long(nCut));
        CRecordReader in(shortRecord.data(), shortRecord.size());
        EXPECT_FALSE(pLoaded->LoadRecord(in, int(shortRecord.size()))) << nCut;
        EXPECT_EQ(in.Offset(), 0u) << nCut;
        std::vector<uint8_t> after;
        pLoaded->Save(after);
        EXPECT_EQ(after, before) << nCut;
    }
}

TEST_F(ProjectileTest, ForgettingTheListKeepsOnlyThoseATileHolds)
{
    CGameObject* pShooter = PerfectShooter(0, 0xA801, 100, 0, 100);
    ShellSpec shell = Shell(1, 80, 4);
    auto msg = Message(pShooter, nullptr, Vec3(100, 2, 100), Vec3(100, 0, 300), 120);
    BirthProjectile(&msg, &shell, 0);  // held by nothing: deleted (no leak under the sanitizer)
    CProjectile* pOnTile = BirthProjectile(&msg, &shell, 0);
    C3DGroup tile;
    tile.Attach(pOnTile, 0);
    // The list is emptied of both, but a projectile with a parent is left to that parent; deleting
    // it here would leave the tile to delete it a second time.
    ForgetProjectiles();
    EXPECT_TRUE(g_ProjectileList.empty());
    EXPECT_EQ(pOnTile->pParent, &tile);  // the tile deletes it
}

TEST_F(ProjectileTest, ChecksumFollowsTheFlight)
{
    CGameObject* pShooter = PerfectShooter(0, 0xA801, 100, 0, 100);
    ShellSpec shell = Shell(1, 80, 4);
    auto msg = Message(pShooter, nullptr, Vec3(100, 2, 100), Vec3(100, 0, 300), 120);
    CProjectile* a = BirthProjectile(&msg, &shell, 0);
    // Born from the same message, so the two have the same flight and must have the same checksum;
    // a difference would mean that something outside the flight, such as an address, goes into it.
    CProjectile* b = BirthProjectile(&msg, &shell, 0);
    a->ComputeChecksum();
    b->ComputeChecksum();
    EXPECT_EQ(a->Checksum, b->Checksum);
    b->m_vPrevTargetPosition.x += 1.0f;
    // Only b has changed, so only b is computed again; a keeps its earlier value for the
    // comparison.
    b->ComputeChecksum();
    EXPECT_NE(a->Checksum, b->Checksum);
}

}  // namespace

// The projectiles in flight of a saved game: a rocket and a bomb are saved a slice after their
// launch, read back as new projectiles and fly on to the same ends as the ones saved: the same
// records, the same checksums, the same hits.
class SavedProjectileTest : public ProjectileTest {
protected:
    void SetUp() override
    {
        ProjectileTest::SetUp();
        // The count is kept for TearDown(). The shells are put into a player's table because a
        // saved projectile names its shell by table and row, and a shell outside the tables could
        // not be found again.
        m_nShellCount = g_anShellCount[1];
        g_aShells[1][0] = Shell(SHELL_ROCKET_A, 100, 1);
        g_aShells[1][1] = Shell(SHELL_BOMB, 70, 6);
        // Rows below this count are valid: 2 allows rows 0 and 1, and the damage test uses row 2
        // as the first bad one.
        g_anShellCount[1] = 2;
    }
    void TearDown() override
    {
        // The shell tables are globals that outlive the fixture, so the rows return to default
        // shells and the count to the remembered one.
        g_aShells[1][0] = g_aShells[1][1] = ShellSpec();
        g_anShellCount[1] = m_nShellCount;
    }
    static std::vector<uint8_t> RecordOf(const CProjectile* p)
    {
        std::vector<uint8_t> record;
        p->Save(record);
        return record;
    }
    uint16_t m_nShellCount = 0;
};

TEST_F(SavedProjectileTest, ShellsInFlightComeBackAndHitAsTheSavedOnes)
{
    CGameObject* pShooter = PerfectShooter(0, 0xA801, 100, 0, 200);
    CGameObject* pTarget = Unit(1, 0xA801, 400, 0, 200, 4.0f, 3.0f);
    auto rocket = Message(pShooter, pTarget, Vec3(100, 1, 200), Vec3(400, 0, 200), 100);
    BirthProjectile(&rocket, &g_aShells[1][0], 7);
    auto bomb = Message(pShooter, pTarget, Vec3(380, 40, 200), Vec3(400, 0, 200), 100);
    BirthProjectile(&bomb, &g_aShells[1][1], 9);
    // A shell of no player's table cannot be built again: it is left out.
    ShellSpec loose = Shell(SHELL_ROCKET_A, 100, 1);
    // Launched last, so the first two entries of records and checksums line up with the two
    // restored projectiles.
    auto other = Message(pShooter, nullptr, Vec3(100, 1, 900), Vec3(900, 0, 900), 100);
    BirthProjectile(&other, &loose, 0);
    g_dwGameTime += 300;
    UpdateProjectilesBetweenSlices();
    UpdateProjectilesSlice();
    ASSERT_EQ(g_ProjectileList.size(), 3u);
    std::vector<std::vector<uint8_t>> records;
    std::vector<uint32_t> checksums;
    for (CProjectile* p : g_ProjectileList) {
        p->ComputeChecksum();
        checksums.push_back(p->Checksum);
        records.push_back(RecordOf(p));
    }
    std::vector<uint8_t> part;
    SaveProjectilesInFlight(part);

    // The restored projectiles stay out of g_ProjectileList until AdoptProjectiles(), so the saved
    // ones can fly to their ends without them.
    std::vector<CProjectile*> restored;
    std::string why;
    CRecordReader in(part.data(), part.size());
    ASSERT_TRUE(ReadProjectilesInFlight(in, kWholeStateRecordVersion, &restored, &why)) << why;
    EXPECT_EQ(in.Left(), 0u);
    ASSERT_EQ(restored.size(), 2u);
    for (size_t i = 0; i < restored.size(); ++i) {
        restored[i]->ComputeChecksum();
        EXPECT_EQ(restored[i]->Checksum, checksums[i]) << i;
        EXPECT_EQ(RecordOf(restored[i]), records[i]) << i;
    }
    EXPECT_EQ(restored[0]->index, 7);
    EXPECT_EQ(restored[1]->Type, uint32_t(SHELL_BOMB));
    // The pointer must lead to the row in the table itself; an equal copy of the shell would not
    // do.
    EXPECT_EQ(restored[1]->m_pShell, &g_aShells[1][1]);

    // The saved shells fly to their ends; then the restored ones from the same time.
    const uint32_t dwSaved = g_dwGameTime;
    const uint32_t dwHitPoints = pTarget->GetHitPoints();
    // Stops with one left, the loose rocket, which has 800 units to fly against 300 for the other.
    // The limit of 40 rounds of 300 ms, 12 seconds in all, keeps a shot that does not end from
    // hanging the test.
    for (int n = 0; n < 40 && g_ProjectileList.size() > 1; ++n) FlyToTheEnd(300);
    const uint32_t dwAfterSaved = pTarget->GetHitPoints();
    const int32_t nHits = Hits(), nMisses = Misses();
    // Without damage in the first run the comparison of hit points below would prove nothing.
    ASSERT_LT(dwAfterSaved, dwHitPoints);
    // Removes the loose rocket before its burst can be counted. Counters, hit points and clock are
    // then set back, so that the restored shells start from where the saved ones stood.
    DropAllProjectiles();
    g_aPlayers[0].m_anPeriod[STAT_HITS] = g_aPlayers[0].m_anPeriod[STAT_MISSES] = 0;
    pTarget->m_dwCurrentHitPoints = dwHitPoints;
    g_dwGameTime = dwSaved;
    AdoptProjectiles(restored);
    for (int n = 0; n < 40 && !g_ProjectileList.empty(); ++n) FlyToTheEnd(300);
    EXPECT_TRUE(g_ProjectileList.empty());
    EXPECT_EQ(pTarget->GetHitPoints(), dwAfterSaved);
    EXPECT_EQ(Hits(), nHits);
    EXPECT_EQ(Misses(), nMisses);
}

TEST_F(SavedProjectileTest, ADamagedPartIsRefusedAndBuildsNothing)
{
    CGameObject* pShooter = PerfectShooter(0, 0xA801, 100, 0, 200);
    auto rocket = Message(pShooter, nullptr, Vec3(100, 1, 200), Vec3(400, 0, 200), 100);
    BirthProjectile(&rocket, &g_aShells[1][0], 0);
    // The same message twice gives two entries of equal size, which is what lets the entry size be
    // worked out below.
    BirthProjectile(&rocket, &g_aShells[1][0], 0);
    std::vector<uint8_t> good;
    SaveProjectilesInFlight(good);
    // The second entry's head: after the count and the first entry.
    const size_t cbEntry = (good.size() - 4) / 2, at = 4 + cbEntry;
    // Writes the low byte first: 9000 becomes 28 23.
    const auto put16 = [](std::vector<uint8_t>& b, size_t n, uint16_t v) {
        b[n] = uint8_t(v);
        b[n + 1] = uint8_t(v >> 8);
    };
    const auto get32 = [](const std::vector<uint8_t>& b, size_t n) { return GetU32(b.data() + n); };
    const auto put32 = [](std::vector<uint8_t>& b, size_t n, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[n + size_t(i)] = uint8_t(v >> (8 * i));
    };
    // Apart from the two rows that change the count, the damage is in the second entry. The first
    // is then still good, and the read must nevertheless hand out nothing.
    struct Case {
        const char* pszName;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* pszReason;
    } const cases[] = {
        {"a count past the part", [](auto& b) { b[3] = 0x7F; }, "damaged"},
        {"one entry more than the part holds", [](auto& b) { b[0] = 3; }, "ends in projectile 2"},
        {"a shell table of no player", [&](auto& b) { put16(b, at, 8); }, "no table"},
        {"a row past the player's shells", [&](auto& b) { put16(b, at + 2, 2); }, "no table"},
        {"an owner who is no player", [&](auto& b) { put16(b, at + 4, 8); }, "no player"},
        {"a shooter past the object table", [&](auto& b) { put16(b, at + 10, 9000); }, "damaged"},
        {"a record longer than the file", [&](auto& b) { b[at + 43] = 0x7F; }, "ends in"},
        {"a record cut short", [&](auto& b) {
             // The stored length and the bytes shrink together by 4, so the entry still fits the
             // part and the damage shows when the record itself is loaded.
             put32(b, at + 40, get32(b, at + 40) - 4);
             b.resize(b.size() - 4);
         }, "record is damaged"},
        {"a record with a byte to spare", [&](auto& b) {
             // The stored length now covers one byte more than the record uses: a record that
             // leaves bytes unread is refused too.
             put32(b, at + 40, get32(b, at + 40) + 1);
             b.push_back(0);
         }, "record is damaged"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        std::vector<CProjectile*> restored;
        std::string why;
        CRecordReader in(bytes.data(), bytes.size());
        EXPECT_FALSE(ReadProjectilesInFlight(in, kWholeStateRecordVersion, &restored, &why)) << c.pszName;
        EXPECT_TRUE(restored.empty()) << c.pszName;
        // The reason is checked as well, so a case refused for something other than its own damage
        // does not pass.
        EXPECT_NE(why.find(c.pszReason), std::string::npos) << c.pszName << ": " << why;
    }
    // The two projectiles launched above are still in flight, and the nine refused reads have
    // added none to the list.
    EXPECT_EQ(g_ProjectileList.size(), 2u);
}
