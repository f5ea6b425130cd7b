/*
 * Answers who makes or uses a resource, and which of a player's objects carry a type code. A
 * resource code first becomes one or more SpecSource entries, each naming a building kind or a
 * type code. SourceList turns an entry into the player's unit record and from there into the
 * object list the player records hold, while searches by type code go through TypeList instead.
 * The public searches then walk the list in its order and skip destroyed objects. Nothing is
 * cached here, so each call sees the lists as they stand, and a missing player, record or building
 * ends in null or an unchanged output list.
 */
#include "BuildingRegistry.h"

#include "Resources.h"
#include "match/Player.h"
#include "objects/GameObject.h"
#include "objects/KindLookup.h"
#include "objects/UnitRecord.h"

namespace {

// A list of buildings: a named kind (GetSpecIndexForKind) or a type code.
struct SpecSource {
    // Chooses the look-up for nValue: true sends it to GetSpecIndexForKind, false to
    // GetSpecIndexForType.
    bool bKind;
    int32_t nValue;
};
constexpr SpecSource Kind(int n) { return {true, n}; }
constexpr SpecSource Type(int32_t n) { return {false, n}; }

bool ProducerSource(int nCode, SpecSource* pSource)
{
    // Fuel is handled before the kind table because its producer is known by type code;
    // StandardKindOfProduct gives -1 for it.
    if (nCode == RESOURCE_FUEL) {
        *pSource = Type(kTypeOilRefinery);
        return true;
    }
    const int nKind = StandardKindOfProduct(nCode);
    if (nKind < 0) return false;
    *pSource = Kind(nKind);
    return true;
}

// The users of a code, in the order they are searched; the count.
int ConsumerSources(int nCode, SpecSource aSources[4])
{
    // The order is a priority: FindConsumer returns the first live building, so with both a
    // vehicle factory and a shipyard standing, steel goes to the vehicle factory.
    switch (nCode) {
    case RESOURCE_AMMO:
    case RESOURCE_FUEL:
        aSources[0] = Type(kTypeVehicleFactory);
        aSources[1] = Type(kTypeAirfield);
        aSources[2] = Type(kTypeShipyard);
        aSources[3] = Type(kTypeStockYard);
        return 4;
    case RESOURCE_STEEL:
        aSources[0] = Type(kTypeVehicleFactory);
        aSources[1] = Type(kTypeAirfield);
        aSources[2] = Type(kTypeShipyard);
        aSources[3] = Kind(KIND_AMMUNITION_WORKS);
        return 4;
    case RESOURCE_PHOSNIT: aSources[0] = Kind(KIND_AMMUNITION_WORKS); return 1;
    case RESOURCE_IRON_ORE: aSources[0] = Kind(KIND_STEEL_WORKS); return 1;
    case RESOURCE_COAL:
        aSources[0] = Kind(KIND_STEEL_WORKS);
        aSources[1] = Type(kTypePowerStation);
        return 2;
    default: return 0;
    }
}

bool IsPlayerNumber(int nPlayer) { return nPlayer >= 0 && nPlayer < kPlayerCount; }
bool IsLive(const CGameObject* pObject) { return pObject && !(pObject->State & STATE_DESTROYED); }

int SpecIndexOf(const SpecSource& source, int nPlayer)
{
    const int nSpec = source.bKind ? GetSpecIndexForKind(source.nValue, nPlayer)
                                   : GetSpecIndexForType(source.nValue, nPlayer);
    // An index counts only if the player really has a record behind it; every failure becomes -1,
    // the one value SourceList tests for.
    return nSpec >= 0 && GetUnitSpec(nPlayer, nSpec) ? nSpec : -1;
}

// The player's list of the source's unit record; null when the player has no such record.
const CObjectList* SourceList(const SpecSource& source, int nPlayer)
{
    // The player number is checked before any look-up by player, so -1 gives null here.
    if (!IsPlayerNumber(nPlayer)) return nullptr;
    const int nSpec = SpecIndexOf(source, nPlayer);
    return nSpec < 0 ? nullptr : &GetPlayerObjectsOfSpec(nPlayer, nSpec);
}

// The player's list of the unit record of a type code.
const CObjectList* TypeList(int nPlayer, int32_t nTypeCode)
{
    if (!IsPlayerNumber(nPlayer)) return nullptr;
    const int nSpec = FindPlayerSpecIndexByType(nPlayer, nTypeCode);
    return nSpec < 0 ? nullptr : &GetPlayerObjectsOfSpec(nPlayer, nSpec);
}

// The product store of a live producer of the code; false for anything else.
bool ProducerStore(CGameObject* pObject, int nCode, int32_t* pnStore)
{
    // The store is written only on success, so callers must not read *pnStore after a false.
    if (!IsLive(pObject) || !IsProducerOf(pObject, nCode)) return false;
    *pnStore = GetResourceAmount(pObject, nCode);
    return true;
}

} // namespace

int StandardKindOfProduct(int nCode)
{
    switch (nCode) {
    case RESOURCE_AMMO: return KIND_AMMUNITION_WORKS;
    case RESOURCE_STEEL: return KIND_STEEL_WORKS;
    case RESOURCE_PHOSNIT: return KIND_PHOSNIT_MINE;
    case RESOURCE_IRON_ORE: return KIND_IRON_ORE_MINE;
    case RESOURCE_COAL: return KIND_COAL_MINE;
    default: return -1;
    }
}

CGameObject* FindConsumer(int nPlayer, int nCode)
{
    // Four slots match the longest answer of ConsumerSources; a longer list there needs a larger
    // array here too.
    SpecSource aSources[4] = {};
    const int n = ConsumerSources(nCode, aSources);
    for (int i = 0; i < n; ++i)
        if (const CObjectList* pList = SourceList(aSources[i], nPlayer))
            for (CGameObject* pObject : *pList)
                if (IsLive(pObject)) return pObject;
    return nullptr;
}

void CollectProducers(int nPlayer, int nCode, std::vector<CGameObject*>& out)
{
    SpecSource source{};
    if (!ProducerSource(nCode, &source)) return;
    const CObjectList* pList = SourceList(source, nPlayer);
    if (!pList) return;
    // The comparison below is strict: a refinery holding exactly 300 fuel is left out, one holding
    // 301 is taken.
    const int32_t nThreshold = nCode == RESOURCE_FUEL ? 300 : 5000;
    for (CGameObject* pObject : *pList) {
        int32_t nStore = 0;
        if (ProducerStore(pObject, nCode, &nStore) && nStore > nThreshold) out.push_back(pObject);
    }
}

CGameObject* FindRichestProducer(int nPlayer, int nCode)
{
    SpecSource source{};
    if (!ProducerSource(nCode, &source)) return nullptr;
    const CObjectList* pList = SourceList(source, nPlayer);
    if (!pList) return nullptr;
    CGameObject* pBest = nullptr;
    // Starting below zero lets a producer with an empty store win when there is no better one; the
    // strict comparison keeps the earlier of two equal stores.
    int64_t nBest = -1;
    for (CGameObject* pObject : *pList) {
        int32_t nStore = 0;
        if (ProducerStore(pObject, nCode, &nStore) && nStore > nBest) {
            pBest = pObject;
            nBest = nStore;
        }
    }
    return pBest;
}

CGameObject* FindPlayerObjectOfType(int nPlayer, int32_t nTypeCode)
{
    const CObjectList* pList = TypeList(nPlayer, nTypeCode);
    if (!pList) return nullptr;
    CGameObject* pFirst = nullptr;
    for (CGameObject* pObject : *pList) {
        if (!IsLive(pObject)) continue;
        // A live object with this bit ends the search at once, even when pFirst is already set;
        // pFirst is only the fallback after the whole list has been walked.
        if (pObject->State & 0x1000) return pObject;
        if (!pFirst) pFirst = pObject;
    }
    return pFirst;
}

CGameObject* FindOtherObjectOfType(uint16_t oiExclude, int nPlayer, int32_t nTypeCode)
{
    const CObjectList* pList = TypeList(nPlayer, nTypeCode);
    if (!pList) return nullptr;
    for (CGameObject* pObject : *pList)
        if (IsLive(pObject) && pObject->Type == uint32_t(nTypeCode) && pObject->m_oi != oiExclude) return pObject;
    return nullptr;
}

int32_t GetFactoryTypeForSpec(int nSpecIndex, int nPlayer)
{
    const UnitSpec* pSpec = GetUnitSpec(nPlayer, nSpecIndex);
    // A missing record counts as category 0, which falls through to the vehicle factory.
    const int32_t nCategory = pSpec ? pSpec->nCategory : 0;
    if (nCategory == 4) return kTypeAirfield;
    if (nCategory == 7) return kTypeShipyard;
    return kTypeVehicleFactory;
}
