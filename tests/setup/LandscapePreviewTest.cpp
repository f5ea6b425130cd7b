// The landscape preview widget: the model scaled in its own space with the turn it had kept (and
// an empty preview when the model is missing), a click that reaches the parent as its command,
// and the preview view given back by Clear.
#include "SetupScreenTest.h"

#include "gui/DDControls.h"
#include "setup/LandscapePreview.h"
#include "setup/PreviewView.h"

#include "Viewport.h"

#include <algorithm>
#include <cmath>

namespace {

class LandscapePreviewTest : public SetupScreenTest {};

float RowLength(const C3DMatrix& m, int nRow)
{
    const float* r = nRow == 0 ? &m._11 : (nRow == 1 ? &m._21 : &m._31);
    return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

TEST_F(LandscapePreviewTest, TheModelIsScaledAcrossAndInHeightAndKeepsItsTurn)
{
    LandscapePreview preview(351, 101, 609, 263, 1018, true);
    preview.LoadLandscape("pocket", 1.0f, 1.0f);
    ASSERT_TRUE(preview.HasModel());
    C3DObject* p = preview.GetObject();
    p->RotateY(0.5f);
    const float fYaw = p->eRot.y;
    preview.PlaceModel(0.5f, 3.0f);
    EXPECT_NEAR(RowLength(p->mLocal, 0), 0.5f, 1e-4f);
    EXPECT_NEAR(RowLength(p->mLocal, 1), 1.5f, 1e-4f);
    EXPECT_NEAR(RowLength(p->mLocal, 2), 0.5f, 1e-4f);
    EXPECT_EQ(p->mLocal._14, 0.0f);
    EXPECT_EQ(p->mLocal._44, 1.0f);
    EXPECT_NEAR(p->eRot.y, fYaw, 1e-4f) << "the turn it had survives the placing";
    // A library without the model leaves the preview empty, and placing it still works.
    EXPECT_EQ(preview.LoadPreviewModel("nosuch"), 0);
    EXPECT_FALSE(preview.HasModel());
    preview.PlaceModel(1.0f, 1.0f);
    preview.Update();
}

TEST_F(LandscapePreviewTest, AClickInsideIsTheParentsCommandAndClearGivesTheViewBack)
{
    struct Parent : CDDStatic {
        Parent() : CDDStatic(0, 0, 640, 480, "", WS_VISIBLE) {}
        LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM) override
        {
            if (msg == WM_COMMAND) nCommand = int(wParam);
            return 1;
        }
        int nCommand = 0;
    } parent;
    auto* pPreview = new LandscapePreview(100, 100, 200, 180, 1018, true);
    parent.AddChild(pPreview);
    struct Case {
        int x, y, nWant;
    };
    const Case cases[] = {{150, 140, 1018}, {300, 300, 0}};
    for (const Case& c : cases) {
        parent.nCommand = 0;
        EXPECT_EQ(pPreview->WndProc(WM_LBUTTONDOWN, 0, LPARAM(c.x | (c.y << 16))), 1);
        EXPECT_EQ(g_pCaptureWnd, pPreview);
        EXPECT_EQ(pPreview->WndProc(WM_LBUTTONUP, 0, LPARAM(c.x | (c.y << 16))), 1);
        EXPECT_EQ(g_pCaptureWnd, nullptr);
        EXPECT_EQ(parent.nCommand, c.nWant) << c.x;
    }
    EXPECT_EQ(pPreview->WndProc(WM_MOUSEMOVE, 0, 0), 0) << "other messages are not its own";
    pPreview->LoadLandscape("pocket", 1.0f, 1.0f);
    EXPECT_TRUE(viewport[kPreviewViewIndex].m_bActive);
    pPreview->Clear();
    EXPECT_FALSE(pPreview->HasModel());
    EXPECT_FALSE(viewport[kPreviewViewIndex].m_bActive);
    EXPECT_STREQ(pPreview->GetLandscape(), "");
}

// The top-down map draws the preview with its atlas of the level's tiles, tile k in cell k of an
// 8 x 8 grid: every square of pocket's preview (4 x 4 tiles) samples its own tile's cell.
TEST_F(LandscapePreviewTest, EverySquareOfThePreviewSamplesItsTilesAtlasCell)
{
    struct Preview : LandscapePreview {
        Preview() : LandscapePreview(351, 101, 609, 263, 1018, false) {}
        const C3DModel& Model() const { return m_Model; }
    } preview;
    preview.LoadLandscape("pocket", 1.0f, 1.0f);
    ASSERT_TRUE(preview.HasModel());
    const C3DModel& model = preview.Model();
    Vec3 lo, hi;
    model.GetBounds(&lo, &hi);
    ASSERT_GT(hi.x - lo.x, 0.0f);
    int nFaces = 0, nWrong = 0;
    for (const C3DModel* pPart : model.m_RenderChildren) {
        for (const CModelFace& f : pPart->m_Faces) {
            float x = 0, z = 0, u = 0, v = 0;
            for (int c : f.m_nCorner) {
                const CModelVertex& p = pPart->m_Vertices[size_t(c)];
                x += p.x / 3.0f;
                z += p.z / 3.0f;
                u += p.tu / 3.0f;
                v += p.tv / 3.0f;
            }
            constexpr int kTiles = 4;
            const int tx = std::min(int((x - lo.x) / (hi.x - lo.x) * float(kTiles)), kTiles - 1);
            const int tz = std::min(int((z - lo.z) / (hi.z - lo.z) * float(kTiles)), kTiles - 1);
            const int nCell = int(v * 8.0f) * 8 + int(u * 8.0f);
            nWrong += nCell != tz * kTiles + tx ? 1 : 0;
            ++nFaces;
        }
    }
    EXPECT_GT(nFaces, 0);
    EXPECT_EQ(nWrong, 0) << "of " << nFaces << " faces";
}

} // namespace
