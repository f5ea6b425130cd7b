// The text source of the starter formations and battle plans: one command a line, "#" starts
// a comment.
//   formation NAME            a new formation (a plain file name, at most 31 characters)
//   anchor X Y                its anchor (0 -500 unless given)
//   scale S                   the editor scale it is saved with (1 unless given)
//   shape KIND X Y [SX SY ANGLE SIZE S1 S2 S3]   a placed shape: Circle, Box, V, Crescent, Line
//   plan NAME LANDSCAPE WIDTH a new battle plan for the landscape of that width
//   item [LINK]               a new route, linked to the item of that number (from 0)
//   waypoint X Z ARRIVAL DEPARTURE [formation NAME] [fire N] [nospeed]   the route's next
//                             waypoint; the options describe the leg that leads to it
#pragma once

#include "plans/BattlePlan.h"
#include "plans/FormationFiles.h"

#include <memory>
#include <string>
#include <vector>

namespace planmake {

struct NamedFormation {
    std::string strName;
    CFormationFile file;
};

struct NamedPlan {
    std::string strLandscape;
    float fWidth = 0.0f;
    std::unique_ptr<CBattlePlan> pPlan;
};

struct Sources {
    std::vector<NamedFormation> formations;
    std::vector<NamedPlan> plans;
};

// False with the line and the reason when the source is not sound.
bool ParsePlanSource(const std::string& text, Sources* pOut, std::string* pstrError);

} // namespace planmake
