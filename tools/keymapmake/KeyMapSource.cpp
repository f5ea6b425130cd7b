// The key map source reader and the default map's rules.
#include "KeyMapSource.h"

#include <cstdlib>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

namespace keymapmake {

namespace {

// A decimal number within lo..hi; false for anything else.
bool Number(const std::string& word, long lo, long hi, long* pValue)
{
    // Four characters at most keep strtol far from overflow; leading zeros count, so "0030" passes
    // and "00030" does not.
    if (word.empty() || word.size() > 4)
        return false;
    // Digits only: strtol by itself would also take a sign or leading blanks.
    for (char c : word)
        if (c < '0' || c > '9')
            return false;
    *pValue = std::strtol(word.c_str(), nullptr, 10);
    return *pValue >= lo && *pValue <= hi;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

} // namespace

// Fills map line by line and stops at the first bad one, so after false it holds the bindings read
// before that line.
bool ParseKeyMapSource(const std::string& source, std::array<uint8_t, kMapSize>& map, std::string& error)
{
    map.fill(0);
    std::set<int> actions;
    std::set<std::tuple<int, int, int, int>> bindings;
    std::istringstream in(source);
    std::string line;
    for (int nLine = 1; std::getline(in, line); ++nLine) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        // Splitting at white space also drops the carriage return of a CRLF line.
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        const std::string where = "line " + std::to_string(nLine) + ": ";
        long nAction = 0, nKey = 0;
        if (w.size() < 2 || !Number(w[0], 0, kActions - 1, &nAction) || !Number(w[1], 1, 255, &nKey)) {
            error = where + "expected an action 0-88 and a key code 1-255";
            return false;
        }
        int mods[3] = {0, 0, 0};
        for (size_t i = 2; i < w.size(); ++i) {
            const std::string m = Lower(w[i]);
            // The index into mods, so the order of the modifiers in the line does not matter.
            const int k = m == "ctrl" ? 0 : m == "shift" ? 1 : m == "alt" ? 2 : -1;
            if (k < 0 || mods[k]) {
                error = where + "unknown or repeated modifier \"" + w[i] + "\"";
                return false;
            }
            mods[k] = 1;
        }
        if (!actions.insert(int(nAction)).second) {
            error = where + "action " + std::to_string(nAction) + " is bound twice";
            return false;
        }
        // The modifiers are part of the binding: "30" and "30 ctrl" can serve two actions, while
        // "30 ctrl shift" and "30 shift ctrl" collide.
        if (!bindings.insert({int(nKey), mods[0], mods[1], mods[2]}).second) {
            error = where + "this key combination is already bound";
            return false;
        }
        // Action 10 takes bytes 40 to 43; the last, 88, ends at byte 355. An action without a line
        // keeps key 0, which no binding can have as keys start at 1.
        uint8_t* e = &map[size_t(nAction) * 4];
        e[0] = uint8_t(nKey);
        e[1] = uint8_t(mods[0]);
        e[2] = uint8_t(mods[1]);
        e[3] = uint8_t(mods[2]);
    }
    return true;
}

std::string CheckDefaultMap(const std::array<uint8_t, kMapSize>& map)
{
    for (int a = 0; a < kActions; ++a) {
        // Actions 59-74 and 81-88 may stay unbound.
        const bool bNeeded = a <= 58 || (a >= 75 && a <= 80);
        if (bNeeded && map[size_t(a) * 4] == 0)
            return "action " + std::to_string(a) + " is not bound";
        // Checked for the optional actions too, and without regard to modifiers: Ctrl+F3 is
        // refused like F3.
        for (int nKey : {61, 87, 88})   // F3, F11, F12
            if (map[size_t(a) * 4] == nKey)
                return "action " + std::to_string(a) + " is bound to a key the program keeps (" +
                       std::to_string(nKey) + ")";
    }
    return std::string();
}

} // namespace keymapmake
