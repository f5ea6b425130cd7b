// libFuzzer entry: every input is an unpacked user record as the lobby server packs it. The
// reader takes it whole or leaves the user as he was; a name never holds a zero byte.
#include "lobby/LobbyModel.h"
#include "lobby/Packers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size >= kOwnMaxInput) return 0;
    std::vector<uint8_t> packed(size + 1);
    packed[0] = kOwnStored;
    std::copy(data, data + size, packed.begin() + 1);
    CLobbyUser user;
    user.m_strName = "before";
    user.m_dpid = 9;
    if (!user.Read(packed.data(), packed.size(), kPackedOwn | uint32_t(packed.size()))) {
        if (user.m_strName != "before" || user.m_nRank != -1 || user.m_nCountry != -1) std::abort();
        return 0;
    }
    if (user.m_strName.find('\0') != std::string::npos || user.m_strName.size() > size) std::abort();
    if (user.m_dpid != 9) std::abort();
    return 0;
}
