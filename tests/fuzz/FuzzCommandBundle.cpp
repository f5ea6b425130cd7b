// libFuzzer entry: every input is a command bundle as it arrives from another machine,
// run on a small world of three objects of two players. The runner and the checks every
// command passes must read only within the bundle and never crash; the pending bundle
// never grows past its room.
#include "FuzzWorld.h"
#include "match/GameMessage.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Slices.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include "3derr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void NoTrace(const char*) {}

void BuildWorld()
{
    ResetAllGlobals();
    g_nLocalPlayer = 0;
    GiveEveryPlayerTwoUnitRecords();
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    const struct {
        uint16_t oi;
        int nPlayer;
        int nSpec;
    } births[] = {{1, 0, 0}, {2, 0, 1}, {1025, 1, 1}};
    for (const auto& b : births) {
        const ObjectBirthMessage msg = MakeBirthMessage(b.oi, b.nPlayer, b.nSpec, Vec3{150.0f, 0.0f, 150.0f}, 0.0f);
        BirthObject(&msg);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bQuiet = [] {
        SetEngineTraceSink(NoTrace);
        return true;
    }();
    (void)s_bQuiet;
    BuildWorld();
    RunCommandBundleBytes(data, size);
    // What the handlers queued runs as the next slice's bundle would.
    RunCommandBundle(&g_PendingCommands);
    if (g_PendingCommands.header.nSize < int32_t(kBundleHeaderSize) ||
        size_t(g_PendingCommands.header.nSize) > sizeof(CommandBundle))
        std::abort();
    return 0;
}
