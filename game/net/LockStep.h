// The lock step of a network match: the start message and its acknowledgements, the choice of
// the game host by the players' ping reports, the host's release of every slice (a frame
// bundle with the slice's commands or a frame tick), the players' slice reports with their
// checksums, the host's queries and re-sends to a player that lags, and the pings and the
// slice length kept in line with them.
//
// The game host is g_dpidHost (this machine is it when g_bIsHost is set); the match runs once
// the host is known (g_bMatchRunning). Session messages reach the handlers here only after the
// transport's checked reader and the sender rules (IsFromRightSender) have passed them, so a
// handler may trust the sizes, the player numbers and the header's sender.
#pragma once

#include "win/dplay.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct CGameMessage;
struct StartGameMessage;

// This machine is the game host.
extern int32_t g_bIsHost;
// The election has begun (set by AndTheNewHostIs, cleared by every start).
extern int32_t g_bHostElected;
// The frame of the last slice report the host accepted.
extern int32_t g_nNewestReportedFrame;
// The DPID of the session's host, the one machine that may send the start message (the
// session issues DPIDs in joining order and its host is the lowest of them).
extern int32_t g_dpidSessionHost;

// The human players' DPIDs by player number, as the session's player table gives them to the
// start message (0 for the slots of computer players).
void SetNetworkPlayerIds(const int32_t adpid[8]);

// Time-outs of the waits (ms): the acknowledgement of the start, a player's ping report during
// the election, the announcement of the host. Tests shorten them.
struct LockStepTimeouts {
    uint32_t dwStartAck = 180000;
    uint32_t dwPingReport = 150000;
    uint32_t dwHostAnnouncement = 180000;
    uint32_t dwStartResend = 10000;
    uint32_t dwReportRequest = 5000;
};
void SetLockStepTimeouts(const LockStepTimeouts& timeouts);

// The start: the host sends the start message to every human and waits for each
// acknowledgement, then hands it to itself; a guest acknowledges it to the host.
bool RunNetworkStartNow(StartGameMessage* pMessage);
void AcknowledgeStartNow(const StartGameMessage* pMessage);

// The election of the host, which starts slice 0 on every machine.
void AndTheNewHostIs();
// The player number of the player with the lowest ping report (the first of equal ones),
// waiting for every human's report.
int DetermineNewHost();
void SendPingReport();
// 40 % of the slice length and 60 % of the largest round trip to the other humans, 300 to 5000.
int EstimateSliceLength();
int EstimateSliceLength(int32_t nSliceLength, int32_t nSyncTimeRatio, int32_t nLargestPing);
void SendPing();
// The player of a human's DPID; 0xFFFF when no human has it.
uint16_t GetPlayerNumberFromNetId(int32_t dpid);

// Handlers of the session messages, with the message as the reader passed it.
void OnReceivedStartAnnounce(const CGameMessage* pMessage);   // 40
void OnReceivedFrameTick(int32_t nFrame);                     // 42
void OnReceivedFrameChecksum(const CGameMessage* pMessage);   // 43
void OnReceivedNewHost(const CGameMessage* pMessage);         // 44
void OnReceivedPing(const CGameMessage* pMessage);            // 46
void OnReceivedPingReply(const CGameMessage* pMessage);       // 47
void OnReceivedFrameQuery(int32_t nFrame);                    // 49
void OnReceivedFrameBundle(const uint8_t* pBundle, size_t cbBundle); // 52
void OnReceivedLatency(const CGameMessage* pMessage);         // 54
void OnReceivedLatencyRequest(const CGameMessage* pMessage);  // 55
void OnReceivedStartGame(const CGameMessage* pMessage);       // 51

// The sender rules of a session message or a command that arrived from another machine: the
// host's own messages only from the game host, the start only from the session host naming
// itself, reports only about their sender, commands only to the game host. False, with the
// reason, for a message that must not be heard.
bool IsFromRightSender(const uint8_t* pMessage, size_t cbMessage, DPID dpidFrom, bool bFromNetwork,
                       std::string* pWhy);
// Hands a checked session message to its handler.
void DoLockStepMessage(const CGameMessage* pMessage, size_t cbMessage);

// The slices: the frame bundle received for the slice about to run (null when none) and its
// release; the last slice the host has released to this machine; the report of a slice run.
const uint8_t* LockStepFrameBundle(size_t* pcbBundle);
void ForgetLockStepFrameBundle();
int32_t LocalConfirmedSlice();
void ReportSliceToHost(int32_t nSlice, uint32_t dwChecksum);

// The host's work each frame: once every live human has confirmed the last slice, the
// checksums they reported are compared and the next slice is closed; false while it waits.
bool HostCheckSliceNow();
void CloseFrameBundle();
void ResendToLaggingPlayer(int nPlayer);
// A difference between a player's reported checksum and the host's own (traced; the repair of
// the player follows from here).
void OnChecksumMismatch(int nPlayer, uint32_t dwReported, uint32_t dwOwn);
// How many checksum differences the host found in this match.
int ChecksumMismatchCount();

// Every lock-step state back to its start (the start of every network match).
void ResetLockStep();
