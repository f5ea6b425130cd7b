// The start-up menu's resources, built into the program: dialog 101, the string table,
// the background bitmap 103 and the icon 104.
#pragma once

#include <string>

// Hands them to the platform; false with the reason when one is damaged.
bool RegisterPravikResources(std::string* pError);

// Generated at build time from data/launchers and the pictures of picmake.
extern const char* const g_pszPravikDialogs;
extern const unsigned char g_abPravikBitmap[];
extern const unsigned g_cbPravikBitmap;
extern const unsigned char g_abPravikIcon[];
extern const unsigned g_cbPravikIcon;
