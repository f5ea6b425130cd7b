// A private temporary folder removed at the end of a test.
#pragma once

#include "win/platform.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/kvengineXXXXXX";
        m_path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    const std::string& Root() const { return m_path; }
    // Makes "game" (with "data" and "textures") and "user" inside, and gives them to the program
    // as its game folder and its per-user folder.
    void UseAsGameFolders() const
    {
        std::filesystem::create_directories(Path("game/data"));
        std::filesystem::create_directories(Path("game/textures"));
        std::filesystem::create_directories(Path("user"));
        PlatformSetFoldersForTest(Path("game"), Path("user"));
    }

private:
    std::string m_path;
};
