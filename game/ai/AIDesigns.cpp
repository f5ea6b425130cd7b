// The computer player's choice of unit designs and turrets: its templates become unit record
// indices of its table of unit records, a recipe becoming a design of its own that it adds as a human
// would in the unit designer, better the harder its division.
//
// The recipe reads the player's component tables: the chassis (base figure: the maximum
// armour thickness; mounts: the attachment points; "m" capacity: the gun group's
// ammunition, "t" capacity: the other group's), the weapons as part slots (each naming its
// default shell as the first variant, the shell's key, and carrying its weight), the
// shells as parts (key and ammunition per round) and the engines (power and weight).
#include "AIOrders.h"
#include "CompPlayer.h"

#include "3derr.h"
#include "3dmath.h"
#include "match/ComponentData.h"
#include "match/GameMessage.h"
#include "campaign/Career.h"
#include "match/ProductionOrders.h"
#include "objects/UnitRecord.h"
#include "setup/DesignMaths.h"
#include "setup/UnitDesign.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxDesignParts = 5;
constexpr int32_t kParaTrooperType = 0x1CA01;
constexpr int32_t kHaloSoldierType = 0xCA05;

bool IsPlayerIndex(int nPlayer) { return nPlayer >= 0 && nPlayer < kMaxPlayers; }

int Division()
{
    const int n = GetPlayerDivision();
    return n < 1 ? 1 : (n > 5 ? 5 : n);
}

// A part slot of the template that the recipe may fit: empty, or a weapon of the player's
// table whose default shell exists.
bool IsSlotSound(int32_t nSlot, int nPlayer)
{
    if (nSlot == kAIEmptySlot) return true;
    if (nSlot < 0 || nSlot >= kWeaponRecords || nSlot >= g_anWeaponCount[nPlayer]) return false;
    const ShellSpec* pShell = g_aWeapons[nPlayer][nSlot].pShell;
    const int nShells = std::min<int>(g_anShellCount[nPlayer], kShellRecords);
    return pShell && pShell->nIndex >= 0 && pShell->nIndex < nShells;
}

// Why a recipe cannot be designed with the player's tables, or null.
const char* RecipeFault(const CAIUnitTemplate& tpl, int nPlayer)
{
    if (tpl.m_nKind < 0 || tpl.m_nKind >= kChassisRecords || tpl.m_nKind >= g_anChassisCount[nPlayer])
        return "names a chassis outside the table";
    if (tpl.m_nArmourType < 0 || tpl.m_nArmourType >= kArmourRecords || tpl.m_nArmourType >= g_anArmourCount[nPlayer])
        return "names an armour type outside the table";
    const bool bEngine = tpl.m_nEngine != kAINoEngine;
    if (tpl.m_nEngine < 0 || tpl.m_nEngine > kAINoEngine || (bEngine && tpl.m_nEngine >= g_anEngineCount[nPlayer]))
        return "names an engine outside the table";
    if (!bEngine && tpl.m_dwTypeCode != kTurretTypeCode) return "has no engine but is not a turret";
    if (tpl.m_dwTypeCode == 0) return "has no type code";
    for (int32_t nSlot : {tpl.m_anSlotT1[0], tpl.m_anSlotT2[0], tpl.m_anSlotM1[0], tpl.m_anSlotM2[0], tpl.m_anSlotMount[0]})
        if (!IsSlotSound(nSlot, nPlayer)) return "names a part slot outside the table";
    if (tpl.m_nFuel < 0 || tpl.m_nFuel > kAIMaxFuel) return "has a fuel load outside its bounds";
    if (tpl.m_nArmourAmount < 0 || tpl.m_nArmourAmount > kAIMaxArmourAmount)
        return "has an armour amount outside its bounds";
    return nullptr;
}

// The recipe's parts: shell, rounds, weapon and mount name.
struct RecipeParts {
    int32_t anPart[kMaxDesignParts] = {};
    int32_t anQuantity[kMaxDesignParts] = {};
    int32_t anSlot[kMaxDesignParts] = {};
    char aszName[kMaxDesignParts][4] = {};
    int n = 0;
    bool bDropped = false;

    void Add(int32_t nPart, int32_t nQuantity, int32_t nSlot, const char* pszName)
    {
        if (n >= kMaxDesignParts) {
            bDropped = true;
            return;
        }
        anPart[n] = nPart;
        // The rounds travel in 16 bits and are kept as a signed count.
        anQuantity[n] = std::clamp<int32_t>(nQuantity, 1, 32767);
        anSlot[n] = nSlot;
        // Mount names are "t1", "m2", "b5": three characters at most, terminated.
        std::memcpy(aszName[n], pszName, strnlen(pszName, sizeof(aszName[n]) - 1));
        ++n;
    }
};

// Whether the chassis has an attachment point of that name among its mounts.
bool HasMount(const ChassisRecord& chassis, const char* pszName)
{
    const int nMounts = std::clamp<int>(chassis.nAttachments, 0, kMaxAttachments);
    for (int i = 0; i < nMounts; ++i)
        if (std::strncmp(chassis.aszAttachNames[i], pszName, kAttachmentNameBytes) == 0) return true;
    return false;
}

} // namespace

int FindPartVariant(int nKey, int nFirst, int nPlayer)
{
    if (!IsPlayerIndex(nPlayer)) return -1;
    const int nCount = std::min<int>(g_anShellCount[nPlayer], kShellRecords);
    if (nFirst < 0 || nFirst >= nCount) return -1;
    const ShellSpec* aShells = g_aShells[nPlayer];
    const int nOffset = 7 - Division();
    if (nFirst + nOffset < nCount && aShells[nFirst + nOffset].nClass == nKey) return nFirst + nOffset;
    int i = nFirst;
    while (i + 1 < nCount && aShells[i + 1].nClass == nKey) ++i;
    return i;
}

void CAIUnitTemplate::Resolve(int nPlayer)
{
    if (!IsPlayerIndex(nPlayer)) {
        EngineTrace("AI template of player %d: no such player; it gives no unit", nPlayer);
        m_nSpec = -1;
        return;
    }
    const int nSpecs = std::min<int>(g_anUnitSpecCount[nPlayer], kMaxUnitSpecs);
    if (!IsRecipe()) {
        if (m_nSpec != 0 && m_nSpec != 1) {
            // Resolved already (or fixed by the file): kept, when it names a unit record at all.
            if (m_nSpec != -1 && (m_nSpec < 0 || m_nSpec >= nSpecs)) {
                EngineTrace("AI template of player %d: spec %d is outside the player's %d specs; it gives no unit",
                            nPlayer, m_nSpec, nSpecs);
                m_nSpec = -1;
            }
            return;
        }
        if (m_dwTypeCode == kParaTrooperType) m_dwTypeCode = kHaloSoldierType;
        m_nSpec = -1;
        for (int i = 0; i < nSpecs; ++i)
            if (g_aUnitSpecs[nPlayer][i].nTypeCode == m_dwTypeCode) {
                m_nSpec = i;
                break;
            }
        return;
    }

    if (const char* pszFault = RecipeFault(*this, nPlayer)) {
        EngineTrace("AI recipe of player %d (chassis %d, type 0x%X) %s; it gives no unit", nPlayer, m_nKind,
                    unsigned(m_dwTypeCode), pszFault);
        m_nSpec = -1;
        return;
    }
    const int nDivision = Division();
    const ChassisRecord& chassis = g_aChassis[nPlayer][m_nKind];
    const ArmourRecord& armour = g_aArmour[nPlayer][m_nArmourType];
    const int32_t nFuel = m_nFuel + 12 * (5 - nDivision);

    // The parts: "t1", "t2" and "m1", "m2" with the variant the division allows, filled to
    // the chassis's capacity; then the weapon mounts "b1", "b2", ... as far as the chassis
    // has them in a row, sharing the "t" capacity.
    RecipeParts parts;
    const struct {
        int32_t nSlot;
        const char* pszName;
        int32_t nCapacity;
    } aFixed[] = {
        {m_anSlotT1[0], "t1", chassis.nAmmo2},
        {m_anSlotT2[0], "t2", chassis.nAmmo2},
        {m_anSlotM1[0], "m1", chassis.nAmmo1},
        {m_anSlotM2[0], "m2", chassis.nAmmo1},
    };
    for (const auto& f : aFixed) {
        if (f.nSlot == kAIEmptySlot) continue;
        const ShellSpec& first = *g_aWeapons[nPlayer][f.nSlot].pShell;
        const int nPart = FindPartVariant(first.nClass, first.nIndex, nPlayer);
        parts.Add(nPart, f.nCapacity / GetDesignRoundWeight(nPlayer, nPart), f.nSlot, f.pszName);
    }
    if (m_anSlotMount[0] != kAIEmptySlot) {
        const int nLimit = 6 - nDivision;
        const int nMounts = chassis.nAttachments == 0 ? 1 : chassis.nAttachments;
        const int nShare = std::max(1, std::min(nMounts, nLimit));
        const int nPart = g_aWeapons[nPlayer][m_anSlotMount[0]].pShell->nIndex;
        for (int j = 1; j <= nLimit; ++j) {
            char szName[8];
            std::snprintf(szName, sizeof(szName), "b%d", j);
            if (!HasMount(chassis, szName)) break;
            parts.Add(nPart, chassis.nAmmo2 / GetDesignRoundWeight(nPlayer, nPart) / nShare, m_anSlotMount[0], szName);
        }
    }
    if (parts.bDropped)
        EngineTrace("AI recipe of player %d (chassis %d) has more than %d parts; the first %d are fitted", nPlayer,
                    m_nKind, kMaxDesignParts, kMaxDesignParts);

    // The sheet, with the figures the game works out of its parts: the template's category
    // and ammunition value stay, the thickness is the armour amount.
    DesignSheet sheet;
    ReadDesignSheet(m_abDesign, &sheet);
    sheet.nPlayer = nPlayer;
    sheet.nThickness = m_nArmourAmount;
    sheet.nEngine = m_nEngine;
    sheet.nTypeCode = m_dwTypeCode;
    sheet.nChassis = m_nKind;
    sheet.nArmour = m_nArmourType;
    sheet.nFuel = nFuel;
    sheet.nKind = kDesignedUnitKind;
    sheet.nWeaponCount = parts.n;
    for (int i = 0; i < kDesignSlots; ++i) {
        sheet.aShells[i] = DesignShellEntry();
        sheet.aWeapons[i] = DesignWeaponEntry();
        if (i >= parts.n) continue;
        sheet.aShells[i].nShell = parts.anPart[i];
        sheet.aShells[i].nRounds = uint16_t(parts.anQuantity[i]);
        sheet.aWeapons[i].nWeapon = parts.anSlot[i];
        std::memcpy(sheet.aWeapons[i].szMount, parts.aszName[i], kDesignMountBytes);
    }
    std::memset(sheet.szName, 0, sizeof sheet.szName);
    std::snprintf(sheet.szName, sizeof sheet.szName, "%s", chassis.pszName ? chassis.pszName : "");
    sheet.nWeight = CalcDesignWeight(sheet);
    sheet.nSpeed = CalcDesignSpeed(GetSheetEngine(sheet), sheet.nWeight, &chassis);
    sheet.nCost = CalcDesignSheetCost(sheet, sheet.nWeight);
    const int nBase = chassis.nA - (nDivision - 1) * ((chassis.nA / 2) / 4);
    sheet.nHitPoints = CalcDesignCost(armour.nPercent, nBase, m_nKind);
    WriteDesignSheet(sheet, m_abDesign);

    // The handler refuses what it cannot build; a refusal here would leave the unit record
    // index naming another kind.
    const char* pszRefusal = DesignSheetFault(sheet);
    if (!pszRefusal) pszRefusal = DesignFiguresFault(sheet);
    if (pszRefusal) {
        EngineTrace("AI recipe of player %d (chassis %d) makes a design the game refuses (it %s); it gives no unit",
                    nPlayer, m_nKind, pszRefusal);
        m_nSpec = -1;
        return;
    }
    alignas(4) uint8_t abMessage[kGameMessageHeaderSize + kDesignRecordBytes];
    CGameMessage* pMessage = reinterpret_cast<CGameMessage*>(abMessage);
    pMessage->Init(CMD_ADD_DESIGN, int32_t(sizeof(abMessage)));
    std::memcpy(abMessage + kGameMessageHeaderSize, m_abDesign, kDesignRecordBytes);
    if (!IssueComputerOrder(pMessage)) {
        EngineTrace("AI recipe of player %d (chassis %d) could not be ordered; it gives no unit", nPlayer, m_nKind);
        m_nSpec = -1;
        return;
    }
    // The unit record just added; with a full table (nothing added) the last one.
    const int nCount = std::min<int>(g_anUnitSpecCount[nPlayer], kMaxUnitSpecs);
    m_nSpec = nCount - 1;
}

void CCompPlayer::PrepareUnitTemplates()
{
    for (CAIPrefsDomain& domain : m_Prefs.m_aDomains)
        for (CAIUnitTemplate& tpl : domain.m_aTemplates) tpl.Resolve(m_Prefs.m_nPlayer);
}

int CCompPlayer::NextTurretSpec(int nDomain)
{
    int32_t* pnSelector = nullptr;
    int32_t* pnSpecs = nullptr;
    int nChoices = 0;
    switch (nDomain) {
    case 0:
        pnSelector = &m_anTurretSelector[0];
        pnSpecs = m_anGroundTurretSpec;
        nChoices = 3;
        break;
    case 1:
        pnSelector = &m_anTurretSelector[2];
        pnSpecs = m_anSeaTurretSpec;
        nChoices = 2;
        break;
    case 2:
        pnSelector = &m_anTurretSelector[1];
        pnSpecs = m_anAirTurretSpec;
        nChoices = 2;
        break;
    default: return -1;
    }
    // A selector a saved game brought outside its cycle starts it again.
    int nSelector = *pnSelector;
    if (nSelector < 1 || nSelector > nChoices) nSelector = 1;
    const int nSpec = pnSpecs[nSelector - 1];
    *pnSelector = nSelector == nChoices ? 1 : nSelector + 1;
    return nSpec == -1 ? m_Prefs.m_aDomains[nDomain].m_aTemplates[0].m_nSpec : nSpec;
}
