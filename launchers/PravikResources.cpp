// The start-up menu's resources.
#include "PravikResources.h"

#include "win/dialog.h"
#include "win/gdi.h"

#include <vector>

namespace {

// Registers the menu's dialogs, strings, background picture and icon with the platform, in that
// order, stopping at the first reported failure with its reason in pError.
struct StringResource {
    UINT uId;
    const char* pszText;
};

// The string table (language 1033).
const StringResource kStrings[] = {
    {1, "Play Kolvane"},
    {2, "Setup Kolvane"},
    {3, "Setup Adobe Acrobat Reader to view manual"},
    {4, "View Kolvane Manual"},
};

} // namespace

bool RegisterPravikResources(std::string* pError)
{
    if (!KvRegisterDialogTemplates(g_pszPravikDialogs, pError)) return false;
    for (const StringResource& s : kStrings) KvRegisterStringResource(s.uId, s.pszText);
    // The bytes are copied into a vector, with the length taken from the separate count because
    // the array is declared without a size.
    if (!KvRegisterBitmapResource(MAKEINTRESOURCEA(103),
                                  std::vector<BYTE>(g_abPravikBitmap, g_abPravikBitmap + g_cbPravikBitmap))) {
        *pError = "the background picture 103 is damaged";
        return false;
    }
    if (!KvRegisterIconResource(MAKEINTRESOURCEA(104), std::vector<BYTE>(g_abPravikIcon, g_abPravikIcon + g_cbPravikIcon))) {
        *pError = "the icon 104 is damaged";
        return false;
    }
    return true;
}
