// Searches of the unit specifications and the per-player unit record index.
#include "objects/KindLookup.h"

#include "match/Player.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "shell/GameText.h"

#include <cmath>
#include <strings.h>

// The position in this list is the row in g_aSpecIndexTables: BuildSpecIndex fills row t from code
// t and GetSpecIndexForType finds the row by the same scan. The named kinds take the rows after
// these.
const int32_t g_anSpecIndexTypes[kSpecIndexTypeTables] = {
    0x203,  0x80201, 0x60103, 0x60104, 0x60102, 0x60106,   0x102,   0x60105,
    0x60107, 0x200101, 0x202, 0x200102, 0x201,  0x204,     0xCA04,  0xCA01,
    0xCA02, 0xCA05,  0xCA06,  0xCA03,   0x80C201, 0xAA03,  0x18A05, 0x80202,
};
// In kind order: steel works, ammunition works, coal mine, iron-ore mine, phosnit mine.
const int g_anSpecKindTexts[kSpecIndexKindTables] = {1021, 1022, 1016, 1018, 1017};
// GetSpecIndexForKind uses the enum value as a row offset, so a kind that moves in the enum
// without its text number would silently read another building's row.
static_assert(KIND_IRON_ORE_MINE == 3 && KIND_PHOSNIT_MINE == 4 && kSpecIndexKindTables == 5);
// The first subscript is the table, the second the player, and an entry is an index into that
// player's own unit records. Static storage starts at 0, which is also a valid index, so the
// entries mean nothing until BuildSpecIndex has run.
int32_t g_aSpecIndexTables[kSpecIndexTables][8];

// Every search walks from index 0 with a 16-bit counter against the 16-bit count.
static int SearchCount(int nCount)
{
    // A negative count is searched as an empty table, and a count of 70000 stops after 65535
    // records.
    if (nCount < 0) return 0;
    return nCount > 0xFFFF ? 0xFFFF : nCount;
}

int FindSpecIndexByType(int32_t nType, const UnitSpec* pSpecs, int nCount)
{
    if (!pSpecs) return -1;
    const int n = SearchCount(nCount);
    // The whole type code must be equal; this is no test for type bits as with HasType.
    for (int i = 0; i < n; ++i)
        if (pSpecs[i].nTypeCode == nType) return i;
    return -1;
}

const UnitSpec* FindSpecByType(int32_t nType, const UnitSpec* pSpecs, int nCount)
{
    const int i = FindSpecIndexByType(nType, pSpecs, nCount);
    // The result points into the caller's table, so it is valid only as long as that table stays
    // in place.
    return i < 0 ? nullptr : &pSpecs[i];
}

int FindSpecIndexByName(const char* pszName, const UnitSpec* pSpecs, int nCount)
{
    if (!pszName || !pSpecs) return -1;
    const int n = SearchCount(nCount);
    // Records without a name are passed over, since strcasecmp needs two real strings.
    for (int i = 0; i < n; ++i)
        if (pSpecs[i].pszName && strcasecmp(pSpecs[i].pszName, pszName) == 0) return i;
    return -1;
}

int FindNthSpecIndexByType(int n, int32_t nType, const UnitSpec* pSpecs, int nCount)
{
    if (!pSpecs || n < 1) return -1;
    const int nSearch = SearchCount(nCount);
    int nSeen = 0;
    // The counter moves only on a matching type, because the && stops before it otherwise. With
    // matches at 2, 5 and 9, n = 3 returns 9 and n = 4 returns -1.
    for (int i = 0; i < nSearch; ++i)
        if (pSpecs[i].nTypeCode == nType && ++nSeen == n) return i;
    return -1;
}

int FindSpecIndexByTypeAndPart(int32_t nType, int32_t nPartType, const UnitSpec* pSpecs, int nCount)
{
    if (!pSpecs) return -1;
    const int n = SearchCount(nCount);
    for (int i = 0; i < n; ++i) {
        const UnitSpec& s = pSpecs[i];
        if (s.nTypeCode != nType || s.nDesignKind != 5) continue;
        // The part count is held to 0..kMaxSpecParts so that a bad count in a record cannot carry
        // the loop past the end of aParts.
        const int nParts = s.nPartCount < 0 ? 0 : (s.nPartCount > kMaxSpecParts ? kMaxSpecParts : s.nPartCount);
        for (int j = 0; j < nParts; ++j)
            if (s.aParts[j].nPartType == nPartType) return i;
    }
    return -1;
}

static bool IsPlayer(int nPlayer) { return nPlayer >= 0 && nPlayer < kMaxPlayers; }

// The player number must already be checked, as it is used as a subscript at once. Only the upper
// bound is applied here; SearchCount deals with a negative count.
static int PlayerSpecCount(int nPlayer)
{
    const int n = g_anUnitSpecCount[nPlayer];
    return n > kMaxUnitSpecs ? kMaxUnitSpecs : n;
}

int FindPlayerSpecIndexByType(int nPlayer, int32_t nType)
{
    if (!IsPlayer(nPlayer)) return -1;
    return FindSpecIndexByType(nType, g_aUnitSpecs[nPlayer], PlayerSpecCount(nPlayer));
}

int FindPlayerNthSpecIndexByType(int nPlayer, int n, int32_t nType)
{
    if (!IsPlayer(nPlayer)) return -1;
    // The result counts from the start of this player's table and must not be used with another
    // player's records.
    return FindNthSpecIndexByType(n, nType, g_aUnitSpecs[nPlayer], PlayerSpecCount(nPlayer));
}

void ResetSpecIndex()
{
    for (auto& table : g_aSpecIndexTables)
        for (int32_t& n : table) n = -1;
}

void BuildSpecIndex(int nPlayers)
{
    ResetSpecIndex();
    // The cap keeps the loop inside the per-player arrays. Players from nPlayers upwards keep the
    // -1 of the reset.
    if (nPlayers > kMaxPlayers) nPlayers = kMaxPlayers;
    for (int p = 0; p < nPlayers; ++p) {
        const UnitSpec* pSpecs = g_aUnitSpecs[p];
        const int nCount = PlayerSpecCount(p);
        for (int t = 0; t < kSpecIndexTypeTables; ++t)
            g_aSpecIndexTables[t][p] = FindSpecIndexByType(g_anSpecIndexTypes[t], pSpecs, nCount);
        // These buildings are matched by name against the text table, so a unit record named
        // differently from the text leaves -1 in its row.
        for (int k = 0; k < kSpecIndexKindTables; ++k)
            g_aSpecIndexTables[kSpecIndexTypeTables + k][p] =
                FindSpecIndexByName(GetGameText(g_anSpecKindTexts[k]), pSpecs, nCount);
    }
}

int GetSpecIndexForType(int32_t nType, int nPlayer)
{
    if (!IsPlayer(nPlayer)) return 0;
    // Two results must be told apart: -1 means the code has a table but the player has no such
    // record, while 0 can be the first record or a code without a table.
    for (int t = 0; t < kSpecIndexTypeTables; ++t)
        if (g_anSpecIndexTypes[t] == nType) return g_aSpecIndexTables[t][nPlayer];
    return 0;
}

int GetSpecIndexForKind(int nKind, int nPlayer)
{
    if (!IsPlayer(nPlayer) || nKind < 0 || nKind >= kSpecIndexKindTables) return 0;
    // The kind rows follow the 24 type rows, so kind 3 reads row 27.
    return g_aSpecIndexTables[kSpecIndexTypeTables + nKind][nPlayer];
}

uint16_t FindNearestObjectOfSpec(int nPlayer, const Vec3* pPos, int nSpecIndex)
{
    if (!IsPlayer(nPlayer) || !pPos) return kNoObject;
    uint16_t oiBest = kNoObject;
    float fBest = 0.0f;
    for (CGameObject* pObject : GetPlayerObjectsOfSpec(nPlayer, nSpecIndex)) {
        // Dead objects still in the player's list are passed over, so the id returned names a live
        // object.
        if (!pObject || !pObject->IsAlive()) continue;
        const Vec3 v = *pObject->GetWorldPosition();
        const float dx = v.x - pPos->x, dy = v.y - pPos->y, dz = v.z - pPos->z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The test on oiBest lets the first candidate in whatever its distance, as fBest starts at
        // 0. The strict comparison then keeps the earlier of two equally distant objects.
        if (oiBest == kNoObject || d < fBest) {
            oiBest = pObject->m_oi;
            fBest = d;
        }
    }
    return oiBest;
}
