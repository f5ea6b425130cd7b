// What the slices need of later parts of the game (the interface, the map, effects, the
// computer player, projectiles, replays, the network). Each part fills its hooks when it
// is built; an empty hook means the service is not there yet and the step is skipped.
#pragma once

#include <cstddef>
#include <cstdint>

class CGameObject;
struct CGameMessage;

// The terrain camera's values carried by the camera record.
struct CameraRecordSource {
    float fPitch = 0.0f;
    float fYaw = 0.0f;
    float afPosition[3] = {0.0f, 0.0f, 0.0f};
    float fHeight = 0.0f;
    float fDistance = 0.0f;
};

struct SliceHooks {
    // Visual effects: light envelopes for a game time, the 3D effects' slice step.
    void (*pfnEvaluateLightEnvelopes)(uint32_t dwGameTime) = nullptr;
    void (*pfnEffectsSlice)() = nullptr;
    // The hour of the game day (0..24); without a day cycle it is always noon.
    float (*pfnHourOfDay)(uint32_t dwGameTime) = nullptr;
    // The level's groups copy their positions to their members.
    void (*pfnUpdateGroups)() = nullptr;
    // Projectiles: the first and second slice steps and the frame step; the scheduled transits.
    void (*pfnProjectilesSlice)() = nullptr;
    void (*pfnProjectilesSlice2)(bool bChecksum) = nullptr;
    void (*pfnProjectilesFrame)() = nullptr;
    void (*pfnTransitsSlice)() = nullptr;
    // Replays: the playback's slice step (false at the end of the replay), writing one record.
    bool (*pfnReplaySlice)() = nullptr;
    void (*pfnWriteReplayRecord)(int32_t nSlice, const CGameMessage* pMessage) = nullptr;
    void (*pfnUpdateReplayBar)() = nullptr;
    // Resynchronisation data (type 57) applied during replay playback.
    void (*pfnOnReceivedResyncData)(const CGameMessage* pMessage) = nullptr;
    // The computer players' production step.
    void (*pfnComputerProduction)() = nullptr;
    // After the objects, on odd slices: the resource transport dispatch (it sets its
    // dispatchers up itself when their table is empty).
    void (*pfnRunTransportDispatch)() = nullptr;
    // Landscape decorations' slice and frame steps.
    void (*pfnDecorationsSlice)() = nullptr;
    void (*pfnDecorationsFrame)() = nullptr;
    // The terrain camera: its record values (false without a camera), tracked-unit pruning.
    bool (*pfnGetCameraRecordSource)(CameraRecordSource* pOut) = nullptr;
    void (*pfnPruneTrackedUnits)() = nullptr;
    // The local player's battle plan.
    void (*pfnBattlePlanSlice)() = nullptr;
    // Full Strategy economy: offers' upkeep and a new offer, market prices, automatic sale.
    void (*pfnOfferUpkeep)() = nullptr;
    void (*pfnUpdateMarketPrices)() = nullptr;
    void (*pfnAutomaticSale)() = nullptr;
    // The interface: unit-icon slice step, panels, countdown box.
    void (*pfnUnitIconSlice)() = nullptr;
    void (*pfnRefreshUnitPanels)() = nullptr;
    void (*pfnRefreshFramePanels)() = nullptr;
    void (*pfnShowCountdownBox)(bool bShow) = nullptr;
    // The night-light mesh (point sets and their triangulation).
    void (*pfnUpdateNightLights)() = nullptr;
    // The objects inside tunnels (their chain is kept by the tunnel code).
    CGameObject* (*pfnFirstTunnelObject)() = nullptr;
    // The network: the frame bundle received for this slice (null when none) and its release,
    // the player of a DirectPlay id (-1 unknown), the report of a slice to the host, the
    // host's slice check, the send of a message, the replay being of a network game.
    const uint8_t* (*pfnReceivedFrameBundle)(size_t* pcbBundle) = nullptr;
    void (*pfnForgetFrameBundle)() = nullptr;
    int (*pfnPlayerFromNetId)(int32_t nId) = nullptr;
    int32_t (*pfnConfirmedSlice)() = nullptr;
    void (*pfnReportSlice)(int32_t nSlice, uint32_t nChecksum) = nullptr;
    void (*pfnHostCheckSlice)() = nullptr;
    void (*pfnNetworkSend)(const CGameMessage* pMessage, int32_t nTo) = nullptr;
    void (*pfnSessionMessage)(const CGameMessage* pMessage) = nullptr;
    void (*pfnClearQueuedNetworkMessages)() = nullptr;
    bool (*pfnIsNetworkReplay)() = nullptr;
    int (*pfnReplaySpeed)() = nullptr;
    // The rules' slice step and whether the match is decided for this machine (the end of match).
    void (*pfnRulesUpdate)() = nullptr;
    bool (*pfnIsGameDecided)() = nullptr;
    // An armed unit's next due time (game ms); without it armed units are never due early.
    bool (*pfnNextDueTime)(const CGameObject* pObject, uint32_t* pdwDue) = nullptr;
    // Records the game time of a slice start for the objects.
    void (*pfnNoteSliceStart)(uint32_t dwGameTime) = nullptr;
};
extern SliceHooks g_SliceHooks;

// Empties every hook (tests).
void ResetSliceHooks();
