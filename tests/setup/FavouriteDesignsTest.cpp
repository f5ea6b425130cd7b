// Favourite designs joining a match: read from the data folder's "units\favs", one sent as
// command 16 of the local player a slice, stopped by a full unit table, never fed in a
// replay's playback.
#include "SetupTestFolder.h"

#include "3dmath.h"
#include "match/ComponentData.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/UnitRecord.h"
#include "setup/FavouriteDesigns.h"
#include "setup/UnitDesign.h"
#include "shell/Shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drives the route a saved design takes into a match: files written under the favourites folder
// are read into one global list, and each feed call queues the next entry as command 16. The
// commands are not carried out here; Sent() decodes them from the queue, so its size is the number
// of designs fed so far. The list, the pending count, the queue, the known names and the unit
// count are globals, so SetUp clears or saves them and TearDown undoes the changes. Within a test
// the files and the unit count must be in place before the read.
class FavouriteDesignsTest : public ::testing::Test {
protected:
    // Built with the fixture and destroyed after TearDown. Google Test makes a new fixture for
    // each test, so one test's files do not add to the counts of the next.
    SetupTestFolder m_folder;
    void SetUp() override
    {
        SetTruncatingRounding();
        g_GameRules.Reset();
        SetLimit(100);
        // These three are saved before the lines below and the tests overwrite them; TearDown
        // writes the same values back.
        m_nSpecs = g_anUnitSpecCount[0];
        m_nLocal = g_nLocalPlayer;
        m_bNetwork = g_bNetworkGame;
        g_nLocalPlayer = 0;
        g_bNetworkGame = 0;
        g_aPlayers[0].m_nCustomDesigns = 0;
        ResetLocalDelivery();
        ClearKnownDesignNames();
        FreeFavouriteDesigns();
        g_nFavouritesPending = 0;
    }
    void TearDown() override
    {
        FreeFavouriteDesigns();
        g_nFavouritesPending = 0;
        ResetLocalDelivery();
        ClearKnownDesignNames();
        g_anUnitSpecCount[0] = m_nSpecs;
        g_nLocalPlayer = m_nLocal;
        g_bNetworkGame = m_bNetwork;
        g_bPlayingReplay = 0;
        g_aPlayers[0].m_nCustomDesigns = 0;
        g_GameRules.Reset();
    }
    // Takes a copy of the whole settings record, changes one field and hands the record back, so
    // the other rules keep their values.
    void SetLimit(int n)
    {
        CGameSettings s = g_GameRules.GetSettings();
        s.m_nUnitCustom = n;
        g_GameRules.SetSettings(s);
    }
    // A favourite of that name (files are read in name order) with one or two weapons.
    void WriteFavourite(const std::string& name, int nFirstWeapon = 10, int nWeapons = 2)
    {
        UnitDesign d;
        d.nCategory = kDesignLand;
        d.nKind = kDesignedUnitKind;
        // The count covers entries from the front. With nWeapons 1 the second entry is still
        // filled in below, but it lies outside the count.
        d.nWeaponCount = nWeapons;
        d.nChassis = 10;
        d.nEngine = 5;
        d.nArmour = 1;
        d.nThickness = 15;
        d.nTypeCode = 0xAA01;
        d.aWeapons[0].nWeapon = nFirstWeapon;
        std::strcpy(d.aWeapons[0].szMount, "t1");
        // Weapon 0 is a proper entry, not an empty one. The empty mark is kEmptyWeapon, and the
        // test with an empty first weapon relies on this second entry being counted.
        d.aWeapons[1].nWeapon = 0;
        std::strcpy(d.aWeapons[1].szMount, "m1");
        std::snprintf(d.szName, sizeof d.szName, "%s", name.c_str());
        std::snprintf(d.szKeyBase, sizeof d.szKeyBase, "%s", name.c_str());
        d.fAmmoPercent = 100.0f;
        std::string error;
        // A failed ASSERT leaves only this helper, not the calling test, which then stops at its
        // own check of the number of designs read.
        ASSERT_TRUE(SaveUnitDesignFile(name.c_str(), true, d, &error)) << error;
    }
    // The sheets of the commands 16 queued so far, in order.
    std::vector<DesignSheet> Sent()
    {
        std::vector<DesignSheet> sheets;
        for (const std::vector<uint8_t>& m : QueuedCommands()) {
            const CGameMessage* p = reinterpret_cast<const CGameMessage*>(m.data());
            if (p->nType != CMD_ADD_DESIGN) continue;
            // The 216 bytes are a header of 12 and a sheet of 204; the sheet is therefore decoded
            // from byte 12.
            EXPECT_EQ(p->nSize, 216);
            EXPECT_EQ(p->nSender, 0);
            DesignSheet s;
            ReadDesignSheet(m.data() + 12, &s);
            sheets.push_back(s);
        }
        return sheets;
    }
    uint16_t m_nSpecs = 0;
    uint16_t m_nLocal = 0;
    int32_t m_bNetwork = 0;
};

TEST_F(FavouriteDesignsTest, ThreeFavouritesAtOneHundredFiftyKindsJoinOneASliceAndTheTableIsFreed)
{
    for (const char* psz : {"Charlie", "Alpha", "Bravo"}) WriteFavourite(psz);
    // Must be set before the read, which takes this count over as the base checked below.
    g_anUnitSpecCount[0] = 150;
    ReadFavouriteDesigns();
    ASSERT_EQ(g_nFavouriteDesigns, 3);
    EXPECT_EQ(g_nFavouriteKindBase, 150);
    EXPECT_EQ(g_nFavouritesPending, 3);
    for (int i = 0; i < 3; ++i) {
        FeedFavouriteDesign();
        // The queue keeps the earlier commands, so 1, 2 and 3 here mean exactly one new command
        // for each call.
        EXPECT_EQ(Sent().size(), size_t(i + 1));
    }
    const std::vector<DesignSheet> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_STREQ(sent[0].szName, "Alpha");   // name order
    EXPECT_STREQ(sent[1].szName, "Bravo");
    EXPECT_STREQ(sent[2].szName, "Charlie");
    for (const DesignSheet& s : sent) {
        EXPECT_EQ(s.nPlayer, 0);
        EXPECT_EQ(s.nKind, kDesignedUnitKind);
        EXPECT_EQ(s.nWeaponCount, 2);
    }
    // Freed at the end of the third call; the names are known and counted.
    EXPECT_EQ(g_pFavouriteDesigns, nullptr);
    EXPECT_EQ(g_nFavouriteDesigns, 0);
    EXPECT_EQ(g_nNextFavourite, 0);
    EXPECT_TRUE(IsDesignNameKnown("Bravo"));
    EXPECT_EQ(g_aPlayers[0].m_nCustomDesigns, 3);
    // A fourth call finds the list freed and must add nothing, rather than start again at entry 0.
    FeedFavouriteDesign();
    EXPECT_EQ(Sent().size(), 3u);
}

TEST_F(FavouriteDesignsTest, TenFavouritesAtOneHundredFiftyKindsAddFiveAndStopAtTheSixth)
{
    for (int i = 0; i < 10; ++i) WriteFavourite("F" + std::to_string(i));
    g_anUnitSpecCount[0] = 150;
    ReadFavouriteDesigns();
    ASSERT_EQ(g_nFavouriteDesigns, 10);
    // From 150 kinds the calls one to five each queue a design. The sixth finds no room, queues
    // nothing and drops the other five favourites with the list, which is why pending is 0 and not
    // 5.
    for (int i = 0; i < 6; ++i) FeedFavouriteDesign();
    EXPECT_EQ(Sent().size(), 5u);
    EXPECT_EQ(g_nFavouritesPending, 0);
    EXPECT_EQ(g_pFavouriteDesigns, nullptr);
}

TEST_F(FavouriteDesignsTest, AFavouriteWithAnEmptyFirstWeaponStillJoins)
{
    WriteFavourite("Empty", kEmptyWeapon);
    ReadFavouriteDesigns();
    ASSERT_EQ(g_nFavouriteDesigns, 1);
    // The reader clears the empty entry's name and counts the other.
    EXPECT_EQ(g_pFavouriteDesigns[0].nWeaponCount, 1);
    EXPECT_STREQ(g_pFavouriteDesigns[0].aWeapons[0].szMount, "");
    // The feed cleans the sheet once more: of the one entry counted, the first, none is left
    // (entries are never moved). It joins as a kind without weapons, and without a button.
    FeedFavouriteDesign();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].nWeaponCount, 0);
}

TEST_F(FavouriteDesignsTest, ALimitOfFiveReadsSixAndDamagedFilesAreSkipped)
{
    for (int i = 0; i < 8; ++i) WriteFavourite("F" + std::to_string(i));
    SetLimit(5);
    ReadFavouriteDesigns();
    // With a limit of 5 the reader stops after one more than the limit, so two of the eight files
    // stay unread.
    EXPECT_EQ(g_nFavouriteDesigns, 6);

    // Raised again so that the limit cannot hide the damaged file: from here on only a rejected
    // file can lower the count.
    SetLimit(100);
    std::vector<uint8_t> bytes(kUnitDesignBytes);
    UnitDesign bad;
    bad.nWeaponCount = 6;
    bad.fAmmoPercent = 100.0f;
    WriteUnitDesign(bad, bytes.data());
    const fs::path path = m_folder.Data() / "units" / "favs" / "F3.unt";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), 300);
    ReadFavouriteDesigns();
    // Eight files less F3 give 7. The second read replaces the six entries of the first instead of
    // adding to them.
    EXPECT_EQ(g_nFavouriteDesigns, 7);
    for (int i = 0; i < g_nFavouriteDesigns; ++i) EXPECT_STRNE(g_pFavouriteDesigns[i].szName, "F3");
}

TEST_F(FavouriteDesignsTest, NothingIsFedDuringPlayback)
{
    WriteFavourite("Alpha");
    ReadFavouriteDesigns();
    g_bPlayingReplay = 1;
    FeedFavouriteDesign();
    EXPECT_TRUE(Sent().empty());
    // The favourite is still waiting: playback turns the call away before it uses up an entry.
    EXPECT_EQ(g_nFavouritesPending, 1);
}

TEST_F(FavouriteDesignsTest, TheMessageIsTheSheetBehindItsHeader)
{
    DesignSheet s;
    // Differs from the local player 0, so that the sheet's player and the header's sender cannot
    // be mistaken for each other below.
    s.nPlayer = 2;
    std::strcpy(s.szName, "Hawk");
    const auto ab = BuildAddDesignMessage(s);
    CGameMessage header;
    std::memcpy(&header, ab.data(), sizeof header);
    EXPECT_EQ(header.nType, CMD_ADD_DESIGN);
    EXPECT_EQ(header.nSize, 216);
    EXPECT_EQ(header.nSender, 0);
    EXPECT_EQ(ab[12], 2);
    // The name starts 140 bytes into the sheet, which is byte 152 of the message.
    EXPECT_STREQ(reinterpret_cast<const char*>(ab.data() + 12 + 140), "Hawk");
}

} // namespace
