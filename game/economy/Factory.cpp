// The vehicle factory: build costs, the per-slice material steps, the birth of the vehicle
// inside the factory and its release through the door, the rally point, the door points,
// the record and the checksum. The orders and the queue are in FactoryOrders.cpp.
#include "economy/Factory.h"

#include "interface/InterfaceSeams.h"
#include "ai/CompPlayer.h"
#include "economy/PowerSupply.h"
#include "economy/Resources.h"
#include "landscape/GroundHeight.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "campaign/Career.h"
#include "interface/InterfaceSeams.h"
#include "match/Teams.h"
#include "movement/Navigator.h"
#include "objects/Armed.h"
#include "objects/Door.h"
#include "objects/KindLookup.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"
#include "objects/RallyMarker.h"
#include "objects/UnitRecord.h"
#include "shell/Console.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "3derr.h"
#include "3dmath.h"
#include "Model.h"
#include "RecordBytes.h"

#include <algorithm>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr int32_t kBirthValue = 2000;
constexpr float kRallyRadius = 5.0f;
constexpr int kRallyMoveMode = 1;
constexpr int kRadioVehicleReady = 7;
constexpr int kRadioFactoryLacks = 27;
constexpr int kTextVehicle = 74;
constexpr uint32_t kTypeAircraft = 0x10200;
// Size of the open flag in front of the door's node record; MeasureDoorRecord steps over it.
constexpr uint32_t kBuildingRecordFlagBytes = 4;

// The door points, as offsets from the model's "v" in the building's frame.
constexpr float kDoorOutside = 35.0f;
constexpr float kDoorFiveOut = 5.0f;

} // namespace

// Helpers shared with the orders and the shipyard -------------------------------------------

int32_t FactoryBonusStep(int32_t nStep, int32_t nIdle, int32_t nBusy)
{
    // With no busy factory the counts disagree (the factory itself is busy while it builds):
    // the step stays as it is.
    if (nBusy <= 0 || nIdle <= 0)
        return nStep;
    // Idle factories of the same type speed up the busy ones: step 10 with 2 idle and 1 busy gives
    // 30. Multiplying before dividing keeps small steps from losing their bonus: 3 * 1 / 2 adds 1,
    // where 1 / 2 first would add 0.
    return nStep + nStep * nIdle / nBusy;
}

int32_t ComputerMaterialNeed(int32_t nValue, int nDivision)
{
    // Each division below 5 takes a fortieth off: 4000 at division 1 becomes 4000 - 100 * 4 =
    // 3600, and division 5 pays in full. The fortieth is cut to a whole number, so a value below
    // 40 gets no discount.
    return nValue - (nValue / 40) * (5 - nDivision);
}

// Construction -------------------------------------------------------------------------------

CFactory::CFactory(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec, float fDoorAngle)
    : CProcessingPlant(pMsg, pSpec)
{
    if (m_pDoor) {
        m_pDoor->m_fAngle = fDoorAngle;
        // The door keeps its angle in degrees, while the rotation is passed in radians.
        m_pDoor->SetRotation(0.0f, fDoorAngle * kDegreesToRadians, 0.0f);
    }
    // The marker exists only on the machine of the owning player. It is display state, so every
    // use must allow for null, and it belongs in neither the record nor the checksum.
    if (m_wPlayer == g_nLocalPlayer && m_oi != kNoObject) {
        m_pRallyMarker = new CRallyMarker();
        m_pRallyMarker->m_oiMarkedObject = m_oi;
    }
    if (m_pDoor)
        m_vAutoMoveDest = m_pDoor->GetPoint(DOOR_POINT_WAITING);
    // The qualified name runs this class's version even if a derived class has its own, because
    // the derived part is not yet constructed. Such a class must place its points in its own
    // constructor.
    CFactory::PlaceDoorPoints();
    if (m_pRallyMarker)
        m_pRallyMarker->SetPosition(m_vAutoMoveDest);
}

CFactory::~CFactory()
{
    // This comes before the queue is cleared, because afterwards the waiting orders are gone.
    HandOverOrders();
    m_Queue.clear();
    RemoveRallyMarker();
}

// Door points and the rally point --------------------------------------------------------------

bool CFactory::GetDoorModelPoints(Vec3* pV, Vec3* pD) const
{
    // The two points are looked up separately, because a model may have just one of them. A
    // missing "v" takes the place of "d", or the centre if both are missing.
    const bool bV = pModel && pModel->FindPoint("v", pV);
    const bool bD = pModel && pModel->FindPoint("d", pD);
    // A model without the points: the door, the bay where vehicles are born and the points
    // in front of the door are measured from the building's centre.
    if (!bV)
        *pV = bD ? *pD : Vec3(0.0f, 0.0f, 0.0f);
    // By now *pV is settled in every case, so both results are filled whatever the model holds.
    // The return value only tells whether at least one came from the model.
    if (!bD)
        *pD = *pV;
    return bV || bD;
}

// The first four points come in the building's frame and are turned into world positions. The
// caller must have checked that there is a door.
void CFactory::SetDoorPoints(const Vec3& vInside, const Vec3& vOutside, const Vec3& vFiveOut, const Vec3& vDoor,
                             const Vec3& vDoorNode)
{
    Vec3 vIn, vOut, vFive, vOwn;
    TransformPoint(vInside.x, vInside.y, vInside.z, &vIn);
    TransformPoint(vOutside.x, vOutside.y, vOutside.z, &vOut);
    TransformPoint(vFiveOut.x, vFiveOut.y, vFiveOut.z, &vFive);
    TransformPoint(vDoor.x, vDoor.y, vDoor.z, &vOwn);
    // Kept in the factory as well, since BirthVehicle places new vehicles there.
    m_vInsidePoint = vIn;
    m_pDoor->SetPoint(DOOR_POINT_INSIDE, vIn);
    // A vehicle that leaves is sent to the outside point, where called units wait.
    m_pDoor->SetPoint(DOOR_POINT_WAITING, vOut);
    m_pDoor->SetPoint(DOOR_POINT_LEAVE, vOut);
    m_pDoor->SetPoint(DOOR_POINT_THRESHOLD, vFive);
    m_pDoor->SetPoint(DOOR_POINT_DOOR, vOwn);
    // Unlike the points above, the door's own position is passed on untransformed, in the
    // building's frame.
    m_pDoor->SetPosition(vDoorNode);
}

void CFactory::PlaceDoorPoints()
{
    CProcessingPlant::PlaceDoorPoints();
    if (!m_pDoor)
        return;
    Vec3 v, d;
    GetDoorModelPoints(&v, &d);
    // The bay takes its x from "d" but its z from "v", which puts it in line with the door; the
    // way out runs towards negative x. With v = (-20, 0, 4) and d = (3, 0, 6) the inside point is
    // (3, 0, 4), the outside point (-55, 0, 4) and the threshold (-25, 0, 4).
    SetDoorPoints(Vec3(d.x, 0.0f, v.z), Vec3(v.x - kDoorOutside, 0.0f, v.z), Vec3(v.x - kDoorFiveOut, 0.0f, v.z),
                  Vec3(v.x, 0.0f, v.z), v);
    // Without a rally order the destination follows the waiting point; a rally point that was
    // ordered is kept when the door points are placed again.
    if (!m_bMoveToDest)
        m_vAutoMoveDest = m_pDoor->GetPoint(DOOR_POINT_WAITING);
}

void CFactory::SetRallyPoint(const Vec3& vPos)
{
    // The height passed in is ignored and taken from the ground. Only the place is set here:
    // whether new vehicles drive to it is decided by m_bMoveToDest, and while that is off
    // PlaceDoorPoints overwrites the place.
    m_vAutoMoveDest = Vec3(vPos.x, GetGroundHeight(vPos.x, vPos.z), vPos.z);
    if (m_pRallyMarker)
        m_pRallyMarker->SetPosition(m_vAutoMoveDest);
}

void CFactory::RemoveRallyMarker()
{
    // A factory without a marker, or one whose marker is already gone, leaves here, so the call
    // can be repeated.
    if (!m_pRallyMarker)
        return;
    m_pRallyMarker->Hide();
    // The marker is detached before it is deleted, so that its parent does not keep a pointer to
    // freed memory.
    if (m_pRallyMarker->pParent)
        m_pRallyMarker->pParent->Detach(m_pRallyMarker, 0);
    delete m_pRallyMarker;
    m_pRallyMarker = nullptr;
}

// Costs and the build steps -------------------------------------------------------------------

void CFactory::SetBuildCosts()
{
    const UnitSpec* pSpec = GetUnitSpec(m_wPlayer, m_nVehicleOnOrder);
    int32_t nSteel = 0, nAmmo = 0, nFuel = 0;
    // Fast building replaces the whole bill by 100 steel, for human and computer players alike.
    if (g_bFastBuild) {
        nSteel = 100;
    } else if (pSpec) {
        nSteel = pSpec->nWeight;
        nFuel = GetSpecFuelCapacity(pSpec);
        nAmmo = GetSpecAmmoCapacity(pSpec);
        if (m_wPlayer < kPlayerCount && g_aPlayers[m_wPlayer].m_bComputer) {
            const int nDivision = GetPlayerDivision();
            nSteel = ComputerMaterialNeed(nSteel, nDivision);
            nFuel = ComputerMaterialNeed(nFuel, nDivision);
            nAmmo = ComputerMaterialNeed(nAmmo, nDivision);
        }
    }
    // Both sets start equal. The needed weights stay fixed as the full amount for progress and
    // bars, while MoveMaterial counts the others down to 0. For an order without a unit record all
    // are 0, so BuildStep completes at once and BirthVehicle drops the order.
    m_lWeightChassisNeeded = m_lAmtSteelForBuild = nSteel;
    m_lWeightAmmoNeeded = m_lAmtAmmoForBuild = nAmmo;
    m_lWeightFuelNeeded = m_lAmtFuelForBuild = nFuel;
}

int32_t CFactory::MaterialStep(int32_t nStandard, int32_t nLowComputer, int32_t nComputerBias) const
{
    const bool bComputer = m_wPlayer < kPlayerCount && g_aPlayers[m_wPlayer].m_bComputer;
    int32_t nStep;
    if (!m_bFullPower) {
        // Without full power the step is a small fixed amount, which neither the slice length nor
        // the work rate changes.
        nStep = bComputer ? nLowComputer : 1;
    } else {
        int32_t nBase = ScaleToSliceLength(int(nStandard));
        if (bComputer)
            nBase += nComputerBias;
        // The computer's extra is added after the scaling to the slice length but before the work
        // rate: a scaled base of 40 plus 8 at work rate 0.5 gives 24.
        nStep = FloatToInt(float(nBase) * m_fWorkRate);
    }
    // At least 1 comes back, even for a work rate of 0 or a negative step, so a build that has its
    // materials keeps moving.
    return nStep < 2 ? 1 : nStep;
}

void CFactory::MoveMaterial(int nKind, int32_t nStep, int32_t* pnStill)
{
    // A reference, so the subtraction below draws directly on the plant's input reserve.
    int32_t& nReserve = m_anInputReserves[nKind];
    // A reserve that holds the rest still needed finishes the material, though it is below a
    // whole step: a factory waiting for a step it no longer needs would wait for ever once
    // the transporters see its reserve as enough.
    if (nReserve < std::min(nStep, *pnStill) || *pnStill <= 0) {
        // A finished material also ends up here, so the radio message requires that something is
        // still needed. It goes to the local player only.
        if (*pnStill > 0 && m_wPlayer == g_nLocalPlayer) {
            const UnitSpec* pSpec = GetUnitSpec(m_wPlayer, m_nVehicleOnOrder);
            if (pSpec && pSpec->pszName)
                PostRadioEventValue(kRadioFactoryLacks, m_oi, m_nVehicleOnOrder);
        }
        return;
    }
    // Limiting the step to the rest keeps the amount still needed from falling below 0, on which
    // the test for completion relies.
    const int32_t nMove = std::min(nStep, *pnStill);
    nReserve -= nMove;
    *pnStill -= nMove;
}

void CFactory::CountFactories(int32_t* pnIdle, int32_t* pnBusy) const
{
    // The total comes from the object count and the idle ones from the building list below; busy
    // is simply the difference.
    const int32_t nTotal = CountPlayerObjectsOfSpec(m_wPlayer, GetSpecIndexForType(int32_t(Type), m_wPlayer));
    int32_t nIdle = 0;
    int nSteps = 0;
    if (m_wPlayer < kPlayerCount) {
        for (CBuilding* p = g_aPlayers[m_wPlayer].GetFirstBuilding(); p; p = p->GetNextBuilding()) {
            // The limit ends the walk should the building list ever run in a circle.
            if (++nSteps > kLoopSentryLimit)
                break;
            if (p->Type != Type || (p->State & STATE_DESTROYED))
                continue;
            const CFactory* pFactory = dynamic_cast<const CFactory*>(p);
            // Idle means no vehicle on order. The asking factory therefore counts as busy while it
            // builds.
            if (pFactory && pFactory->m_nVehicleOnOrder == -1)
                ++nIdle;
        }
    }
    *pnIdle = nIdle;
    *pnBusy = nTotal - nIdle;
}

void CFactory::BuildStep()
{
    // A queued order has to wait while another one is being built, a production command is on its
    // way or the owner has reached the unit limit.
    if (!m_Queue.empty() && m_nVehicleOnOrder == -1 && !m_bProducePending && !IsUnitLimitReached(m_wPlayer))
        StartFirstQueued();
    if (m_nVehicleOnOrder == -1)
        return;

    int32_t nIdle = 0, nBusy = 0;
    // Counted once, so that all three materials of this slice get the same bonus.
    CountFactories(&nIdle, &nBusy);
    const int nDivision = GetPlayerDivision();
    // The lower the division, the larger the computer's step: division 1 adds 32 to the scaled
    // base and division 5 adds 0. With a scaled base of 40, work rate 1 and division 1 the step is
    // 72; one idle and two busy factories raise it to 108.
    const int32_t nSteel =
        FactoryBonusStep(MaterialStep(400, 8 - nDivision, 40 - 8 * nDivision), nIdle, nBusy);
    MoveMaterial(RESOURCE_STEEL, nSteel, &m_lAmtSteelForBuild);
    const int32_t nAmmo =
        FactoryBonusStep(MaterialStep(370, 6 - nDivision, 30 - 6 * nDivision), nIdle, nBusy);
    // The three materials move independently; a shortage of steel does not hold up ammunition or
    // fuel.
    MoveMaterial(RESOURCE_AMMO, nAmmo, &m_lAmtAmmoForBuild);
    const int32_t nFuel = FactoryBonusStep(MaterialStep(5, 6 - nDivision, 10 - nDivision), nIdle, nBusy);
    MoveMaterial(RESOURCE_FUEL, nFuel, &m_lAmtFuelForBuild);

    const bool bPanel = IsPanelMachine();
    const int32_t nStill = m_lAmtSteelForBuild + m_lAmtAmmoForBuild + m_lAmtFuelForBuild;
    if (nStill == 0) {
        if (bPanel)
            SetProductionItemProgress(m_nPanelKey, -1);
        // Only the state changes here. The vehicle is born in a later working slice, once the door
        // is free.
        m_ConstructionState = FACTORY_COMPLETE;
        return;
    }
    const int32_t nNeeded = m_lWeightChassisNeeded + m_lWeightAmmoNeeded + m_lWeightFuelNeeded;
    // Keeps the division below from dividing by zero.
    if (nNeeded <= 0)
        return;
    // The extra 1 keeps the figure below 100 while anything is missing: 250 of 1000 still needed
    // gives 100 - 25.1 = 74.9 before the conversion to a whole number.
    m_nProgressShown = FloatToInt(100.0f - float(nStill + 1) / float(nNeeded) * 100.0f);
    if (bPanel)
        SetProductionItemProgress(m_nPanelKey, m_nProgressShown);
}

bool CFactory::IsPanelMachine() const
{
    // A control partner sees the factory in his panel too, so progress is reported on his machine
    // as well.
    return m_wPlayer == g_nLocalPlayer || AreControlPartners(g_nLocalPlayer, m_wPlayer);
}

// Birth and release ---------------------------------------------------------------------------

void CFactory::BirthVehicle()
{
    const UnitSpec* pSpec = GetUnitSpec(m_wPlayer, m_nVehicleOnOrder);
    if (!pSpec) {
        // The order names no unit record any more: it is dropped, nothing was born.
        EngineTrace("%d - Factory %d drops order %d: no such unit record", g_nAISlice, int(m_oi),
                    m_nVehicleOnOrder);
        m_nVehicleOnOrder = -1;
        // Back in the building state with no order, the factory can take the next one from its
        // queue.
        m_ConstructionState = FACTORY_BUILDING;
        return;
    }
    int nOwner = m_wPlayer;
    // Under shared control, everything but base kinds is born to the partner. If his number is not
    // a valid player, the factory's owner keeps the vehicle.
    if (g_GameRules.SharesControl(nOwner) && !CTeamManager::IsBaseKind(uint32_t(pSpec->nTypeCode))) {
        const uint16_t nPartner = g_GameRules.GetControlPartner(nOwner);
        if (nPartner < kPlayerCount)
            nOwner = nPartner;
    }
    // The index is requested for the final owner, so this must come after the partner was chosen.
    const uint16_t oi = GetNextObjectId(nOwner);
    if (oi == kNoObject) {
        // No free index: the vehicle waits inside for a later slice.
        return;
    }
    ObjectBirthMessage msg = MakeBirthMessage(oi, nOwner, m_nVehicleOnOrder, m_vInsidePoint, 0.0f);
    msg.nOrder = kBirthRotationOrder;
    msg.nExtra = kBirthValue;
    CGameObject* pVehicle = BirthObject(&msg);
    if (!pVehicle) {
        // Refused (traced by the object factory): the order stays complete and is tried again.
        return;
    }
    // The statistic goes to the player who receives the vehicle, who need not own the factory.
    if (nOwner < kPlayerCount)
        ++g_aPlayers[nOwner].m_anPeriod[STAT_UNITS_PRODUCED];
    if (IsPanelMachine())
        UpdateProductionItem(m_nPanelKey, m_oi);
    // Nothing of the factory's state was changed before this point, which is why the early returns
    // above can simply leave the order for another attempt.
    m_oiNewVehicleInside = oi;
    if (m_pDoor) {
        // The vehicle is first entered as the door's unit and then sent out. The door stays
        // occupied until it lets the unit go, and UpdateSlice waits for that before it calls
        // ReleaseNewVehicle.
        m_pDoor->LetUnitIn(oi);
        m_pDoor->ReleaseUnit();
    }
    m_ConstructionState = FACTORY_LEAVING;
    // An aircraft keeps the factory as its parent object.
    if (HasType(pVehicle->Type, kTypeAircraft))
        pVehicle->m_oiParent = m_oi;
    // The computer player is not told at once: the id is kept, and the next UpdateSlice reports
    // the vehicle. In a replay nothing is noted.
    if (m_wPlayer < kPlayerCount && g_aPlayers[m_wPlayer].m_bComputer && !g_bPlayingReplay)
        m_oiComputerNewVehicle = oi;
    if (nOwner == g_nLocalPlayer || AreControlPartners(g_nLocalPlayer, nOwner))
        PostRadioEvent(kRadioVehicleReady, oi);
}

void CFactory::ReleaseNewVehicle(uint16_t oi)
{
    // The vehicle may have been lost on its way out. Then only the orders to it are skipped; the
    // factory is freed below in either case.
    CGameObject* pVehicle = oi != kNoObject ? GetGameObject(oi) : nullptr;
    if (pVehicle && pVehicle->IsAlive() && !(pVehicle->State & STATE_DESTROYED)) {
        CArmed* pArmed = (pVehicle->Type & TYPE_ARMED) ? pVehicle->AsArmedObject() : nullptr;
        if (pArmed)
            pArmed->SetAttackMode(0);
        // Joining a group takes precedence: with both flags set the vehicle does not drive to the
        // rally point.
        if (m_bJoinGroup) {
            // The command panel of the owner's machine files the unit in its group (0..9).
            if (pVehicle->m_wPlayer == g_nLocalPlayer && m_nGroupNumber >= 0 && m_nGroupNumber <= 9)
                SendJoinGroupCommand(m_nGroupNumber, pVehicle->m_oi, m_oi);
        } else if (m_bMoveToDest) {
            if (CNavigator* pNavigator = GetNavigator(pVehicle)) {
                // The order that brought it through the door is stopped first, so that the move to
                // the rally point replaces it.
                pNavigator->Stop();
                pNavigator->MoveTo(&m_vAutoMoveDest, 0.0f, kRallyRadius, kRallyMoveMode);
            }
            // An armed vehicle also defends the rally point instead of the place where it left the
            // factory.
            if (pArmed)
                pArmed->SetDefencePosition(&m_vAutoMoveDest);
        }
    }
    // These resets come before the queue is started; done afterwards, they would wipe whatever the
    // new order sets in them.
    m_nVehicleOnOrder = -1;
    m_oiNewVehicleInside = kNoObject;
    m_ConstructionState = FACTORY_BUILDING;
    if (!m_Queue.empty() && !IsUnitLimitReached(m_wPlayer))
        StartFirstQueued();
    RefreshUnitPanels();
}

// The per-slice update ------------------------------------------------------------------------

int CFactory::UpdateSlice(int bStep)
{
    // The commands given before this slice have run (or were refused).
    m_bProducePending = false;
    // Copied beforehand, because the base update can end the life of this object. After that m_oi
    // may no longer be read, while the copy still finds the slot in the object table.
    const uint16_t oiSelf = m_oi;
    const int nBase = CProcessingPlant::UpdateSlice(bStep);
    // A building whose death ended in this slice is gone: nothing of it may be touched.
    if (nBase == 0 && (oiSelf >= kMaxObjects || g_apObjects[oiSelf] != this))
        return 0;
    if (nBase == 0 || m_bHalted) {
        // The extractor's part of the update returns 0 for an owner who may not mine. The door is
        // still driven in that case, so a vehicle in the doorway is not stuck there.
        if (m_pDoor && !g_GameRules.CanMine(m_wPlayer) && !(State & STATE_DESTROYED))
            m_pDoor->Update(true);
        return 0;
    }
    if (m_oiComputerNewVehicle != kNoObject) {
        CGameObject* pVehicle = GetGameObject(m_oiComputerNewVehicle);
        if (!g_bPlayingReplay && pVehicle)
            OnComputerUnitBuilt(m_wPlayer, pVehicle);
        // Cleared even if the vehicle is gone or a replay runs, so a vehicle is reported at most
        // once.
        m_oiComputerNewVehicle = kNoObject;
    }
    // The door is updated before its unit is looked at, so a vehicle that gets clear in this slice
    // frees the factory in the same slice.
    if (m_pDoor)
        m_pDoor->Update(true);
    if (!bStep)
        return 1;
    // A factory without a door counts as having a free one; otherwise it could not get past the
    // complete state.
    const bool bDoorFree = !m_pDoor || m_pDoor->GetUnit() == kNoObject;
    // One state is handled per working slice. The way runs from building to complete to leaving
    // and back to building, so finishing, birth and release fall in different slices.
    switch (m_ConstructionState) {
    case FACTORY_BUILDING:
        BuildStep();
        break;
    case FACTORY_COMPLETE:
        if (bDoorFree)
            BirthVehicle();
        break;
    case FACTORY_LEAVING:
        if (bDoorFree)
            ReleaseNewVehicle(m_oiNewVehicleInside);
        break;
    default:
        break;
    }
    return 1;
}

int CFactory::UpdateAnimations()
{
    // The door gets false here and true from UpdateSlice. Halting the factory stops this call too.
    if (!m_bHalted && m_pDoor)
        m_pDoor->Update(false);
    return CProcessingPlant::UpdateAnimations();
}

void CFactory::OnObjectRemoved(CGameObject* pObject)
{
    // If the unit in the door disappears, the door must be reset. It would otherwise stay
    // occupied, and the factory would wait in its leaving state for good.
    if (pObject && m_pDoor && m_pDoor->GetUnit() == pObject->m_oi)
        m_pDoor->Reset();
    CProcessingPlant::OnObjectRemoved(pObject);
}

int CFactory::CanProduce(int nTypeCode)
{
    const uint32_t dwType = uint32_t(nTypeCode);
    // The type needs bit 0x200 and must have neither 0x10000 nor 0x80000. kTypeAircraft (0x10200)
    // has the first bit but is refused for the second.
    return (dwType & 0x200) && !(dwType & 0x10000) && !(dwType & 0x80000) ? 1 : 0;
}

// Information and dump -----------------------------------------------------------------------

void CFactory::ShowInfo()
{
    CProcessingPlant::ShowInfo();
    if (!IsPanelMachine() || m_nVehicleOnOrder == -1)
        return;
    const UnitSpec* pSpec = GetUnitSpec(m_wPlayer, m_nVehicleOnOrder);
    AddInfoText(GetGameText(kTextVehicle), pSpec && pSpec->pszName ? pSpec->pszName : "");
    // The bars show what has been built in, not what is missing: 300 needed with 120 still open is
    // drawn as 180 of 300.
    AddInfoBar(GetGameText(g_aResourceInfo[RESOURCE_AMMO].nText), m_lWeightAmmoNeeded - m_lAmtAmmoForBuild,
               m_lWeightAmmoNeeded, int(Rcolors[RESOURCE_AMMO]), 0);
    AddInfoBar(GetGameText(g_aResourceInfo[RESOURCE_STEEL].nText), m_lWeightChassisNeeded - m_lAmtSteelForBuild,
               m_lWeightChassisNeeded, int(Rcolors[RESOURCE_STEEL]), 0);
    AddInfoBar(GetGameText(g_aResourceInfo[RESOURCE_FUEL].nText), m_lWeightFuelNeeded - m_lAmtFuelForBuild,
               m_lWeightFuelNeeded, int(Rcolors[RESOURCE_FUEL]), 0);
}

void CFactory::Dump(int nLevel)
{
    CProcessingPlant::Dump(nLevel);
    TracePrint(nLevel,
               " Occupied=%d vehicle on order=%d m_oiNewVehicleInside=%d m_lWeightAmmoNeeded=%d "
               "m_lWeightChassisNeeded=%d m_lWeightFuelNeeded=%d m_lAmtSteelForBuild=%d m_lAmtAmmoForBuild=%d "
               "m_lAmtFuelForBuild=%d m_bAutoMove=%d m_bMoveToDest=%d m_vAutoMoveDest.x=%f m_vAutoMoveDest.y=%f "
               "m_vAutoMoveDest.z=%f m_bJoinGroup=%d m_nGroupNumber=%d m_ConstructionState=%d",
               m_pDoor ? int(m_pDoor->GetUnit()) : int(kNoObject), m_nVehicleOnOrder, int(m_oiNewVehicleInside),
               m_lWeightAmmoNeeded, m_lWeightChassisNeeded, m_lWeightFuelNeeded, m_lAmtSteelForBuild,
               m_lAmtAmmoForBuild, m_lAmtFuelForBuild, m_bAutoMove, m_bMoveToDest, double(m_vAutoMoveDest.x),
               double(m_vAutoMoveDest.y), double(m_vAutoMoveDest.z), m_bJoinGroup, m_nGroupNumber,
               m_ConstructionState);
    if (m_pDoor)
        m_pDoor->Dump(nLevel);
}

// Record and checksum --------------------------------------------------------------------------

void CFactory::ComputeChecksum()
{
    CProcessingPlant::ComputeChecksum();
    // The sum continues from the base's value, in a fixed order. The queue and the panel key are
    // not part of it, and of the destination only x and z are, not the height.
    uint32_t dwSum = Checksum;
    auto add = [&dwSum](const void* p, uint32_t n) { dwSum = UpdateChecksum(dwSum, p, n, 0); };
    add(&m_nVehicleOnOrder, 4);
    add(&m_oiNewVehicleInside, 2);
    add(&m_lWeightAmmoNeeded, 4);
    add(&m_lWeightChassisNeeded, 4);
    add(&m_lWeightFuelNeeded, 4);
    add(&m_lAmtSteelForBuild, 4);
    add(&m_lAmtAmmoForBuild, 4);
    add(&m_lAmtFuelForBuild, 4);
    add(&m_bAutoMove, 4);
    add(&m_bMoveToDest, 4);
    add(&m_vAutoMoveDest.x, 4);
    add(&m_vAutoMoveDest.z, 4);
    add(&m_bJoinGroup, 4);
    add(&m_nGroupNumber, 4);
    add(&m_ConstructionState, 4);
    if (m_pDoor) {
        // The door is folded in as its own finished sum, four bytes, rather than field by field.
        const uint32_t dwDoor = m_pDoor->ComputeChecksum();
        add(&dwDoor, 4);
    }
    Checksum = dwSum;
}

void CFactory::Save(std::vector<uint8_t>& out) const
{
    CProcessingPlant::Save(out);
    PutU32(out, uint32_t(m_nVehicleOnOrder));
    out.push_back(uint8_t(m_oiNewVehicleInside));
    out.push_back(uint8_t(m_oiNewVehicleInside >> 8));
    // Mind the order: the needed weights go out as ammunition, chassis, fuel, but the open amounts
    // below as steel, ammunition, fuel. ReadRecord relies on exactly this.
    PutU32(out, uint32_t(m_lWeightAmmoNeeded));
    PutU32(out, uint32_t(m_lWeightChassisNeeded));
    PutU32(out, uint32_t(m_lWeightFuelNeeded));
    PutU32(out, uint32_t(m_lAmtSteelForBuild));
    PutU32(out, uint32_t(m_lAmtAmmoForBuild));
    PutU32(out, uint32_t(m_lAmtFuelForBuild));
    // The count goes first so that the reader knows how many entries of 8 bytes follow.
    PutU32(out, uint32_t(m_Queue.size()));
    for (const FactoryOrder& order : m_Queue) {
        PutU32(out, uint32_t(order.nSpecIndex));
        PutU32(out, uint32_t(order.nPanelKey));
    }
    PutU32(out, uint32_t(m_nPanelKey));
    PutU32(out, uint32_t(m_bAutoMove));
    PutU32(out, uint32_t(m_bMoveToDest));
    PutF32(out, m_vAutoMoveDest.x);
    PutF32(out, m_vAutoMoveDest.y);
    PutF32(out, m_vAutoMoveDest.z);
    PutU32(out, uint32_t(m_bJoinGroup));
    PutU32(out, uint32_t(m_nGroupNumber));
    PutU32(out, uint32_t(m_ConstructionState));
    // Nothing in the record tells whether a door follows. The reader goes by its own door, so the
    // factory that loads must have one exactly when the saved one did.
    if (m_pDoor)
        m_pDoor->SaveRecord(out);
    PutF32(out, m_vInsidePoint.x);
    PutF32(out, m_vInsidePoint.y);
    PutF32(out, m_vInsidePoint.z);
}

void CFactory::SaveRest(std::vector<uint8_t>& out) const
{
    CProcessingPlant::SaveRest(out);
    // The computer player's vehicle still to be filed, whether the factory is halted, and
    // whether costs are due or a production command is on its way.
    PutU16(out, m_oiComputerNewVehicle);
    PutU32(out, uint32_t(m_bHalted));
    PutU32(out, m_bCostsDue ? 1u : 0u);
    PutU32(out, m_bProducePending ? 1u : 0u);
}

bool CFactory::ReadRest(CRecordReader& in, bool bApply)
{
    if (!CProcessingPlant::ReadRest(in, bApply))
        return false;
    uint16_t oiComputerNew = kNoObject;
    int32_t bHalted = 0, bCostsDue = 0, bPending = 0;
    if (!(in.ReadU16(&oiComputerNew) && in.ReadI32(&bHalted) && in.ReadI32(&bCostsDue) && in.ReadI32(&bPending)))
        return false;
    // Flags other than 0 and 1 and ids beyond the object table mean a damaged record, and none of
    // the factory's fields below is touched.
    if ((oiComputerNew != kNoObject && oiComputerNew >= kMaxObjects) || (bHalted != 0 && bHalted != 1) ||
        (bCostsDue != 0 && bCostsDue != 1) || (bPending != 0 && bPending != 1))
        return false;
    if (bApply) {
        m_oiComputerNewVehicle = oiComputerNew;
        m_bHalted = bHalted;
        m_bCostsDue = bCostsDue != 0;
        m_bProducePending = bPending != 0;
    }
    return true;
}

namespace {

// The length of the door's record at the reader's position (its open flag, the node record
// and the door's fields), 0 when it does not fit or its header is damaged.
size_t MeasureDoorRecord(const CRecordReader& in)
{
    if (in.Left() < kBuildingRecordFlagBytes)
        return 0;
    // The open flag can only be 0 or 1; anything else shows that no door record starts here.
    if (GetU32(in.Here()) > 1)
        return 0;
    // A second reader looks at the bytes behind the flag, so the caller's reader does not move.
    const CRecordReader node(in.Here() + kBuildingRecordFlagBytes, in.Left() - kBuildingRecordFlagBytes);
    const size_t nNode = MeasureNodeRecord(node);
    if (nNode == 0)
        return 0;
    const size_t nBytes = kBuildingRecordFlagBytes + nNode + DOOR_FIELDS_BYTES;
    // The full length is checked before the fields are looked at, since the next lines read them
    // directly from memory.
    if (nBytes > in.Left())
        return 0;
    const uint8_t* pFields = in.Here() + kBuildingRecordFlagBytes + nNode;
    const int32_t nState = int32_t(GetU32(pFields));
    // The id of the door's unit lies 68 bytes into the fields, low byte first.
    const uint16_t oi = uint16_t(pFields[68] | pFields[69] << 8);
    if (nState < DOOR_IDLE || nState > DOOR_RELEASED || (oi != kNoObject && oi >= kMaxObjects))
        return 0;
    return nBytes;
}

bool ReadVec(CRecordReader& in, Vec3* pOut)
{
    return in.ReadF32(&pOut->x) && in.ReadF32(&pOut->y) && in.ReadF32(&pOut->z);
}

} // namespace

bool CFactory::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CProcessingPlant::ReadRecord(in, nLength, bApply))
        return false;
    if (nLength <= 0)
        return true;
    // The arrays follow the order of Save: weights as ammunition, chassis, fuel and open amounts
    // as steel, ammunition, fuel.
    int32_t nOnOrder, anWeights[3], anStill[3], nQueue;
    uint16_t oiInside;
    if (!(in.ReadI32(&nOnOrder) && in.ReadU16(&oiInside) && in.ReadI32(&anWeights[0]) &&
          in.ReadI32(&anWeights[1]) && in.ReadI32(&anWeights[2]) && in.ReadI32(&anStill[0]) &&
          in.ReadI32(&anStill[1]) && in.ReadI32(&anStill[2]) && in.ReadCount(kMaxFactoryQueue, 8, &nQueue)))
        return false;
    // The queue is read into a local list, so a record that breaks off in the middle leaves the
    // factory's own queue alone.
    std::vector<FactoryOrder> queue;
    queue.reserve(size_t(nQueue));
    for (int32_t i = 0; i < nQueue; ++i) {
        FactoryOrder order;
        if (!(in.ReadI32(&order.nSpecIndex) && in.ReadI32(&order.nPanelKey)))
            return false;
        queue.push_back(order);
    }
    int32_t nKey, bAutoMove, bMoveToDest, bJoin, nGroup, nState;
    Vec3 vDest, vInside;
    if (!(in.ReadI32(&nKey) && in.ReadI32(&bAutoMove) && in.ReadI32(&bMoveToDest) && ReadVec(in, &vDest) &&
          in.ReadI32(&bJoin) && in.ReadI32(&nGroup) && in.ReadI32(&nState)))
        return false;
    // UpdateSlice handles only these states; with any other value the factory would stand still.
    if (nState < FACTORY_BUILDING || nState > FACTORY_LEAVING)
        return false;
    // -1 stands for no order; other values must lie within the unit records.
    if (nOnOrder < -1 || nOnOrder >= kMaxUnitSpecs)
        return false;
    if (oiInside != kNoObject && oiInside >= kMaxObjects)
        return false;
    // The unit group of the new units is one of the ten.
    if (nGroup < 0 || nGroup > 9)
        return false;
    size_t nDoorBytes = 0;
    if (m_pDoor) {
        nDoorBytes = MeasureDoorRecord(in);
        if (nDoorBytes == 0)
            return false;
        if (bApply && !m_pDoor->LoadRecord(in.Here(), uint32_t(nDoorBytes)))
            return false;
        // Measuring and loading leave the reader where it was, so the door's bytes are skipped
        // here, also when the record is only checked.
        in.Skip(nDoorBytes);
    }
    if (!ReadVec(in, &vInside))
        return false;
    // A mere check ends here, after reading exactly as much as a real load.
    if (!bApply)
        return true;
    // Every read has succeeded by now, so the factory's own fields are set together or not at all.
    m_nVehicleOnOrder = nOnOrder;
    m_oiNewVehicleInside = oiInside;
    m_lWeightAmmoNeeded = anWeights[0];
    m_lWeightChassisNeeded = anWeights[1];
    m_lWeightFuelNeeded = anWeights[2];
    m_lAmtSteelForBuild = anStill[0];
    m_lAmtAmmoForBuild = anStill[1];
    m_lAmtFuelForBuild = anStill[2];
    m_Queue = std::move(queue);
    m_nPanelKey = nKey;
    m_bAutoMove = bAutoMove;
    m_bMoveToDest = bMoveToDest;
    m_vAutoMoveDest = vDest;
    m_bJoinGroup = bJoin;
    m_nGroupNumber = nGroup;
    m_ConstructionState = nState;
    m_vInsidePoint = vInside;
    // The marker is not in the record; it is moved to the loaded destination where this machine
    // has one.
    if (m_pRallyMarker)
        m_pRallyMarker->SetPosition(m_vAutoMoveDest);
    return true;
}
