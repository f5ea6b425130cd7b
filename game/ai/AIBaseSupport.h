// Small services shared by the base-development files of the computer player: the
// orders it gives construction trucks, distances, the division and the start positions.
#pragma once

#include "3dmath.h"
#include "Euler.h"

#include <cstdint>

class CGameObject;
class ConstructionTruck;

// The octagonal distance in x and z: dx + dz - 0.5 x min(dx, dz).
float AIOctagonalXZ(const Vec3& a, const Vec3& b);
// The object of that id, when it is there and not destroyed; else null.
CGameObject* AILiveObject(uint16_t oi);
// The difficulty division of the match (1 hardest .. 5).
int AIDivision();
// Whether a ground unit at the first point can drive to the second: the land route nodes
// nearest them lie in one region of the level's route graph (true when the level has no land
// node near either).
bool AIReachableByGround(const Vec3& vFrom, const Vec3& vTo);
// The deposit of the kind with stock left nearest the truck that the truck can reach by
// ground; with bFree only one that no other object claims (a building on it, or another
// truck bound for it). The first of equal distances in sector order; null when none.
class CResourceDeposit;
CResourceDeposit* AIFindReachableDeposit(int nKind, const ConstructionTruck* pTruck, bool bFree);
// The start position of player slot i (height 0): the player's own while he plays the
// match, else the level's official start.
Vec3 AIStartPosition(int i);
// The player's unit record of the type code (its index table, else the first of his unit
// records with that code); -1 when none.
int AISpecOfType(int nPlayer, int32_t nType);
// The player's credits for the computer player's decisions: unlimited credits (-1) count as
// more than any threshold.
int32_t AICredits(int nPlayer);
// |minimum x - maximum x| of the world.
float AIMapWidth();

// Command 89 for the truck: site and rotation (order code 513). With bRun the handler runs
// after the message is recorded; without, the message is only recorded.
void AISendTruckOrder(ConstructionTruck* pTruck, const Vec3& vSite, const Vec3& vRotation, bool bRun);
// Command 15 sending the truck alone to the destination.
void AISendTruckMove(ConstructionTruck* pTruck, const Vec3& vDestination);
// Our command 126: binds the truck to the deposit at the position (its build position
// becomes the deposit's position). Recorded, then run.
void AISendBindDeposit(ConstructionTruck* pTruck, const Vec3& vDeposit);

// The amounts a sale offers from the player's stores (vector slots) above the reserves:
// steel and ammunition (store - split reserve) / 6, the others store - whole reserve, power
// never; none below 0.
struct ResourceVector;
ResourceVector AISaleAmounts(const ResourceVector& stocks, int nReserveSplit, int nReserveWhole);
// The amounts a purchase asks for to fill the steel works, ammunition works and oil
// refinery (their Remaining, -1 for a building that is not there) from the credits above
// 150 000; false when no credits are to spare.
bool AIPurchaseAmounts(int32_t nCredits, const int32_t anRemaining[3], ResourceVector* pAmounts);

// What the vehicle factory builds next for the land support: a tanker while fewer than 2,
// else a lorry while fewer than wanted (8 at divisions 1 and 2, else 5), else a repair
// vehicle per 15 armed objects; only from an idle factory. 0 for nothing.
int32_t AIChooseLandSupport(int nLorries, int nTankers, int nRepair, int nArmed, int nDivision, bool bFactoryIdle);
// Only tankers carry fuel, and a vehicle factory builds nothing without it: a player with no
// tanker left whose factory stands on an order waiting for fuel would wait for good, and the
// idle factory a tanker order waits for never comes. What such a player does, from the
// factory's figures: the fuel its order still needs (0 for an idle factory, which is given a
// tanker order by the upkeep itself), the fuel already moved into the vehicle (given back when
// the order is dropped), its fuel reserve and the fuel a tanker needs. An order that the
// reserve finishes, or a tanker left, needs nothing.
enum AICarrierStep : int {
    AI_CARRIER_NONE = 0,
    AI_CARRIER_FIRST,   // the order gives way to the carrier, which the factory's reserve builds
    AI_CARRIER_BUY,     // the factory's reserve builds no carrier: one is bought at the entry door
};
AICarrierStep AIChooseTankerStep(int nTankers, bool bTankerOnOrder, int32_t nFuelStill, int32_t nFuelMoved,
                                 int32_t nFuelReserve, int32_t nTankerFuel);
// The same for lorries, which carry the steel and the ammunition: a player with no lorry left
// whose factory stands on an order that its steel or ammunition reserve does not finish. The
// lorry is built of steel: it goes first when the steel reserve and the steel already moved
// into the order (given back when it is dropped) make the lorry's steel.
AICarrierStep AIChooseLorryStep(int nLorries, bool bLorryOnOrder, int32_t nSteelStill, int32_t nSteelMoved,
                                int32_t nSteelReserve, int32_t nAmmoStill, int32_t nAmmoReserve,
                                int32_t nLorrySteel);

// Layout of command 126 (CMD_AI_BIND_DEPOSIT), 26 bytes: header, +12 truck id (u16),
// +14 the deposit's position (x, y, z floats).
constexpr int32_t kBindDepositSize = 26;
void OnCommandAIBindDeposit(const struct CGameMessage* pMessage);
bool CheckAIBindDeposit(const struct CGameMessage* pMessage, int nSender);
