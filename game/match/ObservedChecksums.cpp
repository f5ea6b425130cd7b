#include "match/ObservedChecksums.h"

#include "match/MatchGlobals.h"
#include "match/Slices.h"
#include "objects/GameObject.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Keeps the stored checksums of an object and of its children, and puts them back as it goes.
// The kept pairs live in one list that keeps its room from one object to the next: the match
// runner looks at every object after every slice, and a list of its own for each would cost an
// allocation each time.
class CChecksumKeeper {
public:
    explicit CChecksumKeeper(CGameObject* p) : m_nFirst(Kept().size()) { Keep(p, 0); }
    ~CChecksumKeeper()
    {
        std::vector<std::pair<CGameObject*, uint32_t>>& kept = Kept();
        for (size_t i = kept.size(); i > m_nFirst; --i) kept[i - 1].first->Checksum = kept[i - 1].second;
        kept.resize(m_nFirst);
    }
    CChecksumKeeper(const CChecksumKeeper&) = delete;
    CChecksumKeeper& operator=(const CChecksumKeeper&) = delete;

private:
    static std::vector<std::pair<CGameObject*, uint32_t>>& Kept()
    {
        thread_local std::vector<std::pair<CGameObject*, uint32_t>> kept;
        return kept;
    }
    void Keep(CGameObject* p, int nDepth)
    {
        std::vector<std::pair<CGameObject*, uint32_t>>& kept = Kept();
        kept.emplace_back(p, p->Checksum);
        if (nDepth >= kMaxObjects) return;
        for (CGameObject* pChild = p->GetFirstGameObjectChild(); pChild && kept.size() - m_nFirst < size_t(kMaxObjects);
             pChild = CGameObject::NextGameObjectSibling(pChild))
            Keep(pChild, nDepth + 1);
    }
    const size_t m_nFirst;
};

} // namespace

uint32_t ObservedChecksum(CGameObject* p)
{
    const CChecksumKeeper keep(p);
    p->ComputeChecksum();
    return p->Checksum;
}

std::string ObservedSliceBlock()
{
    std::string objects;
    uint32_t dwSum = kSliceChecksumStart;
    size_t nObjects = 0;
    char sz[96];
    for (CGameObject* p = GetFirstGameObject(); p && nObjects < size_t(kMaxObjects); p = p->m_pNextObject, ++nObjects) {
        const uint32_t dwChecksum = ObservedChecksum(p);
        dwSum = FoldSliceChecksum(FoldSliceChecksum(dwSum, uint32_t(p->m_oi)), dwChecksum);
        std::snprintf(sz, sizeof sz, "  %u %08x\n", unsigned(p->m_oi), dwChecksum);
        objects += sz;
    }
    std::snprintf(sz, sizeof sz, "slice %d time %u checksum %08x objects %zu\n", int(g_nAISlice - 1),
                  unsigned(g_dwGameTime), dwSum, nObjects);
    return sz + objects;
}
