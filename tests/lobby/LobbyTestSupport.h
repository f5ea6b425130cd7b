// Helpers of the lobby tests: lobby messages from words, a stand-in for the transport that
// keeps what the lobby sends, and a fresh lobby model for each test.
#pragma once

#include "gui/Hyperlink.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyWrappers.h"
#include "net/NetDPlay.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "DebugStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace lobbytest {

using Bytes = std::vector<uint8_t>;

inline Bytes Words(std::initializer_list<uint32_t> words)
{
    Bytes b;
    for (uint32_t w : words) {
        uint8_t a[4];
        WriteLobbyWord(a, w);
        b.insert(b.end(), a, a + 4);
    }
    return b;
}
inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline Bytes Text(const std::string& s)
{
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

struct SentMessage {
    DPID from, to;
    DWORD dwFlags;
    Bytes bytes;
    uint32_t Word(size_t at) const { return ReadLobbyWord(bytes.data() + at); }
};

class SendRecorder : public CLobbySendStandIn {
public:
    bool Send(DPID from, DPID to, DWORD dwFlags, const void* pData, DWORD cbData) override
    {
        const auto* p = static_cast<const uint8_t*>(pData);
        m_Sent.push_back(SentMessage{from, to, dwFlags, Bytes(p, p + cbData)});
        return true;
    }
    std::vector<SentMessage> m_Sent;
};

// Keeps the web addresses the program asked to open instead of opening them.
class RecordingOpener : public CWebPageOpener {
public:
    bool Open(const char* pszAddress) override
    {
        m_Opened.push_back(pszAddress);
        return true;
    }
    std::vector<std::string> m_Opened;
};

// Each test starts with a model as the program builds it, logged on as DPID 7 in lobby mode.
class LobbyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_LobbyModel = CLobbyModel();
        g_LobbyModel.m_dpidOwn = 7;
        g_LobbyModel.m_pConnection = &m_Connection;
        m_nSavedLobbyMode = g_bLobbyMode;
        m_nSavedMatchRunning = g_bMatchRunning;
        g_bLobbyMode = 1;
        g_bMatchRunning = 0;
        SetLobbySendStandIn(&m_Sent);
        m_bSavedTrace = g_BugTrace.m_bEnabled;
        m_nSavedTraceLimit = g_BugTrace.m_nLimit;
        g_BugTrace.m_bEnabled = true;
        g_BugTrace.m_nLimit = 100000;
        g_BugTrace.m_Lines.clear();
    }
    void TearDown() override
    {
        SetLobbySendStandIn(nullptr);
        g_bLobbyMode = m_nSavedLobbyMode;
        g_bMatchRunning = m_nSavedMatchRunning;
        g_LobbyModel = CLobbyModel();
        g_dwLastLobbyRefresh = 0;
        g_BugTrace.m_Lines.clear();
        g_BugTrace.m_bEnabled = m_bSavedTrace;
        g_BugTrace.m_nLimit = m_nSavedTraceLimit;
    }
    bool Traced(const std::string& text) const
    {
        for (const std::string& line : g_BugTrace.m_Lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    SendRecorder m_Sent;
    CNetDPlay* Connection() { return &m_Connection; }

private:
    CNetDPlay m_Connection;
    int32_t m_nSavedLobbyMode = 0;
    int32_t m_nSavedMatchRunning = 0;
    bool m_bSavedTrace = false;
    int32_t m_nSavedTraceLimit = 0;
};

// What a call writes to the debug stream, run as after the front end's display set-up: the
// developer log switched off (it takes no lines from then on).
inline std::string DebugTextAfterTheFrontEnd(const std::function<void()>& call)
{
    static std::string text;
    text.clear();
    const bool bLogWas = g_BugTrace.m_bEnabled;
    g_BugTrace.m_bEnabled = false;
    SetDebugOutputSink([](const char* psz) { text += psz; });
    call();
    SetDebugOutputSink(nullptr);
    g_BugTrace.m_bEnabled = bLogWas;
    return text;
}

} // namespace lobbytest
