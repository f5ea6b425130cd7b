// Whole matches of the runner with the match screen: the corpus's join-group scenario gives the
// same slices whether the match screen's windows run every frame (the radio messages, the
// command panel and the resource window drawn into its screenshots) or no frame is drawn.
#include "../support/FileContents.h"
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(InterfaceMatch, TheWindowsOfTheScreenLeaveTheWorldAlone)
{
    char tmpl[] = "/tmp/kvuimatchXXXXXX";
    const fs::path folder = mkdtemp(tmpl);
    const std::string match = std::string(KV_CORPUS_DIR) + "/joingroup.match";
    const ProgramRun quiet = RunMatchRunner({"--time=60000", "--log=" + (folder / "quiet.log").string(), match});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    const ProgramRun drawn = RunMatchRunner({"--time=60000", "--screenshots=1",
                                            "--screenshot-folder=" + folder.string(),
                                            "--log=" + (folder / "drawn.log").string(), match});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const std::string a = ReadFileText(folder / "quiet.log"), b = ReadFileText(folder / "drawn.log");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, ReadFileText(match.substr(0, match.size() - 6) + ".log")) << "the corpus's own log";
    std::error_code ec;
    if (!HasFailure()) fs::remove_all(folder, ec);
}

} // namespace
