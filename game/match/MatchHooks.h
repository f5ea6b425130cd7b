// The shell's way into the match: fills the shell's match hooks (the simulation each frame,
// the game time and slice, object positions for sounds, the match start).
#pragma once

void InstallMatchHooks();
