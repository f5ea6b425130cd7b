// Burning and blasting trees is simulation: the same placements, blasts and slices give
// the same bits in a second run of the same process and in another process.
#include "DecorationFixture.h"

#include "RecordBytes.h"

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// A small generator of our own for the scenario (the test's, not the game's).
struct ScenarioRandom {
    // Each run makes its own generator, so it starts from this seed and draws the same sequence.
    uint32_t s = 12345;
    // The unsigned state wraps modulo 2^32 and bits 8 to 23 are handed out, so a draw lies in
    // 0..65535. The first one is 56342.
    uint32_t Next() { return s = s * 1103515245u + 12345u, (s >> 8) & 0xFFFF; }
    // 65535 is the largest draw, so the ends of the range are lo and hi; the first draw in 1..199
    // gives about 171.2.
    float Between(float lo, float hi) { return lo + (hi - lo) * float(Next()) / 65535.0f; }
};

// Trees and rocks over both tiles, blasts between slices, then every decoration's state.
// The trees left standing and those of them burning go to the two counts.
std::vector<uint8_t> RunScenario(C3DModel* pTree, C3DModel* pRock, int* pnStanding = nullptr, int* pnBurning = nullptr)
{
    int nStanding = 0, nBurning = 0;
    // The rounding mode changes the bits of float results, so the scenario fixes it, whatever the
    // caller had, and puts the old mode back before returning.
    const int nRound = std::fegetround();
    std::fesetround(FE_TOWARDZERO);
    auto* pLandscape = new CLandscape;
    for (int i = 0; i < 2; ++i)
        pLandscape->Attach(MakeTile(100.0f * float(i), 0, 100, [](float x, float z) { return 0.05f * x + 0.1f * z; }, i), 0);
    // Placement and blasts are given no landscape and go by the global one, so the fixture's is
    // swapped out here and restored before the scenario's own is deleted.
    CLandscape* pOld = g_pLandscape;
    g_pLandscape = pLandscape;

    ScenarioRandom rnd;
    for (int i = 0; i < 40; ++i) {
        const float x = rnd.Between(1, 199), z = rnd.Between(1, 99);
        const float y = pLandscape->GetHeight(x, z, 0.0f);
        // Every fifth record is a rock: 8 rocks and 32 trees out of 40, the 32 that the caller
        // compares with.
        if (i % 5 == 4)
            PlaceRock(pRock, x, y, z, rnd.Between(-3, 3));
        else
            PlaceTree(pTree, x, y, z, rnd.Between(-3, 3));
    }
    for (int nSlice = 0; nSlice < 60; ++nSlice) {
        if (nSlice % 3 == 0) {
            // Damage stays below 30000 and a tree takes half of it, at most 14999 of its 20000
            // points, so no tree falls to a single blast alone.
            BlastRecord blast = {int32_t(rnd.Next() % 30000), Vec3(rnd.Between(0, 200), rnd.Between(0, 15), rnd.Between(0, 100)),
                                 uint16_t(rnd.Next() % 40), kNoAttackerType};
            DamageTreesInBlast(&blast);
        }
        SliceLandscapeObjects();
    }

    std::vector<uint8_t> state;
    // Groups and children are written in list order, unsorted, so a different order counts as a
    // difference too.
    for (CLandscapeObjectGroup* g = g_pLandscapeObjectGroups; g; g = g->m_pNextGroup) {
        for (C3DObject* c = g->pFirstChild; c; c = c->pNext) {
            const auto* p = static_cast<const CLandscapeObject*>(c);
            nStanding += p->dwKind == KIND_TREE;
            nBurning += p->m_nFireEmitters > 0;
            PutU32(state, p->dwKind);
            PutU32(state, p->m_dwCurrentHitPoints);
            PutF32(state, p->vPos.x);
            PutF32(state, p->vPos.y);
            PutF32(state, p->vPos.z);
            for (int k = 0; k < 16; ++k)
                PutF32(state, p->mLocal.m(k / 4, k % 4));
            PutU32(state, uint32_t(p->m_nFireEmitters));
            for (int e = 0; e < p->m_nFireEmitters; ++e)
                for (uint32_t w : p->m_pFireEmitters[e].GetEffect().adwWords)
                    PutU32(state, w);
        }
    }
    if (pnStanding)
        *pnStanding = nStanding;
    if (pnBurning)
        *pnBurning = nBurning;
    g_pLandscape = pOld;
    // The groups and decorations go with their landscape, which leaves the global group list empty
    // for the next run. The state therefore has to be collected before this.
    delete pLandscape;
    std::fesetround(nRound);
    return state;
}

// High digit first: 0xA7 becomes a7. The state can then pass through a text file and be compared
// as a string.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

constexpr const char* kDumpVariable = "KOLVANE_DECORATION_STATE_FILE";

} // namespace

TEST_F(DecorationTest, BurningAndBlastingTwiceInOneProcess)
{
    // The counts guard against an empty comparison: two runs in which nothing was harmed would
    // match as well.
    int nStanding = 0, nBurning = 0;
    const std::vector<uint8_t> first = RunScenario(m_pTreeModel, m_pRockModel, &nStanding, &nBurning);
    const std::vector<uint8_t> second = RunScenario(m_pTreeModel, m_pRockModel);
    // Of 32 trees some fell and some burn.
    EXPECT_LT(nStanding, 32);
    EXPECT_GT(nBurning, 0);
    EXPECT_EQ(first, second);
}

// Run by the next test in a process of its own.
TEST_F(DecorationTest, StateForAnotherProcess)
{
    const char* pszFile = std::getenv(kDumpVariable);
    if (!pszFile)
        GTEST_SKIP() << "runs as the child of BurningAndBlastingInTwoProcesses";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // child exits.
    std::ofstream(pszFile) << Hex(RunScenario(m_pTreeModel, m_pRockModel));
}

TEST_F(DecorationTest, BurningAndBlastingInTwoProcesses)
{
    if (std::getenv(kDumpVariable))
        GTEST_SKIP();
    char szExe[4096] = {};
    // readlink writes no terminator. The zeroed buffer and the byte held back keep the path a
    // proper string even if it is cut at 4095 characters.
    ASSERT_GT(readlink("/proc/self/exe", szExe, sizeof szExe - 1), 0);
    // The process id keeps test runs going on at the same time from sharing a file.
    const std::string file = ::testing::TempDir() + "decoration_state_" + std::to_string(getpid()) + ".txt";
    // The shell sets the variable for this one command, so the parent's own environment stays
    // without it. The quotes keep paths with spaces whole.
    const std::string command = std::string(kDumpVariable) + "='" + file + "' '" + szExe +
                                "' --gtest_filter=DecorationTest.StateForAnotherProcess >/dev/null";
    // A skipped child would return 0 as well, but it leaves no file; other is then empty and the
    // comparison fails.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(file);
    const std::string other((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    EXPECT_EQ(other, Hex(RunScenario(m_pTreeModel, m_pRockModel)));
}
