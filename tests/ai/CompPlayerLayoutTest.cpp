// The computer player's record builds, frees and keeps its defaults.
#include "ai/AIRecordIO.h"
#include "ai/CompPlayer.h"

#include <gtest/gtest.h>

// FreeData and the destructor both run on the same record here, in that order, so neither may rely
// on being the only one to release its data.
TEST(CompPlayerRecord, ConstructsWithDefaultsAndFrees)
{
    auto* pData = new CCompPlayer(3);
    EXPECT_EQ(pData->m_nPlayer, 3);
    for (const CAITask& pool : pData->m_aPool) {
        EXPECT_EQ(pool.m_nPlayer, 3);
        EXPECT_EQ(pool.m_nTemplate, kAINoTemplate);
        EXPECT_EQ(pool.m_pOwner, nullptr);
    }
    EXPECT_EQ(pData->m_oiEntryDoor, 0xFFFF);
    EXPECT_EQ(pData->m_nNextSurrenderCheck, 1200);
    EXPECT_EQ(pData->m_anDomain[1], 2);
    pData->FreeData();
    delete pData;
}

TEST(AIRecordIO, ReaderStopsAtTheEndAndStaysFailed)
{
    std::vector<uint8_t> bytes;
    CAIRecordWriter out(bytes);
    // Four bytes and then two make a six-byte record: the first ReadI32 ends at 4, and a second
    // would need to reach 8.
    out.WriteI32(-7);
    out.WriteU16(0xBEEF);
    CAIRecordReader in(bytes.data(), bytes.size());
    int32_t n = 0;
    uint16_t w = 0;
    ASSERT_TRUE(in.ReadI32(&n));
    EXPECT_EQ(n, -7);
    EXPECT_FALSE(in.ReadI32(&n));      // only two bytes left
    EXPECT_TRUE(in.Failed());
    EXPECT_FALSE(in.ReadU16(&w));      // sticky, though two bytes would fit
    // The refused reads consumed nothing, so the position stays at 4.
    EXPECT_EQ(in.Position(), 4u);
    EXPECT_FALSE(in.Error().empty());
}
