#include "ScenarioRun.h"

#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stdlib.h>

namespace fs = std::filesystem;

std::string RunScenarioTwice(const std::string& matchText, int nTimeMs)
{
    return RunScenarioTwice(matchText, nTimeMs, std::string());
}

namespace {

std::string RunTwice(const std::string& matchText, int nTimeMs, const std::string& strGameFolder,
                     const std::vector<std::string>& extraArgs)
{
    char szFolder[] = "/tmp/matchrun-scenario-XXXXXX";
    if (!mkdtemp(szFolder)) {
        ADD_FAILURE() << "no folder for the match file";
        return {};
    }
    const fs::path file = fs::path(szFolder) / "match.txt";
    std::ofstream(file) << matchText;
    ProgramRunOptions options;
    options.program = "matchrun";
    options.virtualStepMs = 300;
    options.args = {"--checksums", "--twice", "--time=" + std::to_string(nTimeMs)};
    if (!strGameFolder.empty()) options.args.push_back("--game=" + strGameFolder);
    options.args.insert(options.args.end(), extraArgs.begin(), extraArgs.end());
    options.args.push_back(file.string());
    const ProgramRun run = RunProgram(options);
    std::error_code ec;
    fs::remove_all(szFolder, ec);
    if (run.timedOut || run.status != 0) {
        ADD_FAILURE() << "the runner " << (run.timedOut ? "did not end" : "failed") << ": " << run.err;
        return {};
    }
    const size_t nSecond = run.out.find("second run\n");
    if (nSecond == std::string::npos) {
        ADD_FAILURE() << "the runner played the match once: " << run.err;
        return {};
    }
    const std::string first = run.out.substr(0, nSecond);
    if (run.out.substr(nSecond + 11) != first) {
        ADD_FAILURE() << "the second run differs from the first: " << run.err;
        return {};
    }
    return first;
}

} // namespace

std::string RunScenarioTwice(const std::string& matchText, int nTimeMs, const std::string& strGameFolder)
{
    return RunTwice(matchText, nTimeMs, strGameFolder, {});
}

std::string RunScenarioTwice(const std::string& matchText, int nTimeMs, const std::vector<std::string>& extraArgs)
{
    return RunTwice(matchText, nTimeMs, std::string(), extraArgs);
}
