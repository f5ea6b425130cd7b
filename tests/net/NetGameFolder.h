// The private game folder of a program run of the network tests (its own settings file, the
// starter data linked), removed with the object.
#pragma once

#include "FileContents.h"
#include "ProgramRunner.h"

#include <filesystem>
#include <string>

class CNetGameFolder {
public:
    CNetGameFolder() : m_root(PrivateGameFolder()) {}
    ~CNetGameFolder()
    {
        std::error_code ec;
        if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
    }
    CNetGameFolder(const CNetGameFolder&) = delete;
    CNetGameFolder& operator=(const CNetGameFolder&) = delete;
    const std::filesystem::path& Root() const { return m_root; }
    std::string Ini() const { return ReadFileText(m_root / "data" / "KOLVANE.INI"); }

private:
    std::filesystem::path m_root;
};
