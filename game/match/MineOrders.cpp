// The mine layers' commands. The validator has already cut the id lists to live objects the
// sender may order; the handlers act on the mine layers among them.
#include "match/MineOrders.h"

#include "OrderGroups.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "movement/ObjectGrid.h"
#include "units/MineLayer.h"

#include <cmath>
#include <vector>

namespace {

// Byte offsets in the two messages: a 16-bit count, then the 16-bit object ids directly behind it.
// The place command carries its point first, three floats at 12, 16 and 20, which moves its count
// to 24.
constexpr size_t kStartCountOffset = 12;
constexpr size_t kStartIdsOffset = 14;
constexpr size_t kPlaceCountOffset = 24;
constexpr size_t kPlaceIdsOffset = 26;

std::vector<CMineLayer*> ListedLayers(const CGameMessage* pMessage, size_t nCountOffset, size_t nIdsOffset)
{
    const uint16_t nCount = ReadMessageU16(pMessage, nCountOffset);
    std::vector<CMineLayer*> layers;
    for (uint16_t i = 0; i < nCount; ++i) {
        // With a count of 3, a start command's ids are read at 14, 16 and 18. Objects that are not
        // mine layers are skipped, so the result can be shorter than the count, or empty.
        const uint16_t oi = ReadMessageU16(pMessage, nIdsOffset + 2 * size_t(i));
        if (CMineLayer* pLayer = AsMineLayer(GetGameObject(oi)))
            layers.push_back(pLayer);
    }
    return layers;
}

// Whether the layer could stand at the point: its footprint lies on cells it may use.
bool CouldStandAt(CMineLayer* pLayer, const Vec3& v)
{
    // Without an object grid every point passes.
    return !g_pObjectGrid || g_pObjectGrid->IsFootprintClear(pLayer, v.x, v.z);
}

bool CheckPlace(const CGameMessage* pMessage, int)
{
    // One NaN or infinite coordinate refuses the whole command, before a layer is given the point.
    for (size_t nOffset : {12u, 16u, 20u})
        if (!std::isfinite(ReadMessageF32(pMessage, nOffset)))
            return RefuseCommand(pMessage, "mine point not finite");
    return true;
}

// Each command has an entry here and one in kRules; MineOrderGroup hands out both tables together.
const OrderHandler kHandlers[] = {
    {CMD_MINE_LAYER_START, OnCommandMineLayerStart},
    {CMD_MINE_LAYER_PLACE, OnCommandMineLayerPlace},
};

const CommandRule kRules[] = {
    IdRule(CMD_MINE_LAYER_START, 14, int32_t(kStartCountOffset), int32_t(kStartIdsOffset)),
    WithPoints(IdRule(CMD_MINE_LAYER_PLACE, 26, int32_t(kPlaceCountOffset), int32_t(kPlaceIdsOffset), CheckPlace), 12),
};

} // namespace

void OnCommandMineLayerStart(const CGameMessage* pMessage)
{
    const std::vector<CMineLayer*> layers = ListedLayers(pMessage, kStartCountOffset, kStartIdsOffset);
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        (*it)->m_bReadyToPlace = 1;
}

void OnCommandMineLayerPlace(const CGameMessage* pMessage)
{
    const Vec3 vPoint(ReadMessageF32(pMessage, 12), ReadMessageF32(pMessage, 16), ReadMessageF32(pMessage, 20));
    // The point is tested for each layer separately: one that cannot stand there goes without it,
    // while the others still get it.
    for (CMineLayer* pLayer : ListedLayers(pMessage, kPlaceCountOffset, kPlaceIdsOffset))
        if (CouldStandAt(pLayer, vPoint))
            pLayer->AddMinePoint(vPoint);
}

OrderGroup MineOrderGroup() { return {kHandlers, kRules}; }
