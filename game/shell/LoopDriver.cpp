// The main loop's turns: the game's own steps, or a driving program's wrap of them.
#include "shell/LoopDriver.h"

#include "gui/DDDialog.h"
#include "match/MatchGlobals.h"
#include "match/Slices.h"
#include "net/NetSeams.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"
#include "win/platform.h"

namespace {
CLoopDriver g_GameTurns;
CLoopDriver* g_pDriver = &g_GameTurns;
} // namespace

int CLoopDriver::RunSimulation() { return ::RunSimulation() ? 1 : 0; }

void CLoopDriver::OnIdle(CDDWindow* pWindow)
{
    if (CDDDialog* pDialog = dynamic_cast<CDDDialog*>(pWindow)) pDialog->OnIdle();
}

void CLoopDriver::PumpNetworkMessages() { ::PumpNetworkMessages(); }

DWORD CLoopDriver::GameTime() { return DWORD(g_dwGameTime); }

bool CLoopDriver::DrawsFrame() { return PlatformPictureWanted(); }

bool CLoopDriver::UndrawnFramesGoOn() { return this == &g_GameTurns && PlatformDrawsOnlyScriptedFrames(); }

void CLoopDriver::EndPass()
{
    if (g_bMatchRunning && !g_bScreenReady) {
        RestWhileNothingIsShown();
        return;
    }
    PlatformRestBetweenUnseenFrames();
}

void CLoopDriver::RestWhileNothingIsShown()
{
    if (!PlatformPacesFrames()) return;
    Sleep(kUnshownPassRestMs);
}

void CLoopDriver::RestForInput()
{
    if (!PlatformPacesFrames()) return;
    // The queue is empty now: what comes during the rest is answered at its end.
    Sleep(kInputRestMs);
}

void SetLoopDriver(CLoopDriver* pDriver) { g_pDriver = pDriver ? pDriver : &g_GameTurns; }

CLoopDriver& LoopDriver() { return *g_pDriver; }

DWORD GameTime() { return g_pDriver->GameTime(); }
