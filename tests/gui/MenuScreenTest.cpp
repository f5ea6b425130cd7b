/*
 * Runs menu screens against scripted input and checks how the intro, running and outro phases
 * follow one another, how the pointer wanders and leaves marks, and how the menu fonts are
 * counted. The fixture writes a small model library and a loose shot model, so the length and
 * colour of what a screen loads are known here. Control stays inside DoModal until the script ends
 * the screen; the two screen subclasses therefore record frames, commands and positions from
 * within it, and the tests read the records afterwards. Input has to be scripted before DoModal is
 * called, since it is what ends the loop.
 */
#include "GuiTestSupport.h"

#include "gui/MenuScreen.h"
#include "gui/MessageBox.h"

#include "BitmapFont.h"
#include "Camera.h"
#include "EngineConfig.h"
#include "Model.h"
#include "ModelAnim.h"
#include "PresentationRandom.h"
#include "Render.h"

#include <cmath>
#include <iterator>
#include <string>
#include <cstring>
#include <fstream>
#include <utility>

using namespace guitest;

namespace {

// A model whose keyed child moves over [0, nEnd] ms, drawn with one texture.
std::vector<uint8_t> KeyedModel(const char* pszTexture, uint32_t dwEnd)
{
    // The three keys differ in time only, all holding 0.0, so the last one sets the length of the
    // animation: dwEnd = 400 puts keys at 0, 200 and 400, and the loaded model reports 400 as its
    // last frame.
    return KeyedFanModel(pszTexture, false,
                         {{-50, -50, 0, 0, 0, -1, 0, 0}, {-50, 50, 0, 0, 0, -1, 0, 1}, {50, 50, 0, 0, 0, -1, 1, 1}},
                         {{0, 0.0f}, {dwEnd / 2, 0.0f}, {dwEnd, 0.0f}});
}

// A screen that ends with the id of the command it receives and counts its frames by phase.
class CTestScreen : public CMenuScreen {
public:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // The command stops here and does not go on to the base class, so its id becomes the
        // result of DoModal. The low word of wParam is the control id; the high word carries a
        // notification code and is masked off.
        if (msg == WM_COMMAND) {
            ++commands;
            EndDialog(int(wParam & 0xFFFF));
            return 1;
        }
        return CMenuScreen::WndProc(msg, wParam, lParam);
    }
    void OnIdle() override
    {
        // Counted before the base class takes its turn, so a frame belongs to the phase in which
        // it began. std::min keeps a phase number above 2 inside the array.
        ++frames[std::min(GetPhase(), 2)];
        // The depth has to be read from inside the loop, because the stack is empty again once
        // DoModal has returned.
        if (GetPhase() == MENUPHASE_RUNNING)
            stackDepth = int(g_MenuScreenStack.size());
        CMenuScreen::OnIdle();
    }
    int frames[3] = {0, 0, 0};
    int commands = 0;
    int stackDepth = 0;
};

// A still square of one colour, nSize screen units wide, without a texture.
std::vector<uint8_t> StillSquare(uint32_t dwColour, float fSize)
{
    C3DModelData root;
    CMaterialDesc mat;
    mat.m_dwColour = dwColour;
    root.m_MaterialDescs.push_back(mat);
    const float h = fSize / 2;
    // The corners lie half the size to either side of the origin, so a size of 12 gives -6 to 6.
    // The two faces share the diagonal from corner 0 to corner 2.
    root.m_Vertices = {{-h, -h, 0, 0, 0, -1, 0, 0}, {-h, h, 0, 0, 0, -1, 0, 1}, {h, h, 0, 0, 0, -1, 1, 1},
                       {h, -h, 0, 0, 0, -1, 1, 0}};
    root.m_Faces = {{{0, 1, 2}, Vec3(0, 0, -1), 0}, {{0, 2, 3}, Vec3(0, 0, -1), 0}};
    return root.Write();
}

// A screen with the pointer that notes where the pointer stands after each running frame and
// keeps the 3D picture of a few of them.
// A seed whose first rest leaves a mark.
constexpr uint32_t kPointerSeed = 187;

// Entry i of path and entry i of targets belong to the same running frame, and the length of path
// doubles as the frame counter that picks the pictures.
class CPointerScreen : public CTestScreen {
public:
    void OnIdle() override
    {
        // The base class runs first, so the entry holds the position after the frame's move. The
        // phase is asked afterwards, so a frame that has just left the running phase adds nothing.
        CTestScreen::OnIdle();
        if (GetPhase() != MENUPHASE_RUNNING || !m_pPointerModel)
            return;
        path.push_back(m_pPointerModel->vPos);
        targets.push_back(m_vPointerTarget);
        // path grows by one entry a call, so each listed length is met once and gives one picture.
        // Counting frames instead of milliseconds ties a picture to a fixed number of pointer
        // steps.
        for (size_t i = 0; i < std::size(kSnapshotFrames); ++i)
            if (path.size() == kSnapshotFrames[i]) {
                pictures.push_back(Pixels(g_lpBackBuffer, {0, 0, 640, 480}));
                if (bCompare)
                    ExpectPicture(g_lpBackBuffer, {0, 0, 640, 480}, "menu_pointer_" + std::to_string(i + 1));
            }
    }
    // Counts the children of the 3D window that use the shot model. The test for a null model
    // comes first because m_pShotModel is null when the shot could not be loaded, and children
    // without a model would otherwise compare equal to it.
    int Marks() const
    {
        int n = 0;
        for (const C3DObject* c = static_cast<C3DGroup*>(m_p3DWindow)->pFirstChild; c; c = c->pNext)
            n += c->pModel && c->pModel == m_pShotModel;
        return n;
    }
    // A run needs at least 1500 running frames to yield all three pictures; the wander test checks
    // for more than that before it uses them.
    static constexpr size_t kSnapshotFrames[] = {100, 600, 1500};
    bool bCompare = false;
    std::vector<Vec3> path, targets;
    std::vector<std::vector<uint32_t>> pictures;
};

class MenuScreenTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // There is no entry for an outro, yet LoadBackgroundModels("test") gives one whose last
        // frame is 400. That is the length of the intro here and not the 1000 of the loop, so
        // changing the 400 also changes the times the tests expect of the outro.
        ASSERT_TRUE(WriteDataLibrary(m_dir.Path("models.QBL").c_str(),
                                     {{"testintro.a3d", KeyedModel("mb01.bmp", 400)},
                                      {"testloop.a3d", KeyedModel("mb01.bmp", 1000)},
                                      {"OK.a3d", KeyedModel("ok.bmp", 666)},
                                      {"reddot.a3d", StillSquare(0x2020FF, 12)}},
                                     nullptr));
        // The pointer's marks come from the models folder.
        std::filesystem::create_directories(m_dir.Path("models"));
        const std::vector<uint8_t> shot = StillSquare(0xFFC020, 20);
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before a screen looks for it. Binary mode keeps the model's bytes from being
        // changed as line ends.
        std::ofstream(m_dir.Path("models/shot.a3d"), std::ios::binary)
            .write(reinterpret_cast<const char*>(shot.data()), std::streamsize(shot.size()));
        std::snprintf(g_EngineConfig.Models, sizeof(g_EngineConfig.Models), "%s/", m_dir.Path("models").c_str());
        // Opened only after it has been written. The ASSERT stops a test here, before it could
        // fail later over models that were not found.
        ASSERT_EQ(g_ModelsLibrary.Open(m_dir.Path("models.QBL").c_str()), 1);
        // The intro and outro depend on this switch: with 0 the screen has no frames in either
        // phase.
        g_EngineConfig.MenuAnimations = 1;
    }
    void TearDown() override
    {
        g_ModelsLibrary.Close();
        GuiTest::TearDown();
    }
};

} // namespace

TEST_F(MenuScreenTest, IntroRunsToItsEndThenOneClickEndsTheLoopAndTheOutroPlays)
{
    CTestScreen screen;
    // The two names differ in case only and count as the same texture, so the second call
    // overwrites "first.bmp". Both come before the load, and the loaded model already bears the
    // replacement name.
    screen.AddTextureSubstitution("MB01.BMP", "first.bmp");
    screen.AddTextureSubstitution("mb01.bmp", "gamefor.bmp");
    ASSERT_EQ(screen.m_TextureSubstitutions.size(), 1u) << "a name already present has its replacement replaced";
    screen.LoadBackgroundModels("test");
    ASSERT_EQ(screen.m_IntroModels.size(), 1u);
    ASSERT_EQ(screen.m_LoopModels.size(), 1u);
    ASSERT_EQ(screen.m_OutroModels.size(), 1u);
    char szName[15];
    screen.m_IntroModels[0]->pModel->m_MaterialDescs.at(0).GetTextureName(szName);
    EXPECT_STREQ(szName, "gamefor.bmp");
    EXPECT_EQ(screen.m_OutroModels[0]->GetAnimMode(), 4);
    EXPECT_EQ(screen.m_OutroModels[0]->GetLastFrame(), 400);

    // The button's model is appended to the loop list, behind the loop model of the background, so
    // the list owns it and the button merely points to it. The hit rectangle takes in (590, 455),
    // where the script clicks.
    C3DButton* ok = screen.AddOKButton();
    ok->SetHitRect(558, 440, 628, 470);
    EXPECT_EQ(screen.m_LoopModels.size(), 2u);
    EXPECT_EQ(ok->m_pModel, screen.m_LoopModels[1]);

    // The intro lasts until 400 ms, so the click at 700 meets the running screen and starts the
    // outro, which lasts until about 1100. The click at 800 falls into the outro and must not
    // produce a second command.
    Script("600 move 590 455\n700 click 590 455\n800 click 590 455\n");
    const uint32_t start = timeGetTime();
    EXPECT_EQ(screen.DoModal(), IDOK);
    EXPECT_GE(timeGetTime() - start, 400u + 400u) << "the intro and the outro each ran their 400 ms";
    EXPECT_GT(screen.frames[0], 0);
    EXPECT_GT(screen.frames[1], 0);
    EXPECT_GT(screen.frames[2], 0);
    EXPECT_EQ(screen.commands, 1) << "the first command ends the loop";
    EXPECT_EQ(screen.stackDepth, 1);
    EXPECT_TRUE(g_MenuScreenStack.empty());
    EXPECT_TRUE(screen.m_IntroModels.empty() && screen.m_LoopModels.empty() && screen.m_OutroModels.empty());
    EXPECT_EQ(ok->m_pModel, nullptr) << "the button lets go of the model freed with the loop list";

    // The object cannot be started again: the second call returns without delivering a command, so
    // the count stays at 1.
    EXPECT_EQ(screen.DoModal(), IDCANCEL) << "a screen runs once";
    EXPECT_EQ(screen.commands, 1);
}

TEST_F(MenuScreenTest, WithoutAnimationsOrModelsTheScreenRunsAtOnceAndEscapeEndsIt)
{
    g_EngineConfig.MenuAnimations = 0;
    CTestScreen screen;
    // The library has no model under this name, but the intro list still receives an entry, as the
    // size checked below shows. The screen therefore skips the intro because of the switch and not
    // because the list is empty.
    screen.LoadBackgroundModels("missing");
    Script("100 move 10 10\n200 key VK_ESCAPE\n");
    EXPECT_EQ(screen.DoModal(), IDCANCEL);
    EXPECT_EQ(screen.frames[0], 0);
    EXPECT_EQ(screen.frames[2], 0);
    EXPECT_EQ(screen.m_IntroModels.size(), 1u) << "without animations the intro list waits for the destructor";

    g_EngineConfig.MenuAnimations = 1;
    // The opposite case: animations are on, but no background was loaded.
    CTestScreen empty;
    Script("100 key VK_ESCAPE\n");
    EXPECT_EQ(empty.DoModal(), IDCANCEL);
    EXPECT_EQ(empty.frames[0], 0) << "an empty intro list counts as stopped";
}

TEST_F(MenuScreenTest, MessagesReachTheControlsOnlyWhileRunning)
{
    // DoModal is not called, so the screen stays in its first phase. The press lies inside the
    // button's rectangle and would reach it if the phase let it through.
    CTestScreen screen;
    C3DButton* ok = screen.AddOKButton();
    ok->SetHitRect(558, 440, 628, 470);
    EXPECT_EQ(screen.GetPhase(), MENUPHASE_INTRO);
    EXPECT_EQ(screen.HandleMessage(WM_LBUTTONDOWN, 0, Point(590, 455)), 0);
    EXPECT_FALSE(ok->IsPressed());
    // F12 sent straight to WndProc is answered with 1 even though the intro is not over.
    EXPECT_EQ(screen.WndProc(WM_KEYDOWN, VK_F12, 0), 1);
}

TEST_F(MenuScreenTest, TheMouseSetsThePointerTargetOnlyWhileRunning)
{
    CTestScreen screen;
    screen.EnablePointer();
    ASSERT_NE(screen.m_pPointerModel, nullptr);
    ASSERT_NE(screen.m_pShotModel, nullptr);
    EXPECT_EQ(screen.m_vPointerTarget.z, -400.0f);
    screen.HandleMessage(WM_MOUSEMOVE, 0, Point(100, 100));
    EXPECT_EQ(screen.m_vPointerTarget.x, 0.0f) << "a move during the intro leaves the target";
    EXPECT_EQ(screen.m_vPointerTarget.y, 0.0f);
    // The phase is set by hand, which lets the mouse messages be tried one at a time without a
    // running loop.
    screen.m_nPhase = MENUPHASE_RUNNING;
    // The centre of the 640 x 480 screen is the origin and y points up: (639, 479) gives x = 639 -
    // 320 = 319 and y = 240 - 479 = -239. The depth stays at -400.
    const struct {
        int x, y;
        float tx, ty;
    } cases[] = {{320, 240, 0.0f, 0.0f}, {0, 0, -320.0f, 240.0f}, {639, 479, 319.0f, -239.0f}};
    for (const auto& c : cases) {
        screen.HandleMessage(WM_MOUSEMOVE, 0, Point(c.x, c.y));
        EXPECT_EQ(screen.m_vPointerTarget.x, c.tx) << c.x << "," << c.y;
        EXPECT_EQ(screen.m_vPointerTarget.y, c.ty) << c.x << "," << c.y;
        EXPECT_EQ(screen.m_vPointerTarget.z, -400.0f);
    }
    // The last case left the target at x = 319. A move to the centre would set it to 0, so the old
    // value shows that the message was ignored.
    screen.m_nPhase = MENUPHASE_OUTRO;
    screen.HandleMessage(WM_MOUSEMOVE, 0, Point(320, 240));
    EXPECT_EQ(screen.m_vPointerTarget.x, 319.0f) << "nor does a move during the outro";
}

TEST_F(MenuScreenTest, ThePointerWandersTheSameWayEachRunAndDrawsTheSamePictures)
{
    ASSERT_EQ(InitRender(), 1);
    struct Run {
        std::vector<Vec3> path, targets;
        int marks = 0;
        std::vector<std::vector<uint32_t>> pictures;
    };
    auto run = [](bool bMouse, bool bCompare) {
        Run r;
        // The seed and the global pointer speed outlive a screen, so both are put back before the
        // next one is made; otherwise the second run would start where the first one stopped.
        SeedPresentationRandom(kPointerSeed);
        g_fPointerSpeed = 0.0f;
        CPointerScreen screen;
        screen.bCompare = bCompare;
        screen.EnablePointer();
        // The menu camera looks along z from the screen's height in front of the scene.
        C3DMatrix camera(1);
        camera._43 = -480.0f;
        g_Cameras[0].SetCameraMatrix(camera);
        Script(bMouse ? "500 move 600 40\n17000 key VK_ESCAPE\n" : "17000 key VK_ESCAPE\n");
        EXPECT_EQ(screen.DoModal(), IDCANCEL);
        // The records are copied out and the marks counted while the screen still exists; it goes
        // away when the lambda returns.
        r.path = screen.path;
        r.targets = screen.targets;
        r.marks = screen.Marks();
        r.pictures = screen.pictures;
        return r;
    };
    // The first run is held against the stored pictures, the second against the first.
    const Run first = run(false, true), second = run(false, false);
    ASSERT_GT(first.path.size(), 1500u);
    // The loop below reads both runs with one index, so the lengths have to agree before it
    // starts.
    ASSERT_EQ(first.path.size(), second.path.size());
    for (size_t i = 0; i < first.path.size(); ++i) {
        // Compared without a tolerance: the same seed and the same steps have to give exactly the
        // same numbers.
        ASSERT_EQ(first.path[i].x, second.path[i].x) << "frame " << i;
        ASSERT_EQ(first.path[i].y, second.path[i].y) << "frame " << i;
        ASSERT_EQ(first.targets[i].x, second.targets[i].x) << "frame " << i;
    }
    EXPECT_GT(first.marks, 0) << "the pointer left a mark where it came to rest";
    EXPECT_EQ(first.marks, second.marks);
    ASSERT_EQ(first.pictures.size(), 3u);
    EXPECT_EQ(first.pictures, second.pictures);
    EXPECT_NE(first.pictures[0], first.pictures[1]) << "the pointer moved between the pictures";

    // It stays over the screen at the pointer's depth and never moves faster than 240 a second.
    int nTargets = 1;
    for (size_t i = 0; i < first.path.size(); ++i) {
        EXPECT_LE(std::fabs(first.targets[i].x), 320.0f);
        EXPECT_LE(std::fabs(first.targets[i].y), 240.0f);
        EXPECT_EQ(first.path[i].z, -400.0f);
        if (i > 0) {
            // Starts from 1 for the first target and adds one whenever x changes, so more than 2
            // means at least two further places were chosen.
            nTargets += first.targets[i].x != first.targets[i - 1].x;
            // 240 units a second over 0.0101 s is 2.424 units, a little more than a step of 10 ms
            // may cover on one axis, which leaves room for rounding.
            EXPECT_LE(std::fabs(first.path[i].x - first.path[i - 1].x), 240.0f * 0.0101f) << "frame " << i;
            EXPECT_LE(std::fabs(first.path[i].y - first.path[i - 1].y), 240.0f * 0.0101f) << "frame " << i;
        }
    }
    EXPECT_GT(nTargets, 2) << "the pointer came to rest and went on to new places";

    // A mouse move sends it to the mouse: (600, 40) is (280, 200) from the centre.
    const Run chased = run(true, false);
    bool bReached = false;
    // One frame within 30 units on both axes is enough, and the search stops there, as the pointer
    // need not stay at the mouse.
    for (size_t i = 0; i < chased.path.size() && !bReached; ++i)
        bReached = std::fabs(chased.path[i].x - 280.0f) < 30.0f && std::fabs(chased.path[i].y - 200.0f) < 30.0f;
    EXPECT_TRUE(bReached);
    DoneRender();
}

TEST_F(MenuScreenTest, MenuFontsLoadOnceByTheirSlotsAndFreeingTwiceIsHarmless)
{
    // The test puts its own library in the place of the one already open. The heights 11 to 14 go
    // to slots 2 to 5, so height 9 + i tells which font a slot holds.
    g_DataLibrary.Close();
    ASSERT_TRUE(WriteDataLibrary(m_dir.Path("menufonts.QBL").c_str(),
                                 {{"FntMM.QFT", BoxFont(0xC0C0C0, 11)},
                                  {"FntMMH.QFT", BoxFont(0xFFD040, 12)},
                                  {"Font15.QFT", BoxFont(0xC0C0C0, 13)},
                                  {"Font25.QFT", BoxFont(0xC0C0C0, 14)}},
                                 nullptr));
    ASSERT_EQ(g_DataLibrary.Open(m_dir.Path("menufonts.QBL").c_str()), 1);
    LoadMenuFonts();
    // Slots 0 and 1 stay empty after loading, and numbers outside the range give null as well.
    EXPECT_EQ(GetMenuFont(0), nullptr);
    EXPECT_EQ(GetMenuFont(1), nullptr);
    EXPECT_EQ(GetMenuFont(-1), nullptr);
    EXPECT_EQ(GetMenuFont(6), nullptr);
    for (int i = 2; i <= 5; ++i) {
        ASSERT_NE(GetMenuFont(i), nullptr) << i;
        EXPECT_EQ(GetMenuFont(i)->m_nHeight, 9 + i) << "slot " << i << " holds its own font";
    }
    CBitmapFont* const pHighlight = GetMenuFont(3);
    EXPECT_EQ(pHighlight->m_nRefs, 2) << "the highlight font is held once more";
    EXPECT_EQ(GetMenuFont(2)->m_nRefs, 1);

    CBitmapFont* const pText = GetMenuFont(2);
    LoadMenuFonts();
    EXPECT_EQ(GetMenuFont(2), pText) << "loaded once";
    EXPECT_EQ(pText->m_nRefs, 1);

    // The highlight font had two references, so pHighlight may still be read after this call
    // although its slot is empty. pText had one and is not touched again.
    FreeMenuFonts();
    for (int i = 0; i < kMenuFontCount; ++i)
        EXPECT_EQ(GetMenuFont(i), nullptr) << i;
    EXPECT_EQ(pHighlight->m_nRefs, 1) << "one FreeMenuFonts leaves the highlight font loaded";
    FreeMenuFonts();
    FreeMenuFonts();
    for (int i = 0; i < kMenuFontCount; ++i)
        EXPECT_EQ(GetMenuFont(i), nullptr) << i;

    LoadMenuFonts();
    ASSERT_NE(GetMenuFont(3), nullptr) << "a display set up again loads them again";
    // Freed twice once more, because a load leaves the highlight font with two references.
    FreeMenuFonts();
    FreeMenuFonts();
}

TEST_F(MenuScreenTest, AMissingMenuFontLeavesItsSlotEmptyAndDrawsNothing)
{
    // The bench's library has "Font25" only.
    LoadMenuFonts();
    EXPECT_EQ(GetMenuFont(2), nullptr);
    EXPECT_EQ(GetMenuFont(3), nullptr);
    EXPECT_EQ(GetMenuFont(4), nullptr);
    ASSERT_NE(GetMenuFont(5), nullptr);
    // Without "FntMM" a second call loads again; the fonts of the first are let go, not lost.
    LoadMenuFonts();
    ASSERT_NE(GetMenuFont(5), nullptr);
    EXPECT_EQ(GetMenuFont(5)->m_nRefs, 1);

    CSysMemSurface target;
    ASSERT_TRUE(target.Create(64, 16));
    RECT r = {0, 0, 64, 16};
    // Drawing and measuring both get a null font here. Drawing has to return without touching the
    // font, and measuring gives a width of 0.
    DrawFontText(GetMenuFont(2), &target, "Options", 7, &r, FONT_CENTER);
    SIZE size = MeasureFontText(GetMenuFont(3), "Options");
    EXPECT_EQ(size.cx, 0);
    target.Release();
    FreeMenuFonts();
    FreeMenuFonts();
}

TEST_F(MenuScreenTest, AMissingPointerModelIsAskedAboutOnceAndThePointerLeavesNoMarks)
{
    // The box function captures nothing, so what it notes has to be static. Statics survive a
    // repeated test, hence the reset.
    static std::string seen;
    static int asked = 0;
    seen.clear();
    asked = 0;
    guitest::BoxAnswers answers([](const char* text, UINT uType) {
        seen = text;
        ++asked;
        // The low four bits of the type hold the button set; the mask drops icon and other flags.
        EXPECT_EQ(uType & 0xF, UINT(MB_OKCANCEL));
        return int(IDOK);
    });
    // Now neither model can be found: the loose shot file is gone and the library with reddot.a3d
    // is closed. Only the shot leads to a question; the pointer is made without geometry.
    std::filesystem::remove(m_dir.Path("models/shot.a3d"));
    g_ModelsLibrary.Close();
    SeedPresentationRandom(kPointerSeed);
    g_fPointerSpeed = 0.0f;
    {
        CPointerScreen screen;
        screen.EnablePointer();
        screen.EnablePointer();
        EXPECT_EQ(asked, 1) << "the pointer is made once";
        EXPECT_EQ(seen, "Could not load model: shot.a3d");
        EXPECT_EQ(screen.m_pShotModel, nullptr);
        ASSERT_NE(screen.m_pPointerModel, nullptr) << "the pointer without its geometry still runs";
        Script("3000 key VK_ESCAPE\n");
        EXPECT_EQ(screen.DoModal(), IDCANCEL);
        EXPECT_FALSE(screen.path.empty());
        EXPECT_EQ(screen.Marks(), 0);
    }
}

namespace {

// The program's own window as far as a menu screen needs it: the focus and a close request
// reach the program's flags.
LRESULT CALLBACK ProgramLikeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Both messages end here. Handing WM_CLOSE to DefWindowProcA would destroy the main window,
    // which the following cases still use.
    if (msg == WM_ACTIVATEAPP) {
        g_bAppActive = wParam ? 1 : 0;
        return 0;
    }
    if (msg == WM_CLOSE) {
        g_bQuitProgram = 1;
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

TEST_F(MenuScreenTest, AnIntroOrOutroWhileInactiveWaitsForTheFocusAndACloseRequestEndsIt)
{
    SetWindowLongPtrA(g_hwndMain, GWLP_WNDPROC, LONG_PTR(ProgramLikeProc));
    // Each run ends by itself well before 5000 ms, when the focus would come back at last.
    const struct Case {
        const char* name;
        const char* script;
        // In the third case this is IDOK from the click at 600, even though a close request cuts
        // the outro short.
        int result;
        bool quit;            // the close request reached the window
        // The close at 2000 ends the outro without being taken from the queue, so the window
        // procedure does not see it and quit stays false.
        bool closeWaits;      // the close request is still in the queue afterwards
        // First case: the focus returns at 1000, the intro ends near 1400, Escape at 1600 meets
        // the running screen and the outro ends near 2000. The lower bound 1800 leaves out the
        // wait for the key; the upper bound shows that the activation at 5000 was not needed.
        uint32_t minMs, maxMs;
    } cases[] = {
        {"intro waits for the focus", "0 deactivate\n1000 activate\n1600 key VK_ESCAPE\n5000 activate\n", IDCANCEL,
         false, false, 1000 + 400 + 400, 5000},
        {"close during the intro", "0 deactivate\n200 close\n5000 activate\n", IDCANCEL, true, false, 200, 1000},
        {"close during the outro", "0 activate\n600 click 590 455\n650 deactivate\n2000 close\n5000 activate\n", IDOK,
         false, true, 2000, 5000},
    };
    for (const Case& c : cases) {
        CTestScreen screen;
        screen.LoadBackgroundModels("test");
        screen.AddOKButton()->SetHitRect(558, 440, 628, 470);
        // The scripts change both flags, so each case starts from an active program that is not
        // quitting.
        g_bAppActive = 1;
        g_bQuitProgram = 0;
        Script(c.script);
        const uint32_t start = timeGetTime();
        EXPECT_EQ(screen.DoModal(), c.result) << c.name;
        const uint32_t elapsed = timeGetTime() - start;
        EXPECT_GE(elapsed, c.minMs) << c.name;
        EXPECT_LT(elapsed, c.maxMs) << c.name;
        EXPECT_EQ(g_bQuitProgram != 0, c.quit) << c.name;
        MSG msg;
        // Looking with PM_REMOVE also takes the request away, so it cannot end the next case's
        // screen.
        EXPECT_EQ(PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE) != 0, c.closeWaits) << c.name;
        EXPECT_TRUE(g_MenuScreenStack.empty()) << c.name;
        // The case's script may hold lines not yet due, so a new one replaces it, and the loop
        // throws away whatever is still queued without dispatching it.
        PlatformSetInputScriptText("0 activate\n", nullptr);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    g_bQuitProgram = 0;
    g_bAppActive = 1;
}
