/*
 * Supplies the version from four macros, each cut to its low byte.
 */
#include "ProgramVersion.h"

#ifndef KOLVANE_VERSION_MAJOR
// A build that defines the major number must define the other three as well.
#define KOLVANE_VERSION_MAJOR 0
#define KOLVANE_VERSION_MINOR 1
#define KOLVANE_VERSION_PATCH 0
#define KOLVANE_VERSION_BUILD 0
#endif

void GetProgramVersion(int anVersion[4])
{
    anVersion[0] = KOLVANE_VERSION_MAJOR & 0xFF;
    anVersion[1] = KOLVANE_VERSION_MINOR & 0xFF;
    anVersion[2] = KOLVANE_VERSION_PATCH & 0xFF;
    anVersion[3] = KOLVANE_VERSION_BUILD & 0xFF;
}
