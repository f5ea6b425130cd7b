// One game folder for the whole campaign test program (the program keeps its data folder once
// it has been asked for it), and the wave and library files the speech tests lay out there.
#pragma once

#include "DataLibrary.h"
#include "win/platform.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline const std::string& CampaignGameFolder()
{
    static const std::string s_folder = [] {
        char tmpl[] = "/tmp/kvcampaignXXXXXX";
        const std::string root = mkdtemp(tmpl);
        std::filesystem::create_directories(root + "/game/data");
        std::filesystem::create_directories(root + "/user");
        PlatformSetFoldersForTest(root + "/game", root + "/user");
        static std::string s_root = root;
        std::atexit([] { std::filesystem::remove_all(s_root); });
        return root + "/game";
    }();
    return s_folder;
}

// A mono 16-bit wave of 22050 Hz: nFrames frames of a square tone.
inline std::vector<uint8_t> CueWave(uint32_t nFrames)
{
    std::vector<uint8_t> w;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) w.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        w.push_back(uint8_t(v));
        w.push_back(uint8_t(v >> 8));
    };
    const uint32_t nData = nFrames * 2;
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    put32(36 + nData);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(1);
    put32(22050);
    put32(44100);
    put16(2);
    put16(16);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    put32(nData);
    for (uint32_t i = 0; i < nFrames; ++i) put16(uint16_t((i / 25) % 2 ? 8000 : -8000));
    return w;
}

// A library of the game folder whose members are cue waves of the lengths given.
struct CueMember {
    std::string strName;
    uint32_t nFrames;
};
inline void WriteCueLibrary(const std::string& strFile, const std::vector<CueMember>& cues)
{
    std::vector<DataLibraryMember> members;
    for (const CueMember& c : cues) members.push_back({c.strName, CueWave(c.nFrames)});
    std::string error;
    if (!WriteDataLibrary((CampaignGameFolder() + "/" + strFile).c_str(), members, &error))
        throw std::runtime_error(error);
}
