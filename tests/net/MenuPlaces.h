// Where the program tests click in the front end's network menus: the button menus' centres
// and the screens' OK.
#pragma once

inline constexpr const char* kMultiPlayer = "click 320 206";
inline constexpr const char* kJoin = "click 320 138";
inline constexpr const char* kHost = "click 320 206";
inline constexpr const char* kTcpIp = "click 320 70";
inline constexpr const char* kOK = "click 593 467";
