// Checksum comparison and resynchronisation of a network match. When the game host finds that
// a player's frame checksum is not its own, it asks every player for the checksums of all
// objects (59), compares each answer (60) with its own table, and sends the true state of the
// objects that differ to everyone as the packed dump "resync.dat" (57, see match/ResyncDump.h);
// every machine applies it and reports back (58), and the lock step resumes. A sync error (56)
// ends the match. A small picture in the corner of the match view shows that it runs.
//
// The messages come from other machines: 57, 59 and 56 are heard only from the game host, a
// 60 or 58 only about its own sender, and every count and index they carry is checked.
#pragma once

#include "match/Slices.h"

#include <cstdint>
#include <string>
#include <vector>

struct CGameMessage;
class CDDWindow;

constexpr int32_t CMD_SYNC_ERROR = 56;
constexpr int32_t CMD_RESYNC_OK = 58;
constexpr int32_t CMD_CHECKSUM_REQUEST = 59;
constexpr int32_t CMD_OBJECT_CHECKSUMS = 60;
constexpr int32_t kResyncOkSize = 16;
constexpr int32_t kObjectChecksumsHeaderSize = 22;
constexpr size_t kObjectChecksumEntryBytes = 6;
constexpr int32_t kResyncDataHeaderSize = 16;
// The display text of the sync error's message box.
constexpr int kSyncErrorText = 169;
// The corner picture: its bitmap, size and place below and right of the main view's corner.
constexpr const char* kResyncPictureName = "resync.bmp";
constexpr int kResyncPictureSize = 32;
constexpr int kResyncPictureInset = 10;
constexpr uint32_t kResyncPictureStyle = 0x10000001;

// One entry of the host's comparison lists: an object, its checksum and its place in its table.
struct ResyncListEntry {
    uint16_t nObject = 0;
    uint32_t dwChecksum = 0;
    int32_t nPosition = 0;
};

// The players' confirmed frame after a resynchronisation is the newest frame any player reported
// (g_nNewestReportedFrame, kept by the lock step).

// A resynchronisation is running: from the mismatch found until every player is done.
extern bool g_bResyncing;
// Every other live human's object checksums have arrived.
extern bool g_bAllChecksumsIn;
// The game host has written and sent the dump of this resynchronisation.
extern bool g_bResyncFileWritten;
// Resynchronisations applied in this match.
extern int32_t g_nResyncCount;
// The corner picture, null while hidden.
extern CDDWindow* g_pResyncPicture;
extern std::vector<ResyncListEntry> g_HostChecksumList;
extern std::vector<ResyncListEntry> g_PeerChecksumList;
extern std::vector<uint16_t> g_ResyncDeleteList;
extern std::vector<uint16_t> g_ResyncResendList;

// The game host, for each other live human's reported frame checksum in a frame whose
// object checksums were taken: a mismatch shows the picture and asks every player for his
// object checksums (once per resynchronisation).
void CheckFrameChecksum(uint32_t dwReported);
// The game host's step while a resynchronisation runs, each frame: once every checksum is
// in, the dump is written, packed and sent to every player and applied here. True while a
// resynchronisation runs (no frame is released meanwhile).
bool HostResyncStep();

void ShowResyncPicture(bool bShow);

// The handlers of 59, 60, 57, 58 and 56, as the transport hands them on; true for those types.
bool DoResyncMessage(const CGameMessage* pMessage);
void OnReceivedChecksumRequest(const CGameMessage* pMessage);
void OnReceivedObjectChecksums(const CGameMessage* pMessage);
// OnReceivedResyncData (57, also from a replay's playback) is declared with the seams.
void OnReceivedResyncOK(const CGameMessage* pMessage);
void OnNetworkSyncError(const CGameMessage* pMessage);

// A 60's table: false for one whose count does not explain its size.
bool ReadObjectChecksums(const CGameMessage* pMessage, ObjectChecksumList* pTable);
// The message 60 of this machine's table (its frame set to the current slice).
std::vector<uint8_t> BuildObjectChecksums();

// Compares a player's table with the host's own: true when it agrees (or no table of the
// host's is valid); on a mismatch the delete and resend lists grow and a resynchronisation
// runs. The table's frame and count become 0.
bool CompareObjectChecksums(ObjectChecksumList* pTable, int nPlayer);

// Applies a 57: unpacked into "resync.dat" (but on the game host, which reads the file it
// wrote), the world reset for the resynchronisation and the dump applied, then the done
// report to the game host.
void ApplyResyncData(const CGameMessage* pMessage);

// Does nothing (the replay's checksum check calls it too).
void ReportSyncError(int32_t nA, int32_t nB, int32_t nC);

// The player has left the match or is out: his answers are not waited for.
bool IsResyncPlayerGone(int nPlayer);

// Every list and flag back to its match-start value.
void ResetResyncState();
