// Modal dialogs from the program's dialog templates: the dialog window, its push buttons
// and bitmap pictures painted with the layer's GDI, the keyboard and mouse rules of the
// old dialog manager, the string table and the program's icons.
#include "BackendImpl.h"
#include "LayerInternal.h"
#include "WindowInternal.h"
#include "win/backend.h"
#include "win/dialog.h"
#include "win/dlgtemplate.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

using namespace kv;

namespace {

// ---- Resources ------------------------------------------------------------------------------

struct Icon {
    std::vector<uint32_t> pixels; // 0xAARRGGBB, rows top down
    int width = 0;
    int height = 0;
};

// Guards the templates, strings, icon images and live icons below.
std::mutex g_resourceLock;
// This and the other tables are allocated once and not destroyed, so they can still be used while
// static objects are torn down at exit.
std::vector<DDDialogTemplate>& g_templates = *new std::vector<DDDialogTemplate>;
std::map<UINT, std::string>& g_strings = *new std::map<UINT, std::string>;
std::map<std::string, Icon>& g_iconImages = *new std::map<std::string, Icon>;
// The icon handles handed out and not yet destroyed. A handle is looked up here before it is
// dereferenced, so a stale or foreign one is refused.
std::set<Icon*>& g_liveIcons = *new std::set<Icon*>;

// Resource names: "#104" and MAKEINTRESOURCE(104) are the same resource; names ignore case.
std::string ResourceKey(LPCSTR name)
{
    // A small integer passed as a pointer must not be read as a string; 104 becomes the key
    // "#104", which is also what the text "#104" yields.
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(unsigned(uintptr_t(name)));
    std::string key = name;
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// Call with g_resourceLock held, and copy the result before letting go: it points into
// g_templates, which may move when more templates are registered. Of several matches the one
// registered first wins.
const DDDialogTemplate* FindTemplate(LPCSTR name)
{
    int id = 0;
    // A # followed by something other than a valid id is looked up as an ordinary name.
    bool numbered = IS_INTRESOURCE(name) ? (id = int(uintptr_t(name))) > 0
                                         : (name[0] == '#' && ParseDialogTemplateId(name + 1, &id));
    for (const DDDialogTemplate& t : g_templates) {
        if (numbered ? t.nId == id : (t.nId < 0 && ResourceKey(t.strName.c_str()) == ResourceKey(name))) return &t;
    }
    return nullptr;
}

// The pixels of a BMP image, through the GDI's own reader.
bool DecodeBitmap(const std::vector<BYTE>& bmp, Icon* pOut)
{
    // The image is registered under this one name and loaded back as a bitmap, which leaves the
    // BMP formats to the GDI.
    static const char* const kScratch = "kv-dialog-icon-decode";
    if (!KvRegisterBitmapResource(kScratch, bmp)) return false;
    HBITMAP source = static_cast<HBITMAP>(LoadImageA(nullptr, kScratch, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!source) return false;
    BITMAP bm = {};
    bool ok = GetObjectA(source, sizeof bm, &bm) != 0 && bm.bmWidth > 0 && bm.bmHeight > 0;
    if (ok) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = bm.bmWidth;
        // A negative height asks for rows top down, the order Icon keeps.
        info.bmiHeader.biHeight = -bm.bmHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        pOut->width = bm.bmWidth;
        pOut->height = bm.bmHeight;
        pOut->pixels.assign(size_t(bm.bmWidth) * size_t(bm.bmHeight), 0);
        HDC screen = GetDC(nullptr);
        // GetDIBits returns the number of rows it copied; anything short of the full height is a
        // failure.
        ok = GetDIBits(screen, source, 0, UINT(bm.bmHeight), pOut->pixels.data(), &info, DIB_RGB_COLORS) == bm.bmHeight;
        ReleaseDC(nullptr, screen);
        // Pure green marks the transparent pixels and becomes 0; every other colour is made
        // opaque, so 0x00123456 becomes 0xFF123456.
        for (uint32_t& p : pOut->pixels) p = (p & 0xFFFFFF) == 0x00FF00 ? 0 : (p | 0xFF000000u);
    }
    DeleteObject(source);
    return ok;
}

// ---- Dialog state ------------------------------------------------------------------------------

struct DialogState {
    // One running dialog. It lives on the stack of DialogBoxParamA, and g_dialogs points to it
    // from before the controls are created until the window has been destroyed.
    DLGPROC proc = nullptr;
    // Set by EndDialog and checked by the message loop, which does the actual closing.
    bool ended = false;
    INT_PTR result = 0;
    // The button the mouse went down on, drawn sunken until the release.
    HWND pressed = nullptr;
    // Created from the template's point size: 8 points give -(8 * 96 + 36) / 72 = -11, where the
    // negative sign asks for character height rather than cell height.
    HFONT font = nullptr;
    // Bitmaps of the picture controls, owned by the dialog and deleted after its windows are gone.
    std::map<HWND, HBITMAP> pictures;
};

// Guards the map only. The state a lookup returns stays valid just as long as its DialogBoxParamA
// call is running.
std::recursive_mutex g_dialogLock;
std::map<HWND, DialogState*>& g_dialogs = *new std::map<HWND, DialogState*>;

DialogState* StateOf(HWND hDlg)
{
    std::lock_guard<std::recursive_mutex> lock(g_dialogLock);
    auto it = g_dialogs.find(hDlg);
    return it == g_dialogs.end() ? nullptr : it->second;
}

// The dialog a window belongs to (itself or its parent).
HWND DialogOf(HWND hwnd)
{
    if (StateOf(hwnd)) return hwnd;
    // Looks one level up only, and checks that the window is alive before reading its fields.
    if (IsLiveWindow(hwnd) && (hwnd->style & WS_CHILD) && StateOf(hwnd->parent)) return hwnd->parent;
    return nullptr;
}

const char* const kDialogClass = "#32770";
const char* const kButtonClass = "Button";
const char* const kStaticClass = "Static";

bool IsButton(HWND hwnd) { return EqualNoCase(hwnd->className, kButtonClass); }
// The low four bits hold the kind of button; 0 and 1 are the plain and the default push button.
bool IsPushButton(HWND hwnd) { return IsButton(hwnd) && (hwnd->style & 0xF) <= BS_DEFPUSHBUTTON; }
bool IsPicture(HWND hwnd) { return EqualNoCase(hwnd->className, kStaticClass) && (hwnd->style & 0x1F) == SS_BITMAP; }

// ---- Painting ------------------------------------------------------------------------------------

constexpr COLORREF kFace = 0x00C0C0C0;
constexpr COLORREF kLight = 0x00FFFFFF;
constexpr COLORREF kShadow = 0x00808080;
constexpr COLORREF kDark = 0x00000000;
constexpr COLORREF kGrayText = 0x00808080;

void Fill(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour)
{
    // LineTo leaves out the end point, so callers pass a coordinate one past the last pixel they
    // want.
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    // The pen must be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void PaintButton(HDC dc, HWND button, const RECT& rect, bool pressed)
{
    RECT r = rect;
    // The default button gets a dark one-pixel frame, and everything else is drawn inside it.
    if (button->style & BS_DEFPUSHBUTTON) {
        HBRUSH frame = CreateSolidBrush(kDark);
        FrameRect(dc, &r, frame);
        DeleteObject(frame);
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    Fill(dc, r, kFace);
    // Too small for edges and a caption; the plain face has to do.
    if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
    // Swapping the light and dark edges makes the button look sunken.
    COLORREF topLeft = pressed ? kShadow : kLight, bottomRight = pressed ? kLight : kDark;
    Line(dc, r.left, r.bottom - 1, r.left, r.top, topLeft);
    Line(dc, r.left, r.top, r.right - 1, r.top, topLeft);
    // Drawn after the light edges, so the corners they share take the bottom-right colour.
    Line(dc, r.right - 1, r.top, r.right - 1, r.bottom, bottomRight);
    Line(dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, bottomRight);
    if (!pressed) {
        Line(dc, r.right - 2, r.top + 1, r.right - 2, r.bottom - 1, kShadow);
        Line(dc, r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2, kShadow);
    }
    SIZE size = {};
    GetTextExtentPoint32A(dc, button->title.c_str(), int(button->title.size()), &size);
    // Centres the caption and moves it a pixel right and down while pressed: in a button from 0 to
    // 75, a text 31 wide starts at 22, or at 23 when pressed.
    int x = (r.left + r.right - size.cx) / 2 + (pressed ? 1 : 0);
    int y = (r.top + r.bottom - size.cy) / 2 + (pressed ? 1 : 0);
    SetTextColor(dc, button->enabled ? kDark : kGrayText);
    // Keeps a long caption off the edges.
    RECT clip = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &clip, button->title.c_str(), UINT(button->title.size()), nullptr);
}

// Draws the dialog and all its visible controls on one off-screen canvas and presents that as a
// single picture. Controls do not draw themselves; their WM_PAINT leads here through ControlProc.
void PaintDialog(HWND hDlg)
{
    DialogState* state = StateOf(hDlg);
    if (!state) return;
    int width = hDlg->clientWidth, height = hDlg->clientHeight;
    if (width > 0 && height > 0) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // Top-down rows, so bits points at the first row for BackendPresent, with the width as the
        // pitch in pixels.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        HDC pictureDc = CreateCompatibleDC(nullptr);
        if (canvas && dc && pictureDc && bits) {
            HGDIOBJ oldCanvas = SelectObject(dc, canvas);
            HGDIOBJ oldFont = state->font ? SelectObject(dc, state->font) : nullptr;
            SetBkMode(dc, TRANSPARENT);
            Fill(dc, {0, 0, width, height}, kFace);
            // Later children are drawn over earlier ones; ButtonAt searches in the opposite order
            // to agree with this.
            for (HWND child : hDlg->children) {
                if (!child->visible) continue;
                const RECT& r = child->rect;
                if (IsPicture(child)) {
                    auto it = state->pictures.find(child);
                    // A picture whose bitmap could not be loaded leaves the dialog's face showing.
                    if (it == state->pictures.end()) continue;
                    HGDIOBJ old = SelectObject(pictureDc, it->second);
                    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, pictureDc, 0, 0, SRCCOPY);
                    SelectObject(pictureDc, old);
                } else if (IsPushButton(child)) {
                    PaintButton(dc, child, r, child == state->pressed);
                } else {
                    // Static text and buttons that are not push buttons show just their title,
                    // clipped to their rectangle.
                    SetTextColor(dc, kDark);
                    ExtTextOutA(dc, r.left, r.top, ETO_CLIPPED, &r, child->title.c_str(), UINT(child->title.size()), nullptr);
                }
            }
            // The canvas and font are deselected before anything is deleted, and the picture is
            // presented while the canvas memory still exists.
            if (oldFont) SelectObject(dc, oldFont);
            SelectObject(dc, oldCanvas);
            BackendPresent(static_cast<const uint32_t*>(bits), width, height, width);
        }
        if (pictureDc) DeleteDC(pictureDc);
        if (dc) DeleteDC(dc);
        if (canvas) DeleteObject(canvas);
    }
    // One pass has painted everything, so the dialog and all its children are marked as done, even
    // if there was nothing to draw. Otherwise their paint messages would keep coming.
    ValidateRect(hDlg, nullptr);
    for (HWND child : hDlg->children) ValidateRect(child, nullptr);
}

void Repaint(HWND hDlg)
{
    if (hDlg) InvalidateRect(hDlg, nullptr, FALSE);
}

// ---- Window procedures -------------------------------------------------------------------------

LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        // A control's paint redraws the whole dialog. A control outside any dialog has nothing
        // drawn but is still validated, so that its WM_PAINT does not repeat.
        if (HWND hDlg = DialogOf(hwnd); hDlg && hDlg != hwnd) PaintDialog(hDlg);
        else ValidateRect(hwnd, nullptr);
        return 0;
    case WM_SETTEXT:
    case WM_SHOWWINDOW:
    case WM_ENABLE:
        // This only marks the dialog for painting; the default procedure below then makes the
        // change, and the later paint shows it.
        if (HWND hDlg = DialogOf(hwnd); hDlg && hDlg != hwnd) Repaint(hDlg);
        break;
    default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Tells the dialog that a button was clicked, and returns once the message has been handled. The
// command is sent even when no control has this id, with a null control handle; Escape thus works
// in a dialog without a cancel button.
void Command(HWND hDlg, int id)
{
    SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(GetDlgItem(hDlg, id)));
}

LRESULT CALLBACK DialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogState* state = StateOf(hDlg);
    // The program's procedure sees each message first, and a nonzero answer is final.
    // WM_INITDIALOG is held back because DialogBoxParamA calls the procedure with it directly.
    // Messages sent while the window is being created arrive before the state is registered and
    // take the defaults.
    if (state && state->proc && message != WM_INITDIALOG) {
        if (INT_PTR handled = state->proc(hDlg, message, wParam, lParam)) return handled;
    }
    switch (message) {
    case WM_CLOSE:
        // The close box acts as the cancel button.
        Command(hDlg, IDCANCEL);
        return 0;
    case WM_SETICON: {
        std::lock_guard<std::mutex> lock(g_resourceLock);
        auto* icon = reinterpret_cast<Icon*>(lParam);
        // Only the big icon is used. The lock is held throughout, so DestroyIcon cannot free the
        // pixels in the meantime.
        if (wParam == ICON_BIG && g_liveIcons.count(icon)) Backend().SetIcon(icon->pixels, icon->width, icon->height);
        return 0;
    }
    case WM_PAINT: PaintDialog(hDlg); return 0;
    // Reports the background as erased, since PaintDialog fills the whole area anyway.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcA(hDlg, message, wParam, lParam);
    }
}

void RegisterClasses()
{
    static std::once_flag once;
    // Classes are registered once for the process, however many dialogs are opened or nested.
    std::call_once(once, [] {
        for (auto [name, proc] : {std::pair{kDialogClass, &DialogProc}, {kButtonClass, &ControlProc}, {kStaticClass, &ControlProc}}) {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = proc;
            wc.lpszClassName = name;
            RegisterClassA(&wc);
        }
    });
}

// The visible, enabled push button under a point of the dialog's client area.
HWND ButtonAt(HWND hDlg, int x, int y)
{
    // Goes from the topmost child down and stops at the first visible one under the point, so a
    // label or disabled button lying over a push button keeps the click from it. Right and bottom
    // edges lie outside.
    for (auto it = hDlg->children.rbegin(); it != hDlg->children.rend(); ++it) {
        HWND child = *it;
        const RECT& r = child->rect;
        if (child->visible && x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return (IsPushButton(child) && child->enabled) ? child : nullptr;
    }
    return nullptr;
}

int DefaultButtonId(HWND hDlg)
{
    // The first default button counts, enabled or not. Without one, Enter sends IDOK.
    for (HWND child : hDlg->children)
        if (IsButton(child) && (child->style & 0xF) == BS_DEFPUSHBUTTON) return int(child->id);
    return IDOK;
}

// The dialog's own keys and clicks; true when the message was one of them.
bool DialogInput(HWND hDlg, DialogState* state, const MSG& msg)
{
    // Messages for other windows are left to the normal dispatch.
    if (DialogOf(msg.hwnd) != hDlg) return false;
    int x = GET_X_LPARAM(msg.lParam), y = GET_Y_LPARAM(msg.lParam);
    // A mouse message to a control counts from that control's corner, while ButtonAt wants dialog
    // coordinates: (5, 4) in a button at (100, 60) becomes (105, 64).
    if (msg.hwnd != hDlg && IsLiveWindow(msg.hwnd)) {
        x += msg.hwnd->rect.left;
        y += msg.hwnd->rect.top;
    }
    switch (msg.message) {
    case WM_KEYDOWN:
        // Every key press ends here, handled or not, so neither the controls nor the program's
        // dialog procedure receive keys.
        if (msg.wParam == VK_RETURN) Command(hDlg, DefaultButtonId(hDlg));
        else if (msg.wParam == VK_ESCAPE) Command(hDlg, IDCANCEL);
        return true;
    case WM_KEYUP:
    case WM_CHAR:
        return true;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click and must count as a press too.
    case WM_LBUTTONDBLCLK:
        state->pressed = ButtonAt(hDlg, x, y);
        if (state->pressed) Repaint(hDlg);
        return true;
    case WM_LBUTTONUP: {
        HWND pressed = state->pressed;
        // Cleared before the command is sent, because its handler may end this dialog or run
        // another one.
        state->pressed = nullptr;
        if (pressed) {
            Repaint(hDlg);
            // A click counts only when the button is released over the one it was pressed on;
            // moving off before the release cancels it.
            if (ButtonAt(hDlg, x, y) == pressed) Command(hDlg, int(pressed->id));
        }
        return true;
    }
    default: return false;
    }
}

} // namespace

// ---- Resources ------------------------------------------------------------------------------

bool KvRegisterDialogTemplates(const char* pszText, std::string* pError)
{
    std::vector<DDDialogTemplate> parsed;
    // Parsed before the lock is taken and added only as a whole, so a faulty text leaves the
    // registered templates unchanged.
    if (!ParseDialogTemplates(pszText, &parsed, pError)) return false;
    std::lock_guard<std::mutex> lock(g_resourceLock);
    for (DDDialogTemplate& t : parsed) g_templates.push_back(std::move(t));
    return true;
}

void KvRegisterStringResource(UINT uId, const char* pszText)
{
    std::lock_guard<std::mutex> lock(g_resourceLock);
    // A second registration of an id replaces the first; a null text is stored as an empty string.
    g_strings[uId] = pszText ? pszText : "";
}

bool KvRegisterIconResource(LPCSTR name, const std::vector<BYTE>& bmp)
{
    if (!name || (!IS_INTRESOURCE(name) && !*name)) return false;
    Icon icon;
    // Decoding goes through the GDI and is done before the resource lock is taken.
    if (!DecodeBitmap(bmp, &icon)) return false;
    std::lock_guard<std::mutex> lock(g_resourceLock);
    // Replaces an earlier image of that name. Icons already loaded hold their own copies and do
    // not change.
    g_iconImages[ResourceKey(name)] = std::move(icon);
    return true;
}

int LoadStringA(HINSTANCE, UINT uID, LPSTR lpBuffer, int cchBufferMax)
{
    if (!lpBuffer || cchBufferMax <= 0) return 0;
    std::lock_guard<std::mutex> lock(g_resourceLock);
    auto it = g_strings.find(uID);
    if (it == g_strings.end()) {
        // An unknown id gives an empty buffer and 0, the same answer as for an empty string.
        lpBuffer[0] = '\0';
        return 0;
    }
    // Leaves room for the terminator: with a buffer of 5, "Cancel" is cut to "Canc" and 4 is
    // returned.
    size_t n = std::min(it->second.size(), size_t(cchBufferMax - 1));
    std::memcpy(lpBuffer, it->second.data(), n);
    lpBuffer[n] = '\0';
    return int(n);
}

HICON KvLoadIconResource(HINSTANCE, LPCSTR name)
{
    if (!name) return nullptr;
    std::lock_guard<std::mutex> lock(g_resourceLock);
    auto it = g_iconImages.find(ResourceKey(name));
    if (it == g_iconImages.end()) return nullptr;
    // Each load makes a separate copy, which the caller gives back with DestroyIcon.
    auto* icon = new Icon(it->second);
    g_liveIcons.insert(icon);
    return reinterpret_cast<HICON>(icon);
}

BOOL DestroyIcon(HICON hIcon)
{
    auto* icon = reinterpret_cast<Icon*>(hIcon);
    std::lock_guard<std::mutex> lock(g_resourceLock);
    // Lookup and removal are one step, so destroying a handle twice fails instead of freeing it
    // twice.
    if (!g_liveIcons.erase(icon)) return Fail(ERROR_INVALID_PARAMETER);
    delete icon;
    return TRUE;
}

// ---- Dialogs ------------------------------------------------------------------------------

INT_PTR DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam)
{
    // Creates the window and controls, lets the program initialise them, then runs its own message
    // loop until EndDialog is called, the window dies or a quit request arrives. Returns -1 when
    // the dialog cannot be opened.
    if (!lpTemplateName || !lpDialogFunc) return -1;
    DDDialogTemplate t;
    {
        std::lock_guard<std::mutex> lock(g_resourceLock);
        const DDDialogTemplate* found = FindTemplate(lpTemplateName);
        if (!found) {
            Fail(1814); // resource name not found
            return -1;
        }
        // Copied so that the lock need not be held while the dialog runs, during which more
        // templates may be registered.
        t = *found;
    }
    RegisterClasses();

    // The frame around the template's client area, centred on the screen when asked.
    DWORD style = (t.dwStyle & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    SIZE client = t.ClientSize();
    // The adjustment grows this rectangle outwards from the client area, so its left and top may
    // turn negative; the differences give the full window size.
    RECT outer = {0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    int width = outer.right - outer.left, height = outer.bottom - outer.top;
    int x = t.UnitsToPixelsX(t.x), y = t.UnitsToPixelsY(t.y);
    if (t.dwStyle & DS_CENTER) {
        x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    HWND hDlg = CreateWindowExA(0, kDialogClass, t.strTitle.c_str(), style, x, y, width, height, hWndParent, nullptr,
                                hInstance, nullptr);
    if (!hDlg) return -1;
    DialogState state;
    state.proc = lpDialogFunc;
    // The template's font in points on a 96-dot screen.
    state.font = CreateFontA(-(t.nFontSize * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, t.strFont.c_str());
    {
        std::lock_guard<std::recursive_mutex> lock(g_dialogLock);
        // Registered before the controls and WM_INITDIALOG, so that painting and an EndDialog call
        // during initialisation find the state.
        g_dialogs[hDlg] = &state;
    }
    for (const DDTemplateControl& c : t.controls) {
        RECT r = t.ControlRect(c);
        const char* cls = EqualNoCase(c.strClass, "BUTTON") ? kButtonClass
                          : EqualNoCase(c.strClass, "STATIC") ? kStaticClass : nullptr;
        // An unknown class costs only that control; the rest of the dialog still opens.
        if (!cls) {
            Note("dialog %s: control class \"%s\" is not known here", t.strTitle.c_str(), c.strClass.c_str());
            continue;
        }
        DWORD controlStyle = (c.dwStyle | WS_CHILD);
        // The same test as IsPicture, made before the window exists. For such a control the
        // caption names the bitmap resource.
        bool picture = cls == kStaticClass && (c.dwStyle & 0x1F) == SS_BITMAP;
        HBITMAP bitmap = nullptr;
        if (picture) {
            // The picture sizes the control.
            bitmap = static_cast<HBITMAP>(LoadImageA(hInstance, c.strText.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
            BITMAP bm = {};
            // The bitmap's size replaces the template's; if it cannot be loaded, the template's
            // rectangle stays.
            if (bitmap && GetObjectA(bitmap, sizeof bm, &bm)) r = {r.left, r.top, r.left + bm.bmWidth, r.top + bm.bmHeight};
        }
        // A picture gets an empty title, as its caption is a resource name and not text to show.
        // For a child window the menu argument carries the control id.
        HWND child = CreateWindowExA(c.dwExStyle, cls, picture ? "" : c.strText.c_str(), controlStyle, r.left, r.top,
                                     r.right - r.left, r.bottom - r.top, hDlg,
                                     reinterpret_cast<HMENU>(intptr_t(c.nId)), hInstance, nullptr);
        // The state takes over the bitmap only if the control exists; otherwise it is deleted at
        // once.
        if (child && bitmap) state.pictures[child] = bitmap;
        else if (bitmap) DeleteObject(bitmap);
    }
    // Called directly, with every control in place; the return value is not used.
    lpDialogFunc(hDlg, WM_INITDIALOG, 0, dwInitParam);
    // WS_VISIBLE was taken out of the style, so the window first appears here with its initialised
    // contents. A dialog already ended by its initialisation is not shown.
    if (!state.ended && IsLiveWindow(hDlg)) ShowWindow(hDlg, SW_SHOW);

    while (!state.ended && IsLiveWindow(hDlg)) {
        MSG msg;
        // Takes messages for any window of the thread, so the program's other windows go on being
        // served.
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // A quit request ends the dialog and stays for the caller's own loop.
            PostQuitMessage(int(msg.wParam));
            break;
        }
        if (!DialogInput(hDlg, &state, msg)) DispatchMessageA(&msg);
    }
    // Destroyed while the state is still registered, so the program's procedure also gets the
    // messages of the destruction.
    if (IsLiveWindow(hDlg)) DestroyWindow(hDlg);
    {
        std::lock_guard<std::recursive_mutex> lock(g_dialogLock);
        // Has to happen before returning, since the map points at a local variable.
        g_dialogs.erase(hDlg);
    }
    for (auto& [child, bitmap] : state.pictures) DeleteObject(bitmap);
    if (state.font) DeleteObject(state.font);
    // Still 0 when the dialog went away without EndDialog, through a quit request or because its
    // window was destroyed.
    return state.result;
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult)
{
    DialogState* state = StateOf(hDlg);
    if (!state) return Fail(1400);
    // Only marks the dialog; the window stays alive until the loop sees the mark, so the caller
    // may go on using hDlg. If called again before that, the last result counts.
    state->ended = true;
    state->result = nResult;
    return TRUE;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    if (!IsLiveWindow(hDlg)) return nullptr;
    // Looks at direct children only, and the first match wins when several share an id, as labels
    // with -1 do.
    for (HWND child : hDlg->children)
        if (child->id == nIDDlgItem) return child;
    SetLastError(1421); // control id not found
    return nullptr;
}

BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString)
{
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    // GetDlgItem has already set the error code when a live dialog lacks the control.
    return item ? SetWindowTextA(item, lpString) : FALSE;
}
