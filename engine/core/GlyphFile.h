// The bitmap font file ".QFT": "QFNT", first code, one past the last code, height,
// key colour (COLORREF), then per glyph its width and width x height 32-bit pixels
// (0x00RRGGBB) row by row, top row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CGlyphImage {
    int32_t m_nWidth = 0;
    std::vector<uint32_t> m_Pixels;
};

class CGlyphFile {
public:
    // Limits a font file must keep: a glyph count of 1..255 that includes the space,
    // and glyphs no larger than these.
    static constexpr int32_t kMaxHeight = 1024;
    static constexpr int32_t kMaxWidth = 1024;

    // Parses a whole file image; false (with a reason) for a damaged or unusable file.
    bool Read(const void* pData, size_t size, std::string* pstrError = nullptr);
    // The file image of this font.
    std::vector<uint8_t> Write() const;

    int32_t m_nFirst = 0;
    int32_t m_nEnd = 0;
    int32_t m_nCount = 0;
    uint32_t m_dwKey = 0;
    int32_t m_nHeight = 0;
    std::vector<CGlyphImage> m_Glyphs;
};
