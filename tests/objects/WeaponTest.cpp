// The weapon classes: set-up from the unit record, readiness and range, firing with its muzzles,
// salvos and reloads from the match's generator, and the flashes and sounds of a shot.
#include "../support/EffectRecorder.h"
#include "GameObjectTestWorld.h"

#include "Model.h"
#include "PresentationRandom.h"
#include "effects/EffectEmitter.h"
#include "match/GameRand.h"
#include "match/GameRules.h"
#include "objects/Armed.h"
#include "objects/Weapon.h"
#include "shell/Sounds.h"
#include "units/Aircraft.h"
#include "units/Projectile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Exercises weapons from set-up to the effects of a shot, against a small world of units. Most
// tests mount a weapon on a carrier through the fixture, set the game time past its next shot,
// fire, and read the newest projectile and the new shot time. Expected reloads are worked out
// beside the code under test from the same seeded generator, so the order and number of draws
// matter. Flashes are gathered in this list, which the fixture clears before each of its tests.
std::vector<EffectSpawnInfo> g_Effects;

// The projectile a shot gave birth to, as it stands after its launch.
struct Shot {
    Vec3 vMuzzle;
    uint16_t wShooter;
    uint16_t wTarget;
    float fFigure;
    Vec3 vAim;
    int nSlot;
};

// Reads the newest projectile from the back of the list, which must not be empty, so callers first
// assert that Fire succeeded. The figure is read back as the projectile's current speed, and the
// aim point as its previous target position.
Shot LastShot()
{
    const CProjectile* p = g_ProjectileList.back();
    return {p->Origin, p->m_oiShotBy, p->m_oiImpendingImpact, p->m_Navigator.m_fCurrentSpeed, p->m_vPrevTargetPosition,
            p->index};
}

CNamedPoint MakePoint(const char* pszName, const Vec3& v)
{
    // Clearing the point first supplies the name's terminating zero, because the copy below takes
    // the characters without it. The name must therefore be shorter than the field.
    CNamedPoint p = {};
    std::memcpy(p.m_szName, pszName, std::strlen(pszName));
    p.m_vPosition = v;
    return p;
}

class WeaponTest : public ::testing::Test {
protected:
    WeaponTest()
    {
        g_Effects.clear();
        // Rounds are used up only with this option on, so tests that count them depend on it.
        g_GameRules.m_Settings.m_nOptions |= OPT_ECONOMY;
        g_nSliceLength = 300;
        m_nVehicle = m_World.AddSpec(0, 0xAA01, 100);
        m_nBuilding = m_World.AddSpec(0, 0x801 | 0x100, 100);
        m_Spec.nKind = 0x601;
        m_Spec.nDamage = 100;
        m_Spec.wRange = 300;
        m_Spec.wAimTolerance = 2;
        m_Spec.nProjectileFigure = 40;
        m_Spec.dwReload = 1000;
        m_Spec.dwReloadSpread = 100;
        m_Shell.nDamage = 60;
    }
    ~WeaponTest() override
    {
        // The model is declared after the world and so is destroyed before it. Without this,
        // carriers still in the world would point at a dead model while the world is taken down.
        for (CGameObject* p : m_apCarriersWithModel)
            p->pModel = nullptr;
    }

    // A weapon of the kind mounted on the carrier with the given rounds; its shots are
    // projectiles of the fixture's shell.
    std::unique_ptr<CWeapon> Mount(int nKind, CGameObject* pCarrier, uint16_t nRounds)
    {
        // The record is shared by all weapons of the fixture, so a later Mount changes the kind in
        // it for earlier ones too.
        m_Spec.nKind = nKind;
        std::unique_ptr<CWeapon> p(CreateWeapon(nKind));
        // Setup resets the rounds to 0, so they are set after it. The weapon keeps a pointer to
        // the fixture's shell and must not outlive the fixture.
        p->Setup(pCarrier, &m_Spec, 10, &m_Shell);
        p->m_nRounds = nRounds;
        return p;
    }
    // An armed unit of player 0's record at (x, z): it counts its shots and has a merit.
    CArmed* BirthArmed(int nSpec, float x, float z)
    {
        // Armed units count up from 800 and aircraft from 700, so the two ranges stay apart for up
        // to 100 aircraft in a test.
        const uint16_t oi = uint16_t(800 + m_nNextArmed++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* p = new CArmed(&msg, &g_aUnitSpecs[0][nSpec], 0);
        m_World.m_Tile.Attach(p, 0);
        return p;
    }
    // A standard aircraft of player 0's record at (x, z).
    CAircraft* BirthAircraft(int nSpec, float x, float z)
    {
        const uint16_t oi = uint16_t(700 + m_nNextAircraft++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* p = new CAircraftStd(&msg, &g_aUnitSpecs[0][nSpec]);
        m_World.m_Tile.Attach(p, 0);
        return p;
    }
    void GiveModel(CGameObject* pCarrier, std::vector<CNamedPoint> points)
    {
        // There is one model for the whole fixture: a second call replaces the points for every
        // carrier given it before.
        m_Model.AddFlags(MODELF_POINTS)->m_Points = std::move(points);
        pCarrier->pModel = &m_Model;
        m_apCarriersWithModel.push_back(pCarrier);
    }

    GameObjectTestWorld m_World;
    int m_nNextAircraft = 0;
    int m_nNextArmed = 0;
    WeaponSpec m_Spec;
    ShellSpec m_Shell;
    C3DModel m_Model;
    std::vector<CGameObject*> m_apCarriersWithModel;
    int m_nVehicle = 0;
    int m_nBuilding = 0;
    EffectRecorder m_EffectRecorder{g_Effects};
};

// The draw of the match's generator that a shot's reload takes after seeding it: the shot's
// projectile scatters its aim point first, with three draws. The generator is seeded again.
int ReloadDrawOfAShot(int32_t nSeed)
{
    SeedGameRand(nSeed);
    for (int i = 0; i < 3; ++i)
        GameRand();
    const int r = GameRand();
    // Seeding again lets the shot that follows run through the same draws, the fourth of which is
    // the returned one.
    SeedGameRand(nSeed);
    return r;
}

// The reload of a full shot as the weapon computes it from a draw r of the generator.
uint32_t FullReload(uint32_t dwReload, uint32_t dwSpread, float fMerit, int r)
{
    // Merit becomes a percentage taken off the reload: 75000 gives 80. With a reload of 1000 and a
    // spread of 100 the draw first gives 1000 to 1200, and 20 percent of that leaves 200 to 240.
    const float f = std::fabs(fMerit * 80.0f / 75000.0f);
    float t = (float(dwReload) + 2.0f * float(dwSpread) * float(r) / 32767.0f) * (100.0f - f) / 100.0f;
    // The division is between whole numbers, so 1000 gives 166. This bound also keeps the value
    // from being negative when more than 100 percent is taken off, before it is turned into an
    // unsigned number.
    t = std::max(t, float(dwReload / 6));
    t = std::min(t, float(5 * dwReload));
    return uint32_t(t);
}

} // namespace

TEST_F(WeaponTest, SetupTakesTheSpecOrTheDefaultsWhenItsDamageIsZero)
{
    CGameObject* pUnit = m_World.Birth(0, m_nVehicle, 100, 100);
    ShellSpec shell;
    // The figure does not fit into 16 bits; the weapon keeps the low 16, so 0x2345 is expected.
    shell.nRadius = 0x12345;
    struct Case {
        const char* what;
        int32_t nDamage;
        const ShellSpec* pShell;
        uint32_t dwReload, dwSpread;
        uint16_t wRange, wAim;
        int32_t nFigure;
        uint16_t wShellFigure;
    } cases[] = {
        {"damage 0 takes the defaults", 0, nullptr, 5000, 500, 200, 1, 15, 1},
        {"a damage figure takes the unit record's", 100, nullptr, 1000, 100, 300, 2, 40, 1},
        {"a shell gives its figure", 100, &shell, 1000, 100, 300, 2, 40, 0x2345},
    };
    for (const Case& c : cases) {
        m_Spec.nDamage = c.nDamage;
        CWeapon601 weapon;
        // A value other than 0 before Setup shows that Setup itself clears the rounds.
        weapon.m_nRounds = 7;
        weapon.Setup(pUnit, &m_Spec, 12, c.pShell);
        EXPECT_EQ(weapon.m_dwReload, c.dwReload) << c.what;
        EXPECT_EQ(weapon.m_dwReloadSpread, c.dwSpread) << c.what;
        EXPECT_EQ(weapon.m_nRange, c.wRange) << c.what;
        EXPECT_EQ(weapon.m_nAimTolerance, c.wAim) << c.what;
        EXPECT_EQ(weapon.m_nProjectileFigure, c.nFigure) << c.what;
        EXPECT_EQ(weapon.m_nShellFigure, c.wShellFigure) << c.what;
        EXPECT_EQ(weapon.m_nRounds, 0) << c.what;
        EXPECT_EQ(weapon.m_nMaxRounds, 12) << c.what;
        EXPECT_EQ(weapon.m_pShellSpec, c.pShell) << c.what;
    }
}

TEST_F(WeaponTest, CreateWeaponChoosesTheClassByKind)
{
    struct Case {
        int nKind;
        bool (*pfnIs)(CWeapon*);
    } cases[] = {
        {0x601, [](CWeapon* p) { return dynamic_cast<CWeapon601*>(p) != nullptr; }},
        {0x60D, [](CWeapon* p) { return dynamic_cast<CWeapon601*>(p) != nullptr; }},
        {0x60B, [](CWeapon* p) { return dynamic_cast<CWeapon604*>(p) != nullptr; }},
        {0x60C, [](CWeapon* p) { return dynamic_cast<CWeapon604*>(p) != nullptr; }},
        {0x608, [](CWeapon* p) { return dynamic_cast<CWeapon607*>(p) != nullptr; }},
        {0x700, [](CWeapon* p) { return dynamic_cast<CWeapon607*>(p) != nullptr; }},
        {0x609, [](CWeapon* p) { return dynamic_cast<CWeapon609*>(p) != nullptr; }},
        {0x60A, [](CWeapon* p) { return dynamic_cast<CWeapon60A*>(p) != nullptr; }},
        {0x60E, [](CWeapon* p) { return dynamic_cast<CWeapon60E*>(p) != nullptr; }},
        {0x60F, [](CWeapon* p) { return dynamic_cast<CWeapon60F*>(p) != nullptr; }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CWeapon> p(CreateWeapon(c.nKind));
        EXPECT_TRUE(c.pfnIs(p.get())) << std::hex << c.nKind;
    }
}

TEST_F(WeaponTest, RangeAndAimByClass)
{
    CGameObject* pUnit = m_World.Birth(0, m_nVehicle, 100, 100);
    struct Case {
        int nKind;
        float fDistance, fRadius;
        bool bInRange;
    } cases[] = {
        {0x601, 310.0f, 10.0f, true},   // distance less radius is the range
        {0x601, 310.5f, 10.0f, false},
        {0x604, 215.0f, 10.0f, true},   // 95 less: 205
        {0x604, 215.5f, 10.0f, false},
        {0x60A, 94.9f, 0.0f, true},     // nearer than 95, whatever the range
        {0x60A, 95.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        auto p = Mount(c.nKind, pUnit, 5);
        // The first value is the distance and the third the target's radius. For 0x601 and 0x604
        // the limit itself is still in range, while 0x60A needs a distance strictly below 95.
        const float d[3] = {c.fDistance, 0.0f, c.fRadius};
        EXPECT_EQ(p->IsInRange(d), c.bInRange) << std::hex << c.nKind << std::dec << " at " << c.fDistance;
    }
    auto p = Mount(0x601, pUnit, 5);
    // The mounted record has a tolerance of 2, and a deviation of exactly 2 still counts as aimed.
    const float aimed[1] = {2.0f};
    const float off[1] = {2.01f};
    EXPECT_TRUE(p->IsAimed(aimed));
    EXPECT_FALSE(p->IsAimed(off));
}

TEST_F(WeaponTest, RoundsCountDownOnlyWhenLimitedAndWithTheEconomy)
{
    CGameObject* pUnit = m_World.Birth(0, m_nVehicle, 100, 100);
    struct Case {
        const char* what;
        uint16_t nRounds;
        bool bEconomy;
        int nFired;
        uint16_t nLeft;
    } cases[] = {
        {"no rounds never fires", 0, true, 0, 0},
        {"a round is used", 3, true, 1, 2},
        {"unlimited never runs out", 0xFFFF, true, 1, 0xFFFF},
        {"without the economy rounds stay", 3, false, 1, 3},
    };
    for (const Case& c : cases) {
        // Projectiles of earlier cases stay in the list, so each case counts only what it added.
        const size_t nBefore = g_ProjectileList.size();
        g_dwGameTime = 10000;
        if (c.bEconomy)
            g_GameRules.m_Settings.m_nOptions |= OPT_ECONOMY;
        else
            g_GameRules.m_Settings.m_nOptions &= ~OPT_ECONOMY;
        auto p = Mount(0x601, pUnit, c.nRounds);
        // With no rounds Fire returns 0 and launches nothing. The value 0xFFFF stands for an
        // unlimited supply and is not counted down.
        EXPECT_EQ(p->Fire(0, nullptr, nullptr) != 0, c.nFired == 1) << c.what;
        EXPECT_EQ(int(g_ProjectileList.size() - nBefore), c.nFired) << c.what;
        EXPECT_EQ(p->m_nRounds, c.nLeft) << c.what;
    }
}

TEST_F(WeaponTest, ItWaitsUntilAfterTheNextShotTime)
{
    CGameObject* pUnit = m_World.Birth(0, m_nVehicle, 100, 100);
    auto p = Mount(0x601, pUnit, 5);
    p->m_dwNextShot = 5000;
    // The comparison is strict: at the very time of the next shot the weapon still waits, and one
    // millisecond later it is ready.
    g_dwGameTime = 5000;
    EXPECT_FALSE(p->IsReady());
    EXPECT_EQ(p->Fire(0, nullptr, nullptr), 0);
    g_dwGameTime = 5001;
    EXPECT_TRUE(p->IsReady());
}

TEST_F(WeaponTest, TwoMuzzlesFireASalvoOneSliceApartThenReload)
{
    CArmed* pUnit = BirthArmed(m_nVehicle, 100, 100);
    GiveModel(pUnit, {MakePoint("muzzle1", Vec3(-1, 2, 3)), MakePoint("muzzle2", Vec3(1, 2, 3))});
    auto p = Mount(0x601, pUnit, 10);
    ASSERT_EQ(p->m_nMuzzles, 2);
    // The slice is changed after mounting, so the gap of 250 shows that the salvo uses the slice
    // length at the time of the shot, not the one at mounting.
    g_nSliceLength = 250;
    const Vec3 vUnit = pUnit->vWorldPos;

    // The first shot after mounting comes from the last muzzle and ends the salvo.
    struct Step {
        int nMuzzle;
        bool bSalvo;
        float fMuzzleX;
    } steps[] = {{1, false, 1.0f}, {0, true, -1.0f}, {1, false, 1.0f}};
    for (const Step& s : steps) {
        // One past the next shot time, because a weapon is not ready at that time itself.
        g_dwGameTime = p->m_dwNextShot + 1;
        const uint32_t dwNow = g_dwGameTime;
        // The generator must be seeded right before Fire. The salvo step does not use the draw, as
        // its gap is one slice without chance.
        const int r = ReloadDrawOfAShot(77);
        ASSERT_NE(p->Fire(5, nullptr, nullptr), 0);
        EXPECT_EQ(p->m_nCurrentMuzzle, s.nMuzzle);
        // The unit was born with a heading of 0, so the muzzle's offset is added to its position
        // unturned: -1 or 1 in x.
        EXPECT_EQ(LastShot().vMuzzle.x, vUnit.x + s.fMuzzleX);
        EXPECT_EQ(LastShot().vMuzzle.y, vUnit.y + 2.0f);
        if (s.bSalvo)
            EXPECT_EQ(p->m_dwNextShot, dwNow + 250) << "one slice later";
        else
            EXPECT_EQ(p->m_dwNextShot, dwNow + FullReload(1000, 100, 0.0f, r));
    }
    EXPECT_EQ(g_ProjectileList.size(), 3u);
    EXPECT_EQ(pUnit->m_num_shots_fired, 3) << "the unit counts every shot of the salvo";
}

TEST_F(WeaponTest, ShotsCarryTheShooterTargetAimPointAndFigures)
{
    CArmed* pUnit = BirthArmed(m_nVehicle, 100, 100);
    CGameObject* pEnemy = m_World.Birth(1, 0, 400, 100);
    auto p = Mount(0x601, pUnit, 10);
    p->m_nSlot = 47;
    TargetInfo info;
    // The aim point lies beside the enemy's position of (400, 100), so 401 and 99 below show that
    // the shot takes the point from the target information.
    info.vAim = Vec3(401, 2, 99);
    g_dwGameTime = 1;
    ASSERT_NE(p->Fire(9, pEnemy, &info), 0);
    ASSERT_EQ(g_ProjectileList.size(), 1u);
    EXPECT_EQ(g_ProjectileList.front()->m_pShell, &m_Shell);
    EXPECT_EQ(g_ProjectileList.front()->m_wPlayer, 0);
    const Shot s = LastShot();
    EXPECT_EQ(s.wShooter, pUnit->m_oi);
    EXPECT_EQ(s.wTarget, pEnemy->m_oi);
    // The speed comes from the weapon record's projectile figure, 40.
    EXPECT_EQ(s.fFigure, 40.0f);
    EXPECT_EQ(s.nSlot, 47);
    EXPECT_EQ(s.vAim.x, 401.0f);
    EXPECT_EQ(s.vAim.z, 99.0f);
    // No muzzle points: the shot leaves from the unit's origin.
    EXPECT_EQ(s.vMuzzle.x, pUnit->vWorldPos.x);
    EXPECT_EQ(s.vMuzzle.z, pUnit->vWorldPos.z);
    EXPECT_EQ(pUnit->m_num_shots_fired, 1);
}

TEST_F(WeaponTest, FullReloadShortensWithMeritWithinItsBounds)
{
    CArmed* pUnit = BirthArmed(m_nVehicle, 100, 100);
    struct Case {
        const char* what;
        uint32_t dwReload, dwSpread;
        float fMerit;
    } cases[] = {
        {"no merit", 1000, 100, 0.0f},
        {"merit 75000 takes 80 percent off", 1000, 100, 75000.0f},
        {"a negative merit counts as its size", 1000, 100, -75000.0f},
        {"huge merit stops at a sixth", 1000, 100, 2.0e6f},
        {"a wide spread stops at five reloads", 100, 1000, 0.0f},
    };
    for (const Case& c : cases) {
        auto p = Mount(0x601, pUnit, 5);
        p->m_dwReload = c.dwReload;
        p->m_dwReloadSpread = c.dwSpread;
        pUnit->merit = c.fMerit;
        g_dwGameTime = 20000;
        SeedGameRand(1234);
        // The schedule is called without a shot, so no projectile draws before it and the reload
        // takes the first number after seeding, not the fourth.
        const int r = GameRand();
        SeedGameRand(1234);
        p->ScheduleNextShot(true);
        // In the wide case the draw gives 100 to 2100 before the bounds, so draws above about 6553
        // of 32767 end at the upper bound of 500.
        const uint32_t dwExpected = FullReload(c.dwReload, c.dwSpread, c.fMerit, r);
        EXPECT_EQ(p->m_dwNextShot, 20000 + dwExpected) << c.what;
        EXPECT_GE(dwExpected, c.dwReload / 6) << c.what;
        EXPECT_LE(dwExpected, 5 * c.dwReload) << c.what;
    }
    // The bounds themselves.
    EXPECT_EQ(FullReload(1000, 100, 2.0e6f, 0), 166u);
    // The largest draw gives 100 + 2 * 1000 = 2100, which is cut to 5 * 100.
    EXPECT_EQ(FullReload(100, 1000, 0.0f, 32767), 500u);
}

TEST_F(WeaponTest, AGoneOwnerKeepsTheNextShot)
{
    CGameObject* pUnit = m_World.Birth(0, m_nVehicle, 100, 100);
    auto p = Mount(0x601, pUnit, 5);
    p->m_dwNextShot = 1234;
    // An empty place in the object table makes the owner gone, although the object itself still
    // exists.
    g_apObjects[pUnit->m_oi] = nullptr;
    // The seed is compared afterwards: the owner must be looked up before a number is drawn, or
    // the match's random sequence would shift.
    const uint32_t dwSeed = g_nRandSeed;
    p->ScheduleNextShot(true);
    EXPECT_EQ(p->m_dwNextShot, 1234u);
    EXPECT_EQ(g_nRandSeed, dwSeed) << "nothing drawn";
    // The unit goes back into the table before the fixture takes down the world.
    g_apObjects[pUnit->m_oi] = pUnit;
}

TEST_F(WeaponTest, ATurretOnAStructureWithoutAmmunitionReloadsThreeTimesAsLong)
{
    CArmed* pTower = BirthArmed(m_nBuilding, 100, 100);
    CArmed* pTank = BirthArmed(m_nVehicle, 300, 100);
    struct Case {
        const char* what;
        CArmed* pParent;
        int32_t nAmmo;
        bool bFull;
    } cases[] = {
        {"no ammunition", pTower, 0, false},
        {"ammunition", pTower, 50, true},
        {"an unlimited stock", pTower, kUnlimitedStock, true},
        {"a vehicle's turret needs no stock", pTank, 0, true},
    };
    for (const Case& c : cases) {
        // The turret: a part without an object id on its unit.
        CGameObject turret(nullptr, nullptr);
        // The turret is attached before the weapon is mounted on it; through this parent the shot
        // gets its shooter's id and its count.
        c.pParent->Attach(&turret, 0);
        // The stock belongs to player 0, who owns both units; the rounds of the weapon itself are
        // separate from it.
        g_aPlayers[0].m_anStocks[STOCK_AMMO] = c.nAmmo;
        const int32_t nShotsBefore = c.pParent->m_num_shots_fired;
        auto p = Mount(0x601, &turret, 5);
        g_dwGameTime = 3000;
        const int r = ReloadDrawOfAShot(99);
        ASSERT_NE(p->Fire(0, nullptr, nullptr), 0) << c.what;
        // The first 3000 is the game time and the second is three reloads of 1000. The masked draw
        // lies between 0 and 200, so the wait is 2900 to 3100 ms, against 1000 to 1200 for a full
        // reload without merit.
        const uint32_t dwExpected = c.bFull ? 3000 + FullReload(1000, 100, 0.0f, r)
                                            : 3000 + 3000 + (uint32_t(r) & 200) - 100;
        EXPECT_EQ(p->m_dwNextShot, dwExpected) << c.what;
        EXPECT_EQ(LastShot().wShooter, c.pParent->m_oi) << c.what;
        EXPECT_EQ(c.pParent->m_num_shots_fired, nShotsBefore + 1) << "the turret's unit counts the shot: " << c.what;
        // The turret lives on the stack, so it has to leave its parent before the end of this
        // pass.
        c.pParent->Detach(&turret, 0);
    }
}

TEST_F(WeaponTest, BombsNeedTheAircraftsFlagAndDetectorWeaponsTheirShip)
{
    const int nPlane = m_World.AddSpec(0, 0x18A01, 100);
    const int nShip = m_World.AddSpec(0, 0x80A02, 100);
    CAircraft* pPlane = BirthAircraft(nPlane, 100, 100);
    CGameObject* pShip = m_World.Birth(0, nShip, 500, 100);
    CGameObject* pVehicle = m_World.Birth(0, m_nVehicle, 900, 100);
    g_dwGameTime = 10;

    auto pBomb = Mount(0x60A, pPlane, 5);
    // The weapon has rounds and its time has come, so the aircraft's state alone decides between
    // the two checks.
    pPlane->m_PlaneState = 0;
    EXPECT_FALSE(pBomb->IsReady());
    pPlane->m_PlaneState = 0x20000;
    EXPECT_TRUE(pBomb->IsReady());
    TargetInfo near;
    near.XZ = 94.0f;
    TargetInfo far;
    far.XZ = 95.0f;
    // The limit is strict here as well: 94 is near enough and 95 is not.
    EXPECT_TRUE(pBomb->CanFireAt(&near));
    EXPECT_FALSE(pBomb->CanFireAt(&far));

    // The 0x60E weapon looks at the parent its carrier had when it was mounted.
    CGameObject onShip(nullptr, nullptr);
    pShip->Attach(&onShip, 0);
    CGameObject onVehicle(nullptr, nullptr);
    pVehicle->Attach(&onVehicle, 0);
    // The carrier is attached before the mount, since the parent is looked up at that moment. The
    // two weapons differ only in the unit their carrier sits on.
    EXPECT_TRUE(Mount(0x60E, &onShip, 5)->IsReady());
    EXPECT_FALSE(Mount(0x60E, &onVehicle, 5)->IsReady());
    pShip->Detach(&onShip, 0);
    pVehicle->Detach(&onVehicle, 0);
}

TEST_F(WeaponTest, AnAircraftsGunsFireOnlyIntoTheirCone)
{
    const int nPlane = m_World.AddSpec(0, 0x18A01, 100);
    const int nWide = m_World.AddSpec(0, 0x18A05, 100);
    const int nTarget = m_World.AddSpec(1, 0xAA01, 100);
    CGameObject* pTarget = m_World.Birth(1, nTarget, 0, 0);
    struct Case {
        const char* what;
        int nSpec;       // -1: a ground vehicle
        float fDegrees;  // bearing of the target off the nose
        bool bTarget;    // the target of an attack order given on the ground
        bool bFires;
        bool bFocus = false;   // the enemy it fights, chosen or ordered in the air
    } cases[] = {
        {"69 degrees", nPlane, 69.0f, true, true},
        {"71 degrees", nPlane, 71.0f, true, false},
        {"79 degrees, wide cone", nWide, 79.0f, true, true},
        {"81 degrees, wide cone", nWide, 81.0f, true, false},
        {"no target", nPlane, 0.0f, false, false},
        // Without an order from the ground its guns take aim at the enemy it fights: before,
        // an aircraft sent or choosing its enemy in the air never fired them (a helicopter
        // circled a building it attacked for the rest of the match).
        {"the enemy it fights in the air", nPlane, 0.0f, false, true, true},
        {"the enemy it fights, 71 degrees", nPlane, 71.0f, false, false, true},
        {"the enemy it fights, wide cone", nWide, 79.0f, false, true, true},
        {"a vehicle fires anywhere", -1, 170.0f, false, true},
    };
    for (const Case& c : cases) {
        CGameObject* pUnit = nullptr;
        if (c.nSpec < 0) {
            pUnit = m_World.Birth(0, m_nVehicle, 1000, 1000);
        } else {
            CAircraft* pPlane = BirthAircraft(c.nSpec, 1000, 1000);
            // Both ids are written for every aircraft, so a case has exactly the targets it names.
            // The order given on the ground and the enemy it fights each suffice on their own.
            pPlane->m_oiTargetOnGround = c.bTarget ? pTarget->m_oi : kNoObject;
            pPlane->foc = c.bFocus ? pTarget->m_oi : kNoObject;
            pUnit = pPlane;
        }
        // The bearing is measured from the z axis, where a unit of heading 0 points, so sine goes
        // to x and cosine to z. At 69 degrees the target stands about 93.4 in x and 35.8 in z from
        // the unit.
        const float a = c.fDegrees * 3.14159265f / 180.0f;
        pTarget->SetPosition(1000.0f + 100.0f * std::sin(a), 0.0f, 1000.0f + 100.0f * std::cos(a));
        // The target's transform is brought up to date by hand, as no game loop runs here.
        pTarget->UpdateTransform(0);
        auto p = Mount(0x607, pUnit, 5);
        // No target information is passed, so the weapon has to find the target through the ids of
        // its carrier.
        EXPECT_EQ(p->CanFireAt(nullptr), c.bFires) << c.what;
    }
}

TEST_F(WeaponTest, MuzzleFlashesOnlyForVisibleShotsOfVisibleNonInfantry)
{
    const int nInfantry = m_World.AddSpec(0, 0xCA01, 100);
    CGameObject* pUnit = m_World.Birth(0, m_nVehicle, 100, 100);
    CGameObject* pMan = m_World.Birth(0, nInfantry, 200, 100);
    const Vec3 vMuzzle(1, 2, 3);
    struct Case {
        const char* what;
        int nKind;
        CGameObject* pCarrier;
        bool bVisible;
        uint32_t dwFirstWord;  // 0: no flash
        float fSize;
    } cases[] = {
        {"a gun", 0x601, pUnit, true, 1799, 3.0f},
        {"a gun, not seen", 0x601, pUnit, false, 0, 0.0f},
        {"an infantry gun", 0x601, pMan, true, 0, 0.0f},
        {"a machine gun", 0x607, pUnit, true, 1818, 1.0f},
        {"a heavy machine gun", 0x608, pUnit, true, 1818, 1.5f},
        {"a missile", 0x604, pUnit, true, 0, 0.0f},
        {"the silent kind", 0x60F, pUnit, true, 0, 0.0f},
    };
    for (const Case& c : cases) {
        // The list is emptied for each case, so that the count below covers this one call.
        g_Effects.clear();
        auto p = Mount(c.nKind, c.pCarrier, 5);
        // The result is not 0 even when no flash appears, so it cannot be used to tell whether
        // there was one.
        EXPECT_NE(p->PlayFireEffect(&vMuzzle, c.bVisible), 0) << c.what;
        if (!c.dwFirstWord) {
            EXPECT_TRUE(g_Effects.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(g_Effects.size(), 1u) << c.what;
        const EffectSpawnInfo& e = g_Effects[0];
        EXPECT_EQ(e.m_dwFlags, c.dwFirstWord) << c.what;
        EXPECT_EQ(e.m_vPos.x, 1.0f) << c.what;
        EXPECT_EQ(e.m_vPos.y, 2.0f) << c.what;
        EXPECT_EQ(e.m_fWidth, c.fSize) << c.what;
        // The flash's light: its colour (red in the low byte) and its start and end range.
        EXPECT_EQ(e.m_dwLightColour, 0x80C4FFu) << c.what;
        EXPECT_EQ(e.m_fLightRange, c.dwFirstWord == 1799 ? 25.0f : 20.0f) << c.what;
        EXPECT_EQ(e.m_fLightEndRange, c.dwFirstWord == 1799 ? 5.0f : 1.0f) << c.what;
    }
}

TEST(NextMuzzle, StepsRoundTheMuzzles)
{
    // Each row holds the number of muzzles, the current one and the expected next. After the last
    // comes 0, and a count of 0 must also give 0, where a plain remainder would divide by zero.
    const int cases[][3] = {{3, 0, 1}, {3, 1, 2}, {3, 2, 0}, {1, 0, 0}, {0, 0, 0}, {10, 9, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(NextMuzzle(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST(PlayWeaponSoundPitch, PitchRangesBySpec)
{
    // A call without a spec widens the range for the calls after it. This state outlives the call,
    // so the order of the cases matters, and the test resets it before and after.
    ResetWeaponSoundPitch();
    WeaponSpec mg;
    mg.nKind = 0x607;
    mg.nDamage = 170;
    WeaponSpec cannon;
    cannon.nKind = 0x601;
    cannon.nDamage = 300;  // factor 0.7 + 0.4 = 1.1
    struct Case {
        const char* what;
        const WeaponSpec* pSpec;
        bool bLight;
        float fLow, fHigh;  // of the factor before the sound's own clamp
    } cases[] = {
        {"light machine gun sound", &mg, true, 0.6f, 0.8f},
        {"machine gun at damage 170", &mg, false, 0.8f * 0.93f, 0.8f * 1.06f},
        {"cannon at damage 300", &cannon, false, 1.1f * 0.93f, 1.1f * 1.06f},
        {"no spec widens the range", nullptr, false, 0.8f, 1.2f},
        {"and it stays wide", &cannon, false, 1.1f * 0.8f, 1.1f * 1.2f},
    };
    // A fixed seed makes the pitches the same on every run.
    SeedPresentationRandom(5);
    for (const Case& c : cases) {
        for (int i = 0; i < 50; ++i) {
            CSound sound;
            PlayWeaponSoundPitch(&sound, c.pSpec, c.bLight);
            // A fresh sound is measured against 22050. The machine gun at damage 170 must stay
            // between 0.744 and 0.848 of it, about 16405 to 18698; the 1 on either side allows for
            // rounding to a whole frequency.
            EXPECT_GE(sound.m_dwFrequency, uint32_t(c.fLow * 22050.0f) - 1) << c.what;
            EXPECT_LE(sound.m_dwFrequency, uint32_t(c.fHigh * 22050.0f) + 1) << c.what;
        }
    }
    ResetWeaponSoundPitch();
    PlayWeaponSoundPitch(nullptr, &cannon, false);  // nothing without a sound
}
