// libFuzzer entry: the check of a replay file from outside and its playback reader. Bit 0 of
// byte 0 chooses the form: set, the rest is the whole file; clear, the rest follows a sound
// header and seed (so that the records, the notes and the trailer are what varies). A file the
// check accepts must play through the reader to exactly its record count, and after a note is
// deleted the file written back must be accepted again with one note fewer.
#include "match/GameSetup.h"
#include "match/MatchGlobals.h"
#include "match/Replay.h"
#include "shell/Shell.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<uint8_t> SoundHead()
{
    std::vector<uint8_t> head(kReplayRecordsOffset, 0);
    CGameSetup setup;
    setup.m_nHumans = 1;
    setup.Write(head.data());
    return head;
}

bool ReadBack(const std::string& path, std::vector<uint8_t>* pBytes)
{
    std::FILE* pFile = std::fopen(path.c_str(), "rb");
    if (!pFile) return false;
    pBytes->clear();
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0) pBytes->insert(pBytes->end(), buffer, buffer + n);
    std::fclose(pFile);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    if (cbData < 1) return 0;
    static const std::vector<uint8_t> s_Head = SoundHead();
    std::vector<uint8_t> file;
    if (!(pData[0] & 1)) file = s_Head;
    file.insert(file.end(), pData + 1, pData + cbData);

    ReplayIndex index;
    std::string strWhy;
    if (!CheckReplayBytes(file.data(), file.size(), &index, &strWhy)) {
        if (strWhy.empty()) std::abort();
        return 0;
    }
    if (index.nLocalPlayer < 0 || index.nLocalPlayer > 7 || index.cbNotesOffset < kReplayRecordsOffset ||
        index.cbNotesOffset + 4 + kReplayTrailerSize > file.size())
        std::abort();

    static const std::string s_Path = "/tmp/kvreplayfuzz-" + std::to_string(getpid()) + ".dat";
    std::FILE* pFile = std::fopen(s_Path.c_str(), "wb");
    if (!pFile) return 0;
    std::fwrite(file.data(), 1, file.size(), pFile);
    std::fclose(pFile);
    if (!OpenReplayForPlayback(s_Path, &strWhy)) std::abort();
    // Every record is read through, whatever the trailer's slice count says.
    g_nReplaySlices = INT32_MAX;
    CGameSetup setup;
    int32_t nDivision = 0, bNetwork = 0, nSeed = 0;
    uint8_t bPractice = 0;
    if (!ReadReplayHeader(&setup, &nDivision, &bNetwork, &nSeed, &bPractice)) std::abort();
    if (!ReadReplaySeed(&nSeed)) std::abort();
    size_t nRead = 0;
    while (ReadReplayMessage(false)) {
        ++nRead;
        ReadNextRecordSlice();
    }
    if (nRead != index.nRecords) std::abort();

    const bool bDelete = !index.notes.empty();
    if (bDelete && !DeleteReplayMessage(index.notes.begin()->first)) std::abort();
    CloseReplay();
    std::vector<uint8_t> written;
    if (!ReadBack(s_Path, &written)) std::abort();
    ReplayIndex again;
    if (!CheckReplayBytes(written.data(), written.size(), &again, &strWhy)) std::abort();
    if (again.notes.size() + (bDelete ? 1 : 0) != index.notes.size() || again.nRecords != index.nRecords ||
        again.cbNotesOffset != index.cbNotesOffset || again.nSlices != index.nSlices)
        std::abort();
    g_bPlayingReplay = 0;
    return 0;
}
