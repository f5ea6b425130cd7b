// The hooks through which the shell reaches services of other parts of the game.
#include "shell/ShellSeams.h"

ShellSeams g_ShellSeams;

void ResetShellSeams() { g_ShellSeams = ShellSeams(); }
