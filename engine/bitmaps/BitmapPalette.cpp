// Palettes: tables of the most frequent colours of a picture, reduction of true-colour
// pictures to a palette, remapping and sharing of palettes between pictures.
//
// While a table is built the fourth byte of an entry counts its pixels: 255 marks a free
// entry, 1 to 254 an entry in use (the count stops at 254). Entry 0 is reserved.
#include "PixelCodec.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

using namespace pixel;

namespace {

constexpr BYTE kFree = 255;
constexpr BYTE kMaxCount = 254;

// Packs the channels as 0x00RRGGBB, so (1, 2, 3) gives 0x010203. Each must lie in 0 to 255, or two
// colours could share a key.
DWORD Key(int r, int g, int b) { return DWORD(r) << 16 | DWORD(g) << 8 | DWORD(b); }

bool ByCountDescending(const DibColor& a, const DibColor& b) { return a.rgbReserved > b.rgbReserved; }

// Counts colours into a table. Lookups go through an index of the used entries, which
// finds the same entry as a search from entry 1 would (colours in use are distinct).
class CColorCounter {
public:
    // The table is held by reference and must outlive the counter. The used argument is the index
    // of the first free entry and includes reserved entry 0: a fresh table starts at 1, a table
    // carried over from another picture at its earlier count.
    CColorCounter(std::vector<DibColor>& table, int used, bool grow) : m_table(table), m_used(used), m_grow(grow)
    {
        Reindex();
    }

    void Add(int r, int g, int b)
    {
        // The lookup comes before the test for room, so a colour already in the table goes on
        // being counted when the table is full.
        auto it = m_index.find(Key(r, g, b));
        if (it != m_index.end()) {
            DibColor& e = m_table[it->second];
            // One step further would reach 255, the mark of a free entry.
            if (e.rgbReserved < kMaxCount) ++e.rgbReserved;
            return;
        }
        if (m_used < int(m_table.size())) {
            Put(m_used, r, g, b);
            return;
        }
        if (!m_grow) return; // no room: the colour is not counted
        size_t n = m_table.size();
        // The table doubles, say from 256 to 512, and the new colour takes the first entry of the
        // new half.
        m_table.resize(n * 2, DibColor{255, 255, 255, kFree});
        Put(m_used, r, g, b);
        SortUsed();
    }

    void SortUsed()
    {
        // Only used entries may be sorted, since the 255 of a free one would rank above every
        // count. Entry 0 stays in place. The sort is stable, so equal counts keep their order;
        // colours seen 300 and 5000 times both stand at 254 and tie.
        if (m_used > 2) std::stable_sort(m_table.begin() + 1, m_table.begin() + m_used, ByCountDescending);
        // Sorting moves entries, so the positions held in the index are stale until it is rebuilt.
        Reindex();
    }

    int Used() const { return m_used; }

private:
    void Put(int at, int r, int g, int b)
    {
        m_table[at] = DibColor{BYTE(b), BYTE(g), BYTE(r), 1};
        m_index[Key(r, g, b)] = at;
        ++m_used;
    }
    void Reindex()
    {
        m_index.clear();
        // Entry 0 is left out, so a picture's own (1, 1, 1) pixels get an entry of their own
        // instead of raising the reserved one.
        for (int i = 1; i < m_used; ++i) m_index[Key(m_table[i].rgbRed, m_table[i].rgbGreen, m_table[i].rgbBlue)] = i;
    }

    std::vector<DibColor>& m_table;
    int m_used;
    bool m_grow;
    std::unordered_map<DWORD, int> m_index;
};

void StartTable(DibColor* pTable, int n)
{
    FillColorEntries(pTable, 0, n, 255, kFree);
    pTable[0] = DibColor{1, 1, 1, kMaxCount};
}

} // namespace

// Fills the half-open range from first up to end; nothing happens when end is not above first. The
// caller answers for the bounds.
void FillColorEntries(DibColor* pTable, int first, int end, BYTE colour, BYTE count)
{
    for (int i = first; i < end; ++i) pTable[i] = DibColor{colour, colour, colour, count};
}

// Returns an empty table when the layout, the view or nEntries is unsuitable. Otherwise the result
// can be longer than nEntries: with 256, the first 255 colours fill entries 1 to 255, and the next
// new one doubles the table to 512.
std::vector<DibColor> BuildColorTable(const DibInfo* pbmi, const void* pvBits, LONG lPitch, IDirectDrawSurface* /*pdds*/,
                                      int nEntries)
{
    std::vector<DibColor> table;
    PixelLayout layout = GetDibLayout(pbmi);
    if (layout != PixelLayout::L555 && layout != PixelLayout::L565 && layout != PixelLayout::L888 &&
        layout != PixelLayout::L8888)
        return table;
    SurfaceDib view;
    view.pbmi = const_cast<DibInfo*>(pbmi);
    view.pvBits = const_cast<void*>(pvBits);
    view.lPitch = lPitch;
    // At least two entries are needed, because entry 0 never holds a counted colour.
    if (!UsableView(view) || nEntries < 2) return table;
    LONG pitch = ViewPitch(view);
    table.resize(size_t(nEntries));
    StartTable(table.data(), nEntries);
    CColorCounter counter(table, 1, true);
    LONG width = pbmi->bmiHeader.biWidth, height = view.GetHeight();
    const BYTE* bits = static_cast<const BYTE*>(pvBits);
    WithLayout(layout, [&]<PixelLayout L>() {
        for (LONG y = 0; y < height; ++y) {
            const BYTE* row = bits + size_t(y) * size_t(pitch);
            for (LONG x = 0; x < width; ++x) {
                // Channels arrive widened with zero low bits, so full white in a 5-5-5 picture is
                // counted as (248, 248, 248).
                Rgba c = Codec<L>::Read(row + x * Codec<L>::kSize);
                counter.Add(c.r, c.g, c.b);
            }
        }
    });
    // While counting, the table is sorted only when it grows, so the final order has to be made
    // here.
    counter.SortUsed();
    // Only used entries lose their count; free ones keep 255 in the fourth byte.
    for (int i = 0; i < counter.Used(); ++i) table[size_t(i)].rgbReserved = 0;
    return table;
}

// The target needs room for 256 colour entries whatever its bit count, since that many are always
// copied. The checks that return 0 before the copy leave the target unchanged.
int ConvertToPaletteBitmap(SurfaceDib source, SurfaceDib* pTarget)
{
    if (!pTarget || !UsableView(*pTarget) || pTarget->pbmi->bmiHeader.biBitCount > 8) return 0;
    std::vector<DibColor> table = BuildColorTable(source.pbmi, source.pvBits, source.lPitch, source.pdds, 256);
    if (table.empty()) return 0;
    const DibInfoHeader& th = pTarget->pbmi->bmiHeader;
    if (th.biWidth != source.pbmi->bmiHeader.biWidth || pTarget->GetHeight() != source.GetHeight()) return 0;
    // The table never shrinks below the 256 entries asked for, so the copy stays inside it. It
    // takes the reserved entry and the 255 most frequent colours.
    std::memcpy(pTarget->pbmi->bmiColors, table.data(), 256 * sizeof(DibColor));
    // The platform's nearest-colour mapping, through our own converter.
    DWORD used = th.biClrUsed;
    // In a DIB header zero stands for the full palette of the bit depth. The old value was saved
    // by copy because th refers to this same header, and it is put back even when the conversion
    // fails.
    pTarget->pbmi->bmiHeader.biClrUsed = 0;
    int ok = ConvertBitmapWithGdi(source, pTarget);
    pTarget->pbmi->bmiHeader.biClrUsed = used;
    if (!ok) return 0;
    // Entry 0 becomes black only now; during the mapping it was still (1, 1, 1).
    DibColor& first = pTarget->pbmi->bmiColors[0];
    first.rgbRed = first.rgbGreen = first.rgbBlue = 0;
    return 1;
}

// Adds the colours of one 8-bit picture to a table of exactly 512 entries, which may already hold
// those of another. Unsuitable input leaves the table and *pUsed as they were; the return value is
// pTable either way.
DibColor* AddPaletteColors(const DibInfo* pbmi, const void* pvBits, LONG lPitch, IDirectDrawSurface* /*pdds*/,
                           DibColor* pTable, int* pUsed)
{
    if (!pbmi || !pvBits || !pTable || !pUsed || pbmi->bmiHeader.biBitCount != 8) return pTable;
    SurfaceDib view;
    view.pbmi = const_cast<DibInfo*>(pbmi);
    view.pvBits = const_cast<void*>(pvBits);
    view.lPitch = lPitch;
    if (!UsableView(view)) return pTable;
    std::vector<DibColor> table(pTable, pTable + 512);
    // Below 1 the first new colour would overwrite entry 0; above 512 the indexing would run past
    // the table.
    int used = *pUsed < 1 ? 1 : (*pUsed > 512 ? 512 : *pUsed);
    // Without growth, colours that first appear after the 512 entries are taken are dropped.
    CColorCounter counter(table, used, false);
    LONG pitch = ViewPitch(view), width = pbmi->bmiHeader.biWidth, height = view.GetHeight();
    const BYTE* bits = static_cast<const BYTE*>(pvBits);
    for (LONG y = 0; y < height; ++y) {
        const BYTE* row = bits + size_t(y) * size_t(pitch);
        for (LONG x = 0; x < width; ++x) {
            const DibColor& c = pbmi->bmiColors[row[x]];
            counter.Add(c.rgbRed, c.rgbGreen, c.rgbBlue);
        }
    }
    counter.SortUsed();
    std::copy(table.begin(), table.end(), pTable);
    *pUsed = counter.Used();
    return pTable;
}

int RemapToPalette(SurfaceDib* pView, const DibColor* pEntries)
{
    if (!pView || !pEntries || !UsableView(*pView) || pView->pbmi->bmiHeader.biBitCount != 8) return 0;
    // Nearest new entry for each old one, then every pixel through that map.
    int map[256];
    // The whole map is made before the palette is replaced, as it needs the old colours. A pixel
    // then costs one lookup instead of a search through 256 entries.
    for (int i = 0; i < 256; ++i) {
        const DibColor& c = pView->pbmi->bmiColors[i];
        map[i] = NearestColor(pEntries, 256, c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
    LONG pitch = ViewPitch(*pView), width = pView->pbmi->bmiHeader.biWidth, height = pView->GetHeight();
    BYTE* bits = static_cast<BYTE*>(pView->pvBits);
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = bits + size_t(y) * size_t(pitch);
        for (LONG x = 0; x < width; ++x) row[x] = BYTE(map[row[x]]);
    }
    std::memcpy(pView->pbmi->bmiColors, pEntries, 256 * sizeof(DibColor));
    return 1;
}

// Counts both pictures into one table, then remaps both to its first 256 entries. The completed
// pitches are stored in the views even if the usability check then returns 0.
int ShareCommonPalette(SurfaceDib* pFirst, SurfaceDib* pSecond)
{
    if (!pFirst || !pSecond || !pFirst->pbmi || !pSecond->pbmi) return 0;
    if (pFirst->pbmi->bmiHeader.biBitCount != 8 || pSecond->pbmi->bmiHeader.biBitCount != 8) return 0;
    std::vector<DibColor> table(512);
    StartTable(table.data(), 512);
    int used = 1;
    pFirst->lPitch = ViewPitch(*pFirst);
    pSecond->lPitch = ViewPitch(*pSecond);
    if (!UsableView(*pFirst) || !UsableView(*pSecond)) return 0;
    AddPaletteColors(pFirst->pbmi, pFirst->pvBits, pFirst->lPitch, pFirst->pdds, table.data(), &used);
    // The table and used carry over from the first picture, so a colour found in both has its
    // counts added, up to 254.
    AddPaletteColors(pSecond->pbmi, pSecond->pvBits, pSecond->lPitch, pSecond->pdds, table.data(), &used);
    // Colours sorted beyond entry 255 are lost from the palette, and their pixels go to the
    // nearest entry kept.
    for (int i = 0; i < 256; ++i) table[size_t(i)].rgbReserved = 0;
    RemapToPalette(pFirst, table.data());
    RemapToPalette(pSecond, table.data());
    // Blackening waits until both pictures are mapped. With entry 0 black earlier, black pixels
    // would land there instead of in their own counted entry, because ties go to the lowest index.
    for (SurfaceDib* v : {pFirst, pSecond}) {
        DibColor& c = v->pbmi->bmiColors[0];
        c.rgbRed = c.rgbGreen = c.rgbBlue = 0;
    }
    return 1;
}

// Counts distinct index bytes, not distinct colours: two palette entries of the same colour count
// as two. The pixels are read as one run of width times height bytes, so rows must follow each
// other without padding.
int CountUsedColors(const DibInfo* pbmi, const void* pvBits)
{
    if (!pbmi || !pvBits || pbmi->bmiHeader.biWidth < 0) return 0;
    bool seen[256] = {};
    int n = 0;
    size_t count = size_t(pbmi->bmiHeader.biWidth) * size_t(SurfaceDib{const_cast<DibInfo*>(pbmi)}.GetHeight());
    const BYTE* p = static_cast<const BYTE*>(pvBits);
    for (size_t i = 0; i < count; ++i)
        if (!seen[p[i]]) {
            seen[p[i]] = true;
            ++n;
        }
    return n;
}
