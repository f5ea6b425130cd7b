// What the engine file fuzz target does with one input: the bytes are read as a data
// library, a glyph font and a resource-root stream. The corpus test runs the same body
// over the seed files and their mutations, so the sanitizer build checks the same road
// without libFuzzer.
#pragma once

#include "DataLibrary.h"
#include "GlyphFile.h"

#include "ResourceStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

namespace enginefuzz {

// Opens the library file and reads every member it lists, by name and through the handle.
inline bool ExerciseLibraryFile(const char* pszPath)
{
    CDataLibrary library;
    if (!library.Open(pszPath)) {
        // A refused library finds nothing.
        return library.FindEntry("a.bmp") < 0 && library.ReadMember("a.bmp") == nullptr;
    }
    for (int32_t i = 0; i < library.GetEntryCount(); ++i) {
        const CDataLibraryEntry* pEntry = library.GetEntry(i);
        if (!pEntry || !pEntry->m_pszName) continue;
        const std::string name = pEntry->m_pszName;
        library.GetMemberSize(name.c_str());
        if (const void* p = library.ReadMember(name.c_str())) {
            const CDataLibraryEntry* e = library.GetEntry(library.FindEntry(name.c_str()));
            if (e) e->VerifyChecksum(p);
        }
        if (library.Seek(name.c_str())) {
            char buffer[256];
            while (library.ReadCurrent(buffer, sizeof buffer) == sizeof buffer) {
            }
        }
    }
    library.Close();
    return true;
}

inline bool ExerciseGlyphBytes(const uint8_t* data, size_t size)
{
    CGlyphFile font;
    std::string error;
    if (!font.Read(data, size, &error)) return false;
    // What was accepted writes back to a file that reads the same.
    std::vector<uint8_t> image = font.Write();
    CGlyphFile again;
    return again.Read(image.data(), image.size()) && again.m_nCount == font.m_nCount;
}

inline bool ExerciseResourceRoot(const uint8_t* data, size_t size)
{
    tre::_Resource_Set set;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        in >> set;
    } catch (const tre::file_io_error&) {
        return false;
    }
    return true;
}

// All three readers on one input; the library reader through a scratch file.
inline void ExerciseBytes(const uint8_t* data, size_t size, const char* pszScratchPath)
{
    ExerciseGlyphBytes(data, size);
    ExerciseResourceRoot(data, size);
    if (std::FILE* f = std::fopen(pszScratchPath, "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        ExerciseLibraryFile(pszScratchPath);
    }
}

} // namespace enginefuzz
