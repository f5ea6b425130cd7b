// Replays: every command of a match recorded with the slice it ran in, played back into the
// same slices. The file ("replays/<name>.dat" in the data folder), little-endian, packed:
//   header   1697 bytes: the 1684-byte set-up, int32 career division, int32 network flag,
//            int32 start seed, 1 byte practice flag
//   seed     int32 GameRand's start seed
//   records  int32 slice, then the whole game message (its size field gives its length)
//   notes    int32 count, then per note int32 slice, int32 kind, int32 n, n text bytes, a zero
//   trailer  int32 offset of the notes, int32 slices recorded, int32 local player
// A replay from outside is checked whole before it is played: a damaged file is refused
// with a reason and nothing changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CGameMessage;
struct CGameSetup;

constexpr size_t kReplayHeaderSize = 1697;
constexpr size_t kReplaySeedOffset = kReplayHeaderSize;
constexpr size_t kReplayRecordsOffset = kReplayHeaderSize + 4;
constexpr size_t kReplayTrailerSize = 12;
// The largest command record a replay may hold (a whole slice bundle fits with room to spare).
constexpr int32_t kMaxReplayRecordSize = 65536;
// The longest note text kept.
constexpr int32_t kMaxReplayNoteLength = 4096;
// The name under which a recording is not kept.
constexpr const char* kDontSaveReplay = "DONTSAVE_REPLAY";

// Note kinds.
enum ReplayNoteKind : int32_t { kNoteChat = 0, kNoteScreenText = 1, kNoteMessageBox = 2 };

struct ReplayNote {
    int32_t nKind = 0;
    std::string text;
};
// One note per slice, in slice order.
using ReplayNotes = std::map<int32_t, ReplayNote>;

// What a checked replay holds.
struct ReplayIndex {
    size_t cbNotesOffset = 0;       // where the notes start (the records end there)
    int32_t nSlices = 0;            // slices recorded
    int32_t nLocalPlayer = 0;       // 0..7
    ReplayNotes notes;
    size_t nRecords = 0;
};

// Checks a whole replay file's bytes: the trailer (the notes' offset inside the file, the
// local player 0..7), the notes (count, kinds, lengths) and every record (size at least 12
// and at most kMaxReplayRecordSize, inside the records' part, slices never going back).
// False with the reason in *pstrError for a damaged file.
bool CheckReplayBytes(const uint8_t* pData, size_t cbData, ReplayIndex* pIndex, std::string* pstrError);

// ---- State ---------------------------------------------------------------------------------------
// g_bRecordReplay, g_bPlayingReplay (the playback) and g_szReplayName live in the shell.
extern char g_szReplaySaveName[260];
extern int32_t g_nReplaySlices;
extern int32_t g_nNextRecordSlice;
extern int32_t g_nAutoDemoCount;

// ---- The game's own road --------------------------------------------------------------------------
// The path of a replay name: "<data folder>/replays/<name>.dat" (the folder is created).
std::string ReplayPathOf(const char* pszName);
// Opens the replay of the name: bWrite creates it anew for recording; else it is read whole,
// checked, and its trailer gives g_nReplaySlices and the local player. On failure both the
// record and playback flags are cleared and false comes back, the reason in *pstrError.
bool OpenReplayFile(const char* pszName, bool bWrite, std::string* pstrError = nullptr);
// The match start's part: a recording match writes the header (the set-up, the career
// division, the network flag, the start seed and the practice flag; false when the file cannot
// be created), then GameRand's start seed and, in a network game, the human players' network
// ids into the set-up's slots once the start message has them. A playback reads the header
// and the seed back (false without a replay being played back, or with a damaged set-up).
bool WriteReplayHeader(const CGameSetup* pSetup, int32_t nDivision, int32_t bNetwork, int32_t nSeed,
                       uint8_t bPractice);
void AppendReplaySeed(int32_t nSeed);
void NoteReplayPlayerIds(const int32_t* adpidPlayers);
bool ReadReplayHeader(CGameSetup* pSetup, int32_t* pnDivision, int32_t* pbNetwork, int32_t* pnSeed,
                      uint8_t* pbPractice);
bool ReadReplaySeed(int32_t* pnSeed);
// Writes one record: the slice, then the message.
void WriteReplayRecord(int32_t nSlice, const CGameMessage* pMessage);
// The dispatcher's record of a command that runs in the slice while a replay is recorded
// (types other than the slice bundle): a network game's record carries the next slice.
void RecordCommandInReplay(int32_t nSlice, const CGameMessage* pMessage);
// What a test watches of the commands recorded, besides the replay file: one watcher at a
// time (null: none).
class CReplayRecordWatcher {
public:
    virtual ~CReplayRecordWatcher() = default;
    virtual void OnRecord(int32_t nSlice, const CGameMessage* pMessage) = 0;
};
void SetReplayRecordWatcher(CReplayRecordWatcher* pWatcher);
// Recording: writes the notes and the trailer and keeps the file under the save name (or
// deletes it under "DONTSAVE_REPLAY"). Playback: writes the notes as they now stand back
// into the replay (a new file renamed over the old), and the next match is recorded again.
// Without an open replay nothing happens.
void CloseReplay();
// Drops the open replay without keeping anything (a recording is deleted).
void DiscardReplay();
// Once per slice during playback: notes of this slice, then the records; false at the end.
bool ReplaySliceStep();
// The resynchronisation data (57) that the recording machine applied between the slices, before
// the slice about to run: played back at the same place, before anything of that slice.
void RunReplayResyncsBeforeSlice();
// The records of the current slice; true when the replay has ended (the end dialog has
// been shown and the match is over).
bool ReplayPlaybackStep();
// The slice of the next record, -1 when there is none (network replays: one lower).
int32_t ReadNextRecordSlice();
// Reads the next record's message; dispatches it when asked. False at the end.
bool ReadReplayMessage(bool bDispatch);
// Files a note at the current slice (replacing one already there).
void AddReplayMessage(int32_t nKind, const char* pszText);
// Removes the note of a slice; false when there is none.
bool DeleteReplayMessage(int32_t nSlice);
const ReplayNotes& ReplayMessages();
// The front end's play command: opens the chosen replay (or the next automatic demo,
// "autodem<n>") and starts the match through OnHitStartGame; false sends the front end to the
// main menu. When the next demo is missing the demos end and the next series starts again
// from "autodem1".
bool StartReplayPlayback();
// The user leaves the automatic demo that plays (a key or a mouse button pressed): the demo
// stops where it is, the series ends (the next idle period starts it from "autodem1" again)
// and the front end's main menu comes back. False, changing nothing, when no automatic demo
// is playing.
bool EndAutoDemo();
// The dialog shown when a replay has been played to its end (ShowReplayEndDialog) is modal: a
// test puts its own stand-in in its place, one at a time (null: the dialog).
class CReplayEndStandIn {
public:
    virtual ~CReplayEndStandIn() = default;
    virtual void ShowReplayEnd() = 0;
};
void SetReplayEndStandIn(CReplayEndStandIn* pStandIn);
// The 44-byte camera record of the playback.
uint8_t* ReplayCameraRecord();
// The record's parts on a camera: pitch and yaw replace those of its rotation, then the
// position, the height and the distance, each when its flag is set.
void ApplyCameraRecord(const struct CameraRecordValues* pValues, class _Terrain_Camera* pCamera);
// The same on the main terrain camera of the recorded view (nothing without one).
void ApplyCameraRecordToMainCamera(const struct CameraRecordValues* pValues);
// True when "replays/autodem1.dat" exists (the main menu's idle demo needs it).
bool AutoDemoExists();

// ---- The runner's road ----------------------------------------------------------------------------
// Records the next match into the file at the path, kept there when closed.
bool BeginReplayRecording(const std::string& strPath, std::string* pstrError);
// Opens the replay at the path for playback: checked whole; sets the playback flag and the
// local player. Start the match with OnHitStartGame afterwards.
bool OpenReplayForPlayback(const std::string& strPath, std::string* pstrError);
// The playback has reached the slice count of the trailer.
bool IsReplayPlaybackOver();
// Stop recording or playback: the same as CloseReplay.
void StopReplay();

// Puts the replay state back.
void ResetReplayGlobals();
