// Packing a building up into a construction truck: the start (game command 17) lets go of
// whatever the building serves, then the per-slice update folds the building, folds the
// truck, makes the truck with the building's stores and workers and takes the building out
// of the game.
#include "economy/Building.h"
#include "economy/BuildingRotation.h"
#include "economy/PackUp.h"

#include "ModelAnim.h"
#include "ai/BasePlan.h"
#include "economy/Factory.h"
#include "economy/ResourceTransporter.h"
#include "units/TunnelEntrance.h"
#include "economy/Resources.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/ObjectRemoval.h"
#include "match/Slices.h"
#include "objects/Door.h"
#include "objects/KindLookup.h"
#include "objects/ObjectFactory.h"

namespace {

constexpr uint32_t kFoldPlayMode = 4; // once, backwards

bool IsFactoryKind(uint32_t dwType)
{
    return dwType == TYPE_VEHICLE_FACTORY || dwType == TYPE_SHIPYARD || dwType == TYPE_HANGER;
}

// The fold starts now, or one slice later in a network game.
uint32_t FoldStartTime()
{
    return IsMultiplayerGame() ? g_dwGameTime + uint32_t(g_nSliceLength) : g_dwGameTime;
}

} // namespace

void StartPackUpFold(C3DObject* pNode, C3DModel* pFoldModel)
{
    if (pFoldModel)
        pNode->SetModel(pFoldModel);
    if (pNode->pModelAnim) {
        pNode->pModelAnim->Stop();
        pNode->pModelAnim->SetMode(kFoldPlayMode);
        pNode->pModelAnim->Start(FoldStartTime());
    }
}

bool IsPackUpFoldDone(C3DObject* pNode)
{
    if (!pNode->pModelAnim)
        return true;
    pNode->pModelAnim->Update(g_dwGameTime);
    return pNode->pModelAnim->m_dwState == ANIM_STOPPED;
}

C3DModel* GetTruckFoldModel(int nPlayer)
{
    // A truck kind without a second model folds on its own model, which then carries the
    // unpacking animation.
    const UnitSpec* pTruckSpec = GetUnitSpec(nPlayer, FindPlayerSpecIndexByType(nPlayer, TYPE_CONSTRUCTION_TRUCK));
    if (!pTruckSpec)
        return nullptr;
    return pTruckSpec->pConstructionModel ? pTruckSpec->pConstructionModel : pTruckSpec->pModel;
}

ConstructionTruck* BirthPackedTruck(CGameObject* pFrom)
{
    const uint16_t oiTruck = GetNextObjectId(pFrom->m_wPlayer);
    if (oiTruck == kNoObject || !pFrom->m_pSpec)
        return nullptr;
    ObjectBirthMessage msg = MakeBirthMessage(oiTruck, pFrom->m_wPlayer, pFrom->m_pSpec->nIndex, pFrom->vWorldPos, 0.0f);
    msg.nSender = 0;
    msg.nOrder = kBirthRotationOrder;
    msg.nExtra = 0;
    BirthObject(&msg);
    ConstructionTruck* pTruck = dynamic_cast<ConstructionTruck*>(GetGameObject(oiTruck));
    if (!pTruck)
        return nullptr;
    pTruck->CopyTransform(pFrom);
    pTruck->m_bBeenPacked = 1;
    float fRatio =
        pFrom->m_dwMaxHitPoints ? float(pFrom->m_dwCurrentHitPoints) / float(pFrom->m_dwMaxHitPoints) : 0.0f;
    if (fRatio == 0.0f)
        fRatio = 1.0f;
    pTruck->ScaleHitPoints(fRatio);
    return pTruck;
}

void CBuilding::StartPackUp()
{
    // A second order changes nothing.
    if (m_nPackUpMode != 0)
        return;
    if (CFactory* pFactory = IsFactoryKind(Type) ? AsFactory(this) : nullptr)
        pFactory->Halt();
    if ((Type & TYPE_RESOURCE_HOLDER) == TYPE_RESOURCE_HOLDER)
        ReleaseAssignedTransporter(this);
    if (m_pDoor && m_pDoor->GetUnit() != kNoObject) {
        if (CGameObject* pUnit = GetGameObject(m_pDoor->GetUnit())) {
            if (pUnit->Type == TYPE_RESOURCE_TRUCK || pUnit->Type == TYPE_FUEL_TRUCK) {
                ReleaseTransporterAtDoor(pUnit, this);
            } else {
                RemoveWaiting(pUnit);
            }
        }
    }
    ClearWaiting();
    ClearRenderCallback();
    m_nPackUpMode = 1;
}

int CBuilding::PackUpStep()
{
    switch (m_nPackUpMode) {
    case 1:
        if (m_pDoor)
            m_pDoor->Update(true);
        if (!m_pDoor || m_pDoor->GetUnit() == kNoObject) {
            if (m_pDoor)
                m_pDoor->Hide();
            m_dwPackUpTime = g_dwGameTime + kPackUpFoldTime;
            StartPackUpFold(this, m_pSpec ? m_pSpec->pConstructionModel : nullptr);
            m_nPackUpMode = 2;
        }
        return 1;
    case 2:
        if (IsPackUpFoldDone(this))
            m_nPackUpMode = 3;
        return 1;
    case 3:
        StartPackUpFold(this, GetTruckFoldModel(m_wPlayer));
        m_nPackUpMode = 4;
        return 1;
    case 4:
        if (IsPackUpFoldDone(this))
            m_nPackUpMode = 5;
        return 1;
    case 5:
        m_nPackUpMode = 6;
        return 1;
    default:
        break;
    }

    // Mode 6: the truck, born of the building's own unit record (whose packed form is a
    // construction truck carrying that building), takes the building's place.
    if (ConstructionTruck* pTruck = BirthPackedTruck(this)) {
        TransferToTruck(pTruck);
        pTruck->m_bBirthFlag = 0;
    }
    RemoveFromBasePlan(m_wPlayer, m_oi);
    // A tunnel entrance cleans up as the official entry door does.
    if (Type == TYPE_OFFICIAL_TUNNEL || Type == TYPE_TUNNEL)
        if (CTunnelEntrance* pEntrance = AsTunnelEntrance(this))
            pEntrance->Teardown();
    // The building is deleted here: nothing of it is touched afterwards.
    RemoveObjectById(m_oi);
    return 0;
}

void CBuilding::TransferToTruck(ConstructionTruck* pTruck)
{
    if (!pTruck)
        return;
    ResourceHolderFields f;
    if (CResourceHolder* pHolder = AsResourceHolder(this))
        pHolder->GetResourceFields(&f);
    const int32_t nStore = f.pnRemaining ? *f.pnRemaining : 0;
    auto reserve = [&f](int nCode) { return f.panInputReserves ? f.panInputReserves[nCode] : 0; };
    int32_t* a = pTruck->m_alInitial;
    if (IsFactoryKind(Type)) {
        a[RESOURCE_STEEL] = reserve(RESOURCE_STEEL);
        a[RESOURCE_AMMO] = reserve(RESOURCE_AMMO);
        a[RESOURCE_FUEL] = reserve(RESOURCE_FUEL);
    } else if (Type == TYPE_POWER_STATION) {
        a[RESOURCE_POWER] = nStore;
        a[RESOURCE_COAL] = reserve(RESOURCE_COAL);
    } else if (Type == TYPE_STOCK_YARD) {
        a[RESOURCE_AMMO] = reserve(RESOURCE_AMMO);
        a[RESOURCE_FUEL] = reserve(RESOURCE_FUEL);
    } else if ((Type & TYPE_RESOURCE_HOLDER) == TYPE_RESOURCE_HOLDER && f.nProduct == RESOURCE_AMMO) {
        a[RESOURCE_AMMO] = nStore;
        a[RESOURCE_STEEL] = reserve(RESOURCE_STEEL);
        a[RESOURCE_PHOSNIT] = reserve(RESOURCE_PHOSNIT);
    } else if ((Type & TYPE_RESOURCE_HOLDER) == TYPE_RESOURCE_HOLDER && f.nProduct >= 0 && f.nProduct < kResourceCodes) {
        a[f.nProduct] = nStore;
    }
    // The workers go as they are, but without their morale.
    pTruck->m_Workers.clear();
    for (const WorkerRecord& w : m_Workers)
        pTruck->m_Workers.push_back(WorkerRecord{w.m_fStartWorkEfficiency, w.m_fCurrentWorkEfficiency, w.m_nSkillLevel,
                                                 w.m_nStamina, w.m_oiEmployer, 0});
}
