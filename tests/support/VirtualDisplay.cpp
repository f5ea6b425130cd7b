/*
 * Searches the PATH for a program and runs an X server as a child process. Start reads the display
 * number the server picks from a pipe; the destructor stops and reaps the child, also after a
 * Start that failed past the fork.
 */
#include "VirtualDisplay.h"

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

std::string FindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return folder + "/" + name;
    return "";
}

bool VirtualDisplay::Start(const std::string& xvfb)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        execl(xvfb.c_str(), xvfb.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
              "-br", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy open, a child that died would not show as end of file.
    close(fds[1]);
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    // The 20 seconds apply to each character, not to the whole number.
    while (poll(&p, 1, 20000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) return false;
    name = ":" + number;
    return true;
}

VirtualDisplay::~VirtualDisplay()
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}
