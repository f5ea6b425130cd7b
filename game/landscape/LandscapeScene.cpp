// The scene set-up of a level: libraries, terrain tiles, stadium, sky, resource and
// marker models.
#include "landscape/LandscapeScene.h"
#include "lobby/LobbyFiles.h"

#include "landscape/GroundHeight.h"
#include "landscape/Landscape.h"
#include "match/GameRules.h"
#include "objects/Flag.h"
#include "objects/WaypointDisplay.h"
#include "SimMath.h"

#include "DataLibrary.h"
#include "DebugStream.h"
#include "EngineConfig.h"
#include "Model.h"
#include "Render.h"
#include "Sky.h"
#include "Texture.h"
#include "Viewport.h"
#include "Camera.h"
#include "3derr.h"
#include "Direct3DDevice.h"

#include "gui/GuiSeams.h"
#include "shell/GameText.h"
#include "shell/TraceFile.h"

#include "win/windows.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Loads, places and draws the parts of a level's 3D scene, and keeps the results in the globals
// below for the rest of the game. OpenLandscapeLibraries points the engine at the level's own
// library, the tile loaders read through it, and RestoreLibraries puts the earlier sources back.
// The arena texture has to be chosen before LoadStadiumModels runs, and PlaceStadium then needs
// those models, the landscape and the scene root. The sky is made by CreateSky and joins the scene
// in SetUpSkyClouds, once the landscape exists. Head-light quads gather in their layer and are
// drawn and dropped by its Render.
C3DGroup* g_pSceneRoot = nullptr;
CSky* g_pSky = nullptr;
C3DModel* g_pStadiumModel = nullptr;
C3DModel* g_pStadiumCornerModel = nullptr;
std::vector<C3DObject*> g_StadiumPieces;
bool g_bStadiumShown = false;
float g_fSearchRadius = 10000.0f;
bool g_bNoMatchYet = true;
bool g_bTextureCacheDevice = false;
CMaterial g_FlareMaterial;
CMaterialDesc g_FlareMaterialDesc;
CMaterial g_HeadLightMaterial;
CMaterialDesc g_HeadLightMaterialDesc;
CHeadLightLayer* g_pHeadLightLayer = nullptr;

namespace {

constexpr char kDefaultArenaTexture[] = "stadium.bmp";
char g_szArenaTexture[16] = "stadium.bmp";
// The longest arena name: what a material's texture field holds with its terminator.
constexpr size_t kMaxArenaName = sizeof(CMaterialDesc::m_szTexture) - 1;

constexpr uint32_t kEffectsSky = 0x10;
[[maybe_unused]] constexpr uint32_t kEffectsShadows = 0x20;
constexpr float kPi = 3.14159265f;

// Letters, digits, '_', '-', ' ' and (when allowed) '.', not beginning with '.' or ' '.
bool IsPlainName(const char* psz, bool bAllowDot)
{
    if (!psz[0] || psz[0] == '.' || psz[0] == ' ')
        return false;
    for (const char* p = psz; *p; ++p) {
        // The cast matters: std::isalnum is undefined for a negative value, which a plain char
        // above 127 can be.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c) || c == '_' || c == '-' || c == ' ')
            continue;
        // A dot passes unless another dot follows it, so "a.bmp" is plain and "a..b" is refused at
        // its first dot.
        if (bAllowDot && c == '.' && p[1] != '.')
            continue;
        return false;
    }
    return true;
}

// The folder part of a path: up to and including its last separator ("" when none).
std::string FolderOf(const char* pszPath)
{
    const char* pBack = std::strrchr(pszPath, '\\');
    const char* pSlash = std::strrchr(pszPath, '/');
    // The later of the two separators wins, so mixed paths work: "a\b/c.qbl" gives the four
    // characters "a\b/".
    const char* pLast = std::max(pBack, pSlash);
    return pLast ? std::string(pszPath, size_t(pLast - pszPath + 1)) : std::string();
}

// The output buffer must hold MAX_PATH characters. A longer path is cut with its terminator kept,
// and null gives an empty string.
void CopyPath(char* pszOut, const char* pszIn)
{
    std::snprintf(pszOut, MAX_PATH, "%s", pszIn ? pszIn : "");
}

// A model from the models library (or the models folder when the game reads loose
// files), without asking anyone when it is not there.
bool LoadModelQuietly(C3DModel* pModel, const char* pszName, bool bFromLibrary)
{
    // The source is a parameter and not read from g_EngineConfig, because LoadStadiumModels
    // changes that flag while it still wants its models from the usual place.
    if (bFromLibrary) {
        if (!g_ModelsLibrary.IsOpen() || !g_ModelsLibrary.Seek(pszName))
            return false;
        const void* pData = g_ModelsLibrary.ReadMember(pszName);
        if (!pData)
            return false;
        CMemoryModelSource source(pData, g_ModelsLibrary.GetCurrentSize());
        const int r = pModel->Load(&source);
        // The member is freed after Load, since the source reads straight from the library's
        // memory. It is freed whether or not the load worked.
        g_ModelsLibrary.FreeMember();
        return r != 0;
    }
    char szPath[MAX_PATH];
    const int n = std::snprintf(szPath, sizeof szPath, "%s%s", g_EngineConfig.Models, pszName);
    // A path that did not fit counts as a failed load, so a cut name is never opened.
    return n > 0 && size_t(n) < sizeof szPath && pModel->LoadFile(szPath) != 0;
}

// The arena name always fits the field with its terminator (SetArenaTexture sees to it).
void SetMaterialsTexture(C3DModel* pModel, const char* pszTexture)
{
    // Only this model's own descriptors are changed. Materials already made from them keep their
    // old texture, which is why LoadStadiumModel clears those afterwards.
    for (CMaterialDesc& d : pModel->m_MaterialDescs) {
        std::memset(d.m_szTexture, 0, sizeof d.m_szTexture);
        std::memcpy(d.m_szTexture, pszTexture, strnlen(pszTexture, sizeof d.m_szTexture - 1));
    }
}

// The deferral of model preparation, for a scope.
class CDeferPrepare {
public:
    // The earlier value is saved rather than assumed to be 0, so one deferral may lie inside
    // another and the inner one does not end the outer.
    CDeferPrepare() : m_nSaved(g_bDeferModelPrepare) { g_bDeferModelPrepare = 1; }
    ~CDeferPrepare() { g_bDeferModelPrepare = m_nSaved; }
    // A copy would write the saved value back a second time, at the wrong moment.
    CDeferPrepare(const CDeferPrepare&) = delete;
    CDeferPrepare& operator=(const CDeferPrepare&) = delete;

private:
    int m_nSaved;
};

} // namespace

// ---- The descriptor ------------------------------------------------------------------------

int LandscapeSceneDesc::GetCloudLayerCount() const
{
    // The count lies at byte 64 of the sky block, followed by the layers at byte 68: 68 + 5 * 32 =
    // 228, the size of the whole block. The block is a plain byte array, so values are copied out
    // with memcpy instead of being read through a cast pointer.
    int32_t n = 0;
    std::memcpy(&n, aSky + 64, sizeof n);
    return n >= 0 && n <= kMaxCloudLayers ? n : 0;
}

// Field k of layer i starts at 68 + i * 32 + k * 4, so field 3 of layer 1 is at byte 112. Neither
// index is checked: the caller keeps i below kMaxCloudLayers and k below 8.
float LandscapeSceneDesc::GetCloudFloat(int i, int k) const
{
    float f = 0.0f;
    std::memcpy(&f, aSky + 68 + i * kCloudLayerBytes + k * 4, sizeof f);
    return f;
}

// Same offsets as GetCloudFloat, with the bytes taken as an integer. Field 7 of layer 4 is at byte
// 224, the last four bytes of the block.
int32_t LandscapeSceneDesc::GetCloudInt(int i, int k) const
{
    int32_t n = 0;
    std::memcpy(&n, aSky + 68 + i * kCloudLayerBytes + k * 4, sizeof n);
    return n;
}

bool SetSceneLevelName(LandscapeSceneDesc* pDesc, const char* pszName, size_t nFieldSize)
{
    // Cleared first, so that a refused name leaves the field empty and not holding the name of an
    // earlier level.
    std::memset(pDesc->szName, 0, sizeof pDesc->szName);
    // The source may be a fixed-size record field without a terminator, so the search for its end
    // stops at nFieldSize.
    const size_t nLength = strnlen(pszName, nFieldSize);
    if (nLength >= sizeof pDesc->szName)
        DebugStreamPrintf(g_DebugStream, "Landscape name \"%.*s\" cut to %d characters\n", int(nLength), pszName,
                          kLevelNameChars - 1);
    // The check is made on the shortened copy: a plain name of 20 characters is reported, cut to
    // 15 and then accepted.
    char szName[kLevelNameChars] = {};
    std::memcpy(szName, pszName, std::min(nLength, sizeof szName - 1));
    if (!IsPlainName(szName, false)) {
        DebugStreamPrintf(g_DebugStream, "Landscape name \"%s\" is not a plain name: the level is not built\n",
                          szName);
        return false;
    }
    std::memcpy(pDesc->szName, szName, sizeof szName);
    return true;
}

bool SetArenaTexture(const char* pszName)
{
    // The search stops at 16 characters, so a longer name gives n = 16 and fails the test against
    // kMaxArenaName. Null gives n = 0 and is refused the same way.
    const size_t n = pszName ? strnlen(pszName, sizeof g_szArenaTexture) : 0;
    const bool bFits = n > 4 && n <= kMaxArenaName;
    // The order of the tests counts. IsPlainName runs to the terminator, and bFits has shown by
    // then that there is one. As n is above 4, the last four characters can be compared and
    // something stands before ".bmp": "a.bmp" is the shortest form that passes.
    if (!bFits || !IsPlainName(pszName, true) || strcasecmp(pszName + n - 4, ".bmp") != 0) {
        DebugStreamPrintf(g_DebugStream, "Arena texture refused, the stadium keeps \"%s\"\n", kDefaultArenaTexture);
        std::snprintf(g_szArenaTexture, sizeof g_szArenaTexture, "%s", kDefaultArenaTexture);
        return false;
    }
    std::snprintf(g_szArenaTexture, sizeof g_szArenaTexture, "%s", pszName);
    return true;
}

const char* GetArenaTexture() { return g_szArenaTexture; }

// ---- Libraries -----------------------------------------------------------------------------

namespace {
// Carries the library flag from OpenLandscapeLibraries to RestoreLibraries. There is room for one
// value, so the two calls pair up and do not nest: a second open would save the 1 set by the
// first.
uint8_t g_bSavedReadFromLibrary = 1;
}

void OpenLandscapeLibraries(const char* pszName, char* pszModels, char* pszTextures, char* pszData)
{
    g_bSavedReadFromLibrary = g_EngineConfig.ReadFromLibrary;
    g_EngineConfig.ReadFromLibrary = 1;
    CDataLibrary* apLibraries[3] = {&g_ModelsLibrary, &g_TextureLibrary, &g_DataLibrary};
    char* apBuffers[3] = {pszModels, pszTextures, pszData};
    const int anTexts[3] = {132, 133, 134};
    // Every buffer is filled before the first library changes, so that a restore always
    // has them.
    const char* pszLast = nullptr;
    // A null buffer means that its library is left alone, here and in the opening loop below. The
    // caller passes the same nulls to RestoreLibraries.
    for (int i = 0; i < 3; ++i) {
        if (!apBuffers[i])
            continue;
        CopyPath(apBuffers[i], apLibraries[i]->GetPath());
        // A library without a path has nothing to go back to, so the path is made from the
        // configured folder and the library extension.
        if (!apBuffers[i][0]) {
            char szPath[MAX_PATH] = "";
            if (i == 0)
                CopyPath(szPath, g_EngineConfig.Models);
            else if (i == 1)
                CopyPath(szPath, g_EngineConfig.Textures);
            else
                GetDataFolder(szPath);
            AppendLibraryExtension(szPath);
            CopyPath(apBuffers[i], szPath);
        }
        pszLast = apBuffers[i];
    }
    // With no buffer given no library changes, but ReadFromLibrary is already 1 and stays so until
    // RestoreLibraries runs.
    if (!pszLast)
        return;
    // The level library is sought beside the last library saved above: with "data\game.qbl" saved
    // and the level name "alpha" the path is "data\alpha.QBL". All libraries being switched open
    // this same file.
    char szLevel[MAX_PATH];
    std::snprintf(szLevel, sizeof szLevel, "%s%s.QBL", FolderOf(pszLast).c_str(), pszName);
    for (int i = 0; i < 3; ++i) {
        if (!apBuffers[i])
            continue;
        // A failure here can leave some libraries already switched and the flag at 1. The buffers
        // are complete by then, so RestoreLibraries can still undo it.
        if (!apLibraries[i]->Open(szLevel))
            ThrowError("%s %s...", GetGameText(anTexts[i]), szLevel);
    }
    TracePrint(2, "Reading Landscape Models and Textures and Data from %s...", szLevel);
}

void RestoreLibraries(const char* pszModels, const char* pszTextures, const char* pszData)
{
    CDataLibrary* apLibraries[3] = {&g_ModelsLibrary, &g_TextureLibrary, &g_DataLibrary};
    const char* apPaths[3] = {pszModels, pszTextures, pszData};
    for (int i = 0; i < 3; ++i) {
        if (!apPaths[i])
            continue;
        apLibraries[i]->Close();
        // An empty path leaves the library closed. A failed open is logged and the loop goes on,
        // so the other libraries and the flag are still put back.
        if (apPaths[i][0] && !apLibraries[i]->Open(apPaths[i]))
            DebugStreamPrintf(g_DebugStream, "Could not re-open the library %s\n", apPaths[i]);
    }
    g_EngineConfig.ReadFromLibrary = g_bSavedReadFromLibrary;
    TracePrint(2, "Restored the original Library sources");
}

// ---- Models --------------------------------------------------------------------------------

void MakeVariantTextureName(const char* pszName, int nVariant, char* pszOut, size_t cbOut)
{
    // With variant 3, "grass00.bmp" has its dot at 7, keeps "grass" and becomes "grass03.bmp". A
    // name with fewer than two characters before the dot loses its whole stem: "a.bmp" becomes
    // "03.bmp".
    std::string stem(pszName);
    const size_t nDot = stem.find('.');
    if (nDot != std::string::npos)
        stem.resize(nDot >= 2 ? nDot - 2 : 0);
    // What follows the stem: two digits and ".bmp"; the stem gives way when the whole
    // would not fit the field with its terminator.
    const size_t nRoom = cbOut > 7 ? cbOut - 7 : 0;
    // A 14-byte field leaves 14 - 7 = 7 characters for the stem, so "mountain00.bmp" becomes
    // "mountai03.bmp". Names that differ only after the seventh character therefore end up the
    // same.
    if (stem.size() > nRoom)
        stem.resize(nRoom);
    // The remainder keeps the number to two digits, as the room worked out above expects: variant
    // 103 is written as 03.
    std::snprintf(pszOut, cbOut, "%s%02d.bmp", stem.c_str(), nVariant % 100);
}

// Both arrays run in parallel for nCount entries. With pMaterials null only the descriptors
// change, which is how AddTileVariant uses it before any material is made.
void SetTileTextureVariant(CMaterial* pMaterials, CMaterialDesc* pDescs, int nCount, int nVariant, bool bCached)
{
    for (int i = 0; i < nCount; ++i) {
        CMaterialDesc& d = pDescs[i];
        // Kept because RemoveMaterial further down has to get the descriptor as the material was
        // made with it, under the old texture name and flags, while d is already renamed by then.
        const CMaterialDesc old = d;
        if (d.m_bTextured) {
            // One byte longer than the field, to leave room for a terminator when the name fills
            // the field completely.
            char szName[sizeof d.m_szTexture + 1];
            d.GetTextureName(szName);
            char szNew[sizeof d.m_szTexture];
            MakeVariantTextureName(szName, nVariant, szNew, sizeof szNew);
            std::memset(d.m_szTexture, 0, sizeof d.m_szTexture);
            std::memcpy(d.m_szTexture, szNew, std::strlen(szNew));
        }
        if (pMaterials && pMaterials[i].m_pCurrentTexture) {
            CMaterialDesc previous = old;
            RemoveMaterial(&pMaterials[i], &previous);
        }
        if (bCached)
            d.m_dwMaterialFlags |= MATF_SHARETEXTURE;
        if (pMaterials)
            pMaterials[i].Create(d);
    }
}

// Works in place through the whole tree of children, with one factor for x and z and another for
// the height y. A second call multiplies again, so a model is scaled once after loading.
void ScaleModel(C3DModelData* pModel, float fScaleH, float fScaleV)
{
    if (!pModel)
        return;
    for (CModelVertex& v : pModel->m_Vertices) {
        v.x *= fScaleH;
        v.y *= fScaleV;
        v.z *= fScaleH;
    }
    for (auto& c : pModel->m_Children)
        ScaleModel(c.get(), fScaleH, fScaleV);
}

namespace {

// One variant of a tile as a child of the container; throws when the file cannot be read.
void AddTileVariant(C3DModel* pContainer, const char* pszName, int nTile, int nVariant, bool bCached,
                    float fDistance)
{
    // The child is a bare pointer until AddChild hands it to the container, so the failure path in
    // between has to delete it by hand.
    C3DModel* pChild = static_cast<C3DModel*>(pContainer->CreateInstance().release());
    char szFile[64];
    std::snprintf(szFile, sizeof szFile, "%s%03d.a3d", pszName, nTile);
    if (!LoadGameModel(pChild, szFile)) {
        delete pChild;
        // The container goes too: ThrowError leaves this function and the callers, which have not
        // yet returned the pointer to anyone.
        delete pContainer;
        ThrowError("%s %s", GetGameText(135), szFile);
    }
    // The materials of a tile are made when the tile model is prepared, after the rename.
    SetTileTextureVariant(nullptr, pChild->m_MaterialDescs.data(), pChild->GetMaterialCount(), nVariant, bCached);
    pChild->AddFlags(MODELF_LOD);
    // The threshold is the distance given for this variant. A model without a switch is added as
    // it is.
    if (pChild->m_pSwitch)
        pChild->m_pSwitch->SetThreshold(fDistance);
    pContainer->AddChild(pChild);
}

} // namespace

// Loads one variant with shared textures and a switch distance of 10000. The caller owns the
// container returned.
C3DModel* LoadTileModel(const char* pszName, int nTile, int nVariant)
{
    auto* pContainer = new C3DModel;
    AddTileVariant(pContainer, pszName, nTile, nVariant, true, 10000.0f);
    return pContainer;
}

// nVariants is an end and not a count to load: from first variant 1 with nVariants 4 it loads 1, 2
// and 3. pDistances is indexed by the variant number, so it needs nVariants entries even when the
// first ones are skipped. When nFirstVariant is not below nVariants the container comes back
// empty.
C3DModel* LoadTileModelVariants(const char* pszName, int nTile, int nVariants, int nFirstVariant,
                                const float* pDistances)
{
    auto* pContainer = new C3DModel;
    for (int i = nFirstVariant; i < nVariants; ++i)
        AddTileVariant(pContainer, pszName, nTile, i, false, pDistances[i]);
    return pContainer;
}

// ---- Stadium -------------------------------------------------------------------------------

namespace {

// A model that cannot be loaded leaves its slot null and is no error: PlaceStadium then builds no
// ring.
void LoadStadiumModel(float fScaleH, float fScaleV, C3DModel** ppSlot, const char* pszFile, bool bFromLibrary)
{
    auto* pModel = new C3DModel;
    if (!LoadModelQuietly(pModel, pszFile, bFromLibrary)) {
        delete pModel;
        *ppSlot = nullptr;
        return;
    }
    ScaleModel(pModel, fScaleH, fScaleV);
    SetMaterialsTexture(pModel, g_szArenaTexture);
    // The order is scale, rename, clear, prepare. Dropping the materials after the rename leaves
    // none that was made under the file's own texture name when Prepare runs.
    pModel->m_Materials.clear();
    pModel->Prepare();
    *ppSlot = pModel;
}

} // namespace

void LoadStadiumModels(float fScaleH, float fScaleV)
{
    g_pStadiumModel = g_pStadiumCornerModel = nullptr;
    // Preparation stays deferred for the whole function, and LoadStadiumModel calls Prepare itself
    // once the size and the texture name are final.
    CDeferPrepare defer;
    bool bAlternate = strcasecmp(g_szArenaTexture, kDefaultArenaTexture) != 0;
    // The lobby's texture switches the library off for textures alone: the stands' models
    // come from where they always do.
    const bool bModelsFromLibrary = g_EngineConfig.ReadFromLibrary != 0;
    char szSavedTextures[MAX_PATH];
    CopyPath(szSavedTextures, g_EngineConfig.Textures);
    if (bAlternate) {
        // With the library off, textures are read from the Textures folder, which is pointed at
        // the lobby's folder just below. Both settings have to last through the two loads, because
        // Prepare runs inside them.
        g_EngineConfig.ReadFromLibrary = 0;
        // The lobby's files lie in the folder "lobby" beside the program.
        char szLobby[MAX_PATH - 16];
        std::snprintf(szLobby, sizeof szLobby, "%s\\", GetArenaTextureFolder());
        CopyPath(g_EngineConfig.Textures, szLobby);
        char szFile[MAX_PATH];
        // szLobby is 16 bytes shorter than MAX_PATH, so even a full folder path of 243 characters
        // has room for a 13-character arena name and the terminator.
        std::snprintf(szFile, sizeof szFile, "%s%s", szLobby, g_szArenaTexture);
        if (GetFileAttributesA(szFile) == INVALID_FILE_ATTRIBUTES) {
            TracePrint(1, "Alternate Stadium Texture not found at: %s", szFile);
            DebugStreamPrintf(g_DebugStream, "Alternate Stadium Texture not found at: %s\n", szFile);
            // With the file missing everything goes back to the default before the models load.
            // Clearing bAlternate keeps the block at the end from doing the restore again.
            g_EngineConfig.ReadFromLibrary = 1;
            CopyPath(g_EngineConfig.Textures, szSavedTextures);
            std::snprintf(g_szArenaTexture, sizeof g_szArenaTexture, "%s", kDefaultArenaTexture);
            bAlternate = false;
        } else {
            // The developer log takes no lines once the front end is up: this goes where the
            // "not found" trace goes.
            DebugStreamPrintf(g_DebugStream, "Alternate Stadium Texture from: %s\n", szFile);
        }
    }
    LoadStadiumModel(fScaleH, fScaleV, &g_pStadiumModel, "stadium.a3d", bModelsFromLibrary);
    LoadStadiumModel(fScaleH, fScaleV, &g_pStadiumCornerModel, "stadiumc.a3d", bModelsFromLibrary);
    if (bAlternate) {
        g_EngineConfig.ReadFromLibrary = 1;
        CopyPath(g_EngineConfig.Textures, szSavedTextures);
    }
}

float GetStadiumStandHeight(const Vec3* pPosition)
{
    if (!g_pLandscape)
        return 0.0f;
    const Vec3 p0 = *pPosition;
    // One step moves the largest component one unit towards the origin; after as many
    // steps as that component is long the point has reached the origin, and a line that
    // met no tile on the way stands at the landscape's base height.
    const float fLargest = std::max({std::fabs(p0.x), std::fabs(p0.y), std::fabs(p0.z)});
    // For (-30, 40, 10) the largest component is 40, so the step is (-0.75, 1, 0.25) and up to 41
    // points are tried, both ends included. Below length 1 there is a single lookup and no
    // division. The cap of 1 << 20 bounds the loop for far-off positions.
    const int nSteps = fLargest >= 1.0f ? std::min(FloatToInt(fLargest), 1 << 20) : 0;
    const Vec3 step = fLargest >= 1.0f ? p0 / fLargest : Vec3();
    Vec3 p = p0;
    for (int i = 0; i <= nSteps; ++i) {
        // The first tile met towards the origin decides. Its box reaches above the ground by the
        // padding, which is taken off again.
        if (CLandscapeTile* pTile = g_pLandscape->FindTile(&p))
            return pTile->aBox[7].y - pTile->m_fPadAbove;
        p = p - step;
    }
    return g_pLandscape->m_fBaseHeight;
}

// Lays a ring of eight stands along each side and one corner piece at each corner: 4 * 8 + 4 = 36,
// which is kStadiumPieces. Without both models, the landscape and the scene root it does nothing.
void PlaceStadium()
{
    if (!g_pStadiumModel || !g_pStadiumCornerModel || !g_pLandscape || !g_pSceneRoot)
        return;
    g_StadiumPieces.clear();
    const Vec3 lo = g_pLandscape->aBox[0], hi = g_pLandscape->aBox[7];
    // The top of the landscape's box without its padding, used as the height from which each
    // stand's search for a tile begins.
    const float y0 = hi.y - kTilePadAbove;
    Vec3 sMin, sMax;
    g_pStadiumModel->GetBounds(&sMin, &sMax);
    // w is the width of a stand and o the distance from its left edge to its own origin. For a
    // model from -50 to 50, w is 100 and o is 50, so stands sit at lo.x + 50, 150 and so on up to
    // 750, and their edges meet without gaps.
    const float w = sMax.x - sMin.x, o = -sMin.x;
    auto place = [&](C3DModel* pModel, float x, float z, float fYaw) {
        auto* pPiece = new C3DObject;
        pPiece->Init(pModel, nullptr, KIND_STADIUM_PIECE);
        pPiece->Show();
        // The list merely points at the pieces. They hang under the scene root, which takes them
        // along when it is destroyed.
        g_StadiumPieces.push_back(pPiece);
        g_pSceneRoot->Attach(pPiece, 0);
        pPiece->SetPosition(x, y0, z);
        pPiece->SetRotation(0.0f, fYaw, 0.0f);
        const Vec3 at(x, y0, z);
        pPiece->SetPosition(x, GetStadiumStandHeight(&at), z);
    };
    for (int i = 0; i < 8; ++i)
        place(g_pStadiumModel, lo.x + float(i) * w + o, lo.z, 0.0f);
    place(g_pStadiumCornerModel, hi.x, lo.z, 0.0f);
    // The same spacing now runs along z, with the stands turned a quarter. The opposite side turns
    // the other way and the far side by half a turn, and the corner after each loop takes that
    // loop's angle.
    for (int i = 0; i < 8; ++i)
        place(g_pStadiumModel, lo.x, lo.z + float(i) * w + o, -kPi / 2);
    place(g_pStadiumCornerModel, lo.x, lo.z, -kPi / 2);
    for (int i = 0; i < 8; ++i)
        place(g_pStadiumModel, hi.x, lo.z + float(i) * w + o, kPi / 2);
    place(g_pStadiumCornerModel, hi.x, hi.z, kPi / 2);
    for (int i = 0; i < 8; ++i)
        place(g_pStadiumModel, lo.x + float(i) * w + o, hi.z, kPi);
    place(g_pStadiumCornerModel, lo.x, hi.z, kPi);
}

// ---- Sky -----------------------------------------------------------------------------------

int CreateSky(LandscapeSceneDesc*)
{
    g_pSky = nullptr;
    // A sky switched off in the settings is no failure: 1 is returned and g_pSky stays null, which
    // SetUpSkyClouds checks.
    if (!(uint32_t(g_EngineConfig.Effects) & kEffectsSky))
        return 1;
    g_pSky = new CSky;
    g_pSky->SetTexture("SKY.BMP");
    return 1;
}

void SetUpSkyClouds(LandscapeSceneDesc* pDesc)
{
    if (!g_pSky || !g_pLandscape || !g_pSceneRoot)
        return;
    g_pSky->SetBounds(g_pLandscape);
    const int n = pDesc->GetCloudLayerCount();
    for (int i = 0; i < n; ++i) {
        // Fields 1 and 3 are added and raised by a fixed factor: 100 and 25 give an altitude of
        // 200.
        const float fAltitude = 1.6f * (pDesc->GetCloudFloat(i, 1) + pDesc->GetCloudFloat(i, 3));
        const int32_t nInterval = pDesc->GetCloudInt(i, 7);
        // A negative interval is lifted to 0 first, since as an unsigned DWORD -1 would become
        // 4294967295.
        g_pSky->AddCloudKind(fAltitude, DWORD(std::max(nInterval, 0)), pDesc->GetCloudFloat(i, 4));
    }
    // This is where the sky enters the scene, even with no cloud layers. Until this function has
    // run, the sky made by CreateSky is not drawn through the scene root.
    g_pSceneRoot->Attach(g_pSky, 0);
}

// ---- Resource and marker models -----------------------------------------------------------

namespace {

// Starts from a fresh descriptor, so nothing from an earlier level's material carries over, and a
// texture name too long for the field is cut.
void MakeLightMaterial(CMaterial* pMaterial, CMaterialDesc* pDesc, const char* pszTexture)
{
    *pDesc = CMaterialDesc();
    pDesc->m_dwColour = 0xFFFFFF;
    pDesc->m_dwSpecular = 0;
    pDesc->m_dwMaterialFlags = MATF_DOUBLESIDED;
    pDesc->m_bTextured = 1;
    std::snprintf(pDesc->m_szTexture, sizeof pDesc->m_szTexture, "%s", pszTexture);
    pMaterial->Create(*pDesc);
}

} // namespace

C3DModel* g_apResourceModels[4] = {};

int LoadResourceModels()
{
    LoadWaypointResources();
    static const char* const apszFiles[4] = {"resiron.a3d", "rescoal.a3d", "resoil.a3d", "resphos.a3d"};
    for (int i = 0; i < 4; ++i) {
        // Models loaded for an earlier level are kept. One that failed is null and is tried again
        // on the next call.
        if (g_apResourceModels[i])
            continue;
        auto* pModel = new C3DModel;
        if (!LoadGameModel(pModel, apszFiles[i])) {
            delete pModel;
            // Unlike a terrain tile, a missing resource model does not stop the level. Code that
            // uses the array has to check for null.
            pModel = nullptr;
        }
        g_apResourceModels[i] = pModel;
    }
    // Game type 2 plays for the flag.
    if (g_GameRules.GetSettings().m_nStyle == 2)
        LoadFlagModel();
    // Both light materials are made anew on each call, because ForgetLightMaterials empties them
    // when a level is released.
    MakeLightMaterial(&g_FlareMaterial, &g_FlareMaterialDesc, "flare.bmp");
    MakeLightMaterial(&g_HeadLightMaterial, &g_HeadLightMaterialDesc, "headl.bmp");
    return 1;
}

void ForgetLightMaterials()
{
    g_FlareMaterial = CMaterial();
    g_HeadLightMaterial = CMaterial();
}

// ---- Head-light layer ----------------------------------------------------------------------

CHeadLightLayer::~CHeadLightLayer()
{
    // The global is cleared only while it names this layer, so destroying an old layer leaves a
    // newer one in place.
    if (g_pHeadLightLayer == this)
        g_pHeadLightLayer = nullptr;
}

namespace {

// Failures are reported and drawing goes on, so Render still reaches the steps that put the device
// state back.
void ReportHeadLightError(HRESULT hr, int nLine)
{
    if (FAILED(hr))
        ReportD3DError(hr, "HeadLight", nLine);
}

} // namespace

int CHeadLightLayer::Render()
{
    if (m_Quads.empty())
        return 0;
    IDirect3DDevice3* pDevice = g_lpD3DDevice3;
    if (!pDevice) {
        // The queue is emptied even without a device. Otherwise the quads of frames that could not
        // be drawn would pile up.
        m_Quads.clear();
        return 0;
    }
    // The quads are in view space: world and view are identity while they are drawn, and
    // every state changed here goes back to what it was.
    D3DMATRIX world, view, identity;
    const C3DMatrix one;
    // A default C3DMatrix is the identity. The copy relies on it having the layout and size of a
    // D3DMATRIX.
    std::memcpy(&identity, &one, sizeof identity);
    ReportHeadLightError(pDevice->GetTransform(D3DTRANSFORMSTATE_WORLD, &world), __LINE__);
    ReportHeadLightError(pDevice->GetTransform(D3DTRANSFORMSTATE_VIEW, &view), __LINE__);
    ReportHeadLightError(pDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity), __LINE__);
    ReportHeadLightError(pDevice->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity), __LINE__);
    static const D3DRENDERSTATETYPE kStates[5] = {D3DRENDERSTATE_FOGENABLE, D3DRENDERSTATE_ALPHABLENDENABLE,
                                                  D3DRENDERSTATE_SRCBLEND, D3DRENDERSTATE_DESTBLEND,
                                                  D3DRENDERSTATE_ZWRITEENABLE};
    // Fog off, source and target both weighted by one so that the glare adds to the picture, and
    // no depth writes, so a glare does not hide what is drawn after it.
    static const DWORD kValues[5] = {FALSE, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, FALSE};
    DWORD adwSaved[5] = {};
    for (int i = 0; i < 5; ++i) {
        ReportHeadLightError(pDevice->GetRenderState(kStates[i], &adwSaved[i]), __LINE__);
        ReportHeadLightError(pDevice->SetRenderState(kStates[i], kValues[i]), __LINE__);
    }
    // Sorting by nFacing brings each group together for a single draw call. The stable sort keeps
    // the queued order within a group.
    std::stable_sort(m_Quads.begin(), m_Quads.end(),
                     [](const HeadLightQuad& a, const HeadLightQuad& b) { return a.nFacing < b.nFacing; });
    std::vector<D3DLVERTEX> vertices;
    for (size_t i = 0; i < m_Quads.size();) {
        size_t j = i;
        vertices.clear();
        for (; j < m_Quads.size() && m_Quads[j].nFacing == m_Quads[i].nFacing; ++j) {
            const D3DLVERTEX* c = m_Quads[j].aCorners;
            // The four corners become the triangles 0-1-2 and 0-2-3, so three quads give 18
            // vertices.
            for (int k : {0, 1, 2, 0, 2, 3})
                vertices.push_back(c[k]);
        }
        // The first quad's material serves the whole group, so quads with equal nFacing must share
        // one material.
        CMaterial* pMaterial = m_Quads[i].pMaterial;
        if (pMaterial) {
            ReportHeadLightError(pDevice->SetLightState(D3DLIGHTSTATE_MATERIAL, pMaterial->m_hMaterial), __LINE__);
            ReportHeadLightError(pDevice->SetTexture(0, pMaterial->m_pCurrentTexture), __LINE__);
        }
        ReportHeadLightError(pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, vertices.data(),
                                                    DWORD(vertices.size()), 0),
                             __LINE__);
        i = j;
    }
    m_Quads.clear();
    for (int i = 0; i < 5; ++i)
        ReportHeadLightError(pDevice->SetRenderState(kStates[i], adwSaved[i]), __LINE__);
    ReportHeadLightError(pDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &world), __LINE__);
    ReportHeadLightError(pDevice->SetTransform(D3DTRANSFORMSTATE_VIEW, &view), __LINE__);
    return 1;
}

// ---- Camera --------------------------------------------------------------------------------

namespace {

// The level's landscape under the cameras.
class LandscapeGround : public CameraGround {
public:
    bool HasLandscape() override { return g_pLandscape != nullptr; }
    float GetHeight(float x, float z) override
    {
        // The base height is handed over as the fallback for points where the landscape has no
        // height of its own. Without a landscape the ground is at 0.
        return g_pLandscape ? g_pLandscape->GetHeight(x, z, g_pLandscape->m_fBaseHeight) : 0.0f;
    }
    bool GetBounds(float* pMinX, float* pMaxX, float* pMinZ, float* pMaxZ, float* pTop) override
    {
        // On false the outputs are left untouched, so the caller must test the result before using
        // them.
        if (!g_pLandscape) return false;
        *pMinX = g_pLandscape->aBox[0].x;
        *pMaxX = g_pLandscape->aBox[7].x;
        *pMinZ = g_pLandscape->aBox[0].z;
        *pMaxZ = g_pLandscape->aBox[7].z;
        *pTop = g_pLandscape->aBox[7].y;
        return true;
    }
};

// One object serves all levels: it holds no state and looks at g_pLandscape on each call, so a new
// landscape needs no new object.
LandscapeGround g_LandscapeGround;

} // namespace

void ShowLandscapeToCameras(bool bOn) { SetCameraGround(bOn ? &g_LandscapeGround : nullptr); }

// Hands the first camera the landscape as it is at this moment, so it has to run after the
// landscape is built. The scene is set before the camera is made active.
int SetUpSplineCamera()
{
    CSplineCamera& camera = g_Cameras[0];
    camera.SetScene(g_pLandscape, &viewport[Main_Viewport()]);
    // Shown: it moves and takes keys from now on, and what it carries is drawn.
    camera.m_dwCamFlags |= CAMF_ACTIVE;
    camera.ShowAttached();
    return 1;
}
