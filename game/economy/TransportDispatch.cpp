// The transport dispatcher: requests of every player to free transporters, on odd slices.
#include "economy/TransportDispatch.h"

#include "economy/Building.h"
#include "economy/BuildingRegistry.h"
#include "economy/Extractor.h"
#include "economy/ResourceTransporter.h"
#include "economy/TransportRequests.h"
#include "landscape/Landscape.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "movement/RouteGraph.h"
#include "objects/GameObject.h"
#include "objects/KindLookup.h"
#include "shell/Console.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>

std::vector<std::unique_ptr<CTransportDispatcher>> g_aTransportDispatchers;

namespace {

constexpr int kSortPiece = 16;
constexpr uint32_t kRouteKindMask = 1;
constexpr float kRouteMaxValue = 150.0f;
constexpr int32_t kTransporterTypes[] = {0x201, 0x204};

bool IsServedKind(int nKind)
{
    switch (nKind) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 9: return true;
    default: return false;
    }
}

uint32_t PairKey(uint16_t oiSource, uint16_t oiTarget) { return uint32_t(oiSource) << 16 | oiTarget; }

bool IsDestroyed(const CGameObject* p) { return (p->State & STATE_DESTROYED) != 0; }

// The place of a request in its player's queue order; -1 when it is none of the queue's.
int QueuePlace(const TransportRequestQueue& queue, const TransportRequest* pEntry)
{
    const std::ptrdiff_t nSlot = pEntry - queue.aEntries;
    if (nSlot < 0 || nSlot >= kTransportRequestSlots)
        return -1;
    const int nPlace = int((nSlot - queue.nFirst + kTransportRequestSlots) % kTransportRequestSlots);
    return nPlace < queue.nCount ? nPlace : -1;
}

void InsertionSort(TransportCandidate* p, int n)
{
    for (int i = 1; i < n; ++i) {
        const TransportCandidate c = p[i];
        int j = i;
        for (; j > 0 && c.fScore < p[j - 1].fScore; --j)
            p[j] = p[j - 1];
        p[j] = c;
    }
}

// Partitions down to pieces of at most 16 around the median of the first, middle and last
// scores; the pieces are left for the insertion pass.
void QuickPartition(TransportCandidate* p, int n)
{
    while (n > kSortPiece) {
        TransportCandidate* pMid = p + n / 2;
        TransportCandidate* pLast = p + n - 1;
        // Order first, middle and last, then use the middle as the pivot.
        if (pMid->fScore < p->fScore)
            std::swap(*pMid, *p);
        if (pLast->fScore < p->fScore)
            std::swap(*pLast, *p);
        if (pLast->fScore < pMid->fScore)
            std::swap(*pLast, *pMid);
        const float fPivot = pMid->fScore;
        int i = 0;
        int j = n - 1;
        for (;;) {
            while (p[i].fScore < fPivot)
                ++i;
            while (fPivot < p[j].fScore)
                --j;
            if (i >= j)
                break;
            std::swap(p[i], p[j]);
            ++i;
            --j;
        }
        // [0, j] and [j + 1, n): the smaller side first by recursion, the larger by the loop.
        const int nLeft = j + 1;
        const int nRight = n - nLeft;
        if (nLeft < nRight) {
            QuickPartition(p, nLeft);
            p += nLeft;
            n = nRight;
        } else {
            QuickPartition(p + nLeft, nRight);
            n = nLeft;
        }
    }
}

// The player's transporters by ascending object id, in place of what the list held.
void CollectTransporters(int nPlayer, std::vector<CResourceTransporter*>& trucks)
{
    trucks.clear();
    int anSpecs[std::size(kTransporterTypes)];
    size_t nSpecs = 0;
    for (int32_t nType : kTransporterTypes) {
        const int nSpec = GetSpecIndexForType(nType, nPlayer);
        if (std::find(anSpecs, anSpecs + nSpecs, nSpec) != anSpecs + nSpecs)
            continue;
        anSpecs[nSpecs++] = nSpec;
        for (CGameObject* p : GetPlayerObjectsOfSpec(nPlayer, nSpec))
            if (CResourceTransporter* pTruck = AsResourceTransporter(p))
                trucks.push_back(pTruck);
    }
    std::sort(trucks.begin(), trucks.end(),
              [](const CResourceTransporter* a, const CResourceTransporter* b) { return a->m_oi < b->m_oi; });
    trucks.erase(std::unique(trucks.begin(), trucks.end()), trucks.end());
}

// The lists of one pass over all players, kept between passes so that a pass allocates
// nothing once they have grown to the match's size.
struct PassLists {
    std::vector<TransportRequest*> all;
    std::vector<int> keep;
    std::vector<TransportRequest*> drop;
    std::vector<TransportRequest*> now;
    std::vector<TransportRequest*> dispatch;
};
PassLists g_PassLists;

bool IsFree(const CResourceTransporter* pTruck)
{
    return pTruck->m_bOnDedicatedPath == 0 && pTruck->m_nState == TRIP_IDLE && !GetGameObject(pTruck->m_oiContainedBy);
}

float Distance3D(const Vec3& a, const Vec3& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The transporter is live, the request's target too, and the transporter carries its kind.
bool CanServe(const CResourceTransporter* pTruck, const TransportRequest& request)
{
    if (!pTruck || IsDestroyed(pTruck))
        return false;
    const CGameObject* pTarget = GetGameObject(request.oiBuilding);
    return pTarget && !IsDestroyed(pTarget) && CResourceTransporter::CanCarry(pTruck->Type, request.nKind);
}

} // namespace

void ForgetTransportBuilding(int nPlayer, uint16_t oi)
{
    if (nPlayer >= 0 && size_t(nPlayer) < g_aTransportDispatchers.size() && g_aTransportDispatchers[size_t(nPlayer)])
        g_aTransportDispatchers[size_t(nPlayer)]->ForgetObject(oi);
}

void SortTransportCandidates(TransportCandidate* pFirst, int nCount)
{
    if (!pFirst || nCount < 2)
        return;
    if (nCount > kSortPiece)
        QuickPartition(pFirst, nCount);
    InsertionSort(pFirst, nCount);
}

// ---- The dispatcher -----------------------------------------------------------------------------

float CTransportDispatcher::GetRange() const
{
    if (!g_pLandscape)
        return 0.0f;
    float x0, z0, x1, z1;
    g_pLandscape->GetExtent(&x0, &z0, &x1, &z1);
    return m_fRangeFactor * (x1 - x0);
}

float CTransportDispatcher::GetRouteCost(uint16_t oiSource, uint16_t oiTarget)
{
    const uint32_t key = PairKey(oiSource, oiTarget);
    auto it = m_RouteCosts.find(key);
    if (it != m_RouteCosts.end())
        return it->second;
    const float fCost = GetObjectRouteCost(oiSource, oiTarget);
    m_RouteCosts.emplace(key, fCost);
    return fCost;
}

void CTransportDispatcher::ForgetObject(uint16_t oi)
{
    for (auto it = m_RouteCosts.begin(); it != m_RouteCosts.end();) {
        if (uint16_t(it->first >> 16) == oi || uint16_t(it->first) == oi)
            it = m_RouteCosts.erase(it);
        else
            ++it;
    }
}

std::vector<TransportSource> CTransportDispatcher::WeighSources(const TransportRequest& request)
{
    std::vector<TransportSource> sources;
    WeighSources(request, sources);
    return sources;
}

void CTransportDispatcher::WeighSources(const TransportRequest& request, std::vector<TransportSource>& sources)
{
    sources.clear();
    std::vector<CGameObject*>& found = m_Scratch.found;
    found.clear();
    CollectResourceSources(m_nPlayer, request.nKind, found);
    int32_t nLargest = 0;
    for (CGameObject* pSource : found)
        if (CExtractor* pHolder = AsExtractor(pSource))
            nLargest = std::max(nLargest, pHolder->Remaining);
    if (nLargest <= 0)
        return;
    sources.reserve(found.size());
    for (CGameObject* pSource : found) {
        CExtractor* pHolder = AsExtractor(pSource);
        if (!pHolder)
            continue;
        float fWeight = float(pHolder->Remaining) / float(nLargest);
        if (fWeight > 1.0f)
            fWeight = 1.0f;
        else if (fWeight < 0.2f)
            fWeight = 0.2f;
        sources.push_back(TransportSource{pSource, fWeight, GetRouteCost(pSource->m_oi, request.oiBuilding)});
    }
}

bool CTransportDispatcher::ChooseSource(CResourceTransporter* pTruck, const TransportRequest& request,
                                        const std::vector<TransportSource>& sources, TransportCandidate* pOut)
{
    if (!CanServe(pTruck, request))
        return false;
    const float fRange = GetRange();
    const float fCut = fRange - 1.0f;
    bool bFound = false;
    for (const TransportSource& source : sources) {
        // The range bounds each leg of the trip, the empty drive to the source and the
        // route from it to the target, not their sum: a transporter stands where it last
        // unloaded, so with a source more than half the range from its target the sum kept
        // every transporter that had served that target from serving it again, for good.
        const float fToSource = Distance3D(pTruck->vWorldPos, source.pSource->vWorldPos);
        if (!(fToSource < fRange) || !(source.fRouteCost < fRange))
            continue;
        const float fTotal = fToSource + source.fRouteCost;
        float fScore = fTotal / source.fWeight;
        if (fScore > fCut)
            fScore = fCut;
        if (!bFound || fScore < pOut->fScore) {
            pOut->fScore = fScore;
            pOut->oiSource = source.pSource->m_oi;
            pOut->oiTransporter = pTruck->m_oi;
            bFound = true;
        }
    }
    return bFound;
}

bool CTransportDispatcher::Evaluate(CResourceTransporter* pTruck, const TransportRequest& request,
                                    TransportCandidate* pOut, WeighedSources* pWeighed)
{
    try {
        if (!CanServe(pTruck, request))
            return false;
        WeighedSources alone;
        WeighedSources& weighed = pWeighed ? *pWeighed : alone;
        if (!weighed.bWeighed) {
            WeighSources(request, weighed.sources);
            weighed.bWeighed = true;
        }
        return ChooseSource(pTruck, request, weighed.sources, pOut);
    } catch (const std::exception&) {
        return false;
    }
}

void CTransportDispatcher::Dispatch(const std::vector<TransportRequest*>& requests)
{
    if (!m_bEnabled || requests.empty())
        return;
    std::vector<CResourceTransporter*>& trucks = m_Scratch.trucks;
    CollectTransporters(m_nPlayer, trucks);
    // The sources of a request, their weights and route costs are the same for every
    // transporter of the pass: they are weighed once, when a transporter first asks. The
    // lists keep their room from the last pass.
    std::vector<std::vector<TransportCandidate>>& lists = m_Scratch.lists;
    std::vector<WeighedSources>& weighed = m_Scratch.weighed;
    if (lists.size() < requests.size())
        lists.resize(requests.size());
    if (weighed.size() < requests.size())
        weighed.resize(requests.size());
    for (size_t r = 0; r < requests.size(); ++r) {
        lists[r].clear();
        weighed[r].bWeighed = false;
        weighed[r].sources.clear();
    }
    for (CResourceTransporter* pTruck : trucks) {
        if (!IsFree(pTruck))
            continue;
        for (size_t r = 0; r < requests.size(); ++r) {
            TransportCandidate candidate;
            if (Evaluate(pTruck, *requests[r], &candidate, &weighed[r]))
                lists[r].push_back(candidate);
        }
    }

    std::vector<uint16_t>& taken = m_Scratch.taken;
    std::vector<TransportRequest*>& served = m_Scratch.served;
    taken.clear();
    served.clear();
    const float fRange = GetRange();
    for (size_t r = 0; r < requests.size(); ++r) {
        std::vector<TransportCandidate>& list = lists[r];
        if (list.empty())
            continue;
        SortTransportCandidates(list.data(), int(list.size()));
        auto it = std::find_if(list.begin(), list.end(), [&taken](const TransportCandidate& c) {
            return std::find(taken.begin(), taken.end(), c.oiTransporter) == taken.end();
        });
        if (it == list.end() || it->fScore > fRange)
            continue;
        TransportRequest& request = *requests[r];
        CGameObject* pTarget = GetGameObject(request.oiBuilding);
        if (!pTarget)
            continue;
        CResourceTransporter* pTruck = AsResourceTransporter(GetGameObject(it->oiTransporter));
        CGameObject* pSource = GetGameObject(it->oiSource);
        CExtractor* pHolder = AsExtractor(pSource);
        if (!pTruck || !pHolder || !pTruck->CanCarry(request.nKind) || pHolder->MyProduct != request.nKind)
            continue;
        CBuilding* pTargetBuilding = AsBuilding(pTarget);
        if (pTargetBuilding && int32_t(pTargetBuilding->m_Waiting.size()) > m_nCrowdLimit)
            continue;
        pTruck->AssignJob(request.nKind, pTarget, pSource);
        served.push_back(&request);
        taken.push_back(pTruck->m_oi);
    }
    RemoveTransportRequests(m_nPlayer, served);
}

// ---- The pass over all players ------------------------------------------------------------------

float GetObjectRouteCost(uint16_t oiSource, uint16_t oiTarget)
{
    CGameObject* pSource = GetGameObject(oiSource);
    CGameObject* pTarget = GetGameObject(oiTarget);
    if (!pSource || !pTarget)
        return kLargestRouteCost;
    const RouteResult route =
        FindRoute(&pSource->vWorldPos, &pTarget->vWorldPos, kRouteKindMask, g_fMax_Search_Distance, kRouteMaxValue);
    FreeRoutePoints(route.pFirst);
    if (route.nStatus >= 1 && route.nStatus <= 4)
        return kLargestRouteCost;
    return route.fLength;
}

void RemoveTransportRequests(int nPlayer, std::vector<TransportRequest*>& list)
{
    TransportRequestQueue* pQueue = GetTransportRequestQueue(nPlayer);
    if (!pQueue || list.empty())
        return;
    std::sort(list.begin(), list.end(), [pQueue](const TransportRequest* a, const TransportRequest* b) {
        return QueuePlace(*pQueue, a) < QueuePlace(*pQueue, b);
    });
    // From the last to the first: a removal moves only the entries behind it.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (QueuePlace(*pQueue, *it) >= 0)
            RemoveTransportRequest(nPlayer, *it);
}

void SetUpTransportDispatchers()
{
    g_aTransportDispatchers.clear();
    const int nPlayers = g_nHumanPlayers + g_nComputerPlayers;
    for (int p = 0; p < kTransportDispatchers; ++p) {
        auto pDispatcher = std::make_unique<CTransportDispatcher>();
        pDispatcher->m_nPlayer = p;
        pDispatcher->m_bEnabled = p < nPlayers ? 1 : 0;
        g_aTransportDispatchers.push_back(std::move(pDispatcher));
    }
}

void ClearTransportDispatchers() { g_aTransportDispatchers.clear(); }

void RunTransportDispatch()
{
    if (g_aTransportDispatchers.empty())
        SetUpTransportDispatchers();
    for (int p = 0; p < kTransportDispatchers; ++p) {
        PassLists& l = g_PassLists;
        l.all.clear();
        l.keep.clear();
        l.drop.clear();
        l.now.clear();
        l.dispatch.clear();
        GetTransportRequests(p, l.all);
        // The requests by their place in the queue. Removing the drop list moves each kept
        // request forward by the number of dropped ones before it; the kept ones are taken
        // again at their new places, so the dispatch list names the same requests.
        for (int i = 0; i < int(l.all.size()); ++i) {
            TransportRequest* pRequest = l.all[size_t(i)];
            if (GetGameObject(pRequest->oiBuilding) && IsServedKind(pRequest->nKind))
                l.keep.push_back(i - int(l.drop.size()));
            else
                l.drop.push_back(pRequest);
        }
        RemoveTransportRequests(p, l.drop);
        GetTransportRequests(p, l.now);
        for (int nPlace : l.keep)
            if (nPlace < int(l.now.size()))
                l.dispatch.push_back(l.now[size_t(nPlace)]);
        if (size_t(p) < g_aTransportDispatchers.size() && g_aTransportDispatchers[size_t(p)])
            g_aTransportDispatchers[size_t(p)]->Dispatch(l.dispatch);
    }
}
