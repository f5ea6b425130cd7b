// What the game program's command log (KOLVANE_COMMAND_LOG) holds, as the tests read it: its
// script lines "SLICE SEAT raw TYPE HH ..." and the slice log written beside them.
#pragma once

#include <cstdint>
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

// The first script line of the command type, or empty.
inline std::string CommandLogLine(const std::string& commands, int nType)
{
    const size_t nAt = commands.find(" raw " + std::to_string(nType) + " ");
    if (nAt == std::string::npos) return {};
    const size_t nStart = commands.rfind('\n', nAt);
    const size_t nFrom = nStart == std::string::npos ? 0 : nStart + 1;
    return commands.substr(nFrom, commands.find('\n', nAt) - nFrom);
}

// The body of a script line: the message's bytes after its 12-byte header.
inline std::vector<uint8_t> CommandLogBody(const std::string& line)
{
    std::vector<uint8_t> body;
    const size_t nRaw = line.find(" raw ");
    if (nRaw == std::string::npos) return body;
    std::istringstream words(line.substr(nRaw + 5));
    int nType = 0;
    words >> nType;
    for (std::string b; words >> b;) body.push_back(uint8_t(std::stoul(b, nullptr, 16)));
    return body;
}
