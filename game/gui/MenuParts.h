// The menu look of the controls the front-end screens make: scroll bars, lists and combo
// boxes whose parts are the menu pictures ("mmscrollup.bmp", "mmscrolldn.bmp" and
// "mmscrollbx.bmp", 16 x 16; the combo button "mmcombobtn.bmp"), in the menu fonts.
#pragma once

#include "DDComboBox.h"
#include "DDWindow.h"

// While one lives, the scroll bars (and the lists' scroll bars) made take the menu parts;
// when it goes the toolkit's defaults are back.
class CMenuScrollParts {
public:
    CMenuScrollParts();
    ~CMenuScrollParts();
    CMenuScrollParts(const CMenuScrollParts&) = delete;
    CMenuScrollParts& operator=(const CMenuScrollParts&) = delete;
};

void MenuScrollUpPart(DDPartInfo* pInfo);
void MenuScrollDownPart(DDPartInfo* pInfo);
void MenuScrollBoxPart(DDPartInfo* pInfo);
// The combo button of the options screen (16 x 32) and of the set-up screens' pages (28 x 28).
void MenuComboButtonPart(DDPartInfo* pInfo);
void MenuSquareComboButtonPart(DDPartInfo* pInfo);

// A drop-down list combo box of the menu look: the menu parts with the given combo button,
// the menu fonts ("FntMM", highlighted "FntMMH") for its field and its list.
CDDComboBox* NewMenuComboBox(int left, int top, int right, int bottom, int nListHeight, int nId,
                             DDPartFn pfnComboButton = MenuComboButtonPart);
