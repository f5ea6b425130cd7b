// Keyboard and mouse input from either backend: the key state, key and mouse
// messages with double-clicks, the characters of keys, the DirectInput records,
// cursors and activation.
#include "BackendImpl.h"
#include "LayerInternal.h"
#include "WindowInternal.h"
#include "win/dinput.h"
#include "win/platform.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

using namespace kv;

namespace kv {
void PostFront(const MSG& msg);
}

// A cursor handle is the address of one of the static objects below, so handles are compared as
// pointers and nothing has to be freed.
struct HCURSOR__ {
    int id;
};
struct HICON__ {
    int id;
};

namespace {

// ---- Key tables -----------------------------------------------------------------
struct KeyEntry {
    uint32_t dik;
    int vk;
};

// DirectInput scan codes (extended keys + 0x80) and the virtual key of each.
const KeyEntry kKeys[] = {
    {0x01, VK_ESCAPE}, {0x02, '1'}, {0x03, '2'}, {0x04, '3'}, {0x05, '4'}, {0x06, '5'}, {0x07, '6'}, {0x08, '7'},
    {0x09, '8'}, {0x0A, '9'}, {0x0B, '0'}, {0x0C, VK_OEM_MINUS}, {0x0D, VK_OEM_PLUS}, {0x0E, VK_BACK},
    {0x0F, VK_TAB}, {0x10, 'Q'}, {0x11, 'W'}, {0x12, 'E'}, {0x13, 'R'}, {0x14, 'T'}, {0x15, 'Y'}, {0x16, 'U'},
    {0x17, 'I'}, {0x18, 'O'}, {0x19, 'P'}, {0x1A, VK_OEM_4}, {0x1B, VK_OEM_6}, {0x1C, VK_RETURN},
    {0x1D, VK_LCONTROL}, {0x1E, 'A'}, {0x1F, 'S'}, {0x20, 'D'}, {0x21, 'F'}, {0x22, 'G'}, {0x23, 'H'},
    {0x24, 'J'}, {0x25, 'K'}, {0x26, 'L'}, {0x27, VK_OEM_1}, {0x28, VK_OEM_7}, {0x29, VK_OEM_3},
    {0x2A, VK_LSHIFT}, {0x2B, VK_OEM_5}, {0x2C, 'Z'}, {0x2D, 'X'}, {0x2E, 'C'}, {0x2F, 'V'}, {0x30, 'B'},
    {0x31, 'N'}, {0x32, 'M'}, {0x33, VK_OEM_COMMA}, {0x34, VK_OEM_PERIOD}, {0x35, VK_OEM_2}, {0x36, VK_RSHIFT},
    {0x37, VK_MULTIPLY}, {0x38, VK_LMENU}, {0x39, VK_SPACE}, {0x3A, VK_CAPITAL}, {0x3B, VK_F1}, {0x3C, VK_F2},
    {0x3D, VK_F3}, {0x3E, VK_F4}, {0x3F, VK_F5}, {0x40, VK_F6}, {0x41, VK_F7}, {0x42, VK_F8}, {0x43, VK_F9},
    {0x44, VK_F10}, {0x45, VK_NUMLOCK}, {0x46, VK_SCROLL}, {0x47, VK_NUMPAD7}, {0x48, VK_NUMPAD8},
    {0x49, VK_NUMPAD9}, {0x4A, VK_SUBTRACT}, {0x4B, VK_NUMPAD4}, {0x4C, VK_NUMPAD5}, {0x4D, VK_NUMPAD6},
    {0x4E, VK_ADD}, {0x4F, VK_NUMPAD1}, {0x50, VK_NUMPAD2}, {0x51, VK_NUMPAD3}, {0x52, VK_NUMPAD0},
    {0x53, VK_DECIMAL}, {0x57, VK_F11}, {0x58, VK_F12}, {0x64, VK_F13}, {0x65, VK_F14}, {0x66, VK_F15},
    {0x9C, VK_RETURN}, {0x9D, VK_RCONTROL}, {0xB5, VK_DIVIDE}, {0xB7, VK_SNAPSHOT}, {0xB8, VK_RMENU},
    {0xC5, VK_PAUSE}, {0xC7, VK_HOME}, {0xC8, VK_UP}, {0xC9, VK_PRIOR}, {0xCB, VK_LEFT}, {0xCD, VK_RIGHT},
    {0xCF, VK_END}, {0xD0, VK_DOWN}, {0xD1, VK_NEXT}, {0xD2, VK_INSERT}, {0xD3, VK_DELETE}, {0xDB, VK_LWIN},
    {0xDC, VK_RWIN}, {0xDD, VK_APPS},
};

// Also used by AnswerFromName, where vk holds a dialog answer rather than a key.
struct NamedKey {
    const char* name;
    int vk;
};

const NamedKey kKeyNames[] = {
    {"VK_LBUTTON", VK_LBUTTON}, {"VK_RBUTTON", VK_RBUTTON}, {"VK_MBUTTON", VK_MBUTTON}, {"VK_BACK", VK_BACK},
    {"VK_TAB", VK_TAB}, {"VK_CLEAR", VK_CLEAR}, {"VK_RETURN", VK_RETURN}, {"VK_SHIFT", VK_SHIFT},
    {"VK_CONTROL", VK_CONTROL}, {"VK_MENU", VK_MENU}, {"VK_PAUSE", VK_PAUSE}, {"VK_CAPITAL", VK_CAPITAL},
    {"VK_ESCAPE", VK_ESCAPE}, {"VK_SPACE", VK_SPACE}, {"VK_PRIOR", VK_PRIOR}, {"VK_NEXT", VK_NEXT},
    {"VK_END", VK_END}, {"VK_HOME", VK_HOME}, {"VK_LEFT", VK_LEFT}, {"VK_UP", VK_UP}, {"VK_RIGHT", VK_RIGHT},
    {"VK_DOWN", VK_DOWN}, {"VK_SNAPSHOT", VK_SNAPSHOT}, {"VK_INSERT", VK_INSERT}, {"VK_DELETE", VK_DELETE},
    {"VK_LWIN", VK_LWIN}, {"VK_RWIN", VK_RWIN}, {"VK_APPS", VK_APPS}, {"VK_NUMPAD0", VK_NUMPAD0},
    {"VK_NUMPAD1", VK_NUMPAD1}, {"VK_NUMPAD2", VK_NUMPAD2}, {"VK_NUMPAD3", VK_NUMPAD3}, {"VK_NUMPAD4", VK_NUMPAD4},
    {"VK_NUMPAD5", VK_NUMPAD5}, {"VK_NUMPAD6", VK_NUMPAD6}, {"VK_NUMPAD7", VK_NUMPAD7}, {"VK_NUMPAD8", VK_NUMPAD8},
    {"VK_NUMPAD9", VK_NUMPAD9}, {"VK_MULTIPLY", VK_MULTIPLY}, {"VK_ADD", VK_ADD}, {"VK_SUBTRACT", VK_SUBTRACT},
    {"VK_DECIMAL", VK_DECIMAL}, {"VK_DIVIDE", VK_DIVIDE}, {"VK_F1", VK_F1}, {"VK_F2", VK_F2}, {"VK_F3", VK_F3},
    {"VK_F4", VK_F4}, {"VK_F5", VK_F5}, {"VK_F6", VK_F6}, {"VK_F7", VK_F7}, {"VK_F8", VK_F8}, {"VK_F9", VK_F9},
    {"VK_F10", VK_F10}, {"VK_F11", VK_F11}, {"VK_F12", VK_F12}, {"VK_NUMLOCK", VK_NUMLOCK}, {"VK_SCROLL", VK_SCROLL},
    {"VK_LSHIFT", VK_LSHIFT}, {"VK_RSHIFT", VK_RSHIFT}, {"VK_LCONTROL", VK_LCONTROL}, {"VK_RCONTROL", VK_RCONTROL},
    {"VK_LMENU", VK_LMENU}, {"VK_RMENU", VK_RMENU}, {"VK_OEM_1", VK_OEM_1}, {"VK_OEM_PLUS", VK_OEM_PLUS},
    {"VK_OEM_COMMA", VK_OEM_COMMA}, {"VK_OEM_MINUS", VK_OEM_MINUS}, {"VK_OEM_PERIOD", VK_OEM_PERIOD},
    {"VK_OEM_2", VK_OEM_2}, {"VK_OEM_3", VK_OEM_3}, {"VK_OEM_4", VK_OEM_4}, {"VK_OEM_5", VK_OEM_5},
    {"VK_OEM_6", VK_OEM_6}, {"VK_OEM_7", VK_OEM_7},
};

// ---- Key and mouse state ---------------------------------------------------------------
std::array<std::atomic<uint8_t>, 256> g_keyDown{};
// Set when a key goes from up to down and cleared when GetAsyncKeyState reports it, so several
// presses between two calls count as one.
std::array<std::atomic<uint8_t>, 256> g_pressedSinceAsk{};
std::array<std::atomic<uint8_t>, 256> g_toggled{};
// The state as of the message being handled: updated as key and button messages
// are taken from the queue.
std::array<std::atomic<uint8_t>, 256> g_syncDown{};
// Lock key state as of the messages taken so far; GetKeyState and TranslateMessage read it.
std::array<std::atomic<uint8_t>, 256> g_syncToggled{};

// Guards g_cursor, g_haveCursor and g_lastClick. It is not recursive, so it must be released
// before calling another function here that takes it.
std::mutex g_mouseLock;
POINT g_cursor = {0, 0};          // screen coordinates
// Stays false until the first injected motion or SetCursorPos; until then g_cursor is just its
// initial value.
bool g_haveCursor = false;
// The last press that could begin a double-click, in the main window's client coordinates. Button
// -1 matches no real button, so it means there is none.
struct Click {
    int button = -1;
    uint32_t time = 0;
    POINT at = {0, 0};
} g_lastClick;
// When off, window messages for the mouse stop, but the key state, the cursor position and the
// input sink are still updated.
std::atomic<bool> g_mouseMessages{true};
std::atomic<bool> g_active{false};
HWND g_capture = nullptr;

HCURSOR__ g_arrow = {32512}, g_ibeam = {32513}, g_wait = {32514}, g_cross = {32515}, g_hand = {32649};
// The program's own cursor resources.
HCURSOR__ g_programCursors[5] = {{103}, {141}, {142}, {143}, {144}};
HICON__ g_icon = {32512};
// Null is a valid value and means that the pointer is hidden.
std::atomic<HCURSOR> g_currentCursor{&g_arrow};
// The cursor whose shape the host was last told to show; none before the first SetCursor,
// whatever cursor the window started with.
std::atomic<HCURSOR> g_shownShape{nullptr};
std::atomic<int> g_showCount{0};

bool Down(int vk) { return g_keyDown[size_t(vk & 0xFF)].load() != 0; }

// Only the step from up to down marks the key as pressed and flips a lock key. An auto-repeat
// arrives with the key already down, so holding Caps Lock flips it once.
void SetKey(int vk, bool down)
{
    vk &= 0xFF;
    if (down && !g_keyDown[size_t(vk)]) {
        g_pressedSinceAsk[size_t(vk)] = 1;
        if (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL) g_toggled[size_t(vk)] = !g_toggled[size_t(vk)];
    }
    g_keyDown[size_t(vk)] = down ? 1 : 0;
}

// The generic key of a left or right one.
int GenericKey(int vk)
{
    switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

// A generic modifier is taken to be the left one, since the key table lists only left and right
// keys.
int SpecificKey(int vk)
{
    switch (vk) {
    case VK_SHIFT: return VK_LSHIFT;
    case VK_CONTROL: return VK_LCONTROL;
    case VK_MENU: return VK_LMENU;
    default: return vk;
    }
}

// Reads the live key state, so callers must update a button with SetKey before asking for the
// flags.
WPARAM MouseKeyFlags()
{
    WPARAM flags = 0;
    if (Down(VK_LBUTTON)) flags |= MK_LBUTTON;
    if (Down(VK_RBUTTON)) flags |= MK_RBUTTON;
    if (Down(VK_MBUTTON)) flags |= MK_MBUTTON;
    if (Down(VK_SHIFT)) flags |= MK_SHIFT;
    if (Down(VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

// The pointer shows only if the show count is not negative and a cursor is set. It must be called
// after either of these changes.
void ApplyCursorVisibility()
{
    Backend().SetCursorVisible(g_showCount.load() >= 0 && g_currentCursor.load() != nullptr);
}

// The character a key gives on a US keyboard, or 0.
int CharacterOf(int vk, bool shift, bool caps, bool ctrl)
{
    if (vk >= 'A' && vk <= 'Z') {
        // Control with a letter gives the control codes 1 to 26, so Ctrl+C is 3. Without Control,
        // Shift and Caps Lock cancel each other out.
        if (ctrl) return vk - 'A' + 1;
        return (shift != caps) ? vk : vk - 'A' + 'a';
    }
    if (ctrl) return 0;
    // The string is indexed by the digit, starting at 0: Shift+2 picks the character at index 2,
    // which is '@'.
    if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
    }
}

// A window that holds the capture gets the mouse input while it is alive; after it is destroyed,
// input falls back to the main window. The result can be null.
HWND InputWindow()
{
    HWND capture = g_capture;
    if (capture && IsLiveWindow(capture)) return capture;
    return MainWindow();
}

POINT ToClient(HWND hwnd, POINT screen)
{
    POINT o = ClientOrigin(hwnd);
    return {screen.x - o.x, screen.y - o.y};
}

} // namespace

namespace kv {

// Keeps the second key state, the one that follows the messages rather than the hardware. A key
// released while its press is still queued therefore still counts as down for the code handling
// that press.
void NoteRetrievedInput(const MSG& msg)
{
    // The same rule as in SetKey: a lock key flips only when it goes from up to down, not on
    // repeats.
    auto set = [](int vk, bool down) {
        vk &= 0xFF;
        if (down && !g_syncDown[size_t(vk)] && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL))
            g_syncToggled[size_t(vk)] = !g_syncToggled[size_t(vk)];
        g_syncDown[size_t(vk)] = down ? 1 : 0;
    };
    switch (msg.message) {
    case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_KEYUP: case WM_SYSKEYUP: {
        bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
        int vk = int(msg.wParam & 0xFF);
        // Key messages carry only the generic modifier, so the side has to be recovered from
        // lParam. Bit 24 marks the right Control and Alt keys.
        bool extended = (msg.lParam >> 24) & 1;
        int specific = vk;
        // The right Shift key has no extended bit; its scan code 0x36 tells it from the left one,
        // which is 0x2A.
        if (vk == VK_SHIFT) specific = ((msg.lParam >> 16) & 0xFF) == 0x36 ? VK_RSHIFT : VK_LSHIFT;
        if (vk == VK_CONTROL) specific = extended ? VK_RCONTROL : VK_LCONTROL;
        if (vk == VK_MENU) specific = extended ? VK_RMENU : VK_LMENU;
        set(specific, down);
        // The generic key stays down while either side is held: releasing the right Shift with the
        // left still down must leave VK_SHIFT set.
        if (specific != vk) {
            int other = specific == VK_LSHIFT ? VK_RSHIFT : specific == VK_RSHIFT ? VK_LSHIFT
                      : specific == VK_LCONTROL ? VK_RCONTROL : specific == VK_RCONTROL ? VK_LCONTROL
                      : specific == VK_LMENU ? VK_RMENU : VK_LMENU;
            set(vk, down || g_syncDown[size_t(other)]);
        }
        break;
    }
    // A double-click message takes the place of the second press, so it has to count as a press as
    // well.
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: set(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: set(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: set(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: set(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: set(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: set(VK_MBUTTON, false); break;
    default: break;
    }
}

// Two codes may share a key: 0x1C and 0x9C both give VK_RETURN. An unknown code gives 0.
int VirtualKeyOfDik(uint32_t dik)
{
    for (const auto& k : kKeys)
        if (k.dik == dik) return k.vk;
    return 0;
}

// The first entry in the table wins, so VK_RETURN gives 0x1C and never the keypad's 0x9C. A caller
// that means the latter must pass the code itself. Keys not in the table give 0.
uint32_t VirtualKeyToDik(int vk)
{
    vk = SpecificKey(vk);
    for (const auto& k : kKeys)
        if (k.vk == vk) return k.dik;
    return 0;
}

// Accepts a single letter or digit, a VK_ name in any case, or a hexadecimal code, so "a", "A" and
// "0x41" all give 0x41. Anything else gives 0.
int VirtualKeyFromName(const std::string& name)
{
    if (name.size() == 1) {
        char c = char(std::toupper(static_cast<unsigned char>(name[0])));
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
        return 0;
    }
    for (const auto& k : kKeyNames)
        if (EqualNoCase(name, k.name)) return k.vk;
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        char* end = nullptr;
        long value = std::strtol(name.c_str() + 2, &end, 16);
        // The whole rest of the text must be hexadecimal and the value must fit the key arrays:
        // "0x0D" gives 13, while "0x100" and "0x0" are refused.
        if (*end == '\0' && value > 0 && value < 256) return int(value);
    }
    return 0;
}

// Returns 0 for an unknown name, a value none of the listed answers has.
int AnswerFromName(const std::string& name)
{
    static const NamedKey answers[] = {{"IDOK", IDOK}, {"IDCANCEL", IDCANCEL}, {"IDABORT", IDABORT}, {"IDRETRY", IDRETRY},
                                       {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES}, {"IDNO", IDNO}};
    for (const auto& a : answers)
        if (EqualNoCase(name, a.name)) return a.vk;
    return 0;
}

// Updates the live key state first, then feeds the DirectInput side, then posts the window
// message. A dik of 0 means that the code is looked up from the key. Repeats go to the window
// only.
void InjectKeyEvent(int vk, bool down, uint32_t dik, bool repeat)
{
    if (vk <= 0 || vk > 255) return;
    int specific = SpecificKey(vk);
    int generic = GenericKey(specific);
    if (!dik) dik = VirtualKeyToDik(specific);
    // Must be read before SetKey, because the message has to report the state before this event.
    bool wasDown = Down(generic);
    SetKey(specific, down);
    if (generic != specific) {
        // The generic key follows both sides, so releasing one Shift while the other is held keeps
        // VK_SHIFT down.
        bool otherDown = false;
        if (generic == VK_SHIFT) otherDown = Down(VK_LSHIFT) || Down(VK_RSHIFT);
        if (generic == VK_CONTROL) otherDown = Down(VK_LCONTROL) || Down(VK_RCONTROL);
        if (generic == VK_MENU) otherDown = Down(VK_LMENU) || Down(VK_RMENU);
        SetKey(generic, otherDown);
    }
    uint32_t now = ClockNow();
    if (!repeat && dik) {
        BackendInputEvent event{};
        event.kind = down ? BackendInputEvent::KeyDown : BackendInputEvent::KeyUp;
        event.dikCode = dik;
        event.time = now;
        FeedInputSink(event);
    }
    // Without a live focus window the message goes to the main window. If there is none either,
    // the key state and the sink have still been updated.
    HWND hwnd = GetFocus();
    if (!hwnd || !IsLiveWindow(hwnd)) hwnd = MainWindow();
    if (!hwnd) return;
    // This is the state after the event, so it is already false when Alt itself is released; the
    // separate test for VK_MENU below keeps that release a system key. Ctrl+Alt combinations are
    // ordinary keys.
    bool alt = Down(VK_MENU);
    // With Alt held (and for F10) the keys are system keys, as the old system sent them.
    bool system = (alt && !Down(VK_CONTROL)) || generic == VK_F10 || (generic == VK_MENU);
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // The low word is a repeat count of 1, bits 16 to 23 the scan code without its high bit, bit
    // 24 the extended flag and bit 29 Alt. Right Control, 0x9D, becomes scan code 0x1D with bit 24
    // set.
    LPARAM lParam = 1 | LPARAM((dik & 0x7F) << 16) | LPARAM((dik & 0x80) ? (1 << 24) : 0) | LPARAM(alt ? (1 << 29) : 0);
    // Bit 30 says that the key was down before and is set on every release; bit 31 marks the
    // release. Letting go of right Control thus gives 0xC11D0001.
    if (down ? wasDown : true) lParam |= LPARAM(1) << 30;
    if (!down) lParam |= LPARAM(1u) << 31;
    PostMessageA(hwnd, message, WPARAM(generic), LPARAM(uint32_t(lParam)));
}

void InjectKey(int vk, bool down, uint32_t dik) { InjectKeyEvent(vk, down, dik, false); }

// x and y are relative to the main window's client area, while the stored position is in screen
// coordinates. The relative movement is passed separately and need not match the change of
// position.
void InjectMouseMotion(int x, int y, int dx, int dy)
{
    HWND main = MainWindow();
    POINT origin = main ? ClientOrigin(main) : POINT{0, 0};
    {
        std::lock_guard<std::mutex> lock(g_mouseLock);
        g_cursor = {origin.x + x, origin.y + y};
        g_haveCursor = true;
    }
    // The sink is given real movement only, but the window gets its message even when both
    // differences are zero.
    if (dx || dy) {
        BackendInputEvent event{};
        event.kind = BackendInputEvent::MouseMove;
        event.dx = dx;
        event.dy = dy;
        event.time = ClockNow();
        FeedInputSink(event);
    }
    HWND hwnd = InputWindow();
    if (!hwnd || !g_mouseMessages) return;
    // Sent rather than posted, so the window can choose its cursor before the move is queued. It
    // is skipped when another window holds the capture.
    if (hwnd == main) SendMessageA(hwnd, WM_SETCURSOR, WPARAM(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    POINT client = ToClient(hwnd, {origin.x + x, origin.y + y});
    PostMessageA(hwnd, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(client.x, client.y));
}

// Derives the relative movement from the last position. With the client origin at (100, 50) and
// the pointer at screen (110, 70), a move to (15, 18) gives a movement of 5 and -2.
void InjectMouseMove(int x, int y)
{
    POINT before;
    bool had;
    HWND main = MainWindow();
    POINT origin = main ? ClientOrigin(main) : POINT{0, 0};
    {
        std::lock_guard<std::mutex> lock(g_mouseLock);
        before = {g_cursor.x - origin.x, g_cursor.y - origin.y};
        had = g_haveCursor;
    }
    // Before any move the pointer stands at the client area's top-left corner.
    if (!had) before = {0, 0};
    InjectMouseMotion(x, y, x - before.x, y - before.y);
}

// Buttons are 0 for left, 1 for right and 2 for middle; others are ignored. x and y are in the
// main window's client coordinates.
void InjectMouseButton(int button, bool down, int x, int y)
{
    if (button < 0 || button > 2) return;
    HWND main = MainWindow();
    POINT origin = main ? ClientOrigin(main) : POINT{0, 0};
    bool moved;
    {
        std::lock_guard<std::mutex> lock(g_mouseLock);
        moved = !g_haveCursor || g_cursor.x != origin.x + x || g_cursor.y != origin.y + y;
    }
    // Brings the pointer to the place of the click first, so the movement is reported before the
    // button. The lock is already released, as InjectMouseMove takes it again.
    if (moved) InjectMouseMove(x, y);
    static const int buttonKeys[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    // Done before the message is built, so its flags include the button on a press and leave it
    // out on a release.
    SetKey(buttonKeys[button], down);
    uint32_t now = ClockNow();
    BackendInputEvent event{};
    event.kind = down ? BackendInputEvent::MouseButtonDown : BackendInputEvent::MouseButtonUp;
    event.button = button;
    event.time = now;
    FeedInputSink(event);
    HWND hwnd = InputWindow();
    if (!hwnd || !g_mouseMessages) return;
    static const UINT downMessages[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    // The messages of each button are numbered in a row: press, release, double-click. Adding 1
    // gives the release and adding 2, further down, the double-click.
    UINT message = down ? downMessages[button] : downMessages[button] + 1;
    if (down) {
        // A second press of the same button soon after and near the first is a
        // double-click for windows whose class asks for them.
        std::lock_guard<std::mutex> lock(g_mouseLock);
        // The unsigned subtraction stays right when the clock wraps around: a press at 0xFFFFFFF0
        // and one at 0x10 are 32 apart.
        bool dbl = g_lastClick.button == button && now - g_lastClick.time <= GetDoubleClickTime() &&
                   std::abs(g_lastClick.at.x - x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                   std::abs(g_lastClick.at.y - y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if (dbl && (hwnd->classStyle & CS_DBLCLKS)) {
            message = downMessages[button] + 2;
            // Forgetting the press makes a third quick click start a new pair instead of giving a
            // second double-click.
            g_lastClick.button = -1;
        } else {
            g_lastClick = {button, now, {x, y}};
        }
    }
    POINT client = ToClient(hwnd, {origin.x + x, origin.y + y});
    PostMessageA(hwnd, message, MouseKeyFlags(), MAKELPARAM(client.x, client.y));
}

// The sink receives the wheel step in dy.
void InjectMouseWheel(int delta)
{
    BackendInputEvent event{};
    event.kind = BackendInputEvent::MouseWheel;
    event.dy = delta;
    event.time = ClockNow();
    FeedInputSink(event);
    HWND hwnd = InputWindow();
    if (!hwnd || !g_mouseMessages) return;
    POINT p;
    GetCursorPos(&p);
    // Unlike the other mouse messages, this one carries screen coordinates. The step sits in the
    // high word as a signed 16-bit value, so -120 is stored as 0xFF88.
    PostMessageA(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeyFlags(), WORD(SHORT(delta))), MAKELPARAM(p.x, p.y));
}

// Acts only on a change, so a host that reports the same state twice causes one WM_ACTIVATEAPP.
// That message is sent, not posted, so the window has handled it on return.
void InjectActivate(bool active)
{
    if (g_active.exchange(active) == active) return;
    // Foreground input devices are lost with the focus.
    DirectInputSetFocus(active);
    if (HWND main = MainWindow()) SendMessageA(main, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// Resets the state without telling anyone, so that the next InjectActivate(true) takes full
// effect.
void ForgetActivation() { g_active = false; }

// Only posts the request; the window's own handling of WM_CLOSE decides what follows.
void InjectClose()
{
    if (HWND main = MainWindow()) PostMessageA(main, WM_CLOSE, 0, 0);
}

} // namespace kv

void PlatformSetBackendMouseMessages(bool bOn) { g_mouseMessages = bOn; }

// Works from the state that follows the messages, so a letter typed with Shift stays a capital
// even if Shift has been released by the time its message is handled. Returns FALSE for keys that
// give no character.
BOOL TranslateMessage(const MSG* lpMsg)
{
    if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN)) return FALSE;
    int vk = int(lpMsg->wParam & 0xFF);
    auto syncDown = [](int key) { return g_syncDown[size_t(key)].load() != 0; };
    // Control counts only without Alt: Ctrl+A gives character 1, Ctrl+Alt+A a plain 'a'.
    int c = CharacterOf(vk, syncDown(VK_SHIFT), g_syncToggled[VK_CAPITAL] != 0, syncDown(VK_CONTROL) && !syncDown(VK_MENU));
    if (!c) return FALSE;
    // The copy keeps the key message's window and lParam, so the character carries the same scan
    // code and flags.
    MSG charMsg = *lpMsg;
    charMsg.message = lpMsg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    charMsg.wParam = WPARAM(c);
    PostFront(charMsg);
    return TRUE;
}

// Answers from the live state, ahead of messages still in the queue. Bit 0 reports a press since
// the last call and is cleared by reading it, so only the first caller sees it.
SHORT GetAsyncKeyState(int vKey)
{
    if (vKey < 0 || vKey > 255) return 0;
    int result = Down(vKey) ? 0x8000 : 0;
    if (g_pressedSinceAsk[size_t(vKey)].exchange(0)) result |= 1;
    // The top bit makes the result negative while the key is down.
    return SHORT(uint16_t(result));
}

// Answers as of the messages taken so far, with the toggle state in bit 0. Unlike
// GetAsyncKeyState, asking changes nothing.
SHORT GetKeyState(int vKey)
{
    if (vKey < 0 || vKey > 255) return 0;
    int result = (g_syncDown[size_t(vKey)] ? 0x8000 : 0) | (g_syncToggled[size_t(vKey)] ? 1 : 0);
    return SHORT(uint16_t(result));
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR lpCursorName)
{
    // The name may be a small number in place of a pointer, so it must not be read as text. Text
    // names and unknown numbers get the arrow, which means the result is never null.
    if (IS_INTRESOURCE(lpCursorName)) {
        switch (uintptr_t(lpCursorName)) {
        case 32513: return &g_ibeam;
        case 32514: return &g_wait;
        case 32515: return &g_cross;
        case 32649: return &g_hand;
        default: break;
        }
        for (HCURSOR__& own : g_programCursors)
            if (uintptr_t(own.id) == uintptr_t(lpCursorName)) return &own;
    }
    return &g_arrow;
}

HICON LoadIconA(HINSTANCE, LPCSTR) { return &g_icon; }

namespace kv {

// Compares addresses without reading through the handle, so null is fine. It gives 0 for null and
// for the standard cursors.
int ProgramCursorOf(HCURSOR hCursor)
{
    for (const HCURSOR__& own : g_programCursors)
        if (&own == hCursor) return own.id;
    return 0;
}

// Makes the next SetCursor with a cursor pass its shape to the host again, even if that cursor is
// already current.
void ForgetShownCursorShape() { g_shownShape = nullptr; }

} // namespace kv

HCURSOR SetCursor(HCURSOR hCursor)
{
    HCURSOR previous = g_currentCursor.exchange(hCursor);
    // Visibility depends only on whether there is a cursor at all, so swapping one for another
    // does not touch it.
    if ((previous == nullptr) != (hCursor == nullptr)) ApplyCursorVisibility();
    // The host is told only when the shape differs from the last one shown. Null leaves that
    // record alone, so hiding and restoring the same cursor sends no shape. Standard cursors are
    // passed as 0.
    if (hCursor && g_shownShape.exchange(hCursor) != hCursor) Backend().SetCursorShape(ProgramCursorOf(hCursor));
    return previous;
}

HCURSOR GetCursor() { return g_currentCursor.load(); }

// Calls add up: after two hides it takes two shows to bring the pointer back. The count starts at
// 0, so the first hide gives -1 and hides it.
int ShowCursor(BOOL bShow)
{
    int count = bShow ? ++g_showCount : --g_showCount;
    ApplyCursorVisibility();
    return count;
}

// Gives screen coordinates, and fails only for a null pointer.
BOOL GetCursorPos(LPPOINT lpPoint)
{
    if (!lpPoint) return FALSE;
    {
        std::lock_guard<std::mutex> lock(g_mouseLock);
        *lpPoint = g_cursor;
        if (g_haveCursor) return TRUE;
    }
    // Before any move the pointer stands at the client area's top-left corner.
    if (IsMainThread())
        if (HWND main = MainWindow()) *lpPoint = ClientOrigin(main);
    // Before any move, a thread other than the main one gets (0, 0), the initial value of
    // g_cursor.
    return TRUE;
}

// Takes screen coordinates and converts them for the host, which works relative to the client
// area. The new position is also where InjectMouseMove measures its next movement from.
BOOL SetCursorPos(int X, int Y)
{
    {
        std::lock_guard<std::mutex> lock(g_mouseLock);
        g_cursor = {X, Y};
        g_haveCursor = true;
    }
    if (HWND main = MainWindow()) {
        POINT o = ClientOrigin(main);
        Backend().WarpMouse(X - o.x, Y - o.y);
    }
    return TRUE;
}

BOOL ClipCursor(const RECT*) { return TRUE; }

// Redirects only the mouse input that goes through InputWindow. Null ends the capture, and the
// previous holder is returned even if it has been destroyed since.
HWND SetCapture(HWND hWnd)
{
    HWND previous = g_capture;
    g_capture = hWnd;
    return previous;
}

BOOL ReleaseCapture()
{
    g_capture = nullptr;
    return TRUE;
}

HWND GetCapture() { return g_capture; }
