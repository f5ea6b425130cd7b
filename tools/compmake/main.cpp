// compmake SOURCE-FOLDER OUT.QBL
// compmake --members SOURCE-FOLDER OUT-FOLDER
// Builds the component library from the text tables of SOURCE-FOLDER: "Weapon1.tab" to
// "Weapon4.tab", "country1.tab" to "country32.tab" and "units1.tab" become the members
// "Weapon1.dat" ... "units1.dat", and "strengths.txt" becomes the player set-up's "strengths.dat";
// the tournament's league draws "Draw1v1c.dat", "p16dw1v1.dat" and "p8dw1v1.dat" are built.
// Every member is read back by the game's own readers before the library is written, so a table the game would refuse is refused here. With
// --members the members are written loose into OUT-FOLDER instead (the fuzz seeds).
// compmake --favourites SOURCE-FOLDER OUT-FOLDER writes the favourite designs of
// "favourites.txt" as ".unt" files into OUT-FOLDER, their figures worked out by the game's
// design functions on the components of "Weapon1.tab", each checked as the game checks a file.
#include "ComponentTables.h"
#include "ToolFiles.h"

#include "DataLibrary.h"
#include "match/ComponentData.h"
#include "campaign/TournamentDraw.h"
#include "setup/DesignMaths.h"
#include "setup/Strengths.h"
#include "setup/UnitDesign.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

enum class Kind { Components, Country, Rows, Strengths };

bool AddMember(const fs::path& folder, const std::string& strStem, Kind kind, std::vector<DataLibraryMember>* pMembers)
{
    const fs::path source = folder / (strStem + (kind == Kind::Strengths ? ".txt" : ".tab"));
    std::string text, error;
    if (!kvtool::ReadWholeFile(source, text)) {
        std::fprintf(stderr, "compmake: cannot read %s\n", source.c_str());
        return false;
    }
    DataLibraryMember m;
    m.strName = strStem + ".dat";
    bool bOk = false;
    switch (kind) {
    case Kind::Components:
        bOk = compmake::BuildComponentFile(text, &m.data, &error) &&
              ReadComponentFile(m.data.data(), m.data.size(), 0, &error);
        break;
    case Kind::Country:
        bOk = compmake::BuildCountryFile(text, &m.data, &error) &&
              ApplyCountryFile(m.data.data(), m.data.size(), 0, &error);
        break;
    case Kind::Rows:
        bOk = compmake::BuildDesignRows(text, &m.data, &error) && CheckDesignRows(m.data.data(), m.data.size(), &error);
        break;
    case Kind::Strengths: {
        // The member is the text itself, every value as the game reads it.
        m.data.assign(text.begin(), text.end());
        StrengthTable table;
        const int nClamped = ParseStrengths(text.data(), text.size(), &table);
        size_t nLines = 0;
        for (char c : text) nLines += c == '\n';
        bOk = nClamped == 0 && nLines == kStrengthRows;
        if (!bOk) error = "32 lines of 12 values 0..100 are wanted";
        break;
    }
    }
    if (!bOk) {
        std::fprintf(stderr, "compmake: %s: %s\n", source.c_str(), error.c_str());
        return false;
    }
    pMembers->push_back(std::move(m));
    return true;
}

// The favourite designs of SOURCE-FOLDER/favourites.txt, one ".unt" file a row.
int WriteFavourites(const fs::path& folder, const fs::path& out)
{
    std::string text, error;
    std::vector<uint8_t> components, rows;
    if (!kvtool::ReadWholeFile(folder / "Weapon1.tab", text) || !compmake::BuildComponentFile(text, &components, &error) ||
        !ReadComponentFile(components.data(), components.size(), 0, &error)) {
        std::fprintf(stderr, "compmake: %s: %s\n", (folder / "Weapon1.tab").c_str(), error.c_str());
        return 1;
    }
    if (!kvtool::ReadWholeFile(folder / "favourites.txt", text) || !compmake::BuildDesignRows(text, &rows, &error)) {
        std::fprintf(stderr, "compmake: %s: %s\n", (folder / "favourites.txt").c_str(), error.c_str());
        return 1;
    }
    int nWritten = 0;
    for (size_t r = 0; r * kUnitDesignBytes < rows.size(); ++r) {
        UnitDesign design;
        ReadUnitDesign(rows.data() + r * kUnitDesignBytes, &design);
        if (design.nTypeCode == 0) continue;
        if (const char* pszFault = UnitDesignFault(design)) {
            std::fprintf(stderr, "compmake: favourite row %zu %s\n", r, pszFault);
            return 1;
        }
        DesignSheet sheet;
        UnitDesignToDesignSheet(&sheet, &design);
        sheet.nPlayer = 0;
        sheet.nKind = kDesignedUnitKind;
        RecalcDesignSheet(&sheet);
        UnitDesign file;
        DesignSheetToUnitDesign(&sheet, &file);
        file.fAmmoPercent = design.fAmmoPercent;
        if (!IsDesignNameAllowed(file.szName)) {
            std::fprintf(stderr, "compmake: favourite row %zu has no name a file may take\n", r);
            return 1;
        }
        std::vector<uint8_t> bytes(kUnitDesignBytes);
        WriteUnitDesign(file, bytes.data());
        error = kvtool::WriteFileAtomically(out / (std::string(file.szName) + ".unt"), bytes);
        if (!error.empty()) {
            std::fprintf(stderr, "compmake: %s\n", error.c_str());
            return 1;
        }
        ++nWritten;
    }
    ClearArmyData();
    return nWritten > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--favourites") {
        std::error_code ec;
        fs::create_directories(argv[3], ec);
        return WriteFavourites(argv[2], argv[3]);
    }
    const bool bLoose = argc == 4 && std::string(argv[1]) == "--members";
    if (argc != 3 && !bLoose) {
        std::fprintf(stderr, "usage: compmake SOURCE-FOLDER OUT.QBL\n       compmake --members SOURCE-FOLDER OUT-FOLDER\n");
        return 2;
    }
    if (bLoose) ++argv;
    const fs::path folder(argv[1]);
    std::vector<DataLibraryMember> members;
    bool bOk = true;
    for (int i = 1; i <= 4; ++i) bOk = bOk && AddMember(folder, "Weapon" + std::to_string(i), Kind::Components, &members);
    for (int i = 1; i <= 32; ++i) bOk = bOk && AddMember(folder, "country" + std::to_string(i), Kind::Country, &members);
    bOk = bOk && AddMember(folder, "units1", Kind::Rows, &members);
    bOk = bOk && AddMember(folder, "strengths", Kind::Strengths, &members);
    // The league draws of the tournament, built here and checked by the game's own draw check.
    const std::pair<const char*, int> aDraws[] = {{"Draw1v1c.dat", 32}, {"p16dw1v1.dat", 16}, {"p8dw1v1.dat", 8}};
    for (const auto& [pszName, nTeams] : aDraws) {
        DataLibraryMember m;
        m.strName = pszName;
        m.data = compmake::BuildLeagueDraw(nTeams);
        std::string error;
        if (!CheckDrawMember(m.data.data(), m.data.size(), nTeams, &error)) {
            std::fprintf(stderr, "compmake: %s: %s\n", pszName, error.c_str());
            bOk = false;
        }
        members.push_back(std::move(m));
    }
    ClearArmyData();
    if (!bOk) return 1;
    if (bLoose) {
        for (const DataLibraryMember& m : members) {
            const std::string error = kvtool::WriteFileAtomically(fs::path(argv[2]) / m.strName, m.data);
            if (!error.empty()) {
                std::fprintf(stderr, "compmake: %s\n", error.c_str());
                return 1;
            }
        }
        return 0;
    }
    std::string error;
    if (!WriteDataLibrary(argv[2], std::move(members), &error)) {
        std::fprintf(stderr, "compmake: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
