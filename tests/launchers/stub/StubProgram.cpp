// A stand-in for the programs the launchers start (the game, the menu, the installer, the
// opener). Each run appends a line to the log named by $KV_STUB_LOG:
//   <program name>|<current folder>|fds=<descriptors open beyond the standard three>|<argument>|...
// and leaves with the next status of "<program>.statuses" beside the program (one a line,
// the run's number picks the line; "kill" ends by a signal; "linger" waits three seconds,
// then makes "<program>.finished" and leaves with 0; past the end: 0). When
// "<program>.creates" is there, the file it names is made; "<program>.removes" removes one.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path self = fs::path(argv[0]);
    const std::string name = self.filename().string();
    int fds = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        int fd = std::atoi(entry.path().filename().c_str());
        if (fd > 2) ++fds;
    }
    --fds; // the listing's own descriptor
    const char* logPath = std::getenv("KV_STUB_LOG");
    size_t run = 0;
    if (logPath) {
        for (const std::string& line : Lines(logPath))
            if (line.compare(0, name.size() + 1, name + "|") == 0) ++run;
        std::string line = name + "|" + fs::current_path().string() + "|fds=" + std::to_string(fds);
        for (int i = 1; i < argc; ++i) line += std::string("|") + argv[i];
        std::ofstream(logPath, std::ios::app) << line << "\n";
    }
    const fs::path folder = self.parent_path();
    for (const std::string& target : Lines(folder / (name + ".creates"))) std::ofstream(target) << "made\n";
    for (const std::string& target : Lines(folder / (name + ".removes"))) fs::remove(target, ec);
    std::vector<std::string> statuses = Lines(folder / (name + ".statuses"));
    if (run < statuses.size()) {
        if (statuses[run] == "kill") std::raise(SIGKILL);
        if (statuses[run] == "linger") {
            sleep(3);
            std::ofstream(folder / (name + ".finished")) << "done\n";
            return 0;
        }
        return std::atoi(statuses[run].c_str());
    }
    return 0;
}
