// The level load's own pieces: the official markers, plain level names, the file checksum,
// the night lights and the shuffle of the start table.
#include "match/GameRand.h"
#include "match/LevelLoad.h"
#include "match/LightPointSets.h"
#include "match/MatchGlobals.h"
#include "landscape/LandscapeFile.h"
#include "objects/GameObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// nNumber goes into the record's nPlayer field, which the reader takes as the index in the start
// table.
struct Marker {
    const char* pszName;
    int nNumber;
    float x, z;
};

void SetMarkers(CLandscapeFile* pLevel, const std::vector<Marker>& markers)
{
    for (const Marker& m : markers) {
        const int nId = pLevel->AddMarker(m.x, m.z);
        LndObjectRecord* p = pLevel->FindMarker(nId);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(p, nullptr);
        // Clearing the field first and copying at most one byte less than its size guarantees a
        // terminator, even for a name that is too long.
        std::memset(p->szName, 0, sizeof p->szName);
        std::strncpy(p->szName, m.pszName, sizeof p->szName - 1);
        p->nPlayer = m.nNumber;
    }
}

TEST(LevelLoadTest, OfficialMarkersGiveTheStartTable)
{
    struct Case {
        const char* pszWhat;
        std::vector<Marker> markers;
        std::vector<std::pair<int, Vec3>> expected; // the entries that are not (0, 0, 0)
    };
    // The marker named just "offic" still fills entry 4, so a name need not be complete to count
    // as a start, while names that begin differently are ignored. When two markers share a number,
    // the order in which they were added decides.
    const Case cases[] = {
        {"no markers: every start at the origin", {}, {}},
        {"official markers by number",
         {{"official_entry", 0, 10, 20}, {"official_entry", 7, -5, 6}},
         {{0, Vec3(10, 0, 20)}, {7, Vec3(-5, 0, 6)}}},
        {"the later of two markers with one number wins",
         {{"official_entry", 3, 1, 1}, {"official_entry", 3, 2, 2}},
         {{3, Vec3(2, 0, 2)}}},
        {"numbers outside 0..7 are ignored",
         {{"official_entry", 8, 1, 1}, {"official_entry", -1, 2, 2}, {"official_entry", 1, 3, 3}},
         {{1, Vec3(3, 0, 3)}}},
        {"other markers are no starts",
         {{"vehicle_factory", 0, 1, 1}, {"power_station", 2, 2, 2}, {"offic", 4, 4, 4}},
         {{4, Vec3(4, 0, 4)}}},
    };
    for (const Case& c : cases) {
        CLandscapeFile level;
        SetMarkers(&level, c.markers);
        Vec3 aStarts[8];
        // Filled with 9s so that an entry without a marker passes only if the function really
        // writes (0, 0, 0) to it.
        std::fill(std::begin(aStarts), std::end(aStarts), Vec3(9, 9, 9));
        ReadOfficialStarts(level, aStarts);
        for (int i = 0; i < 8; ++i) {
            Vec3 want(0, 0, 0);
            for (const auto& e : c.expected)
                if (e.first == i) want = e.second;
            EXPECT_EQ(aStarts[i].x, want.x) << c.pszWhat << " entry " << i;
            EXPECT_EQ(aStarts[i].y, want.y) << c.pszWhat << " entry " << i;
            EXPECT_EQ(aStarts[i].z, want.z) << c.pszWhat << " entry " << i;
        }
    }
}

TEST(LevelLoadTest, OnlyPlainLevelNames)
{
    // 63 characters are the longest accepted name, and 64 are refused below. The string must
    // outlive the table, which keeps only a pointer to its text.
    const std::string longest(63, 'x');
    // Spaces and underscores are allowed. Slashes, backslashes and colons are refused, and so are
    // two dots in a row, even in the middle of a name as in "a..b".
    const struct {
        const char* pszName;
        bool bPlain;
    } cases[] = {
        {"pocket", true},           {"lake land_2", true}, {"", false},
        {"../pocket", false},       {"..", false},         {"maps/pocket", false},
        {"maps\\pocket", false},    {"c:pocket", false},   {"a..b", false},
        {longest.c_str(), true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPlainLevelName(c.pszName), c.bPlain) << c.pszName;
    const std::string tooLong(64, 'x');
    EXPECT_FALSE(IsPlainLevelName(tooLong.c_str()));
    EXPECT_FALSE(IsPlainLevelName(nullptr));
}

TEST(LevelLoadTest, FileChecksumFoldsTheSizeAndEveryBlock)
{
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const std::string dir = (std::filesystem::temp_directory_path() / ("kvsum" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        // The temporary stream closes at the end of this statement, so the file is completely
        // written before its path is returned.
        std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                std::streamsize(bytes.size()));
        return dir + "/" + name;
    };
    auto expected = [](const std::vector<uint8_t>& bytes) {
        const uint32_t n = uint32_t(bytes.size());
        // The size is folded in lowest byte first, whatever the machine's byte order: 2500 is
        // 0x9C4 and gives C4, 09, 00, 00.
        const uint8_t abSize[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        // The checksum of the size is the starting value for the contents. All bytes go through in
        // one call here, so the result may not depend on how the function splits its reading.
        return UpdateChecksum(UpdateChecksum(0, abSize, 4, 0), bytes.data(), n, 0);
    };
    std::vector<uint8_t> big(2500);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7 + 3);
    const std::vector<std::vector<uint8_t>> files = {{}, {1, 2, 3}, big};
    // An empty file gives 0, the same as a missing file or a null path below, so a caller cannot
    // tell these apart by the checksum.
    EXPECT_EQ(FileChecksum(write("empty.bmp", {}).c_str()), 0u);
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(FileChecksum(write("f" + std::to_string(i), files[i]).c_str()), expected(files[i])) << i;
    EXPECT_EQ(FileChecksum((dir + "/missing.bmp").c_str()), 0u);
    EXPECT_EQ(FileChecksum(nullptr), 0u);
    std::filesystem::remove_all(dir);
}

TEST(LevelLoadTest, NightLightColours)
{
    // The lowest byte of the colour is the first component. Local colours are divided by 255 and
    // others by 765, then multiplied by 1.3. If the largest component exceeds 1, all are divided
    // by it: 0xFF8000 gives 0.653 and 1.3, which become 0.502 and 1. For 0x646464 the result is
    // 0.51 and stays as it is.
    const struct {
        uint32_t dwColour;
        bool bLocal;
        float afWant[3];
    } cases[] = {
        {0x0000FF, true, {1.0f, 0.0f, 0.0f}},                 // 1.3 clipped by the division
        {0x0000FF, false, {255.0f / 765.0f * 1.3f, 0.0f, 0.0f}}, // 0.433..
        {0x000000, true, {0.0f, 0.0f, 0.0f}},
        {0xFF8000, true, {0.0f, 128.0f / 255.0f * 1.3f / 1.3f, 1.0f}},
        {0x646464, true, {100.0f / 255.0f * 1.3f, 100.0f / 255.0f * 1.3f, 100.0f / 255.0f * 1.3f}},
    };
    for (const auto& c : cases) {
        float af[3];
        GetNightLightColour(c.dwColour, c.bLocal, af);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(af[i], c.afWant[i], 1e-5f) << std::hex << c.dwColour << " " << i;
    }
}

TEST(LevelLoadTest, LightGroupsComeInPairsAndGoWithTheReset)
{
    // The list is global, so groups left by an earlier test would spoil the count of 4 below.
    DestroyLightGroups();
    const float afColour[3] = {0.5f, 0.25f, 1.0f};
    // Each call adds two pairs. The second call with the same colour must add its own and not
    // reuse the first ones.
    CreatePlayerLightGroups(afColour);
    CreatePlayerLightGroups(afColour);
    ASSERT_EQ(g_LightGroups.size(), 4u);
    for (const LightGroupPair& pair : g_LightGroups) {
        // {small, large}
        EXPECT_EQ(pair.first->m_fRadius, 80.0f);
        EXPECT_EQ(pair.first->m_fMinRange, 40.0f);
        EXPECT_EQ(pair.first->m_fHeightFactor, 0.5f);
        EXPECT_EQ(pair.second->m_fRadius, 150.0f);
        EXPECT_EQ(pair.second->m_fMinRange, 200.0f);
        EXPECT_EQ(pair.second->m_fMaxRange, 1000.0f);
        EXPECT_EQ(pair.second->m_fHeightFactor, 1.5f);
        // The three components differ, so 0.25 here shows that they were not mixed up.
        EXPECT_EQ(pair.first->m_vColour.y, 0.25f);
        EXPECT_EQ(pair.first->m_nViewport, 0);
        EXPECT_NE(pair.first->m_pNode, nullptr);
        EXPECT_NE(pair.first, pair.second);
    }
    EXPECT_NE(g_LightGroups[0].first, g_LightGroups[1].first);
    ResetAllGlobals();
    EXPECT_TRUE(g_LightGroups.empty());
}

// The draws of the generator from a seed.
std::vector<int> Draws(int32_t nSeed, int n)
{
    // This restarts the game's one generator, so callers must seed it again before running what
    // they want to compare with these draws.
    SeedGameRand(nSeed);
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(GameRand());
    return v;
}

TEST(ShuffleTest, SameSeedSameOrderAndEveryEntryKept)
{
    for (int32_t nSeed : {1, 2, 77, 12345, 99999}) {
        Vec3 a[8], b[8];
        // x holds the original index, which lets each entry be recognised after the shuffle.
        for (int i = 0; i < 8; ++i) a[i] = b[i] = Vec3(float(i), 0.0f, float(-i));
        SeedGameRand(nSeed);
        EXPECT_EQ(ShuffleStartPositions(a, 8, 8), 8);
        SeedGameRand(nSeed);
        ShuffleStartPositions(b, 8, 8);
        std::vector<int> seen;
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(a[i].x, b[i].x);
            seen.push_back(int(a[i].x));
        }
        // Sorted, the indices must read 0 to 7 again, so no entry was lost or doubled by the
        // swaps.
        std::sort(seen.begin(), seen.end());
        for (int i = 0; i < 8; ++i) EXPECT_EQ(seen[size_t(i)], i) << "seed " << nSeed;
    }
}

TEST(ShuffleTest, SwapCountsAndIndices)
{
    // The number of swaps is the smaller of nCount and nMax. nCount also bounds the entries that
    // may be moved: with 3 and 8 there are three swaps, and entries 3 to 7 stay where they are.
    const struct {
        int nCount, nMax, nSwaps;
    } cases[] = {{8, 8, 8}, {8, 3, 3}, {3, 8, 3}, {8, 0, 0}, {0, 8, 0}, {1, 8, 1}};
    for (const auto& c : cases) {
        Vec3 a[8];
        for (int i = 0; i < 8; ++i) a[i] = Vec3(float(i), 0.0f, 0.0f);
        SeedGameRand(4242);
        EXPECT_EQ(ShuffleStartPositions(a, c.nCount, c.nMax), c.nSwaps) << c.nCount << " " << c.nMax;
        // Entries past the count are never touched.
        for (int i = std::max(c.nCount, 0); i < 8; ++i) EXPECT_EQ(a[i].x, float(i));
    }
}

TEST(ShuffleTest, ADrawOf32767IsDrawnAgain)
{
    // A seed whose first eight draws hold 32767 (which would name entry 8 of 8).
    int32_t nSeed = -1;
    // The seed is searched for rather than written down. The upper bound makes the search end, and
    // the assertion below reports when nothing was found.
    for (int32_t s = 1; s < 2000000 && nSeed < 0; ++s) {
        const std::vector<int> d = Draws(s, 8);
        if (std::find(d.begin(), d.end(), 32767) != d.end()) nSeed = s;
    }
    ASSERT_GE(nSeed, 0) << "no seed draws 32767 early";
    // The order the shuffle must give: each draw r names truncate(8 r / 32767), 8 is drawn again.
    const std::vector<int> d = Draws(nSeed, 64);
    int want[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    size_t k = 0;
    for (int i = 0; i < 8; ++i) {
        int nIndex;
        // A draw of 32766 gives 7.9998 and so entry 7, while 32767 gives exactly 8, one past the
        // end. k advances on redraws too, so it ends as the number of draws used.
        do nIndex = int(8.0 * d[k++] / 32767.0);
        while (nIndex >= 8);
        // An entry may be swapped with itself, which still counts as its swap.
        std::swap(want[i], want[nIndex]);
    }
    Vec3 a[8];
    for (int i = 0; i < 8; ++i) a[i] = Vec3(float(i), 0.0f, 0.0f);
    // Draws has moved the generator 64 steps on, so it must go back to the seed for the shuffle to
    // see the same numbers.
    SeedGameRand(nSeed);
    ASSERT_EQ(ShuffleStartPositions(a, 8, 8), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a[i].x, float(want[i])) << "entry " << i;
    // No more draws were used than the swaps and the redraws need.
    EXPECT_EQ(GameRand(), d[k]);
}

} // namespace
