// The bench of the campaign's screens: the set-up screens' bench (headless display, starter
// data, the draw library) with a tournament made from a set-up and the career files written.
#pragma once

#include "SetupScreenTest.h"

#include "campaign/CampaignFiles.h"
#include "campaign/CampaignScreens.h"
#include "campaign/Career.h"
#include "campaign/Tournament.h"

#include "landscape/LandscapeFile.h"
#include "match/Countries.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

class CampaignScreenTest : public SetupScreenTest {
protected:
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        g_bCampaignFromMenu = 1;
        ResetDivisionCache();
        // The countries' display names, as the text table gives them.
        for (int n = 1; n <= kCountryCount; ++n) SetGameText(246 + n, GetCountryNameEnglish(n));
    }
    void TearDown() override
    {
        g_bNetworkPlay = 0;
        g_bCampaignFromMenu = 1;
        ResetDivisionCache();
        SetupScreenTest::TearDown();
    }
    // A new tournament of these flags from the player's country, his allies 7, 8 and 9.
    void NewTournament(uint32_t dwFlags, int nCountry = 5)
    {
        CGameSetup& s = g_GameSetup;
        s.m_Settings.m_nTournamentFlags = int32_t(dwFlags);
        s.m_Settings.m_nArenaSize = 4000;
        s.m_Settings.m_nArenaHeight = 500;
        s.m_aPlayers[0].m_nTeam = nCountry;
        s.m_aPlayers[0].m_nModels = 2;
        std::strcpy(s.m_aPlayers[0].m_szCamo, "03chas11.bmp");
        std::strcpy(s.m_aPlayers[0].m_szInsignia, "ring.bmp");
        for (int i = 0; i < 3; ++i) s.m_aTeams[i].m_anReserved[0] = 7 + i;
        CTournamentSetup tournament(&s);
        std::string why;
        ASSERT_TRUE(tournament.StartNew(&why)) << why;
    }
    // Changes the tournament on disk.
    template <class F>
    void EditTournament(F change)
    {
        CTournament t;
        ASSERT_TRUE(t.Load()) << t.GetLoadError();
        change(*t.GetState());
        ASSERT_TRUE(t.Save());
    }
    static void WriteCareer(int nPrevious, int nDivision, int nRank, int nPreviousRank)
    {
        CareerRecord r;
        r.nDivision = nDivision;
        r.nPreviousDivision = nPrevious;
        r.nEndRank = nRank;
        r.nPreviousEndRank = nPreviousRank;
        ASSERT_TRUE(WriteCareerRecord(&r));
        ResetDivisionCache();
    }
    // A landscape beside the program with pocket's land and the library name given.
    void WriteLandscape(const char* pszName, const char* pszLibrary, const char* pszDescription = "A test land")
    {
        CLandscapeFile file;
        ASSERT_EQ(file.Load((GameFolder() / "pocket.LND").c_str()), 1);
        std::memset(file.m_szName, 0, sizeof file.m_szName);
        std::memcpy(file.m_szName, pszLibrary, std::min(std::strlen(pszLibrary), sizeof file.m_szName));
        std::memset(file.m_szDescription, 0, sizeof file.m_szDescription);
        std::strncpy(file.m_szDescription, pszDescription, sizeof file.m_szDescription - 1);
        const std::vector<uint8_t> bytes = file.SaveToBytes();
        file.Clear();
        std::ofstream(m_dir.Path(std::string("game/") + pszName + ".LND"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<uint8_t> TournamentBytes()
    {
        std::ifstream in(DataPath("tourns.dat"), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static std::string TextOf(CDDDialog& screen, int nId)
    {
        char sz[1100] = {};
        screen.GetDlgItemText(nId, sz, sizeof sz);
        return sz;
    }
    static bool IsVisible(CDDDialog& screen, int nId)
    {
        const CDDWindow* p = screen.GetDlgItem(nId);
        return p && (p->GetStyle() & WS_VISIBLE);
    }
};
