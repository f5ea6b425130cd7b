// What the clans window's tests share: the set-up screens' bench with the game's own texts, the
// server's clan answers built from ids and names, and the user's choices and presses on the
// window's controls.
#pragma once

#include "../setup/SetupScreenTest.h"
#include "LobbyTestSupport.h"

#include "gui/DDControls.h"
#include "gui/DDListBox.h"
#include "lobby/ClansWindow.h"
#include "lobby/LobbyMessages.h"
#include "shell/GameText.h"

#include "DataLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace clanstest {

using lobbytest::Bytes;
using lobbytest::Words;

// The bench with the text table of the starter data.
class ClansScreenTest : public SetupScreenTest {
protected:
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        CDataLibrary menu;
        ASSERT_TRUE(menu.Open((GameFolder() / "mm.QBL").c_str()));
        const char* p = static_cast<const char*>(menu.ReadMember("gtext.txt"));
        ASSERT_NE(p, nullptr);
        const std::string text(p, menu.GetCurrentSize());
        int n = 0;
        for (size_t nAt = 0; nAt < text.size() && n < kGameTextCount; ++n) {
            const size_t nEnd = std::min(text.find('\n', nAt), text.size());
            std::string line = text.substr(nAt, nEnd - nAt);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            SetGameText(n, line.c_str());
            nAt = nEnd + 1;
        }
        menu.Close();
        ASSERT_STREQ(GetGameText(973), "Clans");
    }
};

// A 64-byte name field.
inline Bytes NameField(const std::string& name)
{
    Bytes b(kLobbyNameField, 0);
    std::memcpy(b.data(), name.data(), std::min(name.size(), kLobbyNameField));
    return b;
}

inline Bytes ClanList(const std::vector<std::pair<int32_t, std::string>>& clans)
{
    Bytes m = Words({LOBBY_CLAN_LIST, uint32_t(clans.size())});
    for (const auto& [nId, name] : clans) {
        m = lobbytest::operator+(m, Words({uint32_t(nId)}));
        m = lobbytest::operator+(m, NameField(name));
    }
    return m;
}

struct MemberRow {
    int32_t nUserId;
    uint32_t dwFlags;
    std::string name;
};
inline Bytes ClanInfo(int32_t nClanId, uint32_t dwFlags, const std::string& name, const std::vector<MemberRow>& members)
{
    Bytes m = Words({LOBBY_CLAN_INFO, uint32_t(nClanId), dwFlags});
    m = lobbytest::operator+(m, NameField(name));
    m = lobbytest::operator+(m, Words({uint32_t(members.size())}));
    for (const MemberRow& row : members) {
        m = lobbytest::operator+(m, Words({uint32_t(row.nUserId), row.dwFlags}));
        m = lobbytest::operator+(m, NameField(row.name));
    }
    return m;
}

// A request as its words; the name of a 3045 after its two words.
inline std::string SentWords(const Bytes& m)
{
    std::string s;
    const size_t nWords = m.size() >= 4 && ReadLobbyWord(m.data()) == LOBBY_CREATE_CLAN ? 2 : m.size() / 4;
    for (size_t i = 0; i < nWords && 4 * i + 4 <= m.size(); ++i)
        s += (i ? " " : "") + std::to_string(int32_t(ReadLobbyWord(m.data() + 4 * i)));
    if (nWords == 2 && m.size() > 8) {
        s += " " + std::string(reinterpret_cast<const char*>(m.data() + 8), m.size() - 9);
        EXPECT_EQ(m.back(), 0) << "the name ends the message";
    }
    return s;
}

inline std::vector<std::string> ListTexts(CClansWindow& window, int nId)
{
    std::vector<std::string> texts;
    const auto* pList = dynamic_cast<const CDDListBox*>(window.GetDlgItem(nId));
    for (int i = 0; pList && i < pList->GetCount(); ++i) texts.push_back(pList->GetItemText(i));
    return texts;
}

// The user picks a line of a list: the list chooses it and tells the window.
inline void ChooseClanLine(CClansWindow& window, int nId, int nIndex)
{
    auto* pList = dynamic_cast<CDDListBox*>(window.GetDlgItem(nId));
    ASSERT_NE(pList, nullptr);
    pList->SetCurSel(nIndex);
    window.WndProc(WM_COMMAND, MAKEWPARAM(nId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(pList));
}

// The user clicks a button: its release tells the window (a toggle flips first).
inline void PressClanButton(CClansWindow& window, int nId)
{
    auto* pButton = dynamic_cast<CDDButton*>(window.GetDlgItem(nId));
    ASSERT_NE(pButton, nullptr);
    pButton->Release();
}

} // namespace clanstest
