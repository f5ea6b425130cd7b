// keymapmake: builds the default key map "KeyMap.KVK" from its text source.
//   keymapmake SOURCE OUTPUT
#include "KeyMapSource.h"
#include "ToolFiles.h"

#include <cstdio>

// Returns 2 for a wrong call and 1 for a failed step. The output is written last, so a source that
// does not parse or lacks a needed binding leaves an existing output file as it was.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: keymapmake SOURCE OUTPUT\n");
        return 2;
    }
    std::string source;
    if (!kvtool::ReadWholeFile(argv[1], source)) {
        std::fprintf(stderr, "keymapmake: cannot read %s\n", argv[1]);
        return 1;
    }
    std::array<uint8_t, keymapmake::kMapSize> map{};
    std::string error;
    if (!keymapmake::ParseKeyMapSource(source, map, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    error = keymapmake::CheckDefaultMap(map);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // An empty text means success here as it does for CheckDefaultMap, so error can be used again.
    error = kvtool::WriteFileAtomically(argv[2], map.data(), map.size());
    if (!error.empty()) {
        std::fprintf(stderr, "keymapmake: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
