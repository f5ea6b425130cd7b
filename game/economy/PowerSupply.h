// The power supply: power stations pay, once a second, the power that all of a player's
// objects use out of their stores; when they cannot, every building of the player loses its
// full power and works at a quarter rate. Also the scaling of a per-slice amount to the
// current slice length.
#pragma once

#include <cstdint>

// amount x slice length / 300.0.
float ScaleBySliceLength(float fAmount);
// The same, truncated to an integer.
int ScaleBySliceLengthInt(int nAmount);
// The names the building code uses for the same two operations.
inline int ScaleToSliceLength(int nAmount) { return ScaleBySliceLengthInt(nAmount); }
inline float ScaleToSliceLength(float fAmount) { return ScaleBySliceLength(fAmount); }

// The power use of all the player's objects (every object with a unit record), scaled to
// the slice length.
int GetPlayerPowerDemand(int nPlayer);
// Draws the demand from the player's power stations one unit per station per pass, stamping
// each visited station with now; returns the part not met.
int ConsumePower(int nDemand, uint32_t dwNow, int nPlayer);
// m_bFullPower of every building of the player's chain.
void SetPlayerFullPower(int nPlayer, int nValue);

// The power step of a power station that is due.
void RunPowerStep(int nPlayer, uint32_t dwNow, uint32_t* pdwStationTime);

// The names of the economy registry.
inline int GetPowerDemand(int nPlayer) { return GetPlayerPowerDemand(nPlayer); }
inline void SetFullPower(int nPlayer, int nOn) { SetPlayerFullPower(nPlayer, nOn); }
