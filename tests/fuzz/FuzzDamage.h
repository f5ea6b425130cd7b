// The input of the fuzz targets whose readers take whole records: an odd first byte damages a
// sound record (cuts its tail by byte 0 / 2, then flips bytes from the place bytes 1 and 2
// name with the rest), an even one hands the rest over as it is.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// False when the input is too short to say either.
inline bool DamagedOrRaw(const uint8_t* pData, size_t nSize, const std::vector<uint8_t>& sound,
                         std::vector<uint8_t>* pOut)
{
    if (nSize < 1) return false;
    if (!(pData[0] & 1)) {
        pOut->assign(pData + 1, pData + nSize);
        return true;
    }
    if (nSize < 3) return false;
    *pOut = sound;
    const size_t nCut = std::min<size_t>(pData[0] >> 1, pOut->size());
    pOut->resize(pOut->size() - nCut);
    if (!pOut->empty()) {
        const size_t at = (size_t(pData[1]) << 8 | pData[2]) % pOut->size();
        for (size_t i = 3; i < nSize && at + i - 3 < pOut->size(); ++i) (*pOut)[at + i - 3] ^= pData[i];
    }
    return true;
}
