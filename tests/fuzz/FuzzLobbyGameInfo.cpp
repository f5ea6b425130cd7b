// libFuzzer entry: every input is a settings block as a lobby item carries it. A block the
// reader takes becomes match settings whose landscape name ends within its field and whose
// speed is a positive number; one it refuses leaves the block it was to fill unchanged.
#include "lobby/LobbyGameInfo.h"
#include "setup/GameSettings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LobbyGameInfo info = MakeLobbyGameInfo();
    info.dwReserved4 = 0x5A5A5A5A;
    if (!ReadLobbyGameInfo(data, size, &info)) {
        if (info.dwSize != kLobbyGameInfoSize || info.dwReserved4 != 0x5A5A5A5A) std::abort();
        return 0;
    }
    if (info.dwSize < kLobbyGameInfoMinimum || info.dwSize > kLobbyGameInfoSize || info.dwSize > size) std::abort();
    CGameSettings settings;
    ApplyLobbyGameInfo(info, &settings);
    if (!std::memchr(settings.m_szLandscapeName, 0, sizeof settings.m_szLandscapeName)) std::abort();
    if (!(std::isfinite(settings.m_fSpeed) && settings.m_fSpeed > 0.0f)) std::abort();
    if (settings.m_nGameFormat != 2 && settings.m_nGameFormat != 3) std::abort();
    return 0;
}
