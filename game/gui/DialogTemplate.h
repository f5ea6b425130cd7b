// The program's dialog templates: the text files of data/dialogs built into the program
// (the format and the layout are the platform's, win/dlgtemplate.h).
#pragma once

#include "win/dlgtemplate.h"

// The templates built into the program (parsed on first use).
const DDDialogTemplate* FindDialogTemplate(const char* pszName);
const DDDialogTemplate* FindDialogTemplateId(int nId);
// Replaces the program's templates with these (tests); null text puts the built-in ones back.
bool SetDialogTemplatesForTest(const char* pszText, std::string* pError);

// The text of data/dialogs, generated at build time.
extern const char* const g_pszBuiltInDialogTemplates;
