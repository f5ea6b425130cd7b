// libFuzzer entry: every input is read as a landscape file and imported as a text list of
// markers. A file that is read must write back as a file that reads to the same bytes; an
// imported marker's name must stay within its field.
#include "FuzzScratch.h"
#include "landscape/LandscapeFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzscratch::Folder s_folder("kvlndfuzz");
    static const std::string s_path = s_folder.Path("markers.txt");

    // Kept from input to input: every read starts from a cleared record with the defaults.
    static CLandscapeFile s_file, s_again, s_text;
    CLandscapeFile& file = s_file;
    if (file.ReadMemory(data, size, "fuzz input") == 1) {
        const std::vector<uint8_t> once = file.SaveToBytes();
        CLandscapeFile& again = s_again;
        if (again.ReadMemory(once.data(), once.size(), "written again") != 1 || again.SaveToBytes() != once) std::abort();
    }

    fuzzscratch::WriteFile(s_path, data, size);
    CLandscapeFile& text = s_text;
    delete[] text.m_pMarkers;   // only the markers change
    text.m_pMarkers = nullptr;
    text.m_nMarkers = 0;
    const int nAdded = text.ImportText(s_path.c_str());
    if (nAdded != text.m_nMarkers) std::abort();
    for (int i = 0; i < text.m_nMarkers; ++i)
        if (std::memchr(text.m_pMarkers[i].szName, 0, sizeof text.m_pMarkers[i].szName) == nullptr) std::abort();
    return 0;
}
