// Shared decal bitmaps and the exact-size record arrays.
#include "effects/EffectEmitter.h"
#include "landscape/CountedArray.h"
#include "landscape/DecalBitmap.h"

#include <gtest/gtest.h>

#include <cstring>

// One bitmap is reused throughout, so the first refused size also shows that a failed Set drops
// the 3 x 2 texels left by the good one.
TEST(DecalBitmap, SetCopiesTheTexelsAndRefusesImpossibleSizes)
{
    const uint16_t src[6] = {1, 2, 3, 4, 5, 6};
    CDecalBitmap b;
    b.Set(3, 2, src);
    ASSERT_NE(b.GetTexels(), nullptr);
    EXPECT_EQ(b.m_nWidth, 3);
    EXPECT_EQ(b.m_nHeight, 2);
    EXPECT_EQ(std::memcmp(b.GetTexels(), src, sizeof src), 0);

    struct Case { int w, h; };
    // A check of the product alone would not catch these: -1 x -1 gives 1, and 0x10000 x 0x10000
    // is 2^32, which wraps to 0 in 32 bits.
    for (Case c : {Case{0, 5}, Case{-1, -1}, Case{-4, 3}, Case{0x10000, 0x10000}}) {
        b.Set(c.w, c.h, nullptr);
        EXPECT_EQ(b.GetTexels(), nullptr) << c.w << " x " << c.h;
        // Widened to 64 bits, so that a size wrongly kept at 0x10000 each way shows as 2^32 and
        // does not wrap to the expected 0.
        EXPECT_EQ(int64_t(b.m_nWidth) * b.m_nHeight, 0) << c.w << " x " << c.h;
    }
}

// Release answers with the handle's own address while the record lives on or there was none, and
// with null when the last reference went. The raw pBitmap is read only while a handle still holds
// the record.
TEST(DecalBitmap, TheLastOfTwoHandlesFreesIt)
{
    CDecalBitmapPtr empty;
    EXPECT_EQ(empty.Release(), &empty);  // nothing to release

    auto* pBitmap = new CDecalBitmap;
    pBitmap->Set(2, 2, nullptr);
    CDecalBitmapPtr a(pBitmap);
    CDecalBitmapPtr b;
    b.Assign(a);
    EXPECT_EQ(pBitmap->m_nRefs, 2);
    b.Assign(b);
    EXPECT_EQ(pBitmap->m_nRefs, 2);
    // Re-assigning the record a handle already holds keeps it alive.
    b.Assign(a);
    EXPECT_EQ(pBitmap->m_nRefs, 2);

    EXPECT_EQ(a.Release(), &a);
    EXPECT_FALSE(a);
    EXPECT_EQ(pBitmap->m_nRefs, 1);
    EXPECT_EQ(b->m_nWidth, 2);
    EXPECT_EQ(b.Release(), nullptr);  // freed (AddressSanitizer checks the rest)
    EXPECT_FALSE(b);
}

TEST(DecalBitmap, ScorchHandlesReleaseAtExit)
{
    EXPECT_STREQ(g_apszScorchBitmapNames[0], "sc_tank.bmp");
    EXPECT_STREQ(g_apszScorchBitmapNames[5], "sc_imp1.bmp");
    auto* pBitmap = new CDecalBitmap;
    // The temporary handle dies with this statement, so slot 2 and kept become the two holders.
    // After the release kept alone remains, hence the count of 1 at the end.
    g_aScorchBitmaps[2] = CDecalBitmapPtr(pBitmap);
    CDecalBitmapPtr kept = g_aScorchBitmaps[2];
    ReleaseScorchBitmaps();
    for (const CDecalBitmapPtr& handle : g_aScorchBitmaps)
        EXPECT_FALSE(handle);
    EXPECT_EQ(kept->m_nRefs, 1);
}

TEST(CountedArray, GrowsAndShrinksToTheExactCount)
{
    CEffectEmitter* pArray = nullptr;
    int nCount = 0;
    // Each call returns the array to use from then on and updates nCount through its address, so
    // the result has to replace the old pointer.
    pArray = GrowEffectArray(pArray, &nCount, 3);
    ASSERT_NE(pArray, nullptr);
    EXPECT_EQ(nCount, 3);
    for (int i = 0; i < 3; ++i)
        pArray[i].m_nFirst = 10 + i;

    // Removing record 0 of three keeps 1 and 2 in order.
    pArray = RemoveEffectAt(pArray, &nCount, 0);
    ASSERT_EQ(nCount, 2);
    EXPECT_EQ(pArray[0].m_nFirst, 11);
    EXPECT_EQ(pArray[1].m_nFirst, 12);

    pArray = GrowEffectArray(pArray, &nCount, 1);
    ASSERT_EQ(nCount, 3);
    EXPECT_EQ(pArray[1].m_nFirst, 12);
    EXPECT_EQ(pArray[2].m_nFirst, 0);  // a new record

    // An index outside the array changes nothing.
    CEffectEmitter* pSame = RemoveEffectAt(pArray, &nCount, 3);
    EXPECT_EQ(pSame, pArray);
    EXPECT_EQ(nCount, 3);

    // Removing from the end needs no index adjustment. Taking out the last record gives null and a
    // count of 0, so no array is left to delete.
    pArray = RemoveEffectAt(pArray, &nCount, 2);
    pArray = RemoveEffectAt(pArray, &nCount, 1);
    pArray = RemoveEffectAt(pArray, &nCount, 0);
    EXPECT_EQ(pArray, nullptr);
    EXPECT_EQ(nCount, 0);
}

TEST(CountedArray, PlainRecordsAreZeroFilledAndKeepTheirOrder)
{
    int nCount = 0;
    CEmployerRecord* pArray = GrowCountedArray<CEmployerRecord>(nullptr, &nCount, 3);
    for (int i = 0; i < 3; ++i) {
        for (uint8_t b : pArray[i].abData)
            EXPECT_EQ(b, 0);
        // Byte 21 tags the records 1, 2, 3; with index 1 removed, the tags 1 and 3 must remain in
        // that order.
        pArray[i].abData[21] = uint8_t(i + 1);
    }
    pArray = RemoveRecordAt(pArray, &nCount, 1);
    ASSERT_EQ(nCount, 2);
    EXPECT_EQ(pArray[0].abData[21], 1);
    EXPECT_EQ(pArray[1].abData[21], 3);
    pArray = RemoveRecordAt(pArray, &nCount, 0);
    pArray = RemoveRecordAt(pArray, &nCount, 0);
    EXPECT_EQ(pArray, nullptr);
    EXPECT_EQ(nCount, 0);
}
