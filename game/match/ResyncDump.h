// The resynchronisation dump "resync.dat": the true state of the objects that the machines of a
// network game disagree on, as the game host writes it from its world and every machine
// applies it. Little-endian:
//   1. int32 D, then D x u16 object index: objects that must not exist;
//   2. int32 R, then R entries: u16 object index, the object's whole record (the saved game's
//      object record, the object's own record and the rest of its state);
//   3. R entries in the same order: u16 object index, the object's tunnel reference;
//   4. the squares of those objects' children that are not their parents' squares, as the
//      saved game ends with them (a child takes its parent's square only when the parent
//      updates it). A dump that ends after its links restores the children on their parents'
//      squares, as the programs before these squares did.
// The records are the saved game's of this program's version: both sides run one program.
// R counts the entries written: only objects that live (and are no projectiles) are.
//
// The dump comes from another machine: every count and index is checked, and a dump that is
// damaged anywhere is refused whole, the world left as it was before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kResyncFileName = "resync.dat";
// Neither list of the dump holds more objects than the table.
constexpr int32_t kMaxResyncEntries = 8192;
// The tenth resynchronisation of a match also clears the landscape's trees.
constexpr int32_t kResyncDecorationClearCount = 10;
// The generator's seed after every resynchronisation.
constexpr int32_t kResyncSeed = 1045;

// The dump of the world: the delete list as given (indices of 8192 or more are left out),
// then each object of the resend list that lives.
void WriteResyncDump(std::vector<uint8_t>& out, const std::vector<uint16_t>& aDelete,
                     const std::vector<uint16_t>& aResend);

// Applies a dump to the world: every object of the delete list that exists is removed, every
// restore entry replaces the object of its index (or makes it), the tunnel references are
// read, and the world's derived state (the chain of all objects, the index cursors) is made
// anew. A replaced object is the same object again: the other objects that its taking out
// made forget it are read again as they were before, and the birth phase stays where it was,
// so that the world outside the dump is left as it stood. An object read back in place (the same
// owner and unit record at its index) keeps the computer players' task and target slots it held,
// which the dump does not carry; one gone, or another object now, lets go of them. False, with
// the reason in *pstrWhy
// and the world's objects as they were, for a damaged dump. nLocalPlayer's restored objects
// are shown (made visible, their world transforms left as the dump has them).
bool ApplyResyncDump(const uint8_t* pData, size_t cbData, int nLocalPlayer, std::string* pstrWhy);

// What every machine does to its world around a resynchronisation, in the same order
// everywhere: the projectiles in flight go, the slice phase and the birth phase start again at
// 0, the generator is seeded with kResyncSeed; with bClearDecorations (the tenth) the trees go.
void ResetWorldForResync(bool bClearDecorations);

// The path of the dump in the data folder.
std::string ResyncFilePath();
