// The scenarios of the replay corpus, as its list names them, for the test programs that
// play them.
#pragma once

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

struct CorpusScenario {
    std::string name;
    int nTimeMs = 0;
};

// A scenario shows as its name in the test's name and messages.
inline void PrintTo(const CorpusScenario& s, std::ostream* pOut) { *pOut << s.name; }

// The scenarios of the corpus folder's "scenarios.txt": "NAME GAME_MS" a line, "#" comments.
inline std::vector<CorpusScenario> ReadCorpusScenarios(const std::filesystem::path& corpus)
{
    std::vector<CorpusScenario> scenarios;
    std::ifstream in(corpus / "scenarios.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        CorpusScenario s;
        if (words >> s.name >> s.nTimeMs) scenarios.push_back(s);
    }
    return scenarios;
}
