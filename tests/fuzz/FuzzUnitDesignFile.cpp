// libFuzzer entry: the bytes of a unit design file (".unt", a favourite or one the designer
// loads). A design the reader takes holds only indices within the tables and terminated
// names; it is cleaned and worked out as a favourite is, and written again to the same bytes.
// Nothing may crash or be reported by the sanitizers.
#include "match/ComponentData.h"
#include "setup/DesignMaths.h"
#include "setup/UnitDesign.h"

#include "3derr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
void NoTrace(const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bQuiet = [] {
        SetEngineTraceSink(NoTrace);
        return true;
    }();
    (void)s_bQuiet;
    UnitDesign design;
    std::string error;
    if (!ReadUnitDesignBytes(data, size, &design, &error)) {
        if (error.empty()) std::abort();   // a refusal says why
        return 0;
    }
    if (UnitDesignFault(design)) std::abort();
    uint8_t ab[kUnitDesignBytes];
    WriteUnitDesign(design, ab);
    if (std::memcmp(ab, data, kUnitDesignBytes) != 0) std::abort();
    // As a favourite joins: the sheet of player 0, its empty entries dropped, its figures.
    DesignSheet sheet;
    UnitDesignToDesignSheet(&sheet, &design);
    sheet.nPlayer = 0;
    DropEmptyDesignWeapons(&sheet);
    RecalcDesignSheet(&sheet);
    sheet.nHitPoints = CalcDesignHitPoints(g_aArmour[0][sheet.nArmour].nPercent, sheet.nThickness, sheet.nChassis);
    if (DesignFiguresFault(sheet)) std::abort();
    return 0;
}
