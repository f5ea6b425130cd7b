// Device contexts, pens, brushes and painting.
#include "GdiObjects.h"
#include "../ddraw/DDObjects.h"

#include <algorithm>
#include <set>

namespace kv {

namespace {

// The addresses of all registered objects. A handle is the address of the GdiObject base, so it
// can be checked against this set without reading the memory it points to. The set is allocated
// and not freed, so it stays usable while static objects are destroyed at exit.
std::set<const void*>& Live()
{
    static auto* live = new std::set<const void*>;
    return *live;
}

// The colour of a pixel to write, in the target's format. Painting knows no
// alpha: alpha bits are written 0, so a colour written and read back through
// a lock matches pictures converted from formats without alpha.
DWORD PixelOf(const PixelView& v, COLORREF colour)
{
    // A COLORREF holds red in its lowest byte, while the pixel helpers take red in the highest of
    // three: RGB(255, 128, 0) is 0x0080FF and becomes 0xFF8000.
    uint32_t rgb = (uint32_t(GetRValue(colour)) << 16) | (uint32_t(GetGValue(colour)) << 8) | GetBValue(colour);
    return RgbToPixel(rgb, 0, v.layout, v.palette, v.paletteSize);
}

// The way back from PixelOf. The top byte of the result is 0, so a colour read from a picture
// cannot be mistaken for CLR_INVALID.
COLORREF ColourOf(const PixelView& v, DWORD pixel)
{
    uint32_t rgb = PixelToRgb(pixel, v.layout, v.palette);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Coordinates stay 64-bit until they are known to lie in the picture; narrowing them to int before
// the test could wrap a far-away point into view.
inline void Put(const PixelView& v, int64_t x, int64_t y, DWORD pixel)
{
    if (x < 0 || y < 0 || x >= v.width || y >= v.height) return;
    WritePixel(v.Row(int(y)), int(x), v.layout.bitCount, pixel);
}

// Fills the half-open area [left, right) by [top, bottom), clipped to the picture. An area that is
// empty or reversed, before or after clipping, paints nothing, so callers need not test for it.
void FillArea(const PixelView& v, int64_t left, int64_t top, int64_t right, int64_t bottom, DWORD pixel)
{
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, v.width);
    bottom = std::min<int64_t>(bottom, v.height);
    for (int64_t y = top; y < bottom; ++y) {
        BYTE* row = v.Row(int(y));
        for (int64_t x = left; x < right; ++x) WritePixel(row, int(x), v.layout.bitCount, pixel);
    }
}

// Tells whether step i of a line is drawn. DrawLine counts i from the line's start and passes no
// negative values, which % would map to negative remainders. Styles not listed here are drawn
// solid.
bool PatternOn(int style, int64_t i)
{
    switch (style) {
    case PS_DOT: return (i % 4) < 2;                  // 2 on, 2 off
    case PS_DASH: return (i % 8) < 6;                 // 6 on, 2 off
    // The period is 12: 6 on, 2 off, 2 on, 2 off. The next style has a period of 14: 6 on, 2 off,
    // 1 on, 2 off, 1 on, 2 off.
    case PS_DASHDOT: { int64_t k = i % 12; return k < 6 || (k >= 8 && k < 10); }
    case PS_DASHDOTDOT: { int64_t k = i % 14; return k < 6 || (k >= 8 && k < 9) || (k >= 11 && k < 12); }
    default: return true;
    }
}

// A line from (x0, y0) to (x1, y1) without its end point. Only the steps whose
// pixels can reach the picture are visited, so far-away coordinates cost nothing.
void DrawLine(const PixelView& v, const GdiPen* pen, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    if (!pen || pen->style == PS_NULL || v.bits == nullptr) return;
    const DWORD pixel = PixelOf(v, pen->colour);
    const int64_t w = std::max(1, pen->width);
    // A wide pen stamps a w by w square at each step. For w = 3 it covers x - 1 to x + 1; for w =
    // 4 it covers x - 2 to x + 1, one pixel more to the left and top.
    const int64_t half = w / 2;
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const bool xMajor = adx >= ady;
    const int64_t steps = xMajor ? adx : ady;
    // A line that ends where it starts consists of its end point alone, which is left out, so
    // nothing is drawn.
    if (steps == 0) return;
    // Range of steps whose major coordinate lies within the picture (plus the pen).
    const int64_t majorStart = xMajor ? x0 : y0, majorStep = xMajor ? sx : sy;
    const int64_t limit = xMajor ? v.width : v.height;
    // Clipping narrows the range of i instead of moving the start point, so slope rounding and the
    // dash pattern stay the same as for the whole line. With x0 = -1000, w = 1 and a width of 640,
    // lo becomes 999 and hi at most 1641, which are x = -1 and x = 641.
    int64_t lo = 0, hi = steps - 1;
    if (majorStep > 0) {
        lo = std::max(lo, -w - majorStart);
        hi = std::min(hi, limit + w - majorStart);
    } else {
        lo = std::max(lo, majorStart - limit - w);
        hi = std::min(hi, majorStart + w);
    }
    const int64_t minorStart = xMajor ? y0 : x0, minorStep = xMajor ? sy : sx;
    const int64_t num = xMajor ? ady : adx, den = steps;
    for (int64_t i = lo; i <= hi; ++i) {
        if (!PatternOn(pen->style, i)) continue;
        int64_t major = majorStart + i * majorStep;
        // Rounds i * num / den to the nearest whole pixel, halves away from the start. From (0, 0)
        // to (4, 2), num is 2 and den is 4, so steps 0 to 3 give y = 0, 1, 1, 2. Computing it
        // afresh for each i lets the loop begin at any lo.
        int64_t minor = minorStart + minorStep * ((2 * i * num + den) / (2 * den));
        int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
        if (w == 1) Put(v, x, y, pixel);
        else FillArea(v, x - half, y - half, x - half + w, y - half + w, pixel);
    }
}

// Fills by the even-odd rule: for each pixel row it collects where the edges cross the row's
// centre line, sorts the crossings and fills between pairs. Needs at least one point, since pts[0]
// is read at once; Polygon calls it with three or more.
void FillPolygon(const PixelView& v, const POINT* pts, int count, DWORD pixel)
{
    int64_t minY = pts[0].y, maxY = pts[0].y;
    for (int i = 1; i < count; ++i) {
        minY = std::min<int64_t>(minY, pts[i].y);
        maxY = std::max<int64_t>(maxY, pts[i].y);
    }
    minY = std::max<int64_t>(minY, 0);
    maxY = std::min<int64_t>(maxY, v.height);
    std::vector<int64_t> xs;
    for (int64_t y = minY; y < maxY; ++y) {
        xs.clear();
        // Doubling keeps the centre a whole number. It is odd while doubled corner coordinates are
        // even, so a centre line cannot pass exactly through a corner and the crossings of the
        // closed outline come in pairs.
        const int64_t yc2 = 2 * y + 1;   // the pixel centre, doubled
        for (int i = 0; i < count; ++i) {
            const POINT& a = pts[i];
            const POINT& b = pts[(i + 1) % count];
            int64_t ya = 2 * int64_t(a.y), yb = 2 * int64_t(b.y);
            if (ya == yb) continue;
            // With the upper end first, den is positive and an edge gives the same crossing
            // whichever way the outline runs along it.
            const POINT& top = ya < yb ? a : b;
            const POINT& bottom = ya < yb ? b : a;
            if (yc2 < 2 * int64_t(top.y) || yc2 >= 2 * int64_t(bottom.y)) continue;
            // x at the centre line, in 1/65536 pixels.
            int64_t num = (yc2 - 2 * int64_t(top.y)) * (int64_t(bottom.x) - top.x) * 65536;
            int64_t den = 2 * (int64_t(bottom.y) - top.y);
            int64_t q = num / den;
            // Division truncates towards zero, so a negative quotient with a remainder is lowered
            // by one. Edges leaning left and right then round the same way.
            if ((num % den != 0) && ((num < 0) != (den < 0))) --q;   // floor
            xs.push_back(int64_t(top.x) * 65536 + q);
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            // Pixels whose centres lie in [xa, xb).
            auto firstAtOrAfter = [](int64_t X) {
                // Pixel n has its centre at n * 65536 + 32768, so this is the ceiling of (X -
                // 32768) / 65536. A crossing at 3.5 pixels, 229376, gives 3, and one unit further
                // gives 4. As the right end is exclusive, two polygons sharing an edge neither
                // overlap nor leave a gap there.
                int64_t t = X - 32768;
                int64_t f = t >= 0 ? t / 65536 : -((-t + 65535) / 65536);
                return (f * 65536 == t) ? f : f + 1;
            };
            FillArea(v, firstAtOrAfter(xs[k]), y, firstAtOrAfter(xs[k + 1]), y + 1, pixel);
        }
    }
}

GdiDC* Dc(HDC hdc) { return GdiGet<GdiDC>(hdc, GdiKind::DC); }

COLORREF SystemColour(uintptr_t index)
{
    switch (index) {
    case 5: return RGB(255, 255, 255);        // window
    case 8: return RGB(0, 0, 0);              // window text
    case 0: case 1: case 2: case 3: case 4: case 15: case 16: case 20: return RGB(192, 192, 192);
    default: return RGB(128, 128, 128);
    }
}

// Accepts both a real brush handle and a small number that stands for a system colour plus one:
// (HBRUSH)6 means index 5, white. Small numbers must be caught before the handle lookup. A hollow
// brush gives false and leaves *colour unset.
bool BrushColour(HBRUSH brush, COLORREF* colour)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    if (value > 0 && value <= 31) {   // (HBRUSH)(COLOR_xxx + 1)
        *colour = SystemColour(value - 1);
        return true;
    }
    GdiBrush* b = GdiGet<GdiBrush>(brush, GdiKind::Brush);
    if (!b || b->hollow) return false;
    *colour = b->colour;
    return true;
}

} // namespace

// One lock guards the live set, the stock objects and the state of the contexts. It is not
// recursive: an API function that holds it must not call another that takes it, and the helpers
// above expect the caller to hold it.
std::mutex& GdiLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

void GdiRegister(GdiObject* object) { Live().insert(object); }
void GdiUnregister(GdiObject* object) { Live().erase(object); }
// Returns null for a handle that is not registered. The cast back is valid because handles are
// made from GdiObject pointers, which is why the creating functions convert to the base class
// first.
GdiObject* GdiLookup(const void* handle)
{
    if (!handle || !Live().count(handle)) return nullptr;
    return static_cast<GdiObject*>(const_cast<void*>(handle));
}

// Made on first use and kept for good, since DeleteObject leaves stock objects alone. The index
// must lie in WHITE_PEN..NULL_PEN, as it picks the array slot unchecked; GetStockObject tests that
// range. Call with GdiLock held.
GdiPen* StockPen(int index)
{
    static GdiPen* pens[3] = {};
    GdiPen*& p = pens[index - WHITE_PEN];
    if (!p) {
        p = new GdiPen;
        p->stock = true;
        p->style = index == NULL_PEN ? PS_NULL : PS_SOLID;
        p->colour = index == WHITE_PEN ? RGB(255, 255, 255) : 0;
        GdiRegister(p);
    }
    return p;
}

// The index is used directly for both arrays, so it must be WHITE_BRUSH (0) to NULL_BRUSH (5), and
// the order of the colours must follow those constants.
GdiBrush* StockBrush(int index)
{
    static GdiBrush* brushes[6] = {};
    GdiBrush*& b = brushes[index];
    if (!b) {
        static const COLORREF colours[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                           RGB(64, 64, 64), RGB(0, 0, 0), 0};
        b = new GdiBrush;
        b->stock = true;
        b->colour = colours[index];
        b->hollow = index == NULL_BRUSH;
        GdiRegister(b);
    }
    return b;
}

// Two fonts serve all indices: SYSTEM_FONT has its own and any other index shares the second. By
// GDI convention a positive height is that of the character cell, a negative one that of the
// characters themselves.
GdiFont* StockFont(int index)
{
    static GdiFont* fonts[2] = {};
    GdiFont*& f = fonts[index == SYSTEM_FONT ? 0 : 1];
    if (!f) {
        f = new GdiFont;
        f->stock = true;
        f->face = "Arial";
        f->height = 16;
        f->weight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
        if (index != SYSTEM_FONT) f->height = -11;
        GdiRegister(f);
    }
    return f;
}

// Describes the bitmap with row 0 at the top. A bottom-up bitmap stores its top row last, so bits
// starts there and the pitch is negative: with 4 rows of 16 bytes, bits is at byte 48 and the
// pitch is -16. The view points into the bitmap, so it must not be used after the bitmap is
// deleted.
PixelView GdiBitmap::View()
{
    PixelView v;
    v.width = int(header.biWidth);
    v.height = int(header.biHeight < 0 ? -header.biHeight : header.biHeight);
    v.layout = layout;
    v.pitch = bottomUp ? -pitch : pitch;
    v.bits = memory.data() + (bottomUp ? ptrdiff_t(v.height - 1) * pitch : 0);
    if (layout.palettised) {
        v.palette = palette;
        v.paletteSize = colourCount;
    }
    return v;
}

// A surface comes before a selected bitmap. A context from GetDC has neither and gets an empty
// view, so the painting functions test bits before they write.
PixelView GdiDC::Target()
{
    if (surfaceDC) return surfaceView;
    if (bitmap) return bitmap->View();
    return PixelView{};
}

// The context paints straight into the memory that the view points to, so that memory must stay in
// place until GdiDeleteSurfaceDC. ReleaseDC and DeleteDC refuse such a context, leaving its
// lifetime to whoever made it.
HDC GdiCreateSurfaceDC(const PixelView& view)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    auto* dc = new GdiDC;
    dc->surfaceDC = true;
    dc->surfaceView = view;
    dc->pen = StockPen(BLACK_PEN);
    dc->brush = StockBrush(WHITE_BRUSH);
    dc->font = StockFont(SYSTEM_FONT);
    GdiRegister(dc);
    return reinterpret_cast<HDC>(static_cast<GdiObject*>(dc));
}

void GdiDeleteSurfaceDC(HDC hdc)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    if (!dc || !dc->surfaceDC) return;
    GdiUnregister(dc);
    delete dc;
}

} // namespace kv

using namespace kv;

namespace {

// Call with GdiLock held. The stock pen, brush and font give a new context something to paint
// with, and DeleteObject puts the same ones back.
HDC NewDC(bool memory)
{
    auto* dc = new GdiDC;
    dc->memoryDC = memory;
    dc->pen = StockPen(BLACK_PEN);
    dc->brush = StockBrush(WHITE_BRUSH);
    dc->font = StockFont(SYSTEM_FONT);
    GdiRegister(dc);
    return reinterpret_cast<HDC>(static_cast<GdiObject*>(dc));
}

} // namespace

HDC GetDC(HWND)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    return NewDC(false);
}

// Takes back contexts made by GetDC; those from CreateCompatibleDC belong to DeleteDC.
int ReleaseDC(HWND, HDC hdc)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    if (!dc || dc->memoryDC || dc->surfaceDC) return 0;
    GdiUnregister(dc);
    delete dc;
    return 1;
}

HDC CreateCompatibleDC(HDC)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    return NewDC(true);
}

BOOL DeleteDC(HDC hdc)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    if (!dc || dc->surfaceDC) return FALSE;
    // Without this the bitmap would count as selected for ever: DeleteObject would refuse it and
    // no other context could take it.
    if (dc->bitmap) --dc->bitmap->selectedInto;
    GdiUnregister(dc);
    delete dc;
    return TRUE;
}

// The context is not looked at, so the answers describe the display mode for any handle. The mode
// is copied under the display's own lock, so that width, height and depth belong together.
int GetDeviceCaps(HDC, int index)
{
    KvDisplayMode mode;
    {
        std::lock_guard<std::mutex> lock(Display().lock);
        DescriptionLocked();
        mode = Display().mode;
    }
    switch (index) {
    case HORZRES: return int(mode.dwWidth);
    case VERTRES: return int(mode.dwHeight);
    case BITSPIXEL: return int(mode.dwBitCount);
    case PLANES: return 1;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    default: return 0;
    }
}

// The kind of the object decides which slot of the context it replaces, and the previous occupant
// is returned so that the caller can put it back. An unknown handle or a refused bitmap changes
// nothing.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    GdiObject* o = GdiLookup(object);
    if (!dc || !o) return nullptr;
    GdiObject* previous = nullptr;
    switch (o->kind) {
    case GdiKind::Pen: previous = dc->pen; dc->pen = static_cast<GdiPen*>(o); break;
    case GdiKind::Brush: previous = dc->brush; dc->brush = static_cast<GdiBrush*>(o); break;
    case GdiKind::Font: previous = dc->font; dc->font = static_cast<GdiFont*>(o); break;
    case GdiKind::Bitmap: {
        auto* b = static_cast<GdiBitmap*>(o);
        // Bitmaps go into memory contexts, and into one at a time. Selecting the same bitmap again
        // is allowed: its count drops to 0 and returns to 1.
        if (!dc->memoryDC || (b->selectedInto > 0 && dc->bitmap != b)) return nullptr;
        previous = dc->bitmap;
        if (dc->bitmap) --dc->bitmap->selectedInto;
        dc->bitmap = b;
        ++b->selectedInto;
        break;
    }
    default: return nullptr;
    }
    return static_cast<HGDIOBJ>(previous);
}

// Contexts are refused here; they end through DeleteDC or ReleaseDC. Stock objects report success
// but stay, as the static tables still point to them. A selected bitmap is refused because its
// context would go on painting into freed memory.
BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiObject* o = GdiLookup(object);
    if (!o || o->kind == GdiKind::DC) return FALSE;
    if (o->stock) return TRUE;
    if (o->kind == GdiKind::Bitmap && static_cast<GdiBitmap*>(o)->selectedInto > 0) return FALSE;
    // A pen, brush or font still selected into a context stays alive there; the
    // context falls back to the stock object.
    for (const void* h : Live()) {
        auto* other = static_cast<GdiObject*>(const_cast<void*>(h));
        if (other->kind != GdiKind::DC) continue;
        auto* dc = static_cast<GdiDC*>(other);
        if (dc->pen == o) dc->pen = StockPen(BLACK_PEN);
        if (dc->brush == o) dc->brush = StockBrush(WHITE_BRUSH);
        if (dc->font == o) dc->font = StockFont(SYSTEM_FONT);
    }
    GdiUnregister(o);
    delete o;
    return TRUE;
}

HGDIOBJ GetStockObject(int index)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return static_cast<GdiObject*>(StockBrush(index));
    if (index >= WHITE_PEN && index <= NULL_PEN) return static_cast<GdiObject*>(StockPen(index));
    if (index == SYSTEM_FONT || index == DEFAULT_GUI_FONT || index == ANSI_VAR_FONT)
        return static_cast<GdiObject*>(StockFont(index));
    return nullptr;
}

// Surface contexts count as OBJ_DC, like those from GetDC. Other kinds are returned as their
// GdiKind number, so renumbering that enum changes what callers see.
DWORD GetObjectType(HGDIOBJ object)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiObject* o = GdiLookup(object);
    if (!o) return 0;
    if (o->kind == GdiKind::DC) return static_cast<GdiDC*>(o)->memoryDC ? OBJ_MEMDC : OBJ_DC;
    return DWORD(o->kind);
}

// Describes bitmaps; other objects give 0. A null buffer asks for the size of a BITMAP. Otherwise
// the size passed in selects the structure: room for a DIBSECTION gets the full one, room for a
// BITMAP the short one, less gets 0.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiBitmap* b = GdiGet<GdiBitmap>(object, GdiKind::Bitmap);
    if (!b) return 0;
    BITMAP bm = {};
    bm.bmType = 0;
    bm.bmWidth = b->header.biWidth;
    bm.bmHeight = b->header.biHeight < 0 ? -b->header.biHeight : b->header.biHeight;
    bm.bmWidthBytes = b->pitch;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = b->header.biBitCount;
    // This is the first stored row, which for a bottom-up bitmap is the bottom one, whereas View
    // starts at the top.
    bm.bmBits = b->memory.data();
    if (!buffer) return int(sizeof(BITMAP));
    if (size >= int(sizeof(DIBSECTION))) {
        DIBSECTION ds = {};
        ds.dsBm = bm;
        ds.dsBmih = b->header;
        std::copy(b->masks, b->masks + 3, ds.dsBitfields);
        std::memcpy(buffer, &ds, sizeof ds);
        return int(sizeof(DIBSECTION));
    }
    if (size >= int(sizeof(BITMAP))) {
        std::memcpy(buffer, &bm, sizeof bm);
        return int(sizeof(BITMAP));
    }
    return 0;
}

HPEN CreatePen(int style, int width, COLORREF colour)
{
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
    std::lock_guard<std::mutex> lock(GdiLock());
    auto* p = new GdiPen;
    p->style = style;
    // Width 0 becomes 1. The mask on the colour below keeps the three colour bytes and drops the
    // flag byte of a COLORREF.
    p->width = std::clamp(width, 1, 256);
    p->colour = colour & 0xFFFFFF;
    GdiRegister(p);
    return reinterpret_cast<HPEN>(static_cast<GdiObject*>(p));
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    auto* b = new GdiBrush;
    b->colour = colour & 0xFFFFFF;
    GdiRegister(b);
    return reinterpret_cast<HBRUSH>(static_cast<GdiObject*>(b));
}

// Defines a setter and getter pair for one field of the context. The setter returns the old value,
// and both return the invalid value for an unknown context. Each takes GdiLock, so they cannot be
// called from code that holds it.
#define KV_DC_ACCESSOR(Set, Get, field, Type, invalid)        \
    Type Set(HDC hdc, Type value)                             \
    {                                                         \
        std::lock_guard<std::mutex> lock(GdiLock());          \
        GdiDC* dc = Dc(hdc);                                  \
        if (!dc) return invalid;                              \
        Type previous = dc->field;                            \
        dc->field = value;                                    \
        return previous;                                      \
    }                                                         \
    Type Get(HDC hdc)                                         \
    {                                                         \
        std::lock_guard<std::mutex> lock(GdiLock());          \
        GdiDC* dc = Dc(hdc);                                  \
        return dc ? dc->field : invalid;                      \
    }
KV_DC_ACCESSOR(SetTextColor, GetTextColor, textColour, COLORREF, CLR_INVALID)
KV_DC_ACCESSOR(SetBkColor, GetBkColor, bkColour, COLORREF, CLR_INVALID)
#undef KV_DC_ACCESSOR

int SetBkMode(HDC hdc, int mode)
{
    // 0 can signal failure because both valid modes are non-zero.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    if (!dc) return 0;
    int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

int GetBkMode(HDC hdc)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    return dc ? dc->bkMode : 0;
}

// Returns the colour as it reads back from the written pixel, which may differ from the one asked
// for when the target has fewer bits or a palette. Points outside the picture give CLR_INVALID.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    if (!dc) return CLR_INVALID;
    PixelView v = dc->Target();
    if (!v.bits || x < 0 || y < 0 || x >= v.width || y >= v.height) return CLR_INVALID;
    DWORD pixel = PixelOf(v, colour);
    WritePixel(v.Row(y), x, v.layout.bitCount, pixel);
    return ColourOf(v, pixel);
}

// Takes no lock itself, because SetPixel does.
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF colour) { return SetPixel(hdc, x, y, colour) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    if (!dc) return CLR_INVALID;
    PixelView v = dc->Target();
    if (!v.bits || x < 0 || y < 0 || x >= v.width || y >= v.height) return CLR_INVALID;
    return ColourOf(v, ReadPixel(v.Row(y), x, v.layout.bitCount));
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->position;
    dc->position = {x, y};
    return TRUE;
}

// The end pixel is left out and becomes the new position, so the next LineTo starts by drawing it
// and a joint is painted once. The position moves even when nothing could be painted.
BOOL LineTo(HDC hdc, int x, int y)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    if (!dc) return FALSE;
    DrawLine(dc->Target(), dc->pen, dc->position.x, dc->position.y, x, y);
    dc->position = {x, y};
    return TRUE;
}

// Neither reads nor moves the current position. Each segment restarts the dash pattern, and the
// very last point stays undrawn.
BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    if (!points || count < 2) return FALSE;
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    if (!dc) return FALSE;
    PixelView v = dc->Target();
    for (int i = 0; i + 1 < count; ++i) DrawLine(v, dc->pen, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    if (!dc) return FALSE;
    PixelView v = dc->Target();
    if (!v.bits) return TRUE;
    // Corners may come in any order. The right and bottom edges lie outside the shape, hence the r
    // - 1 and b - 1 below.
    int64_t l = std::min(left, right), r = std::max(left, right), t = std::min(top, bottom), b = std::max(top, bottom);
    if (r - l < 1 || b - t < 1) return TRUE;
    const bool outline = dc->pen && dc->pen->style != PS_NULL;
    if (dc->brush && !dc->brush->hollow) {
        DWORD fill = PixelOf(v, dc->brush->colour);
        // With an outline the fill keeps one pixel away from the edge; without one it takes the
        // whole area.
        if (outline) FillArea(v, l + 1, t + 1, r - 1, b - 1, fill);
        else FillArea(v, l, t, r, b, fill);
    }
    if (outline) {
        // The four sides run round in a circle, each leaving out its end, which the next one
        // draws. A 4 by 3 rectangle gets 3 + 2 + 3 + 2 = 10 pixels, its whole border with no
        // corner painted twice.
        DrawLine(v, dc->pen, l, t, r - 1, t);
        DrawLine(v, dc->pen, r - 1, t, r - 1, b - 1);
        DrawLine(v, dc->pen, r - 1, b - 1, l, b - 1);
        DrawLine(v, dc->pen, l, b - 1, l, t);
        // In a 1 by 1 rectangle all four lines have zero steps and draw nothing, so this sets its
        // pixel.
        if (r - l == 1 || b - t == 1) {   // a single row or column: the loop above left its end out
            Put(v, r - 1, b - 1, PixelOf(v, dc->pen->colour));
        }
    }
    return TRUE;
}

// The right and bottom edges are not painted. Unlike in Rectangle, a reversed rectangle is not
// turned round: it paints nothing and still returns 1.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    if (!rect) return 0;
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    COLORREF colour;
    if (!dc || !BrushColour(brush, &colour)) return 0;
    PixelView v = dc->Target();
    if (v.bits) FillArea(v, rect->left, rect->top, rect->right, rect->bottom, PixelOf(v, colour));
    return 1;
}

// Draws a border one pixel thick just inside the rectangle, using the brush and not the pen.
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    if (!rect) return 0;
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    COLORREF colour;
    if (!dc || !BrushColour(brush, &colour)) return 0;
    PixelView v = dc->Target();
    if (!v.bits || rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    DWORD p = PixelOf(v, colour);
    int64_t l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
    FillArea(v, l, t, r, t + 1, p);
    FillArea(v, l, b - 1, r, b, p);
    FillArea(v, l, t, l + 1, b, p);
    FillArea(v, r - 1, t, r, b, p);
    return 1;
}

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    if (!points || count < 2) return FALSE;
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    if (!dc) return FALSE;
    PixelView v = dc->Target();
    if (!v.bits) return TRUE;
    // The fill comes first so that the outline lies on top of it. Two points enclose no area and
    // get the outline alone.
    if (dc->brush && !dc->brush->hollow && count >= 3) FillPolygon(v, points, count, PixelOf(v, dc->brush->colour));
    for (int i = 0; i < count; ++i) {
        const POINT& a = points[i];
        // The modulo joins the last point to the first, so callers need not repeat the starting
        // point.
        const POINT& b = points[(i + 1) % count];
        DrawLine(v, dc->pen, a.x, a.y, b.x, b.y);
    }
    return TRUE;
}

// Copies pixels and converts them between formats; the operation code is not read. Sizes must be
// positive, so mirrored copies are refused. One lock covers both contexts, which may be the same.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* d = Dc(dest);
    GdiDC* s = Dc(src);
    if (!d || !s || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;
    PixelView dv = d->Target(), sv = s->Target();
    if (!dv.bits || !sv.bits) return FALSE;
    // The source rectangle must lie in its picture; the destination is clipped,
    // taking the matching part of the source.
    if (srcX < 0 || srcY < 0 || int64_t(srcX) + srcWidth > sv.width || int64_t(srcY) + srcHeight > sv.height) return FALSE;
    const int64_t cl = std::max<int64_t>(x, 0), ct = std::max<int64_t>(y, 0);
    const int64_t cr = std::min<int64_t>(int64_t(x) + width, dv.width), cb = std::min<int64_t>(int64_t(y) + height, dv.height);
    // A destination wholly outside the picture is a success with nothing to do.
    if (cl >= cr || ct >= cb) return TRUE;
    if (cl == x && ct == y && cr == int64_t(x) + width && cb == int64_t(y) + height) {
        StretchCopy(dv, RECT{x, y, x + width, y + height}, sv, RECT{srcX, srcY, srcX + srcWidth, srcY + srcHeight},
                    false, 0, 0);
        return TRUE;
    }
    // Clipped: pixel by pixel with the same mapping as the whole copy.
    for (int64_t py = ct; py < cb; ++py) {
        // Offsets are measured from the unclipped origin, so clipping does not shift the picture.
        // With x = -10, width 100 and srcWidth 50, the first visible column 0 reads source column
        // 10 * 50 / 100 = 5. The last offset, 99, gives 49, so the source rectangle is not
        // overrun.
        int64_t sy = srcY + ((py - y) * srcHeight) / height;
        const BYTE* in = sv.Row(int(sy));
        BYTE* out = dv.Row(int(py));
        for (int64_t px = cl; px < cr; ++px) {
            int64_t sx = srcX + ((px - x) * srcWidth) / width;
            DWORD p = ReadPixel(in, int(sx), sv.layout.bitCount);
            // Goes through plain RGB because the two formats may differ. The source's alpha is
            // passed on here, whereas PixelOf writes 0.
            p = RgbToPixel(PixelToRgb(p, sv.layout, sv.palette), PixelAlpha(p, sv.layout), dv.layout, dv.palette,
                           dv.paletteSize);
            WritePixel(out, int(px), dv.layout.bitCount, p);
        }
    }
    return TRUE;
}

// A stretch with equal sizes maps pixels one to one. StretchBlt takes the lock, so it must not be
// held here.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop)
{
    return StretchBlt(dest, x, y, width, height, src, srcX, srcY, width, height, rop);
}

// ---- Text ----------------------------------------------------------------------------------
HFONT CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  DWORD, LPCSTR face)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    auto* f = new GdiFont;
    // Height 0 asks for a default, here 16. The clamp keeps the sign, which tells cell height from
    // character height.
    f->height = height == 0 ? 16 : std::clamp(height, -1000, 1000);
    f->weight = weight == FW_DONTCARE ? FW_NORMAL : weight;
    f->italic = italic != 0;
    f->face = face ? face : "";
    GdiRegister(f);
    return reinterpret_cast<HFONT>(static_cast<GdiObject*>(f));
}

// Paints in layers: the ETO_OPAQUE rectangle, then the background box behind the text, then the
// characters. Each layer would hide the later ones if the order changed. x and y are the top left
// corner of the text box.
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT*)
{
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    if (!dc || (count && !text)) return FALSE;
    PixelView v = dc->Target();
    if (!v.bits) return TRUE;
    if ((options & ETO_OPAQUE) && rect) FillArea(v, rect->left, rect->top, rect->right, rect->bottom, PixelOf(v, dc->bkColour));
    // This test comes after the rectangle fill, so a call without text can serve to fill a
    // rectangle with the background colour.
    if (count == 0) return TRUE;
    int n = int(std::min<UINT>(count, 65536));
    SIZE extent = {0, 0};
    if (!TextExtent(dc->font, text, n, &extent)) return FALSE;
    const RECT* clip = (options & ETO_CLIPPED) ? rect : nullptr;
    if (dc->bkMode == OPAQUE) {
        int64_t l = x, t = y, r = int64_t(x) + extent.cx, b = int64_t(y) + extent.cy;
        // The box needs its own clipping, as FillArea knows only the picture's limits. If nothing
        // is left, the edges cross and FillArea paints nothing.
        if (clip) {
            l = std::max<int64_t>(l, clip->left); t = std::max<int64_t>(t, clip->top);
            r = std::min<int64_t>(r, clip->right); b = std::min<int64_t>(b, clip->bottom);
        }
        FillArea(v, l, t, r, b, PixelOf(v, dc->bkColour));
    }
    return RenderText(v, dc->font, x, y, text, n, PixelOf(v, dc->textColour), clip) ? TRUE : FALSE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count)
{
    // A negative count must stop here: -1 as a UINT is 4294967295, which would be cut to 65536
    // characters and read far past the text.
    if (count < 0) return FALSE;
    return ExtTextOutA(hdc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size)
{
    // Null text is accepted with a count of 0.
    if (!size || count < 0 || (count && !text)) return FALSE;
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    if (!dc) return FALSE;
    return TextExtent(dc->font, text, count, size) ? TRUE : FALSE;
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA metrics)
{
    if (!metrics) return FALSE;
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiDC* dc = Dc(hdc);
    if (!dc) return FALSE;
    return TextMetrics(dc->font, metrics) ? TRUE : FALSE;
}
