// The parachutist: the flight track of a drop, the chute, and the landing that gives back
// the unit it stands for.
#include "units/Paratrooper.h"

#include "3derr.h"
#include "3dmath.h"
#include "ModelAnim.h"
#include "RecordBytes.h"
#include "SimMath.h"
#include "interface/InterfaceSeams.h"
#include "landscape/Landscape.h"
#include "match/GameRand.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/ObjectRemoval.h"
#include "match/Player.h"
#include "movement/ObjectGrid.h"
#include "movement/PathPlanner.h"
#include "objects/KindLookup.h"
#include "objects/ObjectRecord.h"
#include "shell/TraceFile.h"
#include "units/CarriedUnit.h"

#include <algorithm>
#include <cmath>


namespace {

// The grid's land flag.
constexpr uint32_t kLandFlag = 0x1;
// The share of the height to the target that a machine gunner and any other kind fall freely.
constexpr uint32_t kMachineGunnerType = 0xCA05;
// From 100 above the target a machine gunner falls 70 before the chute phase and other kinds fall
// 30.
constexpr float kMachineGunnerFreeFall = 0.7f;
constexpr float kFreeFall = 0.3f;
// Gravity of projectiles and parachutists, and half of it.
constexpr float kGravity = 58.8399f;
constexpr float kHalfGravity = 29.41995f;
// Track keys of the free fall, ms apart.
constexpr uint32_t kKeyStep = 200;
// The chute opens this long before the free fall ends.
constexpr uint32_t kChuteLead = 600;
// A drop without a ballistic solution sinks this far over water; a landing in water is this
// far below the surface.
constexpr float kNoSolutionSink = 25.0f;
constexpr float kDrowningDepth = 20.0f;
// Descent speeds under the chute.
constexpr float kInfantryDescent = 4.5f;
constexpr float kOtherDescent = 6.0f;

// Without a grid no place counts as land, so drops and landings are treated as over water.
bool IsLandAt(float x, float z) { return g_pObjectGrid && g_pObjectGrid->IsAreaFlagged(kLandFlag, 0.0f, x, z); }

float LandscapeHeightAt(float x, float z)
{
    return g_pLandscape ? g_pLandscape->GetHeight(x, z, g_pLandscape->GetBaseHeight()) : 0.0f;
}

// The range includes the machine gunner's code, 0xCA05.
bool IsInfantryKind(int32_t nType) { return nType >= 0xCA01 && nType <= 0xCA05; }

bool IsLocalOwner(const CGameObject* pObject) { return pObject->m_wPlayer == g_nLocalPlayer; }

void CountLost(int nPlayer)
{
    if (nPlayer >= 0 && nPlayer < kPlayerCount)
        ++g_aPlayers[nPlayer].m_anPeriod[STAT_LOSSES];
}

bool IsFiniteVec(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

void JoinGroups(uint16_t oi, const int32_t anGroups[kUnitGroupCount])
{
    for (int g = 0; g < kUnitGroupCount; ++g) {
        // The array holds one flag per group, not a list of group numbers, so a unit may join
        // several.
        if (!anGroups[g])
            continue;
        AddToUnitGroup(oi, g);
        MarkUnitGroupButton(g);
    }
}

int IsUnitInGroup(int nGroup, uint16_t oi)
{
    if (nGroup < 0 || nGroup >= kUnitGroupCount)
        return 0;
    return IsInUnitGroup(nGroup, oi) ? 1 : 0;
}

void RestoreCarriedTravel(CMoveable* pUnit, float fDistTravelled, float fDistTravelledAtLastFuel, float fFuelGuzzled)
{
    if (!pUnit)
        return;
    pUnit->m_fDistTravelled = fDistTravelled;
    pUnit->m_fDistTravelledAtLastFuelDeduction = fDistTravelledAtLastFuel;
    // Only a kind built from parts has a fuel capacity to keep; the unit keeps at least 3.
    if (pUnit->m_pSpec && pUnit->m_pSpec->pDesign) {
        // With a capacity of 50, a used amount of 49 is cut to 47, which leaves 3.
        const float fMost = pUnit->GetFuelCapacity() - 3.0f;
        pUnit->m_fFuelGuzzled = fFuelGuzzled > fMost ? fMost : fFuelGuzzled;
    }
}

// ---- Construction ---------------------------------------------------------------------------

CParatrooper::CParatrooper(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CInfantry(pMsg, pSpec)
{
    // The body plays nothing while it hangs under the chute.
    delete pModelAnim;
    // Cleared after the deletion, so that later code sees no animation instead of a freed one.
    pModelAnim = nullptr;
    Type = kParatrooperType;
    // Makes this object the receiver of the navigator's orders. Its handlers leave the track
    // alone, so an order cannot pull a parachutist off the drop.
    if (HasNavigator())
        m_Navigator.m_pOrders = this;
}

CParatrooper::~CParatrooper()
{
    // Cleared just when it still points here, so another receiver set in the meantime is kept.
    if (m_Navigator.m_pOrders == this)
        m_Navigator.m_pOrders = nullptr;
}

CParatrooper* AsParatrooper(CGameObject* pObject)
{
    if (!pObject || pObject->Type != kParatrooperType)
        return nullptr;
    return dynamic_cast<CParatrooper*>(pObject);
}

CGameObject* ConstructParatrooper(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CParatrooper(pMsg, pSpec);
}

// ---- Navigator orders -----------------------------------------------------------------------

int CParatrooper::OnMoveOrder(CNavigator& /*nav*/) { return 1; }

int CParatrooper::OnCancelOrder(CNavigator& /*nav*/) { return 1; }

int CParatrooper::MoveTo(CNavigator& /*nav*/, const Vec3* /*pPos*/, float /*fLessAmountToMove*/,
                         float /*fCloseEnoughRadius*/, int /*why*/)
{
    // Does nothing with the target: the flight follows the track that Drop laid.
    return 0;
}

// ---- The carried unit -----------------------------------------------------------------------

void CParatrooper::SetCarriedState(uint32_t dwHitPoints, float fDistTravelled, const int32_t anGroups[kUnitGroupCount],
                                   float fDistTravelledAtLastFuel, float fFuelGuzzled, int32_t nSpecIndex,
                                   const int32_t* pRounds, int nRounds)
{
    // m_Carried is the copy that outlives the jump: Land builds the new unit from it. A null group
    // array is stored as no groups.
    m_Carried.m_dwHitPoints = int32_t(dwHitPoints);
    m_Carried.m_fDistTravelled = fDistTravelled;
    for (int g = 0; g < kUnitGroupCount; ++g)
        m_Carried.Groups[g] = anGroups ? anGroups[g] : 0;
    m_Carried.m_fDistTravelledAtLastFuel = fDistTravelledAtLastFuel;
    m_Carried.m_fFuelGuzzled = fFuelGuzzled;
    m_Carried.nSpecIndex = nSpecIndex;
    // The parachutist's own hit points while in the air. Land hands on the figure stored in
    // m_Carried instead.
    m_dwCurrentHitPoints = dwHitPoints;

    // Groups are part of the local player's interface, so other owners' flags are stored but not
    // joined.
    if (IsLocalOwner(this))
        JoinGroups(m_oi, m_Carried.Groups);

    SetRoundsInOrder(this, pRounds, nRounds);
    RestoreCarriedTravel(this, fDistTravelled, fDistTravelledAtLastFuel, fFuelGuzzled);
}

// ---- The chute ------------------------------------------------------------------------------

void CParatrooper::CreateChute(C3DModel* pChute)
{
    // Drop and ReadRecord both call this; an existing chute is kept, so there is at most one.
    if (m_pChute)
        return;
    // After loading, no plane is at hand to name the model, so it is taken from the para-drop
    // plane in the owner's own unit records.
    if (!pChute && m_wPlayer < kMaxPlayers) {
        const int i = FindSpecIndexByType(int32_t(kParaDropPlaneType), g_aUnitSpecs[m_wPlayer],
                                          g_anUnitSpecCount[m_wPlayer]);
        if (const UnitSpec* pPlane = GetUnitSpec(m_wPlayer, i))
            pChute = pPlane->pConstructionModel;
    }
    // Without a parachute model the node stays empty: it shows nothing.
    auto* pNode = new C3DObject();
    pNode->Init(pChute, m_wPlayer < kPlayerCount ? &g_aPlayers[m_wPlayer] : nullptr, 0x10000000);
    pNode->SetPosition(0.0f, 0.0f, 0.0f);
    // The unit's own bounds stay as they are: hit tests never see the canopy.
    Attach(pNode, 0);
    // Attached from the start but invisible until OpenChute.
    pNode->Hide();
    m_pChute = pNode;
}

void CParatrooper::OpenChute()
{
    if (m_pChute) {
        m_pChute->Show();
        if (m_pChute->pModelAnim) {
            m_pChute->pModelAnim->SetMode(1);
            m_pChute->pModelAnim->Start(g_dwGameTime);
        }
    }
    // Set even when there is no chute to show; otherwise UpdateSlice would call this again at
    // every step.
    m_bOpenedChute = 1;
}

// ---- The drop -------------------------------------------------------------------------------

void CParatrooper::Drop(const CEuler& planeRotation, float x, float y, float z, const Vec3& vTarget,
                        float fPlaneSpeed, C3DModel* pChute)
{
    float fSpeed = fPlaneSpeed / 2.0f;
    // At speed 0 the flight time below would become 0 / 0, which counts as no solution, so a
    // default speed takes its place.
    if (fSpeed == 0.0f) {
        TracePrint(1, "WARNING : Speed of plane to drop chuter from is 0!");
        fSpeed = kDefaultDropSpeed;
    }

    const Vec3 P(x, y, z);
    const CEuler rot(0.0f, 0.0f, 0.0f, kBirthRotationOrder);
    SetPosition(P);
    // The body hangs upright, whatever the plane's attitude; the plane's rotation is used below
    // for the path alone.
    SetRotationOrder(rot.m_nOrder);
    SetRotation(0.0f, 0.0f, 0.0f);
    QuantizeTransform();
    CreateChute(pChute);
    // The path planner is switched off, since the spline track moves the unit from here on.
    if (m_Navigator.m_pPlanner)
        m_Navigator.m_pPlanner->m_dwFlags &= ~PLANNER_ACTIVE;

    const UnitSpec* pCarried = GetUnitSpec(m_wPlayer, m_Carried.nSpecIndex);
    const float fShare = pCarried && pCarried->nTypeCode == int32_t(kMachineGunnerType) ? kMachineGunnerFreeFall : kFreeFall;
    // Negative when the target lies lower: from height 100 to a target at 0 the share 0.3 gives
    // -30.
    const float fFall = (vTarget.y - P.y) * fShare;

    // The free fall: -G/2 t^2 + vs t - fall = 0, the later root.
    float fSinPitch = 0.0f, fCosPitch = 0.0f;
    SimSinCos(planeRotation.x, &fSinPitch, &fCosPitch);
    const float vs = fSpeed * fSinPitch;
    // Level flight (vs = 0) with a fall of -30 gives 4 x 29.42 x 30, about 3530; the root is 59.4
    // and the time about 1.01 s. A target far enough above makes this negative, and the root is
    // then not a number.
    const float fDisc = vs * vs - 4.0f * kHalfGravity * fFall;
    const float fTime = (vs + std::sqrt(fDisc)) / kGravity;
    const float fRange = fSpeed * fCosPitch * fTime;
    const float fFlight = fRange / (fCosPitch * fSpeed);

    CSpline& track = m_Navigator.m_Spline;
    track.Clear();
    Vec3 E = P;
    // Written as negated comparisons so that a value that is not a number, which fails every
    // comparison, lands here together with the negative ones.
    if (!(fRange >= 0.0f) || !(fFlight >= 0.0f)) {
        // No solution: a short track where it is, the chute open at once.
        m_dwTimeToOpenChute = 0;
        if (!IsLandAt(P.x, P.z)) {
            E.y -= kNoSolutionSink;
            m_bDrowning = 1;
        }
        track.AddKey(0, &E, &rot, -1);
        // Two keys at the same spot give the track a length of 200 ms, after which UpdateSlice
        // lands the unit.
        track.AddKey(kKeyStep, &E, &rot, -1);
    } else {
        // The drift runs along the plane's heading.
        float fSinYaw = 0.0f, fCosYaw = 0.0f;
        SimSinCos(planeRotation.y, &fSinYaw, &fCosYaw);
        const float fHorizontal = fSpeed * fCosPitch;
        // The fall stops here for keys past the end of the flight. In the example above the key at
        // 1000 ms has dropped 29.4, and the one at 1200 ms is held at 30.
        const float fMaxDrop = kHalfGravity * fFlight * fFlight;
        // One step is added so that the last key does not lie before the end of the fall: about
        // 1010 ms gives keys up to 1200.
        const uint32_t dwEnd = uint32_t(FloatToInt(fFlight * 1000.0f)) + kKeyStep;
        uint32_t dwLast = 0;
        for (uint32_t dwMs = 0; dwMs <= dwEnd; dwMs += kKeyStep) {
            const float s = float(dwMs) / 1000.0f;
            const float fDrop = std::min(kHalfGravity * s * s, fMaxDrop);
            const float fAlong = s * fHorizontal;
            const Vec3 vKey(P.x + fAlong * fSinYaw, P.y + (s * vs - fDrop), P.z + fAlong * fCosYaw);
            track.AddKey(dwMs, &vKey, &rot, -1);
            E = vKey;
            dwLast = dwMs;
        }

        // Scatter: one draw, the same shift along x and z, reused for the descent speed.
        const float r = float(GameRand());
        // Maps a draw from 0 to 32767 onto -25 to +25. The shift comes after the free-fall keys,
        // so it is covered while sinking under the chute.
        const float j = r / 32767.0f * 50.0f - 25.0f;
        E.x += j;
        E.z += j;

        // Measured at the shifted point, as the ground there may be higher or lower than under the
        // fall's end.
        float h = LandscapeHeightAt(E.x, E.z);
        float d = E.y - h;
        if (d > 0.0f) {
            float v = m_pSpec && IsInfantryKind(m_pSpec->nTypeCode) ? kInfantryDescent : kOtherDescent;
            // Varies the speed by up to 1.25 either way: infantry sinks at 3.25 to 5.75, other
            // kinds at 4.75 to 7.25. The largest shift goes with the fastest descent, as both use
            // r.
            v += r / 32767.0f * 2.5f - 1.25f;
            m_bDrowning = 0;
            if (!IsLandAt(E.x, E.z)) {
                // Over water the track runs on to 20 below the surface. The longer way is added to
                // d as well, so the descent speed stays the same.
                d += kDrowningDepth;
                h -= kDrowningDepth;
                m_bDrowning = 1;
            }
            // With the last fall key at 1200 the chute opens at 600 ms. The comparison keeps the
            // unsigned difference from wrapping on a short fall.
            m_dwTimeToOpenChute = dwLast > kChuteLead ? dwLast - kChuteLead : 0;
            E.y = h;
            // A height of 45 at speed 4.5 takes 10000 ms. At least one key step is kept, so that
            // the last two keys do not fall together just above the ground.
            const int32_t nDescent = std::max<int32_t>(int32_t(kKeyStep), FloatToInt(d / v * 1000.0f));
            track.AddKey(dwLast + uint32_t(nDescent), &E, &rot, -1);
        }
    }

    // Land uses this end of the track as the landing place, not the position of the moment.
    m_vLastPos = E;
    // Started after the last key is in, since the duration and the chute's time count from here.
    track.Start(g_dwGameTime);
    SetState(STATE_MOVING_KEPT);
    if (g_pLandscape)
        g_pLandscape->AssignToTile(this);
    // UpdateSlice opens the chute just when this is set, so a parachutist that has not been
    // dropped yet keeps it closed.
    m_bCreatedSpline = 1;
}

// ---- The flight step ------------------------------------------------------------------------

int CParatrooper::UpdateSlice(int bStep)
{
    if (!CInfantryAnimated::UpdateSlice(bStep))
        return 0;
    if (!bStep)
        return 1;

    const CSpline& track = m_Navigator.m_Spline;
    // The time flown so far, in track time, the measure in which m_dwTimeToOpenChute is given.
    const uint32_t dwTrackTime = track.m_dwLastTime - track.m_dwStartTime;
    if (dwTrackTime >= m_dwTimeToOpenChute && !m_bOpenedChute && m_bCreatedSpline)
        OpenChute();
    if (m_bOpenedChute && m_pChute && m_pChute->pModelAnim && m_pChute->pModelAnim->m_dwState != ANIM_STOPPED)
        m_pChute->pModelAnim->Update(g_dwGameTime);

    // The ground may rise above the track before its end. A drowning unit is left out because its
    // track goes below the surface on purpose, and it lands when the track ends.
    if (!m_bDrowning && vWorldPos.y < LandscapeHeightAt(vWorldPos.x, vWorldPos.z)) {
        Land();
        // Land has removed this object, so no member may be touched afterwards.
        return 0;
    }
    // Reached by units that did not meet the ground early, including the drowning ones.
    if (track.m_dwLastTime - track.m_dwStartTime < track.GetDuration())
        return 1;
    Land();
    return 0;
}

void CParatrooper::Land()
{
    // Everything the new unit needs is taken before the parachutist removes itself.
    const ParatrooperCarried carried = m_Carried;
    const Vec3 vLanding = m_vLastPos;
    const int nOwner = m_wPlayer;
    const uint16_t oiSelf = m_oi;
    const bool bLocal = IsLocalOwner(this);
    // Asked now because the selection is looked up by the id that is about to be removed.
    const bool bSelected = bLocal && IsOwnSelected(oiSelf);

    // The object is gone after this line.
    RemoveObjectById(oiSelf);

    // A landing in water costs the unit: it is counted as lost and no new one is born.
    if (!IsLandAt(vLanding.x, vLanding.z)) {
        CountLost(nOwner);
        return;
    }
    const uint16_t oi = GetNextObjectId(nOwner);
    CGameObject* pUnit = nullptr;
    if (oi != kNoObject) {
        ObjectBirthMessage msg = MakeBirthMessage(oi, nOwner, carried.nSpecIndex, vLanding, 0.0f);
        pUnit = BirthObject(&msg);
    }
    if (!pUnit) {
        // No index left or a unit record that no longer exists: the unit is lost.
        EngineTrace("parachutist of player %d: the unit of record %d could not be born again", nOwner,
                    int(carried.nSpecIndex));
        CountLost(nOwner);
        return;
    }
    // Replaces the hit points given at birth, so a damaged unit does not come out of the jump
    // repaired.
    pUnit->m_dwCurrentHitPoints = uint32_t(carried.m_dwHitPoints);
    if (bLocal) {
        // The new unit has its own object id, so groups and selection have to be set up again for
        // it.
        JoinGroups(pUnit->m_oi, carried.Groups);
        if (bSelected)
            SelectOwnObject(pUnit);
    }
    // RestoreCarriedTravel ignores null, so a unit that is not a moveable needs no test here.
    RestoreCarriedTravel(AsMoveable(pUnit), carried.m_fDistTravelled, carried.m_fDistTravelledAtLastFuel,
                         carried.m_fFuelGuzzled);
}

// ---- Record, checksum and dump --------------------------------------------------------------

void CParatrooper::Save(std::vector<uint8_t>& out) const
{
    // Builds directly on the armed level, as do ReadRecord, ComputeChecksum and Dump. The record's
    // two sides have to keep the same base and the same order of fields.
    CArmed::Save(out);
    PutF32(out, m_vLastPos.x);
    PutF32(out, m_vLastPos.y);
    PutF32(out, m_vLastPos.z);
    PutU32(out, m_dwTimeToOpenChute);
    PutU32(out, uint32_t(m_bOpenedChute));
    PutU32(out, uint32_t(m_bCreatedSpline));
    PutU32(out, uint32_t(m_Carried.m_dwHitPoints));
    PutF32(out, m_Carried.m_fDistTravelled);
    for (int32_t g : m_Carried.Groups)
        PutU32(out, uint32_t(g));
    PutU32(out, uint32_t(m_Carried.nSpecIndex));
    PutF32(out, m_Carried.m_fDistTravelledAtLastFuel);
    PutF32(out, m_Carried.m_fFuelGuzzled);
    PutU32(out, uint32_t(m_bDrowning));
}

bool CParatrooper::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CArmed::ReadRecord(in, nLength, bApply))
        return false;
    if (nLength <= 0)
        return true;
    Vec3 vLast;
    uint32_t dwOpen = 0;
    int32_t bOpened = 0, bCreated = 0, bDrowning = 0;
    // Values are gathered in locals first, so a short or damaged record leaves this class's
    // members as they were.
    ParatrooperCarried carried;
    bool bOk = in.ReadF32(&vLast.x) && in.ReadF32(&vLast.y) && in.ReadF32(&vLast.z) && in.ReadU32(&dwOpen) &&
               in.ReadI32(&bOpened) && in.ReadI32(&bCreated) && in.ReadI32(&carried.m_dwHitPoints) &&
               in.ReadF32(&carried.m_fDistTravelled);
    // Once a read has failed, bOk ends the loop and the reads after it are skipped.
    for (int g = 0; bOk && g < kUnitGroupCount; ++g)
        bOk = in.ReadI32(&carried.Groups[g]);
    bOk = bOk && in.ReadI32(&carried.nSpecIndex) && in.ReadF32(&carried.m_fDistTravelledAtLastFuel) &&
          in.ReadF32(&carried.m_fFuelGuzzled) && in.ReadI32(&bDrowning);
    if (!bOk) {
        EngineTrace("parachutist record of object %d is short", int(m_oi));
        return false;
    }
    // Values that are not finite would spread into positions and fuel figures. An index of -1 is
    // accepted and stands outside the table, so a unit without a record can still be read.
    if (!IsFiniteVec(vLast) || !std::isfinite(carried.m_fDistTravelled) ||
        !std::isfinite(carried.m_fDistTravelledAtLastFuel) || !std::isfinite(carried.m_fFuelGuzzled) ||
        carried.nSpecIndex < -1 || carried.nSpecIndex >= kMaxUnitSpecs) {
        EngineTrace("parachutist record of object %d is damaged", int(m_oi));
        return false;
    }
    // A trial read ends here, after the same checks as a real one.
    if (!bApply)
        return true;
    m_vLastPos = vLast;
    m_dwTimeToOpenChute = dwOpen;
    m_bOpenedChute = bOpened;
    m_bCreatedSpline = bCreated;
    m_Carried = carried;
    m_bDrowning = bDrowning;
    // The chute is not part of the record: a parachutist still in the air gets it back.
    CreateChute(nullptr);
    // Shown or hidden to match the loaded flag, because CreateChute leaves a new node hidden and
    // UpdateSlice does not open a chute twice.
    if (m_pChute) {
        if (m_bOpenedChute)
            m_pChute->Show();
        else
            m_pChute->Hide();
    }
    return true;
}

void CParatrooper::ComputeChecksum()
{
    CArmed::ComputeChecksum();
    uint32_t dwSum = Checksum;
    auto add = [&dwSum](const void* p, uint32_t n, int bFloat) { dwSum = UpdateChecksum(dwSum, p, n, bFloat); };
    // The height of the landing point is left out of the sum, though Save writes it.
    add(&m_vLastPos.x, 4, 1);
    add(&m_vLastPos.z, 4, 1);
    add(&m_dwTimeToOpenChute, 4, 0);
    add(&m_bOpenedChute, 4, 0);
    add(&m_bCreatedSpline, 4, 0);
    add(&m_Carried.m_dwHitPoints, 4, 0);
    add(&m_Carried.m_fDistTravelled, 4, 1);
    // The stored flags count for every owner, unlike group membership itself, which exists just
    // for the local player.
    for (const int32_t& g : m_Carried.Groups)
        add(&g, 4, 0);
    add(&m_Carried.nSpecIndex, 4, 0);
    add(&m_Carried.m_fDistTravelledAtLastFuel, 4, 1);
    add(&m_Carried.m_fFuelGuzzled, 4, 1);
    add(&m_bDrowning, 4, 0);
    Checksum = dwSum;
}

void CParatrooper::Dump(int nLevel)
{
    CArmed::Dump(nLevel);
    // At level 0 or below this class adds nothing to the base's output.
    if (nLevel <= 0)
        return;
    const int32_t* g = m_Carried.Groups;
    TracePrint(nLevel,
               " m_vLastPos=%.2f %.2f %.2f m_dwTimeToOpenChute=%d m_bOpenedChute=%d m_bCreatedSpline=%d "
               "m_dwHitPoints=%d m_fDistTravelled=%.2f m_fDistTravelledAtLastFuel=%.2f m_fFuelGuzzled=%.2f "
               "m_bDrowning=%d Groups: %d %d %d %d %d %d %d %d %d %d",
               double(m_vLastPos.x), double(m_vLastPos.y), double(m_vLastPos.z), int(m_dwTimeToOpenChute),
               m_bOpenedChute, m_bCreatedSpline, m_Carried.m_dwHitPoints, double(m_Carried.m_fDistTravelled),
               double(m_Carried.m_fDistTravelledAtLastFuel), double(m_Carried.m_fFuelGuzzled), m_bDrowning, g[0],
               g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9]);
}
