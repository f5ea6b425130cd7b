// The own packer and the cabinet packer, and the length word that tells them apart.
#include "Packers.h"

#include "CabinetFile.h"
#include "win/cabinet.h"
#include "win/platform.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// A match distance is stored in 12 bits, so 4095 is the farthest a match can reach back.
constexpr uint32_t kWindow = 4095;
constexpr uint32_t kMinMatch = 3;
// The length is stored less kMinMatch in four bits: 18 - 3 = 15 is the largest value that fits.
constexpr uint32_t kMaxMatch = 18;
constexpr uint32_t kMinRun = 16;
// Keeps the stored count at 4095 - 16 = 4079 (0x0FEF) or less. Its top four bits are then 0, which
// the unpacker needs to tell a run from a match.
constexpr uint32_t kMaxRun = 4095;
// A cabinet is tried first by kPackSmall only above this many bytes.
constexpr uint32_t kSmallBlockBytes = 512;

// High byte first, unlike the little-endian words of the lobby messages. UnpackBuffer reads
// control words, matches and run counts in this order.
void Put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// The fallback form: a marker byte and the plain data, so the result is one byte longer than the
// input. Empty input becomes the marker alone, and pSource may then be null.
uint32_t StoredForm(const uint8_t* pSource, uint8_t* pDest, uint32_t n)
{
    pDest[0] = kOwnStored;
    if (n) std::memcpy(pDest + 1, pSource, n);
    return n + 1;
}

// The part of a path after its last folder separator.
std::string PlainName(const char* pszPath)
{
    std::string path = pszPath ? pszPath : "";
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Maps the path to the host's and fills *pStat; a folder or any other entry that is not a regular
// file counts as missing.
bool HostFile(const char* pszPath, std::string* pHost, struct stat* pStat)
{
    return pszPath && PlatformMapPath(pszPath, pHost) && ::stat(pHost->c_str(), pStat) == 0 && S_ISREG(pStat->st_mode);
}

// The data written into a private folder as "x.dat" and made a cabinet there; *pResult is
// the cabinet's length word, 0 when none was made. False when the data could not be written.
bool PackBytesToCabinet(const uint8_t* pData, uint32_t cbData, std::vector<uint8_t>* pBlock, uint32_t* pResult)
{
    pBlock->clear();
    *pResult = 0;
    CPrivateTempFolder folder;
    if (!folder.IsMade()) return false;
    const std::string source = folder.File("x.dat");
    if (!WriteWholeFile(source.c_str(), pData, cbData)) return false;
    *pResult = PackFileToCabinet(source.c_str(), pBlock);
    return true;
}

} // namespace

// -1 marks an empty slot, since 0 is a valid position in the data.
void CPackHashTable::Reset()
{
    for (int16_t& position : aPositions) position = -1;
}

// Looks for an earlier copy of the bytes at i. Each slot keeps just the latest position with that
// hash, so an older copy is lost once the slot is overwritten. Positions that a run or a match
// skips over are not entered at all.
bool FindPackMatch(const uint8_t* pData, uint32_t i, uint32_t n, CPackHashTable* pTable, uint32_t* pnLength,
                   uint32_t* pnPosition)
{
    if (i + kMinMatch > n) return false;
    const uint32_t x = (uint32_t(pData[i]) << 8) ^ (uint32_t(pData[i + 1]) << 4) ^ pData[i + 2];
    const uint32_t h = ((x * 40543u) >> 4) & 0xFFF;
    const int32_t p = pTable->aPositions[h];
    bool bFound = false;
    if (p >= 0 && i - uint32_t(p) <= kWindow) {
        // Different bytes can share a slot, so the hash is only a hint and the bytes themselves
        // are compared. The copy may run on past i, which UnpackBuffer handles by copying byte by
        // byte.
        uint32_t m = 0;
        while (m < kMaxMatch && i + m < n && pData[i + m] == pData[uint32_t(p) + m]) ++m;
        if (m >= kMinMatch) {
            *pnLength = m;
            *pnPosition = uint32_t(p);
            bFound = true;
        }
    }
    pTable->aPositions[h] = int16_t(i);
    return bFound;
}

// Writes a marker, then groups of a 16-bit control word and up to 16 items, the first item in the
// highest bit. A 0 bit is a plain byte, a 1 bit a two-byte match or a four-byte run. Eight bytes
// "AAAAAAAA" become the marker, control word 0x4000, "A" and the match 0x0014 (distance 1, length
// 7): 6 bytes in all.
uint32_t PackBuffer(const uint8_t* pSource, uint8_t* pDest, uint32_t cbLength)
{
    const uint32_t n = cbLength & 0xFFFF;
    if (n >= kOwnPackLimit) return StoredForm(pSource, pDest, n);

    CPackHashTable table;
    table.Reset();
    pDest[0] = kOwnPacked;
    uint32_t i = 0, o = 3, c = 1, k = 0;
    uint16_t w = 0;
    // Gives up once the output is longer than the input. The last pass can start at o == n and add
    // a control word and a run, so pDest needs room for n + 6 bytes.
    while (i < n && o <= n) {
        // The place of the next control word is reserved only when another item follows;
        // UnpackBuffer refuses a control word with nothing after it.
        if (k == 16) {
            Put16(pDest + c, w);
            c = o;
            o += 2;
            k = 0;
        }
        uint32_t r = 1;
        while (r < kMaxRun && i + r < n && pSource[i + r] == pSource[i]) ++r;
        uint32_t m = 0, p = 0;
        if (r >= kMinRun) {
            pDest[o] = 0;
            // A run of 20 is written as 0, 0, 4 and the repeated byte.
            Put16(pDest + o + 1, r - kMinRun);
            pDest[o + 3] = pSource[i];
            o += 4;
            i += r;
            w = uint16_t((w << 1) | 1);
        } else if (FindPackMatch(pSource, i, n, &table, &m, &p)) {
            // Distance 5 and length 7 give (5 << 4) + 4 = 0x0054. The distance is at least 1, so
            // the upper 12 bits are not 0 and cannot be taken for a run.
            Put16(pDest + o, ((i - p) << 4) + m - kMinMatch);
            o += 2;
            i += m;
            w = uint16_t((w << 1) | 1);
        } else {
            pDest[o++] = pSource[i++];
            w = uint16_t(w << 1);
        }
        ++k;
    }
    // Moves the bits of a last, partly filled group to the top, where the unpacker starts reading:
    // after 2 items the shift is 14.
    Put16(pDest + c, uint16_t(uint32_t(w) << (16 - k)));
    if (o > n) return StoredForm(pSource, pDest, n);
    return o;
}

// Returns 0 for malformed input as well as for a stored block without data, so a caller cannot
// tell the two apart. pDest must hold kPackWorkBytes, the bound that the packed items are checked
// against.
uint32_t UnpackBuffer(const uint8_t* pSource, uint8_t* pDest, uint32_t cbLength)
{
    const uint32_t n = cbLength & 0xFFFF;
    if (n == 0) return 0;
    if (pSource[0] == kOwnStored) {
        std::memcpy(pDest, pSource + 1, n - 1);
        return n - 1;
    }
    if (n < 3) return 0;
    uint32_t w = (uint32_t(pSource[1]) << 8) | pSource[2];
    uint32_t bitsLeft = 16, i = 3, o = 0;
    while (i < n) {
        if (bitsLeft == 0) {
            // A control word is written only when an item follows it.
            if (i + 2 >= n) return 0;
            w = (uint32_t(pSource[i]) << 8) | pSource[i + 1];
            i += 2;
            bitsLeft = 16;
        }
        if ((w & 0x8000) == 0) {
            if (o >= kPackWorkBytes) return 0;
            pDest[o++] = pSource[i++];
        } else {
            if (i + 2 > n) return 0;
            const uint32_t d = (uint32_t(pSource[i]) << 4) + (pSource[i + 1] >> 4);
            // A distance of 0 marks a run, whose 16-bit count starts in the second byte, the one
            // that also gave the low bits of d.
            if (d == 0) {
                if (i + 4 > n) return 0;
                const uint32_t count = ((uint32_t(pSource[i + 1]) << 8) | pSource[i + 2]) + kMinRun;
                if (count > kPackWorkBytes - o) return 0;
                std::memset(pDest + o, pSource[i + 3], count);
                o += count;
                i += 4;
            } else {
                const uint32_t count = (pSource[i + 1] & 15u) + kMinMatch;
                // Refuses a match that would reach back before the start of the output. As o stays
                // within kPackWorkBytes, the subtraction cannot wrap.
                if (d > o || count > kPackWorkBytes - o) return 0;
                // One byte at a time: a match may overlap the bytes it produces.
                for (uint32_t j = 0; j < count; ++j, ++o) pDest[o] = pDest[o - d];
                i += 2;
            }
        }
        w = (w << 1) & 0xFFFF;
        --bitsLeft;
    }
    return o;
}

uint32_t PackBlock(const uint8_t* pData, std::vector<uint8_t>* pBlock, uint32_t cbLength, int nType)
{
    pBlock->clear();
    if (!pData && cbLength) return 0;
    // PackBuffer would merely store a block of this size, so a cabinet is tried first.
    if (cbLength >= kOwnPackLimit && nType == kPackOwnFirst) nType = kPackCabinetFirst;

    uint32_t result = 0;
    // Data that cannot even be written out for the cabinet builder is not packed at all; a
    // cabinet that cannot be made falls back to the own packer.
    if ((nType == kPackCabinetFirst || (nType == kPackSmall && cbLength > kSmallBlockBytes)) &&
        !PackBytesToCabinet(pData, cbLength, pBlock, &result))
        return 0;
    // A cabinet larger than the data is dropped for the own format, but only below kOwnPackLimit;
    // above it the larger cabinet is kept.
    if (result == 0 || ((result & kPackedCountMask) > cbLength && cbLength < kOwnPackLimit)) {
        pBlock->clear();
        // The own format counts 16 bits: a longer block that no cabinet carries cannot go.
        if (cbLength > kOwnMaxInput) return 0;
        std::vector<uint8_t> work(cbLength + kPackSlackBytes);
        const uint32_t cb = PackBuffer(pData, work.data(), cbLength);
        work.resize(cb);
        *pBlock = std::move(work);
        result = cb | kPackedOwn;
    }
    return result;
}

uint32_t PackFile(const char* pszPath, std::vector<uint8_t>* pBlock)
{
    pBlock->clear();
    uint32_t result = PackFileToCabinet(pszPath, pBlock);
    const uint32_t cbFile = GetFileLength(pszPath);
    // The own form goes into a separate vector. If the file cannot be read, an oversized cabinet
    // and its length word stay a matching pair.
    if (result == 0 || ((result & kPackedCountMask) > cbFile && cbFile < kOwnPackLimit)) {
        std::vector<uint8_t> contents;
        if (ReadWholeFile(pszPath, &contents)) {
            std::vector<uint8_t> own;
            result = PackBlock(contents.data(), &own, uint32_t(contents.size()), kPackOwnFirst);
            *pBlock = std::move(own);
        }
    }
    return result;
}

// Expects pData to hold as many bytes as the length word counts. The cabinet bit is tested first,
// and a word without it is read as the own format. *pBlock stays empty on failure.
uint32_t UnpackBlock(const uint8_t* pData, std::vector<uint8_t>* pBlock, uint32_t dwLengthWord)
{
    pBlock->clear();
    const uint32_t cbPacked = dwLengthWord & kPackedCountMask;
    if (!pData || cbPacked == 0) return 0;
    if (dwLengthWord & kPackedCabinet) {
        cab::CCabinetReader reader;
        if (!reader.OpenMemory(pData, cbPacked) || reader.Files().size() != 1) return 0;
        // A stored name with a folder part or ".." is refused as it would be on extraction.
        if (!cab::IsPlainFileName(reader.Files()[0].strName)) return 0;
        std::vector<uint8_t> bytes;
        if (!reader.ExtractToMemory(0, &bytes, kMaxCabinetOutputBytes)) return 0;
        *pBlock = std::move(bytes);
        return uint32_t(pBlock->size());
    }
    // One more than the longest input, because the stored form adds its marker byte.
    if (cbPacked > kOwnMaxInput + 1) return 0;
    std::vector<uint8_t> work(kPackWorkBytes);
    const uint32_t cb = UnpackBuffer(pData, work.data(), cbPacked);
    if (cb) pBlock->assign(work.begin(), work.begin() + cb);
    return cb;
}

// Checks a length word against the bytes really present. Exactly one of the two method bits must
// be set: both together or neither is refused.
bool PackedLengthFits(uint32_t dwLengthWord, size_t cbBytes)
{
    const uint32_t cbCount = dwLengthWord & kPackedCountMask;
    const uint32_t dwMethod = dwLengthWord & (kPackedCabinet | kPackedOwn);
    if (dwMethod != kPackedCabinet && dwMethod != kPackedOwn) return false;
    if (dwMethod == kPackedOwn && cbCount > kOwnMaxInput + 1) return false;
    return cbCount != 0 && cbCount == cbBytes;
}

uint32_t PackFileToCabinet(const char* pszPath, std::vector<uint8_t>* pBlock)
{
    pBlock->clear();
    CPrivateTempFolder folder;
    if (!folder.IsMade()) return 0;
    const std::string cabinet = folder.File("x.cab");
    if (!BuildCabinet(cabinet.c_str(), pszPath)) return 0;
    std::vector<uint8_t> bytes;
    // A larger size would spill into the method bits of the length word.
    if (!ReadWholeFile(cabinet.c_str(), &bytes) || bytes.empty() || bytes.size() > kPackedCountMask) return 0;
    *pBlock = std::move(bytes);
    return uint32_t(pBlock->size()) | kPackedCabinet;
}

bool BuildCabinet(const char* pszCabinetPath, const char* pszFilePath)
{
    if (!pszCabinetPath || !pszFilePath) return false;
    const std::string cabinetPath = pszCabinetPath;
    const size_t cut = cabinetPath.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? std::string() : cabinetPath.substr(0, cut + 1);
    std::string name = PlainName(pszCabinetPath);
    const size_t dot = name.find_last_of('.');
    // Only the last extension is replaced: "tmp/a.b.cab" is built as "tmp/a.b.CAB".
    if (dot != std::string::npos) name.erase(dot);

    cab::CabinetBuildParams params;
    params.cbMaxCabinet = kMaxCabinetBytes;
    params.cbFolderThreshold = 900000;
    params.setId = 0x3039;
    // The first cabinet of a set of one (numbered from 0 in the cabinet's header).
    params.iCabinet = 0;
    params.attribs = 0x27;
    params.typeCompress = cab::kCompressMsZip;
    const std::string target = folder + name + ".CAB";
    return cab::BuildCabinet(target.c_str(), pszFilePath, PlainName(pszFilePath).c_str(), params);
}

bool ReadWholeFile(const char* pszPath, std::vector<uint8_t>* pBlock)
{
    pBlock->clear();
    std::string host;
    struct stat st {};
    if (!HostFile(pszPath, &host, &st) || uint64_t(st.st_size) > kMaxCabinetBytes) return false;
    std::FILE* pFile = std::fopen(host.c_str(), "rb");
    if (!pFile) return false;
    std::vector<uint8_t> bytes(size_t(st.st_size));
    // An empty file is a success with an empty block. A file that became shorter after its size
    // was taken fails here, and *pBlock stays empty.
    const bool ok = bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    std::fclose(pFile);
    if (!ok) return false;
    *pBlock = std::move(bytes);
    return true;
}

uint32_t GetFileLength(const char* pszPath)
{
    std::string host;
    struct stat st {};
    if (!HostFile(pszPath, &host, &st)) return 0;
    // Caps the length instead of cutting it to 32 bits: 5 GiB would otherwise appear as 1 GiB. A
    // result of 0 can mean an empty file or none.
    return uint64_t(st.st_size) > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(st.st_size);
}

bool WriteWholeFile(const char* pszPath, const void* pData, uint32_t cbData)
{
    // A null pData is accepted with a length of 0, which asks for an empty file.
    if (!pszPath || (!pData && cbData)) return false;
    return PlatformReplaceFile(pszPath, pData, cbData);
}
