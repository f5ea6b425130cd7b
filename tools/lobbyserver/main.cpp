// lobbyserver: the stand-in online lobby.
//   lobbyserver [--db=FILE] [--lobby=NAME] [--listen=ADDRESS] [--port=N] [--min-version=A.B.C.D]
//               [--start-gap=MS]
//               [--launch-game=NAME | --scenario=FILE [--files=FOLDER]]
//   lobbyserver [--db=FILE] --add-user NAME      (the password is read from standard input)
//   lobbyserver [--db=FILE] --dump-results       (the stored game results, one line each)
// It listens on this machine alone (127.0.0.1) unless --listen names another address, and says
// where it listens when it starts. It runs until it is interrupted or terminated. With
// --launch-game the first two users who log on are put into a game of that name, which starts
// a few seconds later, hosted by the first of them. A scenario file (its grammar is at the top
// of LobbyScenario.cpp) seeds rooms, games and tournaments and boots, announces and launches.
// --start-gap=MS tells a game's players of its start one after the other, MS apart, the host
// first (a test's players then join the game's session in turn).
#include "LobbyAccounts.h"
#include "LobbyScenario.h"
#include "LobbyServer.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include <termios.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_bStop{false};
void OnSignal(int) { g_bStop = true; }

bool StartsWith(const std::string& s, const char* pszPrefix, std::string* pRest)
{
    const size_t n = std::strlen(pszPrefix);
    if (s.compare(0, n, pszPrefix) != 0) return false;
    *pRest = s.substr(n);
    return true;
}

bool ParseVersion(const std::string& text, uint32_t* pdwVersion)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255)
        return false;
    *pdwVersion = a << 24 | b << 16 | c << 8 | d;
    return true;
}

int Usage(const char* pszWhy)
{
    std::fprintf(stderr, "lobbyserver: %s\n", pszWhy);
    std::fprintf(stderr, "usage: lobbyserver [--db=FILE] [--lobby=NAME] [--listen=ADDRESS] [--port=N] [--launch-game=NAME] "
                         "[--scenario=FILE] [--files=FOLDER] [--min-version=A.B.C.D] [--start-gap=MS]\n       lobbyserver [--db=FILE] --add-user NAME  "
                         "(password on standard input)\n       lobbyserver [--db=FILE] --dump-results\n");
    return 2;
}

// The password of a new user: one line of standard input, not echoed on a terminal.
bool ReadPassword(std::string* pPassword)
{
    const bool bTerminal = isatty(STDIN_FILENO);
    termios saved{};
    if (bTerminal && tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= tcflag_t(~ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        std::fprintf(stderr, "Password: ");
    }
    const bool bRead = bool(std::getline(std::cin, *pPassword));
    if (bTerminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    if (!pPassword->empty() && pPassword->back() == '\r') pPassword->pop_back();
    return bRead;
}

} // namespace

int main(int argc, char** argv)
{
    std::string db = "lobby.db", addUser, launchGame, scenarioFile;
    bool bFilesGiven = false, bDumpResults = false;
    LobbyServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        if (StartsWith(arg, "--db=", &value)) db = value;
        else if (StartsWith(arg, "--lobby=", &value)) options.lobbyName = value;
        else if (StartsWith(arg, "--listen=", &value)) options.listenAddress = value;
        else if (StartsWith(arg, "--port=", &value)) {
            char* pEnd = nullptr;
            const unsigned long n = std::strtoul(value.c_str(), &pEnd, 10);
            if (value.empty() || *pEnd || n == 0 || n > 65535) return Usage("the port is 1 to 65535");
            options.port = uint16_t(n);
        } else if (StartsWith(arg, "--start-gap=", &value)) {
            char* pEnd = nullptr;
            const unsigned long n = std::strtoul(value.c_str(), &pEnd, 10);
            if (value.empty() || *pEnd || n > 10000) return Usage("the start gap is 0 to 10000 ms");
            options.dwStartGapMs = uint32_t(n);
        } else if (StartsWith(arg, "--min-version=", &value)) {
            if (!ParseVersion(value, &options.dwMinimumVersion)) return Usage("a version is A.B.C.D");
        } else if (StartsWith(arg, "--launch-game=", &value)) {
            if (value.empty() || value.size() > 63) return Usage("a game's name is 1 to 63 characters");
            launchGame = value;
        } else if (StartsWith(arg, "--files=", &value)) {
            if (value.empty()) return Usage("--files names a folder");
            options.filesFolder = value;
            bFilesGiven = true;
        } else if (StartsWith(arg, "--scenario=", &value)) {
            if (value.empty()) return Usage("--scenario names a file");
            scenarioFile = value;
        } else if (arg == "--add-user" && i + 1 < argc) addUser = argv[++i];
        else if (arg == "--dump-results") bDumpResults = true;
        else return Usage(("unknown argument \"" + arg + "\"").c_str());
    }
    std::string error;
    if (!launchGame.empty() && !scenarioFile.empty()) return Usage("--launch-game and --scenario do not go together");
    if (!launchGame.empty()) options.scenario = LaunchGameScenario(launchGame);
    if (!scenarioFile.empty() && !LoadLobbyScenario(scenarioFile, &options.scenario, &error)) {
        std::fprintf(stderr, "lobbyserver: %s\n", error.c_str());
        return 2;
    }
    // The scenario's files are beside it unless --files says where.
    if (!bFilesGiven && !scenarioFile.empty())
        options.filesFolder = std::filesystem::path(scenarioFile).parent_path().string();
    if (options.filesFolder.empty()) options.filesFolder = ".";
    CLobbyAccounts accounts;
    if (!accounts.Open(db, &error)) {
        std::fprintf(stderr, "lobbyserver: %s\n", error.c_str());
        return 1;
    }
    if (bDumpResults) {
        accounts.DumpResults(stdout);
        return 0;
    }
    if (!addUser.empty()) {
        std::string password;
        if (!ReadPassword(&password)) return Usage("no password on standard input");
        const bool bAdded = accounts.AddUser(addUser, password, &error);
        std::fill(password.begin(), password.end(), '\0');
        if (!bAdded) {
            std::fprintf(stderr, "lobbyserver: %s\n", error.c_str());
            return 1;
        }
        std::printf("lobbyserver: user \"%s\" added\n", addUser.c_str());
        return 0;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    CLobbyServer server(&accounts);
    if (!server.Start(options, &error)) {
        std::fprintf(stderr, "lobbyserver: %s\n", error.c_str());
        return 1;
    }
    const bool bLoopback = options.listenAddress == "127.0.0.1" || options.listenAddress == "localhost";
    std::printf("lobbyserver: lobby \"%s\" listening on %s port %u%s\n", options.lobbyName.c_str(),
                options.listenAddress.empty() ? "every address" : options.listenAddress.c_str(),
                unsigned(options.port ? options.port : DPLAY_DEFAULT_PORT),
                bLoopback ? " (this machine only)" : " (log-ons cross the network readable: the lobby's cipher is no protection)");
    std::fflush(stdout);
    while (!g_bStop) {
        if (server.Poll() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("lobbyserver: stopped\n");
    return 0;
}
