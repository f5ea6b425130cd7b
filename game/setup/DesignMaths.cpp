// The figures and rules of a unit design, in single precision with truncation toward zero.
#include "setup/DesignMaths.h"

#include "3dmath.h"
#include "match/ComponentData.h"
#include "match/GameRules.h"
#include "setup/UnitDesign.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Works out the figures of a unit design from the component tables of the player its sheet names,
// and changes the sheet as parts are picked. SelectDesignChassis resets the sheet and its
// DesignGroups, SelectDesignWeapon fills a slot and bounds a group total, SpreadDesignRounds turns
// totals into rounds per slot, and RecalcDesignSheet then derives weight, speed, ammunition value
// and cost. DesignFiguresFault repeats the same calculations to check stored figures, so both
// sides must keep the same order of operations and truncation. Before CompactDesignSheet,
// AssignDesignMountNames must have run, because compaction keeps only slots with a mount name.
bool IsPlayerNumber(int n) { return n >= 0 && n < kMaxPlayers; }

// Sums are built in 64 bits and saturate here, so an extreme sheet ends at the 32-bit limit
// instead of wrapping to the other sign.
int32_t ClampToI32(int64_t n) { return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX)); }

// The count comes from the sheet and may hold any number; clamping it keeps the loops inside the
// slot arrays.
int UsedSlots(const DesignSheet& sheet) { return std::clamp<int32_t>(sheet.nWeaponCount, 0, kDesignSlots); }

// The slot must already be in range. An unknown player or a weapon index outside the table gives
// null, which callers treat as an empty slot.
const WeaponRecord* SheetWeapon(const DesignSheet& sheet, int nSlot)
{
    const int32_t n = sheet.aWeapons[nSlot].nWeapon;
    if (!IsPlayerNumber(sheet.nPlayer) || n < 0 || n > kLastWeapon) return nullptr;
    return &g_aWeapons[sheet.nPlayer][n];
}

// The shell of a slot when it has a key below 24, else null.
const ShellSpec* SheetShellWithKey(const DesignSheet& sheet, int nSlot)
{
    const int32_t n = sheet.aShells[nSlot].nShell;
    if (!IsPlayerNumber(sheet.nPlayer) || n < 0 || n >= kShellRecords) return nullptr;
    const ShellSpec& shell = g_aShells[sheet.nPlayer][n];
    const int32_t nKey = GetShellKey(shell);
    return nKey >= 0 && nKey < kNoShellKey ? &shell : nullptr;
}

// The land row must stay first, since GetDesignTabRule falls back to kTabs[0]. Ranges include both
// ends.
constexpr DesignTabRule kTabs[] = {
    {kDesignLand, 2, 0, 15, 0, 9},
    {kDesignAir, 3, 16, 27, 10, 19},
    {kDesignSea, 5, 28, 37, 20, 25},
    {kDesignBase, 9, 38, 41, -1, -1},
};

// A kind without a rule is not a gun kind, so it counts with the other group.
bool IsGunSlotKind(int32_t nKind) { return GetDesignSlotRule(nKind).bGun; }

// The mount-point counters: kinds 0 and 6 share "t", kinds 1 and 7 share "m".
int MountCounterIndex(char cPrefix)
{
    switch (cPrefix) {
    case 't': return 0;
    case 'm': return 1;
    case 'b': return 2;
    case 'r': return 3;
    default: return -1;
    }
}

} // namespace

// The chassis bonus is applied first and the armour percentage on top of it, so they compound.
// Base 40 with a chassis bonus of 50 and 25 percent gives 60, then 75, then 7500. Folding the
// factors together could change the single-precision rounding and so the truncated result.
int CalcDesignHitPoints(int nPercent, int nBaseCost, int nKind)
{
    const float k = float(nKind >= 0 && nKind < kChassisRecords ? GetChassisBonusPercent(nKind) : 0);
    const float b = float(nBaseCost);
    const float e = b + b * (k / 100.0f);
    const float f = e + e * (float(nPercent) / 100.0f);
    const int r = FloatToInt(f * 100.0f);
    // The floor also covers a zero or negative base.
    return r > 1 ? r : 1;
}

int CalcDesignCost(int nPercent, int nBaseCost, int nKind) { return CalcDesignHitPoints(nPercent, nBaseCost, nKind); }

int CalcDesignSpeed(const EngineRecord* pEngine, int nWeight, const ChassisRecord* pChassis)
{
    if (!pEngine) return 0;
    // A zero weight would divide by zero.
    const float w = float(nWeight == 0 ? 1 : nWeight);
    // Without a chassis the product and its cap are both 0, and the final lower limit makes the
    // speed 3.
    const int v = pChassis ? pChassis->nTopSpeed : 0;
    int s = FloatToInt(float(pEngine->nPower) / w * 10.0f * float(v));
    // The cap comes before the setting, so a setting above 1 can take the unit past its chassis's
    // top speed, up to 80.
    if (s > v) s = v;
    const float fSetting = g_GameRules.GetSettings().m_fSpeed;
    const float g = fSetting >= 1.0f ? fSetting : 1.0f;
    s = FloatToInt(float(s) * g);
    return s < 3 ? 3 : (s > 80 ? 80 : s);
}

const ChassisRecord* GetSheetChassis(const DesignSheet& sheet)
{
    if (!IsPlayerNumber(sheet.nPlayer) || sheet.nChassis < 0 || sheet.nChassis >= kChassisRecords) return nullptr;
    return &g_aChassis[sheet.nPlayer][sheet.nChassis];
}

const EngineRecord* GetSheetEngine(const DesignSheet& sheet)
{
    // The type code is tested as well as the index, because SelectDesignWeapon can turn a design
    // into a turret without clearing its engine index.
    if (!IsPlayerNumber(sheet.nPlayer) || sheet.nTypeCode == kTurretTypeCode) return nullptr;
    if (sheet.nEngine < 0 || sheet.nEngine >= kEngineRecords) return nullptr;
    return &g_aEngines[sheet.nPlayer][sheet.nEngine];
}

int CalcDesignWeight(const DesignSheet& sheet)
{
    const int nArmourPercent = IsPlayerNumber(sheet.nPlayer) && sheet.nArmour >= 0 && sheet.nArmour < kArmourRecords
                                   ? g_aArmour[sheet.nPlayer][sheet.nArmour].nPercent
                                   : 0;
    int64_t nWeight = CalcChassisValue(sheet.nThickness, nArmourPercent, GetSheetChassis(sheet));
    if (const EngineRecord* pEngine = GetSheetEngine(sheet))
        nWeight += int64_t(CalcFuelWeight(sheet.nEngine, sheet.nFuel)) + GetEngineWeight(*pEngine);
    for (int i = 0; i < UsedSlots(sheet); ++i) {
        const WeaponRecord* pWeapon = SheetWeapon(sheet, i);
        if (!pWeapon) continue;
        nWeight += GetWeaponWeight(*pWeapon);
        // Multiplying before dividing keeps small loads from vanishing early, but each slot is
        // still truncated on its own: 40 rounds of 25 add 5, while 30 rounds of 5 add 0.
        if (const ShellSpec* pShell = SheetShellWithKey(sheet, i))
            nWeight += int64_t(sheet.aShells[i].nRounds) * GetShellRoundWeight(*pShell) * 5 / 1000;
    }
    return ClampToI32(nWeight);
}

int CalcDesignAmmoValue(const DesignSheet& sheet)
{
    const bool bMaximal = g_GameRules.IsAmmoMaximal();
    // Starting at 1 keeps the value of a design without shells at 1. Ten rounds of 3 give 31, or
    // 61 when ammunition is maximal, as the stored rounds are then ignored.
    int64_t nValue = 1;
    for (int i = 0; i < UsedSlots(sheet); ++i)
        if (const ShellSpec* pShell = SheetShellWithKey(sheet, i))
            nValue += int64_t(GetShellRoundWeight(*pShell)) * (bMaximal ? 20 : sheet.aShells[i].nRounds);
    return ClampToI32(nValue);
}

int CalcDesignSheetCost(const DesignSheet& sheet, int nWeight)
{
    // Weight 12000, thickness 40 and armour index 2 cost 12000 + 120 + 400 = 12520. The index
    // itself is priced, so the order of the armour table matters.
    return ClampToI32(int64_t(nWeight) + 3 * int64_t(sheet.nThickness) + 200 * int64_t(sheet.nArmour));
}

// Hit points are not touched; they stay as SelectDesignChassis set them.
void RecalcDesignSheet(DesignSheet* pSheet)
{
    if (!pSheet) return;
    pSheet->nWeight = CalcDesignWeight(*pSheet);
    pSheet->nSpeed = CalcDesignSpeed(GetSheetEngine(*pSheet), pSheet->nWeight, GetSheetChassis(*pSheet));
    pSheet->nAmmoValue = CalcDesignAmmoValue(*pSheet);
    pSheet->nCost = CalcDesignSheetCost(*pSheet, pSheet->nWeight);
}

const char* DesignFiguresFault(const DesignSheet& sheet)
{
    // The speed and cost checks use this fresh weight, not the stored one. The first mismatch
    // decides the text returned.
    const int nWeight = CalcDesignWeight(sheet);
    if (sheet.nWeight != nWeight) return "weight is not what its parts weigh";
    if (sheet.nSpeed != CalcDesignSpeed(GetSheetEngine(sheet), nWeight, GetSheetChassis(sheet)))
        return "speed is not what its engine gives";
    if (sheet.nCost != CalcDesignSheetCost(sheet, nWeight)) return "cost is not what its parts cost";
    return nullptr;
}

const DesignTabRule& GetDesignTabRule(int32_t nCategory)
{
    for (const DesignTabRule& tab : kTabs)
        if (tab.nCategory == nCategory) return tab;
    return kTabs[0];
}

bool GetDesignEngineRange(int32_t nCategory, int nChassis, int* pnFirst, int* pnLast)
{
    const DesignTabRule& tab = GetDesignTabRule(nCategory);
    // The outputs are left unwritten on false, so callers must test the result first.
    if (tab.nFirstEngine < 0) return false;
    *pnFirst = tab.nCategory == kDesignAir && nChassis > 17 ? 11 : tab.nFirstEngine;
    *pnLast = tab.nLastEngine;
    return true;
}

DesignSlotRule GetDesignSlotRule(int32_t nSlotKind)
{
    switch (nSlotKind) {
    case 0: return {6, 34, 't', false};
    case 1: return {0, 5, 'm', true};
    case 4: return {38, 40, 'b', false};
    case 6: return {35, 37, 't', false};
    case 7: return {43, 45, 'm', true};
    case 8: return {41, 42, 'r', false};
    default: return {-1, -1, 0, false};
    }
}

bool GetDesignWeaponRange(int32_t nSlotKind, int32_t nTypeCode, int* pnFirst, int* pnLast)
{
    // Tested before the slot kind, so a sub is offered its weapon even in a slot whose kind has
    // none.
    if (nTypeCode == kSubTypeCode) {
        *pnFirst = *pnLast = 46;
        return true;
    }
    const DesignSlotRule rule = GetDesignSlotRule(nSlotKind);
    if (rule.nFirstWeapon < 0) return false;
    *pnFirst = rule.nFirstWeapon;
    *pnLast = rule.nLastWeapon;
    return true;
}

int FindFirstShellWithKey(int nPlayer, int32_t nKey)
{
    // Refusing kNoShellKey keeps a slot without shells from matching a shell record that has no
    // key either.
    if (!IsPlayerNumber(nPlayer) || nKey < 0 || nKey >= kNoShellKey) return -1;
    for (int i = 0; i < kShellRecords; ++i)
        if (GetShellKey(g_aShells[nPlayer][i]) == nKey) return i;
    return -1;
}

bool GetShellRun(int nPlayer, int32_t nKey, int* pnFirst, int* pnCount)
{
    const int nFirst = FindFirstShellWithKey(nPlayer, nKey);
    if (nFirst < 0) return false;
    // Only neighbouring records count: keys 3, 3, 5, 3 give a run of 2 for key 3, and the last
    // record is not offered.
    int n = 1;
    while (nFirst + n < kShellRecords && GetShellKey(g_aShells[nPlayer][nFirst + n]) == nKey) ++n;
    *pnFirst = nFirst;
    *pnCount = n;
    return true;
}

int GetDesignRoundWeight(int nPlayer, int nShell)
{
    if (!IsPlayerNumber(nPlayer) || nShell < 0 || nShell >= kShellRecords) return 1;
    const int n = GetShellRoundWeight(g_aShells[nPlayer][nShell]);
    // The result is used as a divisor, so it must not be zero.
    return n == 0 ? 1 : n;
}

bool SelectDesignChassis(DesignSheet* pSheet, DesignGroups* pGroups, int nChassis)
{
    if (!pSheet || !pGroups || !IsPlayerNumber(pSheet->nPlayer) || nChassis < 0 || nChassis >= kChassisRecords)
        return false;
    const ChassisRecord& chassis = g_aChassis[pSheet->nPlayer][nChassis];
    // All checks come before this first write, which is what leaves the sheet unchanged on
    // failure.
    pSheet->nChassis = nChassis;
    pSheet->nTypeCode = GetChassisTypeCode(chassis);
    const char* pszEngine = chassis.pszName3;
    // An empty name or one starting with '0' means no engine and is not looked up.
    const int nEngine = pszEngine && pszEngine[0] && pszEngine[0] != '0' ? FindEngineIndex(pszEngine) : -1;
    pSheet->nEngine = nEngine >= 0 && nEngine < kEngineRecords ? nEngine : kNoEngine;
    const int nArmour = FindArmourTypeIndex(chassis.pszName2);
    pSheet->nArmour = nArmour >= 0 && nArmour < kArmourRecords ? nArmour : 0;
    pSheet->nThickness = chassis.nA / 2;
    // Needs the armour index set just above, and uses the full nA, not the halved thickness.
    pSheet->nHitPoints = CalcDesignHitPoints(g_aArmour[pSheet->nPlayer][pSheet->nArmour].nPercent, chassis.nA, nChassis);
    pSheet->nFuel = chassis.nB;
    // This weight and the top speed below are the chassis's own figures, until RecalcDesignSheet
    // replaces them with derived ones.
    pSheet->nWeight = chassis.nWeight;
    const int nSlots = GetChassisSlotCount(chassis);
    pSheet->nWeaponCount = nSlots;
    *pGroups = DesignGroups();
    pGroups->nSlots = nSlots;
    for (int i = 0; i < kDesignSlots; ++i) {
        pSheet->aWeapons[i] = DesignWeaponEntry();
        // Index 0 is a real weapon, so an empty slot has to be marked explicitly.
        pSheet->aWeapons[i].nWeapon = kEmptyWeapon;
        pSheet->aShells[i] = DesignShellEntry();
        // Kind 0 is also a real slot kind, so only nSlots tells which entries exist.
        pGroups->anSlotKinds[i] = i < nSlots ? GetChassisSlotKind(chassis, i) : 0;
    }
    pGroups->nGunCapacity = chassis.nAmmo1;
    pGroups->nOtherCapacity = chassis.nAmmo2;
    pSheet->nSpeed = chassis.nTopSpeed;
    return true;
}

// Only the group total changes here, not the rounds of the slots; SpreadDesignRounds must follow
// to hand them out.
bool SelectDesignWeapon(DesignSheet* pSheet, DesignGroups* pGroups, int nSlot, int nWeapon)
{
    if (!pSheet || !pGroups || !IsPlayerNumber(pSheet->nPlayer) || nSlot < 0 || nSlot >= kDesignSlots ||
        nWeapon < 0 || nWeapon > kLastWeapon)
        return false;
    const int nPlayer = pSheet->nPlayer;
    const WeaponRecord& weapon = g_aWeapons[nPlayer][nWeapon];
    pSheet->aWeapons[nSlot].nWeapon = nWeapon;
    // A weapon without a default shell, or one whose key no shell has, fits without shells.
    const int32_t nKey = weapon.pShell ? GetShellKey(*weapon.pShell) : kNoShellKey;
    const int nShell = FindFirstShellWithKey(nPlayer, nKey);
    pGroups->anShellKeys[nSlot] = nShell >= 0 ? nKey : kNoShellKey;
    pSheet->aShells[nSlot].nShell = nShell >= 0 ? nShell : 0;
    const bool bGun = IsGunSlotKind(pGroups->anSlotKinds[nSlot]);
    if (nShell >= 0) {
        // With capacity 100 and 4 per round, m is 25: a total of 40 drops to 25, and a total of 0,
        // as after a chassis change, starts at 12. The total ends at 1 or more even when the group
        // cannot carry one round.
        const int32_t m = (bGun ? pGroups->nGunCapacity : pGroups->nOtherCapacity) / GetDesignRoundWeight(nPlayer, nShell);
        int32_t& nTotal = bGun ? pGroups->nGunTotal : pGroups->nOtherTotal;
        nTotal = std::min(nTotal, m);
        if (nTotal == 0) nTotal = m / 2;
        if (nTotal < 1) nTotal = 1;
    }
    // The latest weapon fitted outside the gun group decides the type; fitting a gun leaves it
    // alone.
    if (pSheet->nCategory == kDesignLand && !bGun) pSheet->nTypeCode = GetWeaponTypeCode(weapon);
    if (pSheet->nCategory == kDesignBase) pSheet->nTypeCode = kTurretTypeCode;
    return true;
}

void SpreadDesignRounds(DesignSheet* pSheet, const DesignGroups& groups)
{
    if (!pSheet) return;
    const int nSlots = std::clamp(groups.nSlots, 0, kDesignSlots);
    for (const bool bGun : {true, false}) {
        int n = 0, nFirst = -1;
        for (int i = 0; i < nSlots; ++i)
            if (groups.anShellKeys[i] < kNoShellKey && IsGunSlotKind(groups.anSlotKinds[i]) == bGun) {
                if (nFirst < 0) nFirst = i;
                ++n;
            }
        // Also guards the division by n below.
        if (n == 0) continue;
        const int32_t nTotal = std::max<int32_t>(bGun ? groups.nGunTotal : groups.nOtherTotal, 0);
        for (int i = 0; i < nSlots; ++i)
            if (groups.anShellKeys[i] < kNoShellKey && IsGunSlotKind(groups.anSlotKinds[i]) == bGun) {
                // Ten rounds over three slots become 4, 3 and 3, so the rounds add up to the
                // total.
                const int32_t nRounds = nTotal / n + (i == nFirst ? nTotal % n : 0);
                // The rounds field is 16 bits wide; a larger share is cut to 65535 instead of
                // wrapping.
                pSheet->aShells[i].nRounds = uint16_t(std::min<int32_t>(nRounds, 0xFFFF));
            }
    }
}

// The total is stored as given; GetDesignRoundsMaximum supplies the limit for it.
void SetDesignGroupTotal(DesignSheet* pSheet, DesignGroups* pGroups, bool bGun, int32_t nTotal)
{
    if (!pSheet || !pGroups) return;
    (bGun ? pGroups->nGunTotal : pGroups->nOtherTotal) = nTotal;
    SpreadDesignRounds(pSheet, *pGroups);
}

int32_t GetDesignRoundsMaximum(const DesignSheet& sheet, const DesignGroups& groups, int nSlot)
{
    if (nSlot < 0 || nSlot >= kDesignSlots) return 0;
    const bool bGun = IsGunSlotKind(groups.anSlotKinds[nSlot]);
    // This limits the whole group, not one slot: capacity 90 at 4 per round allows 22 rounds,
    // shared by its slots.
    return (bGun ? groups.nGunCapacity : groups.nOtherCapacity) /
           GetDesignRoundWeight(sheet.nPlayer, sheet.aShells[nSlot].nShell);
}

void AssignDesignMountNames(DesignSheet* pSheet, const DesignGroups& groups)
{
    if (!pSheet) return;
    int anCounters[4] = {};
    for (int i = 0; i < kDesignSlots; ++i) {
        DesignWeaponEntry& entry = pSheet->aWeapons[i];
        // Every entry is cleared, even past the last slot, so no old name can keep a slot alive in
        // CompactDesignSheet.
        std::memset(entry.szMount, 0, sizeof entry.szMount);
        if (i >= groups.nSlots) continue;
        const DesignSlotRule rule = GetDesignSlotRule(groups.anSlotKinds[i]);
        const int c = MountCounterIndex(rule.cMountPrefix);
        if (c < 0) continue;
        // The counter follows the chassis's points: an empty slot keeps its number.
        const int nNumber = ++anCounters[c];
        // With two 't' points of which the first is empty, the second slot is still named t2.
        if (entry.nWeapon >= kEmptyWeapon || entry.nWeapon < 0) continue;
        std::snprintf(entry.szMount, sizeof entry.szMount, "%c%d", rule.cMountPrefix, nNumber % 10);
    }
}

void ApplySavingTypeCode(DesignSheet* pSheet)
{
    if (!pSheet) return;
    const int32_t t = pSheet->nTypeCode;
    if (t == kTroopCarrierTypeCode || t == kGroundScoutTypeCode || t == kTurretTypeCode) return;
    for (int i = 0; i < UsedSlots(*pSheet); ++i) {
        // Each break leaves only the switch, so a later match overrides an earlier one: weapons 18
        // then 25 give a flame tank, and a following weapon not listed here changes nothing.
        switch (pSheet->aWeapons[i].nWeapon) {
        case 18: case 19: case 20: case 23: case 24: pSheet->nTypeCode = kArtilleryTypeCode; break;
        case 25: case 26: pSheet->nTypeCode = kFlameTankTypeCode; break;
        case 27: case 28: case 32: pSheet->nTypeCode = kRocketLauncherTypeCode; break;
        default: break;
        }
    }
}

// Mount names must be assigned before this and not again afterwards: a slot named t2 that moves to
// the front would be renumbered t1.
void CompactDesignSheet(DesignSheet* pSheet, DesignGroups* pGroups)
{
    if (!pSheet) return;
    const int nUsed = UsedSlots(*pSheet);
    int nKept = 0;
    for (int i = 0; i < nUsed; ++i) {
        if (!pSheet->aWeapons[i].szMount[0]) continue;
        // nKept never passes i, so copying forward cannot overwrite an entry still to be read.
        // With names t1, none, m1, the third slot moves to the second and two are kept.
        if (nKept != i) {
            pSheet->aWeapons[nKept] = pSheet->aWeapons[i];
            pSheet->aShells[nKept] = pSheet->aShells[i];
            if (pGroups) {
                pGroups->anSlotKinds[nKept] = pGroups->anSlotKinds[i];
                pGroups->anShellKeys[nKept] = pGroups->anShellKeys[i];
            }
        }
        ++nKept;
    }
    // Without this, entries that moved forward would remain in their old places as well.
    for (int i = nKept; i < kDesignSlots; ++i) {
        pSheet->aWeapons[i] = DesignWeaponEntry();
        pSheet->aWeapons[i].nWeapon = kEmptyWeapon;
        pSheet->aShells[i] = DesignShellEntry();
        if (pGroups) {
            pGroups->anSlotKinds[i] = 0;
            pGroups->anShellKeys[i] = kNoShellKey;
        }
    }
    pSheet->nWeaponCount = nKept;
    if (pGroups) pGroups->nSlots = nKept;
}

void DropEmptyDesignWeapons(DesignSheet* pSheet)
{
    if (!pSheet) return;
    int n = 0;
    for (int i = 0; i < UsedSlots(*pSheet); ++i) {
        if (pSheet->aWeapons[i].nWeapon == kEmptyWeapon)
            pSheet->aWeapons[i].szMount[0] = '\0';
        else
            ++n;
    }
    // Stored only after the loop, because UsedSlots reads this count on each pass.
    pSheet->nWeaponCount = n;
}

int RescaleDesignRounds(int nRounds, float fStoredPercent, int nAmmoPercent)
{
    // The negated comparison also catches NaN, which would pass a plain "below 1" test.
    if (!(fStoredPercent >= 1.0f) || fStoredPercent > 1.0e6f) return nRounds;
    const int nStored = FloatToInt(fStoredPercent);
    // 37 rounds stored at 150 percent become 24, and 48 when loaded at 200. Without this middle
    // truncation the result would be 49.
    const int a = FloatToInt(float(nRounds) * 100.0f / float(nStored));
    return FloatToInt(float(a) * (float(nAmmoPercent) / 100.0f));
}
