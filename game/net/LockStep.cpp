// The lock step of a network match: start, election, slice release, reports and pings.
#include "net/LockStep.h"
#include "net/HostChange.h"
#include "net/Resync.h"

#include "interface/ResourceWindow.h"
#include "match/Eliminations.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "net/ChunkedMessages.h"
#include "net/GameTransport.h"
#include "net/NetDPlay.h"
#include "net/NetSeams.h"
#include "shell/Console.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "win/windows.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

// Stays 0 during the election even on the machine that started the match, which knows itself by
// g_dpidHost == g_dpidLocalPlayer. OnReceivedNewHost sets it.
int32_t g_bIsHost = 0;
// Set as AndTheNewHostIs begins, before a host is chosen, so it says that the election was
// entered, not that it has a result.
int32_t g_bHostElected = 0;
int32_t g_nNewestReportedFrame = -1;
int32_t g_dpidSessionHost = 0;

namespace {

constexpr uint32_t kTraceCategory = 1;
// Lies beyond every player index, so a result of GetPlayerNumberFromNetId must be compared with it
// before it indexes g_aPlayers.
constexpr uint16_t kNoPlayer = 0xFFFF;
constexpr uint32_t kMaxRoundTrip = 5000;

LockStepTimeouts s_Timeouts;
// Filled by SetNetworkPlayerIds before the start. ResetLockStep leaves it alone.
int32_t s_adpidPlayers[8] = {};
// Start acknowledgements and ping reports by DPID: they may arrive while the host still waits
// for another player, before its own start has reset the player records.
std::map<int32_t, bool> s_Acknowledged;
std::map<int32_t, int32_t> s_PingReports;
// The frame bundle received for a slice not yet run, kept whole.
std::vector<uint8_t> s_ReceivedBundle;
// The host's lag check and its memory of how the last slice closed.
int s_nLaggingPlayer = -1;
// Means something only while s_nLaggingPlayer is not -1.
uint32_t s_dwLaggingSince = 0;
// Decides what ResendToLaggingPlayer sends: s_LastBundle if true, query 49 if false. s_LastBundle
// keeps its old bytes after a slice closed without commands, so its being filled is not enough.
bool s_bLastClosedWithBundle = false;
std::vector<uint8_t> s_LastBundle;
// One clock shared by all players, not one for each.
uint32_t s_dwLastAnnouncementResend = 0;
int s_nMismatches = 0;

// The millisecond clock wraps at 32 bits. Elapsed times are therefore taken as unsigned
// differences, which stay right across the wrap; comparing two absolute times would not.
uint32_t Now() { return uint32_t(timeGetTime()); }

int MatchPlayers() { return std::clamp(g_nHumanPlayers + g_nComputerPlayers, 0, kPlayerCount); }

bool IsHumanPlayer(int p)
{
    // A human who left the match is no longer waited for or asked.
    return p >= 0 && p < MatchPlayers() && !g_aPlayers[p].m_bComputer && g_aPlayers[p].m_dpid != 0 &&
           !HasPlayerLeft(p);
}

// A message of this machine: to one player, to every other player (DPID_ALLPLAYERS), or to
// itself through the local queue.
void SendTo(DPID to, const void* pMessage)
{
    SendGameMessageToNetwork(static_cast<const CGameMessage*>(pMessage), to);
}

// Type, size in bytes, sender DPID and one value. The value lies at offset 12, where the receivers
// read it.
struct Message16 {
    int32_t an[4];
};
Message16 MakeMessage16(int32_t nType, int32_t nValue) { return {{nType, 16, g_dpidLocalPlayer, nValue}}; }

void PumpOnce()
{
    // The 1 ms sleep when nothing was waiting keeps the loops that call this from using a whole
    // processor.
    IDirectPlay4A* pPlay = g_LocalDPlay.GetDirectPlay();
    if (PumpNetworkMessages(pPlay) == DPERR_NOMESSAGES || !pPlay) Sleep(1);
}

// The countdown box shows the whole seconds left whenever their number falls.
class CCountdown {
public:
    CCountdown(uint32_t dwStart, uint32_t dwLength) : m_dwStart(dwStart), m_dwLength(dwLength) {}
    void Update()
    {
        const uint32_t dwGone = Now() - m_dwStart;
        // Whole seconds are rounded down: with a length of 10000 ms the box shows 10 at the start
        // and 9 one millisecond later. The test for the end comes first, because the unsigned
        // subtraction would otherwise wrap to a huge number.
        const int nLeft = dwGone >= m_dwLength ? 0 : int((m_dwLength - dwGone) / 1000);
        if (nLeft == m_nShown) return;
        m_nShown = nLeft;
        ShowCountdownBox(true);
        UpdateCountdownBox(nLeft);
    }

private:
    uint32_t m_dwStart;
    uint32_t m_dwLength;
    // No real count is -1, so the first Update always draws the box.
    int m_nShown = -1;
};

void SendNewHostAnnouncement(DPID to, uint16_t nHost, int32_t nSliceLength)
{
    // The host number takes only two bytes at offset 12, which puts the slice length at the
    // unaligned offset 14. A plain struct would be padded to 20 bytes, so the fields are written
    // one by one.
    alignas(4) uint8_t ab[18] = {};
    WriteMessageI32(ab, 0, 44);
    WriteMessageI32(ab, 4, 18);
    WriteMessageI32(ab, 8, g_dpidLocalPlayer);
    WriteMessageU16(ab, 12, nHost);
    WriteMessageI32(ab, 14, nSliceLength);
    // This machine's own copy is handled at once, without a queue, so the election is over when
    // the call returns.
    if (to == DPID(g_dpidLocalPlayer)) OnReceivedNewHost(reinterpret_cast<const CGameMessage*>(ab));
    else SendTo(to, ab);
}

void SendFrameChecksum(int32_t nFrame, uint32_t dwChecksum)
{
    const int32_t an[5] = {43, 20, g_dpidLocalPlayer, nFrame, int32_t(dwChecksum)};
    SendTo(DPID(g_dpidHost), an);
}

// The slice length and the review interval, reviewed every interval's slices.
void ReviewSliceLength()
{
    // The new values are not set here. They go out as command 45 in the pending commands, so that
    // all machines change in the same slice. With a length of 300, an estimate of 320 (20 x 10 <
    // 300) takes an interval of 40 to 80, and one of 400 takes it to 20. The interval stays within
    // 10 to 100 when changed.
    const int32_t e = EstimateSliceLength();
    const int32_t nInterval = g_nSliceReviewInterval;
    const int32_t nDiff = g_nSliceLength > e ? g_nSliceLength - e : e - g_nSliceLength;
    // |length - e| below a tenth of the length doubles the interval, else it halves.
    const int32_t nNewInterval =
        int64_t(nDiff) * 10 < int64_t(g_nSliceLength) ? std::min(nInterval * 2, 100) : std::max(nInterval / 2, 10);
    // Nothing is sent when nothing would change, for example with a steady length and the interval
    // already at 100.
    if (e == g_nSliceLength && nNewInterval == nInterval) return;
    const int32_t an[5] = {45, 20, g_dpidLocalPlayer, e, nNewInterval};
    AppendToPendingCommands(reinterpret_cast<const CGameMessage*>(an), sizeof an);
}

bool Refuse(std::string* pWhy, const char* pszWhy)
{
    if (pWhy) *pWhy = pszWhy;
    return false;
}

} // namespace

void SetNetworkPlayerIds(const int32_t adpid[8]) { std::copy(adpid, adpid + 8, s_adpidPlayers); }

void SetLockStepTimeouts(const LockStepTimeouts& timeouts) { s_Timeouts = timeouts; }

void ResetLockStep()
{
    // The acknowledgements, ping reports, player DPIDs and g_dpidHost are kept on purpose:
    // AndTheNewHostIs calls this first and then still needs the reports and the host's DPID.
    g_bIsHost = 0;
    g_bHostElected = 0;
    g_nNewestReportedFrame = -1;
    s_ReceivedBundle.clear();
    s_nLaggingPlayer = -1;
    s_dwLaggingSince = 0;
    s_bLastClosedWithBundle = false;
    s_LastBundle.clear();
    s_dwLastAnnouncementResend = 0;
    s_nMismatches = 0;
}

uint16_t GetPlayerNumberFromNetId(int32_t dpid)
{
    // Looks through all entries without asking HasPlayerLeft, so a late message from a player who
    // left still finds his number. DPID 0 never matches, or an entry without a DPID would be taken
    // for a sender.
    for (int p = 0; p < kPlayerCount; ++p)
        if (!g_aPlayers[p].m_bComputer && g_aPlayers[p].m_dpid == dpid && dpid != 0) return uint16_t(p);
    return kNoPlayer;
}

// ---- The start --------------------------------------------------------------------------

bool RunNetworkStartNow(StartGameMessage* pMessage)
{
    if (!pMessage) return false;
    const int nHumans = std::clamp(pMessage->setup.m_nHumans, 0, kPlayerCount);
    // Entries past the human count are set to 0, and the loops below skip a DPID of 0.
    for (int i = 0; i < 8; ++i) pMessage->adpidPlayers[i] = i < nHumans ? s_adpidPlayers[i] : 0;
    pMessage->dpidHost = g_dpidLocalPlayer;
    pMessage->dpidSender = g_dpidLocalPlayer;
    // Must come before the first send, or an acknowledgement from an earlier start would count for
    // this one.
    s_Acknowledged.clear();
    s_PingReports.clear();
    // Nobody joins a match that has begun.
    DPSESSIONDESC2 desc = g_LocalDPlay.GetSessionDesc();
    if (desc.dwSize != 0) {
        desc.dwFlags |= DPSESSION_JOINDISABLED;
        g_LocalDPlay.SetSessionDesc(desc);
    }
    // Written once, so that the first send, the resends and the host's own copy are the same
    // bytes.
    std::vector<uint8_t> bytes(kStartMessageSize);
    pMessage->Write(bytes.data());
    for (int i = 0; i < nHumans; ++i) {
        const int32_t dpid = pMessage->adpidPlayers[i];
        if (dpid == g_dpidLocalPlayer || dpid == 0) continue;
        SendTo(DPID(dpid), bytes.data());
        g_BugTrace.Printf(kTraceCategory, "Start game Message sent to Player '%s'", GetNetPlayerName(dpid));
    }
    PumpOnce();
    for (int i = 0; i < nHumans; ++i) {
        const int32_t dpid = pMessage->adpidPlayers[i];
        if (dpid == g_dpidLocalPlayer || dpid == 0) continue;
        // The players are waited for in turn, and each gets the full dwStartAck from here.
        // Acknowledgements of later players that arrive meanwhile are kept by DPID, so their loops
        // end without waiting.
        const uint32_t dwStart = Now();
        uint32_t dwSent = dwStart;
        // Indexing the map adds a missing DPID as false, which reads as not acknowledged.
        // OnReceivedStartAnnounce sets it true from within PumpOnce.
        while (!s_Acknowledged[dpid]) {
            PumpOnce();
            const uint32_t dwNow = Now();
            if (dwNow - dwStart >= s_Timeouts.dwStartAck) {
                g_BugTrace.Printf(kTraceCategory, "%d - Player %d (%s) did not acknowledge the start: no match",
                                  g_nAISlice, i, GetNetPlayerName(dpid));
                return false;
            }
            if (dwNow - dwSent >= s_Timeouts.dwStartResend) {
                dwSent = dwNow;
                SendTo(DPID(dpid), bytes.data());
                g_BugTrace.Printf(kTraceCategory, "%d - Start game Message sent to %d (%s)...waiting for ack", g_nAISlice,
                                  i, GetNetPlayerName(dpid));
            }
        }
        g_BugTrace.Printf(kTraceCategory, "%d - Player %d (%s) acknowledgement recieved", g_nAISlice, i,
                          GetNetPlayerName(dpid));
    }
    // The host's own start arrives through its local queue, as the others' came to them.
    if (!QueueLocalMessage(reinterpret_cast<const CGameMessage*>(bytes.data()), bytes.size())) return false;
    while (!g_LocalMessageQueue.empty()) PumpOnce();
    return true;
}

void AcknowledgeStartNow(const StartGameMessage* pMessage)
{
    if (!pMessage) return;
    // The reply goes to the host named in the start message itself, not to g_dpidHost.
    const int32_t an[3] = {40, 12, g_dpidLocalPlayer};
    SendTo(DPID(pMessage->dpidHost), an);
}

void OnReceivedStartGame(const CGameMessage* pMessage)
{
    // The start message lies in a buffer the next receive reuses, and the start pumps the
    // network itself while it loads and elects: it is read into a copy first.
    StartGameMessage start;
    std::string why;
    if (!start.Read(reinterpret_cast<const uint8_t*>(pMessage), size_t(pMessage->nSize), &why)) {
        g_BugTrace.Printf(kTraceCategory, "%d - Start message dropped: %s", g_nAISlice, why.c_str());
        return;
    }
    if (!g_bNetworkGame) return;
    OnStartGame(&start);
}

void OnReceivedStartAnnounce(const CGameMessage* pMessage)
{
    // Noted by DPID before the player lookup, because RunNetworkStartNow must see it even when
    // g_aPlayers does not hold the sender yet.
    s_Acknowledged[pMessage->nSender] = true;
    const uint16_t p = GetPlayerNumberFromNetId(pMessage->nSender);
    if (p != kNoPlayer) g_aPlayers[p].m_nConfirmedSlice = -1;
}

// ---- The election -----------------------------------------------------------------------

void AndTheNewHostIs()
{
    // The reset clears g_bHostElected, so it has to come before the flag is set.
    ResetLockStep();
    g_bHostElected = 1;
    for (CPlayer& p : g_aPlayers) p.m_nConfirmedSlice = -1;
    // Reports that came before this machine's own start belong to this election.
    for (const auto& [dpid, nReport] : s_PingReports) {
        const uint16_t p = GetPlayerNumberFromNetId(dpid);
        if (p != kNoPlayer) g_aPlayers[p].m_nReportedTiming = nReport;
    }
    // On the starting host this stores its own report directly, so the value is there when nOwn is
    // read below. On the others it sends the report the host is waiting for.
    SendPingReport();
    if (g_dpidHost == g_dpidLocalPlayer) {
        g_BugTrace.Printf(kTraceCategory, "AndTheNewHostIs() - %d", g_dpidHost);
        const int32_t nOwn = g_nLocalPlayer < kPlayerCount ? g_aPlayers[g_nLocalPlayer].m_nReportedTiming : 0;
        // Twice this machine's own worst average ping, but at least 300: a report of 150 gives
        // 300, one of 151 gives 302.
        const int32_t nSliceLength = 2 * nOwn < 302 ? 300 : 2 * nOwn;
        // Blocks, pumping messages, until every human has reported or been dropped. The
        // announcement can only be made after that.
        const uint16_t nHost = uint16_t(DetermineNewHost());
        SendNewHostAnnouncement(DPID_ALLPLAYERS, nHost, nSliceLength);
        SendNewHostAnnouncement(DPID(g_dpidLocalPlayer), nHost, nSliceLength);
        ShowCountdownBox(false);
        return;
    }
    g_BugTrace.Printf(kTraceCategory, "AndTheNewHostIs() - not us");
    const uint32_t dwStart = Now();
    CCountdown countdown(dwStart, s_Timeouts.dwHostAnnouncement);
    // OnReceivedNewHost sets g_bMatchRunning from within PumpOnce. The flag must be clear on
    // entry, or the loop ends without a host having been named.
    while (!g_bMatchRunning) {
        PumpOnce();
        countdown.Update();
        if (Now() - dwStart >= s_Timeouts.dwHostAnnouncement) {
            g_BugTrace.Printf(kTraceCategory, "***** HOST HAS TIMED OUT");
            // With the flag set, an announcement that still arrives later is ignored by
            // OnReceivedNewHost and cannot start the match after its end.
            g_bMatchRunning = 1;
            ShowCountdownBox(false);
            OnGameOver(GO_HOST_LOST);
            return;
        }
    }
    ShowCountdownBox(false);
}

int DetermineNewHost()
{
    // One time limit for all players together. If player 1 uses it up, a player 2 who has not
    // reported gets a single pump before he is dropped too.
    const uint32_t dwStart = Now();
    int32_t nBest = 99999;
    int nNewHost = g_nLocalPlayer;
    CCountdown countdown(dwStart, s_Timeouts.dwPingReport);
    for (int p = 0; p < MatchPlayers(); ++p) {
        if (!IsHumanPlayer(p)) continue;
        CPlayer& player = g_aPlayers[p];
        bool bDropped = false;
        if (p != g_nLocalPlayer) {
            uint32_t dwAsked = Now();
            // 0 means no report yet; OnReceivedLatency never stores less than 1.
            while (player.m_nReportedTiming == 0) {
                PumpOnce();
                countdown.Update();
                const uint32_t dwNow = Now();
                if (dwNow - dwAsked >= s_Timeouts.dwReportRequest) {
                    dwAsked = dwNow;
                    const int32_t an[3] = {55, 12, g_dpidLocalPlayer};
                    SendTo(DPID(player.m_dpid), an);
                }
                if (dwNow - dwStart >= s_Timeouts.dwPingReport) {
                    g_BugTrace.Printf(kTraceCategory, "DetermineNewHost() - Player %d has dropped out", p);
                    // Any value but 0 ends the waiting for this player. bDropped keeps the low
                    // value from winning the election for him.
                    player.m_nReportedTiming = 1;
                    const Message16 notice = MakeMessage16(48, player.m_dpid);
                    SendTo(DPID_ALLPLAYERS, &notice);
                    // The send goes only to the other players, so this machine handles the same
                    // notice itself.
                    DoSessionMessage(reinterpret_cast<const CGameMessage*>(&notice));
                    bDropped = true;
                    break;
                }
            }
        }
        // The lowest report wins, and an equal one does not replace it: reports of 80, 40 and 40
        // choose player 1.
        if (!bDropped && player.m_nReportedTiming < nBest) {
            nBest = player.m_nReportedTiming;
            nNewHost = p;
            g_BugTrace.Printf(kTraceCategory, "DetermineNewHost() - Setting Host to be %d", p);
        }
    }
    g_BugTrace.Printf(kTraceCategory, "DetermineNewHost() - returning host as %d", nNewHost);
    return nNewHost;
}

void SendPingReport()
{
    uint32_t dwReport = 0;
    for (int p = 0; p < MatchPlayers(); ++p) {
        if (!IsHumanPlayer(p)) continue;
        const CPlayer& player = g_aPlayers[p];
        // Once the tenth slot is filled all ten count; before that only those written so far, and
        // at least one, which keeps the division below from dividing by zero. Two pings of 40 and
        // 60 with an index of 2 average 50.
        const int n = player.m_aPings[9] != 0 ? 10 : std::max(1, std::min(player.m_nPingIndex, 10));
        uint32_t dwSum = 0;
        for (int i = 0; i < n; ++i) dwSum += uint32_t(player.m_aPings[i]);
        // The report is the worst of the averages, so one slow connection decides it.
        dwReport = std::max(dwReport, dwSum / uint32_t(n));
    }
    const Message16 report = MakeMessage16(54, int32_t(dwReport));
    if (g_dpidHost == g_dpidLocalPlayer) OnReceivedLatency(reinterpret_cast<const CGameMessage*>(&report));
    else SendTo(DPID(g_dpidHost), &report);
}

int EstimateSliceLength(int32_t nSliceLength, int32_t nSyncTimeRatio, int32_t nLargestPing)
{
    // The weighted sum in whole numbers: 40 x 300 + 60 x 1000 gives 720 exactly.
    const int64_t nEstimate =
        (int64_t(nSyncTimeRatio) * nSliceLength + int64_t(100 - nSyncTimeRatio) * nLargestPing) / 100;
    // Kept within 300 to 5000. With a ratio of 40, a length of 300 and a ping of 200, the sum is
    // 240 and is raised to 300.
    if (nEstimate <= 300) return 300;
    if (nEstimate > 4999) return 5000;
    return int(nEstimate);
}

int EstimateSliceLength()
{
    int32_t nLargest = 0;
    for (int p = 0; p < MatchPlayers(); ++p) {
        if (!IsHumanPlayer(p) || p == g_nLocalPlayer) continue;
        for (int i = 0; i < 10; ++i) {
            g_BugTrace.Printf(4, "m_aPings[%d] = %d", i, g_aPlayers[p].m_aPings[i]);
            // Takes the largest single ping, not an average as SendPingReport does, so one slow
            // round trip lengthens the estimate until its slot is overwritten.
            nLargest = std::max(nLargest, g_aPlayers[p].m_aPings[i]);
        }
    }
    return EstimateSliceLength(g_nSliceLength, g_SyncTimeRatio, nLargest);
}

void SendPing()
{
    // The ping carries the sender's clock and the reply returns it unchanged, so the two machines'
    // clocks need not agree.
    const Message16 ping = MakeMessage16(46, int32_t(Now()));
    SendTo(DPID_ALLPLAYERS, &ping);
}

void OnReceivedNewHost(const CGameMessage* pMessage)
{
    // The first announcement wins. Repeats sent by HostCheckSliceNow must do nothing here, or they
    // would set a running match back to slice 0.
    if (g_bMatchRunning) return;
    const uint16_t nHost = ReadMessageU16(pMessage, 12);
    if (nHost >= kPlayerCount) return;
    g_dpidHost = g_aPlayers[nHost].m_dpid;
    g_bIsHost = g_dpidHost == g_dpidLocalPlayer ? 1 : 0;
    if (g_bIsHost) {
        // Through the local queue into the first frame bundle, so that every machine takes the
        // slice length in the same slice.
        const int32_t an[5] = {45, 20, g_dpidLocalPlayer, EstimateSliceLength(), g_nSliceReviewInterval};
        SendGameMessage(reinterpret_cast<const CGameMessage*>(an));
    }
    // Slice 0 needs no release. When g_nAISlice is 1, HostCheckSliceNow wants everyone at 0: the
    // host's own entry is there already, and the others get there from -1 by their first report.
    for (int p = 0; p < kPlayerCount; ++p) g_aPlayers[p].m_nConfirmedSlice = p == g_nLocalPlayer ? 0 : -1;
    // A player that has not reported the first slice 5 s after this hears the name again.
    s_dwLastAnnouncementResend = Now();
    g_nAISlice = 0;
    g_bMatchRunning = 1;
    g_BugTrace.Printf(kTraceCategory, "%d - The game host is player %d (DPID %d)%s", g_nAISlice, int(nHost), g_dpidHost,
                      g_bIsHost ? ", this machine" : "");
}

void OnReceivedLatency(const CGameMessage* pMessage)
{
    // Raised to at least 1, because DetermineNewHost would take 0 for a missing report and wait
    // on.
    const int32_t nValue = std::max(1, ReadMessageI32(pMessage, 12));
    s_PingReports[pMessage->nSender] = nValue;
    const uint16_t p = GetPlayerNumberFromNetId(pMessage->nSender);
    if (p != kNoPlayer) g_aPlayers[p].m_nReportedTiming = nValue;
}

void OnReceivedLatencyRequest(const CGameMessage*) { SendPingReport(); }

void OnReceivedPing(const CGameMessage* pMessage)
{
    const Message16 reply = MakeMessage16(47, ReadMessageI32(pMessage, 12));
    SendTo(DPID(pMessage->nSender), &reply);
}

void OnReceivedPingReply(const CGameMessage* pMessage)
{
    const uint32_t dwRoundTrip = Now() - uint32_t(ReadMessageI32(pMessage, 12));
    const uint16_t p = GetPlayerNumberFromNetId(pMessage->nSender);
    // Slow round trips of 5000 ms or more are left out of the figures altogether, not cut to the
    // limit.
    if (p == kNoPlayer || dwRoundTrip >= kMaxRoundTrip) return;
    CPlayer& player = g_aPlayers[p];
    // The index may rest at 10 after the last slot is written; the next reply then starts again at
    // 0 and overwrites the oldest ping.
    if (player.m_nPingIndex < 0 || player.m_nPingIndex >= 10) player.m_nPingIndex = 0;
    player.m_aPings[player.m_nPingIndex++] = int32_t(dwRoundTrip);
}

// ---- Frames -----------------------------------------------------------------------------

void OnReceivedFrameTick(int32_t nFrame)
{
    if (g_nLocalPlayer < kPlayerCount) {
        CPlayer& local = g_aPlayers[g_nLocalPlayer];
        // Only the next slice in order is released, and not one this machine has yet to reach. At
        // slice 7 with 6 confirmed, a 7 is taken, a second 7 changes nothing, and an 8 is refused.
        if (local.m_nConfirmedSlice == nFrame - 1 && nFrame <= g_nAISlice) local.m_nConfirmedSlice = nFrame;
    }
    g_ChunkedGameMessages.Clear();
    ShowResyncPicture(false);
}

void OnReceivedFrameChecksum(const CGameMessage* pMessage)
{
    const uint16_t p = GetPlayerNumberFromNetId(pMessage->nSender);
    if (p == kNoPlayer) return;
    const int32_t nFrame = ReadMessageI32(pMessage, 12);
    CPlayer& player = g_aPlayers[p];
    // Reports count strictly in order, so a repeated or early one changes neither the checksum nor
    // the confirmed slice.
    if (player.m_nConfirmedSlice != nFrame - 1) return;
    player.m_nReportedChecksum = ReadMessageI32(pMessage, 16);
    player.m_nConfirmedSlice = nFrame;
    g_nNewestReportedFrame = nFrame;
}

void OnReceivedFrameQuery(int32_t nFrame)
{
    // The host asks for the slice before its own. If it asks for 7 and this machine is at 8, slice
    // 7 has run and only the report was lost, so it is sent again. If this machine is still at 7,
    // the release was lost, and the query itself serves as the release.
    if (nFrame == g_nAISlice - 1) {
        SendFrameChecksum(g_nAISlice - 1, GetFrameChecksum());
    } else if (nFrame == g_nAISlice && g_nAISlice > 0 && g_nLocalPlayer < kPlayerCount) {
        g_aPlayers[g_nLocalPlayer].m_nConfirmedSlice = nFrame;
    }
}

void OnReceivedFrameBundle(const uint8_t* pBundle, size_t cbBundle)
{
    const int32_t nSlice = ReadMessageI32(pBundle, 20);
    // A bundle for a slice already run means the host still lacks the report. It is answered like
    // a query, and its commands are not kept, or they could be run twice.
    if (nSlice < g_nAISlice) {
        OnReceivedFrameQuery(nSlice);
        return;
    }
    // Stored before the tick confirms the slice, so a confirmed slice finds its commands in place.
    s_ReceivedBundle.assign(pBundle, pBundle + cbBundle);
    OnReceivedFrameTick(nSlice);
}

const uint8_t* LockStepFrameBundle(size_t* pcbBundle)
{
    // The size is tested before the slice number at offset 20 is read. The pointer returned is
    // good only until the next bundle arrives or ForgetLockStepFrameBundle is called.
    if (s_ReceivedBundle.size() < kBundleHeaderSize || ReadMessageI32(s_ReceivedBundle.data(), 20) != g_nAISlice)
        return nullptr;
    *pcbBundle = s_ReceivedBundle.size();
    return s_ReceivedBundle.data();
}

void ForgetLockStepFrameBundle() { s_ReceivedBundle.clear(); }

int32_t LocalConfirmedSlice()
{
    return g_nLocalPlayer < kPlayerCount ? g_aPlayers[g_nLocalPlayer].m_nConfirmedSlice : -1;
}

void ReportSliceToHost(int32_t nSlice, uint32_t dwChecksum)
{
    // The host sends itself no report; HostCheckSliceNow takes its checksum directly and compares
    // the others with it.
    if (!g_bIsHost) SendFrameChecksum(nSlice, dwChecksum);
}

// ---- The host's slice control ------------------------------------------------------------

bool HostCheckSliceNow()
{
    // False means the slice cannot close yet and the check has to be made again; true means it was
    // released or a resynchronisation is in charge.
    if (!g_bIsHost || !g_bMatchRunning) return false;
    // A resynchronisation holds the slices until every player has applied its dump.
    if (HostResyncStep()) return true;
    for (int p = 0; p < MatchPlayers(); ++p) {
        if (!IsHumanPlayer(p)) continue;
        CPlayer& player = g_aPlayers[p];
        // At slice 8 everyone must have confirmed 7. The loop stops at the first who has not, so
        // only that player is sent anything in this call.
        if (player.m_nConfirmedSlice == g_nAISlice - 1) continue;
        // A player that missed the announcement hears it again, at most every 5 s.
        if (g_nAISlice == 1 && p != g_nLocalPlayer && Now() - s_dwLastAnnouncementResend >= 5000) {
            s_dwLastAnnouncementResend = Now();
            SendNewHostAnnouncement(DPID(player.m_dpid), g_nLocalPlayer, g_nSliceLength);
        }
        ResendToLaggingPlayer(p);
        // Every human still in the session holds the slice, also one eliminated: his machine
        // runs the slices until it leaves (its quit notice, or the session's word that it has
        // gone, makes him a player who left), and a machine left behind by more than a slice
        // could never catch up. The host's own entry always holds, or it would close the same
        // slice again.
        return false;
    }
    if (ChecksumsTaken()) {
        // All remaining players have reported the same slice by now, g_nAISlice - 1, so their
        // checksums can be compared with the host's own.
        const uint32_t dwOwn = GetFrameChecksum();
        for (int p = 0; p < MatchPlayers(); ++p) {
            if (!IsHumanPlayer(p) || p == g_nLocalPlayer || g_aPlayers[p].m_bGone) continue;
            if (uint32_t(g_aPlayers[p].m_nReportedChecksum) != dwOwn)
                OnChecksumMismatch(p, uint32_t(g_aPlayers[p].m_nReportedChecksum), dwOwn);
        }
    }
    // While g_bResyncing is set nothing is released, although the result is still true.
    if (!g_bResyncing) CloseFrameBundle();
    return true;
}

void ResendToLaggingPlayer(int nPlayer)
{
    const uint32_t dwNow = Now();
    // The first call for a player only starts his clock. Something is sent once he has lagged
    // longer than one slice length.
    if (nPlayer != s_nLaggingPlayer) {
        s_nLaggingPlayer = nPlayer;
        s_dwLaggingSince = dwNow;
        return;
    }
    if (dwNow - s_dwLaggingSince <= uint32_t(std::max(g_nSliceLength, 0))) return;
    const DPID to = DPID(g_aPlayers[nPlayer].m_dpid);
    if (nPlayer != g_nLocalPlayer) {
        if (s_bLastClosedWithBundle && !s_LastBundle.empty()) {
            SendTo(to, s_LastBundle.data());
        } else {
            const Message16 query = MakeMessage16(49, g_nAISlice - 1);
            SendTo(to, &query);
        }
        g_BugTrace.Printf(kTraceCategory, "%d - Player %d lags: the last slice's release sent again", g_nAISlice, nPlayer);
    }
    // Starts the clock anew at the next call, so resends are at least a slice length apart instead
    // of coming with every check.
    s_nLaggingPlayer = -1;
}

void CloseFrameBundle()
{
    // Ten pings per review interval, enough to renew all ten slots: an interval of 40 pings every
    // 4th slice. An interval below 10 gives 0, which the next line must catch before the modulo.
    const int32_t nPingEvery = g_nSliceReviewInterval / 10;
    if (nPingEvery > 0 && g_nAISlice % nPingEvery == 0) SendPing();
    // Has to come before the pending commands are counted, so that a new slice length leaves with
    // this very bundle.
    if (g_nSliceReviewInterval > 0 && g_nAISlice % g_nSliceReviewInterval == 0) ReviewSliceLength();
    s_nLaggingPlayer = -1;
    if (g_PendingCommands.nCount > 0) {
        CommandBundle& frame = g_FrameBundle;
        frame.Reset(CMD_FRAME_BUNDLE);
        // The pending bundle goes whole, with its own header, into the frame as its single
        // message. Both sizes must come from its header before the reset below clears it.
        const size_t cbPending = size_t(g_PendingCommands.header.nSize);
        std::memcpy(frame.abMessages, &g_PendingCommands, cbPending);
        frame.nCount = 1;
        frame.nTotal = uint16_t(cbPending);
        frame.header.nSize = int32_t(kBundleHeaderSize + cbPending);
        frame.nWritePos = frame.header.nSize;
        frame.nSlice = g_nAISlice;
        g_PendingCommands.Reset(CMD_SLICE_BUNDLE);
        RefillPendingCommands();
        frame.header.nSender = g_dpidLocalPlayer;
        const auto* pBytes = reinterpret_cast<const uint8_t*>(&frame);
        // A separate copy, because g_FrameBundle is filled anew for the next bundle while a
        // lagging player may still need this one. The sender must be set before the bytes are
        // copied.
        s_LastBundle.assign(pBytes, pBytes + frame.header.nSize);
        SendTo(DPID_ALLPLAYERS, s_LastBundle.data());
        // The host takes its own release by the same path as the others. This confirms g_nAISlice
        // for it, which stops HostCheckSliceNow from closing the slice again.
        OnReceivedFrameBundle(s_LastBundle.data(), s_LastBundle.size());
        s_bLastClosedWithBundle = true;
    } else {
        const Message16 tick = MakeMessage16(42, g_nAISlice);
        SendTo(DPID_ALLPLAYERS, &tick);
        OnReceivedFrameTick(g_nAISlice);
        s_bLastClosedWithBundle = false;
    }
}

void OnChecksumMismatch(int nPlayer, uint32_t dwReported, uint32_t dwOwn)
{
    ++s_nMismatches;
    // The checksums belong to the slice before the current one, hence g_nAISlice - 1.
    g_BugTrace.Printf(kTraceCategory, "%d - SYNC ERROR: player %d reported checksum %08x, the host has %08x", g_nAISlice - 1,
                      nPlayer, dwReported, dwOwn);
    CheckFrameChecksum(dwReported);
}

int ChecksumMismatchCount() { return s_nMismatches; }

// ---- Who may send what --------------------------------------------------------------------

bool IsFromRightSender(const uint8_t* pMessage, size_t cbMessage, DPID dpidFrom, bool bFromNetwork, std::string* pWhy)
{
    // Messages from this machine itself pass unchecked, as do those too short to hold a header,
    // whose type cannot be read.
    if (!bFromNetwork || cbMessage < kGameMessageHeaderSize) return true;
    const int32_t nType = ReadMessageI32(pMessage, 0);
    const int32_t from = int32_t(dpidFrom);
    // Until g_bMatchRunning is set nobody counts as game host, so slice releases and queries are
    // refused during the election.
    const bool bFromGameHost = g_bMatchRunning && from == g_dpidHost;
    const uint16_t nFromPlayer = GetPlayerNumberFromNetId(from);
    switch (nType) {
    case 42: case 49: case 52: case 56: case 57: case 59:
        if (!bFromGameHost) return Refuse(pWhy, "only the game host sends it");
        return true;
    case 44:
    case 55:
        // During the election only the machine that started the match names the host and asks
        // for reports; afterwards only the game host repeats its name (which changes nothing).
        if (from != g_dpidHost) return Refuse(pWhy, "only the starting host or the game host sends it");
        return true;
    case 51:
        if (from != g_dpidSessionHost || ReadMessageI32(pMessage, 12) != from)
            return Refuse(pWhy, "only the session host starts a match, naming itself");
        return true;
    case 40: case 43: case 54: case 60:
        // Reports about their sender: the sender must be one of the match's humans (40 and 54
        // may come before this machine knows the players: the host keeps them by DPID).
        if ((nType == 43 || nType == 60) && nFromPlayer == kNoPlayer)
            return Refuse(pWhy, "a report from no player of the match");
        if ((nType == 43 || nType == 60) && !g_bIsHost) return Refuse(pWhy, "a report to a machine that is not the host");
        return true;
    case 58:
        if (nFromPlayer == kNoPlayer || uint32_t(ReadMessageI32(pMessage, 12)) != nFromPlayer)
            return Refuse(pWhy, "a report about another player");
        return true;
    case 48:
        // A player may announce his own departure, and the game host that of anyone.
        if (ReadMessageI32(pMessage, 12) != from && !bFromGameHost)
            return Refuse(pWhy, "a quit notice for another player");
        return true;
    case 53:
        return Refuse(pWhy, "a bundle of commands from another machine");
    default:
        break;
    }
    // A command from another machine: only the game host collects commands, and only from
    // the match's humans.
    if (IsGameCommandType(nType)) {
        if (!g_bIsHost) return Refuse(pWhy, "a command to a machine that is not the game host");
        if (nFromPlayer == kNoPlayer) return Refuse(pWhy, "a command from no player of the match");
    }
    return true;
}

void DoLockStepMessage(const CGameMessage* pMessage, size_t cbMessage)
{
    switch (pMessage->nType) {
    case 40: OnReceivedStartAnnounce(pMessage); break;
    case 42: OnReceivedFrameTick(ReadMessageI32(pMessage, 12)); break;
    case 43: OnReceivedFrameChecksum(pMessage); break;
    case 44: OnReceivedNewHost(pMessage); break;
    case 46: OnReceivedPing(pMessage); break;
    case 47: OnReceivedPingReply(pMessage); break;
    case 49: OnReceivedFrameQuery(ReadMessageI32(pMessage, 12)); break;
    case 51: OnReceivedStartGame(pMessage); break;
    // Only the bundle needs the byte count, since it is kept whole; the other handlers read fixed
    // offsets, or nSize in the case of 51.
    case 52: OnReceivedFrameBundle(reinterpret_cast<const uint8_t*>(pMessage), cbMessage); break;
    case 54: OnReceivedLatency(pMessage); break;
    case 55: OnReceivedLatencyRequest(pMessage); break;
    default:
        g_BugTrace.Printf(kTraceCategory, "%d - Session message %d from DPID %d not handled here", g_nAISlice,
                          pMessage->nType, pMessage->nSender);
        break;
    }
}
