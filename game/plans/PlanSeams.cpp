#include "PlanSeams.h"

#include "plans/BattlePlan.h"
#include "plans/FormationEditor.h"
#include "plans/FormationFiles.h"
#include "plans/PlanEditor.h"
#include "plans/PlanRun.h"

#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "interface/map/IconMap.h"

// Asked by the shell, the front end and the toolkit.

// Asked by the match session and its slices.

void LoadFormations()
{
    FormationNameList::Read();
    LoadListedFormations();
}

void FreeFormations()
{
    FormationNameList::FreeAll();
    FreeAllFormations();
}

void UpdateFormationGroups() {}

void BattlePlanSlice()
{
    if (g_nLocalPlayer >= kPlayerCount) return;
    if (CPlanRunList* pRuns = g_aPlayers[g_nLocalPlayer].m_pPlanRunner) pRuns->UpdateAll(g_dwGameTime);
}

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.

void SetPlanLandscape(const char* pszName)
{
    SetPlanFolderName(pszName);
    CreatePlanFolder();
}

InterfaceWindow* CreateFormationEditorWindow() { return new CFormationEditor(); }
// The editor's map shows the picture of the match's minimap (the map window made it just before).
InterfaceWindow* CreatePlanEditorWindow(CDDWindow*)
{
    return new CPlanEditor(g_pIconMap ? g_pIconMap->GetThumbnail() : nullptr);
}
