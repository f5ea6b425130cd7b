// What the program tests of the campaign's roads share: a record read whole from a file the
// program left.
#pragma once

#include <filesystem>
#include <fstream>

template <class T>
bool ReadWholeRecord(const std::filesystem::path& path, T* pRecord)
{
    std::ifstream in(path, std::ios::binary);
    return in.read(reinterpret_cast<char*>(pRecord), sizeof(T)) && in.gcount() == std::streamsize(sizeof(T));
}
