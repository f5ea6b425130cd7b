// The scenario file of the stand-in lobby server: one statement a line, words separated by
// blanks; blank lines and lines whose first word starts with '#' are skipped.
//
//   room ID PARENT NAME           a room; PARENT 0 puts it at the top, else it is an earlier room
//   game ID PARENT NAME           a game in an earlier room or tournament
//   tournament ID PARENT NAME     a tournament in an earlier room (or at the top, PARENT 0)
//   tournaments ID PARENT NAME    a room of tournaments (its settings have the tournament format):
//                                 a room whose users create tournaments
//   boot USER SECONDS REASON      SECONDS after USER's next log-on the server boots him with the
//                                 reason code REASON (each boot line serves one log-on, in order)
//   announce USER SECONDS TEXT    SECONDS after USER's first log-on every logged-on user reads
//                                 TEXT as a chat line of the lobby (DPID 1)
//   launch GAME SECONDS USER...   once every USER is logged on, they join the game GAME, the first
//                                 as its host, and SECONDS later the game starts; a USER of "*" is
//                                 any other user who logs on (1 to 8 users)
//   advert FILE SECONDS LINK      an advert picture shown SECONDS (1 to 3600) with the web address
//                                 LINK (one word); announced after a log-on and, in turn, whenever
//                                 a user's banner asks for the next one
//   arena FILE                    the arena texture, announced after a log-on and again when the
//                                 user's lobby window first asks for the whole tree (one arena line)
//   ladder USER ITEM POINTS GAMES USER's place in the world ladder (ITEM 0) or in an earlier
//                                 tournament's, with POINTS and GAMES (0 to 2147483647); USER
//                                 is an account of the server's (the ladder is its best first)
//
// FILE is a plain file name (1 to 63 characters, no folder, drive or "..") of the server's files
// folder, sent to a user who asks for it.
// ID and GAME are 1 to 2147483647, an ID given once; NAME (the rest of the line) has 1 to 63
// characters, TEXT 1 to 254; USER is one word of 1 to 63 characters; SECONDS is 0 to 3600;
// REASON a 32-bit signed number. Users arrive in the first room of the file. Every line is
// checked: the first that is not sound stops the reading with its number and why.
#include "LobbyScenario.h"

#include "lobby/LobbyFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The words of a line, and what is left of it after the first n words (for names and texts).
struct CLine {
    explicit CLine(const std::string& text) : m_text(text) {}

    bool Word(std::string* pWord)
    {
        Skip();
        if (m_at >= m_text.size()) return false;
        const size_t end = m_text.find_first_of(" \t", m_at);
        *pWord = m_text.substr(m_at, end == std::string::npos ? std::string::npos : end - m_at);
        m_at = end == std::string::npos ? m_text.size() : end;
        return true;
    }
    std::string Rest()
    {
        Skip();
        std::string rest = m_text.substr(std::min(m_at, m_text.size()));
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
        m_at = m_text.size();
        return rest;
    }
    bool AtEnd()
    {
        Skip();
        return m_at >= m_text.size();
    }

private:
    void Skip()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t')) ++m_at;
    }
    const std::string& m_text;
    size_t m_at = 0;
};

bool Number(const std::string& word, long long nLow, long long nHigh, long long* pn)
{
    if (word.empty()) return false;
    char* pEnd = nullptr;
    errno = 0;
    const long long n = std::strtoll(word.c_str(), &pEnd, 10);
    if (errno || *pEnd || n < nLow || n > nHigh) return false;
    *pn = n;
    return true;
}

bool Printable(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '\t' || static_cast<unsigned char>(c) >= 0x20; });
}

class CReader {
public:
    CReader(LobbyScenario* pOut, std::string* pError) : m_pOut(pOut), m_pError(pError) {}

    bool Line(int nLine, const std::string& text)
    {
        m_nLine = nLine;
        CLine line(text);
        std::string keyword;
        if (!line.Word(&keyword) || keyword[0] == '#') return true;
        if (!Printable(text)) return Fail("a control character");
        if (keyword == "room") return Item(line, 1);
        if (keyword == "game") return Item(line, 2);
        if (keyword == "tournament") return Item(line, 4);
        if (keyword == "tournaments") return Item(line, 1, kScenarioTournamentRoom);
        if (keyword == "boot" || keyword == "announce") return UserEvent(line, keyword == "boot");
        if (keyword == "launch") return Launch(line);
        if (keyword == "advert" || keyword == "arena") return File(line, keyword == "arena");
        if (keyword == "ladder") return Ladder(line);
        return Fail("\"" + keyword + "\" is no statement (room, game, tournament, tournaments, boot, announce, launch, advert, arena, ladder)");
    }

private:
    bool Fail(const std::string& why)
    {
        if (m_pError) *m_pError = "line " + std::to_string(m_nLine) + ": " + why;
        return false;
    }
    const LobbyScenarioItem* Find(uint32_t dwId) const
    {
        for (const LobbyScenarioItem& item : m_pOut->items)
            if (item.dwId == dwId) return &item;
        return nullptr;
    }
    bool Id(CLine& line, const char* pszWhat, long long nLow, uint32_t* pdw)
    {
        std::string word;
        long long n = 0;
        if (!line.Word(&word) || !Number(word, nLow, 2147483647, &n))
            return Fail(std::string(pszWhat) + " is " + std::to_string(nLow) + " to 2147483647");
        *pdw = uint32_t(n);
        return true;
    }
    bool Seconds(CLine& line, uint32_t* pdw)
    {
        std::string word;
        long long n = 0;
        if (!line.Word(&word) || !Number(word, 0, kScenarioMaxSeconds, &n))
            return Fail("the seconds are 0 to " + std::to_string(kScenarioMaxSeconds));
        *pdw = uint32_t(n);
        return true;
    }
    bool User(CLine& line, std::string* pUser)
    {
        if (!line.Word(pUser)) return Fail("a user's name is missing");
        if (pUser->size() > kScenarioMaxName) return Fail("a user's name has 1 to 63 characters");
        return true;
    }
    bool Item(CLine& line, uint32_t dwKind, uint32_t dwBlockFlags = 0)
    {
        LobbyScenarioItem item;
        item.dwKind = dwKind;
        item.dwBlockFlags = dwBlockFlags;
        if (!Id(line, "an item's id", 1, &item.dwId) || !Id(line, "a parent", 0, &item.dwParent)) return false;
        item.name = line.Rest();
        if (item.name.empty() || item.name.size() > kScenarioMaxName) return Fail("a name has 1 to 63 characters");
        if (Find(item.dwId)) return Fail("the id " + std::to_string(item.dwId) + " is given twice");
        if (item.dwParent != 0 || dwKind == 2) {
            const LobbyScenarioItem* pParent = item.dwParent ? Find(item.dwParent) : nullptr;
            const bool bFits = pParent && (pParent->dwKind == 1 || (dwKind == 2 && pParent->dwKind == 4));
            if (!bFits)
                return Fail(dwKind == 2 ? "a game's parent is an earlier room or tournament"
                                        : "a parent is 0 or an earlier room");
        }
        m_pOut->items.push_back(item);
        return true;
    }
    bool UserEvent(CLine& line, bool bBoot)
    {
        LobbyScenarioEvent event;
        event.kind = bBoot ? LobbyScenarioEvent::Boot : LobbyScenarioEvent::Announce;
        event.nLine = m_nLine;
        std::string user;
        if (!User(line, &user) || !Seconds(line, &event.dwSeconds)) return false;
        event.users.push_back(user);
        if (bBoot) {
            std::string word;
            long long n = 0;
            if (!line.Word(&word) || !Number(word, -2147483648LL, 2147483647, &n))
                return Fail("a reason is a 32-bit number");
            event.nReason = int32_t(n);
            if (!line.AtEnd()) return Fail("words after the reason");
        } else {
            event.text = line.Rest();
            if (event.text.empty() || event.text.size() > kScenarioMaxText) return Fail("a text has 1 to 254 characters");
        }
        m_pOut->events.push_back(event);
        return true;
    }
    bool Launch(CLine& line)
    {
        LobbyScenarioEvent event;
        event.kind = LobbyScenarioEvent::Launch;
        event.nLine = m_nLine;
        if (!Id(line, "a game's id", 1, &event.dwGame) || !Seconds(line, &event.dwSeconds)) return false;
        const LobbyScenarioItem* pGame = Find(event.dwGame);
        if (!pGame || pGame->dwKind != 2) return Fail("the game " + std::to_string(event.dwGame) + " is no earlier game");
        while (!line.AtEnd()) {
            std::string user;
            if (!User(line, &user)) return false;
            if (user != "*" && std::count(event.users.begin(), event.users.end(), user))
                return Fail("the user \"" + user + "\" is named twice");
            event.users.push_back(user);
        }
        if (event.users.empty() || event.users.size() > 8) return Fail("a launch has 1 to 8 users");
        m_pOut->events.push_back(event);
        return true;
    }

    bool File(CLine& line, bool bArena)
    {
        LobbyScenarioFile file;
        file.dwKind = bArena ? 1 : 0;
        if (!line.Word(&file.name) || !IsPlainLobbyFileName(file.name))
            return Fail("a file is a plain file name of 1 to 63 characters");
        if (bArena) {
            for (const LobbyScenarioFile& other : m_pOut->files)
                if (other.dwKind == 1) return Fail("one arena line");
        } else {
            std::string word;
            long long n = 0;
            if (!line.Word(&word) || !Number(word, 1, kScenarioMaxSeconds, &n))
                return Fail("an advert is shown 1 to " + std::to_string(kScenarioMaxSeconds) + " seconds");
            file.dwSeconds = uint32_t(n);
            if (!line.Word(&file.link) || file.link.size() > kScenarioMaxName)
                return Fail("an advert's link is one word of 1 to 63 characters");
        }
        if (!line.AtEnd()) return Fail("words after the file");
        m_pOut->files.push_back(file);
        return true;
    }

    bool Ladder(CLine& line)
    {
        LobbyScenarioLadder ladder;
        ladder.nLine = m_nLine;
        if (!User(line, &ladder.user) || !Id(line, "a ladder's item", 0, &ladder.dwItem)) return false;
        if (ladder.dwItem != 0) {
            const LobbyScenarioItem* pItem = Find(ladder.dwItem);
            if (!pItem || pItem->dwKind != 4) return Fail("a ladder's item is 0 or an earlier tournament");
        }
        uint32_t dwPoints = 0, dwGames = 0;
        if (!Id(line, "the number of points", 0, &dwPoints) || !Id(line, "the number of games", 0, &dwGames)) return false;
        if (!line.AtEnd()) return Fail("words after the games");
        ladder.nPoints = int32_t(dwPoints);
        ladder.nGames = int32_t(dwGames);
        m_pOut->ladders.push_back(ladder);
        return true;
    }

    LobbyScenario* m_pOut;
    std::string* m_pError;
    int m_nLine = 0;
};

} // namespace

bool IsPlainLobbyFileName(const std::string& name)
{
    // The rule the game's lobby applies to the names it receives.
    return name.find('\0') == std::string::npos && ::IsPlainLobbyFileName(name.c_str());
}

bool ReadLobbyScenario(const std::string& text, LobbyScenario* pScenario, std::string* pError)
{
    LobbyScenario scenario;
    CReader reader(&scenario, pError);
    std::istringstream in(text);
    std::string line;
    int nLine = 0;
    while (std::getline(in, line)) {
        ++nLine;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!reader.Line(nLine, line)) return false;
    }
    *pScenario = std::move(scenario);
    return true;
}

bool LoadLobbyScenario(const std::string& path, LobbyScenario* pScenario, std::string* pError)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (pError) *pError = "cannot read the scenario \"" + path + "\"";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::string why;
    if (ReadLobbyScenario(text.str(), pScenario, &why)) return true;
    if (pError) *pError = "the scenario \"" + path + "\", " + why;
    return false;
}
