// libFuzzer entry: a computer player's saved enemy record (what it knows of one other player:
// flags, base position, totals, its targets with their items, then the targets' link pass).
// The map has 10 x 10 squares, so a target square of 100 or more is refused.
//
// Nothing may crash or be reported by the sanitizers. A refused record leaves nothing behind;
// an accepted one, written again and read into a fresh record, must write the same bytes.
#include "ai/AIEnemy.h"
#include "ai/AIRecordIO.h"
#include "match/MapSquares.h"
#include "shell/Shell.h"

#include "3derr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void NoTrace(const char*) {}

bool SetUpWorld()
{
    SetEngineTraceSink(NoTrace);
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    return true;
}

std::vector<uint8_t> Write(const CAIEnemyInfo& info)
{
    std::vector<uint8_t> bytes;
    CAIRecordWriter out(bytes);
    info.Save(out);
    info.SaveLinks(out);
    return bytes;
}

bool Read(CAIEnemyInfo& info, const uint8_t* pData, size_t cbData)
{
    CAIRecordReader in(pData, cbData);
    return info.Load(in) && info.LoadLinks(in) && !in.Failed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bWorld = SetUpWorld();
    (void)s_bWorld;
    CAIEnemyInfo info;
    if (!Read(info, data, size)) return 0;
    const std::vector<uint8_t> first = Write(info);
    CAIEnemyInfo again;
    if (!Read(again, first.data(), first.size()) || Write(again) != first) std::abort();
    return 0;
}
