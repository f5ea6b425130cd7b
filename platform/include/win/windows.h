// Win32 types, messages and functions the game uses, on our own platform layer.
// Only what the game calls is declared here, with the platform's documented values
// where a value reaches a file, a peer, the screen or a comparison in the game.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Fixed-width types ------------------------------------------------------
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef uint32_t ULONG;
// LONG is a fixed 32-bit type and not C's long, which is 64 bits wide on 64-bit Linux and macOS.
// With a plain long, RECT, POINT and the Interlocked operands would double in size there.
typedef int32_t LONG;
// BOOL is an integer, so any non-zero value means true. Test it against zero, because a true
// result need not equal TRUE.
typedef int32_t BOOL;
typedef int32_t HRESULT;
typedef int32_t INT;
typedef uint16_t WORD;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint8_t BYTE;
typedef uint8_t UCHAR;
typedef char CHAR;
typedef float FLOAT;
typedef double DOUBLE;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint32_t COLORREF;
// The message parameters are as wide as a pointer, so a message can carry an address. LPARAM is
// signed and WPARAM is not: a 32-bit -1 widened into either becomes all ones, but it compares as
// negative only in LPARAM.
typedef intptr_t LPARAM;
typedef uintptr_t WPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t DWORD_PTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* PVOID;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;
typedef WORD* LPWORD;
typedef LONG* LPLONG;
typedef BOOL* LPBOOL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define WINAPI
#define CALLBACK
#define APIENTRY

// The BYTE casts drop any higher bits before the halves are joined, so an oversized low part
// cannot spill into the high byte. MAKEWORD(0x34, 0x12) gives 0x1234, and MAKEWORD(0x134, 0x12)
// gives the same.
#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | ((WORD)((BYTE)(hi))) << 8))
// The high half is shifted as an unsigned DWORD, so a set top bit does not overflow a signed
// shift. MAKELONG(0x5678, 0x1234) gives 0x12345678; a high half of 0x8000 or more makes the result
// negative.
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | ((DWORD)((WORD)(hi))) << 16))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// The argument is widened to pointer size first, so a WPARAM or LPARAM can be passed directly.
// Bits 16 to 31 are returned, and on a 64-bit build anything above bit 31 is dropped.
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
// The step through DWORD stops sign extension when the LONG from MAKELONG widens to 64 bits.
// MAKELPARAM(0, 0x8000) gives 0x80000000; without that cast the upper 32 bits would be filled with
// ones.
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKEWPARAM(lo, hi) ((WPARAM)(DWORD)MAKELONG(lo, hi))
// The cast to SHORT restores the sign, which matters when a captured mouse leaves the window on
// the left or top. A low word of 0xFFFB reads as -5 here, while LOWORD alone would give 65531.
#define GET_X_LPARAM(lp) ((int)(SHORT)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(SHORT)HIWORD(lp))

// Red sits in the lowest byte and blue in the third, the reverse of the usual 0xRRGGBB notation.
// RGB(0x11, 0x22, 0x33) gives 0x00332211. Components are cut to a byte, so 256 becomes 0 and is
// not clamped to 255.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
// The WORD cast removes blue before the shift brings green down: 0x00332211 becomes 0x2211 and
// then 0x22.
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

// ---- Handles: opaque pointers to the layer's own objects ----------------------
#define KV_DECLARE_HANDLE(name) struct name##__; typedef name##__* name
// Every use of the macro makes a pointer to its own struct type that has no definition here. The
// compiler therefore refuses an HDC where an HWND is wanted, and code that sees just this header
// cannot look inside a handle.
KV_DECLARE_HANDLE(HWND);
KV_DECLARE_HANDLE(HINSTANCE);
KV_DECLARE_HANDLE(HDC);
KV_DECLARE_HANDLE(HMENU);
KV_DECLARE_HANDLE(HICON);
KV_DECLARE_HANDLE(HCURSOR);
KV_DECLARE_HANDLE(HBRUSH);
KV_DECLARE_HANDLE(HPEN);
KV_DECLARE_HANDLE(HFONT);
KV_DECLARE_HANDLE(HBITMAP);
KV_DECLARE_HANDLE(HPALETTE);
KV_DECLARE_HANDLE(HRGN);
KV_DECLARE_HANDLE(HKEY);
KV_DECLARE_HANDLE(HMONITOR);
// HMODULE and HINSTANCE are one type, so module handles pass as instance handles without a cast.
typedef HINSTANCE HMODULE;
// A plain void pointer accepts any typed handle without a cast, but turning it back into a typed
// handle needs one in C++. It also gives no type checking: a file, a thread and an event all look
// alike to the compiler.
typedef void* HANDLE;
typedef HANDLE HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE* LPHANDLE;
// The value is all ones and not null. By Win32 convention CreateFile and FindFirstFile report
// failure with it, while CreateEvent, CreateThread and CreateFileMapping use null, so the test
// must match the call.
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

// ---- Geometry ----------------------------------------------------------------
struct POINT { LONG x; LONG y; };
typedef POINT* LPPOINT;
struct SIZE { LONG cx; LONG cy; };
typedef SIZE* LPSIZE;
// By Win32 convention the right and bottom edges lie just outside the area, so the width is right
// - left with no added one. {10, 20, 110, 70} covers 100 by 50 pixels.
struct RECT { LONG left; LONG top; LONG right; LONG bottom; };
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

// Just the whole 64-bit value is present; there are no separate low and high members here. Code
// that needs the halves has to shift and mask QuadPart.
struct LARGE_INTEGER {
    LONGLONG QuadPart;
};

// ---- COM-style interfaces: plain classes with real reference counts -------------
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
// Interface ids and class ids are the same type as GUID. The comparison operators below serve all
// of them, but the compiler will not notice when one kind is passed for the other.
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef GUID* LPGUID;

// The three integer fields are compared first and the byte tail last, with a return at the first
// difference. Comparing members leaves the result independent of how the struct is laid out in
// memory.
inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    // The tail needs a loop because == on two arrays compares their addresses, which would make
    // two equal ids in different objects look different.
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline BOOL IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
#define IsEqualIID(a, b) IsEqualGUID(a, b)

// This is a declaration only. Exactly one source file must define the id, or code that uses it
// fails to link.
extern const IID IID_IUnknown;

// Root of the reference-counted interfaces. By the COM rules a successful QueryInterface hands the
// caller a new reference through ppvObject, and every reference obtained that way or by AddRef is
// paid back with one Release.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
protected:
    // Being protected, the destructor stops callers from deleting an object through an IUnknown
    // pointer, so they have to go through Release. Being virtual, it lets an implementation that
    // deletes itself through a base pointer still run the derived destructors.
    virtual ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

// ---- Results ------------------------------------------------------------------
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
// The sign bit alone decides, so positive codes count as success. S_FALSE (1) passes SUCCEEDED
// although it differs from S_OK, while E_FAIL (0x80004005) is negative as an HRESULT and fails.
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// Severity goes to bit 31, the facility starts at bit 16 and the code fills the low word.
// MAKE_HRESULT(1, 7, 14) gives 0x8007000E, the same as E_OUTOFMEMORY. Nothing is masked, so a code
// above 0xFFFF would change the facility bits.
#define MAKE_HRESULT(sev, fac, code) \
    ((HRESULT)(((uint32_t)(sev) << 31) | ((uint32_t)(fac) << 16) | ((uint32_t)(code))))
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001u)
#define E_NOINTERFACE ((HRESULT)0x80004002u)
#define E_POINTER ((HRESULT)0x80004003u)
#define E_FAIL ((HRESULT)0x80004005u)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define E_INVALIDARG ((HRESULT)0x80070057u)
#define E_PENDING ((HRESULT)0x8000000Au)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFu)

// By Win32 convention this counts the terminating null, so a buffer of this size holds a path of
// at most 259 characters.
#define MAX_PATH 260

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
// SW_NORMAL repeats the value of SW_SHOWNORMAL, and SW_MAXIMIZE that of SW_SHOWMAXIMIZED. A switch
// cannot have a case for both names of a pair.
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_RESTORE 9

// The game's entry point, called by the program's thin main.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

// =============================================================================
// Everything below: messages, windows, timers, message boxes, input state,
// files, settings, registry, processes, threads and time.
// =============================================================================

typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef WORD ATOM;
// These handles are plain integers and belong to the _lopen family below. They are not
// interchangeable with the HANDLE that CreateFile returns, and _lclose, not CloseHandle, ends
// their use.
typedef int HFILE;
typedef DWORD REGSAM;
// Registry calls return an error number directly, with ERROR_SUCCESS (0) for success. Do not test
// it with SUCCEEDED: ERROR_FILE_NOT_FOUND is 2, which is positive and would pass as success.
typedef LONG LSTATUS;
// BOOLEAN is one byte while BOOL is four. Assigning a BOOL whose low byte is zero, such as 256,
// would turn true into false.
typedef BYTE BOOLEAN;

// The macro hides a 16-bit number in a pointer-typed argument. The result is a number and not an
// address, so it must not be read as a string; IS_INTRESOURCE tells the two apart.
#define MAKEINTRESOURCEA(i) ((LPSTR)(uintptr_t)((WORD)(i)))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEA(i)
// A pointer whose bits above the low 16 are zero is taken as a resource number. A null pointer
// passes this test too, so check for null first where it has a meaning of its own.
#define IS_INTRESOURCE(p) ((((uintptr_t)(p)) >> 16) == 0)

// ---- Window messages ------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
// WM_KEYFIRST and WM_KEYLAST bound the keyboard range for message filters. The range from 0x0100
// to 0x0108 takes in the character and system-key messages as well as plain key presses.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
// The upper bound equals WM_MOUSEWHEEL, so a filter from WM_MOUSEFIRST to WM_MOUSELAST includes
// the wheel. A new mouse message above 0x020A would fall outside such filters until this is
// raised.
#define WM_MOUSELAST 0x020A
#define WM_POWERBROADCAST 0x0218
#define MM_MCINOTIFY 0x03B9
// Values from here up belong to the window class that receives them. The track bar messages below
// start at this same number, so a private message sent to a track bar must not reuse them.
#define WM_USER 0x0400
// This is the base for messages private to the program as a whole, well above the class-specific
// numbers that start at WM_USER.
#define WM_APP 0x8000

#define BROADCAST_QUERY_DENY 0x424D5144
// Win32 uses the low four bits of the WM_SYSCOMMAND wParam for itself, so mask with 0xFFF0 before
// comparing with this value.
#define SC_CLOSE 0xF060
// One wheel notch is 120, and the sign gives the direction. In the high word of wParam a notch
// towards the user arrives as 0xFF88, so HIWORD must be cast to SHORT to read -120 and not 65416.
#define WHEEL_DELTA 120

// WM_ACTIVATE, WM_SIZE, WM_SETCURSOR
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define HTCLIENT 1

// Mouse message key flags (wParam)
#define MK_LBUTTON 0x0001
// The button and modifier flags are separate bits and can be set together. Test them with &: a
// drag with the left button and Shift held gives 0x0005.
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// ---- Control messages and notifications -------------------------------------------
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define BN_HILITE 2
#define BN_UNHILITE 3
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501
// WM_COMMAND carries the code in the high word of wParam, where -2 becomes 0xFFFE. HIWORD then
// gives 65534, which matches this constant after a cast to SHORT.
#define LBN_ERRSPACE (-2)
// Notification numbers are reused between control types: 1 is a selection change in a list box and
// in a combo box, and 2 is a double click there but BN_HILITE for a button. Check the control id
// before interpreting the code.
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10
#define NM_FIRST 0
// These codes are negative but arrive in the unsigned NMHDR::code. An equality test converts
// NM_CLICK from -2 to 0xFFFFFFFE and matches; a case label in a switch on the unsigned code needs
// a cast, because the conversion narrows.
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define TVN_FIRST (-400)
#define TVN_SELCHANGING (TVN_FIRST - 1)
// Tree view codes count downwards from -400, so this one is -402, held in NMHDR::code as
// 0xFFFFFE6E. The separate range keeps them clear of the NM_ codes.
#define TVN_SELCHANGED (TVN_FIRST - 2)
#define TVN_ITEMEXPANDING (TVN_FIRST - 5)
#define TVN_ITEMEXPANDED (TVN_FIRST - 6)
#define TVN_BEGINDRAG (TVN_FIRST - 7)
#define TVN_BEGINRDRAG (TVN_FIRST - 8)
#define TVN_DELETEITEM (TVN_FIRST - 9)
#define TVN_KEYDOWN (TVN_FIRST - 12)

#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_OKAY 0
// Zero is a valid item index, so a failure or an absent selection has to be told by comparison
// with -1. Storing the result in an unsigned variable would turn it into a huge index.
#define LB_ERR (-1)

#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
// As with list boxes, -1 and not zero marks failure or no selection, since the first item has
// index 0.
#define CB_ERR (-1)

#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_INDETERMINATE 2
// The pushed and focus states are bits on top of the check state, which fills the low two bits. A
// BM_GETSTATE result of 5 means checked and pushed, so mask with 3 before comparing with
// BST_CHECKED.
#define BST_PUSHED 4
#define BST_FOCUS 8

#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_GETTICPOS (WM_USER + 15)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETTHUMBLENGTH (WM_USER + 28)

// Scroll bar and track bar codes (low word of wParam of WM_HSCROLL / WM_VSCROLL)
#define SB_LINEUP 0
// The horizontal names repeat the vertical values, so one handler can serve both directions.
// WM_HSCROLL or WM_VSCROLL tells which one is meant.
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
// By Win32 rules the two thumb codes bring the position in the high word of wParam, which leaves
// it 16 bits. Line and page codes carry no position there.
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
// The track bar codes match the scroll bar codes number for number, for example 5 for thumb
// tracking in both. Code shared by the two must tell the controls apart by the window handle in
// lParam.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// WM_NOTIFY passes a pointer to this header in lParam. Structures for particular notifications
// begin with it, so read the sender and code here before casting to a larger type.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
typedef NMHDR* LPNMHDR;

// ---- Window, class and control styles ---------------------------------------------
#define WS_OVERLAPPED 0x00000000u
// This is the top bit of the style word, so a popup's style is negative when read as the LONG that
// GetWindowLong returns. Test it with & and not by comparing sizes.
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
// A caption is two bits together, WS_BORDER (0x00800000) and WS_DLGFRAME (0x00400000). A window
// with a border alone also gives a non-zero result for style & WS_CAPTION, so compare the masked
// value with the full constant.
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
// The two box styles share their bits with WS_GROUP and WS_TABSTOP. The meaning depends on the
// window: grouping and tab order for a control in a dialog, title bar buttons for a window with a
// caption.
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
// The sum is 0x00CF0000. WS_OVERLAPPED adds nothing because it is zero, so its presence cannot be
// tested with &.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_WINDOWEDGE 0x00000100u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_APPWINDOW 0x00040000u

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// Win32 sends double-click messages to windows whose class has this bit. Without it the second
// press arrives as another button-down message.
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020

#define BS_PUSHBUTTON 0x00000000
#define BS_DEFPUSHBUTTON 0x00000001
// The button kinds up to 0x0B are numbers in the low four bits and not flags. BS_AUTOCHECKBOX (3)
// contains the bits of both BS_DEFPUSHBUTTON and BS_CHECKBOX, so extract the kind with & 0x0F and
// compare it whole.
#define BS_CHECKBOX 0x00000002
#define BS_AUTOCHECKBOX 0x00000003
#define BS_RADIOBUTTON 0x00000004
#define BS_3STATE 0x00000005
#define BS_AUTO3STATE 0x00000006
#define BS_GROUPBOX 0x00000007
#define BS_USERBUTTON 0x00000008
#define BS_AUTORADIOBUTTON 0x00000009
#define BS_OWNERDRAW 0x0000000B
#define BS_PUSHLIKE 0x00001000
#define BS_BITMAP 0x00000080
#define BS_NOTIFY 0x00004000
#define SS_LEFT 0x00000000
#define SS_CENTER 0x00000001
#define SS_RIGHT 0x00000002
#define SS_BITMAP 0x0000000E
#define SS_CENTERIMAGE 0x00000200
#define SBS_VERT 0x0001
#define TBS_VERT 0x0002
#define LBS_NOTIFY 0x0001
#define LBS_SORT 0x0002
#define CBS_DROPDOWN 0x0002
// This value contains the CBS_DROPDOWN bit (2), so testing for that bit finds both kinds. Compare
// the low two bits with 3 to pick out the list without an edit field.
#define CBS_DROPDOWNLIST 0x0003

// The value is the most negative int, a marker and not a coordinate. Check for it before doing
// arithmetic, as subtracting from it would overflow.
#define CW_USEDEFAULT ((int)0x80000000)

// ---- Window functions -------------------------------------------------------------
typedef LRESULT (CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};
typedef WNDCLASSA WNDCLASS;
// The extended form differs by cbSize at the front and hIconSm at the end. By Win32 convention the
// caller sets cbSize to sizeof(WNDCLASSEXA) before registering.
struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};
typedef WNDCLASSEXA WNDCLASSEX;

// The members run in the reverse order of CreateWindowEx's arguments, so cy comes before cx and y
// before x. Use member names when filling it; a positional initialiser is easily swapped. Win32
// passes a pointer to it in lParam of WM_NCCREATE and WM_CREATE.
struct CREATESTRUCTA {
    // This carries the last argument of CreateWindowEx, the usual way to hand an object pointer to
    // a window procedure before anything is stored under GWLP_USERDATA.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
typedef CREATESTRUCTA CREATESTRUCT;
typedef CREATESTRUCTA* LPCREATESTRUCT;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    // The SWP_ bits tell which other members count. With SWP_NOSIZE set, for example, cx and cy do
    // not describe a requested size.
    UINT flags;
};
typedef WINDOWPOS* LPWINDOWPOS;

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Most of these flags switch something off. Passing 0 therefore asks SetWindowPos to move, resize,
// restack and activate the window together.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200
// HWND_TOP is null, so a null hWndInsertAfter is a request for the top of the stack. To leave the
// order alone, pass SWP_NOZORDER.
#define HWND_TOP ((HWND)(intptr_t)0)
#define HWND_BOTTOM ((HWND)(intptr_t)1)
#define HWND_TOPMOST ((HWND)(intptr_t)-1)
#define HWND_NOTOPMOST ((HWND)(intptr_t)-2)

// Negative indices name built-in window fields. By Win32 rules, indices from zero up are byte
// offsets into the cbWndExtra space of the class.
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWLP_WNDPROC GWL_WNDPROC
#define GWLP_HINSTANCE GWL_HINSTANCE
#define GWLP_ID GWL_ID
#define GWLP_USERDATA GWL_USERDATA

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

#define SPI_GETMOUSE 0x0003
#define SPI_GETWORKAREA 0x0030
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37

ATOM RegisterClassA(const WNDCLASSA* pClass);
ATOM RegisterClassExA(const WNDCLASSEXA* pClass);
// These plain names are macros without parameters, so they rename every later use of the word,
// including a class member with the same name. A source that declares such a member sees the A
// form once this header is included.
#define RegisterClass RegisterClassA
#define RegisterClassEx RegisterClassExA
BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
#define UnregisterClass UnregisterClassA
HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
#define CreateWindowEx CreateWindowExA
// This short form supplies 0 for the extended style and forwards the rest unchanged. It is a macro
// and not a function, so its address cannot be taken.
#define CreateWindowA(cls, name, style, x, y, w, h, parent, menu, inst, param) \
    CreateWindowExA(0, cls, name, style, x, y, w, h, parent, menu, inst, param)
#define CreateWindow CreateWindowA
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
#define DefWindowProc DefWindowProcA
// A replaced window procedure should be called through this with the value that SetWindowLongPtr
// returned for GWLP_WNDPROC, so messages the new procedure does not handle still reach the old
// one.
LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
#define CallWindowProc CallWindowProcA
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL UpdateWindow(HWND hWnd);
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// The count is in points, so a RECT can be converted in place by passing it as two points with
// cPoints set to 2.
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
// The rectangle goes in as the wanted client area and comes out as the outer window. left and top
// can become negative, so take the size as right - left and bottom - top.
BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu);
BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
LONG GetWindowLongA(HWND hWnd, int nIndex);
LONG SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong);
// The Ptr forms work with pointer-sized values, while GetWindowLong and SetWindowLong are limited
// to 32 bits. Object and procedure addresses must go through the Ptr forms, or a 64-bit address
// loses its upper half.
LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex);
LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
#define GetWindowLong GetWindowLongA
#define SetWindowLong SetWindowLongA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA
BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString);
int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount);
#define GetClassName GetClassNameA
HWND GetParent(HWND hWnd);
HWND GetWindow(HWND hWnd, UINT uCmd);
HWND GetDesktopWindow();
HWND SetFocus(HWND hWnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);
BOOL IsIconic(HWND hWnd);
// What pvParam must point to depends on uiAction: SPI_GETWORKAREA fills a RECT, and SPI_GETMOUSE
// an array of three ints. The void pointer hides a mismatch from the compiler.
BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
#define SystemParametersInfo SystemParametersInfoA
int GetSystemMetrics(int nIndex);
UINT GetDoubleClickTime();
void InitCommonControls();

// ---- Messages -----------------------------------------------------------------------
// Posting is safe from any thread; the queue is the program's one queue.
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
#define PostMessage PostMessageA
// The platform's own: posts a message after taking out any message of the same id to the
// same window that is still waiting, so that at most one of them is ever pending.
BOOL PlatformPostLatestMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Unlike posting, sending waits for the window procedure and returns its result. The procedure can
// therefore run again inside a handler, so leave shared state consistent before the call.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
#define SendMessage SendMessageA
// Peeking does not wait for a message. On the virtual clock a call that finds nothing also moves
// time forward, so an extra polling loop changes the timing of the game and not just its speed.
BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
#define PeekMessage PeekMessageA
// By Win32 rules this waits, returns zero for WM_QUIT and -1 for an error. A loop that tests for
// non-zero alone would keep going on -1.
BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
#define GetMessage GetMessageA
// Call this before DispatchMessage, since it is the step that turns key-down messages into the
// WM_CHAR messages that text entry relies on.
BOOL TranslateMessage(const MSG* lpMsg);
LRESULT DispatchMessageA(const MSG* lpMsg);
#define DispatchMessage DispatchMessageA
void PostQuitMessage(int nExitCode);
DWORD GetMessageTime();

// ---- Timers -------------------------------------------------------------------------
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// ---- Message boxes --------------------------------------------------------------------
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
// The button set is a number in the low four bits, so mask before comparing. 0x00000124 splits
// into MB_YESNO (4), MB_ICONQUESTION (0x20) and MB_DEFBUTTON2 (0x100).
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
// This icon value contains the bits of both MB_ICONHAND and MB_ICONQUESTION. Compare the type
// under MB_ICONMASK as a whole and not bit by bit.
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFMASK 0x00000F00u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// A real box in a window; headless, the answer the input script gives, or the
// box's default button. The box's text is traced either way.
int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
#define MessageBox MessageBoxA
BOOL MessageBeep(UINT uType);

// ---- Cursors, icons and the keyboard state ---------------------------------------------
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_HAND MAKEINTRESOURCEA(32649)
// The number is the same as that of IDC_ARROW. Whether it means the icon or the cursor depends on
// whether LoadIcon or LoadCursor receives it.
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
#define LoadCursor LoadCursorA
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
#define LoadIcon LoadIconA
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
// Win32 keeps a display count and not a switch: the pointer shows while the count is zero or more,
// and the new count is returned. Each hide needs a matching show.
int ShowCursor(BOOL bShow);
BOOL GetCursorPos(LPPOINT lpPoint);
BOOL SetCursorPos(int X, int Y);
BOOL ClipCursor(const RECT* lpRect);
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
// The keypad digits are consecutive, so VK_NUMPAD0 + 7 is VK_NUMPAD7 (0x67). They differ from the
// digits of the main row, which use their character codes from 0x30.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
// The function keys are consecutive up to VK_F24, so key n is VK_F1 + n - 1: for 12 that is 0x7B,
// VK_F12.
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F13 0x7C
#define VK_F14 0x7D
#define VK_F15 0x7E
#define VK_F16 0x7F
#define VK_F17 0x80
#define VK_F18 0x81
#define VK_F19 0x82
#define VK_F20 0x83
#define VK_F21 0x84
#define VK_F22 0x85
#define VK_F23 0x86
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// Key messages report VK_SHIFT, VK_CONTROL or VK_MENU without the side. The left and right codes
// are for asking the key state functions about one particular key.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// Bit 0x8000: the key is down now; bit 1: it went down since the last call.
SHORT GetAsyncKeyState(int vKey);
// Bit 0x8000: down as of the message being handled; bit 1: toggled (Caps Lock...).
SHORT GetKeyState(int vKey);

// ---- Errors and tracing ---------------------------------------------------------------
#define ERROR_SUCCESS 0
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_OUTOFMEMORY 14
#define ERROR_NO_MORE_FILES 18
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_SHARING_VIOLATION 32
#define ERROR_HANDLE_EOF 38
#define ERROR_NOT_SUPPORTED 50
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DISK_FULL 112
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_NAME 123
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_BAD_PATHNAME 161
#define ERROR_ALREADY_EXISTS 183
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_MORE_DATA 234
#define ERROR_NO_MORE_ITEMS 259
#define ERROR_FILE_INVALID 1006
#define ERROR_CANCELLED 1223

// Read the code straight after the failing call, before other calls such as tracing or CloseHandle
// can replace it. It has a meaning once a call has reported failure.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
// The sublanguage starts at bit 10 above the primary language: MAKELANGID(LANG_NEUTRAL,
// SUBLANG_DEFAULT) gives 0x0400.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
// The system's text for an error code (FORMAT_MESSAGE_FROM_SYSTEM); no inserts,
// no allocated buffers. Returns the length written without the terminator.
DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPSTR lpBuffer,
                     DWORD nSize, void* Arguments);
#define FormatMessage FormatMessageA

// Debugger output: written to stderr while tracing is on (KOLVANE_TRACE=1).
void OutputDebugStringA(LPCSTR lpOutputString);
#define OutputDebugString OutputDebugStringA

// ---- Memory ---------------------------------------------------------------------------
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
HGLOBAL GlobalAlloc(UINT uFlags, size_t dwBytes);
// The result runs opposite to most calls here: Win32 returns null when the block was freed and the
// handle itself on failure.
HGLOBAL GlobalFree(HGLOBAL hMem);
LPVOID GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
size_t GlobalSize(HGLOBAL hMem);

// ---- Files ----------------------------------------------------------------------------
// The game's paths (backslashes, names relative to the program folder, drive-letter
// paths) are mapped onto the game folder and the per-user folder; names are found
// without regard to case. A relative name that climbs out of its folder is refused.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
// All bits are set, the directory bit among them, so a missing file would pass a test for
// FILE_ATTRIBUTE_DIRECTORY. Compare with this value before looking at single bits.
#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFFu)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFFu)
// The same number can be the low half of a valid position in a file of 4 GB or more. When the high
// half is in use, GetLastError has to tell failure from success.
#define INVALID_SET_FILE_POINTER ((DWORD)0xFFFFFFFFu)
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// The time is a 64-bit count of 100-nanosecond units split into two halves. Join them as (high <<
// 32) | low after widening: high 1 and low 0 is 4294967296 units, about 429.5 seconds.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    // The high half of the size comes first. Widen it before shifting: a file of 5368709120 bytes
    // has 1 here and 1073741824 in nFileSizeLow.
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    // Win32 puts the bare name here without its folder. Join it to the folder that was searched
    // before opening the file.
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATA;

// The struct is declared without a body, so code that sees just this header cannot create one and
// has null to pass. Reads and writes here are plain blocking calls.
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

// Files opened with CREATE_ALWAYS or TRUNCATE_EXISTING for writing are written to a
// temporary file beside the target and renamed into place when the handle is
// closed, so a crash or a failed write leaves the old file whole.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
#define CreateFile CreateFileA
// By Win32 rules, reading at the end of a file succeeds with a count of zero. A read loop has to
// check the count as well as the return value, or it will not end.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped);
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL SetEndOfFile(HANDLE hFile);
BOOL FlushFileBuffers(HANDLE hFile);
// For a file being replaced through a temporary one, this call is what makes the new content
// appear under its name. Close such a handle before reopening, copying or renaming the file, and
// look at the result.
BOOL CloseHandle(HANDLE hObject);

BOOL DeleteFileA(LPCSTR lpFileName);
#define DeleteFile DeleteFileA
// Refuses to overwrite: fails with ERROR_ALREADY_EXISTS when the new name exists.
BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
#define MoveFile MoveFileA
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
#define MoveFileEx MoveFileExA
// TRUE for the last argument protects an existing target, and FALSE lets the copy replace it.
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
#define CopyFile CopyFileA
BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
#define CreateDirectory CreateDirectoryA
BOOL RemoveDirectoryA(LPCSTR lpPathName);
#define RemoveDirectory RemoveDirectoryA
DWORD GetFileAttributesA(LPCSTR lpFileName);
#define GetFileAttributes GetFileAttributesA
BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);
#define SetFileAttributes SetFileAttributesA
// Directory search with the wildcards * and ?, without regard to case.
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
#define FindFirstFile FindFirstFileA
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
#define FindNextFile FindNextFileA
// Search handles are closed here and not with CloseHandle. A search that failed gave
// INVALID_HANDLE_VALUE, so there is nothing to close.
BOOL FindClose(HANDLE hFindFile);

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
#define GetModuleFileName GetModuleFileNameA
HMODULE GetModuleHandleA(LPCSTR lpModuleName);
#define GetModuleHandle GetModuleHandleA
// The folder that stands in for the Windows folder: the per-user settings folder.
UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
#define GetWindowsDirectory GetWindowsDirectoryA
// The size comes before the buffer, while GetWindowsDirectoryA above takes the buffer first.
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
#define GetCurrentDirectory GetCurrentDirectoryA
BOOL SetCurrentDirectoryA(LPCSTR lpPathName);
#define SetCurrentDirectory SetCurrentDirectoryA
// A private temporary folder of this process, removed when the program ends.
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
#define GetTempPath GetTempPathA
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);
#define GetTempFileName GetTempFileNameA
// Free space is the product of three 32-bit numbers, so widen before multiplying. 8 sectors of 512
// bytes in 2000000 clusters make 8192000000 bytes, which does not fit in a DWORD.
BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters);
#define GetDiskFreeSpace GetDiskFreeSpaceA

// Memory-mapped reading
#define PAGE_READONLY 0x02
#define FILE_MAP_READ 0x0004
// Win32 takes two zero sizes to mean the whole file and cannot map an empty one. Failure is null
// here, unlike CreateFile.
HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName);
#define CreateFileMapping CreateFileMappingA
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, size_t dwNumberOfBytesToMap);
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);

// The old low-level file calls
#define HFILE_ERROR ((HFILE)-1)
#define OF_READ 0x00000000
#define OF_WRITE 0x00000001
#define OF_READWRITE 0x00000002
#define OF_SHARE_COMPAT 0x00000000
#define OF_SHARE_EXCLUSIVE 0x00000010
#define OF_SHARE_DENY_WRITE 0x00000020
// The sharing modes form one field and are not separate flags: 0x30 contains the bits of both 0x10
// and 0x20. Compare the whole field.
#define OF_SHARE_DENY_READ 0x00000030
#define OF_SHARE_DENY_NONE 0x00000040
HFILE _lopen(LPCSTR lpPathName, int iReadWrite);
HFILE _lcreat(LPCSTR lpPathName, int iAttribute);
// The count is unsigned, so an error appears as 0xFFFFFFFF, which is HFILE_ERROR converted to
// UINT. A test for less than zero would not catch it.
UINT _lread(HFILE hFile, LPVOID lpBuffer, UINT uBytes);
UINT _lwrite(HFILE hFile, LPCSTR lpBuffer, UINT uBytes);
LONG _llseek(HFILE hFile, LONG lOffset, int iOrigin);
HFILE _lclose(HFILE hFile);

// ---- Settings: private-profile (INI) files ----------------------------------------------
// Sections and keys without regard to case; a bare file name means the per-user
// settings folder. A null value deletes the key, a null key the whole section.
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName);
#define GetPrivateProfileString GetPrivateProfileStringA
// The default is signed but the result is not, so a default of -1 comes back as 4294967295. Cast
// to int where negative settings are allowed.
UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
#define GetPrivateProfileInt GetPrivateProfileIntA
BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
#define WritePrivateProfileString WritePrivateProfileStringA

// ---- Registry: a small settings file of our own ("registry.ini" in the per-user folder) ---
#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
// The root keys are fixed numbers in pointer form and not opened objects. They serve as the
// starting point for RegOpenKeyEx and RegCreateKeyEx.
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define REG_NONE 0
#define REG_SZ 1
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_OPTION_NON_VOLATILE 0
LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY* phkResult);
#define RegOpenKeyEx RegOpenKeyExA
LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                        REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, HKEY* phkResult,
                        LPDWORD lpdwDisposition);
#define RegCreateKeyEx RegCreateKeyExA
// lpcbData works in both directions: it holds the buffer's size in bytes on entry and the value's
// size on return. Set it again before each query, or the size of the last value limits the next
// one.
LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData);
#define RegQueryValueEx RegQueryValueExA
// cbData counts bytes, and for REG_SZ it should include the terminating null, so pass the string
// length plus one.
LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                       DWORD cbData);
#define RegSetValueEx RegSetValueExA
LSTATUS RegCloseKey(HKEY hKey);

// ---- Processes ------------------------------------------------------------------------
#define STARTF_USESHOWWINDOW 0x00000001
// This is an ordinary number, so a program that really ended with code 259 looks as if it were
// still running. Waiting on the handle tells the two apart.
#define STILL_ACTIVE 259
// Clear the struct and set cb before use. dwFlags says which optional members count: wShowWindow
// is read when STARTF_USESHOWWINDOW is set.
struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
typedef STARTUPINFOA STARTUPINFO;
typedef STARTUPINFOA* LPSTARTUPINFOA;
// A successful start gives the caller two handles, and both have to be closed. Closing them does
// not end the program.
struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

#define NORMAL_PRIORITY_CLASS 0x00000020u
// The command line is split into an argument vector as the old system split it
// (quotes group words); it never passes through a shell. A process that dies of a
// signal reports exit code 3, never a code that asks for a restart. Without a folder
// the program starts in the layer's current folder (SetCurrentDirectory). No open
// descriptor of the caller beyond the standard three passes to the program.
BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);
#define CreateProcess CreateProcessA
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
DWORD GetCurrentProcessId();

// ---- Threads and synchronisation ---------------------------------------------------------
#define INFINITE 0xFFFFFFFFu
// For a wait on several handles, the index of the one that ended it is the result minus this
// value.
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define CREATE_SUSPENDED 0x00000004

// The value returned becomes the thread's exit code. The parameter is a bare pointer, so what it
// points to must outlive its use in the thread; a local of the creating function may be gone by
// then.
typedef DWORD (WINAPI* LPTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, size_t dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    LPDWORD lpThreadId);
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
// A thread created with CREATE_SUSPENDED does not run its routine until this is called, which
// leaves time to store its handle or set its priority first.
DWORD ResumeThread(HANDLE hThread);
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();

// Re-entrant: the owning thread may enter again.
struct CRITICAL_SECTION {
    // The lock itself sits behind this pointer, so the struct must be initialised before the first
    // enter and deleted once no thread uses it. A copy of the struct would refer to the same lock
    // and not make a second one.
    void* pImpl;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// Each successful enter, a nested one included, needs its own leave. After two enters one leave
// still keeps other threads out.
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// With bManualReset TRUE the event stays set until ResetEvent and releases every waiter; with
// FALSE a successful wait clears it and one thread gets through.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName);
#define CreateEvent CreateEventA
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
// Threads, processes and events; the time-out is in milliseconds of real time.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// With bWaitAll FALSE the result names one handle, even if several are ready. Win32 picks the
// lowest index, so a busy handle early in the array can hold back later ones.
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);
// The same for a thread with a message queue; threads here have none, so the wake mask
// never wakes it. On the virtual clock the time-out is in virtual milliseconds, and the
// main loop lets such a waiting thread finish what woke it before time goes on.
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLINPUT 0x00FF
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask);

LONG InterlockedIncrement(LONG volatile* Addend);
// By Win32 rules this returns the new value, so the thread that sees zero is the one that dropped
// the last reference. Reading the variable again afterwards would lose that guarantee.
LONG InterlockedDecrement(LONG volatile* Addend);
LONG InterlockedExchange(LONG volatile* Target, LONG Value);
// The new value comes before the one compared with. The old content is returned, and the swap took
// place if it equals Comperand: with 5 stored, exchange 9 and comparand 5, the call returns 5 and
// leaves 9.
LONG InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comperand);

// ---- Time -------------------------------------------------------------------------------
// One monotonic clock that starts near zero; with the virtual clock it advances a
// fixed step per pass of the main loop (each PeekMessage that finds no message).
#define TIMERR_NOERROR 0
// The millisecond count wraps after about 49.7 days. Compare times by unsigned subtraction: from
// 0xFFFFFFF0 to 0x00000010 gives 0x20, or 32 ms, while now > start would be false.
DWORD timeGetTime();
DWORD GetTickCount();
UINT timeBeginPeriod(UINT uPeriod);
UINT timeEndPeriod(UINT uPeriod);
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
// Divide a difference of two counter values by this to get seconds. For milliseconds, multiply by
// 1000 before the integer division, or the fraction of a second is lost.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
void Sleep(DWORD dwMilliseconds);

// ---- Processor ---------------------------------------------------------------------------
#define PROCESSOR_INTEL_386 386
#define PROCESSOR_INTEL_486 486
#define PROCESSOR_INTEL_PENTIUM 586
#define PROCESSOR_AMD_X8664 8664
// What the game reads of the system description: the processor type, always x86-64.
struct SYSTEM_INFO {
    DWORD dwProcessorType;
};
typedef SYSTEM_INFO* LPSYSTEM_INFO;
// The body writes straight through the pointer, so the caller must pass a real struct. It is the
// one field filled, and the answer is a constant that does not depend on the machine.
inline void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) { lpSystemInfo->dwProcessorType = PROCESSOR_AMD_X8664; }

// ---- Small string helpers of the old system ----------------------------------------------
int MulDiv(int nNumber, int nNumerator, int nDenominator);
int lstrlenA(LPCSTR lpString);
LPSTR lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
// iMaxLength counts the terminating null: copying "abcdef" with 4 stores "abc" and the null.
// Unlike strncpy, a cut copy is still terminated.
LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
LPSTR lstrcatA(LPSTR lpString1, LPCSTR lpString2);
int lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);
#define lstrlen lstrlenA
#define lstrcpy lstrcpyA
#define lstrcpyn lstrcpynA
#define lstrcat lstrcatA
#define lstrcmp lstrcmpA
#define lstrcmpi lstrcmpiA
// Formats at most 1024 characters, as the old call did.
int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) __attribute__((format(printf, 2, 3)));
// The format attribute on the function has the compiler check arguments against the format string.
// As LONG and DWORD are 32-bit types here, they match %d and %u and not %ld and %lu.
#define wsprintf wsprintfA

// ---- Objects made by class id ----------------------------------------------------
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL 0x17
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154u)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110u)
// riid must name the interface that ppv's pointer type stands for, because the void pointer hides
// a mismatch. On success the caller owns one reference and gives it back with Release.
HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
