// Battle plan records, their timeline, the schedule and the ".PLN" files.
#include "plans/BattlePlan.h"

#include "plans/FormationFiles.h"
#include "plans/PlanRun.h"

#include "EngineConfig.h"
#include "3derr.h"
#include "landscape/GroundHeight.h"
#include "lobby/Packers.h"
#include "plans/PlanFileBytes.h"
#include "match/SavedGame.h"
#include "movement/Octagonal.h"
#include "movement/RouteGraph.h"
#include "shell/Console.h"
#include "win/windows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A waypoint is eleven 4-byte values. A leg is two 4-byte values and the formation name, so
// kLegBytes must follow CPlanLeg::kFormationBytes: Parse checks only this size before it copies
// the name.
constexpr size_t kWaypointBytes = 44;
constexpr size_t kLegBytes = 72;
constexpr size_t kLeastItemBytes = 12;   // id, has link, waypoint count

float Clamp100(float f) { return f < 0.0f ? 0.0f : (f > 100.0f ? 100.0f : f); }

// The negated test also turns NaN into 0. The upper bound is the largest float below 2^32;
// converting anything larger to uint32_t would be undefined.
uint32_t TruncateMs(float f)
{
    if (!(f > 0.0f)) return 0;
    if (f >= 4294967040.0f) return 0xFFFFFF00u;
    return uint32_t(f);
}

std::string& PlanLandscape()
{
    static std::string s_name;
    return s_name;
}

std::string& PlanFolder()
{
    static std::string s_folder;
    return s_folder;
}

// Fails when no plan folder is set, so saving and loading need CreatePlanFolder to have succeeded
// first. The length is tested after the extension is added, and pstrPath may be filled even when
// the result is false.
bool MakePlanPath(const char* pszName, std::string* pstrPath)
{
    if (!IsPlainFormationName(pszName) || PlanFolder().empty()) return false;
    char szPath[MAX_PATH];
    std::snprintf(szPath, sizeof(szPath), "%s", PlanFolder().c_str());
    AppendPath(szPath, pszName);
    *pstrPath = std::string(szPath) + ".PLN";
    return pstrPath->size() < MAX_PATH - 1;
}

} // namespace

// ---- Legs ---------------------------------------------------------------------------------------

void CPlanLeg::ComputeLength()
{
    // The length follows the found route from the previous waypoint to this one, so pPrev must be
    // linked before the call. A first waypoint has nothing to measure.
    const CPlanWaypoint* w = pWaypoint;
    if (!w || !w->pPrev) return;
    const Vec3 vFrom(w->pPrev->x, 0.0f, w->pPrev->z), vTo(w->x, 0.0f, w->z);
    const RouteResult route = FindRoute(&vFrom, &vTo, 0xFFFFFFFFu, g_fMax_Search_Distance, 150.0f);
    // These statuses give no usable length, so fLength keeps its earlier value. The points are
    // freed on this way out too.
    if (route.nStatus >= 1 && route.nStatus <= 3) {
        FreeRoutePoints(route.pFirst);
        return;
    }
    float fSum = 0.0f, px = vFrom.x, pz = vFrom.z;
    for (const RoutePoint* p = route.pFirst; p; p = p->pNext) {
        fSum += OctagonalLength(p->x - px, p->z - pz);
        px = p->x;
        pz = p->z;
    }
    // The last stretch, from the final route point to the waypoint. If the route has no points,
    // this is the whole length.
    fSum += OctagonalLength(vTo.x - px, vTo.z - pz);
    FreeRoutePoints(route.pFirst);
    fLength = fSum;
}

// The result is in seconds. A factor can only slow a leg down: length 300 at speed 10 takes 30 s,
// with factor 1.5 it takes 45 s, and with factor 0.5 still 30 s.
float CPlanLeg::TravelTime(float fSpeedNow, float fFactor) const
{
    if (!(fSpeedNow > 0.0f)) return 0.0f;
    const float t = fLength / fSpeedNow;
    return std::max(t, t * fFactor);
}

// Turns the previous waypoint's departure percentage into a moment and adds the travel time. With
// a duration of 60000 ms, a departure at 25 and a leg of 200 at speed 10, it leaves at dwStart +
// 15000 and arrives at dwStart + 35000.
void CPlanLeg::Schedule(uint32_t dwStart, uint32_t dwDuration, float fSquadSpeed, float fFactor)
{
    CPlanWaypoint* w = pWaypoint;
    CPlanWaypoint* v = w ? w->pPrev : nullptr;
    if (!v) return;
    const uint32_t dwOff = TruncateMs(float(dwDuration) * v->fDeparture / 100.0f);
    const float t = TravelTime(fSquadSpeed, fFactor);
    const uint32_t dwTravel = TruncateMs(t * 1000.0f);
    v->dwDeparture = dwStart + dwOff;
    w->dwArrival = dwStart + dwOff + dwTravel;
    // Only provisional: the next leg overwrites it with this waypoint's planned departure. Legs
    // must therefore be scheduled from first to last; the last waypoint keeps this value.
    w->dwDeparture = w->dwArrival;
    // A waypoint without a leg starts the route, so no other leg would set its arrival.
    if (!v->pLeg) v->dwArrival = v->dwDeparture;
    // A leg of no travel time goes at the squad's speed.
    fSpeed = t > 0.0f ? std::min(fLength / t, fSquadSpeed) : fSquadSpeed;
}

// ---- Waypoints ----------------------------------------------------------------------------------

void CPlanWaypoint::CreateLeg()
{
    // Any old leg is deleted first, so the call can be repeated. The waypoint must already be
    // linked to its predecessor, or the new leg stays unmeasured.
    FreeLeg();
    pLeg = new CPlanLeg;
    pLeg->pWaypoint = this;
    pLeg->ComputeLength();
}

void CPlanWaypoint::FreeLeg()
{
    delete pLeg;
    pLeg = nullptr;
}

namespace {

// A push walks the route, earlier (towards the first waypoint) or later, until a waypoint needs
// no change, and then settles each waypoint on the way back from what the one beyond it
// reached (a loop rather than recursion, so that a long route read from a file cannot run the
// stack out). Pushing earlier holds departures to the limit and moves arrivals along; pushing
// later the other way round.
float Push(CPlanWaypoint* pFrom, float fLimit, bool bKeep, bool bEarlier)
{
    // The near moment is the one the push meets first on a waypoint: the departure when going
    // earlier, the arrival when going later. The far moment is the other one.
    auto near = [&](CPlanWaypoint* w) -> float& { return bEarlier ? w->fDeparture : w->fArrival; };
    auto far = [&](CPlanWaypoint* w) -> float& { return bEarlier ? w->fArrival : w->fDeparture; };
    auto beyond = [&](float f, float l) { return bEarlier ? f > l : f < l; };
    auto bound = [&](float f) { return bEarlier ? std::max(f, 0.0f) : std::min(f, 100.0f); };
    auto reached = [&](float a, float b) { return bEarlier ? std::max(a, b) : std::min(a, b); };
    struct Step {
        CPlanWaypoint* w;
        float fLimit;
        float fSpan;   // from the far moment to the near one
    };
    std::vector<Step> steps;
    float fReached = 0.0f;
    for (CPlanWaypoint* w = pFrom;;) {
        // This waypoint already respects the limit, so nothing further along has to move and the
        // limit is met in full.
        if (!beyond(near(w), fLimit)) {
            fReached = fLimit;
            break;
        }
        // The stay can absorb the push alone. With arrival 20 and departure 50, pushing earlier to
        // 30 only cuts the departure to 30.
        if (!bKeep && !beyond(far(w), fLimit)) {
            near(w) = fLimit;
            fReached = reached(near(w), fLimit);
            break;
        }
        // With bKeep the limit for the neighbour makes room for the whole stay. Arrival 40 and
        // departure 50 pushed earlier to 30 give a span of 10, so the previous waypoint must leave
        // by 20. When pushing later the span is negative and the target lies after the limit.
        const float fSpan = near(w) - far(w);
        const float fTarget = bound(bKeep ? fLimit - fSpan : fLimit);
        steps.push_back({w, fLimit, fSpan});
        CPlanWaypoint* pBeyond = bEarlier ? w->pPrev : w->pNext;
        if (!pBeyond) {
            fReached = fTarget;
            break;
        }
        w = pBeyond;
        fLimit = fTarget;
    }
    // The end of the timeline can stop a push short. A first waypoint at 40..50 pushed earlier to
    // 5 has its target held at 0, so it settles at 0..10 and passes back 10 instead of 5.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        CPlanWaypoint* w = it->w;
        far(w) = fReached;
        near(w) = bKeep ? fReached + it->fSpan : fReached;
        fReached = reached(near(w), it->fLimit);
    }
    return fReached;
}

} // namespace

// Returns the moment that could really be reached, which may be later than fLimit. Callers must
// place their own waypoint by the result and not by what they asked for.
float CPlanWaypoint::PushEarlier(float fLimit, bool bKeep) { return Push(this, fLimit, bKeep, true); }

float CPlanWaypoint::PushLater(float fLimit, bool bKeep) { return Push(this, fLimit, bKeep, false); }

// The push begins at this waypoint and so moves its own arrival. The first and last waypoints have
// no stay, so their departure is set equal to the arrival.
void CPlanWaypoint::ArrivalLater(float x, bool bKeep)
{
    PushLater(x, bKeep);
    if (!pPrev || !pNext) fDeparture = fArrival;
}

// The previous waypoint has to leave first, as this one cannot arrive before that departure.
// Without bKeep the departure stays where it is and the stay grows longer.
void CPlanWaypoint::ArrivalEarlier(float x, bool bKeep)
{
    const float fSpan = fDeparture - fArrival;
    x = pPrev ? pPrev->PushEarlier(x, bKeep) : std::max(x, 0.0f);
    fArrival = x;
    if (bKeep) fDeparture = x + fSpan;
    if (!pPrev || !pNext) fDeparture = fArrival;
}

// The mirror of ArrivalEarlier: the next waypoint's arrival is pushed later first, and its answer
// bounds this departure. The span is taken before either moment changes.
void CPlanWaypoint::DepartureLater(float x, bool bKeep)
{
    const float fSpan = fDeparture - fArrival;
    x = pNext ? pNext->PushLater(x, bKeep) : std::min(x, 100.0f);
    fDeparture = x;
    if (bKeep) fArrival = x - fSpan;
}

void CPlanWaypoint::SetArrival(float x)
{
    // A NaN would fail the comparison below, fall into the earlier branch and spread along the
    // route.
    if (!std::isfinite(x)) return;
    if (x > fArrival) ArrivalLater(x, false);
    else ArrivalEarlier(x, false);
}

void CPlanWaypoint::SetDeparture(float x)
{
    if (!std::isfinite(x)) return;
    if (x > fDeparture) DepartureLater(x, false);
    else PushEarlier(x, false);
}

// Moves both moments and keeps the stay. A middle waypoint at 40..50 moved to 95 ends at 90..100,
// because its departure cannot pass 100.
void CPlanWaypoint::Move(float x)
{
    if (!std::isfinite(x)) return;
    if (fArrival < x) ArrivalLater(x, true);
    else ArrivalEarlier(x, true);
}

// ---- Items --------------------------------------------------------------------------------------

void CPlanItem::AppendWaypoint(CPlanWaypoint* pWaypoint)
{
    // The item owns the waypoint from here on, and ClearWaypoints deletes it. The links are set
    // before CreateLeg because the leg is measured from pPrev.
    ++nWaypoints;
    pWaypoint->pPrev = pLast;
    pWaypoint->pNext = nullptr;
    (pLast ? pLast->pNext : pFirst) = pWaypoint;
    pLast = pWaypoint;
    if (pWaypoint->pPrev) {
        pWaypoint->CreateLeg();
        pWaypoint->pPrev->SetDeparture(pWaypoint->pPrev->fDeparture);
    }
}

void CPlanItem::RemoveWaypoint(CPlanWaypoint* pWaypoint)
{
    // Unlinks without deleting, so the waypoint passes back to the caller. The follower's leg
    // keeps its old length until it is measured again.
    --nWaypoints;
    (pWaypoint->pPrev ? pWaypoint->pPrev->pNext : pFirst) = pWaypoint->pNext;
    (pWaypoint->pNext ? pWaypoint->pNext->pPrev : pLast) = pWaypoint->pPrev;
    pWaypoint->pPrev = pWaypoint->pNext = nullptr;
}

void CPlanItem::ClearWaypoints()
{
    if (pSquad) pSquad->DetachItem();
    pSquad = nullptr;
    for (CPlanWaypoint* p = pFirst; p;) {
        CPlanWaypoint* pNextWaypoint = p->pNext;
        delete p;
        p = pNextWaypoint;
    }
    pFirst = pLast = nullptr;
    nWaypoints = 0;
}

// Spreads arrivals by leg length and removes the stays. Starting at 0, legs of 100, 100 and 200
// take 25, 25 and 50 percent, giving arrivals at 25, 50 and 100. With pFrom only the legs from
// there on are counted and changed.
void CPlanItem::DistributeTimes(CPlanWaypoint* pFrom)
{
    if (!pFirst) return;
    const float fBase = pFirst->fArrival;
    CPlanWaypoint* pStart = pFrom ? pFrom : pFirst;
    float fSum = 0.0f;
    int nLegs = 0;
    for (CPlanWaypoint* p = pStart; p; p = p->pNext) {
        if (!p->pLeg) continue;
        p->pLeg->ComputeLength();
        fSum += p->pLeg->fLength;
        ++nLegs;
    }
    // Length per percent of the timeline. If it is zero the loop below divides by nLegs, which is
    // at least 1 there because waypoints without a leg are skipped.
    const float fUnit = fSum / 100.0f;
    for (CPlanWaypoint* p = pStart; p; p = p->pNext) {
        if (!p->pLeg) continue;
        // Legs that are all of no length share the timeline evenly.
        const float v = Clamp100((fUnit > 0.0f ? p->pLeg->fLength / fUnit : 100.0f / float(nLegs)) + fBase);
        // The last arrival is pinned to 100, so rounding in the shares cannot leave the plan short
        // of its end.
        if (!p->pNext) p->SetArrival(100.0f);
        else p->SetArrival(p->pPrev->fDeparture + v);
        p->SetDeparture(p->fArrival);
        p->fNominalArrival = p->fArrival;
        p->fNominalDeparture = p->fDeparture;
    }
}

float CPlanItem::SquadSpeed() const { return pSquad ? pSquad->m_fSlowestSpeed : kPlanDefaultSpeed; }

// Estimates how long the full timeline of 100 would take at the squad's speed. Legs of 20 s and 30
// s with arrivals at 0, 25 and 50 cover half of it, so the answer is 100 s. Check the result
// before using pfSeconds, which is untouched when the arrivals do not advance.
bool CPlanItem::TimePerPlan(float fFactor, float* pfSeconds) const
{
    const float fSpeed = SquadSpeed();
    float fTimes = 0.0f, fSteps = 0.0f;
    for (const CPlanWaypoint* p = pFirst; p; p = p->pNext) {
        if (!p->pLeg) continue;
        fTimes += p->pLeg->TravelTime(fSpeed, fFactor);
        fSteps += p->fArrival - p->pPrev->fArrival;
    }
    if (!(fSteps > 0.0f)) return false;
    *pfSeconds = fTimes * 100.0f / fSteps;
    return std::isfinite(*pfSeconds);
}

// Returns the milliseconds from dwStart to the last waypoint's departure, or 0 for an item without
// waypoints.
uint32_t CPlanItem::Schedule(uint32_t dwStart, uint32_t dwDuration, float fFactor)
{
    const float fSpeed = SquadSpeed();
    for (CPlanWaypoint* p = pFirst; p; p = p->pNext)
        if (p->pLeg) p->pLeg->Schedule(dwStart, dwDuration, fSpeed, fFactor);
    return pLast ? pLast->dwDeparture - dwStart : 0;
}

// ---- The plan -----------------------------------------------------------------------------------

void CBattlePlan::AddItem(CPlanItem* pItem)
{
    // The plan owns the item from here on: Clear deletes whatever is in the list.
    pItem->pPrev = pLast;
    pItem->pNext = nullptr;
    (pLast ? pLast->pNext : pFirst) = pItem;
    pLast = pItem;
    ++nItems;
}

// Only unlinks: the item is not deleted, and the selection pointers stay as they are.
void CBattlePlan::RemoveItem(CPlanItem* pItem)
{
    (pItem->pPrev ? pItem->pPrev->pNext : pFirst) = pItem->pNext;
    (pItem->pNext ? pItem->pNext->pPrev : pLast) = pItem->pPrev;
    pItem->pPrev = pItem->pNext = nullptr;
    --nItems;
}

void CBattlePlan::Clear()
{
    for (CPlanItem* p = pFirst; p;) {
        CPlanItem* pNextItem = p->pNext;
        delete p;
        p = pNextItem;
    }
    pFirst = pLast = nullptr;
    nItems = 0;
    // The selection points into what was just deleted, so it must go too.
    pSelectedItem = nullptr;
    pSelectedLeg = nullptr;
    pSelectedWaypoint = nullptr;
}

CPlanItem* CBattlePlan::FindItem(int32_t nId) const
{
    for (CPlanItem* p = pFirst; p; p = p->pNext)
        if (p->nId == nId) return p;
    return nullptr;
}

// Links may name items further on in the file, so this runs after all are read. An unknown id
// leaves pLinked null, and Bytes then writes the item as unlinked.
void CBattlePlan::ResolveItemLinks()
{
    for (CPlanItem* p = pFirst; p; p = p->pNext)
        if (p->nLinkedId != -1) {
            p->pLinked = FindItem(p->nLinkedId);
            p->nLinkedId = -1;
        }
}

// The slowest estimate among the items with squads becomes the duration for the whole plan; with
// no estimate it is 0.
uint32_t CBattlePlan::ComputeSchedule(uint32_t dwStart)
{
    std::vector<float> progress;
    float fMax = 0.0f, fMin = 110.0f;
    for (CPlanItem* p = pFirst; p; p = p->pNext) {
        if (!p->pSquad) continue;
        const float f = p->pSquad->Progress();
        progress.push_back(f);
        fMax = std::max(fMax, f);
        fMin = std::min(fMin, f);
    }
    uint32_t dwDuration = 0;
    size_t i = 0;
    // Must skip the same items as the loop above, since progress is indexed in step with it.
    for (CPlanItem* p = pFirst; p; p = p->pNext) {
        if (!p->pSquad) continue;
        const float f = progress[i++];
        // Squads further along get a larger factor. With progress 20 and 60 the spread is 40,
        // giving 0.8 and 1.2; TravelTime then treats 0.8 as 1.
        float fFactor = (f - (fMax - fMin)) / 100.0f + 1.0f;
        if (fMax < 1.0f || f < 1.0f) fFactor = 1.0f;
        float fSeconds = 0.0f;
        // An item whose arrivals do not move on the timeline gives no figure and is left out.
        if (p->TimePerPlan(fFactor, &fSeconds)) dwDuration = std::max(dwDuration, TruncateMs(fSeconds * 1000.0f));
    }
    // The factors only stretch the shared duration. The moments themselves are set at plain travel
    // times, also for items without a squad.
    for (CPlanItem* p = pFirst; p; p = p->pNext)
        p->Schedule(dwStart, dwDuration, 1.0f);
    return dwDuration;
}

// Writes exactly the layout Parse reads, so both must change together. One unlinked item with two
// waypoints takes 188 bytes: header 12, item 12, waypoints 88, leg 72 and next id 4.
std::vector<uint8_t> CBattlePlan::Bytes(float fLandscapeWidth) const
{
    std::vector<uint8_t> out;
    PutPlanI32(out, int32_t(kMagic));
    PutPlanF32(out, fLandscapeWidth);
    PutPlanI32(out, nItems);
    for (const CPlanItem* p = pFirst; p; p = p->pNext) {
        PutPlanI32(out, p->nId);
        PutPlanI32(out, p->pLinked ? 1 : 0);
        if (p->pLinked) PutPlanI32(out, p->pLinked->nId);
        PutPlanI32(out, p->nWaypoints);
        for (const CPlanWaypoint* w = p->pFirst; w; w = w->pNext) {
            PutPlanI32(out, int32_t(w->dwArrival));
            PutPlanI32(out, int32_t(w->dwDeparture));
            PutPlanI32(out, 0);
            PutPlanF32(out, w->x);
            PutPlanF32(out, w->z);
            PutPlanF32(out, w->fArrival);
            PutPlanF32(out, w->fDeparture);
            PutPlanF32(out, w->fNominalArrival);
            PutPlanF32(out, w->fNominalDeparture);
            PutPlanI32(out, w->nFireOrder);
            PutPlanI32(out, w->pLeg ? 1 : 0);
            if (w->pLeg) {
                PutPlanI32(out, w->pLeg->nFireOrder);
                PutPlanI32(out, w->pLeg->bSpeed);
                // The field is zero-filled and at most one byte less than its size is copied, so
                // the name ends in a zero, as Parse demands.
                const size_t at = out.size();
                out.resize(at + CPlanLeg::kFormationBytes, 0);
                std::memcpy(out.data() + at, w->pLeg->szFormation, strnlen(w->pLeg->szFormation, CPlanLeg::kFormationBytes - 1));
            }
        }
    }
    PutPlanI32(out, nNextId);
    return out;
}

// Items are added behind those already in the plan. A refused file changes neither the plan nor
// pfSavedWidth.
bool CBattlePlan::Parse(const std::vector<uint8_t>& bytes, float* pfSavedWidth, std::string* pstrError)
{
    // First the whole file is checked; only then is anything built from it.
    for (int pass = 0; pass < 2; ++pass) {
        const bool bBuild = pass == 1;
        // Each pass reads the same bytes from the start with the same checks, so the building pass
        // cannot fail halfway. Keep new checks independent of bBuild.
        PlanFileReader in{bytes};
        int32_t nMagic = 0, nCount = 0;
        float fWidth = 0.0f;
        if (!in.I32(&nMagic) || uint32_t(nMagic) != kMagic) return RefusePlanFile(pstrError, "not a battle plan");
        if (!in.F32(&fWidth) || !in.I32(&nCount)) return RefusePlanFile(pstrError, "the file ends inside its header");
        if (!std::isfinite(fWidth)) return RefusePlanFile(pstrError, "the saved width is not finite");
        // Four bytes are kept back for the next item id. With 40 bytes left at most 3 items fit.
        // Testing for 4 first stops the unsigned subtraction from wrapping.
        if (nCount < 0 || size_t(nCount) > (in.Left() >= 4 ? in.Left() - 4 : 0) / kLeastItemBytes)
            return RefusePlanFile(pstrError, "the item count is past the file's end");
        for (int32_t i = 0; i < nCount; ++i) {
            int32_t nId = 0, bLink = 0, nLinked = -1, nWaypoints = 0;
            if (!in.I32(&nId) || !in.I32(&bLink)) return RefusePlanFile(pstrError, "the file ends inside an item");
            if (bLink != 0 && bLink != 1) return RefusePlanFile(pstrError, "an item's link flag is neither 0 nor 1");
            if (bLink && !in.I32(&nLinked)) return RefusePlanFile(pstrError, "the file ends inside an item");
            if (!in.I32(&nWaypoints)) return RefusePlanFile(pstrError, "the file ends inside an item");
            if (nWaypoints < 0 || size_t(nWaypoints) > in.Left() / kWaypointBytes)
                return RefusePlanFile(pstrError, "the waypoint count is past the file's end");
            CPlanItem* pItem = bBuild ? new CPlanItem : nullptr;
            if (pItem) {
                pItem->nId = nId;
                pItem->nLinkedId = bLink ? nLinked : -1;
            }
            for (int32_t k = 0; k < nWaypoints; ++k) {
                int32_t nArrival = 0, nDeparture = 0, nReserved = 0, nFire = 0, bLeg = 0;
                float af[6] = {};
                // This one check covers all eleven reads below, which is why their results are not
                // tested.
                if (in.Left() < kWaypointBytes) return RefusePlanFile(pstrError, "the file ends inside a waypoint");
                in.I32(&nArrival);
                in.I32(&nDeparture);
                in.I32(&nReserved);
                for (float& f : af) in.F32(&f);
                in.I32(&nFire);
                in.I32(&bLeg);
                for (float f : af)
                    if (!std::isfinite(f)) return RefusePlanFile(pstrError, "a waypoint holds a value that is not finite");
                if (nFire < 0 || nFire > 3) return RefusePlanFile(pstrError, "a fire order is outside 0..3");
                if (bLeg != 0 && bLeg != 1) return RefusePlanFile(pstrError, "a leg flag is neither 0 nor 1");
                if (bLeg && k == 0) return RefusePlanFile(pstrError, "a first waypoint has a leg");
                // Clamping comes before the comparison, so 120 and 110 both become 100 and are
                // accepted. The finite check has to come earlier still, as Clamp100 lets NaN
                // through.
                const float fArrival = Clamp100(af[2]), fDeparture = Clamp100(af[3]);
                if (fArrival > fDeparture) return RefusePlanFile(pstrError, "a waypoint's arrival is after its departure");
                int32_t nLegFire = 0, bLegSpeed = 1;
                char szName[CPlanLeg::kFormationBytes] = {};
                if (bLeg) {
                    if (in.Left() < kLegBytes) return RefusePlanFile(pstrError, "the file ends inside a leg");
                    in.I32(&nLegFire);
                    in.I32(&bLegSpeed);
                    std::memcpy(szName, bytes.data() + in.at, sizeof(szName));
                    in.at += sizeof(szName);
                    if (nLegFire < 0 || nLegFire > 3) return RefusePlanFile(pstrError, "a leg's fire order is outside 0..3");
                    if (!std::memchr(szName, 0, sizeof(szName))) return RefusePlanFile(pstrError, "a formation name does not end in its field");
                }
                // The checking pass stops here; whatever can refuse the file must stand above this
                // line.
                if (!pItem) continue;
                auto* w = new CPlanWaypoint;
                w->dwArrival = uint32_t(nArrival);
                w->dwDeparture = uint32_t(nDeparture);
                w->x = af[0];
                w->z = af[1];
                w->fArrival = fArrival;
                w->fDeparture = fDeparture;
                w->fNominalArrival = Clamp100(af[4]);
                w->fNominalDeparture = Clamp100(af[5]);
                w->nFireOrder = nFire;
                // Legs are measured once the whole plan is in place (after any rescale).
                pItem->nWaypoints++;
                w->pPrev = pItem->pLast;
                (pItem->pLast ? pItem->pLast->pNext : pItem->pFirst) = w;
                pItem->pLast = w;
                // Each waypoint after the first gets a leg even if the file has none for it.
                if (w->pPrev) {
                    w->pLeg = new CPlanLeg;
                    w->pLeg->pWaypoint = w;
                    if (bLeg) {
                        w->pLeg->nFireOrder = nLegFire;
                        w->pLeg->bSpeed = bLegSpeed ? 1 : 0;
                        std::memcpy(w->pLeg->szFormation, szName, sizeof(szName));
                    }
                }
            }
            if (pItem) AddItem(pItem);
        }
        int32_t nNext = 0;
        if (!in.I32(&nNext)) return RefusePlanFile(pstrError, "the file ends before its next item id");
        if (in.Left() != 0) return RefusePlanFile(pstrError, "the file goes on after its end");
        if (bBuild) {
            nNextId = nNext;
            if (pfSavedWidth) *pfSavedWidth = fWidth;
            ResolveItemLinks();
        }
    }
    return true;
}

// Both axes use the width ratio: saved at 4000 and loaded at 6000, an x of 1000 becomes 1500. An
// unknown width of 0 leaves the plan alone. Leg lengths are not updated, so ComputeLengths must
// follow.
void CBattlePlan::RescaleToLandscape(float fSavedWidth, float fCurrentWidth)
{
    if (!(fSavedWidth > 0.0f) || !(fCurrentWidth > 0.0f) || fSavedWidth == fCurrentWidth) return;
    const float f = fCurrentWidth / fSavedWidth;
    if (!std::isfinite(f)) return;
    for (CPlanItem* p = pFirst; p; p = p->pNext)
        for (CPlanWaypoint* w = p->pFirst; w; w = w->pNext) {
            w->x *= f;
            w->z *= f;
        }
}

void CBattlePlan::ComputeLengths()
{
    for (CPlanItem* p = pFirst; p; p = p->pNext)
        for (CPlanWaypoint* w = p->pFirst; w; w = w->pNext)
            if (w->pLeg) w->pLeg->ComputeLength();
}

bool CBattlePlan::Save(const char* pszName) const
{
    std::string strPath, strError;
    if (!MakePlanPath(pszName, &strPath)) return false;
    if (!WriteFileAtomically(strPath, Bytes(GetPlanLandscapeWidth()), &strError)) {
        EngineTrace("The battle plan %s was not written (%s)", strPath.c_str(), strError.c_str());
        return false;
    }
    return true;
}

bool CBattlePlan::Load(const char* pszName)
{
    // The name is taken before anything can fail, so it changes even when the load does not
    // succeed.
    strName = pszName ? pszName : "";
    std::string strPath, strError;
    std::vector<uint8_t> bytes;
    if (!MakePlanPath(pszName, &strPath) || !ReadWholeFile(strPath.c_str(), &bytes)) return false;
    float fSaved = 0.0f;
    if (!Parse(bytes, &fSaved, &strError)) {
        EngineTrace("The battle plan %s is damaged (%s) and was not read", strPath.c_str(), strError.c_str());
        return false;
    }
    RescaleToLandscape(fSaved, GetPlanLandscapeWidth());
    ComputeLengths();
    return true;
}

// ---- The plan folder ----------------------------------------------------------------------------

void SetPlanFolderName(const char* pszLandscape)
{
    // The folder in use does not change until CreatePlanFolder runs.
    PlanLandscape().assign(pszLandscape ? pszLandscape : "");
    if (PlanLandscape().size() > 259) PlanLandscape().resize(259);
}

void CreatePlanFolder()
{
    // Cleared first, so a refused name leaves no folder and MakePlanPath then fails instead of
    // using the previous landscape's.
    PlanFolder().clear();
    // A landscape name that could leave the data folder names no plan folder.
    if (!IsPlainFormationName(PlanLandscape().c_str())) return;
    char szPath[MAX_PATH];
    GetDataFolder(szPath);
    AppendPath(szPath, PlanLandscape().c_str());
    PlanFolder() = szPath;
    const DWORD dwAttributes = GetFileAttributesA(szPath);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
        CreateDirectoryA(szPath, nullptr);
}

const std::string& GetPlanFolder() { return PlanFolder(); }
const std::string& GetPlanLandscapeName() { return PlanLandscape(); }

// Returns 0 when there are no landscape bounds, which RescaleToLandscape takes as unknown.
float GetPlanLandscapeWidth()
{
    float fMinX = 0.0f, fMaxX = 0.0f, fMinZ = 0.0f, fMaxZ = 0.0f, fTop = 0.0f;
    if (!GetLandscapeBounds(&fMinX, &fMaxX, &fMinZ, &fMaxZ, &fTop)) return 0.0f;
    return fMaxX - fMinX;
}
