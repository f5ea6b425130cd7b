#pragma once
// The turns of the main loop that a program driving a match or a view by itself (the match
// runner, the level viewer) may wrap. The game sets no driver: each turn is the game's own
// step. A driver overrides what it wraps and calls the base method for the game's step.

#include "win/windows.h"

class CDDWindow;

class CLoopDriver {
public:
    virtual ~CLoopDriver() = default;
    // The match's step of a loop pass: non-zero when a frame is due.
    virtual int RunSimulation();
    // The current window's idle turn (a dialog's OnIdle).
    virtual void OnIdle(CDDWindow* pWindow);
    // The turn of a pass without a window: the game connection's messages.
    virtual void PumpNetworkMessages();
    // The clock that the frame, the music and the landscape's animations go by: the game time.
    virtual DWORD GameTime();
    // Whether this pass's frame draws and shows its picture. The game draws every frame that
    // is shown; headless on the real clock, where nobody looks at them, only a frame whose
    // picture someone wants (a screenshot that is due; on the virtual clock as a test tool the
    // frames just before an event of the input script). A driver that looks only at some of
    // them (the runner's screenshots) leaves the others undrawn, as a replay played fast in a
    // window does.
    virtual bool DrawsFrame();
    // Whether a frame left undrawn still does what a drawn one does besides drawing (it places
    // and frees the sounds, counts in the measured frame rate, takes the interface's turn and
    // places the followed units for the camera), so that what is heard, the pictures drawn and
    // where a click lands do not depend on which frames were drawn: the game's own turns (with
    // or without their commands written down) headless on the virtual clock while only the
    // frames before the script's events are drawn. (Headless
    // on the real clock the sounds of undrawn frames are placed whoever drives; a driver that
    // chooses its own frames, the runner, leaves them otherwise as they were.)
    virtual bool UndrawnFramesGoOn();
    // Whether input can reach the match's windows between two drawn frames. The game's can
    // (a window's pointer, a headless input script); a driver that feeds none (the runner
    // without an input script) lets its undrawn frames leave the windows' places alone.
    virtual bool InputReachesUndrawnFrames() { return true; }
    // The end of a loop pass that no screen's idle turn paces: the match's, or one without a
    // window. Headless on the real clock the game rests until the next blank a display would
    // have, as a window's shown frames wait for it, instead of spinning through passes that
    // have nothing to do; a match's pass while nothing may be drawn ends in
    // RestWhileNothingIsShown. A driver that paces its own passes (the runner) overrides it.
    virtual void EndPass();
    // A pass of a loop that has nothing to do until input comes: a paused match (the program
    // left while a message box was open; the activation that ends the pause is input too), or
    // a dialog's own loop (a message box, the replay's note while the replay stands) whose
    // queue is empty. On the real clock the loop rests between its looks at the queue as a
    // menu rests between its frames, instead of spinning a whole core through empty looks; on
    // the virtual clock each look is a pass of the clock and the next follows at once.
    virtual void RestForInput();
    // The end of a match's pass while nothing may be drawn (a full-screen program that is not
    // active): the frame returns at once, but the match goes on in step with the others. On
    // the real clock the pass rests as long as a shown frame would wait for the display's
    // next blank at most, so the slices keep the pace they have while the program is active
    // and no core spins; on the virtual clock it returns at once.
    virtual void RestWhileNothingIsShown();

    static constexpr DWORD kInputRestMs = 50;
    static constexpr DWORD kUnshownPassRestMs = 1000 / 60;
};

// The driver of the main loop from now on; null gives the game's own turns back.
void SetLoopDriver(CLoopDriver* pDriver);
CLoopDriver& LoopDriver();

// The game time as the main loop's driver gives it.
DWORD GameTime();
