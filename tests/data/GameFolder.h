// The folder of the installed game's data the data tests read (KOLVANE_GAME_FOLDER, set by the
// build).
#pragma once

#include <filesystem>

inline const std::filesystem::path GAME = KOLVANE_GAME_FOLDER;
