// The moving unit: binds its navigator, re-plans once per slice, keeps its distance and
// fuel, goes for service when badly hit, runs kamikaze attacks, plays the track in the
// frames and carries the navigator record and its own fields in its object record.
#include "objects/Moveable.h"

#include "movement/FollowerList.h"
#include "plans/PlanRun.h"

#include "Model.h"
#include "ModelAnim.h"
#include "RecordBytes.h"
#include "match/GameRules.h"
#include "match/Teams.h"
#include "economy/Building.h"
#include "economy/RepairVehicle.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "objects/Armed.h"
#include "objects/ArmedWeapons.h"
#include "objects/Weapon.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"
#include "economy/Deposits.h"
#include "effects/EffectSeams.h"
#include "effects/HeadLight.h"
#include "interface/InterfaceSeams.h"
#include "landscape/Landscape.h"
#include "match/ComponentData.h"
#include "units/Aircraft.h"
#include "units/Airfield.h"
#include "units/Blast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A unit sets out for service only from farther than 150 away, but once under way it must stop
// within 80 to count as parked.
constexpr float kServiceDriveDistance = 150.0f;
constexpr float kServiceParkDistance = 80.0f;
// Fuel is charged in steps of this distance, not in every slice.
constexpr float kFuelStep = 250.0f;

bool IsAircraftKind(uint32_t dwType) { return HasType(dwType, TYPE_AIRCRAFT); }
bool IsShipKind(uint32_t dwType) { return HasType(dwType, TYPE_SHIP); }
bool IsLiving(CGameObject* pObject) { return pObject && !(pObject->State & STATE_DESTROYED); }

// Rounds held times each weapon's damage per round, 2000 for a weapon with unlimited
// rounds, over the unit's weapons and those of its armed children.
int32_t WeaponsBlastSum(const CArmed* pArmed)
{
    int32_t nSum = 0;
    auto addWeapons = [&nSum](const CArmed* pUnit) {
        for (const CWeapon* pWeapon : pUnit->m_apWeapons) {
            if (!pWeapon)
                continue;
            if (pWeapon->m_nRounds == kUnlimitedRounds)
                nSum += 2000;
            else if (const WeaponSpec* pSpec = pWeapon->GetSpec())
                nSum += int32_t(pWeapon->m_nRounds) * pSpec->nDamage;
        }
    };
    addWeapons(pArmed);
    // The step limit ends the walk even if the sibling links should form a ring.
    int nSteps = 0;
    for (const CArmed* pChild = pArmed->GetFirstArmedChild(); pChild && nSteps < kLoopSentryLimit;
         pChild = CArmed::GetNextArmedSibling(pChild), ++nSteps)
        addWeapons(pChild);
    return nSum;
}

// A service unit or building found for a unit, with its route cost (0xFFFF: none).
struct ServiceFind {
    // The finders write into these through pointers, so the defaults are what remains when nothing
    // is found.
    uint16_t oi = kNoObject;
    float fCost = 0.0f;
};

} // namespace

// An estimate without a square root: the larger value plus half the smaller. Sides 3 and 4 give
// 5.5 where the true length is 5. Both values must be zero or positive, which is why the callers
// pass fabs results.
float OctagonalDistance(float a, float b) { return a + b - std::min(a, b) / 2.0f; }

float OctagonalDistanceXZ(const Vec3& a, const Vec3& b)
{
    return OctagonalDistance(std::fabs(a.x - b.x), std::fabs(a.z - b.z));
}

float OctagonalDistance3D(const Vec3& a, const Vec3& b)
{
    // The height is added by a second estimate on top of the flat one, so the error grows: 3, 4
    // and a height of 12 give 14.75 against a true 13.
    return OctagonalDistance(OctagonalDistanceXZ(a, b), std::fabs(a.y - b.y));
}

bool IsWithinDistanceXZ(const Vec3* a, const Vec3* b, float fDistSq)
{
    const float dx = a->x - b->x;
    const float dz = a->z - b->z;
    // The limit is a squared distance, so pass 100 for 10 units. Height is ignored, and a point
    // exactly at the limit is outside.
    return dx * dx + dz * dz < fDistSq;
}

CMoveable::CMoveable(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CGameObject(pMsg, pSpec)
{
    // Distance is measured from this point in the first moving slice; without it the unit would be
    // charged for the way from wherever the field pointed.
    m_vPosAtLastAI = vWorldPos;
    // Other kinds get no navigator set up here, which is why later methods ask HasNavigator before
    // they use it.
    if (pSpec && (Type & (TYPE_MOVING | 0x8000)))
        m_Navigator.Init(this);
    // Without a birth message the lamps take the local player's colour.
    if (HasHeadLights(Type))
        FitHeadLights(pMsg ? int(pMsg->nPlayer) : int(g_nLocalPlayer));
}

bool CMoveable::HasHeadLights(uint32_t dwType)
{
    // The submarine (0x80A02) runs dark.
    if (dwType == 0 || dwType == 0x80A02)
        return false;
    if (HasType(dwType, TYPE_LANDMINE) || HasType(dwType, TYPE_PERSON) || HasType(dwType, TYPE_AIRCRAFT) ||
        HasType(dwType, TYPE_UNCOUNTED))
        return false;
    // An armed kind that does not move (a turret) has none.
    return !((dwType & TYPE_ARMED) && !(dwType & TYPE_MOVING));
}

// The lamps at the front of the model, half its height up: one in the middle of a transport,
// a pair beside its sides on the other vehicles. They glare while the lights are on.
void CMoveable::FitHeadLights(int nOwner)
{
    Vec3 vMin, vMax;
    // Without a model the bounds collapse to a point, so width and height are 0 and the lamps sit
    // on the centre line at ground level.
    if (pModel) {
        pModel->GetBounds(&vMin, &vMax);
    } else {
        vMin = vMax = Vec3(0.0f, 0.0f, 0.0f);
    }
    const float fWidth = vMax.x - vMin.x, fHeight = vMax.y - vMin.y;
    const float fSize = std::max(1.0f, 0.6f * fRadius);
    const uint32_t dwColour = GetPlayerLightColour(nOwner);
    const float fFront = 0.8f * fRadius;
    const bool bOne = HasType(Type, kTransportTypeBits);
    // For one lamp only the first entry is used, at 0. For a pair the offset is 0.8 of the full
    // width to each side: a width of 10 gives -8 and 8.
    const float afX[2] = {bOne ? 0.0f : -0.8f * fWidth, 0.8f * fWidth};
    for (int i = 0; i < (bOne ? 1 : 2); ++i) {
        C3DObject* pLight = CreateHeadLight(fSize, dwColour, 1, true);
        pLight->SetPosition(afX[i], fHeight / 2.0f, fFront);
        Attach(pLight, 1);
        // A lamp fitted to a hidden unit is hidden too, or it would show where the unit stands.
        if (!IsVisible())
            pLight->Hide();
    }
}

CMoveable::~CMoveable() = default;

CMoveable* AsMoveable(CGameObject* pObject) { return pObject ? pObject->AsMoveableObject() : nullptr; }

float CMoveable::GetFuelCapacity() const { return m_pSpec ? float(m_pSpec->nFuelCapacity) : 0.0f; }

// Fuel is kept as the amount used, so refuelling lowers it. With 30 used, adding 50 leaves 0; the
// surplus is lost.
void CMoveable::AddFuel(float fAmount) { m_fFuelGuzzled = std::max(0.0f, m_fFuelGuzzled - fAmount); }

// The fraction is dropped before the factor 3.6 is applied in integers: 12.9 becomes 12 and shows
// as 43.
int CMoveable::SpeedToKmh(float fMetresPerSecond) { return int(fMetresPerSecond) * 18 / 5; }

int CMoveable::GetSoundId(int nEvent) { return nEvent == 7 ? 33 : -1; }

bool CMoveable::SetState(uint32_t dwBits)
{
    // When the base class refuses the bits, the loop sound stays as it is.
    if (!CGameObject::SetState(dwBits))
        return false;
    // The sound is chosen from State after the base call has changed it: event 2 while
    // STATE_MOVING_KEPT is set, otherwise event 0.
    SetLoopSound(GetSoundId((State & STATE_MOVING_KEPT) ? 2 : 0));
    return true;
}

bool CMoveable::IsViewedByOwnerSide() const
{
    return m_wPlayer == g_nLocalPlayer || g_GameRules.GetControlPartner(m_wPlayer) == g_nLocalPlayer;
}

void CMoveable::ShowInfo()
{
    CGameObject::ShowInfo();
    // Speed, fuel and the kamikaze order are shown only to the owner's side; other viewers get
    // just the base information.
    if (!IsViewedByOwnerSide())
        return;
    if ((Type & TYPE_MOVING) && !HasType(Type, TYPE_LANDMINE)) {
        char szSpeed[64];
        std::snprintf(szSpeed, sizeof(szSpeed), "%d/%d %s", SpeedToKmh(m_Navigator.m_fCurrentSpeed),
                      SpeedToKmh(m_Navigator.GetSpeed()), "km/h");
        AddInfoText(GetGameText(60), szSpeed);
        const float fCapacity = GetFuelCapacity();
        if (fCapacity > 0.0f) {
            // A skirmish burns no fuel, as UpdateSlice leaves out UpdateFuel, so a fixed text
            // takes the place of the bar.
            if (g_GameRules.IsSkirmish())
                AddInfoText(GetGameText(42), GetGameText(279));
            else
                AddInfoBarF(GetGameText(42), std::max(0.0f, fCapacity - m_fFuelGuzzled), fCapacity, 0xFF, 0xFF00);
        }
    }
    // Text 631 means that a target or a ground point has been given, 630 that the order is on but
    // still has none.
    if (IsKamikaze())
        AddInfoText(GetGameText(629),
                    GetGameText((m_dwKamikazeFlags & (KAMIKAZE_TARGET | KAMIKAZE_GROUND)) ? 631 : 630));
}

int CMoveable::GetCursorIdFor(CGameObject* pHovered)
{
    const int nBase = CGameObject::GetCursorIdFor(pHovered);
    // Only a structure of an allied player can offer service; everything else keeps the base
    // cursor.
    if (!pHovered || !(pHovered->Type & TYPE_STRUCTURE) || !ArePlayersAllied(m_wPlayer, pHovered->m_wPlayer))
        return nBase;
    const uint32_t dwHovered = pHovered->Type;
    const bool bTunnel = dwHovered == 0x200101;
    bool bService = false;
    // The first matching branch decides, so an armed type is settled by the armed branch before
    // the aircraft and ship branch is reached.
    if (HasType(Type, TYPE_WORKER))
        bService = HasType(dwHovered, 0x20100) || HasType(dwHovered, 0x60100) || dwHovered == 0x102;
    else if (Type == 0x80201)
        bService = dwHovered == 0x60104;
    else if ((Type & TYPE_ARMED) || Type == 0x205 || Type == 0x203)
        bService = dwHovered == TYPE_STOCK_YARD || bTunnel;
    else if (Type == 0x201 || Type == 0x204 || IsAircraftKind(Type) || IsShipKind(Type))
        bService = false;
    else if (Type & TYPE_MOVING)
        bService = bTunnel;
    return bService ? kCursorService : nBase;
}

void CMoveable::UpdateFuel()
{
    if (!m_pSpec || m_pSpec->nFuelCapacity <= 0)
        return;
    // Nothing is charged until 250 more distance units have been covered since the last charge.
    if (!(m_fDistTravelled >= m_fDistTravelledAtLastFuelDeduction + kFuelStep))
        return;
    // The mark moves to the present distance, not by a fixed 250, so any overshoot is dropped: a
    // charge at 260 puts the next one at 510.
    m_fDistTravelledAtLastFuelDeduction = m_fDistTravelled;
    const int nEngine = GetEngineConsumption(m_pSpec);
    // The sum in brackets is the use over 1000 units of distance, and a step of 250 takes a
    // quarter of it. An engine figure of 40 and a weight of 20000 give (0.4 + 0.5) / 4 = 0.225.
    m_fFuelGuzzled += (float(nEngine) / 100.0f + float(m_pSpec->nWeight) * 0.000025f) / 4.0f;
    const float fCapacity = float(m_pSpec->nFuelCapacity);
    if (m_fFuelGuzzled >= fCapacity) {
        // An empty tank is empty: what a dry aircraft flies on (gliding, or hovering down)
        // burns nothing more, or a refuel would pay more than a full tank from the store.
        m_fFuelGuzzled = fCapacity;
        m_bOutOfFuel = 1;
        if (!IsAircraftKind(Type) && HasNavigator())
            m_Navigator.Stop();
    }
    // The event is posted at every fuel charge while more than 65 percent is used, not just once
    // on crossing the mark.
    if (m_fFuelGuzzled / fCapacity > 0.65f && m_wPlayer == g_nLocalPlayer)
        PostRadioEvent(22, m_oi);
}

int CMoveable::UpdateSlice(int bStep)
{
    // A step that ends the object for this slice may have removed it: nothing of it is
    // touched after a 0.
    int nResult = CGameObject::UpdateSlice(bStep);
    if (nResult == 0)
        return 0;
    // A dry unit waits for fuel; a dry aircraft, which the fuel use leaves moving, flies on
    // for its fall.
    if (!HasNavigator() || (State & STATE_DESTROYED) || (m_bOutOfFuel && !IsAircraftKind(Type)))
        return nResult;
    // The slot in the formation is brought up to date before the navigator plans, so that the plan
    // for this slice works from it.
    UpdateFormationSlot();
    m_Navigator.SliceUpdate();
    // Any reason for moving turns the result to 1, even if the base class reported something else.
    if (m_Navigator.m_whyMoving != 0)
        nResult = 1;
    if (!(Type & TYPE_MOVING))
        return nResult;

    // Service comes before the kamikaze part, which returns early and would otherwise keep it from
    // running.
    UpdateService();

    if (IsMovingState()) {
        // m_vPosAtLastAI still holds the place of the last moving slice here. The distance and
        // AddTracks both need that old value, so it may be overwritten only after them.
        m_fDistTravelled += OctagonalDistance3D(m_vPosAtLastAI, vWorldPos);
        if (!g_GameRules.IsSkirmish())
            UpdateFuel();
        AddTracks();
        m_vPosAtLastAI = vWorldPos;
        // The counter goes up only in moving slices, so the ground is marked as explored in every
        // seventh one.
        if (++m_nDiscoverResourceCounter > 6) {
            CResourceDeposit::MarkExplored(m_wPlayer, vWorldPos);
            m_nDiscoverResourceCounter = 0;
        }
    }

    if (m_dwKamikazeFlags & KAMIKAZE_ON) {
        if (m_dwKamikazeFlags & KAMIKAZE_TARGET) {
            CGameObject* pTarget = GetGameObject(m_oiKamikazeTarget);
            // A target that no longer exists has no position to drive to, so the order is toggled
            // and the slice ends before anything reads the pointer.
            if (!pTarget) {
                ToggleKamikaze();
                return 1;
            }
            // The range is worked out afresh in each slice from both radii: a target of radius 30
            // and a unit of radius 10 give 60. It must be set before IsKamikazeInRange, which
            // reads it.
            m_fKamikazeNearEnoughDistance = pTarget->fRadius + fRadius + 20.0f;
            if (IsKamikazeInRange())
                KamikazeExplode();
            else if (!IsMovingState())
                m_Navigator.MoveTo(&pTarget->vWorldPos, 0.0f, 10.0f, 2);
            // 0 is returned even while the unit is still driving, and after an explosion it may be
            // gone, so nothing of it may be used from here on.
            return 0;
        }
        if (m_dwKamikazeFlags & KAMIKAZE_GROUND) {
            m_fKamikazeNearEnoughDistance = 20.0f;
            // The ground point needs no radii: the unit explodes once its estimated distance is
            // below a fixed 20.
            if (OctagonalDistance3D(vWorldPos, m_vKamikazeGround) >= 20.0f) {
                if (!IsMovingState())
                    m_Navigator.MoveTo(&m_vKamikazeGround, 0.0f, 10.0f, 2);
            } else {
                KamikazeExplode();
            }
            return 0;
        }
    }

    // The engine's pitch follows the speed (presentation only).
    const float fTop = m_Navigator.GetSpeed();
    // The pitch runs from 0.6 at rest to 1.1 at full speed, with 0.85 at half speed. A top speed
    // of 0 would divide by zero, so it gets the resting pitch.
    m_fEnginePitch = fTop > 0.0f ? 0.6f + 0.5f * m_Navigator.m_fCurrentSpeed / fTop : 0.6f;
    return nResult;
}

void CMoveable::MoveToService(CGameObject* pServer)
{
    Vec3 vAt = pServer->vWorldPos;
    // For a service unit the goal is the point in m_vRepairRadius, which is a position despite its
    // name, and not the centre of the unit.
    if (const CServiceUnit* pService = AsServiceUnit(pServer))
        vAt = pService->m_vRepairRadius;
    m_Navigator.MoveTo(&vAt, 0.0f, 10.0f, 2);
}

void CMoveable::UpdateService()
{
    CGameObject* pTarget = GetGameObject(m_oiServiceTarget);
    const bool bAircraft = IsAircraftKind(Type);
    const bool bShip = IsShipKind(Type);
    // A badly hit unit goes from idle to driving and then parked beside a mobile server, or from
    // idle to queued at a building. Each of the other states falls back to idle when its target is
    // gone, and a later slice may then search again.
    switch (m_nServiceState) {
    case SERVICE_IDLE: {
        // An object without hit points has no percentage, and the division below would fail.
        if (m_dwMaxHitPoints == 0)
            return;
        // The product is formed in 64 bits because hit points can be large: 30 million times 100
        // does not fit in 32. The threshold is a percentage, and a unit exactly at it does not yet
        // look for service.
        if (int64_t(m_dwCurrentHitPoints) * 100 / int64_t(m_dwMaxHitPoints) >= m_nServiceThreshold)
            return;
        // A unit inside another object does not search, and a ground unit or ship finishes its
        // present move first. An aircraft may search while it is flying.
        if (m_oiContainedBy != kNoObject || (!bAircraft && IsMovingState()))
            return;
        m_oiServiceTarget = kNoObject;
        using FindService = void (*)(CGameObject*, int, const Vec3*, uint16_t*, float*, int);
        const auto find = [this](FindService pfnFind, int nPlayer) {
            ServiceFind found;
            pfnFind(this, nPlayer, &vWorldPos, &found.oi, &found.fCost, 0);
            return found;
        };
        // With no server, or one within 150, the state stays idle and the search is repeated in
        // the next slice that still finds the unit below its threshold.
        const auto driveTo = [this](uint16_t oi) {
            CGameObject* pServer = GetGameObject(oi);
            if (!pServer || OctagonalDistanceXZ(vWorldPos, pServer->vWorldPos) <= kServiceDriveDistance)
                return;
            m_oiServiceTarget = oi;
            m_nServiceState = SERVICE_DRIVING;
            MoveToService(pServer);
        };
        if (bShip) {
            driveTo(find(FindNearestSupplyShip, m_wPlayer).oi);
        } else if (!bAircraft) {
            const ServiceFind repair = find(FindNearestRepairVehicle, m_wPlayer);
            const ServiceFind yard = find(FindNearestServiceYard, GetSearchingPlayer(m_wPlayer));
            CGameObject* pYard = GetGameObject(yard.oi);
            // The repair vehicle wins only if its route is strictly cheaper or no yard was found;
            // at equal cost the unit goes to the yard.
            if (repair.oi != kNoObject && (!pYard || yard.fCost > repair.fCost)) {
                driveTo(repair.oi);
            } else if (pYard && pYard->Type == TYPE_STOCK_YARD) {
                // The unit is not sent driving here. It joins the building's waiting list, and the
                // queued state holds until the building has taken it in.
                m_oiServiceTarget = yard.oi;
                m_nServiceState = SERVICE_QUEUED;
                if (CBuilding* pBuilding = AsBuilding(pYard))
                    pBuilding->AddWaiting(m_oi);
            }
        } else if (Type == 0x18A05 || Type == 0x19A01) {
            driveTo(find(FindNearestRepairVehicle, m_wPlayer).oi);
        } else if (!m_bAskedForAirfield) {
            const uint16_t oiField = StartServiceReturnHome(this);
            if (oiField != kNoObject) {
                // Set only when a field was found, so an aircraft without one asks again in a
                // later slice, while one with a field does not ask twice.
                m_bAskedForAirfield = 1;
                m_oiServiceTarget = oiField;
                m_nServiceState = SERVICE_QUEUED;
                ReturnAircraftToAirfield(oiField, m_oi);
            }
        }
        return;
    }
    case SERVICE_DRIVING:
        // Nothing is decided on the way. The target is looked at again only when the unit has
        // stopped, for whatever reason.
        if (IsMovingState())
            return;
        if (!IsLiving(pTarget)) {
            m_oiServiceTarget = kNoObject;
            m_nServiceState = SERVICE_IDLE;
            m_Navigator.Stop();
            return;
        }
        // A unit that stopped short, or whose server has moved, is sent off again to the server's
        // present place.
        if (OctagonalDistanceXZ(vWorldPos, pTarget->vWorldPos) > kServiceParkDistance)
            MoveToService(pTarget);
        else
            m_nServiceState = SERVICE_PARKED;
        return;
    case SERVICE_QUEUED:
        if (!IsLiving(pTarget)) {
            m_oiServiceTarget = kNoObject;
            m_nServiceState = SERVICE_IDLE;
            return;
        }
        // The order of the tests matters: ServiceStep loads and repairs, so it may run only once
        // the unit is inside the very building it queued for. It runs once per slice until it
        // reports that it is done.
        if (m_oiContainedBy == m_oiServiceTarget && !bAircraft && ServiceStep()) {
            m_oiServiceTarget = kNoObject;
            m_nServiceState = SERVICE_IDLE;
            // Served: out of the queue and out through the door, which would otherwise hold
            // the unit for good and let nobody else in.
            if (CBuilding* pBuilding = AsBuilding(pTarget))
                pBuilding->RemoveWaiting(this);
        }
        return;
    case SERVICE_PARKED:
        // No repair is done here. The state only waits until the hit points are full or the server
        // is gone.
        if (!IsLiving(pTarget) || m_dwCurrentHitPoints >= m_dwMaxHitPoints) {
            m_oiServiceTarget = kNoObject;
            m_nServiceState = SERVICE_IDLE;
        }
        return;
    default:
        return;
    }
}

int CMoveable::ServiceStep()
{
    CGameObject* pContainer = GetGameObject(m_oiContainedBy);
    // Outside a container there is nothing to take from, so the service counts as finished.
    if (!pContainer)
        return 1;
    int nRounds = 0;
    float fFuel = 0.0f;
    // Only an armed unit takes rounds and fuel here; any other kind goes straight on to the
    // repair.
    if (CArmed* pArmed = (Type & TYPE_ARMED) ? AsArmedObject() : nullptr) {
        if (!pArmed->HasFullAmmo()) {
            // The number is limited by what can be afforded, so a unit short of ammunition may
            // still load nothing.
            nRounds = pArmed->CountAffordableRounds();
            if (nRounds > 0)
                pArmed->LoadRounds(nRounds);
        }
        if (m_fFuelGuzzled > 0.0f) {
            fFuel = pArmed->TakeFuelFromContainer();
            AddFuel(fFuel);
        }
    }
    if (pContainer->Type == TYPE_STOCK_YARD && m_dwCurrentHitPoints < m_dwMaxHitPoints) {
        // One step restores up to 500000 points. The sum is made in 64 bits so that it cannot
        // wrap, then held to the maximum: 700000 of 1000000 becomes 1000000, not 1200000.
        m_dwCurrentHitPoints = uint32_t(std::min<uint64_t>(uint64_t(m_dwCurrentHitPoints) + 500000u, m_dwMaxHitPoints));
        // The damage smoke and fire go, whatever frames their requests play.
        if (State & STATE_DAMAGE_SMOKE) {
            RemoveEffects(6, -1, -1);
            State &= ~uint32_t(STATE_DAMAGE_SMOKE);
        }
        if (State & STATE_DAMAGE_FIRE) {
            RemoveEffects(4, -1, -1);
            State &= ~uint32_t(STATE_DAMAGE_FIRE);
        }
    }
    // A step that loaded rounds or fuel returns 0, and UpdateService calls again in the next
    // slice; a step that loaded neither ends the service.
    return (nRounds == 0 && fFuel == 0.0f) ? 1 : 0;
}

void CMoveable::ClearKamikaze()
{
    m_dwKamikazeFlags = 0;
    m_oiKamikazeTarget = kNoObject;
}

// The flags are overwritten, not added to, so an earlier target or ground bit is dropped and the
// order starts without a goal.
void CMoveable::EnableKamikaze() { m_dwKamikazeFlags = KAMIKAZE_ON; }

void CMoveable::ToggleKamikaze()
{
    if (IsKamikaze())
        ClearKamikaze();
    else
        EnableKamikaze();
}

bool CMoveable::SetKamikazeTarget(uint16_t oi)
{
    CGameObject* pTarget = GetGameObject(oi);
    // An aircraft cannot be a target. A refusal leaves the earlier order as it was.
    if (!pTarget || HasType(pTarget->Type, TYPE_AIRCRAFT))
        return false;
    m_oiKamikazeTarget = oi;
    // The target and ground bits exclude each other, so setting one clears the other. KAMIKAZE_ON
    // is not set here, and UpdateSlice acts on the target only while that bit is set as well.
    m_dwKamikazeFlags = (m_dwKamikazeFlags & ~KAMIKAZE_GROUND) | KAMIKAZE_TARGET;
    return true;
}

void CMoveable::SetKamikazeGround(const Vec3* pPos)
{
    m_vKamikazeGround = *pPos;
    m_dwKamikazeFlags = (m_dwKamikazeFlags & ~KAMIKAZE_TARGET) | KAMIKAZE_GROUND;
    // The old target id is cleared so that the record and the checksum do not carry an object that
    // no longer matters.
    m_oiKamikazeTarget = kNoObject;
}

bool CMoveable::IsKamikazeInRange() const
{
    Vec3 vAt;
    if (m_dwKamikazeFlags & KAMIKAZE_TARGET) {
        if (CGameObject* pTarget = GetGameObject(m_oiKamikazeTarget))
            vAt = pTarget->vWorldPos;
    } else if (m_dwKamikazeFlags & KAMIKAZE_GROUND) {
        vAt = m_vKamikazeGround;
    }
    // The distance is the octagonal estimate, which is never shorter than the true one, so the
    // explosion comes slightly later than an exact measure would bring it.
    return OctagonalDistance3D(vWorldPos, vAt) < m_fKamikazeNearEnoughDistance;
}

// Six times the unit's radius, cut to a whole number that fits the 16-bit field of BlastInfo: a
// radius of 12.5 gives 75.
int CMoveable::GetKamikazeBlastRadius() const { return int(uint16_t(int32_t(fRadius * 6.0f))); }

int CMoveable::GetKamikazeBlastStrength() const
{
    const bool bInfantry = HasType(Type, TYPE_PERSON);
    int32_t nSum = 0;
    // Fuel left in the tank adds ten points a unit, so a unit that has driven far explodes more
    // weakly. Infantry adds no fuel.
    if (!bInfantry)
        nSum += int32_t((GetFuelCapacity() - m_fFuelGuzzled) * 10.0f);
    // These three types also add what they carry.
    if (Type == 0x204 || Type == 0x203 || Type == 0x80201)
        nSum += CarriedBlastSum();
    if (const CArmed* pArmed = (Type & TYPE_ARMED) ? const_cast<CMoveable*>(this)->AsArmedObject() : nullptr)
        nSum += WeaponsBlastSum(pArmed);
    // The sum is scaled last. A vehicle with 60 fuel left and one unlimited weapon has 600 + 2000
    // = 2600 and a strength of 1040; infantry with the same weapon alone gets 400.
    return int32_t(float(nSum) * (bInfantry ? 0.2f : 0.4f));
}

void CMoveable::KamikazeExplode()
{
    BlastInfo blast;
    // The strength is read from the unit's fuel and weapons while it still exists, so this must
    // come before the blast is applied.
    blast.nDamage = GetKamikazeBlastStrength();
    blast.vCentre = vWorldPos;
    blast.wRadius = uint16_t(GetKamikazeBlastRadius());
    blast.oiSource = kNoObject;
    blast.nPlayer = m_wPlayer;
    // The unit stands at the centre and takes the blast too: it may be gone afterwards.
    ApplyBlastDamage(&blast);
}

void CMoveable::AddTracks()
{
    // Tracks are drawn only, at full detail: the landscape tile under the unit keeps them.
    const bool bGround = Type != 0x201 && Type != 0x204 && !IsAircraftKind(Type) && !IsShipKind(Type);
    // A unit of weight 5000 or less leaves no tracks, nor does one whose parent is not a landscape
    // tile, for instance while something else carries it.
    if (!g_bTextureResolutionFull || !bGround || !m_pSpec || m_pSpec->nWeight <= 5000 || (State & STATE_ONE_SHOT) ||
        !IsLandscapeTile(pParent))
        return;
    // The tile that carries the unit keeps both records; the second, wider one marks a unit
    // that came over from another tile in this slice.
    CLandscapeTile* pTile = dynamic_cast<CLandscapeTile*>(pParent);
    if (!pTile)
        return;
    pTile->m_Tracks.push_back({m_vPosAtLastAI, vWorldPos, 1.0f});
    if (g_pLandscape && g_pLandscape->FindTile(&m_vPosAtLastAI) != pTile)
        pTile->m_Tracks.push_back({m_vPosAtLastAI, vWorldPos, fRadius / 3.0f});
}

void CMoveable::UpdateFormationSlot()
{
    CNavigator& nav = m_Navigator;
    if (nav.m_mt != MOVE_FOLLOW)
        return;
    // A navigator with a formation but no leader belongs to the leader itself, which clears out
    // dead members. A follower has a leader and a node, and has its own place updated through the
    // leader's formation.
    if (!nav.m_pLeader && nav.m_pFormation)
        nav.m_pFormation->PruneDead();
    else if (nav.m_pLeader && nav.m_pFollowerNode)
        if (const CNavigator* pLeaderNav = GetNavigator(nav.m_pLeader))
            if (pLeaderNav->m_pFormation)
                pLeaderNav->m_pFormation->IdleFollowerStep(nav.m_pFollowerNode);
}

void CMoveable::Destroy()
{
    // A unit of a battle plan's squad leaves it.
    if (m_pPlanMember) {
        auto* pMember = static_cast<CPlanSquadMember*>(m_pPlanMember);
        // The pointer is cleared before Detach, so anything that looks at this unit during the
        // call finds it already out of the squad.
        m_pPlanMember = nullptr;
        pMember->Detach();
    }
    CNavigator& nav = m_Navigator;
    if (HasNavigator() && nav.m_mt == MOVE_FOLLOW) {
        // The destroyed state comes first: the hand-over reads it, and the followers it
        // rebinds no longer name this unit when its removal is told to everyone.
        SetState(STATE_DESTROYED);
        if (!nav.m_pLeader && nav.m_pFormation) {
            // When another member takes over, the list lives on with it and must not be freed
            // here. Only when nobody can lead is it emptied and deleted.
            if (!nav.m_pFormation->PromoteLeader(nullptr)) {
                CFollowerList* pFormation = nav.m_pFormation;
                // The navigator lets go of the list before it is deleted, so no pointer to freed
                // memory is left for the removal that follows.
                nav.m_pFormation = nullptr;
                pFormation->Clear();
                delete pFormation;
            }
        } else if (nav.m_pFollowerNode) {
            // A follower gives up only its own slot; the formation stays with its leader.
            CFollowerList::ReleaseSlot(nav.m_pFollowerNode);
            nav.m_pFollowerNode = nullptr;
        }
    }
    // The base class comes last, after the squad and the formation have let go of the unit.
    CGameObject::Destroy();
}

int CMoveable::UpdateAnimations()
{
    CGameObject::UpdateAnimations();
    if (HasNavigator())
        m_Navigator.UpdateFrame();
    return 1;
}

void CMoveable::OnObjectRemoved(CGameObject* pObject)
{
    CGameObject::OnObjectRemoved(pObject);
    // The leader pointer must not outlive the leader, so the unit goes back to ordinary movement.
    // A ground unit or ship stops, while an aircraft keeps flying.
    if (HasNavigator() && m_Navigator.m_mt == MOVE_FOLLOW && m_Navigator.m_pLeader == pObject) {
        m_Navigator.m_pLeader = nullptr;
        m_Navigator.m_mt = MOVE_NORMAL;
        if (!HasType(Type, TYPE_AIRCRAFT))
            m_Navigator.Stop();
    }
}

void CMoveable::Save(std::vector<uint8_t>& out) const
{
    // The fields carry no tags, so their order and sizes are the format: ReadRecord must read the
    // base part, the navigator and then these fields in the same order. A field added here has to
    // be added there at the same place.
    CGameObject::Save(out);
    if (HasNavigator())
        m_Navigator.Save(out);
    PutF32(out, m_fDistTravelled);
    PutF32(out, m_fDistTravelledAtLastFuelDeduction);
    PutF32(out, m_fFuelGuzzled);
    PutU32(out, uint32_t(m_bOutOfFuel));
    PutF32(out, m_vPosAtLastAI.x);
    PutF32(out, m_vPosAtLastAI.y);
    PutF32(out, m_vPosAtLastAI.z);
    PutU32(out, uint32_t(m_nDiscoverResourceCounter));
    PutU32(out, uint32_t(m_bEnteredTransport));
    // Ids are written as two bytes, low byte first: 0x0123 is stored as 23 01.
    out.push_back(uint8_t(m_oiServiceTarget));
    out.push_back(uint8_t(m_oiServiceTarget >> 8));
    PutU32(out, uint32_t(m_nServiceState));
    // The kamikaze order and the service threshold: they steer the unit and are in its
    // checksum, so a loaded unit must have them as they were.
    PutU32(out, m_dwKamikazeFlags);
    out.push_back(uint8_t(m_oiKamikazeTarget));
    out.push_back(uint8_t(m_oiKamikazeTarget >> 8));
    PutF32(out, m_vKamikazeGround.x);
    PutF32(out, m_vKamikazeGround.y);
    PutF32(out, m_vKamikazeGround.z);
    PutF32(out, m_fKamikazeNearEnoughDistance);
    PutU32(out, uint32_t(m_nServiceThreshold));
}

void CMoveable::SaveRest(std::vector<uint8_t>& out) const
{
    // A second block apart from Save, with ReadRest as its reader and the same rule about order.
    CGameObject::SaveRest(out);
    if (HasNavigator())
        m_Navigator.SaveRest(out);
    // Whether an aircraft asked for an airfield's service: it asks once.
    PutU32(out, uint32_t(m_bAskedForAirfield));
}

bool CMoveable::ReadRest(CRecordReader& in, bool bApply)
{
    if (!CGameObject::ReadRest(in, bApply))
        return false;
    if (HasNavigator() && !m_Navigator.ReadRest(in, bApply))
        return false;
    int32_t bAsked = 0;
    // The flag is stored as 32 bits, but only 0 and 1 are accepted, so a damaged record is refused
    // here.
    if (!in.ReadI32(&bAsked) || (bAsked != 0 && bAsked != 1))
        return false;
    // With bApply false the record is read and checked in full but this field is left alone, so a
    // caller can test it first.
    if (bApply)
        m_bAskedForAirfield = bAsked;
    return true;
}

bool CMoveable::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CGameObject::ReadRecord(in, nLength, bApply))
        return false;
    // A length of zero or less ends after the base part: the fields of this class are not read and
    // keep their values.
    if (nLength <= 0)
        return true;
    // The navigator gets all the bytes that are left and must take just its own share, since the
    // fields below follow directly.
    if (HasNavigator() && !m_Navigator.ReadRecord(in, int(in.Left()), g_dwGameTime, bApply))
        return false;
    float fDist, fDistAtFuel, fGuzzled;
    int32_t bOut, nCounter, bEntered, nService;
    Vec3 vLast;
    uint16_t oiService;
    // The chain stops at the first failed read, and its order is that of Save.
    if (!(in.ReadF32(&fDist) && in.ReadF32(&fDistAtFuel) && in.ReadF32(&fGuzzled) && in.ReadI32(&bOut) &&
          in.ReadF32(&vLast.x) && in.ReadF32(&vLast.y) && in.ReadF32(&vLast.z) && in.ReadI32(&nCounter) &&
          in.ReadI32(&bEntered) && in.ReadU16(&oiService) && in.ReadI32(&nService)))
        return false;
    // UpdateService does nothing in an unknown state, so a unit loaded with one would never ask
    // for service again.
    if (nService < SERVICE_IDLE || nService > SERVICE_PARKED)
        return false;
    uint32_t dwKamikaze = 0;
    uint16_t oiKamikaze = 0;
    Vec3 vKamikaze;
    float fNear = 0.0f;
    int32_t nThreshold = 0;
    if (!(in.ReadU32(&dwKamikaze) && in.ReadU16(&oiKamikaze) && in.ReadF32(&vKamikaze.x) &&
          in.ReadF32(&vKamikaze.y) && in.ReadF32(&vKamikaze.z) && in.ReadF32(&fNear) && in.ReadI32(&nThreshold)))
        return false;
    // The id must be the empty one or lie inside the object table.
    if (oiKamikaze != kNoObject && oiKamikaze >= kMaxObjects)
        return false;
    // The fields of this class are assigned only after all their reads and checks have passed, so
    // a failure among them leaves them unchanged.
    if (bApply) {
        m_fDistTravelled = fDist;
        m_fDistTravelledAtLastFuelDeduction = fDistAtFuel;
        m_fFuelGuzzled = fGuzzled;
        m_bOutOfFuel = bOut;
        m_vPosAtLastAI = vLast;
        m_nDiscoverResourceCounter = nCounter;
        m_bEnteredTransport = bEntered;
        m_oiServiceTarget = oiService;
        m_nServiceState = nService;
        m_dwKamikazeFlags = dwKamikaze;
        m_oiKamikazeTarget = oiKamikaze;
        m_vKamikazeGround = vKamikaze;
        m_fKamikazeNearEnoughDistance = fNear;
        m_nServiceThreshold = nThreshold;
    }
    return true;
}

uint32_t CMoveable::MoveableChecksum() const
{
    // The sum starts from the value the base class left in Checksum and adds single fields, not
    // whole structures, so padding bytes cannot make two equal units differ.
    ChecksumSum sum(Checksum);
    auto add = [&sum](const void* p, uint32_t n) { sum.Add(p, n); };
    const CPath& path = m_Navigator.m_path;
    add(&path.nSteps, 4);
    add(&path.nCurrentStep, 4);
    // Only the steps in use are summed. Their number and the current step go in first, so paths of
    // different length differ even before their steps do.
    for (int i = 0; i < path.nSteps; ++i) {
        const PathStep& s = path.pSteps[i];
        add(&s.vPos.x, 4);
        add(&s.vPos.z, 4);
        add(&s.fCloseEnoughRadius, 4);
        add(&s.fLessAmountToMove, 4);
        add(&s.Type, 4);
        add(&s.why, 4);
        add(&s.dwTime, 4);
        add(&s.dwFlags, 4);
        add(&s.dwTimeStarted, 4);
    }
    add(&m_Navigator.m_whyMoving, 4);
    add(&m_Navigator.m_LastSplineState, 4);
    add(&m_Navigator.m_mt, 4);
    add(&m_Navigator.m_fSpeedLimit, 4);
    add(&m_Navigator.m_fCurrentSpeed, 4);
    add(&m_Navigator.m_bWasReversing[0], 4);
    add(&m_Navigator.m_bWasReversing[1], 4);
    add(&m_bEnteredTransport, 4);
    add(&m_oiServiceTarget, 2);
    add(&m_nServiceState, 4);
    add(&m_fDistTravelled, 4);
    add(&m_fDistTravelledAtLastFuelDeduction, 4);
    add(&m_fFuelGuzzled, 4);
    add(&m_bOutOfFuel, 4);
    // Height is left out here, as for the path steps and the kamikaze point: only x and z count.
    add(&m_vPosAtLastAI.x, 4);
    add(&m_vPosAtLastAI.z, 4);
    add(&m_nDiscoverResourceCounter, 4);
    add(&m_dwKamikazeFlags, 4);
    add(&m_oiKamikazeTarget, 2);
    add(&m_vKamikazeGround.x, 4);
    add(&m_vKamikazeGround.z, 4);
    add(&m_fKamikazeNearEnoughDistance, 4);
    return sum.Total();
}

void CMoveable::ComputeChecksum()
{
    // The base class must run first, because MoveableChecksum builds on the value it stores. The
    // member is replaced only when the whole sum is ready.
    CGameObject::ComputeChecksum();
    Checksum = MoveableChecksum();
}

void CMoveable::StartMovementAnimation()
{
    // The rate is a quarter of the ground speed in the unit record, so a speed of 60 gives 15;
    // without a record it is 0.
    const float fRate = m_pSpec ? float(m_pSpec->ground.wSpeed) / 4.0f : 0.0f;
    CAnimController* apControllers[2] = {pModelAnim, pFrameAnim};
    for (int i = 0; i < 2; ++i) {
        CAnimController* pAnim = apControllers[i];
        if (!pAnim)
            continue;
        // Only the model's own animation gets its mode set; the frame animation keeps the one it
        // has.
        if (i == 0)
            pAnim->SetMode(2);
        pAnim->Start(g_dwGameTime);
        pAnim->SetRate(fRate);
        // Both animations are started but held at once. UpdateMovementAnimation lets them run when
        // the unit moves.
        pAnim->Pause(1);
    }
}

void CMoveable::UpdateMovementAnimation()
{
    const int32_t bPause = IsMovingState() ? 0 : 1;
    // The model animation of type 0x202 is not tied to movement, though its frame animation still
    // is.
    if (pModelAnim && Type != 0x202)
        pModelAnim->Pause(bPause);
    if (pFrameAnim)
        pFrameAnim->Pause(bPause);
}

void CMoveable::Dump(int nLevel)
{
    CGameObject::Dump(nLevel);
    // Without a positive level only the base class is asked to dump.
    if (nLevel <= 0)
        return;
    const CNavigator& nav = m_Navigator;
    TracePrint(nLevel, " CMoveable: Pos(%f,%f,%f) Rot(%f,%f,%f)", vPos.x, vPos.y, vPos.z, eRot.x, eRot.y, eRot.z);
    TracePrint(nLevel,
               " m_whyMoving=%d m_LastSplineState=%d m_mt=%d m_fSpeedLimit=%f m_fCurrentSpeed=%f "
               "m_bWasReversing=%d,%d",
               nav.m_whyMoving, nav.m_LastSplineState, nav.m_mt, nav.m_fSpeedLimit, nav.m_fCurrentSpeed,
               nav.m_bWasReversing[0], nav.m_bWasReversing[1]);
    TracePrint(nLevel,
               " m_fDistTravelled=%f m_fDistTravelledAtLastFuelDeduction=%f m_fFuelGuzzled=%f m_bOutOfFuel=%d "
               "m_vPosAtLastAI=(%f,%f,%f) m_nDiscoverResourceCounter=%d m_dwKamikazeFlags=%d m_oiKamikazeTarget=%d "
               "m_vKamikazeGround=(%f,%f,%f) m_fKamikazeNearEnoughDistance=%f m_bEnteredTransport=%d",
               m_fDistTravelled, m_fDistTravelledAtLastFuelDeduction, m_fFuelGuzzled, m_bOutOfFuel, m_vPosAtLastAI.x,
               m_vPosAtLastAI.y, m_vPosAtLastAI.z, m_nDiscoverResourceCounter, int(m_dwKamikazeFlags),
               m_oiKamikazeTarget, m_vKamikazeGround.x, m_vKamikazeGround.y, m_vKamikazeGround.z,
               m_fKamikazeNearEnoughDistance, m_bEnteredTransport);
    TracePrint(nLevel, " m_path.nSteps=%d m_path.nCurrentStep=%d", nav.m_path.nSteps, nav.m_path.nCurrentStep);
    // The pointer is tested as well as the count, so a path without its steps can still be dumped.
    for (int i = 0; i < nav.m_path.nSteps && nav.m_path.pSteps; ++i) {
        const PathStep& st = nav.m_path.pSteps[i];
        TracePrint(nLevel,
                   " vPos=(%f,%f,%f) fCloseEnoughRadius=%f fLessAmountToMove=%f Type=%d why=%d dwTime=%d dwFlags=%d "
                   "dwTimeStarted=%d",
                   st.vPos.x, st.vPos.y, st.vPos.z, st.fCloseEnoughRadius, st.fLessAmountToMove, st.Type, st.why,
                   int(st.dwTime), int(st.dwFlags), int(st.dwTimeStarted));
    }
}
