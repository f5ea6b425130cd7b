// Turret defence sites of the computer player, chosen at match start: on a small home
// ground the first non-inland cell in each of eight directions around the base (sea
// sites), otherwise the point about 650 units along each ground route (ground sites).
#include "AIBaseSupport.h"
#include "CompPlayer.h"

#include "match/MapSquares.h"
#include "movement/GridCell.h"
#include "movement/ObjectGrid.h"
#include "movement/RouteGraph.h"
#include "shell/TraceFile.h"

#include <algorithm>

namespace {

// Fills the lists of defence points that NextDefenceSite later cycles through, one list per
// domain. SetUpTurretDefence chooses the way by terrain flag 0x01: either it walks outwards from
// the base cell and RecordCoastPoint notes each step, or it follows the stored ground routes. The
// base position, terrain flags and routes must therefore be set before it runs.
constexpr int kGround = 0, kSea = 1, kAir = 2;
constexpr float kGroundSiteDistance = 650.0f;
constexpr int kCoastSentry = 10000;

} // namespace

// Returns 0 for open water or a cell outside the grid, 2 for shore and 1 for the rest. Column 0
// and row 0 count as outside, and open water wins over the shore flags.
int CCompPlayer::GetCellClass(int nColumn, int nRow) const
{
    if (!g_pObjectGrid) return 0;
    const int n = g_pObjectGrid->nCells;
    if (nColumn <= 0 || nColumn >= n || nRow <= 0 || nRow >= n) return 0;
    const uint32_t dwFlags = g_pObjectGrid->Cell(nColumn, nRow)->dwFlags;
    if (dwFlags & CELL_OPEN_WATER) return 0;
    if (dwFlags & (CELL_SHORE | CELL_SHORE_ONE)) return 2;
    return 1;
}

Vec3 CCompPlayer::GetCellCentre(int nColumn, int nRow) const
{
    if (!g_pObjectGrid) return Vec3();
    const float fSize = g_pObjectGrid->fCellSize;
    // The half moves from the cell's corner to its middle: with cells of 10 and a lower bound of
    // -100, column 3 gives 3.5 x 10 - 100 = -65.
    return Vec3((float(nColumn) + 0.5f) * fSize + g_WorldBounds[0], 0.0f,
                (float(nRow) + 0.5f) * fSize + g_WorldBounds[1]);
}

// Each key owns one place, overwritten at every step, so the cell that ends the walk is the one
// that remains. Returns true when that direction is finished.
bool CCompPlayer::RecordCoastPoint(int nKey, int nColumn, int nRow)
{
    const int nClass = GetCellClass(nColumn, nRow);
    const bool bStop = nClass == 0 || nClass == 2;
    const int nKind = nClass == 2 ? 2 : 1;
    int& nCount = m_anDefenceSiteCount[kSea];
    nCount = std::clamp(nCount, 0, kAIDefenceSites);
    int i = 0;
    while (i < nCount && m_anCoastKey[i] != nKey) ++i;
    if (i == nCount) {
        if (nCount >= kAIDefenceSites) return bStop;   // eight keys fill every place
        ++nCount;
    }
    m_avDefenceSite[kSea][i] = GetCellCentre(nColumn, nRow);
    m_anCoastKind[i] = nKind;
    m_anCoastKey[i] = nKey;
    return bStop;
}

void CCompPlayer::SetUpTurretDefence()
{
    if (m_dwTerrainFlags & 0x01) {
        m_anDefenceSiteCount[kSea] = 0;
        for (int i = 0; i < kAIDefenceSites; ++i) {
            m_anCoastKind[i] = 3;
            m_anCoastKey[i] = -1;
        }
        m_anDefenceSiteCount[kGround] = 0;
        if (g_pObjectGrid) {
            const int cx = g_pObjectGrid->ColumnOf(m_vBasePosition.x);
            const int cz = g_pObjectGrid->RowOf(m_vBasePosition.z);
            static const int kOffsets[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
            bool abActive[8] = {true, true, true, true, true, true, true, true};
            // Cells outside the grid are class 0, so each walk ends at the map edge at the latest.
            // From base cell 20, 20 the direction {1, -1} at r = 3 tests 23, 17.
            for (int r = 1; std::any_of(std::begin(abActive), std::end(abActive), [](bool b) { return b; }); ++r) {
                if (r > kCoastSentry) throw "loop sentry";
                for (int d = 0; d < 8; ++d)
                    if (abActive[d] && RecordCoastPoint(d + 1, cx + kOffsets[d][0] * r, cz + kOffsets[d][1] * r))
                        abActive[d] = false;
            }
        }
    } else {
        if ((m_dwTerrainFlags & 0x40) && (m_dwTerrainFlags & 0x20)) m_anDefenceSiteCount[kSea] = 0;
        m_anDefenceSiteCount[kGround] = kAIDefenceSites;
        for (int i = 0; i < kAIPlayerSlots; ++i) {
            const RoutePoint* p = m_apGroundRoute[i];
            if (!p) {
                TracePrint(3, "Could not set turret defence position %d\n", i);
                continue;
            }
            // The sum starts with the leg from the base to the first point. Legs of 400, 200 and
            // 100 give 400, 600, 700, so the third point is taken as it stands; a shorter route
            // gives its last point.
            float fTotal = AIOctagonalXZ(m_vBasePosition, Vec3(p->x, 0.0f, p->z));
            int n = 0;
            while (fTotal < kGroundSiteDistance && p->pNext) {
                if (++n > kCoastSentry) throw "loop sentry";
                fTotal = fTotal + AIOctagonalXZ(Vec3(p->x, 0.0f, p->z), Vec3(p->pNext->x, 0.0f, p->pNext->z));
                p = p->pNext;
            }
            m_avDefenceSite[kGround][i] = Vec3(p->x, 0.0f, p->z);
        }
    }
    // With no air sites, ChooseDefenceSite goes straight to the base plan for that domain.
    m_anDefenceSiteCount[kAir] = 0;
}
