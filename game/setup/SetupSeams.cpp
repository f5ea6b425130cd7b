#include "SetupSeams.h"

// Asked by the shell, the front end and the toolkit.

#include "GameTypeMenu.h"
#include "LandscapeSelect.h"
#include "PlayerSetup.h"

#include "UnitDesigner.h"
#include "UnitIconRenderer.h"

#include "match/GameSetup.h"

void RunGameTypeScreen() { RunGameTypeMenu(&g_GameSetup.m_Settings); }
void RunPlayerSetupScreen() { RunPlayerSetupScreen(&g_GameSetup, 0); }
void RunLandscapeSelectScreen() { RunLandscapeSelectScreen(&g_GameSetup); }

// Asked by the match session and its slices.

void RenderUnitIcons() { RenderLevelUnitIcons(); }

// Asked by the game commands and the economy.

// HandDesignToIconQueue, AttachQueuedDesignPictures and DropQueuedDesignPictures live with
// the queue of the designs' pictures (DesignPictureQueue.cpp).

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.

InterfaceWindow* CreateDesignerWindow() { return new CUnitDesigner(); }
