// Dialog templates: the parser of their text and the layout in dialog units.
#include "win/dlgtemplate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

// Base units (average character width and line height in pixels) of the template fonts.
struct FontUnits {
    const char* pszName;
    int nSize;
    // Horizontal base unit in pixels; a dialog unit is a quarter of it across, and an eighth of
    // nBaseY down.
    int nBaseX;
    int nBaseY;
};
const FontUnits kFontUnits[] = {
    {"MS Sans Serif", 8, 6, 13},
    {"MS Shell Dlg", 8, 6, 13},
};

// Matches the name without regard to case but the size exactly. The result points into the static
// table, or is null for a font with no entry.
const FontUnits* FindFontUnits(const std::string& name, int size)
{
    for (const FontUnits& f : kFontUnits)
        if (strcasecmp(f.pszName, name.c_str()) == 0 && f.nSize == size)
            return &f;
    return nullptr;
}

// MulDiv: the product divided, rounded half away from zero.
int MulDivRound(int a, int b, int c)
{
    // The 64-bit product keeps two large ints from overflowing before the division.
    const int64_t p = static_cast<int64_t>(a) * b;
    // Half the divisor is added away from zero, and the division then truncates. With b = 6 and c
    // = 4, 7 units give (42 + 2) / 4 = 11 and -7 units give -11. This holds for a positive c,
    // which is what the callers pass.
    const int64_t q = (p >= 0 ? p + c / 2 : p - c / 2) / c;
    return static_cast<int>(q);
}

// Splits one line into tokens. pQuoted runs parallel to pTokens, so the parser can tell the
// keyword dialog from a quoted "dialog". A blank or comment line succeeds with no tokens.
bool Tokenise(const std::string& line, std::vector<std::string>* pTokens, std::vector<bool>* pQuoted, std::string* pErr)
{
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A # opens a comment only where a token could begin; within a word or a string it is an
        // ordinary character, so a#b stays one token.
        if (c == '#')
            break;
        std::string tok;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                // A backslash takes the next character as it is, except that \n becomes a line
                // break. An escaped quote therefore does not close the string.
                if (d == '\\' && i < line.size()) {
                    const char e = line[i++];
                    d = e == 'n' ? '\n' : e;
                } else if (d == '"') {
                    closed = true;
                    break;
                }
                tok.push_back(d);
            }
            if (!closed) {
                *pErr = "a string is not closed";
                return false;
            }
            // Pushed even when empty, so "" still counts as a token and keeps the later fields in
            // their places.
            pTokens->push_back(tok);
            pQuoted->push_back(true);
            continue;
        }
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            tok.push_back(line[i++]);
        pTokens->push_back(tok);
        pQuoted->push_back(false);
    }
    return true;
}

// Accepts s only when the whole of it is one number within lo to hi; *pOut is left alone
// otherwise. Base 0 lets styles be written in hex: 0x10 is 16, and a leading zero means octal, so
// 010 is 8.
bool ToNumber(const std::string& s, int64_t lo, int64_t hi, int64_t* pOut)
{
    if (s.empty())
        return false;
    // strtoll reports overflow through errno but does not clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (errno || !end || *end || v < lo || v > hi)
        return false;
    *pOut = v;
    return true;
}

} // namespace

int DDDialogTemplate::UnitsToPixelsX(int units) const
{
    const FontUnits* f = FindFontUnits(strFont, nFontSize);
    // With a base of 6, 50 units come to 50 * 6 / 4 = 75 pixels. The fallback of 6 serves
    // templates that did not come through the parser, which refuses unknown fonts.
    return MulDivRound(units, f ? f->nBaseX : 6, 4);
}

int DDDialogTemplate::UnitsToPixelsY(int units) const
{
    const FontUnits* f = FindFontUnits(strFont, nFontSize);
    // With a base of 13, 14 units are 22.75 pixels and round to 23.
    return MulDivRound(units, f ? f->nBaseY : 13, 8);
}

int DDDialogTemplate::ComboFieldHeight() const
{
    const FontUnits* f = FindFontUnits(strFont, nFontSize);
    // One line of text plus a fixed 8 pixels, which are not scaled by the font: 21 for a base of
    // 13.
    return (f ? f->nBaseY : 13) + 8;
}

SIZE DDDialogTemplate::ClientSize() const { return SIZE{UnitsToPixelsX(cx), UnitsToPixelsY(cy)}; }

RECT DDDialogTemplate::ControlRect(const DDTemplateControl& c) const
{
    // Position and size are rounded separately and then added, so controls of equal size stay
    // equal in pixels wherever they stand. At x = 1, cx = 1 the left edge is 2 and the right is 2
    // + 2 = 4, whereas converting x + cx at once would give 3.
    const int left = UnitsToPixelsX(c.x), top = UnitsToPixelsY(c.y);
    return RECT{left, top, left + UnitsToPixelsX(c.cx), top + UnitsToPixelsY(c.cy)};
}

// Reads the text line by line, building one dialog in current between its dialog and end lines.
// Any error empties *pOut, so a caller gets the full set or nothing. A null text counts as empty
// and succeeds with no dialogs.
bool ParseDialogTemplates(const char* pszText, std::vector<DDDialogTemplate>* pOut, std::string* pError)
{
    pOut->clear();
    const std::string text = pszText ? pszText : "";
    DDDialogTemplate current;
    bool open = false;
    int lineNo = 0;
    size_t pos = 0;
    // Returns false itself, so that each check can end the parse with a single return.
    auto fail = [&](const std::string& why) {
        if (pError) {
            char sz[64];
            std::snprintf(sz, sizeof(sz), "line %d: ", lineNo);
            *pError = sz + why;
        }
        pOut->clear();
        return false;
    };
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos)
            nl = text.size();
        const std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        std::vector<std::string> t;
        std::vector<bool> q;
        std::string err;
        if (!Tokenise(line, &t, &q, &err))
            return fail(err);
        if (t.empty())
            continue;
        // Zeroed for every line; a control without the optional tenth token thus gets an extended
        // style of 0 from n[6].
        int64_t n[8] = {};
        if (t[0] == "dialog" && !q[0]) {
            if (open)
                return fail("a dialog begins before the last one ended");
            if (t.size() != 10 || !q[2] || !q[9])
                return fail("a dialog line needs: id, \"caption\", x, y, cx, cy, style, font size, \"font\"");
            current = DDDialogTemplate();
            int64_t id;
            // Only a number from 1 to 65535 becomes an id. Any other token, 70000 included, is
            // taken as the dialog's name.
            if (ToNumber(t[1], 1, 0xFFFF, &id))
                current.nId = static_cast<int32_t>(id);
            else
                current.strName = t[1];
            // The first four are position and size as signed 16-bit values; the fifth is the
            // style, with all 32 bits allowed.
            for (int k = 0; k < 5; ++k)
                if (!ToNumber(t[3 + k], k == 4 ? 0 : -32768, k == 4 ? 0xFFFFFFFFll : 32767, &n[k]))
                    return fail("a number of the dialog line is not valid: " + t[3 + k]);
            if (!ToNumber(t[8], 1, 72, &n[5]))
                return fail("the font size is not valid: " + t[8]);
            current.strTitle = t[2];
            current.x = static_cast<int32_t>(n[0]);
            current.y = static_cast<int32_t>(n[1]);
            current.cx = static_cast<int32_t>(n[2]);
            current.cy = static_cast<int32_t>(n[3]);
            current.dwStyle = static_cast<uint32_t>(n[4]);
            current.nFontSize = static_cast<int32_t>(n[5]);
            current.strFont = t[9];
            if (current.cx <= 0 || current.cy <= 0)
                return fail("the dialog has no size");
            // Refused here because the layout functions would otherwise fall back to default units
            // without a word.
            if (!FindFontUnits(current.strFont, current.nFontSize))
                return fail("unknown template font: " + current.strFont);
            open = true;
        } else if (t[0] == "control" && !q[0]) {
            if (!open)
                return fail("a control outside a dialog");
            if ((t.size() != 9 && t.size() != 10) || !q[1] || !q[3])
                return fail("a control line needs: \"class\", id, \"caption\", x, y, cx, cy, style [, extended style]");
            DDTemplateControl c;
            c.strClass = t[1];
            c.strText = t[3];
            // -1 is allowed for controls that need no id of their own.
            if (!ToNumber(t[2], -1, 0xFFFF, &n[0]))
                return fail("the control id is not valid: " + t[2]);
            // Unlike a dialog, a control may have zero width or height, but not a negative one.
            for (int k = 0; k < 4; ++k)
                if (!ToNumber(t[4 + k], k < 2 ? -32768 : 0, 32767, &n[1 + k]))
                    return fail("a number of the control line is not valid: " + t[4 + k]);
            if (!ToNumber(t[8], 0, 0xFFFFFFFFll, &n[5]))
                return fail("the control style is not valid: " + t[8]);
            if (t.size() == 10 && !ToNumber(t[9], 0, 0xFFFFFFFFll, &n[6]))
                return fail("the extended style is not valid: " + t[9]);
            c.nId = static_cast<int32_t>(n[0]);
            c.x = static_cast<int32_t>(n[1]);
            c.y = static_cast<int32_t>(n[2]);
            c.cx = static_cast<int32_t>(n[3]);
            c.cy = static_cast<int32_t>(n[4]);
            c.dwStyle = static_cast<uint32_t>(n[5]);
            c.dwExStyle = static_cast<uint32_t>(n[6]);
            current.controls.push_back(c);
        } else if (t[0] == "end" && !q[0] && t.size() == 1) {
            if (!open)
                return fail("an end without a dialog");
            // Numbered dialogs are compared by id and named ones by name, ignoring case. Only
            // dialogs of this text are compared, not those registered earlier.
            for (const DDDialogTemplate& d : *pOut)
                if ((current.nId >= 0 && d.nId == current.nId) ||
                    (current.nId < 0 && strcasecmp(d.strName.c_str(), current.strName.c_str()) == 0))
                    return fail("the dialog is defined twice");
            // A dialog reaches the list only at its end line, once all its controls have been
            // read.
            pOut->push_back(current);
            open = false;
        } else {
            return fail("unknown line: " + t[0]);
        }
    }
    if (open)
        return fail("the last dialog has no end");
    return true;
}

bool ParseDialogTemplateId(const char* pszText, int* pId)
{
    int64_t id = 0;
    // Same number rules as in the templates, so hex works here too; *pId is untouched on failure.
    if (!pszText || !ToNumber(pszText, 1, 0xFFFF, &id)) return false;
    *pId = static_cast<int>(id);
    return true;
}
