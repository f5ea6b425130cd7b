// The text tables of the component library turned into its members.
#include "ComponentTables.h"

#include "ToolFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

namespace compmake {

namespace {

// Turns the text tables into little-endian byte images and computes the league draws. The three
// table builders share one path: ForEachLine feeds them the lines that are not comments,
// SplitFields cuts each into fields, and ParseInt or Unquote reads the values. The first bad line
// ends the run through Fail, and the caller's output is assigned only after the whole text has
// passed. Component and country values are appended in reading order, while design values go to
// fixed offsets in a zeroed block. The league draw takes no text, only the number of teams.
constexpr int kCountryValues = 702;
constexpr int kRows = 100;
// The fields fill a row without a gap: integers to 56, two groups of five 8-byte slots to 136,
// three 64-byte names to 328, three tables of 44 bytes to 460, then the 4-byte divisor.
constexpr int kRowBytes = 464;

bool Fail(std::string* pstrError, int nLine, const std::string& strWhy)
{
    if (pstrError) *pstrError = "line " + std::to_string(nLine) + ": " + strWhy;
    return false;
}

// Base 0 lets strtoll choose by prefix: "0x10" is 16, and "010" is octal 8. The range covers both
// signed and unsigned 32-bit values, so 0xFFFFFFFF passes and becomes -1 when a caller narrows it
// to int32_t.
bool ParseInt(const std::string& s, int64_t* pn)
{
    if (s.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for a new one.
    errno = 0;
    char* pEnd = nullptr;
    const long long v = std::strtoll(s.c_str(), &pEnd, 0);
    if (errno != 0 || *pEnd != '\0' || v < INT32_MIN || v > UINT32_MAX) return false;
    *pn = v;
    return true;
}

// Lines of blanks count as comments too. The mark must be the first thing on the line; a "#" after
// a field belongs to the data.
bool IsComment(const std::string& strLine)
{
    const size_t i = strLine.find_first_not_of(" \t\r");
    return i == std::string::npos || strLine[i] == '#' || strLine[i] == '[';
}

// Splits a line into fields: quoted strings keep their blanks (and come back with the quote
// in front), the rest is split at blanks.
bool SplitFields(const std::string& strLine, std::vector<std::string>* pFields)
{
    pFields->clear();
    size_t i = 0;
    while (i < strLine.size()) {
        if (strLine[i] == ' ' || strLine[i] == '\t' || strLine[i] == '\r') {
            ++i;
            continue;
        }
        size_t j = i;
        std::string field;
        while (j < strLine.size() && strLine[j] != ' ' && strLine[j] != '\t' && strLine[j] != '\r') {
            // A quote may open in the middle of a field, so name="A B" stays one field, blank and
            // quotes included.
            if (strLine[j] == '"') {
                const size_t k = strLine.find('"', j + 1);
                if (k == std::string::npos) return false;
                field += strLine.substr(j, k - j + 1);
                j = k + 1;
            } else {
                field += strLine[j++];
            }
        }
        pFields->push_back(field);
        i = j;
    }
    return true;
}

// A quoted field's text, without its quotes.
bool Unquote(const std::string& s, std::string* pText)
{
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    *pText = s.substr(1, s.size() - 2);
    // Two strings written without a blank between them, "a""b", arrive as one field; the inner
    // quotes get it refused here.
    return pText->find('"') == std::string::npos;
}

// fn returns false to stop the walk, and that false is passed on. Skipped lines are counted too,
// so the numbers, from 1, match the text file.
template <typename Fn>
bool ForEachLine(const std::string& strText, Fn fn)
{
    std::istringstream in(strText);
    std::string strLine;
    int nLine = 0;
    while (std::getline(in, strLine)) {
        ++nLine;
        if (IsComment(strLine)) continue;
        if (!fn(strLine, nLine)) return false;
    }
    return true;
}

// Overwrites four bytes in place, lowest first, without a bounds check: at + 4 must not exceed
// out.size().
void PutI32(std::vector<uint8_t>& out, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}

} // namespace

bool BuildComponentFile(const std::string& strText, std::vector<uint8_t>* pOut, std::string* pstrError)
{
    kvtool::ByteWriter w;
    std::vector<std::string> fields;
    const bool bOk = ForEachLine(strText, [&](const std::string& strLine, int nLine) {
        if (!SplitFields(strLine, &fields)) return Fail(pstrError, nLine, "a string without its closing quote");
        for (const std::string& f : fields) {
            std::string text;
            int64_t n = 0;
            if (f.front() == '"') {
                if (!Unquote(f, &text)) return Fail(pstrError, nLine, "a bad string " + f);
                // The length goes first and no zero byte follows: "AB" becomes 02 00 00 00 41 42.
                w.I32(int32_t(text.size()));
                w.Bytes(text.data(), text.size());
            } else if (ParseInt(f, &n)) {
                w.I32(int32_t(n));
            } else {
                return Fail(pstrError, nLine, "not a number: " + f);
            }
        }
        return true;
    });
    if (!bOk) return false;
    *pOut = w.Data();
    return true;
}

bool BuildCountryFile(const std::string& strText, std::vector<uint8_t>* pOut, std::string* pstrError)
{
    kvtool::ByteWriter w;
    int nValues = 0;
    std::vector<std::string> fields;
    const bool bOk = ForEachLine(strText, [&](const std::string& strLine, int nLine) {
        SplitFields(strLine, &fields);
        for (const std::string& f : fields) {
            const size_t star = f.find('*');
            int64_t nTimes = 1, v = 0;
            if (star != std::string::npos) {
                // The cap on the repeat count bounds what one field can append, and with the check
                // after each field it keeps nValues far from overflow.
                if (!ParseInt(f.substr(0, star), &nTimes) || nTimes < 1 || nTimes > kCountryValues ||
                    !ParseInt(f.substr(star + 1), &v))
                    return Fail(pstrError, nLine, "not a repeat: " + f);
            } else if (!ParseInt(f, &v)) {
                return Fail(pstrError, nLine, "not a number: " + f);
            }
            for (int64_t k = 0; k < nTimes; ++k) w.I32(int32_t(v));
            nValues += int(nTimes);
            if (nValues > kCountryValues) return Fail(pstrError, nLine, "more than 702 values");
        }
        return true;
    });
    if (!bOk) return false;
    if (nValues != kCountryValues) return Fail(pstrError, 0, "702 values wanted, " + std::to_string(nValues) + " given");
    *pOut = w.Data();
    return true;
}

bool BuildDesignRows(const std::string& strText, std::vector<uint8_t>* pOut, std::string* pstrError)
{
    // Every row exists from the start as zeros, so rows may come in any order and the output is
    // always 46400 bytes.
    std::vector<uint8_t> out(size_t(kRows) * kRowBytes, 0);
    std::vector<bool> seen(kRows, false);
    std::vector<std::string> fields;
    struct Field {
        const char* pszKey;
        int nOffset;
    };
    static const Field s_aInts[] = {
        {"category", 0}, {"kind", 4},  {"valueA", 8},  {"valueB", 12}, {"engineValue", 16}, {"design", 20},
        {"weapons", 24}, {"valueC", 28}, {"base", 32},  {"speed", 36},  {"type", 40},        {"engine", 44},
        {"chassis", 48}, {"armour", 52},
    };
    const bool bOk = ForEachLine(strText, [&](const std::string& strLine, int nLine) {
        if (!SplitFields(strLine, &fields)) return Fail(pstrError, nLine, "a string without its closing quote");
        int64_t nRow = -1;
        if (fields.size() < 2 || fields[0] != "row" || !ParseInt(fields[1], &nRow) || nRow < 0 || nRow >= kRows)
            return Fail(pstrError, nLine, "\"row N\" with N below 100 wanted");
        if (seen[size_t(nRow)]) return Fail(pstrError, nLine, "row " + std::to_string(nRow) + " given twice");
        seen[size_t(nRow)] = true;
        // For example, "row 2 speed=30" writes 30 at 2 * 464 + 36 = 964.
        const size_t base = size_t(nRow) * kRowBytes;
        for (size_t i = 2; i < fields.size(); ++i) {
            const std::string& f = fields[i];
            // Only the first "=" separates, so a quoted value may contain another one.
            const size_t eq = f.find('=');
            if (eq == std::string::npos) return Fail(pstrError, nLine, "key=value wanted: " + f);
            const std::string key = f.substr(0, eq), value = f.substr(eq + 1);
            int64_t n = 0;
            bool bDone = false;
            for (const Field& fd : s_aInts)
                if (key == fd.pszKey) {
                    if (!ParseInt(value, &n)) return Fail(pstrError, nLine, "not a number: " + f);
                    PutI32(out, base + size_t(fd.nOffset), int32_t(n));
                    bDone = true;
                }
            // The flag is needed because a continue inside the table loop would not move on to the
            // next field.
            if (bDone) continue;
            // The last character serves as the slot digit. Other characters give a number outside
            // 0..4, and an empty or one-character key gives -1, so such keys fall through to the
            // tests below.
            const int nSlot = key.size() > 1 ? key.back() - '0' : -1;
            const std::string stem = key.substr(0, key.size() - 1);
            if ((stem == "shell" || stem == "ammo" || stem == "weapon" || stem == "attach") && nSlot >= 0 && nSlot < 5) {
                // Shell and ammo share the slots from 56, weapon and attach those from 96. The
                // first of each pair takes bytes 0..3 of a slot, the second starts at byte 4:
                // weapon3 lands at 96 + 24 = 120.
                const size_t at = base + size_t(stem == "shell" || stem == "ammo" ? 56 : 96) + 8 * size_t(nSlot);
                if (stem == "attach") {
                    std::string text;
                    // Three characters at most, so that the fourth byte stays zero and ends the
                    // name.
                    if (!Unquote(value, &text) || text.size() > 3) return Fail(pstrError, nLine, "a name of up to 3 characters wanted: " + f);
                    std::memcpy(out.data() + at + 4, text.data(), text.size());
                } else {
                    if (!ParseInt(value, &n)) return Fail(pstrError, nLine, "not a number: " + f);
                    if (stem == "ammo") {
                        if (n < 0 || n > 0xFFFF) return Fail(pstrError, nLine, "rounds outside 0..65535: " + f);
                        out[at + 4] = uint8_t(n);
                        out[at + 5] = uint8_t(n >> 8);
                    } else {
                        PutI32(out, at, int32_t(n));
                    }
                }
                continue;
            }
            if (key == "model" || key == "name" || key == "baseModel") {
                std::string text;
                // 63 characters leave at least one zero byte in the 64-byte field.
                if (!Unquote(value, &text) || text.size() > 63) return Fail(pstrError, nLine, "a name of up to 63 characters wanted: " + f);
                const size_t at = base + size_t(key == "model" ? 136 : key == "name" ? 200 : 264);
                std::memcpy(out.data() + at, text.data(), text.size());
                continue;
            }
            if (key == "table1" || key == "table2" || key == "table3") {
                const size_t at = base + size_t(key == "table1" ? 372 : key == "table2" ? 416 : 328);
                std::istringstream list(value);
                std::string item;
                int k = 0;
                while (std::getline(list, item, ',')) {
                    // Checked before the write: a twelfth number would land beyond this table's 44
                    // bytes.
                    if (k >= 11 || !ParseInt(item, &n)) return Fail(pstrError, nLine, "11 numbers wanted: " + f);
                    PutI32(out, at + 4 * size_t(k++), int32_t(n));
                }
                continue;
            }
            if (key == "divisor") {
                char* pEnd = nullptr;
                const float v = std::strtof(value.c_str(), &pEnd);
                if (value.empty() || *pEnd != '\0') return Fail(pstrError, nLine, "not a number: " + f);
                uint32_t bits;
                // The float's bits are stored unchanged: 1.0 becomes 00 00 80 3F.
                std::memcpy(&bits, &v, 4);
                PutI32(out, base + 460, int32_t(bits));
                continue;
            }
            return Fail(pstrError, nLine, "unknown key " + key);
        }
        return true;
    });
    if (!bOk) return false;
    *pOut = std::move(out);
    return true;
}

std::vector<uint8_t> BuildLeagueDraw(int nTeams)
{
    constexpr int kRounds = 31, kMatches = 16, kSlots = 8;
    // Sized for 32 teams whatever nTeams is, so each draw is 31 * 16 * 8 * 4 = 15872 bytes, and
    // smaller leagues leave the rest zero.
    std::vector<int32_t> slots(size_t(kRounds) * kMatches * kSlots, 0);
    // Team 1 stays in place; the others turn one place a round.
    std::vector<int32_t> ring(static_cast<size_t>(nTeams));
    for (int i = 0; i < nTeams; ++i) ring[size_t(i)] = i + 1;
    for (int r = 0; r < nTeams - 1 && r < kRounds; ++r) {
        // Pairs the ring from both ends inwards. With 8 teams round 0 is 1-8, 2-7, 3-6, 4-5; the
        // ring then turns to 1 8 2 3 4 5 6 7, and round 1 is 7-1, 8-6, 2-5, 3-4. The limits on r
        // and i keep the writes inside the array.
        for (int i = 0; i < nTeams / 2 && i < kMatches; ++i) {
            int32_t nHome = ring[size_t(i)], nAway = ring[size_t(nTeams - 1 - i)];
            // The fixed team alternates home and away.
            if (i == 0 && r % 2 == 1) std::swap(nHome, nAway);
            int32_t* pMatch = &slots[(size_t(r) * kMatches + size_t(i)) * kSlots];
            pMatch[0] = nHome;
            pMatch[1] = nAway;
        }
        const int32_t nLast = ring[size_t(nTeams - 1)];
        // Goes from the top down so that each team is copied before its place is overwritten. It
        // stops at index 2: place 0 never moves, and place 1 takes the team saved from the end.
        for (int i = nTeams - 1; i > 1; --i) ring[size_t(i)] = ring[size_t(i - 1)];
        if (nTeams > 1) ring[1] = nLast;
    }
    std::vector<uint8_t> out(slots.size() * 4);
    for (size_t i = 0; i < slots.size(); ++i) {
        const uint32_t v = uint32_t(slots[i]);
        for (int b = 0; b < 4; ++b) out[i * 4 + size_t(b)] = uint8_t(v >> (8 * b));
    }
    return out;
}

} // namespace compmake
