// A game folder of its own for the key tests: the key map file lives in its data folder.
#pragma once

#include "input/KeyMap.h"

#include "win/platform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Building one points the platform at a fresh temporary folder, so a CKeyMap made afterwards loads
// and saves there. Declare it before the map.
class KeyTestFolder {
public:
    KeyTestFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvkeys-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a writable,
        // zero-terminated buffer.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        m_root = mkdtemp(buffer.data());
        std::filesystem::create_directories(m_root / "game" / "data");
        std::filesystem::create_directories(m_root / "user");
        PlatformSetFoldersForTest((m_root / "game").string(), (m_root / "user").string());
    }
    ~KeyTestFolder()
    {
        std::error_code ec;
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(m_root, ec);
    }
    std::filesystem::path KeyFile() const { return m_root / "game" / "data" / CKeyMap::kFileName; }
    // The temporary stream closes at the end of the statement, so the bytes can be read back at
    // once.
    void WriteKeyFile(const std::string& bytes) const { std::ofstream(KeyFile(), std::ios::binary) << bytes; }
    // A missing file reads as an empty string, just like an empty one.
    std::string ReadKeyFile() const
    {
        std::ifstream in(KeyFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_root;
};
