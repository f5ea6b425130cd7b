/*
 * Writes a small font to bytes, reads it back, and then feeds the reader damaged copies of the
 * same bytes. Each damaged copy must be refused with a reason, so the unchanged font has to be
 * readable for the cases to mean anything.
 */
#include "GlyphFile.h"

#include <gtest/gtest.h>

namespace {

// Three glyphs for codes 32 to 34, as m_nEnd is one past the last. At height 2 the widths 1, 2 and
// 0 give 2, 4 and 0 pixels, so an empty glyph is covered too.
CGlyphFile SmallFont()
{
    CGlyphFile f;
    f.m_nFirst = 32;
    f.m_nEnd = 35;
    f.m_nCount = 3;
    f.m_nHeight = 2;
    f.m_dwKey = 0x00FF00FF;
    for (int w : {1, 2, 0}) {
        CGlyphImage g;
        g.m_nWidth = w;
        for (int i = 0; i < w * 2; ++i)
            g.m_Pixels.push_back(0x00102030u + i);
        f.m_Glyphs.push_back(g);
    }
    return f;
}

void SetU32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = uint8_t(x >> (8 * i));
}

} // namespace

TEST(GlyphFile, WriteThenReadKeepsEverything)
{
    const std::vector<uint8_t> bytes = SmallFont().Write();
    CGlyphFile f;
    ASSERT_TRUE(f.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(f.m_nFirst, 32);
    EXPECT_EQ(f.m_nCount, 3);
    EXPECT_EQ(f.m_dwKey, 0x00FF00FFu);
    ASSERT_EQ(f.m_Glyphs.size(), 3u);
    EXPECT_EQ(f.m_Glyphs[1].m_nWidth, 2);
    // The last pixel of the 2x2 glyph: 0x00102030 + 3.
    EXPECT_EQ(f.m_Glyphs[1].m_Pixels[3], 0x00102033u);
    EXPECT_TRUE(f.m_Glyphs[2].m_Pixels.empty());
    std::vector<uint8_t> lower = bytes;
    lower[0] = 'q';
    lower[3] = 't';
    EXPECT_TRUE(f.Read(lower.data(), lower.size())) << "the magic is compared without regard to case";
}

TEST(GlyphFile, RefusesDamagedFiles)
{
    const std::vector<uint8_t> good = SmallFont().Write();
    struct Case {
        const char* what;
        // Offsets count bytes from the start of the file: 4 holds the first code, 8 the end code,
        // 12 the height and 20 the first glyph's width.
        size_t offset; // a word to change, or SIZE_MAX to truncate instead
        uint32_t value;
        size_t keep;
    } cases[] = {
        {"wrong magic", 0, 0x544E4658u, 0},
        {"no glyphs", 8, 32, 0},
        {"end before first", 8, 10, 0},
        {"huge count", 8, 0x7FFFFFFF, 0},
        {"no space", 4, 33, 0},
        {"zero height", 12, 0, 0},
        {"huge height", 12, 0x40000000, 0},
        {"negative width", 20, 0xFFFFFFFFu, 0},
        {"width past the file", 20, 1000, 0},
        {"truncated header", SIZE_MAX, 0, 10},
        {"truncated glyphs", SIZE_MAX, 0, 30},
        {"empty", SIZE_MAX, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> v = good;
        if (c.offset == SIZE_MAX)
            v.resize(c.keep);
        else
            SetU32(v, c.offset, c.value);
        CGlyphFile f;
        std::string why;
        EXPECT_FALSE(f.Read(v.data(), v.size(), &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}
