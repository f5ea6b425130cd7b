// A game folder of the test's own (its data folder holding the settings file the test
// writes), made the program's folders for the test's length; and the texts of the text
// table that a test reads, each "T" and its number, so that a summary shows which text
// stands where.
#pragma once

#include "ScratchFolder.h"

#include "shell/GameText.h"

#include "win/platform.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class SetupTestFolder {
public:
    SetupTestFolder() : m_folder("kvsetup")
    {
        std::filesystem::create_directories(m_folder / "game" / "data");
        std::filesystem::create_directories(m_folder / "user");
        m_oldGame = PlatformGameFolder();
        m_oldUser = PlatformUserFolder();
        PlatformSetFoldersForTest((m_folder / "game").string(), (m_folder / "user").string());
    }
    ~SetupTestFolder() { PlatformSetFoldersForTest(m_oldGame, m_oldUser); }

    std::filesystem::path Game() const { return m_folder / "game"; }
    std::filesystem::path Data() const { return m_folder / "game" / "data"; }
    std::filesystem::path Ini() const { return Data() / "KOLVANE.INI"; }
    void WriteIni(const std::string& text) const { std::ofstream(Ini(), std::ios::binary) << text; }
    std::string IniText() const
    {
        std::ifstream in(Ini(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    ScratchFolder m_folder;
    std::string m_oldGame, m_oldUser;
};

// Texts "T<number>" for the numbers from..to of the text table.
inline void NumberTexts(int nFrom, int nTo)
{
    for (int n = nFrom; n <= nTo; ++n) SetGameText(n, ("T" + std::to_string(n)).c_str());
}
