/*
 * Gives toolkit controls the menu look by pointing the global part providers at menu versions
 * while a control is constructed, then returning them to the toolkit defaults.
 */
#include "MenuParts.h"

#include "MenuScreen.h"

#include <cstring>

namespace {

void SetPart(DDPartInfo* pInfo, const char* pszBitmap, int w, int h)
{
    // Clearing first also supplies the terminator: the copy stops one byte short of the buffer, so
    // a longer name is cut.
    std::memset(pInfo, 0, sizeof(*pInfo));
    std::strncpy(pInfo->szBitmap, pszBitmap, sizeof(pInfo->szBitmap) - 1);
    pInfo->nWidth = w;
    pInfo->nHeight = h;
}

} // namespace

void MenuScrollUpPart(DDPartInfo* p) { SetPart(p, "mmscrollup.bmp", 16, 16); }
void MenuScrollDownPart(DDPartInfo* p) { SetPart(p, "mmscrolldn.bmp", 16, 16); }
void MenuScrollBoxPart(DDPartInfo* p) { SetPart(p, "mmscrollbx.bmp", 16, 16); }
void MenuComboButtonPart(DDPartInfo* p) { SetPart(p, "mmcombobtn.bmp", 16, 32); }
void MenuSquareComboButtonPart(DDPartInfo* p) { SetPart(p, "mmcombobtn.bmp", 28, 28); }

CMenuScrollParts::CMenuScrollParts()
{
    g_pfnScrollUpPart = MenuScrollUpPart;
    g_pfnScrollDownPart = MenuScrollDownPart;
    g_pfnScrollBoxPart = MenuScrollBoxPart;
}

// Restores the defaults, not the pointers found at construction, so an inner instance's end also
// ends an outer one's menu look.
CMenuScrollParts::~CMenuScrollParts()
{
    g_pfnScrollUpPart = GetDefaultScrollUpPart;
    g_pfnScrollDownPart = GetDefaultScrollDownPart;
    g_pfnScrollBoxPart = GetDefaultScrollBoxPart;
}

CDDComboBox* NewMenuComboBox(int left, int top, int right, int bottom, int nListHeight, int nId, DDPartFn pfnComboButton)
{
    CDDComboBox* pCombo = nullptr;
    {
        CMenuScrollParts parts;
        // Set separately because CMenuScrollParts leaves the combo button's provider alone.
        g_pfnComboButtonPart = pfnComboButton;
        pCombo = new CDDComboBox(left, top, right, bottom, nListHeight, nId, WS_VISIBLE | CBS_DROPDOWNLIST);
        // The providers serve one control; what this combo box did not take goes back to the default.
        g_pfnComboButtonPart = GetDefaultComboButtonPart;
    }
    // LoadMenuFonts must have run before this, or both slots yield null.
    pCombo->SetFonts(GetMenuFont(2), GetMenuFont(3));
    if (CDDListBox* pList = pCombo->GetList())
        pList->SetFonts(GetMenuFont(2), GetMenuFont(3));
    return pCombo;
}
