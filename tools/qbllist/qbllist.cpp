// qbllist LIBRARY.QBL
// Prints the directory of a data library (name, size, offset, checksum) and checks it:
// sorted in the reader's order, every member readable, every checksum right. The exit
// status is 0 for a sound library and 1 otherwise.
#include "DataLibrary.h"

#include <cinttypes>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qbllist LIBRARY.QBL\n");
        return 2;
    }
    CDataLibrary lib;
    if (!lib.Open(argv[1])) {
        std::fprintf(stderr, "qbllist: %s\n", GetDataLibraryError());
        return 1;
    }
    int faults = 0;
    const int32_t n = lib.GetEntryCount();
    std::printf("%s: %d members\n", argv[1], n);
    std::string previous;
    for (int32_t i = 0; i < n; ++i) {
        const CDataLibraryEntry* e = lib.GetEntry(i);
        const std::string name = e->m_pszName;
        std::printf("%-40s %10" PRIu32 " %10" PRIu32 " 0x%08" PRIX32 "\n", name.c_str(), e->m_dwSize, e->m_dwOffset,
                    e->m_dwChecksum);
        if (i > 0 && CompareLibraryNames(previous.c_str(), name.c_str()) >= 0) {
            std::printf("  FAULT: %s is not after %s in the reader's order\n", name.c_str(), previous.c_str());
            ++faults;
        }
        previous = name;
        // Read by position, since a lookup cannot find members of an unsorted directory.
        const uint32_t size = e->m_dwSize, checksum = e->m_dwChecksum, offset = e->m_dwOffset;
        std::FILE* f = OpenGameFileForReading(argv[1]);
        std::string data(size, '\0');
        const bool readable = f && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0
            && std::fread(data.data(), 1, size, f) == size;
        if (f)
            std::fclose(f);
        if (!readable) {
            std::printf("  FAULT: %s cannot be read\n", name.c_str());
            ++faults;
        } else if (ComputeLibraryChecksum(data.data(), size) != checksum) {
            std::printf("  FAULT: %s has checksum 0x%08" PRIX32 ", the directory says 0x%08" PRIX32 "\n", name.c_str(),
                        ComputeLibraryChecksum(data.data(), size), checksum);
            ++faults;
        }
    }
    if (faults) {
        std::printf("%d fault(s)\n", faults);
        return 1;
    }
    std::printf("ok\n");
    return 0;
}
