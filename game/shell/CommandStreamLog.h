// A test tool of the program: the commands this machine sends in a game without network,
// written as the match runner's script lines ("SLICE 0 raw TYPE HH ..." with the slice each ran
// in), and the slice log of the world after every slice (the runner's format: its slice line,
// then "  INDEX HHHHHHHH" per live object). A match played with the mouse and keys then becomes
// a runner scenario whose log must be the program's own.
#pragma once

#include <string>

// Writes the commands into strPath and the slice log beside it (strPath with the extension
// ".log") from now on, as a driver of the main loop. False with the reason when a file cannot
// be created; nothing is installed then.
bool InstallCommandStreamLog(const std::string& strPath, std::string* pstrError);
