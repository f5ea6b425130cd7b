// The stand-in lobby server as a program of the game folder, run by a test: its users added
// through its --add-user (the password on its standard input), then the server itself on a
// port of 127.0.0.1 until the test stops it; what it wrote is its log.
#pragma once

#include "FileContents.h"
#include "ProgramRunner.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// What the lobby's program tests share: the test lobby's name, the login window's password
// field as the input script clicks it, and a line of an input script.
inline constexpr const char* kLobbyName = "Test Lobby";
inline constexpr const char* kPasswordField = "click 420 191";

// The settings file of a test's game folder without the starter's lobby account ("MultiPlay"
// and the account it names), so that the accounts a test appends are the ones read: the first
// of two sections of one name is the one that counts.
inline void DropStarterLobbyAccount(const std::filesystem::path& ini)
{
    std::string text = ReadFileText(ini), kept;
    bool bSkipping = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        if (!line.empty() && line[0] == '[') bSkipping = line.rfind("[MultiPlay]", 0) == 0 || line.rfind("[Kolvane Lobby]", 0) == 0;
        if (!bSkipping) kept += line;
        at = end;
    }
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << kept;
}
inline std::string Line(int nMs, const std::string& line) { return std::to_string(nMs) + " " + line + "\n"; }
// A line that holds the game's script until its trace says the text, at most nLimitMs; the lines
// after it keep their distance from it.
inline std::string WaitLine(int nMs, int nLimitMs, const std::string& text)
{
    return Line(nMs, "wait " + std::to_string(nLimitMs) + " " + text);
}
// The game's trace as its login window opens.
inline constexpr const char* kLoginWindowOpens = "Front-end command 19012";

// The test lobby's account in the settings file of a game folder (root), pointing at the
// server's port on 127.0.0.1, with the user's details saved: the lobby mode logs on at once.
inline void WriteSavedLobbyAccount(const std::filesystem::path& root, uint16_t nLobbyPort, const char* pszUser,
                                   const char* pszPassword)
{
    DropStarterLobbyAccount(root / "data" / "KOLVANE.INI");
    std::ofstream ini(root / "data" / "KOLVANE.INI", std::ios::app);
    ini << "\n[MultiPlay]\nNumLobby=1\nLobby1=" << kLobbyName << "\nDefLobby=1\n";
    ini << "\n[" << kLobbyName << "]\nServerAddress=127.0.0.1\nServerPort=" << nLobbyPort
        << "\ntcpip=1\nUserName=" << pszUser << "\nPassword=" << pszPassword << "\nSaveDetails=1\n";
}
// A run of the game of that folder in lobby mode on the real clock, its trace on, its game
// sessions on the port, driven by the script.
inline ProgramRunOptions LobbyModeRun(const std::filesystem::path& root, uint16_t nGamePort, const std::string& script,
                                      int nTimeoutSeconds)
{
    ProgramRunOptions options;
    options.args = {"/LOBBY"};
    options.env["KOLVANE_ROOT"] = root.string();
    options.env["KOLVANE_TRACE"] = "1";
    options.env["KOLVANE_DPLAY_PORTS"] = std::to_string(nGamePort);
    options.script = script;
    options.timeoutSeconds = nTimeoutSeconds;
    options.virtualStepMs = 0;
    return options;
}

class CLobbyServerProcess {
public:
    CLobbyServerProcess(const std::filesystem::path& folder, std::string lobbyName, uint16_t nPort,
                        std::vector<std::string> extra = {})
        : m_folder(folder), m_lobbyName(std::move(lobbyName)), m_nPort(nPort), m_extra(std::move(extra))
    {
    }
    ~CLobbyServerProcess() { Stop(); }

    // Adds a user; true when the program says it did.
    bool AddUser(const std::string& name, const std::string& password)
    {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const pid_t pid = Spawn({"--db=" + Db(), "--add-user", name}, fds[0], m_folder / "add-user.txt");
        close(fds[0]);
        const std::string line = password + "\n";
        const bool bWritten = write(fds[1], line.data(), line.size()) == ssize_t(line.size());
        close(fds[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        return bWritten && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Starts the server and waits until it says where it listens; false when it does not.
    bool Start()
    {
        const int fdNull = open("/dev/null", O_RDONLY);
        std::vector<std::string> args = {"--db=" + Db(), "--lobby=" + m_lobbyName, "--port=" + std::to_string(m_nPort)};
        args.insert(args.end(), m_extra.begin(), m_extra.end());
        m_pid = Spawn(args, fdNull, m_folder / "server.txt");
        close(fdNull);
        for (int i = 0; i < 500; ++i) {
            if (Log().find("listening") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Runs the server with its usual words and the extra ones to its end (a start that fails);
    // its exit status, or -1 when it is still running after 10 s (then it is stopped).
    int RunToEnd()
    {
        const int fdNull = open("/dev/null", O_RDONLY);
        std::vector<std::string> args = {"--db=" + Db(), "--lobby=" + m_lobbyName, "--port=" + std::to_string(m_nPort)};
        args.insert(args.end(), m_extra.begin(), m_extra.end());
        const pid_t pid = Spawn(args, fdNull, m_folder / "server.txt");
        close(fdNull);
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    void Stop()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    std::string Log() const { return ReadFileText(m_folder / "server.txt"); }
    std::string Db() const { return (m_folder / "lobby.db").string(); }

private:
    pid_t Spawn(const std::vector<std::string>& args, int fdIn, const std::filesystem::path& output)
    {
        std::vector<std::string> words{(GameFolder() / "lobbyserver").string()};
        words.insert(words.end(), args.begin(), args.end());
        return SpawnProcess(words, {}, {}, output, output, fdIn);
    }

    std::filesystem::path m_folder;
    std::string m_lobbyName;
    uint16_t m_nPort;
    std::vector<std::string> m_extra;
    pid_t m_pid = -1;
};

// A lobby user of the program tests and his player set-up's last choice of camouflage and
// insignia (each his own: the room's set-up takes no insignia another player has).
struct LobbyProgramUser {
    const char* pszName;
    const char* pszPassword;
    const char* pszCamo;
    const char* pszInsignia;
};

// The lobby set-up screen's buttons for the play style, the game options and the arena, and the
// play style menu's Full Strategy.
inline constexpr const char* kSetupPlayStyle = "click 92 138";
inline constexpr const char* kSetupGameOptions = "click 92 184";
inline constexpr const char* kSetupArena = "click 92 386";
inline constexpr const char* kSetupFullStrategy = "click 320 206";

// The player set-up's last choice of camouflage and insignia in the settings file's own player
// section of a game folder (root): each player of a room his own, as the room's set-up takes no
// insignia another player has.
inline void WritePlayerArt(const std::filesystem::path& root, const char* pszCamo, const char* pszInsignia)
{
    const std::filesystem::path path = root / "data" / "KOLVANE.INI";
    std::string text = ReadFileText(path);
    const std::string head = "[Player]\n";
    const std::string lines = std::string("Camo=") + pszCamo + "\nInsignia=" + pszInsignia + "\n";
    const size_t at = text.find(head);
    if (at == std::string::npos) text += "\n" + head + lines;
    else text.insert(at + head.size(), lines);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
