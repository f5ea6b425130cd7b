// libFuzzer entry: the bytes of the formation and battle plan files, which come from outside
// the game: the first byte chooses the reader (a ".frm" file, "formname.lst" or a ".PLN"
// plan), the rest is the file. What a reader takes is written again and read back to the same
// bytes; a refusal says why. Nothing may crash or be reported by the sanitizers.
#include "plans/BattlePlan.h"
#include "plans/FormationFiles.h"

#include "3derr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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
    if (size < 1) return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    std::string error;
    switch (data[0] % 3) {
    case 0: {
        CFormationFile file;
        if (!file.Parse(bytes, &error)) {
            if (error.empty()) std::abort();
            return 0;
        }
        CFormation formation;
        FillFormationFromFile(&formation, file);
        formation.ComputeSlots(int(size % 40));
        const std::vector<uint8_t> once = file.Bytes();
        CFormationFile again;
        if (!again.Parse(once, &error) || again.Bytes() != once) std::abort();
        break;
    }
    case 1: {
        std::vector<std::string> names;
        if (!FormationNameList::Parse(bytes, &names, &error)) {
            if (error.empty()) std::abort();
            return 0;
        }
        std::vector<std::string> again;
        if (!FormationNameList::Parse(FormationNameList::Bytes(names), &again, &error) || again != names) std::abort();
        break;
    }
    default: {
        CBattlePlan plan;
        float fWidth = 0.0f;
        if (!plan.Parse(bytes, &fWidth, &error)) {
            if (error.empty() || plan.nItems != 0) std::abort();
            return 0;
        }
        plan.RescaleToLandscape(fWidth, 2048.0f);
        const std::vector<uint8_t> once = plan.Bytes(fWidth);
        CBattlePlan again;
        if (!again.Parse(once, nullptr, &error) || again.Bytes(fWidth) != once) std::abort();
        for (CPlanItem* p = plan.pFirst; p; p = p->pNext)
            if (p->pFirst) p->pFirst->Move(float(size % 120));
        break;
    }
    }
    return 0;
}
