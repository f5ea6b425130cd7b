// A fresh game folder for each campaign test: its data folder holds only what the test writes,
// and the settings file is the test's own.
#pragma once

#include "campaign/Career.h"
#include "match/GameSetup.h"
#include "shell/Shell.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

class CampaignFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() /
                   ("kvcampaign-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder / "game" / "data");
        std::filesystem::create_directories(m_folder / "user");
        PlatformSetFoldersForTest((m_folder / "game").string(), (m_folder / "user").string());
        g_bNetworkPlay = 0;
        g_bPlayingReplay = 0;
        g_GameSetup.Reset();
        ResetDivisionCache();
        ClearDivisionOverride();
    }
    void TearDown() override
    {
        g_bNetworkPlay = 0;
        g_bPlayingReplay = 0;
        g_GameSetup.Reset();
        ResetDivisionCache();
        ClearDivisionOverride();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    std::filesystem::path Data(const char* pszName) const { return m_folder / "game" / "data" / pszName; }
    void WriteBytes(const char* pszName, const void* pData, size_t cb)
    {
        std::ofstream out(Data(pszName), std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(pData), std::streamsize(cb));
    }
    void WriteWords(const char* pszName, std::vector<int32_t> values) { WriteBytes(pszName, values.data(), values.size() * 4); }
    std::vector<uint8_t> ReadBytes(const char* pszName) const
    {
        std::ifstream in(Data(pszName), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<int32_t> ReadWords(const char* pszName) const
    {
        const std::vector<uint8_t> bytes = ReadBytes(pszName);
        std::vector<int32_t> words(bytes.size() / 4);
        if (!words.empty()) std::memcpy(words.data(), bytes.data(), words.size() * 4);
        return words;
    }
    std::filesystem::path m_folder;
};

#include "ComponentTables.h"
#include "DataLibrary.h"
#include "campaign/Tournament.h"

// A component library holding the three league draws, as the build makes it.
inline void WriteDrawLibrary(const std::filesystem::path& path)
{
    std::vector<DataLibraryMember> members;
    for (const auto& [pszName, nTeams] : {std::pair<const char*, int> {"Draw1v1c.dat", 32}, {"p16dw1v1.dat", 16}, {"p8dw1v1.dat", 8}}) {
        DataLibraryMember m;
        m.strName = pszName;
        m.data = compmake::BuildLeagueDraw(nTeams);
        members.push_back(std::move(m));
    }
    std::string error;
    ASSERT_TRUE(WriteDataLibrary(path.string().c_str(), std::move(members), &error)) << error;
}

// A set-up for a new tournament: the flags, the player's country and weapon set, the allies.
inline void MakeTournamentSetup(CGameSetup* pSetup, uint32_t dwFlags, int nCountry = 5, std::vector<int> allies = {})
{
    pSetup->Reset();
    pSetup->m_Settings.m_nGameFormat = 3;
    pSetup->m_Settings.m_nTournamentFlags = int32_t(dwFlags);
    pSetup->m_aPlayers[0].m_nTeam = nCountry;
    pSetup->m_aPlayers[0].m_nModels = 2;
    std::snprintf(pSetup->m_aPlayers[0].m_szCamo, sizeof pSetup->m_aPlayers[0].m_szCamo, "desert");
    std::snprintf(pSetup->m_aPlayers[0].m_szInsignia, sizeof pSetup->m_aPlayers[0].m_szInsignia, "eagle");
    for (size_t i = 0; i < allies.size(); ++i) pSetup->m_aTeams[i].m_anReserved[0] = allies[i];
}

// The player's first match in a new knock-out of 32 teams of one, the player country 3: the
// match's index in the draw of the first round, the opponent team and its country. The
// tournament file is written into the test's data folder; nMatch is -1 when it could not be.
struct PlayersKnockoutMatch {
    int nMatch = -1;
    int nOpponent = -1;
    int nOpponentCountry = 0;
};
inline PlayersKnockoutMatch StartKnockoutOfOnes()
{
    PlayersKnockoutMatch match;
    CGameSetup setup;
    MakeTournamentSetup(&setup, TFLAG_ONE_A_TEAM | TFLAG_KNOCKOUT, 3);
    CTournamentSetup tournament(&setup);
    if (!tournament.StartNew()) return match;
    const TournamentState& s = *tournament.GetState();
    const int m = tournament.FindPlayerMatch(0);
    if (m < 0) return match;
    match.nMatch = m;
    match.nOpponent = (s.anDraw[0][m][0] == 1 ? s.anDraw[0][m][1] : s.anDraw[0][m][0]) - 1;
    match.nOpponentCountry = s.aTeams[match.nOpponent].anCountry[0];
    return match;
}

// The whole tournament file at the path; null when it is shorter.
inline std::unique_ptr<TournamentState> ReadTournamentFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    auto pState = std::make_unique<TournamentState>();
    in.read(reinterpret_cast<char*>(pState.get()), sizeof *pState);
    if (in.gcount() != std::streamsize(sizeof *pState)) return nullptr;
    return pState;
}
