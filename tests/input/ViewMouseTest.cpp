// The mouse over the match views: a box dragged through the button handlers, the low-fuel
// warning of a release, the edge cursors and the edge keys of the keyboard thread, and the
// drag mode's mouse-steered camera.
#include "PointerTestWorld.h"

#include "input/CameraController.h"
#include "input/ClickTargets.h"
#include "objects/Moveable.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"

#include "ShellServices.h"

namespace {

using namespace pointertest;

// Calls the mouse handlers of the match views directly, one call per event, and judges each
// gesture by what it leaves in shared state: the selection lists, the selection box, the cursor
// number, the camera controller's mode, the marked key bytes and the commands sent. The fixture
// adds a running match, a 640 x 480 screen and a radio listener to the pointer world, then takes
// them away again. A press must come before its moves and its release, because the box remembers
// the button and the corner between calls.
class RadioRecorder : public ObjectInterfaceListener {
public:
    void PostRadioEvent(int nEvent, uint16_t oi) override { events.emplace_back(nEvent, oi); }
    std::vector<std::pair<int, uint16_t>> events;
};

class ViewMouseTest : public PointerWorld {
protected:
    void SetUp() override
    {
        PointerWorld::SetUp();
        m_nSavedW = g_nScreenWidth;
        m_nSavedH = g_nScreenHeight;
        // The screen is 80 rows taller than the 640 x 400 view of the base fixture. A point such
        // as y = 450 is thus on the screen but below the view.
        g_nScreenWidth = 640;
        g_nScreenHeight = 480;
        g_bMatchRunning = 1;
        g_bTerrainCameraActive = 1;
        // With true the box is clipped to the view it starts in; the base TearDown resets it with
        // false.
        g_SelectionBox.Reset(true);
        SetObjectInterfaceListener(&m_Radio);
    }
    void TearDown() override
    {
        // The listener is a member of this fixture, so it is detached before the fixture is
        // destroyed. Otherwise the global pointer would outlive it.
        SetObjectInterfaceListener(nullptr);
        g_bMatchRunning = 0;
        g_bTerrainCameraActive = 0;
        g_bMouseDragMode = 0;
        g_CameraController->SetMode(0);
        g_nScreenWidth = m_nSavedW;
        g_nScreenHeight = m_nSavedH;
        PointerWorld::TearDown();
    }
    // Plays a whole left-button drag. The move to the midpoint already leaves the dead zone: from
    // (5, 5) to (200, 100) it is (102, 52), so the second move only stretches a running drag.
    static void Drag(POINT from, POINT to)
    {
        OnViewLButtonDown(from.x, from.y);
        OnViewMouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
        OnViewMouseMove(to.x, to.y);
        OnViewLButtonUp(to.x, to.y);
    }
    RadioRecorder m_Radio;
    int32_t m_nSavedW = 0, m_nSavedH = 0;
};

TEST_F(ViewMouseTest, ABoxDraggedOverUnitsSelectsThemAndWarnsOnceOfLowFuel)
{
    for (int p = 0; p < 1; ++p) {
        g_aUnitSpecs[p][kTank].nDesignKind = 5;
        g_aUnitSpecs[p][kTank].nFuelCapacity = 100;
        g_aUnitSpecs[p][kTruck].nDesignKind = 5;
        g_aUnitSpecs[p][kTruck].nFuelCapacity = 0;
    }
    CGameObject* empty = Drawn(0, kTruck, {10, 10, 30, 30});       // no tank: never short of fuel
    CGameObject* low = Drawn(0, kTank, {40, 10, 60, 30});
    CGameObject* lower = Drawn(0, kTank, {70, 10, 90, 30});
    CGameObject* full = Drawn(0, kTank, {100, 10, 120, 30});
    CGameObject* enemy = Drawn(1, kTank, {130, 10, 150, 30});
    // With a capacity of 100 the fuel used reads as a percentage: this unit has 5 left and the
    // next one 1.
    low->AsMoveableObject()->m_fFuelGuzzled = 95.0f;
    lower->AsMoveableObject()->m_fFuelGuzzled = 99.0f;
    Drag({5, 5}, {200, 100});
    std::vector<uint16_t> now = Ids(g_OwnSelection);
    // Only the actual list is sorted. The expected one stands in order of birth, so the comparison
    // also relies on object ids rising from one birth to the next.
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, (std::vector<uint16_t>{empty->m_oi, low->m_oi, lower->m_oi, full->m_oi}));
    EXPECT_TRUE(g_OtherSelection.IsEmpty());
    // Two units are short of fuel, but one release gives a single event 22. It names low, although
    // lower has less fuel left.
    int nWarnings = 0;
    for (auto [nEvent, oi] : m_Radio.events)
        if (nEvent == 22) {
            ++nWarnings;
            EXPECT_EQ(oi, low->m_oi);
        }
    EXPECT_EQ(nWarnings, 1);
    EXPECT_EQ(g_SelectionBox.nDragButton.load(), 0);
    EXPECT_EQ(g_nGameCursor, 0);   // the drag's cursor comes back
    (void)enemy;

    // A drag that starts outside both views does nothing.
    g_OwnSelection.Clear();
    // The press at y = 450 is below the view's last row. That the release at (200, 300) lies
    // inside the view must not make it count.
    Drag({5, 450}, {200, 300});
    EXPECT_TRUE(g_OwnSelection.IsEmpty());
}

TEST_F(ViewMouseTest, EdgeCursorsAndTheEdgeKeys)
{
    struct Case {
        const char* pszWhat;
        POINT at;
        int nCursor;
        std::vector<uint8_t> keys;
    };
    // The last column is 639 and the last row 479. A corner marks the keys of both its edges but
    // can show one cursor, and the top's wins. Keys are listed in rising order because the check
    // below scans the sample from 0 to 255.
    const Case cases[] = {
        {"left", {0, 200}, 3, {203}},
        {"right", {639, 200}, 4, {205}},
        {"top", {300, 0}, 5, {200}},
        {"bottom", {300, 479}, 6, {208}},
        {"top left: the top cursor, both keys", {0, 0}, 5, {200, 203}},
        {"inside, over nothing", {300, 200}, 0, {}},
    };
    for (const Case& k : cases) {
        OnViewMouseMove(k.at.x, k.at.y);
        EXPECT_EQ(g_nGameCursor, k.nCursor) << k.pszWhat;
        uint8_t abSample[256] = {};
        MarkPointerEdgeKeys(abSample);
        std::vector<uint8_t> marked;
        for (int i = 0; i < 256; ++i)
            if (abSample[i] & 0x80) marked.push_back(uint8_t(i));
        EXPECT_EQ(marked, k.keys) << k.pszWhat;
    }
    // No edge keys while a box is dragged; the cursor is hidden meanwhile.
    OnViewLButtonDown(300, 200);
    OnViewMouseMove(0, 200);
    // An edge still shows its own cursor during a drag; the hidden cursor, -1, appears only once
    // the pointer is back inside.
    EXPECT_EQ(g_nGameCursor, 3);
    OnViewMouseMove(100, 200);
    EXPECT_EQ(g_nGameCursor, -1);
    OnViewMouseMove(0, 200);
    // The pointer is on the left edge again, so nothing but the drag can be holding back key 203.
    uint8_t abSample[256] = {};
    MarkPointerEdgeKeys(abSample);
    EXPECT_EQ(abSample[203], 0);
    // The release leaves the pointer on the left edge. The focus checks below therefore need no
    // further move: the same position marks nothing with the field focused and key 203 without it.
    OnViewLButtonUp(0, 200);
    // Nor while an edit field (the chat line) has the focus.
    g_bEditFieldFocused = 1;
    MarkPointerEdgeKeys(abSample);
    EXPECT_EQ(abSample[203], 0);
    g_bEditFieldFocused = 0;
    MarkPointerEdgeKeys(abSample);
    EXPECT_EQ(abSample[203], 0x80);
    // Outside a match the cursor is the arrow.
    g_bMatchRunning = 0;
    // The same spot gave cursor 3 while the match ran.
    OnViewMouseMove(0, 200);
    EXPECT_EQ(g_nGameCursor, 0);
}

TEST_F(ViewMouseTest, TheDragModeSteersTheCameraWithTheRightButton)
{
    ToggleDragMode();
    ASSERT_EQ(g_bMouseDragMode, 1);
    // Cursor 7 serves as a marker. A hover over empty ground would have replaced it with 0, as the
    // edge test shows for a point inside the view.
    SetGameCursor(7);
    OnViewRButtonDown(300, 200);
    OnViewMouseMove(320, 220);
    EXPECT_EQ(g_CameraController->GetMode(), 1);
    EXPECT_EQ(g_nGameCursor, 7);   // no hover while the mouse steers
    // Neither button presses anything meanwhile.
    OnViewLButtonDown(100, 100);
    // The right button's press, 2, is still held, so the left press is ignored; had it been
    // accepted, this would be 1.
    EXPECT_EQ(g_SelectionBox.nPressedButton, 2);
    OnViewRButtonUp(320, 220);
    EXPECT_EQ(g_CameraController->GetMode(), 0);
    EXPECT_EQ(g_SelectionBox.nPressedButton, 0);
    ToggleDragMode();
    EXPECT_EQ(g_bMouseDragMode, 0);
}

TEST_F(ViewMouseTest, ARightClickNeverChangesTheSelection)
{
    CGameObject* a = Drawn(0, kTank, {10, 10, 30, 30});
    CGameObject* b = Drawn(0, kTank, {40, 10, 60, 30});
    g_OwnSelection.Add(a->m_oi);
    for (int bTerrainCamera = 0; bTerrainCamera < 2; ++bTerrainCamera) {
        g_bTerrainCameraActive = bTerrainCamera;
        // The click lands on b, an own unit that is not selected. The drag that follows encloses
        // both units. Neither may add b or send an order for a, whichever camera is active.
        OnViewRButtonDown(45, 20);
        OnViewRButtonUp(45, 20);
        OnViewRButtonDown(5, 5);
        OnViewMouseMove(100, 100);
        OnViewRButtonUp(100, 100);
        EXPECT_EQ(Ids(g_OwnSelection), std::vector<uint16_t>{a->m_oi});
        EXPECT_TRUE(SentCommands().empty());
    }
    (void)b;
}

// Pointer gestures change no object of the world: the selection, the cursor and the camera
// are this machine's; an order leaves only as a command for the game host.
TEST_F(ViewMouseTest, GesturesLeaveTheWorldAsItWas)
{
    CGameObject* a = Drawn(0, kTank, {10, 10, 30, 30});
    Drawn(0, kTank, {40, 10, 60, 30});
    Drawn(1, kTank, {70, 10, 90, 30});
    // Pairs each occupied slot with a freshly computed checksum, so a birth, a death or a changed
    // object makes two snapshots differ. ComputeChecksum stores its result in the object and must
    // run before Checksum is read.
    auto checksums = [] {
        std::vector<std::pair<int, uint32_t>> sums;
        for (int i = 0; i < kMaxObjects; ++i)
            if (CGameObject* p = g_apObjects[i]) {
                p->ComputeChecksum();
                sums.emplace_back(i, p->Checksum);
            }
        return sums;
    };
    const auto before = checksums();
    OnViewMouseMove(20, 20);
    Drag({5, 5}, {200, 100});
    OnViewLButtonDown(300, 300);
    OnViewLButtonUp(300, 300);
    OnViewLButtonDblClk(20, 20);
    OnViewRButtonDown(45, 20);
    OnViewRButtonUp(45, 20);
    OnViewRButtonDown(5, 5);
    OnViewMouseMove(100, 100);
    OnViewRButtonUp(100, 100);
    OnViewMouseMove(0, 0);
    ToggleDragMode();
    OnViewRButtonDown(300, 200);
    OnViewMouseMove(320, 220);
    OnViewRButtonUp(320, 220);
    ToggleDragMode();
    IssueGroundOrder(Vec3(500.0f, 0.0f, 500.0f));
    EXPECT_EQ(checksums(), before);
    EXPECT_FALSE(g_OwnSelection.IsEmpty());
    EXPECT_TRUE(g_OwnSelection.Contains(a->m_oi));
    // One command for the whole sequence: the clicks and drags sent none, and the ground order
    // left as a message without touching the objects' checksums.
    const auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), CMD_MOVE_TO);
}

} // namespace
