// The computer player's saved record: written, read and written again the same; damaged
// records refused with a reason and without a trace in the task table; and the saved-game
// hooks of the player block.
#include "RecordTestWorld.h"


#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int32_t kRoamMark = 0x7E570001;    // the ground task's last roam time
constexpr int32_t kVisitMark = 0x7E570002;   // the ground scout point's last visit

class AIRecordSaveTest : public ::testing::Test {
protected:
    AIRecordSaveTest()
    {
        RecordTestWorld::MakeRouteGraph({Vec3(400.0f, 0.0f, 400.0f), Vec3(800.0f, 0.0f, 400.0f)});
        CCompPlayer& r = m_World.Record();
        const int nTank = m_World.AddSpec(0, 0xA01, 100);
        r.m_nPatrolTimeSpan = 12345;
        r.m_vBasePosition = Vec3(1.5f, 2.5f, 3.5f);
        r.m_nCurrentEnemy = 2;
        r.m_oiVehicleFactory = 77;
        r.m_aoiStandardBuilding[4] = 88;
        r.m_aoiLorry[2] = 99;
        r.m_anPendingPlan[0] = 1;
        r.m_anPendingPlan[1] = 5000;
        r.m_anDomain[0] = 2;
        r.m_anTurretSelector[0] = 3;
        r.m_anGroundTurretSpec[1] = 4;
        // What the record's older layout left out.
        r.m_anDomain[2] = 0;
        r.m_anDomainReserve[1] = 3;
        r.m_nInfantryLimit = 9;
        r.m_nInfantryCount = 4;
        r.m_nNextSurrenderCheck = 2400;
        r.m_apGroundRoute[3] = new RoutePoint{100.0f, 200.0f, new RoutePoint{300.0f, 400.0f, nullptr}};
        r.m_apSeaRoute[1] = new RoutePoint{-5.0f, 6.5f, nullptr};
        r.m_avDefenceSite[1][2] = Vec3(11.0f, 0.0f, 12.0f);
        r.m_anDefenceSiteCount[1] = 3;
        r.m_anDefenceSiteCursor[1] = 1;
        r.m_anCoastKind[2] = 2;
        r.m_anCoastKey[2] = 17;
        r.m_dwTerrainFlags = 0x60;
        r.m_adwGroundRouteTime[3] = 70000;
        r.m_nGroundReachable = 5;
        r.m_nSeaReachable = 1;

        auto* pGround = new CScoutPoint(0, g_pRouteGraph->FindNodeById(1), 1);
        pGround->m_nLastVisit = kVisitMark;
        r.m_GroundScoutPoints.Append(pGround);
        r.m_GroundScoutPoints.Append(new CScoutPoint(0, g_pRouteGraph->FindNodeById(2), 1));
        r.m_SeaScoutPoints.Append(new CScoutPoint(0, g_pRouteGraph->FindNodeById(2), 0));

        // A task of every kind; the ground task with members, two requests and the second
        // ground point; the sea task with the sea point.
        m_pGround = r.CreateTask(0, 5, 1);
        r.m_aChains[5][0].Add(m_pGround);
        m_pGround->m_dwLastRoamTime = kRoamMark;
        m_pGround->BindScoutPoint(r.m_GroundScoutPoints.m_pLast);
        m_pGround->AddMember(m_World.Unit(nTank)->m_oi);
        m_pGround->AddMember(m_World.Unit(nTank)->m_oi);
        for (int i = 0; i < 2; ++i) {
            auto* n = new CAIRequest;
            n->m_nSpec = 30 + i;
            n->m_nTaskIndex = m_pGround->m_nTableIndex;
            m_pGround->m_Requests.AddFirst(n);
        }
        CAITask* pSea = r.CreateTask(1, 2, 4);
        r.m_aChains[2][1].Add(pSea);
        pSea->BindScoutPoint(r.m_SeaScoutPoints.m_pFirst);
        r.m_aChains[6][2].Add(r.CreateTask(2, 6, 5));
        auto* pPost = static_cast<CAIPostTask*>(r.CreateTask(0, 3, 0));
        pPost->m_vPostPosition = Vec3(9.0f, 8.0f, 7.0f);
        pPost->m_bPostKnown = 1;
        pPost->m_nPurchaseState = AI_POST_BOUGHT;
        pPost->m_dwPurchaseDeadline = 45000;
        r.m_aChains[3][0].Add(pPost);
        r.m_aChains[3][0].m_nLimit = 2;
        auto* pPoolRequest = new CAIRequest;
        pPoolRequest->m_nSpec = 3;
        r.m_aRequests[1].AddFirst(pPoolRequest);
        r.m_aPool[0].m_Members.Add(4321);
    }

    static std::vector<uint8_t> Save(const CCompPlayer& r)
    {
        std::vector<uint8_t> bytes;
        CAIRecordWriter out(bytes);
        r.Save(out);
        r.SaveLinks(out);
        return bytes;
    }

    // Reads the bytes into a new record; the reason of a refusal in *pstrError.
    static std::unique_ptr<CCompPlayer> Load(const std::vector<uint8_t>& bytes, std::string* pstrError = nullptr,
                                             size_t* pcbUsed = nullptr)
    {
        auto p = std::make_unique<CCompPlayer>(-1);
        CAIRecordReader in(bytes.data(), bytes.size());
        const bool bOk = p->Load(in);
        if (pstrError) *pstrError = in.Error();
        if (pcbUsed) *pcbUsed = in.Position();
        if (!bOk) return nullptr;
        return p;
    }

    static size_t Find(const std::vector<uint8_t>& bytes, int32_t nMark)
    {
        for (size_t i = 0; i + 4 <= bytes.size(); ++i)
            if (ReadMessageI32(bytes.data(), i) == nMark) return i;
        return SIZE_MAX;
    }

    RecordTestWorld m_World;
    CAITask* m_pGround = nullptr;
};

TEST_F(AIRecordSaveTest, SaveLoadSaveGivesTheSameBytes)
{
    const std::vector<uint8_t> first = Save(m_World.Record());
    std::string strError;
    size_t cbUsed = 0;
    std::unique_ptr<CCompPlayer> pLoaded = Load(first, &strError, &cbUsed);
    ASSERT_NE(pLoaded, nullptr) << strError;
    EXPECT_EQ(cbUsed, first.size());
    const CCompPlayer& r = *pLoaded;
    EXPECT_EQ(r.m_nPlayer, 0);
    EXPECT_EQ(r.m_nPatrolTimeSpan, 12345);
    EXPECT_EQ(r.m_aoiStandardBuilding[4], 88);
    EXPECT_EQ(r.m_aoiLorry[2], 99);
    // What the older layout left out comes back too.
    EXPECT_EQ(r.m_anDomain[2], 0);
    EXPECT_EQ(r.m_anDomainReserve[1], 3);
    EXPECT_EQ(r.m_nInfantryLimit, 9);
    EXPECT_EQ(r.m_nInfantryCount, 4);
    EXPECT_EQ(r.m_nNextSurrenderCheck, 2400);
    ASSERT_NE(r.m_apGroundRoute[3], nullptr);
    ASSERT_NE(r.m_apGroundRoute[3]->pNext, nullptr);
    EXPECT_EQ(r.m_apGroundRoute[3]->pNext->z, 400.0f);
    EXPECT_EQ(r.m_apGroundRoute[3]->pNext->pNext, nullptr);
    ASSERT_NE(r.m_apSeaRoute[1], nullptr);
    EXPECT_EQ(r.m_apSeaRoute[1]->z, 6.5f);
    EXPECT_EQ(r.m_apGroundRoute[0], nullptr);
    EXPECT_EQ(r.m_avDefenceSite[1][2].z, 12.0f);
    EXPECT_EQ(r.m_anDefenceSiteCount[1], 3);
    EXPECT_EQ(r.m_anDefenceSiteCursor[1], 1);
    EXPECT_EQ(r.m_anCoastKey[2], 17);
    EXPECT_EQ(r.m_dwTerrainFlags, 0x60u);
    EXPECT_EQ(r.m_adwGroundRouteTime[3], 70000u);
    EXPECT_EQ(r.m_nGroundReachable, 5);
    ASSERT_EQ(r.m_GroundScoutPoints.m_nCount, 2);
    ASSERT_EQ(r.m_SeaScoutPoints.m_nCount, 1);

    // The tasks are back in their chains and the table, bound to their own points.
    CAITask* pGround = r.m_aChains[5][0].m_pFirst;
    ASSERT_NE(pGround, nullptr);
    EXPECT_EQ(GetAITask(0, pGround->m_nTableIndex), pGround);
    EXPECT_EQ(pGround->m_pOwner, pLoaded.get());
    EXPECT_EQ(pGround->m_pScoutPoint, r.m_GroundScoutPoints.m_pLast);
    EXPECT_EQ(r.m_GroundScoutPoints.m_pLast->m_pTask, pGround);
    EXPECT_EQ(pGround->m_Members.m_nCount, 2);
    EXPECT_EQ(r.m_aChains[2][1].m_pFirst->m_pScoutPoint, r.m_SeaScoutPoints.m_pFirst);
    EXPECT_NE(dynamic_cast<CAIAirTask*>(r.m_aChains[6][2].m_pFirst), nullptr);
    const auto* pPost = dynamic_cast<CAIPostTask*>(r.m_aChains[3][0].m_pFirst);
    ASSERT_NE(pPost, nullptr);
    EXPECT_EQ(pPost->m_vPostPosition.y, 8.0f);
    // The post is where it was found, with its purchase under way.
    EXPECT_EQ(pPost->m_bPostKnown, 1);
    EXPECT_EQ(pPost->m_nPurchaseState, AI_POST_BOUGHT);
    EXPECT_EQ(pPost->m_dwPurchaseDeadline, 45000);
    EXPECT_EQ(pPost->m_pTarget, nullptr);
    EXPECT_EQ(r.m_aChains[3][0].m_nLimit, 2);
    EXPECT_EQ(r.m_aPool[0].m_pOwner, nullptr);
    EXPECT_EQ(r.m_aPool[0].m_Members.m_nCount, 1);
    EXPECT_EQ(GetRouteNodeScoutPoint(g_pRouteGraph->FindNodeById(1), 0), r.m_GroundScoutPoints.m_pFirst);

    // The two requests come back reversed; saving that again and reading it once more turns
    // them round again, to the first bytes.
    ASSERT_EQ(pGround->m_Requests.m_nCount, 2);
    EXPECT_EQ(pGround->m_Requests.m_pFirst->m_nSpec, 30);
    EXPECT_EQ(m_pGround->m_Requests.m_pFirst->m_nSpec, 31);
    const std::vector<uint8_t> second = Save(r);
    ASSERT_EQ(second.size(), first.size());
    EXPECT_NE(second, first);
    pLoaded.reset();
    std::unique_ptr<CCompPlayer> pAgain = Load(second, &strError);
    ASSERT_NE(pAgain, nullptr) << strError;
    EXPECT_EQ(Save(*pAgain), first);
}

TEST_F(AIRecordSaveTest, WithoutLongRequestListsTheBytesAreTheSameAtOnce)
{
    m_pGround->m_Requests.RemoveSpec(30);
    const std::vector<uint8_t> first = Save(m_World.Record());
    std::string strError;
    std::unique_ptr<CCompPlayer> pLoaded = Load(first, &strError);
    ASSERT_NE(pLoaded, nullptr) << strError;
    EXPECT_EQ(Save(*pLoaded), first);
}

TEST_F(AIRecordSaveTest, ACutRecordIsRefusedAndTheTableIsKept)
{
    const std::vector<uint8_t> bytes = Save(m_World.Record());
    int32_t anCounts[8];
    CAITask* apTasks[8][kAIMaxTasksPerPlayer];
    std::memcpy(anCounts, g_aAITaskCount, sizeof(anCounts));
    std::memcpy(apTasks, g_aAITasks, sizeof(apTasks));
    // Every cut past the preference block, and a few inside it.
    for (size_t n = 0; n < bytes.size(); n += (n < 17800 ? 1777 : 1)) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
        std::string strError;
        EXPECT_EQ(Load(cut, &strError), nullptr);
        EXPECT_FALSE(strError.empty());
        ASSERT_EQ(std::memcmp(anCounts, g_aAITaskCount, sizeof(anCounts)), 0);
        ASSERT_EQ(std::memcmp(apTasks, g_aAITasks, sizeof(apTasks)), 0);
    }
}

TEST_F(AIRecordSaveTest, DamagedFieldsAreRefused)
{
    const std::vector<uint8_t> bytes = Save(m_World.Record());
    const size_t nRoam = Find(bytes, kRoamMark);
    const size_t nVisit = Find(bytes, kVisitMark);
    ASSERT_NE(nRoam, SIZE_MAX);
    ASSERT_NE(nVisit, SIZE_MAX);
    struct Case {
        const char* what;
        size_t nOffset;
        int32_t nValue;
        const char* pszReason;   // part of the reader's error
    };
    // The ground task: its kind in the chain before the base record, then last roam time,
    // roam route, kind, table index, role, domain, template, player. The scout point: player,
    // list flag, id, column, row, route node, last visit.
    const Case cases[] = {
        {"record's player", 17820, 8, "player out of range"},
        {"turret selector", 17828, 4, "turret selector"},
        // The base position behind the eleven turret words and the mass-attack check.
        {"base position that is no number", 17876, 0x7FC00000, "not finite"},
        {"base position that is infinite", 17880, int32_t(0xFF800000u), "not finite"},
        {"chain entry of an unknown kind", nRoam - 4, 3, "unknown kind"},
        {"base record of another kind", nRoam + 8, 4, "another kind"},
        {"table index past the table", nRoam + 12, 100, "table index"},
        {"negative table index", nRoam + 12, -1, "table index"},
        {"role", nRoam + 16, 11, "role"},
        {"domain", nRoam + 20, 3, "domain"},
        {"template", nRoam + 24, 19, "template"},
        {"task's player out of range", nRoam + 28, 9, "player out of range"},
        {"task of another player", nRoam + 28, 1, "another player"},
        {"member count", nRoam + 52, 101, "bad count"},
        {"scout point's player", nVisit - 24, 8, "scout point of a player"},
        {"scout point's square", nVisit - 12, 10, "off the map"},
        {"unknown route node", nVisit - 4, 3, "no route node"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = bytes;
        WriteMessageI32(bad.data(), c.nOffset, c.nValue);
        std::string strError;
        EXPECT_EQ(Load(bad, &strError), nullptr);
        EXPECT_NE(strError.find(c.pszReason), std::string::npos) << strError;
        EXPECT_EQ(GetAITask(0, 0), m_pGround);
        EXPECT_EQ(GetAITask(1, 0), nullptr);
    }
    // The same bytes unchanged still load.
    EXPECT_NE(Load(bytes), nullptr);
}

TEST_F(AIRecordSaveTest, ThePlayerBlockKeepsAComputerPlayer)
{
    const std::vector<uint8_t> first = Save(m_World.Record());
    std::vector<uint8_t> block;
    WriteCompPlayerBlock(&m_World.Record(), block);
    EXPECT_EQ(block, first);
    CCompPlayer* p = CreateCompPlayer(-1);
    EXPECT_EQ(ReadCompPlayerBlock(p, block.data(), block.size(), kWholeStateRecordVersion), block.size());
    DeleteCompPlayer(p);
    block.resize(block.size() - 3);
    p = CreateCompPlayer(-1);
    EXPECT_EQ(ReadCompPlayerBlock(p, block.data(), block.size(), kWholeStateRecordVersion), SIZE_MAX);
    DeleteCompPlayer(p);
}

} // namespace
