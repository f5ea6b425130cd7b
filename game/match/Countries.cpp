/*
 * Translates country numbers to names and, for the display and English names, back again through
 * one shared linear search. Display names are asked of the text table on each call, while the
 * English and French ones come from a constant table. Numbers count from 1 and rows from 0, so the
 * range check comes before each access.
 */
#include "Countries.h"

#include "shell/GameText.h"

#include <strings.h>

namespace {
// Some literals below are split after a hex escape because the escape takes in every hex digit
// that follows: unsplit, the last e of the name for Korea would become part of the number.
struct CountryNames {
    const char* pszEnglish;
    const char* pszFrench;
    const char* pszFrenchOf;
};
// Number n is row n - 1; the French forms are Windows-1252 bytes.
const CountryNames kCountries[kCountryCount] = {
    {"Australia", "l'Australie", "de l'Australie"},
    {"Taiwan", "Taiwan", "de Taiwan"},
    {"Indonesia", "l'Indon\xE9" "sie", "de l'Indon\xE9" "sie"},
    {"India", "l'Inde", "de l'Inde"},
    {"Afganistan", "l'Afghanistan", "de l'Afghanistan"},
    {"Japan", "le Japon", "du Japon"},
    {"Korea", "la Cor\xE9" "e", "de la Cor\xE9" "e"},
    {"Saudi Arabia", "l'Arabie Saoudite", "de l'Arabie Saoudite"},
    {"US", "les Etats-Unis", "des Etats-Unis"},
    {"China", "la Chine", "de la Chine"},
    {"Canada", "le Canada", "du Canada"},
    {"Mexico", "le Mexique", "du Mexique"},
    {"Brazil", "le Br\xE9" "sil", "du Br\xE9" "sil"},
    {"Argentina", "l'Argentine", "de l'Argentine"},
    {"Colombia", "la Colombie", "de la Colombie"},
    {"Ireland", "l'Irlande", "de l'Irlande"},
    {"Russia", "la Russie", "de la Russie"},
    {"Germany", "l'Allemagne", "de l'Allemagne"},
    {"Scotland", "l'Ecosse", "de l'Ecosse"},
    {"England", "le Royaume-Uni", "du Royaume-Uni"},
    {"Netherlands", "les Pays-Bas", "des Pays-Bas"},
    {"Sweden", "la Su\xE8" "de", "de la Su\xE8" "de"},
    {"Poland", "la Pologne", "de la Pologne"},
    {"Finland", "la Finlande", "de la Finlande"},
    {"Ukraine", "l'Ukraine", "de l'Ukraine"},
    {"Iraq", "l'Irak", "de I'Irak"},
    {"Israel", "Isra\xEB" "l", "d'Isra\xEB" "l"},
    {"South Africa", "l'Afrique du Sud", "de l'Afrique du Sud"},
    {"Spain", "l'Espagne", "de l'Espagne"},
    {"Italy", "l'Italie", "de l'Italie"},
    {"New Zealand", "la Nouvelle Z\xE9" "lande", "de la Nouvelle Z\xE9" "lande"},
    {"France", "la France", "de la France"},
};

// One less than the first name's text number, since countries count from 1: country 1 reads text
// 247 and country 32 text 278.
constexpr int kFirstCountryText = 246;

bool IsCountry(int n) { return n >= 1 && n <= kCountryCount; }

// The first country whose name (as pfnName gives it) equals pszName, case ignored.
template <class F>
int FindCountry(const char* pszName, F pfnName)
{
    if (!pszName) return -1;
    for (int n = 1; n <= kCountryCount; ++n) {
        const char* psz = pfnName(n);
        // A country without a name is skipped and the search goes on, since strcasecmp needs two
        // real strings.
        if (psz && strcasecmp(psz, pszName) == 0) return n;
    }
    return -1;
}

} // namespace

const char* GetCountryName(int nCountry)
{
    return IsCountry(nCountry) ? GetGameText(kFirstCountryText + nCountry) : nullptr;
}

int GetCountryIndex(const char* pszName) { return FindCountry(pszName, GetCountryName); }

const char* GetCountryNameEnglish(int nCountry)
{
    // Zero and negative numbers are refused before the subtraction; country 32 reads row 31.
    return IsCountry(nCountry) ? kCountries[nCountry - 1].pszEnglish : nullptr;
}

int GetCountryIndexEnglish(const char* pszName) { return FindCountry(pszName, GetCountryNameEnglish); }

const char* GetCountryNameFrench(int nCountry)
{
    return IsCountry(nCountry) ? kCountries[nCountry - 1].pszFrench : nullptr;
}

const char* GetCountryNameFrenchOf(int nCountry)
{
    return IsCountry(nCountry) ? kCountries[nCountry - 1].pszFrenchOf : nullptr;
}
