// The vocabulary of the spoken scenario cues: which recorded phrases, in which order, announce
// a briefing before a tournament match (scenarios 20 to 36) or the result of a match and what
// follows from it (1 to 18), and the finishing-place cue of the local player. The cue files are
// members of the tournament sound library "tourn.qbl" (the place cues: of each voice-set
// library); the speech manager (WavManager.h) loads and plays them.
//
// The tables and the list are plain data (the starter data's wave maker builds every name from
// them too); the inputs the match gives them are gathered by GatherCueInputs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Composed cue names are built into buffers of this size; a name that does not fit is not
// formed (never cut short, so it can never name another cue).
constexpr size_t kCueNameSize = 32;

// The name of a country's recordings, 1 to 32 ("NewZealand", "UK", "US", ...); null outside.
const char* GetCountrySpeechName(int nCountry);
// The division's title: 1 "Warlord" ... 5 "Trainee", -1 "Trainee"; null for anything else (0
// included).
const char* DivisionTitleNameOf(int nDivision);
// The finishing-place cue of a place code: null for -1 (no place cue), "ranked first.wav" for
// 91 ... "ranked last.wav" for 100, "victory is ours.wav" for 92 and every other code.
const char* GetPlaceCueName(int nCode);

// What the cue list is made from.
struct CueInputs {
    int nMyCountry = -1;        // the local player's country
    int nOpponentCountry = -1;  // the opponent's (-1 none)
    bool bAllies = false;       // another player of the match is the local player's ally
    int nDivision = 5;          // the local player's division (its title and number)
    std::string strLandscape;   // the landscape name of the match's settings, unchanged
};

// The ordered cue names of a scenario and variant (at most seven). A scenario without cues, or a
// variant its scenario does not take, gives an empty list. A name that cannot be formed (no
// country or title for the value, a name with a path in it, or too long for its buffer) stands
// in the list as an empty
// string: such a cue cannot be loaded, and the whole sequence is dropped.
std::vector<std::string> SelectScenarioCues(int nScenario, int nVariant, const CueInputs& inputs);

// Every cue name of the tournament sound library, each once, with the briefing's landscape
// cues for the landscape names given; and the ten place cues of the voice-set libraries.
std::vector<std::string> TournamentCueVocabulary(const std::vector<std::string>& landscapes);
std::vector<std::string> PlaceCueVocabulary();

// The match's side of the inputs.

// The division title of the local player (by GetPlayerDivision).
const char* GetDivisionTitleName();
// The opponent's country: before a match the country of the first player not allied with the
// local player; after it the candidate's (the winner) when the candidate is not allied with the
// local player, else again the first player not allied. -1 when there is none.
int FindOpponentCountry(bool bPreMatch, int nCandidate);
// The inputs of the local player's match as they stand now.
CueInputs GatherCueInputs(bool bPreMatch, int nOpponentCandidate);
