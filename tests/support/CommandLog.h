// What the game program's command log (KOLVANE_COMMAND_LOG) holds, as the tests read it: its
// script lines "SLICE SEAT raw TYPE HH ..." and the slice log written beside them.
#pragma once

#include <sstream>
#include <string>
#include <vector>

// The command types of the script lines, in their order.
inline std::vector<int> CommandLogTypes(const std::string& commands)
{
    std::vector<int> types;
    std::istringstream lines(commands);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        int nSlice = 0, nSeat = 0, nType = 0;
        std::string raw;
        if (words >> nSlice >> nSeat >> raw >> nType) types.push_back(nType);
    }
    return types;
}

// A slice log's blocks: each slice line with its object lines.
inline std::vector<std::string> SliceLogBlocks(const std::string& log)
{
    std::vector<std::string> blocks;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0 || blocks.empty()) blocks.emplace_back();
        blocks.back() += line + "\n";
    }
    return blocks;
}
