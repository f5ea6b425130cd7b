// The online lobby's windows on the headless display (640x480x16):
//   - BannerFrame: the advert banner's frame display of the starter advert (472 x 64, three
//     frames) inside a full-screen parent, one frame change an iteration: the frame converted
//     from its palette, put into the banner and the banner drawn. The goal is under 1 ms.
#include "BenchDisplay.h"
#include "QdlbWriter.h"

#include "gui/DDWindow.h"
#include "lobby/AnimatedPicture.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

class CBenchScreen : public CDDWindow {
public:
    CBenchScreen() { SetRect(0, 0, 640, 480, true, false); }
    bool IsKindOf(const char*) const override { return false; }
};

void BannerFrame(benchmark::State& state)
{
    if (!SetUpBenchDisplay("", "kolvane-bench-lobby")) {
        state.SkipWithError("the headless display does not start");
        return;
    }
    g_bScreenReady = 1;
    InitWindowToolkit();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "kolvane-bench-lobby" / "advert.qdl";
    {
        const std::vector<uint8_t> bytes = qdlb::Encode(qdlb::StarterAdvert());
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    {
        CBenchScreen screen;
        auto* pBanner = new CAdvertBanner(9, 414, 481, 478, 1999);
        screen.AddChild(pBanner);
        if (!pBanner->Load(PlatformGamePathOf(file.string()).c_str())) {
            state.SkipWithError("the starter advert does not load");
        } else {
            uint32_t dwTime = pBanner->m_dwLastUpdate;
            for (auto _ : state) {
                // Past the longest frame: every step changes the frame.
                dwTime += 801;
                pBanner->CAnimController::Update(dwTime);
                benchmark::DoNotOptimize(pBanner->ShownFrame());
            }
        }
    }
    DoneWindowToolkit();
    DoneDirectX();
}

} // namespace

BENCHMARK(BannerFrame)->Unit(benchmark::kMicrosecond);
