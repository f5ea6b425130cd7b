// The owner of everything trails share: the table of trail kinds and four pools that keep
// the trails to draw. A projectile takes a private copy of its kind, attaches it when it
// starts to fly and detaches it when it is spent; the pools draw the attached trails once a
// frame after the scene and keep ageing a detached trail until it has faded out.
#pragma once

#include "effects/TrailStyle.h"

#include <cstdint>
#include <iosfwd>
#include <list>
#include <map>
#include <vector>

// Several trails of one class drawn as one.
template <class Trail>
struct CTrailGroup {
    std::list<Trail> m_Trails;
    bool m_bActive = false;
    int32_t nRefs = 1;

    // Every trail of an active group.
    void Draw(IDirect3DDevice3* pDevice) const
    {
        if (!m_bActive) return;
        for (const Trail& trail : m_Trails) trail.Draw(pDevice);
    }
};

// A counted group (null: none); a reset one is empty and inactive.
template <class Trail>
class CTrailGroupRef : public CCountedRef<CTrailGroup<Trail>> {
public:
    CTrailGroup<Trail>* Get() const { return this->m_pBody; }
};

// The trails of one class, or groups of them, that a frame draws.
template <class Element, class Template>
class CTrailPool {
public:
    ~CTrailPool();

    // The frame's pass: the attached drawn as their owners built them, the detached aged,
    // rebuilt and drawn until they have faded out. An empty pool touches nothing.
    void Render(IDirect3DDevice3* pDevice);
    // Empties both lists and the templates; blending on.
    void Clear();
    void SetBlend() { m_bBlend = 1; }
    // Script files hold nothing this program reads.
    bool ReadScript(std::istream&) { return false; }

    std::list<Element> m_Attached;   // owners still live
    std::list<Element> m_Detached;   // owners gone; fading out
    std::vector<Template> m_Templates;
    std::vector<int32_t> m_aScriptTables[5];
    uint8_t m_bBlend = 1;
    int32_t nRefs = 1;
};

using CNonRotatingTrailPool = CTrailPool<CNonRotatingTrailRef, NonRotatingVaporTrail>;
using CRotatingTrailPool = CTrailPool<CRotatingTrailRef, RotatingVaporTrail>;
using CNonRotatingGroupPool = CTrailPool<CTrailGroupRef<NonRotatingVaporTrail>, CTrailGroup<NonRotatingVaporTrail>>;
using CRotatingGroupPool = CTrailPool<CTrailGroupRef<RotatingVaporTrail>, CTrailGroup<RotatingVaporTrail>>;

// Drops the pool's count (the pool goes at 0) and clears the pointer.
template <class Pool>
void ReleaseTrailPool(Pool** ppPool)
{
    Pool* pPool = *ppPool;
    *ppPool = nullptr;
    if (pPool && --pPool->nRefs == 0) delete pPool;
}

class CTrailManager {
public:
    // The pools and the trail kinds; no file is read.
    CTrailManager();
    ~CTrailManager();
    CTrailManager(const CTrailManager&) = delete;
    CTrailManager& operator=(const CTrailManager&) = delete;

    // Opens the four script files of the game's root folder, hands each to its pool's
    // reader (which reads nothing) and builds the trail kinds.
    void LoadScripts();
    // The fixed table of trail kinds into the style map.
    void BuildTrailKinds();

    // Attaches (or detaches) the style's used trails.
    void AttachStyle(CTrailStyle* pStyle, bool bAttach);
    // The four pools' passes, once a frame after the scene.
    void Render(IDirect3DDevice3* pDevice);
    // Every attached trail let go and the non-rotating pool emptied; the other pools'
    // detached trails fade on.
    void Clear();
    // What a match's end adds: the rotating pool's fading trails go too (the next match's
    // clock may start lower, and their points would wait for it).
    void ClearAtMatchEnd();
    // The trails and groups the four pools hold, attached and detached.
    int CountTrails();

    CNonRotatingTrailPool* GetNonRotatingPool();
    CRotatingTrailPool* GetRotatingPool();
    CNonRotatingGroupPool* GetNonRotatingGroupPool();
    CRotatingGroupPool* GetRotatingGroupPool();
    void ResetNonRotatingPool();
    void ResetRotatingPool();
    void ResetNonRotatingGroupPool();
    void ResetRotatingGroupPool();

    // The set of a kind, inserted (two default trails, no flags) when absent.
    CTrailSet& operator[](const TrailKindKey& key);
    // Inserts the set unless the key is present; the stored set either way.
    CTrailSet& Insert(const TrailKindKey& key, const CTrailSet& set);

    CNonRotatingTrailPool* m_pNonRotatingPool = nullptr;
    CRotatingTrailPool* m_pRotatingPool = nullptr;
    CNonRotatingGroupPool* m_pNonRotatingGroupPool = nullptr;
    CRotatingGroupPool* m_pRotatingGroupPool = nullptr;
    std::map<TrailKindKey, CTrailSet> m_Styles;
};

extern CTrailManager g_TrailManager;
