// The game's text table: 1500 lines, line N holding text N. Its source lists the
// texts by number ("N<tab>text"); numbers it leaves out get a neutral filler.
#pragma once

#include <string>
#include <vector>

namespace textmake {

constexpr int TEXT_COUNT = 1500;
constexpr size_t MAX_TEXT_LENGTH = 255;

// Parses the source; on failure returns false and says why (with the line).
bool ParseTextSource(const std::string& source, std::vector<std::string>& texts, std::vector<bool>& given,
                     std::string& error);

// The table file: every text on a line of its own, each ended by a line feed.
std::string BuildTextTable(const std::vector<std::string>& texts);

} // namespace textmake
