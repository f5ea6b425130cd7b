// Cabinet archives: a checking reader of uncompressed and MSZIP folders and a builder of
// one-file MSZIP cabinets, on zlib's raw deflate.
#include "win/cabinet.h"

#include "win/platform.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace cab {

namespace {

// Layout of the published format.
constexpr size_t kHeaderBytes = 36;
// The fixed sizes of the table entries. Reserved bytes and, for files, the name come on top of
// them, so the step from one entry to the next can be larger.
constexpr size_t kFolderBytes = 8;
constexpr size_t kFileBytes = 16;
constexpr size_t kDataBytes = 8;
// Names of up to 255 bytes are accepted, which with the zero byte fill this size. ReadString uses
// it as its buffer size and IsPlainFileName as its limit.
constexpr size_t kMaxNameBytes = 256; // a stored name with its terminator
constexpr uint16_t kFlagPrevCabinet = 0x0001;
constexpr uint16_t kFlagNextCabinet = 0x0002;
constexpr uint16_t kFlagReservePresent = 0x0004;
constexpr uint16_t kFolderContinuedFromPrev = 0xFFFD; // and above: files spanning cabinets
// The block count is a 16-bit field. At 32 KiB a block, that lets one folder hold just under 2
// GiB.
constexpr uint32_t kMaxBlocksPerFolder = 0xFFFF;
// An MSZIP block holds "CK" and a deflate stream of one block's bytes.
constexpr size_t kMaxMsZipBlock = kBlockBytes + 12;

// The format is little-endian. Putting numbers together byte by byte works at any address and on
// any host: the bytes 34 12 give 0x1234.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A write may take just part of the bytes, so it loops until all are gone. An interrupted call is
// repeated; a result of zero counts as a failure, since repeating it could go on for ever.
bool WriteAll(int fd, const void* pData, size_t cb)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    while (cb > 0) {
        ssize_t n = ::write(fd, p, cb);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        cb -= size_t(n);
    }
    return true;
}

// Writes at a given offset and leaves the file position alone. BuildCabinet uses it to fill in the
// head after the data.
bool PWriteAll(int fd, const void* pData, size_t cb, off_t offset)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    while (cb > 0) {
        ssize_t n = ::pwrite(fd, p, cb, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        cb -= size_t(n);
        offset += n;
    }
    return true;
}

// Reads up to cb bytes; fewer only at the end of the file. -1 on an error.
ssize_t ReadFull(int fd, void* pData, size_t cb)
{
    // A short read alone does not mean the end of the file, so it reads on until a read returns
    // zero. BuildCabinet relies on this when it takes a short chunk for the last one.
    uint8_t* p = static_cast<uint8_t*>(pData);
    size_t got = 0;
    while (got < cb) {
        ssize_t n = ::read(fd, p + got, cb - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += size_t(n);
    }
    return ssize_t(got);
}

// "a/b.cab" gives "a", "b.cab" gives "." and "/b.cab" gives "/", where cutting at the slash would
// leave an empty path.
std::string FolderOf(const std::string& hostPath)
{
    size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return hostPath.substr(0, slash);
}

// A new, private file beside `folder`'s other files, for writing before a rename.
int CreateTempIn(const std::string& folder, std::string* pTempPath)
{
    // The file lies in the target's folder because rename cannot move a file from one file system
    // to another.
    std::string pattern = folder + "/.kvcab-XXXXXX";
    // mkostemp writes the chosen name over the X characters, so it needs a writable buffer that
    // ends in a zero byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd >= 0) *pTempPath = buffer.data();
    return fd;
}

// Packs local time into the two 16-bit words of a file entry. The time holds hours, minutes and
// seconds in steps of two: 14:30:21 gives 14 << 11 | 30 << 5 | 10 = 0x73CA.
void DosDateTime(time_t when, uint16_t* pDate, uint16_t* pTime)
{
    struct tm t {};
    if (!localtime_r(&when, &t) || t.tm_year < 80) {
        *pDate = (1 << 5) | 1; // 1 January 1980
        *pTime = 0;
        return;
    }
    // The year has seven bits and counts from 1980, so later years are held at 127 instead of
    // spilling out of the field.
    int year = std::min(t.tm_year - 80, 127);
    *pDate = uint16_t((year << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    *pTime = uint16_t((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

// The checksum of a data block as written: its data, then its two size words.
uint32_t DataBlockChecksum(const uint8_t* pHeader, const uint8_t* pData, size_t cbData)
{
    // The first sum is the seed of the second. Starting at byte 4 leaves out the checksum field
    // itself and takes in the two sizes, which must therefore be in the header before this is
    // called.
    return BlockChecksum(pHeader + 4, 4, BlockChecksum(pData, cbData, 0));
}

} // namespace

// Accepts a name that stays one component when it is joined to a folder: no separators, no colon,
// no control characters, and neither "." nor "..". Bytes from 0x80 up pass, so UTF-8 names are
// allowed. The builder and ExtractToFolder both ask it.
bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name.size() >= kMaxNameBytes || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F) return false;
    return true;
}

// XORs the data together as little-endian 32-bit words, starting from seed, so sums can be
// chained. The words 1 and 2 with a seed of 0 give 3.
uint32_t BlockChecksum(const void* pData, size_t cbData, uint32_t seed)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    uint32_t sum = seed;
    size_t words = cbData / 4;
    for (size_t i = 0; i < words; ++i, p += 4) sum ^= Get32(p);
    // The one to three bytes left over go in from the highest of them down.
    uint32_t tail = 0;
    // The cases fall through on purpose. Left-over bytes 11 22 33 give 0x112233, the reverse of
    // the byte order within the full words, and a single byte goes in as it is.
    switch (cbData % 4) {
    case 3: tail |= uint32_t(*p++) << 16; [[fallthrough]];
    case 2: tail |= uint32_t(*p++) << 8; [[fallthrough]];
    case 1: tail |= uint32_t(*p++); break;
    default: break;
    }
    return sum ^ tail;
}

// ---- Reading ------------------------------------------------------------------------------

struct CCabinetReader::Impl {
    // A folder is one stream of expanded bytes cut into blocks. Files are ranges of that stream
    // and can start or end in the middle of a block.
    struct Folder {
        uint16_t typeCompress = 0;
        bool bContinued = false;        // its data go on in another cabinet
        uint64_t cbExpanded = 0;        // sum of its blocks' expanded sizes
        std::vector<uint32_t> blocks;   // offset of each data block
    };

    // Owned by this object once Open has stored it, and closed by Close or the destructor. An open
    // cabinet uses either this or the memory copy.
    int fd = -1;
    std::vector<uint8_t> memory;
    bool bInMemory = false;
    uint64_t cbCabinet = 0;             // every offset must stay below this
    uint16_t setId = 0, iCabinet = 0;
    // Sizes of the extra bytes after each folder entry and after each data block's header. They
    // are skipped, but they count in every step from one entry or block to the next.
    uint8_t cbReserveFolder = 0, cbReserveData = 0;
    std::vector<Folder> folders;
    std::vector<CabinetFile> files;
    std::string error;

    // Returns false so that a caller can record the reason and leave in one statement.
    bool Fail(const std::string& why)
    {
        error = why;
        return false;
    }

    // Bytes [offset, offset + cb) of the cabinet; false when they are not all inside it.
    bool ReadAt(uint64_t offset, void* pData, size_t cb)
    {
        // Compares with what is left instead of adding, so a huge offset or size cannot wrap
        // round. In a cabinet of 100 bytes, 8 bytes at offset 96 fail because just 4 remain.
        if (offset > cbCabinet || cb > cbCabinet - offset) return false;
        if (bInMemory) {
            if (cb) std::memcpy(pData, memory.data() + offset, cb);
            return true;
        }
        uint8_t* p = static_cast<uint8_t*>(pData);
        while (cb > 0) {
            ssize_t n = ::pread(fd, p, cb, off_t(offset));
            if (n < 0 && errno == EINTR) continue;
            // Zero means the file is now shorter than it was when it was opened.
            if (n <= 0) return false;
            p += n;
            cb -= size_t(n);
            offset += uint64_t(n);
        }
        return true;
    }

    // A string ending in a zero byte at offset, of at most kMaxNameBytes with it.
    bool ReadString(uint64_t offset, std::string* pText, uint64_t* pNext)
    {
        uint8_t buffer[kMaxNameBytes];
        // Near the end of the cabinet there may be fewer than 256 bytes left, so it reads what
        // there is. The terminator must lie within them.
        size_t cb = size_t(std::min<uint64_t>(kMaxNameBytes, cbCabinet > offset ? cbCabinet - offset : 0));
        if (cb == 0 || !ReadAt(offset, buffer, cb)) return false;
        const void* end = std::memchr(buffer, 0, cb);
        if (!end) return false;
        size_t length = size_t(static_cast<const uint8_t*>(end) - buffer);
        pText->assign(reinterpret_cast<const char*>(buffer), length);
        *pNext = offset + length + 1;
        return true;
    }

    // Reads header, folders and files in one pass and checks them against each other, so that
    // Expand can work from the tables. On failure the tables may be half filled; Open and
    // OpenMemory then call Close, which discards them.
    bool ReadDirectory(uint64_t cbActual)
    {
        uint8_t header[kHeaderBytes];
        cbCabinet = cbActual;
        if (cbActual < kHeaderBytes || !ReadAt(0, header, kHeaderBytes)) return Fail("shorter than a cabinet header");
        if (std::memcmp(header, "MSCF", 4) != 0) return Fail("not a cabinet");
        uint32_t cbDeclared = Get32(header + 8);
        if (cbDeclared < kHeaderBytes || cbDeclared > cbActual) return Fail("the cabinet's size does not match the file");
        // From here on the declared size is the limit for ReadAt. Bytes after it are out of reach,
        // as for a cabinet with something appended.
        cbCabinet = cbDeclared;
        uint32_t coffFiles = Get32(header + 16);
        // Byte 25 is the major version. The minor version in byte 24 is not checked.
        if (header[25] != 1) return Fail("unknown cabinet version");
        uint16_t cFolders = Get16(header + 26);
        uint16_t cFiles = Get16(header + 28);
        uint16_t flags = Get16(header + 30);
        setId = Get16(header + 32);
        iCabinet = Get16(header + 34);

        uint64_t pos = kHeaderBytes;
        if (flags & kFlagReservePresent) {
            uint8_t reserve[4];
            if (!ReadAt(pos, reserve, 4)) return Fail("truncated reserve sizes");
            cbReserveFolder = reserve[2];
            cbReserveData = reserve[3];
            // The four size bytes come first and the header's own reserve follows: with 20
            // reserved bytes, the next part starts at 36 + 4 + 20 = 60.
            pos += 4 + uint64_t(Get16(reserve));
            if (pos > cbCabinet) return Fail("the header's reserved area runs past the cabinet");
        }
        // Each flag adds two strings, the previous cabinet's pair before the next one's. Their
        // text is not kept; they are read to find where the folder table starts.
        for (uint16_t flag : {kFlagPrevCabinet, kFlagNextCabinet}) {
            if (!(flags & flag)) continue;
            std::string cabinetName, diskName;
            if (!ReadString(pos, &cabinetName, &pos) || !ReadString(pos, &diskName, &pos))
                return Fail("bad name of a neighbouring cabinet");
        }

        folders.resize(cFolders);
        std::vector<uint32_t> starts(cFolders);
        std::vector<uint16_t> counts(cFolders);
        uint64_t cBlocksInAll = 0;
        for (size_t f = 0; f < folders.size(); ++f) {
            uint8_t entry[kFolderBytes];
            if (!ReadAt(pos, entry, kFolderBytes)) return Fail("folder table runs past the cabinet");
            // The offset and block count are set aside, and the chains are walked once the total
            // of all the counts has been checked.
            pos += kFolderBytes + cbReserveFolder;
            starts[f] = Get32(entry);
            counts[f] = Get16(entry + 4);
            folders[f].typeCompress = Get16(entry + 6);
            cBlocksInAll += counts[f];
        }
        // Every block has a header of its own: folders sharing their blocks cannot make
        // the walk below longer than the cabinet.
        if (cBlocksInAll * kDataBytes > cbCabinet) return Fail("more data blocks than the cabinet holds");
        for (size_t f = 0; f < folders.size(); ++f) {
            Folder& folder = folders[f];
            folder.blocks.resize(counts[f]);
            // Walk the chain of data blocks: each must lie inside the cabinet.
            uint64_t offset = starts[f];
            for (size_t i = 0; i < folder.blocks.size(); ++i) {
                uint8_t block[kDataBytes];
                if (!ReadAt(offset, block, kDataBytes)) return Fail("a data block lies outside the cabinet");
                uint16_t cbData = Get16(block + 4);
                uint16_t cbUncomp = Get16(block + 6);
                uint64_t next = offset + kDataBytes + cbReserveData + cbData;
                if (next > cbCabinet) return Fail("a data block runs past the cabinet");
                // Expand has an output buffer of one block, so this bound keeps its output inside
                // it.
                if (cbUncomp > kBlockBytes) return Fail("a data block expands to more than 32 KiB");
                if (cbUncomp == 0) {
                    // Only the last block of a folder continued in the next cabinet.
                    if (i + 1 != folder.blocks.size() || !(flags & kFlagNextCabinet)) return Fail("an empty data block");
                    folder.bContinued = true;
                }
                // The cast loses nothing: the offset lies inside a cabinet whose size came from a
                // 32-bit field.
                folder.blocks[i] = uint32_t(offset);
                folder.cbExpanded += cbUncomp;
                offset = next;
            }
        }

        files.resize(cFiles);
        // The file table is found by its own offset in the header, not by where the folder table
        // ended.
        pos = coffFiles;
        for (CabinetFile& file : files) {
            uint8_t entry[kFileBytes];
            if (!ReadAt(pos, entry, kFileBytes)) return Fail("file table runs past the cabinet");
            file.cbFile = Get32(entry);
            file.uoffFolderStart = Get32(entry + 4);
            file.iFolder = Get16(entry + 8);
            file.date = Get16(entry + 10);
            file.time = Get16(entry + 12);
            file.attribs = Get16(entry + 14);
            // Entries vary in length with their names, so the next one is found just by reading
            // this name to its end.
            if (!ReadString(pos + kFileBytes, &file.strName, &pos)) return Fail("a file name runs past the cabinet");
            if (file.iFolder >= kFolderContinuedFromPrev) continue; // spans cabinets: listed, not expanded
            if (file.iFolder >= folders.size()) return Fail("a file names a folder that does not exist");
            const Folder& folder = folders[file.iFolder];
            // The sum is made in 64 bits so that it cannot wrap. For a folder that goes on in
            // another cabinet the full size is unknown here, so Expand makes the check.
            if (!folder.bContinued && uint64_t(file.uoffFolderStart) + file.cbFile > folder.cbExpanded)
                return Fail("a file lies beyond its folder's data");
        }
        return true;
    }

    // Expands one file, handing its bytes to the sink in order.
    bool Expand(size_t index, uint64_t cbLimit, const std::function<bool(const uint8_t*, size_t)>& sink)
    {
        // Walks the folder's blocks from the start, keeping position as the place in the expanded
        // stream, and passes on the part of each block that belongs to the file. A file of 10000
        // bytes at 30000 takes the last 2768 bytes of the first 32768-byte block and the first
        // 7232 of the second.
        if (index >= files.size()) return Fail("no such file in the cabinet");
        const CabinetFile& file = files[index];
        // The marks for files that span cabinets are large folder numbers, so they end up here
        // too.
        if (file.iFolder >= folders.size()) return Fail("the file is continued in another cabinet");
        const Folder& folder = folders[file.iFolder];
        // The method is in the low four bits; the other bits of the word are ignored.
        uint16_t type = folder.typeCompress & 0x000F;
        if (type != kCompressNone && type != kCompressMsZip) return Fail("unsupported compression");
        // A limit of zero means none. Checking the declared size is enough, because the sink is
        // given exactly that many bytes on success and no more than that on failure.
        if (cbLimit && file.cbFile > cbLimit) return Fail("the file is larger than allowed");
        uint64_t start = file.uoffFolderStart, end = start + file.cbFile;
        if (end > folder.cbExpanded) return Fail("the file is continued in another cabinet");
        if (file.cbFile == 0) return true;

        z_stream zs{};
        // Negative window bits select raw deflate, without zlib's header and trailer, as MSZIP
        // blocks hold it.
        if (type == kCompressMsZip && inflateInit2(&zs, -MAX_WBITS) != Z_OK) return Fail("zlib failed to start");
        // Ends the zlib stream on each of the returns below. For stored folders the pointer is
        // null and nothing is done.
        struct ZGuard {
            z_stream* p;
            ~ZGuard() { if (p) inflateEnd(p); }
        } guard{type == kCompressMsZip ? &zs : nullptr};

        // The input buffer fits the largest value of the 16-bit size field, so cbData needs no
        // further check before the read.
        std::vector<uint8_t> data(0xFFFF), output(kBlockBytes), history;
        uint64_t position = 0;
        for (size_t b = 0; b < folder.blocks.size() && position < end; ++b) {
            uint8_t block[kDataBytes];
            uint64_t offset = folder.blocks[b];
            if (!ReadAt(offset, block, kDataBytes)) return Fail("a data block lies outside the cabinet");
            uint32_t csum = Get32(block);
            uint16_t cbData = Get16(block + 4);
            uint16_t cbUncomp = Get16(block + 6);
            // This shortcut is for stored folders alone. MSZIP blocks before the file must still
            // be expanded, because later blocks may refer back to their bytes.
            if (type == kCompressNone && position + cbUncomp <= start) {
                // Stored blocks before the file need no reading.
                position += cbUncomp;
                continue;
            }
            if (!ReadAt(offset + kDataBytes + cbReserveData, data.data(), cbData)) return Fail("a data block runs past the cabinet");
            // A stored checksum of zero means that none was made, so the block is taken without a
            // check.
            if (csum != 0 && DataBlockChecksum(block, data.data(), cbData) != csum) return Fail("a data block's checksum is wrong");

            const uint8_t* produced = nullptr;
            if (type == kCompressNone) {
                if (cbData != cbUncomp) return Fail("a stored data block's sizes differ");
                produced = data.data();
            } else {
                if (cbData < 2 || data[0] != 'C' || data[1] != 'K') return Fail("an MSZIP block without its signature");
                // Each block is a deflate stream of its own, but its matches may reach into
                // earlier output. The reset forgets that output and also zeroes total_out, so
                // history is handed back as the dictionary.
                if (inflateReset(&zs) != Z_OK) return Fail("zlib failed");
                if (!history.empty() && inflateSetDictionary(&zs, history.data(), uInt(history.size())) != Z_OK)
                    return Fail("zlib failed");
                zs.next_in = data.data() + 2;
                zs.avail_in = uInt(cbData - 2);
                zs.next_out = output.data();
                zs.avail_out = uInt(output.size());
                // The whole block is present and the output has room for the largest one, so a
                // sound block ends in this single call. Anything short of the stream's end, or a
                // length other than the header's, is an error.
                int ret = inflate(&zs, Z_FINISH);
                if (ret != Z_STREAM_END || zs.total_out != cbUncomp) return Fail("an MSZIP block does not expand to its size");
                produced = output.data();
                // The next block may refer back to the last 32 KiB of output.
                history.insert(history.end(), produced, produced + cbUncomp);
                // Keeps the last 32 KiB, which is as far back as deflate can refer.
                if (history.size() > kBlockBytes) history.erase(history.begin(), history.end() - kBlockBytes);
            }
            uint64_t blockEnd = position + cbUncomp;
            if (blockEnd > start) {
                uint64_t from = std::max(position, start), to = std::min(blockEnd, end);
                // Both ends are cut to the file's range, so bytes of neighbouring files in the
                // same block are not passed on.
                if (!sink(produced + (from - position), size_t(to - from))) return Fail("cannot write the expanded file");
            }
            position = blockEnd;
        }
        if (position < end) return Fail("the folder ends before the file");
        return true;
    }
};

CCabinetReader::CCabinetReader() : m_pImpl(std::make_unique<Impl>()) {}

CCabinetReader::~CCabinetReader()
{
    if (m_pImpl->fd >= 0) ::close(m_pImpl->fd);
}

// Starts again with a fresh Impl but carries the error text over, so the reason of a failure
// outlives the closing. Open and OpenMemory clear it themselves.
void CCabinetReader::Close()
{
    if (m_pImpl->fd >= 0) ::close(m_pImpl->fd);
    std::string error = std::move(m_pImpl->error);
    m_pImpl = std::make_unique<Impl>();
    m_pImpl->error = std::move(error);
}

bool CCabinetReader::IsOpen() const { return m_pImpl->fd >= 0 || m_pImpl->bInMemory; }

bool CCabinetReader::Open(const char* pszCabinetPath)
{
    Close();
    m_pImpl->error.clear();
    std::string host, why;
    if (!pszCabinetPath || !PlatformMapPath(pszCabinetPath, &host, &why)) return m_pImpl->Fail("bad cabinet path " + why);
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return m_pImpl->Fail("cannot open " + host);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return m_pImpl->Fail("not a file: " + host);
    }
    // Stored after the checks above, so that those paths close the descriptor themselves and from
    // here on Close does it.
    m_pImpl->fd = fd;
    if (!m_pImpl->ReadDirectory(uint64_t(st.st_size))) {
        std::string error = m_pImpl->error;
        Close();
        return m_pImpl->Fail(error);
    }
    return true;
}

bool CCabinetReader::OpenMemory(const void* pData, size_t cbData)
{
    Close();
    m_pImpl->error.clear();
    if (!pData && cbData) return m_pImpl->Fail("no bytes");
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    // The reader keeps its own copy, so the caller may release the bytes after this call.
    m_pImpl->memory.assign(p, p + cbData);
    m_pImpl->bInMemory = true;
    if (!m_pImpl->ReadDirectory(cbData)) {
        std::string error = m_pImpl->error;
        Close();
        return m_pImpl->Fail(error);
    }
    return true;
}

// The reference points into the Impl, which Close, Open and OpenMemory replace. Copy what must
// outlast those calls.
const std::vector<CabinetFile>& CCabinetReader::Files() const { return m_pImpl->files; }
uint16_t CCabinetReader::SetId() const { return m_pImpl->setId; }
uint16_t CCabinetReader::CabinetIndex() const { return m_pImpl->iCabinet; }
// Extraction does not clear the text, so it means something just after a call that returned false.
const std::string& CCabinetReader::LastError() const { return m_pImpl->error; }

bool CCabinetReader::ExtractToMemory(size_t index, std::vector<uint8_t>* pBytes, uint64_t cbLimit)
{
    if (!pBytes) return m_pImpl->Fail("no place for the bytes");
    if (!IsOpen()) return m_pImpl->Fail("no cabinet open");
    // Bytes are gathered in a local vector, so the caller's vector is untouched if a later block
    // fails.
    std::vector<uint8_t> bytes;
    bool ok = m_pImpl->Expand(index, cbLimit, [&](const uint8_t* p, size_t cb) {
        bytes.insert(bytes.end(), p, p + cb);
        return true;
    });
    if (ok) *pBytes = std::move(bytes);
    return ok;
}

// Expands into a temporary file and renames it when it is complete. Other programs thus see the
// old file or the finished one under the target name, and a failure part way leaves an existing
// target alone. The path handed back is the host path.
bool CCabinetReader::ExtractToFolder(size_t index, const char* pszFolder, std::string* pPath, uint64_t cbLimit)
{
    if (!IsOpen()) return m_pImpl->Fail("no cabinet open");
    if (index >= m_pImpl->files.size()) return m_pImpl->Fail("no such file in the cabinet");
    const std::string& name = m_pImpl->files[index].strName;
    if (!IsPlainFileName(name)) return m_pImpl->Fail("the stored name is not a plain file name: \"" + name + "\"");
    std::string folder, why;
    if (!pszFolder || !PlatformMapPath(pszFolder, &folder, &why)) return m_pImpl->Fail("bad destination " + why);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return m_pImpl->Fail("no such folder: " + folder);

    std::string temp;
    int fd = CreateTempIn(folder, &temp);
    if (fd < 0) return m_pImpl->Fail("cannot create a file in " + folder);
    bool ok = m_pImpl->Expand(index, cbLimit, [fd](const uint8_t* p, size_t cb) { return WriteAll(fd, p, cb); });
    // Closing can report a write error that came late, so its result counts. An earlier error
    // keeps its own text, because Fail is called just when all went well so far.
    if (::close(fd) != 0 && ok) ok = m_pImpl->Fail("cannot write the expanded file");
    // The root already ends in a slash; leaving it out here avoids a double one.
    std::string target = (folder == "/" ? "" : folder) + "/" + name;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = m_pImpl->Fail("cannot put the expanded file in place");
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (pPath) *pPath = target;
    return true;
}

// ---- Building -----------------------------------------------------------------------------

namespace {

// One MSZIP block: "CK" and a complete deflate stream of the bytes, which may refer back
// into the history (the last 32 KiB before them).
bool CompressMsZip(z_stream* zs, const std::vector<uint8_t>& history, const uint8_t* pData, size_t cb,
                   std::vector<uint8_t>* pOut)
{
    // deflateBound gives the most that deflate can need, so the single call below can finish. Two
    // bytes are for the signature and the rest is spare.
    pOut->assign(2 + deflateBound(zs, uLong(cb)) + 16, 0);
    (*pOut)[0] = 'C';
    (*pOut)[1] = 'K';
    if (deflateReset(zs) != Z_OK) return false;
    // The reader sets the same bytes as its dictionary before this block. If the two histories
    // differed, the back references would point at wrong data.
    if (!history.empty() && deflateSetDictionary(zs, history.data(), uInt(history.size())) != Z_OK) return false;
    zs->next_in = const_cast<Bytef*>(pData);
    zs->avail_in = uInt(cb);
    zs->next_out = pOut->data() + 2;
    zs->avail_out = uInt(pOut->size() - 2);
    if (deflate(zs, Z_FINISH) != Z_STREAM_END) return false;
    size_t packed = 2 + zs->total_out;
    // A stored block costs five bytes: one for its type and two each for the length and its
    // complement. A full block then takes 2 + 5 + 32768 = 32775 bytes, within kMaxMsZipBlock.
    if (packed > 2 + 5 + cb || packed > kMaxMsZipBlock) {
        // Incompressible: one stored deflate block is never longer.
        pOut->resize(2 + 5 + cb);
        uint8_t* p = pOut->data() + 2;
        p[0] = 0x01; // last block, stored
        Put16(p + 1, uint16_t(cb));
        // Deflate stores the length a second time with its bits inverted: 0x8000 is followed by
        // 0x7FFF.
        Put16(p + 3, uint16_t(~cb));
        std::memcpy(p + 5, pData, cb);
    } else {
        pOut->resize(packed);
    }
    return true;
}

} // namespace

// Writes a head of zeros, then the data blocks, and goes back to fill in the head once the sizes
// are known. All this happens in a temporary file that takes the cabinet's name at the end, so a
// failure leaves an existing cabinet as it was. An empty source gives a folder without blocks.
bool BuildCabinet(const char* pszCabinetPath, const char* pszSourcePath, const char* pszNameInCabinet,
                  const CabinetBuildParams& params, std::string* pError)
{
    std::string ignored;
    std::string& error = pError ? *pError : ignored;
    auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    std::string name = pszNameInCabinet ? pszNameInCabinet : "";
    if (!IsPlainFileName(name)) return fail("the name in the cabinet is not a plain file name");
    if (params.typeCompress != kCompressMsZip && params.typeCompress != kCompressNone) return fail("unsupported compression");
    std::string cabinet, source, why;
    if (!pszCabinetPath || !PlatformMapPath(pszCabinetPath, &cabinet, &why)) return fail("bad cabinet path " + why);
    if (!pszSourcePath || !PlatformMapPath(pszSourcePath, &source, &why)) return fail("bad source path " + why);

    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail("cannot open " + source);
    struct InGuard {
        int fd;
        ~InGuard() { ::close(fd); }
    } inGuard{in};
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) return fail("not a file: " + source);
    uint16_t date = 0, time = 0;
    DosDateTime(st.st_mtime, &date, &time);

    // Header, reserve, one folder and one file entry, then the data blocks.
    bool reserve = params.cbReserveHeader || params.cbReserveFolder || params.cbReserveData;
    // The four size bytes are there as soon as any reserve is wanted, even if the header's own
    // part is empty.
    size_t cbHead = kHeaderBytes + (reserve ? 4 + size_t(params.cbReserveHeader) : 0);
    size_t coffFolder = cbHead;
    size_t coffFiles = coffFolder + kFolderBytes + params.cbReserveFolder;
    // Without reserves and with the name "a.bin", the folder entry is at 36, the file entry at 44
    // and the data at 44 + 16 + 6 = 66.
    size_t coffData = coffFiles + kFileBytes + name.size() + 1;
    // The zeros also serve as the reserved areas and as the terminator of the name, which are not
    // written separately.
    std::vector<uint8_t> head(coffData, 0);

    std::string temp;
    int out = CreateTempIn(FolderOf(cabinet), &temp);
    if (out < 0) return fail("cannot create a file beside " + cabinet);
    // For failures while the temporary file is open: closes it, removes it and reports. The source
    // is closed by its guard.
    auto abandon = [&](const std::string& why) {
        ::close(out);
        ::unlink(temp.c_str());
        return fail(why);
    };
    if (!WriteAll(out, head.data(), head.size())) return abandon("cannot write " + cabinet);

    z_stream zs{};
    bool zip = params.typeCompress == kCompressMsZip;
    if (zip && deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return abandon("zlib failed to start");
    struct ZGuard {
        z_stream* p;
        ~ZGuard() { if (p) deflateEnd(p); }
    } zGuard{zip ? &zs : nullptr};

    std::vector<uint8_t> chunk(kBlockBytes), packed, history, reserveData(params.cbReserveData, 0);
    uint64_t cbFile = 0, cbCabinet = coffData;
    uint32_t cBlocks = 0;
    for (;;) {
        ssize_t got = ReadFull(in, chunk.data(), chunk.size());
        if (got < 0) return abandon("cannot read " + source);
        if (got == 0) break;
        if (++cBlocks > kMaxBlocksPerFolder) return abandon("the file is too large for one cabinet folder");
        const uint8_t* data = chunk.data();
        size_t cbData = size_t(got);
        if (zip) {
            if (!CompressMsZip(&zs, history, chunk.data(), size_t(got), &packed)) return abandon("zlib failed");
            // The history holds the plain bytes and not the packed ones, and is updated after
            // packing, so a block does not see itself as its own past.
            history.insert(history.end(), chunk.begin(), chunk.begin() + got);
            if (history.size() > kBlockBytes) history.erase(history.begin(), history.end() - kBlockBytes);
            data = packed.data();
            cbData = packed.size();
        }
        uint8_t block[kDataBytes];
        // Both sizes go in first because the checksum covers them.
        Put16(block + 4, uint16_t(cbData));
        Put16(block + 6, uint16_t(got));
        Put32(block, DataBlockChecksum(block, data, cbData));
        cbCabinet += kDataBytes + reserveData.size() + cbData;
        cbFile += uint64_t(got);
        // Checked before the block is written. The expanded size must fit the 32-bit field of the
        // file entry.
        if (cbCabinet > params.cbMaxCabinet || cbFile > 0xFFFFFFFFu) return abandon("the cabinet would be larger than allowed");
        if (!WriteAll(out, block, kDataBytes) || !WriteAll(out, reserveData.data(), reserveData.size()) ||
            !WriteAll(out, data, cbData))
            return abandon("cannot write " + cabinet);
        // A short chunk is the last one. A source whose length is a multiple of the block size
        // ends instead at the zero read above.
        if (size_t(got) < chunk.size()) break;
    }

    uint8_t* h = head.data();
    std::memcpy(h, "MSCF", 4);
    Put32(h + 8, uint32_t(cbCabinet));
    Put32(h + 16, uint32_t(coffFiles));
    h[24] = 3; // version 1.3
    h[25] = 1;
    Put16(h + 26, 1);
    Put16(h + 28, 1);
    Put16(h + 30, reserve ? kFlagReservePresent : 0);
    Put16(h + 32, params.setId);
    Put16(h + 34, params.iCabinet);
    // These bytes exist just when there is a reserve. Without one, offset 36 is already the folder
    // entry.
    if (reserve) {
        Put16(h + 36, params.cbReserveHeader);
        h[38] = params.cbReserveFolder;
        h[39] = params.cbReserveData;
    }
    Put32(h + coffFolder, uint32_t(coffData));
    Put16(h + coffFolder + 4, uint16_t(cBlocks));
    Put16(h + coffFolder + 6, params.typeCompress);
    uint8_t* f = h + coffFiles;
    Put32(f, uint32_t(cbFile));
    Put32(f + 4, 0);
    Put16(f + 8, 0);
    Put16(f + 10, date);
    Put16(f + 12, time);
    Put16(f + 14, params.attribs);
    std::memcpy(f + kFileBytes, name.data(), name.size());
    if (!PWriteAll(out, head.data(), head.size(), 0)) return abandon("cannot write " + cabinet);
    // The descriptor is gone even when close fails, so abandon, which would close it again, is not
    // used from here on.
    if (::close(out) != 0) {
        ::unlink(temp.c_str());
        return fail("cannot write " + cabinet);
    }
    if (::rename(temp.c_str(), cabinet.c_str()) != 0) {
        ::unlink(temp.c_str());
        return fail("cannot put " + cabinet + " in place");
    }
    return true;
}

} // namespace cab
