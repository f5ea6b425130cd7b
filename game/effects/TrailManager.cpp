// The trail pools' passes, the trail manager and the fixed table of trail kinds.
#include "effects/TrailManager.h"

#include "effects/EffectSpawn.h"
#include "match/LevelLoad.h"

#include "DebugStream.h"
#include "Direct3DDevice.h"

#include "win/platform.h"
#include "win/windows.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Keeps vapour trails in four pools, draws them, and holds a table of trail settings by kind. A
// pool has an attached list, drawn as it stands, and a detached list, which is also aged at each
// drawing and loses its finished elements. AttachStyle puts a style's trails in the first list and
// later moves them to the second. Each pool's Render saves the device states it changes, sets its
// own, draws, and puts the old ones back. The getters make pools on demand; the constructor and
// LoadScripts both build the kinds.
CTrailManager g_TrailManager;

// ---- The pools' passes ----------------------------------------------------------------------

namespace {

template <class Trail>
void DrawAttached(CTrailRef<Trail>& ref, IDirect3DDevice3* pDevice)
{
    ref.Get()->Draw(pDevice);
}

template <class Trail>
void DrawAttached(CTrailGroupRef<Trail>& ref, IDirect3DDevice3* pDevice)
{
    if (!ref) ref.Reset();
    ref.Get()->Draw(pDevice);
}

// Ages and draws a trail whose owner has gone; false when it has faded out (not drawn).
template <class Trail>
bool DrawDetached(CTrailRef<Trail>& ref, float fTime, IDirect3DDevice3* pDevice)
{
    // Static so that its memory is reused from trail to trail and frame to frame; there is one for
    // each trail type, so two threads must not draw the same type at once.
    static std::vector<D3DLVERTEX> s_Vertices;  // laid by each trail in turn
    return ref.Get()->RefreshAndDraw(fTime, pDevice, &s_Vertices);
}

// A detached group stays while it holds trails, faded out or not.
template <class Trail>
bool DrawDetached(CTrailGroupRef<Trail>& ref, float fTime, IDirect3DDevice3* pDevice)
{
    if (!ref) ref.Reset();
    CTrailGroup<Trail>* pGroup = ref.Get();
    // An inactive group isn't aged but is still drawn. Only an empty one returns false, which
    // makes the pool erase it.
    if (pGroup->m_bActive)
        for (Trail& trail : pGroup->m_Trails) trail.Refresh(fTime);
    if (pGroup->m_Trails.empty()) return false;
    pGroup->Draw(pDevice);
    return true;
}

// The states a pass changes, kept and put back as they were.
constexpr D3DRENDERSTATETYPE kPassStates[] = {
    D3DRENDERSTATE_CULLMODE, D3DRENDERSTATE_ALPHABLENDENABLE, D3DRENDERSTATE_FOGENABLE,
    D3DRENDERSTATE_ZWRITEENABLE, D3DRENDERSTATE_SRCBLEND, D3DRENDERSTATE_DESTBLEND,
    D3DRENDERSTATE_TEXTUREMAPBLEND,
};
constexpr int kPassStateCount = int(sizeof kPassStates / sizeof kPassStates[0]);

// Each value has a flag that tells whether the device could report it. RestorePass skips those
// without one, so the zero defaults here are never written to the device.
struct SavedPassStates {
    DWORD adwStates[kPassStateCount] = {};
    bool abSaved[kPassStateCount] = {};
    IDirect3DTexture2* pTexture = nullptr;
    bool bTexture = false;
    D3DMATRIX world = {};
    bool bWorld = false;
};

// All reading is done before the first change, or the pass would save its own settings.
// TEXTUREMAPBLEND is changed only when bBlend is set, but is saved either way, so RestorePass
// needn't know which branch ran.
void SetUpPass(IDirect3DDevice3* pDevice, uint8_t bBlend, SavedPassStates* pSaved)
{
    for (int i = 0; i < kPassStateCount; ++i)
        pSaved->abSaved[i] = SUCCEEDED(pDevice->GetRenderState(kPassStates[i], &pSaved->adwStates[i]));
    pSaved->bTexture = SUCCEEDED(pDevice->GetTexture(0, &pSaved->pTexture));
    pSaved->bWorld = SUCCEEDED(pDevice->GetTransform(D3DTRANSFORMSTATE_WORLD, &pSaved->world));

    g_hrLastError = pDevice->SetTexture(0, g_pSmokeTexture);
    g_hrLastError = pDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    g_hrLastError = pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    g_hrLastError = pDevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE);
    g_hrLastError = pDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    if (!bBlend) {
        g_hrLastError = pDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        g_hrLastError = pDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    } else {
        // Every pool kind blends by the inverse source alpha on both sides; with the trail
        // vertices' alpha of 0 that adds the trail to the picture.
        g_hrLastError = pDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVSRCALPHA);
        g_hrLastError = pDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        g_hrLastError = pDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA);
    }
    // The trails' vertices are in world space.
    D3DMATRIX identity;
    const C3DMatrix one;
    std::memcpy(&identity, &one, sizeof identity);
    g_hrLastError = pDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
}

// Undoes SetUpPass from the same record, which must not be used twice, since the saved texture's
// reference is released here.
void RestorePass(IDirect3DDevice3* pDevice, SavedPassStates* pSaved)
{
    for (int i = kPassStateCount - 1; i >= 0; --i)
        if (pSaved->abSaved[i]) g_hrLastError = pDevice->SetRenderState(kPassStates[i], pSaved->adwStates[i]);
    if (pSaved->bTexture) {
        g_hrLastError = pDevice->SetTexture(0, pSaved->pTexture);
        // GetTexture gave the pass a reference of its own.
        if (pSaved->pTexture) pSaved->pTexture->Release();
    }
    if (pSaved->bWorld) g_hrLastError = pDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &pSaved->world);
}

} // namespace

template <class Element, class Template>
CTrailPool<Element, Template>::~CTrailPool()
{
    Clear();
}

// With nothing to draw it returns before touching the device, so an empty pool costs no state
// changes. The attached elements are drawn first, then the detached ones.
template <class Element, class Template>
void CTrailPool<Element, Template>::Render(IDirect3DDevice3* pDevice)
{
    if (m_Attached.empty() && m_Detached.empty()) return;
    if (!pDevice) return;
    SavedPassStates saved;
    SetUpPass(pDevice, m_bBlend, &saved);
    for (Element& element : m_Attached) DrawAttached(element, pDevice);
    // Milliseconds to seconds: a frame time of 1500 gives 1.5.
    const float fTime = float(g_dwFrameTime) / 1000.0f;
    // erase returns the element after the one removed, so the iterator is stepped only when an
    // element is kept.
    for (auto it = m_Detached.begin(); it != m_Detached.end();) {
        if (DrawDetached(*it, fTime, pDevice))
            ++it;
        else
            it = m_Detached.erase(it);
    }
    RestorePass(pDevice, &saved);
}

// Besides emptying the lists it sets m_bBlend back to 1, so the next Render takes the inverse
// source alpha branch of SetUpPass.
template <class Element, class Template>
void CTrailPool<Element, Template>::Clear()
{
    m_Attached.clear();
    m_Templates.clear();
    m_Detached.clear();
    m_aScriptTables[0].clear();
    m_aScriptTables[3].clear();
    m_aScriptTables[4].clear();
    m_bBlend = 1;
}

// The member bodies are in this source file, so each pool type used elsewhere has to be
// instantiated here or its callers won't link.
template class CTrailPool<CNonRotatingTrailRef, NonRotatingVaporTrail>;
template class CTrailPool<CRotatingTrailRef, RotatingVaporTrail>;
template class CTrailPool<CTrailGroupRef<NonRotatingVaporTrail>, CTrailGroup<NonRotatingVaporTrail>>;
template class CTrailPool<CTrailGroupRef<RotatingVaporTrail>, CTrailGroup<RotatingVaporTrail>>;

// ---- The manager ----------------------------------------------------------------------------

CTrailManager::CTrailManager()
{
    // The pools the script step would make, and the kinds; the files themselves are opened
    // by LoadScripts once the game's folder is known.
    GetNonRotatingPool();
    GetRotatingPool();
    GetNonRotatingGroupPool();
    GetRotatingGroupPool();
    // This runs while the program's globals are being constructed. It can read kTrailKinds,
    // defined further down, because a constexpr table needs no run-time construction.
    BuildTrailKinds();
}

CTrailManager::~CTrailManager()
{
    m_Styles.clear();
    ReleaseTrailPool(&m_pRotatingGroupPool);
    ReleaseTrailPool(&m_pNonRotatingGroupPool);
    ReleaseTrailPool(&m_pRotatingPool);
    ReleaseTrailPool(&m_pNonRotatingPool);
}

namespace {

// The folder and name are joined with nothing between them, so GetExeFolder has to end its path
// with a separator. The stream is opened only if the path can be mapped to the host's.
template <class Pool>
void ReadScriptFile(const char* pszName, Pool* pPool)
{
    char szPath[MAX_PATH];
    GetExeFolder(szPath);
    const std::string strPath = std::string(szPath) + pszName;
    std::string strHost;
    std::ifstream in;
    if (PlatformMapPath(strPath.c_str(), &strHost)) in.open(strHost);
    // A missing file leaves the stream failed; the reader reads nothing either way.
    (void)pPool->ReadScript(in);
}

} // namespace

void CTrailManager::LoadScripts()
{
    ReadScriptFile("script\\rotating trails", GetNonRotatingPool());
    ReadScriptFile("script\\non rotating trails", GetRotatingPool());
    ReadScriptFile("script\\non rotating trails", GetNonRotatingGroupPool());
    ReadScriptFile("script\\multi rotating trails", GetRotatingGroupPool());
    BuildTrailKinds();
}

// Attaching adds a reference for each trail the style's flags select. Detaching finds the element
// by its shared body, not by its position, and does nothing if it isn't there. The flags must be
// the same at both calls, or a trail stays attached.
void CTrailManager::AttachStyle(CTrailStyle* pStyle, bool bAttach)
{
    if (!pStyle) return;
    CTrailSet& set = pStyle->m_Set;
    if (bAttach) {
        if (set.m_Flags.bUseNonRotating) GetNonRotatingPool()->m_Attached.push_back(set.m_NonRotating);
        if (set.m_Flags.bUseRotating) GetRotatingPool()->m_Attached.push_back(set.m_Rotating);
        return;
    }
    // The element moves to the detached list: the trail's count is the same afterwards.
    auto detach = [](auto* pPool, const auto& ref) {
        for (auto it = pPool->m_Attached.begin(); it != pPool->m_Attached.end(); ++it)
            if (it->Body() == ref.Body()) {
                // After the splice the iterator belongs to the detached list, so the loop must not
                // go on with it; the return sees to that.
                pPool->m_Detached.splice(pPool->m_Detached.end(), pPool->m_Attached, it);
                return;
            }
    };
    if (set.m_Flags.bUseNonRotating) detach(GetNonRotatingPool(), set.m_NonRotating);
    if (set.m_Flags.bUseRotating) detach(GetRotatingPool(), set.m_Rotating);
}

void CTrailManager::Render(IDirect3DDevice3* pDevice)
{
    GetNonRotatingPool()->Render(pDevice);
    GetRotatingPool()->Render(pDevice);
    GetNonRotatingGroupPool()->Render(pDevice);
    GetRotatingGroupPool()->Render(pDevice);
}

void CTrailManager::Clear()
{
    GetNonRotatingPool()->m_Attached.clear();
    GetRotatingPool()->m_Attached.clear();
    GetNonRotatingGroupPool()->m_Attached.clear();
    GetRotatingGroupPool()->m_Attached.clear();
    GetNonRotatingPool()->Clear();
}

// Clear leaves the rotating pool's detached trails to fade out in later Render calls; at the end
// of a match they are dropped at once.
void CTrailManager::ClearAtMatchEnd()
{
    Clear();
    GetRotatingPool()->m_Detached.clear();
}

// Counts list elements, so a group counts as one however many trails it holds.
int CTrailManager::CountTrails()
{
    const auto held = [](const auto* pPool) { return int(pPool->m_Attached.size() + pPool->m_Detached.size()); };
    return held(GetNonRotatingPool()) + held(GetRotatingPool()) + held(GetNonRotatingGroupPool()) +
           held(GetRotatingGroupPool());
}

namespace {

// The old pool is released before the new one is made, so a pool pointer taken from a getter
// earlier must not be used after a reset.
template <class Pool>
void ResetPool(Pool** ppPool)
{
    ReleaseTrailPool(ppPool);
    *ppPool = new Pool;
}

// Makes the pool at first use, so the getters never return null and their callers don't check.
template <class Pool>
Pool* PoolOf(Pool** ppPool)
{
    if (!*ppPool) ResetPool(ppPool);
    return *ppPool;
}

} // namespace

CNonRotatingTrailPool* CTrailManager::GetNonRotatingPool() { return PoolOf(&m_pNonRotatingPool); }
CRotatingTrailPool* CTrailManager::GetRotatingPool() { return PoolOf(&m_pRotatingPool); }
CNonRotatingGroupPool* CTrailManager::GetNonRotatingGroupPool() { return PoolOf(&m_pNonRotatingGroupPool); }
CRotatingGroupPool* CTrailManager::GetRotatingGroupPool() { return PoolOf(&m_pRotatingGroupPool); }
void CTrailManager::ResetNonRotatingPool() { ResetPool(&m_pNonRotatingPool); }
void CTrailManager::ResetRotatingPool() { ResetPool(&m_pRotatingPool); }
void CTrailManager::ResetNonRotatingGroupPool() { ResetPool(&m_pNonRotatingGroupPool); }
void CTrailManager::ResetRotatingGroupPool() { ResetPool(&m_pRotatingGroupPool); }

// An unknown key gets a default set and stays in the table, so even a mere lookup can make it
// grow.
CTrailSet& CTrailManager::operator[](const TrailKindKey& key)
{
    auto it = m_Styles.find(key);
    if (it == m_Styles.end()) {
        it = m_Styles.emplace(key, CTrailSet()).first;
        it->second.Assign(CTrailSet());
    }
    return it->second;
}

// emplace doesn't replace: if the key is already there, the passed set is ignored and the existing
// one is returned.
CTrailSet& CTrailManager::Insert(const TrailKindKey& key, const CTrailSet& set)
{
    return m_Styles.emplace(key, set).first->second;
}

// ---- The trail kinds ------------------------------------------------------------------------

namespace {

struct TrailParameters {
    float fSpacing, fLifetime, fWidth;
    float afInner[3], afOuter[3];
};

// A row is found by kind and variant together, so 43 appears twice, as 51 and 52. An empty {} for
// the second trail leaves all its parameters at zero.
struct TrailKindRow {
    int32_t nKind, nVariant;
    TrailParameters rotating, nonRotating;
};

// Both trails of every kind. Only the rotating trail of a kind is ever used; the other is
// kept with the kind (its lifetime caps a projectile's trail).
constexpr TrailKindRow kTrailKinds[] = {
    {43, 51, {10.0f, 1.8f, 3.0f, {250, 100, 0}, {0, 0, 0}}, {30.0f, 1.2f, 4.3f, {210, 100, 20}, {0, 0, 0}}},
    {43, 52, {0.0f, 0.0f, 0.0f, {0, 0, 0}, {0, 0, 0}}, {20.0f, 0.6f, 4.3f, {20, 20, 20}, {0, 0, 0}}},
    {12, 0, {10.0f, 0.12f, 0.7f, {50, 50, 40}, {0, 0, 0}}, {}},
    {13, 0, {10.0f, 0.15f, 0.8f, {60, 60, 65}, {0, 0, 0}}, {}},
    {14, 0, {10.0f, 0.27f, 0.93f, {90, 30, 30}, {0, 0, 0}}, {}},
    {15, 0, {10.0f, 0.35f, 0.93f, {180, 180, 180}, {0, 0, 0}}, {}},
    {19, 0, {10.0f, 1.2f, 2.5f, {60, 70, 25}, {90, 0, 0}}, {}},
    {20, 0, {10.0f, 1.6f, 2.8f, {80, 70, 25}, {0, 90, 0}}, {}},
    {21, 0, {10.0f, 1.8f, 3.0f, {60, 130, 85}, {0, 0, 90}}, {}},
    {31, 0, {10.0f, 0.4f, 1.2f, {50, 50, 60}, {0, 0, 0}}, {}},
    {32, 0, {10.0f, 0.55f, 1.4f, {75, 110, 70}, {0, 0, 0}}, {}},
    {33, 0, {10.0f, 0.65f, 1.6f, {170, 100, 100}, {0, 0, 0}}, {}},
    {34, 0, {10.0f, 0.55f, 1.6f, {100, 50, 150}, {0, 0, 0}}, {}},
    {36, 0, {15.0f, 1.5f, 1.7f, {80, 80, 80}, {0, 0, 0}}, {}},
    {37, 0, {15.0f, 1.9f, 1.9f, {120, 140, 120}, {0, 80, 0}}, {}},
    {3, 0, {5.0f, 1.5f, 1.55f, {190, 150, 120}, {0, 0, 0}}, {5.0f, 1.5f, 1.6f, {80, 30, 5}, {0, 0, 0}}},
    {4, 0, {7.0f, 2.3f, 2.3f, {150, 190, 130}, {20, 0, 0}}, {5.0f, 2.0f, 2.1f, {105, 50, 20}, {0, 0, 0}}},
    {5, 0, {7.0f, 3.4f, 2.8f, {220, 150, 200}, {90, 0, 0}}, {5.0f, 2.3f, 2.5f, {125, 80, 20}, {0, 50, 0}}},
    {6, 0, {7.0f, 1.8f, 2.8f, {150, 150, 250}, {0, 0, 0}}, {5.0f, 1.2f, 2.3f, {80, 120, 20}, {0, 0, 0}}},
    {7, 0, {7.0f, 1.8f, 3.6f, {80, 250, 200}, {0, 0, 0}}, {10.0f, 2.8f, 2.6f, {80, 120, 20}, {0, 0, 0}}},
    {8, 0, {10.0f, 3.5f, 5.0f, {170, 110, 130}, {200, 70, 10}}, {10.0f, 3.0f, 7.3f, {170, 120, 20}, {0, 0, 0}}},
};

// Init comes first so that it can't undo the values set after it. The twelve colour values are
// inner, three zeros, outer, three zeros: the rotating trail of kind 19 gives 60, 70, 25, 0, 0, 0,
// 90, 0, 0, 0, 0, 0.
template <class Trail>
void SetParameters(Trail* pTrail, const TrailParameters& p)
{
    pTrail->Init();
    pTrail->SetPointSpacing(p.fSpacing);
    pTrail->SetLifetime(p.fLifetime);
    pTrail->SetWidth(p.fWidth);
    const float afColours[12] = {p.afInner[0], p.afInner[1], p.afInner[2], 0, 0, 0,
                                 p.afOuter[0], p.afOuter[1], p.afOuter[2], 0, 0, 0};
    pTrail->SetColours(afColours);
    pTrail->SetMaxSpin(0.0f);
}

} // namespace

// The two local trails serve every row in turn; SetParameters sets all the row's values each time,
// so none is left from the row before. Running it again assigns over the existing entries and adds
// no duplicates.
void CTrailManager::BuildTrailKinds()
{
    RotatingVaporTrail rotating;
    NonRotatingVaporTrail nonRotating;
    for (const TrailKindRow& row : kTrailKinds) {
        SetParameters(&rotating, row.rotating);
        SetParameters(&nonRotating, row.nonRotating);
        const CTrailSet set(rotating, nonRotating, TrailFlags{1, 0});
        (*this)[TrailKindKey{row.nKind, row.nVariant}].Assign(set);
    }
    // Whatever a kind was given: spin off on both trails, and only the rotating one used.
    for (auto& [key, set] : m_Styles) {
        (void)key;
        // The loop covers all of m_Styles, so sets added through operator[] or Insert are changed
        // too, not just the table's rows.
        set.m_Rotating.Get()->EnableSpin(false);
        set.m_NonRotating.Get()->EnableSpin(false);
        set.SetFlags(TrailFlags{1, 0});
    }
}
