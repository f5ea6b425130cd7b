// A base with its deposits: the first frame of a match on the large starter level, seen from
// above player 0's start, with a deposit of each of the four kinds around it.
#include "StarterLevelTest.h"
#include "../scene/ScenePicture.h"

#include "economy/Deposits.h"
#include "match/ComponentData.h"
#include "landscape/LandscapeScene.h"
#include "match/LevelLoad.h"
#include "match/MatchGlobals.h"
#include "interface/MasterInterface.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "DataLibrary.h"
#include "Texture.h"
#include "ReferencePicture.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class DepositPictureTest : public StarterLevelTest {
protected:
    DepositPictureTest() : StarterLevelTest("kvdeposits") {}
};

TEST_F(DepositPictureTest, ABaseWithItsDeposits)
{
    StartGameMessage m = Message("lakeland", 2);
    m.setup.m_Settings.m_nOptions &= ~OPT_SHUFFLE_STARTS;
    ASSERT_TRUE(Load(m)) << GetLevelLoadError();

    // Every kind lies within 300 of player 0's start.
    const Vec3 vStart = g_aPlayers[0].m_vStartPosition;
    for (int nKind : {4, 5, 7, 9}) {
        const CResourceDeposit* p = CResourceDeposit::FindNearest(nKind, vStart);
        ASSERT_NE(p, nullptr) << nKind;
        EXPECT_LT(DepositDistance(p->m_vPos, vStart), 300.0f) << nKind;
        EXPECT_NE(p->pModel, nullptr) << nKind;
    }

    ASSERT_NE(GetMasterInterface(), nullptr);
    viewport[0].SetRect(0, 0, 640, 480);
    viewport[0].SetProjection(1.0f, 5000.0f);
    viewport[0].m_pRoot = g_pSceneRoot;
    g_Cameras[0].LookAt(Vec3(vStart.x - 230.0f, 210.0f, vStart.z - 40.0f), Vec3(vStart.x - 10.0f, 20.0f, vStart.z));
    g_bSceneChanged = 1;
    ASSERT_EQ(RenderFrame(1000), 1);
    // The match screen's drawing waits for the frame to show it with the picture.
    GetMasterInterface()->Draw(false);
    UpdateScreen();
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(fs::path(pszRoot) / "economy" / "ref", "base_with_deposits",
                                   ScenePictureOf(g_lpPrimary));
}

} // namespace
