// What an observer outside the world reads of it between slices: each object's checksum
// computed as the slice computes it, with every stored checksum put back, so that looking
// leaves the world as it was. The match runner's slice log and the program's own (a test
// tool's switch) are made of these.
#pragma once

#include <cstdint>
#include <string>

class CGameObject;

// The object's checksum as the slice computes it; the stored checksums of the object and its
// children stay as they were.
uint32_t ObservedChecksum(CGameObject* p);

// The checksum over a slice's objects: fold in each object's index and checksum, in chain order.
constexpr uint32_t kSliceChecksumStart = 2166136261u;
inline uint32_t FoldSliceChecksum(uint32_t dwSum, uint32_t dwWord) { return (dwSum ^ dwWord) * 16777619u; }

// The slice log's block of the slice just run (g_nAISlice - 1): its slice line, then a line
// "  INDEX HHHHHHHH" per live object, in chain order.
std::string ObservedSliceBlock();
