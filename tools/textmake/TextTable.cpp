/*
 * Reads numbered texts from a source of "number, tab, text" lines and joins a list of texts into
 * the table's form, one text a line. A text's place in the list is its number, so the parser fills
 * each gap with a placeholder and the builder writes the entries in order.
 */
#include "TextTable.h"

#include <cctype>
#include <sstream>

namespace textmake {

bool ParseTextSource(const std::string& source, std::vector<std::string>& texts, std::vector<bool>& given,
                     std::string& error)
{
    texts.assign(TEXT_COUNT, std::string());
    given.assign(TEXT_COUNT, false);
    std::istringstream lines(source);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A "#" starts a comment only in the first column; elsewhere it belongs to the text.
        if (line.empty() || line[0] == '#')
            continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0)
            return fail("expected a text number, a tab and the text");
        int index = 0;
        for (size_t i = 0; i < tab; ++i) {
            // Testing the size before each further digit keeps the number from overflowing,
            // however many digits are given. Leading zeros are accepted.
            if (!std::isdigit(static_cast<unsigned char>(line[i])) || index > TEXT_COUNT)
                return fail("\"" + line.substr(0, tab) + "\" is not a text number");
            index = index * 10 + (line[i] - '0');
        }
        if (index >= TEXT_COUNT)
            return fail("text number " + std::to_string(index) + " is beyond the table (0-1499)");
        if (given[size_t(index)])
            return fail("text " + std::to_string(index) + " is given twice");
        // Only the first tab separates, so later tabs stay in the text. An empty text is valid and
        // counts as given.
        const std::string text = line.substr(tab + 1);
        if (text.size() > MAX_TEXT_LENGTH)
            return fail("text " + std::to_string(index) + " is longer than 255 characters");
        texts[size_t(index)] = text;
        given[size_t(index)] = true;
    }
    // The given flag stays false for these, so a caller can tell placeholders from real texts.
    for (int i = 0; i < TEXT_COUNT; ++i)
        if (!given[size_t(i)])
            texts[size_t(i)] = "Text " + std::to_string(i);
    return true;
}

std::string BuildTextTable(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& t : texts) {
        out += t;
        out += '\n';
    }
    return out;
}

} // namespace textmake
