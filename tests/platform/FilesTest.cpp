/*
 * Exercises the Win32-style file calls on a POSIX host: names with backslashes and in any letter
 * case are turned into host paths, and files are opened, searched, moved, mapped into memory and
 * replaced. The path and file tests begin with a TempFolders object, which gives a game folder for
 * relative names and a user folder for names on c:, and must exist before the first call. They set
 * files up on one side and check them on the other, through the calls or directly on the host.
 * Error codes are read straight after the failing call, as a later call may change them.
 */
#include "TempFolders.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sizes the string from the file, then cuts it to the bytes really read, so a short read gives a
// shorter text and no trailing zeros. A file that can't be opened gives "<missing>", which differs
// from the empty string of an empty file.
std::string ReadWhole(const char* gamePath)
{
    HANDLE h = CreateFileA(gamePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string text(GetFileSize(h, nullptr), '\0');
    DWORD got = 0;
    ReadFile(h, text.data(), DWORD(text.size()), &got, nullptr);
    CloseHandle(h);
    return text.substr(0, got);
}

// Succeeds only if both the write and the close do. The close stands first in the return
// expression so that the handle is released even after a failed write; with the operands swapped,
// && would skip it.
bool WriteWhole(const char* gamePath, const std::string& text)
{
    HANDLE h = CreateFileA(gamePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
    return CloseHandle(h) && ok;
}

} // namespace

TEST(PathMapping, GamePathsLandInTheirFolders)
{
    TempFolders folders;
    TempFolders::Write(folders.game / "data" / "kolvane.ini", "x");
    // Foo and FOO can lie side by side only on a case-sensitive host, which this setup needs to
    // tell an exact match from one that ignores case.
    TempFolders::Write(folders.game / "Mixed" / "Foo", "exact");
    TempFolders::Write(folders.game / "Mixed" / "FOO", "upper");
    TempFolders::Write(folders.game / "kolvane", "program");
    std::string g = folders.game.string(), u = folders.user.string();
    // Each row pairs a game name with its host path. Parts that exist take their spelling on disk
    // and the others keep the given one: DATA\Sub\New.txt becomes data/Sub/New.txt, as only data
    // exists. For Mixed\foo both Foo and FOO match, and FOO wins because 'O' (0x4F) sorts before
    // 'o' (0x6F).
    struct Case {
        std::string gamePath;
        std::string expected;
    } cases[] = {
        {"data\\KOLVANE.INI", g + "/data/kolvane.ini"},
        {"DATA\\Sub\\New.txt", g + "/data/Sub/New.txt"},
        {".\\data\\..\\Data\\.\\kolvane.ini", g + "/data/kolvane.ini"},
        {"data//kolvane.ini", g + "/data/kolvane.ini"},
        {"c:\\trace2.txt", u + "/trace2.txt"},
        {"C:\\resources\\Soft Device Soft Driver\\root", u + "/resources/Soft Device Soft Driver/root"},
        {"Mixed\\Foo", g + "/Mixed/Foo"},   // the exact name wins
        {"Mixed\\foo", g + "/Mixed/FOO"},   // else the first match in byte order
        {"Kolvane.exe", g + "/kolvane"},      // programs have no ".exe" here
        {"Setup.exe", g + "/Setup.exe"},
        {TempFolders::GamePath(folders.game) + "\\DATA\\kolvane.INI", g + "/data/kolvane.ini"},
    };
    for (const auto& c : cases) {
        std::string host;
        ASSERT_TRUE(PlatformMapPath(c.gamePath.c_str(), &host)) << c.gamePath;
        EXPECT_EQ(host, c.expected) << c.gamePath;
    }
}

// Climbing is measured against the folder a name starts from: data\..\..\x goes down one level and
// up two, so it ends outside. Names on c: are held back in the same way, and an empty name is
// refused too.
TEST(PathMapping, NamesThatClimbOutAreRefused)
{
    TempFolders folders;
    for (const char* bad : {"..\\outside.txt", "data\\..\\..\\x", "c:\\..\\x", "c:..\\..\\x", ""}) {
        std::string host, error;
        EXPECT_FALSE(PlatformMapPath(bad, &host, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        // The open call must refuse the name as well, not just the mapping: CREATE_ALWAYS would
        // otherwise leave a file outside, which the check after the loop looks for.
        EXPECT_EQ(CreateFileA(bad, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE) << bad;
    }
    EXPECT_FALSE(fs::exists(folders.root / "outside.txt"));
}

TEST(PathMapping, CurrentFolderMovesRelativeNames)
{
    TempFolders folders;
    fs::create_directories(folders.game / "Plans");
    ASSERT_TRUE(SetCurrentDirectoryA("plans"));
    ASSERT_TRUE(WriteWhole("a.pln", "plan"));
    EXPECT_EQ(TempFolders::Read(folders.game / "Plans" / "a.pln"), "plan");
    std::string host;
    // From Plans one .. still lands in the game folder and is allowed, while two would leave it.
    // The current folder shifts where names start, not how far they may climb.
    EXPECT_TRUE(PlatformMapPath("..\\top.txt", &host));
    EXPECT_EQ(host, folders.game.string() + "/top.txt");
    EXPECT_FALSE(PlatformMapPath("..\\..\\x", &host));
    ASSERT_TRUE(SetCurrentDirectoryA(".."));
}

TEST(Files, WrittenAndReadBackWithoutRegardToCase)
{
    TempFolders folders;
    ASSERT_TRUE(CreateDirectoryA("Replays", nullptr));
    // This has to find Replays despite the other case; a plain host call would make a second
    // folder beside it.
    EXPECT_FALSE(CreateDirectoryA("replays", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(WriteWhole("Replays\\Game1.DAT", "abc"));
    EXPECT_EQ(ReadWhole("replays\\game1.dat"), "abc");
    EXPECT_EQ(GetFileAttributesA("REPLAYS"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    // Which part is missing decides the code: a missing last name in an existing folder is
    // ERROR_FILE_NOT_FOUND, a missing folder on the way is ERROR_PATH_NOT_FOUND, even for
    // CREATE_ALWAYS, which makes files but no folders.
    EXPECT_EQ(GetFileAttributesA("replays\\none.dat"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(CreateFileA("nofolder\\x.dat", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST(Files, PositionsSizesAndOpenModes)
{
    TempFolders folders;
    HANDLE h = CreateFileA("f.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    // Four back from the end of ten bytes is position 6, and the new position counted from the
    // start is returned. The read of 8 then finds only bytes 6 to 9.
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
    char buffer[8] = {};
    ASSERT_TRUE(ReadFile(h, buffer, 8, &n, nullptr));
    EXPECT_EQ(n, 4u); // a short read at the end is no error
    EXPECT_EQ(std::string(buffer, 4), "6789");
    // SetEndOfFile cuts at the current position. After the read that is 10, which would leave the
    // size as it was, so the pointer has to move to 5 first.
    SetFilePointer(h, 5, nullptr, FILE_BEGIN);
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 5u);
    ASSERT_TRUE(CloseHandle(h));
    // No handle is opened between the two closes, so the old value can't have been given to
    // another file, and the second close must fail.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(CreateFileA("f.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_EQ(CreateFileA("g.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // A folder is no file.
    fs::create_directories(folders.game / "dir");
    EXPECT_EQ(CreateFileA("dir", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST(Files, MoveRefusesToOverwrite)
{
    TempFolders folders;
    TempFolders::Write(folders.game / "a.txt", "A");
    TempFolders::Write(folders.game / "b.txt", "B");
    // B.TXT means the existing b.txt, so this is a clash. A lookup by exact bytes would miss it
    // and leave two files whose names differ only in case.
    EXPECT_FALSE(MoveFileA("a.txt", "B.TXT"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(TempFolders::Read(folders.game / "a.txt"), "A");
    EXPECT_EQ(TempFolders::Read(folders.game / "b.txt"), "B");
    EXPECT_TRUE(MoveFileA("a.txt", "c.txt"));
    EXPECT_FALSE(fs::exists(folders.game / "a.txt"));
    EXPECT_EQ(TempFolders::Read(folders.game / "c.txt"), "A");
    EXPECT_TRUE(MoveFileExA("c.txt", "b.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(TempFolders::Read(folders.game / "b.txt"), "A");
    // TRUE makes the copy fail if the target exists, which a file copied onto itself always meets.
    EXPECT_FALSE(CopyFileA("b.txt", "b.txt", TRUE));
    EXPECT_TRUE(CopyFileA("b.txt", "d.txt", TRUE));
    EXPECT_EQ(TempFolders::Read(folders.game / "d.txt"), "A");
}

TEST(Files, ReadOnlyFilesMustBeMadeWritableBeforeDeleting)
{
    TempFolders folders;
    TempFolders::Write(folders.game / "replays" / "r.dat", "x");
    ASSERT_TRUE(SetFileAttributesA("replays\\r.dat", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA("replays\\r.dat"), DWORD(FILE_ATTRIBUTE_READONLY));
    // On POSIX the folder's permissions decide about deleting, not the file's, so a bare unlink
    // would remove a read-only file. The refusal has to come from the call itself.
    EXPECT_FALSE(DeleteFileA("replays\\r.dat"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributesA("replays\\r.dat", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA("replays\\r.dat"));
    EXPECT_FALSE(fs::exists(folders.game / "replays" / "r.dat"));
}

// A write that fails and a writer that dies both leave the old file whole.
TEST(Files, ReplacementIsAtomic)
{
    TempFolders folders;
    TempFolders::Write(folders.game / "save.sav", "old contents");
    // Scenario 0 lets the write fail and then closes; scenario 1 writes ten bytes and ends without
    // closing. Each runs in a child, because the size limit holds for a whole process and, with
    // the hard limit lowered too, an ordinary process can't raise it again.
    for (int scenario = 0; scenario < 2; ++scenario) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            HANDLE h = CreateFileA("save.sav", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            // The exit code tells the parent what went wrong: 10 the open failed, 11 the oversized
            // write passed, 12 the close reported success after the failed write. _exit ends the
            // child at once, so it never returns into the test framework as a second copy of the
            // test run.
            if (h == INVALID_HANDLE_VALUE) _exit(10);
            std::string big(4096, 'n');
            DWORD n = 0;
            if (scenario == 0) {
                // The file may not grow past 100 bytes: the write fails.
                signal(SIGXFSZ, SIG_IGN);
                // SIGXFSZ has to be ignored before the write: its default action kills the
                // process, and the write would never return its error.
                struct rlimit limit = {100, 100};
                setrlimit(RLIMIT_FSIZE, &limit);
                if (WriteFile(h, big.data(), DWORD(big.size()), &n, nullptr)) _exit(11);
                _exit(CloseHandle(h) ? 12 : 0);
            }
            WriteFile(h, big.data(), 10, &n, nullptr);
            _exit(0); // dies without closing
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << scenario;
        EXPECT_EQ(TempFolders::Read(folders.game / "save.sav"), "old contents") << scenario;
    }
    // Half-written files left by the dead writer never show in a search.
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // FindFirstFileA has already delivered one name, so counting starts at 1, and a final 1 means
    // save.sav alone.
    int count = 1;
    while (FindNextFileA(find, &data)) ++count;
    FindClose(find);
    EXPECT_EQ(count, 1);
    // And a good write replaces it.
    ASSERT_TRUE(PlatformReplaceFile("save.sav", "new", 3));
    EXPECT_EQ(TempFolders::Read(folders.game / "save.sav"), "new");
}

TEST(Files, TemporaryFilesOfDeadWritersAreRemoved)
{
    TempFolders folders;
    TempFolders::Write(folders.game / "save.sav", "old contents");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        HANDLE h = CreateFileA("save.sav", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n = 0;
        WriteFile(h, "half", 4, &n, nullptr);
        _exit(0); // dies without closing
    }
    int status = 0;
    // Waiting makes sure the writer is gone before the sweep has to tell dead writers from live
    // ones.
    waitpid(pid, &status, 0);
    // A live writer's file stays while the dead one's goes.
    HANDLE live = CreateFileA("other.sav", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(live, INVALID_HANDLE_VALUE);
    // Reads the host folder directly, because a search through the file calls hides these names,
    // and reads it anew at each call, so it can be used before and after the sweep.
    auto temporaries = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folders.game))
            if (e.path().filename().string().find(".kvtmp-") != std::string::npos) names.push_back(e.path().filename().string());
        return names;
    };
    ASSERT_EQ(temporaries().size(), 2u);
    PlatformRemoveStaleTempFiles(folders.game.string());
    std::vector<std::string> left = temporaries();
    ASSERT_EQ(left.size(), 1u);
    // rfind from position 0 can match only at the start, so this tests a prefix: the name that is
    // left must begin with a dot and the name of the live writer's target.
    EXPECT_EQ(left[0].rfind(".other.sav", 0), 0u) << left[0];
    EXPECT_TRUE(CloseHandle(live));
    EXPECT_TRUE(temporaries().empty());
    EXPECT_EQ(TempFolders::Read(folders.game / "save.sav"), "old contents");
}

// A plain open of a pipe may block until its other end is opened, so a missing type check can show
// as a hang here rather than as a failed expectation.
TEST(Files, OnlyRegularFilesAreOpened)
{
    TempFolders folders;
    ASSERT_EQ(mkfifo((folders.game / "pipe.dat").c_str(), 0600), 0);
    fs::create_directory(folders.game / "folder.dat");
    for (const char* name : {"pipe.dat", "folder.dat"}) {
        for (DWORD disposition : {DWORD(OPEN_EXISTING), DWORD(OPEN_ALWAYS), DWORD(CREATE_ALWAYS)}) {
            HANDLE h = CreateFileA(name, disposition == OPEN_EXISTING ? GENERIC_READ : GENERIC_WRITE, 0, nullptr,
                                   disposition, 0, nullptr);
            EXPECT_EQ(h, INVALID_HANDLE_VALUE) << name << " " << disposition;
            EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << name << " " << disposition;
        }
    }
    // Putting a new file in place by renaming it over the name would have swapped the pipe for a
    // regular file.
    EXPECT_TRUE(fs::is_fifo(folders.game / "pipe.dat"));
}

TEST(Files, SearchWithWildcards)
{
    TempFolders folders;
    for (const char* name : {"b.dat", "A.DAT", "c.txt", "ab.dat.bak"})
        TempFolders::Write(folders.game / "replays" / name, "1234");
    fs::create_directories(folders.game / "replays" / "sub.dat");
    // Names stand in the order the search must give, since whole vectors are compared. A pattern
    // has to cover the whole name, so *.dat leaves out ab.dat.bak, and ? stands for one character,
    // so ?.DAT leaves out sub.dat.
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"replays\\*.dat", {"A.DAT", "b.dat", "sub.dat"}},
        {"REPLAYS\\?.DAT", {"A.DAT", "b.dat"}},
        {"replays\\*", {"A.DAT", "ab.dat.bak", "b.dat", "c.txt", "sub.dat"}},
        {"replays\\c.txt", {"c.txt"}},
        {"replays\\*.wav", {}},
    };
    for (const auto& c : cases) {
        WIN32_FIND_DATAA data;
        std::vector<std::string> found;
        HANDLE find = FindFirstFileA(c.pattern, &data);
        if (find != INVALID_HANDLE_VALUE) {
            // The first call has already filled data, so the entry is used before the next one is
            // asked for.
            do {
                found.push_back(data.cFileName);
                if (found.back() == "sub.dat") EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
                else EXPECT_EQ(data.nFileSizeLow, 4u);
            } while (FindNextFileA(find, &data));
            EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
            FindClose(find);
        } else {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
        }
        EXPECT_EQ(found, c.names) << c.pattern;
    }
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA("nowhere\\*.dat", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST(Files, OldLowLevelCalls)
{
    TempFolders folders;
    HFILE out = _lcreat("cache.bin", 0);
    ASSERT_NE(out, HFILE_ERROR);
    EXPECT_EQ(_lwrite(out, "hello world", 11), 11u);
    EXPECT_EQ(_lclose(out), 0);
    HFILE in = _lopen("CACHE.BIN", OF_READ);
    ASSERT_NE(in, HFILE_ERROR);
    EXPECT_EQ(_llseek(in, 6, FILE_BEGIN), 6);
    char buffer[16] = {};
    // Position 6 skips "hello ", so 5 of the 16 bytes asked for are left, and the zeroed rest of
    // the buffer ends the string.
    EXPECT_EQ(_lread(in, buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(_lclose(in), 0);
    EXPECT_EQ(_lclose(in), HFILE_ERROR);
    EXPECT_EQ(_lopen("missing.bin", OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lread(12345, buffer, 1), UINT(HFILE_ERROR));
}

TEST(Files, MemoryMappedReadingOutlivesTheHandles)
{
    TempFolders folders;
    TempFolders::Write(folders.game / "sound.wav", "RIFF....WAVE");
    HANDLE file = CreateFileA("Sound.wav", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    // The view alone must keep the contents readable until it is unmapped, so both handles may go
    // first.
    CloseHandle(mapping);
    CloseHandle(file);
    EXPECT_EQ(std::memcmp(view, "RIFF....WAVE", 12), 0);
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_FALSE(UnmapViewOfFile(view));
    // An empty file cannot be mapped.
    TempFolders::Write(folders.game / "empty.wav", "");
    file = CreateFileA("empty.wav", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A failed mapping is a null handle, while a failed CreateFileA is INVALID_HANDLE_VALUE; the
    // two checks can't be exchanged.
    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    CloseHandle(file);
}

TEST(Files, ProgramTempAndWindowsFolders)
{
    TempFolders folders;
    char buffer[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    ASSERT_GT(n, 0u);
    std::string program(buffer, n);
    EXPECT_EQ(program.substr(0, program.rfind('\\')), TempFolders::GamePath(folders.game));
    // When the path doesn't fit, the buffer's size is returned and not the length needed, so only
    // the error code tells a cut path from one that fits exactly.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, 4), 4u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    n = GetWindowsDirectoryA(buffer, MAX_PATH);
    EXPECT_EQ(std::string(buffer, n), TempFolders::GamePath(folders.user));

    n = GetTempPathA(MAX_PATH, buffer);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(buffer[n - 1], '\\');
    std::string tempHost;
    ASSERT_TRUE(PlatformMapPath(buffer, &tempHost));
    struct stat st;
    ASSERT_EQ(stat(tempHost.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    char name[MAX_PATH];
    // Only the first three letters of the prefix are used, hence "\xxc" below. The number 0 makes
    // the call pick a free name and create the file, which the attribute check relies on.
    ASSERT_NE(GetTempFileNameA(buffer, "xxcab", 0, name), 0u);
    EXPECT_NE(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(std::string(name).find("\\xxc"), std::string::npos);
    EXPECT_TRUE(DeleteFileA(name));

    DWORD sectors = 0, bytes = 0, freeClusters = 0, total = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("c:\\", &sectors, &bytes, &freeClusters, &total));
    EXPECT_GT(uint64_t(sectors) * bytes, 0u);
}

TEST(Memory, GlobalBlocksAreZeroedWhenAsked)
{
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 100u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0);
    // GlobalFree returns null when it succeeds and the handle when it fails.
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(Errors, SystemTextsForErrorCodes)
{
    char text[256];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_NOT_FOUND, 0,
                             text, sizeof text, nullptr);
    EXPECT_EQ(std::string(text, n), "The system cannot find the file specified.\r\n");
    // Five bytes can't hold the text, and the call must return 0 rather than a cut text.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, text, 5, nullptr), 0u);
}
