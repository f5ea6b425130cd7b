// What the game asks of the set-up screens and the unit designer before they are built.
// Each function here stands in for the part of the game that will own it: its body is what the
// game does until that part is built, and the work that builds it replaces the body; no caller
// changes.
#pragma once

#include <cstdint>

// Asked by the shell, the front end and the toolkit.

// The set-up screens of the front end (commands 19021, 19022 and 19023) on the set-up of
// the next match; each runs modally and posts its successor itself.
void RunGameTypeScreen();
void RunPlayerSetupScreen();
void RunLandscapeSelectScreen();

// Asked by the match session and its slices.

// Renders the local player's unit icons and production buttons from the kinds' own models as
// the level loads, over the main view once it is set up (the stand-in pictures stay for what
// draws nothing).
void RenderUnitIcons();

// The designs of a restored match, which its saved game added after the level load drew the
// icons: the local player's designed kinds are drawn from their own models, each takes its
// icon and its production button on the panel of its category. Nothing during replay playback.
void RenderRestoredDesignPictures();

// The match screen's unit designer window (id 7300), made hidden.
class InterfaceWindow;
InterfaceWindow* CreateDesignerWindow();

// Asked by the game commands and the economy.

// The pictures of the designs this machine sends as command 16 (the designer's and the
// favourites): each sent design hands its icon and button to a queue, in send order, with
// HandDesignToIconQueue (nFavourite: its index in the favourite table, -1 for the designer's;
// bButton: whether it gets a production button). When command 16 adds a kind of the local
// player, the head of the queue goes to that unit record index; when it refuses one, the
// head is dropped. Nothing is queued or attached during replay playback. Without the icon
// renderer all three do nothing.
struct DesignSheet;
void HandDesignToIconQueue(const DesignSheet& sheet, int nFavourite, bool bButton);
void AttachQueuedDesignPictures(int nSpecIndex);
void DropQueuedDesignPictures();

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
