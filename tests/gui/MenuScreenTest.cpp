#include "GuiTestSupport.h"

#include "gui/MenuScreen.h"

#include "EngineConfig.h"
#include "Model.h"
#include "ModelAnim.h"

#include <cstring>
#include <utility>

using namespace guitest;

namespace {

// A model whose keyed child moves over [0, nEnd] ms, drawn with one texture.
std::vector<uint8_t> KeyedModel(const char* pszTexture, uint32_t dwEnd)
{
    C3DModelData root;
    CMaterialDesc mat;
    mat.m_dwColour = 0xFFFFFF;
    std::strncpy(mat.m_szTexture, pszTexture, sizeof(mat.m_szTexture) - 1);
    root.m_MaterialDescs.push_back(mat);
    auto part = std::make_unique<C3DModelData>();
    part->m_Vertices = {{-50, -50, 0, 0, 0, -1, 0, 0}, {-50, 50, 0, 0, 0, -1, 0, 1}, {50, 50, 0, 0, 0, -1, 1, 1}};
    part->m_Faces = {{{0, 1, 2}, Vec3(0, 0, -1), 0}};
    part->m_dwFlags |= MODELF_KEYS;
    for (uint32_t t : {0u, dwEnd / 2, dwEnd}) {
        CModelKey k;
        k.m_dwTime = t;
        k.m_vScale = Vec3(1, 1, 1);
        part->m_Keys.push_back(k);
    }
    part->m_pParent = &root;
    root.m_Children.push_back(std::move(part));
    return root.Write();
}

// A screen that ends with the id of the command it receives and counts its frames by phase.
class CTestScreen : public CMenuScreen {
public:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_COMMAND) {
            ++commands;
            EndDialog(int(wParam & 0xFFFF));
            return 1;
        }
        return CMenuScreen::WndProc(msg, wParam, lParam);
    }
    void OnIdle() override
    {
        ++frames[std::min(GetPhase(), 2)];
        if (GetPhase() == MENUPHASE_RUNNING)
            stackDepth = int(g_MenuScreenStack.size());
        CMenuScreen::OnIdle();
    }
    int frames[3] = {0, 0, 0};
    int commands = 0;
    int stackDepth = 0;
};

class MenuScreenTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(WriteDataLibrary(m_dir.Path("models.QBL").c_str(),
                                     {{"testintro.a3d", KeyedModel("mb01.bmp", 400)},
                                      {"testloop.a3d", KeyedModel("mb01.bmp", 1000)},
                                      {"OK.a3d", KeyedModel("ok.bmp", 666)}},
                                     nullptr));
        ASSERT_EQ(g_ModelsLibrary.Open(m_dir.Path("models.QBL").c_str()), 1);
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

    C3DButton* ok = screen.AddOKButton();
    ok->SetHitRect(558, 440, 628, 470);
    EXPECT_EQ(screen.m_LoopModels.size(), 2u);
    EXPECT_EQ(ok->m_pModel, screen.m_LoopModels[1]);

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

    EXPECT_EQ(screen.DoModal(), IDCANCEL) << "a screen runs once";
    EXPECT_EQ(screen.commands, 1);
}

TEST_F(MenuScreenTest, WithoutAnimationsOrModelsTheScreenRunsAtOnceAndEscapeEndsIt)
{
    g_EngineConfig.MenuAnimations = 0;
    CTestScreen screen;
    screen.LoadBackgroundModels("missing");
    Script("100 move 10 10\n200 key VK_ESCAPE\n");
    EXPECT_EQ(screen.DoModal(), IDCANCEL);
    EXPECT_EQ(screen.frames[0], 0);
    EXPECT_EQ(screen.frames[2], 0);
    EXPECT_EQ(screen.m_IntroModels.size(), 1u) << "without animations the intro list waits for the destructor";

    g_EngineConfig.MenuAnimations = 1;
    CTestScreen empty;
    Script("100 key VK_ESCAPE\n");
    EXPECT_EQ(empty.DoModal(), IDCANCEL);
    EXPECT_EQ(empty.frames[0], 0) << "an empty intro list counts as stopped";
}

TEST_F(MenuScreenTest, MessagesReachTheControlsOnlyWhileRunning)
{
    CTestScreen screen;
    C3DButton* ok = screen.AddOKButton();
    ok->SetHitRect(558, 440, 628, 470);
    EXPECT_EQ(screen.GetPhase(), MENUPHASE_INTRO);
    EXPECT_EQ(screen.HandleMessage(WM_LBUTTONDOWN, 0, Point(590, 455)), 0);
    EXPECT_FALSE(ok->IsPressed());
    EXPECT_EQ(screen.WndProc(WM_KEYDOWN, VK_F12, 0), 1);
}
