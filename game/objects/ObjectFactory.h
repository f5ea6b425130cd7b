// The object factory: every game object is born from an object birth message, either
// as game command 1 run in its slice on every machine, or built inside the simulation
// (survivors, companions, spawned units) and handed to BirthObject directly.
#pragma once

#include "3dmath.h"

#include <cstddef>
#include <cstdint>

class CGameObject;
struct CGameMessage;
struct UnitSpec;

constexpr int32_t kBirthMessageType = 1;
constexpr uint32_t kBirthMessageSize = 52;
constexpr int32_t kBirthRotationOrder = 513;

// The birth message (game command 1), 52 bytes, little-endian, in this field order.
// Builders clear the whole message first, so fields they do not set are 0.
struct ObjectBirthMessage {
    int32_t nType = kBirthMessageType;     // +0
    int32_t nSize = int32_t(kBirthMessageSize);  // +4
    int32_t nSender = 0;                    // +8  sender's network id, 0 when built locally
    uint16_t oi = 0xFFFF;                   // +12 id of the new object
    uint16_t nPlayer = 0;                   // +14 owner 0..7
    int32_t nSpecIndex = 0;                 // +16 into the owner's unit record table
    Vec3 vPos;                              // +20
    Vec3 vRot;                              // +32 Euler angles in radians; y is the heading
    int32_t nOrder = kBirthRotationOrder;   // +44
    int32_t nExtra = 0;                     // +48 the infantry value; rounds of unturreted units
};
static_assert(sizeof(ObjectBirthMessage) == kBirthMessageSize);

// The message's 52 bytes, field by field.
void WriteBirthMessage(const ObjectBirthMessage& msg, uint8_t out[kBirthMessageSize]);
// Reads a birth message from nBytes bytes; false (with *pOut untouched) when fewer than
// 52 bytes are there or the header does not say type 1 and size 52.
bool ReadBirthMessage(const uint8_t* pBytes, size_t nBytes, ObjectBirthMessage* pOut);

// A fresh message for a unit of the owner: a new id must be set by the caller.
ObjectBirthMessage MakeBirthMessage(uint16_t oi, int nPlayer, int nSpecIndex, const Vec3& vPos,
                                    float fHeading);

// Why a birth message was refused, or BirthOk.
enum BirthCheck {
    BirthOk = 0,
    BirthBadOwner,       // owner not 0..7
    BirthBadSpecIndex,   // unit record index not 0 <= i < the owner's count
    BirthBadId,          // id outside the owner's range p * 1024 + 1 .. p * 1024 + 1023
    BirthIdTaken,        // the id's slot of the object table is in use
};
// The checks every birth passes before anything is touched.
BirthCheck CheckBirthMessage(const ObjectBirthMessage& msg);

// Creates the object that the message's unit record names (see the table in ObjectFactory.cpp).
// A refused message is traced and creates nothing: the owner's counter and the object
// table stay untouched. Returns the new object or null.
CGameObject* BirthObject(const ObjectBirthMessage* pMsg);

// Game command 1 as the dispatcher hands it over: reads the 52 bytes and births.
void OnCommandBirthObject(const CGameMessage* pMessage);

// A structure is never built directly: this creates a construction truck (the owner's
// first unit record of type 0x202) with a new id; the truck keeps the message and the requested
// unit record and raises the structure when it unpacks. Null when the owner has no truck unit record or
// no free id.
CGameObject* BirthSpecialObject(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);

// Raises a structure (called by the construction truck and the tunnel code): constructs by
// the structure table, registers production buildings with the local build panel, and with
// bWithCompanion births the building's companion vehicle and lets it out of the door.
// Null for a type code the table does not know.
CGameObject* BirthStructure(const ObjectBirthMessage* pMsg, int bWithCompanion);

// Builds a birth message with a new id of the owner, rotation (0, heading, 0), order 513,
// and births it at once (defined with the match start). Returns the new id, 0xFFFF when the
// range is full or the birth was refused.
uint16_t SpawnObject(int nSpecIndex, const Vec3* pPos, int nPlayer, float fHeading);

// The classes that BirthObject and BirthStructure construct; ObjectFactory.cpp names the
// constructor of each.
enum BirthClass {
    BirthPlain = 0,  // a type the tables do not know: a plain game object
    BirthSpecial,    // a structure: a construction truck carries it (BirthSpecialObject)
    BirthResourceTransporter,
    BirthRepairVehicle,
    BirthResourceTransporter2,
    BirthMineLayer,
    BirthMineSweeper,
    BirthArmedVehicle,
    BirthArmedVehicleB,
    BirthArmedShip,
    BirthArmedDetector,
    BirthDetectorVehicle,
    BirthSupplyShip,
    BirthTransportShip,
    BirthTransportVehicle,
    BirthInfantry,
    BirthParatrooperClass,
    BirthAircraftStd,
    BirthAircraftExt,
    BirthTransportAircraft,
    BirthParaDropPlane,
    BirthVehicle,
    BirthWorker,
    BirthLandMine,
    // structures
    BirthRecreationBuilding,
    BirthExtractor,
    BirthProcessingPlant,
    BirthPlantVariant,
    BirthFactory,
    BirthFactoryVariant,
    BirthAirfield,
    BirthDeployableUnit,
    BirthTunnelEntrance,
    BirthOfficialEntryDoor,
    BirthNone,  // BirthStructure of a type its table does not know: nothing
    BirthClassCount
};

// The class BirthObject constructs for a unit record's type code.
BirthClass GetBirthClass(int32_t nTypeCode);
// The class BirthStructure constructs, with its companion's type code (0 for none) and
// whether the local build panel learns of it.
struct StructureEntry {
    BirthClass eClass = BirthNone;
    int32_t nCompanionType = 0;
    bool bBuildPanel = false;
};
StructureEntry GetStructureEntry(int32_t nTypeCode);
// The class's name as the program spells it ("CArmedVehicle"), for traces.
const char* GetBirthClassName(BirthClass eClass);

// Constructs the class (for a structure class: the structure itself), without the birth
// checks and without counting it for its owner: the saved-game reader checks and counts.
// Null when the class cannot be built.
CGameObject* ConstructBirthClass(BirthClass eClass, const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
