// The program's version: four numbers, each one byte, as the version resource held them.
#pragma once

void GetProgramVersion(int anVersion[4]);
