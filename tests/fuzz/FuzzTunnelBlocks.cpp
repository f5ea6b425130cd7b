// libFuzzer entry: the readers of the tunnel network's blocks of a saved game (the registry
// block with the tunnel, section and transit-item records, then the links block). The
// input's first two bytes (little-endian) split it: the registry block is that many of the
// bytes after them, the rest is the links block. A refused block must leave the network as
// it was; an accepted one, written again and read again, must write the same bytes.
#include "match/MatchGlobals.h"
#include "objects/ObjectRecord.h"
#include "units/Tunnel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> Registry()
{
    std::vector<uint8_t> out;
    g_TunnelObjects.Save(out);
    return out;
}

std::vector<uint8_t> Links()
{
    std::vector<uint8_t> out;
    g_TunnelObjects.SaveLinksAll(out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    g_TunnelObjects.Reset();
    const size_t nRegistry = std::min(size - 2, size_t(data[0] | data[1] << 8));
    const uint8_t* pRegistry = data + 2;
    const uint8_t* pLinks = pRegistry + nRegistry;
    const size_t nLinks = size - 2 - nRegistry;

    const std::vector<uint8_t> empty = Registry();
    CRecordReader in(pRegistry, nRegistry);
    if (!g_TunnelObjects.Load(in, 0)) {
        if (in.Offset() != 0 || Registry() != empty) std::abort();
        return 0;
    }
    const std::vector<uint8_t> registry = Registry();
    const std::vector<uint8_t> linksBefore = Links();
    CRecordReader inLinks(pLinks, nLinks);
    const bool bLinks = g_TunnelObjects.LoadLinksAll(inLinks, 0);
    if (!bLinks && (inLinks.Offset() != 0 || Links() != linksBefore)) std::abort();
    // Stepping what was read must not fault.
    for (int i = 0; i < 3; ++i) {
        g_dwGameTime += 100;
        g_TunnelObjects.StepAll();
        ++g_nAISlice;
    }
    g_TunnelObjects.Reset();

    // Read back, what was written reads into the same bytes.
    CRecordReader again(registry.data(), registry.size());
    if (!g_TunnelObjects.Load(again, 0) || Registry() != registry) std::abort();
    g_TunnelObjects.Reset();
    return 0;
}
