// The match report's CSV as the runner's tests read it: a row per section ("start", "1",
// ..., "end") and player, each a map from column name to field.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

using ReportRow = std::map<std::string, std::string>;
using ReportRows = std::map<std::pair<std::string, int>, ReportRow>;

// The fields of one CSV line; a quoted field keeps its commas.
std::vector<std::string> ReportFields(const std::string& line);
// The rows of the CSV text; a line with another number of fields than the header adds a
// failure to the test.
ReportRows ReadReportCsv(const std::string& text);
// A number of a row; a missing row or column adds a failure and gives -1.
int ReportNumber(const ReportRows& rows, const std::string& section, int nPlayer, const std::string& column);
// A figure of a row (a number with decimals); a missing row or column, or a field that is
// no number, adds a failure and gives -1.
double ReportFigure(const ReportRows& rows, const std::string& section, int nPlayer, const std::string& column);
// A field of a row as written; "(none)" for a missing row or column.
std::string ReportField(const ReportRows& rows, const std::string& section, int nPlayer, const std::string& column);
// The sections of the rows in the order of the report: "start", the minutes, "end".
std::vector<std::string> ReportSections(const ReportRows& rows);

// Four computer players and a spectator on the level, Full Strategy over 90 minutes, played
// twice in one process for nTimeMs of game time: the rows of the first run's report. A run
// that fails or plays once adds a failure and gives no rows.
ReportRows PlayFourComputerPlayersTwice(const std::string& strLevel, int nTimeMs);
// The same match played once for nTimeMs; the runner must end with nStatus (67 for a match
// decided before the time, whose results lead back to the mode's menu); a seed other than 0 is
// the runner's --seed.
ReportRows PlayFourComputerPlayersOnce(const std::string& strLevel, int nTimeMs, int nStatus = 0, int nSeed = 0);
