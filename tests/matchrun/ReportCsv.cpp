/*
 * Turns a match report's CSV text into rows keyed by section and player, and looks up single cells
 * in them as text, whole number or decimal. The lookups search with find, so asking for a missing
 * cell does not add one. The functions at the end produce such rows: they write a match file into
 * a scratch folder, run the runner on it, check how it ended and parse the CSV it left there.
 */
#include "ReportCsv.h"

#include "ProgramRunner.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>
#include <utility>

// A quote only switches the quoted state and is itself dropped, so a,"b,c" gives the two fields a
// and b,c.
std::vector<std::string> ReportFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    bool bQuoted = false;
    for (char c : line) {
        if (c == '"') bQuoted = !bQuoted;
        else if (c == ',' && !bQuoted) fields.push_back(std::exchange(field, std::string()));
        else field += c;
    }
    // No comma follows the last field, so it is added here; an empty line thus gives one empty
    // field.
    fields.push_back(field);
    return fields;
}

ReportRows ReadReportCsv(const std::string& text)
{
    ReportRows rows;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line)) return rows;
    const std::vector<std::string> names = ReportFields(line);
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = ReportFields(line);
        EXPECT_EQ(fields.size(), names.size()) << line;
        ReportRow row;
        // A failed EXPECT does not stop the loop, so a line of the wrong length still gives a row,
        // with only the columns both sides have.
        for (size_t i = 0; i < names.size() && i < fields.size(); ++i) row[names[i]] = fields[i];
        // std::stoi throws if the player field is missing or not numeric. A later line with the
        // same section and player replaces the earlier one.
        rows[{row["section"], std::stoi(row["player"])}] = row;
    }
    return rows;
}

int ReportNumber(const ReportRows& rows, const std::string& section, int nPlayer, const std::string& column)
{
    const auto it = rows.find({section, nPlayer});
    if (it == rows.end() || !it->second.count(column)) {
        ADD_FAILURE() << "no " << column << " of player " << nPlayer << " in section " << section;
        return -1;
    }
    return std::stoi(it->second.at(column));
}

std::string ReportField(const ReportRows& rows, const std::string& section, int nPlayer, const std::string& column)
{
    const auto it = rows.find({section, nPlayer});
    return it == rows.end() || !it->second.count(column) ? std::string("(none)") : it->second.at(column);
}

std::vector<std::string> ReportSections(const ReportRows& rows)
{
    // The map orders sections as text, with "10" before "2", so the minutes are collected once
    // each as numbers and sorted.
    std::vector<int> minutes;
    bool bStart = false, bEnd = false;
    for (const auto& [key, row] : rows) {
        if (key.first == "start") bStart = true;
        else if (key.first == "end") bEnd = true;
        else if (std::find(minutes.begin(), minutes.end(), std::stoi(key.first)) == minutes.end())
            minutes.push_back(std::stoi(key.first));
    }
    std::sort(minutes.begin(), minutes.end());
    std::vector<std::string> sections;
    if (bStart) sections.push_back("start");
    for (int n : minutes) sections.push_back(std::to_string(n));
    if (bEnd) sections.push_back("end");
    return sections;
}

double ReportFigure(const ReportRows& rows, const std::string& section, int nPlayer, const std::string& column)
{
    const std::string field = ReportField(rows, section, nPlayer, column);
    char* pEnd = nullptr;
    const double f = std::strtod(field.c_str(), &pEnd);
    // "(none)" stops strtod at its first character, so a missing cell fails here too. An empty
    // field leaves pEnd at the terminator and needs its own test.
    if (field.empty() || *pEnd != '\0') {
        ADD_FAILURE() << "no figure " << column << " of player " << nPlayer << " in section " << section << ": " << field;
        return -1.0;
    }
    return f;
}

namespace {

ReportRows PlayFourComputerPlayers(const std::string& strLevel, int nTimeMs, bool bTwice, int nStatus, int nSeed = 0)
{
    const ScratchFolder folder("matchrun-computers");
    const std::filesystem::path file = folder / "match.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // runner starts.
    std::ofstream(file) << "[Match]\nLevel=" << strLevel << "\n[Profile]\nPlayStyle=1\nTime.Total=90\n"
                        << "[Seat0]\nKind=spectator\n[Seat1]\nKind=computer\n[Seat2]\nKind=computer\n"
                        << "[Seat3]\nKind=computer\n[Seat4]\nKind=computer\n";
    std::vector<std::string> args = {"--time=" + std::to_string(nTimeMs), "--report=" + (folder / "report.txt").string(),
                                     file.string()};
    // Options go in at the front, which keeps the match file the last argument.
    if (bTwice) args.insert(args.begin(), "--twice");
    if (nSeed) args.insert(args.begin(), "--seed=" + std::to_string(nSeed));
    const ProgramRun run = RunMatchRunner(std::move(args));
    if (run.status != nStatus) {
        ADD_FAILURE() << "the runner ended with " << run.status << " (not " << nStatus << "): " << run.err;
        return {};
    }
    if (bTwice && run.out.find("second run\n") == std::string::npos) {
        ADD_FAILURE() << "the runner played the match once: " << run.err;
        return {};
    }
    // The rows come from report.csv, beside the report.txt named in the option.
    std::ifstream csv(folder / "report.csv");
    return ReadReportCsv(std::string(std::istreambuf_iterator<char>(csv), {}));
}

} // namespace

ReportRows PlayFourComputerPlayersTwice(const std::string& strLevel, int nTimeMs)
{
    return PlayFourComputerPlayers(strLevel, nTimeMs, true, 0);
}

ReportRows PlayFourComputerPlayersOnce(const std::string& strLevel, int nTimeMs, int nStatus, int nSeed)
{
    return PlayFourComputerPlayers(strLevel, nTimeMs, false, nStatus, nSeed);
}
