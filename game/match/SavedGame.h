// Saved games: a match restored in the middle from a ".sav" file of the data folder. The
// file holds, in order: the game set-up, the version word V, the clock and the random
// state, the resource piles, the economy's global tables and offers, the unit designs the
// players added in the match (from version 3 on), every object (its object record, then its
// own record, and from version 5 on the rest of its state), the transit registry and the
// links, the players (with their production plans, base plans and computer players) and the
// light state; then our own part 20, the match-wide values that a restored match must go on
// from (the turn-around side counter, the object index cursors, the transport request queues,
// the trees and rocks, the grid's flags and the like, the projectiles in flight with their
// tracks, the game rules' own state and, from version 5 on, the computer players' shared
// draws and the commands queued for the next slice); from version 4 on the file ends with the
// CRC-32 of every byte before it. From version 5 on the file holds everything the world's
// checksums, its slices and the computer players read, so a restored match runs on exactly
// as the saved one; the object record, with the rest of the object's state, is also what the
// resynchronisation is to exchange.
//
// Saved games come from outside: the reader checks the CRC-32 first, then every count, index
// and length before it uses it, and every float (a number that is not finite, which a CRC-32
// does not find when a writer wrote it, is damage), and refuses a damaged file whole with a
// clear error. What it takes is what the writer could have written: a file read, written and
// read again is taken again.
#pragma once

#include "win/windows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CGameObject;
class CRecordReader;
struct CGameSetup;

// The version word V that this program writes and reads; the loaders of the object classes,
// the transit registry, the piles and the players get it as their length argument. Version 3
// files hold the designs added in the match before the objects; version 2 files have none.
// Version 4 files are version 3 files followed by the CRC-32 (zlib's) of all bytes before it.
// Version 5 files (kWholeStateRecordVersion) add the rest of every object's state behind its
// record and hold the whole state of the players and the computer players; the armed units'
// and the buildings' values that part 20 held before are in their records' rests.
// Version 6 files (kWaitingOrdersVersion) add the computer players' orders that wait for the
// start of the next slice after the commands queued for it.
// Version 7 files (kChildSquaresVersion) end with the squares of the objects' children that
// are not their parents' squares.
constexpr int32_t kWaitingOrdersVersion = 6;
constexpr int32_t kChildSquaresVersion = 7;
constexpr int32_t kSavedGameVersion = 7;
// The oldest version this program still reads (version 2 records of aircraft hold no dive flag).
// Versions 2 and 3 carry no CRC-32 and are read as before.
constexpr int32_t kOldestSavedGameVersion = 2;
constexpr int32_t kFirstCheckedSavedGameVersion = 4;
constexpr size_t kSavedGameCrcBytes = 4;
constexpr size_t kLightStateBytes = 116;
constexpr int kMaxSavedOffers = 20;
constexpr uint16_t kEndOfLinkList = 0xFFFF;
constexpr int32_t kEndOfObjectList = -1;
// A larger file is refused unread (8192 objects of a few kilobytes each fit well).
constexpr size_t kMaxSavedGameBytes = 256u << 20;

// The path of a saved game: the data folder, the name and ".sav". False when the name is
// not a plain name (empty, a separator, a colon or "..").
bool MakeSavedGamePath(const char* pszName, std::string* pstrPath);

// Writes the bytes to the path through a temporary file ("<path>.new") that then replaces it,
// so that a failed write leaves the old file as it was. False, with the reason, otherwise.
bool WriteFileAtomically(const std::string& strPath, const std::vector<uint8_t>& bytes, std::string* pstrError);

// Opens a saved game: GENERIC_READ opens an existing file for shared reading; any other
// access creates or truncates it for shared writing. The invalid handle value on failure
// (also for a name that is not a plain name).
HANDLE OpenSavedGameFile(const char* pszName, DWORD dwAccess);

// The object record of one object (also the resynchronisation dump's): unit record index, index,
// owner, position, orientation, given flag, first owner, paratrooper and projectile flags,
// and for a construction truck the kind it carries.
void WriteObjectRecord(std::vector<uint8_t>& out, const CGameObject* pObject);
// Reads the rest of an object record whose unit record index was read already and builds its
// object. Null, with *pbFailed false, for a projectile (nothing more follows). Null with
// *pbFailed true and the reason in *pstrError for a damaged record (short, an owner, unit record
// or object index out of range, an index in use, an unknown type code): the caller must
// give up the whole file, since the object's own record cannot be skipped.
CGameObject* ReadObjectRecord(CRecordReader& in, int32_t nSpecIndex, bool* pbFailed, std::string* pstrError);
// What an object record says before anything is built: its fields, checked as ReadObjectRecord
// checks them but for the index's being free. False with the reason for a damaged record; a
// projectile's has bProjectile set and nothing after it.
struct UnitSpec;
struct ObjectRecordHead {
    uint16_t oi = 0;
    uint16_t wOwner = 0;
    float af[6] = {};
    int32_t nOrder = 0, bGiven = 0, nFirstOwner = 0, bParatrooper = 0, bProjectile = 0;
    int32_t nSpecIndex = 0;
    int nBirthOwner = 0;
    const UnitSpec* pSpec = nullptr;
    int32_t nType = 0;
    int32_t nCarried = 0;
};
bool ReadObjectRecordHead(CRecordReader& in, int32_t nSpecIndex, ObjectRecordHead* pHead, std::string* pstrError);

// An object of a projectile's type code (its record says so and holds nothing more).
bool IsProjectileType(uint32_t dwType);

// The whole record of one object as the saved game and the resynchronisation hold it: the
// object record, then (but for a projectile) the object's own record and the rest of its state.
void WriteWholeObject(std::vector<uint8_t>& out, const CGameObject* pObject);
// Reads one whole record of this program's version and builds its object. Null with
// *pbFailed false for a projectile. With *pbFailed true the record is damaged (the reason in
// *pstrError); an object already built for it (returned, else null) is in the table and
// the caller must remove it.
CGameObject* ReadWholeObject(CRecordReader& in, bool* pbFailed, std::string* pstrError);
// Reads an object's tunnel reference (this program's version); false with the reason for a
// damaged one or one that names no item of the transit registry.
bool ReadObjectTunnelReference(CRecordReader& in, CGameObject* pObject, int32_t nVersion, std::string* pstrError);
// A child (a turret) takes its parent's square only when the parent updates it, so a parent
// that moved on since then stands on another square than its children.
// Gives every child under the parents (their children's children too) its parent's square.
void GiveChildrenTheirParentsSquares(std::vector<CGameObject*> parents);
// The squares of the children under the objects tops that are not their parents' squares:
// int32 C, then C x (u16 object index, u16 the child's place among that object's children,
// depth first, u16 square).
void WriteChildSquares(std::vector<uint8_t>& out, const std::vector<const CGameObject*>& tops);
// Reads such a list and gives each child its square (after its parent's was given it). With
// pabTops, only children of the objects it marks may be named. False, with the reason and no
// square changed, for a damaged list (a count the data does not hold, an object that is not
// there or not marked, a place beyond its children, a square the level has not).
bool ReadChildSquares(CRecordReader& in, const std::vector<bool>* pabTops, std::string* pstrError);
// What a world whose objects aRestored were read again makes anew from them: the children's
// squares of those objects (their parents'), the object index cursors, the doors' exit queues.
void AfterObjectsRestored(const std::vector<uint16_t>& aRestored);

// The whole saved game of the running match, parts 1 to 20 with the added designs, and its
// CRC-32 last.
void WriteSavedGame(std::vector<uint8_t>& out);
// The CRC-32 a saved game ends with, of the bytes before it.
uint32_t SavedGameCrc(const uint8_t* pData, size_t cbData);
// Writes a fresh CRC-32 over the last bytes of a checked saved game (version 4 on) that was
// changed on purpose (the tests' and the fuzz targets' damaged files); other bytes are left.
void ResealSavedGame(std::vector<uint8_t>& file);
// Writes the saved game of the running match to the data folder under the name: a new
// file renamed over the old one, so a saved game is never half-written. False, with the
// reason in *pstrError, when the name is not plain or the file cannot be written.
bool SaveGameToFile(const char* pszName, std::string* pstrError = nullptr);
// Reads a whole saved game at any path (the match runner's); false with the reason when
// it cannot be read or is larger than any saved game.
bool ReadSavedGameBytes(const std::string& strPath, std::vector<uint8_t>* pBytes, std::string* pstrError = nullptr);
// The same at any path (the match runner's): a new file renamed over the old one.
bool WriteSavedGameFile(const std::string& strPath, std::string* pstrError = nullptr);

// Parts 2 to 20 read into the running match (the set-up was read and the match started),
// from a reader over the whole file, its CRC-32 checked first. False, with the reason in
// *pstrError, for a damaged file; the caller ends the match.
bool ReadGlobalData(CRecordReader& in, std::string* pstrError = nullptr);

// Opens and reads a saved game; with bStart the match is started from its set-up. 1 on
// success, 0 when the file cannot be opened or is damaged (a match already started from it
// is ended and the front end shown again).
int BeginSavedGame(const char* pszName, bool bStart);
// The same from bytes in memory (the runner's and the tests' road); the reason for a
// refusal goes to *pstrError.
int BeginSavedGameFromBytes(const uint8_t* pData, size_t cbData, bool bStart, std::string* pstrError);
// Whether the bytes are a sound saved game in every part that can be checked without a
// match (the set-up, the counts and the fixed blocks). Used before a match is started, so
// that a damaged head never starts one.
bool CheckSavedGameHead(const uint8_t* pData, size_t cbData, CGameSetup* pSetup, std::string* pstrError);

// The "Load a Game" dialog, then BeginSavedGame on the chosen name: 1 on success, 0 when
// cancelled or when the file cannot be loaded.
int LoadSavedGame();

// The light state kept for the next save goes back to zero (with the match's globals).
void ResetSavedGameState();
