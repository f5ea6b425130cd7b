// The transport aircraft's own steps of the carrier protocol, and what it shares with the
// para-drop plane.
#include "units/TransportAircraft.h"

#include "RecordBytes.h"
#include "match/MatchGlobals.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectRecord.h"
#include "units/Airfield.h"

namespace {

// A unit let out walks to its place of the pattern and stops there.
constexpr float kWalkOffClose = 0.0f;

struct PatternPoint {
    float x, z;
};

// The walk-off places by n mod 8.
constexpr PatternPoint kWalkOff[8] = {
    {20.0f, 0.0f}, {10.0f, -10.0f}, {10.0f, 10.0f}, {0.0f, -20.0f},
    {0.0f, 20.0f}, {-10.0f, -10.0f}, {-10.0f, 10.0f}, {-20.0f, 0.0f},
};

// The evacuation rays by n / 4: the first distance of the ray and its direction (each
// component -1, 0 or +1); the k-th place of a ray lies k further out.
struct EvacuationRay {
    float fFirst;
    float sx, sz;
};
constexpr EvacuationRay kEvacuation[8] = {
    {15.0f, 1.0f, 0.0f},  {7.5f, 1.0f, -1.0f},  {7.5f, 1.0f, 1.0f},   {15.0f, 0.0f, -1.0f},
    {15.0f, 0.0f, 1.0f},  {7.5f, -1.0f, -1.0f}, {7.5f, -1.0f, 1.0f},  {15.0f, -1.0f, 0.0f},
};

bool IsInfantryCarried(uint32_t dwType) { return dwType >= 0xCA01 && dwType <= 0xCA05; }

} // namespace

bool GetWalkOffOffset(Vec3* pV, int n)
{
    if (!pV || n < 0 || n >= kFlyingCarrierPatternPlaces) return false;
    const PatternPoint& p = kWalkOff[n % 8];
    pV->x += p.x;
    pV->z += p.z;
    return true;
}

bool GetEvacuationOffset(Vec3* pV, int n)
{
    if (!pV || n < 0 || n >= kFlyingCarrierPatternPlaces) return false;
    const EvacuationRay& r = kEvacuation[n / 4];
    const float a = float(n % 4) + r.fFirst;
    pV->x += r.sx * a;
    pV->z += r.sz * a;
    return true;
}

// ---- Shared by both flying carriers -------------------------------------------------------

bool IsCarriedTank(const CGameObject* pUnit)
{
    if (!pUnit) return false;
    const uint32_t t = pUnit->Type;
    return (HasType(t, 0xAA00) || HasType(t, 0xA00)) && !HasType(t, 0xC200);
}

bool FlyingCarrierCanCarry(const CCarrier& carrier, int32_t bLoadedTank, const CGameObject* pUnit)
{
    if (!pUnit || pUnit->m_wPlayer != carrier.Host()->m_wPlayer) return false;
    const uint32_t t = pUnit->Type;
    if ((t & TYPE_CARRIER) || HasType(t, TYPE_AIRCRAFT) || bLoadedTank) return false;
    const bool bLandVehicle = t == 0x202 || HasType(t, 0xAA00) || HasType(t, 0xA00);
    if (bLandVehicle && !HasType(t, 0xC200)) return carrier.m_PickUp.empty() && carrier.m_nCarrying == 0;
    return IsInfantryCarried(t);
}

void FlyingCarrierWaitForBoarding(CCarrier& carrier)
{
    if (carrier.m_PickUp.empty()) {
        carrier.m_CarrierState = CARRIER_COLLECTING;
        return;
    }
    carrier.CCarrier::WaitForBoarding();
}

void FlyHomeAfterUnload(CAircraft* pAircraft)
{
    CGameObject* pHome = pAircraft ? pAircraft->GetHomeAirfield() : nullptr;
    const CAirfield* pAirfield = AsAirfield(pHome);
    if (!pAirfield || !pAircraft->HasNavigator()) return;
    const Vec3 v = pAirfield->m_vApproach;
    pAircraft->m_Navigator.MoveTo(&v, 0.0f, 10.0f, kCarrierMovePlayer);
}

// ---- The transport aircraft -----------------------------------------------------------------

CGameObject* ConstructTransportAircraft(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CTransportAircraft(pMsg, pSpec);
}

CTransportAircraft::CTransportAircraft(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
    : TCarrierObject<CAircraftExt>(pMsg, pSpec, CarrierTransportAircraft)
{
    Type = TYPE_TRANSPORT_AIRCRAFT;
    m_CarrierState = CARRIER_COLLECTING;
    RecomputeRates();
}

CTransportAircraft::~CTransportAircraft() = default;

bool CTransportAircraft::CanCarry(CGameObject* pUnit) { return FlyingCarrierCanCarry(*this, m_bLoadedTank, pUnit); }

void CTransportAircraft::WaitForBoarding() { FlyingCarrierWaitForBoarding(*this); }

void CTransportAircraft::OnBoarded(CMoveable* pUnit)
{
    if (IsCarriedTank(pUnit)) m_bLoadedTank = 1;
    // The weight lowers the top speed, and the turn and climb rates follow it.
    RecomputeRates();
}

void CTransportAircraft::PrepareUnload()
{
    m_bChoosingUnloadPoint = 1;
    m_bUnloadOrdered = 1;
    m_bReadyToUnload = 1;
}

void CTransportAircraft::GoToUnloadPoint()
{
    StopCarrier();
    m_bReadyToUnload = 0;
    m_bChoosingUnloadPoint = 0;
    Vec3 q = m_vUnLoad;
    if (HasNavigator()) m_Navigator.GetReachablePoint(&q, &m_vUnLoad);
    GiveMove(this, q, 0.0f, 10.0f, kCarrierMovePlayer);
    SetDefencePosition(&q);
    m_CarrierState = CARRIER_UNLOADING;
}

void CTransportAircraft::UnloadNext()
{
    // Only once it has set down.
    if (!(State & STATE_STOPPED)) return;
    if (m_Carried.empty()) {
        // Nobody aboard (a loaded record can leave a carrier so): the unload is over.
        m_nDeployed = 0;
        FinishUnloadStep();
        return;
    }
    m_bUnLoading = 1;
    const CarriedUnit r = m_Carried[0];
    m_lWeightInside -= r.m_lWeight;
    RecomputeRates();
    UpdateTransform(0);
    const Vec3 vBehind(0.0f, 0.0f, -5.0f);
    Vec3 e;
    VectorTransform(&e, &vBehind, &mWorld);
    CGameObject* pUnit = BirthFromRecord(r, e, 0.0f);
    if (!pUnit) {
        // No unit could be born: the record stays aboard and the next interval tries again.
        m_lWeightInside += r.m_lWeight;
        RecomputeRates();
        m_dwLastUnload = g_dwGameTime;
        m_bUnLoading = 0;
        return;
    }
    Vec3 t = vWorldPos;
    GetWalkOffOffset(&t, m_nDeployed);
    GiveMove(pUnit, t, 0.0f, kWalkOffClose, kCarrierMoveSelf);
    RestoreFromRecord(r, pUnit);
    if (!IsInfantryCarried(pUnit->Type)) m_bLoadedTank = 0;
    FinishUnloadStep();
}

void CTransportAircraft::OnUnloadEnded() { FlyHomeAfterUnload(this); }

int CTransportAircraft::CountCarriedCasualties() { return EvacuateOrCountLost(); }

int CTransportAircraft::EvacuateOrCountLost()
{
    if (IsAirborne()) return m_nCarrying;
    int nLost = 0;
    m_bUnLoading = 1;
    for (const CarriedUnit& r : m_Carried) {
        Vec3 p = vWorldPos;
        GetEvacuationOffset(&p, m_nDeployed);
        if (CGameObject* pUnit = BirthFromRecord(r, p, 0.0f))
            RestoreFromRecord(r, pUnit);
        else
            ++nLost;
        ++m_nDeployed;
    }
    m_Carried.clear();
    m_nCarrying = 0;
    m_bUnLoading = 0;
    return nLost;
}

// ---- Record and checksum ----------------------------------------------------------------------

void CTransportAircraft::SaveOwn(std::vector<uint8_t>& out, int nPlace) const
{
    if (nPlace == OWN_AFTER_UNLOAD_POINT) PutU32(out, uint32_t(m_bLoadedTank));
}

bool CTransportAircraft::ReadOwn(CRecordReader& in, int nPlace, bool bApply)
{
    if (nPlace != OWN_AFTER_UNLOAD_POINT) return true;
    int32_t b = 0;
    if (!in.ReadI32(&b)) return false;
    if (bApply) m_bLoadedTank = b;
    return true;
}

uint32_t CTransportAircraft::ChecksumOwn(uint32_t dwSum, int nPlace) const
{
    return nPlace == OWN_AFTER_UNLOAD_POINT ? UpdateChecksum(dwSum, &m_bLoadedTank, 4, 0) : dwSum;
}
