// The selection preview's marker passes and the box's tinted corner colours.
#include "shell/SelectionOverlay.h"
#include "shell/Shell.h"
#include "match/MatchGlobals.h"
#include "objects/GameObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_Passes;
bool g_bBox = false;
bool g_bAlt = false;
uint16_t g_anHovered[2] = {0xFFFF, 0xFFFF};
std::vector<uint16_t> g_Icons;

// The player's selection box and the icon displays of the test; the markers are recorded.
struct CTestSelection : CSelectionSource {
    bool IsAltPending() override { return g_bAlt; }
    bool GetBox(RECT* p, bool* pOther) override
    {
        *p = {10, 10, 100, 100};
        *pOther = false;
        return g_bBox;
    }
    uint16_t HoveredObject(int n) override { return g_anHovered[n]; }
    void ObjectsInIconRect(const RECT*, std::vector<uint16_t>* p) override { *p = g_Icons; }
    void DrawSelectionMarkers(IDirect3DDevice3*, uint16_t oi, int nFlag, float f) override
    {
        g_Passes.push_back(std::to_string(oi) + ":" + std::to_string(nFlag) + ":" + std::to_string(int(f * 10)));
    }
};

// Objects 5 and 7 of the object table are the local player's (0), 300 another player's.
struct CTestObjects {
    CGameObject own5{nullptr, nullptr}, own7{nullptr, nullptr}, foreign300{nullptr, nullptr};
    CTestObjects()
    {
        g_nLocalPlayer = 0;
        own5.m_wPlayer = own7.m_wPlayer = 0;
        foreign300.m_wPlayer = 1;
        g_apObjects[5] = &own5;
        g_apObjects[7] = &own7;
        g_apObjects[300] = &foreign300;
    }
    ~CTestObjects() { g_apObjects[5] = g_apObjects[7] = g_apObjects[300] = nullptr; }
};

} // namespace

TEST(SelectionOverlay, CornerColoursTakeTheTints)
{
    SineWaveSet flat[3];  // no terms: every channel is 25
    EXPECT_EQ(SelectionCornerColour(flat, 1.0f, false, false), uint32_t(25 << 16 | 25 << 8 | 25));
    EXPECT_EQ(SelectionCornerColour(flat, 1.0f, true, false), uint32_t(25 << 16 | 35 << 8 | 25));
    EXPECT_EQ(SelectionCornerColour(flat, 1.0f, false, true), uint32_t(35 << 16 | 25 << 8 | 25));
    EXPECT_EQ(SelectionCornerColour(flat, 1.0f, true, true), uint32_t(35 << 16 | 35 << 8 | 25));
    SineWaveSet loud[3];
    for (SineWaveSet& s : loud) s.terms.push_back({100.0f, 0.0f, 1.5707964f});
    EXPECT_EQ(SelectionCornerColour(loud, 0.0f, true, true), 0x00FFFFFFu);  // clamped to 255
}

TEST(SelectionOverlay, PreviewMarksTheHoveredUnitOrTheBoxContents)
{
    CTestSelection selection;
    SetSelectionSource(&selection);
    CTestObjects objects;
    g_Passes.clear();
    g_bBox = false;
    g_bAlt = false;
    g_anHovered[0] = 0xFFFF;
    g_anHovered[1] = 7;  // the first hovered index is not valid: the second is taken
    DrawSelectionPreview(nullptr, 0, 0, 0, 0);
    EXPECT_EQ(g_Passes, (std::vector<std::string>{"7:1:4", "7:0:6"}));
    EXPECT_EQ(g_bBoxHasOwn, 1);
    EXPECT_EQ(g_bBoxHasForeign, 0);

    g_Passes.clear();
    g_anHovered[1] = 0xFFFF;
    DrawSelectionPreview(nullptr, 0, 0, 0, 0);
    EXPECT_TRUE(g_Passes.empty());

    g_Passes.clear();
    g_bBox = true;
    g_Icons = {300, 5};
    DrawSelectionPreview(nullptr, 0, 0, 0, 0);
    EXPECT_EQ(g_Passes, (std::vector<std::string>{"5:1:4", "300:1:4", "5:0:6", "300:0:6"}));
    EXPECT_EQ(g_bBoxHasOwn, 1);
    EXPECT_EQ(g_bBoxHasForeign, 1);

    // Alt held: no markers, and the tints stay as they were.
    g_Passes.clear();
    g_bAlt = true;
    DrawSelectionPreview(nullptr, 0, 0, 0, 0);
    EXPECT_TRUE(g_Passes.empty());
    EXPECT_EQ(g_bBoxHasForeign, 1);
    g_bAlt = false;
    SetSelectionSource(nullptr);
}
