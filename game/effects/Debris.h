// Debris: a destroyed unit, building or tree near the viewer flies apart. Fragment sets are
// cut from the models once, at level load; breaking an object up only makes flying pieces
// from them, which rise, spin, trail puffs and sink into the ground or go after ten seconds.
// Presentation only: the pieces draw from the presentation generator, are no game objects
// and never touch the world.
#pragma once

#include "3DObject.h"

#include <cstdint>
#include <vector>

class C3DModel;
class CLandscape;

// The fragments of one model, each a container of a detailed child drawn up to the middle of
// the fog and an empty one beyond.
struct DebrisSet {
    C3DModel* pModel = nullptr;
    int nFragments = 0;
    std::vector<C3DModel*> apFragments;
    std::vector<Vec3> aPositions;     // each fragment's centre in the model's space
    std::vector<CEuler> aRotations;   // the frame of each fragment (order 513)
};
extern std::vector<DebrisSet> g_aDebrisSets;

// The set of a model, null when it has none.
DebrisSet* FindDebrisSet(const C3DModel* pModel);
// Cuts and registers the model's fragments unless it has them: 1 when it has a set
// afterwards, 0 when the model has no triangles. nKind is not used.
int PrepareDebris(C3DModel* pModel, int nKind);
// The model's set and its fragments go (with the pieces flying with them).
void FreeDebrisSet(C3DModel* pModel);
void FreeAllDebrisSets();

// Debris flags.
enum : uint32_t {
    DEBRIS_ANY = 0x01,
    DEBRIS_OWNS_MODEL = 0x02,
    DEBRIS_NO_SPAWN_PUFFS = 0x08,
    DEBRIS_BLAST = 0x10,
    DEBRIS_BLOOD = 0x20,
    DEBRIS_SMOKE = 0x40,
};
constexpr uint32_t kDebrisLife = 10000;   // ms

class CDebris : public C3DObject {
public:
    CDebris();
    ~CDebris() override;
    int Animate(DWORD dwTime) override;

    // The piece of a model at its source (a fragment's centre and frame, or none: the whole
    // node). bWorld: the source's world transform is the piece's (a child node).
    void Init(C3DModel* pModel, C3DObject* pSource, const Vec3* pPos, const CEuler* pRot, const float* pfPuffSize,
              DWORD dwTime, CLandscape* pLandscape, float fHeightRange, float fDistanceRange, float fSpinRange,
              bool bWorld = false);
    void SetFlags(DWORD dwFlags);
    // One motion step to the time; 0 when the piece has gone.
    int Move(DWORD dwTime);

    CDebris* m_pNewer = nullptr;
    CDebris* m_pOlder = nullptr;
    DWORD m_dwLastPuffTime = 0;
    float m_afPuffSize[2] = {};
    C3DMatrix m_matHeading;
    float m_fHorzSpeed = 0.0f;
    float m_fVertSpeed = 0.0f;
    CEuler m_Spin;
    DWORD m_dwStartTime = 0;
    DWORD m_dwEndTime = 0;
    DWORD m_dwLastTime = 0;
    DWORD m_dwFlags = 0;
    bool m_bRemoved = false;

private:
    void Remove();
};

extern CDebris* g_pOldestDebris;
extern CDebris* g_pNewestDebris;
extern CLandscape* g_pDebrisLandscape;
// All bits, with the spawn-puff skip cleared unless "Effect Trails" is on.
extern uint32_t g_dwDebrisFlagMask;

// Breaks the object up at the game time: 0 when it is out of view range, else 1.
int SpawnDebrisPieces(C3DObject* pObject, DWORD dwTime, CLandscape* pLandscape, const float* pfPuffSize,
                      DWORD dwFlags, float fHeightRange, float fDistanceRange, float fSpinRange);
// One piece of the node's own model, then its children (at any frame rate).
int BreakUpNode(C3DObject* pNode, DWORD dwTime, CLandscape* pLandscape, const float* pfPuffSize, DWORD dwFlags,
                float fHeightRange, float fDistanceRange, float fSpinRange, bool bWorld);
// Every piece's slice step, oldest first.
void UpdateAllDebris(DWORD dwTime);
// The pieces alive now.
int CountDebris();
// Every piece goes at once (the match screen closes).
void RemoveAllDebris();
