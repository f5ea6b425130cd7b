// Modal dialogs made from the program's dialog templates (win/dlgtemplate.h), with push
// buttons and bitmap pictures painted by the layer's GDI, the program's string table and
// its icons. The dialog is the program's window: its picture is what the backend shows
// (a window, or the headless picture that screenshots take).
#pragma once

#include "win/gdi.h"
#include "win/windows.h"

#include <string>
#include <vector>

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#define DS_SETFONT 0x00000040u
#define DS_MODALFRAME 0x00000080u
#define DS_CENTER 0x00000800u
#define WM_SETICON 0x0080
#define ICON_SMALL 0
#define ICON_BIG 1
#define IMAGE_ICON 1

// ---- The program's resources ----------------------------------------------------------------
// Dialog templates in the text form (several may be given in one text); false with a
// message naming the line when the text is malformed, leaving the ones known before.
bool KvRegisterDialogTemplates(const char* pszText, std::string* pError);
// A string of the string table (language 1033).
void KvRegisterStringResource(UINT uId, const char* pszText);
// An icon: a picture as a BMP file image; colour 0x00FF00 (pure green) is transparent.
bool KvRegisterIconResource(LPCSTR name, const std::vector<BYTE>& bmp);

// Copies string uID (at most cchBufferMax - 1 characters and a terminator); returns its
// length, 0 when there is no such string.
int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
#define LoadString LoadStringA
// The program's icon resource by id or name; null when there is none.
HICON KvLoadIconResource(HINSTANCE hInstance, LPCSTR name);
BOOL DestroyIcon(HICON hIcon);

// ---- Dialogs ------------------------------------------------------------------------------
// Runs a dialog modally: builds it from the program's template (an id made with
// MAKEINTRESOURCE, or a name), sends WM_INITDIALOG with dwInitParam, and serves its
// messages until EndDialog; returns EndDialog's result, or -1 when the dialog cannot be
// made. Enter presses the default push button, Esc and the window's close box send
// WM_COMMAND IDCANCEL, a click on a visible push button sends WM_COMMAND with its id.
INT_PTR DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
#define DialogBoxParam DialogBoxParamA
BOOL EndDialog(HWND hDlg, INT_PTR nResult);
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
#define SetDlgItemText SetDlgItemTextA
