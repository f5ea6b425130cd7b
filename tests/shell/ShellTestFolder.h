// One game folder and one settings folder for the whole shell test program: the
// program caches its data folder at first use, so every test shares these.
#pragma once

#include "win/dsound.h"
#include "win/platform.h"

#include <algorithm>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct ShellTestFolders {
    std::string game;  // host paths
    std::string user;
    std::string data;
};

inline const ShellTestFolders& ShellFolders()
{
    static ShellTestFolders s_folders = [] {
        char tmpl[] = "/tmp/kvshellXXXXXX";
        ShellTestFolders f;
        std::string root = mkdtemp(tmpl);
        f.game = root + "/game";
        f.user = root + "/user";
        f.data = f.game + "/data";
        std::filesystem::create_directories(f.data);
        std::filesystem::create_directories(f.user);
        PlatformSetFoldersForTest(f.game, f.user);
        static std::string s_root = root;
        std::atexit([] { std::filesystem::remove_all(s_root); });
        return f;
    }();
    return s_folders;
}

inline void WriteHostFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Wave images for the sound tests.
inline void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}

inline void PutChunk(std::string& out, const char* id, const std::string& body, uint32_t claimed)
{
    out.append(id, 4);
    Put32(out, claimed);
    out += body;
    if (body.size() & 1) out.push_back('\0');
}

inline std::string FormatBlock(size_t size)
{
    std::string f(size, '\0');
    WAVEFORMATEX w{};
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = 1;
    w.nSamplesPerSec = 22050;
    w.nAvgBytesPerSec = 44100;
    w.nBlockAlign = 2;
    w.wBitsPerSample = 16;
    std::memcpy(f.data(), &w, std::min(size, sizeof(w)));
    return f;
}

// A RIFF image of the given chunks; riffSize 0 means the true size.
inline std::string Riff(const std::string& chunks, uint32_t riffSize = 0)
{
    std::string out = "RIFF";
    Put32(out, riffSize ? riffSize : uint32_t(chunks.size() + 4));
    out += "WAVE";
    return out + chunks;
}

// One second of a loud square wave in 16-bit mono.
inline std::string Samples(size_t frames)
{
    std::string s;
    for (size_t i = 0; i < frames; ++i) {
        int16_t v = (i / 25) % 2 ? 12000 : -12000;
        s.push_back(char(v & 0xFF));
        s.push_back(char((v >> 8) & 0xFF));
    }
    return s;
}

inline std::string WaveFile(size_t frames)
{
    std::string chunks;
    PutChunk(chunks, "fmt ", FormatBlock(16), 16);
    const std::string data = Samples(frames);
    PutChunk(chunks, "data", data, uint32_t(data.size()));
    return Riff(chunks);
}

