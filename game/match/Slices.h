// The lock-step slices: the loops that decide when a slice runs, the work of one slice in
// its fixed order, the work between slices, the chain of all game objects and the checksums.
#pragma once

#include "GameMessage.h"

#include <cstdint>
#include <vector>

class CGameObject;

// The commands queued for the next slice (type 53) and the frame bundle (type 52).
extern CommandBundle g_PendingCommands;
extern CommandBundle g_FrameBundle;

// One checksummed object of a slice.
struct ObjectChecksum {
    uint16_t nObject = 0;
    int32_t nChecksum = 0;
};
// The checksums of one slice, in chain order.
struct ObjectChecksumList {
    int32_t nSlice = 0;
    std::vector<ObjectChecksum> entries;
};
extern ObjectChecksumList g_ObjectChecksums;

// Called by the main loop each frame while a match runs; false when the replay played back
// has ended and no frame is to be drawn.
bool RunSimulation();
bool RunLocalSlices();
bool StartSlice(bool bGo);
void RunNetworkSlices();
void NetworkSliceStep();
void RunSliceNow();
bool DoAISlice();
bool SliceAllObjects(CGameObject* pFirst);
void BetweenSlices();

// The slice loop's own timers, which a saved game carries so that a restored match keeps
// its economy's schedule.
struct SliceLoopState {
    uint32_t dwLastMarketUpdate = 0;
    uint32_t dwLastAutoSale = 0;
    uint32_t dwNextOfferTime = 0;
    // The head lights' day and night check (its last time and the day it found) and the
    // game time the step between slices last ran at: a restored match goes on from them.
    bool bLightsChecked = false;
    uint32_t dwLastLightCheck = 0;
    bool bDay = true;
    bool bBetweenSlicesRan = false;
    uint32_t dwLastBetweenSlices = 0;
};
SliceLoopState GetSliceLoopState();
void SetSliceLoopState(const SliceLoopState& state);

// Whether the object gets its full update in this slice.
bool IsFullUpdate(const CGameObject* pObject);

// A network game, or the replay of one.
bool IsMultiplayerGame();

// The chain of all game objects, ordered by object index.
CGameObject* RebuildObjectChain();
CGameObject* GetFirstGameObject();
// The removal of the chain's head names the new head.
void SetFirstGameObject(CGameObject* pFirst);
// The objects ask for a new chain through g_bObjectSetChanged and for refreshed unit panels
// through g_bLocalObjectLost (objects/GameObject.h).

uint32_t GetFrameChecksum();
void AddToFrameChecksum(uint32_t nChecksum);
void ResetFrameChecksum();
// Checksums were taken in the last slice.
bool ChecksumsTaken();

// Forwards to the network layer's queue of locally delivered messages.
void ClearQueuedMessages();

// The slice state back to its match-start values (bundles empty, chain empty, checksums cleared).
void ResetSliceState();
