// The text source of a key map: one binding a line, "ACTION KEY [ctrl] [shift] [alt]", the
// action 0..88 and the DirectInput key code 1..255 as decimal numbers; "#" begins a comment.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace keymapmake {

constexpr int kActions = 89;
constexpr size_t kMapSize = 356;

// The 356-byte map (four bytes an action: key, Ctrl, Shift, Alt); false with the line and
// the reason in error for a malformed line, an action given twice or a binding given twice.
bool ParseKeyMapSource(const std::string& source, std::array<uint8_t, kMapSize>& map, std::string& error);
// What a default map must be: actions 0-58, 79 and 80 and the camera keys bound, with no
// key the program keeps for itself (F3 for the key commands, F11 and F12 for the
// menus); an empty string when it is so, else the first thing missing.
std::string CheckDefaultMap(const std::array<uint8_t, kMapSize>& map);

} // namespace keymapmake
