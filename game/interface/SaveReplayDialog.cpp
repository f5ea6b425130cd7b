/*
 * Settles the name a recorded match is saved under and leaves it in g_szReplaySaveName.
 * AskReplayName takes a preset answer if there is one; otherwise it runs the modal dialog, whose
 * constructor proposes a default name and lists saved replays, and whose WndProc copies a picked
 * replay's name into the edit field. Typed and default names both pass through SanitiseReplayName.
 * The button id 6 means save; any other dialog result stores kDontSaveReplay.
 */
#include "interface/SaveReplayDialog.h"

#include "gui/DDListBox.h"
#include "interface/InterfaceKinds.h"
#include "match/Countries.h"
#include "match/GameRules.h"
#include "match/Replay.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Text ids 1259 to 1265 hold the days and 1266 to 1277 the months, counted from 0 as std::tm
// counts them; an index out of range gives an empty string.
const char* DayName(int n) { return n >= 0 && n <= 6 ? GetGameText(1259 + n) : ""; }
const char* MonthName(int n) { return n >= 0 && n <= 11 ? GetGameText(1266 + n) : ""; }

void ListScrollUp(DDPartInfo* p) { ui::SetPartPicture(p, "mmscrollup.bmp", 16, 16); }
void ListScrollDown(DDPartInfo* p) { ui::SetPartPicture(p, "mmscrolldn.bmp", 16, 16); }
void ListScrollBox(DDPartInfo* p) { ui::SetPartPicture(p, "mmscrollbx.bmp", 16, 16); }

// The answer given beforehand (empty: ask).
std::string& GivenAnswer()
{
    // A function-local static is built at the first call, so the answer can be set however early
    // that call comes.
    static std::string s_strAnswer;
    return s_strAnswer;
}

std::string CurrentDefaultName()
{
    const std::time_t now = std::time(nullptr);
    std::tm when = {};
    localtime_r(&now, &when);
    return DefaultReplayName(when, g_GameRules.GetSettings().m_szLandscapeName);
}

} // namespace

std::string DefaultReplayName(const std::tm& when, const char* pszLandscape)
{
    // The time is joined with '_' because SanitiseReplayName would replace ':' anyway. Numbers are
    // not padded: 13:05:09 becomes 13_5_9, and a tm_year of 101 becomes 2001.
    char szDate[300];
    // The languages of the numbered language files write the day before the month.
    if (!g_bLangDefault)
        std::snprintf(szDate, sizeof(szDate), "%s %d %s %d_%d_%d %d", DayName(when.tm_wday), when.tm_mday,
                      MonthName(when.tm_mon), when.tm_hour, when.tm_min, when.tm_sec, when.tm_year + 1900);
    else
        std::snprintf(szDate, sizeof(szDate), "%s %s %d %d_%d_%d %d", DayName(when.tm_wday), MonthName(when.tm_mon),
                      when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec, when.tm_year + 1900);
    // An index of 0 or below counts as no country, and so does a country without a name; both end
    // the default in "ReplayFile".
    const int nCountry = GetCountryIndexEnglish(pszLandscape);
    const char* pszCountry = nCountry > 0 ? GetCountryName(nCountry) : nullptr;
    char szName[600];
    if (pszCountry)
        std::snprintf(szName, sizeof(szName), "%s %s", szDate, pszCountry);
    else
        std::snprintf(szName, sizeof(szName), "%s ReplayFile", szDate);
    return SanitiseReplayName(szName, "ReplayFile");
}

std::string SanitiseReplayName(const char* pszTyped, const std::string& strDefault)
{
    // The copy ends at the terminator or after 255 bytes, so the loop below never hands strchr a
    // zero byte, which it would find at the end of its list.
    std::string name = pszTyped ? std::string(pszTyped, strnlen(pszTyped, 255)) : std::string();
    // The cast keeps bytes from 0x80 up, such as accented letters, out of the control character
    // test where char is signed.
    for (char& c : name)
        if (std::strchr(":;?*|<>/\\\"", c) || static_cast<unsigned char>(c) < 0x20) c = '_';
    for (size_t i = 0; i < name.size() && name[i] == '.'; ++i) name[i] = '_';
    // Pairs are replaced from left to right, so "a...b" becomes "a__.b": a single dot inside the
    // name may stay, but no ".." is left.
    for (size_t i = 0; i + 1 < name.size(); ++i)
        if (name[i] == '.' && name[i + 1] == '.') name[i] = name[i + 1] = '_';
    if (name.find_first_not_of(' ') == std::string::npos) return strDefault;
    return name;
}

CSaveReplayDialog::CSaveReplayDialog()
{
    Create(300, 300, nullptr);
    m_dwFrameStyle = 0xF1000000;
    AddChild(new CDDStatic(10, 20, 290, 45, GetGameText(851), WS_VISIBLE));
    auto* pEdit = new CDDEdit(10, 45, 290, 70, CurrentDefaultName().c_str(), kSaveReplayEditId, 256);
    pEdit->m_dwStyle = WS_VISIBLE | WS_TABSTOP;
    AddChild(pEdit);
    // The scroll bar pictures are set through globals, so they are swapped just around the list
    // box's construction and then put back for later scroll bars.
    g_pfnScrollUpPart = ListScrollUp;
    g_pfnScrollDownPart = ListScrollDown;
    g_pfnScrollBoxPart = ListScrollBox;
    auto* pList = new CDDListBox(10, 80, 290, 225, kSaveReplayListId, kSaveReplayListCapacity);
    g_pfnScrollUpPart = GetDefaultScrollUpPart;
    g_pfnScrollDownPart = GetDefaultScrollDownPart;
    g_pfnScrollBoxPart = GetDefaultScrollBoxPart;
    pList->m_dwStyle = WS_VISIBLE | LBS_SORT;
    AddChild(pList);
    AddChild(new CDDStatic(75, 235, 145, 250, GetGameText(293), WS_VISIBLE | SS_CENTER));
    AddChild(new CDDStatic(155, 235, 225, 250, GetGameText(850), WS_VISIBLE | SS_CENTER));
    auto* pSave = new CDDButton(75, 250, 145, 282, "repsave.bmp", 6, WS_VISIBLE | 0x80);
    pSave->SetColorKey(0);
    AddChild(pSave);
    auto* pCancel = new CDDButton(155, 250, 225, 282, "xitcancel.bmp", IDCANCEL, WS_VISIBLE | 0x80);
    pCancel->SetColorKey(0);
    AddChild(pCancel);
    // The list is looked up by its id, so it has to be a child already.
    FillReplayList();
    // The edit field is the one child given WS_TABSTOP here, so it takes the focus; the empty
    // selection at its end lets typing extend the proposed name.
    FocusChild(nullptr, WS_TABSTOP);
    const int n = int(std::strlen(pEdit->Text() ? pEdit->Text() : ""));
    pEdit->SetSel(n, n);
}

void CSaveReplayDialog::FillReplayList()
{
    auto* pList = dynamic_cast<CDDListBox*>(GetDlgItem(kSaveReplayListId));
    if (!pList) return;
    pList->ResetContent();
    int nListed = 0;
    for (const std::string& name : ListReplays()) {
        // The replay named in g_szReplayName is left out, whatever its case, and does not count
        // towards the capacity.
        if (strcasecmp(name.c_str(), g_szReplayName) == 0) continue;
        if (nListed++ >= kSaveReplayListCapacity) break;
        pList->AddText(name.c_str());
    }
    pList->Sort();
    pList->Draw(true);
}

void CSaveReplayDialog::GetName(char* pszBuffer, int nSize) { GetDlgItemText(kSaveReplayEditId, pszBuffer, nSize); }

LRESULT CSaveReplayDialog::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int nId = int(wParam & 0xFFFF);
        if (nId == IDCANCEL || nId == 6) {
            EndDialog(nId);
            return 1;
        }
        if (nId == kSaveReplayListId) {
            auto* pList = dynamic_cast<CDDListBox*>(GetDlgItem(kSaveReplayListId));
            // The notification code is ignored: a command from the list copies the current item,
            // and without item text the edit field stays as it is.
            const char* pszItem = pList ? pList->GetItemText(pList->GetCurSel()) : nullptr;
            if (pszItem) {
                SetDlgItemText(kSaveReplayEditId, pszItem);
                if (auto* pEdit = dynamic_cast<CDDEdit*>(GetDlgItem(kSaveReplayEditId))) {
                    const int n = int(std::strlen(pszItem));
                    pEdit->SetSel(n, n);
                }
                Draw(true);
            }
            return 1;
        }
    }
    if (msg == WM_MOUSEMOVE) {
        SetGameCursor(0);
        return 1;
    }
    return CDDDialog::WndProc(msg, wParam, lParam);
}

void SetReplayNameAnswer(const char* pszName) { GivenAnswer() = pszName ? pszName : ""; }

void AskReplayName()
{
    if (!GivenAnswer().empty()) {
        std::snprintf(g_szReplaySaveName, sizeof(g_szReplaySaveName), "%s", GivenAnswer().c_str());
        return;
    }
    CSaveReplayDialog dialog;
    dialog.UseOwnMessageLoop();
    const int nResult = dialog.DoModal();
    if (nResult == 6) {
        char szTyped[257] = {};
        dialog.GetName(szTyped, sizeof(szTyped));
        // The fallback is made anew here, so an emptied field gets the time of saving rather than
        // the time the dialog opened.
        const std::string name = SanitiseReplayName(szTyped, CurrentDefaultName());
        std::snprintf(g_szReplaySaveName, sizeof(g_szReplaySaveName), "%s", name.c_str());
    } else {
        std::snprintf(g_szReplaySaveName, sizeof(g_szReplaySaveName), "%s", kDontSaveReplay);
    }
}
