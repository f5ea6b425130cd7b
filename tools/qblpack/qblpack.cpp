// qblpack OUT.QBL INPUT...
// Packs files into a data library. Each INPUT is a file or a folder whose regular files
// are all packed (not its sub-folders); members are named after the files and written
// in the order the reader searches, with their checksums.
#include "DataLibrary.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

static bool AddFile(const fs::path& p, std::vector<DataLibraryMember>* pMembers)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qblpack: cannot read %s\n", p.c_str());
        return false;
    }
    DataLibraryMember m;
    m.strName = p.filename().string();
    m.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    pMembers->push_back(std::move(m));
    return true;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qblpack OUT.QBL FILE-OR-FOLDER...\n");
        return 2;
    }
    std::vector<DataLibraryMember> members;
    for (int i = 2; i < argc; ++i) {
        const fs::path input(argv[i]);
        std::error_code ec;
        if (fs::is_directory(input, ec)) {
            std::vector<fs::path> files;
            for (const fs::directory_entry& e : fs::directory_iterator(input, ec))
                if (e.is_regular_file())
                    files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const fs::path& f : files)
                if (!AddFile(f, &members))
                    return 1;
        } else if (!AddFile(input, &members)) {
            return 1;
        }
    }
    std::string error;
    if (!WriteDataLibrary(argv[1], std::move(members), &error)) {
        std::fprintf(stderr, "qblpack: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
