// Folders for one launcher test: a per-user folder holding the registry, a game folder and
// a "disc" folder for the start-up menu, both with blanks in their names, and the log the
// stand-in programs write. Removed afterwards.
#pragma once

#include "ProgramRunner.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

struct LauncherFolders {
    std::filesystem::path root;
    std::filesystem::path config;   // XDG_CONFIG_HOME
    std::filesystem::path game;     // "Game Folder"
    std::filesystem::path disc;     // "Menu Disc"
    std::filesystem::path log;

    LauncherFolders()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvlaunch-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        root = mkdtemp(buffer.data());
        config = root / "config";
        game = root / "Game Folder";
        disc = root / "Menu Disc";
        log = root / "log.txt";
        for (const auto& folder : {config / "kolvane", game, disc}) std::filesystem::create_directories(folder);
    }
    ~LauncherFolders()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    static void Write(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A host path as the game writes paths.
    static std::string GamePath(const std::filesystem::path& path)
    {
        std::string s = path.string();
        for (char& c : s)
            if (c == '/') c = '\\';
        return s;
    }

    // The registry's line for ExePath, written as it stands (the file's own quoting rules apply).
    void SetExePathLine(const std::string& line) const
    {
        Write(config / "kolvane" / "registry.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quob\\Kolvane]\n" + line + "\n");
    }
    void SetExePath(const std::filesystem::path& path) const { SetExePathLine("ExePath=" + GamePath(path)); }

    // A stand-in program in a folder, with the statuses its runs leave with.
    static void InstallStub(const std::filesystem::path& folder, const std::string& name,
                            const std::vector<std::string>& statuses = {})
    {
        std::filesystem::copy_file(KV_LAUNCHER_STUB, folder / name, std::filesystem::copy_options::overwrite_existing);
        std::string text;
        for (const auto& s : statuses) text += s + "\n";
        if (!statuses.empty()) Write(folder / (name + ".statuses"), text);
    }
    // A copy of one of the built programs (its folder is the copy's).
    static void InstallProgram(const std::filesystem::path& folder, const std::string& name)
    {
        std::filesystem::copy_file(GameFolder() / name, folder / name, std::filesystem::copy_options::overwrite_existing);
    }

    // The log's lines once it has at least `count` of them (or after a few seconds).
    std::vector<std::string> WaitForLog(size_t count) const
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            std::vector<std::string> lines = LogLines();
            if (lines.size() >= count || std::chrono::steady_clock::now() > deadline) return lines;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The line a stand-in writes: name, folder, no descriptor of ours, arguments.
    static std::string Started(const std::string& name, const std::filesystem::path& folder,
                               const std::vector<std::string>& args = {})
    {
        std::string line = name + "|" + folder.string() + "|fds=0";
        for (const auto& a : args) line += "|" + a;
        return line;
    }

    // Runs a program of the given folder with the folders' environment.
    ProgramRun Run(const std::filesystem::path& program, ProgramRunOptions options = {}) const
    {
        options.program = program.string();
        options.env["XDG_CONFIG_HOME"] = config.string();
        options.env["KV_STUB_LOG"] = log.string();
        options.env["KOLVANE_ROOT"] = program.parent_path().string();
        return RunProgram(options);
    }
};
