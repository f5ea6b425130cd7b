// The computer player's preference block: the template defaults, the member of "AI.QBL" a
// player's country names, damaged members (refused whole when short, mended value by value
// otherwise, always traced), and the block in saved games.
#include "PrefsTestWorld.h"

#include "DataLibrary.h"
#include "EngineConfig.h"
#include "ai/AIRecordIO.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A member of the block's layout: every domain weight and template field set from a seed,
// so that two members differ everywhere.
std::vector<uint8_t> MemberBytes(int32_t nSeed, size_t cbSize = kAIPrefsBytes)
{
    // The header gets a country and player that no test asks for, so a load that took them over
    // from the member would be noticed.
    CAIPrefs prefs;
    prefs.m_nCountry = 99;
    prefs.m_nPlayer = 98;
    for (int d = 0; d < kAIDomainCount; ++d) {
        // The expected numbers in the tests follow from these formulas. Seed 7 gives domain 0 the
        // weight 7 and template 5 the type code 7 * 100 + 5 = 705; seed 2 gives domain 2 the
        // weight 4.
        prefs.m_aDomains[d].m_nWeight = nSeed + d;
        for (int t = 0; t < kAITemplateCount; ++t) {
            CAIUnitTemplate& tpl = prefs.m_aDomains[d].m_aTemplates[t];
            tpl.m_dwTypeCode = nSeed * 100 + t;
            // Runs through 1, 2, 3, 4 and over again, so no undamaged member holds a group size
            // that the loader would have to mend.
            tpl.m_nGroupSize = 1 + (t % 4);
            tpl.m_nBaseWeight = nSeed + t;
            tpl.m_nWeight = nSeed + t;
        }
    }
    // A size below the block's cuts it off at the end; a larger one leaves filler bytes of 0xAB
    // behind it. The member is the struct's memory as it stands, so a change to the layout of
    // CAIPrefs changes the file format as well.
    std::vector<uint8_t> bytes(cbSize, 0xAB);
    std::memcpy(bytes.data(), static_cast<const void*>(&prefs), std::min(cbSize, kAIPrefsBytes));
    return bytes;
}

// Leaves out the country and player, which the callers set differently and check themselves. The
// domain weights are included, so a value left over from before a failed load is caught.
void ExpectDefaults(const CAIPrefs& prefs)
{
    for (const CAIPrefsDomain& d : prefs.m_aDomains) {
        EXPECT_EQ(d.m_nWeight, 0);
        for (const CAIUnitTemplate& t : d.m_aTemplates) {
            EXPECT_EQ(t.m_nKind, 42);
            EXPECT_EQ(t.m_anSlotT1[0], 47);
            EXPECT_EQ(t.m_nEngine, 26);
            EXPECT_EQ(t.m_nArmourType, 5);
            EXPECT_EQ(t.m_nGroupSize, 2);
            EXPECT_EQ(t.m_dwTypeCode, 0);
            EXPECT_EQ(t.m_nBaseWeight, 0);
        }
    }
}

// Each test writes its own AI.QBL into a temporary data folder and then reads it back through
// Loaded, the way a computer player would by its country.
class AIPrefsFile : public PrefsTestWorld {
protected:
    fs::path m_folder;
    void SetUp() override
    {
        PrefsTestWorld::SetUp();
        char szFolder[] = "/tmp/kvaiprefs-XXXXXX";
        ASSERT_NE(mkdtemp(szFolder), nullptr);
        m_folder = szFolder;
        // Must come before LibraryPath is used, since that asks GetDataFolder where the library
        // belongs.
        PlatformSetFoldersForTest(m_folder.string(), std::string());
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
        PrefsTestWorld::TearDown();
    }
    // The data folder's backslashes are turned into slashes, or std::filesystem would see one long
    // file name without folders.
    fs::path LibraryPath()
    {
        char szData[260];
        GetDataFolder(szData);
        std::string s = szData;
        for (char& c : s)
            if (c == '\\') c = '/';
        return fs::path(s) / "AI.QBL";
    }
    void WriteLibrary(std::vector<DataLibraryMember> members)
    {
        const fs::path path = LibraryPath();
        fs::create_directories(path.parent_path());
        std::string error;
        // On failure this leaves only the helper, and the test goes on to load without the library
        // it meant to write.
        ASSERT_TRUE(WriteDataLibrary(path.c_str(), std::move(members), &error)) << error;
    }
    // The country has to be set before Load, which forms the member's name from it. The weight of
    // 555 in domain 1 shows whether a load that fails really puts back the defaults or just leaves
    // the block as it was.
    static CAIPrefs Loaded(int nCountry, int nPlayer)
    {
        CAIPrefs prefs;
        prefs.m_aDomains[1].m_nWeight = 555;   // something to lose
        prefs.m_nCountry = nCountry;
        prefs.m_nPlayer = nPlayer;
        prefs.Load();
        return prefs;
    }
};

// Checks the fields that ExpectDefaults passes over, the reserved ones among them, on a template
// that has been through no load at all.
TEST(AIPrefsBlock, TemplateDefaultsAreTheConstructors)
{
    CAIPrefs prefs;
    EXPECT_EQ(prefs.m_nCountry, 0);
    ExpectDefaults(prefs);
    const CAIUnitTemplate t;
    EXPECT_EQ(t.m_nReserved0, 42);
    EXPECT_EQ(t.m_anSlotMount[1], 47);
    EXPECT_EQ(t.m_anReserved48[0], 47);
    EXPECT_EQ(t.m_nReserved60, 5);
    EXPECT_EQ(t.m_nReserved68, 26);
    EXPECT_EQ(t.m_nFuel, 0);
    EXPECT_EQ(t.m_nArmourAmount, 0);
    EXPECT_EQ(t.m_nWeight, 0);
}

TEST_F(AIPrefsFile, ThePlayersCountryNamesTheMember)
{
    // Members 6 and 17 are decoys: 17 ends in the same digit as 7, so a match on only part of the
    // name would bring the wrong weights.
    WriteLibrary({{"AIPref6.dat", MemberBytes(6)}, {"AIPref7.dat", MemberBytes(7)}, {"AIPref17.dat", MemberBytes(17)}});
    const CAIPrefs prefs = Loaded(7, 3);
    EXPECT_EQ(prefs.m_aDomains[0].m_nWeight, 7);
    EXPECT_EQ(prefs.m_aDomains[2].m_aTemplates[5].m_dwTypeCode, 705);
    // The header of the member has no effect.
    EXPECT_EQ(prefs.m_nCountry, 7);
    EXPECT_EQ(prefs.m_nPlayer, 3);
    // A good member must load without any trace, since traces are how damage is reported.
    EXPECT_TRUE(Traces().empty());
}

TEST_F(AIPrefsFile, ALongerMemberGivesItsFirstBlock)
{
    // The 77 bytes past the block are filler. Template 17 of domain 2 lies at the far end of the
    // block, and its weight of 2 + 17 = 19 shows that the block was read right up to there.
    WriteLibrary({{"AIPref2.dat", MemberBytes(2, kAIPrefsBytes + 77)}});
    const CAIPrefs prefs = Loaded(2, 0);
    EXPECT_EQ(prefs.m_aDomains[2].m_nWeight, 4);
    EXPECT_EQ(prefs.m_aDomains[2].m_aTemplates[17].m_nWeight, 19);
}

TEST_F(AIPrefsFile, MissingOrShortMembersGiveTheDefaultsTraced)
{
    const struct {
        const char* pszWhat;
        bool bLibrary;
        // 0 means that the member is not written at all, so the smallest member tried has one
        // byte. The short one lacks just the last byte of the block, which makes 17819 of 17820.
        size_t cbMember;
        const char* pszTrace;
    } cases[] = {
        {"no library", false, 0, "cannot open AI.QBL"},
        {"no member", true, 0, "no member \"AIPref4.dat\""},
        {"a short member", true, kAIPrefsBytes - 1, "17819 bytes long"},
        {"an empty member", true, 1, "1 bytes long"},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        // Removes the library of the case before; the error_code takes care of the first round,
        // when there is none yet.
        fs::remove(LibraryPath(), ec);
        if (c.bLibrary) {
            // Another country's member is there in each library, so the file itself is valid and
            // only the member for country 4 is at fault.
            std::vector<DataLibraryMember> members = {{"AIPref5.dat", MemberBytes(5)}};
            if (c.cbMember) members.push_back({"AIPref4.dat", MemberBytes(4, c.cbMember)});
            WriteLibrary(std::move(members));
        }
        // The traces of the case before would otherwise satisfy the search for this one.
        Traces().clear();
        const CAIPrefs prefs = Loaded(4, 6);
        ExpectDefaults(prefs);
        EXPECT_EQ(prefs.m_nCountry, 4) << c.pszWhat;
        EXPECT_EQ(prefs.m_nPlayer, 6) << c.pszWhat;
        EXPECT_TRUE(Traced(c.pszTrace)) << c.pszWhat;
    }
}

TEST_F(AIPrefsFile, DamagedValuesAreMendedAndTraced)
{
    std::vector<uint8_t> bytes = MemberBytes(3);
    CAIPrefs damaged;
    // The member is copied into a struct so that single fields can be damaged by name, and copied
    // back afterwards. All other values stay as seed 3 made them.
    std::memcpy(static_cast<void*>(&damaged), bytes.data(), kAIPrefsBytes);
    damaged.m_aDomains[0].m_nWeight = -5;
    // One above the highest weight allowed, the nearest value that must be refused.
    damaged.m_aDomains[1].m_nWeight = kAIMaxWeight + 1;
    damaged.m_aDomains[0].m_aTemplates[3].m_nGroupSize = 0;
    damaged.m_aDomains[1].m_aTemplates[4].m_nGroupSize = 1 << 30;
    damaged.m_aDomains[2].m_aTemplates[5].m_nBaseWeight = INT32_MIN;
    damaged.m_aDomains[2].m_aTemplates[6].m_nWeight = INT32_MAX;
    std::memcpy(bytes.data(), static_cast<const void*>(&damaged), kAIPrefsBytes);
    WriteLibrary({{"AIPref3.dat", bytes}});
    const CAIPrefs prefs = Loaded(3, 1);
    // Weights outside the range become 0 and are not cut to the limit, so a damaged entry loses
    // its weight. Group sizes go to the nearest allowed value instead: 0 becomes 1, and 1 << 30
    // becomes kAIMaxGroupSize.
    EXPECT_EQ(prefs.m_aDomains[0].m_nWeight, 0);
    EXPECT_EQ(prefs.m_aDomains[1].m_nWeight, 0);
    // An undamaged value next to the damaged ones: 3 + 2 = 5. Mending one value must not touch its
    // neighbours, as the weight 3 + 7 = 10 of template 7 shows again below.
    EXPECT_EQ(prefs.m_aDomains[2].m_nWeight, 5);
    EXPECT_EQ(prefs.m_aDomains[0].m_aTemplates[3].m_nGroupSize, 1);
    EXPECT_EQ(prefs.m_aDomains[1].m_aTemplates[4].m_nGroupSize, kAIMaxGroupSize);
    EXPECT_EQ(prefs.m_aDomains[2].m_aTemplates[5].m_nBaseWeight, 0);
    EXPECT_EQ(prefs.m_aDomains[2].m_aTemplates[6].m_nWeight, 0);
    EXPECT_EQ(prefs.m_aDomains[2].m_aTemplates[7].m_nWeight, 10);
    // Six values were damaged, so there is one trace for each and none for the rest.
    EXPECT_EQ(Traces().size(), 6u);
    EXPECT_TRUE(Traced("group size 0 of ground template 3"));
    EXPECT_TRUE(Traced("domain weight -5"));
}

TEST(AIPrefsBlock, SavedBlockComesBackByteForByte)
{
    CAIPrefs prefs;
    const std::vector<uint8_t> member = MemberBytes(11);
    std::string error;
    // ReadMember takes the bytes directly, so this test needs neither a library nor a data folder.
    ASSERT_TRUE(prefs.ReadMember(member.data(), member.size(), &error)) << error;
    prefs.m_nCountry = 11;
    prefs.m_nPlayer = 4;
    // The two ends of what a saved block may hold as a spec: 154 and -1 come back here, while 155
    // and -2 are refused in the next test.
    prefs.m_aDomains[1].m_aTemplates[2].m_nSpec = 154;
    prefs.m_aDomains[1].m_aTemplates[3].m_nSpec = -1;
    std::vector<uint8_t> first;
    CAIRecordWriter out(first);
    prefs.Save(out);
    ASSERT_EQ(first.size(), kAIPrefsBytes);
    first.push_back(0x5A);   // what the saved game holds next

    CAIPrefs loaded;
    CAIRecordReader in(first.data(), first.size());
    ASSERT_TRUE(loaded.LoadFromSave(in)) << in.Error();
    // The reader must stop right behind the block, or whatever follows in the saved game would be
    // read from the wrong place.
    EXPECT_EQ(in.Position(), kAIPrefsBytes);
    std::vector<uint8_t> second;
    CAIRecordWriter again(second);
    loaded.Save(again);
    // The same trailing byte is added again so that the two buffers can be compared whole.
    // Comparing bytes also covers the fields no test names.
    second.push_back(0x5A);
    EXPECT_EQ(first, second);
}

// A saved block is held to a stricter rule than a library member: a bad value is not mended, the
// whole block is refused.
TEST(AIPrefsBlock, DamagedSavedBlocksAreRefused)
{
    const struct {
        const char* pszWhat;
        // A plain function pointer is enough because the lambdas capture nothing. Save writes the
        // damaged values as they are, so the refusal has to come from the reading side.
        void (*pfnDamage)(CAIPrefs&);
        size_t cbCut;
        const char* pszError;
    } cases[] = {
        {"short", [](CAIPrefs&) {}, 1, "short"},
        {"spec 155", [](CAIPrefs& p) { p.m_aDomains[0].m_aTemplates[0].m_nSpec = 155; }, 0, "ground template 0 names a spec"},
        {"spec -2", [](CAIPrefs& p) { p.m_aDomains[2].m_aTemplates[17].m_nSpec = -2; }, 0, "air template 17"},
        {"group size 0", [](CAIPrefs& p) { p.m_aDomains[1].m_aTemplates[1].m_nGroupSize = 0; }, 0, "group size"},
        {"group size 51", [](CAIPrefs& p) { p.m_aDomains[1].m_aTemplates[1].m_nGroupSize = 51; }, 0, "group size"},
        {"weight -1", [](CAIPrefs& p) { p.m_aDomains[0].m_aTemplates[9].m_nWeight = -1; }, 0, "weight"},
        {"domain weight", [](CAIPrefs& p) { p.m_aDomains[2].m_nWeight = -1; }, 0, "air domain weight"},
    };
    for (const auto& c : cases) {
        CAIPrefs prefs;
        c.pfnDamage(prefs);
        std::vector<uint8_t> bytes;
        CAIRecordWriter out(bytes);
        prefs.Save(out);
        bytes.resize(bytes.size() - c.cbCut);
        CAIPrefs target;
        // A mark that the damaged blocks do not contain. If it is still there after the refusal,
        // the target was not overwritten, even when the fault lies far back, as in air template
        // 17.
        target.m_aDomains[0].m_nWeight = 77;
        CAIRecordReader in(bytes.data(), bytes.size());
        EXPECT_FALSE(target.LoadFromSave(in)) << c.pszWhat;
        // Besides the false result, the reader itself must be left in its failed state, with a
        // message that tells which value was wrong.
        EXPECT_TRUE(in.Failed()) << c.pszWhat;
        EXPECT_NE(in.Error().find(c.pszError), std::string::npos) << c.pszWhat << ": " << in.Error();
        EXPECT_EQ(target.m_aDomains[0].m_nWeight, 77) << c.pszWhat << ": nothing taken";
    }
}

} // namespace
