#include "shell/CommandStreamLog.h"

#include "match/GameSetup.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/ObservedChecksums.h"
#include "match/Player.h"
#include "shell/LoopDriver.h"
#include "win/platform.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class CCommandStreamDriver : public CLoopDriver {
public:
    CCommandStreamDriver(std::FILE* pCommands, std::FILE* pSlices) : m_pCommands(pCommands), m_pSlices(pSlices) {}
    int RunSimulation() override;
    // The game's own turns with their commands written down: their undrawn frames go on as
    // the game's do.
    bool UndrawnFramesGoOn() override { return PlatformDrawsOnlyScriptedFrames(); }

private:
    void WriteCommand(int32_t nSlice, const std::vector<uint8_t>& message);

    std::FILE* m_pCommands;
    std::FILE* m_pSlices;

public:
    std::string m_strSetupPath;
    std::string m_strPlayersPath;
};

// Who is who in the match as this machine starts it: its own player number and id, then the
// players' ids by number ("local P D" and "ids D0 ... D7").
void WritePlayerMapping(const std::string& strPath)
{
    std::FILE* pFile = std::fopen(strPath.c_str(), "w");
    if (!pFile) return;
    std::fprintf(pFile, "local %d %d\nids", int(g_nLocalPlayer), int(g_dpidLocalPlayer));
    for (const CPlayer& player : g_aPlayers) std::fprintf(pFile, " %d", int(player.m_dpid));
    std::fputc('\n', pFile);
    std::fclose(pFile);
}

int CCommandStreamDriver::RunSimulation()
{
    // A game without network runs at most one slice a pass, and in it the commands of the
    // pending bundle; those that did not fit wait in line behind it. The bundle is what the
    // slice runs: with what the slice sent before it ran them (a favourite design joins so),
    // without what it sends afterwards (a running battle plan sends its orders from inside the
    // slice: they join the queue for the next one).
    const int32_t nSlice = g_nAISlice;
    const bool bLocal = !g_bNetworkGame;
    if (!m_strSetupPath.empty()) {
        // The match's set-up as the start gave it to this machine, before its first slice.
        std::vector<uint8_t> setup(kGameSetupSize, 0);
        g_GameSetup.Write(setup.data());
        if (std::FILE* pSetup = std::fopen(m_strSetupPath.c_str(), "wb")) {
            std::fwrite(setup.data(), 1, setup.size(), pSetup);
            std::fclose(pSetup);
        }
        m_strSetupPath.clear();
        WritePlayerMapping(m_strPlayersPath);
    }
    const int nResult = CLoopDriver::RunSimulation();
    if (g_nAISlice == nSlice) return nResult;
    if (!bLocal) {
        // A network game's commands reach every machine in the host's bundles: its world alone.
        std::fputs(ObservedSliceBlock().c_str(), m_pSlices);
        std::fflush(m_pSlices);
        return nResult;
    }
    for (const std::vector<uint8_t>& message : SliceBundleCommands(nSlice)) WriteCommand(nSlice, message);
    std::fflush(m_pCommands);
    std::fputs(ObservedSliceBlock().c_str(), m_pSlices);
    std::fflush(m_pSlices);
    return nResult;
}

void CCommandStreamDriver::WriteCommand(int32_t nSlice, const std::vector<uint8_t>& message)
{
    if (message.size() < kGameMessageHeaderSize) return;
    std::fprintf(m_pCommands, "%d 0 raw %d", int(nSlice), int(ReadMessageI32(message.data(), 0)));
    for (size_t i = kGameMessageHeaderSize; i < message.size(); ++i) std::fprintf(m_pCommands, " %02x", message[i]);
    std::fputc('\n', m_pCommands);
}

} // namespace

bool InstallCommandStreamLog(const std::string& strPath, std::string* pstrError)
{
    const std::string strSlices = std::filesystem::path(strPath).replace_extension(".log").string();
    if (strSlices == strPath) {
        *pstrError = "the command log " + strPath + " and its slice log would be one file";
        return false;
    }
    std::FILE* pCommands = std::fopen(strPath.c_str(), "w");
    std::FILE* pSlices = pCommands ? std::fopen(strSlices.c_str(), "w") : nullptr;
    if (!pSlices) {
        if (pCommands) std::fclose(pCommands);
        *pstrError = "cannot write the command log " + (pCommands ? strSlices : strPath);
        return false;
    }
    // The program's whole run: the driver and its files stay until the process ends.
    static CCommandStreamDriver s_Driver(pCommands, pSlices);
    s_Driver.m_strSetupPath = std::filesystem::path(strPath).replace_extension(".setup").string();
    s_Driver.m_strPlayersPath = std::filesystem::path(strPath).replace_extension(".players").string();
    SetLoopDriver(&s_Driver);
    return true;
}
