// The commands a saved game keeps for the next slice (the players' commands queued in the
// pending bundle and behind it, the computer players' orders waiting for the slice's start)
// are read back as every other record of the file is: each one's size must fit its type's
// row, and every float its type carries must lie inside it and be finite. A command that is
// not would be refused only when it ran, slices after the load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where a command type carries floats: nFloats floats from nOffset. With a count (a u16 or an
// int32 at nCountOffset, nCountBytes wide) there are as many such runs as it says, nStride
// bytes apart. nFloats kFloatsToTheEnd: every four bytes from nOffset to the message's end.
struct CommandFloats {
    int32_t nType = 0;
    int32_t nOffset = 0;
    int32_t nFloats = 0;
    int32_t nCountOffset = -1;
    int32_t nCountBytes = 0;
    int32_t nStride = 0;
};
constexpr int32_t kFloatsToTheEnd = -1;

// The rows of every command type that carries floats, a type's rows together.
const std::vector<CommandFloats>& AllCommandFloats();

// Whether one whole message of a saved command list is sound: its size fits its type's row
// (CommandHasItsShape), each nested bundle's messages are sound, and every float its type
// carries lies inside it and is finite (a number that is not finite is noted as every reader
// of saved records notes one). False with the reason in *pstrWhy.
bool IsSoundSavedCommand(const std::vector<uint8_t>& bytes, std::string* pstrWhy);
