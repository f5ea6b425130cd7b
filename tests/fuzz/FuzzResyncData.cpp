// libFuzzer entry: the resynchronisation data a network match receives. Byte 0 picks what the
// rest is, and the rest is damaged or raw as FuzzDamage.h says (the sound one of each comes
// from a small world of three units):
//   0  a dump "resync.dat" as the game host writes it (one unit deleted, two resent), applied
//      to the world: a dump refused leaves every object, count and index cursor as before;
//   1  a received 57 holding that dump packed, applied as a guest (or a replay) applies it,
//      through the file: a block that does not unpack ends the match and changes no object;
//   2  a 60 (the checksums of the world's objects) or a 58 reaching the game host from a guest.
// Nothing may crash or be reported by the sanitizers.
#include "FuzzDamage.h"
#include "FuzzScratch.h"
#include "FuzzWorld.h"
#include "lobby/Packers.h"
#include "match/Eliminations.h"
#include "match/GameMessage.h"
#include "match/GameSetup.h"
#include "match/MapSquares.h"
#include "match/MatchStart.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/ResyncDump.h"
#include "match/SavedGame.h"
#include "match/Slices.h"
#include "net/GameTransport.h"
#include "net/NetSeams.h"
#include "net/Resync.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "3derr.h"
#include "win/platform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

void NoTrace(const char*) {}

// The game host plays from DPID 1, the guest (this machine in mode 1) from DPID 2.
constexpr int32_t kHostDpid = 1;
constexpr int32_t kGuestDpid = 2;
constexpr uint16_t kDeleted = 1;
constexpr uint16_t kResentA = 1025;
constexpr uint16_t kResentB = 1026;

void FreshWorld()
{
    ResetAllGlobals();
    ResetResyncState();
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    GiveEveryPlayerTwoUnitRecords();
    g_GameSetup.Reset();
    g_GameSetup.m_nHumans = 2;
    g_nHumanPlayers = 2;
    g_bNetworkGame = 1;
    g_bPlayingReplay = 0;
    g_bRecordReplay = 0;
    g_aPlayers[0].m_dpid = kHostDpid;
    g_aPlayers[1].m_dpid = kGuestDpid;
    g_dpidHost = kHostDpid;
    const ObjectBirthMessage a = MakeBirthMessage(kDeleted, 0, 0, Vec3(300.0f, 0.0f, 300.0f), 0.0f);
    const ObjectBirthMessage b = MakeBirthMessage(kResentA, 1, 1, Vec3(900.0f, 0.0f, 600.0f), 1.0f);
    const ObjectBirthMessage c = MakeBirthMessage(kResentB, 1, 0, Vec3(1200.0f, 0.0f, 900.0f), 0.0f);
    BirthObject(&a);
    BirthObject(&b);
    BirthObject(&c);
    RebuildObjectChain();
}

// Every object as the saved game writes it, the players' counts and the index cursors.
struct WorldState {
    std::map<uint16_t, std::vector<uint8_t>> objects;
    std::array<int32_t, kMaxPlayers> anObjects{};
    std::array<int32_t, kMaxPlayers> anGifts{};
    std::array<uint16_t, kMaxPlayers> awCursors{};
    bool operator==(const WorldState&) const = default;

    static WorldState Take()
    {
        WorldState s;
        for (int oi = 0; oi < kMaxObjects; ++oi)
            if (g_apObjects[oi]) WriteWholeObject(s.objects[uint16_t(oi)], g_apObjects[oi]);
        for (int p = 0; p < kMaxPlayers; ++p) {
            s.anObjects[size_t(p)] = g_aPlayers[p].m_nObjectCount;
            s.anGifts[size_t(p)] = g_aPlayers[p].m_nGiftBalance;
            s.awCursors[size_t(p)] = g_awObjectIdCurrent[p];
        }
        return s;
    }
};

const std::vector<uint8_t>& SoundDump()
{
    static const std::vector<uint8_t> s_dump = [] {
        FreshWorld();
        std::vector<uint8_t> dump;
        WriteResyncDump(dump, {kDeleted}, {kResentA, kResentB});
        return dump;
    }();
    return s_dump;
}

// Message 57 of the sound dump as the game host packs and sends it.
const std::vector<uint8_t>& SoundResyncMessage()
{
    static const std::vector<uint8_t> s_message = [] {
        const std::vector<uint8_t>& dump = SoundDump();
        std::vector<uint8_t> packed;
        const uint32_t dwWord = PackBlock(dump.data(), &packed, uint32_t(dump.size()), kPackCabinetFirst);
        if (dwWord == 0) std::abort();
        std::vector<uint8_t> message(kResyncDataHeaderSize + packed.size(), 0);
        auto* pMessage = reinterpret_cast<CGameMessage*>(message.data());
        pMessage->Init(CMD_RESYNC_DATA, int32_t(message.size()));
        pMessage->nSender = kHostDpid;
        WriteMessageI32(message.data(), 12, int32_t(dwWord));
        std::memcpy(message.data() + kResyncDataHeaderSize, packed.data(), packed.size());
        return message;
    }();
    return s_message;
}

// The guest's 60 of the world's objects.
const std::vector<uint8_t>& SoundChecksums()
{
    static const std::vector<uint8_t> s_message = [] {
        FreshWorld();
        g_ObjectChecksums.entries.clear();
        for (int oi = 0; oi < kMaxObjects; ++oi)
            if (g_apObjects[oi]) {
                g_apObjects[oi]->ComputeChecksum();
                g_ObjectChecksums.entries.push_back({uint16_t(oi), int32_t(g_apObjects[oi]->Checksum)});
            }
        std::vector<uint8_t> message = BuildObjectChecksums();
        reinterpret_cast<CGameMessage*>(message.data())->nSender = kGuestDpid;
        return message;
    }();
    return s_message;
}

// What the checked reader hands on: the header's size is the bytes received, its sender the link's.
bool AsReceived(std::vector<uint8_t>& message, int32_t dpidFrom)
{
    if (message.size() < kGameMessageHeaderSize) return false;
    const int32_t nSize = int32_t(message.size());
    std::memcpy(message.data() + 4, &nSize, 4);
    std::memcpy(message.data() + 8, &dpidFrom, 4);
    return CheckReceivedMessage(message.data(), message.size(), DPID(dpidFrom), nullptr);
}

void ApplyDump(const std::vector<uint8_t>& dump)
{
    FreshWorld();
    const WorldState before = WorldState::Take();
    std::string why;
    const bool bTaken = ApplyResyncDump(dump.data(), dump.size(), 0, &why);
    RebuildObjectChain();
    if (!bTaken) {
        if (why.empty()) std::abort();
        // Refused: nothing of it stays.
        if (!(WorldState::Take() == before)) std::abort();
        return;
    }
    for (int oi = 0; oi < kMaxObjects; ++oi)
        if (g_apObjects[oi] && g_apObjects[oi]->m_oi != oi) std::abort();
}

void ApplyMessage(std::vector<uint8_t> message)
{
    FreshWorld();
    if (!AsReceived(message, kHostDpid)) return;
    // A replay plays the 57 as a guest applies it, without answering the host.
    g_bPlayingReplay = 1;
    g_dpidLocalPlayer = kGuestDpid;
    g_nLocalPlayer = 1;
    const auto* pMessage = reinterpret_cast<const CGameMessage*>(message.data());
    // The transport hands only a 57 to the resynchronisation; the reader took the rest for what
    // they are.
    if (pMessage->nType != CMD_RESYNC_DATA) return;
    const uint32_t dwWord = uint32_t(ReadMessageI32(pMessage, 12));
    const size_t cbPacked = message.size() - kResyncDataHeaderSize;
    std::vector<uint8_t> dump;
    const bool bUnpacks = PackedLengthFits(dwWord, cbPacked) &&
                          UnpackBlock(message.data() + kResyncDataHeaderSize, &dump, dwWord);
    const WorldState before = WorldState::Take();
    OnReceivedResyncData(pMessage);
    if (!bUnpacks && (GetGameOverReason() != GO_NETWORK_MATCH_ENDED || !(WorldState::Take() == before)))
        std::abort();
}

void HostHears(std::vector<uint8_t> message)
{
    FreshWorld();
    if (!AsReceived(message, kGuestDpid)) return;
    g_dpidLocalPlayer = kHostDpid;
    g_nLocalPlayer = 0;
    const auto* pMessage = reinterpret_cast<const CGameMessage*>(message.data());
    if (pMessage->nType != CMD_OBJECT_CHECKSUMS && pMessage->nType != CMD_RESYNC_OK) return;
    if (pMessage->nType == CMD_OBJECT_CHECKSUMS) {
        ObjectChecksumList table;
        if (ReadObjectChecksums(pMessage, &table) &&
            message.size() != kObjectChecksumsHeaderSize + table.entries.size() * kObjectChecksumEntryBytes)
            std::abort();
    }
    DoResyncMessage(pMessage);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static fuzzscratch::Folder s_folder("kvresyncfuzz");
    static const bool s_bInit = [] {
        SetEngineTraceSink(NoTrace);
        g_BugTrace.m_bEnabled = false;
        // The guest writes and reads "resync.dat" in the data folder of a game folder of its own.
        std::filesystem::create_directories(s_folder.Path("game/data"));
        std::filesystem::create_directories(s_folder.Path("user"));
        PlatformSetFoldersForTest(s_folder.Path("game"), s_folder.Path("user"));
        // The sound 57 is applied whole: its deleted unit goes.
        ApplyMessage(SoundResyncMessage());
        if (g_apObjects[kDeleted] || !g_apObjects[kResentA] || !g_apObjects[kResentB]) std::abort();
        return true;
    }();
    (void)s_bInit;
    if (nSize < 1) return 0;
    std::vector<uint8_t> input;
    switch (pData[0] % 3) {
    case 0:
        if (DamagedOrRaw(pData + 1, nSize - 1, SoundDump(), &input)) ApplyDump(input);
        break;
    case 1:
        if (DamagedOrRaw(pData + 1, nSize - 1, SoundResyncMessage(), &input)) ApplyMessage(input);
        break;
    default:
        if (DamagedOrRaw(pData + 1, nSize - 1, SoundChecksums(), &input)) HostHears(input);
        break;
    }
    ResetAllGlobals();
    ResetResyncState();
    return 0;
}
