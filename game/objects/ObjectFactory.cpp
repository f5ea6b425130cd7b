// The object factory: birth messages, the checks every birth passes, and the two tables
// that name the class a unit record's type code creates.
#include "objects/ObjectFactory.h"

#include "3derr.h"
#include "RecordBytes.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/Teams.h"
#include "economy/Extractor.h"
#include "economy/Factory.h"
#include "economy/FuelTransporter.h"
#include "economy/ProcessingPlant.h"
#include "economy/RecreationBuilding.h"
#include "economy/RepairVehicle.h"
#include "economy/ResourceTransporter.h"
#include "economy/StockYard.h"
#include "economy/SupplyShip.h"
#include "interface/InterfaceSeams.h"
#include "objects/ArmedVehicle.h"
#include "objects/GameObject.h"
#include "objects/KindLookup.h"
#include "objects/UnitRecord.h"
#include "objects/Vehicle.h"
#include "units/Aircraft.h"
#include "units/AircraftExt.h"
#include "units/Airfield.h"
#include "units/Companion.h"
#include "units/DeployableUnit.h"
#include "units/Infantry.h"
#include "units/LandMine.h"
#include "units/MineLayer.h"
#include "units/MineSweeper.h"
#include "units/OfficialEntryDoor.h"
#include "units/ParaDropPlane.h"
#include "units/Paratrooper.h"
#include "units/TransportAircraft.h"
#include "units/TransportShip.h"
#include "units/TransportVehicle.h"
#include "units/TunnelEntrance.h"

#include <cstring>
#include <iterator>
#include <new>

namespace {

// GetBirthClass has no case for this code and bit 0x100 is clear in it, so a record of this type
// born directly comes out as BirthPlain. BirthSpecialObject uses the code to find the owner's
// truck record and constructs the truck itself.
constexpr int32_t kTruckType = 0x202;

// The Put helpers store the low byte first whatever the host's byte order, so 0x1234 becomes 34
// 12. GetU16 puts the bytes together in the same order.
void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutU32At(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void PutF32At(uint8_t* p, float f)
{
    // The bit pattern is copied, not the value converted, so 1.0f goes out as 0x3F800000, in bytes
    // 00 00 80 3F.
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32At(p, v);
}

uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

typedef CGameObject* (*BirthConstructor)(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);

// The constructor of each birth class, in the order of BirthClass. A plain object, the truck
// that carries a structure and "nothing" have none.
struct ConstructorRow {
    // Not used to find the row, since Construct indexes by position; it is there so that
    // InClassOrder can prove the position right at compile time.
    BirthClass eClass;
    BirthConstructor pfn;
};
constexpr ConstructorRow kConstructors[] = {
    {BirthPlain, nullptr},
    {BirthSpecial, nullptr},
    {BirthResourceTransporter, ConstructTransporter},
    {BirthRepairVehicle, ConstructRepairVehicle},
    {BirthResourceTransporter2, ConstructFuelTransporter},
    {BirthMineLayer, ConstructMineLayer},
    {BirthMineSweeper, ConstructMineSweeper},
    {BirthArmedVehicle, ConstructArmedVehicle},
    {BirthArmedVehicleB, ConstructArmedVehicleB},
    {BirthArmedShip, ConstructArmedShip},
    {BirthArmedDetector, ConstructArmedDetector},
    {BirthDetectorVehicle, ConstructDetectorVehicle},
    {BirthSupplyShip, ConstructSupplyShip},
    {BirthTransportShip, ConstructTransportShip},
    {BirthTransportVehicle, ConstructTransportVehicle},
    {BirthInfantry, ConstructInfantry},
    {BirthParatrooperClass, ConstructParatrooper},
    {BirthAircraftStd, ConstructAircraftStd},
    {BirthAircraftExt, ConstructAircraftExt},
    {BirthTransportAircraft, ConstructTransportAircraft},
    {BirthParaDropPlane, ConstructParaDropPlane},
    {BirthVehicle, ConstructVehicle},
    {BirthWorker, ConstructWorker},
    {BirthLandMine, ConstructLandMine},
    {BirthRecreationBuilding, ConstructRecreationBuilding},
    {BirthExtractor, ConstructExtractor},
    {BirthProcessingPlant, ConstructProcessingPlant},
    {BirthPlantVariant, ConstructPlantVariant},
    {BirthFactory, ConstructFactory},
    {BirthFactoryVariant, ConstructShipyard},
    {BirthAirfield, ConstructAirfield},
    {BirthDeployableUnit, ConstructDeployableUnit},
    {BirthTunnelEntrance, ConstructTunnelEntrance},
    {BirthOfficialEntryDoor, ConstructOfficialEntryDoor},
    {BirthNone, nullptr},
};

// The loop catches swapped or misplaced rows, and the size test catches rows missing at the end,
// which the loop alone would let pass. A new birth class therefore doesn't compile until its row
// stands in the right place.
constexpr bool InClassOrder()
{
    for (int i = 0; i < int(std::size(kConstructors)); ++i)
        if (kConstructors[i].eClass != i) return false;
    return std::size(kConstructors) == BirthClassCount;
}
static_assert(InClassOrder(), "one row for each birth class, in the order of BirthClass");

// Constructs the class of the message's unit record; a type the tables do not know becomes a
// plain game object.
CGameObject* Construct(BirthClass eClass, const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    // eClass indexes the table unchecked, so callers must pass a value from 0 to BirthClassCount -
    // 1. A row with a null constructor falls through to the plain object, which means BirthPlain
    // is traced as unhandled too.
    if (const BirthConstructor pfn = kConstructors[eClass].pfn) return pfn(pMsg, pSpec);
    EngineTrace("birth of unhandled object type");
    // Gives null when memory runs out instead of throwing, so callers have to test the result.
    return new (std::nothrow) CGameObject(pMsg, pSpec);
}

const char* BirthCheckText(BirthCheck e)
{
    switch (e) {
    case BirthBadOwner: return "owner out of range";
    case BirthBadSpecIndex: return "spec index out of range";
    case BirthBadId: return "id outside the owner's range";
    case BirthIdTaken: return "id already in use";
    default: return "";
    }
}

// Refuses the message with a trace when it fails a check.
bool PassesBirthChecks(const ObjectBirthMessage& msg)
{
    const BirthCheck e = CheckBirthMessage(msg);
    if (e == BirthOk) return true;
    if (e == BirthBadSpecIndex)
        EngineTrace("ERROR : couldn't find spec to build: %d", msg.nSpecIndex);
    else
        EngineTrace("birth refused: %s (id %u, owner %u, spec %d)", BirthCheckText(e), unsigned(msg.oi),
                    unsigned(msg.nPlayer), msg.nSpecIndex);
    return false;
}

// The copy of a message for a unit of another unit record of the owner, with a fresh id; false
// (traced) when the owner has no free id.
bool MakeFollowerMessage(const ObjectBirthMessage& msg, int32_t nType, ObjectBirthMessage* pOut)
{
    *pOut = msg;
    // The copy keeps the sender, owner, position, rotation, order and extra value of the first
    // message; just the id and the record index are replaced.
    const uint16_t oi = GetNextObjectId(msg.nPlayer);
    if (oi == kNoObject) {
        EngineTrace("birth refused: player %u has no free id", unsigned(msg.nPlayer));
        return false;
    }
    pOut->oi = oi;
    // The index isn't tested here. Both callers send the copy through the birth checks before
    // using it, and those refuse a negative index or one beyond the owner's records.
    pOut->nSpecIndex = FindPlayerSpecIndexByType(msg.nPlayer, nType);
    return true;
}

bool IsLocalOrPartner(int nOwner)
{
    const int nLocal = g_nLocalPlayer;
    if (nOwner == nLocal) return true;
    // Partnership counts only while the rules let the local player share control; without that,
    // nobody but the local player passes.
    return g_GameRules.SharesControl(nLocal) && AreControlPartners(nLocal, nOwner);
}

} // namespace

// The fields lie without gaps, the two 16-bit ones at 12 and 14 sharing one 32-bit slot, and the
// last ends at byte 52. ReadBirthMessage uses the same offsets, so a change to one must be made in
// the other.
void WriteBirthMessage(const ObjectBirthMessage& msg, uint8_t out[kBirthMessageSize])
{
    PutU32At(out + 0, uint32_t(msg.nType));
    PutU32At(out + 4, uint32_t(msg.nSize));
    PutU32At(out + 8, uint32_t(msg.nSender));
    PutU16(out + 12, msg.oi);
    PutU16(out + 14, msg.nPlayer);
    PutU32At(out + 16, uint32_t(msg.nSpecIndex));
    PutF32At(out + 20, msg.vPos.x);
    PutF32At(out + 24, msg.vPos.y);
    PutF32At(out + 28, msg.vPos.z);
    PutF32At(out + 32, msg.vRot.x);
    PutF32At(out + 36, msg.vRot.y);
    PutF32At(out + 40, msg.vRot.z);
    PutU32At(out + 44, uint32_t(msg.nOrder));
    PutU32At(out + 48, uint32_t(msg.nExtra));
}

bool ReadBirthMessage(const uint8_t* p, size_t nBytes, ObjectBirthMessage* pOut)
{
    // A buffer longer than the message is accepted, but the size field inside it must match
    // exactly. On any refusal *pOut is left untouched.
    if (!p || !pOut || nBytes < kBirthMessageSize) return false;
    if (int32_t(GetU32(p)) != kBirthMessageType || GetU32(p + 4) != kBirthMessageSize) return false;
    ObjectBirthMessage m;
    m.nType = int32_t(GetU32(p));
    m.nSize = int32_t(GetU32(p + 4));
    m.nSender = int32_t(GetU32(p + 8));
    m.oi = GetU16(p + 12);
    m.nPlayer = GetU16(p + 14);
    m.nSpecIndex = int32_t(GetU32(p + 16));
    m.vPos = Vec3(GetF32(p + 20), GetF32(p + 24), GetF32(p + 28));
    m.vRot = Vec3(GetF32(p + 32), GetF32(p + 36), GetF32(p + 40));
    m.nOrder = int32_t(GetU32(p + 44));
    m.nExtra = int32_t(GetU32(p + 48));
    *pOut = m;
    return true;
}

// Type, size, sender, order and extra value keep the defaults of ObjectBirthMessage. The heading
// becomes the rotation about y, with x and z at zero.
ObjectBirthMessage MakeBirthMessage(uint16_t oi, int nPlayer, int nSpecIndex, const Vec3& vPos, float fHeading)
{
    ObjectBirthMessage m;
    m.oi = oi;
    m.nPlayer = uint16_t(nPlayer);
    m.nSpecIndex = nSpecIndex;
    m.vPos = vPos;
    m.vRot = Vec3(0.0f, fHeading, 0.0f);
    return m;
}

BirthCheck CheckBirthMessage(const ObjectBirthMessage& msg)
{
    // The order of the checks matters: the owner is proved in range before it indexes the record
    // counts, and the id before it indexes the object table.
    if (msg.nPlayer >= kMaxPlayers) return BirthBadOwner;
    // The index must lie below both the owner's own count and the capacity of the table, because
    // callers index g_aUnitSpecs with it straight after the check.
    if (msg.nSpecIndex < 0 || msg.nSpecIndex >= g_anUnitSpecCount[msg.nPlayer] || msg.nSpecIndex >= kMaxUnitSpecs)
        return BirthBadSpecIndex;
    // Each player has a block of ids whose first number is never valid. If a block held 1000 ids,
    // player 2 would own 2001 to 2999, and 2000 would be refused.
    const int nFirst = msg.nPlayer * kObjectIdsPerPlayer + 1;
    const int nLast = msg.nPlayer * kObjectIdsPerPlayer + kObjectIdsPerPlayer - 1;
    if (msg.oi < nFirst || msg.oi > nLast) return BirthBadId;
    if (g_apObjects[msg.oi]) return BirthIdTaken;
    return BirthOk;
}

CGameObject* BirthObject(const ObjectBirthMessage* pMsg)
{
    if (!pMsg || !PassesBirthChecks(*pMsg)) return nullptr;
    const UnitSpec* pSpec = &g_aUnitSpecs[pMsg->nPlayer][pMsg->nSpecIndex];
    const BirthClass eClass = GetBirthClass(pSpec->nTypeCode);
    CGameObject* pObject = nullptr;
    if (eClass == BirthSpecial) {
        // The object returned here is the truck, not the structure. It has the same owner as the
        // message, so the count below goes to the right player.
        pObject = BirthSpecialObject(pMsg, pSpec);
    } else if (eClass == BirthInfantry) {
        // The message is const, so infantry gets a copy in which the record's infantry value
        // replaces whatever nExtra the sender gave.
        ObjectBirthMessage m = *pMsg;
        m.nExtra = pSpec->nInfantryValue;
        pObject = Construct(eClass, &m, pSpec);
    } else {
        pObject = Construct(eClass, pMsg, pSpec);
    }
    // The owner counts what was born; DestroyObject subtracts it again.
    if (pObject) ++g_aPlayers[pMsg->nPlayer].m_nObjectCount;
    return pObject;
}

// Runs neither the birth checks nor the owner's count, and doesn't fill nExtra for infantry as
// BirthObject does. BirthNone is refused here because Construct would turn it into a plain object.
CGameObject* ConstructBirthClass(BirthClass eClass, const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    if (!pMsg || !pSpec || eClass == BirthSpecial || eClass == BirthNone || eClass < 0 || eClass >= BirthClassCount)
        return nullptr;
    return Construct(eClass, pMsg, pSpec);
}

void OnCommandBirthObject(const CGameMessage* pMessage)
{
    // A negative size must be stopped before the cast to size_t, where -1 would become a huge
    // number and pass the length test.
    if (!pMessage || pMessage->nSize < 0) return;
    ObjectBirthMessage msg;
    if (!ReadBirthMessage(reinterpret_cast<const uint8_t*>(pMessage), size_t(pMessage->nSize), &msg)) {
        EngineTrace("birth refused: message of %d bytes", pMessage->nSize);
        return;
    }
    BirthObject(&msg);
}

// Two messages are in play: the truck is born from the copy with its fresh id and truck record,
// while the original message and record go along to describe the structure. BirthObject has
// already checked the original and does the counting.
CGameObject* BirthSpecialObject(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    if (!pMsg || !pSpec) return nullptr;
    ObjectBirthMessage truck;
    // The copy is complete only when the first call succeeds, so the checks must come second. Once
    // they pass, owner and index can be used on the table directly.
    if (!MakeFollowerMessage(*pMsg, kTruckType, &truck) || !PassesBirthChecks(truck)) return nullptr;
    return ConstructConstructionTruck(&truck, &g_aUnitSpecs[truck.nPlayer][truck.nSpecIndex], pMsg, pSpec);
}

// Picks the class from the structure table, not from GetBirthClass. Type 0x8801 shows the
// difference: BirthObject makes a truck of it, while this makes the deployable unit itself.
CGameObject* BirthStructure(const ObjectBirthMessage* pMsg, int bWithCompanion)
{
    if (!pMsg || !PassesBirthChecks(*pMsg)) return nullptr;
    const UnitSpec* pSpec = &g_aUnitSpecs[pMsg->nPlayer][pMsg->nSpecIndex];
    const StructureEntry entry = GetStructureEntry(pSpec->nTypeCode);
    // Without this test Construct would answer an unlisted type with a plain object.
    if (entry.eClass == BirthNone) return nullptr;
    CGameObject* pBuilding = Construct(entry.eClass, pMsg, pSpec);
    if (!pBuilding) return nullptr;
    if (entry.bBuildPanel && IsLocalOrPartner(pMsg->nPlayer)) RegisterProductionBuilding(pBuilding);
    // The companion is born after its building, through BirthObject, so it passes the checks and
    // is counted. If it fails, the building is still returned. For example, type 0x20101 brings a
    // 0x201, which GetBirthClass makes a resource transporter.
    if (bWithCompanion && entry.nCompanionType) {
        ObjectBirthMessage companion;
        if (MakeFollowerMessage(*pMsg, entry.nCompanionType, &companion) && BirthObject(&companion))
            BirthCompanionAtDoor(pBuilding, companion.oi);
    }
    return pBuilding;
}

BirthClass GetBirthClass(int32_t nType)
{
    switch (nType) {
    case 0x201: return BirthResourceTransporter;
    case 0x203: return BirthRepairVehicle;
    case 0x204: return BirthResourceTransporter2;
    case 0x205: return BirthMineLayer;
    case 0x206: return BirthMineSweeper;
    case 0xA01: case 0xA02: case 0xAA01: case 0xAA02: case 0xAA03: case 0x100A02: return BirthArmedVehicle;
    case 0x100A04: return BirthArmedVehicleB;
    case 0x80A01: case 0x180A01: return BirthArmedShip;
    case 0x80A02: return BirthArmedDetector;
    case 0x80202: return BirthDetectorVehicle;
    case 0x80201: return BirthSupplyShip;
    case 0x81A01: return BirthTransportShip;
    case 0x1A01: return BirthTransportVehicle;
    case 0xCA01: case 0xCA02: case 0xCA03: case 0xCA04: case 0xCA05: case 0xCA06: return BirthInfantry;
    case 0x1CA01: return BirthParatrooperClass;
    case 0x18A01: case 0x18A02: case 0x18A03: case 0x18A04: case 0x118A03: return BirthAircraftStd;
    case 0x18A05: return BirthAircraftExt;
    case 0x19A01: return BirthTransportAircraft;
    case 0x19A02: return BirthParaDropPlane;
    case 0x408201: return BirthVehicle;
    case 0x80C201: return BirthWorker;
    case 0x2000201: return BirthLandMine;
    // Needs its own case because bit 0x100 is clear in 0x8801, so the default would make it plain.
    case 0x8801: return BirthSpecial;
    // Bit 0x100 marks the remaining structure types: 0x60102 has it and becomes BirthSpecial,
    // 0x202 lacks it and becomes BirthPlain.
    default: return (nType & 0x100) ? BirthSpecial : BirthPlain;
    }
}

// A type without a case keeps the defaults of StructureEntry. nCompanionType holds a unit type
// code, not a birth class, and zero means no companion.
StructureEntry GetStructureEntry(int32_t nType)
{
    StructureEntry e;
    switch (nType) {
    case 0x102: e.eClass = BirthRecreationBuilding; break;
    case 0x20101: e.eClass = BirthExtractor; e.nCompanionType = 0x201; break;
    case 0x60101: case 0x60106: e.eClass = BirthProcessingPlant; break;
    case 0x60105: e.eClass = BirthProcessingPlant; e.nCompanionType = 0x204; break;
    case 0x60107: e.eClass = BirthPlantVariant; break;
    case 0x60102: e.eClass = BirthFactory; e.bBuildPanel = true; break;
    case 0x60104: e.eClass = BirthFactoryVariant; e.bBuildPanel = true; break;
    case 0x60103: e.eClass = BirthAirfield; e.bBuildPanel = true; break;
    case 0x8801: e.eClass = BirthDeployableUnit; break;
    case 0x200101: e.eClass = BirthTunnelEntrance; e.nCompanionType = 0x408201; break;
    case 0x200102: e.eClass = BirthOfficialEntryDoor; break;
    default: break;
    }
    return e;
}

const char* GetBirthClassName(BirthClass eClass)
{
    // Names are matched to BirthClass by position and no assertion guards the order. A name left
    // out would still compile, shifting the later ones and leaving a null pointer at the end.
    static const char* const s_apszNames[BirthClassCount] = {
        "CGameObject", "ConstructionTruck", "CResourceTransporter", "CRepairVehicle",
        "CResourceTransporter", "CMineLayer", "CMineSweeper", "CArmedVehicle", "CArmedVehicleB",
        "CArmedShip", "CArmedDetector", "CDetectorVehicle", "CSupplyShip", "CTransportShip",
        "CTransportVehicle", "CInfantry", "CParatrooper", "CAircraftStd", "CAircraftExt",
        "CTransportAircraft", "CParaDropPlane", "CVehicle", "CWorker", "CLandMine",
        "CRecreationBuilding", "CExtractor", "CProcessingPlant", "CPlantVariant", "CFactory",
        "CFactoryVariant", "CAirfield", "CDeployableUnit", "CTunnelEntrance", "COfficial_Entry_Door",
        "nothing",
    };
    // The range test covers values cast from plain integers, so the result is never read from
    // outside the table.
    return eClass >= 0 && eClass < BirthClassCount ? s_apszNames[eClass] : "nothing";
}
