// A level's record turned into its scene: scaling, the descriptor, the scene build and
// the terrain tiles with the level's own models.
#include "landscape/LandscapeScene.h"

#include "landscape/Landscape.h"
#include "landscape/LandscapeFile.h"
#include "effects/EffectSeams.h"
#include "effects/VertexAnimation.h"
#include "landscape/Decorations.h"
#include "match/LoadScreen.h"
#include "match/MapSquares.h"
#include "movement/ObjectGrid.h"
#include "plans/PlanSeams.h"
#include "SimMath.h"

#include "DebugStream.h"
#include "EngineConfig.h"
#include "Model.h"
#include "Sky.h"
#include "Texture.h"
#include "Direct3DDevice.h"

#include <vector>

#include "gui/GuiSeams.h"
#include "shell/GameText.h"

#include "win/windows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <map>

// Turns a level record into the live scene and takes that scene down again. ScaleLevelData
// multiplies the record's coordinates in place, FillSceneDesc checks the record and fills a
// descriptor, and BuildLandscapeScene uses both to create the sky, the tiles and the level models.
// The descriptor borrows the record's level model list, so the record must outlive the build. The
// stages hand results on through globals such as g_pSceneRoot and g_pLandscape, which
// FreeLandscapeScene resets.
static_assert(sizeof(LndSkyBlock) == kSkyBlockBytes);

namespace {

constexpr float kRadiansToDegrees = 57.29578f;
constexpr int kMaxTiles = 1000;   // tile files are numbered with three digits

// The field-information overlay: the object grid's cells under one tile.
class CFieldInfoOverlay : public C3DObject {
public:
    int Render() override;
    void Build();

    std::vector<D3DLVERTEX> m_Vertices;
    std::vector<WORD> m_Lines;
    // Starts at 1 so the first Render builds the lists; they are then kept until this is set
    // again.
    int32_t m_bRebuild = 1;
};

// Draws each cell as a flat outline with one diagonal, at the cell's own height. The lists are
// refilled from scratch.
void CFieldInfoOverlay::Build()
{
    m_Vertices.clear();
    m_Lines.clear();
    // Cleared before the early returns, so without a parent or grid the lists stay empty and
    // Render does not retry every frame.
    m_bRebuild = 0;
    // The grid's cells under the tile: their flags and average ground height.
    if (!pParent || !g_pObjectGrid)
        return;
    const float c = g_pObjectGrid->fCellSize;
    const Vec3 lo = pParent->aBox[0], hi = pParent->aBox[7];
    // Written as a negated comparison so that a NaN cell size is refused along with zero and
    // negative ones, before the division below.
    if (!(c > 0.0f))
        return;
    // The added half absorbs rounding error in the box: cells of 2 under a width of 15.98 give
    // 7.99 + 0.5 = 8.49, hence 8. The count from x serves the rows along z too, so the tile is
    // taken as square.
    const int n = FloatToInt((hi.x - lo.x) / c + 0.5f);
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k) {
            const float x = lo.x + float(k) * c, z = lo.z + float(r) * c;
            const CGridCell* pCell = g_pObjectGrid->CellAt(x, z);
            const uint32_t dwFlags = pCell->dwFlags;
            const float fHeight = pCell->fHeight;
            // Bit 0x20 is tested first and wins: flags 0x21 give blue, 0x01 alone green, and
            // neither bit red.
            const DWORD dwColour = (dwFlags & 0x20) ? 0xFF0000FF : (dwFlags & 0x01) ? 0xFF00FF00 : 0xFFFF0000;
            // Index of this cell's first corner: 0, 4, 8 and so on. The indices are 16-bit, which
            // covers 16384 cells of four corners.
            const WORD base = WORD(m_Vertices.size());
            const float h = c * 0.5f;
            const float corners[4][2] = {{x - h, z - h}, {x + h, z - h}, {x + h, z + h}, {x - h, z + h}};
            for (const auto& p : corners) {
                D3DLVERTEX v = {};
                v.x = p[0];
                v.y = fHeight;
                v.z = p[1];
                v.color = dwColour;
                m_Vertices.push_back(v);
            }
            // Four sides and the diagonal 0-2, as index pairs. The second cell has base 4 and gets
            // 4-5, 5-6, 6-7, 7-4 and 4-6.
            for (WORD e : {0, 1, 1, 2, 2, 3, 3, 0, 0, 2})
                m_Lines.push_back(WORD(base + e));
        }
}

int CFieldInfoOverlay::Render()
{
    if (m_bRebuild)
        Build();
    if (!g_lpD3DDevice3 || m_Lines.empty())
        return 1;
    // The vertices already hold world positions, so the world transform has to be the identity or
    // the tile's offset would be applied twice.
    C3DMatrix mIdentity(1);
    g_hrLastError = g_lpD3DDevice3->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&mIdentity));
    g_hrLastError = g_lpD3DDevice3->SetTexture(0, nullptr);
    g_hrLastError = g_lpD3DDevice3->DrawIndexedPrimitive(D3DPT_LINELIST, D3DFVF_LVERTEX, m_Vertices.data(),
                                                         DWORD(m_Vertices.size()), m_Lines.data(),
                                                         DWORD(m_Lines.size()), 0);
    if (FAILED(g_hrLastError))
        DebugStreamPrintf(g_DebugStream, "compass: Direct3D error %d\n", int(g_hrLastError));
    return 1;
}

// Frees the level models that were never placed.
void FreeModelArray(C3DModel** ppModels, int nCount)
{
    if (!ppModels)
        return;
    // Slots whose model failed to load are null, and deleting null does nothing.
    for (int i = 0; i < nCount; ++i)
        delete ppModels[i];
    delete[] ppModels;
}

} // namespace

// ---- Scaling -------------------------------------------------------------------------------

CLandscapeFile* ScaleLevelData(CLandscapeFile* pLevel, float h, float v)
{
    // The record itself is changed, so a second call on the same record would scale it again.
    // Testing the pointer with the count skips a missing list.
    for (int i = 0; i < pLevel->m_nMarkers && pLevel->m_pMarkers; ++i) {
        LndObjectRecord& m = pLevel->m_pMarkers[i];
        m.x *= h;
        m.y *= v;
        m.z *= h;
    }
    const int nNodes = pLevel->m_pRouteNodes ? std::max(pLevel->m_nRouteNodes, 0) : 0;
    std::map<int32_t, int> nodeById;
    for (int i = 0; i < nNodes; ++i) {
        LndRouteNode& n = pLevel->m_pRouteNodes[i];
        n.x *= h;
        n.y *= v;
        n.z *= h;
        // If two nodes share an id, emplace keeps the first, and links to that id use its
        // position.
        nodeById.emplace(n.nId, i);
    }
    // Slopes need a second pass: a link may lead to a node later in the list, which must be scaled
    // and indexed first.
    for (int i = 0; i < nNodes; ++i) {
        const LndRouteNode& n = pLevel->m_pRouteNodes[i];
        for (int k = 0; k < n.nLinks && n.pLinks; ++k) {
            LndRouteLink& link = n.pLinks[k];
            const auto it = nodeById.find(link.nTarget);
            if (it == nodeById.end()) {
                DebugStreamPrintf(g_DebugStream, "Route node %d links to the unknown node %d: the link is skipped\n",
                                  n.nId, link.nTarget);
                continue;
            }
            const LndRouteNode& t = pLevel->m_pRouteNodes[it->second];
            const float dx = t.x - n.x, dz = t.z - n.z;
            // The slope is measured from this node towards the target, on scaled positions. With
            // dx 6, dz 8 and a rise of 10 the distance is 10 and the slope 45 degrees; the link
            // back gets -45.
            link.fValue = SimAtan2(t.y - n.y, std::sqrt(dx * dx + dz * dz)) * kRadiansToDegrees;
        }
    }
    for (int i = 0; i < pLevel->m_nDeposits && pLevel->m_pDeposits; ++i) {
        pLevel->m_pDeposits[i].x *= h;
        pLevel->m_pDeposits[i].z *= h;
    }
    for (int i = 0; i < pLevel->m_nLevelModels && pLevel->m_pLevelModels; ++i) {
        pLevel->m_pLevelModels[i].x *= h;
        pLevel->m_pLevelModels[i].z *= h;
    }
    // Clamped so that a count outside 0 to 5 cannot index past aClouds.
    const int nClouds = std::clamp(pLevel->m_Sky.nClouds, 0, kLndMaxCloudLayers);
    for (int i = 0; i < nClouds; ++i) {
        float* f = pLevel->m_Sky.aClouds[i].afValue;
        f[0] *= h;
        // Above 1 this value grows at half the rate of the others: h = 3 gives 2, while h = 0.5
        // gives 0.5. Both formulas give 1 at h = 1.
        f[1] *= h <= 1.0f ? h : (h - 1.0f) * 0.5f + 1.0f;
        f[2] *= h;
    }
    for (LndScenery* pList : {pLevel->m_pTrees, pLevel->m_pRocks}) {
        // The list pointer selects its count. If both lists are null the tree count is picked
        // twice, and the pointer test in the loop stops it.
        const int n = pList == pLevel->m_pTrees ? pLevel->m_nTrees : pLevel->m_nRocks;
        for (int i = 0; i < n && pList; ++i) {
            pList[i].x *= h;
            pList[i].y *= v;
            pList[i].z *= h;
        }
    }
    // Multiplies the global's current value, so it must hold the unscaled radius when this is
    // called.
    g_fSearchRadius *= h;
    return pLevel;
}

// On false the descriptor is only partly filled and must not be built from.
bool FillSceneDesc(LandscapeSceneDesc* pDesc, const CLandscapeFile* pLevel, float fScaleH, float fScaleV)
{
    *pDesc = LandscapeSceneDesc();
    if (!SetSceneLevelName(pDesc, pLevel->m_szName, sizeof pLevel->m_szName))
        return false;
    if (pLevel->m_nTiles < 1 || pLevel->m_nTiles > kMaxTiles || pLevel->m_nVariants < 1
        || pLevel->m_nVariants > kLndMaxVariants) {
        DebugStreamPrintf(g_DebugStream, "Landscape %s: %d tiles and %d texture variants cannot be built\n",
                          pDesc->szName, pLevel->m_nTiles, pLevel->m_nVariants);
        return false;
    }
    pDesc->nTiles = pLevel->m_nTiles;
    pDesc->nVariants = pLevel->m_nVariants;
    pDesc->fScaleH = fScaleH;
    pDesc->fScaleV = fScaleV;
    std::memcpy(pDesc->aVariantDistance, pLevel->m_afVariantDistance, sizeof pDesc->aVariantDistance);
    // A raw byte copy, which relies on the size assertion at the top of the file.
    std::memcpy(pDesc->aSky, &pLevel->m_Sky, sizeof pDesc->aSky);
    pDesc->nLevelModels = std::max(pLevel->m_nLevelModels, 0);
    // Only the pointer is taken; the record keeps ownership of the list.
    pDesc->pLevelModels = pLevel->m_pLevelModels;
    return true;
}

// ---- Level models --------------------------------------------------------------------------

C3DModel** LoadLevelModels(const LndObjectRecord* pRecords, int nCount, float fScaleH, float fScaleV)
{
    // The result runs parallel to the records, with null where a model failed to load. The caller
    // owns it and passes it on to PlaceLevelModels or FreeModelArray.
    if (nCount <= 0 || !pRecords)
        return nullptr;
    auto** ppModels = new C3DModel*[size_t(nCount)]();
    for (int i = 0; i < nCount; ++i) {
        // One byte longer than the field, so a name filling all 64 characters still ends in a
        // zero.
        char szFile[sizeof pRecords[i].szName + 1] = {};
        std::memcpy(szFile, pRecords[i].szName, sizeof pRecords[i].szName);
        auto* pModel = new C3DModel;
        const int nSaved = g_bDeferModelPrepare;
        // Holds preparation back during loading so that Prepare runs below, on the scaled model.
        // The old value is put back because the tile build uses the same flag.
        g_bDeferModelPrepare = 1;
        const int r = LoadGameModel(pModel, szFile);
        g_bDeferModelPrepare = nSaved;
        if (!r) {
            delete pModel;
            continue;
        }
        ScaleModel(pModel, fScaleH, fScaleV);
        pModel->Prepare();
        ppModels[i] = pModel;
    }
    return ppModels;
}

// The level models' own models: the scene's objects only point at them, so the scene's
// end frees them.
static std::vector<C3DModel*> g_LevelModelModels;

// Takes over the array and its models: the models go to g_LevelModelModels and the array is
// deleted, so the caller must drop its pointer.
void PlaceLevelModels(C3DModel** ppModels, const LndObjectRecord* pRecords, int nCount)
{
    if (!ppModels)
        return;
    for (int i = 0; i < nCount; ++i) {
        if (!ppModels[i])
            continue;
        g_LevelModelModels.push_back(ppModels[i]);
        auto* pObject = new C3DObject;
        pObject->Init(ppModels[i], nullptr, KIND_LEVEL_MODEL);
        pObject->SetPosition(pRecords[i].x, pRecords[i].y, pRecords[i].z);
        if (g_pLandscape)
            g_pLandscape->AssignToTileByBounds(pObject);
        if (!pObject->pParent) {
            // No tile holds it: it stands on the scene root instead.
            g_pSceneRoot->Attach(pObject, 0);
        }
    }
    delete[] ppModels;
}

// ---- The scene -----------------------------------------------------------------------------

int BuildLandscapeTiles(LandscapeSceneDesc* pDesc)
{
    if (!g_pSceneRoot)
        g_pSceneRoot = new C3DGroup;
    g_bTextureNoMipMaps = 1;
    g_bTextureHintDynamic = 1;
    const bool bCached = g_bTextureCacheDevice && !g_EngineConfig.GetDefine("NOCACHE");
    const bool bFieldInfo = g_EngineConfig.GetDefine("FIELDINFO") != 0;
    const uint8_t bSavedReadFromLibrary = g_EngineConfig.ReadFromLibrary;
    g_EngineConfig.ReadFromLibrary = 1;
    int nResult = 1;
    char szModels[MAX_PATH] = "", szTextures[MAX_PATH] = "";
    bool bLibrariesSwitched = false;
    auto* pLandscape = new CLandscape;
    C3DModel** ppLevelModels = nullptr;
    // Saved outside the try block so that it can also be restored after a throw.
    const int nDefer = g_bDeferModelPrepare;
    try {
        SetPlanLandscape(pDesc->szName);
        char szPlans[MAX_PATH];
        GetDataFolder(szPlans);
        std::snprintf(szPlans + std::strlen(szPlans), sizeof szPlans - std::strlen(szPlans), "%s", pDesc->szName);
        if (GetFileAttributesA(szPlans) == INVALID_FILE_ATTRIBUTES)
            CreateDirectoryA(szPlans, nullptr);
        // Set before the call, so the libraries are restored even if opening them throws halfway.
        bLibrariesSwitched = true;
        OpenLandscapeLibraries(pDesc->szName, szModels, szTextures, nullptr);
        // Limits the setting to an existing variant: with 3 variants, 5 becomes 2 and -1 becomes
        // 0.
        const int nFirstVariant = std::max(0, std::min(g_EngineConfig.TextureResolution, pDesc->nVariants - 1));
        ppLevelModels = LoadLevelModels(pDesc->pLevelModels, pDesc->nLevelModels, pDesc->fScaleH, pDesc->fScaleV);
        g_bDeferModelPrepare = 1;
        g_bTextureHintDynamic = 0;
        LoadTreeAndRockModels();
        g_bTextureHintDynamic = 1;
        // The loader gets a local copy, so the descriptor's distances cannot change from one tile
        // to the next.
        float aDistances[8];
        std::memcpy(aDistances, pDesc->aVariantDistance, sizeof aDistances);
        ShowLoadScreen(GetGameText(138), pDesc->nTiles);
        for (int j = 0; j < pDesc->nTiles; ++j) {
            C3DModel* pModel = bCached ? LoadTileModel(pDesc->szName, j, nFirstVariant)
                                       : LoadTileModelVariants(pDesc->szName, j, pDesc->nVariants, nFirstVariant,
                                                               aDistances);
            char szModelName[32];
            std::snprintf(szModelName, sizeof szModelName, "%s%03d", pDesc->szName, j);
            pModel->SetName(szModelName);
            // Scaling comes before Prepare and before the tile is set up from the model.
            ScaleModel(pModel, pDesc->fScaleH, pDesc->fScaleV);
            pModel->Prepare();
            auto* pTile = new CLandscapeTile;
            pTile->m_nIndex = j;
            pTile->InitTile(pModel, kTilePadBelow, kTilePadAbove);
            pTile->BuildTriangleTable();
            if (bFieldInfo) {
                auto* pOverlay = new CFieldInfoOverlay;
                pTile->Attach(pOverlay, 0);
            }
            pLandscape->Attach(pTile, 1);
            SetLoadProgress(j + 1);
        }
        g_pSceneRoot->Attach(pLandscape, 0);
        // Must be set before PlaceLevelModels, which otherwise hangs every model on the scene root
        // instead of a tile.
        g_pLandscape = pLandscape;
        ShowLandscapeToCameras(true);
        InitMapSquares(pLandscape->aBox[0].x, pLandscape->aBox[0].z, pLandscape->aBox[7].x, pLandscape->aBox[7].z);
        PlaceLevelModels(ppLevelModels, pDesc->pLevelModels, pDesc->nLevelModels);
        // The array now belongs to PlaceLevelModels; null keeps the failure path from freeing it
        // again.
        ppLevelModels = nullptr;
    } catch (const char* pszError) {
        // Loading errors arrive as thrown C strings. The restoring steps below then run as they do
        // after a success.
        DebugStreamPrintf(g_DebugStream, "%s\n", pszError);
        nResult = 0;
    }
    g_bDeferModelPrepare = nDefer;
    if (bLibrariesSwitched)
        RestoreLibraries(szModels, szTextures, nullptr);
    g_EngineConfig.ReadFromLibrary = bSavedReadFromLibrary;
    if (!nResult) {
        // Nothing may stand on a landscape that was never finished.
        FreeModelArray(ppLevelModels, pDesc->nLevelModels);
        // The error may have come before the landscape was published, so the global and the
        // cameras are reset only if it was.
        if (g_pLandscape == pLandscape) {
            g_pLandscape = nullptr;
            ShowLandscapeToCameras(false);
        }
        // Detached first so that the scene root keeps no pointer to the deleted landscape.
        if (pLandscape->pParent)
            pLandscape->pParent->Detach(pLandscape, 0);
        delete pLandscape;
    }
    if (nResult && (uint32_t(g_EngineConfig.Effects) & 0x20))
        SetUpEffectSprites(g_pLandscape, g_pSceneRoot);
    PlaceStadium();
    g_pHeadLightLayer = new CHeadLightLayer;
    g_pSceneRoot->Attach(g_pHeadLightLayer, 0);
    g_bTextureNoMipMaps = 0;
    g_bTextureHintDynamic = 0;
    return nResult;
}

// Expects a descriptor already filled by FillSceneDesc. Returns 1 on success and 0 when the tiles
// fail; the scene root then remains until FreeLandscapeScene.
int BuildLandscapeScene(LandscapeSceneDesc* pDesc, CLandscapeFile* pLevel)
{
    if (!g_pSceneRoot)
        g_pSceneRoot = new C3DGroup;
    LoadResourceModels();
    // Taken from the record again, so the pointer is right even if the list was reallocated after
    // FillSceneDesc.
    pDesc->nLevelModels = std::max(pLevel->m_nLevelModels, 0);
    pDesc->pLevelModels = pLevel->m_pLevelModels;
    CreateSky(pDesc);
    g_bStadiumShown = true;
    LoadStadiumModels(pDesc->fScaleH, pDesc->fScaleV);
    if (!BuildLandscapeTiles(pDesc)) {
        DebugStreamPrintf(g_DebugStream, "The scene of landscape %s could not be built\n", pDesc->szName);
        delete g_pSky;
        g_pSky = nullptr;
        return 0;
    }
    // Needs the finished landscape, so it comes after the failure return, where g_pLandscape is
    // null.
    CreateLandscapeVertexAnimation(g_pLandscape, pLevel);
    SetUpSplineCamera();
    g_pSceneRoot->Show();
    SetUpSkyClouds(pDesc);
    g_bNoMatchYet = false;
    return 1;
}

// The order matters: cameras and vertex animation let go first, then the root is deleted with what
// hangs on it, and last the models those objects pointed at.
void FreeLandscapeScene()
{
    ShowLandscapeToCameras(false);
    // The waving vertices belong to the tiles that go with the scene.
    ReleaseLandscapeVertexAnimation();
    g_StadiumPieces.clear();
    delete g_pSceneRoot;
    g_pSceneRoot = nullptr;
    // These pointers are only cleared: the landscape and the head light layer hung on the root and
    // went with it.
    g_pLandscape = nullptr;
    g_pSky = nullptr;
    g_pHeadLightLayer = nullptr;
    g_LandscapeTiles.clear();
    for (C3DModel* pModel : {g_pStadiumModel, g_pStadiumCornerModel})
        if (IsLiveModel(pModel))
            delete pModel;
    g_pStadiumModel = g_pStadiumCornerModel = nullptr;
    // Placed models are freed only after the root, so no scene object is left pointing at a
    // deleted model. IsLiveModel is asked first, as for the stadium models.
    for (C3DModel* pModel : g_LevelModelModels)
        if (IsLiveModel(pModel))
            delete pModel;
    g_LevelModelModels.clear();
}
