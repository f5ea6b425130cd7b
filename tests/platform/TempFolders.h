// A fresh game folder and per-user folder for one test, removed afterwards.
#pragma once

#include "win/platform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Makes a uniquely named directory under the system's temporary one, points the platform layer at
// its two subfolders for the object's lifetime, and deletes the whole tree on destruction.
struct TempFolders {
    std::filesystem::path root;
    std::filesystem::path game;
    std::filesystem::path user;

    TempFolders()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvplat-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy of the
        // pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        root = mkdtemp(buffer.data());
        game = root / "game";
        user = root / "user";
        std::filesystem::create_directories(game);
        std::filesystem::create_directories(user);
        PlatformSetFoldersForTest(game.string(), user.string());
    }
    ~TempFolders()
    {
        std::error_code ec;
        // Gives the owner full rights on the root again, since a test may have taken them away;
        // the error code keeps the destructor from throwing.
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root, ec);
    }

    // Creates missing parent folders first and replaces an existing file's content.
    static void Write(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::string GamePath(const std::filesystem::path& path) { return PlatformGamePathOf(path.string()); }
};
