// libFuzzer entry: every input is a "lobbyres.dat". What the reader accepts is a record the
// lobby message can carry, and writing it out again gives the same bytes.
#include "match/LobbyResults.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string user, error;
    std::vector<uint8_t> record;
    if (!ParseLobbyResultsFile(data, size, &user, &record, &error)) {
        if (error.empty() || !user.empty() || !record.empty()) std::abort();
        return 0;
    }
    if (record.size() < kLobbyResultHeaderSize ||
        record.size() > kLobbyResultHeaderSize + kLobbyResultEntrySize * kMaxLobbyResultEntries)
        std::abort();
    if (!CheckLobbyResultRecord(record.data(), record.size(), nullptr)) std::abort();
    if (user.size() >= size_t(kMaxLobbyNameLength)) std::abort();
    const std::vector<uint8_t> again = FormatLobbyResultsFile(user, record);
    if (again != std::vector<uint8_t>(data, data + size)) std::abort();
    return 0;
}
