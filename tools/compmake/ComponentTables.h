// The text tables of the component library and their binary members.
//
// Component files ("Weapon%d.tab" -> "Weapon%d.dat"): the fields in file order, separated by
// blanks; a field in double quotes is a string (an int32 length and its bytes), any other
// an int32 (decimal or 0x hex). Lines beginning with "#" or "[" are comments.
//
// Country files ("country%d.tab" -> "country%d.dat"): 702 int32 percentages; "N*V" stands
// for N times V.
//
// Design rows ("units1.tab" -> "units1.dat"): "row N key=value ..." for each row in use;
// every field not given is zero and rows not given are empty. Keys: category kind valueA
// valueB engineValue design weapons valueC base speed type engine chassis armour shell0..4
// ammo0..4 weapon0..4 attach0..4 model name baseModel table1 table2 table3 (11
// comma-separated numbers) divisor (a float).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace compmake {

// Each returns false with the line and the reason in *pstrError on bad input.
bool BuildComponentFile(const std::string& strText, std::vector<uint8_t>* pOut, std::string* pstrError);
bool BuildCountryFile(const std::string& strText, std::vector<uint8_t>* pOut, std::string* pstrError);
bool BuildDesignRows(const std::string& strText, std::vector<uint8_t>* pOut, std::string* pstrError);

// A tournament draw member of nTeams teams (32, 16 or 8): a round robin by the circle method,
// nTeams - 1 rounds in which every team plays once and every pair meets once, laid out as 31
// rounds of 16 matches of 8 little-endian team numbers (1-based; unused slots and rounds 0).
std::vector<uint8_t> BuildLeagueDraw(int nTeams);

} // namespace compmake
