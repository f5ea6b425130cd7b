/*
 * Records a match into a replay file and plays such a file back. Recording and playback share the
 * one state object s, whose mode decides which functions act, so a single replay is open at a
 * time. A recording is written in the order header, seed, records, and closing it appends the
 * notes and a trailer with their offset. Playback loads and checks the whole file first, then
 * needs ReadReplayHeader before ReadReplaySeed, after which the slice steps feed the records to
 * the game as g_nAISlice reaches them. The slice of the next record is read ahead into
 * g_nNextRecordSlice while the read position waits at its message.
 */
#include "Replay.h"

#include "Eliminations.h"
#include "GameMessage.h"
#include "GameSetup.h"
#include "LocalDelivery.h"
#include "MatchGlobals.h"
#include "MatchStart.h"
#include "net/NetSeams.h"
#include "gui/ReplayEndDialog.h"
#include "input/CameraController.h"
#include "landscape/MainView.h"
#include "landscape/TerrainCamera.h"
#include "shell/Shell.h"
#include "gui/MessageBox.h"
#include "gui/ScreenMessage.h"

#include "3derr.h"
#include "3dmath.h"
#include "EngineConfig.h"
#include "win/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// FinishRecording reads this when the match closes. A name equal to kDontSaveReplay, in either
// case of letters, deletes the working file; another name must pass IsReplayName before the file
// is renamed to it.
char g_szReplaySaveName[260] = "DONTSAVE_REPLAY";
// Taken from the trailer at load. Playback ends once g_nAISlice reaches it, and records stored for
// this slice or later are not played.
int32_t g_nReplaySlices = 0;
// -1 means that no record is left to play. It is compared with g_nAISlice for equality, so a
// record whose slice has been passed would hold back those behind it.
int32_t g_nNextRecordSlice = -1;
// The demos started so far in the series: 0 makes the next one "autodem1", 1 makes it "autodem2".
int32_t g_nAutoDemoCount = 0;

namespace {

// The largest replay file read (a match of many hours stays far below it).
constexpr size_t kMaxReplayFileSize = size_t(512) << 20;
// This limit counts the closing zero: 253 characters still fit with it, longer texts are cut to
// 254 bytes and go without it.
constexpr int32_t kChatCommandLimit = 254;

enum class Mode { None, Recording, Playback };

struct ReplayState {
    Mode mode = Mode::None;
    // Recording: the working file, and the path it is kept under when the runner chose one.
    std::string strPath;
    // When set it equals strPath, so FinishRecording finds the file already in its place and
    // g_szReplaySaveName has no say.
    std::string strKeepPath;
    // Used up by the next WriteReplayHeader, so it serves one recording. ForgetReplay leaves it
    // alone.
    std::string strPendingPath;     // the runner's next recording
    std::FILE* pFile = nullptr;
    // Once set, it stays set for this recording: later writes are skipped and FinishRecording
    // removes the file.
    bool bWriteFailed = false;
    // Playback: the whole file, checked, and the read position.
    std::vector<uint8_t> bytes;
    ReplayIndex index;
    // Stands alternately before a record's slice word and before its message. ReadNextRecordSlice
    // and ReadReplayMessage each move it over their own part, so they must take turns.
    size_t cbPos = 0;
    // Comes from the header and makes ReadNextRecordSlice lower the stored slices by one.
    bool bNetwork = false;
    // Keeps the end of the playback, with its dialog and OnGameOver, from running a second time.
    bool bEnded = false;
    // Closing a playback rewrites the file only when this is set.
    bool bNotesChanged = false;
    bool bRunnerRoad = false;       // no end dialog: nobody is there to press it
    ReplayNotes notes;
    // Reused from record to record and grown when needed, so a message pointer into it holds only
    // until the next ReadReplayMessage.
    std::vector<uint8_t> message;   // the record being played
    uint8_t abCamera[kCameraRecordSize] = {};
};
ReplayState s;

// Reads little-endian at any alignment: the bytes 10 01 00 00 (hex) give 272. The bytes are
// widened to unsigned first, so a top byte of 0x80 or more is not shifted into the sign of an int.
int32_t GetI32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void PutI32(std::vector<uint8_t>& out, int32_t v)
{
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(u >> (8 * i)));
}

// Returns false so that a caller can set the reason and leave in one statement; a null pstrError
// drops the reason.
bool Fail(std::string* pstrError, const std::string& strWhy)
{
    if (pstrError) *pstrError = strWhy;
    return false;
}

// The notes as the file holds them: count, then slice, kind, length, text and a zero.
std::vector<uint8_t> EncodeNotes(const ReplayNotes& notes)
{
    std::vector<uint8_t> out;
    PutI32(out, int32_t(notes.size()));
    for (const auto& [nSlice, note] : notes) {
        PutI32(out, nSlice);
        PutI32(out, note.nKind);
        // The length leaves out the closing zero. A note takes 13 bytes plus its text, so "Hi"
        // takes 15, and an empty set is just the four bytes of the count.
        PutI32(out, int32_t(note.text.size()));
        out.insert(out.end(), note.text.begin(), note.text.end());
        out.push_back(0);
    }
    return out;
}

// CheckReplayBytes reads these three words back in this order from the end of the file, which is
// how it finds the notes.
void EncodeTrailer(std::vector<uint8_t>& out, int32_t nOffset, int32_t nSlices, int32_t nPlayer)
{
    PutI32(out, nOffset);
    PutI32(out, nSlices);
    PutI32(out, nPlayer);
}

// Writes the bytes into a new file beside the path and renames it over the path: the old
// file stays whole until the new one is complete.
bool ReplaceWholeFile(const std::string& strPath, const std::vector<uint8_t>& bytes)
{
    // The temporary file lies in the same folder, so the rename stays within one file system.
    const std::string strTemp = strPath + ".new";
    std::FILE* pFile = std::fopen(strTemp.c_str(), "wb");
    if (!pFile) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    // The call stands before "&& ok" so that it runs even after a failed write; in the next line
    // this is what closes the handle in every case.
    ok = std::fflush(pFile) == 0 && ok;
    ok = std::fclose(pFile) == 0 && ok;
    if (ok && std::rename(strTemp.c_str(), strPath.c_str()) == 0) return true;
    std::remove(strTemp.c_str());
    return false;
}

bool ReadWholeFile(const std::string& strPath, std::vector<uint8_t>* pBytes, std::string* pstrError)
{
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    // The reasons given here begin with "the replay"; LoadPlayback tells them by that from the
    // bare reasons of CheckReplayBytes.
    if (!pFile) return Fail(pstrError, "the replay " + strPath + " cannot be opened");
    // The open handle is examined, not the path, so the size belongs to the very file that is
    // read.
    struct stat st {};
    if (fstat(fileno(pFile), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(pFile);
        return Fail(pstrError, "the replay " + strPath + " is not a file");
    }
    // Tested before the buffer is sized, so an oversized file costs no memory.
    if (uint64_t(st.st_size) > kMaxReplayFileSize) {
        std::fclose(pFile);
        return Fail(pstrError, "the replay " + strPath + " is too large");
    }
    pBytes->assign(size_t(st.st_size), 0);
    const bool ok = pBytes->empty() || std::fread(pBytes->data(), 1, pBytes->size(), pFile) == pBytes->size();
    std::fclose(pFile);
    if (!ok) return Fail(pstrError, "the replay " + strPath + " cannot be read");
    return true;
}

bool SamePathIgnoringCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The host path of a game path; empty when it cannot be mapped.
std::string HostPathOf(const std::string& strGamePath)
{
    std::string strHost;
    if (!PlatformMapPath(strGamePath.c_str(), &strHost)) return {};
    return strHost;
}

void CloseRecordingFile()
{
    if (s.pFile) std::fclose(s.pFile);
    s.pFile = nullptr;
}

// Does nothing without an open file or after a failure, so callers can write several parts in a
// row and look at bWriteFailed once at the end. The failure is traced only the first time.
void WriteRecording(const void* pData, size_t cb)
{
    if (!s.pFile || s.bWriteFailed) return;
    if (std::fwrite(pData, 1, cb, s.pFile) != cb) {
        s.bWriteFailed = true;
        EngineTrace("The replay %s cannot be written: the recording stops", s.strPath.c_str());
    }
}

void WriteRecordingI32(int32_t v)
{
    uint8_t ab[4];
    for (int i = 0; i < 4; ++i) ab[i] = uint8_t(uint32_t(v) >> (8 * i));
    WriteRecording(ab, 4);
}

// Creates the recording's file anew at the path.
bool CreateRecording(const std::string& strPath, std::string* pstrError)
{
    // A recording still open is closed here without notes or trailer. Opening with "wb" then
    // empties a file already at the path.
    CloseRecordingFile();
    s.pFile = std::fopen(strPath.c_str(), "wb");
    if (!s.pFile) {
        // Both flags go off, so the match runs on with neither recording nor playback.
        g_bRecordReplay = 0;
        g_bPlayingReplay = 0;
        s.mode = Mode::None;
        return Fail(pstrError, "the replay " + strPath + " cannot be created");
    }
    s.mode = Mode::Recording;
    s.strPath = strPath;
    s.bWriteFailed = false;
    s.notes.clear();
    return true;
}

// Loads and checks a replay for playback; nothing changes when it is refused.
bool LoadPlayback(const std::string& strPath, std::string* pstrError)
{
    std::vector<uint8_t> bytes;
    ReplayIndex index;
    std::string strWhy;
    // Both steps work on local variables, which move into s only after the check has passed; a
    // replay already open keeps its bytes and position when the new one is refused.
    if (!ReadWholeFile(strPath, &bytes, &strWhy) || !CheckReplayBytes(bytes.data(), bytes.size(), &index, &strWhy)) {
        if (strWhy.rfind("the replay", 0) != 0) strWhy = "the replay " + strPath + " is damaged: " + strWhy;
        EngineTrace("%s", strWhy.c_str());
        g_bRecordReplay = 0;
        g_bPlayingReplay = 0;
        return Fail(pstrError, strWhy);
    }
    CloseRecordingFile();
    s.mode = Mode::Playback;
    s.strPath = strPath;
    s.bytes = std::move(bytes);
    s.index = index;
    // A copy to be edited: AddReplayMessage and DeleteReplayMessage change this one and leave the
    // index as it was loaded.
    s.notes = index.notes;
    s.cbPos = 0;
    s.bEnded = false;
    s.bNotesChanged = false;
    s.bNetwork = false;
    g_nReplaySlices = index.nSlices;
    // The check has limited the player to 0..7, so the cast loses nothing. ReadReplaySeed sets it
    // again after the match start.
    g_nLocalPlayer = uint16_t(index.nLocalPlayer);
    g_nNextRecordSlice = -1;
    ClearCameraRecord(s.abCamera);
    EngineTrace("Playing the replay %s: %d slices, %zu records, %zu notes", strPath.c_str(), index.nSlices,
                index.nRecords, index.notes.size());
    return true;
}

// The slices recorded: the slice the match stopped at (the replay is closed before the match state goes).
int32_t SlicesRecorded() { return g_nAISlice; }

// Appends the notes and the trailer, closes the file and then settles where it goes: removed, left
// in place or renamed. It reads the slice count and the local player from the globals, so these
// must still be those of the recorded match.
void FinishRecording()
{
    // The current end of the file is where the notes will begin; this becomes the first word of
    // the trailer.
    long nOffset = s.pFile ? std::ftell(s.pFile) : -1;
    // A position below kReplayRecordsOffset means that the header or the seed is incomplete; one
    // above INT32_MAX does not fit the trailer's 32-bit offset.
    bool ok = s.pFile && !s.bWriteFailed && nOffset >= long(kReplayRecordsOffset) && nOffset <= INT32_MAX;
    if (ok) {
        std::vector<uint8_t> tail = EncodeNotes(s.notes);
        EncodeTrailer(tail, int32_t(nOffset), SlicesRecorded(), int32_t(g_nLocalPlayer));
        WriteRecording(tail.data(), tail.size());
        // Writes are buffered, so a full disk may show only at the flush or at the close; both
        // results count.
        ok = !s.bWriteFailed && std::fflush(s.pFile) == 0;
    }
    if (s.pFile && std::fclose(s.pFile) != 0) ok = false;
    s.pFile = nullptr;
    const std::string strWorking = s.strPath;
    if (!ok) {
        // A recording that could not be finished is no replay: it goes.
        EngineTrace("The replay %s could not be finished and is removed", strWorking.c_str());
        std::remove(strWorking.c_str());
        return;
    }
    std::string strTarget = s.strKeepPath;
    // Without a path chosen by the runner, the save name decides.
    if (strTarget.empty()) {
        if (strcasecmp(g_szReplaySaveName, kDontSaveReplay) == 0) {
            std::remove(strWorking.c_str());
            return;
        }
        if (!IsReplayName(g_szReplaySaveName)) {
            // Only a plain name inside "replays" is taken; the recording stays the working replay.
            EngineTrace("The replay cannot be saved as \"%s\": not a plain name; it stays as %s", g_szReplaySaveName,
                        strWorking.c_str());
            return;
        }
        strTarget = ReplayPathOf(g_szReplaySaveName);
    }
    // Nothing is to be moved when the target cannot be mapped or is the working file itself, as
    // with the save name "replay".
    if (strTarget.empty() || SamePathIgnoringCase(strTarget, strWorking)) return;
    // One rename replaces a replay of that name whole, also a read-only one.
    if (std::rename(strWorking.c_str(), strTarget.c_str()) != 0)
        EngineTrace("The replay %s cannot be saved as %s (%s); it stays where it is", strWorking.c_str(),
                    strTarget.c_str(), std::strerror(errno));
}

void FinishPlayback()
{
    if (!s.bNotesChanged) return;
    // The records stay; the notes as they now stand and the same trailer follow them.
    std::vector<uint8_t> out(s.bytes.begin(), s.bytes.begin() + ptrdiff_t(s.index.cbNotesOffset));
    // The notes may now be longer or shorter, but they start at the same offset, so the trailer's
    // offset stays valid.
    const std::vector<uint8_t> notes = EncodeNotes(s.notes);
    out.insert(out.end(), notes.begin(), notes.end());
    EncodeTrailer(out, int32_t(s.index.cbNotesOffset), s.index.nSlices, s.index.nLocalPlayer);
    if (!ReplaceWholeFile(s.strPath, out))
        EngineTrace("The notes of the replay %s cannot be written back", s.strPath.c_str());
}

} // namespace

// ---- The match start's part of the replay --------------------------------------------------------

bool WriteReplayHeader(const CGameSetup* pSetup, int32_t nDivision, int32_t bNetwork, int32_t nSeed,
                       uint8_t bPractice)
{
    if (!pSetup) return false;
    std::string strPath;
    s.strKeepPath.clear();
    if (!s.strPendingPath.empty()) {
        // The pending path is both the working path and the path to keep, and is cleared so that
        // the following match goes back to "replay".
        strPath = s.strPendingPath;
        s.strKeepPath = strPath;
        s.strPendingPath.clear();
    } else {
        // StartReplayPlayback plays this name outside demo mode, so after a recording it points to
        // the working replay.
        std::snprintf(g_szReplayName, sizeof(g_szReplayName), "%s", "replay");
        strPath = ReplayPathOf(g_szReplayName);
    }
    std::string strWhy;
    if (strPath.empty() || !CreateRecording(strPath, &strWhy)) {
        EngineTrace("No replay is recorded: %s", strWhy.empty() ? "no path for it" : strWhy.c_str());
        g_bRecordReplay = 0;
        return false;
    }
    // ReadReplayHeader depends on this order: behind the set-up stand division at +0, network flag
    // at +4, seed at +8 and the practice byte at +12, 13 bytes in all.
    uint8_t abSetup[kGameSetupSize];
    pSetup->Write(abSetup);
    WriteRecording(abSetup, sizeof(abSetup));
    WriteRecordingI32(nDivision);
    WriteRecordingI32(bNetwork);
    WriteRecordingI32(nSeed);
    WriteRecording(&bPractice, 1);
    return !s.bWriteFailed;
}

// Must run once, after the header and before the first record: playback looks for these four bytes
// at kReplaySeedOffset and for the records right behind them.
void AppendReplaySeed(int32_t nSeed)
{
    if (s.mode == Mode::Recording && g_bRecordReplay) WriteRecordingI32(nSeed);
}

// The header's set-up is written before a network game's start has its players' ids: they go
// into the spare word of each slot afterwards (the rest of the file is written after them).
void NoteReplayPlayerIds(const int32_t* adpidPlayers)
{
    // The array must hold kSetupSlots ids, since all slots are written.
    if (s.mode != Mode::Recording || !s.pFile || s.bWriteFailed || !adpidPlayers) return;
    const long nEnd = std::ftell(s.pFile);
    for (int i = 0; i < kSetupSlots; ++i) {
        // The word lies 12 bytes into its slot, and the slots begin 20 bytes after the settings:
        // slot 2 is written at kGameSettingsSize + 32 + 2 * kSetupPlayerSize.
        const long nAt = long(kGameSettingsSize + 5 * 4 + size_t(i) * kSetupPlayerSize + 12);
        // Only bytes already written may be overwritten, so the file never grows here. A failed
        // ftell gives -1 and is caught by the same test.
        if (nEnd < nAt + 4 || std::fseek(s.pFile, nAt, SEEK_SET) != 0) {
            s.bWriteFailed = true;
            break;
        }
        WriteRecordingI32(adpidPlayers[i]);
    }
    // Back to the end, or the next record would be written over the set-up.
    if (nEnd < 0 || std::fseek(s.pFile, nEnd, SEEK_SET) != 0) s.bWriteFailed = true;
    if (s.bWriteFailed) EngineTrace("The replay %s cannot be written: the recording stops", s.strPath.c_str());
}

bool ReadReplayHeader(CGameSetup* pSetup, int32_t* pnDivision, int32_t* pbNetwork, int32_t* pnSeed,
                      uint8_t* pbPractice)
{
    // Only pSetup is required; a null pointer for one of the other values just skips that value.
    if (s.mode != Mode::Playback || s.bytes.size() < kReplayRecordsOffset || !pSetup) return false;
    const uint8_t* p = s.bytes.data();
    std::string strWhy;
    if (!pSetup->Read(p, kGameSetupSize, &strWhy)) {
        EngineTrace("The replay's set-up is damaged: %s", strWhy.c_str());
        return false;
    }
    if (pnDivision) *pnDivision = GetI32(p + kGameSetupSize);
    const int32_t bNetwork = GetI32(p + kGameSetupSize + 4);
    if (pbNetwork) *pbNetwork = bNetwork;
    if (pnSeed) *pnSeed = GetI32(p + kGameSetupSize + 8);
    if (pbPractice) *pbPractice = p[kGameSetupSize + 12];
    // Must be known before ReadReplaySeed reads the first record's slice, because it decides the
    // shift by one.
    s.bNetwork = bNetwork != 0;
    s.cbPos = kReplaySeedOffset;
    return true;
}

bool ReadReplaySeed(int32_t* pnSeed)
{
    if (s.mode != Mode::Playback || s.bytes.size() < kReplayRecordsOffset) return false;
    if (pnSeed) *pnSeed = GetI32(s.bytes.data() + kReplaySeedOffset);
    s.cbPos = kReplayRecordsOffset;
    // The match start has put the match state back: the recording machine's player again.
    g_nLocalPlayer = uint16_t(s.index.nLocalPlayer);
    // Starts the read-ahead: afterwards the slice of the first record is known and the position
    // stands at its message.
    g_nNextRecordSlice = ReadNextRecordSlice();
    return true;
}

namespace {

// Not owned here. It is told of a command before WriteReplayRecord makes its tests, so it also
// sees commands when no file is being recorded.
CReplayRecordWatcher* s_pRecordWatcher = nullptr;

// What a test shows in place of the end dialog.
CReplayEndStandIn* s_pEndStandIn = nullptr;

} // namespace

// Null brings the real end dialog back.
void SetReplayEndStandIn(CReplayEndStandIn* pStandIn) { s_pEndStandIn = pStandIn; }

// A network game's records carry the slice after the one their frame bundle ran in, as the
// file has them; the playback takes a network replay's slices one lower, into the slice the
// command ran in.
void RecordCommandInReplay(int32_t nSlice, const CGameMessage* pMessage)
{
    const int32_t nRecordSlice = g_bNetworkGame ? nSlice + 1 : nSlice;
    if (s_pRecordWatcher) s_pRecordWatcher->OnRecord(nRecordSlice, pMessage);
    WriteReplayRecord(nRecordSlice, pMessage);
}

void SetReplayRecordWatcher(CReplayRecordWatcher* pWatcher) { s_pRecordWatcher = pWatcher; }

// ---- The check of a replay from outside -------------------------------------------------------------

bool CheckReplayBytes(const uint8_t* pData, size_t cbData, ReplayIndex* pIndex, std::string* pstrError)
{
    if (!pData && cbData) return Fail(pstrError, "no data");
    // The smallest replay has no records and no notes: header and seed, a note count of zero and
    // the trailer.
    if (cbData < kReplayRecordsOffset + 4 + kReplayTrailerSize) return Fail(pstrError, "the file is too short");
    const uint8_t* pTrailer = pData + cbData - kReplayTrailerSize;
    const int32_t nOffset = GetI32(pTrailer);
    const int32_t nSlices = GetI32(pTrailer + 4);
    const int32_t nPlayer = GetI32(pTrailer + 8);
    const size_t cbNotesEnd = cbData - kReplayTrailerSize;
    // The signed comparison comes first, so a negative offset is refused before the cast to
    // size_t. The added 4 leaves room for the note count.
    if (nOffset < int32_t(kReplayRecordsOffset) || size_t(nOffset) + 4 > cbNotesEnd)
        return Fail(pstrError, "the offset of its notes (" + std::to_string(nOffset) + ") lies outside the file");
    if (nSlices < 0) return Fail(pstrError, "its slice count " + std::to_string(nSlices) + " is negative");
    if (nPlayer < 0 || nPlayer > 7) return Fail(pstrError, "its local player " + std::to_string(nPlayer) + " is not 0..7");

    CGameSetup setup;
    std::string strSetup;
    if (!setup.Read(pData, kGameSetupSize, &strSetup)) return Fail(pstrError, "its set-up is damaged: " + strSetup);

    ReplayIndex index;
    index.cbNotesOffset = size_t(nOffset);
    index.nSlices = nSlices;
    index.nLocalPlayer = nPlayer;

    // The notes fill the space between their offset and the trailer exactly.
    size_t pos = size_t(nOffset);
    const int32_t nCount = GetI32(pData + pos);
    pos += 4;
    // A note needs at least 13 bytes: three words and the closing zero. With 30 bytes left, at
    // most 2 notes are believed. Dividing the space instead of multiplying the count cannot
    // overflow.
    if (nCount < 0 || size_t(nCount) > (cbNotesEnd - pos) / 13)
        return Fail(pstrError, "its note count " + std::to_string(nCount) + " does not fit the file");
    for (int32_t i = 0; i < nCount; ++i) {
        if (cbNotesEnd - pos < 12) return Fail(pstrError, "note " + std::to_string(i) + " is cut short");
        const int32_t nSlice = GetI32(pData + pos);
        const int32_t nKind = GetI32(pData + pos + 4);
        const int32_t nLength = GetI32(pData + pos + 8);
        pos += 12;
        if (nKind < kNoteChat || nKind > kNoteMessageBox)
            return Fail(pstrError, "note " + std::to_string(i) + " has the unknown kind " + std::to_string(nKind));
        // The sign is tested before the cast, and the extra byte is the closing zero that the next
        // test reads.
        if (nLength < 0 || nLength > kMaxReplayNoteLength || size_t(nLength) + 1 > cbNotesEnd - pos)
            return Fail(pstrError, "note " + std::to_string(i) + " has the length " + std::to_string(nLength));
        if (pData[pos + size_t(nLength)] != 0)
            return Fail(pstrError, "the text of note " + std::to_string(i) + " does not end");
        const char* pszText = reinterpret_cast<const char*>(pData + pos);
        // A zero inside the text ends it early, while the position still moves by the stored
        // length. Of two notes for the same slice the later one stays.
        index.notes[nSlice] = ReplayNote{nKind, std::string(pszText, strnlen(pszText, size_t(nLength)))};
        pos += size_t(nLength) + 1;
    }
    if (pos != cbNotesEnd) return Fail(pstrError, "bytes lie between its notes and its trailer");

    // The records tile the space between the seed and the notes; their slices never go back.
    pos = kReplayRecordsOffset;
    // Starting at 0 also refuses a negative first slice. Equal slices are allowed, since one slice
    // may hold several commands.
    int32_t nLastSlice = 0;
    while (pos < index.cbNotesOffset) {
        const size_t nRecord = index.nRecords;
        if (index.cbNotesOffset - pos < 4 + kGameMessageHeaderSize)
            return Fail(pstrError, "record " + std::to_string(nRecord) + " is cut short");
        const int32_t nSlice = GetI32(pData + pos);
        // A record is its slice followed by the message, whose type and size are its first two
        // words; the size therefore stands 8 bytes in.
        const int32_t nSize = GetI32(pData + pos + 8);
        if (nSlice < nLastSlice)
            return Fail(pstrError, "record " + std::to_string(nRecord) + " goes back to slice " + std::to_string(nSlice));
        if (nSize < int32_t(kGameMessageHeaderSize) || nSize > kMaxReplayRecordSize)
            return Fail(pstrError, "record " + std::to_string(nRecord) + " has the size " + std::to_string(nSize));
        // The subtraction cannot wrap, because at least 4 bytes and a message header were found to
        // be left above.
        if (size_t(nSize) > index.cbNotesOffset - pos - 4)
            return Fail(pstrError, "record " + std::to_string(nRecord) + " runs past the end of the records");
        nLastSlice = nSlice;
        // The message size counts its own header but not the slice word: a message of 16 bytes
        // puts the next record 20 bytes on.
        pos += 4 + size_t(nSize);
        ++index.nRecords;
    }
    // The caller's index is written only for a replay that passed as a whole.
    if (pIndex) *pIndex = std::move(index);
    return true;
}

// ---- Files ------------------------------------------------------------------------------------------

std::string ReplayPathOf(const char* pszName)
{
    // An empty result means that the name was refused or the folder has no host path; callers test
    // for it before opening anything.
    if (!pszName || !IsReplayName(pszName)) return {};
    char szFolder[MAX_PATH];
    GetDataFolder(szFolder);
    AppendPath(szFolder, "replays");
    const std::string strFolder = HostPathOf(szFolder);
    if (strFolder.empty()) return {};
    struct stat st {};
    // The folder is made on first use. The result is not looked at here: if it fails, opening the
    // file reports it.
    if (stat(strFolder.c_str(), &st) != 0) mkdir(strFolder.c_str(), 0777);
    // The file of that name found without regard to case, else the name as given.
    const std::string strGame = std::string(szFolder) + "\\" + pszName + ".dat";
    std::string strHost = HostPathOf(strGame);
    return strHost.empty() ? strFolder + "/" + pszName + ".dat" : strHost;
}

bool OpenReplayFile(const char* pszName, bool bWrite, std::string* pstrError)
{
    const std::string strPath = ReplayPathOf(pszName);
    if (strPath.empty()) {
        g_bRecordReplay = 0;
        g_bPlayingReplay = 0;
        return Fail(pstrError, std::string("\"") + (pszName ? pszName : "") + "\" is not a replay name");
    }
    // The replay flags are left alone on success; they are cleared on a failure.
    if (bWrite) return CreateRecording(strPath, pstrError);
    // A replay opened by its name shows the end dialog; OpenReplayForPlayback sets the opposite.
    s.bRunnerRoad = false;
    return LoadPlayback(strPath, pstrError);
}

void WriteReplayRecord(int32_t nSlice, const CGameMessage* pMessage)
{
    if (!pMessage || s.mode != Mode::Recording || !g_bRecordReplay) return;
    // A size below the header would break the chain of sizes by which the check and the playback
    // walk the records.
    if (pMessage->nSize < int32_t(kGameMessageHeaderSize)) return;
    WriteRecordingI32(nSlice);
    // The whole nSize bytes are read from pMessage, so the buffer behind it must be that long.
    WriteRecording(pMessage, size_t(pMessage->nSize));
}

namespace {
// Forgets the open replay; its file stays as it is.
void ForgetReplay()
{
    // The pending path, bEnded, bNetwork and bRunnerRoad are not touched here; ResetReplayGlobals
    // clears them.
    CloseRecordingFile();
    s.mode = Mode::None;
    s.strPath.clear();
    s.strKeepPath.clear();
    s.bytes.clear();
    s.bytes.shrink_to_fit();
    s.index = ReplayIndex{};
    s.notes.clear();
    s.cbPos = 0;
    s.bNotesChanged = false;
    g_nNextRecordSlice = -1;
}
} // namespace

void CloseReplay()
{
    if (s.mode != Mode::None) EngineTrace("Closing the replay %s", s.strPath.c_str());
    // Kept aside because ForgetReplay sets the mode to None before the flags are settled.
    const bool bPlayback = s.mode == Mode::Playback;
    // Finishing needs the path, the notes and the open file, so it must come before ForgetReplay.
    if (s.mode == Mode::Recording) FinishRecording();
    else if (bPlayback) FinishPlayback();
    ForgetReplay();
    if (bPlayback) {
        // The next match is played, and recorded, again.
        g_bPlayingReplay = 0;
        g_bRecordReplay = 1;
        ForgetPlaybackStart();
    }
}

void DiscardReplay()
{
    // Unlike CloseReplay, this deletes an unfinished recording and drops changed notes of a
    // playback without writing them back. The record and playback flags stay as they are.
    if (s.mode == Mode::Recording) {
        CloseRecordingFile();
        std::remove(s.strPath.c_str());
    } else if (s.mode == Mode::Playback) {
        ForgetPlaybackStart();
    }
    ForgetReplay();
}

// ---- Playback ----------------------------------------------------------------------------------------

int32_t ReadNextRecordSlice()
{
    // Fewer than four bytes before the notes means that the records are used up.
    if (s.mode != Mode::Playback || s.cbPos + 4 > s.index.cbNotesOffset) return -1;
    const int32_t nSlice = GetI32(s.bytes.data() + s.cbPos);
    s.cbPos += 4;
    // Compared as stored, before the shift: in a network replay of 500 slices a record stored with
    // 500 ends the records, while one stored with 499 is played in slice 498.
    if (nSlice >= g_nReplaySlices) return -1;
    return s.bNetwork ? nSlice - 1 : nSlice;
}

bool ReadReplayMessage(bool bDispatch)
{
    // Copies the message at the read position into s.message and, with bDispatch, carries it out.
    // The slice word in front must already have been taken by ReadNextRecordSlice.
    if (s.mode != Mode::Playback || s.cbPos + kGameMessageHeaderSize > s.index.cbNotesOffset) return false;
    const uint8_t* p = s.bytes.data() + s.cbPos;
    const int32_t nSize = GetI32(p + 4);
    // The check at the open holds every record inside the records' part.
    if (nSize < int32_t(kGameMessageHeaderSize) || size_t(nSize) > s.index.cbNotesOffset - s.cbPos) return false;
    // Grows to twice the need plus 12, so a message of 100 bytes makes room for 212 and the next
    // somewhat larger ones need no new allocation.
    if (s.message.size() < size_t(nSize)) s.message.resize(size_t(nSize) * 2 + 12);
    std::memcpy(s.message.data(), p, size_t(nSize));
    // The position is moved on before the command is carried out, and also when the caller only
    // wants the bytes.
    s.cbPos += size_t(nSize);
    if (!bDispatch) return true;
    const CGameMessage* pMessage = reinterpret_cast<const CGameMessage*>(s.message.data());
    switch (pMessage->nType) {
    case CMD_CAMERA_RECORD: {
        // Cleared first, so a short camera record leaves nothing of the one before it.
        std::memset(s.abCamera, 0, sizeof(s.abCamera));
        std::memcpy(s.abCamera, s.message.data(), std::min(size_t(nSize), kCameraRecordSize));
        // In the alternate view the main camera follows at once; otherwise the record just waits
        // for ReplayCameraRecord's callers.
        if (IsAlternateView()) {
            CameraRecordValues values;
            if (ParseCameraRecord(s.abCamera, kCameraRecordSize, &values)) ApplyCameraRecordToMainCamera(&values);
        }
        break;
    }
    // Read past but not sent on.
    case 87: break;
    default: SendGameMessage(pMessage, g_dpidHost); break;
    }
    return true;
}

void RunReplayResyncsBeforeSlice()
{
    // Takes the leading resynchronisation records of the current slice and stops at the first
    // other record. That one keeps its slice and position, so ReplayPlaybackStep goes on from
    // there.
    if (s.mode != Mode::Playback || s.bEnded || g_nAISlice >= g_nReplaySlices) return;
    if (g_bNetworkGame && g_dpidHost != g_dpidLocalPlayer) return;
    // A machine records its resynchronisation as it applies it, before the commands of the
    // slice that follows: such records lead their slice's records.
    while (g_nNextRecordSlice >= 0 && g_nAISlice == g_nNextRecordSlice &&
           s.cbPos + kGameMessageHeaderSize <= s.index.cbNotesOffset &&
           GetI32(s.bytes.data() + s.cbPos) == CMD_RESYNC_DATA) {
        if (!ReadReplayMessage(false)) {
            g_nNextRecordSlice = -1;
            break;
        }
        // Applied directly and not sent as a command, so it has taken effect before the next
        // record is looked at.
        OnReceivedResyncData(reinterpret_cast<const CGameMessage*>(s.message.data()));
        g_nNextRecordSlice = ReadNextRecordSlice();
    }
}

bool ReplayPlaybackStep()
{
    // True means that there is nothing more to play: no playback, or one that has ended.
    // ReplaySliceStep turns this round.
    if (s.mode != Mode::Playback) return true;
    if (s.bEnded) return true;
    // In a network game only the host feeds the records in; the other machines go on without
    // touching their read position.
    if (g_bNetworkGame && g_dpidHost != g_dpidLocalPlayer) return false;
    if (g_nAISlice < g_nReplaySlices) {
        // Plays all records of this slice in file order; each pass reads the next slice, and a
        // later one ends the loop.
        while (g_nNextRecordSlice >= 0 && g_nAISlice == g_nNextRecordSlice) {
            if (!ReadReplayMessage(true)) {
                g_nNextRecordSlice = -1;
                break;
            }
            g_nNextRecordSlice = ReadNextRecordSlice();
        }
        return false;
    }
    // Set before the dialog and OnGameOver, so a further call leaves at the top and does not end
    // the match twice.
    s.bEnded = true;
    EngineTrace("The replay has ended at slice %d", g_nAISlice);
    if (!s.bRunnerRoad) {
        if (s_pEndStandIn) s_pEndStandIn->ShowReplayEnd();
        else ShowReplayEndDialog();
    }
    OnGameOver(GO_MAIN_MENU);
    return true;
}

namespace {
// A note of kind 0 plays as a chat command: {98, 16 + n, 0}, n, the text (n counts the zero,
// at most 254 bytes, then without it).
void RunChatNote(const std::string& text)
{
    // For "hello" n is 6 and the command 22 bytes long. A text of 300 characters gives n = 254 and
    // 270 bytes.
    const int32_t n = std::min<int32_t>(int32_t(text.size()) + 1, kChatCommandLimit);
    std::vector<uint8_t> buffer(size_t(16 + n), 0);
    CGameMessage* pMessage = reinterpret_cast<CGameMessage*>(buffer.data());
    pMessage->Init(CMD_CHAT, 16 + n);
    std::memcpy(buffer.data() + 12, &n, 4);
    // The buffer is filled with zeros, so copying only the characters leaves the closing zero in
    // place when there is room for it.
    std::memcpy(buffer.data() + 16, text.data(), std::min(size_t(n), text.size()));
    ExecuteGameCommand(pMessage, false);
}

void ShowNote(const ReplayNote& note)
{
    switch (note.nKind) {
    case kNoteChat: RunChatNote(note.text); break;
    case kNoteScreenText:
        // The text goes in as an argument, so a percent sign in a note is not taken for a format.
        ShowScreenMessage("%s", note.text.c_str());
        break;
    case kNoteMessageBox:
        ShowMessageBox(g_hwndMain, MB_ICONWARNING, "%s", note.text.c_str());
        break;
    default: break;
    }
}

// While Delete is held, the last note before this slice may be deleted.
void OfferNoteDeletion()
{
    // The high bit says that the key is down at this moment.
    if (!(GetAsyncKeyState(VK_DELETE) & 0x8000)) return;
    // Finds the first note at or after this slice; the one before it is offered. With notes at 10
    // and 50, slice 50 offers the note of 10 and slice 51 that of 50.
    auto it = s.notes.lower_bound(g_nAISlice);
    if (it == s.notes.begin()) return;
    --it;
    // The fixed words, a number of up to 11 characters and the closing zero take 42 bytes, so the
    // longest note fits within the 64 extra.
    char szQuestion[kMaxReplayNoteLength + 64];
    std::snprintf(szQuestion, sizeof(szQuestion), "Delete message '%s' from frame %d?", it->second.text.c_str(),
                  it->first);
    if (ShowMessageBox(g_hwndMain, MB_YESNO | MB_ICONQUESTION, "%s", szQuestion) == IDYES)
        DeleteReplayMessage(it->first);
}
} // namespace

bool ReplaySliceStep()
{
    // True means that the playback goes on; false comes both at its end and when none is open. The
    // slice's note is shown before its commands run.
    if (s.mode != Mode::Playback) return false;
    if (!s.bEnded) {
        const auto it = s.notes.find(g_nAISlice);
        if (it != s.notes.end()) ShowNote(it->second);
        OfferNoteDeletion();
    }
    return !ReplayPlaybackStep();
}

void AddReplayMessage(int32_t nKind, const char* pszText)
{
    if (!pszText || !*pszText || nKind < kNoteChat || nKind > kNoteMessageBox) return;
    // Cut to the length that CheckReplayBytes accepts; a longer note would make the saved file
    // unreadable.
    std::string text(pszText, strnlen(pszText, size_t(kMaxReplayNoteLength)));
    // A slice holds one note, so a second one in the same slice replaces the first.
    s.notes[g_nAISlice] = ReplayNote{nKind, std::move(text)};
    // Matters for a playback only; a recording writes its notes in any case.
    s.bNotesChanged = true;
}

bool DeleteReplayMessage(int32_t nSlice)
{
    if (s.notes.erase(nSlice) == 0) return false;
    s.bNotesChanged = true;
    return true;
}

const ReplayNotes& ReplayMessages() { return s.notes; }

bool EndAutoDemo()
{
    // Acts only on a running demo, and returns false otherwise so that the caller can tell that
    // nothing was ended.
    if (!g_bDemoMode || !g_bPlayingReplay || s.mode != Mode::Playback || s.bEnded) return false;
    // With this set, ReplayPlaybackStep does not show the end dialog for a demo that was left
    // early.
    s.bEnded = true;
    g_bDemoMode = 0;
    g_nAutoDemoCount = 0;
    EngineTrace("The automatic demo is left at slice %d: the demos end", g_nAISlice);
    OnGameOver(GO_MAIN_MENU);
    return true;
}

bool StartReplayPlayback()
{
    char szName[260];
    if (g_bDemoMode) {
        // The count is still that of the demos before this one: after two demos the name is
        // "autodem3".
        std::snprintf(szName, sizeof(szName), "autodem%d", g_nAutoDemoCount + 1);
        struct stat st {};
        const std::string strDemo = ReplayPathOf(szName);
        if (strDemo.empty() || stat(strDemo.c_str(), &st) != 0) {
            // The series has been shown: the menu takes the mouse again, and the next idle
            // period starts the series from its first demo.
            EngineTrace("No automatic demo %s: the demos end", szName);
            g_nAutoDemoCount = 0;
            g_bDemoMode = 0;
            g_bPlayingReplay = 0;
            return false;
        }
        ++g_nAutoDemoCount;
    } else {
        std::snprintf(szName, sizeof(szName), "%s", g_szReplayName);
    }
    // The replay is checked before the display leaves the menus: a damaged one changes nothing.
    std::string strWhy;
    if (!OpenReplayFile(szName, false, &strWhy)) {
        EngineTrace("The replay %s cannot be played: %s", szName, strWhy.c_str());
        // Without a demo to play the menu takes the mouse again.
        g_bDemoMode = 0;
        ShowMessageBox(g_hwndMain, MB_ICONERROR, "%s", strWhy.c_str());
        return false;
    }
    if (!InitMainGameMode()) {
        // The loaded replay is dropped without a write to its file.
        ForgetReplay();
        g_bPlayingReplay = 0;
        return false;
    }
    CGameSetup setup;
    // An empty set-up is enough here: the recorded one lies in the loaded bytes, where
    // ReadReplayHeader finds it.
    setup.Reset();
    OnHitStartGame(&setup);
    return true;
}

// Points into the shared state: the contents change with each camera record played and are cleared
// when a replay is loaded.
uint8_t* ReplayCameraRecord() { return s.abCamera; }

void ApplyCameraRecord(const CameraRecordValues* pValues, _Terrain_Camera* pCamera)
{
    if (!pValues || !pCamera) return;
    // The bits say which values the record carries: 1 pitch, 2 yaw, 4 position, 8 height, 16
    // distance. With flags 5 the pitch and position are set, and the yaw, height and distance
    // stay.
    const uint32_t dwFlags = pValues->dwFlags;
    if (dwFlags & 3) {
        Vec3 rotation;
        // The present rotation is read first, so an angle that the record lacks keeps its value.
        pCamera->Get_Rotation(&rotation);
        if (dwFlags & 1) rotation.x = pValues->fPitch;
        if (dwFlags & 2) rotation.y = pValues->fYaw;
        pCamera->Set_Rotation(rotation);
    }
    if (dwFlags & 4) pCamera->Set_Position(Vec3(pValues->afPosition[0], pValues->afPosition[1], pValues->afPosition[2]));
    if (dwFlags & 8) pCamera->Set_Height(pValues->fHeight);
    if (dwFlags & 0x10) pCamera->Set_Distance(pValues->fDistance);
}

bool AutoDemoExists()
{
    // The series starts with this file, so looking for the first one is enough.
    const std::string strPath = ReplayPathOf("autodem1");
    struct stat st {};
    return !strPath.empty() && stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// ---- The runner's road --------------------------------------------------------------------------------

bool BeginReplayRecording(const std::string& strPath, std::string* pstrError)
{
    if (strPath.empty()) return Fail(pstrError, "no path for the replay");
    // Deletes a recording still under way. The new file is not created here but by the next
    // WriteReplayHeader, which picks up the pending path.
    DiscardReplay();
    s.strPendingPath = strPath;
    g_bRecordReplay = 1;
    g_bPlayingReplay = 0;
    return true;
}

bool OpenReplayForPlayback(const std::string& strPath, std::string* pstrError)
{
    // The path is a host path used as it stands, without the name rules of OpenReplayFile. The
    // flags change only after the replay was accepted.
    if (!LoadPlayback(strPath, pstrError)) return false;
    s.bRunnerRoad = true;
    g_bRecordReplay = 0;
    g_bPlayingReplay = 1;
    return true;
}

bool IsReplayPlaybackOver() { return s.mode != Mode::Playback || s.bEnded; }

void StopReplay() { CloseReplay(); }

// ---- Hooks -------------------------------------------------------------------------------------------

void ApplyCameraRecordToMainCamera(const CameraRecordValues* pValues)
{
    CCameraController* pController = g_CameraController.Peek();
    // Without a controller the camera is null, and ApplyCameraRecord then does nothing.
    ApplyCameraRecord(pValues, pController ? pController->PeekCamera() : nullptr);
}

void ResetReplayGlobals()
{
    // An unfinished recording is deleted here, so a replay worth keeping must be closed with
    // CloseReplay before.
    DiscardReplay();
    s.strPendingPath.clear();
    s.bEnded = false;
    s.bRunnerRoad = false;
    s.bNetwork = false;
    g_nReplaySlices = 0;
    g_nNextRecordSlice = -1;
    std::snprintf(g_szReplaySaveName, sizeof(g_szReplaySaveName), "%s", kDontSaveReplay);
}
