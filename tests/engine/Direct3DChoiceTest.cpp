/*
 * Checks which card, Direct3D device, texture formats and screen modes the start-up settles on for
 * a machine that is described in data. A test edits a copy of the default description, installs
 * it, runs the start-up and compares the engine's globals and trace with the expected choice. The
 * description and g_EngineConfig are global state, so a test fills them in before the start. The
 * loops that start several machines release DirectX between passes.
 */
#include "3dmath.h"
#include "Direct3DDevice.h"
#include "EngineConfig.h"
#include "HeadlessDisplayFixture.h"
#include "TraceCapture.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the default card's first device, so its capabilities and texture formats stay as they are
// whatever kind is asked for. A test that wants an unusable device has to spoil the copy itself.
KvD3DDevice Device(KvD3DDeviceKind kind, bool hardware)
{
    KvD3DDevice d = KvDefaultDeviceDescription().cards[0].d3dDevices[0];
    d.kind = kind;
    d.hardware = hardware;
    return d;
}

class Direct3DChoiceTest : public HeadlessDisplayTest {
protected:
    // Start-up up to the texture formats on a machine with this one card.
    bool StartWith(const KvDisplayCard& card)
    {
        KvDeviceDescription d = KvDefaultDeviceDescription();
        d.cards = {card};
        KvSetDeviceDescription(d);
        return StartDisplay();
    }
    // Gives -1 when no device is chosen, which keeps that state apart from kind 0, the ramp
    // device.
    static int Kind() { return g_3DDeviceInfo.pDevice ? g_3DDeviceInfo.pDevice->nKind : -1; }
};

bool HasLine(const std::string& line)
{
    const auto& lines = TraceCapture::Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST_F(Direct3DChoiceTest, DefaultMachineStartsWithTheHardwareDevice)
{
    TraceCapture trace;
    ASSERT_TRUE(StartWith(KvDefaultDeviceDescription().cards[0])) << GetErrorContextText();
    EXPECT_EQ(Kind(), 3);
    EXPECT_TRUE(g_bHardwareRender);
    EXPECT_TRUE(g_bUseFlip);
    EXPECT_NE(g_lpD3DDevice3, nullptr);
    EXPECT_NE(g_lpD3DDevice2, nullptr);
    EXPECT_NE(g_lpD3DDevice, nullptr);
    EXPECT_NE(g_lpZBuffer, nullptr);
    EXPECT_NE(Ortho_Surface, nullptr);
    EXPECT_EQ(g_nTexture16Layout, 5);
    EXPECT_TRUE(HasLine("Using 16-bit (RGBA5650) for normal textures"));
    EXPECT_TRUE(HasLine("Using 16-bit (RGBA5650) for transparent textures"));
    EXPECT_TRUE(HasLine("Using 16-bit (RGBA4444) for alpha blending"));
    EXPECT_TRUE(HasLine("Hardware Acceleration *"));
    // The depth buffer reads as a fraction of its largest value.
    KvSurfaceMemory z;
    ASSERT_TRUE(KvGetSurfaceMemory(g_lpZBuffer, &z));
    // Row 2, column 3 at two bytes a pixel, so the offset is two pitches plus 6 bytes. Low byte
    // 0x00 and high byte 0x80 make 0x8000, which is 32768 of 65535.
    z.pBits[z.lPitch * 2 + 3 * 2] = 0x00;
    z.pBits[z.lPitch * 2 + 3 * 2 + 1] = 0x80;
    EXPECT_FLOAT_EQ(ReadZBufferDepth(3, 2), 32768.0f / 65535.0f);
    // Column 5000 lies past the end of the row, and the expected answer there is 0.
    EXPECT_EQ(ReadZBufferDepth(5000, 2), 0.0f);
    // A second mode set keeps one device and one set of surfaces.
    const int live = KvLiveSurfaceCount();
    ASSERT_EQ(SetCurrentMode(), 1);
    EXPECT_EQ(KvLiveSurfaceCount(), live);
}

TEST_F(Direct3DChoiceTest, UnusableHardwareFallsBackToRamp)
{
    KvDisplayCard card = KvDefaultDeviceDescription().cards[0];
    KvD3DDevice hal = Device(KvD3DDeviceKind::Hal, true);
    hal.dwDevCaps = 0; // no texture memory of any kind
    card.d3dDevices = {Device(KvD3DDeviceKind::Ramp, false), Device(KvD3DDeviceKind::Rgb, false), hal};
    ASSERT_TRUE(StartWith(card)) << GetErrorContextText();
    EXPECT_EQ(Kind(), 0);
    EXPECT_FALSE(g_bHardwareRender) << "no hardware device is used";
}

TEST_F(Direct3DChoiceTest, FallbackIsRampWhenThere)
{
    KvDisplayCard card = KvDefaultDeviceDescription().cards[0];
    card.d3dDevices = {Device(KvD3DDeviceKind::Ramp, false), Device(KvD3DDeviceKind::Hal, true)};
    // Kind 1 is RGB, which this card lacks. Ramp is listed first, so the choice falls on kind 0
    // although a hardware device is there too.
    g_EngineConfig.Device = 1;
    g_EngineConfig.Card = 0;
    KvDeviceDescription d = KvDefaultDeviceDescription();
    d.cards = {card};
    KvSetDeviceDescription(d);
    ASSERT_EQ(InitDirectDraw(), 1);
    EXPECT_EQ(Kind(), 0);
}

TEST_F(Direct3DChoiceTest, ADeviceTheMachineLacksFallsBackToTheFirstUsableOne)
{
    // Whatever kind the settings name, a machine with a usable device starts on it, and the
    // trace names the settings file and the key; only a machine without any usable device fails.
    KvD3DDevice halWithoutTextures = Device(KvD3DDeviceKind::Hal, true);
    halWithoutTextures.dwDevCaps = 0;
    struct Case {
        const char* what;
        std::vector<KvD3DDevice> devices;
        int32_t nWanted;
        int nKind;  // -1: the start fails
    } cases[] = {
        {"RGB wanted, hardware only", {Device(KvD3DDeviceKind::Hal, true)}, 1, 3},
        {"ramp wanted, hardware only", {Device(KvD3DDeviceKind::Hal, true)}, 0, 3},
        {"MMX wanted, hardware only", {Device(KvD3DDeviceKind::Hal, true)}, 2, 3},
        {"MMX wanted, RGB and hardware", {Device(KvD3DDeviceKind::Rgb, false), Device(KvD3DDeviceKind::Hal, true)}, 2, 1},
        {"hardware wanted, unusable hardware and RGB", {halWithoutTextures, Device(KvD3DDeviceKind::Rgb, false)}, 3, 1},
        {"nothing usable", {halWithoutTextures}, 1, -1},
    };
    SetEngineConfigPath("/games/kolvane/3ZUDE.CFG");
    for (const Case& c : cases) {
        TraceCapture trace;
        KvDisplayCard card = KvDefaultDeviceDescription().cards[0];
        card.d3dDevices = c.devices;
        KvDeviceDescription d = KvDefaultDeviceDescription();
        d.cards = {card};
        KvSetDeviceDescription(d);
        // Set again on each pass, because InitDirectDraw may write its own choice back: another
        // test puts 2 into Card and finds 1 afterwards.
        g_EngineConfig.Card = 0;
        g_EngineConfig.Device = c.nWanted;
        if (c.nKind < 0) {
            EXPECT_EQ(InitDirectDraw(), 0) << c.what;
            EXPECT_EQ(std::string(GetErrorContextText()),
                      "InitD3DDevice(). Cannot find any Direct3d devices! Requested type " + std::to_string(c.nWanted))
                << c.what;
        } else {
            ASSERT_EQ(InitDirectDraw(), 1) << c.what << ": " << GetErrorContextText();
            EXPECT_EQ(Kind(), c.nKind) << c.what;
            char szName[64];
            // The line carries the wanted number and the name of the kind used instead. With MMX
            // wanted and RGB and hardware present, that is Device=2 and the name of kind 1.
            EXPECT_TRUE(HasLine("Settings: /games/kolvane/3ZUDE.CFG [Config] Device=" + std::to_string(c.nWanted) +
                                ": this machine has no such Direct3D device; " + GetDeviceKindName(c.nKind, szName) +
                                " is used"))
                << c.what;
        }
        DoneDirectX();
    }
    SetEngineConfigPath("");
}

TEST_F(Direct3DChoiceTest, TextureFormatChoice)
{
    // Formats are recognised by their masks. A green mask of 0x07E0 has six bits (565), 0x03E0
    // five (555) and 0xFF00 eight (8888). An alpha mask of 0 means a format without alpha; 0x8000
    // is the one alpha bit of 1555 and 0xF000 the four of 4444. The second case offers no 4444, so
    // alpha blending gets 1555 as well.
    struct Case {
        const char* what;
        std::vector<DDPIXELFORMAT> formats;
        DWORD textureCaps;
        DWORD normalG, transparentA, alphaA;
        int layout;
    } cases[] = {
        {"colour keys", {KvPixelFormat565(), KvPixelFormat1555(), KvPixelFormat4444()}, 0x0D, 0x07E0, 0, 0xF000, 5},
        {"no colour keys", {KvPixelFormat555(), KvPixelFormat1555()}, 0x04, 0x03E0, 0x8000, 0x8000, 3},
        {"no 16-bit RGB", {KvPixelFormat8888()}, 0x0D, 0xFF00, 0xFF000000, 0xFF000000, 0},
    };
    for (const Case& c : cases) {
        TraceCapture trace;
        KvDisplayCard card = KvDefaultDeviceDescription().cards[0];
        card.d3dDevices[0].textureFormats = c.formats;
        card.d3dDevices[0].dwTextureCaps = c.textureCaps;
        // The start succeeds even in the third case: the lack of a 16-bit format is traced and
        // leaves layout 0, but is no error.
        ASSERT_TRUE(StartWith(card)) << c.what << ": " << GetErrorContextText();
        EXPECT_EQ(g_NormalTextureFormat.ddpfPixelFormat.dwGBitMask, c.normalG) << c.what;
        EXPECT_EQ(g_TransparentTextureFormat.ddpfPixelFormat.dwRGBAlphaBitMask, c.transparentA) << c.what;
        EXPECT_EQ(g_AlphaTextureFormat.ddpfPixelFormat.dwRGBAlphaBitMask, c.alphaA) << c.what;
        EXPECT_EQ(g_nTexture16Layout, c.layout) << c.what;
        if (c.layout == 0) {
            EXPECT_TRUE(HasLine("!! no suitable 16-bit texture format found"));
        }
        DoneDirectX();
    }
}

TEST_F(Direct3DChoiceTest, SwitchesTurnOffTransparencyAndVertexFog)
{
    // The switches have to be in place before InitDirectDraw. Turning off transparency must leave
    // the alpha textures on.
    std::strcpy(g_EngineConfig.Defines, "FOGTABLE;FAILSRCKEY");
    ASSERT_EQ(InitDirectDraw(), 1);
    EXPECT_FALSE(g_bVertexFog);
    EXPECT_FALSE(g_bTransparency);
    EXPECT_TRUE(g_bAlphaTextures);
}

TEST_F(Direct3DChoiceTest, WantedAcceleratorOnASecondCard)
{
    KvDeviceDescription d = KvDefaultDeviceDescription();
    KvDisplayCard primary = d.cards[0];
    primary.caps.dwCaps &= ~DDCAPS_3D;
    primary.d3dDevices = {Device(KvD3DDeviceKind::Ramp, false), Device(KvD3DDeviceKind::Rgb, false)};
    // primary is a copy, so d.cards[0] is still unchanged here and this card keeps the 3D
    // capability and the hardware device.
    KvDisplayCard accelerator = d.cards[0];
    accelerator.bPrimaryDisplay = false;
    accelerator.guid = GUID{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    accelerator.description = "Accelerator";
    d.cards = {primary, accelerator};
    KvSetDeviceDescription(d);
    // Two cards have the indexes 0 and 1; the 2 given here is expected to end as 1, the
    // accelerator.
    g_EngineConfig.Card = 2;
    ASSERT_EQ(InitDirectDraw(), 1) << GetErrorContextText();
    EXPECT_EQ(g_EngineConfig.Card, 1);
    // The main objects sit on the accelerator while the emu ones stay on the primary card, so each
    // pair must differ.
    EXPECT_NE(g_lpDD1emu, g_lpDD1);
    EXPECT_NE(g_lpDDemu, g_lpDD);
    EXPECT_EQ(KvGetDirectDrawCard(g_lpDD1), 1);
    EXPECT_EQ(KvGetDirectDrawCard(g_lpDD1emu), 0);
    EXPECT_EQ(Kind(), 3);
}

TEST_F(Direct3DChoiceTest, ModesTheDeviceCannotUseAreLeftOut)
{
    KvDisplayCard card = KvDefaultDeviceDescription().cards[0];
    card.modes = {{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}, {800, 600, 32}};
    card.dwVideoMemory = 3u * 1024u * 1024u; // 1024x768 with a back buffer and Z needs more
    // Built from the reduced memory size, so it has to follow the line above. At 16 bits an
    // 800x600 surface takes 960,000 bytes, and front, back and Z together 2,880,000, which fits
    // into 3,145,728; 1024x768 would need 4,718,592.
    card.caps = KvDefaultDriverCaps(card.dwVideoMemory);
    KvDeviceDescription d = KvDefaultDeviceDescription();
    d.cards = {card};
    KvSetDeviceDescription(d);
    ASSERT_EQ(InitDirectDraw(), 1);
    ASSERT_EQ(g_nDisplayModes, 2) << "not 1024x768 (memory) and not 32 bits (render depth)";
    EXPECT_EQ(g_DisplayModes[1].nWidth, 800);
}
