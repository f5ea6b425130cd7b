/*
 * Tests the bytes of one saved command before a restored match keeps it. IsSoundSavedCommand makes
 * sure the header is there and hands over to IsSoundCommandAt, which checks the size against the
 * type, follows the type's rows in the float table, and calls itself on the messages of a bundle.
 * The first failure ends the check, and each level puts its own words before the inner reason, so
 * the text leads from the outer bundle down to the byte.
 */
#include "SavedGameCommands.h"

#include "CommandValidator.h"
#include "GameMessage.h"
#include "InitialUnitsPanel.h"
#include "MovementOrders.h"
#include "ai/AIBaseSupport.h"
#include "ai/AIDefenceOrder.h"
#include "economy/Trade.h"
#include "objects/ObjectFactory.h"

#include "RecordBytes.h"

#include <cstddef>
#include <cstring>

namespace {

// A nested bundle in a queued bundle is the deepest a saved command list holds.
constexpr int kMaxSavedBundleDepth = 2;

// Each row gives type, offset, float count, then the count field's offset and width and the
// stride. Offsets count from the message's first byte, header included. A type without a row
// passes with its floats unchecked, so a new command that carries floats needs a row here.
std::vector<CommandFloats> BuildCommandFloats()
{
    constexpr int32_t kBirthFloats = int32_t(offsetof(ObjectBirthMessage, vPos));
    constexpr int32_t kInitialCount = int32_t(offsetof(InitialUnitsMessage, nCount));
    constexpr int32_t kInitialPositions = int32_t(offsetof(InitialUnitsMessage, afPosition));
    // The follow order's u16 count stands after its point.
    constexpr int32_t kFollowCount = 24;
    return {
        {CMD_BIRTH_OBJECT, kBirthFloats, 6},                 // position, rotation
        {CMD_BUY_RESOURCES, 18, kMarketRates},               // the market's rates it was bought at
        {CMD_SELL_RESOURCES, 18, kMarketRates},
        {CMD_FOLLOW_FORMATION, 12, 3},                       // the point
        {CMD_FOLLOW_FORMATION, kFollowFormationOffsets, 2, kFollowCount, 2, 8},   // each unit's offset
        {CMD_SET_SPEED_LIMIT, 12, 1},
        {CMD_MOVE_TO, 12, 3},
        {CMD_GOTO_OR_UNLOAD, 12, 3},
        {CMD_ADD_WAYPOINT, 12, 3},
        {CMD_PLAN_ROUTE, 12, 3},                             // the leg's end
        {CMD_PLAN_ROUTE, 92, 1},                             // the speed limit
        {CMD_SLICE_TIMING, 12, 1},                           // the game speed
        {CMD_CAMERA_RECORD, 16, kFloatsToTheEnd},            // the values its flags name
        {CMD_BUY_UNIT, 34, 3},
        {CMD_MINE_LAYER_PLACE, 12, 3},
        {CMD_BUY_UNIT_AI, 18, 3},
        {CMD_ROTATE_BUILDING, 14, 3},
        {CMD_TRUCK_ORDER, 14, 6},                            // position, rotation
        {CMD_INITIAL_UNITS, kInitialPositions, 3, kInitialCount, 4, 12},
        {CMD_GROUP_ORDER, 16, 3},
        {CMD_BUY_UNIT_B, 24, 9},                             // door, place, rotation
        {CMD_AI_SET_DEFENCE_POSITION, 16, 3},
        {CMD_AI_BIND_DEPOSIT, 14, 3},
    };
}

// Returns false in every case, so a caller can store the reason and refuse in one statement. A
// null pstrWhy drops the text.
bool Why(std::string* pstrWhy, const std::string& why)
{
    if (pstrWhy) *pstrWhy = why;
    return false;
}

// The floats of one row in the message of nSize bytes.
bool RowFloatsHold(const CommandFloats& row, const uint8_t* p, int32_t nSize, std::string* pstrWhy)
{
    int64_t nRuns = 1;
    if (row.nCountOffset >= 0) {
        // The count itself must lie inside the message before it is read.
        if (row.nCountOffset + row.nCountBytes > nSize) return Why(pstrWhy, "its count lies past its size");
        nRuns = row.nCountBytes == 2 ? int64_t(ReadMessageU16(p, size_t(row.nCountOffset)))
                                     : int64_t(ReadMessageI32(p, size_t(row.nCountOffset)));
        if (nRuns < 0) return Why(pstrWhy, "its count is negative");
    }
    // To the end means whole floats only: from offset 16 in a message of 30 bytes that is (30 -
    // 16) / 4 = 3, and the last two bytes are not looked at.
    const int64_t nFloats = row.nFloats == kFloatsToTheEnd ? (int64_t(nSize) - row.nOffset) / 4 : row.nFloats;
    for (int64_t r = 0; r < nRuns; ++r) {
        // Worked out in 64 bits because a damaged int32 count times the stride can exceed 32 bits.
        // A huge count costs little, since the first run past the size ends the loop.
        const int64_t nAt = row.nOffset + r * row.nStride;
        // A CMD_BUY_UNIT row, 3 floats from byte 34, needs a message of at least 46 bytes.
        if (nAt + 4 * nFloats > nSize) return Why(pstrWhy, "its floats reach past its size");
        float f = 0.0f;
        for (int64_t i = 0; i < nFloats; ++i)
            if (!GetFiniteF32(p + nAt + 4 * i, &f))
                return Why(pstrWhy, "its float at byte " + std::to_string(nAt + 4 * i) + " is not finite");
    }
    return true;
}

bool IsSoundCommandAt(const uint8_t* p, size_t cbMessage, int nDepth, std::string* pstrWhy)
{
    // Four-byte aligned for the rows' field reads.
    std::vector<uint32_t> aligned((cbMessage + 3) / 4);
    // Copied anew at each depth, since a message inside a bundle may start at any byte.
    std::memcpy(aligned.data(), p, cbMessage);
    const auto* pMessage = reinterpret_cast<const CGameMessage*>(aligned.data());
    const std::string strType = "a command of type " + std::to_string(cbMessage >= 4 ? pMessage->nType : 0);
    // Has to come before the rows, which take the message's own nSize as their bound.
    if (!CommandHasItsShape(pMessage, cbMessage)) return Why(pstrWhy, strType + " whose size does not fit its type");
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(aligned.data());
    for (const CommandFloats& row : AllCommandFloats()) {
        // Goes on after a match, because a type can have several rows (CMD_PLAN_ROUTE has two).
        if (row.nType != pMessage->nType) continue;
        std::string why;
        if (!RowFloatsHold(row, pBytes, pMessage->nSize, &why)) return Why(pstrWhy, strType + ": " + why);
    }
    if (pMessage->nType != CMD_SLICE_BUNDLE) return true;
    // The outer message has depth 0, so a bundle may hold a bundle, but one inside that is
    // refused. Ordinary commands at depth 2 have already passed above. This also bounds the
    // recursion.
    if (nDepth >= kMaxSavedBundleDepth) return Why(pstrWhy, "a bundle nested too deep");
    // The nested bundle's messages, as the slice runs them: each one within the bundle.
    size_t nPos = kBundleHeaderSize;
    const uint16_t nCount = ReadMessageU16(pBytes, 16);
    for (uint16_t i = 0; i < nCount; ++i) {
        // The size is read only when a whole header still fits; otherwise -1 fails the next test.
        const int32_t nSize = nPos + kGameMessageHeaderSize <= cbMessage ? ReadMessageI32(pBytes + nPos, 4) : -1;
        // The lower bound makes nPos move on in each round. The subtraction cannot wrap, because
        // it is reached only when a header fitted behind nPos.
        if (nSize < int32_t(kGameMessageHeaderSize) || size_t(nSize) > cbMessage - nPos)
            return Why(pstrWhy, "a bundle whose message " + std::to_string(i) + " lies past its end");
        std::string why;
        if (!IsSoundCommandAt(pBytes + nPos, size_t(nSize), nDepth + 1, &why))
            return Why(pstrWhy, "a bundle's message " + std::to_string(i) + ", " + why);
        nPos += size_t(nSize);
    }
    return true;
}

} // namespace

const std::vector<CommandFloats>& AllCommandFloats()
{
    static const std::vector<CommandFloats> s_rows = BuildCommandFloats();
    return s_rows;
}

bool IsSoundSavedCommand(const std::vector<uint8_t>& bytes, std::string* pstrWhy)
{
    if (bytes.size() < kGameMessageHeaderSize) return Why(pstrWhy, "a command shorter than its header");
    return IsSoundCommandAt(bytes.data(), bytes.size(), 0, pstrWhy);
}
