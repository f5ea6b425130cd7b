// The device description driving enumeration, modes, cooperative levels,
// the flip chain and presentation.
#include "DDrawTestSupport.h"

#include <future>
#include <string>
#include <thread>

namespace {

// The top-left pixel of a 16-bit surface, low byte first. It reads the memory directly, without a
// lock, so no other thread may be writing at that moment.
DWORD DDrawTest_Pixel(IDirectDrawSurface* s)
{
    KvSurfaceMemory m;
    KvGetSurfaceMemory(s, &m);
    return DWORD(m.pBits[0]) | (DWORD(m.pBits[1]) << 8);
}

// Different n give different GUIDs: TwoCards registers CardGuid(1), and CardGuid(9) serves as one
// that no card has.
GUID CardGuid(BYTE n) { return GUID{0x0C0FFEE0u + n, 1, 2, {3, 4, 5, 6, 7, 8, 9, n}}; }

// Builds a primary card without 3D and an add-on card with it, both starting from the default
// card, so the tests can tell from the caps which one answered.
KvDeviceDescription TwoCards()
{
    KvDeviceDescription d = KvDefaultDeviceDescription();
    d.cards[0].caps.dwCaps &= ~DDCAPS_3D;
    d.cards[0].d3dDevices.clear();
    // The fourth value is a Z-buffer depth and is given for one mode only, so CollectModes meets
    // descriptions with and without it.
    d.cards[0].modes = {{640, 480, 8}, {640, 480, 16, 24}, {2048, 1536, 16}};
    KvDisplayCard addOn = KvDefaultDeviceDescription().cards[0];
    addOn.bPrimaryDisplay = false;
    addOn.guid = CardGuid(1);
    addOn.description = "Add-on 3D card";
    addOn.name = "addon";
    addOn.dwVideoMemory = 4u * 1024u * 1024u;
    // Computed again from the smaller memory size; the caps copied from the default card would
    // still report that card's total.
    addOn.caps = KvDefaultDriverCaps(addOn.dwVideoMemory);
    d.cards.push_back(addOn);
    return d;
}

// What CollectDrivers gathers, passed to it as the context pointer. The entries of names and
// nullGuid belong together by index, and stopAfter is high enough by default to let every card
// through.
struct Seen {
    std::vector<std::string> names;
    std::vector<bool> nullGuid;
    int stopAfter = 100;
};

BOOL CollectDrivers(GUID* guid, LPSTR description, LPSTR, LPVOID context)
{
    auto* seen = static_cast<Seen*>(context);
    seen->names.push_back(description);
    seen->nullGuid.push_back(guid == nullptr);
    // The driver is recorded before the count is compared, so stopAfter = 1 yields exactly one
    // name and then cancels.
    return int(seen->names.size()) < seen->stopAfter ? DDENUMRET_OK : DDENUMRET_CANCEL;
}

HRESULT CollectModes(LPDDSURFACEDESC desc, LPVOID context)
{
    auto* modes = static_cast<std::vector<KvDisplayMode>*>(context);
    // The Z depth counts only if its flag is set; otherwise the mode is recorded with 0.
    DWORD z = (desc->dwFlags & DDSD_ZBUFFERBITDEPTH) ? desc->dwZBufferBitDepth : 0;
    modes->push_back({desc->dwWidth, desc->dwHeight, desc->ddpfPixelFormat.dwRGBBitCount, z});
    return DDENUMRET_OK;
}

// Follows a two-card description through enumeration, creation by GUID, caps, video memory and
// display modes, and ends with a GUID that matches no card.
TEST(DeviceDescription, DriversComeFromTheDescription)
{
    KvSetDeviceDescription(TwoCards());
    Seen seen;
    ASSERT_EQ(DirectDrawEnumerate(CollectDrivers, &seen), DD_OK);
    ASSERT_EQ(seen.names.size(), 2u);
    // The primary display is reported with a null GUID, the same value that makes DirectDrawCreate
    // choose it.
    EXPECT_TRUE(seen.nullGuid[0]);
    EXPECT_FALSE(seen.nullGuid[1]);
    EXPECT_EQ(seen.names[1], "Add-on 3D card");
    Seen first;
    first.stopAfter = 1;
    ASSERT_EQ(DirectDrawEnumerate(CollectDrivers, &first), DD_OK);
    EXPECT_EQ(first.names.size(), 1u) << "the callback ends the enumeration";

    GUID guid = CardGuid(1);
    IDirectDraw* addOn = nullptr;
    ASSERT_EQ(DirectDrawCreate(&guid, &addOn, nullptr), DD_OK);
    // The index into the description's cards, so 1 is the add-on.
    EXPECT_EQ(KvGetDirectDrawCard(addOn), 1);
    DDCAPS caps = {}, hel = {};
    caps.dwSize = hel.dwSize = sizeof(DDCAPS);
    ASSERT_EQ(addOn->GetCaps(&caps, &hel), DD_OK);
    EXPECT_TRUE(caps.dwCaps & DDCAPS_3D);
    // The second structure describes software emulation, which offers no 3D even on the 3D card.
    EXPECT_FALSE(hel.dwCaps & DDCAPS_3D);
    EXPECT_EQ(caps.dwVidMemTotal, 4u * 1024u * 1024u);
    DDSCAPS texture = {DDSCAPS_TEXTURE};
    DWORD total = 0, free = 0;
    ASSERT_EQ(addOn->GetAvailableVidMem(&texture, &total, &free), DD_OK);
    // More than the card's own 4 MB: the total for textures is not limited to dwVideoMemory.
    EXPECT_EQ(total, 16u * 1024u * 1024u);
    addOn->Release();

    IDirectDraw* primary = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &primary, nullptr), DD_OK);
    ASSERT_EQ(primary->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_FALSE(caps.dwCaps & DDCAPS_3D);
    std::vector<KvDisplayMode> modes;
    // A null description filters nothing, so all three modes arrive, in the order in which
    // TwoCards lists them.
    ASSERT_EQ(primary->EnumDisplayModes(0, static_cast<LPDDSURFACEDESC>(nullptr), &modes, CollectModes), DD_OK);
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes[0].dwBitCount, 8u);
    EXPECT_EQ(modes[0].dwZBufferBitDepth, 0u);
    EXPECT_EQ(modes[1].dwZBufferBitDepth, 24u);
    EXPECT_EQ(modes[2].dwWidth, 2048u);
    primary->Release();

    GUID unknown = CardGuid(9);
    // A non-null start value, so that the check proves the failed call cleared it.
    IDirectDraw* none = reinterpret_cast<IDirectDraw*>(1);
    EXPECT_EQ(DirectDrawCreate(&unknown, &none, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
    EXPECT_EQ(none, nullptr);
    // The description is shared by the whole process, and later tests expect the default one.
    KvResetDeviceDescription();
}

TEST(DeviceDescription, DefaultIsOneCardWith16BitModes)
{
    KvResetDeviceDescription();
    KvDeviceDescription d = KvGetDeviceDescription();
    ASSERT_EQ(d.cards.size(), 1u);
    EXPECT_TRUE(d.cards[0].caps.dwCaps & DDCAPS_3D);
    // Blits between video and system memory both ways, so system-memory surfaces live on the card's object.
    EXPECT_TRUE(d.cards[0].caps.dwVSBCaps & DDCAPS_CANBLTSYSMEM);
    EXPECT_TRUE(d.cards[0].caps.dwSSBCaps & DDCAPS_CANBLTSYSMEM);
    ASSERT_EQ(d.cards[0].d3dDevices.size(), 1u);
    // A mode of 1024 x 768, which CooperativeLevels sets, needs 1024 * 768 * 2 * 3 = 4,718,592
    // bytes for its three buffers; with the extra 349,440 the card must have at least 5,068,032.
    for (const KvDisplayMode& m : d.cards[0].modes) {
        EXPECT_EQ(m.dwBitCount, 16u);
        EXPECT_GE(m.dwWidth, 640u);
        EXPECT_LE(m.dwWidth, 1024u);
        // Room for a front and back buffer and a 16-bit Z-buffer.
        EXPECT_LE(uint64_t(m.dwWidth) * m.dwHeight * 2 * 3 + 349440, d.cards[0].dwVideoMemory);
    }
}

// Two surfaces of 32 KB fill a card of 64 KB exactly. A third must fail if it insists on video
// memory, and moves to system memory if it does not.
TEST(DeviceDescription, VideoMemoryRunsOut)
{
    KvDeviceDescription d = KvDefaultDeviceDescription();
    d.cards[0].dwVideoMemory = 64 * 1024;
    KvSetDeviceDescription(d);
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    // Without a pixel format the surfaces take that of the display, two bytes per pixel.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = 128;
    desc.dwHeight = 128;   // 32 KB at 16 bits
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    IDirectDrawSurface *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &a, nullptr), DD_OK);
    ASSERT_EQ(dd->CreateSurface(&desc, &b, nullptr), DD_OK);
    EXPECT_EQ(dd->CreateSurface(&desc, &c, nullptr), DDERR_OUTOFVIDEOMEMORY);
    DDSCAPS caps = {DDSCAPS_VIDEOMEMORY};
    // Starts at 1, so the 0 expected below must have been written by the call.
    DWORD total = 0, free = 1;
    ASSERT_EQ(dd->GetAvailableVidMem(&caps, &total, &free), DD_OK);
    EXPECT_EQ(free, 0u);
    // Without the explicit cap the surface falls back to system memory.
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    ASSERT_EQ(dd->CreateSurface(&desc, &c, nullptr), DD_OK);
    DDSCAPS got = {};
    c->GetCaps(&got);
    EXPECT_TRUE(got.dwCaps & DDSCAPS_SYSTEMMEMORY);
    a->Release();
    ASSERT_EQ(dd->GetAvailableVidMem(&caps, &total, &free), DD_OK);
    // Only b still counts against the 64 KB, since c lives in system memory.
    EXPECT_EQ(free, 32u * 1024u);
    b->Release();
    c->Release();
    dd->Release();
    KvResetDeviceDescription();
}

// Owns one DirectDraw object and up to two surfaces, which the tests store in m_primary and m_back
// for TearDown to release. Other objects and surfaces a test creates must be released by the test,
// as TearDown expects no live surface at all.
class FullScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KvResetDeviceDescription();
        ASSERT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
    }
    void TearDown() override
    {
        if (m_back) m_back->Release();
        if (m_primary) m_primary->Release();
        // The mode and the cooperative level are given back while the object still exists. Its
        // last Release must then return 0, which exposes a forgotten reference.
        m_dd->RestoreDisplayMode();
        m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        EXPECT_EQ(m_dd->Release(), 0u);
        EXPECT_EQ(KvLiveSurfaceCount(), 0);
    }
    // The order matters: a display mode can be set only with the exclusive level, and the primary
    // takes its size and format from the mode in force when it is created.
    void CreateFlipChain()
    {
        ASSERT_EQ(m_dd->SetCooperativeLevel(m_hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT), DD_OK);
        ASSERT_EQ(m_dd->SetDisplayMode(640, 480, 16), DD_OK);
        DDSURFACEDESC d = {};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        // One back buffer besides the front one, so a single Flip swaps the two.
        d.dwBackBufferCount = 1;
        d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        ASSERT_EQ(m_dd->CreateSurface(&d, &m_primary, nullptr), DD_OK);
        DDSCAPS caps = {DDSCAPS_BACKBUFFER};
        // GetAttachedSurface adds a reference, which is why m_back is released separately from the
        // primary it hangs on.
        ASSERT_EQ(m_primary->GetAttachedSurface(&caps, &m_back), DD_OK);
    }
    // A made-up value; the tests need it only to tell one window from another.
    HWND m_hwnd = reinterpret_cast<HWND>(0x1234);
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_primary = nullptr;
    IDirectDrawSurface* m_back = nullptr;
};

// Fills the two buffers with different values and flips once. The interface pointers keep their
// roles, so m_primary is still the front surface and only the pictures change places.
TEST_F(FullScreenTest, FlipExchangesTheBuffers)
{
    CreateFlipChain();
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    ASSERT_EQ(m_back->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 640u);
    EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, 0x07E0u);
    EXPECT_TRUE(d.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER);
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x1111;
    ASSERT_EQ(m_primary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    fx.dwFillColor = 0x2222;
    ASSERT_EQ(m_back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    ASSERT_EQ(m_primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(DDrawTest_Pixel(m_primary), 0x2222u);
    EXPECT_EQ(DDrawTest_Pixel(m_back), 0x1111u) << "the back buffer holds the picture shown before";
    // Only the front surface of a chain can be flipped.
    EXPECT_EQ(m_back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
}

// Surfaces belong to the mode they were created in: another mode makes them lost, and Restore
// works only after a return to 640 x 480.
TEST_F(FullScreenTest, ModeChangeLosesSurfacesAndRestoreNeedsTheMode)
{
    CreateFlipChain();
    EXPECT_EQ(m_dd->SetDisplayMode(1024, 768, 16), DD_OK);
    EXPECT_EQ(m_primary->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(m_back->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(m_primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(m_primary->Restore(), DDERR_WRONGMODE);
    ASSERT_EQ(m_dd->SetDisplayMode(640, 480, 16), DD_OK);
    EXPECT_EQ(m_primary->Restore(), DD_OK);
    EXPECT_EQ(m_back->IsLost(), DD_OK) << "the back buffer comes back with the primary";
    // There is no such mode, and a refused change must leave the surfaces intact.
    EXPECT_EQ(m_dd->SetDisplayMode(800, 601, 16), DDERR_INVALIDMODE);
    EXPECT_EQ(m_primary->IsLost(), DD_OK);
    // A lost back buffer alone also comes back through the primary.
    KvMarkSurfaceLost(m_back);
    EXPECT_EQ(m_primary->Restore(), DD_OK);
    EXPECT_EQ(m_back->IsLost(), DD_OK);
}

// Goes through the refusals first, then lets several DirectDraw objects share one display: the
// exclusive level is tied to a window, and the display mode is common to all of them.
TEST_F(FullScreenTest, CooperativeLevels)
{
    EXPECT_EQ(m_dd->SetDisplayMode(640, 480, 16), DDERR_NOCOOPERATIVELEVELSET);
    // The exclusive level requires full screen, and the next call shows that it also requires a
    // window.
    EXPECT_EQ(m_dd->SetCooperativeLevel(m_hwnd, DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
    EXPECT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
    ASSERT_EQ(m_dd->SetCooperativeLevel(m_hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    IDirectDraw* other = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
    HWND otherWindow = reinterpret_cast<HWND>(0x5678);
    // Another window cannot take the display while m_hwnd holds it.
    EXPECT_EQ(other->SetCooperativeLevel(otherWindow, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DDERR_EXCLUSIVEMODEALREADYSET);
    // A second object on the same window (the emulation object) shares the display.
    IDirectDraw* emulation = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &emulation, nullptr), DD_OK);
    ASSERT_EQ(emulation->SetCooperativeLevel(m_hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    EXPECT_EQ(emulation->SetDisplayMode(1024, 768, 16), DD_OK);
    emulation->Release();
    ASSERT_EQ(other->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    // This object has a level, but not the exclusive one, so the error differs from the one at the
    // start of the test, where no level was set.
    EXPECT_EQ(other->SetDisplayMode(800, 600, 16), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(m_dd->SetDisplayMode(800, 600, 16), DD_OK);
    DDSURFACEDESC mode = {};
    mode.dwSize = sizeof mode;
    // The object that did not change the mode sees the new one as well.
    ASSERT_EQ(other->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 800u);
    ASSERT_EQ(m_dd->RestoreDisplayMode(), DD_OK);
    ASSERT_EQ(other->GetDisplayMode(&mode), DD_OK);
    // Back to the desktop's width, although the mode was changed twice in between, once through
    // another object.
    EXPECT_EQ(mode.dwWidth, 640u);
    EXPECT_EQ(m_dd->FlipToGDISurface(), DD_OK);
    other->Release();
}

TEST_F(FullScreenTest, WindowedPrimaryWithClipper)
{
    ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    ASSERT_EQ(m_dd->CreateSurface(&d, &m_primary, nullptr), DD_OK);
    IDirectDrawSurface* second = nullptr;
    // Only one primary surface can exist at a time.
    EXPECT_EQ(m_dd->CreateSurface(&d, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(m_dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(clipper->SetHWnd(0, m_hwnd), DD_OK);
    ASSERT_EQ(m_primary->SetClipper(clipper), DD_OK);
    // The surface holds its own reference, so the clipper lives on and GetClipper can still return
    // it with its window.
    clipper->Release();
    IDirectDrawClipper* got = nullptr;
    ASSERT_EQ(m_primary->GetClipper(&got), DD_OK);
    HWND hwnd = nullptr;
    got->GetHWnd(&hwnd);
    EXPECT_EQ(hwnd, m_hwnd);
    got->Release();
    // The game's window blits a back buffer into its client area.
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = 320;
    d.dwHeight = 240;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    ASSERT_EQ(m_dd->CreateSurface(&d, &m_back, nullptr), DD_OK);
    // 320 x 240 like the source, so nothing is stretched. It reaches 80 pixels past the right edge
    // and 60 past the bottom, and the blit must still succeed.
    RECT client = {400, 300, 720, 540};   // partly off the 640x480 desktop
    EXPECT_EQ(m_primary->Blt(&client, m_back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // This primary was created without back buffers, and m_back is a separate surface, not an
    // attached one.
    EXPECT_EQ(m_primary->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
}

// The mouse thread saves and restores the picture under the cursor on the
// primary while the main thread draws the back buffer and flips.
TEST_F(FullScreenTest, TwoThreadsOnDifferentSurfaces)
{
    CreateFlipChain();
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = d.dwHeight = 32;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface *saveUnder = nullptr, *cursor = nullptr;
    ASSERT_EQ(m_dd->CreateSurface(&d, &saveUnder, nullptr), DD_OK);
    ASSERT_EQ(m_dd->CreateSurface(&d, &cursor, nullptr), DD_OK);
    std::thread mouse([&] {
        for (int i = 0; i < 200; ++i) {
            // With i below 200 the square moves from (0, 0) to (199, 199) and always lies inside
            // the 640 x 480 primary.
            RECT r = {LONG(i % 600), LONG(i % 440), LONG(i % 600 + 32), LONG(i % 440 + 32)};
            HRESULT a = saveUnder->Blt(nullptr, m_primary, &r, DDBLT_WAIT, nullptr);
            HRESULT b = cursor->Blt(nullptr, saveUnder, nullptr, DDBLT_WAIT, nullptr);
            // Only the results are checked, since which of the flipped pictures was copied depends
            // on timing.
            EXPECT_EQ(a, DD_OK);
            EXPECT_EQ(b, DD_OK);
        }
    });
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    for (int i = 0; i < 50; ++i) {
        fx.dwFillColor = DWORD(i);
        EXPECT_EQ(m_back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
        EXPECT_EQ(m_primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    }
    // The thread uses the local surface pointers by reference, so it must finish before they are
    // released.
    mouse.join();
    saveUnder->Release();
    cursor->Release();
}

// A surface locked by another thread: calls with a wait flag wait for the
// unlock, calls without one answer at once.
TEST_F(FullScreenTest, WaitFlagsWaitForAnotherThreadsLock)
{
    CreateFlipChain();
    // The two promises fix the order: locked tells the main thread that the lock is held, and go
    // allows the other thread to write and unlock.
    std::promise<void> locked, go;
    std::thread other([&] {
        DDSURFACEDESC d = {};
        d.dwSize = sizeof d;
        ASSERT_EQ(m_back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        locked.set_value();
        go.get_future().wait();
        static_cast<BYTE*>(d.lpSurface)[0] = 0x77;
        EXPECT_EQ(m_back->Unlock(nullptr), DD_OK);
    });
    locked.get_future().wait();
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    // None of these three calls may wait, since the other thread does not unlock before go is set.
    // Lock answers with a different code than Flip and Blt.
    EXPECT_EQ(m_back->Lock(nullptr, &d, 0, nullptr), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(m_primary->Flip(nullptr, 0), DDERR_SURFACEBUSY);
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    EXPECT_EQ(m_back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACEBUSY);
    // Has to come before the waiting Flip; otherwise each thread would wait for the other forever.
    go.set_value();
    EXPECT_EQ(m_primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    other.join();
    // The other thread wrote only the low byte, so this also expects the high byte to be still 0
    // and the refused colour fill to have changed nothing.
    EXPECT_EQ(DDrawTest_Pixel(m_primary), 0x77u) << "the flip came after the other thread's write";
}

} // namespace
