// A test tool of the program: the commands this machine sends in a game without network,
// written as the match runner's script lines ("SLICE 0 raw TYPE HH ..." with the slice each ran
// in), and the slice log of the world after every slice (the runner's format: its slice line,
// then "  INDEX HHHHHHHH" per live object). A match played with the mouse and keys then becomes
// a runner scenario whose log must be the program's own. Before its first slice the match's
// set-up, as the start gave it, is written beside them (strPath with the extension ".setup",
// the set-up's bytes), and who is who (the extension ".players": "local P DPID", then "ids" and
// the eight players' DPIDs); a network game's machines write their slice logs too, so that
// their worlds can be compared.
#pragma once

#include <string>

// Writes the commands into strPath and the slice log beside it (strPath with the extension
// ".log") from now on, as a driver of the main loop. False with the reason when a file cannot
// be created; nothing is installed then.
bool InstallCommandStreamLog(const std::string& strPath, std::string* pstrError);
