/*
 * Brings the machines of a network match back to one world when their checksums differ.
 * CheckFrameChecksum notices the difference and asks for object checksums; each answer goes
 * through CompareObjectChecksums on the game host, which collects the objects to delete and to
 * resend. Once the answers are in, HostResyncStep writes a dump, sends it to everyone and applies
 * it on the host as well. The guests apply it and report back, and the last report awaited in
 * OnReceivedResyncOK clears the shared flags and lists. Those globals carry the state from message
 * to message, and the handlers check who sent a message before they act on it.
 */
#include "net/Resync.h"

#include "gui/MessageBox.h"
#include "gui/MessagePanels.h"
#include "input/ViewRects.h"
#include "lobby/Packers.h"
#include "match/Eliminations.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "objects/UnitRecord.h"
#include "match/Replay.h"
#include "match/ResyncDump.h"
#include "net/ChunkedMessages.h"
#include "net/GameTransport.h"
#include "net/HostChange.h"
#include "net/LockStep.h"
#include "net/NetSeams.h"
#include "setup/Camouflage.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "win/windows.h"

#include <algorithm>
#include <cstring>

bool g_bResyncing = false;
// Worked out again for each table compared; HostResyncStep waits for it before it writes the dump.
bool g_bAllChecksumsIn = false;
// Keeps HostResyncStep from writing and sending the dump again while the guests' reports are still
// awaited.
bool g_bResyncFileWritten = false;
// Counts the dumps taken up in this match. The end of a resynchronisation leaves it alone, and
// ResetResyncState sets it back to 0.
int32_t g_nResyncCount = 0;
CDDWindow* g_pResyncPicture = nullptr;
std::vector<ResyncListEntry> g_HostChecksumList;
std::vector<ResyncListEntry> g_PeerChecksumList;
// This list and the resend list gather the differences of several players, so one dump can serve
// them all.
std::vector<uint16_t> g_ResyncDeleteList;
std::vector<uint16_t> g_ResyncResendList;

namespace {

constexpr uint32_t kTraceCategory = 1;
constexpr int32_t CMD_RESIGN_MESSAGE = 104;

// The clamp keeps the loops over players inside g_aPlayers whatever the count says.
int HumanCount() { return std::clamp(g_nHumanPlayers, 0, int32_t(kMaxPlayers)); }

// The checksums-received and resync-done flags of the player records.
int32_t& ChecksumsReceived(int p) { return g_aPlayers[p].m_bResyncPending; }
int32_t& ResyncDone(int p) { return g_aPlayers[p].m_bResynced; }

bool IsMatchOverForLocal()
{
    // A replay goes on taking checksum and dump work even where the recorded match was decided for
    // the local side.
    if (g_bPlayingReplay) return false;
    return g_GameRules.IsGameDecided() || g_GameRules.IsLocalSideGone();
}

void DropFromWrongSender(const CGameMessage* pMessage, const char* pszWhy)
{
    g_BugTrace.Printf(kTraceCategory, "%d - Message %d from DPID %d dropped: %s", g_nAISlice, pMessage->nType,
                      pMessage->nSender, pszWhy);
}

bool FromGameHost(const CGameMessage* pMessage) { return pMessage->nSender == g_dpidHost; }

// A session message of this machine to one player (or all, 0), stamped with the local DPID;
// to itself it goes through the local queue.
void SendSessionMessage(int32_t nType, int32_t nSize, const void* pBody, size_t cbBody, int32_t nTo)
{
    std::vector<uint8_t> bytes(size_t(nSize), 0);
    auto* pMessage = reinterpret_cast<CGameMessage*>(bytes.data());
    pMessage->Init(nType, nSize);
    if (cbBody) std::memcpy(bytes.data() + kGameMessageHeaderSize, pBody, cbBody);
    NetworkSend(pMessage, nTo);
}

void SendPlayerWord(int32_t nType, int32_t nPlayer, int32_t nTo)
{
    const uint32_t dwPlayer = uint32_t(nPlayer);
    SendSessionMessage(nType, 16, &dwPlayer, 4, nTo);
}

// ppFound is written only when the object is found, and it points into the list, so it holds only
// until the list changes.
bool ListHolds(const std::vector<ResyncListEntry>& list, uint16_t oi, const ResyncListEntry** ppFound = nullptr)
{
    for (const ResyncListEntry& e : list)
        if (e.nObject == oi) {
            if (ppFound) *ppFound = &e;
            return true;
        }
    return false;
}

void AddOnce(std::vector<uint16_t>& list, uint16_t oi)
{
    if (list.size() < kMaxObjectChecksums && std::find(list.begin(), list.end(), oi) == list.end())
        list.push_back(oi);
}

// Adds to what the list already holds, and the first entry of an object wins. The position counts
// skipped entries as well: objects 4, 4, 9 are stored as 4 at position 0 and 9 at position 2.
void FillList(std::vector<ResyncListEntry>& list, const ObjectChecksumList& table)
{
    int32_t nPosition = 0;
    for (const ObjectChecksum& e : table.entries) {
        if (list.size() >= kMaxObjectChecksums) break;
        if (e.nObject < kMaxObjectChecksums && !ListHolds(list, e.nObject))
            list.push_back({e.nObject, uint32_t(e.nChecksum), nPosition});
        ++nPosition;
    }
}

// The picture is a child of the match screen; without one nothing shows.
void DestroyResyncPicture()
{
    if (!g_pResyncPicture) return;
    g_pResyncPicture->SetStyle(g_pResyncPicture->GetStyle() & ~uint32_t(WS_VISIBLE));
    // The parent must let go of the picture before it is deleted, or it would keep a pointer to
    // freed memory.
    if (CDDWindow* pParent = g_pResyncPicture->GetParent()) pParent->RemoveChild(g_pResyncPicture);
    delete g_pResyncPicture;
    g_pResyncPicture = nullptr;
}

// The game host's dump: written into the data folder, packed, sent to everyone and applied
// here. When it cannot be packed the resynchronisation is given up and the host resigns.
void WriteAndSendResyncData()
{
    // Reports from an earlier resynchronisation must not count for this dump, so the other
    // players' flags go back to 0 before it is sent.
    for (int p = 0; p < HumanCount(); ++p)
        if (p != g_nLocalPlayer) ResyncDone(p) = 0;
    std::vector<uint8_t> dump;
    WriteResyncDump(dump, g_ResyncDeleteList, g_ResyncResendList);
    const std::string strPath = ResyncFilePath();
    std::vector<uint8_t> packed;
    uint32_t dwWord = 0;
    // If the file cannot be written dwWord stays 0, so a failed write and a failed packing both
    // end in the branch below.
    if (WriteWholeFile(strPath.c_str(), dump.data(), uint32_t(dump.size())))
        dwWord = PackFile(strPath.c_str(), &packed);
    // The message size is a signed 32-bit number, so the packed data and its header together must
    // fit in one.
    if (dwWord == 0 || packed.size() > size_t(INT32_MAX) - kResyncDataHeaderSize) {
        g_BugTrace.Printf(kTraceCategory, "%d - The resynchronisation data could not be packed", g_nAISlice);
        for (int p = 0; p < HumanCount(); ++p) {
            ChecksumsReceived(p) = 0;
            g_aPlayers[p].m_nConfirmedSlice = g_nNewestReportedFrame;
        }
        g_bAllChecksumsIn = false;
        g_bResyncFileWritten = false;
        g_bResyncing = false;
        DeleteFileA(strPath.c_str());
        SendPlayerWord(CMD_RESIGN_MESSAGE, g_nLocalPlayer, g_dpidHost);
        return;
    }
    g_bResyncFileWritten = true;
    const int32_t nSize = kResyncDataHeaderSize + int32_t(packed.size());
    std::vector<uint8_t> bytes(size_t(nSize), 0);
    auto* pMessage = reinterpret_cast<CGameMessage*>(bytes.data());
    pMessage->Init(CMD_RESYNC_DATA, nSize);
    // The same buffer is handed to OnReceivedResyncData below, which drops data whose sender is
    // not the game host.
    pMessage->nSender = g_dpidLocalPlayer;
    WriteMessageI32(bytes.data(), 12, int32_t(dwWord));
    std::memcpy(bytes.data() + kResyncDataHeaderSize, packed.data(), packed.size());
    NetworkSend(pMessage, 0);
    // The host takes the dump through the same path as the guests, so its own world is rebuilt
    // from the same data.
    OnReceivedResyncData(pMessage);
}

} // namespace

bool IsResyncPlayerGone(int nPlayer)
{
    // The range test comes first, so an index outside the table counts as gone and is never used
    // to read g_aPlayers.
    return nPlayer < 0 || nPlayer >= kMaxPlayers || g_aPlayers[nPlayer].m_bGone || HasPlayerLeft(nPlayer);
}

void CheckFrameChecksum(uint32_t dwReported)
{
    if (IsMatchOverForLocal() || dwReported == GetFrameChecksum()) return;
    // While a resynchronisation is running, further differing checksums send no second request.
    if (!g_bResyncing) {
        ShowResyncPicture(true);
        SendSessionMessage(CMD_CHECKSUM_REQUEST, int32_t(kGameMessageHeaderSize), nullptr, 0, 0);
    }
    g_bResyncing = true;
}

// True while the resynchronisation goes on. The flag is read again at the end because
// WriteAndSendResyncData clears it when the dump cannot be packed.
bool HostResyncStep()
{
    if (!g_bResyncing) return false;
    if (g_bAllChecksumsIn && !g_bResyncFileWritten) WriteAndSendResyncData();
    return g_bResyncing;
}

void ShowResyncPicture(bool bShow)
{
    if (!bShow) {
        DestroyResyncPicture();
        return;
    }
    // A second call while the picture stands changes nothing, so the request's sender and its
    // handler can both ask for it.
    if (g_pResyncPicture || !g_pMasterInterface) return;
    RECT view;
    GetMainViewRect(&view);
    const RECT r = {view.left + kResyncPictureInset, view.top + kResyncPictureInset,
                    view.left + kResyncPictureInset + kResyncPictureSize,
                    view.top + kResyncPictureInset + kResyncPictureSize};
    const int nLocal = std::min<int>(g_nLocalPlayer, kMaxPlayers - 1);
    auto* pPicture = new CMessagePanel(&r, "", COLORREF(GetCamoColor(g_aPlayers[nLocal].m_nCamouflage)),
                                       kResyncPictureStyle);
    pPicture->SetColors(0, 0);
    pPicture->SetBackgroundImage(kResyncPictureName, kResyncPictureSize, kResyncPictureSize);
    g_pMasterInterface->AddChild(pPicture);
    g_pResyncPicture = pPicture;
    pPicture->Draw(true);
}

// True means that the message type belongs here, even when the handler dropped the message for its
// sender or contents.
bool DoResyncMessage(const CGameMessage* pMessage)
{
    if (!pMessage) return false;
    switch (pMessage->nType) {
    case CMD_CHECKSUM_REQUEST: OnReceivedChecksumRequest(pMessage); return true;
    case CMD_OBJECT_CHECKSUMS: OnReceivedObjectChecksums(pMessage); return true;
    case CMD_RESYNC_DATA: OnReceivedResyncData(pMessage); return true;
    case CMD_RESYNC_OK: OnReceivedResyncOK(pMessage); return true;
    case CMD_SYNC_ERROR: OnNetworkSyncError(pMessage); return true;
    default: return false;
    }
}

// The layout is the slice at 12 and again at 16, the count at 20, then for each object its 2-byte
// number followed by its 4-byte checksum. ReadObjectChecksums must be changed together with it.
std::vector<uint8_t> BuildObjectChecksums()
{
    const size_t nCount = std::min(g_ObjectChecksums.entries.size(), size_t(kMaxObjectChecksums));
    const int32_t nSize = kObjectChecksumsHeaderSize + int32_t(nCount * kObjectChecksumEntryBytes);
    std::vector<uint8_t> bytes(size_t(nSize), 0);
    reinterpret_cast<CGameMessage*>(bytes.data())->Init(CMD_OBJECT_CHECKSUMS, nSize);
    g_ObjectChecksums.nSlice = g_nAISlice;
    WriteMessageI32(bytes.data(), 12, g_nAISlice);
    WriteMessageI32(bytes.data(), 16, g_ObjectChecksums.nSlice);
    WriteMessageU16(bytes.data(), 20, uint16_t(nCount));
    for (size_t i = 0; i < nCount; ++i) {
        const ObjectChecksum& e = g_ObjectChecksums.entries[i];
        WriteMessageU16(bytes.data(), kObjectChecksumsHeaderSize + i * kObjectChecksumEntryBytes, e.nObject);
        WriteMessageI32(bytes.data(), kObjectChecksumsHeaderSize + i * kObjectChecksumEntryBytes + 2, e.nChecksum);
    }
    return bytes;
}

// The size must match the count exactly, so no entry is read from beyond the message. On failure
// the caller's table is left as it was.
bool ReadObjectChecksums(const CGameMessage* pMessage, ObjectChecksumList* pTable)
{
    if (!pMessage || pMessage->nSize < kObjectChecksumsHeaderSize) return false;
    const uint16_t nCount = ReadMessageU16(pMessage, 20);
    if (nCount > kMaxObjectChecksums ||
        size_t(pMessage->nSize) != kObjectChecksumsHeaderSize + nCount * kObjectChecksumEntryBytes)
        return false;
    pTable->nSlice = ReadMessageI32(pMessage, 16);
    pTable->entries.clear();
    pTable->entries.reserve(nCount);
    for (size_t i = 0; i < nCount; ++i)
        pTable->entries.push_back(
            {ReadMessageU16(pMessage, kObjectChecksumsHeaderSize + i * kObjectChecksumEntryBytes),
             ReadMessageI32(pMessage, kObjectChecksumsHeaderSize + i * kObjectChecksumEntryBytes + 2)});
    return true;
}

void OnReceivedChecksumRequest(const CGameMessage* pMessage)
{
    if (!FromGameHost(pMessage)) return DropFromWrongSender(pMessage, "a checksum request not from the game host");
    g_ChunkedGameMessages.Clear();
    g_BugTrace.Printf(kTraceCategory, "%d - Player %d sending checksums to host", g_nAISlice, int(g_nLocalPlayer));
    ShowResyncPicture(true);
    std::vector<uint8_t> bytes = BuildObjectChecksums();
    NetworkSend(reinterpret_cast<const CGameMessage*>(bytes.data()), g_dpidHost);
}

void OnReceivedObjectChecksums(const CGameMessage* pMessage)
{
    if (!IsGameHost()) return DropFromWrongSender(pMessage, "object checksums for a machine that is not the game host");
    const int nPlayer = GetPlayerFromNetId(pMessage->nSender);
    // Only human players are taken; a sender without a player number is ignored.
    if (nPlayer < 0 || nPlayer >= HumanCount()) return;
    ObjectChecksumList table;
    if (!ReadObjectChecksums(pMessage, &table)) return DropFromWrongSender(pMessage, "a damaged checksum table");
    g_BugTrace.Printf(kTraceCategory, "Received total checksums from player %d", nPlayer);
    // A player whose table already counts is not compared again. The slice is read from the
    // message because CompareObjectChecksums has emptied the table by then.
    if (!ChecksumsReceived(nPlayer) && CompareObjectChecksums(&table, nPlayer))
        g_aPlayers[nPlayer].m_nConfirmedSlice = ReadMessageI32(pMessage, 16);
}

// Judges one player's table against the host's own and empties it afterwards, except on the two
// early returns. True means nothing has to be resynchronised; false means the table is of another
// slice or a resynchronisation is running.
bool CompareObjectChecksums(ObjectChecksumList* pTable, int nPlayer)
{
    if (!ChecksumsTaken()) return true;
    // Tables of different slices describe different moments, so their differences would mean
    // nothing. The player is not marked as heard, and a later table can still count.
    if (pTable->nSlice != g_nAISlice) return false;
    const ObjectChecksumList& own = g_ObjectChecksums;
    bool bMismatch = own.entries.size() != pTable->entries.size();
    // Compares position by position and stops at the first difference. Which objects differ is
    // worked out further down, from the two lists.
    for (size_t i = 0; !bMismatch && i < own.entries.size(); ++i)
        bMismatch = own.entries[i].nChecksum != pTable->entries[i].nChecksum;
    const int nLocal = g_nLocalPlayer;
    if (bMismatch) {
        // The host's list is filled at the first mismatch of a round and kept for the players that
        // follow.
        if (!ChecksumsReceived(nLocal)) {
            FillList(g_HostChecksumList, own);
            ChecksumsReceived(nLocal) = 1;
        }
        if (!ChecksumsReceived(nPlayer)) {
            FillList(g_PeerChecksumList, *pTable);
            ChecksumsReceived(nPlayer) = 1;
        }
    } else {
        ChecksumsReceived(nPlayer) = 1;
    }
    // Starts from true and is taken back by any human player, other than the local one, who is
    // still in the match and has not been heard.
    g_bAllChecksumsIn = true;
    for (int p = 0; p < HumanCount(); ++p)
        if (p != nLocal && !g_aPlayers[p].m_bComputer && !IsResyncPlayerGone(p) && !ChecksumsReceived(p))
            g_bAllChecksumsIn = false;
    if (bMismatch) {
        // Objects that the player has and the host lacks are to be deleted. With host objects 1,
        // 2, 3 and player objects 2, 3, 4, where 3 has another checksum, 4 is deleted here and 1
        // and 3 are resent below.
        for (const ResyncListEntry& e : g_PeerChecksumList)
            if (!ListHolds(g_HostChecksumList, e.nObject)) {
                AddOnce(g_ResyncDeleteList, e.nObject);
                g_bResyncing = true;
            }
        for (const ResyncListEntry& e : g_HostChecksumList) {
            const ResyncListEntry* pPeer = nullptr;
            if (!ListHolds(g_PeerChecksumList, e.nObject, &pPeer) || pPeer->dwChecksum != e.dwChecksum) {
                AddOnce(g_ResyncResendList, e.nObject);
                g_bResyncing = true;
            }
        }
        // The next player's table must be compared on its own, so this one's entries go; the
        // delete and resend lists keep what they have gathered.
        g_PeerChecksumList.clear();
    } else {
        g_BugTrace.Printf(kTraceCategory, "Could not find any units that dont match checksums!!!");
    }
    pTable->nSlice = 0;
    pTable->entries.clear();
    // The received flags and the host's list stay for the rest of the round; OnReceivedResyncOK
    // clears them once the dump has been applied.
    if (g_bResyncing) return false;
    if (g_bAllChecksumsIn) {
        for (int p = 0; p < kMaxPlayers; ++p) ChecksumsReceived(p) = 0;
        g_HostChecksumList.clear();
        g_PeerChecksumList.clear();
    }
    return true;
}

void OnReceivedResyncData(const CGameMessage* pMessage)
{
    if (!pMessage) return;
    // In a replay the message comes from the recording, so its sender is not held against the
    // present host.
    if (!g_bPlayingReplay && !FromGameHost(pMessage))
        return DropFromWrongSender(pMessage, "resynchronisation data not from the game host");
    // Recorded before it is applied, with the slice it arrived on, so that a replay meets the same
    // dump at the same point.
    if (g_bRecordReplay) RecordCommandInReplay(g_nAISlice, pMessage);
    ApplyResyncData(pMessage);
}

// A guest or a replay unpacks the message into the file first, while the host reads the file it
// wrote itself. From there on both take the same steps. A machine whose match is already over
// skips the dump but, as a guest, still reports to the host.
void ApplyResyncData(const CGameMessage* pMessage)
{
    g_BugTrace.Flush();
    const std::string strPath = ResyncFilePath();
    try {
        if (!IsMatchOverForLocal()) {
            ++g_nResyncCount;
            if (g_bPlayingReplay || !IsGameHost()) {
                const uint32_t dwWord = uint32_t(ReadMessageI32(pMessage, 12));
                // A message shorter than its header counts as 0 packed bytes; the plain
                // subtraction would turn into a huge unsigned size.
                const size_t cbPacked = pMessage->nSize >= kResyncDataHeaderSize
                                            ? size_t(pMessage->nSize - kResyncDataHeaderSize)
                                            : 0;
                std::vector<uint8_t> dump;
                if (!PackedLengthFits(dwWord, cbPacked) ||
                    !UnpackBlock(reinterpret_cast<const uint8_t*>(pMessage) + kResyncDataHeaderSize, &dump, dwWord)) {
                    g_BugTrace.Printf(kTraceCategory, "%d - The resynchronisation data could not be unpacked",
                                      g_nAISlice);
                    if (!g_bPlayingReplay) {
                        // The report goes out even though the dump failed, so the host does not
                        // wait for this player, who then resigns.
                        SendPlayerWord(CMD_RESYNC_OK, g_nLocalPlayer, g_dpidHost);
                        SendPlayerWord(CMD_RESIGN_MESSAGE, g_nLocalPlayer, g_dpidHost);
                    }
                    OnGameOver(GO_NETWORK_MATCH_ENDED);
                    return;
                }
                if (!WriteWholeFile(strPath.c_str(), dump.data(), uint32_t(dump.size())))
                    g_BugTrace.Printf(kTraceCategory, "%d - %s could not be written", g_nAISlice, kResyncFileName);
            }
            std::vector<uint8_t> file;
            if (ReadWholeFile(strPath.c_str(), &file)) {
                // The old world is cleared before the dump is read in. The argument is true for
                // one resynchronisation of the match, the one whose number equals the constant.
                ResetWorldForResync(g_nResyncCount == kResyncDecorationClearCount);
                std::string why;
                // A refused dump is only traced; the file is still deleted and the report still
                // sent.
                if (!ApplyResyncDump(file.data(), file.size(), g_nLocalPlayer, &why)) {
                    g_BugTrace.Printf(kTraceCategory, "Caught an error in resyncing");
                    g_BugTrace.Printf(kTraceCategory, "%d - The resynchronisation data was refused: %s", g_nAISlice,
                                      why.c_str());
                }
                DeleteFileA(strPath.c_str());
            }
        }
    } catch (...) {
        // The exception ends here so that the object chain is still rebuilt and a guest still
        // reports; otherwise the host would go on waiting for him.
        g_BugTrace.Printf(kTraceCategory, "Caught an error in resyncing");
    }
    RebuildObjectChain();
    if (g_bPlayingReplay) return;
    if (!IsGameHost()) SendPlayerWord(CMD_RESYNC_OK, g_nLocalPlayer, g_dpidHost);
    g_BugTrace.Flush();
}

void OnReceivedResyncOK(const CGameMessage* pMessage)
{
    if (!IsGameHost()) return DropFromWrongSender(pMessage, "a resynchronisation report for a machine that is not the game host");
    const int nPlayer = ReadMessageI32(pMessage, 12);
    // A player can report only for himself: the number in the message must be the one his DPID
    // stands for.
    if (nPlayer < 0 || nPlayer >= HumanCount() || GetPlayerFromNetId(pMessage->nSender) != nPlayer)
        return DropFromWrongSender(pMessage, "a resynchronisation report about another player");
    g_BugTrace.Printf(kTraceCategory, "%d - OnReceivedResyncOK() from player %d", g_nAISlice, nPlayer);
    ResyncDone(nPlayer) = 1;
    g_aPlayers[nPlayer].m_nConfirmedSlice = g_nNewestReportedFrame;
    // Computer players and players who are gone are not waited for. As long as another is
    // outstanding, the shared state stays as it is.
    for (int p = 0; p < HumanCount(); ++p)
        if (!g_aPlayers[p].m_bComputer && !IsResyncPlayerGone(p) && !ResyncDone(p)) return;
    g_BugTrace.Printf(kTraceCategory, "%d - OnReceivedResyncOK() - all resynced", g_nAISlice);
    for (int p = 0; p < HumanCount(); ++p) {
        ChecksumsReceived(p) = 0;
        g_aPlayers[p].m_nConfirmedSlice = g_nNewestReportedFrame;
        // The checksums they reported were of the world before the dump, which made it the
        // host's: the slice is not found different again.
        g_aPlayers[p].m_nReportedChecksum = int32_t(GetFrameChecksum());
    }
    g_ResyncDeleteList.clear();
    g_ResyncResendList.clear();
    g_HostChecksumList.clear();
    g_PeerChecksumList.clear();
    g_bAllChecksumsIn = false;
    g_bResyncFileWritten = false;
    g_bResyncing = false;
}

// Without a message the error was raised on this machine, so there is no sender to check. The host
// passes the error on before it ends its own match.
void OnNetworkSyncError(const CGameMessage* pMessage)
{
    if (pMessage && !FromGameHost(pMessage))
        return DropFromWrongSender(pMessage, "a sync error not from the game host");
    if (IsGameHost()) SendSessionMessage(CMD_SYNC_ERROR, int32_t(kGameMessageHeaderSize), nullptr, 0, 0);
    ShowMessageBox(g_hwndMain, MB_OK, "%s", GetGameText(kSyncErrorText));
    ReportSyncError(0, 0, 0);
    g_BugTrace.Printf(kTraceCategory, "%d - OnNetworkSyncError() calling OnGameOver(GO_USER_EXIT)", g_nAISlice);
    OnGameOver(GO_USER_EXIT);
}

void ReportSyncError(int32_t, int32_t, int32_t) {}

void ResetResyncState()
{
    g_bResyncing = false;
    g_bAllChecksumsIn = false;
    g_bResyncFileWritten = false;
    g_nResyncCount = 0;
    g_HostChecksumList.clear();
    g_PeerChecksumList.clear();
    g_ResyncDeleteList.clear();
    g_ResyncResendList.clear();
    // A picture still shown went with the match screen, its parent.
    g_pResyncPicture = nullptr;
}
