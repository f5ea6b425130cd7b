// The landscape file record: sizes, defaults of old versions, round trips, refused damaged
// files, the editing operations and the text marker import.
#include "landscape/LandscapeFile.h"

#include "DebugStream.h"
#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Collects what goes to the debugger output while it lives.
class DebugCapture {
public:
    // The buffer is a static shared by all instances, so each new capture clears what an earlier
    // test left there. The lambda captures nothing and can reach the text only through the static
    // function.
    DebugCapture()
    {
        Text().clear();
        SetDebugOutputSink([](const char* p) { Text() += p; });
    }
    // This sets the sink to null instead of restoring an earlier one. Captures must therefore not
    // overlap: the first to end would stop the collecting for the other.
    ~DebugCapture() { SetDebugOutputSink(nullptr); }
    static std::string& Text()
    {
        static std::string s;
        return s;
    }
};

// The cast keeps the bit pattern, so a negative value is written in two's complement: -1 becomes
// 0xFFFFFFFF.
void I32(std::vector<uint8_t>& out, int32_t v) { PutU32(out, static_cast<uint32_t>(v)); }
void F32(std::vector<uint8_t>& out, float f) { PutF32(out, f); }
// Appends a fixed-width field padded with zeros. Text as long as the field or longer is cut to fit
// and gets no terminator: the 10 characters of the magic exactly fill their 10 bytes.
void Text(std::vector<uint8_t>& out, const char* psz, size_t cbField)
{
    std::vector<uint8_t> field(cbField, 0);
    std::memcpy(field.data(), psz, std::min(std::strlen(psz), cbField));
    out.insert(out.end(), field.begin(), field.end());
}

// A landscape file of the given version written by hand after the format's version table,
// with one marker, one level model, two linked route nodes, a deposit, a 3 x 2 terrain map,
// a tree and a rock, each section only where the version has it.
std::vector<uint8_t> HandWrittenFile(uint32_t nVersion)
{
    std::vector<uint8_t> out;
    Text(out, "QUOBLNDBIN", 10);
    PutU32(out, nVersion);
    // Up to version 3 the name comes before the description and no flags are stored. From version
    // 4 on the order is description, flags, name. The flags value 4 differs from the default 1, so
    // a test can tell a stored value from a default.
    if (nVersion <= 3) {
        Text(out, "hills", 64);
        Text(out, "An old field", 128);
    } else {
        Text(out, "A newer field", 128);
        PutU32(out, 4);
        Text(out, "hills", 64);
    }
    I32(out, 4);
    I32(out, 2);
    for (int i = 0; i < 8; ++i) F32(out, 100.0f * float(i + 1));
    // Versions 4 and 5 hold a block of 72 bytes here that gives the record nothing: the reading
    // test expects the default sky and no clouds for them. The non-zero filler would show up if it
    // were taken for data, and failing to skip it would shift all later sections.
    if (nVersion == 4 || nVersion == 5) {
        for (int i = 0; i < 72; ++i) out.push_back(0xEE);
    } else if (nVersion >= 6) {
        Text(out, "clouds.bmp", 64);
        I32(out, 2);
        // All five layers are always stored, whatever the count before them says. Here the count
        // is 2, and the section still takes 64 + 4 + 5 * 32 = 228 bytes.
        for (int c = 0; c < 5; ++c) {
            for (int k = 0; k < 7; ++k) F32(out, float(c * 10 + k));
            I32(out, 7000 + c);
        }
    }
    I32(out, 3);
    for (int i = 0; i < 16; ++i) {
        // The indices run backwards from 15 to 0, so an entry read from the file differs from its
        // own position: entry 0 holds 15.
        I32(out, 15 - i);
        PutU32(out, 0x10101u * uint32_t(i));
        I32(out, 1);
    }
    I32(out, 1); // markers
    // Both marker layouts take 92 bytes, seven 4-byte values and a 64-byte name, but in a
    // different order. Confusing them would not disturb any later section, so only the checks of
    // the single fields can catch it.
    if (nVersion <= 2) {
        I32(out, 7);
        I32(out, 8);
        I32(out, 2);
        Text(out, "vehicle_factory", 64);
        F32(out, 10.0f);
        F32(out, 1.0f);
        F32(out, 20.0f);
        F32(out, 0.5f);
    } else {
        I32(out, 7);
        F32(out, 10.0f);
        F32(out, 1.0f);
        F32(out, 20.0f);
        F32(out, 0.5f);
        I32(out, 2);
        I32(out, 8);
        Text(out, "vehicle_factory", 64);
    }
    if (nVersion >= 5) {
        I32(out, 1);
        I32(out, 3);
        F32(out, 30.0f);
        F32(out, 2.0f);
        F32(out, 40.0f);
        F32(out, 0.0f);
        I32(out, 0);
        I32(out, 0);
        Text(out, "tower.a3d", 64);
    }
    I32(out, 2); // route nodes
    // The nodes have ids 11 and 21 and link to each other, so they form one group. With the group
    // number, present from version 5 on, a node takes 20 bytes, 4 for the link count and 8 for its
    // link, 32 in all.
    for (int n = 0; n < 2; ++n) {
        I32(out, 11 + n * 10);
        if (nVersion >= 5) I32(out, 1);
        F32(out, 100.0f * float(n));
        F32(out, 3.0f);
        F32(out, 50.0f);
        I32(out, 1);
        I32(out, n == 0 ? 21 : 11);
        F32(out, 0.25f);
    }
    if (nVersion >= 3) {
        I32(out, 1);
        I32(out, 4);
        F32(out, 60.0f);
        F32(out, 70.0f);
        I32(out, 5000);
        I32(out, 2);
    }
    F32(out, 950.0f);
    PutU32(out, 0x112233);
    F32(out, 510.0f);
    F32(out, 810.0f);
    PutU32(out, 0x445566);
    // Before version 4 the lighting section ends after the second fog colour, at 20 bytes. The two
    // distances and two colours added here bring it to 36.
    if (nVersion >= 4) {
        F32(out, 460.0f);
        F32(out, 860.0f);
        PutU32(out, 0x778899);
        PutU32(out, 0x050505);
    }
    if (nVersion >= 2) {
        I32(out, 3);
        I32(out, 2);
        for (int i = 0; i < 6; ++i) out.push_back(uint8_t(i == 4 ? 0x20 : 1));
    }
    if (nVersion >= 7) {
        // Trees and rocks share one record layout of 32 bytes behind a 4-byte count. The first
        // value is 5 for the tree and 6 for the rock, so the two lists differ in content.
        for (int list = 0; list < 2; ++list) {
            I32(out, 1);
            F32(out, 5.0f + float(list));
            F32(out, 6.0f);
            F32(out, 7.0f);
            I32(out, 9);
            F32(out, 1.5f);
            I32(out, 10);
            I32(out, list);
            I32(out, 12);
        }
    }
    // Version 9 adds no section of its own, so the hand-written files of versions 8 and 9 differ
    // only in the version number.
    if (nVersion >= 8) {
        for (int i = 0; i < 6; ++i) I32(out, 1 + i);
    }
    return out;
}

std::vector<uint8_t> SaveBytes(CLandscapeFile& file) { return file.SaveToBytes(); }

// Checks that a record holds what the constructor sets, which a refused read must also leave
// behind. The binary flag is not looked at, because its value depends on the kind of file that was
// refused.
void ExpectDefaults(const CLandscapeFile& file)
{
    const CLandscapeFile defaults;
    EXPECT_EQ(file.m_nVersion, 9u);
    EXPECT_STREQ(file.m_szName, "");
    EXPECT_EQ(file.m_nTiles, 0);
    EXPECT_EQ(file.m_nMarkers, 0);
    EXPECT_EQ(file.m_nLevelModels, 0);
    EXPECT_EQ(file.m_nRouteNodes, 0);
    EXPECT_EQ(file.m_nDeposits, 0);
    EXPECT_EQ(file.m_nTrees, 0);
    EXPECT_EQ(file.m_nRocks, 0);
    EXPECT_EQ(file.m_TerrainMap.nWidth, 750);
    EXPECT_EQ(file.m_TerrainMap.nHeight, 750);
    EXPECT_EQ(file.m_Lighting.dwAmbientColour, 0x141414u);
    EXPECT_STREQ(file.m_Sky.szTexture, "sky.bmp");
    EXPECT_EQ(std::memcmp(file.m_aLimits, defaults.m_aLimits, sizeof file.m_aLimits), 0);
}

TEST(LandscapeFileTest, EmptyFileHasTheSizeOfItsFixedSectionsAndMap)
{
    for (const auto& [w, h] : {std::pair{750, 750}, std::pair{3, 2}, std::pair{0, 0}}) {
        CLandscapeFile file;
        // The record holds the map as a raw array and the constructor has already allocated one.
        // It must be released before the pointer is overwritten, and the replacement must come
        // from new[] as well.
        delete[] file.m_TerrainMap.pBytes;
        file.m_TerrainMap = {w, h, w * h != 0 ? new uint8_t[size_t(w * h)]() : nullptr};
        // The terms follow the file order: magic, version, description, flags, name with tile and
        // variant values, sky, player count, palette, four empty list counts, lighting, map size
        // and cells, tree and rock counts, limits. Without cells this is 766 bytes, so a 3 x 2 map
        // gives 772.
        const size_t expected =
            10 + 4 + 128 + 4 + 104 + 228 + 4 + 192 + 4 + 4 + 4 + 4 + 36 + 8 + size_t(w * h) + 4 + 4 + 24;
        const std::vector<uint8_t> bytes = SaveBytes(file);
        EXPECT_EQ(bytes.size(), expected) << w << " x " << h;
        CLandscapeFile back;
        ASSERT_EQ(back.ReadMemory(bytes.data(), bytes.size()), 1);
        EXPECT_EQ(back.m_TerrainMap.nWidth, w);
        EXPECT_EQ(SaveBytes(back), bytes);
    }
}

TEST(LandscapeFileTest, ConstructorSetsTheDefaults)
{
    CLandscapeFile file;
    EXPECT_EQ(file.m_dwFlags, 1u);
    EXPECT_EQ(file.m_nVariants, 4);
    EXPECT_FLOAT_EQ(file.m_afVariantDistance[3], 1200.0f);
    // Only the first four distances belong to the default variants; the slots behind them stay
    // zero.
    EXPECT_EQ(file.m_afVariantDistance[4], 0.0f);
    EXPECT_EQ(file.m_nPlayers, 1);
    EXPECT_EQ(file.m_aPalette[15].dwColour, 0x808080u);
    EXPECT_EQ(file.m_aPalette[3].nFlag, 1);
    EXPECT_EQ(file.m_Sky.aClouds[4].afValue[4], 5.0f);
    EXPECT_EQ(file.m_Sky.aClouds[4].nValue, 8000);
    EXPECT_EQ(file.m_bBinary, 1);
    ExpectDefaults(file);
}

// What each version brings with it, and the defaults it keeps where it has no section.
TEST(LandscapeFileTest, OldVersionsReadWithTheirDefaults)
{
    // Each row holds just the values that depend on the version; what every version stores is
    // checked with constants in the loop. The tree count also serves for the rocks, since both
    // lists arrive with version 7.
    struct Case {
        uint32_t nVersion;
        uint32_t dwFlags;
        const char* pszSky;
        uint32_t dwLight, dwAmbient;
        float fFogStartB;
        int nLevelModels, nDeposits, nMapWidth, nTrees, nFirstLimit;
    };
    // A column changes where its section first appears: the map in version 2, deposits in 3, flags
    // and light in 4, level models in 5, the sky in 6, trees in 7 and limits in 8. The rows before
    // version 4 expect the ambient colour 0x3c3c3c, not the constructor's 0x141414, so old files
    // have defaults of their own.
    const Case cases[] = {
        {0, 1, "sky.bmp", 0xaaaaaa, 0x3c3c3c, 450.0f, 0, 0, 750, 0, 100},
        {1, 1, "sky.bmp", 0xaaaaaa, 0x3c3c3c, 450.0f, 0, 0, 750, 0, 100},
        {2, 1, "sky.bmp", 0xaaaaaa, 0x3c3c3c, 450.0f, 0, 0, 3, 0, 100},
        {3, 1, "sky.bmp", 0xaaaaaa, 0x3c3c3c, 450.0f, 0, 1, 3, 0, 100},
        {4, 4, "sky.bmp", 0x778899, 0x050505, 460.0f, 0, 1, 3, 0, 100},
        {5, 4, "sky.bmp", 0x778899, 0x050505, 460.0f, 1, 1, 3, 0, 100},
        {6, 4, "clouds.bmp", 0x778899, 0x050505, 460.0f, 1, 1, 3, 0, 100},
        {7, 4, "clouds.bmp", 0x778899, 0x050505, 460.0f, 1, 1, 3, 1, 100},
        {8, 4, "clouds.bmp", 0x778899, 0x050505, 460.0f, 1, 1, 3, 1, 1},
        {9, 4, "clouds.bmp", 0x778899, 0x050505, 460.0f, 1, 1, 3, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.nVersion));
        const std::vector<uint8_t> bytes = HandWrittenFile(c.nVersion);
        CLandscapeFile file;
        ASSERT_EQ(file.ReadMemory(bytes.data(), bytes.size()), 1);
        // Reading keeps the version found in the file; it becomes 9 only when the record is saved.
        EXPECT_EQ(file.m_nVersion, c.nVersion);
        EXPECT_STREQ(file.m_szName, "hills");
        EXPECT_EQ(file.m_dwFlags, c.dwFlags);
        EXPECT_EQ(file.m_nTiles, 4);
        EXPECT_EQ(file.m_nVariants, 2);
        EXPECT_EQ(file.m_afVariantDistance[7], 800.0f);
        EXPECT_STREQ(file.m_Sky.szTexture, c.pszSky);
        EXPECT_EQ(file.m_Sky.nClouds, c.nVersion >= 6 ? 2 : 0);
        // Layer 1 was written with 7000 + 1. Before version 6 no layers are stored and the
        // constructor's 8000 must survive.
        EXPECT_EQ(file.m_Sky.aClouds[1].nValue, c.nVersion >= 6 ? 7001 : 8000);
        EXPECT_EQ(file.m_nPlayers, 3);
        EXPECT_EQ(file.m_aPalette[0].nIndex, 15);
        ASSERT_EQ(file.m_nMarkers, 1);
        EXPECT_EQ(file.m_pMarkers[0].nId, 7);
        EXPECT_EQ(file.m_pMarkers[0].nType, 8);
        EXPECT_EQ(file.m_pMarkers[0].nPlayer, 2);
        EXPECT_EQ(file.m_pMarkers[0].z, 20.0f);
        EXPECT_EQ(file.m_pMarkers[0].w, 0.5f);
        EXPECT_STREQ(file.m_pMarkers[0].szName, "vehicle_factory");
        EXPECT_EQ(file.m_nLevelModels, c.nLevelModels);
        ASSERT_EQ(file.m_nRouteNodes, 2);
        // Files before version 5 store no group, so their nodes stay at 0 until the groups are
        // numbered.
        EXPECT_EQ(file.m_pRouteNodes[1].nGroup, c.nVersion >= 5 ? 1 : 0);
        EXPECT_EQ(file.m_pRouteNodes[1].y, 3.0f);
        ASSERT_EQ(file.m_pRouteNodes[1].nLinks, 1);
        EXPECT_EQ(file.m_pRouteNodes[1].pLinks[0].nTarget, 11);
        EXPECT_EQ(file.m_nDeposits, c.nDeposits);
        EXPECT_EQ(file.m_Lighting.fFarDistance, 950.0f);
        EXPECT_EQ(file.m_Lighting.dwFogColourB, 0x445566u);
        EXPECT_EQ(file.m_Lighting.fFogStartB, c.fFogStartB);
        EXPECT_EQ(file.m_Lighting.dwLightColour, c.dwLight);
        EXPECT_EQ(file.m_Lighting.dwAmbientColour, c.dwAmbient);
        EXPECT_EQ(file.m_TerrainMap.nWidth, c.nMapWidth);
        EXPECT_EQ(file.m_nTrees, c.nTrees);
        EXPECT_EQ(file.m_nRocks, c.nTrees);
        EXPECT_EQ(file.m_aLimits[0], c.nFirstLimit);
    }
}

// An old file written again is a version 9 file that reads back to the same record, with
// the route groups numbered; writing that once more gives the same bytes.
TEST(LandscapeFileTest, OldFilesWrittenAgainReadBackTheSame)
{
    for (uint32_t nVersion = 0; nVersion <= 9; ++nVersion) {
        SCOPED_TRACE("version " + std::to_string(nVersion));
        const std::vector<uint8_t> old = HandWrittenFile(nVersion);
        CLandscapeFile first;
        ASSERT_EQ(first.ReadMemory(old.data(), old.size()), 1);
        // Saving changes the record as well as producing bytes: it raises the version to 9 and
        // numbers the route groups. The checks on the first record below therefore have to come
        // after this call.
        const std::vector<uint8_t> written = SaveBytes(first);
        EXPECT_EQ(first.m_nVersion, 9u);
        EXPECT_EQ(first.m_pRouteNodes[0].nGroup, 1);
        EXPECT_EQ(first.m_pRouteNodes[1].nGroup, 1);
        CLandscapeFile second;
        ASSERT_EQ(second.ReadMemory(written.data(), written.size()), 1);
        EXPECT_EQ(SaveBytes(second), written);
        // Only a version 9 source can come back byte for byte. Its nodes already carry group 1,
        // the number that saving assigns to them.
        if (nVersion == 9) {
            EXPECT_EQ(written, old);
        }
    }
}

// Takes its bytes by value, as the two helpers below do, so the calls can be nested and the good
// file stays unchanged. The new size must be smaller than the old, since resize would otherwise
// append zeros.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t n)
{
    bytes.resize(n);
    return bytes;
}

// Overwrites four bytes in little-endian order, the byte order of the format's integers. The
// caller must make sure that all four lie inside the file.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, int32_t v)
{
    bytes[at] = uint8_t(v);
    bytes[at + 1] = uint8_t(v >> 8);
    bytes[at + 2] = uint8_t(v >> 16);
    bytes[at + 3] = uint8_t(v >> 24);
    return bytes;
}

std::vector<uint8_t> Filled(std::vector<uint8_t> bytes, size_t at, size_t n, uint8_t b)
{
    std::memset(bytes.data() + at, b, n);
    return bytes;
}

// Offsets in the hand-written version 9 file.
constexpr size_t kMarkerCountAt = 674;
// One marker record of 92 bytes lies between the two counts, which gives 674 + 4 + 92 = 770. Each
// offset builds on the one before, so a change to a section moves all that follow.
constexpr size_t kLevelModelCountAt = kMarkerCountAt + 4 + 92;
constexpr size_t kNodeCountAt = kLevelModelCountAt + 4 + 92;
// The link count of the first node comes after its id, group and three coordinates, 20 bytes in
// all: 866 + 4 + 20 = 890.
constexpr size_t kLinkCountAt = kNodeCountAt + 4 + 20;
// Skips two nodes of 32 bytes, the deposit count with its 20-byte record and 36 bytes of lighting:
// 866 + 4 + 64 + 4 + 20 + 36 = 994.
constexpr size_t kMapAt = kNodeCountAt + 4 + 2 * 32 + 4 + 20 + 36;
constexpr size_t kTreeCountAt = kMapAt + 8 + 6;

TEST(LandscapeFileTest, DamagedFilesAreRefusedWithAReasonAndLeaveTheDefaults)
{
    const std::vector<uint8_t> good = HandWrittenFile(9);
    // Guards the offsets: 1008 + 72 + 24 = 1104 bytes. If a section of the hand-written file
    // changes its size, this stops the test before the patches hit the wrong fields.
    ASSERT_EQ(good.size(), kTreeCountAt + 2 * 36 + 24);
    struct Case {
        const char* pszWhat;
        std::vector<uint8_t> bytes;
        const char* pszTrace;
    };
    // The cuts separate two kinds of refusal. With 26 bytes after the node count, two nodes cannot
    // fit even without links at 24 bytes each, so the count is refused. With 50 bytes they could,
    // but the first node takes 32 with its link and leaves 18, so the read fails inside the list.
    // The huge values aim at size arithmetic: 65536 x 65536 is 2^32, which wraps to 0 in 32 bits.
    const Case cases[] = {
        {"empty", {}, "not a landscape file"},
        {"other magic", Filled(good, 0, 1, 'X'), "not a landscape file"},
        {"text landscape", Filled(Filled(Filled(good, 7, 1, 'T'), 8, 1, 'X'), 9, 1, 'T'), "text landscapes are not read"},
        {"other kind", Filled(good, 7, 3, 'Z'), "unknown landscape kind"},
        {"version 10", Patched(good, 10, 10),
         "The Version of .LND file loaded is more recent than the EXE. Please Update\n"},
        {"version 0xffffffff", Patched(good, 10, -1), "more recent than the EXE"},
        {"header cut", Cut(good, 200), "truncated in landscape name"},
        {"sky cut", Cut(good, 300), "truncated in sky"},
        {"markers cut", Cut(good, kMarkerCountAt + 50), "implausible marker count 1 (46 bytes left)"},
        {"route links cut", Cut(good, kLinkCountAt + 6), "implausible route node count 2 (26 bytes left)"},
        {"second route node cut", Cut(good, kNodeCountAt + 4 + 50), "truncated in route nodes"},
        {"terrain map cut", Cut(good, kMapAt + 10), "implausible terrain map size 3 x 2"},
        {"rocks cut", Cut(good, kTreeCountAt + 50), "implausible rock count 1 (10 bytes left)"},
        {"tree cut", Cut(good, kTreeCountAt + 4), "implausible tree count 1 (0 bytes left)"},
        {"limits cut", Cut(good, good.size() - 1), "truncated in limits"},
        {"marker count -1", Patched(good, kMarkerCountAt, -1), "implausible marker count -1"},
        {"marker count huge", Patched(good, kMarkerCountAt, 0x7fffffff), "implausible marker count 2147483647"},
        {"level model count huge", Patched(good, kLevelModelCountAt, 0x02000000), "implausible level model count"},
        {"route node count -1", Patched(good, kNodeCountAt, -1), "implausible route node count -1"},
        {"link count huge", Patched(good, kLinkCountAt, 0x10000000), "implausible route node link count"},
        {"link count -1", Patched(good, kLinkCountAt, -1), "implausible route node link count -1"},
        {"map W x H overflows", Patched(Patched(good, kMapAt, 0x10000), kMapAt + 4, 0x10000),
         "implausible terrain map size 65536 x 65536"},
        {"map width -1", Patched(good, kMapAt, -1), "implausible terrain map size -1 x 2"},
        {"map larger than the file", Patched(good, kMapAt, 4000), "implausible terrain map size 4000 x 2"},
        {"tree count -1", Patched(good, kTreeCountAt, -1), "implausible tree count -1"},
        {"variant count 9", Patched(good, 214, 9), "implausible variant count 9"},
        {"tile count -1", Patched(good, 210, -1), "implausible tile count -1"},
        {"cloud layers 6", Patched(good, 250 + 64, 6), "implausible cloud layer count 6"},
        {"player count 0", Patched(good, 478, 0), "implausible player count 0"},
        {"player count 9", Patched(good, 478, 9), "implausible player count 9"},
        {"unterminated description", Filled(good, 14, 128, 'd'), "unterminated description"},
        {"unterminated name", Filled(good, 146, 64, 'n'), "unterminated landscape name"},
        {"unterminated sky texture", Filled(good, 250, 64, 's'), "unterminated sky texture name"},
        {"unterminated marker name", Filled(good, kMarkerCountAt + 4 + 28, 64, 'm'), "unterminated marker name"},
        {"unterminated model name", Filled(good, kLevelModelCountAt + 4 + 28, 64, 'm'),
         "unterminated level model name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // A new capture for each case empties the text, so a message from an earlier case cannot
        // satisfy this one.
        DebugCapture capture;
        CLandscapeFile file;
        // Starting from a filled record shows that a refused read clears the old content; on a
        // fresh record the defaults would be there anyway.
        ASSERT_EQ(file.ReadMemory(good.data(), good.size()), 1); // a filled record first
        EXPECT_EQ(file.ReadMemory(c.bytes.data(), c.bytes.size(), "test.lnd"), 0);
        EXPECT_NE(DebugCapture::Text().find(c.pszTrace), std::string::npos) << DebugCapture::Text();
        ExpectDefaults(file);
        // The kind is recorded even though the file is refused: a text landscape leaves the flag
        // at 0, and the other refusals leave it at 1.
        EXPECT_EQ(file.m_bBinary, std::string(c.pszWhat) == "text landscape" ? 0 : 1);
    }
}

TEST(LandscapeFileTest, EveryShortenedFileIsRefused)
{
    const std::vector<uint8_t> good = HandWrittenFile(9);
    DebugCapture capture;
    // Tries each proper prefix, from no bytes to one byte short of the end. None may be accepted,
    // so the format has no optional tail and no section whose loss goes unnoticed.
    for (size_t n = 0; n < good.size(); ++n) {
        CLandscapeFile file;
        ASSERT_EQ(file.ReadMemory(good.data(), n), 0) << n;
        ASSERT_EQ(file.m_nMarkers, 0);
    }
}

class LandscapeFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests of this fixture that run at the same time
        // under one seed do not delete each other's files.
        m_Dir = std::filesystem::temp_directory_path() /
                ("lndtest-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_Dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }
    std::string Write(const char* pszName, const std::string& text)
    {
        const std::string path = (m_Dir / pszName).string();
        // Binary mode keeps the line ends exactly as given on every platform. The stream is a
        // temporary, so the file is flushed and closed before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::filesystem::path m_Dir;
};

TEST_F(LandscapeFileOnDisk, SaveAndLoadThroughFiles)
{
    CLandscapeFile file;
    std::strcpy(file.m_szName, "small");
    file.AddMarker(1.0f, 2.0f);
    const std::string path = (m_Dir / "small.lnd").string();
    std::FILE* pFile = std::fopen(path.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(file.Save(pFile), 1);
    std::fclose(pFile);
    CLandscapeFile back;
    EXPECT_EQ(back.Load(path.c_str()), 1);
    EXPECT_STREQ(back.m_szName, "small");
    EXPECT_EQ(back.m_nMarkers, 1);
    // A path that cannot be opened also resets the record: the marker and the name loaded just
    // before must be gone.
    EXPECT_EQ(back.Load((m_Dir / "missing.lnd").string().c_str()), 0);
    ExpectDefaults(back);

    // A write that fails is not reported as success.
    std::FILE* pFull = std::fopen("/dev/full", "wb");
    // On Linux this device accepts the open and fails the writes for lack of space. Where it does
    // not exist the open fails and the check is skipped.
    if (pFull != nullptr) {
        EXPECT_EQ(file.Save(pFull), 0);
        std::fclose(pFull);
    }
}

TEST_F(LandscapeFileOnDisk, ImportTextAddsMarkersPerPlayer)
{
    const std::string longName(100, 'q');
    // The text mixes both line endings, an empty line, leading blanks, upper and lower case and a
    // last line without an end. A player line applies to all markers after it until the next one;
    // markers before the first get player 0. The line without coordinates adds nothing, so seven
    // markers remain.
    const std::string path = Write("markers.txt",
                                   "iron_ore_mine_north 10 20\r\n"
                                   "\r\n"
                                   "Player 2\n"
                                   "  Vehicle_Factory_1 30.5 40\n"
                                   "ammunition_store 1 2\n"
                                   "aircraft_hangar 3 4\n"
                                   "rally_point 5 6\n"
                                   "broken line\n" +
                                       longName + " 7 8\n"
                                       "player 1\n"
                                       "oil_well 9 10");
    DebugCapture capture;
    CLandscapeFile file;
    ASSERT_EQ(file.ImportText(path.c_str()), 7);
    ASSERT_EQ(file.m_nMarkers, 7);
    struct Expect {
        int nId, nPlayer, nType;
        const char* pszName;
        float x, z;
    };
    // A recognised name is replaced by the standard name of its type: "ammunition_store" becomes
    // type 5 with "ammunition_production/storage", and the suffix of "Vehicle_Factory_1" is
    // dropped. An unrecognised name keeps its own text and gets type 10. The null entry marks the
    // long name, which is compared after the loop.
    const Expect expected[] = {
        {1, 0, 1, "iron_ore_mine", 10.0f, 20.0f},
        {2, 2, 8, "vehicle_factory", 30.5f, 40.0f},
        {3, 2, 5, "ammunition_production/storage", 1.0f, 2.0f},
        {4, 2, 9, "aircraft_factory/hanger", 3.0f, 4.0f},
        {5, 2, 10, "rally_point", 5.0f, 6.0f},
        {6, 2, 10, nullptr, 7.0f, 8.0f},
        {7, 1, 6, "oil_well", 9.0f, 10.0f},
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const LndObjectRecord& m = file.m_pMarkers[i];
        EXPECT_EQ(m.nId, expected[i].nId);
        EXPECT_EQ(m.nPlayer, expected[i].nPlayer);
        EXPECT_EQ(m.nType, expected[i].nType);
        if (expected[i].pszName) {
            EXPECT_STREQ(m.szName, expected[i].pszName);
        }
        EXPECT_EQ(m.x, expected[i].x);
        EXPECT_EQ(m.z, expected[i].z);
    }
    // The over-long name is cut within its field.
    EXPECT_EQ(std::string(file.m_pMarkers[5].szName), std::string(63, 'q'));
    // The skipped line is reported with its text instead of vanishing silently.
    EXPECT_NE(DebugCapture::Text().find("broken line"), std::string::npos);
    EXPECT_EQ(file.ImportText((m_Dir / "none.txt").string().c_str()), 0);
}

TEST(LandscapeFileTest, BuildingTypeNames)
{
    char sz[64];
    CLandscapeFile::TypeToName(5, sz, sizeof sz);
    EXPECT_STREQ(sz, "ammunition_production/storage");
    CLandscapeFile::TypeToName(11, sz, sizeof sz);
    EXPECT_STREQ(sz, "**Error: Unknown type**");
    // The size includes the terminator, so a buffer of 8 receives 7 characters.
    CLandscapeFile::TypeToName(-1, sz, 8);
    EXPECT_STREQ(sz, "**Error");
    // Matching skips leading blanks and tabs, ignores case and accepts further text after the
    // keyword. A mere beginning such as "steel" does not match, and whatever matches nothing, the
    // empty string included, gets type 10.
    const std::pair<const char*, int> names[] = {
        {"power_station", 0}, {"  \tSTEEL_WORKS and more", 4}, {"aircraft_factory/hanger", 9},
        {"Soldier", 10},      {"steel", 10},                   {"", 10},
    };
    for (const auto& [psz, nType] : names) EXPECT_EQ(CLandscapeFile::NameToType(psz), nType) << psz;
    // The result is the offset just behind the keyword: two blanks and six letters give 8.
    EXPECT_EQ(CLandscapeFile::MatchKeyword(" \tPlayer 3", "player"), 8);
    EXPECT_EQ(CLandscapeFile::SkipBlanks(" \t"), nullptr);
}

TEST(LandscapeFileTest, EditingTheLists)
{
    CLandscapeFile file;
    EXPECT_EQ(file.NextMarkerId(), 1);
    EXPECT_EQ(file.AddMarker(0.0f, 0.0f, 5), 5);
    EXPECT_EQ(file.AddMarker(3.0f, 4.0f), 6);
    EXPECT_EQ(file.AddMarker(3.0f, 4.0f, 2), 2);
    // The next id is one above the highest in the list, not above the last: the ids are 5, 6 and
    // 2, so it is 7.
    EXPECT_EQ(file.NextMarkerId(), 7);
    // Radius 0 finds only records exactly there; among equally near ones the last wins.
    EXPECT_EQ(file.NearestMarker(3.0f, 4.0f, 0.0f), 2);
    EXPECT_EQ(file.NearestMarker(3.0f, 4.5f, 0.0f), -1);
    // All three markers are within the radius. Marker 5 at the origin is about 1.41 away and the
    // other two about 3.61, so the nearest wins here and not the last.
    EXPECT_EQ(file.NearestMarker(1.0f, 1.0f, 5.0f), 5);
    file.SetMarkerPlayer(6, 3);
    // Players count from 0, so giving a marker to player 3 raises the player count from 1 to 4.
    EXPECT_EQ(file.m_nPlayers, 4);
    file.RemoveMarker(6);
    // Removing a marker closes the gap: id 2 moves from index 2 to index 1. Indices held across a
    // removal are no longer valid, while ids are.
    EXPECT_EQ(file.MarkerIndex(2), 1);
    EXPECT_EQ(file.MoveMarker(6, 1.0f, 1.0f), nullptr);
    EXPECT_EQ(file.MoveMarker(2, 8.0f, 9.0f)->x, 8.0f);

    // Level models continue from the last record's id.
    EXPECT_EQ(file.AddLevelModel(0.0f, 0.0f, 9), 9);
    EXPECT_EQ(file.AddLevelModel(0.0f, 0.0f, 4), 4);
    // The last record has id 4, so the new one gets 5 although 9 is in the list. Markers would
    // continue from the highest id.
    EXPECT_EQ(file.AddLevelModel(0.0f, 0.0f), 5);

    EXPECT_EQ(file.AddDeposit(1.0f, 2.0f), 1);
    EXPECT_EQ(file.FindDeposit(1)->nAmount, 5000);

    for (int i = 0; i < 4; ++i) file.AddRouteNode(float(i), 0.0f);
    // A link is entered in both nodes. Repeating it, linking a node to itself or naming an unknown
    // id changes nothing, so node 1 ends with one link and node 2 with two, to 1 and 3.
    file.LinkRouteNodes(1, 2);
    file.LinkRouteNodes(1, 2);
    file.LinkRouteNodes(1, 1);
    file.LinkRouteNodes(3, 2);
    file.LinkRouteNodes(3, 99);
    EXPECT_EQ(file.FindRouteNode(1)->nLinks, 1);
    EXPECT_EQ(file.FindRouteNode(2)->nLinks, 2);
    EXPECT_EQ(file.FindRouteNode(99), nullptr);
    // Removing a node also removes the links that other nodes have to it, so no link is left with
    // a target that does not exist.
    file.RemoveRouteNode(2);
    EXPECT_EQ(file.m_nRouteNodes, 3);
    EXPECT_EQ(file.FindRouteNode(1)->nLinks, 0);
    EXPECT_EQ(file.FindRouteNode(3)->nLinks, 0);
    file.LinkRouteNodes(3, 4);
    // The ids are given in the opposite order to the linking call; the link still disappears from
    // both ends.
    file.UnlinkRouteNodes(4, 3);
    EXPECT_EQ(file.FindRouteNode(3)->nLinks, 0);
}

TEST(LandscapeFileTest, RouteGroupsFollowLinksInTheirDirection)
{
    CLandscapeFile file;
    for (int i = 1; i <= 5; ++i) file.AddRouteNode(0.0f, 0.0f, i);
    file.LinkRouteNodes(1, 2);
    // A one-way link from 4 to 3: 3 starts its own group before 4 reaches it.
    LndRouteNode* p4 = file.FindRouteNode(4);
    // LinkRouteNodes would enter the link in both nodes, so a one-way link has to be set directly.
    // The array and its count must be changed together.
    p4->pLinks = new LndRouteLink[1]{{3, 0.0f}};
    p4->nLinks = 1;
    file.NumberRouteGroups();
    // Nodes are visited in list order: 1 starts group 1 and takes 2 along, 3 starts group 2, 4
    // starts group 3 and finds 3 already numbered, and 5 starts group 4.
    const int groups[] = {1, 1, 2, 3, 4};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(file.m_pRouteNodes[i].nGroup, groups[i]) << i;
}

TEST(LandscapeFileTest, LongRouteChainsAreNumberedWithoutDeepRecursion)
{
    CLandscapeFile file;
    constexpr int kNodes = 200000;
    std::vector<uint8_t> bytes;
    // Written by hand: adding one node at a time would copy the list every time.
    CLandscapeFile empty;
    std::vector<uint8_t> head = SaveBytes(empty);
    // In an empty file the marker and level model counts have no records behind them, so the node
    // count is at 674 + 4 + 4 = 682.
    const size_t at = kMarkerCountAt + 4 + 4; // the route node count
    bytes.assign(head.begin(), head.begin() + at);
    I32(bytes, kNodes);
    // Each node links only to the next and the last has no link, so the whole chain is reached
    // from node 1. A numbering that called itself once per link would go 200000 calls deep and
    // could exhaust the stack.
    for (int i = 1; i <= kNodes; ++i) {
        I32(bytes, i);
        I32(bytes, 0);
        F32(bytes, 0.0f);
        F32(bytes, 0.0f);
        F32(bytes, 0.0f);
        I32(bytes, i < kNodes ? 1 : 0);
        if (i < kNodes) {
            I32(bytes, i + 1);
            F32(bytes, 0.0f);
        }
    }
    // Skips the 4 bytes of the old zero count, which the new count has replaced, and appends the
    // remaining sections unchanged.
    bytes.insert(bytes.end(), head.begin() + at + 4, head.end());
    ASSERT_EQ(file.ReadMemory(bytes.data(), bytes.size()), 1);
    file.NumberRouteGroups();
    EXPECT_EQ(file.m_pRouteNodes[0].nGroup, 1);
    // The last node having the group of the first shows that the numbering followed the chain to
    // its end.
    EXPECT_EQ(file.m_pRouteNodes[kNodes - 1].nGroup, 1);
}

} // namespace
