// A virtual X display of a test's own (Xvfb on a display number it picks), and the search
// for a program on the PATH.
#pragma once

#include <string>
#include <sys/types.h>

// The full path of a program found on the PATH, or "" when it is not there.
std::string FindProgram(const char* name);

// A 640x480 display with a black root window, stopped when the object goes.
struct VirtualDisplay {
    pid_t pid = -1;
    std::string name; // ":N", for DISPLAY

    bool Start(const std::string& xvfb);
    ~VirtualDisplay();
};
