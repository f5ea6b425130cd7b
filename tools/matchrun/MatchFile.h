// The match file of the headless match runner: the level, the settings profile in the
// keys of a game profile, up to eight seats and the script of commands, slice by slice.
//
//   [Match]              Level=NAME (a plain name), Format=1..3 (2 unless given), Profile=NAME (the
//                        name of the profile that the set-up carries, "Profile" unless given)
//   [Profile]            the keys of a game profile ("PlayStyle", "Style", "Time.Total", ...)
//   [Seat0] .. [Seat7]   Kind=scripted|idle|computer|spectator, Models=1..4, Country=1..32,
//                        Camo=NAME, CamoId=N, Insignia=NAME, Team=1..8, Units=KIND X Z ...,
//                        Stock=KIND RESOURCE AMOUNT ...
//   [Script]             one command a line: SLICE SEAT WORD ARGUMENTS...
//
// A match the game program started from its menus is played again from the set-up its start
// gave: [Match] Setup=NAME names the ".setup" file the program's command log wrote (a plain
// name, the file beside the match file) and Seed=N the seed the program's match was seeded
// with (its trace's "Rand is seeded with N"). The set-up brings the level, the settings and
// the seats (one human, seat 0, and the computer players it holds): such a file has no
// [Profile], no [SeatN] and no other [Match] key. Its start takes the generator's state from
// the set-up's start seed, so the computer players' slots come out as the program's did; the
// favourite designs the program sent are in its script, and the runner sends none of its own.
//
// Humans (scripted or idle) hold the first seats, computers follow, without gaps.
//
// Kind=spectator (only in [Seat0]) seats no human: the seats after it are all computer players,
// at least two, and they play the match out; [Seat1] becomes player 0, [Seat2] player 1 and so
// on. The match then ends by the rules when one side is left, or when its time runs out.
//
// Team=N puts a human seat into team N together with the other human seats of that number;
// a human seat without it plays as a team of its own. The game makes teams of humans only in a
// match of several humans (played over the runner's loopback network), and a computer player
// always plays alone: Team on a computer seat, or in a match of one human, is refused.
#pragma once

#include "match/GameSetup.h"

#include <cstdint>
#include <string>
#include <vector>

enum class SeatKind : uint8_t { None, Scripted, Idle, Computer, Spectator };

// At most this many placed units for a seat.
constexpr size_t kMaxPlacedUnits = 200;

// A unit the runner places for a seat as the level is loaded: of unit record index nKind, at
// (x, z). A building kind comes as the construction truck that carries it. An armed unit
// carries the rounds its kind holds, unless it is placed empty (its magazines stay, without
// rounds: a test of re-arming starts from it).
struct PlacedUnit {
    int32_t nKind = 0;
    float x = 0.0f, z = 0.0f;
    bool bEmpty = false;
};

// "Stock": the buildings of unit record index nKind that the seat places (each as its truck)
// rise with nAmount of resource nResource (a game resource code) in their store, as a packed
// building rises with the stocks its truck carries; their other stocks are those their kind
// is born with.
struct PlacedStock {
    int32_t nKind = 0;
    int32_t nResource = 0;
    int32_t nAmount = 0;
};

struct MatchSeat {
    SeatKind kind = SeatKind::None;
    int32_t nModels = 1;
    int32_t nCountry = 0;        // 0: the seat's number + 1
    int32_t nCamoId = -1;
    std::string strCamo;
    std::string strInsignia;
    int32_t nTeam = 0;           // "Team": 1..8, 0 none (a team of its own)
    int32_t nBriefing = 0;       // "Briefing": the briefing number of the seat's set-up slot
    std::vector<PlacedUnit> units;   // "Units" and "EmptyUnits": the base a test starts from
    std::vector<PlacedStock> stocks; // "Stock": what its placed buildings start with
};

// One command of the script: the slice it runs in, the seat that sends it and the whole
// message as it is sent (the sender field is stamped when it is sent).
struct ScriptCommand {
    int32_t nSlice = 0;
    int nSeat = 0;
    int nLine = 0;
    std::vector<uint8_t> message;
    // When not -1: the i32 at nTypeOffset is the Type of the object whose u16 id stands at
    // nTypeOfIdOffset, filled in as the command is sent, as the player's interface sends the
    // type of the object it shows (0 when no such object lives).
    int32_t nTypeOffset = -1;
    int32_t nTypeOfIdOffset = -1;
    // "drift ID" (a test tool, no message): from this slice on the seat's machine holds the
    // object with half its hit points, a difference no command carries (see MatchRun.h).
    bool bDrift = false;
    uint16_t nDriftObject = 0;
};

struct MatchFile {
    CGameSettings settings;
    std::string strLevel;
    // The players' seats, by player number: with a spectator, the seats after [Seat0].
    MatchSeat aSeats[kSetupSlots];
    bool bSpectator = false;             // no human plays: computer players only
    int nHumans = 0;
    int nComputers = 0;
    std::vector<ScriptCommand> script;   // in slice order; lines of one slice in file order
    // "Setup=NAME": the set-up file's name, and the set-up read from it (ReadMatchFile).
    std::string strSetupFile;
    bool bFromSetupFile = false;
    CGameSetup setupFromFile;
    // "Seed=N" (1..2147483647; 0: none given): the start seed of a match without network in
    // place of the runner's --seed.
    int32_t nSeed = 0;

    // The set-up the front end would make of it (a set-up file's set-up as it is). The teams name their human members by network
    // id: seat i has nFirstNetId + i, or pSeatNetIds[i] when given (only a match of several
    // humans has teams).
    void FillSetup(CGameSetup* pSetup, int32_t nFirstNetId = 0, const int32_t* pSeatNetIds = nullptr) const;
};

// Reads a match file from its text; false with a message naming the line in *pError.
bool ParseMatchFile(const std::string& text, MatchFile* pOut, std::string* pError);
// Reads the file (and the set-up file it names, from its folder); false with a message in
// *pError when either cannot be read or is malformed.
bool ReadMatchFile(const std::string& path, MatchFile* pOut, std::string* pError);
// Takes the set-up of a match file's Setup= from its bytes: the level, the settings and the
// seats. False with the reason when the bytes are not a sound set-up, name a level that is not
// a plain name, or hold other than one human or a saved game's set-up.
bool TakeMatchSetup(const uint8_t* pBytes, size_t cbBytes, MatchFile* pMatch, std::string* pError);

// A plain name: not empty, at most nMax characters, without "/", "\", ":" or "..".
bool IsPlainName(const std::string& name, size_t nMax);
