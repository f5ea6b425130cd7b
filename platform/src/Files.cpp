// File handles, the old low-level file calls, directories, attributes, search,
// memory-mapped reading and the global heap.
#include "LayerInternal.h"
#include "win/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

using namespace kv;

namespace {

// A file handle. A file being replaced is written to a temporary file beside the
// target and renamed into place by a successful close.
struct FileObject : KernelObject {
    FileObject() : KernelObject(Kind::File) {}
    // -1 means no open descriptor. Close sets it so that a descriptor is never closed twice.
    int fd = -1;
    std::string hostPath;
    std::string tempPath;  // non-empty while replacing hostPath
    // Set when WriteFile or SetEndOfFile fails. It makes Close throw the temporary file away, so a
    // half-written file never takes the target's place.
    bool writeFailed = false;

    // For a replaced file this is where the new content appears under its real name, so a false
    // result means the old file is still there. Callers that care about their data must check it.
    bool Close() override
    {
        bool ok = true;
        if (!tempPath.empty()) {
            // The data must reach the disk before the rename; otherwise a crash could leave the
            // target's name on incomplete content. After a failed write the file is discarded
            // anyway, so the sync is skipped.
            if (!writeFailed && fsync(fd) != 0) {
                SetLastError(ErrorFromErrno(errno));
                writeFailed = true;
            }
            // The descriptor is closed in either case, but an earlier failure keeps its own error
            // code.
            if (close(fd) != 0 && !writeFailed) {
                SetLastError(ErrorFromErrno(errno));
                writeFailed = true;
            }
            // Makes the plain close below skip a descriptor that is already closed.
            fd = -1;
            if (writeFailed) {
                unlink(tempPath.c_str());
                ok = false;
            } else if (rename(tempPath.c_str(), hostPath.c_str()) != 0) {
                SetLastError(ErrorFromErrno(errno));
                unlink(tempPath.c_str());
                ok = false;
            }
        }
        // Reached with an open descriptor only by files opened directly, without a temporary file.
        if (fd >= 0 && close(fd) != 0) {
            SetLastError(ErrorFromErrno(errno));
            ok = false;
        }
        fd = -1;
        return ok;
    }
};

struct FindObject : KernelObject {
    FindObject() : KernelObject(Kind::Find) {}
    std::string folder;
    // A sorted snapshot taken by FindFirstFileA. Files created later are not reported, and names
    // that have vanished are passed over.
    std::vector<std::string> names;
    // Index of the next name to try, shared by FindFirstFileA and FindNextFileA.
    size_t next = 0;
};

struct MappingObject : KernelObject {
    MappingObject() : KernelObject(Kind::Mapping) {}
    // A duplicate of the file's descriptor, owned by this object, so the file handle may be closed
    // before the mapping.
    int fd = -1;
    uint64_t size = 0;
    // Views made from this mapping outlive it, since mmap does not need the descriptor once the
    // pages are mapped.
    bool Close() override
    {
        if (fd >= 0) close(fd);
        fd = -1;
        return true;
    }
};

// Guards Views(), which keeps each view's length by its base address: munmap needs a length, and
// UnmapViewOfFile is given only the address.
std::mutex g_viewLock;
std::map<const void*, size_t>& Views()
{
    static std::map<const void*, size_t> views;
    return views;
}

// Written by OpenReplacement and looked for by IsOwnTempName. If it changes, leftovers with the
// former mark are no longer recognised.
const char* kTempMark = ".kvtmp-";

// ".save.dat.kvtmp-a1B2c3" matches, while "save.dat.kvtmp-a1B2c3" does not, for want of the
// leading dot.
bool IsOwnTempName(const std::string& name) { return name.size() > 1 && name[0] == '.' && name.find(kTempMark) != std::string::npos; }

// Opens a temporary file beside the target for replacing it.
int OpenReplacement(const std::string& target, std::string* pTempPath)
{
    std::filesystem::path p(target);
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // The target "a/save.dat" gives "a/.save.dat.kvtmp-" and six characters filled in by mkostemp.
    std::string pattern = (p.parent_path() / ("." + p.filename().string() + kTempMark + "XXXXXX")).string();
    // mkostemp writes the chosen name into its argument, so it needs a writable, terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Held while the file is written: a lock nobody holds marks a file its writer left behind.
    flock(fd, LOCK_EX);
    // umask can only be read by setting it, so it is put back at once.
    mode_t mask = umask(0);
    umask(mask);
    // mkostemp creates files as 0600. This gives the mode an ordinary create would have: with a
    // umask of 022, 0644.
    fchmod(fd, 0666 & ~mask);
    *pTempPath = buffer.data();
    return fd;
}

FILETIME FileTimeOf(const struct timespec& ts)
{
    // FILETIME counts units of 100 nanoseconds from 1601, and the added constant is the number of
    // seconds from there to 1970. Time 0 becomes 116444736000000000, and 250 nanoseconds add 2
    // ticks.
    uint64_t ticks = (uint64_t(ts.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(ts.tv_nsec) / 100;
    return FILETIME{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
}

DWORD AttributesOf(const struct stat& st)
{
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    // Only the owner's write bit counts, the same bit that SetFileAttributesA changes and that the
    // delete, move and copy calls test.
    if (!(st.st_mode & S_IWUSR)) return FILE_ATTRIBUTE_READONLY;
    return FILE_ATTRIBUTE_NORMAL;
}

bool FillFindData(const std::string& folder, const std::string& name, WIN32_FIND_DATAA* pData)
{
    struct stat st;
    // Fails when the file vanished after it was listed, or is a link that leads nowhere. Both
    // search calls then go on to the next name.
    if (stat((folder + "/" + name).c_str(), &st) != 0) return false;
    std::memset(pData, 0, sizeof *pData);
    pData->dwFileAttributes = AttributesOf(st);
    pData->ftCreationTime = FileTimeOf(st.st_ctim);
    pData->ftLastAccessTime = FileTimeOf(st.st_atim);
    pData->ftLastWriteTime = FileTimeOf(st.st_mtim);
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
    // A size of 0x100000005 is reported as high 1 and low 5.
    pData->nFileSizeHigh = DWORD(size >> 32);
    pData->nFileSizeLow = DWORD(size & 0xFFFFFFFFu);
    // No bounds check is needed here because FindFirstFileA keeps only names shorter than
    // MAX_PATH, which leaves room for the terminator.
    std::memcpy(pData->cFileName, name.c_str(), name.size() + 1);
    return true;
}

// Turns a game path into a host path. On false the callers return their failure value at once and
// set no error of their own.
bool MapOrFail(LPCSTR gamePath, std::string* pHost)
{
    if (!gamePath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string error;
    if (!PlatformMapPath(gamePath, pHost, &error)) {
        Trace("%s", error.c_str());
        return false;
    }
    return true;
}

// Renames without replacing an existing target.
int RenameNoReplace(const std::string& from, const std::string& to)
{
#ifdef SYS_renameat2
    long r = syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /* RENAME_NOREPLACE */);
    if (r == 0) return 0;
    // Only these two errors mean that the flag or the call is not supported. Others, such as
    // EEXIST or EXDEV, are real answers and go back to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
    // File systems without the flag: a hard link fails when the name exists.
    if (link(from.c_str(), to.c_str()) == 0) {
        // For a moment the file has both names; dropping the old one completes the move.
        unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return -1;
    struct stat st;
    // The link can also fail because the source is a directory or the file system has no hard
    // links. rename would silently replace a file, so the target is looked for first.
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from.c_str(), to.c_str());
}

// Copies into a temporary file beside the target and renames it at the end, so a failed copy
// leaves an existing target as it was.
bool CopyContents(const std::string& from, const std::string& to, bool failIfExists)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return FailWithErrno();
    struct stat st;
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(in);
        return Fail(ERROR_ACCESS_DENIED);
    }
    struct stat target;
    if (lstat(to.c_str(), &target) == 0) {
        // Gives the answer before any data is copied. A target that appears during the copy is
        // still caught by RenameNoReplace below.
        if (failIfExists) { close(in); return Fail(ERROR_FILE_EXISTS); }
        if (S_ISDIR(target.st_mode) || !(target.st_mode & S_IWUSR)) { close(in); return Fail(ERROR_ACCESS_DENIED); }
    }
    std::string temp;
    int out = OpenReplacement(to, &temp);
    if (out < 0) {
        close(in);
        return FailWithErrno();
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) { if (errno == EINTR) continue; ok = false; break; }
        // write may take only part of the data. If 40000 of 65536 bytes go out, the next turn
        // sends the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer.data() + done, size_t(n - done));
            if (w < 0) { if (errno == EINTR) continue; ok = false; break; }
            done += w;
        }
        if (!ok) break;
    }
    // Taken before the closes, which may overwrite errno. Later failures store their own value
    // here.
    int savedErrno = errno;
    close(in);
    if (ok && fsync(out) != 0) { ok = false; savedErrno = errno; }
    close(out);
    if (ok) {
        int r = failIfExists ? RenameNoReplace(temp, to) : rename(temp.c_str(), to.c_str());
        if (r != 0) { ok = false; savedErrno = errno; }
    }
    if (!ok) {
        unlink(temp.c_str());
        // unlink may have changed errno, so the error that caused the failure is put back before
        // it is reported.
        errno = savedErrno;
        if (savedErrno == EEXIST) return Fail(ERROR_FILE_EXISTS);
        return FailWithErrno();
    }
    return true;
}

// The old low-level calls number their files; 0 and -1 are never handed out.
std::mutex g_hfileLock;
std::vector<HANDLE>& HfileTable()
{
    // The table starts with one unused entry, so the first handle is numbered 1.
    static std::vector<HANDLE> table(1, nullptr);
    return table;
}

HFILE HfileFor(HANDLE h)
{
    std::lock_guard<std::mutex> lock(g_hfileLock);
    auto& table = HfileTable();
    // The lowest free slot is taken first, so a number comes back into use after _lclose.
    for (size_t i = 1; i < table.size(); ++i)
        if (!table[i]) { table[i] = h; return HFILE(i); }
    table.push_back(h);
    return HFILE(table.size() - 1);
}

HANDLE HandleOfHfile(HFILE hf)
{
    std::lock_guard<std::mutex> lock(g_hfileLock);
    auto& table = HfileTable();
    // Gives null for 0, for HFILE_ERROR and for numbers past the table. A number already closed
    // also yields null, from its emptied slot.
    if (hf <= 0 || size_t(hf) >= table.size()) return nullptr;
    return table[size_t(hf)];
}

struct GlobalBlock {
    // Stored in front of the caller's bytes, where GlobalSize finds it.
    size_t size;
    // Brings the header to 16 bytes on 64-bit systems, so the memory after it keeps malloc's
    // 16-byte alignment.
    size_t reserved;
};

} // namespace

// Share mode, security attributes, template handle and flags have no effect here. Writing with
// CREATE_ALWAYS or TRUNCATE_EXISTING goes to a temporary file, and the target keeps its old
// content until the handle is closed successfully.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE)
{
    std::string host;
    if (!MapOrFail(lpFileName, &host)) return INVALID_HANDLE_VALUE;
    bool wantRead = dwDesiredAccess & GENERIC_READ;
    bool wantWrite = dwDesiredAccess & GENERIC_WRITE;
    int access = wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY;

    struct stat st;
    // Kept for the end as well, where it decides whether ERROR_ALREADY_EXISTS is reported.
    bool exists = stat(host.c_str(), &st) == 0;
    // Only regular files: a pipe or a device in a file's place would hang or misbehave.
    if (exists && !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Tested explicitly because a replacement never opens the target for writing, and rename asks
    // only for rights on the folder. Without this a read-only file would be replaced.
    if (exists && wantWrite && !(st.st_mode & S_IWUSR)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }

    auto* file = new FileObject;
    file->hostPath = host;
    bool replace = false;
    switch (dwCreationDisposition) {
    case CREATE_NEW:
        // O_EXCL makes an existing file fail with EEXIST, in one step with the creation.
        // O_NONBLOCK, here and below, keeps the open from waiting if a pipe has taken the name
        // since the stat.
        file->fd = open(host.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
        break;
    case CREATE_ALWAYS:
        replace = wantWrite;
        if (!replace) file->fd = open(host.c_str(), access | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
        break;
    case OPEN_EXISTING:
        file->fd = open(host.c_str(), access | O_CLOEXEC | O_NONBLOCK);
        break;
    case OPEN_ALWAYS:
        file->fd = open(host.c_str(), access | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        break;
    case TRUNCATE_EXISTING:
        // No system call fails in this case, so errno is set by hand for the error handling below.
        if (!exists) { errno = ENOENT; break; }
        replace = wantWrite;
        break;
    default:
        delete file;
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (replace) {
        // The folder must exist as it would for a direct create.
        std::string folder = std::filesystem::path(host).parent_path().string();
        struct stat fst;
        if (stat(folder.empty() ? "/" : folder.c_str(), &fst) != 0 || !S_ISDIR(fst.st_mode)) errno = ENOTDIR;
        else file->fd = OpenReplacement(host, &file->tempPath);
    }
    // Temporary files come fresh from mkostemp and need no such check.
    if (file->fd >= 0 && file->tempPath.empty()) {
        // The name may have changed since it was looked at: the open itself must be a regular file.
        struct stat opened;
        if (fstat(file->fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            close(file->fd);
            file->fd = -1;
            errno = EACCES;
        } else {
            // Nonblocking mode was wanted for the open alone, so it is cleared before the handle
            // is used.
            fcntl(file->fd, F_SETFL, fcntl(file->fd, F_GETFL) & ~O_NONBLOCK);
        }
    }
    if (file->fd < 0) {
        // Saved first, since deleting the object may change errno.
        int err = errno;
        delete file;
        // When the file would have been created, ENOENT can only mean that part of its folder path
        // is missing. When it had to exist already, ENOENT is about the file itself.
        if (err == EEXIST) SetLastError(ERROR_FILE_EXISTS);
        else if (err == ENOENT && dwCreationDisposition != OPEN_EXISTING && dwCreationDisposition != TRUNCATE_EXISTING)
            SetLastError(ERROR_PATH_NOT_FOUND);
        else SetLastError(ErrorFromErrno(err));
        return INVALID_HANDLE_VALUE;
    }
    (void)dwFlagsAndAttributes;
    HANDLE h = RegisterObject(file);
    // Like the old system: success on a file that was there says so.
    SetLastError(exists && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nToRead, LPDWORD lpRead, LPOVERLAPPED)
{
    auto* file = ObjectOf<FileObject>(hFile, KernelObject::Kind::File);
    if (lpRead) *lpRead = 0;
    if (!file) return FALSE;
    if (nToRead && !lpBuffer) return Fail(ERROR_INVALID_PARAMETER);
    DWORD total = 0;
    // Keeps reading until the request is met or the file ends. With 30 bytes left, a request for
    // 100 returns TRUE with a count of 30, and the next one TRUE with 0.
    while (total < nToRead) {
        ssize_t n = read(file->fd, static_cast<char*>(lpBuffer) + total, nToRead - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Reports the bytes that had already arrived before the error.
            if (lpRead) *lpRead = total;
            return FailWithErrno();
        }
        if (n == 0) break;
        total += DWORD(n);
    }
    if (lpRead) *lpRead = total;
    return TRUE;
}

// Repeats partial writes until everything is out, so TRUE means the count equals nToWrite. For a
// replaced file the bytes are still only in the temporary file.
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nToWrite, LPDWORD lpWritten, LPOVERLAPPED)
{
    auto* file = ObjectOf<FileObject>(hFile, KernelObject::Kind::File);
    if (lpWritten) *lpWritten = 0;
    if (!file) return FALSE;
    if (nToWrite && !lpBuffer) return Fail(ERROR_INVALID_PARAMETER);
    DWORD total = 0;
    while (total < nToWrite) {
        ssize_t n = write(file->fd, static_cast<const char*>(lpBuffer) + total, nToWrite - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A later write that succeeds does not clear this: the replacement is already lost,
            // and Close will drop it.
            file->writeFailed = true;
            if (lpWritten) *lpWritten = total;
            return FailWithErrno();
        }
        total += DWORD(n);
    }
    if (lpWritten) *lpWritten = total;
    return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistance, LONG* lpDistanceHigh, DWORD dwMoveMethod)
{
    auto* file = ObjectOf<FileObject>(hFile, KernelObject::Kind::File);
    if (!file) return INVALID_SET_FILE_POINTER;
    // The low half goes in unsigned so that its sign cannot overwrite the high half. High 1 and
    // low 0x10 give 0x100000010; high -1 and low -16 give -16. Without a high half the low one is
    // a signed 32-bit distance.
    int64_t distance = lpDistanceHigh ? ((int64_t(*lpDistanceHigh) << 32) | uint32_t(lDistance)) : int64_t(lDistance);
    int whence = dwMoveMethod == FILE_BEGIN ? SEEK_SET : dwMoveMethod == FILE_CURRENT ? SEEK_CUR : dwMoveMethod == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    off_t pos = lseek(file->fd, off_t(distance), whence);
    if (pos < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceHigh) *lpDistanceHigh = LONG(uint64_t(pos) >> 32);
    else if (uint64_t(pos) > 0xFFFFFFFEu) {
        // Without a high half the largest position that can be returned is 0xFFFFFFFE, because
        // 0xFFFFFFFF is the failure value.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high half, 0xFFFFFFFF may be a genuine low half. The cleared error lets the caller
    // tell it from a failure.
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(pos) & 0xFFFFFFFFu);
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    auto* file = ObjectOf<FileObject>(hFile, KernelObject::Kind::File);
    if (!file) return INVALID_FILE_SIZE;
    struct stat st;
    if (fstat(file->fd, &st) != 0) {
        FailWithErrno();
        return INVALID_FILE_SIZE;
    }
    uint64_t size = uint64_t(st.st_size);
    if (lpFileSizeHigh) *lpFileSizeHigh = DWORD(size >> 32);
    // Cleared because a size whose low half is 0xFFFFFFFF looks the same as INVALID_FILE_SIZE.
    SetLastError(ERROR_SUCCESS);
    return DWORD(size & 0xFFFFFFFFu);
}

BOOL SetEndOfFile(HANDLE hFile)
{
    auto* file = ObjectOf<FileObject>(hFile, KernelObject::Kind::File);
    if (!file) return FALSE;
    // The current position becomes the file's length: it cuts off what follows, or extends the
    // file with zeros when the position is past the end.
    off_t pos = lseek(file->fd, 0, SEEK_CUR);
    if (pos < 0 || ftruncate(file->fd, pos) != 0) {
        file->writeFailed = true;
        return FailWithErrno();
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile)
{
    auto* file = ObjectOf<FileObject>(hFile, KernelObject::Kind::File);
    if (!file) return FALSE;
    // For a file being replaced this flushes the temporary file; the target still changes only at
    // close.
    if (fsync(file->fd) != 0) return FailWithErrno();
    return TRUE;
}

BOOL DeleteFileA(LPCSTR lpFileName)
{
    std::string host;
    if (!MapOrFail(lpFileName, &host)) return FALSE;
    struct stat st;
    // lstat looks at a link itself, which is also what unlink removes.
    if (lstat(host.c_str(), &st) != 0) return FailWithErrno();
    // unlink asks only for rights on the folder, so a read-only file has to be refused here.
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    if (unlink(host.c_str()) != 0) return FailWithErrno();
    return TRUE;
}

BOOL MoveFileA(LPCSTR lpExisting, LPCSTR lpNew) { return MoveFileExA(lpExisting, lpNew, MOVEFILE_COPY_ALLOWED); }

BOOL MoveFileExA(LPCSTR lpExisting, LPCSTR lpNew, DWORD dwFlags)
{
    std::string from, to;
    if (!MapOrFail(lpExisting, &from) || !MapOrFail(lpNew, &to)) return FALSE;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return FailWithErrno();
    bool replace = dwFlags & MOVEFILE_REPLACE_EXISTING;
    if (replace) {
        struct stat target;
        // rename would replace a read-only file without complaint, so the target is tested first.
        // A missing target passes.
        if (lstat(to.c_str(), &target) == 0 && (S_ISDIR(target.st_mode) || !(target.st_mode & S_IWUSR)))
            return Fail(ERROR_ACCESS_DENIED);
    }
    int r = replace ? rename(from.c_str(), to.c_str()) : RenameNoReplace(from, to);
    if (r == 0) return TRUE;
    if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    if (errno == EXDEV && !S_ISDIR(st.st_mode) && (dwFlags & MOVEFILE_COPY_ALLOWED || !replace)) {
        // Reached when the two paths lie on different file systems. The source is removed only
        // after the complete copy has its final name, so a failure leaves it in place.
        if (!CopyContents(from, to, !replace)) return FALSE;
        unlink(from.c_str());
        return TRUE;
    }
    return FailWithErrno();
}

BOOL CopyFileA(LPCSTR lpExisting, LPCSTR lpNew, BOOL bFailIfExists)
{
    std::string from, to;
    if (!MapOrFail(lpExisting, &from) || !MapOrFail(lpNew, &to)) return FALSE;
    return CopyContents(from, to, bFailIfExists != FALSE) ? TRUE : FALSE;
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
    std::string host;
    if (!MapOrFail(lpPathName, &host)) return FALSE;
    if (mkdir(host.c_str(), 0777) != 0) {
        // mkdir reports ENOENT when a parent folder is missing. Only the last folder of the path
        // is created.
        if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
        return FailWithErrno();
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR lpPathName)
{
    std::string host;
    if (!MapOrFail(lpPathName, &host)) return FALSE;
    if (rmdir(host.c_str()) != 0) return FailWithErrno();
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR lpFileName)
{
    std::string host;
    if (!MapOrFail(lpFileName, &host)) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        FailWithErrno();
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(st);
}

BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes)
{
    std::string host;
    if (!MapOrFail(lpFileName, &host)) return FALSE;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return FailWithErrno();
    // Succeeds without changing anything, because on a directory the write bit decides whether
    // entries can be added or removed.
    if (S_ISDIR(st.st_mode)) return TRUE;
    mode_t mode = st.st_mode & 07777;
    // Setting read-only clears the write bit for owner, group and others, while clearing it gives
    // back the owner's alone: 0666 becomes 0444 and then 0644.
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY) mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else mode |= S_IWUSR;
    if (chmod(host.c_str(), mode) != 0) return FailWithErrno();
    return TRUE;
}

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string text = lpFileName;
    // Splits the text at its last separator of either kind. "data\*.sav" gives the folder "data\"
    // and the pattern "*.sav"; "C:*.txt" gives "C:\" and "*.txt"; a bare "*.txt" searches ".".
    size_t cut = text.find_last_of("\\/");
    std::string folderPart = cut == std::string::npos ? "." : text.substr(0, cut + 1);
    if (cut == std::string::npos && text.size() >= 2 && text[1] == ':') folderPart = text.substr(0, 2) + "\\";
    std::string pattern = cut == std::string::npos ? (text.size() >= 2 && text[1] == ':' ? text.substr(2) : text) : text.substr(cut + 1);
    // A path that ends in a separator names no file to look for.
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string folder;
    if (!MapOrFail(folderPart.c_str(), &folder)) return INVALID_HANDLE_VALUE;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto* find = new FindObject;
    find->folder = folder;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Leaves out replacements still being written, which would otherwise show up as files, and
        // names too long for the result structure.
        if (name == "." || name == ".." || IsOwnTempName(name) || name.size() >= MAX_PATH) continue;
        if (WildcardMatchNoCase(pattern.c_str(), name.c_str())) find->names.push_back(name);
    }
    closedir(dir);
    // The old file system listed names in order without regard to case.
    std::sort(find->names.begin(), find->names.end(), [](const std::string& a, const std::string& b) {
        int c = CompareNoCase(a, b);
        // Names that differ only in case fall back to byte order, so the listing comes out the
        // same whatever order readdir uses.
        return c != 0 ? c < 0 : a < b;
    });
    // Tries names until one can still be read, so a handle exists only if there is a first result
    // to go with it.
    while (find->next < find->names.size()) {
        if (FillFindData(folder, find->names[find->next++], lpFindFileData)) {
            SetLastError(ERROR_SUCCESS);
            return RegisterObject(find);
        }
    }
    delete find;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    auto* find = ObjectOf<FindObject>(hFindFile, KernelObject::Kind::Find);
    if (!find) return FALSE;
    if (!lpFindFileData) return Fail(ERROR_INVALID_PARAMETER);
    // The index moves on even when a name fails, so vanished files are skipped and not tried
    // again.
    while (find->next < find->names.size())
        if (FillFindData(find->folder, find->names[find->next++], lpFindFileData)) return TRUE;
    return Fail(ERROR_NO_MORE_FILES);
}

BOOL FindClose(HANDLE hFindFile)
{
    // Checks the kind first, so that a handle of another kind is not closed through this call.
    if (!ObjectOf<FindObject>(hFindFile, KernelObject::Kind::Find)) return FALSE;
    return CloseHandle(hFindFile);
}

HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                          DWORD dwMaximumSizeLow, LPCSTR)
{
    auto* file = ObjectOf<FileObject>(hFile, KernelObject::Kind::File);
    if (!file) return nullptr;
    if (flProtect != PAGE_READONLY) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    struct stat st;
    if (fstat(file->fd, &st) != 0) {
        FailWithErrno();
        return nullptr;
    }
    uint64_t size = (uint64_t(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    // A requested size of 0 means the whole file.
    if (size == 0) size = uint64_t(st.st_size);
    // A size still 0 here means the file is empty, and mmap rejects a length of 0. A size beyond
    // the file is refused because a read-only mapping cannot make the file grow.
    if (size == 0 || size > uint64_t(st.st_size)) {
        SetLastError(size == 0 ? ERROR_FILE_INVALID : ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto* mapping = new MappingObject;
    mapping->fd = fcntl(file->fd, F_DUPFD_CLOEXEC, 0);
    mapping->size = size;
    if (mapping->fd < 0) {
        delete mapping;
        FailWithErrno();
        return nullptr;
    }
    return RegisterObject(mapping);
}

LPVOID MapViewOfFile(HANDLE hMapping, DWORD dwDesiredAccess, DWORD dwOffsetHigh, DWORD dwOffsetLow, size_t cbToMap)
{
    auto* mapping = ObjectOf<MappingObject>(hMapping, KernelObject::Kind::Mapping);
    if (!mapping) return nullptr;
    if (dwDesiredAccess != FILE_MAP_READ) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    uint64_t offset = (uint64_t(dwOffsetHigh) << 32) | dwOffsetLow;
    // mmap takes only offsets that are multiples of the page size: with 4096-byte pages 8192 is
    // accepted and 5000 is not. An offset below the size also keeps the subtractions that follow
    // from wrapping.
    if (offset >= mapping->size || offset % uint64_t(sysconf(_SC_PAGESIZE)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A length of 0 maps the rest: size 10000 at offset 8192 gives 1808 bytes.
    size_t length = cbToMap ? cbToMap : size_t(mapping->size - offset);
    if (length > mapping->size - offset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* view = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, mapping->fd, off_t(offset));
    if (view == MAP_FAILED) {
        FailWithErrno();
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_viewLock);
    Views()[view] = length;
    return view;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress)
{
    size_t length = 0;
    {
        std::lock_guard<std::mutex> lock(g_viewLock);
        auto it = Views().find(lpBaseAddress);
        // Only the exact address returned by MapViewOfFile is known here. A pointer into the
        // middle of a view, or a second unmap, fails.
        if (it == Views().end()) return Fail(ERROR_INVALID_PARAMETER);
        length = it->second;
        // The entry goes before the memory does. Once unmapped, the address may be given to a new
        // view on another thread, whose entry would then be the one erased.
        Views().erase(it);
    }
    munmap(const_cast<void*>(lpBaseAddress), length);
    return TRUE;
}

HFILE _lopen(LPCSTR lpPathName, int iReadWrite)
{
    // The low two bits choose the access and the rest are ignored. A value that is neither
    // OF_WRITE nor OF_READWRITE opens for reading.
    int mode = iReadWrite & 3;
    DWORD access = mode == OF_WRITE ? GENERIC_WRITE : mode == OF_READWRITE ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
    HANDLE h = CreateFileA(lpPathName, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return HFILE_ERROR;
    return HfileFor(h);
}

HFILE _lcreat(LPCSTR lpPathName, int iAttribute)
{
    // CREATE_ALWAYS with write access goes through a temporary file, so the new content takes the
    // file's name only at _lclose.
    HANDLE h = CreateFileA(lpPathName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           (iAttribute & 1) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return HFILE_ERROR;
    return HfileFor(h);
}

UINT _lread(HFILE hFile, LPVOID lpBuffer, UINT uBytes)
{
    DWORD read = 0;
    // A count below uBytes means the end of the file was reached. Failure is HFILE_ERROR as an
    // unsigned value, which callers must test before using the count.
    if (!ReadFile(HandleOfHfile(hFile), lpBuffer, uBytes, &read, nullptr)) return UINT(HFILE_ERROR);
    return read;
}

UINT _lwrite(HFILE hFile, LPCSTR lpBuffer, UINT uBytes)
{
    DWORD written = 0;
    if (!WriteFile(HandleOfHfile(hFile), lpBuffer, uBytes, &written, nullptr)) return UINT(HFILE_ERROR);
    return written;
}

LONG _llseek(HFILE hFile, LONG lOffset, int iOrigin)
{
    DWORD pos = SetFilePointer(HandleOfHfile(hFile), lOffset, nullptr, DWORD(iOrigin));
    if (pos == INVALID_SET_FILE_POINTER) return HFILE_ERROR;
    return LONG(pos);
}

HFILE _lclose(HFILE hFile)
{
    HANDLE h = HandleOfHfile(hFile);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return HFILE_ERROR;
    }
    {
        std::lock_guard<std::mutex> lock(g_hfileLock);
        // The number is freed before the handle is closed, so it never leads to a dead handle. The
        // lock is released first because closing may wait for the disk.
        HfileTable()[size_t(hFile)] = nullptr;
    }
    // For a file from _lcreat a failure here means that the new content did not replace the old.
    return CloseHandle(h) ? 0 : HFILE_ERROR;
}

bool PlatformReplaceFile(const char* gamePath, const void* pData, size_t cbData)
{
    // WriteFile counts in 32 bits, so a larger size would be cut short by the cast.
    if (cbData > 0xFFFFFFFFu) return Fail(ERROR_INVALID_PARAMETER);
    HANDLE h = CreateFileA(gamePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    if (!WriteFile(h, pData, DWORD(cbData), &written, nullptr)) {
        // Closing removes the temporary file and may set an error of its own. The write's error is
        // the one callers should see.
        DWORD error = GetLastError();
        CloseHandle(h);
        SetLastError(error);
        return false;
    }
    // The close syncs the data and renames it into place, so its result decides whether the file
    // was replaced at all.
    return CloseHandle(h) != FALSE;
}

void PlatformRemoveStaleTempFiles(const std::string& hostFolder)
{
    DIR* dir = opendir(hostFolder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsOwnTempName(name)) continue;
        const std::string path = hostFolder + "/" + name;
        // O_NOFOLLOW refuses links, and O_NONBLOCK keeps a pipe with a matching name from blocking
        // the scan.
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        // OpenReplacement locks its file, and the lock goes away when the writer closes it or
        // dies. Getting the lock without waiting therefore shows that no writer still holds the
        // file open.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            Trace("files: removing %s, left behind by an unfinished write", path.c_str());
            unlink(path.c_str());
        }
        // Also gives up the lock taken above.
        close(fd);
    }
    closedir(dir);
}

HGLOBAL GlobalAlloc(UINT uFlags, size_t dwBytes)
{
    // The limit of 2^40 bytes also keeps the addition of the header size below from overflowing.
    if (dwBytes > (size_t(1) << 40)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* raw = (uFlags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(GlobalBlock) + dwBytes) : std::malloc(sizeof(GlobalBlock) + dwBytes);
    if (!raw) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* block = static_cast<GlobalBlock*>(raw);
    block->size = dwBytes;
    // The caller gets the address just past the header. GlobalFree and GlobalSize step back by one
    // header, so they must be given exactly this pointer.
    return block + 1;
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    // Null is accepted and does nothing. The null result is the Win32 sign of success.
    if (hMem) std::free(static_cast<GlobalBlock*>(hMem) - 1);
    return nullptr;
}

// Blocks never move, so the handle is the pointer itself and no locks are counted.
LPVOID GlobalLock(HGLOBAL hMem) { return hMem; }
// FALSE is what Win32 returns when no locks remain; it does not signal a failure here.
BOOL GlobalUnlock(HGLOBAL) { return FALSE; }
// Returns the size that was asked for, without the header, and 0 for null.
size_t GlobalSize(HGLOBAL hMem) { return hMem ? (static_cast<GlobalBlock*>(hMem) - 1)->size : 0; }
