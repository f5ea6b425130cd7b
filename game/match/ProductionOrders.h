// The handlers of the commands that spend money and run the base: factory orders,
// purchases through the official entry door, hired workers, refunds, new unit designs,
// construction-truck jobs and the settings of buildings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct CGameMessage;
struct UnitSpec;
struct DesignRecord;
struct DesignSheet;

constexpr int32_t kDesignRecordBytes = 204;
// A design record as command 16 carries it.
using DesignBytes = std::array<uint8_t, kDesignRecordBytes>;
// The bounds of a design sheet's figures: armour thickness and fuel are 16-bit figures of
// the design files, speeds are at most 80 metres per second.
constexpr int32_t kMaxDesignThickness = 65535;
constexpr int32_t kMaxDesignFuel = 65535;
constexpr int32_t kMaxDesignSpeed = 80;
constexpr int kMaxRecreationDevices = 16;
constexpr int32_t kMaxExtractorAmount = 1000000;

void OnCommandFactoryNext(const CGameMessage* pMessage);        // 3
void OnCommandTruckBuild(const CGameMessage* pMessage);         // 4
void OnCommandAddDesign(const CGameMessage* pMessage);          // 16
void OnCommandHaltWork(const CGameMessage* pMessage);           // 17: buildings pack up
void OnCommandResourcePriorities(const CGameMessage* pMessage); // 18
void OnCommandSetAutoMove(const CGameMessage* pMessage);        // 20
void OnCommandSetAutoMoveEx(const CGameMessage* pMessage);      // 21
void OnCommandPlantUpdate(const CGameMessage* pMessage);        // 22
void OnCommandBuyRecreation(const CGameMessage* pMessage);      // 33
void OnCommandProduce(const CGameMessage* pMessage);            // 39
void OnCommandBuyUnit(const CGameMessage* pMessage);            // 71
void OnCommandSetObjectValue(const CGameMessage* pMessage);     // 76
void OnCommandBuyUnitAI(const CGameMessage* pMessage);          // 81
void OnCommandDeliverAtDoor(const CGameMessage* pMessage);      // 85
void OnCommandRotateBuilding(const CGameMessage* pMessage);     // 88
void AssignBuildPosition(const CGameMessage* pMessage);         // 89
void OnCommandReturnUnit(const CGameMessage* pMessage);         // 102
void OnCommandExtractorOrder(const CGameMessage* pMessage);     // 120
void OnCommandBuyUnitB(const CGameMessage* pMessage);           // 121

// The validator's test of an i32 player field at nOffset: a player number 0..7 that is
// the sender, or a computer player whose recorded order a replay plays back (refused with a
// trace otherwise).
bool CheckSenderPlayerI32(const CGameMessage* pMessage, size_t nOffset, int nSender);

// Why a design sheet is not sound, or null: a player outside 0..7, a weapon count above 5, a
// component index outside its table, no terminated name, a figure out of its bounds, more
// hit points than any armour of these parts gives. Its weight, speed and cost are held to
// its parts by DesignFiguresFault (setup/DesignMaths.h).
const char* DesignSheetFault(const DesignSheet& sheet);
// Builds a unit record and its part record from a design sheet with the component tables of
// the player it names: the kind takes the sheet's name, type code, category, thickness, hit
// points, cost, weight, ammunition value, speed, fuel, weapon count and per slot the shell
// and rounds. The name is copied into a new string. False, with nothing changed, for a sheet
// that is not sound; with null records only the check.
bool ApplyDesignSheet(const DesignSheet* pSheet, UnitSpec* pSpec, DesignRecord* pPart);
// The same from the 204 bytes of a sheet (the body of command 16, little-endian).
bool FillUnitSpecFromDesign(const uint8_t* pDesign, UnitSpec* pSpec, DesignRecord* pPart);

// Appends the unit record (and its design record) that a 204-byte design record makes to
// the table of the player it names, as command 16 does, and keeps the design record among
// the match's added designs. False, with nothing changed, when the record is not sound or
// the player's unit or design records are full.
bool AddDesignedUnitSpec(const uint8_t* pDesign);
// The design records a player added in the running match, in the order they were added
// (their unit records follow those the level load made).
const std::vector<DesignBytes>& GetAddedDesigns(int nPlayer);

// The price of a kind as the initial units and the para-drop code charge it: the price
// figure for the infantry kinds 0xCA01..0xCA05, else (price + ammunition capacity + fuel
// capacity) / 2; 0 for a player or index out of range (GetSpecCost) or no unit record.
int GetSpecCost(int nPlayer, int nSpecIndex);
int GetSpecPrice(int nPlayer, const UnitSpec* pSpec);

// Frees the names of the designs added in the match and forgets their design records
// (between matches).
void ReleaseDesignNames();
