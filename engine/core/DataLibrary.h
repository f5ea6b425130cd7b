// Packed data libraries (".QBL"): a sorted directory of named members followed by the
// members' bytes. A library reads its directory when opened and later positions its
// file on a member, or reads a whole member into memory, by name.
//
// File layout (integers 32-bit little-endian): "QBL", header word A, header word B,
// entry count N, then N entries {name length, name bytes, size, absolute offset,
// checksum}, sorted by CompareLibraryNames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Case-insensitive order of the directory: A-Z fold to a-z, then unsigned bytes.
int CompareLibraryNames(const char* a, const char* b);
// Four byte lanes summed modulo 256: "abc" gives 0x00636261.
uint32_t ComputeLibraryChecksum(const void* pData, uint32_t dwCount);
// The text of the last failure of CDataLibrary::Open.
const char* GetDataLibraryError();

class CDataLibraryEntry {
public:
    CDataLibraryEntry() = default;
    ~CDataLibraryEntry();
    CDataLibraryEntry(const CDataLibraryEntry&) = delete;
    // Copies name, size, offset and checksum and takes over the other's loaded data.
    CDataLibraryEntry& operator=(CDataLibraryEntry& other);
    void FreeData();
    bool VerifyChecksum(const void* pData) const;

    char* m_pszName = nullptr;
    uint32_t m_dwSize = 0;
    uint32_t m_dwOffset = 0;
    uint32_t m_dwChecksum = 0;
    uint8_t* m_pData = nullptr;
};

class CDataLibrary {
public:
    typedef std::FILE* Handle;

    // The largest name a directory entry may hold.
    static constexpr int32_t kMaxNameLength = 255;

    CDataLibrary();
    ~CDataLibrary();
    CDataLibrary(const CDataLibrary&) = delete;
    CDataLibrary& operator=(const CDataLibrary&) = delete;

    // 1 on success, 0 on failure (the library then finds nothing).
    int Open(const char* pszPath);
    void Close();
    int FindEntry(const char* pszName) const;
    // The library's file positioned at the member's first byte, or null. The member's
    // length is GetCurrentSize(); callers must not read past it. Frees the member read
    // before.
    Handle Seek(const char* pszName);
    // The member's bytes, owned by the library until the next Seek, ReadMember,
    // FreeMember, Close or Open on it; null when absent or short.
    void* ReadMember(const char* pszName);
    void FreeMember();
    int OpenFile();
    void CloseFile();

    // Size of the member last sought (0 when none).
    uint32_t GetCurrentSize() const;
    // Size of a member by name, or -1 when absent.
    int64_t GetMemberSize(const char* pszName) const;
    // Reads at most the rest of the current member from the handle; returns the count.
    uint32_t ReadCurrent(void* pBuffer, uint32_t dwCount);

    bool IsOpen() const { return !m_bClosed; }
    int32_t GetEntryCount() const { return m_nEntries; }
    const CDataLibraryEntry* GetEntry(int32_t nIndex) const;
    const char* GetPath() const { return m_szPath; }

    char m_szPath[260];
    uint32_t m_dwHeaderWord;
    int32_t m_nEntries;
    CDataLibraryEntry* m_pEntries;
    int32_t m_nCurrent;
    int32_t m_bClosed;
    Handle m_hFile;

private:
    uint32_t m_dwCurrentRead = 0;
};

extern CDataLibrary g_TextureLibrary;
extern CDataLibrary g_ModelsLibrary;
extern CDataLibrary g_DataLibrary;

void CloseDataLibraries();

// One member to pack into a library.
struct DataLibraryMember {
    std::string strName;
    std::vector<uint8_t> data;
};

// Writes a library with the members sorted in the reader's order and their checksums.
// The file is written beside the target and renamed into place, so a failed write never
// leaves half a library. Names longer than 255 bytes, empty names and two names equal
// without regard to case are refused. On failure returns false with a reason in
// *pstrError.
bool WriteDataLibrary(const char* pszPath, std::vector<DataLibraryMember> members, std::string* pstrError);

// Opens a file named the way the game names files (backslashes, any case) for reading.
std::FILE* OpenGameFileForReading(const char* pszPath);
