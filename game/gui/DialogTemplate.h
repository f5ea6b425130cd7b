// The program's dialog templates: text files of data/dialogs built into the program. A
// template gives the dialog's caption, style, font and size and its controls (class, id,
// caption, position, size, style) in dialog units of its font; the layout turns them into
// pixels the way the old dialog manager did.
//
// Format, one item a line ('#' starts a comment; strings in double quotes, \" and \\ escaped):
//   dialog <id or name> "<caption>" <x> <y> <cx> <cy> <style> <font size> "<font name>"
//   control "<class>" <id> "<caption>" <x> <y> <cx> <cy> <style> [<extended style>]
//   end
#pragma once

#include "win/windows.h"

#include <cstdint>
#include <string>
#include <vector>

struct DDTemplateControl {
    std::string strClass;
    int32_t nId = -1;
    std::string strText;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t dwStyle = 0;
    uint32_t dwExStyle = 0;
};

struct DDDialogTemplate {
    int32_t nId = -1;          // -1 for a named template
    std::string strName;
    std::string strTitle;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t dwStyle = 0;
    int32_t nFontSize = 8;
    std::string strFont;
    std::vector<DDTemplateControl> controls;

    // Dialog units to pixels with the font's base units (rounded to the nearest pixel).
    int UnitsToPixelsX(int units) const;
    int UnitsToPixelsY(int units) const;
    SIZE ClientSize() const;
    RECT ControlRect(const DDTemplateControl& control) const;
    // The height of a combo box's selection field in this font (the template's height is
    // that of the dropped list).
    int ComboFieldHeight() const;
};

// Parses template text; false with a message naming the line when it is malformed.
bool ParseDialogTemplates(const char* pszText, std::vector<DDDialogTemplate>* pOut, std::string* pError);

// The templates built into the program (parsed on first use).
const DDDialogTemplate* FindDialogTemplate(const char* pszName);
const DDDialogTemplate* FindDialogTemplateId(int nId);
// Replaces the program's templates with these (tests); null text puts the built-in ones back.
bool SetDialogTemplatesForTest(const char* pszText, std::string* pError);

// The text of data/dialogs, generated at build time.
extern const char* const g_pszBuiltInDialogTemplates;
