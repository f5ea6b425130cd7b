// Favourite designs joining a match: the ".unt" files of the data folder's "units\favs",
// read when the level loads (designs allowed, not for a replay or a restored match), then
// added one per slice during slices 2 to 109 as command 16 of the local player, so that every
// machine appends the same kinds. Their pictures follow each sent design to the icon
// renderer's queue (SetupSeams.h) and go to the kind the handler really adds.
#pragma once

#include "setup/UnitDesign.h"

#include <array>
#include <cstdint>

constexpr int kMaxFavouriteDesigns = 100;
constexpr int kAddDesignMessageBytes = 216;

// The favourite table (null when none is read) and its counts: the designs in use, the local
// player's number of unit kinds when they were read (favourite i is expected to become kind
// g_nFavouriteKindBase + i), the favourites not yet added and the next one to add.
extern UnitDesign* g_pFavouriteDesigns;
extern int g_nFavouriteDesigns;
extern int g_nFavouriteKindBase;
extern int g_nFavouritesPending;
extern int g_nNextFavourite;

// Reads the favourites, in name order, while the number read is not above the "Unit.Custom"
// limit (a limit of 5 reads 6) and the table has room. A file that does not open is skipped;
// a damaged one is skipped with a trace. Every entry with weapon 47 loses its mount name and
// is not counted (entries stay where they are). All of them are pending. Nothing is read when
// the local player is a computer player (a machine that only watches).
void ReadFavouriteDesigns();
// Adds at most one favourite a slice (nothing during replay playback): its sheet for the
// local player, the figures worked out again with this match's rules, as command 16; its
// name joins the known names and the local player's design count goes up. A favourite
// whose first entry is empty, or with no weapon at all, joins without a production button.
// When the kind it would take is 155 or more, the rest are dropped. The table is freed
// when nothing is pending.
void FeedFavouriteDesign();
// Frees the table and sets its counts and the next favourite to 0.
void FreeFavouriteDesigns();
// Command 16 with the sheet as its body: header type 16, size 216, sender 0.
std::array<uint8_t, kAddDesignMessageBytes> BuildAddDesignMessage(DesignSheet sheet);
