// Trees and rocks: placement per tile group and grid cell, hits and fire, burning per
// slice, blasts and the clean-up for a resynchronisation.
#include "DecorationFixture.h"

#include "landscape/CountedArray.h"
#include "landscape/LandscapeFile.h"
#include "landscape/LandscapeScene.h"

#include "DataLibrary.h"
#include "EngineConfig.h"
#include "gui/MessageBox.h"
#include "match/Slices.h"

#include <cstdio>

namespace {

// Neither index is checked here, so the emitter must exist before one of its words is read.
float Word(const CLandscapeObject* pTree, int nEmitter, int nWord)
{
    return pTree->m_pFireEmitters[nEmitter].GetEffect().GetFloat(nWord);
}

// Only addresses are compared and pObject is never read through, so this may be asked about a tree
// that has already been deleted.
bool InCell(CGridCell& cell, const C3DObject* pObject)
{
    return std::find(cell.m_Items.begin(), cell.m_Items.end(), pObject) != cell.m_Items.end();
}

} // namespace

TEST_F(DecorationTest, RecordsOnOneTileShareOneGroup)
{
    CLandscapeObject* a = PlaceTree(m_pTreeModel, 10, 0, 10, 0.5f);
    CLandscapeObject* b = PlaceRock(m_pRockModel, 90, 0, 90, 0);
    CLandscapeObject* c = PlaceTree(m_pTreeModel, 150, 0, 50, 0);
    // The lines below read through all three pointers, so a failed placement has to end the test
    // here.
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->dwKind, KIND_TREE);
    EXPECT_EQ(b->dwKind, KIND_ROCK);
    EXPECT_EQ(a->pParent, b->pParent);
    EXPECT_NE(a->pParent, c->pParent);
    EXPECT_EQ(a->pParent->dwKind, KIND_DECORATION_GROUP);
    // The chain runs landscape, tile, group, decoration; this group hangs under the tile over x
    // 0..100.
    EXPECT_EQ(a->pParent->pParent, m_pLandscape->pFirstChild);
    // Nothing stands at (50, 50): the group is found by the tile under the point, not by a
    // decoration near it.
    EXPECT_EQ(FindLandscapeObjectGroup(50, 50), a->pParent);
    EXPECT_EQ(g_pLandscapeObjectGroups, c->pParent);  // the newest group first
    EXPECT_EQ(g_pLandscapeObjectGroups->m_pNextGroup, a->pParent);
    EXPECT_TRUE(InCell(CellAt(10, 10), a));
    EXPECT_TRUE(InCell(CellAt(90, 90), b));
    EXPECT_EQ(a->m_dwCurrentHitPoints, kTreeHitPoints);
    EXPECT_TRUE(a->dwDrawOptions & 0x02);
    EXPECT_FLOAT_EQ(a->eRot.y, 0.5f);

    // Outside every tile, or without a model: nothing.
    EXPECT_EQ(PlaceTree(m_pTreeModel, 250, 0, 50, 0), nullptr);
    EXPECT_EQ(PlaceTree(nullptr, 20, 0, 20, 0), nullptr);
    // Still a and b alone. The record without a model was aimed at this same tile and must not
    // leave a child behind.
    EXPECT_EQ(CountChildren(a->pParent), 2);
}

// A hit is halved in whole numbers before it is taken off: 3 costs 1 point, 39999 costs 19999 and
// leaves 1. The 90000 case costs 45000, more than the tree has, and must fell it without wrapping
// the unsigned count.
TEST_F(DecorationTest, HitsOfOneAndFortyThousand)
{
    struct Case { int nHit; uint32_t dwLeft; bool bStands; int nEmitters; };
    const Case cases[] = {
        {1, 20000, true, 1},       // 1 x 0.5 truncates to 0, but the fire starts
        {3, 19999, true, 1},
        {39999, 1, true, 1},
        {40000, 0, false, 0},      // 20000 after halving: gone at once
        {90000, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nHit);
        s_nDebris = 0;
        CLandscapeObject* pTree = PlaceTree(m_pTreeModel, 50, 0, 50, 0);
        // The group is read before the hit because a felled tree is deleted. After that pTree
        // serves as an address only, until bStands says that it is still alive.
        C3DObject* pGroup = pTree->pParent;
        pTree->TakeDamage(c.nHit, kNoAttackerType);
        EXPECT_EQ(CountChildren(pGroup), c.bStands ? 1 : 0);
        EXPECT_EQ(InCell(CellAt(50, 50), pTree), c.bStands);
        EXPECT_EQ(s_nDebris, c.bStands ? 0 : 1);
        if (c.bStands) {
            EXPECT_EQ(pTree->m_dwCurrentHitPoints, c.dwLeft);
            EXPECT_EQ(pTree->m_nFireEmitters, c.nEmitters);
            // Each case counts the children of the same tile's group, so the surviving tree has to
            // go before the next one is placed.
            RemoveAllTrees();
        }
    }
}

TEST_F(DecorationTest, FlamesGrowAsHitPointsFall)
{
    // b1 (0, 2, 0), bh1 (1, 7, 0.5): width 2 x max(1, 0.5), height 5 x (1 - ratio).
    CLandscapeObject* pTree = PlaceTree(m_pTreeModel, 50, 0, 50, 0);
    pTree->TakeDamage(1, kNoAttackerType);
    ASSERT_EQ(pTree->m_nFireEmitters, 1);
    const EffectSpawnInfo& info = pTree->m_pFireEmitters[0].GetEffect();
    EXPECT_EQ(info.adwWords[0], 0x20000002u);
    EXPECT_EQ(info.adwWords[1], 4u);
    EXPECT_FLOAT_EQ(Word(pTree, 0, 3), 3.5f);  // bN raised by 1.5
    EXPECT_FLOAT_EQ(Word(pTree, 0, 8), 2.0f);
    EXPECT_FLOAT_EQ(Word(pTree, 0, 9), 5.0f * 0.4f);  // the ratio is capped at 0.6
    // The tree is still at its full 20000, a ratio of 1, which would give flames of height 0. With
    // the cap they start at 2.
    EXPECT_FLOAT_EQ(Word(pTree, 0, 18), 1.0f);
    EXPECT_EQ(pTree->m_pFireEmitters[0].GetObject(), pTree);
    EXPECT_EQ(pTree->m_pFireEmitters[0].m_dwState, uint32_t(ANIM_RUNNING));

    // At 30 % the flames are 0.7 of the height; the emitter is refreshed, not added.
    pTree->m_dwCurrentHitPoints = 6002;
    pTree->TakeDamage(4, kNoAttackerType);
    EXPECT_EQ(pTree->m_dwCurrentHitPoints, 6000u);
    ASSERT_EQ(pTree->m_nFireEmitters, 1);
    EXPECT_FLOAT_EQ(Word(pTree, 0, 9), 5.0f * 0.7f);
}

TEST_F(DecorationTest, FirePointsMakeOneEmitterEach)
{
    // An emitter needs both points of a number. Numbers 1 and 2 are complete, while b4 has no bh4,
    // so two emitters are expected.
    C3DModel* pTwo = MakeDecorationModel(
        {{"b1", Vec3(0, 0, 0)}, {"bh1", Vec3(1, 1, 1)}, {"b2", Vec3(0, 1, 0)}, {"bh2", Vec3(0, 4, 3)}, {"b4", Vec3()}});
    C3DModel* pNone = MakeDecorationModel({{"b1", Vec3(0, 0, 0)}});
    CLandscapeObject* pTree = PlaceTree(pTwo, 20, 0, 20, 0);
    CLandscapeObject* pBare = PlaceTree(pNone, 30, 0, 30, 0);
    pTree->TakeDamage(10, kNoAttackerType);
    pBare->TakeDamage(10, kNoAttackerType);
    EXPECT_EQ(pTree->m_nFireEmitters, 2);
    // From b2 (0, 1, 0) to bh2 (0, 4, 3) the sideways distances are 0 and 3; twice the larger one
    // is 6.
    EXPECT_FLOAT_EQ(Word(pTree, 1, 8), 6.0f);
    EXPECT_EQ(pBare->m_nFireEmitters, 0);
    EXPECT_EQ(pBare->m_dwCurrentHitPoints, 19995u);  // damaged all the same
    // The trees point to their models, so they have to go before the models are deleted.
    RemoveAllTrees();
    delete pTwo;
    delete pNone;
}

// The match's slice runs the decorations' step: a burning tree loses its point there.
TEST_F(DecorationTest, TheMatchsSliceBurnsTheTrees)
{
    CLandscapeObject* pTree = PlaceTree(m_pTreeModel, 20, 0, 20, 0);
    pTree->TakeDamage(39990, kNoAttackerType);  // 5 left
    ASSERT_EQ(pTree->m_dwCurrentHitPoints, 5u);
    ASSERT_TRUE(SliceAllObjects(nullptr));
    // Exactly one point less: the step ran once in the slice, neither skipped nor doubled.
    EXPECT_EQ(pTree->m_dwCurrentHitPoints, 4u);
    RemoveAllTrees();
}

TEST_F(DecorationTest, BurningTreesLoseAPointPerSliceUntilTheyFall)
{
    CLandscapeObject* pBurning = PlaceTree(m_pTreeModel, 20, 0, 20, 0);
    CLandscapeObject* pCalm = PlaceTree(m_pTreeModel, 40, 0, 20, 0);
    CLandscapeObject* pRock = PlaceRock(m_pRockModel, 60, 0, 20, 0);
    C3DObject* pGroup = pBurning->pParent;
    // Half of 39994 is 19997, so the tree lasts through two slices and falls in the third.
    pBurning->TakeDamage(39994, kNoAttackerType);  // 3 left
    ASSERT_EQ(pBurning->m_dwCurrentHitPoints, 3u);
    SliceLandscapeObjects();
    EXPECT_EQ(pBurning->m_dwCurrentHitPoints, 2u);
    EXPECT_EQ(pCalm->m_dwCurrentHitPoints, kTreeHitPoints);
    SliceLandscapeObjects();
    SliceLandscapeObjects();
    // The count went from 2 to 1 to 0 and the tree was deleted, so pBurning must not be read any
    // more. The group, fetched earlier, shows the two that remain.
    EXPECT_EQ(CountChildren(pGroup), 2);
    EXPECT_EQ(s_nDebris, 1);
    SliceLandscapeObjects();  // nothing burns any more
    EXPECT_EQ(pCalm->m_dwCurrentHitPoints, kTreeHitPoints);
    // Rocks start with the same hit points as trees, and the slices must not touch them.
    EXPECT_EQ(pRock->m_dwCurrentHitPoints, kTreeHitPoints);
}

TEST_F(DecorationTest, BlastsDamageTheTreesOfTheirTile)
{
    CLandscapeObject* pNear = PlaceTree(m_pTreeModel, 50, 0, 50, 0);
    CLandscapeObject* pFar = PlaceTree(m_pTreeModel, 80, 0, 50, 0);
    CLandscapeObject* pRock = PlaceRock(m_pRockModel, 50, 0, 52, 0);
    CLandscapeObject* pOther = PlaceTree(m_pTreeModel, 101, 0, 50, 0);  // the next tile
    const float t = pNear->fRadius;
    ASSERT_GT(t, 10.0f);

    // Radius 0 counts as 1.0; a tree whose radius covers the centre takes it all.
    BlastRecord blast = {1000, Vec3(52, 1, 50), 0, kNoAttackerType};
    DamageTreesInBlast(&blast);
    // The centre is about 2 units away, inside the tree's radius of more than 10, so the full 1000
    // arrives and is halved to 500. The far tree is 28 units away and stays out of reach.
    EXPECT_EQ(pNear->m_dwCurrentHitPoints, kTreeHitPoints - 500);
    EXPECT_EQ(pFar->m_dwCurrentHitPoints, kTreeHitPoints);
    // The rock stands nearly as close as the damaged tree, so it is spared for its kind and not
    // for its distance.
    EXPECT_EQ(pRock->m_dwCurrentHitPoints, kTreeHitPoints);
    EXPECT_EQ(pOther->m_dwCurrentHitPoints, kTreeHitPoints);

    // Radius 40 from (50, 0, 50): the tree 30 away is t inside it, (40 - (30 - t)) / 40.
    blast = {4000, Vec3(50, 0, 50), 40, kNoAttackerType};
    DamageTreesInBlast(&blast);
    // The share is made a whole number first and halved afterwards, in the order the tree does it.
    // With t = 10 it would be 20 x 4000 / 40 = 2000, and the tree would lose 1000.
    const int nFar = FloatToInt((40.0f - (30.0f - t)) * 4000.0f / 40.0f);
    EXPECT_EQ(pFar->m_dwCurrentHitPoints, kTreeHitPoints - uint32_t(nFar / 2));
    // This tree stands at the centre and takes the full 4000, halved to 2000, on top of the 500
    // from the first blast.
    EXPECT_EQ(pNear->m_dwCurrentHitPoints, kTreeHitPoints - 500 - 2000);
    EXPECT_EQ(pRock->m_dwCurrentHitPoints, kTreeHitPoints);
    EXPECT_EQ(pOther->m_dwCurrentHitPoints, kTreeHitPoints);  // another tile's group

    // Off the landscape: nothing.
    blast = {100000, Vec3(500, 0, 500), 1000, kNoAttackerType};
    DamageTreesInBlast(&blast);
    EXPECT_EQ(pNear->m_dwCurrentHitPoints, kTreeHitPoints - 2500);
}

TEST_F(DecorationTest, RemoveAllTreesLeavesTheRocks)
{
    CLandscapeObject* pTree = PlaceTree(m_pTreeModel, 10, 0, 10, 0);
    CLandscapeObject* pRock = PlaceRock(m_pRockModel, 12, 0, 10, 0);
    PlaceTree(m_pTreeModel, 150, 0, 10, 0);
    C3DObject* pGroup = pRock->pParent;
    RemoveAllTrees();
    EXPECT_EQ(CountChildren(pGroup), 1);
    // The tree was placed first and headed the list, so its removal has to move the head on to the
    // rock.
    EXPECT_EQ(pGroup->pFirstChild, pRock);
    // Both decorations share one 20-unit cell. The tree must leave it, or the grid would keep a
    // pointer to a deleted object, while the rock's entry has to stay.
    EXPECT_FALSE(InCell(CellAt(10, 10), pTree));
    EXPECT_TRUE(InCell(CellAt(12, 10), pRock));
    EXPECT_EQ(CountChildren(FindLandscapeObjectGroup(150, 10)), 0);
    // A rock takes no damage and never burns.
    pRock->TakeDamage(100000, kNoAttackerType);
    EXPECT_EQ(pRock->m_dwCurrentHitPoints, kTreeHitPoints);
    EXPECT_EQ(pRock->m_nFireEmitters, 0);
}

namespace {

std::vector<uint8_t> ModelBytes(C3DModel* pModel)
{
    return pModel->Write();
}

} // namespace

TEST_F(DecorationTest, LevelModelsStopAtTheFirstMissingNumberAndRecordsPlaceThem)
{
    // Trees 1, 2 and 4 (the count stops at the gap), rock 1 and a damaged rock 2.
    const std::string path = ::testing::TempDir() + "decorations_test.qbl";
    const std::vector<uint8_t> tree = ModelBytes(m_pTreeModel), rock = ModelBytes(m_pRockModel);
    ASSERT_FALSE(tree.empty());
    std::string error;
    ASSERT_TRUE(WriteDataLibrary(path.c_str(),
                                 {{"0tree1.a3d", tree}, {"0tree2.a3d", tree}, {"0tree4.a3d", tree},
                                  {"0rock1.a3d", rock}, {"0rock2.a3d", {1, 2, 3}}},
                                 &error))
        << error;
    const uint8_t bOldRead = g_EngineConfig.ReadFromLibrary;
    // Makes the loader look the names up in the library just written. The setting is global, so
    // its old value is put back afterwards.
    g_EngineConfig.ReadFromLibrary = 1;
    ASSERT_TRUE(g_ModelsLibrary.Open(path.c_str()));
    // The damaged rock's box is answered at once.
    struct COk : CMessageBoxStandIn {
        int Answer(const char*, UINT) override { return IDOK; }
    } ok;
    SetMessageBoxStandIn(&ok);
    InstallDecorationHooks();
    // Calling through the hook table also proves that InstallDecorationHooks filled this entry.
    g_LandscapeSceneHooks.pfnLoadTreeAndRockModels();
    SetMessageBoxStandIn(nullptr);
    // The library is closed and its file deleted before anything is placed, so the models have to
    // be complete in memory by now.
    g_ModelsLibrary.Close();
    g_EngineConfig.ReadFromLibrary = bOldRead;
    std::remove(path.c_str());

    ASSERT_EQ(g_apTreeModels.size(), 2u);
    ASSERT_EQ(g_apRockModels.size(), 2u);
    EXPECT_TRUE(g_apTreeModels[0] && g_apTreeModels[1] && g_apRockModels[0]);
    // The damaged model keeps its slot as null, so the index in a level record still means the
    // same model.
    EXPECT_EQ(g_apRockModels[1], nullptr);
    EXPECT_TRUE(g_apTreeModels[0]->m_MaterialDescs.empty() ||
                (g_apTreeModels[0]->m_MaterialDescs[0].m_dwMaterialFlags & 0x8000));

    CLandscapeFile level;
    level.m_nTrees = 4;
    // The seventh value picks the model, counted from 0. With two tree models loaded, 0 and 1 are
    // placed, while 2 lies past the end and -1 below the start, so those records are skipped.
    level.m_pTrees = new LndScenery[4]{{10, 0, 10, 0, 0, 0, 0, 0}, {20, 0, 10, 0, 1.0f, 0, 1, 0},
                                      {30, 0, 10, 0, 0, 0, 2, 0}, {40, 0, 10, 0, 0, 0, -1, 0}};
    level.m_nRocks = 2;
    // Model index 1 is in range but leads to the null slot of the damaged rock, so only the rock
    // at x = 50 appears.
    level.m_pRocks = new LndScenery[2]{{50, 0, 10, 0, 0, 0, 0, 0}, {60, 0, 10, 0, 0, 0, 1, 0}};
    PlaceTreesAndRocks(&level);
    CLandscapeObjectGroup* pGroup = FindLandscapeObjectGroup(10, 10);
    ASSERT_NE(pGroup, nullptr);
    std::vector<std::pair<uint32_t, float>> placed;
    for (C3DObject* c = pGroup->pFirstChild; c; c = c->pNext)
        placed.emplace_back(c->dwKind, c->vPos.x);
    // Children keep the order of placement, trees before rocks, so the whole list can be compared
    // at once.
    EXPECT_EQ(placed, (std::vector<std::pair<uint32_t, float>>{{KIND_TREE, 10.0f}, {KIND_TREE, 20.0f}, {KIND_ROCK, 50.0f}}));
    EXPECT_EQ(pGroup->pFirstChild->pModel, g_apTreeModels[0]);

    FreeTreeAndRockModels();
    EXPECT_TRUE(g_apTreeModels.empty());
    EXPECT_TRUE(g_apRockModels.empty());
    // The hooks are global; the default table keeps later tests from calling the decoration
    // functions through them.
    g_LandscapeSceneHooks = LandscapeSceneHooks();
}
