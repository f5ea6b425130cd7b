// libFuzzer entry: every input is a world ladder "world.dat"; one the reader takes is ranked,
// played on and saved, and what is saved is read back.
#include "FuzzCampaignFiles.h"

#include "campaign/WorldLadder.h"
#include "match/GameRand.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CampaignFuzzFile("world.dat", data, size);
    CWorldLadder ladder;
    const bool bRead = ladder.Load();
    if (bRead != (size == kWorldFileSize && ladder.GetLoadError().empty())) std::abort();
    for (int c = 1; c <= 32; ++c)
        if (ladder.GetRank(c) < 1 || ladder.GetRank(c) > 32) std::abort();
    if (!bRead) return 0;
    const int32_t anCountries[8] = {int32_t(size % 33)};
    SeedGameRand(7);
    SimulateWorldGames(anCountries);
    CWorldLadder again;
    again.Load();
    return 0;
}
