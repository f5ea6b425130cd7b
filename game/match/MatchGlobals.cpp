#include "plans/PlanSeams.h"
#include "net/HostChange.h"
#include "net/Resync.h"
#include "MatchGlobals.h"
#include "input/CameraHandles.h"
#include "input/InputSeams.h"
#include "interface/InterfaceSeams.h"

#include "GameClock.h"
#include "GameRules.h"
#include "LevelLoad.h"
#include "LightPointSets.h"
#include "LocalDelivery.h"
#include "MapSquares.h"
#include "Slices.h"
#include "economy/Deposits.h"
#include "economy/TransportDispatch.h"
#include "economy/TransportRequests.h"
#include "movement/PathDisplay.h"
#include "objects/Weapon.h"
#include "setup/FavouriteDesigns.h"
#include "shell/Shell.h"
#include "units/Tunnel.h"
#include "SavedGame.h"

#include "3derr.h"

uint32_t g_dwGameTime = 0;
int32_t g_nAISlice = 0;
uint32_t g_dwSliceGameStart = 0;
uint32_t g_dwSliceRealStart = 0;
int32_t g_nSliceLength = 300;
int32_t g_nSlicePhase = 0;
int32_t g_nSliceReviewInterval = 10;
int32_t g_bShowEnemy = 0;
uint16_t g_nLocalPlayer = 0;
int32_t g_bNetworkGame = 0;
int32_t g_bMatchEnding = 0;

// The owners' resets of their parts of the match (declared with their parts).
void ResetPlayers();
void ResetObjectTable();
void ResetObjectIdRanges();
void ResetSpecIndex();
void ReleaseDesignNames();
void FreeWaypointResources();
void FreeFlagModel();
void ResetObstacles();
void FreeRouteGraph();
void ResetObjectGrid();
void ResetNavigatorGlobals();
void ResetEnemyListGlobals();
void ResetBestUnit();
void ForgetProjectiles();
void ClearProjectileTrails();
void ResetOffers();
void ResetEliminations();
void ResetGameOver();
void ResetDivisionCache();
void ResetMarket();
void ResetFlightPlannerGlobals();
void ResetAITaskTable();
void ResetComputerPlayerDraws();

void ResetTopdownMapGlobals();

void ResetAllGlobals()
{
    // The night lights hang under the scene root: they go before anything else of the level.
    DestroyLightGroups();
    ResetNightLightMesh();
    EngineTrace("ResetAllGlobals(%d)", 0);
    // The interface's selections let go of their objects before the objects go.
    ResetInterfaceGlobals();
    // The top-down map left from the last match goes, with its hold on the views; the next
    // match's map builds its scroll filters again.
    ResetTopdownMapGlobals();
    ResetMatchPointer();
    // The objects go first: their removal still finds their squares and owners.
    ResetObjectTable();
    // The tunnel network: its items' units went with the object table.
    ResetTunnelGlobals();
    FreeFormations();
    // The deposits stand on the landscape's tiles: they go before the scene does.
    g_DepositGrid.Clear();
    // Projectiles in flight are only let go: their tiles delete them with the landscape.
    ForgetProjectiles();
    // The leftovers of the last match have been offered to the best unit's record.
    ResetBestUnit();
    ResetEnemyListGlobals();
    // The path display draws with the waypoint resources.
    RemovePathDisplay();
    FreeWaypointResources();
    FreeFlagModel();
    FreeMapSquares();
    FreeRouteGraph();
    ResetObjectGrid();
    ResetPlayers();
    // The computer players' task table: their records went with the players.
    ResetAITaskTable();
    ResetObjectIdRanges();
    ResetSpecIndex();
    // The names of the designs added in the match, and the favourites still waiting.
    ReleaseDesignNames();
    ClearKnownDesignNames();
    FreeFavouriteDesigns();
    g_nFavouritesPending = 0;
    // The rules with their teams and pairs, the offers, the game over and the division
    // cache start afresh with every match.
    ResetGameRules();
    ResetOffers();
    ResetEliminations();
    ResetGameOver();
    ResetDivisionCache();
    ResetGameClock();
    ResetSliceState();
    ResetLocalDelivery();
    // The obstacle passes' working set carries a detour from unit to unit.
    ResetObstacles();
    // So does the navigator's scratch copy of a unit's transform.
    ResetNavigatorGlobals();
    // The trails of the last match's projectiles.
    ClearProjectileTrails();
    // Both phases start at 0 in every match, so that a second match in the same process
    // spreads its objects over the slices as the first did.
    ResetBirthPhase();
    g_nSlicePhase = 0;
    g_bShowEnemy = 0;
    g_bMatchEnding = 0;
    // The weapons' sound pitch range starts narrow again.
    ResetWeaponSoundPitch();
    // The official markers of the last level.
    for (Vec3& v : g_avOfficialTunnels) v = Vec3(0.0f, 0.0f, 0.0f);
    // The players' transport request queues.
    ResetDeliveryQueues();
    // The transport dispatchers and their route costs; the next match sets them up anew.
    ClearTransportDispatchers();
    // The market's rates: no price of a previous match carries over.
    ResetMarket();
    // The flight floor's cell heights belong to the last landscape; the turn-around side
    // counter starts at 0.
    ResetFlightPlannerGlobals();
    // The light state a loaded game brought.
    ResetSavedGameState();
    // The computer players' draw counters start every match at 59.
    ResetComputerPlayerDraws();
    // The cameras' height field covered the last landscape.
    ClearHeightField();
    // The network match's resynchronisation and the players who left it.
    ResetResyncState();
    ResetHostChangeState();
    // The pictures' own chances (radio chatter, marker colours, camera shake) start as in a new
    // program, so that a match looks the same whatever the process showed before it.
    RestartVisualRand();
}
