// The tunnel object registry: ids, the per-slice pass, scheduled deaths, and the registry
// and links blocks (written, read back, and refused when damaged).
#include "TunnelTestWorld.h"

#include "objects/ObjectRecord.h"

#include <cstring>

namespace {

// A registry object that counts its steps.
class CCountingObject : public CTunnelObject {
public:
    CCountingObject()
    {
        g_TunnelObjects.Add(this);
        m_nKind = TUNNEL_KIND_SECTION;
    }
    ~CCountingObject() override { g_TunnelObjects.Remove(this); }
    void Step() override
    {
        ++m_nSteps;
        CTunnelObject::Step();
    }
    int m_nSteps = 0;
};

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

}  // namespace

class TunnelRegistryTest : public TunnelTestWorld {};

TEST_F(TunnelRegistryTest, IdsFollowEachOtherAreNeverReusedAndStartAgainAfterAReset)
{
    auto* a = new CCountingObject;
    auto* b = new CCountingObject;
    EXPECT_EQ(a->m_nId, 1);
    EXPECT_EQ(b->m_nId, 2);
    delete a;
    auto* c = new CCountingObject;
    EXPECT_EQ(c->m_nId, 3);
    EXPECT_EQ(g_TunnelObjects.Find(2), b);
    EXPECT_EQ(g_TunnelObjects.Find(1), nullptr);
    g_TunnelObjects.Reset();
    EXPECT_EQ(g_TunnelObjects.m_nCount, 0);
    auto* d = new CCountingObject;
    EXPECT_EQ(d->m_nId, 1);
}

TEST_F(TunnelRegistryTest, AnObjectMarkedDeadGoesInTheNextPassWithoutItsStep)
{
    auto* a = new CCountingObject;
    auto* b = new CCountingObject;
    a->MarkDead();
    g_TunnelObjects.StepAll();
    EXPECT_EQ(g_TunnelObjects.Find(1), nullptr);
    EXPECT_EQ(g_TunnelObjects.m_nCount, 1);
    EXPECT_EQ(b->m_nSteps, 1);
}

TEST_F(TunnelRegistryTest, AScheduledObjectDiesOnItsCountdown)
{
    // Trigger slice T, countdown 8: triggered in the pass of slice T, dying from T + 1 with
    // 8, 7, ..., 1, deleted in the pass that finds 1. The trigger keeps 16 bits, so one set
    // past slice 65535 must still fire.
    for (int32_t nTrigger : {20, 70000, 65536 + 65535}) {
        SCOPED_TRACE(nTrigger);
        g_TunnelObjects.Reset();
        auto* p = new CCountingObject;
        p->Schedule(nTrigger, 8);
        g_nAISlice = nTrigger - 2;
        std::vector<int32_t> states, countdowns;
        int nPasses = 0;
        while (g_TunnelObjects.Find(p->m_nId) && nPasses < 20) {
            g_TunnelObjects.StepAll();
            ++nPasses;
            if (g_TunnelObjects.m_nCount == 0) break;
            states.push_back(p->m_nState);
            countdowns.push_back(p->m_nCountdown);
            ++g_nAISlice;
        }
        // Passes of slices T - 2 ... T + 8; the pass of T + 9 finds countdown 1 and deletes it.
        const std::vector<int32_t> wantStates = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
        const std::vector<int32_t> wantCountdowns = {8, 8, 8, 8, 7, 6, 5, 4, 3, 2, 1};
        EXPECT_EQ(states, wantStates);
        EXPECT_EQ(countdowns, wantCountdowns);
        EXPECT_EQ(nPasses, 12);
    }
}

TEST_F(TunnelRegistryTest, ATriggerWhoseLow16BitsAreZeroFiresOneSliceLater)
{
    // A stored 0 would mean "no trigger".
    auto* p = new CCountingObject;
    p->Schedule(65536, 2);
    ASSERT_TRUE(p->HasTrigger());
    g_nAISlice = 65536;
    g_TunnelObjects.StepAll();
    EXPECT_EQ(p->m_bTriggered, 0);
    ++g_nAISlice;
    g_TunnelObjects.StepAll();
    EXPECT_EQ(p->m_bTriggered, 1);
}

// ---- The blocks -----------------------------------------------------------------------------

class TunnelBlockTest : public TunnelTestWorld {
protected:
    // Two doors, a tunnel of three sections, two tanks inside, one fighting the other.
    void Build()
    {
        m_pA = Door(0.0f, 0.0f);
        m_pB = Door(120.0f, 0.0f);
        const std::vector<Vec3> points = {Vec3(40.0f, 0.0f, 0.0f), Vec3(80.0f, 0.0f, 0.0f), Vec3(120.0f, 0.0f, 0.0f)};
        m_pTunnel = MakeTunnel(m_pA, points, m_pB);
        m_pItem1 = Enter(Tank(0.0f, 0.0f), m_pA, m_pTunnel);
        m_pItem2 = Enter(Tank(120.0f, 0.0f, 1), m_pB, m_pTunnel);
        Slice();
        Slice();
        Slice();
        m_pItem1->m_pTarget = m_pItem2;
        m_pItem2->AddAttacker(m_pItem1);
    }
    static std::vector<uint8_t> Registry()
    {
        std::vector<uint8_t> out;
        g_TunnelObjects.Save(out);
        return out;
    }
    static std::vector<uint8_t> Links()
    {
        std::vector<uint8_t> out;
        g_TunnelObjects.SaveLinksAll(out);
        return out;
    }
    // As a saved game's reader finds the world: the units are read (on no square, without
    // items) and the network is empty.
    static void ForgetNetwork()
    {
        for (CTunnelObject* p = g_TunnelObjects.First(); p; p = p->m_pNextObject) {
            if (p->m_nKind != TUNNEL_KIND_ITEM) continue;
            auto* pItem = static_cast<CTunnel_Item*>(p);
            if (CGameObject* pUnit = pItem->Unit()) {
                pUnit->m_ptItem = nullptr;
                pUnit->State &= ~0x10000u;
            }
            pItem->m_oiUnit = kNoObject;
        }
        g_TunnelObjects.Reset();
        g_TunnelChain = nullptr;
    }
    CTunnelEntrance* m_pA = nullptr;
    CTunnelEntrance* m_pB = nullptr;
    CTunnel* m_pTunnel = nullptr;
    CTunnel_Item* m_pItem1 = nullptr;
    CTunnel_Item* m_pItem2 = nullptr;
};

TEST_F(TunnelBlockTest, BothBlocksSaveLoadAndSaveAgainByteForByte)
{
    Build();
    const int32_t nSerial = g_nTunnelItemSerial;
    const std::vector<uint8_t> registry = Registry();
    const std::vector<uint8_t> links = Links();
    const int32_t nTunnel = m_pTunnel->m_nId;
    ForgetNetwork();
    g_nTunnelItemSerial = 0;

    CRecordReader in(registry.data(), registry.size());
    ASSERT_TRUE(g_TunnelObjects.Load(in, 0));
    EXPECT_EQ(in.Left(), 0u);
    CRecordReader inLinks(links.data(), links.size());
    ASSERT_TRUE(g_TunnelObjects.LoadLinksAll(inLinks, 0));
    EXPECT_EQ(inLinks.Left(), 0u);

    EXPECT_EQ(Registry(), registry);
    EXPECT_EQ(Links(), links);
    EXPECT_EQ(g_nTunnelItemSerial, nSerial);
    // The units are hidden again and know their new items.
    auto* pTunnel = static_cast<CTunnel*>(g_TunnelObjects.Find(nTunnel));
    ASSERT_NE(pTunnel, nullptr);
    EXPECT_EQ(pTunnel->m_QueueA.m_nCount, 2);
    EXPECT_EQ(pTunnel->DoorB(), m_pB);
    int nHidden = 0;
    for (CGameObject* p = g_TunnelChain; p; p = p->m_pNextInSquare) {
        ++nHidden;
        ASSERT_NE(p->m_ptItem, nullptr);
        EXPECT_EQ(p->m_ptItem->m_pTunnel, pTunnel);
        EXPECT_TRUE(p->m_ptItem->m_pSection != nullptr);
    }
    EXPECT_EQ(nHidden, 2);
}

TEST_F(TunnelBlockTest, ADamagedRegistryBlockIsRefusedAndChangesNothing)
{
    Build();
    const std::vector<uint8_t> good = Registry();
    // Last id at 0, count at 4; the tunnel's kind at 8, its header from 12 (countdown at
    // 12 + 22) and its record of 84 bytes; the first section from 122, its item count at
    // 122 + 4 + 26 + 48.
    struct Case {
        const char* pszName;
        void (*pfnDamage)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"a huge count", [](std::vector<uint8_t>& b) { Put32(b, 4, 0x7FFFFFFF); }},
        {"a negative count", [](std::vector<uint8_t>& b) { Put32(b, 4, 0xFFFFFFFF); }},
        {"a count past the end", [](std::vector<uint8_t>& b) { Put32(b, 4, 50); }},
        {"an unknown kind", [](std::vector<uint8_t>& b) { Put32(b, 8, 9); Put32(b, 12, 9); }},
        {"a header kind other than the block's", [](std::vector<uint8_t>& b) { Put32(b, 12, 1); }},
        {"a countdown of 0", [](std::vector<uint8_t>& b) { Put32(b, 12 + 22, 0); }},
        {"an id above the last id", [](std::vector<uint8_t>& b) { Put32(b, 0, 1); }},
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 3); }},
        {"a section's item list past the end", [](std::vector<uint8_t>& b) { Put32(b, 200, 1000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<uint8_t> bad = good;
        c.pfnDamage(bad);
        CRecordReader in(bad.data(), bad.size());
        EXPECT_FALSE(g_TunnelObjects.Load(in, 0));
        EXPECT_EQ(in.Offset(), 0u);
        EXPECT_EQ(Registry(), good);
        EXPECT_EQ(g_TunnelObjects.Find(m_pItem1->m_nId), m_pItem1);
    }
}

TEST_F(TunnelBlockTest, ADamagedLinksBlockIsRefusedAndChangesNothing)
{
    Build();
    const std::vector<uint8_t> registry = Registry();
    const std::vector<uint8_t> links = Links();
    const std::vector<std::vector<uint8_t>> cases = {
        std::vector<uint8_t>(links.begin(), links.end() - 1),
        [&] {
            std::vector<uint8_t> b = links;
            Put32(b, 0, 7);  // the tunnel's model flag is neither 0 nor 1
            return b;
        }(),
        [&] {
            std::vector<uint8_t> b = links;
            Put32(b, 4 + 6 + 6, 0x40000000);  // the tunnel's section count
            return b;
        }(),
    };
    for (const auto& bad : cases) {
        CRecordReader in(bad.data(), bad.size());
        EXPECT_FALSE(g_TunnelObjects.LoadLinksAll(in, 0));
        EXPECT_EQ(Links(), links);
        EXPECT_EQ(Registry(), registry);
    }
}

TEST_F(TunnelBlockTest, ASectionListsItemsThatComeAfterItInTheBlock)
{
    // The sections are read before the items they hold: after the block every list is whole.
    Build();
    const std::vector<uint8_t> registry = Registry();
    ForgetNetwork();
    CRecordReader in(registry.data(), registry.size());
    ASSERT_TRUE(g_TunnelObjects.Load(in, 0));
    int nInSections = 0;
    for (CTunnelObject* p = g_TunnelObjects.First(); p; p = p->m_pNextObject)
        if (p->m_nKind == TUNNEL_KIND_SECTION) nInSections += static_cast<CTunnelSection*>(p)->m_Items.m_nCount;
    EXPECT_EQ(nInSections, 2);
}

TEST_F(TunnelBlockTest, ReferencesToObjectsOfTheWrongKindReadAsNone)
{
    Build();
    std::vector<uint8_t> links = Links();
    // Make the first item's tunnel reference name a section (ids: tunnel 1, sections 2-5).
    const std::vector<uint8_t> registry = Registry();
    const int32_t nItem = m_pItem1->m_nId;
    size_t nAt = 0;
    // tunnel links: flag(4) + door A(4+2) + door B(4+2) + chain(4 + 4*4) + queue A(4 + 2*4) + queue B(4)
    // + the break-out model's animation flag (4)
    nAt += 4 + 6 + 6 + 20 + 12 + 4 + 4;
    // four sections: next and previous (each flag + id, or flag alone)
    for (CTunnelSection* s = m_pTunnel->m_Sections.m_pFirst; s; s = s->Next())
        nAt += (s->Next() ? 8 : 4) + (s->Previous() ? 8 : 4);
    // the first item: unit (4 + 2), then the tunnel's flag and id
    Put32(links, nAt + 6 + 4, 2);
    ForgetNetwork();
    CRecordReader in(registry.data(), registry.size());
    ASSERT_TRUE(g_TunnelObjects.Load(in, 0));
    CRecordReader inLinks(links.data(), links.size());
    ASSERT_TRUE(g_TunnelObjects.LoadLinksAll(inLinks, 0));
    auto* pItem = static_cast<CTunnel_Item*>(g_TunnelObjects.Find(nItem));
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->m_pTunnel, nullptr);
}
