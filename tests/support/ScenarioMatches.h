// Match files of runner scenarios that more than one test program plays.
#pragma once

#include <string>

// A player's purchase at his door (command 121) as a runner script's raw words: the price (not
// read), the buyer, kind 31 (a tank), the position (x, 0, z) as little-endian floats given in
// hexadecimal, then a build position and turn of zeros and a word not read. (Command 81 is the
// computer player's, never taken from the network.)
inline std::string BuyTankWords(int nBuyer, const char* pszX, const char* pszZ)
{
    return std::string("raw 121 00 00 00 00 0") + char('0' + nBuyer) + " 00 00 00 1f 00 00 00 " + pszX +
           " 00 00 00 00 " + pszZ + " "
           "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
           "00 00 00 00 00 00 00 00";
}

// The tunnel war on pocket. Player 0's door truck 1 raises its official door as 6; the truck 3
// raises the tunnel entrance 8 at (-200, -200), which brings its own burrower 9; 4 and 5 are
// placed burrowers, and the three dig to (-200, -280) from slice 90 (digging starts only with a
// burrower inside: the entrance's own one has walked out to the exit point by the time the
// three are sent in at 60, and is back in at about 85). The tanks 7 (player 0) and
// 1028 (player 1) are bought at their doors; the break-out makes the far entrance 10. Every armed
// unit only returns fire, so that no fight starts above ground. The burrowers, out at 10, drive
// off east, out of the tanks' way (a unit leaving a door pushes the allied units near it aside,
// and the burrowers would stand round the door 10). The tank 7 crosses from 8 to 10 and back,
// then goes in again (ordered at 405, so that it is still inside when 1028 comes in: it reaches
// the door of 8 from the spot it left 8 in sooner than it did on the narrow pocket); the tank 1028
// comes in at 10 as 7 goes in at 8; once inside, the tank 7
// is told to engage, and the two fight until the entrance 8 folds up (ordered at 470) and the
// tunnel collapses.
inline std::string TunnelWarMatch()
{
    return "[Match]\nLevel=pocket\n"
           "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=10\nInitial.Credits=100000\nUnit.Ammo=20\n"
           "[Seat0]\nKind=scripted\nCountry=3\nUnits=24 -200 -150  52 -230 -150  52 -230 -130\n"
           "[Seat1]\nKind=scripted\nCountry=5\n"
           "[Script]\n"
           "1 0 build 1 -250 -250\n"
           "1 0 build 3 -200 -200\n"
           "1 0 stance 1 1 2\n"
           "1 1 build 1025 -300 0\n"
           "1 1 stance 1 1 1026\n"
           "40 0 " + BuyTankWords(0, "00 00 7a c3", "00 00 7a c3") + "\n"
           "40 1 " + BuyTankWords(1, "00 00 96 c3", "00 00 00 00") + "\n"
           "41 0 stance 1 1 7\n"
           "41 1 stance 1 1 1028\n"
           "60 0 move -200 -280 8\n"
           "60 0 enter 8 4 5 9\n"
           "90 0 dig 8\n"
           "100 1 move -250 -320 1028\n"
           "220 0 breakout 8\n"
           "240 0 enter 8 7\n"
           "285 0 move -120 -340 4 5 9\n"
           "320 0 enter 10 7\n"
           "390 1 enter 10 1028\n"
           "405 0 enter 8 7\n"
           "433 0 stance 0 1 7\n"
           "470 0 packup 8\n";
}
