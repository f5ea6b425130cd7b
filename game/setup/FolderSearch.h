// The entries of a folder search ("FOLDER\*.EXT"), as the set-up screens list landscapes and
// pictures and look up a picture's write time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FoundFile {
    std::string name;          // as the folder holds it
    std::string stem;          // the name without its last extension
    bool bFolder = false;
    uint32_t dwWriteTime = 0;  // the last write, in seconds since 1970 (0 before)
};

// The entries the pattern made of the folder and the wildcard finds, in the order of the
// search; none when the pattern would not fit a path.
std::vector<FoundFile> FindFiles(const char* pszFolder, const char* pszWildcard);
