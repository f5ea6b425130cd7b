// Surfaces: memory, locks, blits, flips, colour keys, palettes, loss.
#include "DDObjects.h"
#include "../BackendImpl.h"
#include "../gdi/GdiInternal.h"
#include "win/backend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace kv {

std::atomic<void (*)()> g_pfnFinishDrawing{nullptr};
// The pointer is loaded once, so the test and the call see the same function. Callers here run
// this before taking a surface's m_lock.
void FinishDrawing()
{
    if (void (*fn)() = g_pfnFinishDrawing.load(std::memory_order_relaxed)) fn();
}

namespace {

// A surface another thread has locked: calls with a wait flag try again.
constexpr HRESULT kBusyElsewhere = MAKE_HRESULT(1, 0x876, 0xFFF);

// Only kBusyElsewhere is tried again. A surface held by the calling thread answers
// DDERR_SURFACEBUSY, which returns at once, since waiting for oneself would never end. The call
// must drop its locks before returning, so that the holder can get in and unlock. The private code
// never reaches the program: without a wait it becomes DDERR_SURFACEBUSY.
template <typename F>
HRESULT WaitWhileBusy(bool wait, F call)
{
    HRESULT hr = call();
    while (hr == kBusyElsewhere) {
        if (!wait) return DDERR_SURFACEBUSY;
        std::this_thread::yield();
        hr = call();
    }
    return hr;
}

// Right and bottom are exclusive, so they may equal the width and height; empty and inverted
// rectangles fail.
bool RectInside(const RECT& r, LONG width, LONG height)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width && r.bottom <= height;
}

// A snapshot of a palette for one call; size 0 means there was none.
struct PaletteCopy {
    PALETTEENTRY entries[256] = {};
    int size = 0;
};

void CopyPalette(CPalette* palette, PaletteCopy* copy)
{
    if (!palette) return;
    // Size and entries are read under the palette's own mutex, so they belong together.
    std::lock_guard<std::mutex> lock(palette->Mutex());
    copy->size = palette->Size();
    std::memcpy(copy->entries, palette->Entries(), sizeof(PALETTEENTRY) * size_t(copy->size));
}

} // namespace

CSurface::CSurface(CDirectDraw* owner, const SurfaceSpec& spec)
    : m_pOwner(owner), m_dwWidth(spec.width), m_dwHeight(spec.height), m_format(spec.format),
      m_dwCaps(spec.caps), m_dwCaps2(spec.caps2)
{
    MakeLayout(m_format, &m_layout);
    m_pOwner->AddRef();
    if (spec.clientMemory) {
        // The program's memory is used in place, and m_memory stays empty; FlipOnce uses that to
        // choose between exchanging blocks and copying contents.
        m_lPitch = spec.clientPitch;
        m_pBits = spec.clientMemory;
    } else {
        m_lPitch = NaturalPitch(m_dwWidth, m_layout.bitCount);
        // m_pBits points into this vector, so whatever replaces or resizes m_memory must set
        // m_pBits again.
        m_memory.assign(size_t(m_lPitch) * m_dwHeight, 0);
        m_pBits = m_memory.data();
    }
}

CSurface::~CSurface()
{
    // Drawing is finished first, while the pixels still exist.
    FinishDrawing();
    // PresentLocked may have handed out this pointer without a reference, so it is withdrawn
    // before the memory goes.
    ForgetPresentedSurface(this);
    {
        DisplayState& d = Display();
        std::lock_guard<std::mutex> lock(d.lock);
        auto it = std::find(d.surfaces.begin(), d.surfaces.end(), this);
        if (it != d.surfaces.end()) d.surfaces.erase(it);
        int card = m_pOwner->Card();
        // The subtraction is capped at what is recorded, so the unsigned tally cannot wrap: 100 in
        // use less a surface of 150 leaves 0.
        if (m_dwVideoBytes && card >= 0 && size_t(card) < d.videoUsed.size())
            d.videoUsed[size_t(card)] -= std::min(d.videoUsed[size_t(card)], m_dwVideoBytes);
    }
    // The extension goes before the device context, palette and attachments, while the rest of the
    // surface is still whole.
    if (m_pExtensionDestroy) m_pExtensionDestroy(m_pExtension);
    if (m_hdc) GdiDeleteSurfaceDC(m_hdc);
    if (m_pPalette) m_pPalette->Release();
    if (m_pClipper) m_pClipper->Release();
    if (m_pImplicit) m_pImplicit->Release();
    for (CSurface* s : m_attached) s->Release();
    m_dwMagic = 0;
    // The owner goes last: its card number was needed above, and this gives back the reference
    // taken in the constructor.
    m_pOwner->Release();
}

// Null and surfaces that fail Valid() both give null, so callers need one check. The cast itself
// checks nothing: the pointer must come from a CSurface.
CSurface* CSurface::From(IDirectDrawSurface* surface)
{
    auto* p = static_cast<CSurface*>(surface);
    return p && p->Valid() ? p : nullptr;
}

HRESULT CSurface::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirectDrawSurface || riid == IID_IDirectDrawSurface2 ||
        riid == IID_IDirectDrawSurface3 || riid == IID_IDirectDrawSurface4) {
        AddRef();
        *ppv = static_cast<IDirectDrawSurface*>(this);
        return S_OK;
    }
    // The colour control is a separate object, and a new one is made for each query.
    if (riid == IID_IDirectDrawColorControl) {
        *ppv = static_cast<IDirectDrawColorControl*>(new CColorControl(this));
        return S_OK;
    }
    // The provider is copied under the display lock but called after it is released, so it may
    // itself use functions that take that lock.
    KvSurfaceInterfaceProvider provider;
    {
        std::lock_guard<std::mutex> lock(Display().lock);
        provider = Display().surfaceProvider;
    }
    return provider ? provider(this, riid, ppv) : E_NOINTERFACE;
}

ULONG CSurface::AddRef() { return ++m_nRefs; }
ULONG CSurface::Release()
{
    // The count is kept in a local because the object is gone after the delete.
    ULONG n = --m_nRefs;
    if (n == 0) delete this;
    return n;
}

// No reference is added for the child although the destructor releases it, so the caller's
// reference passes to this surface. Counts of zero make FillDesc leave the matching fields out.
void CSurface::SetImplicitChild(CSurface* child, DWORD backBufferCount, DWORD mipCount)
{
    m_pImplicit = child;
    m_dwBackBufferCount = backBufferCount;
    m_dwMipMapCount = mipCount;
}

bool CSurface::HasClipper() { return m_pClipper != nullptr; }

// The caller holds m_lock. The palette is copied into the caller's buffer, which needs room for
// 256 entries and must outlive the view; with a null buffer the view carries no palette.
PixelView CSurface::ViewLocked(PALETTEENTRY* paletteCopy)
{
    PixelView v;
    v.bits = m_pBits;
    v.pitch = m_lPitch;
    v.width = int(m_dwWidth);
    v.height = int(m_dwHeight);
    v.layout = m_layout;
    if (m_layout.palettised && m_pPalette && paletteCopy) {
        std::lock_guard<std::mutex> lock(m_pPalette->Mutex());
        // A 4-bit surface offers only the first 16 entries even of a 256-entry palette, so a
        // nearest-colour search cannot return an index too big for the pixel.
        v.paletteSize = std::min(m_pPalette->Size(), m_layout.bitCount == 4 ? 16 : 256);
        std::memcpy(paletteCopy, m_pPalette->Entries(), sizeof(PALETTEENTRY) * size_t(v.paletteSize));
        v.palette = paletteCopy;
    }
    return v;
}

// ---- Attachments ------------------------------------------------------------------
HRESULT CSurface::AddAttachedSurface(LPDIRECTDRAWSURFACE surface)
{
    CSurface* s = From(surface);
    if (!s || s == this) return DDERR_INVALIDPARAMS;
    // Only a z-buffer can be attached by hand, only to a surface that is not one itself, and the
    // loop below allows one at a time.
    if (!(s->m_dwCaps & DDSCAPS_ZBUFFER) || (m_dwCaps & DDSCAPS_ZBUFFER)) return DDERR_CANNOTATTACHSURFACE;
    std::lock_guard<std::mutex> lock(m_lock);
    if (std::find(m_attached.begin(), m_attached.end(), s) != m_attached.end()) return DDERR_SURFACEALREADYATTACHED;
    for (CSurface* a : m_attached)
        if (a->m_dwCaps & DDSCAPS_ZBUFFER) return DDERR_CANNOTATTACHSURFACE;
    // The list owns this reference until DeleteAttachedSurface or the destructor gives it back.
    s->AddRef();
    m_attached.push_back(s);
    return DD_OK;
}

HRESULT CSurface::DeleteAttachedSurface(DWORD, LPDIRECTDRAWSURFACE surface)
{
    // References are collected under the lock and dropped after it, because a last Release runs a
    // whole destructor, which finishes drawing and takes the display lock.
    std::vector<CSurface*> released;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Null detaches everything attached by hand; the implicit child stays, as it does when
        // named explicitly below.
        if (!surface) {
            released.swap(m_attached);
        } else {
            if (surface == m_pImplicit) return DDERR_CANNOTDETACHSURFACE;
            auto it = std::find(m_attached.begin(), m_attached.end(), From(surface));
            if (it == m_attached.end()) return DDERR_SURFACENOTATTACHED;
            released.push_back(*it);
            m_attached.erase(it);
        }
    }
    for (CSurface* s : released) s->Release();
    return DD_OK;
}

HRESULT CSurface::GetAttachedImpl(DWORD caps, LPDIRECTDRAWSURFACE* ppSurface)
{
    if (!ppSurface) return DDERR_INVALIDPARAMS;
    *ppSurface = nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<CSurface*> candidates;
    // The implicit child comes first, so it wins over a hand-attached surface that has the same
    // capabilities.
    if (m_pImplicit) candidates.push_back(m_pImplicit);
    candidates.insert(candidates.end(), m_attached.begin(), m_attached.end());
    for (CSurface* s : candidates) {
        // Every requested bit must be present, and a request for no bits finds nothing. The caller
        // receives its own reference.
        if (caps && (s->m_dwCaps & caps) == caps) {
            s->AddRef();
            *ppSurface = s;
            return DD_OK;
        }
    }
    return DDERR_NOTFOUND;
}
HRESULT CSurface::GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* ppSurface)
{
    return caps ? GetAttachedImpl(caps->dwCaps, ppSurface) : DDERR_INVALIDPARAMS;
}
HRESULT CSurface::GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE* ppSurface)
{
    return caps ? GetAttachedImpl(caps->dwCaps, ppSurface) : DDERR_INVALIDPARAMS;
}

// ---- Blits --------------------------------------------------------------------------
HRESULT CSurface::Blt(LPRECT destRect, LPDIRECTDRAWSURFACE srcSurface, LPRECT srcRect, DWORD flags, LPDDBLTFX fx)
{
    return WaitWhileBusy((flags & DDBLT_WAIT) != 0, [&] { return BltOnce(destRect, srcSurface, srcRect, flags, fx); });
}

// One attempt at a fill or a copy, under the locks of the surfaces involved. It gives
// kBusyElsewhere when another thread holds one of them, and Blt decides whether to start over;
// nothing has been drawn by then, so a repeat is harmless.
HRESULT CSurface::BltOnce(LPRECT destRect, LPDIRECTDRAWSURFACE srcSurface, LPRECT srcRect, DWORD flags, LPDDBLTFX fx)
{
    FinishDrawing();
    const RECT whole = {0, 0, LONG(m_dwWidth), LONG(m_dwHeight)};
    if (flags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL)) {
        if (!fx || fx->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
        if ((flags & DDBLT_DEPTHFILL) && !m_layout.zbuffer) return DDERR_INVALIDPARAMS;
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bLost) return DDERR_SURFACELOST;
        // This is asked before Busy() so that another thread's hold leads to a retry and not to
        // the final DDERR_SURFACEBUSY.
        if (BusyElsewhere()) return kBusyElsewhere;
        if (Busy()) return DDERR_SURFACEBUSY;
        RECT r = destRect ? *destRect : whole;
        if (!RectInside(r, whole.right, whole.bottom)) {
            if (!HasClipper()) return DDERR_INVALIDRECT;
            // With a clipper the rectangle is trimmed: {-10, 0, 20, 5} becomes {0, 0, 20, 5}. One
            // that lies wholly outside succeeds without drawing.
            r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, whole.right), std::min(r.bottom, whole.bottom)};
            if (r.left >= r.right || r.top >= r.bottom) return DD_OK;
        }
        const DWORD value = (flags & DDBLT_DEPTHFILL ? fx->dwFillDepth : fx->dwFillColor) & m_layout.pixelMask;
        for (LONG y = r.top; y < r.bottom; ++y) {
            BYTE* row = m_pBits + ptrdiff_t(y) * m_lPitch;
            // 16-bit rows are filled as whole words; other depths go through WritePixel, which for
            // 4 bits also preserves the neighbour in the shared byte.
            if (m_layout.bitCount == 16) {
                uint16_t* p = reinterpret_cast<uint16_t*>(row) + r.left;
                std::fill(p, p + (r.right - r.left), uint16_t(value));
            } else {
                for (LONG x = r.left; x < r.right; ++x) WritePixel(row, int(x), m_layout.bitCount, value);
            }
        }
        if (IsPrimary()) PresentLocked();
        return DD_OK;
    }

    CSurface* src = From(srcSurface);
    if (!src) return DDERR_INVALIDPARAMS;
    std::unique_lock<std::mutex> lockDst(m_lock, std::defer_lock);
    std::unique_lock<std::mutex> lockSrc(src->m_lock, std::defer_lock);
    // Within one surface there is a single mutex, and locking it twice would hang or worse. For
    // two surfaces std::lock avoids the deadlock of one thread copying A to B while another copies
    // B to A.
    if (src == this) lockDst.lock();
    else std::lock(lockDst, lockSrc);

    if (m_bLost || src->m_bLost) return DDERR_SURFACELOST;
    if (BusyElsewhere() || src->BusyElsewhere()) return kBusyElsewhere;
    if (Busy() || src->Busy()) return DDERR_SURFACEBUSY;
    // Depth values have no colour, so they can be copied only to another z-buffer.
    if (m_layout.zbuffer != src->m_layout.zbuffer) return DDERR_INVALIDPARAMS;

    RECT s = srcRect ? *srcRect : RECT{0, 0, LONG(src->m_dwWidth), LONG(src->m_dwHeight)};
    RECT d = destRect ? *destRect : whole;
    // The source is never clipped: even with a clipper it must lie inside its surface.
    if (!RectInside(s, LONG(src->m_dwWidth), LONG(src->m_dwHeight))) return DDERR_INVALIDRECT;
    if (!RectInside(d, whole.right, whole.bottom)) {
        // Only a clipper lets a destination reach outside; the source follows in proportion.
        if (!HasClipper() || d.left >= d.right || d.top >= d.bottom) return DDERR_INVALIDRECT;
        RECT c = {std::max(d.left, 0), std::max(d.top, 0), std::min(d.right, whole.right), std::min(d.bottom, whole.bottom)};
        if (c.left >= c.right || c.top >= c.bottom) return DD_OK;
        const int64_t dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
        // The source loses the same share as the destination. For d from -10 to 30 and a source 20
        // wide starting at 0, dw is 40 and the new left edge is 10 * 20 / 40 = 5. The products are
        // 64-bit so that large rectangles do not overflow.
        RECT cs = {LONG(s.left + (c.left - d.left) * sw / dw), LONG(s.top + (c.top - d.top) * sh / dh),
                   LONG(s.left + (c.right - d.left) * sw / dw), LONG(s.top + (c.bottom - d.top) * sh / dh)};
        // Rounding down can leave nothing: a source 1 wide stretched to 40 and cut at 30 gives 0
        // to 0. One pixel is then kept; it is still inside the source, because the left edge
        // always rounds to less than the old right edge.
        if (cs.right <= cs.left) cs.right = cs.left + 1;
        if (cs.bottom <= cs.top) cs.bottom = cs.top + 1;
        d = c;
        s = cs;
    }

    bool useKey = false;
    DDCOLORKEY key = {};
    // The key in fx takes precedence over the surface's own. DDBLT_KEYSRC on a source without a
    // key gives a plain copy.
    if (flags & DDBLT_KEYSRCOVERRIDE) {
        if (!fx || fx->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
        useKey = true;
        key = fx->ddckSrcColorkey;
    } else if ((flags & DDBLT_KEYSRC) && src->m_bHasSrcKey) {
        useKey = true;
        key = src->m_srcKey;
    }

    // These buffers back the views' palettes until StretchCopy returns, so a palette change on
    // another thread cannot affect a copy halfway.
    PALETTEENTRY dstPalette[256], srcPalette[256];
    PixelView dv = ViewLocked(dstPalette);
    PixelView sv = src->ViewLocked(srcPalette);
    std::vector<BYTE> temp;
    if (src == this) {
        // The source may overlap the destination: read it from a copy.
        LONG rowBytes = LONG((int64_t(s.right) * m_layout.bitCount + 7) / 8);
        // Each row is copied from its first byte up to s.right, so s.left keeps its meaning. At 4
        // bits with s.right = 5 a row takes (20 + 7) / 8 = 3 bytes.
        temp.resize(size_t(rowBytes) * size_t(s.bottom - s.top));
        for (LONG y = s.top; y < s.bottom; ++y)
            std::memcpy(temp.data() + size_t(y - s.top) * size_t(rowBytes), m_pBits + ptrdiff_t(y) * m_lPitch, size_t(rowBytes));
        // The view now starts at the old s.top, so the rectangle moves up to match: rows 2 to 6
        // become 0 to 4.
        sv.bits = temp.data();
        sv.pitch = rowBytes;
        sv.height = int(s.bottom - s.top);
        s.bottom -= s.top;
        s.top = 0;
    }
    StretchCopy(dv, d, sv, s, useKey, key.dwColorSpaceLowValue, key.dwColorSpaceHighValue);
    if (IsPrimary()) PresentLocked();
    return DD_OK;
}

HRESULT CSurface::BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE srcSurface, LPRECT srcRect, DWORD trans)
{
    CSurface* src = From(srcSurface);
    if (!src) return DDERR_INVALIDPARAMS;
    if (HasClipper()) return DDERR_BLTFASTCANTCLIP;
    RECT s = srcRect ? *srcRect : RECT{0, 0, LONG(src->m_dwWidth), LONG(src->m_dwHeight)};
    // Larger values would turn negative in the conversion to LONG below.
    if (x > 0x7FFFFFFFu || y > 0x7FFFFFFFu) return DDERR_INVALIDRECT;
    // The sums are 64-bit, so a position near the limit plus a width cannot wrap round and pass
    // the test.
    int64_t right = int64_t(x) + (int64_t(s.right) - s.left), bottom = int64_t(y) + (int64_t(s.bottom) - s.top);
    if (right > int64_t(m_dwWidth) || bottom > int64_t(m_dwHeight)) return DDERR_INVALIDRECT;
    RECT d = {LONG(x), LONG(y), LONG(right), LONG(bottom)};
    DWORD flags = (trans & DDBLTFAST_WAIT) ? DDBLT_WAIT : 0u;
    if (trans & DDBLTFAST_SRCCOLORKEY) flags |= DDBLT_KEYSRC;   // as Blt: without a key, a plain copy
    // The source rectangle has not been checked yet; BltOnce refuses one that is empty or reaches
    // outside the source.
    return Blt(&d, srcSurface, &s, flags, nullptr);
}

HRESULT CSurface::Flip(LPDIRECTDRAWSURFACE target, DWORD flags)
{
    // The exchange happens at the display's vertical blank.
    if ((m_dwCaps & DDSCAPS_FLIP) && m_pImplicit) BackendWaitForVerticalBlank();
    // The blank is waited for once, before any surface lock is taken; only FlipOnce is repeated
    // while another thread holds a buffer.
    return WaitWhileBusy((flags & DDFLIP_WAIT) != 0, [&] { return FlipOnce(target, flags); });
}

HRESULT CSurface::FlipOnce(LPDIRECTDRAWSURFACE target, DWORD)
{
    FinishDrawing();
    // Only the front buffer of a flipping chain can be flipped, which is also why the picture is
    // presented at the end without asking IsPrimary().
    if (!(m_dwCaps & DDSCAPS_FLIP) || !m_pImplicit || !(m_dwCaps & DDSCAPS_FRONTBUFFER)) return DDERR_NOTFLIPPABLE;
    CSurface* back = m_pImplicit;
    // The chain is this surface and its implicit child, so a target can only name that child.
    if (target && From(target) != back) return DDERR_INVALIDPARAMS;
    // Both mutexes are taken together without risk of deadlock, and held until the new picture has
    // been presented.
    std::scoped_lock lock(m_lock, back->m_lock);
    if (m_bLost || back->m_bLost) return DDERR_SURFACELOST;
    if (BusyElsewhere() || back->BusyElsewhere()) return kBusyElsewhere;
    if (Busy() || back->Busy()) return DDERR_SURFACEBUSY;
    // A true exchange: the back buffer then holds the picture that was shown.
    // The surfaces exchange their memory; renderers take a surface's memory
    // afresh for each call, and no lock or device context is open now.
    if (!m_memory.empty() && m_pBits == m_memory.data() && !back->m_memory.empty() &&
        back->m_pBits == back->m_memory.data() && m_lPitch == back->m_lPitch && m_dwHeight == back->m_dwHeight) {
        // Swapping the vectors moves no pixels, but each block now belongs to the other surface,
        // so both m_pBits must be set again. Otherwise each surface would go on drawing into the
        // other's memory.
        std::swap(m_memory, back->m_memory);
        m_pBits = m_memory.data();
        back->m_pBits = back->m_memory.data();
    } else {
        // Memory of the program's own: the contents move, block by block.
        const size_t bytes = size_t(m_lPitch) * m_dwHeight;
        // A fixed buffer avoids allocating a whole picture; the last round is shorter, so 40000
        // bytes go as 16384, 16384 and 7232.
        BYTE block[16384];
        for (size_t done = 0; done < bytes; done += sizeof(block)) {
            const size_t n = std::min(sizeof(block), bytes - done);
            std::memcpy(block, m_pBits + done, n);
            std::memcpy(m_pBits + done, back->m_pBits + done, n);
            std::memcpy(back->m_pBits + done, block, n);
        }
    }
    PresentLocked();
    return DD_OK;
}

// Blits and flips are complete when their calls return, so there is never one pending to report,
// only a loss.
HRESULT CSurface::GetBltStatus(DWORD) { return m_bLost ? DDERR_SURFACELOST : DD_OK; }
HRESULT CSurface::GetFlipStatus(DWORD) { return m_bLost ? DDERR_SURFACELOST : DD_OK; }

HRESULT CSurface::GetCaps(LPDDSCAPS caps)
{
    if (!caps) return DDERR_INVALIDPARAMS;
    caps->dwCaps = m_dwCaps;
    return DD_OK;
}
HRESULT CSurface::GetCaps(LPDDSCAPS2 caps)
{
    if (!caps) return DDERR_INVALIDPARAMS;
    *caps = {m_dwCaps, m_dwCaps2, 0, 0};
    return DD_OK;
}

HRESULT CSurface::GetClipper(LPDIRECTDRAWCLIPPER* ppClipper)
{
    if (!ppClipper) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_lock);
    *ppClipper = m_pClipper;
    if (!m_pClipper) return DDERR_NOCLIPPERATTACHED;
    // The reference is added under the lock, so a SetClipper on another thread cannot release the
    // clipper before the caller owns it.
    m_pClipper->AddRef();
    return DD_OK;
}
HRESULT CSurface::SetClipper(LPDIRECTDRAWCLIPPER clipper)
{
    auto* c = static_cast<CClipper*>(clipper);
    CClipper* old;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The new clipper is referenced before the old one is released, so setting the same one
        // again cannot destroy it. Null removes the clipper.
        if (c) c->AddRef();
        old = m_pClipper;
        m_pClipper = c;
    }
    if (old) old->Release();
    return DD_OK;
}

// ---- Colour keys and palettes ------------------------------------------------------------
HRESULT CSurface::GetColorKey(DWORD flags, LPDDCOLORKEY key)
{
    if (!key) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_lock);
    // The source key is answered when both flags are given.
    if (flags & DDCKEY_SRCBLT) {
        if (!m_bHasSrcKey) return DDERR_NOCOLORKEY;
        *key = m_srcKey;
        return DD_OK;
    }
    if (flags & DDCKEY_DESTBLT) {
        if (!m_bHasDestKey) return DDERR_NOCOLORKEY;
        *key = m_destKey;
        return DD_OK;
    }
    return DDERR_INVALIDPARAMS;
}

HRESULT CSurface::SetColorKey(DWORD flags, LPDDCOLORKEY key)
{
    const bool src = (flags & DDCKEY_SRCBLT) != 0, dest = (flags & DDCKEY_DESTBLT) != 0;
    // Equal means neither or both flags were given; exactly one key is set per call.
    if (src == dest) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bLost) return DDERR_SURFACELOST;
    // A null key removes the key: the flag goes false and the stored range is cleared.
    DDCOLORKEY k = {};
    if (key) {
        k = *key;
        // Without DDCKEY_COLORSPACE only the low value counts, so the range becomes a single
        // colour.
        if (!(flags & DDCKEY_COLORSPACE)) k.dwColorSpaceHighValue = k.dwColorSpaceLowValue;
    }
    (src ? m_bHasSrcKey : m_bHasDestKey) = key != nullptr;
    (src ? m_srcKey : m_destKey) = k;
    return DD_OK;
}

HRESULT CSurface::GetPalette(LPDIRECTDRAWPALETTE* ppPalette)
{
    if (!ppPalette) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_lock);
    *ppPalette = m_pPalette;
    if (!m_pPalette) return DDERR_NOPALETTEATTACHED;
    m_pPalette->AddRef();
    return DD_OK;
}

HRESULT CSurface::SetPalette(LPDIRECTDRAWPALETTE palette)
{
    auto* p = static_cast<CPalette*>(palette);
    CPalette* old;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bLost) return DDERR_SURFACELOST;
        // The order is as in SetClipper: reference the new one, swap, and release the old one
        // outside the lock.
        if (p) p->AddRef();
        old = m_pPalette;
        m_pPalette = p;
    }
    if (old) old->Release();
    return DD_OK;
}

// ---- Descriptions and locks ---------------------------------------------------------------
HRESULT CSurface::GetPixelFormat(LPDDPIXELFORMAT format)
{
    if (!format) return DDERR_INVALIDPARAMS;
    *format = m_format;
    return DD_OK;
}

// Serves both description versions; callers hold m_lock and have checked dwSize, because this
// overwrites sizeof(DESC) bytes. The surface pointer stays null unless withPointer is set, so a
// plain description never gives access to the pixels.
template <typename DESC>
void CSurface::FillDesc(DESC* desc, bool withPointer)
{
    std::memset(desc, 0, sizeof(DESC));
    desc->dwSize = sizeof(DESC);
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwHeight = m_dwHeight;
    desc->dwWidth = m_dwWidth;
    desc->lPitch = m_lPitch;
    desc->ddpfPixelFormat = m_format;
    desc->ddsCaps.dwCaps = m_dwCaps;
    // The older structure has no dwCaps2; if constexpr keeps this statement from being compiled
    // for it.
    if constexpr (sizeof(DESC) == sizeof(DDSURFACEDESC2)) desc->ddsCaps.dwCaps2 = m_dwCaps2;
    if (m_dwBackBufferCount) {
        desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc->dwBackBufferCount = m_dwBackBufferCount;
    }
    // A z-buffer reports its depth and never a mip count, even if one was set.
    if (m_layout.zbuffer) {
        desc->dwFlags |= DDSD_ZBUFFERBITDEPTH;
        desc->dwZBufferBitDepth = DWORD(m_layout.bitCount);
    } else if (m_dwMipMapCount) {
        desc->dwFlags |= DDSD_MIPMAPCOUNT;
        desc->dwMipMapCount = m_dwMipMapCount;
    }
    if (m_bHasSrcKey) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt = m_srcKey;
    }
    if (m_bHasDestKey) {
        desc->dwFlags |= DDSD_CKDESTBLT;
        desc->ddckCKDestBlt = m_destKey;
    }
    if (withPointer) {
        desc->dwFlags |= DDSD_LPSURFACE;
        desc->lpSurface = m_pBits;
    }
}

HRESULT CSurface::GetSurfaceDesc(LPDDSURFACEDESC desc)
{
    // The size tells which version of the structure the caller has, so it must match exactly.
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_lock);
    FillDesc(desc, false);
    return DD_OK;
}
HRESULT CSurface::GetSurfaceDesc(LPDDSURFACEDESC2 desc)
{
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_lock);
    FillDesc(desc, false);
    return DD_OK;
}

HRESULT CSurface::IsLost() { return m_bLost ? DDERR_SURFACELOST : DD_OK; }

// Locks nest within one thread. A surface locked by another thread is waited
// for with DDLOCK_WAIT, and answers DDERR_WASSTILLDRAWING without it.
template <typename DESC>
HRESULT CSurface::LockImpl(LPRECT rect, DESC* desc, DWORD flags)
{
    FinishDrawing();
    if (!desc || desc->dwSize != sizeof(DESC)) return DDERR_INVALIDPARAMS;
    // Each round takes the mutex afresh and yields without it, so the thread that holds the
    // surface can reach Unlock. Loss is checked again every time, which ends the wait if the
    // surface is lost meanwhile.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_bLost) return DDERR_SURFACELOST;
            if (!BusyElsewhere()) {
                // An open device context rules out a lock even on the same thread, whereas a
                // second lock there simply nests.
                if (m_hdc) return DDERR_SURFACEBUSY;
                if (rect && !RectInside(*rect, LONG(m_dwWidth), LONG(m_dwHeight))) return DDERR_INVALIDRECT;
                FillDesc(desc, true);
                // The description still gives the size of the whole surface; only the pointer
                // moves. For left 3, top 2, 16 bits and a pitch of 128 it advances 2 * 128 + 6 =
                // 262 bytes. At 4 bits an odd left edge points at the byte shared with the pixel
                // before it.
                if (rect)
                    desc->lpSurface = m_pBits + ptrdiff_t(rect->top) * m_lPitch + (ptrdiff_t(rect->left) * m_layout.bitCount) / 8;
                // Marked and counted under the same lock as the test above, so no other thread can
                // take the surface in between. The failures above return before this and need no
                // Unlock.
                MarkBusy();
                ++m_nLocks;
                return DD_OK;
            }
            if (!(flags & DDLOCK_WAIT)) return DDERR_WASSTILLDRAWING;
        }
        std::this_thread::yield();
    }
}
HRESULT CSurface::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE) { return LockImpl(rect, desc, flags); }
HRESULT CSurface::Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE) { return LockImpl(rect, desc, flags); }

HRESULT CSurface::Unlock(LPVOID)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_nLocks == 0) return DDERR_NOTLOCKED;
    --m_nLocks;
    // Only the outermost unlock shows the picture, so nested locks present once. A lost primary is
    // still unlocked, but not presented.
    if (m_nLocks == 0 && IsPrimary() && !m_bLost) PresentLocked();
    return DD_OK;
}

HRESULT CSurface::Restore()
{
    FinishDrawing();
    HRESULT hr = DD_OK;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Only the primary and back buffers are tied to the display mode; other surfaces come back
        // regardless of it.
        if (m_bLost && (IsPrimary() || (m_dwCaps & DDSCAPS_BACKBUFFER))) {
            KvDisplayMode mode;
            {
                // The display lock is taken inside the surface's lock. Code that took them the
                // other way round could deadlock with this.
                std::lock_guard<std::mutex> displayLock(Display().lock);
                mode = Display().mode;
            }
            if (mode.dwWidth != m_dwWidth || mode.dwHeight != m_dwHeight ||
                !SameFormat(DisplayFormat(mode.dwBitCount), m_format))
                return DDERR_WRONGMODE;
        }
        m_bLost = false;
    }
    // The back buffer and the mip levels come back with their surface.
    if (m_pImplicit) hr = m_pImplicit->Restore();
    return hr;
}

HRESULT CSurface::GetDDInterface(LPVOID* ppDD)
{
    if (!ppDD) return DDERR_INVALIDPARAMS;
    m_pOwner->AddRef();
    *ppDD = static_cast<IDirectDraw*>(m_pOwner);
    return DD_OK;
}

// Page locking has nothing to do here and just reports success.
HRESULT CSurface::PageLock(DWORD) { return DD_OK; }
HRESULT CSurface::PageUnlock(DWORD) { return DD_OK; }

// ---- Device contexts ---------------------------------------------------------------------
HRESULT CSurface::GetDC(HDC* phdc)
{
    FinishDrawing();
    if (!phdc) return DDERR_INVALIDPARAMS;
    *phdc = nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bLost) return DDERR_SURFACELOST;
    // One device context at a time, and none while the surface is locked; LockImpl refuses the
    // opposite case.
    if (m_hdc) return DDERR_DCALREADYCREATED;
    if (m_nLocks) return DDERR_SURFACEBUSY;
    MarkBusy();
    if (m_layout.zbuffer) return DDERR_CANTCREATEDC;
    PixelView v = ViewLocked(nullptr);
    if (m_layout.palettised && m_pPalette) {
        // The device context stays open after this call, so a palette copied to the stack would be
        // gone too soon. The view points at the palette object's own entries instead.
        v.palette = m_pPalette->Entries();
        v.paletteSize = std::min(m_pPalette->Size(), m_layout.bitCount == 4 ? 16 : 256);
    }
    m_hdc = GdiCreateSurfaceDC(v);
    if (!m_hdc) return DDERR_CANTCREATEDC;
    *phdc = m_hdc;
    return DD_OK;
}

HRESULT CSurface::ReleaseDC(HDC hdc)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Only the handle given out by GetDC is accepted; a wrong one leaves the open context alone.
    if (!m_hdc || hdc != m_hdc) return DDERR_NODC;
    GdiDeleteSurfaceDC(m_hdc);
    m_hdc = nullptr;
    // What was drawn through the context becomes visible now, as with the last Unlock.
    if (IsPrimary() && !m_bLost) PresentLocked();
    return DD_OK;
}

// ---- Presentation --------------------------------------------------------------------------
namespace {
// KvHoldPresentation: the depth of the hold on this thread and the primary it held back.
thread_local int t_nPresentHold = 0;
// Carries a reference, taken in PresentLocked and given back by KvHoldPresentation, so a primary
// the program releases during a hold survives until it is shown.
thread_local CSurface* t_pHeldPrimary = nullptr;
// Threads that hold their presents back now.
std::atomic<int> g_nHoldingThreads{0};
} // namespace

// The callback that PresentLocked registers when no rows are needed; pSurface is the CSurface it
// passed. The result has no padding: width * height pixels, top row first as in the surface.
void CSurface::ReadPresentedPicture(void* pSurface, std::vector<uint32_t>* pPixels, int* pWidth, int* pHeight)
{
    CSurface* s = static_cast<CSurface*>(pSurface);
    // A picture that another thread is drawing (the pointer over the screen, say) is waited
    // for, up to a second, so that it is read whole.
    const int nOwnHold = t_nPresentHold > 0 ? 1 : 0;
    std::unique_lock<std::mutex> lock(s->m_lock);
    // The caller's own hold is allowed for, since otherwise a thread reading during its hold would
    // wait the full second for itself. After 1000 tries the picture is read as it stands.
    for (int nTries = 0; nTries < 1000 && (s->BusyElsewhere() || g_nHoldingThreads.load() > nOwnHold); ++nTries) {
        // The lock is dropped while sleeping, so the drawing thread can get at the surface and
        // finish.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.lock();
    }
    PaletteCopy palette;
    if (s->m_layout.palettised) CopyPalette(s->m_pPalette, &palette);
    pPixels->resize(size_t(s->m_dwWidth) * s->m_dwHeight);
    KvConvertTo32(s->m_pBits, s->m_lPitch, s->m_format, s->m_layout.palettised && palette.size ? palette.entries : nullptr,
                  s->m_dwWidth, s->m_dwHeight, pPixels->data(), LONG(s->m_dwWidth));
    *pWidth = int(s->m_dwWidth);
    *pHeight = int(s->m_dwHeight);
}

// The caller holds m_lock. During a hold the picture is only noted; otherwise it is either
// registered for reading later or handed over now.
void CSurface::PresentLocked()
{
    if (t_nPresentHold > 0) {
        // Only the latest primary is remembered, and repeated presents of the same one add no
        // further references.
        if (t_pHeldPrimary != this) {
            AddRef();
            if (t_pHeldPrimary) t_pHeldPrimary->Release();
            t_pHeldPrimary = this;
        }
        return;
    }
    // Without a window nobody sees the picture until it is asked for: then it is read from
    // the surface (which stays the screen until another is presented).
    if (!PresentNeedsRows()) {
        // No reference is taken for this pointer; the destructor withdraws it through
        // ForgetPresentedSurface.
        PresentSurfaceLater(this, &CSurface::ReadPresentedPicture);
        return;
    }
    // The backend turns the rows into 32-bit pixels only when someone reads the picture.
    PaletteCopy palette;
    if (m_layout.palettised) CopyPalette(m_pPalette, &palette);
    PresentSurfacePicture(m_pBits, m_lPitch, m_format, m_layout.palettised && palette.size ? palette.entries : nullptr,
                          int(m_dwWidth), int(m_dwHeight));
}

void CSurface::Present()
{
    // For callers that do not hold m_lock: std::mutex is not recursive, so with the lock held they
    // must use PresentLocked.
    FinishDrawing();
    std::lock_guard<std::mutex> lock(m_lock);
    PresentLocked();
}

// ---- Layer services ----------------------------------------------------------------------------
void CSurface::GetMemory(KvSurfaceMemory* pMemory)
{
    // The lock makes the values consistent with each other, but the pointer is only a snapshot: a
    // flip can give this block to the other buffer, so it should be fetched again for each use.
    std::lock_guard<std::mutex> lock(m_lock);
    pMemory->pBits = m_pBits;
    pMemory->lPitch = m_lPitch;
    pMemory->dwWidth = m_dwWidth;
    pMemory->dwHeight = m_dwHeight;
    pMemory->format = m_format;
    pMemory->dwCaps = m_dwCaps;
    pMemory->dwCaps2 = m_dwCaps2;
}

void CSurface::SetExtension(void* data, void (*destroy)(void*))
{
    void* oldData;
    void (*oldDestroy)(void*);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        oldData = m_pExtension;
        oldDestroy = m_pExtensionDestroy;
        m_pExtension = data;
        m_pExtensionDestroy = destroy;
    }
    // The callback runs outside the lock, so it may use the surface. Setting the same data again
    // does not destroy it, only replaces its destroy function.
    if (oldDestroy && oldData != data) oldDestroy(oldData);
}

void* CSurface::Extension()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pExtension;
}

} // namespace kv

using namespace kv;

bool KvGetSurfaceMemory(IDirectDrawSurface* surface, KvSurfaceMemory* pMemory)
{
    CSurface* s = CSurface::From(surface);
    if (!s || !pMemory) return false;
    s->GetMemory(pMemory);
    return true;
}

// Null switches the hook off, as FinishDrawing then does nothing.
void KvSetDrawingFinisher(void (*fn)()) { kv::g_pfnFinishDrawing.store(fn, std::memory_order_relaxed); }

void KvMarkSurfaceLost(IDirectDrawSurface* surface)
{
    // Drawing is finished before the surface is marked, and this happens even when the surface
    // turns out to be invalid.
    kv::FinishDrawing();
    if (CSurface* s = CSurface::From(surface)) s->MarkLost();
}

IDirectDraw* KvGetSurfaceOwner(IDirectDrawSurface* surface)
{
    CSurface* s = CSurface::From(surface);
    return s ? s->Owner() : nullptr;
}

void KvSetSurfaceExtension(IDirectDrawSurface* surface, void* data, void (*destroy)(void*))
{
    if (CSurface* s = CSurface::From(surface)) s->SetExtension(data, destroy);
}

void* KvGetSurfaceExtension(IDirectDrawSurface* surface)
{
    CSurface* s = CSurface::From(surface);
    return s ? s->Extension() : nullptr;
}

// Holds nest per thread, and three blits to the primary inside one hold show a single picture at
// its end. The global counter counts threads, not calls, so only the outermost begin and end
// change it.
void KvHoldPresentation(bool bHold)
{
    if (bHold) {
        if (t_nPresentHold++ == 0) g_nHoldingThreads.fetch_add(1);
        return;
    }
    // An end without a begin is ignored, and an inner end only lowers the depth.
    if (t_nPresentHold == 0 || --t_nPresentHold > 0) return;
    g_nHoldingThreads.fetch_sub(1);
    if (CSurface* pSurface = t_pHeldPrimary) {
        // The depth is already zero, so Present really shows the picture. Release comes after it
        // because the hold's reference may be the last one.
        t_pHeldPrimary = nullptr;
        pSurface->Present();
        pSurface->Release();
    }
}
