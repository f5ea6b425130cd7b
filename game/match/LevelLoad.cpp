#include "LevelLoad.h"

#include "ComponentData.h"
#include "GameRand.h"
#include "GameRules.h"
#include "LightPointSets.h"
#include "LoadScreen.h"
#include "LobbyResults.h"
#include "MapSquares.h"
#include "MatchGlobals.h"
#include "interface/MasterInterface.h"
#include "MatchStart.h"
#include "Player.h"
#include "PlayerModels.h"
#include "Replay.h"
#include "ai/BasePlan.h"
#include "economy/Deposits.h"
#include "gui/ModelPreview.h"
#include "interface/map/TopdownMap.h"
#include "landscape/Decorations.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeFile.h"
#include "landscape/LandscapeScene.h"
#include "landscape/MainView.h"
#include "lobby/LobbySeams.h"
#include "movement/ObjectGrid.h"
#include "movement/Path.h"
#include "movement/PathPlanner.h"
#include "movement/RouteGraph.h"
#include "net/NetSeams.h"
#include "objects/Armed.h"
#include "objects/Attack.h"
#include "objects/GameObject.h"
#include "objects/InitialUnits.h"
#include "objects/Moveable.h"
#include "objects/SpawnPlacement.h"
#include "objects/UnitRecord.h"
#include "plans/PlanSeams.h"
#include "setup/Camouflage.h"
#include "setup/FavouriteDesigns.h"
#include "setup/SetupSeams.h"
#include "effects/EffectSeams.h"
#include "interface/InterfaceSeams.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"
#include "shell/SoundEngine.h"
#include "units/Aircraft.h"

#include "3derr.h"
#include "EngineConfig.h"
#include "Light.h"
#include "RenderStates.h"
#include "Viewport.h"
#include "StatsOverlay.h"
#include "directx.h"
#include "win/platform.h"
#include "win/windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

Vec3 g_avOfficialTunnels[8];
uint8_t g_bPracticeGame = 0;

namespace {

std::string s_strLoadError;

constexpr int kPracticeUnits = 30;

int PlayersInMatch() { return std::clamp(g_nHumanPlayers + g_nComputerPlayers, 0, kPlayerCount); }

const char* SpecName(int nPlayer, int nKind)
{
    const UnitSpec* pSpec = GetUnitSpec(nPlayer, nKind);
    return pSpec && pSpec->pszName ? pSpec->pszName : "";
}

// The index of the named kind in the player's unit records, -1 when none.
int FindKind(const char* pszName, int nPlayer)
{
    if (!pszName || nPlayer < 0 || nPlayer >= kMaxPlayers) return -1;
    const int nCount = std::min<int>(g_anUnitSpecCount[nPlayer], kMaxUnitSpecs);
    for (int i = 0; i < nCount; ++i) {
        const char* pszKind = g_aUnitSpecs[nPlayer][i].pszName;
        if (pszKind && std::strcmp(pszKind, pszName) == 0) return i;
    }
    return -1;
}

void CopyName12(char* pszOut, const char* pszName)
{
    std::memset(pszOut, 0, 13);
    std::strncpy(pszOut, pszName, 12);
}

// Step 7: the players' art from their slots.
void SetPlayerArt(const CGameSetup& s)
{
    for (int i = 0; i < PlayersInMatch(); ++i) {
        CPlayer& p = g_aPlayers[i];
        const CSetupPlayer& slot = s.m_aPlayers[i];
        p.m_nModels = slot.m_nModels;
        p.m_nCamouflage = GetCamoIndex(slot.m_szCamo);
        CopyName12(p.m_szCamoFile, slot.m_szCamo);
        p.m_nInsignia = GetInsigniaIndex(slot.m_szInsignia);
        CopyName12(p.m_szInsigniaFile, slot.m_szInsignia);
        p.m_nCountry = slot.m_nTeam;
        EngineTrace("Team=%d   Models=%d   Camo=%d   Insignia=%d", p.m_nCountry, p.m_nModels, p.m_nCamouflage,
                    p.m_nInsignia);
        if (GetCamoIndex(p.m_szCamoFile) != -1) {
            const uint32_t c = GetCamoColor(GetCamoId(p.m_szCamoFile));
            p.SetColour(BYTE(c & 0xFF), BYTE((c >> 8) & 0xFF), BYTE(c >> 16));
        }
    }
}

// Steps 9 and 10: the player records.
void SetPlayerRecords(const StartGameMessage* pMessage)
{
    for (CPlayer& p : g_aPlayers) {
        p.m_bGone = 1;
        p.ResetForGame();
    }
    for (int i = 0; i < PlayersInMatch(); ++i) {
        CPlayer& p = g_aPlayers[i];
        p.m_dpid = pMessage->adpidPlayers[i];
        p.m_nPlayerNumber = i;
        p.m_bGone = 0;
        const bool bHuman = i < g_nHumanPlayers;
        const char* pszName = nullptr;
        if (g_bNetworkGame) {
            if (bHuman && p.m_dpid == g_dpidLocalPlayer) {
                pszName = GetGameText(33);
                g_nLocalPlayer = uint16_t(i);
            } else if (bHuman) {
                pszName = GetNetPlayerName(p.m_dpid);
            } else {
                pszName = GetGameText(139);
            }
            if (bHuman) EngineTrace("Player %d has been set as %s", i, pszName ? pszName : "");
        } else {
            // Without a human seat player 0 is a computer player too.
            pszName = GetGameText(i == 0 && bHuman ? 33 : 139);
        }
        std::memset(p.m_szName, 0, sizeof p.m_szName);
        std::strncpy(p.m_szName, pszName ? pszName : "", 64);
        if (bHuman) EngineTrace("Player %d - %s", i, p.m_szName);
        else p.StartGame(1);
    }
}

// The level's name as a message shows it: at most the settings' field, control characters
// as '?'.
std::string LevelNameText(const char* pszName)
{
    std::string text;
    for (size_t i = 0; pszName && i < sizeof CGameSettings().m_szLandscapeName && pszName[i]; ++i)
        text += (static_cast<unsigned char>(pszName[i]) < 0x20) ? '?' : pszName[i];
    return text;
}

// Step 3: the level file beside the program. False with the reason in s_strLoadError: a
// name that is no plain file name, a file that is not there, a file that is no landscape
// the game can read.
bool ReadLevelFile(const char* pszName, CLandscapeFile* pLevel)
{
    const std::string strName = LevelNameText(pszName);
    if (!IsPlainLevelName(pszName)) {
        s_strLoadError = "the level name \"" + strName + "\" is not a plain file name";
        return false;
    }
    char szExe[MAX_PATH];
    char szPath[MAX_PATH + 80];
    std::snprintf(szPath, sizeof szPath, "%s%s.lnd", GetExeFolder(szExe), pszName);
    std::string strHost;
    std::error_code ec;
    if (!PlatformMapPath(szPath, &strHost) || !std::filesystem::is_regular_file(strHost, ec)) {
        EngineTrace("Failed to load level: %s", szPath);
        s_strLoadError = "the level \"" + strName + "\" is missing (no " + strName + ".lnd in the game folder)";
        return false;
    }
    if (!pLevel->Load(strHost.c_str())) {
        EngineTrace("Failed to load level: %s", szPath);
        s_strLoadError = "the level file " + strName + ".lnd is damaged or of another version";
        return false;
    }
    return true;
}

// Where the match's camera starts looking: the local player's start; in a restored match,
// whose start positions are not placed again, his official marker.
Vec3 CameraStartFor(const CLandscapeFile& level, bool bSavedGame)
{
    const int nLocal = std::clamp<int>(g_nLocalPlayer, 0, kPlayerCount - 1);
    if (!bSavedGame) return g_aPlayers[nLocal].m_vStartPosition;
    Vec3 aStarts[8];
    ReadOfficialStarts(level, aStarts);
    return aStarts[nLocal & 7];
}

// Steps 14 to 16: the scene of the level with its grids; false when no landscape stands.
bool BuildLevelScene(CLandscapeFile* pLevel, const CGameSetup& s, LevelInfoRecord* pInfo)
{
    const CGameSettings& st = s.m_Settings;
    // A size or height that is not positive would fold the level to a point: the defaults.
    const int nSize = st.m_nArenaSize > 0 ? st.m_nArenaSize : 3000;
    const int nHeight = st.m_nArenaHeight > 0 ? st.m_nArenaHeight : 1000;
    const float h = float(nSize) / 3000.0f;
    const float v = float(nHeight) / 1000.0f * h;
    LandscapeSceneDesc desc;
    if (!FillSceneDesc(&desc, pLevel, h, v)) return false;
    std::memcpy(pInfo->szName, desc.szName, sizeof pInfo->szName);
    pInfo->nWordA = desc.nTiles;
    pInfo->nWordB = desc.nVariants;
    pInfo->fHorizontalScale = h;
    pInfo->fVerticalScale = v;
    std::memcpy(pInfo->abBlockA, desc.aVariantDistance, sizeof pInfo->abBlockA);
    ScaleLevelData(pLevel, h, v);
    std::memcpy(pInfo->abBlockB, desc.aSky, sizeof pInfo->abBlockB);
    if (!BuildLandscapeScene(&desc, pLevel)) return false;
    CreateObjectGrid(pLevel);
    // A restored match places them too: the trees and rocks are no game objects, so the saved
    // game does not bring them; it takes away the fallen ones and gives the rest their state.
    PlaceTreesAndRocks(pLevel);
    if (g_pLandscape) g_pLandscape->BuildFromLevel();
    return true;
}

// The initial units of a player from a list of kinds (indices valid in every player's
// table): their places around the start, then one object each.
void SpawnKindsAround(const Vec3* pPositions, int nPlayer, const std::vector<int>& kinds, int bWater,
                      int nNamesFrom, bool bArm)
{
    if (kinds.empty()) return;
    std::vector<Vec3> places(kinds.size());
    PlaceUnitsAround(pPositions, places.data(), int(kinds.size()), nPlayer, kinds.data(), bWater);
    for (size_t j = 0; j < kinds.size(); ++j)
        SpawnNamedUnit(SpecName(nNamesFrom, kinds[j]), &places[j], nPlayer, bArm);
}

// Step 28: the night lights of every player.
void CreateNightLights()
{
    DestroyLightGroups();
    for (int i = 0; i < PlayersInMatch(); ++i) {
        float afColour[3];
        GetNightLightColour(g_aPlayers[i].GetColour(), i == g_nLocalPlayer, afColour);
        CreatePlayerLightGroups(afColour);
    }
}

// The scene of the last level, with the players' records taken out of it first (they are
// not the scene's to delete), its decorations' models and the route graph. The players' own data went with the reset
// of the match state.
void FreeLevelScene()
{
    // No view may go on drawing the scene, and no game camera outlives it (one can have
    // started without a scene: the initial units' arrival places it).
    ReleaseMainView();
    if (!g_pSceneRoot) return;
    for (CPlayer& p : g_aPlayers)
        if (p.pParent) p.pParent->Detach(&p, 0);
    FreeLandscapeScene();
    FreeTreeAndRockModels();
    FreeRouteGraph();
}

// The map's view is made once, here, before the level is lit: making a viewport sets the
// ambient light and the master light back to the engine's defaults, so a view made when the
// match screen builds its map would leave the main view unlit.
void MakeMapView()
{
    CViewport& view = viewport[kTopdownViewport];
    if (view.GetViewport()) return;
    view.Create(100, 100, 256, 256);
    view.m_bActive = 0;
}

} // namespace

bool IsPlainLevelName(const char* pszName)
{
    if (!pszName || !*pszName) return false;
    const size_t n = strnlen(pszName, sizeof CGameSettings().m_szLandscapeName);
    if (n >= sizeof CGameSettings().m_szLandscapeName) return false;
    if (std::strpbrk(pszName, "/\\:")) return false;
    return std::strstr(pszName, "..") == nullptr;
}

void ReadOfficialStarts(const CLandscapeFile& level, Vec3 aStarts[8])
{
    std::fill(aStarts, aStarts + 8, Vec3(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < level.m_nMarkers; ++i) {
        const LndObjectRecord& r = level.m_pMarkers[i];
        char szText[96];
        std::snprintf(szText, sizeof szText, "%.*s_%d", int(sizeof r.szName), r.szName, int(r.nPlayer));
        if (!std::strstr(szText, "offic")) continue;
        if (r.nPlayer < 0 || r.nPlayer > 7) continue;
        aStarts[r.nPlayer] = Vec3(r.x, 0.0f, r.z);
    }
}

int ShuffleStartPositions(Vec3* pTable, int nCount, int nMaxSwaps)
{
    if (!pTable || nCount <= 0) return 0;
    const int m = std::min(nMaxSwaps, nCount);
    int nSwaps = 0;
    for (int i = 0; i < m; ++i) {
        const int h = (nCount + 1) / 2;
        int nIndex;
        do {
            const float f = float(GameRand()) / 32767.0f;
            nIndex = TruncateToInt((float(2 * h) * f + float(h)) - float(h));
        } while (nIndex >= nCount || nIndex < 0);
        std::swap(pTable[i], pTable[nIndex]);
        ++nSwaps;
    }
    return nSwaps;
}

uint16_t SpawnNamedUnit(const char* pszKind, const Vec3* pPos, int nPlayer, bool bArm)
{
    if (!pPos || nPlayer < 0 || nPlayer >= kPlayerCount) return kNoObject;
    const int nKind = FindKind(pszKind, nPlayer);
    if (nKind < 0) return kNoObject;
    if (g_GameRules.SharesControl(nPlayer)) {
        const bool bBase = CTeamManager::IsBaseKind(uint32_t(g_aUnitSpecs[nPlayer][nKind].nTypeCode));
        if ((g_GameRules.IsUnitController(nPlayer) && bBase) || (g_GameRules.IsBaseController(nPlayer) && !bBase))
            return kNoObject;
    }
    const Vec3 vOrigin(0.0f, 0.0f, 0.0f);
    const float fHeading = TurnAngleToPoint(&vOrigin, pPos, 0.0f);
    const uint16_t id = SpawnObject(nKind, pPos, nPlayer, fHeading);
    CGameObject* pObject = GetGameObject(id);
    if (id == kNoObject || !pObject) return id;
    const uint32_t dwType = pObject->Type;
    if (bArm && (dwType & 0x800))
        if (CArmed* pArmed = AsArmed(pObject)) pArmed->SetAttackMode(2);
    if ((dwType & 0x10200) == 0x10200) {
        SetAircraftFlightState(pObject, 0x20003);
        if (auto* pMover = dynamic_cast<CMoveable*>(pObject)) {
            if (pMover->m_Navigator.m_pPlanner) pMover->m_Navigator.m_pPlanner->m_dwFlags &= ~1u;
            const Vec3 vHere = pObject->vPos;
            pMover->m_Navigator.MoveTo(&vHere, 0.0f, 10.0f, 2);
        }
    }
    return id;
}

uint32_t FileChecksum(const char* pszPath)
{
    std::string strHost;
    if (!pszPath || !PlatformMapPath(pszPath, &strHost)) return 0;
    std::FILE* pFile = std::fopen(strHost.c_str(), "rb");
    if (!pFile) return 0;
    uint32_t dwSize = 0;
    if (std::fseek(pFile, 0, SEEK_END) == 0) {
        const long n = std::ftell(pFile);
        dwSize = n > 0 ? uint32_t(n) : 0;
    }
    std::rewind(pFile);
    const uint8_t abSize[4] = {uint8_t(dwSize), uint8_t(dwSize >> 8), uint8_t(dwSize >> 16), uint8_t(dwSize >> 24)};
    uint32_t dwSum = UpdateChecksum(0, abSize, 4, 0);
    uint8_t abBlock[1024];
    for (;;) {
        const size_t n = std::fread(abBlock, 1, sizeof abBlock, pFile);
        if (n == 0) break;
        dwSum = UpdateChecksum(dwSum, abBlock, uint32_t(n), 0);
    }
    std::fclose(pFile);
    return dwSum;
}

char* GetExeFolder(char* pszBuffer)
{
    GetModuleFileNameA(nullptr, pszBuffer, MAX_PATH);
    if (char* pSlash = std::strrchr(pszBuffer, '\\')) pSlash[1] = '\0';
    return pszBuffer;
}

namespace {

void FillBackBufferBlack()
{
    if (!g_lpBackBuffer) return;
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    g_lpBackBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

} // namespace

void ClearScreen()
{
    FillBackBufferBlack();
    UpdateScreen();
    // With page flipping the page just flipped away still holds the loading screen, and the
    // next flip would show it again: it is cleared as well.
    if (g_bUseFlip) FillBackBufferBlack();
}

void PlaceStartObjects(const CLandscapeFile& level)
{
    const int n = PlayersInMatch();
    Vec3 aStarts[8];
    ReadOfficialStarts(level, aStarts);
    std::copy(std::begin(aStarts), std::end(aStarts), g_avOfficialTunnels);
    if (!g_bPracticeGame && g_GameRules.ShufflesStartPositions()) ShuffleStartPositions(aStarts, 8, 8);
    for (int i = 0; i < n; ++i) {
        const uint16_t p = g_GameRules.GetControlPartner(i);
        if (g_GameRules.SharesControl(i) && p < i) aStarts[i] = aStarts[p];
    }
    Vec3 aPositions[8];
    for (int i = 0; i < n; ++i) {
        aPositions[i] = aStarts[i];
        g_aPlayers[i].m_vStartPosition = aPositions[i];
        if ((!g_bPracticeGame || i == 0) && !g_GameRules.IsSkirmish()) {
            char szKind[32];
            std::snprintf(szKind, sizeof szKind, "official_tunnel_%d", i);
            SpawnNamedUnit(szKind, &aPositions[i], i, false);
        }
    }

    const int k = g_GameRules.GetUnitInitial();
    if (g_GameRules.HasSelectionTime()) {
        if (k >= 1 && !g_bPracticeGame) {
            const int w = IsNearRouteNodeOfKind32(aPositions[0]) ? 1 : 0;
            for (int i = g_nHumanPlayers; i < n; ++i) {
                std::vector<int> kinds;
                for (int j = 0; int(kinds.size()) < k; ++j) {
                    const int nKind = PickRandomInitialUnit(i, w, j);
                    if (nKind == -1) break;
                    kinds.push_back(nKind);
                }
                SpawnKindsAround(aPositions, i, kinds, w, i, false);
                g_GameRules.SetInitialUnitsReceived(i);
            }
        }
    } else if (k >= 1) {
        const int w = IsNearRouteNodeOfKind32(aPositions[0]) ? 1 : 0;
        std::vector<int> kinds(static_cast<size_t>(k));
        for (int j = 0; j < k; ++j) kinds[size_t(j)] = ChooseInitialUnitSpec(j, w);
        for (int i = 0; i < n; ++i) {
            if (g_bPracticeGame && i != 0) continue;
            SpawnKindsAround(aPositions, i, kinds, w, i, false);
        }
    }

    if (!g_bPracticeGame) return;
    EngineTrace("THIS IS A PRACTICE GAME");
    ReadOfficialStarts(level, aStarts);
    for (int i = 0; i < n; ++i) {
        aPositions[i] = aStarts[i];
        g_aPlayers[i].m_vStartPosition = aPositions[i];
    }
    const int w = IsNearRouteNodeOfKind32(aPositions[0]) ? 1 : 0;
    std::vector<int> kinds(kPracticeUnits);
    for (int j = 0; j < kPracticeUnits; ++j) kinds[size_t(j)] = ChooseInitialUnitSpec(j, w);
    SpawnKindsAround(aPositions, 1, kinds, w, 1, true);
    if (g_GameRules.HasSelectionTime()) g_GameRules.SetInitialUnitsReceived(1);
}

const std::string& GetLevelLoadError() { return s_strLoadError; }

bool LoadLevel(const StartGameMessage* pMessage)
{
    s_strLoadError.clear();
    if (!pMessage) {
        s_strLoadError = "no start message";
        return false;
    }
    const CGameSetup& s = pMessage->setup;
    const CGameSettings& settings = s.m_Settings;
    // The level of an earlier match in this process goes first (the night lights under its
    // root went with the reset of the match state).
    FreeLevelScene();
    if (g_bNetworkGame && g_bLobbyMode) CloseLobbyConnection();
    ShowLoadScreen("", 100);

    CLandscapeFile level;
    if (!ReadLevelFile(settings.m_szLandscapeName, &level)) {
        EngineTrace("LoadLevel: %s", s_strLoadError.c_str());
        CloseLoadScreen();
        return false;
    }

    MakePreviewView();
    MakeMapView();
    const float fFar = ApplyLevelLighting(level);
    if (g_bNetworkGame) {
        for (int i = 0; i < 8; ++i)
            if (pMessage->adpidPlayers[i] == g_dpidLocalPlayer) {
                EngineTrace("My player number is: %d", i);
                break;
            }
    }
    SetPlayerArt(s);
    g_GameRules.ApplySettings(settings);
    SetPlayerRecords(pMessage);
    SetupTeams(g_bNetworkGame != 0, s);
    EngineTrace("Allied Teams Setup OK");
    if (!g_GameRules.IsSkirmish()) SetupControllers(g_bNetworkGame != 0, s);

    // The match's sounds: the front end loads only its own few.
    DoneSound();
    InitSound(1);
    if (!InitArmyData(s.m_bSavedGame)) {
        s_strLoadError = std::string("the armies' component data cannot be read: ") + GetArmyDataError();
        EngineTrace("LoadLevel: %s", s_strLoadError.c_str());
        CloseLoadScreen();
        return false;
    }
    LoadEffects();

    LevelInfoRecord info;
    if (!BuildLevelScene(&level, s, &info)) {
        s_strLoadError = "the level \"" + LevelNameText(settings.m_szLandscapeName) +
                         "\" cannot be built (its landscape library is missing or damaged)";
        EngineTrace("LoadLevel: %s", s_strLoadError.c_str());
        CloseLoadScreen();
        return false;
    }
    if (g_bNetworkGame || settings.m_nGameFormat != 2) g_bPracticeGame = 0;
    if (!s.m_bSavedGame) PlaceStartObjects(level);
    FreeSpecModelNames();
    if (!s.m_bSavedGame) CreateLevelDeposits(level.m_pDeposits, level.m_nDeposits);
    // The building sites and the deposit cells of the grid, now that the deposits lie: the
    // terrain's analysis of the level, kept in the object grid.
    MarkBuildingSites();
    const Vec3 vCameraFocus = CameraStartFor(level, s.m_bSavedGame != 0);
    level.Clear();
    LoadFormations();
    CloseLoadScreen();
    // The favourites join the match in its first slices; a restored match holds the designs
    // its first slices added already.
    FreeFavouriteDesigns();
    if (!g_bMatchEnding && !g_bPlayingReplay && !s.m_bSavedGame && g_GameRules.IsDesignAllowed()) ReadFavouriteDesigns();
    // The icons are drawn through the main view, so it is set up first; the game camera then
    // takes the view's camera back from the icons' pose.
    SetUpMainView(fFar);
    if (!g_bMatchEnding && !g_bPlayingReplay) RenderUnitIcons();
    // The first frame shows the level through the game camera, over the local player's start.
    StartGameCamera(vCameraFocus);
    CreateMasterInterface(info);
    for (CPlayer& p : g_aPlayers) p.ComputeScoutingRadius();
    g_GameRules.ShowBriefingForMatch();
    CreateNightLights();
    ReadLobbyIds(g_nHumanPlayers);
    const int nLocal = g_nLocalPlayer;
    if (g_GameRules.SharesControl(nLocal) && g_GameRules.IsUnitController(nLocal)) {
        int32_t anCost[kStockCount] = {0, 0, 0, 0, g_aPlayers[nLocal].m_anStocks[STOCK_CREDITS]};
        g_aPlayers[nLocal].SubtractCost(anCost);
    }
    if (g_bNetworkGame) ShowCountdownBox(true);
    UpdateScreen();
    g_bStatsOverlayOn = 0;
    g_StatsOverlay.Hide();
    return true;
}

void ReleaseLevel()
{
    CleanupCreatedTextures();
    CloseReplay();
    EngineTrace("MasterInterface...");
    DestroyMasterInterface();
    EngineTrace("MasterInterface.Done.");
    ResetAllGlobals();
    FreeLevelScene();
    // The debris sets were cut from this level's models and are found by them: they go before
    // the models, or a model of the next level made at a freed one's address would find its set.
    FreeDebrisTemplates();
    FreeUnitModels();
    // The players' colour materials go while the device that made them is still there.
    for (CPlayer& p : g_aPlayers) p.ReleaseColourMaterial();
    // The merit glows and the map's head-light marks draw with no texture of a display gone.
    ForgetLightMaterials();
}
