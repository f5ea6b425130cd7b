// The unit information rows, the object's mouse operations, its dump and the put-down
// command that a double click sends.
#include "FactoryTestWorld.h"

#include "../engine/TraceCapture.h"
#include "input/Keyboard.h"
#include "interface/InterfaceSeams.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/Slices.h"
#include "objects/ObjectFactory.h"
#include "objects/Armed.h"
#include "objects/Attack.h"
#include "objects/Merit.h"
#include "objects/ObjectInfo.h"
#include "objects/Weapon.h"
#include "units/Projectile.h"
#include "shell/GameText.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks what a game object shows, answers and orders when a player looks at it, clicks it or
// double-clicks it. The objects call the installed interface listeners, and the recorder writes
// what it is told into g_ui as panel rows and call names, which the tests then compare. Orders
// don't pass through g_ui: they wait in g_PendingCommands until a test reads their bytes or runs
// them as a slice would. The panel, the keyboard and the pending commands are global, so set-up
// gives the test a fresh g_ui and tear-down releases the keys and removes the listeners.
struct Row {
    std::string label;
    std::string text;
    // Filled by whole-number bars; text rows and float bars leave both at 0.
    int nValue = 0;
    int nMax = 0;
    // Filled by float bars alone, so a bar sent through the wrong call shows up as 0 here.
    float fMax = 0.0f;
};

struct Interface {
    // The answer to IsInfoPanelShown. A test sets it to false to see that the row helpers then add
    // nothing.
    bool bShown = true;
    std::vector<Row> rows;
    // The one object that counts as selected; null stands for an empty selection.
    CGameObject* pFirstSelected = nullptr;
    std::vector<std::string> calls;
};
Interface g_ui;

// The interface's panel, selection and orders, written into g_ui.
struct InterfaceRecorder final : ObjectInterfaceListener, UnitInterfaceStandIn {
    bool IsInfoPanelShown() override { return g_ui.bShown; }
    // Both texts become std::string, so neither pointer may be null.
    void AddInfoPanelText(const char* l, const char* t) override { g_ui.rows.push_back({l, t}); }
    // The last two arguments are dropped, so no test here can check them.
    void AddInfoPanelBar(const char* l, int v, int m, int, int) override { g_ui.rows.push_back({l, "", v, m}); }
    // The current value is dropped as well: a float bar can be checked by its label and maximum
    // alone.
    void AddInfoPanelBarF(const char* l, float, float m, int, int) override { g_ui.rows.push_back({l, "", 0, 0, m}); }
    // The flag is kept as the plus sign: "select+" for true, "select" for false.
    void SelectSingleObject(CGameObject*, bool b) override { g_ui.calls.push_back(b ? "select+" : "select"); }
    void AddToSelection(CGameObject*) override { g_ui.calls.push_back("add"); }
    void OrderSelectionToAttack(CGameObject*) override { g_ui.calls.push_back("attack"); }
    bool OrderSelectionToEnter(CGameObject*) override
    {
        g_ui.calls.push_back("enter");
        return true;
    }
    // Appends at most one id and doesn't clear the vector first.
    void GetOwnSelection(std::vector<uint16_t>* pOut) override
    {
        if (g_ui.pFirstSelected) pOut->push_back(g_ui.pFirstSelected->m_oi);
    }
};
InterfaceRecorder g_Recorder;

void InstallInterface()
{
    // Replacing the whole struct drops rows, calls and the selected object of the test before,
    // whose world is gone by now.
    g_ui = Interface();
    SetObjectInterfaceListener(&g_Recorder);
    SetUnitInterfaceStandIn(&g_Recorder);
}

// Ctrl and Shift as the polled keyboard holds them (the left keys).
void HoldKeys(bool bCtrl, bool bShift)
{
    // The high bit, 0x80, marks a held key. Both entries are written on every call, so
    // HoldKeys(false, false) releases whatever was held before.
    g_abKeyboardState[0x1D] = bCtrl ? 0x80 : 0;
    g_abKeyboardState[42] = bShift ? 0x80 : 0;
}

class ObjectInfo : public FactoryWorld {
protected:
    void SetUp() override
    {
        FactoryWorld::SetUp();
        // Empties the pending commands, so that a test can expect nCount to start from 0.
        ResetLocalDelivery();
        InstallInterface();
        // Fixed words for the texts that the tests spell out literally, such as "(Unlimited)
        // Shell".
        SetGameText(kTextHitPoints, "Health");
        SetGameText(kTextUnitWord, "merit");
        SetGameText(kTextUnlimited, "Unlimited");
    }
    void TearDown() override
    {
        // Keys and listeners live outside the world, so they would stay in force for the next test
        // if they weren't reset here.
        HoldKeys(false, false);
        SetObjectInterfaceListener(nullptr);
        SetUnitInterfaceStandIn(nullptr);
        ResetLocalDelivery();
        FactoryWorld::TearDown();
    }
    // A live object of the player with a unit record of that type.
    static CGameObject* Make(int nPlayer, int32_t nType, const char* pszName = "Tank")
    {
        // Adds a new unit record on every call, so two objects made here don't share one, even
        // with the same type and name. A null name is allowed.
        const int i = AddSpec(nPlayer, nType, pszName);
        ObjectBirthMessage m = MakeBirthMessage(GetNextObjectId(nPlayer), nPlayer, i, Vec3(), 0.0f);
        return BirthObject(&m);
    }
};

// The maximum is raised to 1 when it is lower, and otherwise kept: -7 and 0 give 1, 250 stays 250.
// The float bar does the same without rounding, so 0.5 gives 1.0 but 1.25 stays 1.25.
TEST_F(ObjectInfo, BarsGetAMaximumOfAtLeastOne)
{
    const struct {
        int nMax;
        int nWant;
    } bars[] = {{0, 1}, {1, 1}, {2, 2}, {-7, 1}, {250, 250}};
    for (const auto& b : bars) {
        g_ui.rows.clear();
        AddInfoBar("hp", 0, b.nMax, 0xFF, 0xFF00);
        ASSERT_EQ(1u, g_ui.rows.size());
        EXPECT_EQ(b.nWant, g_ui.rows[0].nMax) << b.nMax;
    }
    const struct {
        float fMax;
        float fWant;
    } fbars[] = {{0.5f, 1.0f}, {1.0f, 1.0f}, {1.25f, 1.25f}};
    for (const auto& b : fbars) {
        g_ui.rows.clear();
        AddInfoBarF("fuel", 0.0f, b.fMax, 0xFF, 0xFF00);
        ASSERT_EQ(1u, g_ui.rows.size());
        EXPECT_EQ(b.fWant, g_ui.rows[0].fMax) << b.fMax;
    }
    g_ui.rows.clear();
    // With the panel hidden, the three helpers must leave the rows empty, even for valid values.
    g_ui.bShown = false;
    AddInfoText("a", "b");
    AddInfoBar("a", 1, 2, 0, 0);
    AddInfoBarF("a", 1.0f, 2.0f, 0, 0);
    EXPECT_TRUE(g_ui.rows.empty());
}

TEST_F(ObjectInfo, RowTexts)
{
    // A maximum of -1 prints the unlimited text in place of the counts; 5 of 20 prints as "5(20)".
    ArmedInfoAmmo unlimited{"Shell", 0, -1};
    ArmedInfoAmmo counted{"Rocket", 5, 20};
    const struct {
        // Thousands are cut, not rounded: 2999.9 gives 2k and 999 gives 0k, padded to two places
        // in the merit row. The record row cuts its two amounts separately, so 2500 and 999 become
        // "2:0k". The last argument changes a word or letter and leaves the numbers alone.
        std::string got;
        const char* want;
    } rows[] = {
        {FormatMeritRow("Sergeant", 2999.9f, false), "Sergeant ( 2k merit)"},
        {FormatMeritRow("Major", 12345.0f, true), "Major (12T merit)"},
        {FormatMeritRow("Private", 999.0f, false), "Private ( 0k merit)"},
        {FormatRecordRow(3, 1, 2500, 999, false), "3:1 kls (2:0k dmg)"},
        {FormatRecordRow(3, 1, 2500, 999, true), "3:1 Abs (2:0k dmg)"},
        {FormatOrdersRow(false, "Hold fire", "Defend"), "Hold fire."},
        {FormatOrdersRow(true, "Hold fire", "Defend"), "Hold fire, Defend."},
        {FormatAmmunitionRow(unlimited), "(Unlimited) Shell"},
        {FormatAmmunitionRow(counted), "5(20) Rocket"},
    };
    for (const auto& r : rows) EXPECT_EQ(r.want, r.got);
    const struct {
        uint32_t dwFull, dwReady, dwNow, dwWant;
    } ready[] = {
        {1000, 1200, 1000, 800},   // 200 ms still to wait
        {1000, 2000, 1000, 0},     // a whole reload to wait
        {1000, 2001, 1000, 1000},  // more than a reload: full
        {1000, 900, 1000, 1000},   // ready in the past: full
        {1000, 1000, 1000, 1000},
    };
    // The bar shows the full time less the wait: ready at 1200 and now 1000 leaves 200, so 1000 -
    // 200 = 800. A wait longer than the full time, as for 2001, counts as ready. So does a ready
    // time in the past, where a plain unsigned subtraction would wrap to a huge wait.
    for (const auto& r : ready) EXPECT_EQ(r.dwWant, ReadinessBarValue(r.dwFull, r.dwReady, r.dwNow)) << r.dwReady;
}

TEST_F(ObjectInfo, NamesNeverNull)
{
    EXPECT_STREQ("Unnamed", GetObjectName(nullptr));
    // A unit record without a name still gives a live object, and its name falls back to the same
    // word as for a null object.
    CGameObject* p = Make(0, 0xAA01, nullptr);
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ("Unnamed", GetObjectName(p));
    CGameObject* q = Make(0, 0xAA01, "Tank");
    EXPECT_STREQ("Tank", GetObjectName(q));
}

TEST_F(ObjectInfo, EnemiesShowOnlyTheirName)
{
    g_aPlayers[1].m_nCountry = 9;
    CGameObject* pEnemy = Make(1, 0x203, "Repairer");
    pEnemy->ShowInfo();
    ASSERT_EQ(1u, g_ui.rows.size());
    EXPECT_EQ("Repairer", g_ui.rows[0].text);
    // The rows pile up across ShowInfo calls, so the enemy's row must go before the own object's
    // rows are read by index.
    g_ui.rows.clear();
    CGameObject* pOwn = Make(0, 0x203, "Repairer");
    pOwn->ShowInfo();
    // The owner also reads the hit points, the moving unit's speed and the repair vehicle's
    // own rows.
    ASSERT_LT(3u, g_ui.rows.size());
    EXPECT_EQ("Repairer", g_ui.rows[0].text);
    EXPECT_EQ("Health", g_ui.rows[1].label);
    EXPECT_EQ(GetGameText(60), g_ui.rows[2].label);
    EXPECT_EQ(int(pOwn->GetHitPoints()), g_ui.rows[1].nValue);
}

TEST_F(ObjectInfo, ArmedUnitsShowTheirRowsInOrder)
{
    CArmed* p = AsArmed(Make(0, 0xAA01));
    ASSERT_NE(nullptr, p);
    // The texts are stored under the ids for mode 1 and stance 2, the values given to the unit
    // below, so the orders row must read "Free fire, Hold.".
    SetGameText(GetAttackModeTextId(1), "Free fire");
    SetGameText(GetStanceTextId(2), "Hold");
    p->merit = 4000.0f;
    p->AM = 1;
    p->m_nStance = 2;
    p->m_Navigator.m_whyMoving = 2;
    // Its own gun, and the gun of a turret with unlimited rounds.
    ShellSpec shell;
    shell.pszName = "Shell";
    ShellSpec bullet;
    bullet.pszName = "Bullet";
    // Puts a gun in the unit's next free weapon slot and raises the count. The reload times are
    // the same for both guns, which is why both readiness bars must have the same maximum.
    auto addGun = [](CArmed* pUnit, uint16_t nRounds, uint16_t nMax, const ShellSpec* pShell) {
        auto* pGun = new CWeapon601;
        pGun->m_nRounds = nRounds;
        pGun->m_nMaxRounds = nMax;
        pGun->m_pShellSpec = pShell;
        pGun->m_dwReload = 1000;
        pGun->m_dwReloadSpread = 100;
        pUnit->m_apWeapons[pUnit->m_nWeapons++] = pGun;
    };
    addGun(p, 3, 10, &shell);
    UnitSpec turretSpec;
    auto* pTurret = new CArmed(nullptr, &turretSpec, 0);
    pTurret->Init(nullptr, nullptr, NODE_KIND_GAME_OBJECT);
    // The turret is a child node with a weapon list of its own. Its rows can appear only if
    // ShowInfo on the parent also visits the guns of its children.
    p->Attach(pTurret, 0);
    addGun(pTurret, 0, kUnlimitedRounds, &bullet);
    p->ShowInfo();
    std::vector<std::string> labels;
    for (const Row& r : g_ui.rows) labels.push_back(r.label);
    // Rows are grouped by kind and not by gun: both ammunition rows come first, own gun before
    // turret, then both readiness rows.
    const std::vector<std::string> want = {"" /* the owner's country */, GetGameText(kTextMerit),
                                           GetGameText(kTextRecord), GetGameText(kTextOrders),
                                           GetGameText(kTextStatus), GetGameText(kTextAmmunition),
                                           GetGameText(kTextAmmunition), GetGameText(kTextReadiness),
                                           GetGameText(kTextReadiness), "Health",
                                           GetGameText(60) /* the moving unit's speed */};
    ASSERT_EQ(want.size(), labels.size());
    // Starts at 1 because the label of the country row isn't checked.
    for (size_t i = 1; i < want.size(); ++i) EXPECT_EQ(want[i], labels[i]) << i;
    EXPECT_NE(std::string::npos, g_ui.rows[1].text.find(GetVeterancyRankName(GetVeterancyRank(4000.0f))));
    EXPECT_EQ("Free fire, Hold.", g_ui.rows[3].text);
    EXPECT_EQ(GetGameText(kTextStatusTwo), g_ui.rows[4].text);
    EXPECT_EQ("3(10) Shell", g_ui.rows[5].text);
    EXPECT_EQ("(Unlimited) Bullet", g_ui.rows[6].text);
    // The 1200 equals the reload of 1000 plus twice the spread of 100.
    EXPECT_EQ(1200, g_ui.rows[7].nMax);
    EXPECT_EQ(1200, g_ui.rows[8].nMax);
}

TEST_F(ObjectInfo, CursorsForObjectsAndEmptyGround)
{
    CGameObject* pOwn = Make(0, 0xAA01);
    CGameObject* pEnemy = Make(3, 0xAA01);
    EXPECT_EQ(kCursorOwnObject, pOwn->GetCursorId());
    EXPECT_EQ(kCursorEnemy, pEnemy->GetCursorId());
    // The own object is asked, and the argument is the object pointed at; null, used below, means
    // empty ground.
    EXPECT_EQ(kCursorEnemy, pOwn->GetCursorIdFor(pEnemy));
    // A carrier kind that carries nothing (a loaded one is the carriers' test).
    CGameObject* pPlane = Make(0, 0x19A01);
    const struct {
        bool bCtrl;
        CGameObject* pFirst;
        int nWant;
    } rows[] = {
        {true, pPlane, kCursorPointer},
        {false, pPlane, kCursorPointer},
        {true, nullptr, kCursorPointer},
        {true, pOwn, kCursorPointer},
    };
    // Over empty ground the pointer must stay the same with Ctrl held or not, and with a plane, a
    // tank or nothing selected.
    for (const auto& r : rows) {
        HoldKeys(r.bCtrl, false);
        g_ui.pFirstSelected = r.pFirst;
        EXPECT_EQ(r.nWant, pOwn->GetCursorIdFor(nullptr));
    }
}

TEST_F(ObjectInfo, ClicksOrderTheSelection)
{
    CGameObject* pOwn = Make(0, 0xAA01);
    CGameObject* pEnemy = Make(3, 0xAA01);
    CGameObject* pRepair = Make(0, 0x203);
    // An empty call means that the interface must not be called. OnClick is expected to return
    // true where an attack or a service order goes out, and false where the click merely adds to
    // the selection or orders nothing.
    const struct {
        const char* what;
        CGameObject* pTarget;
        bool bCtrl, bShift;
        CGameObject* pFirst;
        bool bWant;
        const char* call;
        int nCommands;  // the service order sent for the next slice
    } rows[] = {
        {"ctrl attacks even an own object", pOwn, true, false, pOwn, true, "attack", 0},
        {"an enemy with a selection", pEnemy, false, false, pOwn, true, "attack", 0},
        {"shift adds", pOwn, false, true, nullptr, false, "add", 0},
        {"repair vehicle services", pOwn, false, false, pRepair, true, "", 1},
        {"the repair vehicle itself is not serviced", pRepair, false, false, pRepair, false, "", 0},
        {"an enemy without a selection", pEnemy, false, false, nullptr, false, "", 0},
    };
    for (const auto& r : rows) {
        g_ui.calls.clear();
        // The service row leaves a command pending, which would be counted again in the row after
        // it.
        ResetLocalDelivery();
        HoldKeys(r.bCtrl, r.bShift);
        g_ui.pFirstSelected = r.pFirst;
        EXPECT_EQ(r.bWant, r.pTarget->OnClick()) << r.what;
        EXPECT_EQ(std::string(r.call), g_ui.calls.empty() ? "" : g_ui.calls[0]) << r.what;
        ASSERT_EQ(int(r.nCommands), g_PendingCommands.nCount) << r.what;
        if (r.nCommands) {
            // The service order carries its type as a 32-bit number at offset 0 and the id of the
            // clicked object as a 16-bit number at offset 12.
            const uint8_t* pCmd = g_PendingCommands.abMessages;
            EXPECT_EQ(CMD_SERVICE_AT, ReadMessageI32(pCmd, 0)) << r.what;
            EXPECT_EQ(r.pTarget->m_oi, ReadMessageU16(pCmd, 12)) << r.what;
        }
    }
}

// An object carrying a plain node and, after it, a landscape node.
struct Carrier {
    CGameObject* pObject = nullptr;
    // The nodes are held by value and attached by address, so Unhook must run before the Carrier
    // goes out of scope, or a parent would keep a pointer to a dead node.
    C3DObject plain;
    C3DObject landscape;
};

void MakeCarrier(Carrier& c, CGameObject* p)
{
    c.pObject = p;
    c.plain.dwKind = 0x10000000;
    c.landscape.dwKind = 0x20000000;
    // The plain node goes first, so a put-down that took the first child would let go of the wrong
    // one.
    p->Attach(&c.plain, 0);
    p->Attach(&c.landscape, 0);
    p->State |= STATE_CARRIES_LANDSCAPE_CHILD;
}

void Unhook(Carrier& c)
{
    // Detaches through the node's current parent, not through pObject, because a put-down may have
    // left the landscape node with no parent or with another one.
    if (c.plain.pParent) c.plain.pParent->Detach(&c.plain, 0);
    if (c.landscape.pParent) c.landscape.pParent->Detach(&c.landscape, 0);
}

TEST_F(ObjectInfo, DoubleClickSendsThePutDownAndTheSliceDoesIt)
{
    Carrier c;
    MakeCarrier(c, Make(0, 0xAA01));
    CGameObject* pEmpty = Make(0, 0xAA01);
    // With nothing carried, the double click still selects the object but returns false and sends
    // nothing.
    EXPECT_FALSE(pEmpty->OnDoubleClick());
    EXPECT_EQ(0, g_PendingCommands.nCount);
    EXPECT_EQ("select", g_ui.calls.back());

    Carrier enemy;
    MakeCarrier(enemy, Make(3, 0xAA01));
    EXPECT_TRUE(enemy.pObject->OnDoubleClick());  // selected, but nobody may put down what an enemy carries
    EXPECT_EQ(0, g_PendingCommands.nCount);
    Unhook(enemy);

    EXPECT_TRUE(c.pObject->OnDoubleClick());
    EXPECT_NE(0u, c.pObject->State & STATE_CARRIES_LANDSCAPE_CHILD);  // nothing changes before the slice
    ASSERT_EQ(1, g_PendingCommands.nCount);
    const uint8_t* pCmd = g_PendingCommands.abMessages;
    uint8_t want[kPutDownCommandSize];
    // Builds the expected command for player 0 and compares all its bytes, so a wrong id, player
    // or size would be noticed.
    BuildPutDownCommand(c.pObject->m_oi, 0, want);
    EXPECT_EQ(0, std::memcmp(want, pCmd, kPutDownCommandSize));

    EXPECT_EQ(1, RunCommandBundle(&g_PendingCommands));  // the slice runs it, checked like any command
    EXPECT_EQ(0u, c.pObject->State & STATE_CARRIES_LANDSCAPE_CHILD);
    EXPECT_EQ(c.pObject, c.plain.pParent);
    // Asks only that the node has left the object, not where it went.
    EXPECT_NE(c.pObject, c.landscape.pParent);
    Unhook(c);
}

TEST_F(ObjectInfo, BadPutDownCommandsChangeNothing)
{
    Carrier c;
    MakeCarrier(c, Make(0, 0xAA01));
    const uint16_t oi = c.pObject->m_oi;
    // Each row spoils one thing: the two size rows keep a good id and player, and the others keep
    // the right size of 16.
    const struct {
        const char* what;
        int32_t nSize;
        uint16_t oi;
        uint16_t nPlayer;
    } rows[] = {
        {"short", 15, oi, 0},     {"long", 17, oi, 0},        {"dead id", 16, uint16_t(oi + 1), 0},
        {"id past the table", 16, 9000, 0}, {"player 8", 16, oi, 8}, {"another player", 16, oi, 2},
    };
    for (const auto& r : rows) {
        // Larger than the longest size claimed below, 17, so reading that many bytes stays inside
        // the buffer.
        uint8_t b[32] = {};
        BuildPutDownCommand(r.oi, r.nPlayer, b);
        // The builder fills in a proper command first; the size is overwritten afterwards so that
        // the short and long rows can lie about it.
        reinterpret_cast<CGameMessage*>(b)->nSize = r.nSize;
        OnCommandPutDown(reinterpret_cast<const CGameMessage*>(b));
        EXPECT_NE(0u, c.pObject->State & STATE_CARRIES_LANDSCAPE_CHILD) << r.what;
        EXPECT_EQ(c.pObject, c.landscape.pParent) << r.what;
    }
    Unhook(c);
}

TEST_F(ObjectInfo, PutDownFindsALaterLandscapeChildAndClearsTheBitWithoutOne)
{
    Carrier c;
    MakeCarrier(c, Make(0, 0xAA01));
    EXPECT_TRUE(PutDownCarriedNode(c.pObject));
    EXPECT_EQ(nullptr, c.landscape.pParent);  // no landscape loaded: the node is only let go
    EXPECT_EQ(c.pObject, c.plain.pParent);
    // The first call cleared the bit, so this one returns false although the plain node is still
    // attached.
    EXPECT_FALSE(PutDownCarriedNode(c.pObject));
    c.pObject->State |= STATE_CARRIES_LANDSCAPE_CHILD;  // the bit without a landscape child
    // The bit alone is enough for a true result. It gets cleared even though no landscape child is
    // found, so it can't stay set for good.
    EXPECT_TRUE(PutDownCarriedNode(c.pObject));
    EXPECT_EQ(0u, c.pObject->State & STATE_CARRIES_LANDSCAPE_CHILD);
    Unhook(c);
}

TEST_F(ObjectInfo, DumpTexts)
{
    CGameObject* p = Make(0, 0xAA01, "Tank");
    // Level 0 gives nothing, level 1 the header, and level 2 begins with that same header and adds
    // the details. Level -1 is a form of its own that starts with the object id.
    EXPECT_EQ("", FormatObjectDump(p, 0));
    const std::string one = FormatObjectDump(p, 1);
    EXPECT_EQ("\n\n--------- " + std::to_string(p->m_oi) + " \nUnit: Tank \n", one);
    const std::string two = FormatObjectDump(p, 2);
    EXPECT_EQ(0u, two.find(one));
    // The type is printed as eight lower-case hex digits, so 0xAA01 reads 0x0000aa01.
    EXPECT_NE(std::string::npos, two.find(" player#=0 Type=0x0000aa01 State=0x"));
    const std::string minus = FormatObjectDump(p, -1);
    EXPECT_EQ(0u, minus.find(std::to_string(p->m_oi) + " v="));
    EXPECT_NE(std::string::npos, minus.find(" e=("));
}

} // namespace
