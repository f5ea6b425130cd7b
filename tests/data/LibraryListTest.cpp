// Every library the build made passes the lister's check: its directory sorted in
// the reader's order, each member readable and its checksum right.
#include <gtest/gtest.h>

#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct ListRun {
    int status = -1;
    std::string out;
};

// Runs the lister on one library and collects what it prints.
ListRun RunLister(const fs::path& library)
{
    ListRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string program = KOLVANE_QBLLIST, path = library.string();
    char* argv[] = {program.data(), path.data(), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        run.out.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

TEST(StarterLibraries, EveryLibraryOfTheGameFolderPassesTheListersCheck)
{
    // the libraries beside the program and those of the data folder
    std::vector<fs::path> libraries;
    for (const fs::path& folder : {fs::path(KOLVANE_GAME_FOLDER), fs::path(KOLVANE_GAME_FOLDER) / "data"})
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string ext = entry.path().extension().string();
            if (ext == ".QBL" || ext == ".qbl")
                libraries.push_back(entry.path());
        }
    EXPECT_GE(libraries.size(), 5u);
    for (const fs::path& library : libraries) {
        ListRun run = RunLister(library);
        EXPECT_EQ(run.status, 0) << library << "\n" << run.out;
        EXPECT_EQ(run.out.find("FAULT"), std::string::npos) << run.out;
    }
}

TEST(StarterLibraries, TheLibrariesTheGameOpensHoldWhatItLooksFor)
{
    struct Case {
        const char* library;
        const char* member;
    };
    // The three libraries of start-up, the menu library, and a member of each
    // that the front end reads.
    const Case cases[] = {
        {"mm.QBL", "gtext.txt"},     {"mm.QBL", "lang.dat"},    {"data0.QBL", "pushbut.wav"},
        {"data0.QBL", "FntMM.QFT"},  {"data0.QBL", "Font15.QFT"}, {"models.QBL", "mainloop.a3d"}, {"models.QBL", "mainb3 2.a3d"},
        {"data0.QBL", "wndmm.bmp"},  {"data0.QBL", "cursarrw.bmp"}, {"textures.QBL", "mb01.bmp"},
        {"textures.QBL", "SKY.BMP"},
    };
    for (const Case& c : cases) {
        fs::path path = fs::path(KOLVANE_GAME_FOLDER) / c.library;
        ASSERT_TRUE(fs::exists(path)) << path;
        if (!c.member)
            continue;
        ListRun run = RunLister(path);
        EXPECT_NE(run.out.find(std::string(c.member) + " "), std::string::npos) << c.library << " lacks " << c.member;
    }
}

} // namespace
