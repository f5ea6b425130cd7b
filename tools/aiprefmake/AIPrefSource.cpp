// The preference source reader: profiles of domains and templates, and the countries that
// take them.
#include "AIPrefSource.h"

#include "ai/AIPrefs.h"
#include "match/ComponentData.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace aiprefmake {

namespace {

// abDomain marks the domains this profile's own lines have set, apart from the weights in prefs. A
// copy made with "from" takes prefs only, so each inherited domain may be restated once without
// counting as a duplicate.
struct Profile {
    CAIPrefs prefs;
    bool abDomain[kAIDomainCount] = {};
};

// Takes the whole word or nothing. Base 0 lets the prefix choose the radix: "0x10" gives 16 and
// "010" gives 8. The result must fit a signed 32-bit value, so 0x80000000 and above are refused.
// *pValue is written only on success.
bool Number(const std::string& s, int32_t* pValue)
{
    // Without this test an empty word would pass as 0, because strtoll reports no error and leaves
    // pEnd on the terminator.
    if (s.empty()) return false;
    // strtoll sets errno on overflow but doesn't clear it on success, so a stale value would
    // reject a good number.
    errno = 0;
    char* pEnd = nullptr;
    const long long v = std::strtoll(s.c_str(), &pEnd, 0);
    if (errno != 0 || *pEnd != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *pValue = int32_t(v);
    return true;
}

// The result indexes m_aDomains and abDomain, so this order must match the order of the domains in
// the preferences.
int DomainOf(const std::string& s)
{
    if (s == "ground") return 0;
    if (s == "sea") return 1;
    if (s == "air") return 2;
    return -1;
}

// A part slot: empty (47) or a weapon of the table.
bool IsSlot(int32_t n) { return n == kAIEmptySlot || (n >= 0 && n < kWeaponRecords); }

// Applies one key=value to a template; the reason in *pstrWhy when it cannot.
bool SetKey(CAIUnitTemplate& tpl, const std::string& strKey, int32_t v, std::string* pstrWhy)
{
    // Design sheet figures are stored as 4 raw bytes at a byte offset; memcpy does this without
    // needing m_abDesign to be aligned for an int32_t.
    auto sheet = [&tpl](size_t nAt, int32_t n) { std::memcpy(tpl.m_abDesign + nAt, &n, 4); };
    // Both bounds are inclusive. On failure it fills *pstrWhy itself, so callers only return
    // false.
    auto range = [&](int32_t lo, int32_t hi) {
        if (v >= lo && v <= hi) return true;
        *pstrWhy = strKey + " " + std::to_string(v) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi);
        return false;
    };
    // Keys apply in the order given, so a repeated key keeps its last value. The type is taken
    // unchecked here; BuildPrefMembers refuses 0 once the whole line is read.
    if (strKey == "type") tpl.m_dwTypeCode = v;
    else if (strKey == "group") { if (!range(1, kAIMaxGroupSize)) return false; tpl.m_nGroupSize = v; }
    else if (strKey == "weight") { if (!range(0, kAIMaxWeight)) return false; tpl.m_nBaseWeight = tpl.m_nWeight = v; }
    else if (strKey == "word") tpl.m_nReservedWord = v;
    else if (strKey == "spec") { if (!range(-1, 154)) return false; tpl.m_nSpec = v; }
    else if (strKey == "chassis") { if (!range(0, kChassisRecords - 1)) return false; tpl.m_nKind = v; }
    else if (strKey == "engine") { if (!range(0, kAINoEngine)) return false; tpl.m_nEngine = v; }
    else if (strKey == "armour") { if (!range(0, kArmourRecords - 1)) return false; tpl.m_nArmourType = v; }
    else if (strKey == "amount") { if (!range(0, kAIMaxArmourAmount)) return false; tpl.m_nArmourAmount = v; }
    else if (strKey == "fuel") { if (!range(0, kAIMaxFuel)) return false; tpl.m_nFuel = v; }
    else if (strKey == "category") sheet(4, v);
    else if (strKey == "ammo") sheet(8, v);
    else if (strKey == "thickness") sheet(12, v);
    else {
        // The remaining keys are part slots. Choosing the address first lets one IsSlot check
        // serve all five, and a null pointer means the key is unknown. Each key sets the first
        // element of its slot array.
        int32_t* pSlot = strKey == "t1"      ? &tpl.m_anSlotT1[0]
                         : strKey == "t2"    ? &tpl.m_anSlotT2[0]
                         : strKey == "m1"    ? &tpl.m_anSlotM1[0]
                         : strKey == "m2"    ? &tpl.m_anSlotM2[0]
                         : strKey == "mount" ? &tpl.m_anSlotMount[0]
                                             : nullptr;
        if (!pSlot) {
            *pstrWhy = "unknown key \"" + strKey + "\"";
            return false;
        }
        if (!IsSlot(v)) {
            *pstrWhy = strKey + " " + std::to_string(v) + " is no part slot";
            return false;
        }
        *pSlot = v;
    }
    return true;
}

} // namespace

// Works in two passes: the lines fill profiles and countries, then the countries are resolved and
// turned into members. Country names are looked up only in the second pass, so a country line may
// come before its profile, while "from" needs a profile already read.
bool BuildPrefMembers(const std::string& strText, std::map<std::string, std::vector<uint8_t>>* pMembers,
                      std::string* pstrError)
{
    std::map<std::string, Profile> profiles;
    std::map<int, std::string> countries;
    // The current profile and domain that domain and template lines apply to. The pointer stays
    // good while profiles are added, because std::map doesn't move its elements.
    Profile* pProfile = nullptr;
    int nDomain = -1;
    std::istringstream lines(strText);
    std::string line;
    int nLine = 0;
    // Returns false so that a caller can write "return fail(...)". It reads nLine when called, so
    // the message names the line being parsed.
    auto fail = [&](const std::string& why) {
        if (pstrError) *pstrError = "line " + std::to_string(nLine) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++nLine;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        if (word == "profile") {
            std::string name, from, other;
            // A profile can't be reopened, so by the time another profile copies it, it is
            // complete.
            if (!(words >> name) || profiles.count(name)) return fail("a profile needs a new name");
            CAIPrefs start;
            if (words >> from) {
                if (from != "from" || !(words >> other) || !profiles.count(other))
                    return fail("a profile starts \"from\" a profile given before");
                start = profiles[other].prefs;
            }
            pProfile = &profiles[name];
            pProfile->prefs = start;
            // Clears the domain so that a template placed before this profile's first domain line
            // is an error and doesn't land in the domain last used.
            nDomain = -1;
        } else if (word == "domain") {
            std::string strDomain, strWeight;
            if (!pProfile) return fail("a domain outside a profile");
            if (!(words >> strDomain >> strWeight) || (nDomain = DomainOf(strDomain)) < 0)
                return fail("a domain is ground, sea or air");
            int32_t v = 0;
            // rfind with position 0 is a prefix test, and 7 is the length of "weight=". For
            // "weight=25" Number gets "25".
            if (strWeight.rfind("weight=", 0) != 0 || !Number(strWeight.substr(7), &v) || v <= 0 || v > kAIMaxWeight)
                return fail("a domain needs a weight above 0 and at most " + std::to_string(kAIMaxWeight));
            if (pProfile->abDomain[nDomain]) return fail("the domain " + strDomain + " is given twice");
            pProfile->abDomain[nDomain] = true;
            pProfile->prefs.m_aDomains[nDomain].m_nWeight = v;
        } else if (word == "template") {
            std::string strIndex;
            int32_t t = -1;
            if (!pProfile || nDomain < 0) return fail("a template outside a domain");
            if (!(words >> strIndex) || !Number(strIndex, &t) || t < 0 || t >= kAITemplateCount)
                return fail("a template index is 0..17");
            CAIUnitTemplate& tpl = pProfile->prefs.m_aDomains[nDomain].m_aTemplates[t];
            // Starts from the defaults, so a template line replaces an inherited or earlier
            // template entirely; keys left out don't keep the old values.
            tpl = CAIUnitTemplate();
            std::string pair;
            while (words >> pair) {
                const size_t eq = pair.find('=');
                int32_t v = 0;
                // Splits at the first "=". Without one, or with nothing after it, the pair is
                // refused.
                if (eq == std::string::npos || !Number(pair.substr(eq + 1), &v)) return fail("bad key=value \"" + pair + "\"");
                std::string why;
                if (!SetKey(tpl, pair.substr(0, eq), v, &why)) return fail(why);
            }
            // These checks wait until all pairs are read, since the keys may come in any order.
            if (tpl.m_dwTypeCode == 0) return fail("a template needs a type code");
            if (tpl.IsRecipe() && tpl.m_nEngine == kAINoEngine && tpl.m_dwTypeCode != 0x8801)
                return fail("only a turret recipe goes without an engine");
        } else if (word == "country") {
            std::string strRange, name;
            if (!(words >> strRange >> name)) return fail("a country line names countries and a profile");
            const size_t dash = strRange.find('-');
            int32_t a = 0, b = 0;
            // "3-7" gives a = 3 and b = 7. A plain "5" has no dash, so the whole word is read for
            // both ends and gives 5 to 5. A leading dash leaves the first part empty, which Number
            // refuses.
            if (!Number(strRange.substr(0, dash), &a) ||
                !Number(dash == std::string::npos ? strRange : strRange.substr(dash + 1), &b) || a < 1 || b > kCountries ||
                a > b)
                return fail("countries are 1.." + std::to_string(kCountries));
            // Overlaps are errors: after "1-4 A", a line "4-8 B" fails at country 4.
            for (int c = a; c <= b; ++c) {
                if (countries.count(c)) return fail("country " + std::to_string(c) + " is given twice");
                countries[c] = name;
            }
        } else {
            return fail("unknown line \"" + word + "\"");
        }
    }
    // The weight is tested and not abDomain, so a domain inherited through "from" counts as given.
    // Profiles that no country uses are checked too.
    for (const auto& [name, profile] : profiles)
        for (int d = 0; d < kAIDomainCount; ++d)
            if (profile.prefs.m_aDomains[d].m_nWeight <= 0) {
                nLine = 0;
                return fail("the profile " + name + " has no " + std::string(d == 0 ? "ground" : d == 1 ? "sea" : "air") +
                            " domain");
            }
    // Errors found before this point leave the caller's map untouched.
    pMembers->clear();
    for (int c = 1; c <= kCountries; ++c) {
        const auto it = countries.find(c);
        nLine = 0;
        if (it == countries.end()) return fail("country " + std::to_string(c) + " has no profile");
        const auto p = profiles.find(it->second);
        if (p == profiles.end()) return fail("country " + std::to_string(c) + " names no profile: " + it->second);
        // A copy for each country, as several may share the profile and differ only in the number
        // set next.
        CAIPrefs prefs = p->second.prefs;
        prefs.m_nCountry = c;
        std::vector<uint8_t> bytes(kAIPrefsBytes);
        // The member is the memory image of CAIPrefs, so the layout of that class is the file
        // format; moving or resizing a field changes the files.
        std::memcpy(bytes.data(), static_cast<const void*>(&prefs), kAIPrefsBytes);
        // The game's reader takes it as it stands.
        CAIPrefs check;
        std::string why;
        if (!check.ReadMember(bytes.data(), bytes.size(), &why)) return fail("country " + std::to_string(c) + ": " + why);
        (*pMembers)["AIPref" + std::to_string(c) + ".dat"] = std::move(bytes);
    }
    return true;
}

} // namespace aiprefmake
