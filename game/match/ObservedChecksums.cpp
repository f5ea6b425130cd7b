#include "match/ObservedChecksums.h"

#include "match/MatchGlobals.h"
#include "match/Slices.h"
#include "objects/GameObject.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Keeps the stored checksums of an object and of its children, and puts them back as it goes.
class CChecksumKeeper {
public:
    explicit CChecksumKeeper(CGameObject* p) { Keep(p, 0); }
    ~CChecksumKeeper()
    {
        for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) it->first->Checksum = it->second;
    }
    CChecksumKeeper(const CChecksumKeeper&) = delete;
    CChecksumKeeper& operator=(const CChecksumKeeper&) = delete;

private:
    void Keep(CGameObject* p, int nDepth)
    {
        m_kept.emplace_back(p, p->Checksum);
        if (nDepth >= kMaxObjects) return;
        for (CGameObject* pChild = p->GetFirstGameObjectChild(); pChild && m_kept.size() < size_t(kMaxObjects);
             pChild = CGameObject::NextGameObjectSibling(pChild))
            Keep(pChild, nDepth + 1);
    }
    std::vector<std::pair<CGameObject*, uint32_t>> m_kept;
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
