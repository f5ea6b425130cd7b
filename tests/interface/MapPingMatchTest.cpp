// A whole match of the runner on the starter level, its frames drawn after every slice from a
// few seconds before a death, as the program draws them: the player's two tanks destroy the
// computer's scout car, and where it died the map shows the death ping, a ring that grows and
// fades out within its 2.2 s.
#include "MatchRun.h"
#include "InterfaceTestWorld.h"

#include "interface/map/TopdownMap.h"
#include "objects/GameObject.h"

#include "ReferencePicture.h"

#include "3DObject.h"
#include "Viewport.h"
#include "win/backend.h"
#include "win/ddlayer.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Skirmish on pocket: each side has its start unit, the player two tanks more, placed within
// range of the computer's start unit, a scout car at (-312, -12). They destroy it at about 34 s (its
// crewman, who gets out, at about 39 s).
const char* const kDeathPingMatch = "[Match]\nLevel=pocket\n[Profile]\nPlayStyle=0\nStyle=0\nTime.Total=5\n"
                           "[Seat0]\nKind=scripted\nCountry=3\nUnits=5 -300 -95  5 -250 -60\n"
                           "[Seat1]\nKind=computer\nCountry=5\n";
constexpr uint16_t kEnemyCar = 1025;
// The frames are drawn from a few seconds before the car dies.
constexpr int32_t kFirstDrawnSlice = 110;

// The pings of the map drawn with the death's style (kind 39) near a ground point.
int DeathPingsAt(const _Topdown_Map& map, float x, float z)
{
    const auto styles = map.m_PingStyles.find(39);
    if (styles == map.m_PingStyles.end()) return 0;
    int n = 0;
    for (const Timed_Ping& ping : map.m_TimedPings) {
        bool bDeath = false;
        for (const Ping_Style& style : styles->second) bDeath = bDeath || ping.pStyle == &style;
        if (bDeath && std::fabs(ping.Info.vPosition.x - x) < 1.0f && std::fabs(ping.Info.vPosition.z - z) < 1.0f) ++n;
    }
    return n;
}

// The death-ping match run for dwGameTime ms of game time, afterSlice called after each slice.
RunResult RunTheDeathPingMatch(uint32_t dwGameTime, const std::function<void(int32_t, const std::function<void()>&)>& afterSlice)
{
    PlatformUseBackend(PlatformBackend::Headless);
    PlatformSetVirtualClock(300);
    MatchFile match;
    std::string error;
    RunResult failed;
    if (!ParseMatchFile(kDeathPingMatch, &match, &error)) {
        failed.strError = error;
        return failed;
    }
    const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
    if (!pszGame) {
        failed.strError = "KOLVANE_GAME_DIR is not set";
        return failed;
    }
    RunnerOptions options;
    options.strSourceFolder = pszGame;
    options.dwGameTime = dwGameTime;
    options.afterSlice = afterSlice;
    return RunMatch(match, options, nullptr);
}

TEST(MapPingMatch, WhereAUnitDiedTheMapShowsItsDeathPingUntilItFades)
{
    Vec3 vLast;                 // where the car stood after the last slice it lived
    int32_t nDiedIn = -1;       // the slice that removed it
    int nPingsAtDeath = 0;      // death pings at its place after that slice
    float fScale = 0.0f, fHeight = 0.0f;
    uint32_t dwDiedAt = 0, dwLastSeen = 0;
    POINT ptDeath = {-1, -1};
    char tmpl[] = "/tmp/kvmappingXXXXXX";
    const fs::path folder = mkdtemp(tmpl);   // the map's frame times: before the death, the ping's last
    const auto afterSlice = [&](int32_t nSlice, const std::function<void()>& drawFrame) {
        if (nSlice < kFirstDrawnSlice) return;
        if (CGameObject* pCar = g_apObjects[kEnemyCar]) {
            vLast = *pCar->GetWorldPosition();
        } else if (nDiedIn < 0 && g_pTopdownMap) {
            nDiedIn = nSlice;
            dwDiedAt = g_dwFrameTime;
            nPingsAtDeath = DeathPingsAt(*g_pTopdownMap, vLast.x, vLast.z);
            for (const Timed_Ping& ping : g_pTopdownMap->m_TimedPings)
                if (DeathPingsAt(*g_pTopdownMap, ping.Info.vPosition.x, ping.Info.vPosition.z) > 0) {
                    fScale = ping.Info.fScale;
                    fHeight = ping.Info.vPosition.y;
                }
        }
        drawFrame();
        if (nDiedIn < 0 || !g_pTopdownMap) return;
        if (DeathPingsAt(*g_pTopdownMap, vLast.x, vLast.z) > 0) dwLastSeen = g_dwFrameTime;
        // The frames of the flash at its largest (1.65 s after it began) and after it.
        if (nSlice == nDiedIn + 5 || nSlice == nDiedIn + 10) {
            const std::string path = (folder / (std::to_string(nSlice - nDiedIn) + ".png")).string();
            EXPECT_TRUE(BackendSaveScreenshot(path.c_str())) << path;
            if (nSlice == nDiedIn + 5) {
                // The death's point on the screen, from the map's centre and scale.
                const RECT& r = viewport[kTopdownViewport].m_rcScreen;
                float c[2], u[2];
                g_pTopdownMap->Get_Centre(c);
                g_pTopdownMap->Get_Units_Per_Pixel(u);
                ptDeath.x = long(float(r.left) + (vLast.x - (c[0] - u[0] * float(r.right - r.left) / 2.0f)) / u[0]);
                ptDeath.y = long(float(r.top) + ((c[1] + u[1] * float(r.bottom - r.top) / 2.0f) - vLast.z) / u[1]);
            }
        }
    };
    const RunResult run = RunTheDeathPingMatch(48000, afterSlice);
    ASSERT_TRUE(run.strError.empty()) << run.strError;
    ASSERT_GT(nDiedIn, kFirstDrawnSlice) << "the computer's scout car is destroyed while the frames are drawn";
    EXPECT_EQ(nPingsAtDeath, 1) << "one death ping where it stood";
    // Its size from the car's bounding sphere (a tenth, within 0.5 .. 3), above its place.
    EXPECT_GE(fScale, 0.5f);
    EXPECT_LE(fScale, 3.0f);
    EXPECT_NEAR(fHeight, vLast.y + 100.0f, 1.0f);
    // It lasts its 2.2 s on the map's clock and is gone after.
    ASSERT_GT(dwLastSeen, 0u);
    EXPECT_GE(dwLastSeen - dwDiedAt, 1800u);
    EXPECT_LE(dwLastSeen - dwDiedAt, 2300u);

    // On the screen: late in its growth the flash is a ring about the point ("death1.bmp"),
    // which is gone after it; the marks of the units about it stay as they were.
    kvtest::Picture flash, after;
    std::string strError;
    ASSERT_TRUE(kvtest::ReadPngFile(folder / "5.png", &flash, &strError)) << strError;
    ASSERT_TRUE(kvtest::ReadPngFile(folder / "10.png", &after, &strError)) << strError;
    ASSERT_EQ(flash.width, 640);
    ASSERT_EQ(after.width, 640);
    ASSERT_EQ(flash.pixels.size(), after.pixels.size());
    int nNear = 0, nFar = 0;   // pixels changed within 12 of the point, and elsewhere on the map
    for (long y = 328; y < 476; ++y)
        for (long x = 476; x < 624; ++x) {
            const size_t i = size_t(y) * 640 + size_t(x);
            int d = 0;
            for (int shift : {0, 8, 16})
                d += std::abs(int((flash.pixels[i] >> shift) & 0xFF) - int((after.pixels[i] >> shift) & 0xFF));
            if (d <= 60) continue;
            (std::abs(x - ptDeath.x) <= 12 && std::abs(y - ptDeath.y) <= 12 ? nNear : nFar) += 1;
        }
    EXPECT_GE(nNear, 40) << "the ring at (" << ptDeath.x << ", " << ptDeath.y << ")";
    EXPECT_LE(nFar, nNear / 4) << "little else on the map moved";
    const kvtest::Picture map = [&flash] {
        kvtest::Picture crop;
        crop.width = 168;
        crop.height = 156;
        for (int y = 324; y < 480; ++y)
            for (int x = 472; x < 640; ++x) crop.pixels.push_back(flash.pixels[size_t(y) * 640 + size_t(x)]);
        return crop;
    }();
    kvtest::ExpectReferencePicture(std::string(KV_INTERFACE_TEST_DIR) + "/ref", "map_death_ping", map);
    std::error_code ec;
    if (!HasFailure()) fs::remove_all(folder, ec);
}

// The match screen of the interface's tests, set up in the process after a whole match of the
// runner: the match's display went with it, so the screen gets the full screen, and its own
// display's end leaves no thread of the match drawing on freed surfaces.
class ScreenAfterAMatch : public uitest::InterfaceScreen {
protected:
    void SetUp() override
    {
        const RunResult run = RunTheDeathPingMatch(3000, {});
        ASSERT_TRUE(run.strError.empty()) << run.strError;
        ASSERT_FALSE(run.slices.empty());
        uitest::InterfaceScreen::SetUp();
    }
};

TEST_F(ScreenAfterAMatch, GetsTheFullScreenAndDraws)
{
    ASSERT_NE(Screen(), nullptr);
    Frame();
    EXPECT_EQ(KvGetSurfaceOwner(g_lpPrimary), g_lpDD1);
}

} // namespace
