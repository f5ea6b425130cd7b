// libFuzzer entry: every input is a career file, as "Player.dat" and as "Player.qlf"; whatever
// it holds, the records read within their bounds and a promotion writes a division of 1..5.
#include "FuzzCampaignFiles.h"

#include "campaign/Career.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CampaignFuzzFile("Player.dat", data, size);
    CampaignFuzzFile("Player.qlf", data, size);
    CareerRecord career;
    ReadCareerRecord(&career);
    if (career.nDivision != -1 && (career.nDivision < 1 || career.nDivision > 5)) std::abort();
    if (career.nEndRank < 1 || career.nEndRank > 32 || career.nCountry < 1 || career.nCountry > 32) std::abort();
    QualifyRecord qualify;
    ReadQualifyRecord(&qualify);
    if (qualify.nLevel < 1 || qualify.nLevel > 5 || (qualify.nQualified != 0 && qualify.nQualified != 1)) std::abort();
    ResetDivisionCache();
    const int nDivision = GetPlayerDivision();
    if (nDivision < 1 || nDivision > 5) std::abort();
    PromotePlayer();
    ReadCareerRecord(&career);
    if (career.nDivision < 1 || career.nDivision > 5) std::abort();
    RecordBootCampResult(size % 2 == 0);
    return 0;
}
