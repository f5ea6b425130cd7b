// libFuzzer entry: every input is a lobby file message (3009 or 3011) as the lobby server may
// send it. The readers keep every text inside its field and every packed byte inside the
// message, take only what the handler's own check takes, and what unpacks stays within its
// limit.
#include "lobby/LobbyFiles.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/LobbyWrappers.h"
#include "lobby/Packers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string why;
    LobbyFileAnnouncement announcement;
    std::memset(&announcement, 0x55, sizeof announcement);
    if (ParseLobbyFileAnnouncement(data, size, &announcement)) {
        const size_t nLink = strnlen(announcement.szLink, sizeof announcement.szLink);
        const size_t nName = strnlen(announcement.szName, sizeof announcement.szName);
        if (nLink == 0 || nLink >= sizeof announcement.szLink || nName == 0 || nName >= sizeof announcement.szName)
            std::abort();
        if (ReadLobbyWord(data) != LOBBY_FILE_ANNOUNCE) std::abort();
        IsPlainLobbyFileName(announcement.szName);
    }
    int32_t nKind = 0;
    std::string name;
    const uint8_t* pPacked = nullptr;
    uint32_t dwPacked = 0;
    if (ParseLobbyFileData(data, size, &nKind, &name, &pPacked, &dwPacked)) {
        if (!CheckLobbyMessage(data, size, &why)) std::abort();
        if (name.size() >= kLobbyNameField || name.find('\0') != std::string::npos) std::abort();
        if (pPacked != data + kLobbyFileDataHeader || (dwPacked & kPackedCountMask) > size - kLobbyFileDataHeader)
            std::abort();
        std::vector<uint8_t> bytes;
        const uint32_t cb = UnpackBlock(pPacked, &bytes, dwPacked);
        if (cb != bytes.size() || cb > kMaxCabinetOutputBytes) std::abort();
    }
    return 0;
}
