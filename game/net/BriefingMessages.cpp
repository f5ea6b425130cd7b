/*
 * Runs the messages of a network game's briefing: who takes part, the set-ups, teams, settings and
 * custom pictures. PollSessionMessages takes messages from DirectPlay and from the local queue; a
 * briefing message passes CheckBriefingMessage for its shape, MayBeSaid for its sender's right to
 * say it, and then ApplyOne, which changes g_NetPlayers or sends an answer. A guest's change goes
 * through SendRelayed to the host, which passes it on under its own DPID. The order of the checks
 * matters, since the later steps read at fixed offsets without testing the length again.
 */
#include "net/BriefingMessages.h"

#include "gui/MenuScreen.h"
#include "lobby/LobbyLogon.h"
#include "lobby/Packers.h"
#include "match/GameMessage.h"
#include "match/MatchStart.h"
#include "match/SavedGame.h"
#include "net/GameTransport.h"
#include "net/NetDPlay.h"
#include "setup/Camouflage.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "EngineConfig.h"
#include "win/windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kTraceCategory = 1;

// Copies the bytes because a pointer into a message need not be aligned. The caller makes sure
// that four bytes are there.
uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
int32_t ReadI32(const uint8_t* p) { return int32_t(ReadU32(p)); }
void PutI32(std::vector<uint8_t>& out, size_t at, int32_t v) { std::memcpy(out.data() + at, &v, 4); }

// Returns false so that a check can record its reason and fail in one statement; a caller that
// does not want the reason passes null.
bool Refuse(std::string* pWhy, const char* pszWhy)
{
    if (pWhy) *pWhy = pszWhy;
    return false;
}

// The exact size of a type; 0 for the types whose size their own length words give.
size_t FixedBriefingSize(int32_t nType)
{
    // CheckBriefingMessage takes a 0 from here to mean a relay or a picture. A new type inside the
    // range without a case here would be measured as a camouflage picture.
    switch (nType) {
    case CMD_ROOM_PING: case CMD_ROOM_PING_REPLY: case CMD_ROOM_GAME_FORMAT: case CMD_ROOM_PLAY_STYLE:
    case CMD_ROOM_STYLE: case CMD_ROOM_TOURNAMENT_FLAGS: case CMD_ROOM_HOST: case CMD_ROOM_START:
    case CMD_ROOM_CLEAR_ART: case CMD_ROOM_CHECK_ART: case CMD_ROOM_INSIGNIA_REQUEST: case CMD_ROOM_CAMO_REQUEST:
        return 16;
    case CMD_ROOM_ARENA: return 12 + 80;
    case CMD_ROOM_SETTINGS: return 12 + kGameSettingsSize;
    case CMD_ROOM_PLAYER_SETUP: return 16 + kSetupPlayerSize + 2;
    case CMD_ROOM_TEAM: return 16 + kSetupTeamSize;
    case CMD_ROOM_DESIGNS: return 16 + kRowUnitDesignBytes;
    case CMD_ROOM_FLAGS: return 24;
    case CMD_ROOM_JOIN_TEAM: return 20;
    default: return 0;
    }
}

// The packed picture of a 1019 (insignia) or 1020 (camouflage): where its bytes start, the
// most it may hold.
size_t PictureDataOffset(int32_t nType) { return nType == CMD_ROOM_INSIGNIA_DATA ? 29 : 33; }
// The name field of 13 bytes ends at an odd offset, and three bytes follow the data. An insignia
// of 100 packed bytes makes a message of 132: its data fills bytes 29 to 128 and bytes 129 to 131
// stay zero.
size_t PictureMessageSize(int32_t nType, size_t n) { return (nType == CMD_ROOM_INSIGNIA_DATA ? 32 : 36) + n; }
size_t PictureLimit(int32_t nType) { return nType == CMD_ROOM_INSIGNIA_DATA ? kMaxPackedInsigniaBytes : kMaxPackedCamoBytes; }

void Drop(const uint8_t* pMessage, size_t cb, DPID dpidFrom, const std::string& why)
{
    g_BugTrace.Printf(kTraceCategory, "Briefing message %d (%zu bytes) from DPID %u dropped: %s",
                      cb >= 4 ? ReadI32(pMessage) : -1, cb, unsigned(dpidFrom), why.c_str());
}

// The test against 0 matters outside a session, where two unset DPIDs would otherwise compare as
// equal and make this machine the host.
bool IsLocalHost() { return g_NetPlayers.m_dpidLocal != 0 && g_NetPlayers.m_dpidHost == g_NetPlayers.m_dpidLocal; }

// The player whose word counts as the host's: the table's host while he has a row; before a
// newcomer has heard of the host, or after the host left, the session's lowest DPID (the
// session's host issues DPIDs in joining order and hands over to the lowest remaining).
int32_t TrustedHost()
{
    if (g_NetPlayers.m_dpidHost != 0 && g_NetPlayers.FindPlayer(g_NetPlayers.m_dpidHost) >= 0)
        return g_NetPlayers.m_dpidHost;
    // DPIDs are stored signed but compared unsigned: 0x80000001 would be negative and wrongly
    // count as the lowest. The result is 0 when no row has a DPID.
    int32_t dpidLowest = 0;
    for (const CNetPlayerInfo& row : g_NetPlayers.m_Rows)
        if (row.m_dpid != 0 && (dpidLowest == 0 || uint32_t(row.m_dpid) < uint32_t(dpidLowest))) dpidLowest = row.m_dpid;
    return dpidLowest;
}

bool IsHostOnlyType(int32_t nType)
{
    // Relies on the order of the type codes: whatever lies from CMD_ROOM_GAME_FORMAT to
    // CMD_ROOM_SETTINGS is the host's alone, so a code added between them becomes so too.
    return (nType >= CMD_ROOM_GAME_FORMAT && nType <= CMD_ROOM_SETTINGS) || nType == CMD_ROOM_HOST ||
           nType == CMD_ROOM_START || nType == CMD_ROOM_CLEAR_ART;
}

// The types a player says about himself; the DPID they are about.
bool IsAboutPlayerType(int32_t nType)
{
    // These types carry the DPID of their subject at offset 12, where MayBeSaid and CheckRelay
    // compare it with the sender.
    return nType == CMD_ROOM_PLAYER_SETUP || nType == CMD_ROOM_TEAM || nType == CMD_ROOM_DESIGNS ||
           nType == CMD_ROOM_FLAGS || nType == CMD_ROOM_JOIN_TEAM;
}

// The message starts zeroed, so text copied into it shorter than its field is already terminated.
// The sender at offset 8 stays 0 until SendBriefingMessage stamps it; cb must be at least 8.
std::vector<uint8_t> NewMessage(int32_t nType, size_t cb)
{
    std::vector<uint8_t> m(cb, 0);
    PutI32(m, 0, nType);
    PutI32(m, 4, int32_t(cb));
    return m;
}

void SendDpidMessage(int32_t nType, int32_t dpid, DPID to)
{
    std::vector<uint8_t> m = NewMessage(nType, 16);
    PutI32(m, 12, dpid);
    SendBriefingMessage(m.data(), m.size(), to);
}

// ---- Settings ----

void ApplySettingsBytes(const uint8_t* pBytes, size_t at, size_t cb, uint32_t dwFixed)
{
    // A partial change is laid over a full record of the current settings and the whole is read
    // back, so one reader checks full and partial changes alike. The caller keeps at + cb within
    // kGameSettingsSize.
    uint8_t abRecord[kGameSettingsSize];
    g_NetPlayers.m_Settings.Write(abRecord);
    std::memcpy(abRecord + at, pBytes, cb);
    // The profile and landscape names end within their fields, whatever came.
    abRecord[63] = 0;
    abRecord[76 + 63] = 0;
    // Reading into a copy leaves the table's settings untouched when Read fails halfway.
    CGameSettings settings = g_NetPlayers.m_Settings;
    if (!settings.Read(abRecord)) {
        g_BugTrace.Printf(kTraceCategory, "Briefing settings dropped: the record is damaged");
        return;
    }
    g_NetPlayers.m_Settings = settings;
    // Bits gather here and are not cleared; a dropped record returns above and fixes nothing.
    g_dwFixedSettings |= dwFixed;
}

// ---- Pictures ----

void PictureFolder(bool bInsignia, char* pszFolder)
{
    GetDataFolder(pszFolder);
    AppendPath(pszFolder, bInsignia ? "logos" : "camos");
}

void RequestMissingArt(const CNetPlayerInfo& row)
{
    const char* pszCamo = row.m_Setup.m_szCamo;
    const int nCamo = GetCamoIndex(pszCamo);
    // A picture is asked for when its name is unknown or listed beyond the standard entries, and
    // its file is absent. The request goes straight to the player who announced it, not through
    // the host.
    if ((nCamo == -1 || nCamo > kStandardArtEntries) && !CamoFileExists(pszCamo)) {
        g_BugTrace.Printf(kTraceCategory, "Player %d requesting custom camo %s from %d", g_NetPlayers.m_dpidLocal,
                          pszCamo, row.m_dpid);
        SendDpidMessage(CMD_ROOM_CAMO_REQUEST, g_NetPlayers.m_dpidLocal, DPID(row.m_dpid));
    }
    const char* pszInsignia = row.m_Setup.m_szInsignia;
    const int nInsignia = GetInsigniaIndex(pszInsignia);
    if ((nInsignia == -1 || nInsignia > kStandardArtEntries) && !InsigniaFileExists(pszInsignia)) {
        g_BugTrace.Printf(kTraceCategory, "Player %d requesting custom insignia %s from %d", g_NetPlayers.m_dpidLocal,
                          pszInsignia, row.m_dpid);
        SendDpidMessage(CMD_ROOM_INSIGNIA_REQUEST, g_NetPlayers.m_dpidLocal, DPID(row.m_dpid));
    }
}

void AnswerArtRequest(bool bInsignia, DPID dpidRequester)
{
    // The file is chosen from this player's own announced set-up. The request carries no file
    // name, so the asker cannot select another file.
    const CNetPlayerInfo own = g_NetPlayers.GetLocalPlayerInfo();
    const char* pszName = bInsignia ? own.m_Setup.m_szInsignia : own.m_Setup.m_szCamo;
    const char* pszWhat = bInsignia ? "insignia" : "camo";
    // The name becomes part of a path below, so it must be a plain one before the path is built.
    if (!*pszName || !IsPlainReceivedName(pszName, 13)) {
        g_BugTrace.Printf(kTraceCategory, "Error in compressing %s %s", pszWhat, pszName);
        return;
    }
    char szPath[MAX_PATH];
    PictureFolder(bInsignia, szPath);
    char szFile[MAX_PATH + 16];
    std::snprintf(szFile, sizeof szFile, "%s\\%s", szPath, pszName);
    std::vector<uint8_t> packed;
    const uint32_t dwWord = PackFile(szFile, &packed);
    if (dwWord == 0) {
        g_BugTrace.Printf(kTraceCategory, "Error in compressing %s %s", bInsignia ? "insignia" : "Camo", pszName);
        return;
    }
    const int32_t nType = bInsignia ? CMD_ROOM_INSIGNIA_DATA : CMD_ROOM_CAMO_DATA;
    // The mask takes the byte count out of the word. The whole word is sent, since the receiver
    // hands it to UnpackBlock and PackedLengthFits.
    const size_t n = dwWord & kPackedCountMask;
    g_BugTrace.Printf(kTraceCategory, "We managed to compress the %s file %s to %zu bytes", pszWhat, pszName, n);
    // The receiver refuses a message whose size and count disagree or whose count is over the
    // limit, so such a picture is not sent at all.
    if (n != packed.size() || n > PictureLimit(nType)) {
        g_BugTrace.Printf(kTraceCategory, "The %s %s packs to %zu bytes, more than its message holds: not sent",
                          pszWhat, pszName, n);
        return;
    }
    g_BugTrace.Printf(kTraceCategory, "Player %d sending custom %s %s", g_NetPlayers.m_dpidLocal, pszWhat, pszName);
    std::vector<uint8_t> m = NewMessage(nType, PictureMessageSize(nType, n));
    PutI32(m, 12, int32_t(dwWord));
    if (bInsignia) {
        // At most 12 characters are copied into the 13-byte field; the last byte stays 0 and is
        // the terminator ReceivePicture looks for.
        std::memcpy(m.data() + 16, pszName, std::min<size_t>(std::strlen(pszName), 12));
    } else {
        PutI32(m, 16, own.m_Setup.m_nCamoId);
        std::memcpy(m.data() + 20, pszName, std::min<size_t>(std::strlen(pszName), 12));
    }
    std::memcpy(m.data() + PictureDataOffset(nType), packed.data(), n);
    SendBriefingMessage(m.data(), m.size(), dpidRequester);
}

void ReceivePicture(const uint8_t* p, size_t cb, DPID dpidFrom)
{
    const int32_t nType = ReadI32(p);
    const bool bInsignia = nType == CMD_ROOM_INSIGNIA_DATA;
    const char* pszWhat = bInsignia ? "insignia" : "camo";
    const uint32_t dwWord = ReadU32(p + 12);
    const char* pszName = reinterpret_cast<const char*>(p + (bInsignia ? 16 : 20));
    // Twelve bytes are copied and the thirteenth stays 0, so szName is terminated even when the
    // received field is not, and can be compared and traced.
    char szName[13] = {};
    std::memcpy(szName, pszName, 12);
    // Only the player who announced the picture sends it.
    const int nOwner = g_NetPlayers.FindPlayer(int32_t(dpidFrom));
    const char* pszOwned = nOwner < 0 ? "" : bInsignia ? g_NetPlayers.m_Rows[size_t(nOwner)].m_Setup.m_szInsignia
                                                       : g_NetPlayers.m_Rows[size_t(nOwner)].m_Setup.m_szCamo;
    // The search for a terminator comes first, so the name checks run on a name that ends within
    // its field.
    if (!std::memchr(pszName, 0, 13) || !IsPlainReceivedName(pszName, 13) || !IsRegistryPictureName(szName)) {
        Drop(p, cb, dpidFrom, "the picture's name is no plain picture name");
        return;
    }
    // The comparison ignores case, as Windows file names do. An unknown sender has no announced
    // name to match.
    if (strcasecmp(pszOwned, szName) != 0) {
        Drop(p, cb, dpidFrom, "a picture its sender did not announce");
        return;
    }
    std::vector<uint8_t> bytes;
    const uint32_t cbUnpacked = UnpackBlock(p + PictureDataOffset(nType), &bytes, dwWord);
    if (cbUnpacked == 0 || bytes.size() > kMaxReceivedPictureBytes) {
        g_BugTrace.Printf(kTraceCategory, "Error in decompression");
        return;
    }
    g_BugTrace.Printf(kTraceCategory, "Successfully uncompressed the data for custom %s %s", pszWhat, szName);
    char szFolder[MAX_PATH];
    PictureFolder(bInsignia, szFolder);
    // The result is ignored: the call also fails when the folder exists already, and a folder that
    // is really missing shows up as a failed write below.
    CreateDirectoryA(szFolder, nullptr);
    char szFile[MAX_PATH + 16];
    std::snprintf(szFile, sizeof szFile, "%s\\%s", szFolder, szName);
    std::string why;
    // The file is written before the picture is registered, so a failed write adds no entry
    // without a picture behind it.
    if (!WriteFileAtomically(szFile, bytes, &why)) {
        g_BugTrace.Printf(kTraceCategory, "The custom %s %s was not written: %s", pszWhat, szName, why.c_str());
        return;
    }
    if (bInsignia) AddInsignia(szName);
    else AddCamo(szName, ReadI32(p + 16));
    (void)cb;
}

// ---- Who may say what ----

// The host relays a guest's change only when it is about the guest himself; its own changes
// it relays whatever they are. A relay is never relayed.
bool CheckRelay(const uint8_t* p, size_t cb, DPID dpidFrom, std::string* pWhy)
{
    // Relaying is the host's work alone. The message inside has already had its shape checked, so
    // its type and subject can be read here.
    if (!IsLocalHost()) return Refuse(pWhy, "a relay to a machine that is not the host");
    const uint8_t* pInner = p + 16;
    const int32_t nInner = ReadI32(pInner);
    if (nInner == CMD_ROOM_RELAY) return Refuse(pWhy, "a relay inside a relay");
    // This must come before the tests on guests, since the host may relay settings and words about
    // other players.
    if (dpidFrom == DPID(g_NetPlayers.m_dpidLocal)) return true;
    if (!IsAboutPlayerType(nInner)) return Refuse(pWhy, "a guest may not have that relayed");
    // The subject is compared with the sender given by the link, not with the sender word inside
    // the relayed message.
    if (ReadI32(pInner + 12) != int32_t(dpidFrom)) return Refuse(pWhy, "a relay about another player");
    (void)cb;
    return true;
}

bool MayBeSaid(const uint8_t* p, size_t cb, DPID dpidFrom, std::string* pWhy)
{
    // Works on a message that has passed CheckBriefingMessage; the offsets read below are within
    // its size.
    const int32_t nType = ReadI32(p);
    const int32_t dpidSender = int32_t(dpidFrom);
    if (nType == CMD_ROOM_RELAY) return CheckRelay(p, cb, dpidFrom, pWhy);
    if (IsHostOnlyType(nType) && dpidSender != TrustedHost()) return Refuse(pWhy, "only the host says that");
    // The host is exempt because a relayed change arrives under the host's DPID while its subject
    // is the guest who made it.
    if (IsAboutPlayerType(nType) && dpidSender != TrustedHost() && ReadI32(p + 12) != dpidSender)
        return Refuse(pWhy, "a player speaks only for himself");
    // The camouflage and insignia names of a set-up are later used to look for files, so a set-up
    // with other than plain names is refused whole, before it reaches the table.
    if (nType == CMD_ROOM_PLAYER_SETUP) {
        CSetupPlayer setup;
        ReadSetupPlayer(p + 16, &setup);
        if (!AreSetupNamesPlain(setup)) return Refuse(pWhy, "a set-up whose names are no plain file names");
    }
    if (nType == CMD_ROOM_CHECK_ART) {
        if (!IsLocalHost()) return Refuse(pWhy, "a check for a machine that is not the host");
        // A guest may ask for a check of himself only. The host may name anyone, which
        // CMD_ROOM_JOIN_TEAM uses to have the team's leader checked.
        if (dpidSender != g_NetPlayers.m_dpidLocal && ReadI32(p + 12) != dpidSender)
            return Refuse(pWhy, "a check asked for another player");
    }
    return true;
}

// ---- Applying ----

void ClearArt(int32_t dpid)
{
    // Takes the art away together with the ready mark, so the player has to choose and confirm
    // again, and names him as his own leader. A DPID without a row changes no row.
    const int nRow = g_NetPlayers.FindPlayer(dpid);
    if (nRow >= 0) {
        CNetPlayerInfo& row = g_NetPlayers.m_Rows[size_t(nRow)];
        std::memset(row.m_Setup.m_szCamo, 0, sizeof row.m_Setup.m_szCamo);
        std::memset(row.m_Setup.m_szInsignia, 0, sizeof row.m_Setup.m_szInsignia);
        row.m_Setup.m_nCamoId = -1;
        row.m_dwFlags &= ~(NETROW_ANNOUNCED_CAMO | NETROW_READY);
        g_NetPlayers.SetTeamMember(dpid, dpid);
    }
    g_NetPlayers.ApplyTeamSettings();
}

// The count of briefing messages this machine applied: the clock of its record of since
// when each row shows its art. A check may reach the host long after the change it was sent
// for, and checks of two players reach it in any order: the record, not the order, settles.
uint64_t g_nArtClock = 0;

void NoteOneName(const char* pszShown, bool bChosen, char (&szHeld)[13], uint64_t* pnSince)
{
    // Without a choice szNow stays empty, so giving up a picture ends the hold on it and taking it
    // again starts a new time.
    char szNow[13] = {};
    if (bChosen) std::memcpy(szNow, pszShown, 12);
    // The same name keeps its old time, even in other capitals. A camouflage first noted at 5 and
    // sent again at 9 stays at 5; another one noted at 12 gets 12.
    if (strncasecmp(szNow, szHeld, sizeof szHeld) == 0) return;
    std::memcpy(szHeld, szNow, sizeof szHeld);
    *pnSince = g_nArtClock;
}

// Runs after each message applied and before an art check. Two rows whose art changed between two
// calls get the same time, and HeldArtFirst then counts neither as the first.
void NoteArtHolders()
{
    ++g_nArtClock;
    for (CNetPlayerInfo& row : g_NetPlayers.m_Rows) {
        const bool bChosen = (row.m_dwFlags & NETROW_ANNOUNCED_CAMO) != 0;
        NoteOneName(row.m_Setup.m_szCamo, bChosen, row.m_szCamoHeld, &row.m_nCamoSince);
        NoteOneName(row.m_Setup.m_szInsignia, bChosen, row.m_szInsigniaHeld, &row.m_nInsigniaSince);
    }
}

// The player showed each part of his choice that clashes before every other who shows it.
bool HeldArtFirst(int32_t dpid)
{
    const int nOwn = g_NetPlayers.FindPlayer(dpid);
    if (nOwn < 0) return false;
    const CNetPlayerInfo& own = g_NetPlayers.m_Rows[size_t(nOwn)];
    for (size_t i = 0; i < g_NetPlayers.m_Rows.size(); ++i) {
        const uint32_t dwClash = g_NetPlayers.ArtClashWith(dpid, i);
        const CNetPlayerInfo& other = g_NetPlayers.m_Rows[i];
        // An equal time is not earlier. With times 4 and 7 the player at 4 passes and the one at 7
        // fails; with 4 and 4 both fail. Losing on one part, camouflage or insignia, is enough to
        // fail.
        if ((dwClash & CNetPlayerTable::ART_CLASH_CAMO) && own.m_nCamoSince >= other.m_nCamoSince) return false;
        if ((dwClash & CNetPlayerTable::ART_CLASH_INSIGNIA) && own.m_nInsigniaSince >= other.m_nInsigniaSince)
            return false;
    }
    return true;
}

// Of two who show the same art, the one who showed it first keeps it: the other's own check
// (every change that makes a clash brings one for the player who changed) clears him.
void CheckArtOf(int32_t dpid)
{
    // Brings the times up to date before HeldArtFirst compares them.
    NoteArtHolders();
    const int nRow = g_NetPlayers.FindPlayer(dpid);
    // A player without a row or without an announced choice falls through to the clearing message
    // below.
    if (nRow >= 0 && (g_NetPlayers.m_Rows[size_t(nRow)].m_dwFlags & NETROW_ANNOUNCED_CAMO)) {
        if (g_NetPlayers.IsCustomArtUnique(dpid)) return;
        if (HeldArtFirst(dpid)) {
            g_BugTrace.Printf(kTraceCategory, "Player %d showed the clashing art first and keeps it", int(dpid));
            return;
        }
    }
    // The host does not call ClearArt itself. Its own copy goes through the local queue, so the
    // same checks, the same handler and the screens see it as on the other machines.
    std::vector<uint8_t> m = NewMessage(CMD_ROOM_CLEAR_ART, 16);
    PutI32(m, 12, dpid);
    SendBriefingMessage(m.data(), m.size(), 0);
    SendBriefingMessage(m.data(), m.size(), DPID(g_NetPlayers.m_dpidLocal));
}

void ApplyPlayerSetup(const uint8_t* p)
{
    const int32_t dpid = ReadI32(p + 12);
    const int nRow = g_NetPlayers.FindPlayer(dpid);
    if (nRow >= 0) {
        CNetPlayerInfo& row = g_NetPlayers.m_Rows[size_t(nRow)];
        ReadSetupPlayer(p + 16, &row.m_Setup);
        // A set-up without a camouflage name leaves the flag as it was; the flag is taken away by
        // ClearArt or by a flags message.
        if (row.m_Setup.m_szCamo[0]) row.m_dwFlags |= NETROW_ANNOUNCED_CAMO;
    }
    // Any set-up applied may clash with this player's art, so this machine asks the host to check
    // its own player again. The host settles who keeps it.
    const int nOwn = g_NetPlayers.FindPlayer(g_NetPlayers.m_dpidLocal);
    if (nOwn >= 0 && (g_NetPlayers.m_Rows[size_t(nOwn)].m_dwFlags & NETROW_ANNOUNCED_CAMO))
        SendDpidMessage(CMD_ROOM_CHECK_ART, g_NetPlayers.m_dpidLocal, DPID(TrustedHost()));
    g_NetPlayers.ApplyTeamSettings();
    // The row is looked up again, so nothing here depends on ApplyTeamSettings leaving the rows in
    // place.
    const int nAgain = g_NetPlayers.FindPlayer(dpid);
    if (nAgain >= 0 && dpid != g_NetPlayers.m_dpidLocal &&
        (g_NetPlayers.m_Rows[size_t(nAgain)].m_dwFlags & NETROW_ANNOUNCED_CAMO))
        RequestMissingArt(g_NetPlayers.m_Rows[size_t(nAgain)]);
}

// The players as the host's table lists them to a newcomer: each row's flags come first, all
// of them at once, and the host's own DPID closes the list. Heard only while this machine,
// a guest, waits for it after joining.
bool s_bAwaitingListing = false;
std::vector<int32_t> s_HostListing;

// A guest takes the order in which the host listed its table: the players it heard of while
// it joined (another guest joining at the same time) it may have put elsewhere. Players the
// listing lacks (heard of since) keep their order after the listed ones.
void TakeHostListing()
{
    std::vector<int32_t> order;
    // Players who have left since are skipped and a repeated DPID counts once. The listing 5, 2, 5
    // with the table 2, 5, 9 gives 5, 2, and the loop below adds 9.
    for (int32_t dpid : s_HostListing)
        if (g_NetPlayers.FindPlayer(dpid) >= 0 && std::find(order.begin(), order.end(), dpid) == order.end())
            order.push_back(dpid);
    s_HostListing.clear();
    if (order.empty()) return;
    // Sorting first gives the unlisted players a settled order before they are appended.
    g_NetPlayers.SortRows();
    for (const CNetPlayerInfo& row : g_NetPlayers.m_Rows)
        if (std::find(order.begin(), order.end(), row.m_dpid) == order.end()) order.push_back(row.m_dpid);
    g_NetPlayers.TakeNumbering(order.data(), int(order.size()));
}

// Expects a message that has passed both checks in HandleSessionMessage. Player rows are looked up
// by DPID, and a change about a player without a row leaves the rows alone.
void ApplyOne(const uint8_t* p, size_t cb, DPID dpidFrom)
{
    const int32_t nType = ReadI32(p);
    CNetPlayerTable& table = g_NetPlayers;
    switch (nType) {
    case CMD_ROOM_RELAY: {
        const size_t cbInner = cb - 16;
        const int32_t dpidTarget = ReadI32(p + 12);
        // SendRelayed leaves the target 0, which DirectPlay takes as all players. The sending
        // stamps the host as the sender, and this is why MayBeSaid lets the host speak about
        // others.
        if (dpidTarget != table.m_dpidLocal) SendBriefingMessage(p + 16, cbInner, DPID(dpidTarget));
        // The host applies the change from its own queue, after this call has returned.
        SendBriefingMessage(p + 16, cbInner, DPID(table.m_dpidLocal));
        break;
    }
    case CMD_ROOM_PING: {
        std::vector<uint8_t> m = NewMessage(CMD_ROOM_PING_REPLY, 16);
        // The time word goes back unread, so the two machines' clocks need not agree.
        std::memcpy(m.data() + 12, p + 12, 4);
        SendBriefingMessage(m.data(), m.size(), dpidFrom);
        break;
    }
    case CMD_ROOM_PING_REPLY: {
        const int nRow = table.FindPlayer(int32_t(dpidFrom));
        // Unsigned subtraction survives the wrap of the millisecond clock: sent at 0xFFFFFFF0 and
        // answered at 0x00000010 gives 32 ms.
        if (nRow >= 0) table.m_Rows[size_t(nRow)].AddPing(timeGetTime() - ReadU32(p + 12));
        break;
    }
    // The numbers are the offset and length of the part inside the settings record. The format
    // lies at 64 to 67, the play style at 68, the style at 72 and the arena at 76 to 155; the
    // tournament flags are the last four bytes.
    case CMD_ROOM_GAME_FORMAT: ApplySettingsBytes(p + 12, 64, 4, FIXED_GAME_FORMAT); break;
    case CMD_ROOM_PLAY_STYLE: ApplySettingsBytes(p + 12, 68, 4, FIXED_PLAY_STYLE); break;
    case CMD_ROOM_STYLE: ApplySettingsBytes(p + 12, 72, 4, FIXED_STYLE); break;
    case CMD_ROOM_ARENA: ApplySettingsBytes(p + 12, 76, 80, FIXED_ARENA); break;
    case CMD_ROOM_TOURNAMENT_FLAGS: ApplySettingsBytes(p + 12, kGameSettingsSize - 4, 4, FIXED_TOURNAMENT_FLAGS); break;
    case CMD_ROOM_SETTINGS: ApplySettingsBytes(p + 12, 0, kGameSettingsSize, FIXED_ALL); break;
    case CMD_ROOM_PLAYER_SETUP: ApplyPlayerSetup(p); break;
    case CMD_ROOM_TEAM: {
        const int nRow = table.FindPlayer(ReadI32(p + 12));
        if (nRow >= 0) {
            CSetupTeam& team = table.m_Rows[size_t(nRow)].m_Team;
            ReadSetupTeam(p + 16, &team);
            // The name comes from the network, so it is ended within its field whatever was sent.
            team.m_szName[sizeof team.m_szName - 1] = 0;
        }
        table.ApplyTeamSettings();
        break;
    }
    case CMD_ROOM_DESIGNS: {
        const int nRow = table.FindPlayer(ReadI32(p + 12));
        if (nRow >= 0) std::memcpy(table.m_Rows[size_t(nRow)].m_UnitDesigns.data(), p + 16, kRowUnitDesignBytes);
        break;
    }
    case CMD_ROOM_FLAGS: {
        const int nRow = table.FindPlayer(ReadI32(p + 12));
        if (nRow >= 0) {
            uint32_t& dwFlags = table.m_Rows[size_t(nRow)].m_dwFlags;
            const uint32_t dwMask = ReadU32(p + 16);
            // Bits outside the mask keep their value. Flags 0101 with mask 0011 and value 0010
            // become 0110.
            dwFlags = (dwFlags & ~dwMask) | (dwMask & ReadU32(p + 20));
        }
        // A mask of all ones marks a row of the table the host sends to a newcomer; ordinary
        // changes with a narrower mask are not taken for the listing.
        if (s_bAwaitingListing && nRow >= 0 && ReadU32(p + 16) == 0xFFFFFFFFu && !IsLocalHost() &&
            int32_t(dpidFrom) == TrustedHost() &&
            std::find(s_HostListing.begin(), s_HostListing.end(), ReadI32(p + 12)) == s_HostListing.end())
            s_HostListing.push_back(ReadI32(p + 12));
        break;
    }
    case CMD_ROOM_JOIN_TEAM: {
        const int32_t dpidLeader = ReadI32(p + 16);
        table.SetTeamMember(ReadI32(p + 12), dpidLeader);
        table.ApplyTeamSettings();
        // The join may change who clashes with whom, so the host has the leader's art checked. The
        // check is queued and runs after this message is finished.
        if (IsLocalHost()) SendDpidMessage(CMD_ROOM_CHECK_ART, dpidLeader, DPID(table.m_dpidLocal));
        break;
    }
    case CMD_ROOM_HOST: {
        const int32_t dpidHost = ReadI32(p + 12);
        // A message naming this machine does not make it the host; that is set by
        // RebuildPlayerTable or by the session's own host notice.
        if (dpidHost != table.m_dpidLocal) table.m_dpidHost = dpidHost;
        // This message closes the listing, so the gathered order is taken now, and only when the
        // sender names himself. Whatever the case, the waiting ends here and later flags are not
        // gathered.
        if (s_bAwaitingListing && dpidHost != table.m_dpidLocal && int32_t(dpidFrom) == dpidHost) TakeHostListing();
        s_bAwaitingListing = false;
        s_HostListing.clear();
        g_BugTrace.Printf(kTraceCategory, "The Host is %08X (is me=%d)", unsigned(dpidHost),
                          dpidHost == table.m_dpidLocal ? 1 : 0);
        break;
    }
    case CMD_ROOM_CLEAR_ART: ClearArt(ReadI32(p + 12)); break;
    case CMD_ROOM_CHECK_ART: CheckArtOf(ReadI32(p + 12)); break;
    case CMD_ROOM_INSIGNIA_DATA:
    case CMD_ROOM_CAMO_DATA: ReceivePicture(p, cb, dpidFrom); break;
    // A request is answered to the player who asked, whatever the message names.
    case CMD_ROOM_INSIGNIA_REQUEST: AnswerArtRequest(true, dpidFrom); break;
    case CMD_ROOM_CAMO_REQUEST: AnswerArtRequest(false, dpidFrom); break;
    default: break;
    }
}

void NotifyScreensOfMessage(void* pMessage, DPID dpidFrom, DPID dpidTo)
{
    // A screen may end its loop on a message; the stack is walked by index.
    for (size_t i = 0; i < g_MenuScreenStack.size(); ++i)
        g_MenuScreenStack[i]->OnApplicationMessage(&g_LocalDPlay, pMessage, dpidFrom, dpidTo);
}

// Screens are told after the table has changed, and the size is read anew at each step because a
// screen may alter the stack.
void NotifyScreensOfSystemMessage(void* pMessage, DPID dpidFrom, DPID dpidTo)
{
    for (size_t i = 0; i < g_MenuScreenStack.size(); ++i)
        g_MenuScreenStack[i]->OnSystemMessage(&g_LocalDPlay, pMessage, dpidFrom, dpidTo);
}

// A start ends the poll: what follows it belongs to the match.
bool IsStart(const uint8_t* p, size_t cb) { return cb >= 4 && ReadI32(p) == CMD_ROOM_START; }

} // namespace

// Depends on CMD_ROOM_RELAY being the lowest code and CMD_ROOM_CAMO_REQUEST the highest; a type
// outside them is never handled here.
bool IsBriefingMessageType(int32_t nType) { return nType >= CMD_ROOM_RELAY && nType <= CMD_ROOM_CAMO_REQUEST; }

// Judges the shape alone, not the right to speak. Each test makes the reads of the next one
// possible, so their order has to stay.
bool CheckBriefingMessage(const uint8_t* p, size_t cb, DPID dpidFrom, std::string* pWhy)
{
    if (!p || cb < kGameMessageHeaderSize) return Refuse(pWhy, "shorter than a message header");
    const int32_t nType = ReadI32(p);
    if (!IsBriefingMessageType(nType)) return Refuse(pWhy, "not a briefing message");
    // The negative case is tested apart, because a negative size cast to size_t becomes a huge
    // number.
    if (ReadI32(p + 4) < 0 || size_t(ReadI32(p + 4)) != cb) return Refuse(pWhy, "its size is not the bytes received");
    if (ReadU32(p + 8) != dpidFrom) return Refuse(pWhy, "its sender is not the link's");
    if (const size_t cbFixed = FixedBriefingSize(nType)) {
        if (cb != cbFixed) return Refuse(pWhy, "the wrong size for its type");
        return true;
    }
    if (nType == CMD_ROOM_RELAY) {
        if (cb < 16 + kGameMessageHeaderSize) return Refuse(pWhy, "a relay without a message inside");
        const uint8_t* pInner = p + 16;
        if (size_t(ReadU32(pInner + 4)) != cb - 16) return Refuse(pWhy, "a relay whose message does not fit it");
        if (!IsBriefingMessageType(ReadI32(pInner))) return Refuse(pWhy, "a relay of no briefing message");
        // The inner message is given its own sender word as the expected one, so that test passes;
        // CheckRelay does the real comparison with the link's sender. Each level is 16 bytes
        // shorter, which ends the recursion.
        return CheckBriefingMessage(pInner, cb - 16, DPID(ReadU32(pInner + 8)), pWhy);
    }
    // 1019 and 1020: the packed bytes are what the length word says, and fit the message.
    if (cb < PictureMessageSize(nType, 0)) return Refuse(pWhy, "a picture shorter than its header");
    const uint32_t dwWord = ReadU32(p + 12);
    const size_t n = dwWord & kPackedCountMask;
    if (n > PictureLimit(nType)) return Refuse(pWhy, "a picture larger than its message may hold");
    // A count of 100 in an insignia message needs exactly 132 bytes, so copying or unpacking the
    // counted bytes stays inside the message.
    if (cb != PictureMessageSize(nType, n)) return Refuse(pWhy, "a picture whose length is not its size");
    if (!PackedLengthFits(dwWord, n)) return Refuse(pWhy, "a picture of no packing method");
    return true;
}

bool HandleSessionMessage(const uint8_t* pMessage, size_t cbReceived, DPID dpidFrom)
{
    // Returns false without a trace: the message belongs to the match or to another reader, and is
    // not a faulty one.
    if (g_bMatchRunning || !pMessage || cbReceived < 4 || !IsBriefingMessageType(ReadI32(pMessage))) return false;
    std::string why;
    // The shape must be checked first; MayBeSaid reads the payload and is skipped when the first
    // check fails.
    if (!CheckBriefingMessage(pMessage, cbReceived, dpidFrom, &why) || !MayBeSaid(pMessage, cbReceived, dpidFrom, &why)) {
        Drop(pMessage, cbReceived, dpidFrom, why);
        return false;
    }
    ApplyOne(pMessage, cbReceived, dpidFrom);
    // Noted after each applied message, so a change of art gets the time of the message that
    // brought it.
    NoteArtHolders();
    return true;
}

// Appends without looking for an existing row, so the caller makes sure the DPID is new. The
// player starts as the first member of a team bearing his own name. The returned row is a copy;
// changing it does not change the table.
CNetPlayerInfo AddNetPlayer(int32_t dpid, const char* pszName, int32_t nIndex)
{
    CNetPlayerInfo row;
    std::snprintf(row.m_szName, sizeof row.m_szName, "%s", pszName ? pszName : "");
    row.m_dpid = dpid;
    row.m_nSortKey = nIndex;
    std::snprintf(row.m_Team.m_szName, sizeof row.m_Team.m_szName, "%s", row.m_szName);
    if (dpid != 0) row.m_Team.m_anMembers[0] = dpid;
    g_NetPlayers.m_Rows.push_back(row);
    return row;
}

void RebuildPlayerTable(int32_t dpidLocal, const char* pszLocalName, const std::vector<CNetPlayerEntry>& others,
                        bool bHost)
{
    g_NetPlayers.m_Rows.clear();
    s_HostListing.clear();
    // A guest starts without a known host and waits for the listing; until the host message comes,
    // TrustedHost falls back on the lowest DPID.
    s_bAwaitingListing = !bHost;
    g_NetPlayers.m_dpidLocal = dpidLocal;
    g_NetPlayers.m_dpidHost = bHost ? dpidLocal : 0;
    for (size_t i = 0; i < others.size(); ++i)
        AddNetPlayer(int32_t(others[i].m_dpid), others[i].m_strName.c_str(), int32_t(i));
    // The local player comes last: with three others the sort keys are 0, 1 and 2, and his is 3.
    AddNetPlayer(dpidLocal, pszLocalName, int32_t(others.size()));
}

// The order of the rows is itself information, since the newcomer rebuilds it from the flags
// messages. The caller must send CMD_ROOM_HOST afterwards to close the listing.
void SendPlayerTableTo(DPID to)
{
    for (const CNetPlayerInfo& row : g_NetPlayers.m_Rows) {
        // The row's flags first (ready, the team's choices, the camouflage chosen): without them
        // a newcomer's table showed the others not ready, and its teams shared no army.
        const std::vector<uint8_t> flags = FlagsMessage(row.m_dpid, 0xFFFFFFFFu, row.m_dwFlags);
        SendBriefingMessage(flags.data(), flags.size(), to);
        const std::vector<uint8_t> setup = PlayerSetupMessage(row.m_dpid, row.m_Setup);
        SendBriefingMessage(setup.data(), setup.size(), to);
        const std::vector<uint8_t> team = TeamMessage(row.m_dpid, row.m_Team);
        SendBriefingMessage(team.data(), team.size(), to);
    }
}

std::vector<uint8_t> PlayerSetupMessage(int32_t dpid, const CSetupPlayer& setup)
{
    std::vector<uint8_t> m = NewMessage(CMD_ROOM_PLAYER_SETUP, FixedBriefingSize(CMD_ROOM_PLAYER_SETUP));
    PutI32(m, 12, dpid);
    WriteSetupPlayer(setup, m.data() + 16);
    return m;
}

std::vector<uint8_t> TeamMessage(int32_t dpid, const CSetupTeam& team)
{
    std::vector<uint8_t> m = NewMessage(CMD_ROOM_TEAM, FixedBriefingSize(CMD_ROOM_TEAM));
    PutI32(m, 12, dpid);
    WriteSetupTeam(team, m.data() + 16);
    return m;
}

std::vector<uint8_t> SettingsMessage(const CGameSettings& settings)
{
    // The settings belong to no single player, so the record starts at offset 12, where other
    // messages hold a DPID.
    std::vector<uint8_t> m = NewMessage(CMD_ROOM_SETTINGS, FixedBriefingSize(CMD_ROOM_SETTINGS));
    settings.Write(m.data() + 12);
    return m;
}

std::vector<uint8_t> DpidMessage(int32_t nType, int32_t dpid)
{
    std::vector<uint8_t> m = NewMessage(nType, 16);
    PutI32(m, 12, dpid);
    return m;
}

// Changes just the bits set in dwMask, so two senders changing different flags do not undo each
// other. A full mask replaces the flags and also marks a row of the host's listing.
std::vector<uint8_t> FlagsMessage(int32_t dpid, uint32_t dwMask, uint32_t dwValue)
{
    std::vector<uint8_t> m = NewMessage(CMD_ROOM_FLAGS, FixedBriefingSize(CMD_ROOM_FLAGS));
    PutI32(m, 12, dpid);
    PutI32(m, 16, int32_t(dwMask));
    PutI32(m, 20, int32_t(dwValue));
    return m;
}

std::vector<uint8_t> JoinTeamMessage(int32_t dpidMember, int32_t dpidOwner)
{
    std::vector<uint8_t> m = NewMessage(CMD_ROOM_JOIN_TEAM, FixedBriefingSize(CMD_ROOM_JOIN_TEAM));
    PutI32(m, 12, dpidMember);
    // The receiver reads this word as the leader of the team the member joins.
    PutI32(m, 16, dpidOwner);
    return m;
}

void HandleGameSystemMessage(const uint8_t* pMessage, size_t cbReceived)
{
    // System messages have their own type codes, and four bytes are enough to read one; each case
    // then tests for the full size of its structure.
    if (!pMessage || cbReceived < 4) return;
    switch (ReadU32(pMessage)) {
    case DPSYS_CREATEPLAYERORGROUP: {
        if (cbReceived < sizeof(DPMSG_CREATEPLAYERORGROUP)) return;
        DPMSG_CREATEPLAYERORGROUP m;
        std::memcpy(&m, pMessage, sizeof m);
        // Groups are announced by the same message and get no row, nor does a player without a
        // DPID.
        if (m.dwPlayerType != DPPLAYERTYPE_PLAYER || m.dpId == 0) return;
        // The name lies in the message; it is read only within it.
        const char* pBegin = reinterpret_cast<const char*>(pMessage);
        const char* pszName = m.dpnName.lpszShortNameA;
        // A pointer outside the message, or a name with no end inside it, is replaced by an empty
        // name; the player still gets his row.
        if (!pszName || pszName < pBegin || pszName >= pBegin + cbReceived ||
            !std::memchr(pszName, 0, size_t(pBegin + cbReceived - pszName)))
            pszName = "";
        // A player already listed by RebuildPlayerTable does not get a second row. The newcomer is
        // added before the table is sent, so the listing includes him.
        if (g_NetPlayers.FindPlayer(int32_t(m.dpId)) < 0) AddNetPlayer(int32_t(m.dpId), pszName, int32_t(m.dwCurrentPlayers));
        if (IsLocalHost()) {
            SendPlayerTableTo(m.dpId);
            // Sent after the table, because this message makes the newcomer take over the order of
            // the rows he has just heard.
            SendDpidMessage(CMD_ROOM_HOST, g_NetPlayers.m_dpidLocal, m.dpId);
            const std::vector<uint8_t> settings = SettingsMessage(g_NetPlayers.m_Settings);
            SendBriefingMessage(settings.data(), settings.size(), m.dpId);
        }
        g_NetPlayers.SortRows();
        break;
    }
    case DPSYS_DESTROYPLAYERORGROUP: {
        if (cbReceived < sizeof(DPMSG_DESTROYPLAYERORGROUP)) return;
        DPMSG_DESTROYPLAYERORGROUP m;
        std::memcpy(&m, pMessage, sizeof m);
        if (m.dwPlayerType == DPPLAYERTYPE_PLAYER) g_NetPlayers.RemovePlayer(int32_t(m.dpId));
        break;
    }
    case DPSYS_HOST:
        // This machine hosts the session now; it says so to everybody and itself.
        g_NetPlayers.m_dpidHost = g_NetPlayers.m_dpidLocal;
        SendDpidMessage(CMD_ROOM_HOST, g_NetPlayers.m_dpidLocal, 0);
        break;
    default: break;
    }
}

void SendBriefingMessage(const void* pMessage, size_t cbMessage, DPID to)
{
    if (!pMessage || cbMessage < kGameMessageHeaderSize) return;
    // Stamping a copy leaves the caller's bytes alone, so the same message can be sent twice, to
    // the others and to this machine.
    std::vector<uint8_t> stamped(static_cast<const uint8_t*>(pMessage), static_cast<const uint8_t*>(pMessage) + cbMessage);
    PutI32(stamped, 4, int32_t(cbMessage));
    // The receiver drops a message whose sender word differs from the link's, so what the caller
    // put there is overwritten.
    PutI32(stamped, 8, g_NetPlayers.m_dpidLocal);
    const auto* pStamped = reinterpret_cast<const CGameMessage*>(stamped.data());
    // The pings alone may be lost.
    const bool bGuaranteed = ReadI32(stamped.data()) != CMD_ROOM_PING;
    // A message to this machine is queued, not handled here, so a handler that sends to itself is
    // not entered again from within.
    if (to == DPID(g_NetPlayers.m_dpidLocal)) {
        QueueLocalMessage(pStamped, cbMessage);
        return;
    }
    SendToPlayer(g_LocalDPlay.GetDirectPlay(), to, pStamped, cbMessage, bGuaranteed);
}

void SendRelayed(const void* pMessage, size_t cbMessage)
{
    if (!pMessage || cbMessage < kGameMessageHeaderSize) return;
    // The host needs no relay: it sends to all the others, then queues its own copy.
    if (IsLocalHost()) {
        SendBriefingMessage(pMessage, cbMessage, 0);
        SendBriefingMessage(pMessage, cbMessage, DPID(g_NetPlayers.m_dpidLocal));
        return;
    }
    // The target at offset 12 stays 0, so the host passes the message to everybody. This guest
    // does not apply its change here; it takes effect when it comes back from the host.
    std::vector<uint8_t> relay = NewMessage(CMD_ROOM_RELAY, 16 + cbMessage);
    std::memcpy(relay.data() + 16, pMessage, cbMessage);
    // The message inside carries its own size and this machine as its sender.
    PutI32(relay, 20, int32_t(cbMessage));
    // SendBriefingMessage stamps the outer header alone, so the inner one is filled in here.
    PutI32(relay, 24, g_NetPlayers.m_dpidLocal);
    SendBriefingMessage(relay.data(), relay.size(), DPID(TrustedHost()));
}

void SendBriefingPing(int32_t dpidTo, uint32_t dwNow)
{
    std::vector<uint8_t> m = NewMessage(CMD_ROOM_PING, 16);
    // The receiver sends this time back unchanged, and the round trip is worked out from it when
    // the reply is applied.
    PutI32(m, 12, int32_t(dwNow));
    SendBriefingMessage(m.data(), m.size(), DPID(dpidTo));
}

namespace {

// What this machine sent itself: its true sender is the local player. True when a start
// was among them.
bool HandleLocalMessages()
{
    while (!g_LocalMessageQueue.empty()) {
        size_t cbLocal = 0;
        const CGameMessage* pLocal = PopLocalMessage(&cbLocal);
        if (!pLocal) break;
        // Handled from a copy, because a handler may queue further messages while it runs. Those
        // are taken by this same loop.
        std::vector<uint8_t> message(reinterpret_cast<const uint8_t*>(pLocal),
                                     reinterpret_cast<const uint8_t*>(pLocal) + cbLocal);
        const DPID dpidLocal = DPID(g_NetPlayers.m_dpidLocal);
        if (!HandleSessionMessage(message.data(), message.size(), dpidLocal)) continue;
        NotifyScreensOfMessage(message.data(), dpidLocal, dpidLocal);
        // Stops at once; what is queued behind the start stays there.
        if (IsStart(message.data(), message.size())) return true;
    }
    return false;
}

} // namespace

void PollSessionMessages()
{
    ReceiveLobbyMessages();
    IDirectPlay4A* pPlay = g_LocalDPlay.GetDirectPlay();
    bool bStarted = false;
    size_t cbBufferBefore = 0;
    // What this machine sent itself is handled before each message it receives: a player's
    // answer to a message the host relayed must not find the host's own table without it.
    // Without a game connection nothing of the session waits there; the queue is left to its
    // own owners.
    while (pPlay && !bStarted) {
        if (HandleLocalMessages()) {
            bStarted = true;
            break;
        }
        DPID from = 0, to = 0;
        DWORD dwSize = 0;
        const HRESULT hr = ReceiveIntoBuffer(pPlay, &from, &to, &dwSize);
        if (hr == DPERR_BUFFERTOOSMALL) {
            // A grown buffer takes the message at once; a buffer that cannot grow ends the poll.
            if (g_nReceiveBufferSize == cbBufferBefore && dwSize <= kMaxReceiveBufferSize) break;
            // Remembers the size that was too small. Meeting the same size again means the buffer
            // did not grow, and with a need within the maximum the loop ends instead of trying for
            // ever.
            cbBufferBefore = g_nReceiveBufferSize;
            continue;
        }
        if (hr == E_OUTOFMEMORY) break;
        // The usual end of a poll: everything waiting has been taken.
        if (hr == DPERR_NOMESSAGES) break;
        if (FAILED(hr)) {
            FormatDPlayError(hr, "NetMenu.cpp", __LINE__);
            break;
        }
        // Too short to hold a type, so it is skipped and the next message is taken.
        if (dwSize < 4) continue;
        if (from != DPID_SYSMSG) {
            // The handlers may send: each works on a copy of its message.
            std::vector<uint8_t> message(g_pReceiveBuffer.begin(), g_pReceiveBuffer.begin() + dwSize);
            // The screens hear only of what the table took: a dropped message changes nothing.
            if (!HandleSessionMessage(message.data(), message.size(), from)) continue;
            NotifyScreensOfMessage(message.data(), from, to);
            // A start ends the loop before another message is received, so messages of the match
            // are not taken here.
            bStarted = IsStart(message.data(), message.size());
        } else {
            // A system message's names point into the buffer it was received in; nothing
            // receives while it is handled.
            HandleGameSystemMessage(g_pReceiveBuffer.data(), dwSize);
            NotifyScreensOfSystemMessage(g_pReceiveBuffer.data(), from, to);
        }
    }
    // The last message received may have queued answers for this machine; without this pass they
    // would wait for the next poll. If a start is among them, no more pings go out.
    if (pPlay && !bStarted) bStarted = HandleLocalMessages();
    if (!bStarted) g_NetPlayers.PingPlayers();
}
