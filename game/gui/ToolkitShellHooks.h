#pragma once
// Connects the window toolkit and the engine's render pass to the shell's hooks, so the main loop,
// the screen updates and the shell's message boxes reach them.

// Fills the toolkit's part of the shell's hooks (message routing, idle turn, redraw, blit queue,
// message boxes, toolkit start and end), and the front end's own screens and menu fonts.
void InstallToolkitShellHooks();

// Fills the render part (render pass start and end, frame, presentation, model clean-up, the
// statistics overlay and the first viewport).
void InstallRenderShellHooks();
