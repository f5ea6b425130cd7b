// Trees and rocks: models, groups per tile, placement, fire, blasts and clean-up.
#include "landscape/Decorations.h"

#include "effects/EffectEmitter.h"
#include "effects/EffectSeams.h"
#include "landscape/CountedArray.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeFile.h"
#include "landscape/LandscapeScene.h"
#include "movement/GridCell.h"
#include "objects/ObjectRecord.h"
#include "shell/LoopDriver.h"
#include "shell/TraceFile.h"

#include "DataLibrary.h"
#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "Model.h"
#include "RecordBytes.h"
#include "gui/GuiSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

std::vector<C3DModel*> g_apTreeModels;
std::vector<C3DModel*> g_apRockModels;
CLandscapeObjectGroup* g_pLandscapeObjectGroups = nullptr;

namespace {

uint32_t CurrentGameTime() { return GameTime(); }

// Flag of the first material of every decoration model.
constexpr uint32_t kDecorationMaterialFlag = 0x8000;

// Works in two passes: the first counts consecutive names from number 1 until one is absent, the
// second loads them. With numbers 1, 2 and 4 in the library the count is 2 and number 4 is not
// reached.
void LoadModels(std::vector<C3DModel*>* pModels, const char* pszPattern, const char* pszFailure, bool bDebris)
{
    char szName[32];
    int nCount = 0;
    for (;;) {
        std::snprintf(szName, sizeof szName, pszPattern, nCount + 1);
        if (g_ModelsLibrary.FindEntry(szName) < 0)
            break;
        ++nCount;
    }
    pModels->assign(size_t(nCount), nullptr);
    for (int i = 0; i < nCount; ++i) {
        std::snprintf(szName, sizeof szName, pszPattern, i + 1);
        auto* pModel = new C3DModel;
        if (!LoadGameModel(pModel, szName)) {
            TracePrint(1, pszFailure, szName);
            delete pModel;
            // The slot stays null instead of being closed up, because level records address models
            // by index and later ones would otherwise shift.
            continue;
        }
        if (!pModel->m_MaterialDescs.empty()) {
            // The flag goes into the description before the material is created from it, so the
            // material is built with the flag set.
            pModel->m_MaterialDescs[0].m_dwMaterialFlags |= kDecorationMaterialFlag;
            if (!pModel->m_Materials.empty())
                pModel->m_Materials[0].Create(pModel->m_MaterialDescs[0]);
        }
        pModel->Prepare();
        if (bDebris)
            PrepareDebrisModel(pModel, 20);
        pModel->Finalize();
        (*pModels)[size_t(i)] = pModel;
    }
}

// bDebris must have the value used when the same list was loaded, so that debris data is released
// exactly for the models that had it prepared.
void FreeModels(std::vector<C3DModel*>* pModels, bool bDebris)
{
    for (C3DModel* pModel : *pModels) {
        if (!pModel)
            continue;
        if (bDebris)
            ReleaseDebrisModel(pModel);
        // The material is removed while the model still exists, since the call takes pointers into
        // the model's own arrays.
        if (!pModel->m_Materials.empty() && !pModel->m_MaterialDescs.empty())
            RemoveMaterial(&pModel->m_Materials[0], &pModel->m_MaterialDescs[0]);
        delete pModel;
    }
    pModels->clear();
}

// The object leaves its group and its grid cell.
void Unregister(CLandscapeObject* pObject)
{
    // No parent means the object was never placed or has already left, so the grid cell is not
    // touched either. The object itself is not deleted here; that is left to the caller.
    if (!pObject->pParent)
        return;
    pObject->pParent->Detach(pObject, 0);
    // The cell is looked up from the current position, which must therefore still be the one Place
    // filed it under. Moving a placed decoration would leave a stale pointer in its old cell.
    if (CGridCell* pCell = FindGridCell(pObject->vPos.x, pObject->vPos.z))
        pCell->RemoveItem(pObject);
}

// Takes over pObject: it ends up as a child of the tile's group, or is deleted when no tile lies
// under the point. After a null result the caller must not use the pointer it passed.
CLandscapeObject* Place(CLandscapeObject* pObject, C3DModel* pModel, uint32_t dwKind, float x, float y, float z,
                        float fYaw)
{
    CLandscapeObjectGroup* pGroup = FindLandscapeObjectGroup(x, z);
    if (!pGroup) {
        const Vec3 p(x, 0.0f, z);
        CLandscapeTile* pTile = FindTileUnder(&p);
        if (!pTile) {
            delete pObject;
            return nullptr;
        }
        pGroup = new CLandscapeObjectGroup;
        pTile->Attach(pGroup, 0);
        pGroup->Show();
    }
    pObject->Init(pModel, nullptr, dwKind);
    pObject->SetPosition(x, y, z);
    pObject->SetRotation(0.0f, fYaw, 0.0f);
    pObject->Show();
    pGroup->Attach(pObject, 0);
    if (CGridCell* pCell = FindGridCell(x, z))
        pCell->AddItem(pObject);
    return pObject;
}

// Every child of every group, each child's next sibling taken first (a child may go).
template <class Fn>
void ForEachDecoration(Fn fn)
{
    for (CLandscapeObjectGroup* pGroup = g_pLandscapeObjectGroups; pGroup; pGroup = pGroup->m_pNextGroup) {
        for (C3DObject* c = pGroup->pFirstChild; c;) {
            C3DObject* pNext = c->pNext;
            fn(c);
            c = pNext;
        }
    }
}

} // namespace

// ---- Models ---------------------------------------------------------------------------

void LoadTreeAndRockModels()
{
    LoadModels(&g_apTreeModels, "0tree%d.a3d", "Failed To Load Tree Model: %s", true);
    LoadModels(&g_apRockModels, "0rock%d.a3d", "Failed To Load Rock Model: %s", false);
}

void FreeTreeAndRockModels()
{
    FreeModels(&g_apTreeModels, true);
    FreeModels(&g_apRockModels, false);
}

// ---- Groups ---------------------------------------------------------------------------

CLandscapeObjectGroup::CLandscapeObjectGroup()
{
    dwKind = KIND_DECORATION_GROUP;
    // Each new group links itself in at the head, so no other code has to register it for the
    // passes over all decorations.
    m_pNextGroup = g_pLandscapeObjectGroups;
    g_pLandscapeObjectGroups = this;
}

CLandscapeObjectGroup::~CLandscapeObjectGroup()
{
    // Clears the head for all groups instead of unlinking this one. Once any group is destroyed
    // the passes find nothing, so groups have to go together, not singly during play.
    g_pLandscapeObjectGroups = nullptr;
}

void CLandscapeObjectGroup::Prerender()
{
    // The flag is global and holds only while the children are prerendered; it ends at 0 whatever
    // it was before.
    g_bForceCull = 1;
    C3DObject::Prerender();
    g_bForceCull = 0;
}

int CLandscapeObjectGroup::Render()
{
    IDirect3DDevice3* pDevice = g_lpD3DDevice3;
    // The first material of the first child serves the whole group, as the children do not set
    // their own. An empty group sets no state at all.
    C3DModel* pModel = pFirstChild ? pFirstChild->pModel : nullptr;
    if (pDevice && pModel && !pModel->m_Materials.empty()) {
        const CMaterial& material = pModel->m_Materials[0];
        g_hrLastError = pDevice->SetLightState(D3DLIGHTSTATE_MATERIAL, material.m_hMaterial);
        g_hrLastError = pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        g_hrLastError = pDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        g_hrLastError = pDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        g_hrLastError = pDevice->SetTexture(0, material.m_pCurrentTexture);
    }
    const int nDrawn = C3DObject::Render();
    if (pDevice) {
        // Blending is switched off again so that whatever is drawn after the group does not
        // inherit it.
        g_hrLastError = pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        g_hrLastError = pDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    }
    return nDrawn;
}

// ---- Trees and rocks ------------------------------------------------------------------

CLandscapeObject::CLandscapeObject()
{
    // CLandscapeRock is built through this constructor too, so rocks carry the same hit points
    // although their TakeDamage ignores damage.
    m_dwMaxHitPoints = kTreeHitPoints;
    m_dwCurrentHitPoints = kTreeHitPoints;
    m_dwTimeOfDeath = 0;
    // The group sets the material and texture for all of its children.
    dwDrawOptions |= 0x02;
}

CLandscapeObject::~CLandscapeObject()
{
    FreeEffectArray(&m_pFireEmitters, &m_nFireEmitters);
}

void CLandscapeObject::TakeDamage(int nDamage, int)
{
    // The subtraction is done in 64 bits because the hit points are unsigned: 5 left with a damage
    // of 20 gives -5, which is clamped to 0 instead of wrapping to a huge value. A damage of 1
    // halves to 0 and takes nothing.
    const int64_t nLeft = int64_t(m_dwCurrentHitPoints) - nDamage / 2;
    m_dwCurrentHitPoints = uint32_t(std::clamp<int64_t>(nLeft, 0, UINT32_MAX));

    if (m_dwCurrentHitPoints < 1) {
        const float afSize[2] = {fRadius, fRadius};
        // The debris is made from this object, so it has to be spawned before the object leaves
        // its group and is deleted. Nothing may touch a member after the delete, and callers must
        // treat their pointer as gone once this returns.
        SpawnDebris(this, CurrentGameTime(), g_pLandscape, afSize, 1, 2.0f, 1.0f, 0.0873f);
        Unregister(this);
        delete this;
        return;
    }

    if (!pModel)
        return;
    // Remembered before the loop, since the first emitter added makes the pointer non-null. It
    // thus stays true for the whole first pass, which adds one emitter per pair of points; later
    // hits only refresh the existing ones.
    const bool bWasEmpty = m_pFireEmitters == nullptr;
    // Fires sit at the model's point pairs b1 and bh1, b2 and bh2 and so on, up to the first
    // incomplete pair. A model without b1 and bh1 takes damage but never burns.
    for (int n = 1;; ++n) {
        char szBase[16], szTop[16];
        std::snprintf(szBase, sizeof szBase, "b%d", n);
        std::snprintf(szTop, sizeof szTop, "bh%d", n);
        Vec3 b, bh;
        if (!pModel->FindPoint(szBase, &b) || !pModel->FindPoint(szTop, &bh))
            break;
        // The cap of 0.6 gives even a lightly damaged tree flames of 0.4 times the span between
        // its points. At 5000 of 20000 hit points the ratio is 0.25 and the flames reach 0.75 of
        // the span.
        const float fRatio = std::min(float(m_dwCurrentHitPoints) / float(m_dwMaxHitPoints), 0.6f);
        const float fWidth = 2.0f * std::max(bh.x - b.x, bh.z - b.z);
        const float fHeight = (bh.y - b.y) * (1.0f - fRatio);

        EffectSpawnInfo info = {};
        info.m_dwFlags = 0x20000002;
        info.m_nKind = 4;
        info.m_vPos = Vec3(b.x, b.y + 1.5f, b.z);
        info.m_fWidth = fWidth;
        info.m_fHeight = fHeight;
        info.m_vAxis = Vec3(0.0f, 1.0f, 0.0f);

        if (bWasEmpty) {
            // The returned array is stored before the reference to its last element is taken, so
            // the reference belongs to the grown array.
            m_pFireEmitters = GrowEffectArray(m_pFireEmitters, &m_nFireEmitters, 1);
            CEffectEmitter& emitter = m_pFireEmitters[m_nFireEmitters - 1];
            emitter.SetObject(this);
            emitter.Init(0, 10, 2);
            emitter.Start(CurrentGameTime());
            emitter.SetRate(2);
        }
        if (n - 1 < m_nFireEmitters)
            m_pFireEmitters[n - 1].SetEffect(&info);
    }
}

void CLandscapeObject::UpdateEffects()
{
    const uint32_t dwTime = CurrentGameTime();
    for (int i = 0; i < m_nFireEmitters; ++i)
        m_pFireEmitters[i].Update(dwTime);
}

void CLandscapeObject::UpdateSlice()
{
    // Having emitters is what marks a tree as burning. The 3 is halved and truncated to 1 hit
    // point, so a full tree would take 20000 slices to burn down. The call also resizes the
    // flames, and on the last hit point it deletes this object.
    if (m_nFireEmitters > 0)
        TakeDamage(3, kNoAttackerType);
}

// ---- Placement ------------------------------------------------------------------------

CLandscapeObject* PlaceTree(C3DModel* pModel, float x, float y, float z, float fYaw)
{
    // Null is an expected argument here: a model that failed to load leaves a null entry in the
    // list.
    if (!pModel)
        return nullptr;
    return Place(new CLandscapeObject, pModel, KIND_TREE, x, y, z, fYaw);
}

CLandscapeObject* PlaceRock(C3DModel* pModel, float x, float y, float z, float fYaw)
{
    if (!pModel)
        return nullptr;
    return Place(new CLandscapeRock, pModel, KIND_ROCK, x, y, z, fYaw);
}

CLandscapeTile* FindTileUnder(const Vec3* pPoint)
{
    // The same walk as the landscape's own tile search.
    return g_pLandscape ? g_pLandscape->FindTile(pPoint) : nullptr;
}

namespace {

// Looks only at the tile's direct children, which is where Place attaches groups. A null tile
// gives null, so callers can pass a search result straight in.
CLandscapeObjectGroup* GroupOf(C3DObject* pTile)
{
    for (C3DObject* c = pTile ? pTile->pFirstChild : nullptr; c; c = c->pNext)
        if (c->dwKind == KIND_DECORATION_GROUP)
            return static_cast<CLandscapeObjectGroup*>(c);
    return nullptr;
}

} // namespace

CLandscapeObjectGroup* FindLandscapeObjectGroup(float x, float z)
{
    const Vec3 p(x, 0.0f, z);
    return GroupOf(FindTileUnder(&p));
}

// ---- The simulation's passes ----------------------------------------------------------

void SliceLandscapeObjects()
{
    // The cast relies on groups holding nothing but CLandscapeObject children. A tree may burn
    // down and delete itself in this pass, which the walk allows for.
    ForEachDecoration([](C3DObject* c) { static_cast<CLandscapeObject*>(c)->UpdateSlice(); });
}

void UpdateLandscapeObjectEffects()
{
    ForEachDecoration([](C3DObject* c) { static_cast<CLandscapeObject*>(c)->UpdateEffects(); });
}

void DamageTreesInBlast(const BlastRecord* pBlast)
{
    if (!pBlast || !g_pLandscape)
        return;
    // Only one tile is searched, so a tree on a neighbouring tile is not hurt even when it stands
    // within the radius.
    CLandscapeObjectGroup* pGroup = GroupOf(g_pLandscape->FindTile(&pBlast->vCentre));
    if (!pGroup)
        return;
    const Vec3& c = pBlast->vCentre;
    // The substitute of 1.0 also keeps the division by r below from dividing by zero.
    const float r = pBlast->wRadius ? float(pBlast->wRadius) : 1.0f;
    for (C3DObject* pChild = pGroup->pFirstChild; pChild;) {
        C3DObject* pNext = pChild->pNext;
        if (pChild->dwKind == KIND_TREE) {
            const Vec3 p = *pChild->GetWorldPosition();
            const float t = pChild->fRadius;
            // A comparison of bounding boxes that spares distant trees the square root.
            const bool bNear = c.x - r < p.x + t && p.x - t < c.x + r && c.z - r < p.z + t && p.z - t < c.z + r &&
                               c.y - r < p.y + t && p.y - t < c.y + r;
            if (bNear) {
                const float dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
                // Distance to the tree's bounding sphere, 0 when the centre lies inside it. With
                // radius 10, damage 100 and a tree of radius 2 whose position is 7 away, d is 5
                // and the amount 50, of which TakeDamage takes 25 hit points.
                const float d = std::max(std::sqrt(dx * dx + dy * dy + dz * dz) - t, 0.0f);
                const float fAmount = (r - d) * float(pBlast->nDamage) / r;
                // Trees near a corner of the box can still be farther away than r, which makes the
                // amount negative and would otherwise heal them.
                if (fAmount > 0.0f)
                    static_cast<CLandscapeObject*>(pChild)->TakeDamage(FloatToInt(fAmount), pBlast->nAttackerType);
            }
        }
        pChild = pNext;
    }
}

void RemoveAllTrees()
{
    ForEachDecoration([](C3DObject* c) {
        if (c->dwKind != KIND_TREE)
            return;
        auto* pTree = static_cast<CLandscapeObject*>(c);
        // Deleting directly instead of going through TakeDamage removes the tree without debris.
        Unregister(pTree);
        delete pTree;
    });
}

// ---- The level's decorations ----------------------------------------------------------

namespace {

void PlaceFromRecords(const LndScenery* pRecords, int nCount, const std::vector<C3DModel*>& models,
                      CLandscapeObject* (*pfnPlace)(C3DModel*, float, float, float, float), const char* pszMissing)
{
    for (int i = 0; i < nCount && pRecords; ++i) {
        const LndScenery& r = pRecords[i];
        // The sign is tested before the cast to size_t, which would turn a negative number into a
        // huge one. A valid index whose model failed to load passes this test and is dropped by
        // the placing function without a trace line.
        if (r.nModel < 0 || size_t(r.nModel) >= models.size()) {
            TracePrint(1, pszMissing, r.nModel);
            continue;
        }
        pfnPlace(models[size_t(r.nModel)], r.x, r.y, r.z, r.fYaw);
    }
}

} // namespace

void PlaceTreesAndRocks(CLandscapeFile* pLevel)
{
    if (!pLevel || !g_pLandscape)
        return;
    // Trees go in before rocks, in record order. Saved games match decorations by the order of the
    // groups and their children, so changing this order would make existing saves fail to load.
    PlaceFromRecords(pLevel->m_pTrees, pLevel->m_nTrees, g_apTreeModels, PlaceTree, "ERROR: Tree Model# %d not found");
    PlaceFromRecords(pLevel->m_pRocks, pLevel->m_nRocks, g_apRockModels, PlaceRock, "ERROR: Rock Model# %d not found");
}

// ---- Saved games ----------------------------------------------------------------------

namespace {

struct SavedDecoration {
    uint32_t dwKind = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t dwHitPoints = 0;
    uint32_t bBurning = 0;
};

// Six fields of 4 bytes each. This has to change together with SavedDecoration and with what
// SaveDecorationState writes per object.
constexpr size_t kSavedDecorationBytes = 24;
// More than any level places: a count above it is a damaged part.
constexpr int32_t kMaxSavedDecorations = 1 << 20;

// Compares bit patterns, not values: 0.0 and -0.0 count as different. Positions come from the same
// level records each time, so no tolerance is needed.
bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

void SaveDecorationState(std::vector<uint8_t>& out)
{
    std::vector<CLandscapeObject*> all;
    ForEachDecoration([&all](C3DObject* c) { all.push_back(static_cast<CLandscapeObject*>(c)); });
    PutU32(out, uint32_t(all.size()));
    for (const CLandscapeObject* p : all) {
        PutU32(out, p->dwKind);
        PutF32(out, p->vPos.x);
        PutF32(out, p->vPos.y);
        PutF32(out, p->vPos.z);
        PutU32(out, p->m_dwCurrentHitPoints);
        // Only the fact of burning is stored; loading rebuilds the emitters from the model's
        // points.
        PutU32(out, p->m_nFireEmitters > 0 ? 1u : 0u);
    }
}

// Reads and checks everything first and changes the scene only in the last loop, so every failure
// leaves the decorations as they were.
bool LoadDecorationState(CRecordReader& in)
{
    int32_t nSaved = 0;
    if (!in.ReadCount(kMaxSavedDecorations, kSavedDecorationBytes, &nSaved)) return false;
    std::vector<SavedDecoration> saved(static_cast<size_t>(nSaved));
    for (SavedDecoration& d : saved) {
        if (!in.ReadU32(&d.dwKind) || !in.ReadF32(&d.x) || !in.ReadF32(&d.y) || !in.ReadF32(&d.z) ||
            !in.ReadU32(&d.dwHitPoints) || !in.ReadU32(&d.bBurning))
            return false;
    }
    // The saved decorations are those of the level that still stood, in the same order:
    // each placed one either is the next saved one or had fallen.
    std::vector<CLandscapeObject*> all;
    ForEachDecoration([&all](C3DObject* c) { all.push_back(static_cast<CLandscapeObject*>(c)); });
    // Holds pointers into saved, which must not be resized from here on. An entry left null marks
    // a decoration that had fallen.
    std::vector<const SavedDecoration*> match(all.size(), nullptr);
    size_t j = 0;
    // Both lists are walked in step, and j advances only on a match. With A, B, C, D placed and A,
    // C saved, B and D stay unmatched and are removed below.
    for (size_t i = 0; i < all.size() && j < saved.size(); ++i) {
        const CLandscapeObject* p = all[i];
        const SavedDecoration& d = saved[j];
        if (p->dwKind == d.dwKind && SameFloat(p->vPos.x, d.x) && SameFloat(p->vPos.y, d.y) &&
            SameFloat(p->vPos.z, d.z)) {
            // Standing decorations have at least 1 hit point, so a 0 here cannot come from a valid
            // save.
            if (d.dwHitPoints < 1 || d.dwHitPoints > p->m_dwMaxHitPoints || d.bBurning > 1) return false;
            match[i] = &d;
            ++j;
        }
    }
    // A saved entry without a partner means the lists differ in content or order, so the state
    // belongs to other decorations.
    if (j != saved.size()) return false;
    for (size_t i = 0; i < all.size(); ++i) {
        CLandscapeObject* p = all[i];
        if (!match[i]) {
            Unregister(p);
            delete p;
            continue;
        }
        // The hit points must be set before the fires are lit, because the flame height is
        // computed from them. A damage of 0 takes nothing off, and with at least 1 hit point left
        // the tree cannot fall here. For a rock the call does nothing.
        p->m_dwCurrentHitPoints = match[i]->dwHitPoints;
        // A burning tree lights its fires as the damage that set it burning did.
        if (match[i]->bBurning && p->m_nFireEmitters == 0) p->TakeDamage(0, kNoAttackerType);
    }
    return true;
}
