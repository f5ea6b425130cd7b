// The resource transporter's trips, its pile, its dedicated routes, its record and checksum.
#include "economy/ResourceTransporter.h"

#include "economy/Building.h"
#include "economy/FuelTransporter.h"
#include "economy/TransportDispatch.h"
#include "economy/BuildingRegistry.h"
#include "interface/InterfaceSeams.h"
#include "economy/Extractor.h"
#include "economy/PowerSupply.h"
#include "economy/ProcessingPlant.h"
#include "economy/Resources.h"
#include "economy/TransportRequests.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "campaign/Career.h"
#include "match/PlayerModels.h"
#include "objects/Door.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"
#include "shell/GameText.h"
#include "shell/TraceFile.h"

#include "Model.h"
#include "RecordBytes.h"

#include <cstdio>
#include <new>

namespace {

constexpr int kSoundTransporter = 20;
constexpr int kSoundJoinQueue = 34;
constexpr int kSoundDriveIn = 10;
constexpr uint32_t kPileModelFlags = 0x10000000;
// RouteStep orders a waiting truck to the door's leave point only while the truck is outside this
// range of it, so one that already stands near enough gets no fresh move order each slice.
constexpr float kRouteDoorNearSq = 40.0f;
constexpr float kRouteArrivalRadius = 10.0f;
// Reasons handed over with a move. MoveTo answers the direct reason by dropping the dedicated
// route, so RouteStep gives the economy reason for its own drive to the door; with the direct one
// the truck would cancel the route it is waiting on.
constexpr int kMoveOrderDirect = 1;
constexpr int kMoveOrderEconomy = 2;

constexpr int kTextTripLabel = 790;
constexpr int kTextIdle = 791;
constexpr int kTextDrivingTo = 810;
constexpr int kTextLoading = 811;
constexpr int kTextUnloading = 813;
constexpr int kTextRoute = 397;

// The pile on the truck: a plain scene node of a class of its own.
class CLoadPile : public C3DObject {
public:
    ~CLoadPile() override = default;
};

// Guards the tables indexed by kind. The -1 that ProductOf gives for a building without a product
// fails here, before it can be used as an index.
bool IsKind(int nKind) { return nKind >= 0 && nKind < kTransportResourceKinds; }

// An object that names something not yet destroyed.
CGameObject* LiveObject(uint16_t oi)
{
    // Buildings and trucks are remembered by id, not by pointer, and looked up again when they are
    // used. An object already marked destroyed counts as gone even while its id still resolves, so
    // a trip does not carry on towards a dying building.
    CGameObject* p = GetGameObject(oi);
    return p && !(p->State & STATE_DESTROYED) ? p : nullptr;
}

bool HoldsResources(const CGameObject* p) { return p && HasType(p->Type, kTypeResourceBuilding); }

// The vehicle factory, the airfield and the shipyard: a truck loads from their input reserve.
bool IsFactoryClass(const CGameObject* p)
{
    return p && (p->Type == uint32_t(kTypeVehicleFactory) || p->Type == uint32_t(kTypeAirfield) ||
                 p->Type == uint32_t(kTypeShipyard));
}

// A plant-class building that consumes the kind (its rate for it is below 0).
bool ConsumesKind(CGameObject* p, int nKind)
{
    // The kind is checked before it indexes the rates. With a rate of -5 the answer is true, with
    // 0 or 5 false; anything that is not a processing plant consumes nothing.
    CProcessingPlant* pPlant = p && HasType(p->Type, kTypeProcessingPlant) ? AsProcessingPlant(p) : nullptr;
    return pPlant && IsKind(nKind) && pPlant->m_anResourceProductionRate[nKind] < 0;
}

int ProductOf(CGameObject* p)
{
    CExtractor* pHolder = HoldsResources(p) ? AsExtractor(p) : nullptr;
    return pHolder ? pHolder->MyProduct : -1;
}

const char* KindName(int nKind)
{
    return IsKind(nKind) ? GetGameText(g_aResourceInfo[nKind].nText) : "";
}

// Speaks up only for the local player's own truck, and stays silent when either building belongs
// to somebody else. An id that no longer resolves does not hold the event back.
void PostRouteEvent(const CResourceTransporter* pTruck, int nEvent, uint16_t oiFirst, uint16_t oiSecond)
{
    if (pTruck->m_wPlayer != g_nLocalPlayer)
        return;
    for (uint16_t oi : {oiFirst, oiSecond}) {
        const CGameObject* p = GetGameObject(oi);
        if (p && p->m_wPlayer != g_nLocalPlayer)
            return;
    }
    PostRadioEventPair(nEvent, oiFirst, oiSecond);
}

} // namespace

// Ranks a product for ChooseDedicatedRoute, where the building with the lower class supplies the
// one with the higher. Kinds not named here, and buildings without a known product, fall into the
// last class.
int GetRouteClass(int nKind)
{
    switch (nKind) {
    case RESOURCE_COAL:
    case RESOURCE_IRON_ORE:
    case RESOURCE_PHOSNIT:
    case RESOURCE_FUEL: return 1;
    case RESOURCE_STEEL:
    case RESOURCE_AMMO: return 2;
    case RESOURCE_NONE_1: return 3;
    default: return 4;
    }
}

// Works out which of two picked buildings supplies the other, whatever order they were picked in.
// A coal holder (class 1) and a steel holder (class 2) give a coal route from the first to the
// second, provided the steel building's coal rate is below 0. The three results are written only
// when true is returned.
bool ChooseDedicatedRoute(CGameObject* pFirst, CGameObject* pSecond, uint16_t* poiProducer, uint16_t* poiConsumer,
                          int* pnKind)
{
    if (!pFirst || !pSecond || pFirst == pSecond)
        return false;
    const int a = ProductOf(pFirst);
    const int b = ProductOf(pSecond);
    const int ca = GetRouteClass(a);
    const int cb = GetRouteClass(b);
    // Two buildings of class 1, or two of class 3, are refused without a look at their rates.
    // Pairs within class 2 or within class 4 go on to the tests for equal classes below.
    if ((ca == 1 && cb == 1) || (ca == 3 && cb == 3))
        return false;
    // Returns true so that it can follow a ConsumesKind test after &&: when the test fails, the
    // whole expression is false and the results stay unwritten.
    auto route = [&](CGameObject* pProducer, CGameObject* pConsumer, int nKind) {
        *poiProducer = pProducer->m_oi;
        *poiConsumer = pConsumer->m_oi;
        *pnKind = nKind;
        return true;
    };
    // The lower class feeds the higher one; between equal classes either way, the first
    // building as consumer first.
    if (cb < ca)
        return ConsumesKind(pFirst, b) && route(pSecond, pFirst, b);
    if (ca < cb)
        return ConsumesKind(pSecond, a) && route(pFirst, pSecond, a);
    // Steel and ammunition are both class 2, so only the rates can decide. If the ammunition
    // building uses steel and was picked first, this test finds the steel route; if it was picked
    // second, the next test finds the same route.
    if (ConsumesKind(pFirst, b))
        return route(pSecond, pFirst, b);
    if (ConsumesKind(pSecond, a))
        return route(pFirst, pSecond, a);
    return false;
}

CResourceTransporter* AsResourceTransporter(CGameObject* pObject)
{
    if (!pObject ||
        (pObject->Type != uint32_t(kTypeResourceTransporter) && pObject->Type != uint32_t(kTypeFuelTransporter)))
        return nullptr;
    // The type test lets the fuel truck through as well, since it runs on the same trip states.
    // The cast still gives null for an object that has the type code but not the class.
    return dynamic_cast<CResourceTransporter*>(pObject);
}

// ---- Construction -------------------------------------------------------------------------------

CResourceTransporter::CResourceTransporter(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
    : CVehicle(pMsg, pSpec)
{
    for (int nKind : {RESOURCE_AMMO, RESOURCE_STEEL, RESOURCE_PHOSNIT, RESOURCE_IRON_ORE, RESOURCE_COAL})
        m_abCanHandleResource[nKind] = 1;
    if (pSpec) {
        // The last kind with a rate gives the capacity and the rate.
        for (int k = 0; k < kTransportResourceKinds; ++k) {
            const int32_t nRate = pSpec->anTables[SPEC_RATE][k];
            if (nRate <= 0)
                continue;
            m_lCapacity = pSpec->anTables[SPEC_CAPACITY][k];
            // The player number is checked before it indexes g_aPlayers. The division counts only
            // for a computer player; for other owners 1 is passed in its place.
            const bool bComputer = m_wPlayer < kPlayerCount && g_aPlayers[m_wPlayer].m_bComputer;
            m_lExtractionRatePerSync = ExtractorBaseRate(nRate, bComputer, bComputer ? GetPlayerDivision() : 1);
        }
    }
    if (HasNavigator())
        m_Navigator.m_pOrders = this;
}

CResourceTransporter::~CResourceTransporter()
{
    // Base classes and members are destroyed after this body, so the navigator is unhooked first;
    // otherwise it could call its orders on a truck that is already half gone.
    m_Navigator.m_pOrders = nullptr;
}

void CResourceTransporter::GetResourceFields(ResourceHolderFields* pFields)
{
    // Hands out the address of the load itself, not a copy: a caller that writes through it
    // changes the truck's load, and the pointer is good only as long as the truck exists.
    pFields->nLoadCode = m_resourceCurrentLoad;
    pFields->pnLoad = &m_lCurrentLoad;
}

int CResourceTransporter::GetSoundId(int nEvent)
{
    return nEvent >= 0 && nEvent <= 3 ? kSoundTransporter : CVehicle::GetSoundId(nEvent);
}

bool CResourceTransporter::SetState(uint32_t dwBits)
{
    // The vehicle pauses the movement animation unless a moving bit is set.
    return CVehicle::SetState(dwBits);
}

bool CResourceTransporter::CanCarry(uint32_t dwType, int nKind)
{
    if (dwType == uint32_t(kTypeResourceTransporter))
        return nKind == RESOURCE_AMMO || nKind == RESOURCE_STEEL || nKind == RESOURCE_PHOSNIT ||
               nKind == RESOURCE_IRON_ORE || nKind == RESOURCE_COAL;
    if (dwType == uint32_t(kTypeFuelTransporter))
        return nKind == RESOURCE_7 || nKind == RESOURCE_FUEL;
    return false;
}

// True for whatever building holds the truck, not just the one its trip is bound for. Code that
// needs a certain building compares m_oiContainedBy itself.
bool CResourceTransporter::IsInsideBuilding() const { return LiveObject(m_oiContainedBy) != nullptr; }

void CResourceTransporter::LeaveBuilding(CBuilding* pBuilding)
{
    // The door lets out whatever unit it serves: it is asked only when that is this truck.
    CDoor* pDoor = pBuilding->GetDoor();
    if (m_oiContainedBy == pBuilding->m_oi || (pDoor && pDoor->GetUnit() == m_oi))
        pBuilding->RemoveWaiting(this);
    else
        pBuilding->RemoveWaitingId(m_oi);
}

// ---- The pile -----------------------------------------------------------------------------------

void CResourceTransporter::ShowLoadModel()
{
    // Fuel has no pile. The pointer to an earlier pile would be overwritten at the end, so callers
    // run RemoveLoadModel first, as OnLoaded and ReadRest do. When the model or the memory is
    // lacking, the truck simply goes without a pile.
    if (m_resourceCurrentLoad == RESOURCE_FUEL || !IsKind(m_resourceCurrentLoad))
        return;
    C3DModel* pPileModel = GetResourcePileModel(m_resourceCurrentLoad);
    if (!pPileModel)
        return;
    auto* pPile = new (std::nothrow) CLoadPile;
    if (!pPile)
        return;
    pPile->Init(pPileModel, nullptr, kPileModelFlags);
    Vec3 vAt;
    // The pile is moved to the truck model's "rm" point; if the model has no such point, the pile
    // stays where Init put it.
    if (pModel && pModel->FindPoint("rm", &vAt))
        pPile->Translate(vAt.x, vAt.y, vAt.z);
    Attach(pPile, 1);
    pPile->Show();
    m_pLoadModel = pPile;
}

void CResourceTransporter::RemoveLoadModel()
{
    if (!m_pLoadModel)
        return;
    // The pile is deleted only while it is still one of the truck's children: a scene that
    // was torn down has deleted it already.
    for (C3DObject* p = pFirstChild; p; p = p->pNext) {
        if (p == m_pLoadModel) {
            // The pile is detached before it is deleted so that the truck's child list never holds
            // a dead node. The loop must end here too, because its next step would read pNext from
            // the deleted pile.
            Detach(p, 1);
            delete p;
            break;
        }
    }
    m_pLoadModel = nullptr;
}

// ---- Jobs ---------------------------------------------------------------------------------------

int CResourceTransporter::AssignJob(int nKind, CGameObject* pConsumer, CGameObject* pSupplier)
{
    // Only an idle truck takes a job, so a trip in hand is never overwritten from here. Note the
    // order of the arguments: the consumer comes before the supplier, the reverse of
    // AssignJobById.
    if (!pConsumer || !pSupplier || m_nState != TRIP_IDLE)
        return 0;
    m_nState = TRIP_TO_SUPPLIER;
    m_resourceCurrentLoad = nKind;
    m_oiSource = pSupplier->m_oi;
    m_oiDestination = pConsumer->m_oi;
    if (CBuilding* pBuilding = AsBuilding(pSupplier))
        pBuilding->AddWaiting(m_oi);
    // Refills the number of fruitless slices LoadStep may spend at the supplier before it gives
    // the trip up.
    m_nSyncsToWait = kTransporterSyncsToWait;
    return 1;
}

int CResourceTransporter::AssignJobById(uint16_t oiProducer, uint16_t oiConsumer, int nKind)
{
    CGameObject* pProducer = LiveObject(oiProducer);
    CGameObject* pConsumer = LiveObject(oiConsumer);
    if (!pProducer || !pConsumer)
        return 0;
    if (HasNavigator())
        m_Navigator.Stop();
    // AssignJob turns down a truck that is not idle, so the state is reset first. Both buildings
    // have been looked up by then, which means a call with a dead id returns 0 and leaves the
    // present trip as it was.
    m_nState = TRIP_IDLE;
    return AssignJob(nKind, pConsumer, pProducer);
}

void CResourceTransporter::SetDedicatedRoute(uint16_t oiProducer, uint16_t oiConsumer, int nKind, int bOn)
{
    m_oiTransferFrom = oiProducer;
    m_oiTransferTo = oiConsumer;
    m_resourceToTransfer = nKind;
    m_bOnDedicatedPath = bOn;
    // Only a truck still on its way to a supplier is called off. One that is loading or delivering
    // finishes that trip, and RouteStep takes up the new route once the truck is idle.
    if (bOn == 1 && m_nState == TRIP_TO_SUPPLIER) {
        CancelTrip();
        m_nState = TRIP_IDLE;
    }
}

// Withdraws the truck from the building it is heading for and puts the consumer's demand back on
// the list. The result is 0 only when the truck is inside a building while the target's door is
// serving it; then nothing is changed. The trip state is left to the caller, which is why
// SetDedicatedRoute sets it to idle afterwards.
int CResourceTransporter::CancelTrip()
{
    uint16_t oiBuilding = kNoObject;
    if (m_nState == TRIP_TO_SUPPLIER)
        oiBuilding = m_oiSource;
    else if (m_nState == TRIP_TO_CONSUMER)
        oiBuilding = m_oiDestination;
    else
        return 1;
    CBuilding* pBuilding = AsBuilding(LiveObject(oiBuilding));
    if (!pBuilding)
        return 1;
    CDoor* pDoor = pBuilding->GetDoor();
    if (pDoor && pDoor->GetUnit() == m_oi) {
        if (IsInsideBuilding())
            return 0;
        pDoor->CancelUnit();
    }
    pBuilding->RemoveWaitingId(m_oi);
    CGameObject* pConsumer = LiveObject(m_oiDestination);
    // This truck was the answer to the consumer's request, so the demand has to be raised again or
    // nobody would bring the goods. The test beforehand keeps the same request from being listed
    // twice.
    if (pConsumer && !IsTransportRequested(pConsumer->m_wPlayer, m_resourceCurrentLoad, pConsumer->m_oi))
        RequestTransport(m_resourceCurrentLoad, pConsumer);
    return 1;
}

// On success only the destination changes and the trip state stays as it is. On failure the load
// is thrown away and the truck is idle, and TripStep passes that on as the end of the slice.
int CResourceTransporter::FindDestination()
{
    if (CGameObject* pConsumer = FindConsumer(m_wPlayer, m_resourceCurrentLoad)) {
        m_oiDestination = pConsumer->m_oi;
        return 1;
    }
    DropLoad();
    return 0;
}

// The kind of the load is not reset, so ShowInfo goes on drawing the bar for it, now at 0.
void CResourceTransporter::DropLoad()
{
    RemoveLoadModel();
    m_oiDestination = kNoObject;
    m_nState = TRIP_IDLE;
    m_lCurrentLoad = 0;
}

int CResourceTransporter::FindSupplier()
{
    // The state goes to idle before the search because AssignJob accepts no other.
    m_nState = TRIP_IDLE;
    CGameObject* pConsumer = LiveObject(m_oiDestination);
    // The global search needs the :: since this method has the same name and would hide it. If the
    // consumer is gone too, AssignJob refuses the job and the truck stays idle.
    if (CGameObject* pSupplier = ::FindSupplier(m_wPlayer, m_resourceCurrentLoad)) {
        AssignJob(m_resourceCurrentLoad, pConsumer, pSupplier);
        return 1;
    }
    if (m_lCurrentLoad > 0)
        return 0;
    if (pConsumer)
        RequestTransport(m_resourceCurrentLoad, pConsumer);
    return 1;
}

void CResourceTransporter::OnLoaded()
{
    if (m_resourceCurrentLoad != RESOURCE_FUEL) {
        RemoveLoadModel();
        ShowLoadModel();
    }
    if (CBuilding* pSupplier = AsBuilding(LiveObject(m_oiSource))) {
        // A truck that was released before it got inside has nothing to leave here; if the door is
        // still serving it, ReleaseAtDoor frees the door afterwards.
        if (m_oiContainedBy == pSupplier->m_oi)
            LeaveBuilding(pSupplier);
    }
    m_nState = TRIP_TO_CONSUMER;
}

void CResourceTransporter::ResumeDelivery()
{
    // Back on the trip: the consumer's queue is joined again by the trip's own step.
    m_nState = TRIP_TO_CONSUMER;
}

void CResourceTransporter::ReleaseAtDoor(CBuilding* pBuilding)
{
    if (!pBuilding)
        return;
    // Both facts are read before OnLoaded runs, because OnLoaded moves the state on to the
    // delivery and may let the truck out; read later, they would describe the wrong moment.
    const bool bInside = m_oiContainedBy == pBuilding->m_oi;
    const bool bAtSupplier = m_oiSource == pBuilding->m_oi && m_nState >= TRIP_TO_SUPPLIER && m_nState <= TRIP_LOADING;
    // Loaded inside its supplier, the truck is let out by OnLoaded itself.
    if (bAtSupplier)
        OnLoaded();
    CDoor* pDoor = pBuilding->GetDoor();
    // Skipped when OnLoaded has already let the truck out of its supplier. A truck inside any
    // other building, or one outside whose turn it is at this door, is let go here.
    if (!(bAtSupplier && bInside) && (bInside || (pDoor && pDoor->GetUnit() == m_oi)))
        LeaveBuilding(pBuilding);
}

void CResourceTransporter::SetRoute(int nKind, uint16_t oiProducer)
{
    m_resourceToTransfer = nKind;
    m_oiTransferFrom = oiProducer;
}

// Does two separate things with a picked building: it may redirect a loaded truck to it, and it
// then counts the building as the first or second pick of a dedicated route. The first pick is
// kept in m_oiTransferFrom with m_bGotFirstDedicated set, and the next call completes or refuses
// the route.
void CResourceTransporter::AssignToBuilding(uint16_t oiBuilding)
{
    CGameObject* pBuilding = LiveObject(oiBuilding);
    if (!pBuilding)
        return;

    // A loaded truck on its way is sent to another consumer of its load.
    if (m_lCurrentLoad > 0 && m_nState == TRIP_TO_CONSUMER && ConsumesKind(pBuilding, m_resourceCurrentLoad)) {
        if (CGameObject* pOld = LiveObject(m_oiDestination)) {
            if (CProcessingPlant* pPlant = AsProcessingPlant(pOld))
                pPlant->m_abWaitingForDelivery[m_resourceCurrentLoad] = 0;
            CBuilding* pOldBuilding = AsBuilding(pOld);
            CDoor* pDoor = pOldBuilding ? pOldBuilding->GetDoor() : nullptr;
            // Set when the truck is inside while the old consumer's door is serving it. It cannot
            // be pulled out at that point, so its destination and its place at the door stay as
            // they are.
            bool bHeld = false;
            if (pDoor && pDoor->GetUnit() == m_oi) {
                if (IsInsideBuilding())
                    bHeld = true;
                else
                    pDoor->CancelUnit();
            }
            if (!bHeld) {
                // The truck gives up its old place and its old drive before it joins the new
                // queue, so it is not left waiting at two buildings at once.
                if (pOldBuilding)
                    pOldBuilding->RemoveWaitingId(m_oi);
                if (HasNavigator())
                    m_Navigator.Stop();
                m_oiDestination = oiBuilding;
                if (CBuilding* pNew = AsBuilding(pBuilding))
                    pNew->AddWaiting(m_oi);
            }
        } else {
            m_oiDestination = kNoObject;
        }
    }

    if (!m_bGotFirstDedicated) {
        // A first pick has to be a building with a product this truck can carry. Any other
        // building is passed over without an event, and an existing route stays in force.
        if (HoldsResources(pBuilding) && CanCarry(ProductOf(pBuilding))) {
            ClearDedicatedRoute();
            m_oiTransferFrom = oiBuilding;
            m_bGotFirstDedicated = 1;
        }
        return;
    }

    m_bGotFirstDedicated = 0;
    // The first pick is copied because SetDedicatedRoute may put the second building into
    // m_oiTransferFrom, when that one turns out to be the producer, while the event still has to
    // name the buildings in the order they were picked.
    const uint16_t oiFirst = m_oiTransferFrom;
    if (!HoldsResources(pBuilding)) {
        ClearDedicatedRoute();
        PostRouteEvent(this, kRadioRouteRefused, oiFirst, oiBuilding);
        return;
    }
    CGameObject* pFirst = LiveObject(oiFirst);
    if (!pFirst) {
        ClearDedicatedRoute();
        return;
    }
    uint16_t oiProducer = kNoObject, oiConsumer = kNoObject;
    int nKind = 0;
    if (ChooseDedicatedRoute(pFirst, pBuilding, &oiProducer, &oiConsumer, &nKind)) {
        SetDedicatedRoute(oiProducer, oiConsumer, nKind, 1);
        PostRouteEvent(this, kRadioRouteSet, oiFirst, oiBuilding);
    } else {
        ClearDedicatedRoute();
        PostRouteEvent(this, kRadioRouteRefused, oiFirst, oiBuilding);
    }
}

// ---- The navigator's orders ------------------------------------------------------------------

int CResourceTransporter::OnMoveOrder(CNavigator&) { return 1; }

int CResourceTransporter::OnCancelOrder(CNavigator&) { return 1; }

int CResourceTransporter::MoveTo(CNavigator& nav, const Vec3* pPos, float fLessAmountToMove,
                                 float fCloseEnoughRadius, int why)
{
    // This has to come before the new move: OnDirectMoveOrder stops the navigator, and after
    // MoveToPoint it would halt the very drive that was just ordered.
    if (why == kMoveOrderDirect)
        OnDirectMoveOrder();
    return nav.MoveToPoint(pPos, fLessAmountToMove, fCloseEnoughRadius, why);
}

void CResourceTransporter::OnDirectMoveOrder()
{
    // A half-picked route counts as set: the order drops the first building too.
    if (!m_bOnDedicatedPath && !m_bGotFirstDedicated)
        return;
    if (HasNavigator())
        m_Navigator.Stop();
    ClearDedicatedRoute();
    m_bGotFirstDedicated = 0;
}

// ---- The slice ----------------------------------------------------------------------------------

void CResourceTransporter::OnObjectRemoved(CGameObject* pObject)
{
    CVehicle::OnObjectRemoved(pObject);
    if (!pObject || pObject == this)
        return;
    const uint16_t oi = pObject->m_oi;
    if (m_bOnDedicatedPath && (oi == m_oiTransferFrom || oi == m_oiTransferTo))
        ClearDedicatedRoute();
    if (oi == m_oiSource) {
        m_oiSource = kNoObject;
        // A truck that loses its supplier before it is loaded looks for another one of the same
        // kind. Once it is on its way to the consumer, the loss of the supplier no longer matters.
        if (m_nState == TRIP_TO_SUPPLIER || m_nState == TRIP_LOADING)
            FindSupplier();
    } else if (oi == m_oiDestination) {
        m_oiDestination = kNoObject;
        FindDestination();
    }
}

int CResourceTransporter::UpdateSlice(int bStep)
{
    if (CVehicle::UpdateSlice(bStep) == 0)
        return 0;
    if (!bStep)
        return 1;
    // Without the right to mine, a truck starts nothing new, but a trip already under way is still
    // carried to its end.
    if (m_nState == TRIP_IDLE && !g_GameRules.CanMine(m_wPlayer))
        return 0;
    // A step that moves the trip on to the next state runs that state in the same slice.
    for (;;) {
        const int32_t nBefore = m_nState;
        if (!TripStep())
            return 0;
        // This relies on the trip states being numbered in the order they are run. A truck found
        // inside its supplier passes through the drive-in state and does its first loading in one
        // slice, while the fall back to idle after unloading ends the loop.
        if (m_nState != nBefore + 1 || m_nState > TRIP_UNLOADING)
            return 1;
    }
}

// Runs one state of the trip. False comes back only when the consumer is gone and no other wants
// the load; the load has then been dropped and the slice ends with 0.
bool CResourceTransporter::TripStep()
{
    switch (m_nState) {
    case TRIP_IDLE: RouteStep(); return true;
    case TRIP_TO_SUPPLIER: {
        CBuilding* pSupplier = AsBuilding(LiveObject(m_oiSource));
        if (!pSupplier) {
            m_nState = TRIP_IDLE;
            return true;
        }
        if (m_oiContainedBy != pSupplier->m_oi) {
            // The queue is joined only by a truck that has come to a stop and is not yet queued or
            // at the door; without these tests it would join again, and play the sound again, in
            // every slice.
            if ((State & STATE_STOPPED) && !pSupplier->IsQueuedOrAtDoor(this)) {
                pSupplier->AddWaiting(m_oi);
                PlaySound(kSoundJoinQueue, &vWorldPos);
            }
            return true;
        }
        m_nState = TRIP_INSIDE_SUPPLIER;
        return true;
    }
    case TRIP_INSIDE_SUPPLIER:
        PlaySound(kSoundDriveIn, &vWorldPos);
        m_nState = TRIP_LOADING;
        return true;
    case TRIP_LOADING: LoadStep(); return true;
    case TRIP_TO_CONSUMER: {
        CGameObject* pConsumer = LiveObject(m_oiDestination);
        if (!pConsumer || !AsBuilding(pConsumer)) {
            if (!FindDestination())
                return false;
            pConsumer = LiveObject(m_oiDestination);
        }
        CBuilding* pBuilding = AsBuilding(pConsumer);
        if (!pBuilding)
            return true;
        CDoor* pDoor = pBuilding->GetDoor();
        // Repeated in each step until the door serves the truck or the truck is inside. That is
        // why OnLoaded and ResumeDelivery need only set the state: the place in the queue follows
        // from here.
        if (HasType(pBuilding->Type, kTypeProcessingPlant) && pDoor && pDoor->GetUnit() != m_oi &&
            !IsInsideBuilding())
            pBuilding->AddWaiting(m_oi);
        if (m_oiContainedBy == pBuilding->m_oi)
            m_nState = TRIP_UNLOADING;
        return true;
    }
    case TRIP_UNLOADING: UnloadStep(); return true;
    default: return true;   // refuelling belongs to the fuel truck
    }
}

void CResourceTransporter::RouteStep()
{
    // A route trip starts only from the open; a truck still inside a building waits until it has
    // been let out.
    if (!m_bOnDedicatedPath || IsInsideBuilding())
        return;
    CGameObject* pProducer = LiveObject(m_oiTransferFrom);
    CGameObject* pConsumer = LiveObject(m_oiTransferTo);
    if (!pProducer || !pConsumer) {
        ClearDedicatedRoute();
        return;
    }
    CExtractor* pHolder = HoldsResources(pProducer) ? AsExtractor(pProducer) : nullptr;
    CProcessingPlant* pPlant = AsProcessingPlant(pConsumer);
    const int nKind = m_resourceToTransfer;
    // A trip needs stock at the producer and room at the consumer, however little of either. With
    // a capacity of 500, a reserve of 499 sends the truck off and a reserve of 500 keeps it
    // waiting.
    if (pHolder && pHolder->Remaining > 0 && pPlant && IsKind(nKind) &&
        pPlant->GetInputReserve(nKind) < pPlant->m_anResourceCapacity[nKind]) {
        AssignJobById(m_oiTransferFrom, m_oiTransferTo, nKind);
        return;
    }
    // Nothing to carry yet: the truck waits by the producer's door, beside its approach. On
    // the point where the door calls its queue it would stand in the way of every other truck
    // bound for that door, for as long as its consumer is full.
    CBuilding* pBuilding = AsBuilding(pProducer);
    CDoor* pDoor = pBuilding ? pBuilding->GetDoor() : nullptr;
    // Only a standing truck is sent to the door, so a drive in progress is not ordered anew in
    // every slice.
    if (pDoor && HasNavigator() && (State & STATE_STOPPED)) {
        const Vec3 vBeside = pDoor->GetPoint(DOOR_POINT_LEAVE);
        if (!IsWithinDistanceXZ(&vWorldPos, &vBeside, kRouteDoorNearSq))
            m_Navigator.MoveTo(&vBeside, 0.0f, kRouteArrivalRadius, kMoveOrderEconomy);
    }
}

void CResourceTransporter::LoadStep()
{
    if (m_bGotFirstDedicated) {
        m_oiTransferFrom = kNoObject;
        m_bGotFirstDedicated = 0;
    }
    CGameObject* pSupplier = LiveObject(m_oiSource);
    CExtractor* pHolder = HoldsResources(pSupplier) ? AsExtractor(pSupplier) : nullptr;
    if (!pHolder) {
        m_nState = TRIP_IDLE;
        return;
    }
    const int nKind = m_resourceCurrentLoad;
    const int32_t nAmount = ScaleToSliceLength(m_lExtractionRatePerSync);
    // Records that OnLoaded has run in this slice. The checks further down may also find the
    // loading finished, and a second call would rebuild the pile and repeat the release.
    bool bLoaded = false;
    int32_t nTaken = 0;
    if (IsFactoryClass(pSupplier)) {
        CProcessingPlant* pPlant = AsProcessingPlant(pSupplier);
        if (pPlant && pPlant->GetInputReserve(nKind) > 0) {
            OnLoaded();
            bLoaded = true;
        }
        nTaken = pHolder->TakeResource(nKind, nAmount);
    } else {
        // The supplier's stock will not last beyond this slice, so the truck is sent off now. With
        // a slice amount of 20, a stock of 20 ends the loading while a stock of 21 lets it go on
        // until the truck is full.
        if (pHolder->Remaining <= nAmount) {
            if (pHolder->Remaining < 0)
                pHolder->Remaining = 0;
            OnLoaded();
            bLoaded = true;
        }
        nTaken = pHolder->LoadTruck(nAmount);
    }
    m_lCurrentLoad += nTaken;
    // The slice amount is not trimmed to the space left, so the load may end above the capacity:
    // 90 on board and 20 taken make 110 on a capacity of 100, and the truck leaves.
    if (m_lCurrentLoad >= m_lCapacity) {
        if (!bLoaded)
            OnLoaded();
        return;
    }
    if (nTaken != 0)
        return;
    if (m_lCurrentLoad > 0) {
        if (!bLoaded)
            OnLoaded();
        return;
    }
    // An empty truck that was given nothing uses up one wait per slice. With 2 left, two more
    // slices pass and the third gives up the trip.
    if (m_nSyncsToWait > 0) {
        --m_nSyncsToWait;
        return;
    }
    // Nothing to take: give up the trip and let the consumer ask again.
    if (HasNavigator())
        m_Navigator.RemoveCurrentStep();
    if (CBuilding* pBuilding = AsBuilding(pSupplier))
        LeaveBuilding(pBuilding);
    m_nState = TRIP_IDLE;
    CGameObject* pConsumer = LiveObject(m_oiDestination);
    // The consumer's request is raised again only when the supplier is not one of the factory
    // classes; a fruitless trip to a factory just ends.
    if (!IsFactoryClass(pSupplier) && pConsumer)
        RequestTransport(nKind, pConsumer);
}

void CResourceTransporter::UnloadStep()
{
    CGameObject* pConsumer = LiveObject(m_oiDestination);
    if (!pConsumer && FindDestination())
        pConsumer = LiveObject(m_oiDestination);
    // Without a consumer the load is lost (FindDestination dropped it): nothing is delivered.
    if (pConsumer) {
        // The delivery must come before the load is set to 0 below. It also tells the plant
        // whether the goods came over a dedicated route.
        if (CProcessingPlant* pPlant = AsProcessingPlant(pConsumer))
            pPlant->Deliver(m_resourceCurrentLoad, m_lCurrentLoad, m_bOnDedicatedPath);
    }
    m_lCurrentLoad = 0;
    m_nState = TRIP_IDLE;
    if (m_resourceCurrentLoad != RESOURCE_FUEL)
        RemoveLoadModel();
    if (HasNavigator())
        m_Navigator.RemoveCurrentStep();
    // Let out of the building the truck stands in; a consumer found anew only loses its entry.
    CBuilding* pContainer = AsBuilding(LiveObject(m_oiContainedBy));
    if (pContainer)
        LeaveBuilding(pContainer);
    CBuilding* pBuilding = AsBuilding(pConsumer);
    if (pBuilding && pBuilding != pContainer)
        LeaveBuilding(pBuilding);
    if (m_bGotFirstDedicated) {
        m_oiTransferFrom = kNoObject;
        m_bGotFirstDedicated = 0;
    }
}

// ---- Information --------------------------------------------------------------------------------

int CResourceTransporter::GetCursorIdFor(CGameObject* pHovered)
{
    if (pHovered && (pHovered->Type & TYPE_STRUCTURE)) {
        // An open route pick takes precedence over the delivery cursor, because the next building
        // picked will be taken as the second end of the route.
        if (m_bGotFirstDedicated)
            return kCursorRouteSecond;
        if (m_lCurrentLoad > 0 && ConsumesKind(pHovered, m_resourceCurrentLoad))
            return kCursorDeliverHere;
    }
    return CGameObject::GetCursorIdFor(pHovered);
}

void CResourceTransporter::ShowInfo()
{
    CVehicle::ShowInfo();
    if (!IsViewedByOwnerSide())
        return;
    if (m_resourceCurrentLoad != 0 && IsKind(m_resourceCurrentLoad)) {
        const int nColour = int(Rcolors[m_resourceCurrentLoad]);
        AddInfoBar(KindName(m_resourceCurrentLoad), m_lCurrentLoad, m_lCapacity, nColour, nColour);
    }
    char szValue[160];
    // On a dedicated route the two ends are shown in place of the trip's state, so the state texts
    // below are for trucks without a route.
    if (m_bOnDedicatedPath) {
        std::snprintf(szValue, sizeof szValue, "%s - %s", GetObjectName(GetGameObject(m_oiTransferFrom)),
                      GetObjectName(GetGameObject(m_oiTransferTo)));
        AddInfoText(GetGameText(kTextRoute), szValue);
        return;
    }
    switch (m_nState) {
    case TRIP_IDLE: std::snprintf(szValue, sizeof szValue, "%s", GetGameText(kTextIdle)); break;
    case TRIP_TO_SUPPLIER:
        std::snprintf(szValue, sizeof szValue, "%s %s", GetGameText(kTextDrivingTo),
                      GetObjectName(GetGameObject(m_oiSource)));
        break;
    case TRIP_INSIDE_SUPPLIER:
    case TRIP_LOADING:
        std::snprintf(szValue, sizeof szValue, "%s %s", GetGameText(kTextLoading), KindName(m_resourceCurrentLoad));
        break;
    case TRIP_TO_CONSUMER:
        std::snprintf(szValue, sizeof szValue, "%s %s", GetGameText(kTextDrivingTo),
                      GetObjectName(GetGameObject(m_oiDestination)));
        break;
    case TRIP_UNLOADING:
        std::snprintf(szValue, sizeof szValue, "%s %s", GetGameText(kTextUnloading), KindName(m_resourceCurrentLoad));
        break;
    default: return;
    }
    AddInfoText(GetGameText(kTextTripLabel), szValue);
}

void CResourceTransporter::Dump(int nLevel)
{
    CVehicle::Dump(nLevel);
    if (nLevel <= 1)
        return;
    TracePrint(nLevel,
               " m_resourceCurrentLoad=%d m_lCurrentLoad=%d m_lCapacity=%d m_lExtractionRatePerSync=%d "
               "m_oiSource=%d m_oiDestination=%d m_nState=%d m_nSyncsToWait=%d m_resourceToTransfer=%d "
               "m_oiTransferFrom=%d m_bReversingSoundON=%d m_bOnDedicatedPath=%d m_oiTransferTo=%d "
               "m_bGotFirstDedicated=%d",
               m_resourceCurrentLoad, m_lCurrentLoad, m_lCapacity, m_lExtractionRatePerSync, m_oiSource,
               m_oiDestination, m_nState, m_nSyncsToWait, m_resourceToTransfer, m_oiTransferFrom,
               m_bReversingSoundON, m_bOnDedicatedPath, m_oiTransferTo, m_bGotFirstDedicated);
    for (int k = 0; k < kTransportResourceKinds; ++k)
        TracePrint(nLevel, " m_abCanHandleResource[%d]=%d", k, m_abCanHandleResource[k]);
}

// ---- Record and checksum ------------------------------------------------------------------------

void CResourceTransporter::Save(std::vector<uint8_t>& out) const
{
    CVehicle::Save(out);
    // The order and the widths from here on are the record's layout, and ReadRecord reads them
    // back in the same sequence: ten numbers of 4 bytes and four ids of 2 bytes make 48, followed
    // by 4 bytes for each kind. A change here needs the same change there.
    PutU32(out, uint32_t(m_resourceToTransfer));
    PutU16(out, m_oiTransferFrom);
    PutU32(out, uint32_t(m_resourceCurrentLoad));
    PutU32(out, uint32_t(m_lCurrentLoad));
    PutU32(out, uint32_t(m_lCapacity));
    PutU32(out, uint32_t(m_lExtractionRatePerSync));
    PutU16(out, m_oiSource);
    PutU16(out, m_oiDestination);
    PutU32(out, uint32_t(m_nState));
    PutU32(out, uint32_t(m_nSyncsToWait));
    PutU32(out, uint32_t(m_bReversingSoundON));
    PutU32(out, uint32_t(m_bOnDedicatedPath));
    PutU16(out, m_oiTransferTo);
    PutU32(out, uint32_t(m_bGotFirstDedicated));
    for (int32_t b : m_abCanHandleResource)
        PutU32(out, uint32_t(b));
}

void CResourceTransporter::SaveRest(std::vector<uint8_t>& out) const
{
    CVehicle::SaveRest(out);
    // Whether the pile of the load stands on the truck: it widens the truck, whose size the
    // driving reads.
    PutU32(out, m_pLoadModel ? 1u : 0u);
}

bool CResourceTransporter::ReadRest(CRecordReader& in, bool bApply)
{
    if (!CVehicle::ReadRest(in, bApply))
        return false;
    int32_t bPile = 0;
    if (!in.ReadI32(&bPile) || (bPile != 0 && bPile != 1))
        return false;
    if (bApply) {
        // ShowLoadModel picks the pile by m_resourceCurrentLoad, so the truck's record has to be
        // applied before this part is.
        RemoveLoadModel();
        if (bPile)
            ShowLoadModel();
    }
    return true;
}

bool CResourceTransporter::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CVehicle::ReadRecord(in, nLength, bApply))
        return false;
    if (nLength <= 0)
        return true;
    // Everything is read into locals and checked before any of the truck's own fields is touched,
    // so a refused record leaves them as they were. With bApply false the same checks run and
    // nothing is stored. The kind of the route is checked only while a route is on.
    int32_t nToTransfer, nLoadKind, nLoad, nCapacity, nRate, nState, nWait, bReversing, bDedicated, bFirst;
    uint16_t oiFrom, oiSource, oiDestination, oiTo;
    int32_t abCan[kTransportResourceKinds];
    if (!(in.ReadI32(&nToTransfer) && in.ReadU16(&oiFrom) && in.ReadI32(&nLoadKind) && in.ReadI32(&nLoad) &&
          in.ReadI32(&nCapacity) && in.ReadI32(&nRate) && in.ReadU16(&oiSource) && in.ReadU16(&oiDestination) &&
          in.ReadI32(&nState) && in.ReadI32(&nWait) && in.ReadI32(&bReversing) && in.ReadI32(&bDedicated) &&
          in.ReadU16(&oiTo) && in.ReadI32(&bFirst)))
        return false;
    for (int32_t& b : abCan)
        if (!in.ReadI32(&b))
            return false;
    // A record the game cannot have written: kinds index the per-kind tables, the trip
    // state is one of the seven, the load is not negative, the wait is one of its six steps.
    if (!IsKind(nLoadKind) || nState < TRIP_IDLE || nState > TRIP_REFUELLING || nLoad < 0 || nWait < 0 ||
        nWait > kTransporterSyncsToWait || (bDedicated && !IsKind(nToTransfer)))
        return false;
    if (!bApply)
        return true;
    // The building ids are taken over unchecked. They are looked up through LiveObject when the
    // trip needs them, so an id that names nothing is handled like a building that was lost.
    m_resourceToTransfer = nToTransfer;
    m_oiTransferFrom = oiFrom;
    m_resourceCurrentLoad = nLoadKind;
    m_lCurrentLoad = nLoad;
    m_lCapacity = nCapacity;
    m_lExtractionRatePerSync = nRate;
    m_oiSource = oiSource;
    m_oiDestination = oiDestination;
    m_nState = nState;
    m_nSyncsToWait = nWait;
    m_bReversingSoundON = bReversing;
    m_bOnDedicatedPath = bDedicated;
    m_oiTransferTo = oiTo;
    m_bGotFirstDedicated = bFirst;
    for (int k = 0; k < kTransportResourceKinds; ++k)
        m_abCanHandleResource[k] = abCan[k];
    return true;
}

uint32_t CResourceTransporter::TransporterChecksum() const
{
    uint32_t dwSum = Checksum;
    // Each field is added on its own with its exact size, which keeps padding bytes out of the
    // sum. The fields and their order match Save, and a new field that affects the trip belongs in
    // both.
    auto add = [&dwSum](const void* p, uint32_t n) { dwSum = UpdateChecksum(dwSum, p, n, 0); };
    add(&m_resourceToTransfer, 4);
    add(&m_oiTransferFrom, 2);
    add(&m_resourceCurrentLoad, 4);
    add(&m_lCurrentLoad, 4);
    add(&m_lCapacity, 4);
    add(&m_lExtractionRatePerSync, 4);
    add(&m_oiSource, 2);
    add(&m_oiDestination, 2);
    add(&m_nState, 4);
    add(&m_nSyncsToWait, 4);
    add(&m_bReversingSoundON, 4);
    add(&m_bOnDedicatedPath, 4);
    add(&m_oiTransferTo, 2);
    add(&m_bGotFirstDedicated, 4);
    for (const int32_t& b : m_abCanHandleResource)
        add(&b, 4);
    return dwSum;
}

void CResourceTransporter::ComputeChecksum()
{
    // The vehicle's sum has to be made first, because TransporterChecksum starts from Checksum and
    // carries it on.
    CVehicle::ComputeChecksum();
    Checksum = TransporterChecksum();
}

// ---- Installation -------------------------------------------------------------------------------

namespace {

} // namespace

bool TransporterTrip(CGameObject* pTransporter, uint16_t* poiConsumer, int* pnKind)
{
    CResourceTransporter* pTruck = AsResourceTransporter(pTransporter);
    // For anything but a truck on a trip the two results are left unwritten, so the caller may
    // read them only after true.
    if (!pTruck || pTruck->m_nState == TRIP_IDLE)
        return false;
    *poiConsumer = pTruck->m_oiDestination;
    *pnKind = pTruck->m_resourceCurrentLoad;
    return true;
}

void ReleaseAssignedTransporter(CGameObject* pBuilding)
{
    if (!pBuilding)
        return;
    // Only the objects of the building's own player are searched. A route is cleared whether the
    // building is its producer or its consumer.
    for (CGameObject* p = GetPlayerFirstObject(pBuilding->m_wPlayer); p; p = GetNextPlayerObject(p)) {
        CResourceTransporter* pTruck = AsResourceTransporter(p);
        if (pTruck && pTruck->m_bOnDedicatedPath &&
            (pTruck->m_oiTransferFrom == pBuilding->m_oi || pTruck->m_oiTransferTo == pBuilding->m_oi))
            pTruck->ClearDedicatedRoute();
    }
}

void ReleaseTransporterAtDoor(CGameObject* pTransporter, CGameObject* pBuilding)
{
    // Either object may be of the wrong kind: a transporter that is no truck is passed over here,
    // and a null building is turned away by ReleaseAtDoor.
    if (CResourceTransporter* pTruck = AsResourceTransporter(pTransporter))
        pTruck->ReleaseAtDoor(AsBuilding(pBuilding));
}

CGameObject* ConstructTransporter(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    // Gives null when there is no memory for the truck, so the result has to be checked before it
    // is used.
    return new (std::nothrow) CResourceTransporter(pMsg, pSpec);
}
