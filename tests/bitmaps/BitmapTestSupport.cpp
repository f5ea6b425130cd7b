/*
 * Gives the bitmap tests a folder that lives as long as its object, whole-file reading and
 * writing, and a comparison with stored pictures. The comparison loads the reference through
 * ReadBitmapFileAt, so it depends on the bitmap reader working. Its assertions end the comparison,
 * not the calling test.
 */
#include "BitmapTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace bmptest {

TempFolder::TempFolder()
{
    std::string pattern = testing::TempDir() + "kvbmpXXXXXX";
    char* made = mkdtemp(pattern.data());
    path = made ? made : testing::TempDir();
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path, ec);
}

void CompareWithReference(const std::string& name, OwnedView& pic)
{
    std::string path = std::string(KOLVANE_BITMAP_REFS) + "/" + name;
    const char* update = std::getenv("KOLVANE_UPDATE_REFS");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(SaveBitmapFile(path.c_str(), pic.view));
        return;
    }
    OwnedView ref;
    ASSERT_TRUE(ReadBitmapFileAt(path.c_str(), 0, &ref.view)) << path << " (KOLVANE_UPDATE_REFS=1 makes it)";
    ASSERT_EQ(ref->pbmi->bmiHeader.biWidth, pic->pbmi->bmiHeader.biWidth);
    ASSERT_EQ(ref->pbmi->bmiHeader.biHeight, pic->pbmi->bmiHeader.biHeight);
    ASSERT_EQ(ref->pbmi->bmiHeader.biBitCount, pic->pbmi->bmiHeader.biBitCount);
    // Row padding is left out, since its bytes are not part of the picture.
    int32_t rowBytes = DibRowBytes(pic->pbmi->bmiHeader);
    for (LONG y = 0; y < pic->GetHeight(); ++y)
        EXPECT_EQ(std::memcmp(ref.Row(y), pic.Row(y), size_t(rowBytes)), 0) << name << " row " << y;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace bmptest
