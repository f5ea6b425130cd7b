// Resource deposits and the grid of sectors that holds them.
#include "economy/Deposits.h"

#include "landscape/GroundHeight.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeFile.h"
#include "landscape/LandscapeScene.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "movement/ObjectGrid.h"

#include "3derr.h"
#include "3dmath.h"
#include "Model.h"
#include "RecordBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The one grid shared by the deposits, the searches and the save code. Deposits reach it by name
// even in their constructor and destructor.
CResourceDepositGrid g_DepositGrid;

namespace {

struct DepositType {
    int32_t nKind;
    // The reserve before the game rules' deposit factor is applied.
    int32_t nFullReserve;
    int32_t nCursor;
};

// By level deposit type 0..3. The kinds' models are the landscape set-up's (LoadResourceModels).
constexpr DepositType kDepositTypes[4] = {
    {5, 5000000, 30},
    {9, 5000000, 28},
    {4, 5000000, 29},
    {7, 300000, 27},
};

// The model flags a deposit's node is given.
constexpr uint32_t kDepositNodeKind = 0x10000003;
// Searches start from this distance: a candidate must be strictly nearer.
constexpr float kNoDistance = 10000.0f;
// MarkExplored visits at most this many deposits of a sector.
constexpr int kExploreLimit = 1000;
// Bound on the deposits of one sector in a saved record.
constexpr int32_t kMaxDepositsPerSector = 10000;

const DepositType* TypeOfKind(int nKind)
{
    for (const DepositType& t : kDepositTypes)
        if (t.nKind == nKind) return &t;
    return nullptr;
}

// The first deposit of a sector's list that is of the kind and still holds something.
CResourceDeposit* SectorCandidate(const DepositSector& s, int nKind)
{
    // Returns the first match in list order, not the nearest, so the distance searches weigh one
    // deposit per sector. The step count turns a list that has become a ring into an exception
    // instead of an endless loop.
    int nSteps = 0;
    for (CResourceDeposit* p = s.pFirst; p; p = p->m_pNextInSector) {
        if (++nSteps > kLoopSentryLimit) throw "loop sentry";
        if (p->m_resource == nKind && p->m_lReserve > 0) return p;
    }
    return nullptr;
}

// Looks at a sector's candidate; true when it became the best.
bool TryCandidate(int x, int z, int nKind, const Vec3& vPos, CResourceDeposit** ppBest, float* pfBest)
{
    CResourceDeposit* p = SectorCandidate(g_DepositGrid.Sector(x, z), nKind);
    if (!p) return false;
    const float d = DepositDistance(p->m_vPos, vPos);
    // An equal distance keeps the earlier find, and a distance that is not a number is refused.
    if (!(d < *pfBest)) return false;
    *pfBest = d;
    *ppBest = p;
    return true;
}

bool IsKnownKind(int32_t nKind) { return TypeOfKind(nKind) != nullptr; }

// Reads one deposit record; false when it is damaged. Sector indices must be those of the
// sector the record is filed under (nX, nZ; -1 accepts any).
bool ParseDeposit(const uint8_t* p, int nX, int nZ, CResourceDeposit* pOut)
{
    // Ten fields of four bytes in the order Save writes them; the two must change together.
    const int32_t nId = int32_t(GetU32(p));
    const int32_t x = int32_t(GetU32(p + 4));
    const int32_t z = int32_t(GetU32(p + 8));
    const Vec3 v(GetF32(p + 12), GetF32(p + 16), GetF32(p + 20));
    const int32_t nKind = int32_t(GetU32(p + 24));
    const int32_t nReserve = int32_t(GetU32(p + 28));
    const int32_t nInitial = int32_t(GetU32(p + 32));
    // Ids start at 1 because Append raises the sector's counter before handing it out.
    if (nId < 1 || x < 0 || x >= kDepositSectors || z < 0 || z >= kDepositSectors) return false;
    if ((nX >= 0 && x != nX) || (nZ >= 0 && z != nZ)) return false;
    if (!AreFiniteF32(p + 12, 3)) return false;
    // The reserve must lie between 0 and the initial reserve. Replenish divides by the initial
    // reserve and relies on this.
    if (!IsKnownKind(nKind) || nInitial < 0 || nReserve < 0 || nReserve > nInitial) return false;
    // Nothing is written until every test has passed, and a null pOut makes the call a pure check.
    if (pOut) {
        pOut->m_nID = nId;
        pOut->m_nRes_x = x;
        pOut->m_nRes_z = z;
        pOut->m_vPos = v;
        pOut->m_resource = nKind;
        pOut->m_lReserve = nReserve;
        pOut->m_lInitialReserve = nInitial;
        pOut->m_dwExploredBy = GetU32(p + 36);
    }
    return true;
}


} // namespace

// 0 stands for no kind; AddFromLevel uses it to drop records of an unknown type.
int DepositKindOfType(int nType) { return nType >= 0 && nType < 4 ? kDepositTypes[nType].nKind : 0; }

// A cheap distance on the ground plane that ignores height: the longer side plus half the shorter.
// Sides of 30 and 40 give 70 - 15 = 55, where the true distance is 50. Radii passed to GetKindAt
// are measured this way too.
float DepositDistance(const Vec3& a, const Vec3& b)
{
    const float dx = std::fabs(a.x - b.x);
    const float dz = std::fabs(a.z - b.z);
    return dx + dz - 0.5f * std::min(dx, dz);
}

// ---- The deposit --------------------------------------------------------------------------

CResourceDeposit::CResourceDeposit(float x, float z, int nType) : CGameObject(nullptr, nullptr)
{
    // The sector is worked out once and kept, so UpdateSectorSize must have run for the current
    // world before a deposit is made.
    m_nRes_x = g_DepositGrid.SectorX(x);
    m_nRes_z = g_DepositGrid.SectorZ(z);
    m_vPos = Vec3(x, 0.0f, z);
    if (nType >= 0 && nType < 4) {
        const DepositType& t = kDepositTypes[nType];
        m_resource = t.nKind;
        // Type 3 with a factor of 0.5 starts with 150000, and that scaled amount is also the
        // ceiling for later refilling.
        m_lReserve = FloatToInt(float(t.nFullReserve) * g_GameRules.GetDepositFactor());
        m_lInitialReserve = m_lReserve;
    }
    // Comes last because the model is chosen by m_resource.
    SetUpModel();
}

// Makes a blank deposit for LoadGrid, which then calls Load, SetUpModel and Append in that order.
CResourceDeposit::CResourceDeposit() : CGameObject(nullptr, nullptr) {}

CResourceDeposit::~CResourceDeposit()
{
    // A deposit deleted with its landscape tile leaves no dangling link in its sector.
    if (m_nRes_x < 0 || m_nRes_x >= kDepositSectors || m_nRes_z < 0 || m_nRes_z >= kDepositSectors) return;
    DepositSector& s = g_DepositGrid.Sector(m_nRes_x, m_nRes_z);
    // Having sector indices does not prove the deposit is in the list: one that was loaded but
    // never appended has them too. Unlinking it anyway would, with both its links null, set pFirst
    // and pLast to null and lose the whole sector.
    bool bListed = s.pFirst == this;
    for (CResourceDeposit* p = s.pFirst; p && !bListed; p = p->m_pNextInSector)
        bListed = p->m_pNextInSector == this;
    if (!bListed) return;
    if (m_pPrevInSector) m_pPrevInSector->m_pNextInSector = m_pNextInSector;
    else s.pFirst = m_pNextInSector;
    if (m_pNextInSector) m_pNextInSector->m_pPrevInSector = m_pPrevInSector;
    else s.pLast = m_pPrevInSector;
    m_pPrevInSector = m_pNextInSector = nullptr;
}

void CResourceDeposit::OnObjectRemoved(CGameObject*) {}
void CResourceDeposit::Select() {}
bool CResourceDeposit::OnDoubleClick() { return false; }

// A deposit whose kind is not in the table falls back to the base class's cursor.
int CResourceDeposit::GetCursorId()
{
    if (const DepositType* t = TypeOfKind(m_resource)) return t->nCursor;
    return CGameObject::GetCursorId();
}

// The list links are not saved; the order of the records carries them, and Append rebuilds them on
// loading.
void CResourceDeposit::Save(std::vector<uint8_t>& out) const
{
    PutI32(out, m_nID);
    PutI32(out, m_nRes_x);
    PutI32(out, m_nRes_z);
    PutF32(out, m_vPos.x);
    PutF32(out, m_vPos.y);
    PutF32(out, m_vPos.z);
    PutI32(out, m_resource);
    PutI32(out, m_lReserve);
    PutI32(out, m_lInitialReserve);
    PutU32(out, m_dwExploredBy);
}

bool CResourceDeposit::Load(const uint8_t* pData, int nLength)
{
    // The length is tested before the parser reads a byte, and the first parse only checks, so a
    // damaged record leaves this deposit unchanged. The two -1 values accept any sector.
    if (!pData || nLength < int(kDepositRecordBytes) || !ParseDeposit(pData, -1, -1, nullptr)) {
        EngineTrace("A deposit record is damaged (%d bytes) and was not read", nLength);
        return false;
    }
    ParseDeposit(pData, -1, -1, this);
    return true;
}

// Needs m_resource and m_vPos to be set already, by the constructor or by Load.
void CResourceDeposit::SetUpModel()
{
    Init(g_DepositGrid.KindModel(m_resource), nullptr, kDepositNodeKind);
    SetPosition(m_vPos.x, 0.0f, m_vPos.z);
    Show();
    if (g_pLandscape) {
        g_pLandscape->AssignToTile(this);
        g_pLandscape->PlaceOnGround(this, 0, 0.0f);
    }
    // Takes back the position the node ended up with, so Save writes the height after placing and
    // not the 0 passed in above.
    m_vPos = vPos;
}

// Hands out no more than is left: asking for 900 from a reserve of 250 returns 250 and leaves 0.
// The grid's running total falls by the same amount, so callers must use the returned value, not
// the one they asked for.
int32_t CResourceDeposit::Take(int32_t nAmount)
{
    const int32_t nTake = std::min(nAmount, m_lReserve);
    m_lReserve -= nTake;
    const int t = CResourceDepositGrid::TotalIndex(m_resource);
    if (t >= 0) g_DepositGrid.anCurrentTotals[t] -= nTake;
    return nTake;
}

void CResourceDeposit::AddReserve(int32_t nAmount)
{
    // Added in 64 bits so that a large amount cannot overflow before the cap. With an initial
    // reserve of 300000, adding 10 to 299995 gives 300000.
    const int64_t n = int64_t(m_lReserve) + nAmount;
    m_lReserve = int32_t(std::min<int64_t>(n, m_lInitialReserve));
}

// Adds 10 to the reserve on each call and then fits the model's size to what is left.
int CResourceDeposit::Replenish()
{
    AddReserve(10);
    if (m_lReserve > 0) {
        // Works out to the square root of the share left: a quarter left gives sqrt(25) * 0.1 =
        // 0.5, so half size. The division cannot meet a zero, since a reserve above 0 never
        // exceeds the initial one after AddReserve.
        const float s = std::sqrt(float(m_lReserve) / float(m_lInitialReserve) * 100.0f) * 0.1f;
        mLocal._11 = s;
        mLocal._22 = s;
        mLocal._33 = s;
        SetPosition(vPos);
    } else {
        // Ten has just been added, so a deposit that held 0 gets here only if its initial reserve
        // is 0, as a deposit factor of 0 would make it.
        Hide();
    }
    return 1;
}

bool CResourceDeposit::IsExploredBy(int nPlayer) const
{
    // One bit per player in a 32-bit mask; the range test also keeps the shift within the width of
    // the word.
    return nPlayer >= 0 && nPlayer < 32 && (m_dwExploredBy >> nPlayer & 1u) != 0;
}

void CResourceDeposit::SetExploredBy(int nPlayer)
{
    if (nPlayer >= 0 && nPlayer < 32) m_dwExploredBy |= 1u << nPlayer;
}

// ---- The grid's operations ----------------------------------------------------------------

void CResourceDeposit::AddFromLevel(const LndDeposit* pRecord)
{
    // This test also guards the array writes below: the four kinds it lets through all have a
    // total index, so t is never -1.
    if (!pRecord || DepositKindOfType(pRecord->nKind) == 0) return;
    CResourceDepositGrid& g = g_DepositGrid;
    ++g.nDepositCount;
    g.fHeightSum += GetLandscapeHeight(pRecord->x, pRecord->z);
    g.fAverageHeight = g.fHeightSum / float(g.nDepositCount);
    auto* p = new CResourceDeposit(pRecord->x, pRecord->z, pRecord->nKind);
    // False asks Append for a fresh id. The deposit already knows its sector from the constructor.
    g.Append(p, false);
    const int t = CResourceDepositGrid::TotalIndex(p->m_resource);
    g.anInitialTotals[t] += p->m_lReserve;
    g.anCurrentTotals[t] += p->m_lReserve;
    g.anKindPresent[p->m_resource] = 1;
}

// Looks only at the sector of the position and its neighbours, so null does not mean the map has
// no such deposit; FindNearest searches further.
CResourceDeposit* CResourceDeposit::FindNearby(int nKind, const Vec3& vPos)
{
    // The range test must come first because nKind indexes the flag array. The flag tells that the
    // kind was placed, not that anything is left: Take does not clear it.
    if (nKind < 0 || nKind >= kDepositResourceKinds || !g_DepositGrid.anKindPresent[nKind]) return nullptr;
    const int sx = g_DepositGrid.SectorX(vPos.x);
    const int sz = g_DepositGrid.SectorZ(vPos.z);
    CResourceDeposit* pBest = nullptr;
    float fBest = kNoDistance;
    for (int x = std::max(0, sx - 1); x <= std::min(kDepositSectors - 1, sx + 1); ++x)
        for (int z = std::max(0, sz - 1); z <= std::min(kDepositSectors - 1, sz + 1); ++z)
            TryCandidate(x, z, nKind, vPos, &pBest, &fBest);
    return pBest;
}

// Searches the start sector and then square rings of sectors around it, widening until a find has
// been confirmed or all four sides have left the grid. Empty deposits are skipped by
// SectorCandidate.
CResourceDeposit* CResourceDeposit::FindNearest(int nKind, const Vec3& vPos)
{
    if (nKind < 0 || nKind >= kDepositResourceKinds || !g_DepositGrid.anKindPresent[nKind]) return nullptr;
    const int sx = g_DepositGrid.SectorX(vPos.x);
    const int sz = g_DepositGrid.SectorZ(vPos.z);
    CResourceDeposit* pBest = nullptr;
    float fBest = kNoDistance;
    TryCandidate(sx, sz, nKind, vPos, &pBest, &fBest);

    constexpr int kLast = kDepositSectors - 1;
    bool bLowZDone = false, bHighZDone = false, bLowXDone = false, bHighXDone = false;
    bool bFound = false;
    for (int r = 1;; ++r) {
        if (r > kLoopSentryLimit) throw "loop sentry";
        // Rings 1 and 2 are always looked at while they touch the grid, because a deposit in a
        // neighbouring ring can be nearer than the first one found. A find in ring 5 ends the
        // search before ring 6.
        if ((r >= 3 && bFound) || (bLowZDone && bHighZDone && bLowXDone && bHighXDone)) break;
        const int x0 = std::max(0, sx - r), x1 = std::min(kLast, sx + r);
        // The side columns stop one short of the corners, which the rows already cover, so no
        // sector is tried twice. Ring 1 is two rows of three and two columns of one: 8 sectors.
        const int z0 = std::max(0, sz - r + 1), z1 = std::min(kLast, sz + r - 1);
        // A side is marked done before its row or column is visited, which keeps the sector
        // indices inside the grid. From sector x = 2 the low side ends at r = 3.
        if (sz - r < 0) bLowZDone = true;
        if (sz + r > kLast) bHighZDone = true;
        if (sx - r < 0) bLowXDone = true;
        if (sx + r > kLast) bHighXDone = true;
        if (!bLowZDone)
            for (int x = x0; x <= x1; ++x) bFound |= TryCandidate(x, sz - r, nKind, vPos, &pBest, &fBest);
        if (!bHighZDone)
            for (int x = x0; x <= x1; ++x) bFound |= TryCandidate(x, sz + r, nKind, vPos, &pBest, &fBest);
        if (!bLowXDone)
            for (int z = z0; z <= z1; ++z) bFound |= TryCandidate(sx - r, z, nKind, vPos, &pBest, &fBest);
        if (!bHighXDone)
            for (int z = z0; z <= z1; ++z) bFound |= TryCandidate(sx + r, z, nKind, vPos, &pBest, &fBest);
    }
    return pBest;
}

// Returns the kind of the first deposit found within the radius, which need not be the nearest,
// and counts exhausted deposits too. Only the sector and its neighbours are searched, so a radius
// wider than a sector may miss deposits. 0 means none.
int CResourceDeposit::GetKindAt(const Vec3& vPos, float fRadius)
{
    const int sx = g_DepositGrid.SectorX(vPos.x);
    const int sz = g_DepositGrid.SectorZ(vPos.z);
    for (int x = std::max(0, sx - 1); x <= std::min(kDepositSectors - 1, sx + 1); ++x)
        for (int z = std::max(0, sz - 1); z <= std::min(kDepositSectors - 1, sz + 1); ++z) {
            int nSteps = 0;
            for (CResourceDeposit* p = g_DepositGrid.Sector(x, z).pFirst; p; p = p->m_pNextInSector) {
                if (++nSteps > kLoopSentryLimit) throw "loop sentry";
                if (DepositDistance(p->m_vPos, vPos) < fRadius) return p->m_resource;
            }
        }
    return 0;
}

void CResourceDeposit::MarkExplored(int nPlayer, const Vec3& vPos)
{
    if (nPlayer < 0 || nPlayer >= 32) return;
    const int sx = g_DepositGrid.SectorX(vPos.x);
    const int sz = g_DepositGrid.SectorZ(vPos.z);
    for (int x = std::max(0, sx - 1); x <= std::min(kDepositSectors - 1, sx + 1); ++x)
        for (int z = std::max(0, sz - 1); z <= std::min(kDepositSectors - 1, sz + 1); ++z) {
            DepositSector& s = g_DepositGrid.Sector(x, z);
            // The sector is marked even if it holds no deposits, so IsSectorExploredBy can tell
            // explored empty ground from unexplored ground.
            s.dwExploredBy |= 1u << nPlayer;
            int n = 0;
            for (CResourceDeposit* p = s.pFirst; p && n < kExploreLimit; p = p->m_pNextInSector, ++n)
                p->SetExploredBy(nPlayer);
        }
}

// Ids are counted per sector, so an id means nothing without its two sector indices.
CResourceDeposit* CResourceDeposit::FindById(int nSectorX, int nSectorZ, int nId)
{
    if (nSectorX < 0 || nSectorX >= kDepositSectors || nSectorZ < 0 || nSectorZ >= kDepositSectors) return nullptr;
    int nSteps = 0;
    for (CResourceDeposit* p = g_DepositGrid.Sector(nSectorX, nSectorZ).pFirst; p; p = p->m_pNextInSector) {
        if (++nSteps > kLoopSentryLimit) throw "loop sentry";
        if (p->m_nID == nId) return p;
    }
    return nullptr;
}

// Run this before deposits are made or sectors asked for: existing deposits keep the indices they
// were given under the old bounds.
void CResourceDeposit::UpdateSectorSize()
{
    CResourceDepositGrid& g = g_DepositGrid;
    g.fMinX = g_WorldBounds[0];
    g.fMinZ = g_WorldBounds[1];
    g.fMaxX = g_WorldBounds[2];
    g.fMaxZ = g_WorldBounds[3];
    const float w = g.fMaxX - g.fMinX;
    const float d = g.fMaxZ - g.fMinZ;
    g.fSectorWidth = w / 10.0f;
    g.fSectorDepth = d / 10.0f;
    // Sectors per unit of length: a world 2000 wide has sectors of 200 and a factor of 0.005. A
    // world without width gets 0 instead of a division by zero.
    g.fInvWidth = w > 0.0f ? 1.0f / w * 10.0f : 0.0f;
    g.fInvDepth = d > 0.0f ? 1.0f / d * 10.0f : 0.0f;
}

// The order of the fields is fixed by MeasureGridRecord and LoadGrid, which read them at set word
// offsets: initial totals from word 11, current totals from 15, the count at 19.
void CResourceDeposit::SaveGrid(std::vector<uint8_t>& out)
{
    const CResourceDepositGrid& g = g_DepositGrid;
    for (int32_t n : g.anKindPresent) PutI32(out, n);
    for (int32_t n : g.anInitialTotals) PutI32(out, n);
    for (int32_t n : g.anCurrentTotals) PutI32(out, n);
    PutI32(out, g.nDepositCount);
    PutF32(out, g.fHeightSum);
    PutF32(out, g.fAverageHeight);
    for (int x = 0; x < kDepositSectors; ++x)
        for (int z = 0; z < kDepositSectors; ++z) {
            const DepositSector& s = g.Sector(x, z);
            // The count written is the deposits that follow, so the record always reads back.
            int32_t n = 0;
            for (const CResourceDeposit* p = s.pFirst; p; p = p->m_pNextInSector) ++n;
            PutU32(out, s.dwExploredBy);
            PutI32(out, n);
            for (const CResourceDeposit* p = s.pFirst; p; p = p->m_pNextInSector) p->Save(out);
        }
}

namespace {

// Checks a whole grid record; the length it takes, 0 when it is damaged.
size_t MeasureGridRecord(const uint8_t* pData, size_t nLength, const char** ppszWhy)
{
    *ppszWhy = "short";
    // Once the head is known to be there, the fixed offsets below can be read without further
    // length tests.
    if (!pData || nLength < kDepositGridHeadBytes) return 0;
    for (int k = 0; k < kDepositResourceKinds; ++k) {
        const int32_t f = int32_t(GetU32(pData + 4 * k));
        if (f != 0 && f != 1) {
            *ppszWhy = "a kind flag is neither 0 nor 1";
            return 0;
        }
    }
    const int32_t nCount = int32_t(GetU32(pData + 4 * 19));
    if (nCount < 0 || !AreFiniteF32(pData + 4 * 20, 2)) {
        *ppszWhy = "bad deposit count or heights";
        return 0;
    }
    size_t at = kDepositGridHeadBytes;
    int64_t nSum = 0;
    for (int x = 0; x < kDepositSectors; ++x)
        for (int z = 0; z < kDepositSectors; ++z) {
            // Each sector begins with 8 bytes, the explored mask and the count. The offset never
            // passes nLength, so the subtraction cannot wrap.
            if (nLength - at < 8) return 0;
            const int32_t n = int32_t(GetU32(pData + at + 4));
            at += 8;
            // Dividing the bytes left avoids an overflow that multiplying the count could cause.
            // With 100 bytes left and records of 40, a count of 3 is refused because only 2 fit.
            if (n < 0 || n > kMaxDepositsPerSector || size_t(n) > (nLength - at) / kDepositRecordBytes) {
                *ppszWhy = "a sector count does not fit the record";
                return 0;
            }
            int32_t nLastId = 0;
            for (int i = 0; i < n; ++i, at += kDepositRecordBytes) {
                const int32_t nId = int32_t(GetU32(pData + at));
                // Ids must rise strictly within a sector: 1, 2, 5 passes, 3, 3 does not. This
                // rules out duplicates, which FindById could not tell apart.
                if (!ParseDeposit(pData + at, x, z, nullptr) || nId <= nLastId) {
                    *ppszWhy = "a deposit record is damaged";
                    return 0;
                }
                nLastId = nId;
            }
            nSum += n;
        }
    if (nSum != nCount) {
        *ppszWhy = "the deposit count differs from the sectors' deposits";
        return 0;
    }
    // Bytes after the record are not an error here; LoadGrid refuses them, while MeasureGrid just
    // reports the length used.
    return at;
}

} // namespace

size_t CResourceDeposit::MeasureGrid(const uint8_t* pData, size_t nLength)
{
    const char* pszWhy = "";
    return MeasureGridRecord(pData, nLength, &pszWhy);
}

bool CResourceDeposit::LoadGrid(const uint8_t* pData, size_t nLength)
{
    const char* pszWhy = "";
    // The whole record is checked before the grid is cleared, so a damaged one leaves the present
    // deposits in place.
    const size_t nUsed = MeasureGridRecord(pData, nLength, &pszWhy);
    if (nUsed == 0 || nUsed != nLength) {
        EngineTrace("The deposit grid's record is damaged (%s, %zu bytes) and was not read",
                    nUsed == 0 ? pszWhy : "bytes left over", nLength);
        return false;
    }
    CResourceDepositGrid& g = g_DepositGrid;
    g.ClearDeposits();
    // The sectors are sized from the world, as the level load sizes them for its deposits.
    UpdateSectorSize();
    for (int k = 0; k < kDepositResourceKinds; ++k) g.anKindPresent[k] = int32_t(GetU32(pData + 4 * k));
    for (int t = 0; t < kDepositTotals; ++t) {
        // Initial and current totals are two separate blocks of four words, not pairs.
        g.anInitialTotals[t] = int32_t(GetU32(pData + 4 * (11 + t)));
        g.anCurrentTotals[t] = int32_t(GetU32(pData + 4 * (15 + t)));
    }
    g.nDepositCount = int32_t(GetU32(pData + 4 * 19));
    g.fHeightSum = GetF32(pData + 4 * 20);
    g.fAverageHeight = GetF32(pData + 4 * 21);
    size_t at = kDepositGridHeadBytes;
    for (int x = 0; x < kDepositSectors; ++x)
        for (int z = 0; z < kDepositSectors; ++z) {
            DepositSector& s = g.Sector(x, z);
            s.dwExploredBy = GetU32(pData + at);
            const int32_t n = int32_t(GetU32(pData + at + 4));
            at += 8;
            for (int i = 0; i < n; ++i, at += kDepositRecordBytes) {
                auto* p = new CResourceDeposit();
                // The result needs no test because the measuring pass has already parsed this very
                // record. The model comes after Load, which supplies the kind and position it
                // needs.
                p->Load(pData + at, int(kDepositRecordBytes));
                p->SetUpModel();
                g.Append(p, true);
            }
            s.nCount = std::max(s.nCount, n);
        }
    return true;
}

// ---- The grid -----------------------------------------------------------------------------

// At exit only the deposits go: the models may outlive the device that drew them.
CResourceDepositGrid::~CResourceDepositGrid() { ClearDeposits(); }

// The deposits go before the models, since their nodes were set up with them.
void CResourceDepositGrid::Clear()
{
    ClearDeposits();
    // The kind models go with the level; its set-up loads them again for the next one.
    for (C3DModel*& pModel : g_apResourceModels) {
        delete pModel;
        pModel = nullptr;
    }
}

void CResourceDepositGrid::ClearDeposits()
{
    for (DepositSector& s : aSectors) {
        int nSteps = 0;
        // The loop moves on only because the destructor unlinks the deposit and so advances
        // pFirst.
        while (CResourceDeposit* p = s.pFirst) {
            // Gives up with a break and not an exception, because the grid's destructor also runs
            // this code and an exception leaving a destructor ends the program.
            if (++nSteps > kLoopSentryLimit * kLoopSentryLimit) break;
            p->ClearRenderCallback();
            // Detached first so that the parent does not keep a pointer to a deleted node.
            if (p->pParent) p->pParent->Detach(p, 0);
            delete p;  // unlinks itself from the sector
        }
        // Also resets the id counter, so the next deposit in the sector gets id 1 again.
        s = DepositSector();
    }
    std::fill(std::begin(anKindPresent), std::end(anKindPresent), 0);
    std::fill(std::begin(anInitialTotals), std::end(anInitialTotals), 0);
    std::fill(std::begin(anCurrentTotals), std::end(anCurrentTotals), 0);
    nDepositCount = 0;
    fHeightSum = 0.0f;
    fAverageHeight = 0.0f;
}

// Here nCount is the highest id given out, not the number of deposits. After loading ids 2 and 5
// it is 5, and the next new deposit becomes 6, so an id in use is never given twice.
void CResourceDepositGrid::Append(CResourceDeposit* p, bool bLoaded)
{
    DepositSector& s = Sector(p->m_nRes_x, p->m_nRes_z);
    if (bLoaded) {
        s.nCount = std::max(s.nCount, p->m_nID);
    } else {
        ++s.nCount;
        p->m_nID = s.nCount;
    }
    p->m_pNextInSector = nullptr;
    // Adding at the tail keeps new ids in rising order, as MeasureGridRecord demands of a saved
    // sector.
    p->m_pPrevInSector = s.pLast;
    if (s.pLast) s.pLast->m_pNextInSector = p;
    else s.pFirst = p;
    s.pLast = p;
}

// With bounds of -1000 and 1000, x = 200 gives 1200 * 10 / 2000 = 6. Positions outside the world
// are clamped to the border sectors, so the result can index the grid directly; a world without
// width puts everything in sector 0.
int CResourceDepositGrid::SectorX(float x) const
{
    const float w = fMaxX - fMinX;
    if (!(w > 0.0f)) return 0;
    return std::clamp(FloatToInt((x - fMinX) * 10.0f / w), 0, kDepositSectors - 1);
}

int CResourceDepositGrid::SectorZ(float z) const
{
    const float d = fMaxZ - fMinZ;
    if (!(d > 0.0f)) return 0;
    return std::clamp(FloatToInt((z - fMinZ) * 10.0f / d), 0, kDepositSectors - 1);
}

// The corner with the lowest x and z, at height 0: with sectors 200 wide from -1000, sector 6
// begins at x = 200.
Vec3 CResourceDepositGrid::SectorCorner(int x, int z) const
{
    return Vec3(float(x) * fSectorWidth + fMinX, 0.0f, float(z) * fSectorDepth + fMinZ);
}

bool CResourceDepositGrid::IsSectorExploredBy(int x, int z, int nPlayer) const
{
    if (x < 0 || x >= kDepositSectors || z < 0 || z >= kDepositSectors || nPlayer < 0 || nPlayer >= 32)
        return false;
    return (Sector(x, z).dwExploredBy >> nPlayer & 1u) != 0;
}

// This order is shared by both total arrays, the saved record and g_apResourceModels; changing it
// would pair kinds with the wrong totals and models.
int CResourceDepositGrid::TotalIndex(int nKind)
{
    switch (nKind) {
    case 5: return 0;
    case 9: return 1;
    case 7: return 2;
    case 4: return 3;
    default: return -1;
    }
}

C3DModel* CResourceDepositGrid::KindModel(int nKind)
{
    const int t = TotalIndex(nKind);
    return t >= 0 ? g_apResourceModels[t] : nullptr;
}

void CreateLevelDeposits(const LndDeposit* pRecords, int nRecords)
{
    // Only the deposits are cleared: the kind models must stay, because each new deposit takes its
    // model from them. The sectors are sized next, before the first deposit works out its indices.
    g_DepositGrid.ClearDeposits();
    CResourceDeposit::UpdateSectorSize();
    for (int i = 0; pRecords && i < nRecords; ++i) CResourceDeposit::AddFromLevel(&pRecords[i]);
}
