// The GDI painter's objects behind the handles.
#pragma once

#include "GdiInternal.h"
#include "win/gdi.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kv {

enum class GdiKind { Pen = 1, Brush = 2, DC = 3, Font = 6, Bitmap = 7 };

struct GdiObject {
    explicit GdiObject(GdiKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiKind kind;
    bool stock = false;
};

struct GdiPen : GdiObject {
    GdiPen() : GdiObject(GdiKind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
};

struct GdiBrush : GdiObject {
    GdiBrush() : GdiObject(GdiKind::Brush) {}
    bool hollow = false;
    COLORREF colour = 0;
};

struct GdiFont : GdiObject {
    GdiFont() : GdiObject(GdiKind::Font) {}
    int height = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    std::string face;
};

// A DIB section: its own memory (or the caller's) and colour table.
struct GdiBitmap : GdiObject {
    GdiBitmap() : GdiObject(GdiKind::Bitmap) {}
    BITMAPINFOHEADER header = {};
    DWORD masks[3] = {};
    RGBQUAD colours[256] = {};
    PALETTEENTRY palette[256] = {};
    int colourCount = 0;
    std::vector<BYTE> memory;
    LONG pitch = 0;            // natural row length
    bool bottomUp = true;
    PixelLayout layout;
    int selectedInto = 0;      // number of DCs holding it
    PixelView View();          // row 0 at the top of the picture
};

struct GdiDC : GdiObject {
    GdiDC() : GdiObject(GdiKind::DC) {}
    bool memoryDC = false;
    bool surfaceDC = false;
    PixelView surfaceView;     // for DCs of surfaces
    GdiPen* pen = nullptr;
    GdiBrush* brush = nullptr;
    GdiFont* font = nullptr;
    GdiBitmap* bitmap = nullptr;
    COLORREF textColour = 0;
    COLORREF bkColour = 0xFFFFFF;
    int bkMode = OPAQUE;
    POINT position = {0, 0};
    PixelView Target();        // where painting goes (empty for screen DCs)
};

// Handles are checked against the live objects before use.
std::mutex& GdiLock();
void GdiRegister(GdiObject* object);
void GdiUnregister(GdiObject* object);
GdiObject* GdiLookup(const void* handle);
template <typename T> T* GdiGet(const void* handle, GdiKind kind)
{
    GdiObject* o = GdiLookup(handle);
    return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
GdiPen* StockPen(int index);
GdiBrush* StockBrush(int index);
GdiFont* StockFont(int index);

// Fills a bitmap's layout from a header (and masks/colours that follow it); false when unsupported.
bool GdiDescribeDib(const BITMAPINFO* info, UINT usage, BITMAPINFOHEADER* header, DWORD masks[3], RGBQUAD colours[256],
                    int* colourCount, PixelLayout* layout);

// Text (GdiText.cpp); call with GdiLock held.
bool TextExtent(const GdiFont* font, const char* text, int count, SIZE* size);
bool TextMetrics(const GdiFont* font, TEXTMETRICA* metrics);
bool RenderText(const PixelView& target, const GdiFont* font, int x, int y, const char* text, int count, DWORD pixel,
              const RECT* clip);

} // namespace kv
