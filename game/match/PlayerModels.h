// Every player's army drawn with his own camouflage and insignia: at level load two
// texture files per player (vehicles and buildings, the insignia painted on) are written
// into the data folder, every model the army names is loaded once and shared, later
// players getting texture swaps; the door models of each player and the resource pile
// models are loaded beside them. The texture files are deleted when the match ends.
#pragma once

#include "gui/GuiSeams.h"   // LoadGameModel

#include <cstdint>
#include <map>
#include <string>

class C3DModel;

constexpr int kCreatedTextureSlots = 64;
constexpr int kResourceKinds = 11;

// Name (without extension) -> the model shared by every player.
extern std::map<std::string, C3DModel*> g_UnitModelCache;
// The per-match texture files (full paths), two per player; null slots unused.
extern char* g_CreatedTextures[kCreatedTextureSlots];
// Each player's door models: closed, opening, closed side door, opening side door.
extern C3DModel* g_apDoorClosed[8];
extern C3DModel* g_apDoorOpening[8];
extern C3DModel* g_apDoorSideClosed[8];
extern C3DModel* g_apDoorSideOpening[8];
extern C3DModel* g_ResourcePileModels[kResourceKinds];
extern int32_t g_ResourceColours[kResourceKinds];
extern const char* g_ResourceNames[kResourceKinds];

// The texture level 1..4 ("TextureResolution" + 1) and its square size 256..32.
int GetTextureLevel();
int GetTextureLevelSize(int nLevel);

C3DModel* GetResourcePileModel(int nKind);
void LoadResourcePileModel(int nKind, const char* pszName);
void InitResourceTables();
// Rewrites a material's texture name for the player; 1 when it chose a building texture.
int BuildCamoTextureName(char* pszName, int nPlayer, uint32_t dwTypeCode, int nVariant);
void BuildPlayerTextures();
C3DModel* LoadUnitModel(const char* pszName, int nPlayer, uint32_t dwTypeCode);
void LoadDoorModel(C3DModel* pModel, const char* pszFileName, int nPlayer);
void LoadArmyModels(int nPlayerCount);
void ScaleBuildingModel(C3DModel* pModel);
void FreeDoorModels();
// Empties the resource pile models (their textures went with the display that made them);
// the next match loads them again.
void FreePileModels();
// Deletes the unit models of the last match (its scene is gone by then).
void FreeUnitModels();
void CleanupCreatedTextures();

