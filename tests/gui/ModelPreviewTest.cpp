// The model preview of the tool windows: a model in view 1 on its backdrop, seen through the
// colour-keyed tool window; its placement, its animation over a few clock steps, the failures of
// the backdrop's material, a missing model, and what destroying the preview gives back.
#include "GuiTestSupport.h"

#include "gui/InGameSeams.h"
#include "gui/InterfaceWindow.h"
#include "gui/ModelPreview.h"
#include "shell/Shell.h"

#include "3derr.h"
#include "Camera.h"
#include "Direct3DDevice.h"
#include "Model.h"
#include "ModelAnim.h"
#include "Render.h"
#include "Viewport.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using guitest::ExpectPicture;
using guitest::GuiTest;

// The sink set in SetUp appends here. SetUp and each case of the backdrop failures clear the list
// first, so a search finds only what was traced since.
std::vector<std::string> g_Trace;
void KeepPreviewTrace(const char* pszLine) { g_Trace.emplace_back(pszLine); }

// Matches a part of a line, so a caller can look for a report's source mark without knowing the
// text around it.
bool Traced(const std::string& what)
{
    for (const std::string& line : g_Trace)
        if (line.find(what) != std::string::npos)
            return true;
    return false;
}

using guitest::TestMatchScreen;

// A red panel 40 wide and 40 high facing the viewer (bounds x -20..20, y -10..30), and, when
// bTurning, a key track that turns it half around the vertical axis over 1000 ms.
C3DModel* PanelModel(bool bTurning)
{
    // The root carries the material and the child part the geometry; the last number of each face,
    // 0, picks the first entry of m_MaterialDescs.
    C3DModelData root;
    CMaterialDesc mat;
    mat.m_dwColour = 0x2020E0;
    root.m_MaterialDescs.push_back(mat);
    auto part = std::make_unique<C3DModelData>();
    part->m_Vertices = {{-20, -10, 0, 0, 0, -1, 0, 0},
                        {-20, 30, 0, 0, 0, -1, 0, 1},
                        {20, 30, 0, 0, 0, -1, 1, 1},
                        {20, -10, 0, 0, 0, -1, 1, 0},
                        {-6, 0, -2, 0, 0, -1, 0, 0},
                        {0, 20, -2, 0, 0, -1, 0, 0},
                        {6, 0, -2, 0, 0, -1, 0, 0}};
    // The two triangles share the diagonal from vertex 0 to vertex 2 and together fill the 40 by
    // 40 square.
    part->m_Faces = {{{0, 1, 2}, Vec3(0, 0, -1), 0}, {{0, 2, 3}, Vec3(0, 0, -1), 0}};
    if (bTurning) {
        part->m_dwFlags |= MODELF_KEYS;
        // sqrt(0.5) in the first and third components is a quarter turn about y. The three keys at
        // 0, 500 and 1000 ms are therefore 0, 90 and 180 degrees; with the middle key each span
        // covers 90 degrees, which leaves the direction of the turn in no doubt.
        const float half = std::sqrt(0.5f);
        const Quaternion turns[3] = {Quaternion(1, 0, 0, 0), Quaternion(half, 0, half, 0), Quaternion(0, 0, 1, 0)};
        for (int i = 0; i < 3; ++i) {
            CModelKey k;
            k.m_dwTime = uint32_t(i) * 500;
            k.m_vPosition = Vec3(0, 0, 0);
            k.m_vScale = Vec3(1, 1, 1);
            k.m_qRotation = turns[i];
            part->m_Keys.push_back(k);
        }
    }
    // root lives on the stack, and this raw pointer to it is needed only until Write has run.
    // Moving the unique_ptr in the next step doesn't move the part itself, so the link stays good.
    part->m_pParent = &root;
    root.m_Children.push_back(std::move(part));
    // The model goes out to bytes and back through Load, so the test uses one that was read the
    // way a stored model is. The byte vector has to outlive the Load call, since the source is
    // given only its address and size.
    const std::vector<uint8_t> bytes = root.Write();
    CMemoryModelSource src(bytes.data(), bytes.size());
    C3DModel* m = new C3DModel();
    // An ASSERT can't be used in a function that returns a value. A failed load is recorded here
    // and the model is still returned; the caller owns it.
    EXPECT_EQ(1, m->Load(&src)) << m->GetReadError();
    return m;
}

// Sets up two views and a screen to hang tool windows on. View 0 shows an empty main scene; view 1
// has its own camera and no scene, so a root found there was put in by a preview. The views,
// cameras and flags are globals, and TearDown puts them back for the next test.
class ModelPreviewTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_NE(g_lpD3DDevice, nullptr);
        ASSERT_EQ(1, InitRender());
        g_bViewsSwapped = 0;
        viewport[0].SetRect(0, 0, 640, 400);
        // The view keeps a bare pointer to a member of the fixture, which TearDown clears before
        // the fixture goes away.
        viewport[0].m_pRoot = &m_MainRoot;
        m_MainRoot.Show();
        // The same 160 by 93 as the preview window, but at the corner of the screen, so a test can
        // see the preview move the view into place.
        ASSERT_TRUE(viewport[1].Create(0, 0, 160, 93));
        viewport[1].SetCamera(&g_Cameras[1]);
        g_Cameras[1].LookAt(Vec3(0, 0, 0), Vec3(0, 0, 100));
        m_pScreen = new TestMatchScreen;
        g_pMasterInterface = m_pScreen;
        g_Trace.clear();
        SetEngineTraceSink(KeepPreviewTrace);
    }
    void TearDown() override
    {
        SetEngineTraceSink(nullptr);
        // The screen goes before the models, because nodes shown in its previews were built on
        // those models.
        delete m_pScreen;
        g_pMasterInterface = nullptr;
        // The viewports outlive the test, while the roots they point to do not.
        for (CViewport& v : viewport)
            v.m_pRoot = nullptr;
        for (C3DModel* m : m_Models)
            delete m;
        // Tests switch these two flags on and off themselves. Clearing them here as well covers a
        // test that an ASSERT ended halfway.
        g_bBuildingInterface = 0;
        g_bRenderingUnitIcon = 0;
        DoneRender();
        for (CSplineCamera& c : g_Cameras)
            c.DestroyAttached();
        g_fFarPlane = 5000.0f;
        g_fNearPlane = 1.0f;
        g_RenderStates = CRenderStates();
        GuiTest::TearDown();
    }
    // The new window is hung on the screen at once. A test that deletes it has to call RemoveChild
    // first, or the screen would keep a pointer to a deleted child. The id lets a test hold two
    // tool windows side by side.
    InterfaceToolWindow* Tool(int id = 9100)
    {
        auto* w = new InterfaceToolWindow;
        w->CreateRightPanel(id, -1);
        m_pScreen->AddChild(w);
        return w;
    }
    // Ownership is split: the model goes into m_Models and lives until TearDown, while the node is
    // the caller's until it is handed to a preview. Each call builds a fresh model, so no two
    // nodes share one.
    C3DObject* Node(bool bTurning = false)
    {
        m_Models.push_back(PanelModel(bTurning));
        auto* node = new C3DObject();
        node->Init(m_Models.back(), nullptr, 0x10000000);
        return node;
    }
    // A tool window shown with its active preview.
    CModelPreviewWnd* ShownPreview(InterfaceToolWindow** ppTool = nullptr)
    {
        InterfaceToolWindow* tool = Tool();
        // The preview is created while the tool window is still hidden, so it takes view 1 only
        // when Show runs.
        tool->CreateModelPreview(true);
        tool->Show();
        // As after a button toggle: the tool window lays itself out and redraws.
        UpdateInterfaceWindows(m_pScreen);
        if (ppTool)
            *ppTool = tool;
        // The window stays the tool's; the pointer is good until the preview is destroyed and
        // deleted or the tool is deleted.
        return tool->GetModelPreview();
    }
    // Returns a copy, so a rectangle a test has stored doesn't follow later changes of the view.
    static RECT ViewRect(int i) { return viewport[i].m_rcScreen; }
    // Walks the Direct3D viewport's own list of lights: the first call asks for the head, each
    // later one for the light after l. With two lights on there are three calls, the last of which
    // finds nothing, and n ends at 2. A view without a Direct3D viewport counts as 0.
    static int LightsInView(int i)
    {
        // Each light handed out carries a reference of its own.
        int n = 0;
        IDirect3DLight* l = nullptr;
        while (viewport[i].m_pViewport) {
            IDirect3DLight* next = nullptr;
            const HRESULT hr = viewport[i].m_pViewport->NextLight(l, &next, l ? D3DNEXT_NEXT : D3DNEXT_HEAD);
            // The previous light is released only after the call that steps on from it. On the
            // last round this also gives back the final reference, so the count leaves nothing
            // held.
            if (l)
                l->Release();
            if (FAILED(hr) || !next)
                break;
            l = next;
            ++n;
        }
        return n;
    }
    // The 3D pass, then the windows over it, as a frame of the program draws them.
    void Frame(DWORD dwTime)
    {
        g_bSceneChanged = 1;
        RenderFrame(dwTime);
        // Only the screen's direct children are updated here, after the 3D pass, so what they
        // paint lies over the picture of the views.
        for (CDDWindow* c = m_pScreen->GetFirstChild(); c; c = c->GetNext())
            c->Update();
    }

    TestMatchScreen* m_pScreen = nullptr;
    C3DGroup m_MainRoot;
    // Owns the models made by Node; freed in TearDown after the screen.
    std::vector<C3DModel*> m_Models;
};

TEST_F(ModelPreviewTest, AModelOnItsBackdropShowsThroughTheToolWindow)
{
    InterfaceToolWindow* tool = nullptr;
    CModelPreviewWnd* preview = ShownPreview(&tool);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetParent(), tool);
    EXPECT_TRUE(tool->GetExStyle() & WS_EX_TRANSPARENT) << "the tool window lets the view show through";
    const POINT off = tool->GetFrameOffset();
    // The frame offset shifts the preview's place of (472, 215); the size stays 160 by 93. Right
    // and bottom are exclusive.
    const RECT want = {472 + off.x, off.y + 215, 472 + off.x + 160, off.y + 215 + 93};
    const RECT pr = preview->GetScreenRect();
    EXPECT_EQ(want.left, pr.left);
    EXPECT_EQ(want.top, pr.top);
    EXPECT_EQ(want.right, pr.right);
    EXPECT_EQ(want.bottom, pr.bottom);
    const RECT v1 = ViewRect(1);
    // SetUp left view 1 at (0, 0), so equal rectangles here mean that showing the preview moved
    // the view onto its window.
    EXPECT_EQ(pr.left, v1.left);
    EXPECT_EQ(pr.top, v1.top);
    EXPECT_EQ(pr.right, v1.right);
    EXPECT_EQ(pr.bottom, v1.bottom);
    EXPECT_EQ(viewport[1].m_pRoot, preview->GetRoot());
    EXPECT_EQ(viewport[1].m_bActive, 1u) << "the shown preview switches view 1 on";
    EXPECT_EQ(2, LightsInView(1)) << "both lights are on in view 1";
    // SetUp made view 0 640 wide; the shown panel cuts it back to the part left of x = 472.
    EXPECT_EQ(472, ViewRect(0).right);

    EXPECT_EQ(preview->GetModel(), nullptr) << "only the backdrop";
    C3DObject* node = Node();
    preview->SetModel(node);
    EXPECT_EQ(preview->GetModel(), node);
    // Bounds -20..20, -10..30, 0..0: size 30, half extent y 30; k is view 1's vertical scale.
    const float k = viewport[1].m_mProjection._22;
    // (160 / 93) is about 1.720430; doubled and divided by 1.3333334 it gives 2.580645. The
    // placement test below uses that number as the fixed scale.
    EXPECT_FLOAT_EQ(k, 2.0f * (160.0f / 93.0f) / 1.3333334f);
    EXPECT_FLOAT_EQ(node->vPos.x, 0.0f);
    // Half the size of 30, downwards. The depth on the next line is 30 * 2.580645 + 1, about
    // 78.42, so the distance grows with the model and the view's scale, and the 1 is added on top.
    EXPECT_FLOAT_EQ(node->vPos.y, -15.0f);
    EXPECT_FLOAT_EQ(node->vPos.z, 30.0f * k + 1.0f);

    Frame(2000);
    ExpectPicture(g_lpBackBuffer, RECT{440, 0, 640, 400}, "model_preview");
    // The backdrop fills the view's corners; the model its middle.
    const uint32_t backdrop = guitest::PixelAt(g_lpBackBuffer, v1.left + 1, v1.top + 1);
    EXPECT_EQ(backdrop, guitest::PixelAt(g_lpBackBuffer, v1.right - 2, v1.bottom - 2));
    EXPECT_NE(backdrop, guitest::PixelAt(g_lpBackBuffer, (v1.left + v1.right) / 2, (v1.top + v1.bottom) / 2));
    // The mask keeps the upper four bits of each channel, because a 16-bit surface drops the low
    // ones: red has to read 0x00, green 0x20 and blue 0x30.
    EXPECT_EQ(0x08203Fu & 0xF0F0F0u, backdrop & 0xF0F0F0u) << "red 15, green 32, blue 63 in 16 bits";
}

TEST_F(ModelPreviewTest, PlacementUsesTheFixedScaleOnlyWhileTheInterfaceIsBuilt)
{
    CModelPreviewWnd* preview = ShownPreview();
    // 2 * (200 / 100) / 1.3333334 is 3, clearly apart from the fixed 2.580645. The expected depths
    // are 30 * 3 + 1 = 91 with the flag off and about 78.42 with it on.
    viewport[1].SetRect(0, 0, 200, 100); // vertical scale 3
    struct Case {
        uint8_t bBuilding;
        float k;
    };
    for (const Case& c : {Case{0, 3.0f}, Case{1, 2.580645f}}) {
        g_bBuildingInterface = c.bBuilding;
        C3DObject* node = Node();
        preview->SetModel(node);
        EXPECT_FLOAT_EQ(node->vPos.z, 30.0f * c.k + 1.0f) << int(c.bBuilding);
    }
    // A model shown before view 1 holds the preview (a window filling its page before it
    // opens) takes the fixed scale of the preview's view too.
    g_bBuildingInterface = 0;
    // The view keeps its 200 by 100 rectangle, yet the result is the fixed scale. What decides is
    // whether view 1 shows this preview, not the size the view has.
    preview->Deactivate();
    C3DObject* early = Node();
    preview->SetModel(early);
    EXPECT_FLOAT_EQ(early->vPos.z, 30.0f * 2.580645f + 1.0f);
}

TEST_F(ModelPreviewTest, AKeyFramedModelTurnsOverAFewClockSteps)
{
    CModelPreviewWnd* preview = ShownPreview();
    C3DObject* node = Node(true);
    preview->SetModel(node);
    ASSERT_NE(node->pModelAnim, nullptr);
    const RECT v1 = ViewRect(1);
    // The animation starts at the current clock, and the three frames are drawn about 0, 150 and
    // 300 ms later. All fall between the first two keys, where the panel goes from 0 towards 90
    // degrees, so the frame number can't wrap round.
    const uint32_t start = timeGetTime();
    node->pModelAnim->Start(start);
    std::vector<std::vector<uint32_t>> pictures;
    std::vector<uint32_t> frames;
    for (int step = 0; step < 3; ++step) {
        PlatformAdvanceClock(step ? 150 : 0);
        Frame(timeGetTime());
        frames.push_back(node->GetAnimFrame());
        // Copied at each step, because the next Frame draws over the back buffer.
        pictures.push_back(guitest::Pixels(g_lpBackBuffer, v1));
        EXPECT_EQ(guitest::PixelAt(g_lpBackBuffer, v1.left + 1, v1.top + 1),
                  guitest::PixelAt(g_lpBackBuffer, v1.right - 2, v1.top + 1))
            << "the backdrop stays behind the turning model";
    }
    EXPECT_LT(frames[0], frames[1]);
    EXPECT_LT(frames[1], frames[2]);
    EXPECT_NE(pictures[0], pictures[1]) << "the model turned";
    EXPECT_NE(pictures[1], pictures[2]);
    ExpectPicture(g_lpBackBuffer, v1, "model_preview_turned");
}

TEST_F(ModelPreviewTest, TheBackdropFollowsViewOnesRectangleAndLeavesUnitIconsAlone)
{
    CModelPreviewWnd* preview = ShownPreview();
    // The backdrop is the root's first child and a model comes after it. The cast has no check of
    // its own and rests on that order.
    auto* backdrop = static_cast<CPreviewBackdrop*>(preview->GetRoot()->pFirstChild);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->m_dwColour, kPreviewBackdropColour);
    EXPECT_NE(backdrop->m_Material.m_pMaterial, nullptr);

    // SetRect takes a width and a height, hence 20 + 100 = 120 and 300 + 60 = 360 below. The
    // backdrop's own corners are compared after a Frame has drawn it.
    viewport[1].SetRect(20, 300, 100, 60);
    Frame(2000);
    EXPECT_EQ(20, backdrop->m_nLeft);
    EXPECT_EQ(300, backdrop->m_nTop);
    EXPECT_EQ(120, backdrop->m_nRight);
    EXPECT_EQ(360, backdrop->m_nBottom);
    // (21, 301) and (118, 358) lie one pixel inside opposite corners of the view; (19, 301) is the
    // first pixel to the left of it.
    const uint32_t colour = guitest::PixelAt(g_lpBackBuffer, 21, 301);
    EXPECT_EQ(colour, guitest::PixelAt(g_lpBackBuffer, 118, 358));
    EXPECT_NE(colour, guitest::PixelAt(g_lpBackBuffer, 19, 301)) << "the quad ends at the view's edge";

    // An icon render: the view is cleared but the backdrop not drawn.
    g_bRenderingUnitIcon = 1;
    Frame(2100);
    EXPECT_NE(colour, guitest::PixelAt(g_lpBackBuffer, 21, 301));
    g_bRenderingUnitIcon = 0;
    // The flag has no lasting effect: with it off again the next frame draws the backdrop as
    // before.
    Frame(2200);
    EXPECT_EQ(colour, guitest::PixelAt(g_lpBackBuffer, 21, 301));
}

// The engine's Direct3D object with chosen failures of its materials.
class CFailingMaterial : public IDirect3DMaterial {
public:
    // Takes over the caller's reference to pReal without an AddRef; the last Release gives it
    // back.
    CFailingMaterial(IDirect3DMaterial* pReal, bool bFailHandle, bool bFailSet)
        : m_pReal(pReal), m_bFailHandle(bFailHandle), m_bFailSet(bFailSet)
    {
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return m_pReal->QueryInterface(riid, ppv); }
    // The wrapper counts its own references, starting at 1 for whoever receives it from
    // CreateMaterial. The real material keeps its single reference throughout.
    ULONG AddRef() override { return ++m_nRefs; }
    ULONG Release() override
    {
        if (--m_nRefs)
            return m_nRefs;
        m_pReal->Release();
        delete this;
        return 0;
    }
    // A chosen failure returns before the real material is reached, so the material's settings
    // stay as they were.
    HRESULT SetMaterial(LPD3DMATERIAL m) override { return m_bFailSet ? DDERR_GENERIC : m_pReal->SetMaterial(m); }
    HRESULT GetMaterial(LPD3DMATERIAL m) override { return m_pReal->GetMaterial(m); }
    HRESULT GetHandle(LPDIRECT3DDEVICE d, LPD3DMATERIALHANDLE h) override
    {
        // On failure h is not written, so the caller's handle keeps the value it had before the
        // call.
        return m_bFailHandle ? D3DERR_MATERIAL_GETDATA_FAILED : m_pReal->GetHandle(d, h);
    }

private:
    IDirect3DMaterial* m_pReal;
    bool m_bFailHandle, m_bFailSet;
    ULONG m_nRefs = 1;
};

// Stands in for g_lpD3D1 while one preview is created. Calls other than CreateMaterial and the
// reference counting go through to the real object, so only materials misbehave.
class CFailingD3D : public IDirect3D {
public:
    enum Mode { FailCreate, FailHandleAndSet };
    CFailingD3D(IDirect3D* pReal, Mode mode) : m_pReal(pReal), m_mode(mode) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return m_pReal->QueryInterface(riid, ppv); }
    // The object lives on a test's stack, so counting must never delete it, and the real object's
    // count is left alone.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Initialize(REFCLSID clsid) override { return m_pReal->Initialize(clsid); }
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK cb, LPVOID ctx) override { return m_pReal->EnumDevices(cb, ctx); }
    HRESULT CreateLight(LPDIRECT3DLIGHT* pp, IUnknown* outer) override { return m_pReal->CreateLight(pp, outer); }
    HRESULT CreateMaterial(LPDIRECT3DMATERIAL* pp, IUnknown* outer) override
    {
        if (m_mode == FailCreate) {
            *pp = nullptr;
            return D3DERR_MATERIAL_CREATE_FAILED;
        }
        // The wrapper made below owns this reference. It keeps no link to this object, so the
        // material can outlive the swap of g_lpD3D1.
        IDirect3DMaterial* real = nullptr;
        const HRESULT hr = m_pReal->CreateMaterial(&real, outer);
        if (FAILED(hr))
            return hr;
        *pp = new CFailingMaterial(real, true, true);
        return D3D_OK;
    }
    HRESULT CreateViewport(LPDIRECT3DVIEWPORT* pp, IUnknown* outer) override { return m_pReal->CreateViewport(pp, outer); }
    HRESULT FindDevice(LPD3DFINDDEVICESEARCH s, LPD3DFINDDEVICERESULT r) override { return m_pReal->FindDevice(s, r); }

private:
    IDirect3D* m_pReal;
    Mode m_mode;
};

TEST_F(ModelPreviewTest, BackdropFailuresAreReportedAndThePreviewStillWorks)
{
    struct Case {
        CFailingD3D::Mode mode;
        std::vector<std::string> reports;
        bool bMaterial;
    };
    // In the first case no material exists and one failure is reported. In the second the object
    // exists, but both getting its handle and setting its values fail, so two reports are
    // expected.
    const Case cases[] = {
        {CFailingD3D::FailCreate, {"iface_wnd(1348)"}, false},
        {CFailingD3D::FailHandleAndSet, {"iface_wnd(1349)", "iface_wnd(1362)"}, true},
    };
    for (const Case& c : cases) {
        g_Trace.clear();
        IDirect3D* real = g_lpD3D1;
        CFailingD3D failing(real, c.mode);
        g_lpD3D1 = &failing;
        InterfaceToolWindow* tool = Tool();
        tool->CreateModelPreview(true);
        g_lpD3D1 = real;
        CModelPreviewWnd* preview = tool->GetModelPreview();
        ASSERT_NE(preview, nullptr);
        for (const std::string& r : c.reports)
            EXPECT_TRUE(Traced(r)) << r;
        auto* backdrop = static_cast<CPreviewBackdrop*>(preview->GetRoot()->pFirstChild);
        ASSERT_NE(backdrop, nullptr);
        EXPECT_EQ(c.bMaterial, backdrop->m_Material.m_pMaterial != nullptr);
        // Holds in both cases, so a preview whose material failed in either way has no handle to
        // draw with and the frame below still has to work.
        EXPECT_EQ(0u, backdrop->m_Material.m_hMaterial);
        EXPECT_NE(backdrop->m_ExecuteBuffer.m_pExecuteBuffer, nullptr) << "the quad is built all the same";

        tool->Show();
        C3DObject* node = Node();
        preview->SetModel(node);
        Frame(2000);
        EXPECT_EQ(preview->GetModel(), node);
        // Unhooked before it is deleted, so the screen isn't left with a dangling child; the next
        // case builds a tool window with the same id.
        m_pScreen->RemoveChild(tool);
        delete tool;
    }
}

TEST_F(ModelPreviewTest, AMissingModelLeavesTheBackdropAlone)
{
    CModelPreviewWnd* preview = ShownPreview();
    preview->SetModel(nullptr);
    EXPECT_EQ(preview->GetModel(), nullptr);

    // A node whose model could not be loaded: placed at the front, drawing nothing.
    auto* empty = new C3DObject();
    empty->Init(nullptr, nullptr, 0x10000000);
    preview->SetModel(empty);
    EXPECT_EQ(preview->GetModel(), empty);
    // Without a model the size is 0, and 0 * k + 1 leaves just the 1.
    EXPECT_FLOAT_EQ(empty->vPos.z, 1.0f);
    Frame(2000);
    const RECT v1 = ViewRect(1);
    const std::vector<uint32_t> px = guitest::Pixels(g_lpBackBuffer, v1);
    ASSERT_FALSE(px.empty());
    // ASSERT stops at the first wrong pixel; an EXPECT could report up to 160 * 93 = 14880 of
    // them.
    for (uint32_t p : px)
        ASSERT_EQ(px[0], p) << "only the backdrop";

    // Null takes the shown model away; the same node shown again stays.
    C3DObject* node = Node();
    preview->SetModel(node);
    // Showing the same node again must not count as replacing it: dropping the old model first
    // would destroy the one about to be shown.
    preview->SetModel(node);
    EXPECT_EQ(preview->GetModel(), node);
    EXPECT_EQ(preview->GetRoot()->pFirstChild->pNext, node);
    preview->SetModel(nullptr);
    EXPECT_EQ(preview->GetModel(), nullptr);
    // First and last child are the same node again: the backdrop alone is left.
    EXPECT_EQ(preview->GetRoot()->pFirstChild, preview->GetRoot()->pLastChild);

    // A detached model belongs to the caller.
    C3DObject* kept = Node();
    preview->SetModel(kept);
    preview->DetachModel();
    EXPECT_EQ(preview->GetModel(), nullptr);
    // The node hangs in no scene any more, so the delete below is the test's duty. A node still
    // shown is left to the preview.
    EXPECT_EQ(kept->pParent, nullptr);
    delete kept;
}

TEST_F(ModelPreviewTest, ShowingAndHidingTheToolWindowSwitchesThePreview)
{
    InterfaceToolWindow* tool = Tool();
    tool->CreateModelPreview(true);
    EXPECT_EQ(viewport[1].m_pRoot, nullptr) << "a hidden tool window does not activate its preview";
    tool->Show();
    CModelPreviewWnd* preview = tool->GetModelPreview();
    EXPECT_EQ(viewport[1].m_pRoot, preview->GetRoot());
    EXPECT_EQ(viewport[1].m_bActive, 1u);
    tool->Hide();
    EXPECT_EQ(viewport[1].m_pRoot, nullptr);
    EXPECT_EQ(viewport[1].m_bActive, 0u);
    EXPECT_EQ(0, LightsInView(1));
    EXPECT_EQ(640, ViewRect(0).right);

    // A second preview takes view 1 over.
    tool->Show();
    InterfaceToolWindow* other = Tool(9200);
    other->CreateModelPreview(false);
    // Creating the second preview under a hidden tool window changes nothing in view 1; the Show
    // after it is what takes the view over.
    EXPECT_EQ(viewport[1].m_pRoot, preview->GetRoot());
    other->Show();
    EXPECT_EQ(viewport[1].m_pRoot, other->GetModelPreview()->GetRoot());

    // A hidden preview (a page without a model to show) leaves view 1 off, and switching off a
    // preview that view 1 does not show leaves view 1 to the one it shows.
    other->Hide();
    // The style bit is cleared directly, so the tool window is shown while its preview counts as
    // hidden.
    other->GetModelPreview()->m_dwStyle &= ~WS_VISIBLE;
    other->Show();
    EXPECT_EQ(viewport[1].m_pRoot, nullptr);
    EXPECT_EQ(viewport[1].m_bActive, 0u);
    other->Hide();
    tool->Show();
    // View 1 shows the preview of the other tool window at this point, so Deactivate has to check
    // whose root is there before it clears anything.
    other->GetModelPreview()->Deactivate();
    EXPECT_EQ(viewport[1].m_pRoot, preview->GetRoot());
    EXPECT_EQ(viewport[1].m_bActive, 1u);
}

TEST_F(ModelPreviewTest, DestroyingThePreviewGivesBackViewOne)
{
    // Closed through the tool window: the model goes at once, the window after its parent's
    // next message.
    InterfaceToolWindow* tool = nullptr;
    CModelPreviewWnd* preview = ShownPreview(&tool);
    preview->SetModel(Node());
    tool->DestroyModelPreview();
    EXPECT_EQ(tool->GetModelPreview(), nullptr);
    EXPECT_FALSE(tool->GetExStyle() & WS_EX_TRANSPARENT);
    EXPECT_EQ(viewport[1].m_pRoot, nullptr);
    EXPECT_EQ(viewport[1].m_bActive, 0u);
    EXPECT_EQ(0, LightsInView(1));
    // The old pointer can still be read here, because the window is deleted only with the tool's
    // next message. After the HandleMessage below it must not be used.
    EXPECT_EQ(preview->GetModel(), nullptr);
    tool->HandleMessage(WM_MOUSEMOVE, 0, Point(500, 50));
    EXPECT_EQ(tool->GetFirstChild(), nullptr) << "the closed preview is deleted";
    tool->DestroyModelPreview(); // nothing left to destroy
    Frame(2000);

    // A new preview replaces the old one.
    tool->CreateModelPreview(true);
    CModelPreviewWnd* first = tool->GetModelPreview();
    tool->CreateModelPreview(true);
    // first is compared as an address and not followed, since the window behind it has been
    // closed.
    EXPECT_NE(tool->GetModelPreview(), first);
    EXPECT_EQ(viewport[1].m_pRoot, tool->GetModelPreview()->GetRoot());

    // Deleted with its tool window while it is shown and drawn: view 1 lets go of its scene.
    tool->GetModelPreview()->SetModel(Node(true));
    Frame(2100);
    m_pScreen->RemoveChild(tool);
    delete tool;
    EXPECT_EQ(viewport[1].m_pRoot, nullptr);
    EXPECT_EQ(viewport[1].m_bActive, 0u);
    EXPECT_EQ(0, LightsInView(1));
    // Drawing once more would reach the deleted nodes if view 1 still held on to the old root.
    Frame(2200);
}

} // namespace
