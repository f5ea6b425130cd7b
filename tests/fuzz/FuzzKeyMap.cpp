// libFuzzer entry: every input is the key map file "KeyMap.KVK" of the data folder, read
// as a match start reads it; the map it gives must save and read back the same, and every
// lookup and label must stay within its bounds.
#include "FuzzScratch.h"
#include "input/KeyMap.h"
#include "input/KeyNames.h"

#include "win/platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzscratch::Folder s_folder("kvkeymapfuzz");
    static const bool s_bFolders = [] {
        std::filesystem::create_directories(s_folder.Path("game/data"));
        std::filesystem::create_directories(s_folder.Path("user"));
        PlatformSetFoldersForTest(s_folder.Path("game"), s_folder.Path("user"));
        return true;
    }();
    (void)s_bFolders;
    const std::string file = s_folder.Path("game/data/KeyMap.KVK");
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    CKeyMap map;
    // The record is the file's first 356 bytes, zero-filled past its end.
    uint8_t expected[CKeyMap::kFileSize] = {};
    std::memcpy(expected, data, size < sizeof(expected) ? size : sizeof(expected));
    if (std::memcmp(expected, map.m_aEntries, sizeof(expected)) != 0) std::abort();
    for (int a = -1; a <= KA_COUNT; ++a) {
        char szKey[32], szName[32];
        map.FormatBinding(a, szKey, sizeof(szKey), szName, sizeof(szName));
        if (std::strlen(szKey) >= sizeof(szKey) || std::strlen(szName) >= sizeof(szName)) std::abort();
        // An entry whose modifier bytes are 0 or 1 is found, at its own action or a lower one
        // (other modifier bytes never match a key event).
        if (a >= 0 && a < KA_COUNT && map.Entry(a).bCtrl <= 1 && map.Entry(a).bShift <= 1 && map.Entry(a).bAlt <= 1) {
            const KeyBinding& e = map.Entry(a);
            const int n = map.FindAction(e.nKey, e.bCtrl != 0, e.bShift != 0, e.bAlt != 0);
            if (n > a || n < 0) std::abort();
        }
    }
    if (!map.Save()) std::abort();
    CKeyMap again;
    if (std::memcmp(again.m_aEntries, map.m_aEntries, CKeyMap::kFileSize) != 0) std::abort();
    return 0;
}
