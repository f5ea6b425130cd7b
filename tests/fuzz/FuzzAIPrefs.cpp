// libFuzzer entry: the computer player's preference member as a damaged or hostile "AI.QBL"
// hands it over, and the same bytes as the block of a saved game. A member the reader takes
// must leave every weight and group size within bounds; its templates are then resolved
// against a small army, where every template must end as a unit record index of the table or -1.
// A saved block is taken whole or refused with a reason, the target left as it was.
#include "ai/AIPrefs.h"
#include "ai/AIRecordIO.h"
#include "3dmath.h"
#include "match/ComponentData.h"
#include "match/ProductionOrders.h"
#include "objects/UnitRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kPlayer = 0;
constexpr int kSpecs = 6;

// Shells in keys of six, every weapon firing the first of its key's run, chassis with
// mounts "b1".."b3", engines and armour: enough for any recipe to be designed.
void SetUpArmy()
{
    ClearArmyData();
    g_anShellCount[kPlayer] = kShellRecords;
    for (int i = 0; i < kShellRecords; ++i) {
        g_aShells[kPlayer][i].nIndex = i;
        g_aShells[kPlayer][i].nClass = i / 6;
        g_aShells[kPlayer][i].wCost = uint16_t(i % 4);
    }
    g_anWeaponCount[kPlayer] = kWeaponRecords;
    for (int i = 0; i < kReadWeaponRecords; ++i) {
        g_aWeapons[kPlayer][i].nIndex = i;
        g_aWeapons[kPlayer][i].pShell = &g_aShells[kPlayer][(i * 7) % kShellRecords / 6 * 6];
        g_aWeapons[kPlayer][i].nValue4 = 10 * i;
    }
    g_anChassisCount[kPlayer] = kChassisRecords;
    for (int i = 0; i < kChassisRecords; ++i) {
        ChassisRecord& c = g_aChassis[kPlayer][i];
        c.nIndex = i;
        c.nA = int16_t(i * 3);
        c.nAmmo1 = 100 * i;
        c.nAmmo2 = 37 * i;
        c.nWeight = 5 * i;
        c.nTopSpeed = i;
        c.nAttachments = int16_t(i % 4);
        for (int k = 0; k < c.nAttachments; ++k) std::snprintf(c.aszAttachNames[k], kAttachmentNameBytes, "b%d", k + 1);
    }
    g_anEngineCount[kPlayer] = kEngineRecords;
    for (int i = 0; i < kEngineRecords; ++i) {
        g_aEngines[kPlayer][i].nPower = int16_t(50 * i);
        g_aEngines[kPlayer][i].nValue1 = 20 * i;
    }
    g_anArmourCount[kPlayer] = kArmourRecords;
    for (int i = 0; i < kArmourRecords; ++i) g_aArmour[kPlayer][i].nPercent = int16_t(15 * i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    SetTruncatingRounding();
    static const bool s_bArmy = (SetUpArmy(), true);
    (void)s_bArmy;

    CAIPrefs prefs;
    prefs.m_nPlayer = kPlayer;
    std::string error;
    if (prefs.ReadMember(pData, cbData, &error)) {
        for (const CAIPrefsDomain& d : prefs.m_aDomains) {
            if (d.m_nWeight < 0 || d.m_nWeight > kAIMaxWeight) std::abort();
            for (const CAIUnitTemplate& t : d.m_aTemplates)
                if (t.m_nGroupSize < 1 || t.m_nGroupSize > kAIMaxGroupSize || t.m_nBaseWeight < 0 || t.m_nWeight < 0)
                    std::abort();
        }
        const int32_t anTypes[kSpecs] = {0xAA01, 0xCA01, 0xCA05, 0x8801, 0x80A01, 0x18A03};
        for (int i = 0; i < kMaxUnitSpecs; ++i) g_aUnitSpecs[kPlayer][i] = UnitSpec();
        for (int i = 0; i < kSpecs; ++i) g_aUnitSpecs[kPlayer][i].nTypeCode = anTypes[i];
        g_anUnitSpecCount[kPlayer] = kSpecs;
        g_anDesignRecordCount[kPlayer] = 0;
        for (CAIPrefsDomain& d : prefs.m_aDomains)
            for (CAIUnitTemplate& t : d.m_aTemplates) {
                t.Resolve(kPlayer);
                if (t.m_nSpec < -1 || t.m_nSpec >= g_anUnitSpecCount[kPlayer]) std::abort();
            }
        ReleaseDesignNames();
    } else if (error.empty()) {
        std::abort();
    }

    CAIPrefs saved;
    saved.m_nCountry = 1234;
    CAIRecordReader in(pData, cbData);
    if (saved.LoadFromSave(in)) {
        if (in.Position() != kAIPrefsBytes) std::abort();
    } else if (in.Error().empty() || saved.m_nCountry != 1234) {
        std::abort();
    }
    return 0;
}
