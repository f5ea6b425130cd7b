// Command 124: a computer player's unit takes a defence position. Good and bad messages, the
// dispatcher's entry, and the validator that lets it in only from a replay.
#include "RecordTestWorld.h"

#include "ai/AIDefenceOrder.h"
#include "match/CommandDispatch.h"
#include "match/CommandValidator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One row of the table is good and each other row departs from it in a single way: the addressed
// object, the size field or the x coordinate. Every row gets freshly made objects, so a position
// stored for an earlier row cannot decide the result of a later one.
TEST(AIDefenceOrder, GoodAndBadMessages)
{
    RecordTestWorld world;
    const int nTank = world.AddSpec(0, 0xA01, 100);
    const int nPlain = world.AddSpec(0, 0x201, 100);
    const int nHumanTank = world.AddSpec(1, 0xA01, 100);
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        int nUnit;   // 0 tank, 1 dead tank, 2 unarmed, 3 human's tank, 4 no object
        int32_t nSize;
        float x;
        bool bSet;
    };
    const Case cases[] = {
        {"a computer player's tank", 0, kAIDefencePositionSize, 640.0f, true},
        {"a dead tank", 1, kAIDefencePositionSize, 640.0f, false},
        {"an unarmed object", 2, kAIDefencePositionSize, 640.0f, false},
        {"a human player's tank", 3, kAIDefencePositionSize, 640.0f, false},
        {"no object", 4, kAIDefencePositionSize, 640.0f, false},
        {"too short", 0, kAIDefencePositionSize - 4, 640.0f, false},
        {"no number", 0, kAIDefencePositionSize, fNaN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CArmed* pTank = world.Unit(nTank);
        CArmed* pHuman = world.Unit(nHumanTank, 500.0f, 500.0f, 1);
        CGameObject* pPlain = world.Birth(0, nPlain, 500.0f, 500.0f);
        CArmed* pDead = world.Unit(nTank);
        pDead->State |= STATE_DESTROYED;
        // nUnit indexes this list, so its order must match the comment in Case.
        const uint16_t aoi[] = {pTank->m_oi, pDead->m_oi, pPlain->m_oi, pHuman->m_oi, 7999};
        uint8_t abMessage[kAIDefencePositionSize];
        BuildAIDefencePosition(abMessage, aoi[c.nUnit], Vec3(c.x, 0.0f, 720.0f));
        // The size the builder wrote at byte 4 is replaced. The buffer keeps its full length, so
        // the short row only declares four bytes too few.
        WriteMessageI32(abMessage, 4, c.nSize);
        OnCommandAISetDefencePosition(reinterpret_cast<const CGameMessage*>(abMessage));
        // All three armed objects are checked, so a position written to the wrong unit fails as
        // well.
        for (CArmed* p : {pTank, pDead, pHuman}) {
            const bool bExpected = c.bSet && p == pTank;
            EXPECT_EQ(p->Defence.x == 640.0f && p->Defence.z == 720.0f, bExpected);
        }
    }
}

TEST(AIDefenceOrder, DispatchedAndLetInOnlyFromAReplay)
{
    RecordTestWorld world;
    const CommandEntry entry = GetCommandEntry(CMD_AI_SET_DEFENCE_POSITION);
    EXPECT_EQ(entry.kind, CommandKind::Handled);
    EXPECT_EQ(entry.pfnHandler, &OnCommandAISetDefencePosition);

    uint8_t abMessage[kAIDefencePositionSize];
    BuildAIDefencePosition(abMessage, 600, Vec3(1.0f, 2.0f, 3.0f));
    const auto* pMessage = reinterpret_cast<const CGameMessage*>(abMessage);
    std::vector<uint8_t> checked;
    EXPECT_EQ(ValidateCommand(pMessage, checked), CommandVerdict::Drop);   // from another machine
    // The same bytes now pass: only the replay flag changed between the two calls.
    g_bPlayingReplay = 1;
    EXPECT_EQ(ValidateCommand(pMessage, checked), CommandVerdict::Run);
    // Playback does not waive the size check: two bytes above the proper size are dropped with the
    // flag still set.
    WriteMessageI32(abMessage, 4, kAIDefencePositionSize + 2);
    EXPECT_EQ(ValidateCommand(pMessage, checked), CommandVerdict::Drop);
    // The flag is global and would leak into later tests. The checks above are EXPECT, which do
    // not leave the test, so a failure still reaches this line.
    g_bPlayingReplay = 0;
}

} // namespace
