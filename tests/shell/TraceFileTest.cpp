#include "ProgramRunner.h"
#include "ShellTestFolder.h"
#include "shell/TraceFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ShellTestFolders& f = ShellFolders();
        for (const char* name : {"trace2.txt", "btrace.txt", "t.txt"}) std::filesystem::remove(f.user + "/" + name);
    }
    std::string User(const char* name) { return ShellFolders().user + "/" + name; }
};

}  // namespace

TEST_F(TraceTest, TraceFileCreateAppendAndEmptyPath)
{
    CTraceFile file;
    const std::string path = PlatformGamePathOf(User("t.txt"));
    WriteHostFile(User("t.txt"), "old");

    file.Open(path.c_str(), true);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_STREQ(file.GetPath(), path.c_str());
    _lwrite(file.GetHandle(), "+new", 4);
    file.Close();
    EXPECT_EQ(ReadHostFile(User("t.txt")), "old+new");
    EXPECT_STREQ(file.GetPath(), "");

    file.Open(path.c_str(), false);  // create truncates
    ASSERT_TRUE(file.IsOpen());
    file.Close();
    EXPECT_EQ(ReadHostFile(User("t.txt")), "");

    std::filesystem::remove(User("t.txt"));
    file.Append(path.c_str());  // missing file: created
    EXPECT_TRUE(file.IsOpen());
    file.Close();
    EXPECT_TRUE(std::filesystem::exists(User("t.txt")));

    file.Open("", true);
    EXPECT_FALSE(file.IsOpen());
    file.Open(nullptr, false);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.m_nLevel, 2);
}

TEST_F(TraceTest, BugTraceBuffersAndWritesOutPastTheLimit)
{
    CBugTrace log("c:\\trace2.txt", "c:\\btrace.txt");
    log.m_bDebugger = false;
    for (int i = 0; i < 100; ++i) log.Printf(1, "line %d", i);
    EXPECT_EQ(log.m_Lines.size(), 100u);
    log.Printf(2, "other category");  // not in the mask
    EXPECT_EQ(log.m_Lines.size(), 100u);
    log.Write(1, "the 101st");
    EXPECT_TRUE(log.m_Lines.empty());
    const std::string text = ReadHostFile(User("trace2.txt"));
    EXPECT_EQ(text.substr(0, 11), "[0] line 0\n");
    EXPECT_NE(text.find("[0] the 101st\n"), std::string::npos);

    // Owner-only, and never written through a link.
    struct stat st {};
    ASSERT_EQ(stat(User("trace2.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TraceTest, BugTraceFormattingAndSwitchingOff)
{
    CBugTrace log("c:\\trace2.txt", "c:\\btrace.txt");
    log.m_bDebugger = false;
    log.m_bNewline = false;
    log.m_bPrefix = false;
    log.Write(1, "ab");
    log.PrintfDefault("%s", "cd");
    log.Write(1, nullptr);
    log.Flush();
    EXPECT_EQ(ReadHostFile(User("trace2.txt")), "abcd");

    log.m_bEnabled = false;
    log.Printf(1, "ignored");
    log.Flush();
    log.Close();
    EXPECT_EQ(ReadHostFile(User("trace2.txt")), "abcd");

    // A very long line is cut at the format buffer, never past it.
    CBugTrace big(nullptr, "c:\\btrace.txt");
    big.m_bDebugger = false;
    big.m_bPrefix = false;
    const std::string huge(10000, 'z');
    big.Printf(1, "%s", huge.c_str());
    ASSERT_EQ(big.m_Lines.size(), 1u);
    EXPECT_EQ(big.m_Lines.front().size(), 4095u);
}

TEST_F(TraceTest, LinkInPlaceOfTheLogIsNotFollowed)
{
    const std::string target = User("victim.txt");
    WriteHostFile(target, "keep");
    ASSERT_EQ(symlink(target.c_str(), User("trace2.txt").c_str()), 0);
    {
        CBugTrace log("c:\\trace2.txt", "c:\\btrace.txt");
        log.m_bDebugger = false;
        log.Write(1, "x");
        log.Flush();  // the log cannot be opened: the fallback file takes the lines
    }
    EXPECT_EQ(ReadHostFile(target), "keep");
    EXPECT_NE(ReadHostFile(User("btrace.txt")).find("x"), std::string::npos);
    std::filesystem::remove(User("trace2.txt"));
    std::filesystem::remove(target);
}

// The developer log writes the lines it still holds when the program ends, after other static
// objects may have gone: the folders its path is mapped through must still stand then. The test
// starts this test program again to run the part below alone (its own end must not be this
// process's, whose folders its clean-up would take): a log that could not be opened holds a line,
// the folder comes back, and the program ends the usual way. The line is in the fallback file, and
// the end raises no fault (the sanitizer builds end a program with a failure status on a read of
// freed memory).
TEST(TraceAtTheProgramsEnd, TheHeldLinesPart)
{
    const char* pszRoot = std::getenv("KOLVANE_TRACE_END_ROOT");
    if (!pszRoot || !*pszRoot) GTEST_SKIP() << "run by LinesHeldAtTheProgramsEndReachTheFallbackFile";
    const std::filesystem::path root = pszRoot;
    const std::string user = (root / "user").string();
    PlatformSetFoldersForTest((root / "game").string(), user);
    std::filesystem::remove_all(user);  // the log cannot be opened now
    g_BugTrace.m_bEnabled = true;
    g_BugTrace.m_dwMask = 1;
    g_BugTrace.Printf(1, "held to the end");
    std::filesystem::create_directories(user);
    std::exit(0);
}

TEST_F(TraceTest, LinesHeldAtTheProgramsEndReachTheFallbackFile)
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("kolvane-trace-end-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "game");
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::filesystem::path out = root / "out.txt";
    const int pid = SpawnProcess({self.string(), "--gtest_filter=TraceAtTheProgramsEnd.TheHeldLinesPart"},
                                 {{"KOLVANE_TRACE_END_ROOT", root.string()}}, {}, out, out);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << ReadHostFile(out.string());
    const std::string text = ReadHostFile((root / "user" / "btrace.txt").string());
    EXPECT_NE(text.find("held to the end"), std::string::npos) << text;
    std::filesystem::remove_all(root);
}
