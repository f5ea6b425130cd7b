/*
 * Turns a RIFF WAVE image held in memory into a sample format and a pointer to the samples,
 * copying nothing. ParseWaveImage checks the 12-byte header, walks the blocks until it has both a
 * format and a data block, lets SampleFormatFromWave judge the format and cuts the data to whole
 * frames. The result points into the image, so the image must outlive it.
 */
#include "WaveImage.h"

#include <cstring>

namespace {

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

bool ParseWaveImage(const uint8_t* image, size_t size, WaveImage* pOut, std::string* pError)
{
    *pOut = WaveImage{};
    if (!image || size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0) {
        *pError = "not a RIFF WAVE file";
        return false;
    }
    // The walk ends at the RIFF size or at the end of the image, whichever is first.
    size_t end = size_t(ReadU32(image + 4)) + 8;
    if (end > size) end = size;
    const uint8_t* pFormat = nullptr;
    const uint8_t* pData = nullptr;
    uint32_t nDataBytes = 0;
    size_t pos = 12;
    // Testing for a whole 8-byte block header first keeps the subtraction in nLeft from wrapping
    // below zero.
    while (pos + 8 <= end && !(pFormat && pData)) {
        const uint8_t* id = image + pos;
        uint32_t nChunk = ReadU32(image + pos + 4);
        size_t nLeft = end - pos - 8;
        bool bFormat = std::memcmp(id, "fmt ", 4) == 0;
        bool bData = std::memcmp(id, "data", 4) == 0;
        if (nChunk > nLeft) {
            if (bFormat || bData) {
                *pError = std::string("the \"") + (bFormat ? "fmt " : "data") + "\" block claims " +
                          std::to_string(nChunk) + " bytes but only " + std::to_string(nLeft) + " follow";
                return false;
            }
            break;  // a damaged block after the ones we need: stop reading there
        }
        // The first block of a kind counts; a second one is stepped over.
        if (bFormat && !pFormat) {
            if (nChunk < 14) {
                *pError = "the \"fmt \" block has " + std::to_string(nChunk) + " bytes; at least 14 are needed";
                return false;
            }
            pFormat = image + pos + 8;
        } else if (bData && !pData) {
            pData = image + pos + 8;
            nDataBytes = nChunk;
        }
        // Blocks are padded to an even length: one of 15 bytes takes 8 + 15 + 1 = 24.
        pos += 8 + size_t(nChunk) + (nChunk & 1);
    }
    if (!pFormat) { *pError = "there is no \"fmt \" block"; return false; }
    if (!pData) { *pError = "there is no \"data\" block"; return false; }
    const char* pWhy = "";
    if (!SampleFormatFromWave(reinterpret_cast<const WAVEFORMATEX*>(pFormat), &pOut->format, &pWhy)) {
        *pError = pWhy;
        return false;
    }
    uint32_t nAlign = uint32_t(pOut->format.BlockAlign());
    if (nDataBytes < nAlign) {
        *pError = "the \"data\" block holds no whole frame of samples";
        return false;
    }
    pOut->pData = pData;
    // With 4-byte frames, 1003 bytes become 1000.
    pOut->nDataBytes = nDataBytes - nDataBytes % nAlign;
    return true;
}
