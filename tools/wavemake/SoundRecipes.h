// The sound effects of the starter data, synthesised from short recipes: a recipe
// name and a few numbers make a mono sound at 22050 Hz.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wavemake {

constexpr uint32_t SAMPLE_RATE = 22050;

struct Recipe {
    std::string file;                        // wave file name
    std::string kind;                        // click, shot, burst, explosion, ...
    std::map<std::string, std::string> args; // key=value settings
    std::string speech;                      // for kind "speech": the words
    int line = 0;
};

// Parses the sound table; on failure returns false and says why in error.
bool ParseSoundTable(const std::string& text, std::vector<Recipe>& recipes, std::string& error);

// Makes the samples of one recipe (not speech). Deterministic: the same recipe
// always gives the same samples. False and a reason for an unknown kind or a bad
// setting.
bool Synthesise(const Recipe& recipe, std::vector<float>& samples, std::string& error);

// Stand-in for spoken words when no speech synthesiser is there: a short radio
// chirp of one tone a word.
std::vector<float> SpeechTones(const std::string& words);

// A spoken cue's stand-in: two to four syllable-like voiced tones (a pitch and a vowel each)
// chosen by the cue's name, so that every cue sounds different and one cue always the same;
// a third of a second or less at CUE_RATE.
constexpr uint32_t CUE_RATE = 11025;
std::vector<float> CueSyllables(const std::string& name);

// Band-limits and roughens a voice so it sounds as if it came over the radio.
void RadioFilter(std::vector<float>& samples);

// Resamples to SAMPLE_RATE (linear) and scales the peak to the given level.
std::vector<float> Resample(const std::vector<float>& in, uint32_t rate);
void Normalise(std::vector<float>& samples, float peak);

} // namespace wavemake
