// The packers of everything the game sends packed (lobby records and files, custom art,
// resynchronisation data): the program's own LZ77-style packer for small blocks and cabinets
// (one file, MSZIP) for larger ones. A packed length word says which was used.
//
// Packing and unpacking work in memory; the cabinet builder, which goes through files, gets a
// private folder of its own (owner-only) in the temporary folder for each call, removed before
// the call returns. Packed bytes are outside input: the unpackers check every item, distance,
// count and stored name, and a bad block unpacks to the count 0 and no bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Packed length word: bit 31 a cabinet, bit 30 the own packer's output, bits 0-29 the number
// of packed bytes; 0 is a failure without bytes.
constexpr uint32_t kPackedCabinet = 0x80000000u;
constexpr uint32_t kPackedOwn = 0x40000000u;
constexpr uint32_t kPackedCountMask = 0x3FFFFFFFu;

// First byte of the own format: the input follows unchanged, or items follow.
constexpr uint8_t kOwnStored = 0x80;
constexpr uint8_t kOwnPacked = 0x40;
// The own packer packs only inputs shorter than this; longer ones are stored.
constexpr uint32_t kOwnPackLimit = 32768;
// Its counts are 16-bit: the largest input it carries (stored in one byte more).
constexpr uint32_t kOwnMaxInput = 65534;
// The own unpacker's output never goes past this many bytes.
constexpr uint32_t kPackWorkBytes = 65536;
// Extra bytes PackBuffer's destination holds beyond the input's length.
constexpr uint32_t kPackSlackBytes = 6;
// Largest file a received cabinet may expand to.
constexpr uint32_t kMaxCabinetOutputBytes = 16u * 1024u * 1024u;
// Largest cabinet built here, and so the largest file packed.
constexpr uint32_t kMaxCabinetBytes = 104857600u;

// PackBlock's types: a cabinet first only for more than 512 bytes; the own packer, a cabinet
// only for 32,768 bytes or more; a cabinet first.
constexpr int kPackSmall = 1;
constexpr int kPackOwnFirst = 2;
constexpr int kPackCabinetFirst = 3;

// The own packer's table of last positions by hash (-1 empty), reset by every PackBuffer.
struct CPackHashTable {
    int16_t aPositions[4096];
    void Reset();
};

// Packs the low 16 bits of cbLength bytes into the own format; the destination holds at least
// cbLength + kPackSlackBytes bytes. The number of bytes written.
uint32_t PackBuffer(const uint8_t* pSource, uint8_t* pDest, uint32_t cbLength);
// Unpacks cbLength bytes of the own format (its low 16 bits) into pDest, which holds
// kPackWorkBytes bytes. The number of bytes produced; 0 for a block that is damaged: an item
// cut short, a distance past the bytes produced so far, or output past kPackWorkBytes.
uint32_t UnpackBuffer(const uint8_t* pSource, uint8_t* pDest, uint32_t cbLength);
// The packer's search at position i of n bytes (i + 3 <= n): true with the match's length
// (3 to 18) and position when the table's last position of the same hash starts one; the
// table then holds i for that hash in every case.
bool FindPackMatch(const uint8_t* pData, uint32_t i, uint32_t n, CPackHashTable* pTable, uint32_t* pnLength,
                   uint32_t* pnPosition);

// Packs cbLength bytes by the method the type chooses; *pBlock receives the packed bytes.
// The packed length word; 0 (and no bytes) when the data cannot be written out for a cabinet
// the type asks for, or when neither method can carry it.
uint32_t PackBlock(const uint8_t* pData, std::vector<uint8_t>* pBlock, uint32_t cbLength, int nType);
// Packs a file's contents: as a cabinet, or by PackBlock when that is shorter or the cabinet
// cannot be made. The packed length word, 0 on failure.
uint32_t PackFile(const char* pszPath, std::vector<uint8_t>* pBlock);
// Unpacks the packed bytes a length word describes (pData holds its count of bytes) into
// *pBlock. The number of bytes, 0 on failure (no bytes). A cabinet must hold one file with a
// plain file name that expands to at most kMaxCabinetOutputBytes; an own block must be
// at most kOwnMaxInput + 1 bytes.
uint32_t UnpackBlock(const uint8_t* pData, std::vector<uint8_t>* pBlock, uint32_t dwLengthWord);
// True for a length word received beside cbBytes packed bytes that describes them: one of
// the two methods and a count of exactly those bytes.
bool PackedLengthFits(uint32_t dwLengthWord, size_t cbBytes);

// A cabinet of the file's contents in *pBlock: its length with bit 31 set, 0 on failure.
uint32_t PackFileToCabinet(const char* pszPath, std::vector<uint8_t>* pBlock);
// Builds a cabinet of one file in one MSZIP folder, stored under the file path's name. The
// cabinet is written in the cabinet path's folder as its base name with ".CAB".
bool BuildCabinet(const char* pszCabinetPath, const char* pszFilePath);

// Whole files (the game's paths). ReadWholeFile refuses what is no file or is larger than
// kMaxCabinetBytes; GetFileLength is 0 for a file that cannot be opened; WriteWholeFile
// replaces a file and is true when every byte was written.
bool ReadWholeFile(const char* pszPath, std::vector<uint8_t>* pBlock);
uint32_t GetFileLength(const char* pszPath);
bool WriteWholeFile(const char* pszPath, const void* pData, uint32_t cbData);
