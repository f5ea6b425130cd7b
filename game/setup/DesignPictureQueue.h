// The pictures of the designs this machine sends as command 16, waiting for the kind the
// command really adds: each sent design puts its icon picture and button in line, in send
// order (the seams HandDesignToIconQueue, AttachQueuedDesignPictures and
// DropQueuedDesignPictures of SetupSeams.h); the head goes to the unit record the handler
// appends for the local player, or is dropped when the handler refuses the design. A design
// sent without pictures keeps its place in line with an empty entry, so the ones behind it
// still reach their own kinds.
#pragma once

#include <memory>

class CSurface;

// The designer's pictures of the design it sends next (a 64 x 64 icon picture and a 96 x 48
// button, either may be null): taken by the next HandDesignToIconQueue of a designer's sheet.
void SetDesignerPictures(std::unique_ptr<CSurface> pIcon, std::unique_ptr<CSurface> pButton);

// How many sent designs wait for their kind.
int QueuedDesignPictureCount();
// Frees everything waiting (a match's level load and its end).
void ClearDesignPictureQueue();
