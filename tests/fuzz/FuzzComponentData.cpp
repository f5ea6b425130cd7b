// libFuzzer entry: the readers of the component library's members, as a damaged or hostile
// "COMPNENT.QBL" hands them over. Every input goes to each reader: a component file for
// player 0, a country file for player 0 (once the starter-sized tables exist) and design
// rows, built for player 0 when the check lets them through. Nothing may read or write
// outside the tables; every refusal must come with its reason.
#include "match/ComponentData.h"
#include "objects/UnitRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    std::string error;
    if (!ReadComponentFile(pData, cbData, 0, &error) && error.empty()) std::abort();
    error.clear();
    if (!ApplyCountryFile(pData, cbData, 0, &error) && error.empty()) std::abort();
    error.clear();
    if (CheckDesignRows(pData, cbData, &error)) {
        BuildSpecsFromDesigns(pData, g_aUnitSpecs[0], kDesignRows, 0);
        if (g_anUnitSpecCount[0] > kMaxUnitSpecs) std::abort();
        RecalcDesignSpecs(1);
        for (int i = 0; i < g_anUnitSpecCount[0]; ++i) CalcSpecValue(&g_aUnitSpecs[0][i], 10, 0);
    } else if (error.empty()) {
        std::abort();
    }
    ClearArmyData();
    return 0;
}
