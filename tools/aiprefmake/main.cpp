// aiprefmake SOURCE.txt OUT.QBL
// aiprefmake --members SOURCE.txt OUT-FOLDER
// Builds the computer players' preference library "AI.QBL" from its text source (see
// AIPrefSource.h): one member "AIPref%d.dat" for each country 1 to 32. With --members the
// members are written loose into OUT-FOLDER instead (the fuzz seeds).
#include "AIPrefSource.h"
#include "ToolFiles.h"

#include "DataLibrary.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const bool bLoose = argc == 4 && std::string(argv[1]) == "--members";
    if (argc != 3 && !bLoose) {
        std::fprintf(stderr, "usage: aiprefmake SOURCE.txt OUT.QBL\n       aiprefmake --members SOURCE.txt OUT-FOLDER\n");
        return 2;
    }
    if (bLoose) ++argv;
    std::string text, error;
    if (!kvtool::ReadWholeFile(argv[1], text)) {
        std::fprintf(stderr, "aiprefmake: cannot read %s\n", argv[1]);
        return 1;
    }
    std::map<std::string, std::vector<uint8_t>> members;
    if (!aiprefmake::BuildPrefMembers(text, &members, &error)) {
        std::fprintf(stderr, "aiprefmake: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (bLoose) {
        for (const auto& [name, data] : members) {
            error = kvtool::WriteFileAtomically(fs::path(argv[2]) / name, data);
            if (!error.empty()) {
                std::fprintf(stderr, "aiprefmake: %s\n", error.c_str());
                return 1;
            }
        }
        return 0;
    }
    std::vector<DataLibraryMember> list;
    for (auto& [name, data] : members) list.push_back({name, std::move(data)});
    if (!WriteDataLibrary(argv[2], std::move(list), &error)) {
        std::fprintf(stderr, "aiprefmake: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
