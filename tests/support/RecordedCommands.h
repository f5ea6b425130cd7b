// The commands recorded into the replay while it lives: recording is on, and each command that
// the dispatcher or a computer player records is kept whole with its slice. Stop (or the end of
// its life) puts the recording flag back as it was and stops watching.
#pragma once

#include "match/GameMessage.h"
#include "match/Replay.h"
#include "shell/Shell.h"

#include <cstdint>
#include <vector>

class RecordedCommands final : public CReplayRecordWatcher {
public:
    struct Record {
        int32_t nSlice;
        std::vector<uint8_t> bytes;
        int32_t Type() const { return ReadMessageI32(bytes.data(), 0); }
        const CGameMessage* Message() const { return reinterpret_cast<const CGameMessage*>(bytes.data()); }
    };

    RecordedCommands() : m_bRecordBefore(g_bRecordReplay)
    {
        g_bRecordReplay = 1;
        SetReplayRecordWatcher(this);
    }
    ~RecordedCommands() override { Stop(); }
    RecordedCommands(const RecordedCommands&) = delete;
    RecordedCommands& operator=(const RecordedCommands&) = delete;

    void Stop()
    {
        if (!m_bWatching) return;
        m_bWatching = false;
        g_bRecordReplay = m_bRecordBefore;
        SetReplayRecordWatcher(nullptr);
    }

    void OnRecord(int32_t nSlice, const CGameMessage* pMessage) override
    {
        const auto* p = reinterpret_cast<const uint8_t*>(pMessage);
        m_Records.push_back({nSlice, std::vector<uint8_t>(p, p + pMessage->nSize)});
    }

    const std::vector<Record>& All() const { return m_Records; }
    void Clear() { m_Records.clear(); }

    std::vector<int32_t> Types() const
    {
        std::vector<int32_t> out;
        for (const Record& r : m_Records) out.push_back(r.Type());
        return out;
    }
    std::vector<int32_t> Slices() const
    {
        std::vector<int32_t> out;
        for (const Record& r : m_Records) out.push_back(r.nSlice);
        return out;
    }
    // The records of one command type, in order.
    std::vector<Record> OfType(int32_t nType) const
    {
        std::vector<Record> out;
        for (const Record& r : m_Records)
            if (r.Type() == nType) out.push_back(r);
        return out;
    }

private:
    std::vector<Record> m_Records;
    int32_t m_bRecordBefore;
    bool m_bWatching = true;
};
