/*
 * Turns the text of a match file into a MatchFile and, from that, into the set-up a game starts
 * with. ParseMatchFile reads line by line into a local MatchFile: script lines become ready binary
 * messages through a Reader and the Build functions, seat keys go through ReadSeatKey, and profile
 * lines are gathered for ReadProfile. Checks that span several sections wait until the whole text
 * is read. ReadMatchFile adds the file access and, when the match names a set-up file, lets
 * TakeMatchSetup supply level, settings and seats. FillSetup runs last, on a finished MatchFile.
 */
#include "MatchFile.h"

#include "MatchReport.h"
#include "match/GameMessage.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <unistd.h>

namespace {

constexpr int32_t kMaxScriptSlice = 10000000;
// The size follows from the offsets used by the "initial" command: 20 bytes up to the kinds, 300
// kinds of 4 bytes (up to 1220) and 300 positions of 12 bytes (up to 4820). It has to change
// together with kMaxInitialUnits and those offsets.
constexpr size_t kInitialUnitsSize = 4820;
constexpr int kMaxInitialUnits = 300;

// Carriage return counts as blank, so a text with CRLF line ends reads like one with LF. For "  a
// b \r" b is 2 and e is 4, which gives the 3 characters "a b"; inner blanks stay.
std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool EqualNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A whole decimal number within [nMin, nMax].
bool ParseInt(const std::string& s, int64_t nMin, int64_t nMax, int64_t* pn)
{
    // The longest 64-bit value, with its sign, has 20 characters, so anything longer can be
    // refused at once.
    if (s.empty() || s.size() > 20) return false;
    // strtoll sets errno on overflow but does not reset it on success, so an old value would look
    // like a failure here.
    errno = 0;
    char* pEnd = nullptr;
    const long long n = std::strtoll(s.c_str(), &pEnd, 10);
    // A word without digits leaves pEnd at its start and "12x" leaves it at the "x", so both fail
    // on *pEnd. *pn is written only on success.
    if (errno != 0 || *pEnd != '\0' || n < nMin || n > nMax) return false;
    *pn = n;
    return true;
}

bool ParseFloat(const std::string& s, float* pf)
{
    if (s.empty() || s.size() > 40) return false;
    char* pEnd = nullptr;
    const float f = std::strtof(s.c_str(), &pEnd);
    // strtof accepts "inf" and "nan" and turns a too large number into infinity; isfinite keeps
    // all of these out of the messages and positions.
    if (*pEnd != '\0' || !std::isfinite(f)) return false;
    *pf = f;
    return true;
}

// The profile section is read by the game's own profile reader, from a scratch copy of
// the section (comments taken out).
bool ReadProfile(const std::string& strSection, CGameSettings* pSettings, std::string* pError)
{
    // LoadFromIni takes a path, hence the detour over a file. mkstemp replaces the X's in path
    // with a unique ending, so runs side by side do not share a scratch file.
    const char* pszTemp = std::getenv("TMPDIR");
    std::string path = std::string(pszTemp && *pszTemp ? pszTemp : "/tmp") + "/matchrun-profile-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) return (*pError = "cannot make a scratch file for the profile in " + path, false);
    // ParseMatchFile gathers just the KEY=VALUE lines, so the section heading is put back for the
    // reader.
    const std::string text = "[Profile]\n" + strSection;
    // A short write counts as a failure too, and the && below then skips the reader, which would
    // otherwise see half a profile.
    const bool bWritten = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    std::string why;
    const bool bRead = bWritten && pSettings->LoadFromIni(path.c_str(), "Profile", &why);
    // Removed before either error return, so the scratch file is gone whether or not the profile
    // could be read.
    unlink(path.c_str());
    if (!bWritten) return (*pError = "cannot write the scratch file " + path, false);
    if (!bRead) return (*pError = "[Profile]: " + why, false);
    return true;
}

// ---- Messages ----------------------------------------------------------------------------------

void PutI32(std::vector<uint8_t>& m, size_t n, int32_t v) { WriteMessageI32(m.data(), n, v); }

// Zero-filled, so a field that a command does not set is sent as 0. The type goes to offset 0 and
// the size of the whole message, head included, to offset 4; the fields of the commands below
// start at offset 12.
std::vector<uint8_t> NewMessage(int32_t nType, size_t cbSize)
{
    std::vector<uint8_t> m(cbSize, 0);
    PutI32(m, 0, nType);
    PutI32(m, 4, int32_t(cbSize));
    return m;
}

// A cursor over the words of one script line. A word is consumed only once it has parsed, so on
// failure nNext still points at the word the message quotes. pError must be set before the first
// read, as Fail writes through it unchecked.
struct Reader {
    std::vector<std::string> words;
    size_t nNext = 0;
    std::string* pError = nullptr;

    bool More() const { return nNext < words.size(); }
    bool Fail(const std::string& why)
    {
        *pError = why;
        return false;
    }
    bool Int(const char* pszWhat, int64_t nMin, int64_t nMax, int64_t* pn)
    {
        if (!More()) return Fail(std::string("missing ") + pszWhat);
        if (!ParseInt(words[nNext], nMin, nMax, pn))
            return Fail(std::string(pszWhat) + " \"" + words[nNext] + "\" is not a whole number from " +
                        std::to_string(nMin) + " to " + std::to_string(nMax));
        ++nNext;
        return true;
    }
    bool Float(const char* pszWhat, float* pf)
    {
        if (!More()) return Fail(std::string("missing ") + pszWhat);
        if (!ParseFloat(words[nNext], pf)) return Fail(std::string(pszWhat) + " \"" + words[nNext] + "\" is not a number");
        ++nNext;
        return true;
    }
    // The rest of the line as object ids: at least one.
    bool Ids(std::vector<uint16_t>* pIds)
    {
        if (!More()) return Fail("no object ids");
        // Runs to the end of the line, so a command has to read its other fields before its ids.
        // Ids are appended in the order written, repeats included.
        while (More()) {
            int64_t n = 0;
            if (!Int("object id", 0, 65535, &n)) return false;
            pIds->push_back(uint16_t(n));
        }
        return true;
    }
};

// A message of a fixed head and an id list: u16 count at nCountOffset, the ids after it.
std::vector<uint8_t> IdListMessage(int32_t nType, size_t nCountOffset, const std::vector<uint16_t>& ids)
{
    // The count takes 2 bytes and each id 2 more. With nCountOffset 28 and three ids the message
    // has 28 + 2 + 6 = 36 bytes: the count at 28 and the ids at 30, 32 and 34. The bytes before
    // the count are left for the caller to fill.
    std::vector<uint8_t> m = NewMessage(nType, nCountOffset + 2 + 2 * ids.size());
    WriteMessageU16(m.data(), nCountOffset, uint16_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) WriteMessageU16(m.data(), nCountOffset + 2 + 2 * i, ids[i]);
    return m;
}

// A word that becomes several commands (one per point) or a command with a field filled in
// as it is sent; the rest become one message.
bool BuildCommand(Reader& r, int nSeat, std::vector<uint8_t>* pMessage);

// There are three outcomes: false means the word was known but its arguments were bad; true with
// *pHandled set means the commands are in *pOut; true with *pHandled clear means the word belongs
// to BuildCommand and the cursor is back on it.
bool BuildCarrierCommand(Reader& r, const std::string& word, std::vector<ScriptCommand>* pOut, bool* pHandled)
{
    *pHandled = true;
    ++r.nNext;
    std::vector<uint16_t> ids;
    int64_t nObject = 0;
    ScriptCommand c;
    if (EqualNoCase(word, "load")) {
        // The carrier's type code is the sender's view of it: filled in as it is sent.
        if (!r.Int("carrier id", 0, 65535, &nObject) || !r.Ids(&ids)) return false;
        // Offsets 12 to 15 stay 0 until sending: nTypeOffset says where the type code goes, and
        // nTypeOfIdOffset where the id stands whose type is wanted. The carrier id fills 16 and
        // 17, directly before the count at 18.
        c.message = IdListMessage(CMD_LOAD, 18, ids);
        WriteMessageU16(c.message.data(), 16, uint16_t(nObject));
        c.nTypeOffset = 12;
        c.nTypeOfIdOffset = 16;
    } else if (EqualNoCase(word, "unload")) {
        float x = 0.0f, z = 0.0f;
        if (!r.Int("carrier id", 0, 65535, &nObject) || !r.Float("x", &x) || !r.Float("z", &z)) return false;
        // The carrier is sent as a list of one id, so the message has 24 + 2 + 2 = 28 bytes.
        // Offset 16, between x and z, stays 0.
        c.message = IdListMessage(CMD_GOTO_OR_UNLOAD, 24, {uint16_t(nObject)});
        WriteMessageF32(c.message.data(), 12, x);
        WriteMessageF32(c.message.data(), 20, z);
    } else if (EqualNoCase(word, "prepareunload") || EqualNoCase(word, "cancelunload")) {
        if (!r.Int("carrier id", 0, 65535, &nObject)) return false;
        c.message = NewMessage(EqualNoCase(word, "prepareunload") ? CMD_PREPARE_UNLOAD : CMD_CANCEL_UNLOAD, 14);
        WriteMessageU16(c.message.data(), 12, uint16_t(nObject));
    } else if (EqualNoCase(word, "unloadamount")) {
        int64_t nAmount = 0;
        if (!r.Int("amount", 0, INT32_MAX, &nAmount) || !r.Ids(&ids)) return false;
        c.message = IdListMessage(CMD_CARRIER_ORDER, 16, ids);
        PutI32(c.message, 12, int32_t(nAmount));
    } else if (EqualNoCase(word, "drift")) {
        if (!r.Int("object id", 0, 65535, &nObject)) return false;
        // A drift carries no message bytes, only the flag and the object. Whether the seat may
        // drift is decided in ParseMatchFile, once the number of humans is known.
        c.bDrift = true;
        c.nDriftObject = uint16_t(nObject);
    } else if (EqualNoCase(word, "arm")) {
        if (!r.Ids(&ids)) return false;
        c.message = IdListMessage(CMD_MINE_LAYER_START, 12, ids);
    } else if (EqualNoCase(word, "minepoints")) {
        // One placing command per point, in the order given.
        if (!r.Int("layer id", 0, 65535, &nObject)) return false;
        if (!r.More()) return r.Fail("no mine points");
        // "minepoints 40 10 20 30 50" gives two messages for layer 40, at (10, 20) and at (30,
        // 50). A lone x at the end fails with "missing z".
        while (r.More()) {
            float x = 0.0f, z = 0.0f;
            if (!r.Float("x", &x) || !r.Float("z", &z)) return false;
            ScriptCommand point;
            point.message = IdListMessage(CMD_MINE_LAYER_PLACE, 24, {uint16_t(nObject)});
            WriteMessageF32(point.message.data(), 12, x);
            WriteMessageF32(point.message.data(), 20, z);
            pOut->push_back(std::move(point));
        }
        // Returns past the shared push_back below, which would add the unused, empty c as one more
        // command.
        return true;
    } else {
        // Gives the word back, since BuildCommand starts by reading it again.
        --r.nNext;
        *pHandled = false;
        return true;
    }
    pOut->push_back(std::move(c));
    return true;
}

// The commands of one script line.
bool BuildCommands(Reader& r, int nSeat, std::vector<ScriptCommand>* pOut)
{
    bool bHandled = false;
    if (!BuildCarrierCommand(r, r.words[r.nNext], pOut, &bHandled)) return false;
    if (!bHandled) {
        ScriptCommand c;
        if (!BuildCommand(r, nSeat, &c.message)) return false;
        pOut->push_back(std::move(c));
    }
    // Catches surplus words after commands with a fixed number of arguments, such as rotate or
    // produce. Commands that end in a list of ids have used up the line by now.
    if (r.More()) return r.Fail("\"" + r.words[r.nNext] + "\" follows the whole command");
    return true;
}

// In each branch the arguments are read in the order they are written, with || stopping at the
// first bad one, and *pMessage is assigned only after they have all parsed. The offsets are the
// layout of each message, so they may differ from the order of the words.
bool BuildCommand(Reader& r, int nSeat, std::vector<uint8_t>* pMessage)
{
    const std::string word = r.words[r.nNext++];
    std::vector<uint16_t> ids;
    if (EqualNoCase(word, "move")) {
        float x = 0.0f, z = 0.0f;
        if (!r.Float("x", &x) || !r.Float("z", &z) || !r.Ids(&ids)) return false;
        *pMessage = IdListMessage(CMD_MOVE_TO, 28, ids);
        // Three floats stand at 12, 16 and 20. The script gives no middle coordinate, so that one
        // is sent as 0; offsets 24 to 27 keep the zeros of NewMessage.
        WriteMessageF32(pMessage->data(), 12, x);
        WriteMessageF32(pMessage->data(), 16, 0.0f);
        WriteMessageF32(pMessage->data(), 20, z);
        return true;
    }
    if (EqualNoCase(word, "attack")) {
        int64_t nTarget = 0;
        if (!r.Int("target id", 0, 65535, &nTarget) || !r.Ids(&ids)) return false;
        *pMessage = IdListMessage(CMD_ATTACK, 18, ids);
        WriteMessageU16(pMessage->data(), 12, uint16_t(nTarget));
        return true;
    }
    if (EqualNoCase(word, "stance")) {
        int64_t nMode = 0, nStance = 0;
        if (!r.Int("attack mode", INT32_MIN, INT32_MAX, &nMode) || !r.Int("stance", INT32_MIN, INT32_MAX, &nStance) ||
            !r.Ids(&ids))
            return false;
        *pMessage = IdListMessage(CMD_SET_ATTACK_MODE, 20, ids);
        PutI32(*pMessage, 12, int32_t(nMode));
        PutI32(*pMessage, 16, int32_t(nStance));
        return true;
    }
    if (EqualNoCase(word, "cancel")) {
        if (!r.Ids(&ids)) return false;
        *pMessage = IdListMessage(CMD_CANCEL, 12, ids);
        return true;
    }
    // The base: trucks raise their buildings, buildings fold up or turn, factories build,
    // workers take jobs.
    if (EqualNoCase(word, "build")) {
        int64_t nTruck = 0;
        float x = 0.0f, z = 0.0f, fHeading = 0.0f;
        if (!r.Int("truck id", 0, 65535, &nTruck) || !r.Float("x", &x) || !r.Float("z", &z)) return false;
        // The heading may be left out and is then 0. If a fourth argument is there it has to be a
        // number, and a fifth is refused by BuildCommands.
        if (r.More() && !r.Float("heading", &fHeading)) return false;
        *pMessage = NewMessage(CMD_TRUCK_ORDER, 42);
        // The id takes only 2 bytes, so the floats after it start at 14 and are not aligned to 4.
        // Bytes not written here, such as 18 to 21 between x and z, stay 0.
        WriteMessageU16(pMessage->data(), 12, uint16_t(nTruck));
        WriteMessageF32(pMessage->data(), 14, x);
        WriteMessageF32(pMessage->data(), 22, z);
        WriteMessageF32(pMessage->data(), 30, fHeading);
        return true;
    }
    if (EqualNoCase(word, "packup")) {
        if (!r.Ids(&ids)) return false;
        *pMessage = IdListMessage(CMD_HALT_WORK, 12, ids);
        return true;
    }
    if (EqualNoCase(word, "rotate")) {
        int64_t nBuilding = 0;
        float fHeading = 0.0f;
        if (!r.Int("building id", 0, 65535, &nBuilding) || !r.Float("heading", &fHeading)) return false;
        *pMessage = NewMessage(CMD_ROTATE_BUILDING, 30);
        WriteMessageU16(pMessage->data(), 12, uint16_t(nBuilding));
        WriteMessageF32(pMessage->data(), 18, fHeading);
        return true;
    }
    if (EqualNoCase(word, "produce")) {
        int64_t nFactory = 0, nKind = 0;
        if (!r.Int("factory id", 0, 65535, &nFactory) || !r.Int("unit kind", 0, INT32_MAX, &nKind)) return false;
        *pMessage = NewMessage(CMD_PRODUCE, 20);
        // The message order is kind, seat, factory, while the line names the factory first. The
        // seat is the one the script line began with, so a line cannot produce for another seat.
        PutI32(*pMessage, 12, int32_t(nKind));
        WriteMessageU16(pMessage->data(), 16, uint16_t(nSeat));
        WriteMessageU16(pMessage->data(), 18, uint16_t(nFactory));
        return true;
    }
    if (EqualNoCase(word, "assign")) {
        int64_t nBuilding = 0;
        if (!r.Int("building id", 0, 65535, &nBuilding) || !r.Ids(&ids)) return false;
        *pMessage = IdListMessage(CMD_ASSIGN_TO_BUILDING, 14, ids);
        WriteMessageU16(pMessage->data(), 12, uint16_t(nBuilding));
        return true;
    }
    if (EqualNoCase(word, "enter")) {
        int64_t nBuilding = 0;
        if (!r.Int("building id", 0, 65535, &nBuilding) || !r.Ids(&ids)) return false;
        *pMessage = IdListMessage(CMD_ENTER, 14, ids);
        WriteMessageU16(pMessage->data(), 12, uint16_t(nBuilding));
        return true;
    }
    if (EqualNoCase(word, "dig")) {
        if (!r.Ids(&ids)) return false;
        *pMessage = IdListMessage(CMD_TUNNEL_TOGGLE_DIGGING, 12, ids);
        return true;
    }
    if (EqualNoCase(word, "breakout")) {
        if (!r.Ids(&ids)) return false;
        *pMessage = IdListMessage(CMD_TUNNEL_BREAK_OUT, 12, ids);
        return true;
    }
    if (EqualNoCase(word, "initial")) {
        // KIND X Z, once for each unit: the units stand where the script puts them.
        std::vector<uint8_t> m = NewMessage(CMD_INITIAL_UNITS, kInitialUnitsSize);
        // The message has room for the full 300 units whatever the line holds; places not used
        // stay 0.
        PutI32(m, 12, nSeat);
        int n = 0;
        while (r.More()) {
            // Tested before the unit is read or written, so the last index is 299: its kind ends
            // at 1220, where the positions begin, and its position ends at 4820, the end of the
            // message.
            if (n == kMaxInitialUnits) return r.Fail("more than 300 initial units");
            int64_t nKind = 0;
            float x = 0.0f, z = 0.0f;
            if (!r.Int("unit kind", 0, INT32_MAX, &nKind) || !r.Float("x", &x) || !r.Float("z", &z)) return false;
            // Kinds and positions are two separate arrays with strides of 4 and 12 bytes. For the
            // second unit (n = 1) the kind goes to 24, x to 1232 and z to 1240; the float between
            // x and z stays 0.
            PutI32(m, 20 + 4 * size_t(n), int32_t(nKind));
            WriteMessageF32(m.data(), 1220 + 12 * size_t(n), x);
            WriteMessageF32(m.data(), 1228 + 12 * size_t(n), z);
            ++n;
        }
        if (n == 0) return r.Fail("no initial units");
        // The count comes before the arrays in the message but is known only after the loop.
        PutI32(m, 16, n);
        *pMessage = std::move(m);
        return true;
    }
    if (EqualNoCase(word, "raw")) {
        // TYPE and the body's bytes in hexadecimal: the message exactly as written.
        int64_t nType = 0;
        if (!r.Int("command type", 1, kLastCommandType, &nType)) return false;
        // The type is written in decimal, the bytes in hexadecimal: "raw 5 0a ff" makes a message
        // of type 5 with the two body bytes 10 and 255. The head is made by NewMessage, so its
        // size field fits the body.
        std::vector<uint8_t> body;
        while (r.More()) {
            const std::string& b = r.words[r.nNext++];
            char* pEnd = nullptr;
            const unsigned long v = std::strtoul(b.c_str(), &pEnd, 16);
            // One digit is enough, so "7" is the byte 7. The length limit also keeps the value
            // within one byte for plain hex digits.
            if (b.empty() || b.size() > 2 || *pEnd != '\0') return r.Fail("byte \"" + b + "\" is not two hex digits");
            body.push_back(uint8_t(v));
        }
        *pMessage = NewMessage(int32_t(nType), kGameMessageHeaderSize + body.size());
        std::copy(body.begin(), body.end(), pMessage->begin() + kGameMessageHeaderSize);
        return true;
    }
    return r.Fail("unknown command \"" + word +
                  "\" (move, attack, stance, cancel, build, packup, rotate, produce, assign, enter, dig, breakout, initial, load, unload, "
                  "prepareunload, cancelunload, unloadamount, minepoints, arm, drift, raw)");
}

// Changes the seat directly and reports without a line number, which ParseMatchFile adds. A key
// given again overwrites the earlier value, except that Units, EmptyUnits and Stock add to what is
// there.
bool ReadSeatKey(MatchSeat& seat, const std::string& key, const std::string& value, std::string* pError)
{
    int64_t n = 0;
    if (EqualNoCase(key, "Kind")) {
        if (EqualNoCase(value, "scripted")) seat.kind = SeatKind::Scripted;
        else if (EqualNoCase(value, "idle")) seat.kind = SeatKind::Idle;
        else if (EqualNoCase(value, "computer")) seat.kind = SeatKind::Computer;
        else if (EqualNoCase(value, "spectator")) seat.kind = SeatKind::Spectator;
        else return (*pError = "a seat is scripted, idle, computer or spectator, not \"" + value + "\"", false);
        return true;
    }
    if (EqualNoCase(key, "Team")) {
        // The lower bound is 1 because 0 stands for "no team" in the later checks and in
        // FillSetup.
        if (!ParseInt(value, 1, kSetupSlots, &n)) return (*pError = "Team is a number from 1 to 8", false);
        seat.nTeam = int32_t(n);
        return true;
    }
    if (EqualNoCase(key, "Models")) {
        if (!ParseInt(value, 1, 4, &n)) return (*pError = "Models is a model set from 1 to 4", false);
        seat.nModels = int32_t(n);
        return true;
    }
    if (EqualNoCase(key, "Briefing")) {
        if (!ParseInt(value, -1, 99, &n)) return (*pError = "Briefing is a number from -1 to 99", false);
        seat.nBriefing = int32_t(n);
        return true;
    }
    if (EqualNoCase(key, "Country")) {
        if (!ParseInt(value, 1, 32, &n)) return (*pError = "Country is a number from 1 to 32", false);
        seat.nCountry = int32_t(n);
        return true;
    }
    if (EqualNoCase(key, "CamoId")) {
        if (!ParseInt(value, -1, 1000, &n)) return (*pError = "CamoId is a number from -1 to 1000", false);
        seat.nCamoId = int32_t(n);
        return true;
    }
    if (EqualNoCase(key, "Camo") || EqualNoCase(key, "Insignia")) {
        // The limit of 12 is the same number of characters FillSetup copies into the set-up, so an
        // accepted name is not cut there.
        if (!IsPlainName(value, 12)) return (*pError = key + " is a plain name of at most 12 characters", false);
        (EqualNoCase(key, "Camo") ? seat.strCamo : seat.strInsignia) = value;
        return true;
    }
    if (EqualNoCase(key, "Units") || EqualNoCase(key, "EmptyUnits")) {
        // KIND X Z, once for each unit.
        const std::string name = EqualNoCase(key, "Units") ? "Units" : "EmptyUnits";
        std::istringstream in(value);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.empty() || words.size() % 3 != 0)
            return (*pError = name + " is a list of KIND X Z, three words for each unit", false);
        // Both keys fill the same list and may be repeated, so the units already placed count
        // towards the limit. A list of 6 words adds 2.
        if (seat.units.size() + words.size() / 3 > kMaxPlacedUnits)
            return (*pError = "Units and EmptyUnits place at most " + std::to_string(kMaxPlacedUnits) + " units", false);
        for (size_t i = 0; i < words.size(); i += 3) {
            PlacedUnit u;
            if (!ParseInt(words[i], 0, 154, &n))
                return (*pError = name + ": kind \"" + words[i] + "\" is not from 0 to 154", false);
            u.nKind = int32_t(n);
            if (!ParseFloat(words[i + 1], &u.x) || !ParseFloat(words[i + 2], &u.z))
                return (*pError = name + ": the position of kind " + words[i] + " is not two numbers", false);
            // The flag is the one difference between the two keys; order and limit are shared.
            u.bEmpty = name == "EmptyUnits";
            seat.units.push_back(u);
        }
        return true;
    }
    if (EqualNoCase(key, "Stock")) {
        // KIND RESOURCE AMOUNT, once for each stock; the resource by its report name, a blank
        // written as "_" ("iron_ore").
        std::istringstream in(value);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.empty() || words.size() % 3 != 0)
            return (*pError = "Stock is a list of KIND RESOURCE AMOUNT, three words for each stock", false);
        for (size_t i = 0; i < words.size(); i += 3) {
            PlacedStock stock;
            if (!ParseInt(words[i], 0, 154, &n))
                return (*pError = "Stock: kind \"" + words[i] + "\" is not from 0 to 154", false);
            stock.nKind = int32_t(n);
            // A code below 0 marks "not found" after the search.
            stock.nResource = -1;
            for (const ReportResource& r : g_aReportResources) {
                // The line was split at blanks, so a name of two words could not arrive whole. The
                // table's names are changed to the written form, "iron ore" to "iron_ore", and
                // then compared without regard to case.
                std::string name = r.pszName;
                std::replace(name.begin(), name.end(), ' ', '_');
                if (EqualNoCase(words[i + 1], name.c_str())) stock.nResource = r.nCode;
            }
            if (stock.nResource < 0)
                return (*pError = "Stock: resource \"" + words[i + 1] +
                                  "\" is not steel, ammunition, fuel, oil, power, coal, iron_ore or phosnit",
                        false);
            if (!ParseInt(words[i + 2], 0, 100000000, &n))
                return (*pError = "Stock: amount \"" + words[i + 2] + "\" is not from 0 to 100000000", false);
            stock.nAmount = int32_t(n);
            // Looks through the stocks of earlier Stock lines as well as those earlier in this
            // one. The same kind with another resource is allowed.
            for (const PlacedStock& other : seat.stocks)
                if (other.nKind == stock.nKind && other.nResource == stock.nResource)
                    return (*pError = "Stock: kind " + words[i] + " has its " + words[i + 1] + " given twice", false);
            seat.stocks.push_back(stock);
        }
        return true;
    }
    *pError = "unknown seat key \"" + key + "\"";
    return false;
}

} // namespace

bool IsPlainName(const std::string& name, size_t nMax)
{
    // An empty name is refused here, so callers need no test of their own for it.
    if (name.empty() || name.size() > nMax) return false;
    if (name.find_first_of("/\\:") != std::string::npos || name.find("..") != std::string::npos) return false;
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
    // negative and be taken for control characters.
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20; });
}

bool ParseMatchFile(const std::string& text, MatchFile* pOut, std::string* pError)
{
    // Everything is gathered in a local and moved to *pOut at the two successful ends, so a failed
    // parse leaves *pOut as it was.
    MatchFile m;
    m.settings.SetDefaults();
    int64_t nFormat = 2;
    bool bPlayersGiven = false;
    std::string strProfile;
    std::string strProfileName;
    bool bProfileNamed = false;
    bool bMatchKeys = false, bProfileSection = false, bSeatSection = false;
    std::string section;
    std::istringstream in(text);
    std::string line;
    int nLine = 0;
    // Captures nLine by reference and so names the line being read. The checks after the loop
    // write *pError themselves, since nLine would then be the last line of the text.
    auto fail = [&](const std::string& why) {
        *pError = "line " + std::to_string(nLine) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++nLine;
        // A comment starts at the first "#" or ";" wherever it stands, so no value can contain
        // either. Trimming after the cut also removes the blanks before the comment.
        const size_t nComment = line.find_first_of("#;");
        line = Trim(nComment == std::string::npos ? line : line.substr(0, nComment));
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']') return fail("a section name ends with \"]\"");
            section = Trim(line.substr(1, line.size() - 2));
            // Exactly "Seat" and one digit, 0 to 7 with eight slots. That digit is used as an
            // index into aSeats below and when the keys are read, without another range check.
            const bool bSeat = section.size() == 5 && strncasecmp(section.c_str(), "Seat", 4) == 0 &&
                               section[4] >= '0' && section[4] < char('0' + kSetupSlots);
            if (!bSeat && !EqualNoCase(section, "Match") && !EqualNoCase(section, "Profile") &&
                !EqualNoCase(section, "Script"))
                return fail("unknown section [" + section + "] (Match, Profile, Seat0..Seat7, Script)");
            // Only Profile is left after these exclusions. The heading alone sets the flag, even
            // if no key follows.
            if (!bSeat && !EqualNoCase(section, "Match") && !EqualNoCase(section, "Script")) bProfileSection = true;
            if (bSeat) {
                bSeatSection = true;
                MatchSeat& seat = m.aSeats[section[4] - '0'];
                // None means that no heading for this seat has been seen. The kind becomes Idle at
                // once, so a heading without keys still makes a seat and a second heading is
                // noticed. No value of Kind leads back to None.
                if (seat.kind != SeatKind::None) return fail("[" + section + "] is given twice");
                seat.kind = SeatKind::Idle;
            }
            continue;
        }
        if (section.empty()) return fail("text before the first section");
        // Script lines are split at blanks and have no KEY=VALUE form, so they must branch off
        // before the search for "=".
        if (EqualNoCase(section, "Script")) {
            Reader r;
            r.pError = pError;
            std::istringstream words(line);
            for (std::string w; words >> w;) r.words.push_back(w);
            int64_t nSlice = 0, nSeat = 0;
            std::string why;
            // Reader messages go to a local first, because fail puts the line number in front of
            // them.
            r.pError = &why;
            if (!r.Int("slice", 0, kMaxScriptSlice, &nSlice) || !r.Int("seat", 0, kSetupSlots - 1, &nSeat))
                return fail(why);
            if (!r.More()) return fail("a command follows the seat");
            std::vector<ScriptCommand> commands;
            if (!BuildCommands(r, int(nSeat), &commands)) return fail(why);
            // One line can give several commands, and each gets the line's slice, seat and number.
            // The number is kept for the checks after the loop, which may refuse the command long
            // after its line was read.
            for (ScriptCommand& c : commands) {
                if (c.message.size() > kNetworkBundleCapacity) return fail("the command is larger than a slice may carry");
                c.nLine = nLine;
                c.nSlice = int32_t(nSlice);
                c.nSeat = int(nSeat);
                m.script.push_back(std::move(c));
            }
            continue;
        }
        const size_t nEq = line.find('=');
        if (nEq == std::string::npos) return fail("a key line is KEY=VALUE");
        const std::string key = Trim(line.substr(0, nEq));
        const std::string value = Trim(line.substr(nEq + 1));
        std::string why;
        if (EqualNoCase(section, "Match")) {
            // Records the keys that a set-up file would supply itself. Seed is not one of them and
            // may stand beside Setup.
            if (!EqualNoCase(key, "Setup") && !EqualNoCase(key, "Seed")) bMatchKeys = true;
            if (EqualNoCase(key, "Setup")) {
                if (!IsPlainName(value, 255)) return fail("Setup is the plain name of a file beside the match file");
                m.strSetupFile = value;
            } else if (EqualNoCase(key, "Seed")) {
                int64_t nSeed = 0;
                if (!ParseInt(value, 1, INT32_MAX, &nSeed)) return fail("Seed is a number from 1 to 2147483647");
                m.nSeed = int32_t(nSeed);
            } else if (EqualNoCase(key, "Level")) {
                // One byte of the field is kept for the terminating zero, as the name is copied
                // there by memcpy below.
                if (!IsPlainName(value, sizeof(m.settings.m_szLandscapeName) - 1))
                    return fail("Level is a plain name (no \"/\", \"\\\", \":\" or \"..\") of at most 63 characters");
                m.strLevel = value;
            } else if (EqualNoCase(key, "Format")) {
                if (!ParseInt(value, 1, 3, &nFormat)) return fail("Format is 1, 2 or 3");
            } else if (EqualNoCase(key, "Profile")) {
                // The name the game type menu gives the set-up from the profile's section.
                if (value.size() > kProfileNameChars ||
                    std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
                    return fail("Profile is a name of at most 63 characters");
                strProfileName = value;
                // An empty name is allowed, so a flag is needed to tell "Profile=" from a missing
                // key.
                bProfileNamed = true;
            } else {
                return fail("unknown key \"" + key + "\" in [Match] (Level, Format, Profile, Setup, Seed)");
            }
        } else if (EqualNoCase(section, "Profile")) {
            if (key.empty()) return fail("a profile key has a name");
            // The line is rebuilt from the trimmed parts, so the profile reader sees neither
            // comments nor blanks around the "=".
            strProfile += key + "=" + value + "\n";
            if (EqualNoCase(key, "Arena.Players")) bPlayersGiven = true;
        } else {
            // Match, Profile and Script have been dealt with, so the section is a seat and
            // section[4] its digit.
            if (!ReadSeatKey(m.aSeats[section[4] - '0'], key, value, &why)) return fail(why);
        }
    }
    // This way out leaves level, settings and seats unset; ReadMatchFile fills them through
    // TakeMatchSetup. The checks below, which need seats, do not apply.
    if (!m.strSetupFile.empty()) {
        // The set-up brings the level, the settings and the seats.
        if (bMatchKeys || bProfileSection || bSeatSection)
            return (*pError = "a match played from a set-up file (Setup=) takes its level, settings and seats from "
                              "it: no other [Match] key, no [Profile] and no [SeatN]",
                    false);
        for (const ScriptCommand& c : m.script)
            if (c.nSeat != 0)
                return (*pError = "line " + std::to_string(c.nLine) + ": the human of a set-up file sits in seat 0",
                        false);
        // Stable, because commands of the same slice must keep the order of the file; that
        // includes the several commands of one minepoints line.
        std::stable_sort(m.script.begin(), m.script.end(),
                         [](const ScriptCommand& a, const ScriptCommand& b) { return a.nSlice < b.nSlice; });
        *pOut = std::move(m);
        return true;
    }
    if (m.strLevel.empty()) return (*pError = "the match file names no level ([Match] Level=NAME)", false);
    // The format decides which keys a profile holds; a Skirmish profile is read as the
    // set-up screens read it.
    m.settings.m_nGameFormat = int32_t(nFormat);
    if (!ReadProfile(strProfile, &m.settings, pError)) return false;
    // Done after ReadProfile, so the name from [Match] wins over one the reader may have stored.
    // Clearing the whole field first leaves no rest of a longer name behind.
    if (bProfileNamed) {
        std::memset(m.settings.m_szProfileName, 0, sizeof m.settings.m_szProfileName);
        std::memcpy(m.settings.m_szProfileName, strProfileName.data(), strProfileName.size());
    }
    std::memset(m.settings.m_szLandscapeName, 0, sizeof m.settings.m_szLandscapeName);
    std::memcpy(m.settings.m_szLandscapeName, m.strLevel.data(), m.strLevel.size());

    // Humans first, then computers, without gaps.
    int nSeats = 0;
    while (nSeats < kSetupSlots && m.aSeats[nSeats].kind != SeatKind::None) ++nSeats;
    // nSeats stops at the first absent seat. With Seat0 and Seat2 given it is 1, and the loop
    // reports [Seat2].
    for (int i = nSeats; i < kSetupSlots; ++i)
        if (m.aSeats[i].kind != SeatKind::None)
            return (*pError = "the seats are numbered from 0 without gaps ([Seat" + std::to_string(i) + "])", false);
    const auto seatError = [pError](int nSeat, const std::string& why) {
        *pError = "[Seat" + std::to_string(nSeat) + "]: " + why;
        return false;
    };
    m.bSpectator = m.aSeats[0].kind == SeatKind::Spectator;
    // The spectator is skipped and so counts neither as a human nor as a computer. Scripted and
    // idle seats both count as human.
    for (int i = m.bSpectator ? 1 : 0; i < nSeats; ++i) {
        const MatchSeat& seat = m.aSeats[i];
        if (seat.kind == SeatKind::Spectator) return seatError(i, "only [Seat0] may be a spectator");
        const bool bHuman = seat.kind != SeatKind::Computer;
        if (bHuman && m.bSpectator)
            return seatError(i, "a spectator in [Seat0] leaves the match to computer players: no human seat follows");
        // A computer counted so far can only have come from a lower seat. This keeps the humans at
        // 0 to nHumans - 1 and the computers directly after them, which FillSetup relies on.
        if (bHuman && m.nComputers > 0) return seatError(i, "human seats come before computer seats");
        (bHuman ? m.nHumans : m.nComputers) += 1;
    }
    // Checked only now because the Stock line may stand before the Units line. Units and
    // EmptyUnits are in one list, so either can hold the unit.
    for (int i = 0; i < nSeats; ++i)
        for (const PlacedStock& stock : m.aSeats[i].stocks)
            if (std::none_of(m.aSeats[i].units.begin(), m.aSeats[i].units.end(),
                             [&stock](const PlacedUnit& u) { return u.nKind == stock.nKind; }))
                return seatError(i, "Stock: the seat places no unit of kind " + std::to_string(stock.nKind));
    if (m.bSpectator) {
        if (m.nComputers < 2) return seatError(0, "a spectator watches at least two computer players");
        if (!m.aSeats[0].units.empty() || m.aSeats[0].nTeam != 0)
            return seatError(0, "a spectator has neither units nor a team");
    } else if (m.nHumans == 0) {
        return (*pError = "the match has no human seat ([Seat0] is scripted, idle or spectator)", false);
    }
    // The game makes teams of the humans of a network game; computer players play alone.
    for (int i = 0; i < nSeats; ++i) {
        if (m.aSeats[i].nTeam == 0 || m.aSeats[i].kind == SeatKind::Spectator) continue;
        if (m.aSeats[i].kind == SeatKind::Computer)
            return seatError(i, "Team: a computer player always plays as a side of its own");
        if (m.nHumans < 2)
            return seatError(i, "Team: teams are made in a match of several humans; one human plays alone");
    }
    const int nPlayers = m.nHumans + m.nComputers;
    // Without Arena.Players the count follows the seats: two humans and three computers give 5. A
    // spectator is not in it, and a count written in the profile is left alone.
    if (!bPlayersGiven) m.settings.m_nPlayerCount = nPlayers;
    for (const ScriptCommand& c : m.script)
    {
        // A seat's section may come after [Script], so its kind can be tested only here. A seat
        // without a section is None and is refused as well.
        if (m.aSeats[c.nSeat].kind != SeatKind::Scripted)
            return (*pError = "line " + std::to_string(c.nLine) + ": seat " + std::to_string(c.nSeat) +
                              " is not a scripted seat",
                    false);
        // The game host's world is the one the others are repaired to: only another human's
        // machine of a network match drifts.
        if (c.bDrift && (c.nSeat == 0 || m.nHumans < 2))
            return (*pError = "line " + std::to_string(c.nLine) +
                              ": drift is a guest's, seat 1 or above of a match of several humans",
                    false);
    }
    // Without a human the seats after the spectator are the players, from player 0 on.
    if (m.bSpectator) {
        // The computers from Seat1 and Seat2 become players 0 and 1, so the seats again start at 0
        // without a gap. No script command needs renumbering: a spectator match has no scripted
        // seat, so the loop above has refused any command.
        for (int i = 0; i + 1 < kSetupSlots; ++i) m.aSeats[i] = std::move(m.aSeats[i + 1]);
        m.aSeats[kSetupSlots - 1] = MatchSeat();
    }
    std::stable_sort(m.script.begin(), m.script.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.nSlice < b.nSlice; });
    *pOut = std::move(m);
    return true;
}

// Success means that the match file and, if one is named, its set-up file were both read. When the
// set-up file fails, *pOut already holds the parsed script and seed, so its contents count only if
// the result is true.
bool ReadMatchFile(const std::string& path, MatchFile* pOut, std::string* pError)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return (*pError = "cannot read the match file " + path, false);
    std::ostringstream text;
    text << file.rdbuf();
    if (!ParseMatchFile(text.str(), pOut, pError)) {
        *pError = path + ": " + *pError;
        return false;
    }
    if (pOut->strSetupFile.empty()) return true;
    const size_t nSlash = path.find_last_of('/');
    // The slash is kept in the prefix: "runs/a.txt" with Setup=b.bin gives "runs/b.bin". A path
    // without a slash gives the bare name, looked up in the current folder.
    const std::string setupPath = (nSlash == std::string::npos ? std::string() : path.substr(0, nSlash + 1)) + pOut->strSetupFile;
    std::ifstream setupFile(setupPath, std::ios::binary);
    if (!setupFile) return (*pError = path + ": cannot read its set-up file " + setupPath, false);
    std::ostringstream bytes;
    bytes << setupFile.rdbuf();
    const std::string setup = bytes.str();
    std::string why;
    // The messages of TakeMatchSetup start with a verb ("is damaged", "holds 3 humans"), so that
    // they complete this sentence.
    if (!TakeMatchSetup(reinterpret_cast<const uint8_t*>(setup.data()), setup.size(), pOut, &why))
        return (*pError = path + ": the set-up file " + setupPath + " " + why, false);
    return true;
}

// All checks come before the first write to *pMatch, so a refused set-up leaves it unchanged. The
// script and the seed read from the match file are not touched.
bool TakeMatchSetup(const uint8_t* pBytes, size_t cbBytes, MatchFile* pMatch, std::string* pError)
{
    CGameSetup setup;
    std::string why;
    if (!setup.Read(pBytes, cbBytes, &why)) return (*pError = "is damaged: " + why, false);
    if (setup.m_bSavedGame) return (*pError = "is a saved game's set-up: a saved game is played with --load", false);
    if (setup.m_nHumans != 1)
        return (*pError = "holds " + std::to_string(setup.m_nHumans) +
                          " humans: the program writes a set-up file in a match of one human without network",
                false);
    const char* pszLevel = setup.m_Settings.m_szLandscapeName;
    // strnlen stops at the end of the field if the bytes hold no terminating zero. Such a name
    // fills the field and is then one character too long for the check below.
    const std::string level(pszLevel, strnlen(pszLevel, sizeof setup.m_Settings.m_szLandscapeName));
    if (!IsPlainName(level, sizeof setup.m_Settings.m_szLandscapeName - 1))
        return (*pError = "names a level that is not a plain name", false);
    MatchFile& m = *pMatch;
    m.strLevel = level;
    m.settings = setup.m_Settings;
    m.nHumans = 1;
    m.nComputers = setup.m_nComputers;
    m.bSpectator = false;
    for (int i = 0; i < kSetupSlots; ++i) m.aSeats[i] = MatchSeat();
    // Seat 0 is the one human and is made scripted, in line with the rule in ParseMatchFile that
    // the commands beside a set-up file are for seat 0.
    m.aSeats[0].kind = SeatKind::Scripted;
    // The number of computers comes from the file's bytes, so both loops also stop at kSetupSlots,
    // the end of the seat array.
    for (int i = 1; i <= m.nComputers && i < kSetupSlots; ++i) m.aSeats[i].kind = SeatKind::Computer;
    for (int i = 0; i <= m.nComputers && i < kSetupSlots; ++i) {
        const CSetupPlayer& p = setup.m_aPlayers[i];
        m.aSeats[i].nModels = p.m_nModels;
        // The player's m_nTeam is the seat's country, the same pairing FillSetup uses in the other
        // direction; the seat's nTeam stays as MatchSeat sets it.
        m.aSeats[i].nCountry = p.m_nTeam;
        m.aSeats[i].nCamoId = p.m_nCamoId;
        m.aSeats[i].strCamo.assign(p.m_szCamo, strnlen(p.m_szCamo, sizeof p.m_szCamo));
        m.aSeats[i].strInsignia.assign(p.m_szInsignia, strnlen(p.m_szInsignia, sizeof p.m_szInsignia));
    }
    // Kept whole because the seats take over only some of a player's fields. FillSetup hands out
    // this copy instead of building a set-up from the seats.
    m.setupFromFile = setup;
    m.bFromSetupFile = true;
    return true;
}

// The ids matter only for the team slots. They are not used for a set-up taken from a file or when
// no human names a team. If pSeatNetIds is given, it needs an entry for each human seat.
void MatchFile::FillSetup(CGameSetup* pSetup, int32_t nFirstNetId, const int32_t* pSeatNetIds) const
{
    if (bFromSetupFile) {
        *pSetup = setupFromFile;
        return;
    }
    pSetup->Reset();
    pSetup->m_Settings = settings;
    pSetup->m_nHumans = nHumans;
    pSetup->m_nComputers = nComputers;
    for (int i = 0; i < nHumans + nComputers; ++i) {
        const MatchSeat& seat = aSeats[i];
        CSetupPlayer& p = pSetup->m_aPlayers[i];
        p.m_nModels = seat.nModels;
        // A seat without a country gets its own number plus one, so seat 0 gets 1 and seat 3 gets
        // 4.
        p.m_nTeam = seat.nCountry > 0 ? seat.nCountry : i + 1;
        p.m_nCamoId = seat.nCamoId;
        p.m_nReserved = seat.nBriefing;
        std::memcpy(p.m_szCamo, seat.strCamo.data(), std::min<size_t>(seat.strCamo.size(), 12));
        std::memcpy(p.m_szInsignia, seat.strInsignia.data(), std::min<size_t>(seat.strInsignia.size(), 12));
    }
    // The team slots, in the order their first member sits; once one human names a team, every
    // human is in a slot (a human left out would be allied with every other left out).
    bool bTeams = false;
    for (int i = 0; i < nHumans; ++i) bTeams = bTeams || aSeats[i].nTeam != 0;
    if (!bTeams) return;
    // Team numbers run from 1 to kSetupSlots and are used directly as the index, hence the extra
    // element; index 0 is not used. -1 means that the team has no slot yet.
    int anSlotOfTeam[kSetupSlots + 1];
    std::fill(std::begin(anSlotOfTeam), std::end(anSlotOfTeam), -1);
    for (int i = 0; i < nHumans; ++i) {
        const int nTeam = aSeats[i].nTeam;
        // With the teams 2, none, 2 for seats 0 to 2, seat 0 opens slot 0 as "Team 2", seat 1
        // opens slot 1 as "Seat 1", and seat 2 finds slot 0 in the table and joins it.
        int nSlot = nTeam > 0 ? anSlotOfTeam[nTeam] : -1;
        if (nSlot < 0) {
            nSlot = pSetup->m_nTeams++;
            // A human without a team is not entered in the table, so the next one without a team
            // gets a slot of its own instead of joining this one.
            if (nTeam > 0) anSlotOfTeam[nTeam] = nSlot;
            CSetupTeam& slot = pSetup->m_aTeams[nSlot];
            const std::string name = nTeam > 0 ? "Team " + std::to_string(nTeam) : "Seat " + std::to_string(i);
            std::memcpy(slot.m_szName, name.data(), std::min(name.size(), sizeof slot.m_szName - 1));
        }
        CSetupTeam& slot = pSetup->m_aTeams[nSlot];
        // A member of 0 marks a free place, so the ids given to this method must not be 0. There
        // are at most kSetupSlots humans and each is entered once, so a slot cannot run out of
        // places.
        int m = 0;
        while (m < kSetupSlots && slot.m_anMembers[m] != 0) ++m;
        // Without a list the ids count up by seat: with nFirstNetId 100, seat 2 is entered as 102.
        slot.m_anMembers[m] = pSeatNetIds ? pSeatNetIds[i] : nFirstNetId + i;
    }
}
