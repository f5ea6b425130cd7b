/*
 * Builds a menu from the places in use, runs it as a modal dialog and hands back the result. The
 * screen has to be filled by Create before DoModal runs: the texture substitution is registered
 * first, then the background models are loaded, then each used place gets a button with its intro
 * and outro models. While the menu runs, WndProc turns the arrow keys into moves of the focus and
 * a button's command into the end of the dialog.
 */
#include "ButtonMenu.h"

#include "ProgramVersion.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "BitmapFont.h"
#include "EngineConfig.h"

#include "win/windows.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

void CMainMenuScreen::Create(const char* pszBackground, const char* const apszPlaces[6])
{
    AddTextureSubstitution("mb01.bmp", pszBackground ? pszBackground : "mb01.bmp");
    LoadBackgroundModels("main");
    EnablePointer();
    int nInUse = 0;
    for (int i = 0; i < 6; ++i) {
        if (!apszPlaces || !apszPlaces[i])
            continue;
        // Ids count the places in use, but model names keep the place's own number: with only
        // places 1 and 3 filled, the buttons are 101 with mainb1 and 102 with mainb3.
        ++nInUse;
        char szName[16];
        std::snprintf(szName, sizeof(szName), "mainb%d", i + 1);
        C3DButton* pButton = new C3DButton(100 + nInUse, szName, &m_TextureSubstitutions);
        m_LoopModels.push_back(pButton->m_pModel);
        AddChild(pButton);
        AddIntroModel("%sintro.a3d", szName)->SetAnimMode(1, true);
        AddOutroModel("%sintro.a3d", szName)->SetAnimMode(4, true);
    }
    // A null background also shows mb01.bmp but gets no version line; the name has to be passed,
    // in upper or lower case.
    if (pszBackground && strcasecmp(pszBackground, "mb01.bmp") == 0) {
        int anVersion[4] = {0, 0, 0, 0};
        GetProgramVersion(anVersion);
        char szVersion[64];
        std::snprintf(szVersion, sizeof(szVersion), "v%d.%d.%d.%d", anVersion[0], anVersion[1], anVersion[2],
                      anVersion[3]);
        // The language's mark from the text table, cut to the line's 63 characters.
        const int nLanguage = g_EngineConfig.CurrentLanguage;
        if (nLanguage == 1 || nLanguage == 2) {
            const size_t n = std::strlen(szVersion);
            std::snprintf(szVersion + n, sizeof(szVersion) - n, "%s", GetGameText(nLanguage == 1 ? 983 : 984));
        }
        AddChild(new CDDStatic(0, 464, 640, 480, szVersion, WS_VISIBLE));
    }
}

void CMainMenuScreen::DrawContents()
{
    if (!m_pszText || !m_Surface.m_lpSurface)
        return;
    RECT r = m_rcClient;
    DrawFontText(g_pDDFonts[0], &m_Surface, m_pszText, int(std::strlen(m_pszText)), &r, 1);
}

LRESULT CMainMenuScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_KEYDOWN && (wParam == VK_LEFT || wParam == VK_UP || wParam == VK_RIGHT || wParam == VK_DOWN)) {
        CDDWindow* pFocus = FindFocus();
        if (pFocus)
            pFocus->SetFocus(false);
        // pFocus is null when nothing had the focus, and the search is still made.
        if (CDDWindow* pNext = GetNextTabItem(pFocus, wParam == VK_LEFT || wParam == VK_UP))
            pNext->SetFocus(true);
        Draw(true);
        return 1;
    }
    if (msg == WM_COMMAND) {
        // The low word of WM_COMMAND's wParam is the control's id, so the third button in use ends
        // the dialog with 103.
        EndDialog(int(LOWORD(wParam)));
        return 1;
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

int RunButtonMenu(const char* pszBackground, const char* const apszPlaces[6])
{
    CMainMenuScreen screen;
    screen.Create(pszBackground, apszPlaces);
    if (g_bIdleDemoMenu) screen.InstallIdleDemoTimer(kMainMenuIdleDemoMs);
    return screen.DoModal();
}

int RunButtonMenu(const char* pszBackground, const char* pszPlace1, const char* pszPlace2, const char* pszPlace3,
                  const char* pszPlace4, const char* pszPlace5, const char* pszPlace6)
{
    const char* const apszPlaces[6] = {pszPlace1, pszPlace2, pszPlace3, pszPlace4, pszPlace5, pszPlace6};
    return RunButtonMenu(pszBackground, apszPlaces);
}
