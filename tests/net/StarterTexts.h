// The text table of the starter data's menu library, read into the game's texts for a screen
// test on the set-up screens' bench (tests/setup/SetupScreenTest.h).
#pragma once

#include "shell/GameText.h"

#include "DataLibrary.h"
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <cstdio>

inline void ReadStarterTexts()
{
    CDataLibrary library;
    ASSERT_TRUE(library.Open((GameFolder() / "mm.QBL").c_str()));
    std::FILE* pFile = library.Seek("gtext.txt");
    ASSERT_NE(pFile, nullptr);
    const int32_t nLimit = int32_t(library.GetCurrentSize());
    int32_t nCount = 0;
    char szLine[kGameTextLineLength + 1];
    for (int n = 0; n < kGameTextCount && ReadTextLine(pFile, szLine, &nCount, nLimit); ++n) SetGameText(n, szLine);
    library.FreeMember();
}
