// How a game object leaves the match: the destruction notice, the removal command and the
// unit-group command.
#include "economy/BuildingRegistry.h"
#include "economy/Extractor.h"
#include "economy/Factory.h"
#include "match/ObjectRemoval.h"

#include "3derr.h"
#include "Camera.h"
#include "ai/CompPlayer.h"
#include "interface/InterfaceSeams.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"
#include "objects/KindLookup.h"
#include "objects/UnitRecord.h"
#include "units/OfficialEntryDoor.h"

#include <vector>

namespace {

// The kinds that can own a rally marker. TakeOutAndDelete tries the factory first and then the
// door.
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
    // An owner number past the player range marks an object without a player, which must not be
    // used to look anything up by player.
    const bool bOwned = nOwner < kPlayerCount;
    if (bOwned && nOwner == g_nLocalPlayer) {
        RemoveFromUnitGroups(pObject);
        if (IsFactoryOrEntryDoor(pObject->Type)) {
            if (CFactory* pFactory = AsFactory(pObject))
                pFactory->RemoveRallyMarker();
            else if (COfficial_Entry_Door* pDoor = AsOfficialEntryDoor(pObject))
                pDoor->RemoveRallyMarker();
        }
    }
    ReleaseObjectAISlots(pObject);
    pObject->SetState(STATE_REMOVED);
    UnlinkFromObjectChain(pObject);
    // Runs while the object still has its square, parent and table entry, since these are taken
    // away only further down.
    if (bRunRemove && !HasType(pObject->Type, TYPE_UNCOUNTED))
        pObject->Remove();

    if (bOwned) {
        int nPartner = -1;
        if (g_GameRules.SharesControl(nOwner)) {
            const uint16_t wPartner = g_GameRules.GetControlPartner(nOwner);
            nPartner = wPartner == kNoPartner ? -1 : int(wPartner);
        }
        // The build buttons are the local player's, so the update runs only if the loss is its own
        // or its control partner's. A partner of -1 matches no player.
        if (g_nLocalPlayer == nOwner || int(g_nLocalPlayer) == nPartner)
            UpdateBuildOptionsOnLoss(pObject, nPartner);
    }

    // kNoObject means that the object stands on no square. The field is set back to it afterwards,
    // so the object no longer claims a square it has left.
    if (pObject->m_wSquare != kNoObject) {
        if (!UnlinkFromSquare(pObject, pObject->m_wSquare))
            ReportObjectNotOnSquare(pObject->m_wSquare, pObject);
        pObject->m_wSquare = kNoObject;
    }

    // Cameras can refer to the object and would otherwise keep a pointer to freed memory.
    for (CSplineCamera& camera : g_Cameras)
        camera.ForgetObject(pObject);
    pObject->Hide();
    if (pObject->pParent)
        pObject->pParent->Detach(pObject, 0);

    for (CGameObject* pChild = pObject->GetFirstGameObjectChild(); pChild;) {
        // Fetched before the call, because pChild may be deleted by it and its sibling link could
        // no longer be read.
        CGameObject* pNext = CGameObject::NextGameObjectSibling(pChild);
        // A child counts as registered only if the table entry under its id points back to it.
        // Other children stay attached and are left to the parent's own destruction.
        if (pChild->m_oi < kMaxObjects && g_apObjects[pChild->m_oi] == pChild)
            TakeOutAndDelete(pChild, bRunRemove);
        pChild = pNext;
    }

    // The entry is cleared only if it still points to this object, so another object under the
    // same id is not lost.
    if (pObject->m_oi < kMaxObjects && g_apObjects[pObject->m_oi] == pObject)
        g_apObjects[pObject->m_oi] = nullptr;
    // Remove may have rebuilt an emptied chain from the squares: make sure it is out.
    UnlinkFromObjectChain(pObject);
    // The qualified name calls the base version directly, passing over any override of Destroy,
    // such as the one DestroyObject starts a destruction with.
    pObject->C3DObject::Destroy();
    delete pObject;
}

}  // namespace

int DestroyObject(const CGameMessage* pNotice)
{
    // The size field at offset 4 is checked before the id at 12 is read. A null or short notice
    // changes nothing and returns 0.
    if (!pNotice || ReadMessageI32(pNotice, 4) < kDestroyNoticeSize)
        return 0;
    const uint16_t oi = ReadMessageU16(pNotice, 12);
    CGameObject* pObject = GetGameObject(oi);
    if (!pObject)
        return 0;
    const int nOwner = pObject->m_wPlayer;
    // The owner comes from the object itself; the player number in the notice is not read here.
    if (nOwner < kPlayerCount)
        --g_aPlayers[nOwner].m_nObjectCount;
    if (nOwner == g_nLocalPlayer) {
        RemoveFromUnitGroups(pObject);
        if (pObject->m_pSpec && pObject->m_pSpec->nCategory == 6)
            ChangeUnitButtonCount(pObject->m_pSpec, false);
        // A construction truck takes its pending building off the count.
        const auto* pTruck = dynamic_cast<const ConstructionTruck*>(pObject);
        if (pObject->m_pSpec && pTruck && pTruck->m_pBuildingSpec)
            ChangeUnitButtonCount(pTruck->m_pBuildingSpec, false);
    }
    if (HasType(pObject->Type, TYPE_UNCOUNTED)) {
        // Deletes the object at once, so pObject must not be used after it. Other objects go
        // through Destroy below instead.
        RemoveObjectById(oi);
        return 1;
    }
    DeselectObject(pObject);
    pObject->Destroy();
    return 1;
}

namespace {

// Builds the destruction notice {66, 16, 0, id, player} and runs DestroyObject with it.
int DestroyWithNotice(uint16_t oi, uint16_t wPlayer)
{
    // Filled with zeros so that the field between size and id is 0, and aligned so that the bytes
    // can be used as a message. It lives on the stack, which is enough because the call is made
    // directly.
    alignas(CGameMessage) uint8_t abMsg[kDestroyNoticeSize] = {};
    auto* pMsg = reinterpret_cast<CGameMessage*>(abMsg);
    pMsg->Init(CMD_DESTROY_OBJECT, kDestroyNoticeSize);
    WriteMessageU16(abMsg, 12, oi);
    WriteMessageU16(abMsg, 14, wPlayer);
    return DestroyObject(pMsg);
}

}  // namespace

int DestroyObjectById(uint16_t oi) { return DestroyWithNotice(oi, kNoObject); }

int OnCommandRemoveObject(const CGameMessage* pMsg)
{
    if (!pMsg || ReadMessageI32(pMsg, 4) < kRemoveObjectSize)
        return 0;
    const uint16_t oi = ReadMessageU16(pMsg, 12);
    // The range test comes first because the id is used as an index into the table right after it.
    if (oi >= kMaxObjects || !g_apObjects[oi])
        return 0;
    // The object is freed when this returns, along with its registered children, so pointers and
    // walks through the object chain must not be carried across the call.
    TakeOutAndDelete(g_apObjects[oi], true);
    return 1;
}

int RemoveObjectById(uint16_t oi)
{
    // Has to hold kRemoveObjectSize bytes, including the id at 12.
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
    // The head has no predecessor to relink, so the start of the chain is moved on instead.
    if (pFirst == pObject) {
        SetFirstGameObject(pObject->m_pNextObject);
        pObject->m_pNextObject = nullptr;
        return;
    }
    int nSteps = 0;
    for (CGameObject* p = pFirst; p; p = p->m_pNextObject) {
        // Ends the walk if the chain runs in a circle. An object that is not found is no error,
        // which lets TakeOutAndDelete call this twice for the same object.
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
    // The false keeps Remove from being run on the object and on its registered children; all the
    // other steps of the removal are the same.
    if (pObject)
        TakeOutAndDelete(pObject, false);
}

int OnCommandSetGroup(const CGameMessage* pMsg)
{
    // A null message counts as size 0 and is dropped by the same test as a short one.
    const int32_t nSize = pMsg ? ReadMessageI32(pMsg, 4) : 0;
    if (nSize < kSetGroupHeaderSize) {
        EngineTrace("%d - Command %d of size %d is too short, dropped", g_nAISlice, CMD_SET_GROUP, int(nSize));
        return 0;
    }
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pMsg);
    const uint8_t bValue = pBytes[12];
    const uint16_t nCount = ReadMessageU16(pMsg, 13);
    // Worked out in 32 bits: the largest count of 65535 needs 131070 bytes, which would wrap round
    // in 16 bits and could pass the test.
    if (kSetGroupHeaderSize + 2 * int32_t(nCount) > nSize) {
        EngineTrace("%d - Command %d: %d objects do not fit its %d bytes, dropped", g_nAISlice, CMD_SET_GROUP,
                    int(nCount), int(nSize));
        return 0;
    }
    // Dead ids are skipped without a message. The group notice below is sent once after the loop,
    // even if no id was live.
    for (uint16_t i = 0; i < nCount; ++i)
        if (CGameObject* pObject = GetGameObject(ReadMessageU16(pMsg, kSetGroupHeaderSize + 2 * size_t(i))))
            pObject->m_bLightsOn = bValue;
    UnitGroupsChanged();
    return 1;
}

namespace {

constexpr uint32_t kTypeTruck = 0x202;
constexpr int kProducts = 11;

bool IsAliveOther(const CGameObject* pCandidate, const CGameObject* pRemoved)
{
    // The object being lost is left out by its pointer, so the answer does not depend on which
    // lists it has already been taken from.
    return pCandidate && pCandidate != pRemoved && !(pCandidate->State & STATE_DESTROYED);
}

int ProductOf(CGameObject* pBuilding)
{
    const CExtractor* p = AsExtractor(pBuilding);
    // A building that is no extractor gives 0, the same as product 0, so callers choose candidates
    // by kind first.
    return p ? int(p->MyProduct) : 0;
}

int32_t TruckAmount(CGameObject* pTruck, int nProduct)
{
    const auto* p = dynamic_cast<const ConstructionTruck*>(pTruck);
    return p ? p->BuildRecordAmount(nProduct) : 0;
}

const UnitSpec* TruckBuildSpec(CGameObject* pTruck)
{
    const auto* p = dynamic_cast<const ConstructionTruck*>(pTruck);
    return p ? p->m_pBuildingSpec : nullptr;
}

// Another live object of the player's unit record list that passes the test.
template <class Test> bool AnyOtherOfSpec(int nPlayer, int nSpecIndex, const CGameObject* pRemoved, Test test)
{
    // A negative index means that there is no record to search by, and this counts as no other
    // object found.
    if (nSpecIndex < 0) return false;
    for (CGameObject* pCandidate : GetPlayerObjectsOfSpec(nPlayer, nSpecIndex))
        if (IsAliveOther(pCandidate, pRemoved) && test(pCandidate)) return true;
    return false;
}

// Another construction truck of the player that passes the test.
template <class Test> bool AnyOtherTruck(int nPlayer, const CGameObject* pRemoved, Test test)
{
    int nSteps = 0;
    // The step limit is the size of the object table, so a chain that runs in a circle cannot hang
    // the search.
    for (CGameObject* p = GetPlayerFirstObject(nPlayer); p && nSteps < kMaxObjects; p = GetNextPlayerObject(p), ++nSteps)
        if (p->Type == kTypeTruck && IsAliveOther(p, pRemoved) && test(p)) return true;
    return false;
}

} // namespace

void UpdateBuildOptionsOnLoss(CGameObject* pObject, int nPartner)
{
    if (!pObject) return;
    const bool bTruck = pObject->Type == kTypeTruck;
    if (!(pObject->Type & TYPE_STRUCTURE) && !bTruck) return;
    int32_t nKind = int32_t(pObject->Type);
    int nProduct = 0;
    // A truck is treated as the building it is to build. Without one, its loss changes no build
    // option. The product is the first one with an amount above 0, and stays 0 if there is none.
    if (bTruck) {
        const UnitSpec* pSpec = TruckBuildSpec(pObject);
        if (!pSpec) return;
        nKind = pSpec->nTypeCode;
        for (int i = 0; i < kProducts; ++i)
            if (TruckAmount(pObject, i) > 0) {
                nProduct = i;
                break;
            }
    } else if (HasType(pObject->Type, 0x20100)) {
        nProduct = ProductOf(pObject);
    }
    int nPlayer = pObject->m_wPlayer;
    // With shared control, the search looks through the partner's objects instead if the partner
    // is the base controller.
    if (nPartner >= 0 && g_GameRules.IsBaseController(nPartner)) nPlayer = nPartner;
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return;

    bool bFound = false;
    // These two kinds are told apart by product. If a player has two extractors for product 3 and
    // loses one, the other is found and nothing changes. When that goes too, and no truck carries
    // product 3, the button is updated.
    if (nKind == 0x20101 || nKind == 0x60101) {
        const int nSpecKind = StandardKindOfProduct(nProduct);
        if (nSpecKind >= 0)
            bFound = AnyOtherOfSpec(nPlayer, GetSpecIndexForKind(nSpecKind, nPlayer), pObject,
                                    [&](CGameObject* p) { return ProductOf(p) == nProduct; });
        if (!bFound)
            bFound = AnyOtherTruck(nPlayer, pObject, [&](CGameObject* p) { return TruckAmount(p, nProduct) > 0; });
    } else if (nKind >= 0x60102 && nKind <= 0x60104) {
        // Only finished objects of the same type count here. The next branch also accepts a truck
        // whose building has that type.
        bFound = AnyOtherOfSpec(nPlayer, GetSpecIndexForType(nKind, nPlayer), pObject,
                                [&](CGameObject* p) { return int32_t(p->Type) == nKind; });
    } else if (nKind == 0x60105 || nKind == 0x60106) {
        bFound = AnyOtherOfSpec(nPlayer, GetSpecIndexForType(nKind, nPlayer), pObject,
                                [&](CGameObject* p) { return int32_t(p->Type) == nKind; }) ||
                 AnyOtherTruck(nPlayer, pObject, [&](CGameObject* p) {
                     const UnitSpec* pSpec = TruckBuildSpec(p);
                     return pSpec && pSpec->nTypeCode == nKind;
                 });
    } else {
        // Other kinds end here, before bFound is looked at, so their loss never updates a button.
        return;
    }
    if (!bFound) UpdateUnitButtonInfo(0, nKind, nProduct);
}

void DestroyAllPlayerObjects(int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return;
    // The ids first: a destruction may take other objects of the chain with it (children
    // removed at once), so the walk never follows a link of a deleted object. Objects
    // already in their destruction are not destroyed (and counted) a second time.
    std::vector<uint16_t> ids;
    int nSteps = 0;
    for (CGameObject* p = GetPlayerFirstObject(nPlayer); p && nSteps < kMaxObjects; p = GetNextPlayerObject(p), ++nSteps)
        if (!(p->State & STATE_DESTROYED)) ids.push_back(p->m_oi);
    for (uint16_t oi : ids) {
        CGameObject* pObject = GetGameObject(oi);
        // Each id is looked up again because an earlier destruction in this loop may have removed
        // the object or started its destruction. The owner is compared too, in case the id no
        // longer belongs to this player.
        if (!pObject || pObject->m_wPlayer != nPlayer || (pObject->State & STATE_DESTROYED)) continue;
        DestroyWithNotice(oi, uint16_t(nPlayer));
    }
}
