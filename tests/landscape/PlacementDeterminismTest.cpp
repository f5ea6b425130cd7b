// Placing objects on the ground gives the same bits every time: twice in one process and
// in a second process.
#include "TileFixture.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Reduces 2000 pseudo-random placements to one 64-bit hash and compares that hash between runs.
// PlacementDigest builds its own landscape and restarts its own number sequence on each call, so
// two calls differ only if the placement code does. The same number is compared between two calls
// in one process, and then with the number a child process leaves in a text file. The child is
// this same program, started with an environment variable that makes WriteDigest run.
uint64_t Fnv(uint64_t h, const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ b[i]) * 0x100000001b3ull;
    return h;
}

// Hilly ground of 3 x 3 tiles; 2000 objects dropped and tilted, moved between tiles,
// raised only, with every mode the game uses. The digest covers positions, rotation
// rows, angles and remembered triangles.
uint64_t PlacementDigest()
{
    // Set before the landscape is built, so that tile heights and placements are worked out in one
    // rounding mode. The mode stays set after the function returns.
    std::fesetround(FE_TOWARDZERO);
    CLandscape land;
    for (int i = 0; i < 9; ++i)
        land.Attach(MakeTile(float(i % 3) * 64.0f, float(i / 3) * 64.0f, 64.0f,
                             [](float x, float z) {
                                 // Tiles that share an edge work out the same vertices there, so
                                 // their heights meet. At (8, 16), 296 + 1456 = 1752 leaves 4
                                 // modulo 23, and the height is 3 + 0.8 - 0.8 = 3.
                                 const int ix = int(x), iz = int(z);
                                 return float((ix * 37 + iz * 91) % 23) * 0.75f + x * 0.1f - z * 0.05f;
                             }, i),
                    1);
    uint64_t h = 0xcbf29ce484222325ull;
    uint32_t seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps at 32 bits. The 16 bits taken below give values from 0 up to,
        // but not including, 1.
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xFFFF) / 65536.0f;
    };
    const int anModes[] = {0, 2, 4, 6, 1};
    for (int i = 0; i < 2000; ++i) {
        auto* pObject = new C3DObject;
        pObject->SetRotation(next() - 0.5f, next() * 6.0f - 3.0f, next() - 0.5f);
        // x and z run from -4 to just under 196 while the tiles cover 0 to 192, so objects can
        // also start beyond the edge.
        pObject->SetPosition(next() * 200.0f - 4.0f, next() * 40.0f - 10.0f, next() * 200.0f - 4.0f);
        land.AssignToTile(pObject);
        land.PlaceOnGround(pObject, anModes[i % 5], next() * 2.0f);
        // A shift of up to 10 can cross a tile edge, so the tile is assigned again before the
        // second placement.
        pObject->SetPosition(pObject->vPos.x + next() * 20.0f - 10.0f, pObject->vPos.y, pObject->vPos.z);
        land.AssignToTile(pObject);
        land.PlaceOnGround(pObject, 2, 0.0f);
        const float fUnder = land.GetHeightUnder(pObject);
        h = Fnv(h, &pObject->vPos, sizeof pObject->vPos);
        h = Fnv(h, &pObject->mLocal, sizeof pObject->mLocal);
        h = Fnv(h, &pObject->eRot.x, sizeof(float) * 3);
        h = Fnv(h, &pObject->poly, sizeof pObject->poly);
        h = Fnv(h, &fUnder, sizeof fUnder);
        if (!pObject->pParent)
            delete pObject;
    }
    return h;
}

TEST(PlacementDeterminism, TwoRunsInOneProcessGiveTheSameBits)
{
    EXPECT_EQ(PlacementDigest(), PlacementDigest());
}

// Writes the digest to the file named by KOLVANE_PLACEMENT_DIGEST (the second process).
TEST(PlacementDeterminism, WriteDigest)
{
    const char* pszOut = std::getenv("KOLVANE_PLACEMENT_DIGEST");
    if (!pszOut)
        GTEST_SKIP() << "only run as the second process";
    FILE* f = std::fopen(pszOut, "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%016llx\n", static_cast<unsigned long long>(PlacementDigest()));
    std::fclose(f);
}

TEST(PlacementDeterminism, ASecondProcessGivesTheSameBits)
{
    char szSelf[4096] = {};
    // readlink adds no terminator; the zeroed buffer and the byte held back provide it.
    const ssize_t n = readlink("/proc/self/exe", szSelf, sizeof szSelf - 1);
    ASSERT_GT(n, 0);
    const std::string out = testing::TempDir() + "placement_digest_" + std::to_string(getpid()) + ".txt";
    // The filter keeps the child from running this test and starting a child of its own.
    const std::string command = "KOLVANE_PLACEMENT_DIGEST='" + out + "' '" + szSelf
                                + "' --gtest_filter=PlacementDeterminism.WriteDigest > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char szLine[64] = {};
    ASSERT_NE(std::fgets(szLine, sizeof szLine, f), nullptr);
    std::fclose(f);
    std::remove(out.c_str());
    char szMine[64];
    // The newline is needed because fgets keeps the one in the file.
    std::snprintf(szMine, sizeof szMine, "%016llx\n", static_cast<unsigned long long>(PlacementDigest()));
    EXPECT_STREQ(szLine, szMine);
}

} // namespace
