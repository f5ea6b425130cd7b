// Dialog templates: text that gives a dialog's caption, style, font and size and its
// controls (class, id, caption, position, size, style) in dialog units of its font; the
// layout turns them into pixels the way the old dialog manager did. The game's toolkit and
// the start-up menu's dialogs read the same text.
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

// A template id written as a number ("147", "0x93"): 1 to 65535.
bool ParseDialogTemplateId(const char* pszText, int* pId);
