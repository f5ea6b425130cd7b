// The lobby window's refresh once a second (its buttons, texts, chat recipients and member
// lines) on the build's starter data, headless: 500 items (rooms with games, the current one a
// game with its settings), 128 members of the current item with full ping histories and a full
// chat history. Judged against 2 ms.
#include "BenchFrontEnd.h"

#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyWindow.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Sets up the front end on a user folder of its own and deletes that folder at the end. The folder
// is made inside the base constructor's argument, so it exists before the base starts; the helpers
// are static because no object is complete then.
struct LobbyBench : FrontEndBench {
    LobbyBench() : FrontEndBench(KV_GAME_DIR, MakeUserFolder().string()) {}
    ~LobbyBench()
    {
        // The error code overload keeps a failed delete from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(UserFolder(), ec);
    }
    // Worked out anew on each call; the process id gives the same path throughout a run and keeps
    // parallel runs apart.
    static fs::path UserFolder() { return fs::temp_directory_path() / ("kolvane-bench-lobby-" + std::to_string(::getpid())); }
    static fs::path MakeUserFolder()
    {
        fs::create_directories(UserFolder());
        return UserFolder();
    }
};

// Replaces the whole global model. Ids run on from 10: room 0 is 10 with games 11 to 69, room 1 is
// 70 with games 71 to 79, which gives 59 + 49 * 9 = 500 games.
void FillLobby()
{
    g_LobbyModel = CLobbyModel();
    g_LobbyModel.m_dpidOwn = 2;
    g_LobbyModel.m_dwState = kLobbyStateLoggedOn | kLobbyStateAccount | kLobbyStateTcpip;
    // 50 rooms of 9 games each, and 50 more games in the first.
    uint32_t dwNext = 10;
    for (int nRoom = 0; nRoom < 50; ++nRoom) {
        const uint32_t dwRoom = dwNext++;
        CLobbyItem& room = g_LobbyModel.m_Items[dwRoom];
        room.m_dwId = dwRoom;
        room.m_strName = "Room " + std::to_string(nRoom);
        room.m_dwFlags = LOBBYITEM_ROOM;
        g_LobbyModel.m_Items[0].m_Children.push_back(dwRoom);
        for (int nGame = 0; nGame < (nRoom == 0 ? 59 : 9); ++nGame) {
            const uint32_t dwGame = dwNext++;
            LobbyGameInfo info = MakeLobbyGameInfo();
            info.dwFlags = LOBBYITEM_GAME | LOBBYINFO_PLAY_STYLE | LOBBYINFO_STYLE;
            info.abArena[64] = 8;
            CLobbyItem& game = g_LobbyModel.m_Items[dwGame];
            game.SetGameInfo(reinterpret_cast<const uint8_t*>(&info), sizeof info);
            game.m_dwId = dwGame;
            game.m_dwParentId = dwRoom;
            game.m_strName = "Game " + std::to_string(dwGame);
            g_LobbyModel.m_Items[dwRoom].m_Children.push_back(dwGame);
        }
    }
    // The first game of room 0; it must move with the starting value of dwNext.
    const uint32_t dwCurrent = 11;
    g_LobbyModel.m_dwCurrentItem = dwCurrent;
    CLobbyItem& current = g_LobbyModel.m_Items[dwCurrent];
    // Ids 2 to 129, the own player 2 among them; 2 to 5 also carry the game flag.
    for (uint32_t dpid = 2; dpid < 2 + 128; ++dpid) {
        current.UpdateMember(dpid, LOBBYMEMBER_ROOM | (dpid < 6 ? static_cast<int>(LOBBYMEMBER_GAME) : 0), true);
        CLobbyUser& user = g_LobbyModel.m_Users[dpid];
        user.m_strName = "player" + std::to_string(dpid);
        user.m_nRank = int32_t(dpid);
        user.m_nCountry = 826;
        user.m_dwFlags = LOBBYUSER_PINGED | LOBBYUSER_MAY_PLAY;
        // Pings stay within 20 to 109: player 12 starts at 20 + 84 = 104 and wraps to 20 at i = 6.
        for (int i = 0; i < 20; ++i) user.AddPing(uint32_t(20 + (dpid * 7 + i) % 90));
    }
}

void BM_LobbyWindowRefresh(benchmark::State& state)
{
    LobbyBench bench;
    if (!bench.bOk) {
        state.SkipWithError("no display or no starter data");
        return;
    }
    FillLobby();
    {
        // The inner block destroys the window before the model is emptied and the front end goes
        // down.
        CLobbyWindow window;
        for (int i = 0; i < 400; ++i)
            window.GetChatList()->AddChatMessage(3, ("player3> a line of the chat number " + std::to_string(i)).c_str());
        // Only the refresh is timed; the model and chat are filled beforehand.
        for (auto _ : state) window.Refresh();
        state.counters["members"] = double(window.GetMemberList()->GetCount());
        state.counters["items"] = double(g_LobbyModel.m_Items.size());
    }
    g_LobbyModel = CLobbyModel();
}
BENCHMARK(BM_LobbyWindowRefresh)->Unit(benchmark::kMicrosecond);

} // namespace
