/*
 * Pins the byte layout of a written CGameSetup and what Read accepts. The tests fill a setup, turn
 * it into bytes with Write and look at fixed offsets, or change single bytes and hand the buffer
 * to Read. The offsets put eight player records of 42 bytes from 452 and eight team records of 112
 * bytes from 788, so the players end exactly where the teams begin (452 + 8 * 42 = 788). Moving a
 * field therefore means changing the numbers here as well as the code.
 */
#include "match/GameSetup.h"
#include "match/GameRand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Builds the value from the lowest byte up, whatever the byte order of the machine. Each byte is
// widened to uint32_t first, so that shifting the fourth one by 24 never runs into the sign bit of
// an int.
int32_t SetupIntAt(const std::vector<uint8_t>& b, size_t n)
{
    return int32_t(uint32_t(b[n]) | uint32_t(b[n + 1]) << 8 | uint32_t(b[n + 2]) << 16 | uint32_t(b[n + 3]) << 24);
}

void PutInt(std::vector<uint8_t>& b, size_t n, int32_t v)
{
    for (int i = 0; i < 4; ++i) b[n + i] = uint8_t(uint32_t(v) >> (8 * i));
}

// The buffer starts as 0xCD, so a byte that Write skips shows up as nonzero in the checks that
// expect zero.
std::vector<uint8_t> Bytes(const CGameSetup& s)
{
    std::vector<uint8_t> b(kGameSetupSize, 0xCD);
    s.Write(b.data());
    return b;
}

CGameSetup TwoPlayerSetup()
{
    CGameSetup s;
    // One human and one computer make slots 0 and 1 the used ones. The damaged cases rely on this:
    // they spoil slot 1, and 8 computers beside this human make nine players.
    s.m_nHumans = 1;
    s.m_nComputers = 1;
    s.m_nStartSeed = 4711;
    s.m_aPlayers[1].m_nModels = 3;
    s.m_aPlayers[1].m_nTeam = 9;
    s.m_aPlayers[1].m_nCamoId = 2;
    std::strcpy(s.m_aPlayers[1].m_szCamo, "Desert");
    std::strcpy(s.m_aPlayers[1].m_szInsignia, "Star");
    s.m_aTeams[7].m_anMembers[3] = 1;
    s.m_aTeams[7].m_nUnitControllers = 0x81;
    std::strcpy(s.m_aTeams[7].m_szName, "Blue");
    return s;
}

TEST(GameSetup, ResetValuesAtTheirOffsets)
{
    // Starts from a filled setup, so that Reset has to clear values and not merely leave fresh
    // ones alone.
    CGameSetup s = TwoPlayerSetup();
    s.Reset();
    const std::vector<uint8_t> b = Bytes(s);
    EXPECT_EQ(SetupIntAt(b, 64), 2);  // settings defaults
    for (size_t n : {432u, 436u, 440u, 444u, 448u}) EXPECT_EQ(SetupIntAt(b, n), 0) << n;
    for (size_t p = 0; p < 8; ++p) {
        const size_t n = 452 + 42 * p;
        EXPECT_EQ(SetupIntAt(b, n), 1);
        EXPECT_EQ(SetupIntAt(b, n + 4), 1);
        EXPECT_EQ(SetupIntAt(b, n + 8), -1);
        EXPECT_EQ(SetupIntAt(b, n + 12), 0);
        // Bytes 16 to 41 of a player record hold the two names, the camouflage from 16 and the
        // insignia from 29.
        for (size_t k = 16; k < 42; ++k) EXPECT_EQ(b[n + k], 0) << n + k;
    }
    for (size_t t = 0; t < 8; ++t) {
        const size_t n = 788 + 112 * t;
        for (size_t k = 0; k < 104; ++k) EXPECT_EQ(b[n + k], 0) << n + k;
        EXPECT_EQ(SetupIntAt(b, n + 104), -1);
        EXPECT_EQ(SetupIntAt(b, n + 108), -1);
    }
}

TEST(GameSetup, FieldsAtTheirOffsetsAndReadBack)
{
    const CGameSetup s = TwoPlayerSetup();
    const std::vector<uint8_t> b = Bytes(s);
    EXPECT_EQ(SetupIntAt(b, 436), 1);
    EXPECT_EQ(SetupIntAt(b, 440), 1);
    EXPECT_EQ(SetupIntAt(b, 448), 4711);
    EXPECT_EQ(SetupIntAt(b, 452 + 42), 3);
    EXPECT_EQ(SetupIntAt(b, 452 + 42 + 4), 9);
    EXPECT_EQ(SetupIntAt(b, 452 + 42 + 8), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[452 + 42 + 16]), "Desert");
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[452 + 42 + 29]), "Star");
    EXPECT_EQ(SetupIntAt(b, 788 + 7 * 112 + 12), 1);
    EXPECT_EQ(SetupIntAt(b, 788 + 7 * 112 + 36), 0x81);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[788 + 7 * 112 + 40]), "Blue");

    CGameSetup t;
    ASSERT_TRUE(t.Read(b.data(), b.size()));
    EXPECT_EQ(Bytes(t), b);
}

TEST(GameSetup, DamagedSetupRefusedAndLeftUnchanged)
{
    const std::vector<uint8_t> good = Bytes(TwoPlayerSetup());
    const struct {
        const char* pszWhat;
        // SIZE_MAX - 1 is a second marker, for the case that overwrites a whole team name.
        size_t nOffset;   // where the damage goes; SIZE_MAX: the size is wrong
        int32_t nValue;
        size_t cbSize;
    } aCases[] = {
        {"one byte short", SIZE_MAX, 0, kGameSetupSize - 1},
        {"one byte long", SIZE_MAX, 0, kGameSetupSize + 1},
        {"negative humans", 436, -1, kGameSetupSize},
        {"nine players", 440, 8, kGameSetupSize},
        {"humans past the table", 436, 9, kGameSetupSize},
        {"model set 0 in a used slot", 452 + 42, 0, kGameSetupSize},
        {"model set 5 in a used slot", 452 + 42, 5, kGameSetupSize},
        {"country 33 in a used slot", 452 + 42 + 4, 33, kGameSetupSize},
        {"country 0 in a used slot", 452 + 42 + 4, 0, kGameSetupSize},
        {"camouflage name without terminator", 452 + 42 + 16 + 9, 0x41414141, kGameSetupSize},
        {"team name without terminator", SIZE_MAX - 1, 0, kGameSetupSize},
        {"damaged settings", 368, 0, kGameSetupSize},
    };
    for (const auto& c : aCases) {
        std::vector<uint8_t> b = good;
        // Only grows the buffer: the long case gets a real extra byte, while the short case keeps
        // the full buffer and just passes a smaller size.
        b.resize(std::max(b.size(), c.cbSize), 0);
        // 64 letters fill team 0's name from 40 up to 104, where the next integer of the record
        // starts, so no terminator is left in it.
        if (c.nOffset == SIZE_MAX - 1) std::memset(&b[788 + 40], 'N', 64);
        else if (c.nOffset != SIZE_MAX) PutInt(b, c.nOffset, c.nValue);
        // Four bytes at 9 reach only the end of the 13-byte name; a zero further forward would
        // still end it, so the whole name is overwritten.
        if (c.nOffset == 452 + 42 + 16 + 9) std::memset(&b[452 + 42 + 16], 'C', 13);
        CGameSetup t;
        // The good bytes carry 4711, so a Read that stored anything of the seed before refusing
        // would show here.
        t.m_nStartSeed = 99;
        std::string strError;
        EXPECT_FALSE(t.Read(b.data(), c.cbSize, &strError)) << c.pszWhat;
        EXPECT_FALSE(strError.empty()) << c.pszWhat;
        EXPECT_EQ(t.m_nStartSeed, 99) << c.pszWhat;
    }
}

TEST(GameSetup, UnusedSlotsAreNotJudged)
{
    // With two players slot 5 is unused, so a model set of 0 and a country of 99 pass, though a
    // used slot is refused for a model set of 0 or a country of 33.
    CGameSetup s = TwoPlayerSetup();
    s.m_aPlayers[5].m_nModels = 0;
    s.m_aPlayers[5].m_nTeam = 99;
    const std::vector<uint8_t> b = Bytes(s);
    CGameSetup t;
    EXPECT_TRUE(t.Read(b.data(), b.size()));
}

TEST(GameSetup, FindNameIndexIsCaseSensitive)
{
    // The null entry sits before "Jeep", so the search must step over it to reach index 3, and a
    // null name must give -1 rather than match index 2.
    const char* const apszNames[] = {"Tank", "tank", nullptr, "Jeep"};
    const struct {
        const char* pszName;
        int nExpected;
    } aCases[] = {{"Tank", 0}, {"tank", 1}, {"Jeep", 3}, {"JEEP", -1}, {nullptr, -1}};
    for (const auto& c : aCases)
        EXPECT_EQ(FindNameIndex(c.pszName, apszNames, 4), c.nExpected) << (c.pszName ? c.pszName : "(null)");
}

} // namespace
