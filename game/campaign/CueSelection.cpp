/*
 * Turns a scenario number, a variant and the match's inputs into an ordered list of wave file
 * names. Static tables describe each scenario as steps, a file name pattern plus the kind of value
 * that fills it, and AppendList resolves the steps against one CueInputs. CollectNames walks the
 * same tables but expands each step to all the values it can take, which gives the vocabulary of
 * the sound library. Both read the same data, so a cue added to a table reaches the selection and
 * the vocabulary together.
 */
#include "CueSelection.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <set>

namespace {

// Indexed by country number minus one. The strings become parts of file names, so their spelling
// and spaces must match the recordings.
const char* const kCountrySpeechNames[32] = {
    "Australia", "Taiwan",    "Indonesia", "India",       "Afghanistan", "Japan",    "Korea",        "Saudi Arabia",
    "US",        "China",     "Canada",    "Mexico",      "Brazil",      "Argentina", "Colombia",    "Ireland",
    "Russia",    "Germany",   "Scotland",  "UK",          "Netherlands", "Sweden",   "Poland",       "Finland",
    "Ukraine",   "Iraq",      "Israel",    "South Africa", "Spain",      "Italy",    "NewZealand",   "France",
};

// Indexed by division minus one. "Sargent" goes into file names as spelled here, so changing it
// would ask for another file.
const char* const kDivisionTitles[5] = {"Warlord", "General", "Major", "Sargent", "Trainee"};

// Indexed by place code minus 91. The victory phrase sits at index 1, so code 93 is the one that
// gives "ranked second.wav". The spellings are file names too.
const char* const kPlaceCues[10] = {
    "ranked first.wav", "victory is ours.wav", "ranked second.wav",  "ranked third.wav", "ranked fourth.wav",
    "ranked fifth.wav", "ranked sixth.wav",    "ranked seventh.wav", "ranked eigth.wav", "ranked last.wav",
};

// What fills a cue's pattern.
enum class CueArg { None, Me, Opponent, Title, Landscape, Division, Allies };

// The pattern must suit the argument: %s for a country, title or landscape, %d for Division. With
// None it is taken as it stands and never formatted.
struct CueStep {
    const char* pszPattern;  // null for the allies cue
    CueArg arg;
};

// The one step that may add nothing to a selection: without allies it leaves no entry, not even an
// empty one.
constexpr CueStep kAllies = {nullptr, CueArg::Allies};

// At most seven steps a list: the longest list has seven cues.
struct CueList {
    // Must equal the number of steps written out. The unused ones are zero-filled, a null pattern
    // with CueArg::None, and counting one of them in would build a string from a null pointer.
    int nSteps;
    CueStep aSteps[7];
};

// The opening phrases, by variant 1 to 4.
const CueList kOpenings[4] = {
    {4, {{"1a.wav", CueArg::None}, {"1%s.wav", CueArg::Me}, kAllies, {"1b.wav", CueArg::None}}},
    {3, {{"2%s.wav", CueArg::Me}, kAllies, {"2.wav", CueArg::None}}},
    {2, {{"3a%s.wav", CueArg::Me}, {"3b%s.wav", CueArg::Opponent}}},
    {3, {{"4%s.wav", CueArg::Me}, kAllies, {"4.wav", CueArg::None}}},
};

// The result scenarios 5 to 18: the variants each takes (bit v for variant v) and the cues that
// follow its opening.
struct ResultRow {
    // Tested with 1u << variant, so bit 0 stays unused.
    unsigned nVariants;
    CueList tail;
};
// The masks come to 6 for kWon (variants 1 and 2), 24 for kLost (3 and 4) and 30 for kAny.
constexpr unsigned kWon = (1u << 1) | (1u << 2), kLost = (1u << 3) | (1u << 4), kAny = kWon | kLost;

// Row i belongs to scenario 5 + i. A tail has at most three steps, so with the four-step opening
// of variant 1 the result still has no more than seven cues, as in scenario 13.
const ResultRow kResults[14] = {
    {kWon, {1, {{"5.wav", CueArg::None}}}},
    {kLost, {3, {{"6a.wav", CueArg::None}, {"6%s.wav", CueArg::Me}, {"6b.wav", CueArg::None}}}},
    {kAny, {1, {{"7.wav", CueArg::None}}}},
    {kWon, {2, {{"8%s.wav", CueArg::Me}, {"8.wav", CueArg::None}}}},
    {kAny, {1, {{"9.wav", CueArg::None}}}},
    {kLost, {2, {{"10.wav", CueArg::None}, {"10%s.wav", CueArg::Me}}}},
    {kLost, {2, {{"11%s.wav", CueArg::Me}, {"11.wav", CueArg::None}}}},
    {kLost, {2, {{"12%s.wav", CueArg::Me}, {"12.wav", CueArg::None}}}},
    {kWon, {3, {{"13a.wav", CueArg::None}, {"1%s.wav", CueArg::Me}, {"13b.wav", CueArg::None}}}},
    {kWon, {2, {{"1%s.wav", CueArg::Me}, {"14.wav", CueArg::None}}}},
    {kAny, {2, {{"15%s.wav", CueArg::Title}, {"15.wav", CueArg::None}}}},
    {kWon, {2, {{"16%s.wav", CueArg::Title}, {"16.wav", CueArg::None}}}},
    {kAny, {3, {{"17a.wav", CueArg::None}, {"17%s.wav", CueArg::Me}, {"17b.wav", CueArg::None}}}},
    {kAny, {2, {{"18%s.wav", CueArg::Me}, {"18.wav", CueArg::None}}}},
};

// The briefings 20 to 36 (29 and 30 have none).
constexpr CueStep kMe = {"a1%s.wav", CueArg::Me}, kLand = {"a2%s.wav", CueArg::Landscape},
                  kOpp = {"21%s.wav", CueArg::Opponent}, kHome = {"home.wav", CueArg::None},
                  kTitle = {"32%s.wav", CueArg::Title}, kMe32 = {"32%s.wav", CueArg::Me};

// Row i belongs to scenario 20 + i; the two empty rows hold the places of 29 and 30 so that the
// later rows keep their index. kTitle and kMe32 share one pattern, filled first with the
// division's title and then with the country.
const CueList kBriefings[17] = {
    {4, {kMe, kAllies, kLand, {"20.wav", CueArg::None}}},
    {7, {kMe, kAllies, kLand, {"21a.wav", CueArg::None}, kOpp, kAllies, {"21b.wav", CueArg::None}}},
    {6, {kMe, kAllies, kLand, {"22.wav", CueArg::None}, kOpp, kAllies}},
    {6, {kMe, kAllies, kLand, {"23.wav", CueArg::None}, kOpp, kAllies}},
    {6, {kMe, kHome, {"24a.wav", CueArg::None}, kOpp, kAllies, {"24b.wav", CueArg::None}}},
    {5, {kMe, kHome, {"25.wav", CueArg::None}, kOpp, kAllies}},
    {5, {kMe, kHome, {"26.wav", CueArg::None}, kOpp, kAllies}},
    {5, {kMe, kHome, {"27.wav", CueArg::None}, kOpp, kAllies}},
    {1, {{"28.wav", CueArg::None}}},
    {0, {}},
    {0, {}},
    {1, {{"31.wav", CueArg::None}}},
    {4, {{"32a.wav", CueArg::None}, kTitle, kMe32, {"32b.wav", CueArg::None}}},
    {4, {{"33a.wav", CueArg::None}, kTitle, kMe32, {"33b.wav", CueArg::None}}},
    {5, {{"34a.wav", CueArg::None}, kTitle, kMe32, {"34div%d.wav", CueArg::Division}, {"34b.wav", CueArg::None}}},
    {4, {{"35a.wav", CueArg::None}, kTitle, kMe32, {"35b.wav", CueArg::None}}},
    {3, {{"36a.wav", CueArg::None}, kMe32, {"36b.wav", CueArg::None}}},
};

// The pattern filled with a name, bounded by the cue buffer; empty when there is no name or it
// does not fit.
std::string FormatName(const char* pszPattern, const char* pszName)
{
    if (!pszName) return {};
    // The landscape's name comes with the match's set-up (from the host, a replay or a saved
    // game): a cue is a plain file name, never a way out of the data folder.
    const std::string name(pszName);
    if (name.find_first_of("/\\:") != std::string::npos || name.find("..") != std::string::npos) return {};
    char sz[kCueNameSize];
    const int n = std::snprintf(sz, sizeof sz, pszPattern, pszName);
    // snprintf returns the length the whole name needs, so a result of 32 or more means it was
    // cut, and it is dropped. "a2%s.wav" has six fixed characters, which leaves room for a
    // landscape name of up to 25.
    return n >= 0 && size_t(n) < sizeof sz ? std::string(sz) : std::string();
}

std::string FormatNumber(const char* pszPattern, int nValue)
{
    char sz[kCueNameSize];
    const int n = std::snprintf(sz, sizeof sz, pszPattern, nValue);
    return n >= 0 && size_t(n) < sizeof sz ? std::string(sz) : std::string();
}

// Appends one entry a step, in table order. A name that cannot be formed is still pushed, as an
// empty string, so the caller can tell a broken sequence from a shorter one.
void AppendList(const CueList& list, const CueInputs& in, std::vector<std::string>* pOut)
{
    for (int i = 0; i < list.nSteps; ++i) {
        const CueStep& s = list.aSteps[i];
        switch (s.arg) {
        case CueArg::None: pOut->emplace_back(s.pszPattern); break;
        case CueArg::Allies:
            if (in.bAllies) pOut->emplace_back("co.wav");
            break;
        case CueArg::Me: pOut->push_back(FormatName(s.pszPattern, GetCountrySpeechName(in.nMyCountry))); break;
        case CueArg::Opponent:
            pOut->push_back(FormatName(s.pszPattern, GetCountrySpeechName(in.nOpponentCountry)));
            break;
        case CueArg::Title: pOut->push_back(FormatName(s.pszPattern, DivisionTitleNameOf(in.nDivision))); break;
        case CueArg::Landscape: pOut->push_back(FormatName(s.pszPattern, in.strLandscape.c_str())); break;
        case CueArg::Division: pOut->push_back(FormatNumber(s.pszPattern, in.nDivision)); break;
        }
    }
}

// Every name a list can give, each once, in the order first met.
void CollectNames(const CueList& list, const std::vector<std::string>& landscapes, std::set<std::string>* pSeen,
                  std::vector<std::string>* pOut)
{
    // The library finds its members without regard to case: one name for each.
    auto add = [&](const std::string& name) {
        // The lower-case key serves only the comparison; the name goes out in the spelling first
        // met.
        std::string key = name;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (!name.empty() && pSeen->insert(key).second) pOut->push_back(name);
    };
    for (int i = 0; i < list.nSteps; ++i) {
        const CueStep& s = list.aSteps[i];
        switch (s.arg) {
        case CueArg::None: add(s.pszPattern); break;
        // Listed without a condition, since the vocabulary has to cover matches with allies as
        // well as those without.
        case CueArg::Allies: add("co.wav"); break;
        case CueArg::Me:
        case CueArg::Opponent:
            for (const char* pszCountry : kCountrySpeechNames) add(FormatName(s.pszPattern, pszCountry));
            break;
        case CueArg::Title:
            for (const char* pszTitle : kDivisionTitles) add(FormatName(s.pszPattern, pszTitle));
            break;
        case CueArg::Landscape:
            // A landscape name that FormatName refuses comes back empty, and add leaves it out.
            for (const std::string& land : landscapes) add(FormatName(s.pszPattern, land.c_str()));
            break;
        case CueArg::Division:
            for (int d = 1; d <= 5; ++d) add(FormatNumber(s.pszPattern, d));
            break;
        }
    }
}

} // namespace

const char* GetCountrySpeechName(int nCountry)
{
    return nCountry >= 1 && nCountry <= 32 ? kCountrySpeechNames[nCountry - 1] : nullptr;
}

const char* DivisionTitleNameOf(int nDivision)
{
    if (nDivision == -1) return "Trainee";
    return nDivision >= 1 && nDivision <= 5 ? kDivisionTitles[nDivision - 1] : nullptr;
}

const char* GetPlaceCueName(int nCode)
{
    if (nCode == -1) return nullptr;
    return nCode >= 91 && nCode <= 100 ? kPlaceCues[nCode - 91] : "victory is ours.wav";
}

std::vector<std::string> SelectScenarioCues(int nScenario, int nVariant, const CueInputs& inputs)
{
    std::vector<std::string> cues;
    // The variant is not looked at here; the scenario number itself picks the opening.
    if (nScenario >= 1 && nScenario <= 4) {
        // The plain results take no variant: their callers pass -1.
        AppendList(kOpenings[nScenario - 1], inputs, &cues);
    } else if (nScenario >= 5 && nScenario <= 18) {
        const ResultRow& row = kResults[nScenario - 5];
        // The range test comes first because shifting by a negative count is undefined. Scenario 6
        // takes kLost (24): variant 2 gives 24 & 4 = 0 and an empty list, while variant 3 gives 24
        // & 8 and goes on to "3a", "3b", "6a", "6" and "6b".
        if (nVariant < 1 || nVariant > 4 || !(row.nVariants & (1u << nVariant))) return cues;
        AppendList(kOpenings[nVariant - 1], inputs, &cues);
        AppendList(row.tail, inputs, &cues);
    } else if (nScenario >= 20 && nScenario <= 36) {
        AppendList(kBriefings[nScenario - 20], inputs, &cues);
    }
    // Scenario 19 and numbers outside 1 to 36 match no branch and arrive here with an empty list.
    return cues;
}

std::vector<std::string> TournamentCueVocabulary(const std::vector<std::string>& landscapes)
{
    // One set serves all three passes, so a cue used by several tables, such as "co.wav" or the
    // "1%s.wav" names of opening 1 and scenarios 13 and 14, is listed once.
    std::set<std::string> seen;
    std::vector<std::string> names;
    for (const CueList& list : kOpenings) CollectNames(list, landscapes, &seen, &names);
    for (const ResultRow& row : kResults) CollectNames(row.tail, landscapes, &seen, &names);
    for (const CueList& list : kBriefings) CollectNames(list, landscapes, &seen, &names);
    return names;
}

std::vector<std::string> PlaceCueVocabulary() { return std::vector<std::string>(std::begin(kPlaceCues), std::end(kPlaceCues)); }
