// Look-ups over a player's buildings by what they make or use, and over his objects by
// type code. The objects are filed per player and unit record by the player records
// (GetPlayerObjectsOfSpec); these searches walk those lists in their order and never
// return a destroyed object. The request queue is in TransportRequests.h.
#pragma once

#include <cstdint>
#include <vector>

class CGameObject;

// The standard building kind (GetSpecIndexForKind) whose buildings make the resource code:
// ammunition the ammunition works, steel the steel works, phosnit the phosnit mine, iron ore
// the iron-ore mine, coal the coal mine; -1 for every other code (fuel comes from the oil
// refineries, a type code).
int StandardKindOfProduct(int nCode);

// The producers and the users of each resource code.
// The first live building of the player that uses the resource (ammunition and fuel:
// vehicle factory, airfield, shipyard, stock yard; steel: vehicle factory, airfield,
// shipyard, ammunition factory; phosnit: ammunition factory; iron ore: steel works; coal:
// steel works, power stations); null when none or for another code.
CGameObject* FindConsumer(int nPlayer, int nCode);
// Appends every live producer of the code whose store is above 300 for fuel and above
// 5000 for every other code, in list order; nothing for codes without producers.
void CollectProducers(int nPlayer, int nCode, std::vector<CGameObject*>& out);
// The same search as the transport dispatcher names it.
inline void CollectResourceSources(int nPlayer, int nCode, std::vector<CGameObject*>& out)
{
    CollectProducers(nPlayer, nCode, out);
}
// The live producer of the code with the largest store (the first among equals; one with
// 0 in store still counts); null when none or for player -1.
CGameObject* FindRichestProducer(int nPlayer, int nCode);
// The same search as the transporters name it.
inline CGameObject* FindSupplier(int nPlayer, int nCode) { return FindRichestProducer(nPlayer, nCode); }

// Among the player's live objects of the unit record for the type code, the first whose
// State has the bit 0x1000, else the first live one; null when none.
CGameObject* FindPlayerObjectOfType(int nPlayer, int32_t nTypeCode);
// The first live object of that unit record whose type code is exactly nTypeCode and whose
// id is not oiExclude; null when none.
CGameObject* FindOtherObjectOfType(uint16_t oiExclude, int nPlayer, int32_t nTypeCode);
inline CGameObject* FindOtherOfType(uint16_t oiExclude, int nPlayer, int32_t nTypeCode)
{
    return FindOtherObjectOfType(oiExclude, nPlayer, nTypeCode);
}
// The type code of the building that makes units of the player's unit record: the airfield
// (0x60103) for category 4, the shipyard (0x60104) for category 7, the vehicle factory
// (0x60102) for every other category (also for an index without a record).
int32_t GetFactoryTypeForSpec(int nSpecIndex, int nPlayer);

// Type codes of the buildings the look-ups know.
constexpr int32_t kTypeVehicleFactory = 0x60102;
constexpr int32_t kTypeAirfield = 0x60103;
constexpr int32_t kTypeShipyard = 0x60104;
constexpr int32_t kTypeOilRefinery = 0x60105;
constexpr int32_t kTypePowerStation = 0x60106;
constexpr int32_t kTypeStockYard = 0x60107;
