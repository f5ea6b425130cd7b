// libFuzzer entry: every input is a script of timed input events (read as text and from
// a file) and, one word a line, a command line of the platform's switches. The events
// are not played: a script names the files its screenshots go to.
#include "FuzzScratch.h"

#include "win/platform.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzscratch::Folder s_folder("kvinputfuzz");
    static const std::string s_path = s_folder.Path("script.txt");
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    PlatformSetInputScriptText(text, &error);
    fuzzscratch::WriteFile(s_path, data, size);
    PlatformLoadInputScript(s_path, &error);
    PlatformSetInputScriptText("", &error);

    std::vector<std::string> words{"kolvane"};
    for (size_t at = 0; at <= text.size() && words.size() < 64;) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    PlatformOptions options;
    ParsePlatformSwitches(int(argv.size()), argv.data(), &options, &error);
    return 0;
}
