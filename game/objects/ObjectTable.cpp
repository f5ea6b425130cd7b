// The object table, the chains every object stands in and the lane checksum.
#include "objects/GameObject.h"

#include "match/MapSquares.h"
#include "match/Player.h"

#include <vector>

CGameObject* g_apObjects[kMaxObjects];
int32_t g_nObjects = 0;
bool g_bObjectSetChanged = false;
bool g_bLocalObjectLost = false;
CSound* g_pLastObjectSound = nullptr;

bool IsValidObjectId(uint16_t oi)
{
    return oi != kNoObject && oi < kMaxObjects && g_apObjects[oi] != nullptr;
}

CGameObject* GetGameObject(uint16_t oi)
{
    return IsValidObjectId(oi) ? g_apObjects[oi] : nullptr;
}

CGameObject* GetPlayerFirstObject(int nPlayer)
{
    return nPlayer >= 0 && nPlayer < kPlayerCount ? g_aPlayers[nPlayer].GetFirstObject() : nullptr;
}

CGameObject* GetNextPlayerObject(CGameObject* pObject)
{
    return pObject ? pObject->m_pNextOwned : nullptr;
}

namespace {

// Adds the four bytes of w to the four byte lanes of sum, each modulo 256: the low seven
// bits of each lane add without reaching the next lane, the top bit of each lane is the
// exclusive or of the two top bits and the carry into it.
uint32_t AddLanes(uint32_t dwSum, uint32_t w)
{
    return ((dwSum & 0x7F7F7F7Fu) + (w & 0x7F7F7F7Fu)) ^ ((dwSum ^ w) & 0x80808080u);
}

}  // namespace

uint32_t UpdateChecksum(uint32_t dwSum, const void* pData, uint32_t dwLength, int /*bIsFloat*/)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    uint32_t i = 0;
    for (; i + 4 <= dwLength; i += 4)
        dwSum = AddLanes(dwSum, uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 | uint32_t(p[i + 2]) << 16 |
                                    uint32_t(p[i + 3]) << 24);
    // The 1 to 3 bytes of a ragged end go to lanes 0, 1 and 2.
    uint32_t dwTail = 0;
    for (int nShift = 0; i < dwLength; ++i, nShift += 8)
        dwTail |= uint32_t(p[i]) << nShift;
    return AddLanes(dwSum, dwTail);
}

uint16_t ComputeMapSquare(float x, float z)
{
    const int nSquare = GetMapSquareIndex(x, z);
    return nSquare < 0 || nSquare >= int(kNoObject) ? kNoObject : uint16_t(nSquare);
}

void AppendToSquare(CGameObject* pObject, uint16_t wSquare)
{
    pObject->m_pNextInSquare = nullptr;
    MapSquare* pSquare = wSquare == kNoObject ? nullptr : GetMapSquare(wSquare);
    if (!pSquare) {
        pObject->m_wSquare = kNoObject;
        return;
    }
    CGameObject** ppLink = &pSquare->pFirstObject;
    while (*ppLink)
        ppLink = &(*ppLink)->m_pNextInSquare;
    *ppLink = pObject;
    pObject->m_wSquare = wSquare;
}

bool UnlinkFromSquare(CGameObject* pObject, uint16_t wSquare)
{
    MapSquare* pSquare = wSquare == kNoObject ? nullptr : GetMapSquare(wSquare);
    if (!pSquare)
        return false;
    for (CGameObject** ppLink = &pSquare->pFirstObject; *ppLink; ppLink = &(*ppLink)->m_pNextInSquare) {
        if (*ppLink == pObject) {
            *ppLink = pObject->m_pNextInSquare;
            pObject->m_pNextInSquare = nullptr;
            return true;
        }
    }
    return false;
}

void ResetObjectTable()
{
    // Objects a match left behind are deleted with their scene children; their owners'
    // chains and the squares are reset by their own owners, so the objects forget them.
    std::vector<CGameObject*> apLeft;
    for (CGameObject* pEntry : g_apObjects)
        if (pEntry && !IsGameObjectNode(pEntry->pParent))
            apLeft.push_back(pEntry);
    for (CGameObject*& pEntry : g_apObjects)
        pEntry = nullptr;
    for (CGameObject* pObject : apLeft) {
        if (pObject->pParent)
            pObject->pParent->Detach(pObject, 0);
        pObject->ForgetOwnerForTeardown();
        delete pObject;
    }
    g_nObjects = 0;
    g_bObjectSetChanged = false;
    g_bLocalObjectLost = false;
    g_pLastObjectSound = nullptr;
}
