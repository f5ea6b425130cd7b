// libFuzzer entry: every input is an unpacked item record as the lobby server packs it. What
// the reader takes writes out again and reads back into another item as the same item; what it
// refuses leaves the item as it was.
#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyModel.h"
#include "lobby/Packers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
bool Same(const CLobbyItem& a, const CLobbyItem& b)
{
    if (a.m_dwId != b.m_dwId || a.m_dwParentId != b.m_dwParentId || a.m_strName != b.m_strName ||
        a.m_Children != b.m_Children || a.m_Block != b.m_Block || a.m_Members.size() != b.m_Members.size())
        return false;
    for (size_t i = 0; i < a.m_Members.size(); ++i)
        if (a.m_Members[i].dpid != b.m_Members[i].dpid || a.m_Members[i].dwBits != b.m_Members[i].dwBits) return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size >= kOwnMaxInput) return 0;
    // The stored form of the own packer carries the record unchanged.
    std::vector<uint8_t> packed(size + 1);
    packed[0] = kOwnStored;
    std::copy(data, data + size, packed.begin() + 1);
    CLobbyItem item;
    item.m_dwId = 5;
    item.m_strName = "before";
    const uint32_t dwMask = item.Read(packed.data(), packed.size(), kPackedOwn | uint32_t(packed.size()));
    if (dwMask == 0) {
        if (item.m_dwId != 5 || item.m_strName != "before" || item.HasGameInfo()) std::abort();
        return 0;
    }
    if (item.HasGameInfo() && (item.m_Block.size() != kLobbyGameInfoSize ||
                               !CheckLobbyGameInfo(item.m_Block.data(), item.m_Block.size())))
        std::abort();
    if (item.m_strName.find('\0') != std::string::npos) std::abort();
    std::vector<uint8_t> again;
    uint32_t dwWord = 0;
    item.Write(&again, &dwWord, 0xFFFFFFFFu);
    if (dwWord == 0) std::abort();
    CLobbyItem copy;
    if (copy.Read(again.data(), again.size(), dwWord) == 0 || !Same(item, copy)) std::abort();
    return 0;
}
