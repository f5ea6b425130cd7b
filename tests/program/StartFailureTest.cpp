// A start that fails on a missing or damaged library says why in a message box that
// reads even without the text table, and leaves the process with status 1, never the 0
// of a quit.
#include "ProgramRunner.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A game folder of the test's own: links to the starter data but for one library, which
// is left out or replaced by bytes that are no library.
fs::path GameFolderWithout(const std::string& library, bool bDamaged)
{
    char tmpl[] = "/tmp/kvstartXXXXXX";
    if (!mkdtemp(tmpl)) return {};
    const fs::path root = tmpl;
    for (const auto& entry : fs::directory_iterator(GameFolder()))
        if (entry.path().filename() != library) fs::create_symlink(entry.path(), root / entry.path().filename());
    if (bDamaged) std::ofstream(root / library, std::ios::binary) << "not a library at all";
    return root;
}

// The text of the first message box the run wrote to standard error.
std::string MessageBoxText(const std::string& err)
{
    const std::string key = "message box \"Kolvane\": ";
    const size_t at = err.find(key);
    if (at == std::string::npos) return {};
    const size_t from = at + key.size();
    return err.substr(from, err.find(" -> ", from) - from);
}

} // namespace

TEST(StartFailure, ALibraryMissingOrDamagedIsNamedAndEndsWithStatusOne)
{
    struct Case {
        const char* library;
        bool bDamaged;
        const char* message;
    } cases[] = {
        {"mm.QBL", true, "Could not open the menu library."},
        {"mm.QBL", false, "Could not open the menu library."},
        {"textures.QBL", false, "Could not open the data libraries."},
        {"data0.QBL", true, "Could not open the data libraries."},
    };
    for (const Case& c : cases) {
        const fs::path root = GameFolderWithout(c.library, c.bDamaged);
        ASSERT_FALSE(root.empty());
        ProgramRunOptions options;
        options.env["KOLVANE_ROOT"] = root.string();
        options.script = "5000 close\n";
        options.timeoutSeconds = 60;
        ProgramRun run = RunProgram(options);
        const std::string what = std::string(c.library) + (c.bDamaged ? " damaged" : " missing");
        ASSERT_FALSE(run.timedOut) << what;
        EXPECT_EQ(run.signal, 0) << what << run.err;
        EXPECT_EQ(run.status, 1) << what << run.err;
        EXPECT_EQ(MessageBoxText(run.err), c.message) << what << run.err;
        fs::remove_all(root);
    }
}
