// The object table, the chains every object stands in and the lane checksum.
#include "objects/GameObject.h"

#include "match/MapSquares.h"
#include "match/Player.h"

#include <vector>

// Objects are found by id through a table whose empty slots are null, and by place through singly
// linked chains that start in each map square. An object stands in at most one square chain,
// because there is one link, m_pNextInSquare, for it. Moving it therefore means UnlinkFromSquare
// first, then AppendToSquare.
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

uint16_t ComputeMapSquare(float x, float z)
{
    const int nSquare = GetMapSquareIndex(x, z);
    // An index that would not stay below kNoObject becomes kNoObject, so no real square can be
    // mistaken for the mark.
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
    // Walking the links rather than the objects makes an empty square and a chain's end the same
    // case.
    CGameObject** ppLink = &pSquare->pFirstObject;
    while (*ppLink)
        ppLink = &(*ppLink)->m_pNextInSquare;
    *ppLink = pObject;
    pObject->m_wSquare = wSquare;
}

// Leaves m_wSquare as it was, even on success; the caller resets it or appends the object
// elsewhere.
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
    // Objects under another game object are left out, since deleting the parent deletes them too.
    for (CGameObject* pEntry : g_apObjects)
        if (pEntry && !IsGameObjectNode(pEntry->pParent))
            apLeft.push_back(pEntry);
    // Emptied before the deletions, so an id looked up meanwhile finds nothing.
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
