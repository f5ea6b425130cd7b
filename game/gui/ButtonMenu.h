// The plain choice menu of the front end: the animated "main" background and up to six 3D
// buttons in fixed places, all drawn with one background picture. RunButtonMenu runs one and
// returns the id of the chosen button (101 upwards over the places in use), or 2 after Escape.
#pragma once

#include "MenuScreen.h"

class CMainMenuScreen : public CMenuScreen {
public:
    void Create(const char* pszBackground, const char* const apszPlaces[6]);
    void DrawContents() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

int RunButtonMenu(const char* pszBackground, const char* pszPlace1, const char* pszPlace2, const char* pszPlace3,
                  const char* pszPlace4, const char* pszPlace5, const char* pszPlace6);
int RunButtonMenu(const char* pszBackground, const char* const apszPlaces[6]);
