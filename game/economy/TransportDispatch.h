// The transport dispatcher: on odd slices it hands the pending transport requests of every
// player to that player's free resource transporters. One dispatcher per player slot, each
// with a cache of route costs between pairs of buildings. No random numbers; the order of
// work is fixed (players 0..7, requests in queue order, transporters by ascending id,
// sources in the order the economy returns them).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct TransportRequest;
class CResourceTransporter;

constexpr int kTransportDispatchers = 8;
constexpr float kLargestRouteCost = 3.4028235e38f;

// A source of a request's resource as the dispatcher weighs it: its weight (its store over
// the largest store among the sources, held within 0.2 .. 1) and its route cost to the
// request's target. Both are the same for every transporter of one pass.
struct TransportSource {
    class CGameObject* pSource = nullptr;
    float fWeight = 0.0f;
    float fRouteCost = 0.0f;
};

struct TransportCandidate {
    float fScore = 0.0f;
    uint16_t oiSource = 0xFFFF;
    uint16_t oiTransporter = 0xFFFF;
};

class CTransportDispatcher {
public:
    void Dispatch(const std::vector<TransportRequest*>& requests);
    void ForgetObject(uint16_t oi);
    float GetRange() const;
    float GetRouteCost(uint16_t oiSource, uint16_t oiTarget);
    // The sources of one request as a pass weighs them: filled by the first evaluation that
    // needs them, and the same for every transporter of the pass.
    struct WeighedSources {
        bool bWeighed = false;
        std::vector<TransportSource> sources;
    };
    // The transporter's best source for the request; false when none is within range. The
    // one evaluation of a transporter for a request: a pass gives each request its memo of
    // weighed sources, a lone call (pWeighed null) weighs them itself.
    bool Evaluate(CResourceTransporter* pTransporter, const TransportRequest& request, TransportCandidate* pOut,
                  WeighedSources* pWeighed = nullptr);
    // The sources of the request's resource with their weights and route costs, in the order
    // the economy returns them (empty when none); then the transporter's best of them.
    std::vector<TransportSource> WeighSources(const TransportRequest& request);
    void WeighSources(const TransportRequest& request, std::vector<TransportSource>& sources);
    bool ChooseSource(CResourceTransporter* pTransporter, const TransportRequest& request,
                      const std::vector<TransportSource>& sources, TransportCandidate* pOut);

    uint8_t m_bEnabled = 1;
    float m_fRangeFactor = 0.5f;
    int32_t m_nPlayer = 0;
    int32_t m_nCrowdLimit = 3;
    // Key: source id in the high half, target id in the low half.
    std::map<uint32_t, float> m_RouteCosts;

private:
    // The lists of a pass, kept with their room for the next one; nothing of the world.
    struct Scratch {
        std::vector<CResourceTransporter*> trucks;
        std::vector<std::vector<TransportCandidate>> lists;
        std::vector<WeighedSources> weighed;
        std::vector<uint16_t> taken;
        std::vector<TransportRequest*> served;
        std::vector<CGameObject*> found;
    };
    Scratch m_Scratch;
};

// Empty between matches; the first dispatch of a match fills it.
extern std::vector<std::unique_ptr<CTransportDispatcher>> g_aTransportDispatchers;

void RunTransportDispatch();
void SetUpTransportDispatchers();
void ClearTransportDispatchers();
// The route cost between two buildings over the route graph; the largest float when either
// is missing or no route joins them.
float GetObjectRouteCost(uint16_t oiSource, uint16_t oiTarget);
// Removes the listed requests from the player's queue, last in queue order first.
void RemoveTransportRequests(int nPlayer, std::vector<TransportRequest*>& list);
// Sorts candidates by ascending score: insertion for at most 16, otherwise a quicksort with
// median-of-three pivots down to pieces of 16, then insertion. Equal scores keep their order
// only in the first case.
void SortTransportCandidates(TransportCandidate* pFirst, int nCount);

// The player's dispatcher forgets a building that leaves the game (its requests and jobs).
void ForgetTransportBuilding(int nPlayer, uint16_t oi);
