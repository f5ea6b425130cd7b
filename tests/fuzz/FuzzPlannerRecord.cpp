// libFuzzer entry: the production planner's saved record. Nothing may crash or be reported by
// the sanitizers; a refused record leaves the planner as it was, an accepted one written again
// and read into a fresh planner writes the same bytes.
#include "ai/AIRecordIO.h"
#include "ai/ProductionPlanner.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    CProductionPlanner planner(nullptr);
    CAIRecordReader in(pData, cbData);
    if (!planner.Load(in)) {
        if (planner.m_pOrders || planner.m_dwLastHireTime || planner.m_dwLastRestTime) std::abort();
        return 0;
    }
    std::vector<uint8_t> first;
    CAIRecordWriter out(first);
    planner.Save(out);
    CProductionPlanner again(nullptr);
    CAIRecordReader in2(first.data(), first.size());
    if (!again.Load(in2) || in2.Position() != first.size()) std::abort();
    std::vector<uint8_t> second;
    CAIRecordWriter out2(second);
    again.Save(out2);
    if (second != first) std::abort();
    return 0;
}
