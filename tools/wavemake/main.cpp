// wavemake: makes the sound effects of the starter data from the sound table, and the spoken
// cues of the tournament.
//   wavemake TABLE OUTPUT_FOLDER
//   wavemake --cues TOURNAMENT_FOLDER PLACE_FOLDER [LANDSCAPE...]
// The second form writes every cue of the tournament sound library (with the briefings' cues of
// the landscapes named) into the first folder and the ten finishing-place cues into the second.
// Each line of the table names a wave file and how to make it; spoken lines use
// espeak-ng when it is installed (and KOLVANE_NO_SPEECH is not set), else tones.
#include "SoundRecipes.h"
#include "campaign/CueSelection.h"
#include "ToolFiles.h"
#include "WaveFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Speaks the words into a wave file with espeak-ng; no shell is involved, the
// words reach the synthesiser as one argument.
bool Speak(const std::string& program, const std::string& words, const std::string& voice, const std::string& speed,
           const std::filesystem::path& out, std::vector<float>& samples)
{
    std::string file = out.string();
    std::vector<std::string> args = {program, "-v", voice, "-s", speed, "-w", file, "--", words};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    std::string bytes;
    std::error_code ec;
    bool read = kvtool::ReadWholeFile(out, bytes);
    std::filesystem::remove(out, ec);
    uint32_t rate = 0;
    if (!read || !kvtool::DecodeWaveMono(bytes, samples, rate) || samples.empty())
        return false;
    samples = wavemake::Resample(samples, rate);
    return true;
}

int WriteCues(const std::vector<std::string>& names, const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    int failures = 0;
    for (const std::string& name : names) {
        std::vector<float> samples = wavemake::CueSyllables(name);
        wavemake::Normalise(samples, 0.7f);
        std::string failure =
            kvtool::WriteFileAtomically(folder / name, kvtool::EncodeWave({samples}, wavemake::CUE_RATE));
        if (!failure.empty()) {
            std::fprintf(stderr, "wavemake: %s\n", failure.c_str());
            ++failures;
        }
    }
    return failures;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::string(argv[1]) == "--cues") {
        const std::vector<std::string> landscapes(argv + 4, argv + argc);
        int failures = WriteCues(TournamentCueVocabulary(landscapes), argv[2]);
        failures += WriteCues(PlaceCueVocabulary(), argv[3]);
        return failures ? 1 : 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: wavemake TABLE OUTPUT_FOLDER\n"
                             "       wavemake --cues TOURNAMENT_FOLDER PLACE_FOLDER [LANDSCAPE...]\n");
        return 2;
    }
    std::string text;
    if (!kvtool::ReadWholeFile(argv[1], text)) {
        std::fprintf(stderr, "wavemake: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<wavemake::Recipe> recipes;
    std::string error;
    if (!wavemake::ParseSoundTable(text, recipes, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::filesystem::path folder = argv[2];
    const std::string espeak = std::getenv("KOLVANE_NO_SPEECH") ? std::string() : FindProgram("espeak-ng");
    int failures = 0;
    for (const wavemake::Recipe& r : recipes) {
        std::vector<float> samples;
        if (r.kind == "speech") {
            bool spoken = false;
            if (!espeak.empty()) {
                auto voice = r.args.count("voice") ? r.args.at("voice") : std::string("en-us");
                auto speed = r.args.count("speed") ? r.args.at("speed") : std::string("165");
                spoken = Speak(espeak, r.speech, voice, speed, folder / (r.file + ".speech"), samples);
            }
            if (!spoken)
                samples = wavemake::SpeechTones(r.speech);
            if (r.args.count("radio"))
                wavemake::RadioFilter(samples);
            wavemake::Normalise(samples, 0.8f);
        } else if (!wavemake::Synthesise(r, samples, error)) {
            std::fprintf(stderr, "%s:%d: %s\n", argv[1], r.line, error.c_str());
            ++failures;
            continue;
        }
        std::string failure = kvtool::WriteFileAtomically(folder / r.file, kvtool::EncodeWave({samples}, wavemake::SAMPLE_RATE));
        if (!failure.empty()) {
            std::fprintf(stderr, "wavemake: %s\n", failure.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
