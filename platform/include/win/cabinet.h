// Cabinet archives in the published cabinet format ("MSCF"): reading cabinets whose
// folders are stored uncompressed or compressed with MSZIP, and building a cabinet of
// one file in one MSZIP folder. A cabinet is outside input: every offset, count, size,
// checksum and stored name is checked before it is used, a file is only ever written
// inside the folder the caller names, and a damaged cabinet leaves no file behind.
// Paths are the game's (backslashes and drive letters are mapped like every file name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cab {

// Compression types of a folder (low four bits of its type word).
constexpr uint16_t kCompressNone = 0;
constexpr uint16_t kCompressMsZip = 1;

// Largest number of bytes one data block expands to.
constexpr uint32_t kBlockBytes = 32768;

// Attribute bits stored with a file.
constexpr uint16_t kAttrReadOnly = 0x01;
constexpr uint16_t kAttrHidden = 0x02;
constexpr uint16_t kAttrSystem = 0x04;
constexpr uint16_t kAttrArchive = 0x20;

// One file as the cabinet lists it.
struct CabinetFile {
    std::string strName;      // the stored name, as it stands in the cabinet
    uint32_t cbFile = 0;      // bytes of the expanded file
    uint32_t uoffFolderStart = 0;
    uint16_t iFolder = 0;
    uint16_t date = 0;        // DOS date and time
    uint16_t time = 0;
    uint16_t attribs = 0;
};

// True for a name that may be created inside a folder: not empty, at most 255 bytes,
// no folder part ("/" or "\"), no drive (":"), not "." or "..", no control character.
bool IsPlainFileName(const std::string& name);

// The checksum of a data block: over its data, then over its two 16-bit size words.
uint32_t BlockChecksum(const void* pData, size_t cbData, uint32_t seed);

// Reads one cabinet. Open checks the whole directory (header, folders, files and the
// chain of data blocks of every folder) before anything is listed.
class CCabinetReader {
public:
    CCabinetReader();
    ~CCabinetReader();
    CCabinetReader(const CCabinetReader&) = delete;
    CCabinetReader& operator=(const CCabinetReader&) = delete;

    bool Open(const char* pszCabinetPath);
    // Reads a cabinet held in memory (the bytes are copied).
    bool OpenMemory(const void* pData, size_t cbData);
    void Close();
    bool IsOpen() const;

    const std::vector<CabinetFile>& Files() const;
    // Set id and number of the cabinet in its set, from its header.
    uint16_t SetId() const;
    uint16_t CabinetIndex() const;

    // Expands file `index` into bytes in memory. False for a damaged folder (bad
    // checksum, bad compressed data, sizes that do not add up), a file continued in
    // another cabinet, or a file larger than cbLimit (0: no limit of the caller's).
    bool ExtractToMemory(size_t index, std::vector<uint8_t>* pBytes, uint64_t cbLimit = 0);
    // Expands file `index` into the folder under its stored name, which must be a plain
    // file name; an existing file of that name is replaced. The file is written under a
    // private temporary name and renamed into place only when complete, so a failure
    // leaves nothing. *pPath receives the host path of the new file.
    bool ExtractToFolder(size_t index, const char* pszFolder, std::string* pPath, uint64_t cbLimit = 0);

    // Why the last call failed, for traces and tests.
    const std::string& LastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

// What a new cabinet records besides the file.
struct CabinetBuildParams {
    uint32_t cbMaxCabinet = 0x7FFFFFFF;   // building fails when the cabinet would be larger
    uint32_t cbFolderThreshold = 0x7FFFFFFF; // a folder is closed after this many compressed
                                          // bytes, between files; one file stays in one folder
    uint16_t cbReserveHeader = 0;         // reserved areas (written as zeros)
    uint8_t cbReserveFolder = 0;
    uint8_t cbReserveData = 0;
    uint16_t setId = 0;
    uint16_t iCabinet = 0;                // number of this cabinet in its set
    uint16_t attribs = kAttrArchive;      // attributes stored with the file
    uint16_t typeCompress = kCompressMsZip; // kCompressMsZip or kCompressNone
};

// Builds a cabinet of one file: the source file's bytes under `pszNameInCabinet` (a plain
// file name) in one folder, with checksummed data blocks of at most 32 KiB each, and the
// source's modification time as the stored date and time. The cabinet is written under a
// temporary name and renamed into place; on failure no cabinet file is left.
bool BuildCabinet(const char* pszCabinetPath, const char* pszSourcePath, const char* pszNameInCabinet,
                  const CabinetBuildParams& params, std::string* pError = nullptr);

} // namespace cab
