/*
 * Checks the country lookups both ways, number to name and name to number: the English and French
 * forms are fixed, while display names follow the game text table, which the last test changes and
 * then restores.
 */
#include "match/Countries.h"
#include "shell/GameText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Countries, OutsideOneToThirtyTwoIsNull)
{
    // 0 and 33 lie just outside the valid range at either end.
    for (int n : {0, 33, -1}) {
        EXPECT_EQ(GetCountryName(n), nullptr) << n;
        EXPECT_EQ(GetCountryNameEnglish(n), nullptr) << n;
        EXPECT_EQ(GetCountryNameFrench(n), nullptr) << n;
        EXPECT_EQ(GetCountryNameFrenchOf(n), nullptr) << n;
    }
}

TEST(Countries, FixedForms)
{
    // Accented letters are single bytes. The literal is split after \xE8 because the "de" that
    // follows would otherwise be read as more hex digits.
    const struct {
        int n;
        const char* pszEnglish;
        const char* pszFrench;
        const char* pszFrenchOf;
    } aCases[] = {
        {1, "Australia", "l'Australie", "de l'Australie"},
        {5, "Afganistan", "l'Afghanistan", "de l'Afghanistan"},
        {6, "Japan", "le Japon", "du Japon"},
        {13, "Brazil", "le Br\xE9sil", "du Br\xE9sil"},
        {20, "England", "le Royaume-Uni", "du Royaume-Uni"},
        {22, "Sweden", "la Su\xE8" "de", "de la Su\xE8" "de"},
        {26, "Iraq", "l'Irak", "de I'Irak"},
        {27, "Israel", "Isra\xEBl", "d'Isra\xEBl"},
        {31, "New Zealand", "la Nouvelle Z\xE9lande", "de la Nouvelle Z\xE9lande"},
        {32, "France", "la France", "de la France"},
    };
    for (const auto& c : aCases) {
        EXPECT_STREQ(GetCountryNameEnglish(c.n), c.pszEnglish) << c.n;
        EXPECT_STREQ(GetCountryNameFrench(c.n), c.pszFrench) << c.n;
        EXPECT_STREQ(GetCountryNameFrenchOf(c.n), c.pszFrenchOf) << c.n;
    }
}

TEST(Countries, EnglishLookupIgnoresCase)
{
    // A name must match the table's own spelling apart from case; unknown, empty and null names
    // give -1.
    const struct {
        const char* pszName;
        int nExpected;
    } aCases[] = {
        {"us", 9},          {"US", 9},      {"france", 32}, {"Afganistan", 5},
        {"Afghanistan", -1}, {"Atlantis", -1}, {"", -1},      {nullptr, -1},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(GetCountryIndexEnglish(c.pszName), c.nExpected) << (c.pszName ? c.pszName : "(null)");
}

TEST(Countries, DisplayNamesComeFromTheTextTable)
{
    // Country n has text entry 246 + n, so 9 is entry 255. The strings keep copies for the restore
    // below.
    const std::string strOld9 = GetGameText(246 + 9), strOld17 = GetGameText(246 + 17);
    SetGameText(246 + 9, "Etats-Unis");
    SetGameText(246 + 17, "Russland");
    EXPECT_STREQ(GetCountryName(9), "Etats-Unis");
    // Found by the text just set, in another case.
    EXPECT_EQ(GetCountryIndex("etats-unis"), 9);
    EXPECT_EQ(GetCountryIndex("RUSSLAND"), 17);
    EXPECT_EQ(GetCountryIndex(nullptr), -1);
    EXPECT_EQ(GetCountryIndex("Nowhere"), -1);
    SetGameText(246 + 9, strOld9.c_str());
    SetGameText(246 + 17, strOld17.c_str());
}

} // namespace
