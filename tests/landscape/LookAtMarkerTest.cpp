// The look-at marker's colours.
#include "CameraFixture.h"

namespace {

TEST(LookAtMarkerTest, ColoursFromTheirWaves)
{
    // The phase is a quarter turn, so at time 0 each sine stands at 1 and every term gives its
    // whole amplitude: 1.0 pushes a channel up, -1.0 pushes it down and 0.0 leaves the base value.
    const auto terms = [](float fAmplitude) {
        std::vector<MarkerWaveTerm> v(5, MarkerWaveTerm{fAmplitude, 1.0f, 1.5707964f});
        return v;
    };
    const auto none = terms(0.0f), up = terms(1.0f), down = terms(-1.0f);
    struct Case {
        const char* pszName;
        const std::vector<MarkerWaveTerm>* pHue;
        const std::vector<MarkerWaveTerm>* pSaturation;
        const std::vector<MarkerWaveTerm>* pValue;
        // Packed as 0xRRGGBB with fractions cut off, not rounded: 0.1325 x 255 = 33.8 becomes 33,
        // or 0x21.
        uint32_t dwExpected;
    } cases[] = {
        {"base colour", &none, &none, &none, 0x2F2F21},        // (0.1855, 0.1855, 0.1325) x 255
        {"no saturation left", &none, &down, &none, 0x2F2F2F},
        {"value up to 0.85", &none, &none, &up, 0x727252},
        {"hue cut at 0", &down, &none, &none, 0x2F2121},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookAtMarkerColour(c.pHue->data(), c.pSaturation->data(), c.pValue->data(), 5, 0), c.dwExpected)
            << c.pszName;
}

TEST(LookAtMarkerTest, ColoursStandStillWithTheGameClock)
{
    const MarkerWaveTerm terms[5] = {{0.5f, 3.0f, 0.2f}, {1.0f, 0.7f, 2.0f}, {0.2f, 9.0f, 4.0f},
                                     {0.9f, 5.5f, 1.0f}, {0.3f, 1.1f, 6.0f}};
    // Equal waves and an equal clock must give an equal colour, so the function may keep no state
    // between calls.
    const uint32_t a = LookAtMarkerColour(terms, terms, terms, 5, 123456);
    EXPECT_EQ(LookAtMarkerColour(terms, terms, terms, 5, 123456), a);
    // A wave's period in whole milliseconds: a period later the term is the same again.
    const MarkerWaveTerm one[1] = {{1.0f, 2.0f, 0.0f}};
    // At 2 radians a second a turn takes 2 pi / 2 = 3.1416 s, cut to 3141 ms.
    EXPECT_EQ(LookAtMarkerColour(one, one, one, 1, 1000), LookAtMarkerColour(one, one, one, 1, 1000 + 3141));
}

TEST(LookAtMarkerTest, WantedOnlyWithTheOptionAndAnOrbitOrDrag)
{
    g_CameraController.Release();
    ClearCameraEdgeLists();
    // The drag is already on, so the missing controller is the one reason left for the first
    // refusal.
    g_bRightDrag = true;
    EXPECT_FALSE(LookAtMarkerWanted());   // no controller yet
    // Get() makes the controller when there is none; nothing else changes before the next check.
    CCameraController* pController = g_CameraController.Get();
    EXPECT_TRUE(LookAtMarkerWanted());
    pController->m_Options.m_bShowFocus = false;
    EXPECT_FALSE(LookAtMarkerWanted());
    pController->m_Options.m_bShowFocus = true;
    // Drag and look-at mode are tried one at a time: with both off the marker is not wanted, and
    // the mode alone brings it back.
    g_bRightDrag = false;
    EXPECT_FALSE(LookAtMarkerWanted());
    pController->Camera()->_Look_At_Mode = true;
    EXPECT_TRUE(LookAtMarkerWanted());
    // pController must not be used after this.
    g_CameraController.Release();
    ClearCameraEdgeLists();
}

} // namespace

// The frame's selection preview waits while the camera controller is in mode 1 or a Ctrl
// key is held.
TEST(SelectionPreviewRule, ModeOneAndCtrlHoldItBack)
{
    struct Case {
        const char* pszName;
        bool bController;
        int32_t nMode;
        DWORD dwKey;  // 0: none held
        bool bAllowed;
    } cases[] = {
        {"no controller", false, 0, 0, true},
        {"mode 0", true, 0, 0, true},
        {"mode 2", true, 2, 0, true},
        {"mode 1", true, 1, 0, false},
        {"left Ctrl", true, 0, 0x1D, false},
        {"right Ctrl", false, 0, 0x9D, false},
        {"Shift is no Ctrl", true, 0, 0x2A, true},
    };
    for (const Case& c : cases) {
        // Each row starts without a controller and with an empty key record, otherwise a Ctrl key
        // or mode from the row before would decide this one.
        g_CameraController.Release();
        ClearCameraEdgeLists();
        if (c.bController) g_CameraController.Get()->m_nMode = c.nMode;
        g_InputDispatcher.m_LastKeyRecord.clear();
        // The record is keyed by the DirectInput key code, and 0x80 in the data is the bit for a
        // pressed key. The right Ctrl row has no controller, which shows that the key holds the
        // preview back by itself.
        if (c.dwKey) g_InputDispatcher.m_LastKeyRecord[c.dwKey] = DIDEVICEOBJECTDATA{c.dwKey, 0x80, 0, 0};
        EXPECT_EQ(SelectionPreviewAllowed(), c.bAllowed) << c.pszName;
    }
    // Both are globals, so the last row's state is removed for the tests that follow.
    g_InputDispatcher.m_LastKeyRecord.clear();
    g_CameraController.Release();
    ClearCameraEdgeLists();
}
