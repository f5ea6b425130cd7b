// The game program's own front end in a game folder of the test's own: a career ("Player.dat")
// and, beside the settings file's profiles, a Skirmish profile "Quick" of one minute; the
// program started on the game-for menu (/SINGLE) with the trace on, headless on the virtual
// clock (one 300 ms step a frame).
#pragma once

#include "match/Countries.h"

#include "ProgramRunner.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

inline std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The private game folder with a career and the profile "Quick"; removed with the object.
class CSetupGameFolder {
public:
    CSetupGameFolder() : m_root(PrivateGameFolder())
    {
        namespace fs = std::filesystem;
        if (m_root.empty()) return;
        // The selection here chooses among the starter levels: the countries' landscapes of the
        // campaign (copies of them) leave the folder.
        for (int n = 1; n <= kCountryCount; ++n) fs::remove(m_root / (std::string(GetCountryNameEnglish(n)) + ".LND"));
        std::ofstream(m_root / "data" / "Player.dat", std::ios::binary);
        const fs::path ini = m_root / "data" / "KOLVANE.INI";
        std::string text = FileText(ini);
        text = std::regex_replace(text, std::regex("Num\\.0\\.0=1\\r?\\n"), "Num.0.0=2\nP0.0.2=0.0.Quick\n");
        text += "\n[0.0.Quick]\nPlayStyle=0\nStyle=0\nTime.Total=1\n";
        std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
    }
    ~CSetupGameFolder()
    {
        std::error_code ec;
        if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
    }
    CSetupGameFolder(const CSetupGameFolder&) = delete;
    CSetupGameFolder& operator=(const CSetupGameFolder&) = delete;
    const std::filesystem::path& Root() const { return m_root; }
    std::string Ini() const { return FileText(m_root / "data" / "KOLVANE.INI"); }

private:
    std::filesystem::path m_root;
};

inline ProgramRunOptions SetupRunOptions(const CSetupGameFolder& folder, const std::string& script)
{
    ProgramRunOptions options;
    options.args = {"/SINGLE"};
    options.env["KOLVANE_ROOT"] = folder.Root().string();
    options.env["KOLVANE_TRACE"] = "1";
    options.virtualStepMs = 300;
    options.timeoutSeconds = 300;
    options.script = script;
    return options;
}
