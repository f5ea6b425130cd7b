// The stand-in lobby server's files: the scenario's advert pictures and arena texture are
// announced (3009) after a log-on, the next advert whenever a user's banner asks (3008), and a
// file is sent packed (3011) to a user who asks for it (3010). Only a file the scenario names
// is served, from the files folder, and only up to what one message carries.
#include "LobbyServer.h"
#include "LobbyServerWire.h"

#include "lobby/Packers.h"

#include <filesystem>
#include <system_error>

namespace {

// The most bytes a file served takes, before packing and packed (the transport carries a
// message of 1 MiB at most).
constexpr uintmax_t kMaxServedFileBytes = 4u << 20;
constexpr size_t kMaxPackedFileBytes = 1000000;
constexpr size_t kFileDataHeader = 76;

} // namespace

void CLobbyServer::AnnounceFile(DPID to, const LobbyScenarioFile& file)
{
    std::vector<uint8_t> announce;
    PutLobbyWord(&announce, LOBBY_FILE_ANNOUNCE);
    PutLobbyWord(&announce, file.dwKind);
    // "link\nseconds\nname"; the arena texture has no link of its own.
    const std::string text =
        (file.link.empty() ? std::string("-") : file.link) + "\n" + std::to_string(file.dwSeconds) + "\n" + file.name;
    announce.insert(announce.end(), text.begin(), text.end());
    announce.push_back(0);
    Send(to, announce);
}

void CLobbyServer::AnnounceFiles(DPID to)
{
    AnnounceArena(to);
    NextAdvert(to);
}

void CLobbyServer::AnnounceArena(DPID to)
{
    for (const LobbyScenarioFile& file : m_Options.scenario.files)
        if (file.dwKind == 1) AnnounceFile(to, file);
}

void CLobbyServer::NextAdvert(DPID to)
{
    std::vector<const LobbyScenarioFile*> adverts;
    for (const LobbyScenarioFile& file : m_Options.scenario.files)
        if (file.dwKind == 0) adverts.push_back(&file);
    if (adverts.empty()) return;
    User& user = m_Users.at(to);
    AnnounceFile(to, *adverts[user.nNextAdvert++ % adverts.size()]);
}

void CLobbyServer::SendFile(DPID from, const uint8_t* pMessage, size_t cbMessage)
{
    const uint32_t dwKind = ReadLobbyWord(pMessage + 8);
    const std::string name(reinterpret_cast<const char*>(pMessage + 12));
    const LobbyScenarioFile* pFile = nullptr;
    for (const LobbyScenarioFile& file : m_Options.scenario.files)
        if (file.dwKind == dwKind && file.name == name) pFile = &file;
    if (!pFile || !IsPlainLobbyFileName(name)) return Drop(from, pMessage, cbMessage, "no such file is handed out");
    const std::filesystem::path path = std::filesystem::path(m_Options.filesFolder) / name;
    std::error_code ec;
    const uintmax_t cbFile = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec) || cbFile > kMaxServedFileBytes) {
        Log("the file \"%s\" cannot be served from \"%s\"", name.c_str(), m_Options.filesFolder.c_str());
        return;
    }
    std::vector<uint8_t> packed;
    const uint32_t dwLength = PackFile(path.string().c_str(), &packed);
    if (dwLength == 0 || packed.size() > kMaxPackedFileBytes) {
        Log("the file \"%s\" does not pack into one message", name.c_str());
        return;
    }
    std::vector<uint8_t> data;
    PutLobbyWord(&data, LOBBY_FILE_DATA);
    PutLobbyWord(&data, dwKind);
    PutLobbyName(&data, name);
    PutLobbyWord(&data, dwLength);
    data.insert(data.end(), packed.begin(), packed.end());
    static_assert(kFileDataHeader == 8 + kLobbyNameField + 4, "the file's bytes follow the name and length");
    Send(from, data);
    Log("file \"%s\" (%zu bytes packed) sent to DPID %u", name.c_str(), packed.size(), unsigned(from));
}
