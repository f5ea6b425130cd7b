// The 3D scene of a level: the scene root, the landscape with its terrain tiles, the
// level's own models, the stadium ring around the landscape, the sky with its cloud
// layers, the resource and marker models and the head-light layer; the switch of the
// data libraries to the level's own library while the tiles load; and the scaling of a
// level record by the level's scale factors.
#pragma once

#include "effects/HeadLight.h"

#include "3DObject.h"
#include "Material.h"
#include "MaterialDesc.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class C3DModel;
class C3DModelData;
class CLandscape;
class CLandscapeFile;
class CSky;
struct LndObjectRecord;

constexpr int kLevelNameChars = 16;
constexpr int kSkyBlockBytes = 228;
constexpr int kMaxCloudLayers = 5;
constexpr int kCloudLayerBytes = 32;
constexpr float kTilePadBelow = -20.0f;
constexpr float kTilePadAbove = 200.0f;
constexpr int kStadiumPieces = 36;

// What the level loader hands the scene build.
struct LandscapeSceneDesc {
    char szName[kLevelNameChars] = {};
    int32_t nTiles = 0;
    int32_t nVariants = 0;
    float fScaleH = 1.0f;
    float fScaleV = 1.0f;
    float aVariantDistance[8] = {};
    uint8_t aSky[kSkyBlockBytes] = {};
    int32_t nLevelModels = 0;
    const LndObjectRecord* pLevelModels = nullptr;

    // The number of cloud layers of the sky block (0 to 5; anything else counts as 0).
    int GetCloudLayerCount() const;
    // Field k (0 to 7) of cloud layer i as stored: the first seven are floats, the eighth
    // an int32.
    float GetCloudFloat(int i, int k) const;
    int32_t GetCloudInt(int i, int k) const;
};

// Copies a level name into the descriptor's 16 characters. Only a plain name is taken (it
// names the level library, the tile models and the plan folder): letters, digits, '_',
// '-' and ' ' only, at most 15 characters, not empty; false and the name left empty
// otherwise.
bool SetSceneLevelName(LandscapeSceneDesc* pDesc, const char* pszName, size_t nFieldSize);
// Fills the descriptor from a level record and the scale factors; false with a trace when
// the level's name is no plain name or its counts are out of range.
bool FillSceneDesc(LandscapeSceneDesc* pDesc, const CLandscapeFile* pLevel, float fScaleH, float fScaleV);

// The arena texture of the stadium ("stadium.bmp" by default). A name longer than a
// material's texture field holds (13 characters), empty, or no plain file name ending in
// ".bmp" puts the default back; returns whether the name was taken.
bool SetArenaTexture(const char* pszName);
const char* GetArenaTexture();

// The scene's globals.
extern C3DGroup* g_pSceneRoot;
extern CSky* g_pSky;
extern C3DModel* g_pStadiumModel;
extern C3DModel* g_pStadiumCornerModel;
extern std::vector<C3DObject*> g_StadiumPieces;
extern bool g_bStadiumShown;
extern float g_fSearchRadius;
extern bool g_bNoMatchYet;
// A hardware device with a texture cache: one texture variant per tile is loaded. Our
// rasteriser has none.
extern bool g_bTextureCacheDevice;
extern CMaterial g_FlareMaterial;
extern CMaterialDesc g_FlareMaterialDesc;
extern CMaterial g_HeadLightMaterial;
extern CMaterialDesc g_HeadLightMaterialDesc;

// The layer that draws the glare of every head light queued in the frame's Prerender pass,
// grouped by material, additively over the scene, in view space.
class CHeadLightLayer : public C3DObject {
public:
    ~CHeadLightLayer() override;
    int Render() override;
    std::vector<HeadLightQuad> m_Quads;
};
extern CHeadLightLayer* g_pHeadLightLayer;
// The four resource models (iron, coal, oil, phosphate); null where one failed.
extern C3DModel* g_apResourceModels[4];

// The steps of a level's scene.
CLandscapeFile* ScaleLevelData(CLandscapeFile* pLevel, float fScaleH, float fScaleV);
// 1 when the scene stands; 0 (with the reason traced) when the tiles could not be built:
// then no landscape exists and nothing that needs one was set up.
int BuildLandscapeScene(LandscapeSceneDesc* pDesc, CLandscapeFile* pLevel);
int BuildLandscapeTiles(LandscapeSceneDesc* pDesc);
// Destroys the scene root with everything under it and clears the scene's globals.
void FreeLandscapeScene();

// The library switch.
void OpenLandscapeLibraries(const char* pszName, char* pszModels, char* pszTextures, char* pszData);
void RestoreLibraries(const char* pszModels, const char* pszTextures, const char* pszData);

// Models.
C3DModel* LoadTileModel(const char* pszName, int nTile, int nVariant);
C3DModel* LoadTileModelVariants(const char* pszName, int nTile, int nVariants, int nFirstVariant,
                                const float* pDistances);
// The texture name of a tile variant: the name cut two characters before its first "."
// (a name without "." keeps all of it), then the variant in two digits and ".bmp"; the
// stem gives way so that the whole fits cbOut with its terminator.
void MakeVariantTextureName(const char* pszName, int nVariant, char* pszOut, size_t cbOut);
void SetTileTextureVariant(CMaterial* pMaterials, CMaterialDesc* pDescs, int nCount, int nVariant, bool bCached);
void ScaleModel(C3DModelData* pModel, float fScaleH, float fScaleV);
C3DModel** LoadLevelModels(const LndObjectRecord* pRecords, int nCount, float fScaleH, float fScaleV);
void PlaceLevelModels(C3DModel** ppModels, const LndObjectRecord* pRecords, int nCount);
int LoadResourceModels();
// The flare and head-light materials the level made draw with the material table's textures,
// which go with the display: the level's release forgets them.
void ForgetLightMaterials();

// Stadium and sky.
void LoadStadiumModels(float fScaleH, float fScaleV);
void PlaceStadium();
float GetStadiumStandHeight(const Vec3* pPosition);
int CreateSky(LandscapeSceneDesc* pDesc);
void SetUpSkyClouds(LandscapeSceneDesc* pDesc);
int SetUpSplineCamera();
// Lets the cameras see the current landscape (or nothing).
void ShowLandscapeToCameras(bool bOn);
