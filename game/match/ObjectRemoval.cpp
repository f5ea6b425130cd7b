// How a game object leaves the match: the destruction notice, the removal command and the
// unit-group command.
#include "match/ObjectRemoval.h"

#include "3derr.h"
#include "Camera.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "objects/GameObject.h"
#include "objects/ObjectSeams.h"
#include "objects/UnitRecord.h"

namespace {

bool IsFactoryOrEntryDoor(uint32_t dwType)
{
    return (dwType >= 0x60102 && dwType <= 0x60104) || dwType == 0x200102;
}

// Takes the object out of every structure and deletes it. Registered game objects among
// its children go the same way first, so that no table entry or square is left pointing
// at a child that the deletion frees.
void TakeOutAndDelete(CGameObject* pObject, bool bRunRemove)
{
    const int nOwner = pObject->m_wPlayer;
    const bool bOwned = nOwner < kPlayerCount;
    if (bOwned && nOwner == g_nLocalPlayer) {
        if (g_ObjectInterfaceHooks.pfnRemoveFromUnitGroups)
            g_ObjectInterfaceHooks.pfnRemoveFromUnitGroups(pObject);
        if (IsFactoryOrEntryDoor(pObject->Type) && g_ObjectInterfaceHooks.pfnDeleteRallyMarker)
            g_ObjectInterfaceHooks.pfnDeleteRallyMarker(pObject);
    }
    for (CAITask*& pTask : pObject->m_apAITask) {
        if (pTask && g_ObjectAIHooks.pfnTaskRemoveUnit)
            g_ObjectAIHooks.pfnTaskRemoveUnit(pTask, pObject->m_oi);
        pTask = nullptr;
    }
    pObject->SetState(STATE_REMOVED);
    UnlinkFromObjectChain(pObject);
    if (bRunRemove && !HasType(pObject->Type, TYPE_UNCOUNTED))
        pObject->Remove();

    if (bOwned) {
        int nPartner = -1;
        if (g_GameRules.SharesControl(nOwner)) {
            const uint16_t wPartner = g_GameRules.GetControlPartner(nOwner);
            nPartner = wPartner == kNoPartner ? -1 : int(wPartner);
        }
        if ((g_nLocalPlayer == nOwner || int(g_nLocalPlayer) == nPartner) &&
            g_ObjectInterfaceHooks.pfnUpdateBuildOptionsOnLoss)
            g_ObjectInterfaceHooks.pfnUpdateBuildOptionsOnLoss(pObject, nPartner);
    }

    if (pObject->m_wSquare != kNoObject) {
        if (!UnlinkFromSquare(pObject, pObject->m_wSquare))
            ReportObjectNotOnSquare(pObject->m_wSquare, pObject);
        pObject->m_wSquare = kNoObject;
    }

    for (CSplineCamera& camera : g_Cameras)
        camera.ForgetObject(pObject);
    pObject->Hide();
    if (pObject->pParent)
        pObject->pParent->Detach(pObject, 0);

    for (CGameObject* pChild = pObject->GetFirstGameObjectChild(); pChild;) {
        CGameObject* pNext = CGameObject::NextGameObjectSibling(pChild);
        if (pChild->m_oi < kMaxObjects && g_apObjects[pChild->m_oi] == pChild)
            TakeOutAndDelete(pChild, bRunRemove);
        pChild = pNext;
    }

    if (pObject->m_oi < kMaxObjects && g_apObjects[pObject->m_oi] == pObject)
        g_apObjects[pObject->m_oi] = nullptr;
    // Remove may have rebuilt an emptied chain from the squares: make sure it is out.
    UnlinkFromObjectChain(pObject);
    pObject->C3DObject::Destroy();
    delete pObject;
}

}  // namespace

int DestroyObject(const CGameMessage* pNotice)
{
    if (!pNotice || ReadMessageI32(pNotice, 4) < kDestroyNoticeSize)
        return 0;
    const uint16_t oi = ReadMessageU16(pNotice, 12);
    CGameObject* pObject = GetGameObject(oi);
    if (!pObject)
        return 0;
    const int nOwner = pObject->m_wPlayer;
    if (nOwner < kPlayerCount)
        --g_aPlayers[nOwner].m_nObjectCount;
    if (nOwner == g_nLocalPlayer) {
        if (g_ObjectInterfaceHooks.pfnRemoveFromUnitGroups)
            g_ObjectInterfaceHooks.pfnRemoveFromUnitGroups(pObject);
        if (g_ObjectInterfaceHooks.pfnChangeUnitButtonCount) {
            if (pObject->m_pSpec && pObject->m_pSpec->nCategory == 6)
                g_ObjectInterfaceHooks.pfnChangeUnitButtonCount(pObject->m_pSpec, false);
            const UnitSpec* pPending =
                g_ObjectUnitHooks.pfnPendingBuildSpec ? g_ObjectUnitHooks.pfnPendingBuildSpec(pObject) : nullptr;
            if (pObject->m_pSpec && pPending)
                g_ObjectInterfaceHooks.pfnChangeUnitButtonCount(pPending, false);
        }
    }
    if (HasType(pObject->Type, TYPE_UNCOUNTED)) {
        RemoveObjectById(oi);
        return 1;
    }
    if (g_ObjectInterfaceHooks.pfnDeselectObject)
        g_ObjectInterfaceHooks.pfnDeselectObject(pObject);
    pObject->Destroy();
    return 1;
}

int DestroyObjectById(uint16_t oi)
{
    alignas(CGameMessage) uint8_t abMsg[kDestroyNoticeSize] = {};
    auto* pMsg = reinterpret_cast<CGameMessage*>(abMsg);
    pMsg->Init(CMD_DESTROY_OBJECT, kDestroyNoticeSize);
    WriteMessageU16(abMsg, 12, oi);
    WriteMessageU16(abMsg, 14, kNoObject);
    return DestroyObject(pMsg);
}

int OnCommandRemoveObject(const CGameMessage* pMsg)
{
    if (!pMsg || ReadMessageI32(pMsg, 4) < kRemoveObjectSize)
        return 0;
    const uint16_t oi = ReadMessageU16(pMsg, 12);
    if (oi >= kMaxObjects || !g_apObjects[oi])
        return 0;
    TakeOutAndDelete(g_apObjects[oi], true);
    return 1;
}

int RemoveObjectById(uint16_t oi)
{
    alignas(CGameMessage) uint8_t abMsg[16] = {};
    auto* pMsg = reinterpret_cast<CGameMessage*>(abMsg);
    pMsg->Init(CMD_REMOVE_OBJECT, kRemoveObjectSize);
    WriteMessageU16(abMsg, 12, oi);
    return OnCommandRemoveObject(pMsg);
}

void UnlinkFromObjectChain(CGameObject* pObject)
{
    if (!pObject)
        return;
    CGameObject* pFirst = GetFirstGameObject();
    if (pFirst == pObject) {
        SetFirstGameObject(pObject->m_pNextObject);
        pObject->m_pNextObject = nullptr;
        return;
    }
    int nSteps = 0;
    for (CGameObject* p = pFirst; p; p = p->m_pNextObject) {
        if (++nSteps > kLoopSentryLimit)
            return;
        if (p->m_pNextObject == pObject) {
            p->m_pNextObject = pObject->m_pNextObject;
            pObject->m_pNextObject = nullptr;
            return;
        }
    }
}

void DropFaultyObject(CGameObject* pObject)
{
    if (pObject)
        TakeOutAndDelete(pObject, false);
}

int OnCommandSetGroup(const CGameMessage* pMsg)
{
    const int32_t nSize = pMsg ? ReadMessageI32(pMsg, 4) : 0;
    if (nSize < kSetGroupHeaderSize) {
        EngineTrace("%d - Command %d of size %d is too short, dropped", g_nAISlice, CMD_SET_GROUP, int(nSize));
        return 0;
    }
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pMsg);
    const uint8_t bValue = pBytes[12];
    const uint16_t nCount = ReadMessageU16(pMsg, 13);
    if (kSetGroupHeaderSize + 2 * int32_t(nCount) > nSize) {
        EngineTrace("%d - Command %d: %d objects do not fit its %d bytes, dropped", g_nAISlice, CMD_SET_GROUP,
                    int(nCount), int(nSize));
        return 0;
    }
    for (uint16_t i = 0; i < nCount; ++i)
        if (CGameObject* pObject = GetGameObject(ReadMessageU16(pMsg, kSetGroupHeaderSize + 2 * size_t(i))))
            pObject->m_bLightsOn = bValue;
    if (g_ObjectInterfaceHooks.pfnGroupsChanged)
        g_ObjectInterfaceHooks.pfnGroupsChanged();
    return 1;
}

void UpdateBuildOptionsOnLoss(CGameObject*, int) {}

void DestroyAllPlayerObjects(int) {}
