// The map squares: the world cut into squares of 300 world units, each with the chain of
// the game objects standing on it; the birth phase that spreads armed objects over three
// slice groups; the due test of the slice loop.
#pragma once

#include <cstdint>
#include <vector>

class CGameObject;

struct MapSquare {
    CGameObject* pFirstObject = nullptr;   // chain through the objects' square links
    int32_t nColumn = 0;
    int32_t nRow = 0;
    uint8_t aPlayerBlocks[8][32] = {};
    int32_t anPlayerWords[8] = {};
    const void* pWaterNode = nullptr;      // nearest route nodes lying in the square (route graph)
    const void* pLandNode = nullptr;
};

// The square grid; the grid is square, built from the x extent.
struct MapSquareGrid {
    int32_t nSide = 0;
    int32_t nCount = 0;
    float fSize = 0.0f;
    float fInvSize = 0.0f;
    float fSizeX = 0.0f;
    float fSizeZ = 0.0f;
    std::vector<MapSquare> squares;
};
extern MapSquareGrid g_MapSquares;

// minimum x, minimum z, maximum x, maximum z.
extern float g_WorldBounds[4];

void InitMapSquares(float fMinX, float fMinZ, float fMaxX, float fMaxZ);
// A world narrower than one square gets one square, never a division by zero.
void SetupMapSquares(float fSize);
// The square of a world point (clamped to the grid), -1 when there are no squares.
int GetMapSquareIndex(float fX, float fZ);
MapSquare* GetMapSquare(int nSquare);
// The square's column and row and those of its eight neighbours, in the order a look around
// passes them: the square, its four sides, then its four corners. Beyond the map's edge a
// column or row wraps round as 16 bits. False (nothing written) without squares.
bool GetSquaresAround(uint16_t wSquare, uint16_t ax[9], uint16_t az[9]);
void FreeMapSquares();

int GetBirthPhase();
void StepBirthPhase();
void ResetBirthPhase();
// A restored match's phase (0..2; anything else is taken as 0).
void SetBirthPhase(int nPhase);

bool IsObjectDue(const CGameObject* pObject);

// Whether the object is on the square's chain.
bool IsObjectInSquare(int nSquare, const CGameObject* pObject);
// Traces that the object is missing from its square and every square that holds it; never blocks.
void ReportObjectNotOnSquare(int nSquare, const CGameObject* pObject);
