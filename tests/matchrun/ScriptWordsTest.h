// The script words of the match file: a match whose seat 0 runs the script, and the check that
// each broken line is refused with its error, named at its line.
#pragma once

#include "MatchFile.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

inline const std::string kSeat0 = "[Match]\nLevel=pocket\n[Seat0]\nKind=scripted\n[Script]\n";

struct RefusedLine {
    const char* pszLine;   // the words after "1 0 "
    const char* pszError;  // a part of the error
};

inline void ExpectRefused(std::initializer_list<RefusedLine> lines)
{
    for (const RefusedLine& c : lines) {
        MatchFile m;
        std::string error;
        EXPECT_FALSE(ParseMatchFile(kSeat0 + "1 0 " + c.pszLine + "\n", &m, &error)) << c.pszLine;
        EXPECT_NE(error.find(c.pszError), std::string::npos) << c.pszLine << "\n gave: " << error;
        EXPECT_NE(error.find("line 6"), std::string::npos) << error;
    }
}
