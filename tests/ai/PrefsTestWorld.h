// A small army for the computer player's designs: one player's component tables and unit
// unit records, set by hand, and a trace sink that keeps what the code reports. The tables and
// the division are put back after each test.
#pragma once

#include "3derr.h"
#include "3dmath.h"
#include "ai/AIPrefs.h"
#include "match/ComponentData.h"
#include "campaign/Career.h"
#include "objects/UnitRecord.h"
#include "match/ProductionOrders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

class PrefsTestWorld : public ::testing::Test {
public:
    static constexpr int kPlayer = 2;
    // Chassis 5 has six mounts "b1".."b5" and "t1"; chassis 6 only "b1" and "b3".
    static constexpr int kWideChassis = 5;
    static constexpr int kGappedChassis = 6;
    static constexpr int kBaseThickness = 80;
    static constexpr int kGunCapacity = 300;    // "m"
    static constexpr int kOtherCapacity = 600;  // "t"
    // Weapons (part slots): 10 fires shell 6 (key 1, shells 6..11), 20 shell 12 (key 2),
    // 30 shell 40 (key 6); 44 has no shell.
    static constexpr int kGun = 10, kCannon = 20, kRack = 30, kNoShell = 44;
    static constexpr int kSpecs = 8;

    static std::vector<std::string>& Traces()
    {
        static std::vector<std::string> s_lines;
        return s_lines;
    }
    static bool Traced(const char* pszPart)
    {
        for (const std::string& s : Traces())
            if (s.find(pszPart) != std::string::npos) return true;
        return false;
    }

protected:
    void SetUp() override
    {
        // The simulation computes with rounding toward zero, as its thread sets it.
        SetTruncatingRounding();
        ClearArmyData();
        Traces().clear();
        m_pfnOldSink = GetEngineTraceSink();
        SetEngineTraceSink([](const char* pszLine) { Traces().push_back(pszLine); });
        const int p = kPlayer;
        g_anShellCount[p] = kShellRecords;
        for (int i = 0; i < kShellRecords; ++i) {
            g_aShells[p][i].nIndex = i;
            g_aShells[p][i].nClass = i / 6;
            g_aShells[p][i].wCost = 2;
        }
        g_anWeaponCount[p] = kWeaponRecords;
        for (int i = 0; i < kWeaponRecords; ++i) g_aWeapons[p][i].nIndex = i;
        g_aWeapons[p][kGun].pShell = &g_aShells[p][6];
        g_aWeapons[p][kGun].nValue4 = 100;
        g_aWeapons[p][kCannon].pShell = &g_aShells[p][12];
        g_aWeapons[p][kCannon].nValue4 = 50;
        g_aWeapons[p][kRack].pShell = &g_aShells[p][40];
        g_aWeapons[p][kRack].nValue4 = 30;
        g_anChassisCount[p] = kChassisRecords;
        for (int i = 0; i < kChassisRecords; ++i) {
            ChassisRecord& c = g_aChassis[p][i];
            c.nIndex = i;
            c.pszName = "Tester";
            c.nA = kBaseThickness;
            c.nAmmo1 = kGunCapacity;
            c.nAmmo2 = kOtherCapacity;
            c.nWeight = 70;
            c.nKind = 2;
            c.nTopSpeed = 50;
        }
        SetMounts(g_aChassis[p][kWideChassis], {"b1", "b2", "b3", "b4", "b5", "t1"});
        SetMounts(g_aChassis[p][kGappedChassis], {"b1", "b3"});
        g_anEngineCount[p] = kEngineRecords;
        for (int i = 0; i < kEngineRecords; ++i) {
            g_aEngines[p][i].nIndex = i;
            g_aEngines[p][i].nPower = 220;
            g_aEngines[p][i].nValue1 = 220;
        }
        g_anArmourCount[p] = kArmourRecords;
        for (int i = 0; i < kArmourRecords; ++i) g_aArmour[p][i].nPercent = int16_t(10 * i);
        const int32_t anTypes[kSpecs] = {0x20101, 0xAA01, 0xCA01, 0xCA05, 0x8801, 0xAA01, 0x80A01, 0x18A03};
        for (int i = 0; i < kSpecs; ++i) {
            g_aUnitSpecs[p][i].nIndex = i;
            g_aUnitSpecs[p][i].nTypeCode = anTypes[i];
        }
        g_anUnitSpecCount[p] = kSpecs;
        SetDivision(3);
    }
    void TearDown() override
    {
        ClearDivisionOverride();
        ResetDivisionCache();
        SetEngineTraceSink(m_pfnOldSink);
        // The pointers set here are not the tables' own: forget them before the clear.
        for (ChassisRecord& c : g_aChassis[kPlayer]) c.pszName = nullptr;
        ClearArmyData();
        ReleaseDesignNames();
    }
    static void SetMounts(ChassisRecord& c, std::initializer_list<const char*> names)
    {
        c.nAttachments = 0;
        for (const char* psz : names) std::strncpy(c.aszAttachNames[c.nAttachments++], psz, kAttachmentNameBytes - 1);
    }
    static void SetDivision(int n)
    {
        ASSERT_TRUE(SetDivisionOverride(n));
        ResetDivisionCache();
    }

    // A recipe of tank type on the wide chassis: V8-like engine 4, armour type 1 (10 %),
    // armour 20, fuel 100, no parts.
    static CAIUnitTemplate Recipe(int nChassis = kWideChassis)
    {
        CAIUnitTemplate t;
        t.m_nKind = nChassis;
        t.m_nEngine = 4;
        t.m_nArmourType = 1;
        t.m_nArmourAmount = 20;
        t.m_nFuel = 100;
        t.m_dwTypeCode = 0xAA01;
        t.m_nSpec = 0;
        return t;
    }
    static CAIUnitTemplate Predefined(int32_t nType, int32_t nSpec = 0)
    {
        CAIUnitTemplate t;
        t.m_dwTypeCode = nType;
        t.m_nSpec = nSpec;
        return t;
    }
    static int32_t DesignI32(const CAIUnitTemplate& t, size_t nAt)
    {
        int32_t n;
        std::memcpy(&n, t.m_abDesign + nAt, 4);
        return n;
    }
    static uint16_t DesignU16(const CAIUnitTemplate& t, size_t nAt)
    {
        uint16_t n;
        std::memcpy(&n, t.m_abDesign + nAt, 2);
        return n;
    }
    static std::string SlotName(const CAIUnitTemplate& t, int i)
    {
        return std::string(reinterpret_cast<const char*>(t.m_abDesign + 104 + 8 * i), strnlen(reinterpret_cast<const char*>(t.m_abDesign + 104 + 8 * i), 4));
    }

private:
    EngineTraceSink m_pfnOldSink = nullptr;
};
