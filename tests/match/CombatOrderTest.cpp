// The combat orders: attacks on objects and positions, carriers unloading, the lobbing
// height, attack modes and stances.

#include "FieldOrderTestWorld.h"

#include "match/CombatOrders.h"
#include "objects/Attack.h"
#include "objects/ObjectFactory.h"
#include "objects/Weapon.h"
#include "units/Carrier.h"
#include "units/Projectile.h"
#include "units/TransportVehicle.h"

using namespace fieldordertest;

namespace {

// Drives combat orders from raw message bytes to their effect on units. Each test places units in
// the shared field world, packs an order with the helpers below, hands it to Run and reads the
// result from the unit's fields or from the radio feedback the world records. Rules and feedback
// outlive a single case, so a case sets or clears what it depends on before it runs. Weapons keep
// a pointer to their ShellSpec, so a shell has to outlive the orders given to its unit.
class CombatOrderTest : public FieldOrderWorld {};

// The target id is at 12, the id count at 18 and the ids start at 20.
std::vector<uint8_t> AttackBytes(uint16_t oiTarget, const std::vector<uint16_t>& ids)
{
    std::vector<uint8_t> bytes = IdMessage(CMD_ATTACK, 18, 20, ids);
    WriteMessageU16(bytes.data(), 12, oiTarget);
    return bytes;
}

// Three floats from 12 fill the bytes up to 23, which puts the count at 24 and the first id at 26.
std::vector<uint8_t> GotoBytes(const Vec3& v, const std::vector<uint16_t>& ids)
{
    std::vector<uint8_t> bytes = IdMessage(CMD_GOTO_OR_UNLOAD, 24, 26, ids);
    WritePoint(bytes, 12, v);
    return bytes;
}

// Appends the weapon at the unit's next free slot, with 10 of 10 rounds unless told otherwise. It
// stores the address of the shell, not a copy.
CWeapon* AddWeapon(CArmed* pUnit, const ShellSpec* pShell, uint16_t nRounds = 10)
{
    auto* pWeapon = new CWeapon601;
    pWeapon->m_nRounds = nRounds;
    pWeapon->m_nMaxRounds = 10;
    pWeapon->m_pShellSpec = pShell;
    pUnit->m_apWeapons[pUnit->m_nWeapons++] = pWeapon;
    return pWeapon;
}

// nValue2 goes into nRadius; it is the "value 2" that the lobbing cases multiply.
ShellSpec Shell(int32_t nKind, int32_t nValue2)
{
    ShellSpec s;
    s.nTypeCode = nKind;
    s.nRadius = nValue2;
    return s;
}

TEST_F(CombatOrderTest, AttackReachesTheArmedUnit)
{
    struct Case {
        const char* name;
        int32_t nPlayStyle;     // 0 Skirmish
        bool bHasAmmo;
        bool bKamikaze;
        bool bAdded;            // the target is in the unit's enemy list
    };
    // Skirmish takes the target even from a unit without ammunition, while Full Strategy asks for
    // rounds first. A kamikaze unit keeps the target in m_oiKamikazeTarget and leaves its enemy
    // list alone.
    const Case cases[] = {
        {"Skirmish, no ammunition", 0, false, false, true},
        {"Full Strategy with ammunition", 1, true, false, true},
        {"Full Strategy without ammunition keeps its focus", 1, false, false, false},
        {"a kamikaze unit only stores the target", 0, true, true, false},
    };
    // Declared outside the loop because the weapons point at it.
    const ShellSpec shell = Shell(1540, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_GameRules.m_Settings.m_nPlayStyle = c.nPlayStyle;
        CArmed* pUnit = Tank(0, 100.0f, 100.0f);
        CGameObject* pTarget = Unit(1, kSpecVehicle, 200.0f, 100.0f);
        pTarget->Time_Last_AI = 1;
        if (c.bHasAmmo) AddWeapon(pUnit, &shell);
        if (c.bKamikaze) pUnit->EnableKamikaze();
        // A marker value: the refused attack of the third case must leave it at 7.
        pUnit->foc = 7;
        Run(AttackBytes(pTarget->m_oi, {pUnit->m_oi}));
        // FindEnemy gives an index into the enemy list, and a negative value when the target is
        // not in it.
        EXPECT_EQ(pUnit->FindEnemy(pTarget->m_oi) >= 0, c.bAdded);
        if (!c.bAdded && !c.bKamikaze) {
            EXPECT_EQ(pUnit->foc, 7);
        }
        if (c.bKamikaze) {
            EXPECT_EQ(pUnit->m_oiKamikazeTarget, pTarget->m_oi);
        }
    }
}

TEST_F(CombatOrderTest, AttackIsReportedOnlyAgainstAnEnemyOfTheLocalPlayer)
{
    struct Case {
        const char* name;
        int nUnitOwner;
        int nTargetOwner;
        bool bReported;
    };
    const Case cases[] = {
        {"own unit on an enemy", 0, 1, true},
        {"own unit on an own object", 0, 0, false},
        {"own unit on an ally", 0, 3, false},
        {"another player's unit", 2, 1, false},
    };
    PlayNetworkGame();
    // Player 3 joins the team of player 0, which makes the third case's target an ally.
    g_GameRules.AddPlayerToTeam(g_GameRules.FindTeamOfPlayer(0), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case does report, so its entry would make the silent cases after it fail.
        m_Feedback.radioPairs.clear();
        CArmed* pUnit = Tank(c.nUnitOwner, 100.0f, 100.0f);
        CGameObject* pTarget = Unit(c.nTargetOwner, kSpecVehicle, 200.0f, 100.0f);
        // The order is sent by the unit's own player, so it is not skipped for ownership. The
        // silence in the last case then comes from the sender not being the local player.
        Run(From(c.nUnitOwner, AttackBytes(pTarget->m_oi, {pUnit->m_oi})));
        EXPECT_EQ(!m_Feedback.radioPairs.empty(), c.bReported);
    }
}

TEST_F(CombatOrderTest, LobbingWeaponsRaiseTheAim)
{
    struct Case {
        const char* name;
        std::vector<ShellSpec> unitShells;
        std::vector<ShellSpec> turretShells;
        int nHeight;
    };
    // The largest height wins and is cut, not rounded or summed: 11 x 1.5 = 16.5 beats 3 x 3 = 9
    // and gives 16. In the last case the turret's 5 x 3 = 15 beats the hull's 2 x 1.5 = 3.
    const Case cases[] = {
        {"no lobbing weapon", {Shell(1540, 100)}, {}, 0},
        {"kind 1547 gives value 2 x 1.5", {Shell(1547, 10)}, {}, 15},
        {"kind 1549 gives value 2 x 3", {Shell(1549, 7)}, {}, 21},
        {"the largest counts, cut to a whole number", {Shell(1547, 11), Shell(1549, 3)}, {}, 16},
        {"a turret's weapon counts", {Shell(1547, 2)}, {Shell(1549, 5)}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CArmed* pUnit = Tank(0, 100.0f, 100.0f);
        // Bound by reference so that the weapon points into the case's own vector; the address of
        // a loop copy would dangle after each pass.
        for (const ShellSpec& s : c.unitShells) AddWeapon(pUnit, &s);
        if (!c.turretShells.empty()) {
            UnitSpec spec;
            auto* pTurret = new CArmed(nullptr, &spec, 0);
            pTurret->Init(nullptr, nullptr, NODE_KIND_GAME_OBJECT);
            // The turret is a child object with its own weapon list, so LobbingHeight has to look
            // beyond the weapons of the unit itself.
            pUnit->Attach(pTurret, 0);
            for (const ShellSpec& s : c.turretShells) AddWeapon(pTurret, &s);
        }
        EXPECT_EQ(LobbingHeight(pUnit), c.nHeight);
        Run(GotoBytes(Vec3(400.0f, 2.0f, 500.0f), {pUnit->m_oi}));
        EXPECT_EQ(pUnit->m_nAttackState, ATTACK_GROUND);
        EXPECT_EQ(pUnit->m_aEnemies[0].ti.vAim.x, 400.0f);
        // Just the height is raised: the ordered y of 2 plus, say, 15 gives 17, while x and z stay
        // as sent. These small whole numbers are exact in a float, so plain equality works.
        EXPECT_EQ(pUnit->m_aEnemies[0].ti.vAim.y, 2.0f + float(c.nHeight));
        EXPECT_EQ(pUnit->m_aEnemies[0].ti.vAim.z, 500.0f);
    }
}

TEST_F(CombatOrderTest, CarriersUnloadWhenLoadedAndAttackWhenEmpty)
{
    const int nCarrier = AddKind(0x1A01);   // an armed transport vehicle
    struct Case {
        const char* name;
        int nCarried;
        bool bUnloads;
    };
    for (const Case& c : {Case{"loaded", 2, true}, Case{"empty", 0, false}}) {
        SCOPED_TRACE(c.name);
        m_Feedback.radio.clear();
        CGameObject* p = Unit(0, nCarrier, 100.0f, 100.0f);
        CCarrier* pCarrier = AsCarrier(p);
        ASSERT_NE(pCarrier, nullptr);
        // The count alone decides between unloading and attacking, so no passengers are created.
        pCarrier->m_nCarrying = c.nCarried;
        Run(GotoBytes(Vec3(300.0f, 0.0f, 300.0f), {p->m_oi}));
        EXPECT_EQ(pCarrier->m_bUnloadOrdered, c.bUnloads ? 1 : 0);
        EXPECT_TRUE(m_Feedback.radio.empty()) << "a carrier's order is not reported";
        if (CArmed* pArmed = AsArmed(p)) {
            // The two outcomes exclude each other: a loaded carrier must not also enter
            // ATTACK_GROUND.
            EXPECT_EQ(pArmed->m_nAttackState == ATTACK_GROUND, !c.bUnloads);
        }
    }
}

TEST_F(CombatOrderTest, SelectiveAttackModeFollowsItsFlags)
{
    struct Case {
        uint8_t bFlags;
        int32_t nMode;
        int32_t nStance;
    };
    // Bit 0 lets the mode in the message through and bit 1 the stance. With its bit clear, the
    // unit ends at ATTACK_MODE_ALL or STANCE_FOLLOW although the message carries another value.
    const Case cases[] = {
        {0, ATTACK_MODE_ALL, STANCE_FOLLOW},
        {1, ATTACK_MODE_EVADE, STANCE_FOLLOW},
        {2, ATTACK_MODE_ALL, STANCE_FOLLOW_RETURN},
        {3, ATTACK_MODE_EVADE, STANCE_FOLLOW_RETURN},
    };
    for (const Case& c : cases) {
        // The cast makes the trace print a number; a uint8_t would be written as a character.
        SCOPED_TRACE(int(c.bFlags));
        CArmed* pUnit = Tank(0, 100.0f, 100.0f);
        std::vector<uint8_t> bytes = IdMessage(CMD_SET_ATTACK_MODE_EX, 21, 23, {pUnit->m_oi});
        bytes[12] = c.bFlags;
        // The flag byte at 12 pushes the stance to 13 and the mode to 17, so neither is aligned
        // and the count lands at 21.
        WriteMessageI32(bytes.data(), 13, STANCE_FOLLOW_RETURN);
        WriteMessageI32(bytes.data(), 17, ATTACK_MODE_EVADE);
        Run(bytes);
        EXPECT_EQ(pUnit->AM, c.nMode);
        EXPECT_EQ(pUnit->m_nStance, c.nStance);
    }
    CArmed* pUnit = Tank(0, 100.0f, 100.0f);
    // The plain command has no flag byte and holds the two values the other way round, mode at 12
    // and stance at 16. Both are taken as sent.
    std::vector<uint8_t> bytes = IdMessage(CMD_SET_ATTACK_MODE, 20, 22, {pUnit->m_oi});
    WriteMessageI32(bytes.data(), 12, ATTACK_MODE_NOT_MERELY_SEEN);
    WriteMessageI32(bytes.data(), 16, STANCE_FOLLOW_RETURN);
    Run(bytes);
    EXPECT_EQ(pUnit->AM, ATTACK_MODE_NOT_MERELY_SEEN);
    EXPECT_EQ(pUnit->m_nStance, STANCE_FOLLOW_RETURN);
}

} // namespace
