// The figures and rules of a unit design: hit points, top speed, weight, ammunition value
// and cost, the ranges of chassis, engines and weapons that each design tab and weapon slot
// offers, the spread of rounds over the slots, and what saving does to a design (its type
// code and the compaction of its slots). Everything here reads one player's component
// tables, the player the sheet names, and runs in single precision with truncation, the
// same on every machine: command 16's handler works a sheet's figures out again with these
// functions and refuses a sheet whose figures differ.
#pragma once

#include <cstdint>

struct EngineRecord;
struct ChassisRecord;
struct DesignSheet;

// 100 x base x (1 + chassis percentage / 100) x (1 + nPercent / 100), at least 1; the
// chassis percentage of a kind outside 0..41 is 0.
int CalcDesignHitPoints(int nPercent, int nBaseCost, int nKind);
// The same figure under the name the unit records use.
int CalcDesignCost(int nPercent, int nBaseCost, int nKind);
// Top speed: the engine's power over the weight, times 10 and the chassis's top speed, at
// most the top speed, times the "Speed" setting (when at least 1), within 3..80; 0 without
// an engine.
int CalcDesignSpeed(const EngineRecord* pEngine, int nWeight, const ChassisRecord* pChassis);

// A sheet's parts: its player's records, null for an index outside its table (or a player
// outside 0..7), the engine null too without an engine (index 26, or the type code "turret").
const ChassisRecord* GetSheetChassis(const DesignSheet& sheet);
const EngineRecord* GetSheetEngine(const DesignSheet& sheet);

// The weight in kg: the armour (CalcChassisValue of thickness, armour type and chassis), the
// engine's weight and its fuel's when there is an engine, and for each weapon entry in use
// with a weapon record the weapon's weight and, when its shell has a key below 24, rounds x
// ammunition per round x 5 / 1000. Summed in 64 bits and kept within 32.
int CalcDesignWeight(const DesignSheet& sheet);
// 1 plus, for each weapon entry in use whose shell has a key below 24, ammunition per round
// x rounds (x 20 when the match's ammunition is maximal).
int CalcDesignAmmoValue(const DesignSheet& sheet);
// Weight + 3 x thickness + 200 x armour-type index.
int CalcDesignSheetCost(const DesignSheet& sheet, int nWeight);
// Works out, in this order, the weight, the speed (from the new weight), the ammunition value
// and the cost (from the new weight), and stores each in the sheet.
void RecalcDesignSheet(DesignSheet* pSheet);
// Why a sheet's weight, speed or cost is not what its parts give, or null.
const char* DesignFiguresFault(const DesignSheet& sheet);

// The design tabs: category, kind code, chassis range and engine range (none on the base tab).
struct DesignTabRule {
    int32_t nCategory;
    int32_t nKindCode;
    int nFirstChassis, nLastChassis;
    int nFirstEngine, nLastEngine;   // -1, -1: no engine list
};
// The tab of a category: air for 4, sea for 7, base for 6, land for any other.
const DesignTabRule& GetDesignTabRule(int32_t nCategory);
// The engines a chassis of the tab offers (air chassis above 17 start at 11); false for none.
bool GetDesignEngineRange(int32_t nCategory, int nChassis, int* pnFirst, int* pnLast);

// The weapon slots: the weapons a kind of slot offers, its mount-point prefix and counter,
// and whether it belongs to the gun group. Kinds 2, 3 and 5 (and unknown ones) offer none.
struct DesignSlotRule {
    int nFirstWeapon, nLastWeapon;   // -1, -1: no weapons
    char cMountPrefix;               // 0: no mount points
    bool bGun;
};
DesignSlotRule GetDesignSlotRule(int32_t nSlotKind);
// The weapons a slot offers on a design of that type code ("sub": weapon 46 only).
bool GetDesignWeaponRange(int32_t nSlotKind, int32_t nTypeCode, int* pnFirst, int* pnLast);

// The designer's working state beside the sheet: the chassis's slot kinds and slot count,
// each slot's shell key (24: no shells), and the two ammunition groups' capacities and totals.
struct DesignGroups {
    int32_t anSlotKinds[5] = {};
    int32_t anShellKeys[5] = {24, 24, 24, 24, 24};
    int nSlots = 0;
    int32_t nGunCapacity = 0, nOtherCapacity = 0;
    int32_t nGunTotal = 0, nOtherTotal = 0;
};

// The first of the player's shells with that key, or -1; the run of shells that a slot of
// that key offers (from the first with the key to before the next with another key).
int FindFirstShellWithKey(int nPlayer, int32_t nKey);
bool GetShellRun(int nPlayer, int32_t nKey, int* pnFirst, int* pnCount);
// The ammunition per round of a shell for the designer's divisions: 0 (or no shell) counts as 1.
int GetDesignRoundWeight(int nPlayer, int nShell);

// Resets the sheet from a chassis of the sheet's player: chassis and type code, the default
// engine (26 when the chassis names none, or a name not in the tables) and armour (0 for an
// unknown name), half the maximum thickness, hit points from the maximum, the default fuel,
// the base weight, the slot count, every slot empty with no shells, the chassis's group
// capacities with both totals 0, and its top speed. False, with nothing changed, for a
// chassis outside the table.
bool SelectDesignChassis(DesignSheet* pSheet, DesignGroups* pGroups, int nChassis);
// Fits a weapon into a slot: its default shell's key and the first shell of that key (no
// shells for a weapon without one or a key matching none), the slot's group total bounded by
// what the group can carry of that shell; on the land tab a weapon in a slot of no gun kind
// gives the design its type code, on the base tab every weapon makes it a "turret". False,
// with nothing changed, for a slot or weapon outside the tables.
bool SelectDesignWeapon(DesignSheet* pSheet, DesignGroups* pGroups, int nSlot, int nWeapon);
// Sets a group's total and spreads both groups' totals over their slots with shells, in
// slot order: total / n each and the remainder to the group's first.
void SetDesignGroupTotal(DesignSheet* pSheet, DesignGroups* pGroups, bool bGun, int32_t nTotal);
void SpreadDesignRounds(DesignSheet* pSheet, const DesignGroups& groups);
// The highest total the player may choose for a slot's group: capacity / ammunition per round
// of the slot's shell.
int32_t GetDesignRoundsMaximum(const DesignSheet& sheet, const DesignGroups& groups, int nSlot);
// Hands out the mount-point names in slot order (each prefix counts from 1); a slot whose
// weapon is 47 or above, or whose kind has no mount points, gets none.
void AssignDesignMountNames(DesignSheet* pSheet, const DesignGroups& groups);

// The type code at saving: unless the design is a troop carrier, a ground scout or a
// turret, the last weapon in use that names one decides: 18, 19, 20, 23, 24 artillery; 25,
// 26 flame tank; 27, 28, 32 rocket launcher.
void ApplySavingTypeCode(DesignSheet* pSheet);
// Keeps only the slots with a mount-point name, moved to the front in slot order; the weapon
// count becomes the number kept. The groups' slot kinds and shell keys move with them.
void CompactDesignSheet(DesignSheet* pSheet, DesignGroups* pGroups);
// Clears the mount name of every entry with weapon 47 (no weapon) and counts the others:
// what a loaded design or a favourite is cleaned with.
void DropEmptyDesignWeapons(DesignSheet* pSheet);
// Rounds stored at fStoredPercent, loaded at nAmmoPercent: truncate(truncate(rounds x 100 /
// truncate(stored)) x (percent / 100)). A stored percentage below 1 (refused by the file
// check) leaves the rounds as they are.
int RescaleDesignRounds(int nRounds, float fStoredPercent, int nAmmoPercent);
