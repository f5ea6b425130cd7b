// libFuzzer entry: every input is one clan answer of the lobby server as the clans window reads
// it, its first byte choosing the type (3047 or 3048) and the rest the bytes after the
// type word. The window's readers take what the lobby's checked reader takes and nothing
// else, leave the clans as they were when they refuse, and every name they keep is text of at
// most 63 characters under its own id.
#include "lobby/ClansWindow.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/LobbyWrappers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void CheckName(const std::string& name)
{
    if (name.size() > kMaxClanNameLength || name.find('\0') != std::string::npos) std::abort();
}

void CheckClans(const LobbyClanMap& clans)
{
    for (const auto& [nId, clan] : clans) {
        if (clan.nClanId != nId) std::abort();
        CheckName(clan.strName);
        for (const auto& [nUser, member] : clan.members) {
            if (member.nUserId != nUser) std::abort();
            CheckName(member.strName);
        }
    }
}

bool SameClans(const LobbyClanMap& a, const LobbyClanMap& b)
{
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || i->second.strName != j->second.strName || i->second.dwFlags != j->second.dwFlags ||
            i->second.members.size() != j->second.members.size())
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint32_t dwType = (data[0] & 1) ? LOBBY_CLAN_INFO : LOBBY_CLAN_LIST;
    // The message in a buffer of its own size, so that a read past its end is seen.
    std::vector<uint8_t> message(4 + size - 1);
    WriteLobbyWord(message.data(), dwType);
    std::copy(data + 1, data + size, message.begin() + 4);
    const bool bChecked = CheckLobbyMessage(message.data(), message.size(), nullptr);

    // Clans held before: one with a member, as the window has them after a record.
    LobbyClanMap clans;
    clans[5].nClanId = 5;
    clans[5].strName = "Wolves";
    clans[5].members[11] = CLobbyClanMember{11, kClanMemberAdmin, "alice"};
    const LobbyClanMap before = clans;
    bool bRead = false;
    if (dwType == LOBBY_CLAN_LIST) {
        bRead = ReadClanList(message.data(), message.size(), &clans);
        for (const auto& entry : clans)
            if (bRead && !entry.second.members.empty()) std::abort();
    } else {
        int32_t nClanId = 0;
        bRead = ReadClanInfo(message.data(), message.size(), &clans, &nClanId);
        if (bRead && !clans.count(nClanId)) std::abort();
    }
    // A message the lobby's reader takes is read; one whose entries do not fit is refused and
    // changes nothing (the window's reader also takes a name that fills its field, cut).
    if (bChecked && !bRead) std::abort();
    if (!bRead && !SameClans(clans, before)) std::abort();
    CheckClans(clans);
    return 0;
}
