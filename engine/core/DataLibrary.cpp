// The data library reader and writer.
#include "DataLibrary.h"
#include "RecordBytes.h"

#include "win/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CDataLibrary g_TextureLibrary;
CDataLibrary g_ModelsLibrary;
CDataLibrary g_DataLibrary;

namespace {

char g_szLibraryError[1024] = "";

void SetLibraryError(const char* pszPath, const char* pszReason)
{
    std::snprintf(g_szLibraryError, sizeof(g_szLibraryError), "%s: %s", pszPath, pszReason);
}

// Folds ASCII letters only and ignores the locale, so a library sorted on one machine is searched
// in the same order on another.
int FoldByte(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

bool ReadU32(std::FILE* f, uint32_t* pValue)
{
    uint8_t b[4];
    // The value is built byte by byte, so the host's byte order does not matter: 01 02 00 00 reads
    // as 0x0201, or 513.
    if (std::fread(b, 1, 4, f) != 4)
        return false;
    *pValue = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16)
        | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

// Finds one path component in a folder without regard to case.
bool FindComponent(const std::string& folder, const std::string& name, std::string* pFound)
{
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d)
        return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        // The first match in readdir order wins when several names differ only in case. *pFound is
        // left alone when nothing matches.
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            *pFound = e->d_name;
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

// Opens a host file for reading when it is a regular file: a pipe or a device in a data
// file's place would hang the reader or feed it endless bytes.
std::FILE* OpenRegularFile(const std::string& path)
{
    // O_NONBLOCK keeps the open itself from waiting on a pipe that has no writer; the type can be
    // checked only once the descriptor exists.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // The check is made on the open descriptor, not the path, so it describes the very file that
    // will be read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Non-blocking mode was needed only for the open, so it is cleared before stdio takes over.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the stream owns the descriptor and fclose closes it; on failure it still has to
    // be closed by hand.
    std::FILE* f = fdopen(fd, "rb");
    if (!f)
        ::close(fd);
    return f;
}

} // namespace

// Tries three readings of the path in turn: with its backslashes turned into slashes, as mapped by
// the platform, and matched component by component without regard to case. The exact spellings
// come first because the last one scans folders.
std::FILE* OpenGameFileForReading(const char* pszPath)
{
    if (!pszPath || !*pszPath)
        return nullptr;
    std::string path(pszPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (std::FILE* f = OpenRegularFile(path))
        return f;
    std::string host;
    if (PlatformMapPath(pszPath, &host))
        if (std::FILE* f = OpenRegularFile(host))
            return f;
    // Look each component up without regard to case, as the old file system did.
    std::string resolved = path[0] == '/' ? "/" : "";
    // For "Data\Menu.qbl" stored as "data/menu.QBL", resolved grows from "" to "data" and then to
    // "data/menu.QBL". A leading slash is put into resolved at once and skipped here.
    size_t pos = path[0] == '/' ? 1 : 0;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(pos, slash - pos);
        pos = slash + 1;
        // Doubled or trailing slashes give empty parts, which add nothing to the path.
        if (part.empty())
            continue;
        const std::string folder = resolved.empty() ? "." : resolved;
        std::string found;
        if (part == "." || part == "..")
            found = part;
        else if (!FindComponent(folder, part, &found))
            return nullptr;
        if (!resolved.empty() && resolved.back() != '/')
            resolved += '/';
        resolved += found;
    }
    return OpenRegularFile(resolved);
}

// The terminating NUL takes part as the smallest byte, so a prefix sorts first: "Abc" against "ab"
// agrees on two bytes, then compares 'c' with 0 and gives 1. The writer's sort and FindEntry's
// search both rest on this order.
int CompareLibraryNames(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        const int x = FoldByte(*p), y = FoldByte(*q);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

uint32_t ComputeLibraryChecksum(const void* pData, uint32_t dwCount)
{
    uint8_t lanes[4] = {0, 0, 0, 0};
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    // Byte i goes to lane i modulo 4. For "abcde" the fifth byte returns to lane 0, 0x61 + 0x65 =
    // 0xC6, and the result is 0x646362C6.
    for (uint32_t i = 0; i < dwCount; ++i)
        lanes[i & 3] = static_cast<uint8_t>(lanes[i & 3] + p[i]);
    return static_cast<uint32_t>(lanes[0]) | (static_cast<uint32_t>(lanes[1]) << 8)
        | (static_cast<uint32_t>(lanes[2]) << 16) | (static_cast<uint32_t>(lanes[3]) << 24);
}

const char* GetDataLibraryError() { return g_szLibraryError; }

// ---- Entries -----------------------------------------------------------------------

CDataLibraryEntry::~CDataLibraryEntry()
{
    delete[] m_pszName;
    FreeData();
}

CDataLibraryEntry& CDataLibraryEntry::operator=(CDataLibraryEntry& other)
{
    // Without this test a self-assignment would delete the name it is about to copy.
    if (this == &other)
        return *this;
    delete[] m_pszName;
    m_pszName = nullptr;
    if (other.m_pszName) {
        const size_t n = std::strlen(other.m_pszName);
        m_pszName = new char[n + 1];
        std::memcpy(m_pszName, other.m_pszName, n + 1);
    }
    m_dwSize = other.m_dwSize;
    m_dwOffset = other.m_dwOffset;
    m_dwChecksum = other.m_dwChecksum;
    // The buffer has one owner: the old one is freed first, then the other entry's pointer is
    // taken and cleared so that only one destructor frees it.
    FreeData();
    m_pData = other.m_pData;
    other.m_pData = nullptr;
    return *this;
}

void CDataLibraryEntry::FreeData()
{
    // Pairs with the calloc in ReadMember; the name, by contrast, comes from new[] and goes with
    // delete[].
    std::free(m_pData);
    m_pData = nullptr;
}

bool CDataLibraryEntry::VerifyChecksum(const void* pData) const
{
    // pData must hold at least m_dwSize bytes. Null fails even for an empty member.
    return pData && ComputeLibraryChecksum(pData, m_dwSize) == m_dwChecksum;
}

// ---- The library ----------------------------------------------------------------

CDataLibrary::CDataLibrary()
    : m_dwHeaderWord(0), m_nEntries(0), m_pEntries(nullptr), m_nCurrent(0), m_bClosed(1), m_hFile(nullptr)
{
    m_szPath[0] = '\0';
}

CDataLibrary::~CDataLibrary() { Close(); }

void CDataLibrary::Close()
{
    CloseFile();
    // The entries' destructors also free loaded member data, so pointers from ReadMember end here.
    delete[] m_pEntries;
    m_pEntries = nullptr;
    m_nEntries = 0;
    m_dwHeaderWord = 0;
    m_nCurrent = 0;
    m_szPath[0] = '\0';
    m_dwCurrentRead = 0;
    m_bClosed = 1;
}

// Reads and checks the whole directory, then closes the file again; OpenFile reopens it from
// m_szPath when a member is first sought. The directory is collected in a local array and handed
// to the object only when every entry has passed.
int CDataLibrary::Open(const char* pszPath)
{
    if (!m_bClosed)
        Close();
    m_bClosed = 0;
    m_nCurrent = -1;
    std::snprintf(m_szPath, sizeof(m_szPath), "%s", pszPath ? pszPath : "");

    std::FILE* f = OpenGameFileForReading(m_szPath);
    if (!f) {
        // The message must be built before Close, which empties m_szPath. ENOENT stands in when
        // errno is zero, since an empty path is refused without a system call.
        SetLibraryError(m_szPath, std::strerror(errno ? errno : ENOENT));
        Close();
        return 0;
    }

    // The directory is checked against the file's length before anything is accepted.
    std::fseek(f, 0, SEEK_END);
    const long fileLength = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);

    const char* pszReason = nullptr;
    char magic[3];
    uint32_t wordA = 0, wordB = 0, count = 0;
    if (std::fread(magic, 1, 3, f) != 3 || !ReadU32(f, &wordA) || !ReadU32(f, &wordB) || !ReadU32(f, &count))
        pszReason = "the file is too short for a library header";
    else if (std::memcmp(magic, "QBL", 3) != 0)
        pszReason = "not a data library (wrong magic)";

    // Every entry needs at least 16 bytes, so a count the file cannot hold is refused
    // before anything is allocated.
    const int32_t nCount = static_cast<int32_t>(count);
    // The header takes 15 bytes, 3 of magic and three 4-byte words. A 47-byte file leaves 32, so
    // it can hold at most 2 entries. Counts of 2^31 and above turn negative and are refused too,
    // and the product is taken in 64 bits so that it cannot overflow.
    if (!pszReason && (nCount < 0 || static_cast<int64_t>(nCount) * 16 > static_cast<int64_t>(fileLength) - 15))
        pszReason = "the entry count does not fit the file";

    CDataLibraryEntry* pEntries = nullptr;
    if (!pszReason) {
        pEntries = new CDataLibraryEntry[nCount > 0 ? nCount : 1];
        for (int32_t i = 0; i < nCount && !pszReason; ++i) {
            uint32_t len = 0;
            if (!ReadU32(f, &len)) {
                pszReason = "the directory is cut short";
                break;
            }
            const int32_t nLen = static_cast<int32_t>(len);
            // The limit also keeps the name and its closing NUL within the 256 bytes of szName.
            if (nLen < 0 || nLen > kMaxNameLength) {
                pszReason = "a directory entry has a name length outside 0..255";
                break;
            }
            char szName[256];
            uint32_t size = 0, offset = 0, checksum = 0;
            if (std::fread(szName, 1, static_cast<size_t>(nLen), f) != static_cast<size_t>(nLen) || !ReadU32(f, &size)
                || !ReadU32(f, &offset) || !ReadU32(f, &checksum)) {
                pszReason = "the directory is cut short";
                break;
            }
            szName[nLen] = '\0';
            // The sum needs 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32
            // bits and pass.
            if (static_cast<uint64_t>(offset) + size > static_cast<uint64_t>(fileLength)) {
                pszReason = "a member lies outside the file";
                break;
            }
            CDataLibraryEntry& e = pEntries[i];
            e.m_pszName = new char[static_cast<size_t>(nLen) + 1];
            std::memcpy(e.m_pszName, szName, static_cast<size_t>(nLen) + 1);
            e.m_dwSize = size;
            e.m_dwOffset = offset;
            e.m_dwChecksum = checksum;
        }
    }
    std::fclose(f);

    if (pszReason) {
        // A refused library keeps no part of its directory: it finds nothing.
        delete[] pEntries;
        SetLibraryError(m_szPath, pszReason);
        Close();
        return 0;
    }
    // Only the second header word is kept; the first is read and dropped.
    m_dwHeaderWord = wordB;
    m_nEntries = nCount;
    m_pEntries = pEntries;
    return 1;
}

int CDataLibrary::FindEntry(const char* pszName) const
{
    if (m_bClosed || !m_pEntries || !pszName)
        return -1;
    // A binary search, so the entries must stand in CompareLibraryNames order. With 5 entries the
    // first probe is index 2, and a smaller name continues in 0..1.
    int32_t lo = 0, hi = m_nEntries - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int c = CompareLibraryNames(pszName, m_pEntries[mid].m_pszName ? m_pEntries[mid].m_pszName : "");
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

const CDataLibraryEntry* CDataLibrary::GetEntry(int32_t nIndex) const
{
    if (m_bClosed || nIndex < 0 || nIndex >= m_nEntries)
        return nullptr;
    return &m_pEntries[nIndex];
}

int CDataLibrary::OpenFile()
{
    // The handle stays open between members, so repeated seeks do not reopen the file.
    if (m_hFile)
        return 1;
    m_hFile = OpenGameFileForReading(m_szPath);
    if (!m_hFile) {
        SetLibraryError(m_szPath, "cannot open the library file");
        m_bClosed = 1;
        return 0;
    }
    return 1;
}

void CDataLibrary::CloseFile()
{
    if (m_hFile)
        std::fclose(m_hFile);
    m_hFile = nullptr;
}

void CDataLibrary::FreeMember()
{
    // Seek frees the previous member before choosing the next, so m_nCurrent is enough to find the
    // loaded data. It must still name the old member when this runs.
    if (!m_bClosed && m_pEntries && m_nCurrent >= 0 && m_nCurrent < m_nEntries)
        m_pEntries[m_nCurrent].FreeData();
    m_nCurrent = -1;
}

CDataLibrary::Handle CDataLibrary::Seek(const char* pszName)
{
    // This comes before the lookup, so even a failed Seek invalidates the pointer from the last
    // ReadMember.
    FreeMember();
    m_dwCurrentRead = 0;
    if (m_bClosed)
        return nullptr;
    const int index = FindEntry(pszName);
    if (index < 0)
        return nullptr;
    m_nCurrent = index;
    if (!OpenFile())
        return nullptr;
    if (std::fseek(m_hFile, static_cast<long>(m_pEntries[index].m_dwOffset), SEEK_SET) != 0)
        return nullptr;
    return m_hFile;
}

void* CDataLibrary::ReadMember(const char* pszName)
{
    Handle h = Seek(pszName);
    if (!h)
        return nullptr;
    CDataLibraryEntry& e = m_pEntries[m_nCurrent];
    // At least one byte is allocated, so an empty member gives a non-null pointer and can be told
    // from an absent one.
    e.m_pData = static_cast<uint8_t*>(std::calloc(e.m_dwSize ? e.m_dwSize : 1, 1));
    if (!e.m_pData)
        return nullptr;
    // After a short read the buffer stays with the entry, and the next FreeMember releases it. The
    // checksum is not compared here; that is VerifyChecksum's part.
    if (std::fread(e.m_pData, 1, e.m_dwSize, h) != e.m_dwSize)
        return nullptr;
    return e.m_pData;
}

uint32_t CDataLibrary::GetCurrentSize() const
{
    if (m_bClosed || m_nCurrent < 0 || m_nCurrent >= m_nEntries)
        return 0;
    return m_pEntries[m_nCurrent].m_dwSize;
}

int64_t CDataLibrary::GetMemberSize(const char* pszName) const
{
    const int index = FindEntry(pszName);
    // The 64-bit result keeps a size of 0xFFFFFFFF apart from the -1 for an absent name.
    return index < 0 ? -1 : static_cast<int64_t>(m_pEntries[index].m_dwSize);
}

uint32_t CDataLibrary::ReadCurrent(void* pBuffer, uint32_t dwCount)
{
    if (!m_hFile || m_nCurrent < 0)
        return 0;
    // Counts from the last Seek, which sets m_dwCurrentRead to 0. With a size of 10 and 8 bytes
    // already read, a request for 5 yields 2. Bytes read directly from the handle are not counted,
    // so the two ways of reading should not be mixed on one member.
    const uint32_t left = GetCurrentSize() - m_dwCurrentRead;
    const uint32_t n = std::min(dwCount, left);
    const size_t got = std::fread(pBuffer, 1, n, m_hFile);
    m_dwCurrentRead += static_cast<uint32_t>(got);
    return static_cast<uint32_t>(got);
}

void CloseDataLibraries()
{
    for (CDataLibrary* lib : {&g_TextureLibrary, &g_ModelsLibrary, &g_DataLibrary})
        if (lib->IsOpen())
            lib->Close();
}

// ---- Writing ------------------------------------------------------------------

bool WriteDataLibrary(const char* pszPath, std::vector<DataLibraryMember> members, std::string* pstrError)
{
    auto fail = [pstrError](const std::string& why) {
        if (pstrError)
            *pstrError = why;
        return false;
    };
    // Sorting comes first because FindEntry depends on the order and the duplicate test below
    // looks only at neighbours. The vector was passed by value, so the caller's order is kept.
    std::stable_sort(members.begin(), members.end(), [](const DataLibraryMember& a, const DataLibraryMember& b) {
        return CompareLibraryNames(a.strName.c_str(), b.strName.c_str()) < 0;
    });
    // Starts at the 15 header bytes; each entry adds four 4-byte fields and its name. Names of 5
    // and 7 bytes give 15 + 21 + 23 = 59, which is also the offset of the first member's data.
    uint64_t dirSize = 15;
    for (size_t i = 0; i < members.size(); ++i) {
        const std::string& name = members[i].strName;
        if (name.empty() || name.size() > static_cast<size_t>(CDataLibrary::kMaxNameLength))
            return fail("member name \"" + name + "\" is empty or longer than 255 bytes");
        // The comparison stops at a NUL, so such a name would be ordered and found by its first
        // part only.
        if (name.find('\0') != std::string::npos)
            return fail("member name holds a NUL byte");
        if (i > 0 && CompareLibraryNames(members[i - 1].strName.c_str(), name.c_str()) == 0)
            return fail("two members are named \"" + name + "\" without regard to case");
        dirSize += 16 + name.size();
    }
    uint64_t total = dirSize;
    for (const DataLibraryMember& m : members)
        total += m.data.size();
    // This bound makes the narrowing casts to 32 bits below lossless and keeps offset from
    // wrapping.
    if (total > 0x7FFFFFFFu || members.size() > 0x7FFFFFFFu)
        return fail("the library would be larger than 2 GB");

    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(total));
    out.insert(out.end(), {'Q', 'B', 'L'});
    PutU32(out, 1);
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(members.size()));
    uint32_t offset = static_cast<uint32_t>(dirSize);
    for (const DataLibraryMember& m : members) {
        PutU32(out, static_cast<uint32_t>(m.strName.size()));
        out.insert(out.end(), m.strName.begin(), m.strName.end());
        PutU32(out, static_cast<uint32_t>(m.data.size()));
        PutU32(out, offset);
        PutU32(out, ComputeLibraryChecksum(m.data.data(), static_cast<uint32_t>(m.data.size())));
        // Offsets are absolute and run on without gaps, so the data loop below must follow the
        // same order as this one.
        offset += static_cast<uint32_t>(m.data.size());
    }
    for (const DataLibraryMember& m : members)
        out.insert(out.end(), m.data.begin(), m.data.end());

    // The temporary file lies in the target's folder, which keeps the rename within one file
    // system.
    const std::string temp = std::string(pszPath) + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return fail(std::string("cannot create ") + temp + ": " + std::strerror(errno));
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose writes out what is still buffered, so its failure means lost data just as a short
    // fwrite does.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        std::remove(temp.c_str());
        return fail(std::string("cannot write ") + temp);
    }
    if (std::rename(temp.c_str(), pszPath) != 0) {
        std::remove(temp.c_str());
        return fail(std::string("cannot rename into ") + pszPath + ": " + std::strerror(errno));
    }
    return true;
}
