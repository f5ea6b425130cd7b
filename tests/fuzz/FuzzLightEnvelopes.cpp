// libFuzzer entry: any bytes as the text of "light envelopes.txt". The reader takes the text or
// refuses it whole; what it takes holds at most 256 points a block, every number finite, and
// each block gives a colour at any hour, tinted or not, without a fault the sanitizers see.
#include "effects/DayCycle.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* pszWhat)
{
    std::fprintf(stderr, "light envelopes fuzz target: %s\n", pszWhat);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string strText(reinterpret_cast<const char*>(data), size);
    std::vector<LightEnvelope> blocks;
    std::string strError;
    if (!ParseLightEnvelopes(strText, &blocks, &strError)) {
        if (strError.empty()) Fail("a refusal without a reason");
        if (!blocks.empty()) Fail("a refused text gave blocks");
        return 0;
    }
    for (LightEnvelope& block : blocks) {
        if (block.size() > size_t(kMaxEnvelopePoints)) Fail("a block of more than 256 points");
        for (const EnvelopePoint& p : block)
            if (!std::isfinite(p.fHour) || !std::isfinite(p.afColour[0]) || !std::isfinite(p.afColour[1]) ||
                !std::isfinite(p.afColour[2]))
                Fail("a point that is not finite");
        for (float h : {-1.0f, 0.0f, 5.999f, 6.0f, 12.0f, 18.0f, 23.5f, 24.0f, 40.0f}) (void)EvalEnvelope(block, h);
        TintEnvelope(&block, 0x80C0FF);
        for (float h : {0.0f, 9.0f, 12.0f, 15.0f, 24.0f}) (void)EvalEnvelope(block, h);
    }
    return 0;
}
