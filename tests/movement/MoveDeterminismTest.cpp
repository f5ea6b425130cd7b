// Movement computes the same world everywhere: eight units, four in a formation and four
// alone, driven across the synthetic map round its lake give the same per-object checksums
// and transforms in every slice, in two simulations of one process (reset between), at
// other frame rates and in a fresh process.
#include "NavFixture.h"

#include "movement/FollowerList.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cfenv>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kSlices = 160;

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Every slice: each unit's id, checksum, position and heading bits, State and speed, as
// the slice leaves them; the frames between the slices come every nFrame ms.
std::string RunScenario(int nFrame = 100)
{
    std::fesetround(FE_TOWARDZERO);
    std::string digest;
    NavWorld world;
    DrawLakeMap(world);
    world.Build();
    const ScenarioSpecs specs = AddScenarioSpecs(world);

    // The formation: a leader and three followers west of the lake, bound east.
    CTestUnit* pLeader = world.Birth(specs.nTank, 600.0f, 1500.0f, -1.5707964f);
    auto* pFormation = new CFollowerList(pLeader);
    const Vec3 none;
    pLeader->m_Navigator.FollowObject(nullptr, 24.0f, &none, pFormation);
    const float aOffsets[3][2] = {{-40.0f, -40.0f}, {40.0f, -40.0f}, {0.0f, -80.0f}};
    std::vector<CTestUnit*> formation{pLeader};
    for (const auto& o : aOffsets) {
        CTestUnit* p = world.Birth(specs.nTank, 600.0f - o[1], 1500.0f + o[0], -1.5707964f);
        const Vec3 offset(o[0], 0.0f, o[1]);
        p->m_Navigator.FollowObject(pLeader, 30.0f, &offset, nullptr);
        p->m_Navigator.SetFollowerNode(pFormation->AddSorted(o[0], o[1], p));
        formation.push_back(p);
    }
    const Vec3 vEast(2450.0f, 0.0f, 1500.0f);
    for (CTestUnit* p : formation)
        p->m_Navigator.MoveTo(&vEast, 0.0f, 10.0f, p == pLeader ? 2 : 1);

    // Four alone: past the lake, up the hill, and two crossing each other's way.
    struct Solo {
        int nSpec;
        float x, z, tx, tz;
    };
    const Solo solos[] = {
        {specs.nJeep, 1500.0f, 700.0f, 2700.0f, 1400.0f},
        {specs.nTank, 1800.0f, 400.0f, 2350.0f, 750.0f},
        {specs.nInfantry, 2500.0f, 2500.0f, 2000.0f, 2000.0f},
        {specs.nJeep, 2000.0f, 2100.0f, 2600.0f, 2600.0f},
    };
    for (const Solo& s : solos) {
        CTestUnit* p = world.Birth(s.nSpec, s.x, s.z);
        const Vec3 v(s.tx, 0.0f, s.tz);
        p->m_Navigator.MoveTo(&v, 0.0f, 10.0f, 2);
    }

    char line[160];
    for (int i = 0; i < kSlices; ++i) {
        world.UpdateSlice();
        for (auto& p : world.m_Units) {
            p->GetWorldPosition();
            p->ComputeChecksum();
            std::snprintf(line, sizeof line, "%d %u %08x %08x %08x %08x %08x %08x\n", i, p->m_oi, p->Checksum,
                          Bits(p->vPos.x), Bits(p->vPos.z), Bits(p->eRot.y), p->State, Bits(p->m_Navigator.m_fCurrentSpeed));
            digest += line;
        }
        world.RunFrames(nFrame);
    }
    // The scenario did what it is meant to show: everybody moved a long way.
    for (auto& p : world.m_Units)
        digest += std::to_string(int(p->vPos.x)) + "," + std::to_string(int(p->vPos.z)) + " ";
    return digest;
}

std::string RunInFreshProcess()
{
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        close(fds[0]);
        ::testing::GTEST_FLAG(throw_on_failure) = false;
        const std::string s = RunScenario(70);
        const char* p = s.data();
        size_t n = s.size();
        while (n > 0) {
            const ssize_t w = write(fds[1], p, n);
            if (w <= 0)
                _exit(1);
            p += w;
            n -= size_t(w);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string s;
    char buffer[4096];
    for (ssize_t r; (r = read(fds[0], buffer, sizeof buffer)) > 0;)
        s.append(buffer, size_t(r));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return s;
}

TEST(MoveDeterminismTest, EightUnitsMoveTheSameInEverySimulation)
{
    const std::string first = RunScenario();
    const std::string second = RunScenario();
    EXPECT_EQ(second, first);
    // The frame rate never reaches the world: frames every 70 or 130 ms, none on the slice
    // boundaries, give the same slices (the fresh process runs at 70 ms).
    EXPECT_EQ(RunScenario(130), first);
    EXPECT_EQ(RunInFreshProcess(), first);
    // The units did move: the tail lists where they ended.
    const std::string tail = first.substr(first.rfind('\n') + 1);
    EXPECT_EQ(tail.find("600,1500"), std::string::npos) << tail;
    EXPECT_EQ(tail.find("1500,700"), std::string::npos) << tail;

}

}  // namespace
