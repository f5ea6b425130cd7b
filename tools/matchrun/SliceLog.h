// The slice log of a run: a text file, one block a slice, that lets a later run of the same
// match (a replay played back, another build) be compared slice by slice and object by object.
//
//   slice S time T checksum HHHHHHHH objects N
//     INDEX HHHHHHHH                  (one line per live object, in chain order)
//
// The first line is the runner's own slice line; each object line holds the object's index and
// checksum. Lines beginning with "#" and blank lines are comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SliceRecord;
struct ObjectState;

// The log's text for the slices of a run.
std::string FormatSliceLog(const std::vector<SliceRecord>& slices);
// Reads a log's text; only the object's index and checksum of each object are filled in.
// False with a message naming the line when it is malformed.
bool ParseSliceLog(const std::string& text, std::vector<SliceRecord>* pSlices, std::string* pError);
// Reads the log file; false with a message when it cannot be read or is malformed.
bool ReadSliceLog(const std::string& path, std::vector<SliceRecord>* pSlices, std::string* pError);
// Writes the log of the slices to path through a temporary file renamed into place, so an old
// log is never left half-rewritten; false with a message when it cannot be written.
bool WriteSliceLog(const std::string& path, const std::vector<SliceRecord>& slices, std::string* pError);

// The first slice where two lists of slices part (by game time, frame checksum and object
// count), and in it the first object that only one list has or that differs (both objects
// null when none does). With bWholeState the objects' whole states are compared, else their
// index and checksum. pA and pB are null when the lists agree; when one list is only longer,
// bLength is set and pA, pB are null.
struct SliceDifference {
    const SliceRecord* pA = nullptr;
    const SliceRecord* pB = nullptr;
    const ObjectState* pObjectA = nullptr;
    const ObjectState* pObjectB = nullptr;
    int32_t nObject = -1;
    bool bLength = false;
};
SliceDifference FindFirstDifference(const std::vector<SliceRecord>& a, const std::vector<SliceRecord>& b,
                                    bool bWholeState);

// Where a run and a log first part: the slice, the object (-1 when the slices differ as a
// whole) and a message naming both; nSlice is -1 when they agree.
struct LogDifference {
    int32_t nSlice = -1;
    int32_t nObject = -1;
    std::string strMessage;
};
// Compares a run with a log by slice number, game time, frame checksum and each object's index
// and checksum.
LogDifference CompareWithLog(const std::vector<SliceRecord>& run, const std::vector<SliceRecord>& log);
