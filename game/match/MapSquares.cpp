/*
 * Divides the world into a square grid and finds the square of a point, its neighbours and the
 * objects chained on it. InitMapSquares stores the world bounds and builds the grid; the lookups
 * read both and report failure while no grid exists. The birth phase and the due test stand apart
 * from the grid and use only their own counter or the game clock and the object.
 */
#include "MapSquares.h"

#include "MatchGlobals.h"

#include "3derr.h"
#include "3dmath.h"
#include "objects/GameObject.h"
#include "objects/Armed.h"

MapSquareGrid g_MapSquares;
float g_WorldBounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};

namespace {
int32_t g_nBirthPhase = 0;
} // namespace

// An empty grid has side and count 0, which makes the lookups return -1, null or false. Pointers
// to squares taken earlier are no longer valid.
void FreeMapSquares()
{
    g_MapSquares = MapSquareGrid{};
}

void InitMapSquares(float fMinX, float fMinZ, float fMaxX, float fMaxZ)
{
    // The bounds must be set before the setup, which takes the x extent from them.
    g_WorldBounds[0] = fMinX;
    g_WorldBounds[1] = fMinZ;
    g_WorldBounds[2] = fMaxX;
    g_WorldBounds[3] = fMaxZ;
    FreeMapSquares();
    SetupMapSquares(300.0f);
}

void SetupMapSquares(float fSize)
{
    FreeMapSquares();
    const float fExtent = g_WorldBounds[2] - g_WorldBounds[0];
    int32_t nSide = fSize > 0.0f ? FloatToInt(fExtent / fSize) : 0;
    // A world narrower than one square (or without extent) still has one square.
    if (nSide < 1) nSide = 1;
    // The size is fitted to a whole number of squares: an extent of 3100 cut into 10 gives squares
    // of 310, not 300.
    const float fSquare = fExtent > 0.0f ? fExtent / float(nSide) : fSize;
    g_MapSquares.nSide = nSide;
    g_MapSquares.nCount = nSide * nSide;
    g_MapSquares.fSize = fSquare;
    g_MapSquares.fSizeX = fSquare;
    g_MapSquares.fSizeZ = fSquare;
    // An inverse of 0 sends each point to square 0 instead of dividing by zero.
    g_MapSquares.fInvSize = fSquare > 0.0f ? 1.0f / fSquare : 0.0f;
    g_MapSquares.squares.assign(size_t(g_MapSquares.nCount), MapSquare{});
    for (int32_t i = 0; i < g_MapSquares.nCount; ++i) {
        g_MapSquares.squares[size_t(i)].nColumn = i % nSide;
        g_MapSquares.squares[size_t(i)].nRow = i / nSide;
    }
}

// Index is row x side + column. With side 10, squares of 310 and minimum 0, the point x 700, z 400
// lies in column 2, row 1: square 12.
int GetMapSquareIndex(float fX, float fZ)
{
    const int32_t nSide = g_MapSquares.nSide;
    if (nSide <= 0) return -1;
    // Both axes' arithmetic runs in the truncating mode, whichever the compiler evaluates first.
    SetTruncatingRounding();
    auto axis = [&](float f, float fMin) {
        int32_t n = TruncateToInt((f - fMin) * g_MapSquares.fInvSize);
        if (n < 0) n = 0;
        if (n >= nSide) n = nSide - 1;
        return n;
    };
    return axis(fZ, g_WorldBounds[1]) * nSide + axis(fX, g_WorldBounds[0]);
}

MapSquare* GetMapSquare(int nSquare)
{
    if (nSquare < 0 || nSquare >= g_MapSquares.nCount) return nullptr;
    return &g_MapSquares.squares[size_t(nSquare)];
}

// Entries with the same position in ax and az form one square. Callers must skip values not below
// the side: square 0 gives 65535 as its left column.
bool GetSquaresAround(uint16_t wSquare, uint16_t ax[9], uint16_t az[9])
{
    const int nWidth = g_MapSquares.nSide;
    if (nWidth <= 0) return false;
    const uint16_t x = uint16_t(wSquare % nWidth);
    const uint16_t z = uint16_t(wSquare / nWidth);
    const uint16_t anX[9] = {x, x, uint16_t(x + 1), x, uint16_t(x - 1), uint16_t(x + 1), uint16_t(x + 1),
                             uint16_t(x - 1), uint16_t(x - 1)};
    const uint16_t anZ[9] = {z, uint16_t(z + 1), z, uint16_t(z - 1), z, uint16_t(z + 1), uint16_t(z - 1),
                             uint16_t(z - 1), uint16_t(z + 1)};
    for (int i = 0; i < 9; ++i) {
        ax[i] = anX[i];
        az[i] = anZ[i];
    }
    return true;
}

int GetBirthPhase() { return g_nBirthPhase; }

// Runs 0, 1, 2 and back to 0.
void StepBirthPhase() { g_nBirthPhase = g_nBirthPhase >= 2 ? 0 : g_nBirthPhase + 1; }

void ResetBirthPhase() { g_nBirthPhase = 0; }

void SetBirthPhase(int nPhase) { g_nBirthPhase = nPhase >= 0 && nPhase <= 2 ? nPhase : 0; }

bool IsObjectDue(const CGameObject* pObject)
{
    if (!pObject) return false;
    if (HasType(pObject->Type, TYPE_ARMED)) {
        // An armed unit keeps its next due time.
        const CArmed* pArmed = AsArmed(const_cast<CGameObject*>(pObject));
        return pArmed && g_dwGameTime >= pArmed->reacttime;
    }
    // Strictly later than 2500 after the last time: an object last seen at 1000 is not due at 3500
    // but is at 3501. Armed units above are due at the exact time.
    return pObject->m_dwLastSeen + 2500 < g_dwGameTime;
}

bool IsObjectInSquare(int nSquare, const CGameObject* pObject)
{
    const MapSquare* pSquare = GetMapSquare(nSquare);
    if (!pSquare || !pObject) return false;
    // The step limit ends the walk on a chain that loops; an object beyond the limit counts as
    // absent.
    int nSteps = 0;
    for (const CGameObject* p = pSquare->pFirstObject; p && nSteps < kLoopSentryLimit; p = p->m_pNextInSquare, ++nSteps)
        if (p == pObject) return true;
    return false;
}

// Walks the chain of each square in the grid, and traces one line per square found, so an object
// on two chains shows up twice.
void ReportObjectNotOnSquare(int nSquare, const CGameObject* pObject)
{
    EngineTrace("The object is not on square %d", nSquare);
    for (int i = 0; i < g_MapSquares.nCount; ++i)
        if (IsObjectInSquare(i, pObject)) EngineTrace("The object is on square: %d", i);
}
