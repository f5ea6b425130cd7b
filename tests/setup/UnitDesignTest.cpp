// Unit designs: the byte layout of the design file and the design sheet, the checks a design
// from a file must pass, the names a design file may take, saving and loading in the data
// folder, the names of the designs added in the match, and the design rules and figures.
#include "SetupTestFolder.h"

#include "3dmath.h"
#include "match/ComponentData.h"
#include "match/GameRules.h"
#include "setup/DesignMaths.h"
#include "setup/UnitDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Most of these tests write a design to bytes, damage it, store it or build it from tables, and
// compare the outcome with figures worked out by hand. A design has two forms, the file record and
// the sheet, which share most fields but order them differently. File tests run in a scratch game
// folder. Rule tests fill player 7's global tables first, pick a chassis, then weapons, then
// rounds, and only then recalculate, because each step builds on what the one before left in the
// sheet and its groups.
int32_t I32At(const uint8_t* p, size_t at)
{
    int32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}

// A design that passes every check, from which the tests make their variants by changing a field
// or two. Two of the five weapon entries are in use. Fields not set here keep their defaults; the
// cost of 0 is relied on later to recognise the old file.
UnitDesign SoundDesign()
{
    UnitDesign d;
    d.nCategory = kDesignLand;
    d.nKind = kDesignedUnitKind;
    d.nWeaponCount = 2;
    d.nChassis = 10;
    d.nEngine = 4;
    d.nArmour = 1;
    d.nTypeCode = 0xAA01;
    d.aShells[0] = {27, 10, 0};
    d.aShells[1] = {0, 200, 0};
    d.aWeapons[0].nWeapon = 10;
    std::strcpy(d.aWeapons[0].szMount, "t1");
    d.aWeapons[1].nWeapon = 0;
    std::strcpy(d.aWeapons[1].szMount, "m1");
    std::strcpy(d.szKeyBase, "Raider");
    std::strcpy(d.szName, "Raider");
    d.fAmmoPercent = 100.0f;
    return d;
}

TEST(UnitDesignRecords, FileRecordFieldsLieWhereTheFilesHoldThem)
{
    UnitDesign d = SoundDesign();
    d.nAmmoValue = 11;
    d.nCost = 1234;
    d.nCost2 = 1234;
    d.nFuel = 200;
    d.bTurret = 0;
    d.nThickness = 30;
    d.nSpeed = 25;
    d.anTable1[10] = 7;
    d.anTable3[0] = -3;
    uint8_t ab[kUnitDesignBytes];
    // The filler makes a field that the writer skips show up as 0xCCCCCCCC instead of passing as a
    // zero.
    std::memset(ab, 0xCC, sizeof ab);
    WriteUnitDesign(d, ab);
    // The offsets fix the file format, so a change to the struct must not move them. A shell entry
    // takes 8 bytes in the file, its number and its rounds: the second begins at 64, and five of
    // them reach from 56 to 96. The third value of an entry in memory has no place there. Weapon
    // entries follow, also 8 bytes each, a number and a mount name of four bytes.
    const struct {
        size_t nAt;
        int32_t n;
    } aFields[] = {
        {0, kDesignLand}, {4, 11}, {8, 1234}, {12, 1234}, {16, 200}, {20, 5}, {24, 2}, {28, 0}, {32, 30},
        {36, 25}, {40, 0xAA01}, {44, 4}, {48, 10}, {52, 1}, {56, 27}, {60, 10}, {64, 0}, {68, 200}, {96, 10},
        {104, 0}, {328 + 40, 7}, {416, -3},
    };
    for (const auto& f : aFields) EXPECT_EQ(I32At(ab, f.nAt), f.n) << "offset " << f.nAt;
    EXPECT_STREQ(reinterpret_cast<const char*>(ab + 100), "t1");
    EXPECT_STREQ(reinterpret_cast<const char*>(ab + 108), "m1");
    EXPECT_STREQ(reinterpret_cast<const char*>(ab + 136), "Raider");
    EXPECT_STREQ(reinterpret_cast<const char*>(ab + 200), "Raider");
    float f;
    std::memcpy(&f, ab + 460, 4);
    EXPECT_EQ(f, 100.0f);

    UnitDesign back;
    // Reading and writing again must give the same bytes, which also covers the fields that have
    // no offset check above.
    ReadUnitDesign(ab, &back);
    uint8_t abAgain[kUnitDesignBytes];
    WriteUnitDesign(back, abAgain);
    EXPECT_EQ(std::memcmp(ab, abAgain, sizeof ab), 0);
}

TEST(UnitDesignRecords, SheetFieldsLieWhereCommandSixteenCarriesThem)
{
    DesignSheet s;
    s.nPlayer = 3;
    s.nCategory = kDesignAir;
    s.nAmmoValue = 9;
    s.nThickness = 12;
    s.nEngine = 14;
    s.nTypeCode = 0x18A03;
    s.nChassis = 18;
    s.nArmour = 2;
    s.nFuel = 150;
    s.nKind = 5;
    s.nWeaponCount = 1;
    s.nCost = 900;
    s.nHitPoints = 1500;
    s.nSpeed = 70;
    s.nWeight = 800;
    s.aShells[0] = {38, 6, 0};
    s.aWeapons[0].nWeapon = 38;
    std::strcpy(s.aWeapons[0].szMount, "b1");
    std::strcpy(s.szName, "Hawk");
    uint8_t ab[kDesignSheetBytes] = {};
    WriteDesignSheet(s, ab);
    // The sheet holds 15 numbers before its shells, so these start at 60, again 8 bytes an entry;
    // the weapons follow at 100 and the name at 140. The order differs from the file record's: the
    // ammunition value is at 8 here and at 4 there, so neither block can be read as the other.
    const int32_t anWant[] = {3, kDesignAir, 9, 12, 14, 0x18A03, 18, 2, 150, 5, 1, 900, 1500, 70, 800, 38, 6};
    for (size_t i = 0; i < std::size(anWant); ++i) EXPECT_EQ(I32At(ab, 4 * i), anWant[i]) << "offset " << 4 * i;
    EXPECT_EQ(I32At(ab, 100), 38);
    EXPECT_STREQ(reinterpret_cast<const char*>(ab + 104), "b1");
    EXPECT_STREQ(reinterpret_cast<const char*>(ab + 140), "Hawk");
    DesignSheet back;
    ReadDesignSheet(ab, &back);
    uint8_t abAgain[kDesignSheetBytes] = {};
    WriteDesignSheet(back, abAgain);
    EXPECT_EQ(std::memcmp(ab, abAgain, sizeof ab), 0);
}

TEST(UnitDesignRecords, SheetAndFileCopyWhatTheyShare)
{
    const UnitDesign d = SoundDesign();
    DesignSheet s;
    s.nPlayer = 2;
    s.nKind = 5;
    s.nHitPoints = 77;
    s.nWeight = 66;
    // The file record has no place for the player, the hit points or the weight, so the copy must
    // leave the sheet's own values alone rather than clear them.
    UnitDesignToDesignSheet(&s, &d);
    EXPECT_EQ(s.nPlayer, 2);   // kept: the designer works them out again
    EXPECT_EQ(s.nHitPoints, 77);
    EXPECT_EQ(s.nWeight, 66);
    EXPECT_EQ(s.nChassis, 10);
    EXPECT_EQ(s.aShells[1].nRounds, 200);
    EXPECT_STREQ(s.szName, "Raider");

    // On the way back the turret flag is derived from the type code, the single cost fills both
    // cost fields, and the sheet's one name fills both the key base and the name.
    s.nTypeCode = kTurretTypeCode;
    s.nCost = 321;
    UnitDesign out;
    DesignSheetToUnitDesign(&s, &out);
    EXPECT_EQ(out.nKind, 5);
    EXPECT_EQ(out.bTurret, 1);
    EXPECT_EQ(out.nCost, 321);
    EXPECT_EQ(out.nCost2, 321);
    EXPECT_STREQ(out.szKeyBase, "Raider");
    EXPECT_STREQ(out.szName, "Raider");
    EXPECT_EQ(out.szModelFile[0], '\0');
}

TEST(UnitDesignChecks, DamagedDesignsAreRefusedWithTheirReason)
{
    const struct {
        const char* pszWhat;
        // Lambdas that capture nothing convert to plain function pointers, so each case can carry
        // its own damage in the table.
        void (*pfnDamage)(UnitDesign&);
    } aCases[] = {
        {"count 6", [](UnitDesign& d) { d.nWeaponCount = 6; }},
        {"count -1", [](UnitDesign& d) { d.nWeaponCount = -1; }},
        {"chassis 42", [](UnitDesign& d) { d.nChassis = 42; }},
        {"engine 27", [](UnitDesign& d) { d.nEngine = 27; }},
        {"armour 5", [](UnitDesign& d) { d.nArmour = 5; }},
        {"weapon 60", [](UnitDesign& d) { d.aWeapons[1].nWeapon = 60; }},
        {"shell 99", [](UnitDesign& d) { d.aShells[0].nShell = 99; }},
        {"percentage 0", [](UnitDesign& d) { d.fAmmoPercent = 0.0f; }},
        {"percentage 0.5", [](UnitDesign& d) { d.fAmmoPercent = 0.5f; }},
        {"percentage NaN", [](UnitDesign& d) { d.fAmmoPercent = std::numeric_limits<float>::quiet_NaN(); }},
        {"percentage infinite", [](UnitDesign& d) { d.fAmmoPercent = std::numeric_limits<float>::infinity(); }},
        {"name without terminator", [](UnitDesign& d) { std::memset(d.szName, 'A', sizeof d.szName); }},
        {"mount without terminator", [](UnitDesign& d) { std::memcpy(d.aWeapons[0].szMount, "t123", 4); }},
    };
    EXPECT_EQ(UnitDesignFault(SoundDesign()), nullptr);
    for (const auto& c : aCases) {
        // Each case starts from a fresh good design, so a refusal can only come from the one field
        // that was damaged. Only the presence of a reason is checked here, not its text.
        UnitDesign d = SoundDesign();
        c.pfnDamage(d);
        EXPECT_NE(UnitDesignFault(d), nullptr) << c.pszWhat;
    }
    // Entries past the count are never read: what they hold does not matter.
    UnitDesign d = SoundDesign();
    d.aWeapons[4].nWeapon = 99;
    d.aShells[4].nShell = -5;
    EXPECT_EQ(UnitDesignFault(d), nullptr);
    // The reserved values: no engine, and the empty weapon.
    d.nEngine = kNoEngine;
    d.aWeapons[1].nWeapon = kEmptyWeapon;
    EXPECT_EQ(UnitDesignFault(d), nullptr);
}

TEST(UnitDesignChecks, NamesThatWouldLeaveTheFolderOrNameADeviceAreRefused)
{
    // Near misses of the device names: COM and LPT are reserved with the digits 1 to 9, and a
    // longer word that merely begins with CON is an ordinary name.
    for (const char* psz : {"Raider", "Heavy Tank 2", "t-34 (mod)", "a.b", "COM0", "CONSOLE", "Lpt10"})
        EXPECT_TRUE(IsDesignNameAllowed(psz)) << psz;
    const std::string strLong(64, 'x');
    // Device names are matched without regard to case and with the extension set aside, since
    // Windows takes "con.unt" for the device too. The 64 letters are refused because the record's
    // name field has 64 bytes, terminator included; 63 is the longest that fits.
    for (const char* psz : {"", "..", "a..b", "..\\x", "a/b", "a\\b", "c:x", "x*", "x?", "a|b", "<x>", "q\"",
                            "tab\tname", "\x7F", " lead", "trail ", "end.", ".hidden", "CON", "con.unt", "nul",
                            "Aux", "PRN", "com1", "LPT9.txt", strLong.c_str()})
        EXPECT_FALSE(IsDesignNameAllowed(psz)) << psz;
    EXPECT_FALSE(IsDesignNameAllowed(nullptr));
    EXPECT_TRUE(IsDesignNameAllowed(std::string(63, 'x').c_str()));
}

// The scratch folder is a member, and the test framework builds a new fixture for each test, so no
// test sees another's files. The program's own folders come back when the member is destroyed.
class UnitDesignFileTest : public ::testing::Test {
protected:
    SetupTestFolder m_folder;
    fs::path Units() const { return m_folder.Data() / "units"; }
    // Puts bytes on the disk without going through SaveUnitDesignFile, so a test can place a file
    // there that is short, long or damaged.
    void WriteRaw(const fs::path& path, const std::vector<uint8_t>& bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Designs are compared by their written record, because comparing the structs byte by byte
    // could trip over padding or over what lies behind a string's terminator.
    std::vector<uint8_t> Bytes(const UnitDesign& d)
    {
        std::vector<uint8_t> v(kUnitDesignBytes);
        WriteUnitDesign(d, v.data());
        return v;
    }
};

TEST_F(UnitDesignFileTest, SavedDesignsComeBackByteForByteAndFavouritesGoToTheirFolder)
{
    std::string error;
    const UnitDesign d = SoundDesign();
    ASSERT_TRUE(SaveUnitDesignFile("Raider", false, d, &error)) << error;
    ASSERT_TRUE(SaveUnitDesignFile("Raider", true, d, &error)) << error;
    ASSERT_TRUE(fs::exists(Units() / "Raider.unt"));
    ASSERT_TRUE(fs::exists(Units() / "favs" / "Raider.unt"));
    EXPECT_EQ(fs::file_size(Units() / "Raider.unt"), kUnitDesignBytes);
    // The file is written under a temporary name first; after a successful save nothing of that
    // name may remain.
    EXPECT_FALSE(fs::exists(Units() / "Raider.unt.new"));
    UnitDesign back;
    ASSERT_EQ(LoadUnitDesignByName("Raider", true, &back, &error), DesignFileResult::Loaded) << error;
    EXPECT_EQ(Bytes(back), Bytes(d));
    // Saving again replaces the file.
    UnitDesign other = d;
    other.nCost = 4321;
    ASSERT_TRUE(SaveUnitDesignFile("Raider", false, other, &error)) << error;
    ASSERT_EQ(LoadUnitDesignByName("Raider", false, &back, &error), DesignFileResult::Loaded);
    EXPECT_EQ(back.nCost, 4321);
}

// The name is checked before anything touches the disk, so not even the units folder appears.
// Loading answers Refused rather than NotFound: the name itself is at fault, whether or not such a
// file exists.
TEST_F(UnitDesignFileTest, ABadNameIsRefusedAndWritesNothing)
{
    std::string error;
    EXPECT_FALSE(SaveUnitDesignFile("..\\..\\KOLVANE", false, SoundDesign(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(Units()));
    UnitDesign back;
    EXPECT_EQ(LoadUnitDesignByName("../x", false, &back, &error), DesignFileResult::Refused);
}

TEST_F(UnitDesignFileTest, AFileThatCannotBeWrittenKeepsTheOldOne)
{
    std::string error;
    ASSERT_TRUE(SaveUnitDesignFile("Raider", false, SoundDesign(), &error));
    // A folder in the way of the temporary file: the write fails, the old file stays whole.
    fs::create_directories(Units() / "Raider.unt.new");
    UnitDesign other = SoundDesign();
    other.nCost = 99;
    EXPECT_FALSE(SaveUnitDesignFile("Raider", false, other, &error));
    EXPECT_FALSE(error.empty());
    UnitDesign back;
    ASSERT_EQ(LoadUnitDesignByName("Raider", false, &back, &error), DesignFileResult::Loaded);
    // The cost of 0 is that of the first save; 99 would mean that the failed save had reached the
    // old file.
    EXPECT_EQ(back.nCost, 0);
}

// A missing file and a damaged one give different results, so a caller can pass over the first and
// report the second. The same target design is used for every load, which shows whether a refused
// file has left anything in it.
TEST_F(UnitDesignFileTest, DamagedFilesAreRefusedClearlyAndMissingOnesSaidNothingOf)
{
    std::string error;
    UnitDesign back;
    EXPECT_EQ(LoadUnitDesignByName("Missing", false, &back, &error), DesignFileResult::NotFound);

    std::vector<uint8_t> shortFile = Bytes(SoundDesign());
    // 300 of the record's 464 bytes: the load must stop on the size, before the fields are judged.
    shortFile.resize(300);
    WriteRaw(Units() / "Short.unt", shortFile);
    EXPECT_EQ(LoadUnitDesignByName("Short", false, &back, &error), DesignFileResult::Refused);
    EXPECT_NE(error.find("shorter"), std::string::npos) << error;

    UnitDesign bad = SoundDesign();
    bad.nChassis = 42;
    WriteRaw(Units() / "Bad.unt", Bytes(bad));
    // Cleared so that the text found below comes from this load and not from the short file before
    // it.
    error.clear();
    EXPECT_EQ(LoadUnitDesignByName("Bad", false, &back, &error), DesignFileResult::Refused);
    EXPECT_NE(error.find("chassis"), std::string::npos) << error;
    EXPECT_EQ(back.nChassis, 0);   // nothing of a refused file is kept

    // A longer file: its first 464 bytes are the design.
    std::vector<uint8_t> longFile = Bytes(SoundDesign());
    longFile.resize(600, 0xEE);
    WriteRaw(Units() / "Long.unt", longFile);
    EXPECT_EQ(LoadUnitDesignByName("Long", false, &back, &error), DesignFileResult::Loaded);
}

TEST(KnownDesignNames, ExactNamesAreKnownUntilCleared)
{
    // The list is shared by the whole process, so it is emptied before the first check and again
    // at the end. Names match by exact case, and a null name is neither stored nor found.
    ClearKnownDesignNames();
    EXPECT_FALSE(IsDesignNameKnown("Raider"));
    AddKnownDesignName("Raider");
    AddKnownDesignName(nullptr);
    EXPECT_TRUE(IsDesignNameKnown("Raider"));
    EXPECT_FALSE(IsDesignNameKnown("raider"));
    EXPECT_FALSE(IsDesignNameKnown(nullptr));
    ClearKnownDesignNames();
    EXPECT_FALSE(IsDesignNameKnown("Raider"));
}

// The design rules on a small fixture of player 7's tables.
class DesignRulesTest : public ::testing::Test {
protected:
    static constexpr int P = 7;
    void SetUp() override
    {
        // Truncating comes first because the expected figures below are all cut towards zero, not
        // rounded to nearest.
        SetTruncatingRounding();
        g_GameRules.Reset();
        ClearArmyData();
        for (int i = 0; i < kShellRecords; ++i) {
            g_aShells[P][i].nIndex = i;
            // Shells 0 and 1 share key 0, shells 2 and 3 key 1, and so on up to key 4. Within a
            // pair the first costs 2 a round and the second 3, so a test can tell which of the two
            // was taken.
            g_aShells[P][i].nClass = i < 10 ? i / 2 : 30;   // keys 0..4 in pairs, then none
            g_aShells[P][i].wCost = uint16_t(i < 10 ? 2 + i % 2 : 1);
        }
        for (int i = 0; i < kWeaponRecords; ++i) {
            g_aWeapons[P][i].nIndex = i;
            g_aWeapons[P][i].nValue4 = 100 + i;   // weight
            // Weapon numbers wrap round the ten keyed shells: weapon 13 fires shell 3, which has
            // key 1.
            g_aWeapons[P][i].pShell = &g_aShells[P][i % 10];
            g_aWeapons[P][i].nValue7 = 0xAA01;    // the land type code
        }
        // The built-in weapons (the empty slot's among them) weigh nothing, as in the game.
        for (int i = kReadWeaponRecords; i < kWeaponRecords; ++i) g_aWeapons[P][i].nValue4 = 0;
        for (int i = 0; i < kEngineRecords; ++i) {
            g_aEngines[P][i].nIndex = i;
            g_aEngines[P][i].nPower = 300;
            g_aEngines[P][i].nValue1 = 150;
        }
        // The percentage is set only for armour 1, the one that the chassis below names.
        g_aArmour[P][1].nPercent = 20;
        ChassisRecord& c = g_aChassis[P][10];
        c.nA = 41;
        c.nB = 120;
        c.pszName2 = "Angled Steel Plate";
        c.pszName3 = "V8 Petrol";
        c.nKind = 2;
        c.nValue3 = 0xAA01;
        c.nTopSpeed = 40;
        c.nAttachments = 4;
        // Attachment kinds decide which group a slot belongs to. Slots 0, 1 and 3 (kinds 1, 1 and
        // 7) are gun slots and draw on the capacity of 30; slot 2 (kind 0) draws on the other, of
        // 50.
        c.anAttachValue32[0] = 1;   // m1
        c.anAttachValue32[1] = 1;   // m2
        c.anAttachValue32[2] = 0;   // t1
        c.anAttachValue32[3] = 7;   // m3
        c.nWeight = 60;
        c.nAmmo1 = 30;
        c.nAmmo2 = 50;
    }
    void TearDown() override
    {
        // The names are string literals and the shell pointers lead into a global table, so
        // nothing here was allocated. They are set to null before ClearArmyData goes over the
        // records.
        for (ChassisRecord& c : g_aChassis[P]) c.pszName2 = c.pszName3 = nullptr;
        for (WeaponRecord& w : g_aWeapons[P]) w.pShell = nullptr;
        ClearArmyData();
        g_GameRules.Reset();
    }
    // The player number must be set before a rule is called: it picks the tables that the rule
    // reads, and only player 7's are filled.
    DesignSheet Land()
    {
        DesignSheet s;
        s.nPlayer = P;
        s.nCategory = kDesignLand;
        s.nKind = kDesignedUnitKind;
        return s;
    }
};

// The chassis is the first step of a design and overwrites what the sheet held. Engine and armour
// are found by comparing the chassis's two names with the names in the tables, and the weapon
// count becomes its number of attachments. All slots are emptied, those past the count too.
TEST_F(DesignRulesTest, AChassisResetsTheSheet)
{
    DesignSheet s = Land();
    DesignGroups g;
    ASSERT_TRUE(SelectDesignChassis(&s, &g, 10));
    EXPECT_EQ(s.nTypeCode, 0xAA01);
    EXPECT_EQ(s.nEngine, 4);        // "V8 Petrol"
    EXPECT_EQ(s.nArmour, 1);        // "Angled Steel Plate"
    EXPECT_EQ(s.nThickness, 20);    // half of 41
    EXPECT_EQ(s.nHitPoints, CalcDesignHitPoints(20, 41, 10));
    EXPECT_EQ(s.nFuel, 120);
    EXPECT_EQ(s.nWeight, 60);
    EXPECT_EQ(s.nWeaponCount, 4);
    EXPECT_EQ(s.nSpeed, 40);
    for (int i = 0; i < kDesignSlots; ++i) {
        EXPECT_EQ(s.aWeapons[i].nWeapon, kEmptyWeapon);
        EXPECT_EQ(g.anShellKeys[i], kNoShellKey);
    }
    EXPECT_EQ(g.nGunCapacity, 30);
    EXPECT_EQ(g.nOtherCapacity, 50);
    EXPECT_EQ(g.nGunTotal + g.nOtherTotal, 0);
    EXPECT_FALSE(SelectDesignChassis(&s, &g, kNoChassis));

    // Names the tables do not hold: no engine, the first armour; a name of "0..." is no engine.
    g_aChassis[P][10].pszName3 = "Steam";
    g_aChassis[P][10].pszName2 = "Wood";
    ASSERT_TRUE(SelectDesignChassis(&s, &g, 10));
    EXPECT_EQ(s.nEngine, kNoEngine);
    EXPECT_EQ(s.nArmour, 0);
    g_aChassis[P][10].pszName3 = "0none";
    ASSERT_TRUE(SelectDesignChassis(&s, &g, 10));
    EXPECT_EQ(s.nEngine, kNoEngine);
}

TEST_F(DesignRulesTest, TenGunRoundsOverThreeGunSlotsAreFourThreeAndThree)
{
    DesignSheet s = Land();
    DesignGroups g;
    ASSERT_TRUE(SelectDesignChassis(&s, &g, 10));
    for (int nSlot : {0, 1, 3}) ASSERT_TRUE(SelectDesignWeapon(&s, &g, nSlot, 0));
    // Choosing the weapons already gave the group a total; this call replaces it. 10 rounds over 3
    // armed slots give 3 each, and the one left over goes to the first slot, hence 4, 3 and 3.
    SetDesignGroupTotal(&s, &g, true, 10);
    EXPECT_EQ(s.aShells[0].nRounds, 4);
    EXPECT_EQ(s.aShells[1].nRounds, 3);
    EXPECT_EQ(s.aShells[2].nRounds, 0);   // the other group's slot has no weapon yet
    EXPECT_EQ(s.aShells[3].nRounds, 3);
    // The bound is the group's capacity divided by the cost of a round: shell 0 costs 2, so 30
    // allows 15 rounds.
    EXPECT_EQ(GetDesignRoundsMaximum(s, g, 0), 30 / 2);
}

TEST_F(DesignRulesTest, AWeaponBoundsItsGroupAndGivesALandDesignItsTypeCode)
{
    DesignSheet s = Land();
    DesignGroups g;
    ASSERT_TRUE(SelectDesignChassis(&s, &g, 10));
    g_aWeapons[P][13].nValue7 = 0xAA02;
    // The weapon supplies only the key; the shell is then looked up by it. Weapon 13 points at
    // shell 3, but shell 2 comes first under key 1 and is taken, at 2 a round. The bound is then
    // 50 / 2 = 25 rounds, and half of it, truncated, is the 12 expected below.
    ASSERT_TRUE(SelectDesignWeapon(&s, &g, 2, 13));   // the "t1" slot: shell 3, key 1, 3 a round
    EXPECT_EQ(s.aShells[2].nShell, 2);                // the first shell of key 1
    EXPECT_EQ(g.anShellKeys[2], 1);
    EXPECT_EQ(g.nOtherTotal, 50 / 2 / 2);             // a total of 0 becomes half the bound
    EXPECT_EQ(s.nTypeCode, 0xAA02);
    ASSERT_TRUE(SelectDesignWeapon(&s, &g, 0, 0));    // a gun slot keeps the type code
    EXPECT_EQ(s.nTypeCode, 0xAA02);
    // A weapon whose shell key no shell has fits without shells; never a negative index.
    g_aWeapons[P][20].pShell = &g_aShells[P][20];     // key 30
    ASSERT_TRUE(SelectDesignWeapon(&s, &g, 2, 20));
    EXPECT_EQ(g.anShellKeys[2], kNoShellKey);
    EXPECT_EQ(s.aShells[2].nShell, 0);
    // The slots are numbered 0 to 4 and the weapons that can be chosen end at 50; a number past
    // either is refused.
    EXPECT_FALSE(SelectDesignWeapon(&s, &g, 5, 0));
    EXPECT_FALSE(SelectDesignWeapon(&s, &g, 0, 51));

    DesignSheet base = Land();
    base.nCategory = kDesignBase;
    ASSERT_TRUE(SelectDesignChassis(&base, &g, 10));
    ASSERT_TRUE(SelectDesignWeapon(&base, &g, 0, 0));
    // Both the chassis and the weapon carry 0xAA01, so the turret code can only come from the base
    // category.
    EXPECT_EQ(base.nTypeCode, kTurretTypeCode);
}

// A range is given by its first and last number, both included. For aircraft it depends on the
// chassis as well: 17 starts at engine 10 and 18 at 11. Bases have no engines and get false. An
// unknown tab number falls back to the land rule.
TEST_F(DesignRulesTest, TabsAndSlotsOfferTheirRanges)
{
    int a = 0, b = 0;
    ASSERT_TRUE(GetDesignEngineRange(kDesignAir, 18, &a, &b));
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 19);
    ASSERT_TRUE(GetDesignEngineRange(kDesignAir, 17, &a, &b));
    EXPECT_EQ(a, 10);
    ASSERT_TRUE(GetDesignEngineRange(kDesignSea, 30, &a, &b));
    EXPECT_EQ(a, 20);
    EXPECT_EQ(b, 25);
    EXPECT_FALSE(GetDesignEngineRange(kDesignBase, 38, &a, &b));
    EXPECT_EQ(GetDesignTabRule(99).nCategory, kDesignLand);
    EXPECT_EQ(GetDesignTabRule(kDesignSea).nFirstChassis, 28);
    EXPECT_EQ(GetDesignTabRule(kDesignBase).nLastChassis, 41);

    const struct {
        int32_t nKind;
        int nFirst, nLast;
        char cPrefix;
        bool bGun;
    } aSlots[] = {
        {0, 6, 34, 't', false}, {1, 0, 5, 'm', true},    {4, 38, 40, 'b', false}, {6, 35, 37, 't', false},
        {7, 43, 45, 'm', true}, {8, 41, 42, 'r', false}, {2, -1, -1, 0, false},   {5, -1, -1, 0, false},
    };
    for (const auto& c : aSlots) {
        const DesignSlotRule r = GetDesignSlotRule(c.nKind);
        EXPECT_EQ(r.nFirstWeapon, c.nFirst) << c.nKind;
        EXPECT_EQ(r.nLastWeapon, c.nLast) << c.nKind;
        EXPECT_EQ(r.cMountPrefix, c.cPrefix) << c.nKind;
        EXPECT_EQ(r.bGun, c.bGun) << c.nKind;
    }
    EXPECT_FALSE(GetDesignWeaponRange(3, 0xAA01, &a, &b));
    ASSERT_TRUE(GetDesignWeaponRange(0, kSubTypeCode, &a, &b));   // a submarine: weapon 46 only
    EXPECT_EQ(a, 46);
    EXPECT_EQ(b, 46);
    // Kind 2 offers no weapons by the slot rules, yet it succeeds here: the submarine's type code
    // is looked at before the slot's kind.
    ASSERT_TRUE(GetDesignWeaponRange(2, kSubTypeCode, &a, &b));
}

TEST_F(DesignRulesTest, MountNamesFollowTheChassisPointsAndCompactionKeepsTheNamedSlots)
{
    DesignSheet s = Land();
    DesignGroups g;
    ASSERT_TRUE(SelectDesignChassis(&s, &g, 10));
    ASSERT_TRUE(SelectDesignWeapon(&s, &g, 1, 0));
    ASSERT_TRUE(SelectDesignWeapon(&s, &g, 2, 13));
    ASSERT_TRUE(SelectDesignWeapon(&s, &g, 3, 43));
    // Naming has to come before compaction, since the numbers follow the chassis's points in
    // order, empty ones included. Kinds 1, 1, 0 and 7 give m1, m2, t1 and m3; once the empty first
    // slot is gone, the place of each weapon on the chassis could no longer be told from its
    // index.
    AssignDesignMountNames(&s, g);
    EXPECT_STREQ(s.aWeapons[0].szMount, "");     // empty: no name, but its point keeps "m1"
    EXPECT_STREQ(s.aWeapons[1].szMount, "m2");
    EXPECT_STREQ(s.aWeapons[2].szMount, "t1");
    EXPECT_STREQ(s.aWeapons[3].szMount, "m3");   // kind 7 counts on with kind 1
    // Slots 1, 2 and 3 move down to 0, 1 and 2. The shells and the slot kinds must move along with
    // their weapons, or a weapon would end up with another's rounds and group; the freed last
    // entry is emptied.
    CompactDesignSheet(&s, &g);
    EXPECT_EQ(s.nWeaponCount, 3);
    EXPECT_EQ(s.aWeapons[0].nWeapon, 0);
    EXPECT_STREQ(s.aWeapons[0].szMount, "m2");
    EXPECT_EQ(s.aWeapons[1].nWeapon, 13);
    EXPECT_EQ(s.aShells[1].nShell, 2);
    EXPECT_EQ(s.aWeapons[2].nWeapon, 43);
    EXPECT_EQ(s.aWeapons[3].nWeapon, kEmptyWeapon);
    EXPECT_EQ(g.nSlots, 3);
    EXPECT_EQ(g.anSlotKinds[2], 7);
}

// The slots are gone through in order and a later match overwrites an earlier one: weapons 25 then
// 18 give artillery, 18 then 25 a flame tank. Weapons without a code of their own, such as 6 and 7
// after 27, leave the last match standing. Turrets, troop carriers and ground scouts keep their
// code whatever they carry.
TEST_F(DesignRulesTest, TheLastMatchingWeaponDecidesTheTypeCodeAtSaving)
{
    const struct {
        int32_t nTypeCode;
        int32_t anWeapons[3];
        int32_t nWant;
    } aCases[] = {
        {0xAA01, {25, 18, 0}, kArtilleryTypeCode},
        {0xAA01, {18, 25, 0}, kFlameTankTypeCode},
        {0xAA01, {27, 6, 7}, kRocketLauncherTypeCode},
        {0xAA01, {6, 7, 8}, 0xAA01},
        {kTurretTypeCode, {18, 25, 27}, kTurretTypeCode},
        {kTroopCarrierTypeCode, {18, 0, 0}, kTroopCarrierTypeCode},
        {kGroundScoutTypeCode, {32, 0, 0}, kGroundScoutTypeCode},
    };
    for (const auto& c : aCases) {
        DesignSheet s = Land();
        s.nTypeCode = c.nTypeCode;
        s.nWeaponCount = 3;
        for (int i = 0; i < 3; ++i) s.aWeapons[i].nWeapon = c.anWeapons[i];
        s.aWeapons[3].nWeapon = 24;   // past the count: not looked at
        ApplySavingTypeCode(&s);
        EXPECT_EQ(s.nTypeCode, c.nWant) << c.anWeapons[0] << " " << c.anWeapons[1];
    }
}

// The stored count is multiplied by the new percentage over the stored one: 7 rounds at 100 become
// 3.5 at 50, cut to 3. A stored percentage of 0 or NaN cannot be divided by, so the count comes
// back unchanged.
TEST_F(DesignRulesTest, RoundsStoredAtOneHundredPercentComeBackHalvedAtFifty)
{
    EXPECT_EQ(RescaleDesignRounds(10, 100.0f, 50), 5);
    EXPECT_EQ(RescaleDesignRounds(7, 100.0f, 50), 3);    // truncated
    EXPECT_EQ(RescaleDesignRounds(7, 50.0f, 100), 14);
    EXPECT_EQ(RescaleDesignRounds(9, 0.0f, 50), 9);       // files never checked: left unscaled
    EXPECT_EQ(RescaleDesignRounds(9, std::nanf(""), 50), 9);
}

TEST_F(DesignRulesTest, FiguresAddUpFromTheParts)
{
    DesignSheet s = Land();
    DesignGroups g;
    ASSERT_TRUE(SelectDesignChassis(&s, &g, 10));
    ASSERT_TRUE(SelectDesignWeapon(&s, &g, 0, 0));    // shell 0: key 0, 2 a round
    ASSERT_TRUE(SelectDesignWeapon(&s, &g, 2, 13));   // shell 2: key 1, 2 a round
    SetDesignGroupTotal(&s, &g, true, 15);
    SetDesignGroupTotal(&s, &g, false, 12);
    // The figures are worked out only on this call, after the last change of weapons and rounds.
    RecalcDesignSheet(&s);
    const int nArmour = CalcChassisValue(20, 20, &g_aChassis[P][10]);
    const int nEngine = CalcFuelWeight(4, 120) + 150;
    // Weapons 0 and 13 weigh 100 and 113. The shells are divided as integers, 15 * 2 * 5 / 1000
    // and 12 * 2 * 5 / 1000, so both loads come to 0 and the sum is 213. The two empty slots
    // within the count add nothing, because the fixture gives the built-in weapons no weight.
    const int nWeapons = 100 + 113 + 15 * 2 * 5 / 1000 + 12 * 2 * 5 / 1000;
    EXPECT_EQ(s.nWeight, nArmour + nEngine + nWeapons);
    EXPECT_EQ(s.nSpeed, CalcDesignSpeed(&g_aEngines[P][4], s.nWeight, &g_aChassis[P][10]));
    // 1 + 30 + 24 = 55: each group's rounds times the cost of a round, with 1 on top.
    EXPECT_EQ(s.nAmmoValue, 1 + 2 * 15 + 2 * 12);
    EXPECT_EQ(s.nCost, s.nWeight + 3 * 20 + 200 * 1);
    EXPECT_EQ(DesignFiguresFault(s), nullptr);

    // A slot past the count, a weapon above 50 and a shell without a key add nothing.
    DesignSheet more = s;
    more.aWeapons[4].nWeapon = 5;
    EXPECT_EQ(CalcDesignWeight(more), s.nWeight);

    // A sheet that claims less weight, more speed or a lower cost than its parts give.
    for (int32_t DesignSheet::*pField : {&DesignSheet::nWeight, &DesignSheet::nSpeed, &DesignSheet::nCost}) {
        DesignSheet forged = s;
        forged.*pField += pField == &DesignSheet::nSpeed ? 1 : -1;
        EXPECT_NE(DesignFiguresFault(forged), nullptr);
    }
    // A turret has no engine: neither its weight nor its fuel counts.
    DesignSheet turret = s;
    // Only the type code is changed; the engine number and the fuel stay in the sheet, so it is
    // the code that must keep them out of the weight and set the speed to 0.
    turret.nTypeCode = kTurretTypeCode;
    EXPECT_EQ(CalcDesignWeight(turret), nArmour + nWeapons);
    RecalcDesignSheet(&turret);
    EXPECT_EQ(turret.nSpeed, 0);
}

// Of three entries only the middle one holds a weapon, so the count drops to 1. Unlike
// CompactDesignSheet, this moves nothing: weapon 3 and its mount stay at index 1, and the empty
// entry 0 only loses its name.
TEST_F(DesignRulesTest, EmptyWeaponEntriesLoseTheirNamesAndTheirCount)
{
    DesignSheet s = Land();
    s.nWeaponCount = 3;
    s.aWeapons[0].nWeapon = kEmptyWeapon;
    std::strcpy(s.aWeapons[0].szMount, "t1");
    s.aWeapons[1].nWeapon = 3;
    std::strcpy(s.aWeapons[1].szMount, "m1");
    s.aWeapons[2].nWeapon = kEmptyWeapon;
    DropEmptyDesignWeapons(&s);
    EXPECT_EQ(s.nWeaponCount, 1);
    EXPECT_STREQ(s.aWeapons[0].szMount, "");
    EXPECT_STREQ(s.aWeapons[1].szMount, "m1");
}

} // namespace
