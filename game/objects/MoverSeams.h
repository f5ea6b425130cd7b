// The moving unit classes' former table of the functions of later subsystems: every member
// has become a direct call. The empty table and its reset stay until their last users go.
#pragma once

struct MoverHooks {};
extern MoverHooks g_MoverHooks;

// Puts every hook back to "none".
void ResetMoverHooks();
