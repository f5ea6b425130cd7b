// The DirectDraw objects of the platform layer.
#pragma once

#include "Pixels.h"
#include "win/ddlayer.h"
#include "win/devicedesc.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace kv {

// Declares the reference-counted objects that an application reaches through the DirectDraw
// interfaces, and the one display record they share. A CDirectDraw makes palettes, clippers and
// surfaces; a surface is built from a SurfaceSpec, keeps its pixel bits, pitch and format, and may
// point to a palette, a clipper, an implicit child and attached surfaces. Pixels are reached
// between Lock and Unlock or GetDC and ReleaseDC, and Present sends the picture on. Palettes and
// surfaces have a mutex of their own, while the mode, the exclusive objects and the video memory
// counts sit behind the lock in DisplayState.
class CDirectDraw;

// Draws what Direct3D still holds back (see KvSetDrawingFinisher).
void FinishDrawing();

class CPalette final : public IDirectDrawPalette {
public:
    CPalette(DWORD caps, const PALETTEENTRY* entries);
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetCaps(LPDWORD pCaps) override;
    HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY entries) override;
    HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) override;

    int Size() const { return m_nSize; }
    // The entries; stable for the palette's life. Readers copy under Lock().
    const PALETTEENTRY* Entries() const { return m_entries; }
    // Lent out so that a reader can hold it across a whole copy of Entries(), whose address stays
    // put while SetEntries may change the contents. It is not recursive: a thread that holds it
    // must not lock it again.
    std::mutex& Mutex() { return m_lock; }

private:
    // Starts at 1, so the creator already holds a reference and owes one Release without an
    // AddRef. Atomic because threads may add and release at the same time.
    std::atomic<ULONG> m_nRefs{1};
    DWORD m_dwCaps;
    int m_nSize;
    std::mutex m_lock;
    // Room for 256 entries whatever m_nSize says, so an 8-bit pixel used as an index stays inside
    // the array even with a smaller palette.
    PALETTEENTRY m_entries[256] = {};
};

class CClipper final : public IDirectDrawClipper {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetHWnd(HWND* pHwnd) override;
    HRESULT SetHWnd(DWORD flags, HWND hwnd) override;

private:
    std::atomic<ULONG> m_nRefs{1};
    // Null until a window is set. Atomic, so one thread can read the handle while another replaces
    // it, without a mutex.
    std::atomic<HWND> m_hwnd{nullptr};
};

class CColorControl final : public IDirectDrawColorControl {
public:
    explicit CColorControl(IDirectDrawSurface* surface);
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetColorControls(LPDDCOLORCONTROL controls) override;
    HRESULT SetColorControls(LPDDCOLORCONTROL controls) override;

private:
    std::atomic<ULONG> m_nRefs{1};
    // The implicit destructor leaves a plain pointer alone, so a reference held through it has to
    // be given back explicitly.
    IDirectDrawSurface* m_pSurface;
};

struct SurfaceSpec {
    DWORD width = 0, height = 0;
    DDPIXELFORMAT format = {};
    DWORD caps = 0, caps2 = 0;
    // The spec only carries this address and frees nothing when it goes out of scope.
    BYTE* clientMemory = nullptr;
    LONG clientPitch = 0;
};

class CSurface final : public IDirectDrawSurface {
public:
    CSurface(CDirectDraw* owner, const SurfaceSpec& spec);
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE surface) override;
    HRESULT DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE surface) override;
    HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx) override;
    HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE src, LPRECT srcRect, DWORD trans) override;
    HRESULT Flip(LPDIRECTDRAWSURFACE target, DWORD flags) override;
    HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* ppSurface) override;
    HRESULT GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE* ppSurface) override;
    HRESULT GetBltStatus(DWORD flags) override;
    HRESULT GetFlipStatus(DWORD flags) override;
    HRESULT GetCaps(LPDDSCAPS caps) override;
    HRESULT GetCaps(LPDDSCAPS2 caps) override;
    HRESULT GetClipper(LPDIRECTDRAWCLIPPER* ppClipper) override;
    HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) override;
    HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT GetDC(HDC* phdc) override;
    HRESULT ReleaseDC(HDC hdc) override;
    HRESULT GetPalette(LPDIRECTDRAWPALETTE* ppPalette) override;
    HRESULT SetPalette(LPDIRECTDRAWPALETTE palette) override;
    HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) override;
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) override;
    HRESULT IsLost() override;
    HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
    HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) override;
    HRESULT Unlock(LPVOID pointerOrRect) override;
    HRESULT Restore() override;
    HRESULT GetDDInterface(LPVOID* ppDD) override;
    HRESULT PageLock(DWORD flags) override;
    HRESULT PageUnlock(DWORD flags) override;

    // Layer services.
    bool Valid() const { return m_dwMagic == kMagic; }
    // Only raises an atomic flag: it takes no lock and leaves the pixel memory as it is.
    void MarkLost() { m_bLost = true; }
    bool IsManaged() const { return (m_dwCaps2 & DDSCAPS2_TEXTUREMANAGE) != 0; }
    bool IsPrimary() const { return (m_dwCaps & DDSCAPS_PRIMARYSURFACE) != 0; }
    bool InSystemMemory() const { return (m_dwCaps & DDSCAPS_SYSTEMMEMORY) != 0; }
    DWORD VideoBytes() const { return m_dwVideoBytes; }
    // Stores the figure and nothing more; the count for the card in DisplayState::videoUsed is not
    // changed by this call.
    void SetVideoBytes(DWORD bytes) { m_dwVideoBytes = bytes; }
    CDirectDraw* Owner() const { return m_pOwner; }
    void GetMemory(KvSurfaceMemory* pMemory);
    // The data comes with its own destroy function because its type is unknown here; a void
    // pointer could not be deleted properly.
    void SetExtension(void* data, void (*destroy)(void*));
    void* Extension();
    // Links made at creation: the flip chain's back buffer and the next mip level.
    void SetImplicitChild(CSurface* child, DWORD backBufferCount, DWORD mipCount);
    // Shows the picture: converts to 32 bits and hands it to the backend.
    void Present();
    const DDPIXELFORMAT& Format() const { return m_format; }
    DWORD Width() const { return m_dwWidth; }
    DWORD Height() const { return m_dwHeight; }

    static CSurface* From(IDirectDrawSurface* surface);

private:
    // Private, so outside code can neither delete a surface nor put one on the stack; its life
    // runs through the reference count.
    ~CSurface() override;
    template <typename DESC> void FillDesc(DESC* desc, bool withPointer);
    template <typename DESC> HRESULT LockImpl(LPRECT rect, DESC* desc, DWORD flags);
    // Takes a single DWORD of caps, so both public overloads can share it; the further words of a
    // DDSCAPS2 have no way into the match.
    HRESULT GetAttachedImpl(DWORD caps, LPDIRECTDRAWSURFACE* ppSurface);
    HRESULT BltOnce(LPRECT destRect, LPDIRECTDRAWSURFACE src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx);
    HRESULT FlipOnce(LPDIRECTDRAWSURFACE target, DWORD flags);
    // Locked or with its DC out; by another thread than the caller's.
    bool Busy() const { return m_nLocks > 0 || m_hdc != nullptr; }
    // Testing Busy() first matters, since m_busyThread keeps its old value after the last unlock.
    // While thread A holds a lock this is false for A and true for B; once A has unlocked it is
    // false for both.
    bool BusyElsewhere() const { return Busy() && m_busyThread != std::this_thread::get_id(); }
    // Call before raising m_nLocks or setting m_hdc. Afterwards Busy() is already true, and the id
    // of an earlier holder would remain. A nested lock keeps the first holder's id for the same
    // reason.
    void MarkBusy() { if (!Busy()) m_busyThread = std::this_thread::get_id(); }
    PixelView ViewLocked(PALETTEENTRY* paletteCopy);
    void PresentLocked();
    // The backend's reader of a surface presented without its rows (headless).
    static void ReadPresentedPicture(void* pSurface, std::vector<uint32_t>* pPixels, int* pWidth, int* pHeight);
    bool HasClipper();

    static constexpr DWORD kMagic = 0x53464B56;   // "VKFS"
    DWORD m_dwMagic = kMagic;
    std::atomic<ULONG> m_nRefs{1};
    CDirectDraw* m_pOwner;
    std::mutex m_lock;
    DWORD m_dwWidth, m_dwHeight;
    // Bytes from one row to the next, which can exceed the pixels' own size: by NaturalPitch, 5
    // pixels of 16 bits fill 10 bytes but step 12. Find rows by this, not by the width.
    LONG m_lPitch;
    DDPIXELFORMAT m_format;
    PixelLayout m_layout;
    DWORD m_dwCaps, m_dwCaps2;
    std::vector<BYTE> m_memory;
    // Where this points into m_memory, resizing that vector may move the bytes, and the pointer
    // must then be set again.
    BYTE* m_pBits;
    DWORD m_dwVideoBytes = 0;
    std::atomic<bool> m_bLost{false};
    // A count, not a flag: after two locks, one unlock leaves 1 and the surface is still busy.
    int m_nLocks = 0;
    HDC m_hdc = nullptr;
    std::thread::id m_busyThread;   // the thread that locked it or took its DC
    // Separate flags, because a key of zero is a real pixel value and cannot stand for "no key".
    bool m_bHasSrcKey = false, m_bHasDestKey = false;
    DDCOLORKEY m_srcKey = {}, m_destKey = {};
    CPalette* m_pPalette = nullptr;
    CClipper* m_pClipper = nullptr;
    // One link per surface, so mip levels form a chain: level 0 points to 1, and 1 to 2.
    CSurface* m_pImplicit = nullptr;   // back buffer or next mip level, owned by this surface
    DWORD m_dwBackBufferCount = 0, m_dwMipMapCount = 0;
    // Clearing the vector drops the pointers but not the references, so each surface has to be
    // released first.
    std::vector<CSurface*> m_attached; // attached explicitly (Z-buffers), one reference each
    void* m_pExtension = nullptr;
    void (*m_pExtensionDestroy)(void*) = nullptr;

    friend class CDirectDraw;
};

class CDirectDraw final : public IDirectDraw {
public:
    explicit CDirectDraw(int card);
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* ppClipper, IUnknown* outer) override;
    HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* ppPalette, IUnknown* outer) override;
    HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* ppSurface, IUnknown* outer) override;
    HRESULT CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE* ppSurface, IUnknown* outer) override;
    HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC filter, LPVOID context, LPDDENUMMODESCALLBACK callback) override;
    HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC2 filter, LPVOID context, LPDDENUMMODESCALLBACK2 callback) override;
    HRESULT FlipToGDISurface() override;
    HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS helCaps) override;
    HRESULT GetDisplayMode(LPDDSURFACEDESC desc) override;
    HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) override;
    HRESULT GetAvailableVidMem(LPDDSCAPS caps, LPDWORD total, LPDWORD free) override;
    HRESULT GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refreshRate, DWORD flags) override;
    HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) override;
    HRESULT RestoreAllSurfaces() override;

    int Card() const { return m_nCard; }
    HWND Window() const { return m_hwnd; }
    bool Valid() const { return m_dwMagic == kMagic; }
    static CDirectDraw* From(IDirectDraw* dd);

private:
    ~CDirectDraw() override;
    template <typename DESC> HRESULT CreateSurfaceImpl(DESC* desc, LPDIRECTDRAWSURFACE* ppSurface);
    // The callback type is a parameter too, because each descriptor version has its own callback
    // signature.
    template <typename DESC, typename CB> HRESULT EnumModesImpl(DESC* filter, LPVOID context, CB callback);
    template <typename DESC> HRESULT GetDisplayModeImpl(DESC* desc);

    static constexpr DWORD kMagic = 0x44444B56;   // "VKDD"
    DWORD m_dwMagic = kMagic;
    std::atomic<ULONG> m_nRefs{1};
    int m_nCard;
    DWORD m_dwCoopFlags = 0;
    HWND m_hwnd = nullptr;
    bool m_bModeSet = false;
};

// The display shared by all DirectDraw objects.
struct DisplayState {
    // Not recursive, which is why DescriptionLocked relies on its caller holding it.
    std::mutex lock;
    KvDeviceDescription description;
    bool described = false;
    KvDisplayMode mode;             // the mode in force
    // The objects in the exclusive level; several may share it on one window.
    std::vector<CDirectDraw*> exclusive;
    // Plain pointers keep nothing alive, so a surface must leave this list before its memory goes.
    std::vector<CSurface*> surfaces;
    // Empty at first, so it needs sizing before a card number indexes it. The counts are unsigned:
    // taking 1 from 0 gives 4294967295.
    std::vector<DWORD> videoUsed;   // per card
    // Both providers are null until set, so test them before calling.
    KvDirectDrawInterfaceProvider ddProvider = nullptr;
    KvSurfaceInterfaceProvider surfaceProvider = nullptr;
};
// Returns a reference to the shared state, not a copy, so changes are seen by all DirectDraw
// objects.
DisplayState& Display();
// The description, filled with the default on first use. Call with the lock held.
KvDeviceDescription& DescriptionLocked();
DDPIXELFORMAT DisplayFormat(DWORD bitCount);
// Rounds a row of pixels up to whole 4-byte words.
LONG NaturalPitch(DWORD width, int bitCount);

} // namespace kv
