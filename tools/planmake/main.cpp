// planmake: builds the starter formations and battle plans from their text source.
//   planmake SOURCE DATA_FOLDER
// writes NAME.frm per formation and "formname.lst" into the data folder, and each plan as
// LANDSCAPE/NAME.PLN below it.
#include "PlanSource.h"
#include "ToolFiles.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: planmake SOURCE DATA_FOLDER\n");
        return 2;
    }
    std::string source, error;
    if (!kvtool::ReadWholeFile(argv[1], source)) {
        std::fprintf(stderr, "planmake: cannot read %s\n", argv[1]);
        return 1;
    }
    planmake::Sources sources;
    if (!planmake::ParsePlanSource(source, &sources, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::filesystem::path folder = argv[2];
    std::vector<std::string> names;
    for (const planmake::NamedFormation& f : sources.formations) {
        error = kvtool::WriteFileAtomically(folder / (f.strName + ".frm"), f.file.Bytes());
        if (!error.empty()) break;
        names.push_back(f.strName);
    }
    if (error.empty() && !names.empty())
        error = kvtool::WriteFileAtomically(folder / "formname.lst", FormationNameList::Bytes(names));
    for (const planmake::NamedPlan& p : sources.plans) {
        if (!error.empty()) break;
        error = kvtool::WriteFileAtomically(folder / p.strLandscape / (p.pPlan->strName + ".PLN"), p.pPlan->Bytes(p.fWidth));
    }
    if (!error.empty()) {
        std::fprintf(stderr, "planmake: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
