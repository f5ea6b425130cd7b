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
inline std::string Line(int nMs, const std::string& line) { return std::to_string(nMs) + " " + line + "\n"; }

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
        const std::string program = (GameFolder() / "lobbyserver").string();
        const pid_t pid = fork();
        if (pid == 0) {
            const int fdOut = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fdIn, 0);
            dup2(fdOut, 1);
            dup2(fdOut, 2);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        return pid;
    }

    std::filesystem::path m_folder;
    std::string m_lobbyName;
    uint16_t m_nPort;
    std::vector<std::string> m_extra;
    pid_t m_pid = -1;
};
