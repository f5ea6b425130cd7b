// libFuzzer entry: every input is a run of messages to the stand-in lobby server, which holds
// the rooms, game and tournament of a small scenario, fresh accounts in memory (clans and
// ladders included) and two users logged on (DPIDs 2 and 3).
// Each message is one byte naming its sender (2 to 5; with bit 7 the sender leaves the
// session instead), two bytes of length and the bytes. Whatever arrives, everything the server
// sends is a sound lobby message to a logged-on user, every member entry belongs to a user
// logged on, and a game has one host at most.
#include "LobbyAccounts.h"
#include "LobbyScenario.h"
#include "LobbyServer.h"

#include "lobby/LobbyCipher.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/LobbyWrappers.h"
#include "shell/TraceFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* kScenario = "room 10 0 Hall\n"
                                  "room 11 10 Back room\n"
                                  "game 20 10 Game\n"
                                  "tournament 30 0 Cup\n"
                                  "announce alice 0 Hello\n"
                                  "boot bob 0 4\n"
                                  "launch 20 0 alice *\n"
                                  "advert advert.bmp 5 http://www.kolvane.example/\n"
                                  "arena floor.bmp\n";

struct World {
    World()
    {
        g_BugTrace.m_bEnabled = false;
        AcquireLobbyCipher();
        std::string error;
        if (!ReadLobbyScenario(kScenario, &options.scenario, &error)) std::abort();
        // Its files are not there: a request is looked up and refused.
        options.filesFolder = "/nonexistent-lobby-files";
        server.m_Log = [](const std::string&) {};
        server.m_Sent = [this](DPID to, const std::vector<uint8_t>& m) { Check(to, m); };
        for (const auto& [dpid, name] : {std::pair<DPID, std::string>{2, "alice"}, {3, "bob"}}) {
            const std::vector<uint8_t> logon = BuildLobbyLogon(int32_t(dpid), name.c_str(), (name + "-pw").c_str(), 1);
            std::vector<uint8_t> wrapped(kEncryptedLobbyBufferSize);
            if (!BuildEncryptedLobbyMessage(wrapped.data(), logon.data(), uint32_t(logon.size()), 77)) std::abort();
            wrapped.resize(GetEncryptedLobbyMessageSize(wrapped.data()));
            logons.push_back({dpid, wrapped});
        }
    }
    // Fresh accounts for each input: clans and ladders start empty.
    void OpenAccounts()
    {
        std::string error;
        if (!accounts.Open(":memory:", &error)) std::abort();
        if (!accounts.AddUser("alice", "alice-pw", &error, 1) || !accounts.AddUser("bob", "bob-pw", &error, 1))
            std::abort();
    }
    void Check(DPID to, const std::vector<uint8_t>& m) const
    {
        std::string why;
        if (!CheckLobbyMessage(m.data(), m.size(), &why)) std::abort();
        // A refused log-on is answered to its sender, who is not logged on.
        const uint32_t dwType = ReadLobbyWord(m.data());
        if (!server.IsLoggedOn(to) && dwType != LOBBY_BOOTED) std::abort();
    }
    void CheckWorld() const
    {
        for (const auto& [id, item] : server.Items()) {
            int nHosts = 0;
            for (const LobbyMember& member : item.m_Members) {
                if (!server.IsLoggedOn(member.dpid) || member.dwBits == 0) std::abort();
                if (member.dwBits & LOBBYMEMBER_HOST) ++nHosts;
            }
            if (nHosts > 1) std::abort();
        }
    }

    CLobbyAccounts accounts;
    CLobbyServer server{&accounts};
    LobbyServerOptions options;
    std::vector<std::pair<DPID, std::vector<uint8_t>>> logons;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    world.OpenAccounts();
    world.server.Configure(world.options);
    for (const auto& [dpid, logon] : world.logons) world.server.HandleMessage(dpid, logon.data(), logon.size());
    const auto start = CLobbyServer::Clock::now();
    size_t at = 0;
    int nMessage = 0;
    while (size - at >= 3) {
        const uint8_t sender = data[at];
        const size_t cb = std::min<size_t>(size_t(data[at + 1]) | size_t(data[at + 2]) << 8, size - at - 3);
        const DPID from = DPID(2 + (sender & 3));
        if (sender & 0x80) {
            uint8_t left[20] = {};
            WriteLobbyWord(left, DPSYS_DESTROYPLAYERORGROUP);
            WriteLobbyWord(left + 8, from);
            world.server.HandleSystemMessage(left, sizeof left);
        } else {
            world.server.HandleMessage(from, data + at + 3, cb);
        }
        at += 3 + cb;
        world.CheckWorld();
        // The scenario's events come due as the messages go on.
        world.server.RunDueEvents(start + std::chrono::seconds(++nMessage));
        world.CheckWorld();
    }
    return 0;
}
