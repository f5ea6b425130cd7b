/*
 * Checks the settings record at byte level: where the defaults land, what the skirmish change does
 * to the flags, and whether a record survives writing and reading. The tests serialize through
 * Bytes and look at the result by offset, so a moved field fails even when Write and Read agree
 * with each other. Damaged records must be refused without touching the object.
 */
#include "setup/GameSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

int32_t IntAt(const std::vector<uint8_t>& b, size_t n)
{
    // Low byte first. The bytes are widened to unsigned before shifting, so a top byte of 0x80 or
    // more never shifts into a sign bit.
    return int32_t(uint32_t(b[n]) | uint32_t(b[n + 1]) << 8 | uint32_t(b[n + 2]) << 16 | uint32_t(b[n + 3]) << 24);
}

std::vector<uint8_t> Bytes(const CGameSettings& s)
{
    // The 0xCD fill makes a byte that Write skips stand out, as the tests expect zeros in the
    // unused ranges.
    std::vector<uint8_t> b(kGameSettingsSize, 0xCD);
    s.Write(b.data());
    return b;
}

// Every keyed default stands at its offset of the record.
TEST(GameSettings, DefaultsAtTheirOffsets)
{
    CGameSettings s;
    std::strcpy(s.m_szProfileName, "Mine");
    // Set before SetDefaults and expected as 77 at offset 400 below: the defaults leave this field
    // and the profile name alone.
    s.m_nReserved400 = 77;
    s.SetDefaults();
    const std::vector<uint8_t> b = Bytes(s);
    const struct {
        size_t nOffset;
        int32_t nValue;
    } aCases[] = {
        {64, 2},      {68, 1},     {72, 0},     {140, 0},   {144, 3000}, {148, 1000}, {152, 0},
        {248, -1},    {252, -1},   {256, -1},   {260, -1},  {264, 60},   {268, 0},    {272, 0},
        {276, 10},    {280, 20000}, {284, 5000}, {288, 1000}, {292, 0},  {296, 200000}, {300, 10},
        {304, 10},    {308, 10},   {312, 10},   {316, 1024}, {320, 1},   {324, 4},    {328, 100},
        {332, 10},    {336, 15},   {340, 1},    {344, 1},   {348, 1},    {352, 1},    {356, 1},
        {360, 1},     {364, 0x270FF}, {372, 300}, {376, 150}, {380, 10}, {384, 1},    {388, 2},
        {392, 1},     {396, -1},   {400, 77},   {404, 0},   {408, 1},    {412, 0},    {416, 0},
        {420, 500},   {424, 0},    {428, 0x29001},
    };
    for (const auto& c : aCases) EXPECT_EQ(IntAt(b, c.nOffset), c.nValue) << "offset " << c.nOffset;
    float fSpeed;
    std::memcpy(&fSpeed, &b[368], 4);
    EXPECT_EQ(fSpeed, 1.0f);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[0]), "Mine");
    for (size_t n = 76; n < 140; ++n) EXPECT_EQ(b[n], 0) << n;
    for (size_t n = 156; n < 248; ++n) EXPECT_EQ(b[n], 0) << n;
}

TEST(GameSettings, SkirmishClearsEconomyBitsAndMarksUnitFlags)
{
    CGameSettings s;
    s.SetDefaults();
    // With all bits set, the result shows exactly which ones are cleared: 0x8F is bits 0 to 3 and
    // bit 7.
    s.m_nOptions = -1;
    s.ApplySkirmish();
    EXPECT_EQ(s.m_nOptions, int32_t(~0x8F));
    EXPECT_EQ(s.m_nUnitFlags, 15 | 0x10);
}

TEST(GameSettings, WrittenAndReadBackIdentical)
{
    CGameSettings s;
    s.SetDefaults();
    std::strcpy(s.m_szProfileName, "Profile");
    std::strcpy(s.m_szLandscapeName, "Arena");
    // The last byte of the reserved block, 156 + 91 = 247, catches a copy that stops short.
    s.m_abReserved156[91] = 0x5A;
    s.m_fSpeed = 2.5f;
    const std::vector<uint8_t> b = Bytes(s);
    CGameSettings t;
    ASSERT_TRUE(t.Read(b.data()));
    EXPECT_EQ(Bytes(t), b);
}

TEST(GameSettings, DamagedRecordRefusedAndLeftUnchanged)
{
    CGameSettings good;
    good.SetDefaults();
    const struct {
        const char* pszWhat;
        size_t nOffset;
        std::vector<uint8_t> abBytes;
    } aCases[] = {
        {"profile name without terminator", 0, std::vector<uint8_t>(64, 'A')},
        {"landscape name without terminator", 76, std::vector<uint8_t>(64, 'B')},
        {"speed 0", 368, {0, 0, 0, 0}},
        {"negative speed", 368, {0, 0, 0x80, 0xBF}},
        {"speed NaN", 368, {0, 0, 0xC0, 0x7F}},
        {"speed infinite", 368, {0, 0, 0x80, 0x7F}},
    };
    for (const auto& c : aCases) {
        std::vector<uint8_t> b = Bytes(good);
        // One field of a valid record is overwritten, so only that damage can cause the refusal.
        std::copy(c.abBytes.begin(), c.abBytes.end(), b.begin() + long(c.nOffset));
        CGameSettings t;
        t.SetDefaults();
        // A marker that differs from the record's value: a Read that stored fields before failing
        // would replace the 12.
        t.m_nUnitMax = 12;
        EXPECT_FALSE(t.Read(b.data())) << c.pszWhat;
        EXPECT_EQ(t.m_nUnitMax, 12) << c.pszWhat;
    }
}

} // namespace
