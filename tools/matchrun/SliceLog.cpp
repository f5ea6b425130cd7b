/*
 * Turns the slices of a match run into a text log and back, and finds where two runs, or a run and
 * a log, first part. FormatSliceLog and ParseSliceLog are a pair: the parser accepts only the
 * exact spelling the formatter writes, plus blank lines and lines that begin with '#', so a change
 * to one needs the same change in the other. ReadSliceLog and WriteSliceLog put files around them.
 * A log keeps an object's index and checksum and nothing more, so CompareWithLog has
 * FindFirstDifference judge objects by those two, while a comparison of two runs in memory can ask
 * for the whole state.
 */
#include "SliceLog.h"

#include "MatchRun.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Without bWholeState only the index and checksum count, as these are all that a parsed log fills
// in. Comparing float bits means 0.0 and -0.0 differ, while two NaNs with the same bits are equal.
bool SameObject(const ObjectState& a, const ObjectState& b, bool bWholeState)
{
    // Field by field (the record has padding); floats by their bits.
    if (bWholeState)
        return a.nObject == b.nObject && a.nPlayer == b.nPlayer && a.dwType == b.dwType && a.dwState == b.dwState &&
               a.dwHitPoints == b.dwHitPoints && a.dwChecksum == b.dwChecksum && a.nContainedBy == b.nContainedBy &&
               a.dwSeenBy == b.dwSeenBy && a.dwLastSeen == b.dwLastSeen && a.dwTimeLastAI == b.dwTimeLastAI &&
               a.nNextAiToStep == b.nNextAiToStep && std::memcmp(a.afPosition, b.afPosition, sizeof a.afPosition) == 0 &&
               std::memcmp(&a.fHeading, &b.fHeading, sizeof a.fHeading) == 0;
    return a.nObject == b.nObject && a.dwChecksum == b.dwChecksum;
}

// A whole unsigned number of the text at *pp, up to nMax; moves past it.
bool ReadNumber(const char** pp, uint64_t nMax, int nBase, uint64_t* pn)
{
    // Works on a copy of the cursor, so *pp and *pn stay untouched when the number is refused.
    const char* p = *pp;
    uint64_t n = 0;
    int nDigits = 0;
    for (;; ++p, ++nDigits) {
        int nDigit = -1;
        if (*p >= '0' && *p <= '9') nDigit = *p - '0';
        else if (nBase == 16 && *p >= 'a' && *p <= 'f') nDigit = *p - 'a' + 10;
        if (nDigit < 0) break;
        n = n * uint64_t(nBase) + uint64_t(nDigit);
        // Tested after each digit, so n is at most nMax before the next multiplication. With the
        // 32-bit limits used here the 64-bit product cannot wrap.
        if (n > nMax) return false;
    }
    if (nDigits == 0) return false;
    *pp = p;
    *pn = n;
    return true;
}

// Matches pszWord as a prefix and moves past it, spaces included; on a mismatch the cursor stays,
// so the caller can try another word at the same place.
bool ReadWord(const char** pp, const char* pszWord)
{
    const size_t n = std::strlen(pszWord);
    if (std::strncmp(*pp, pszWord, n) != 0) return false;
    *pp += n;
    return true;
}

} // namespace

std::string FormatSliceLog(const std::vector<SliceRecord>& slices)
{
    std::string text;
    // The longest slice line needs 81 characters and the terminator, with an 11-character slice
    // number, a 10-digit time and a 20-digit count, so neither format below is cut short.
    char sz[96];
    for (const SliceRecord& s : slices) {
        std::snprintf(sz, sizeof sz, "slice %d time %u checksum %08x objects %zu\n", s.nSlice, s.dwGameTime,
                      s.dwChecksum, s.objects.size());
        text += sz;
        for (const ObjectState& o : s.objects) {
            std::snprintf(sz, sizeof sz, "  %u %08x\n", unsigned(o.nObject), o.dwChecksum);
            text += sz;
        }
    }
    return text;
}

// Fills a local list and hands it over only at the end, so *pSlices keeps its old content when a
// line is refused. Text without any slice gives an empty list and succeeds.
bool ParseSliceLog(const std::string& text, std::vector<SliceRecord>* pSlices, std::string* pError)
{
    std::vector<SliceRecord> slices;
    std::istringstream in(text);
    int nLine = 0;
    size_t nExpected = 0;   // objects the current slice line announced
    auto fail = [&](const std::string& why) {
        *pError = "line " + std::to_string(nLine) + ": " + why;
        return false;
    };
    // True when the current slice has as many objects as it announced. It is asked before a new
    // slice begins and again at the end, which is how a log cut off between lines is noticed.
    auto complete = [&]() { return slices.empty() || slices.back().objects.size() == nExpected; };
    for (std::string line; std::getline(in, line);) {
        ++nLine;
        if (line.empty() || line[0] == '#') continue;
        const char* p = line.c_str();
        uint64_t n[4] = {};
        if (ReadWord(&p, "slice ")) {
            if (!complete()) return fail("the slice before has not as many objects as its line says");
            // The limits keep the narrowing casts below lossless. The count may reach 65536, one
            // for each value of a 16-bit object index, and the test for the terminator refuses
            // anything after it.
            if (!ReadNumber(&p, INT32_MAX, 10, &n[0]) || !ReadWord(&p, " time ") || !ReadNumber(&p, UINT32_MAX, 10, &n[1]) ||
                !ReadWord(&p, " checksum ") || !ReadNumber(&p, UINT32_MAX, 16, &n[2]) || !ReadWord(&p, " objects ") ||
                !ReadNumber(&p, 1u << 16, 10, &n[3]) || *p != '\0')
                return fail("not \"slice S time T checksum HHHHHHHH objects N\"");
            // Slice numbers must strictly rise, so a repeated number is refused too; gaps are
            // allowed.
            if (!slices.empty() && int64_t(n[0]) <= slices.back().nSlice) return fail("the slices are not in order");
            SliceRecord s;
            s.nSlice = int32_t(n[0]);
            s.dwGameTime = uint32_t(n[1]);
            s.dwChecksum = uint32_t(n[2]);
            slices.push_back(std::move(s));
            nExpected = size_t(n[3]);
        } else if (ReadWord(&p, "  ")) {
            if (slices.empty()) return fail("an object before the first slice");
            if (!ReadNumber(&p, UINT16_MAX, 10, &n[0]) || !ReadWord(&p, " ") || !ReadNumber(&p, UINT32_MAX, 16, &n[1]) ||
                *p != '\0')
                return fail("not \"  INDEX HHHHHHHH\"");
            // Refused here rather than by complete(), so that the message names the first surplus
            // line.
            if (slices.back().objects.size() >= nExpected) return fail("more objects than the slice line says");
            ObjectState o;
            o.nObject = uint16_t(n[0]);
            o.dwChecksum = uint32_t(n[1]);
            slices.back().objects.push_back(o);
        } else {
            return fail("neither a slice nor an object");
        }
    }
    // No later slice line checks the last slice, so it is checked here; the message carries the
    // number of the last line read.
    if (!complete()) return fail("the last slice has not as many objects as its line says");
    *pSlices = std::move(slices);
    return true;
}

bool ReadSliceLog(const std::string& path, std::vector<SliceRecord>* pSlices, std::string* pError)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        // An empty file is an empty log; rdbuf of an empty stream sets failbit.
        if (in && in.peek() == std::char_traits<char>::eof()) {
            pSlices->clear();
            return true;
        }
        *pError = "cannot read the log " + path;
        return false;
    }
    std::string why;
    if (!ParseSliceLog(text.str(), pSlices, &why)) {
        *pError = "the log " + path + " is malformed: " + why;
        return false;
    }
    return true;
}

bool WriteSliceLog(const std::string& path, const std::vector<SliceRecord>& slices, std::string* pError)
{
    // The log is written under a temporary name in the same folder and then renamed, so a failed
    // write leaves an earlier log at path intact. The process id keeps two processes writing the
    // same log from sharing the temporary file.
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    const std::string text = FormatSliceLog(slices);
    FILE* pFile = std::fopen(temp.c_str(), "wb");
    bool bOk = pFile && std::fwrite(text.data(), 1, text.size(), pFile) == text.size();
    // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
    // write.
    if (pFile && std::fclose(pFile) != 0) bOk = false;
    std::error_code ec;
    if (bOk) {
        std::filesystem::rename(temp, path, ec);
        bOk = !ec;
    }
    if (!bOk) {
        std::filesystem::remove(temp, ec);
        *pError = "cannot write the log " + path;
    }
    return bOk;
}

// Compares by position, not by slice number, so the caller must line the lists up first. The
// result points into a and b and is valid only while both live unchanged.
SliceDifference FindFirstDifference(const std::vector<SliceRecord>& a, const std::vector<SliceRecord>& b,
                                    bool bWholeState)
{
    SliceDifference d;
    const size_t nSlices = std::min(a.size(), b.size());
    for (size_t i = 0; i < nSlices; ++i) {
        const SliceRecord& sa = a[i];
        const SliceRecord& sb = b[i];
        // The object counts are compared first, which lets the loop below index both lists with
        // the same k.
        bool bSame = sa.nSlice == sb.nSlice && sa.dwChecksum == sb.dwChecksum && sa.dwGameTime == sb.dwGameTime &&
                     sa.objects.size() == sb.objects.size();
        // The objects as well: the frame checksum of a log is only what the log says.
        for (size_t k = 0; bSame && k < sa.objects.size(); ++k)
            bSame = SameObject(sa.objects[k], sb.objects[k], bWholeState);
        if (bSame) continue;
        d.pA = &sa;
        d.pB = &sb;
        size_t ia = 0, ib = 0;
        // Walks both object lists like a merge, which relies on each being in ascending order of
        // nObject. With 3, 5, 7 against 3, 7 the walk passes 3, then meets 5 against 7; 5 is
        // lower, so it is reported as present only in a.
        while (ia < sa.objects.size() || ib < sb.objects.size()) {
            const ObjectState* pa = ia < sa.objects.size() ? &sa.objects[ia] : nullptr;
            const ObjectState* pb = ib < sb.objects.size() ? &sb.objects[ib] : nullptr;
            if (pa && pb && pa->nObject == pb->nObject) {
                if (!SameObject(*pa, *pb, bWholeState)) {
                    d.pObjectA = pa;
                    d.pObjectB = pb;
                    d.nObject = pa->nObject;
                    return d;
                }
                ++ia;
                ++ib;
            } else if (pa && (!pb || pa->nObject < pb->nObject)) {
                d.pObjectA = pa;
                d.nObject = pa->nObject;
                return d;
            } else {
                d.pObjectB = pb;
                d.nObject = pb->nObject;
                return d;
            }
        }
        // Every object agrees, so the difference lies in the slice number, time or checksum; pA
        // and pB are set but no object is named.
        return d;
    }
    // Reached only when the shared slices all agree, so a difference in length never hides an
    // earlier difference in content.
    d.bLength = a.size() != b.size();
    return d;
}

// When run and log agree the result is returned as constructed, with no message put in it.
LogDifference CompareWithLog(const std::vector<SliceRecord>& run, const std::vector<SliceRecord>& log)
{
    LogDifference result;
    std::ostringstream s;
    // A run restored from a saved game begins at a later slice than the full run's log: the
    // log is read from the run's first slice on.
    std::vector<SliceRecord> tail;
    const std::vector<SliceRecord>* pLog = &log;
    if (!run.empty() && !log.empty() && run.front().nSlice > log.front().nSlice) {
        const int32_t nFirst = run.front().nSlice;
        // The first slice must be found exactly. A run from slice 300 against a log of 1 to 500 is
        // compared with 300 to 500; if the log has no slice 300, that is itself reported as the
        // difference.
        const auto it = std::find_if(log.begin(), log.end(), [nFirst](const SliceRecord& r) { return r.nSlice == nFirst; });
        if (it == log.end()) {
            result.nSlice = nFirst;
            s << "the run begins at slice " << nFirst << ", which the log (slices " << log.front().nSlice << " to "
              << log.back().nSlice << ") does not hold";
            result.strMessage = s.str();
            return result;
        }
        tail.assign(it, log.end());
        pLog = &tail;
    }
    const std::vector<SliceRecord>& logFrom = *pLog;
    // pB may point into tail, so the message is built here while tail still lives, and the result
    // carries only numbers and text.
    const SliceDifference d = FindFirstDifference(run, logFrom, false);
    if (d.bLength) {
        const bool bRunShorter = run.size() < logFrom.size();
        // The first surplus slice sits at the shorter list's size: with 10 slices in the run and
        // 12 in the log it is logFrom[10].
        const SliceRecord& first = bRunShorter ? logFrom[run.size()] : run[logFrom.size()];
        result.nSlice = first.nSlice;
        s << "the run and the log differ in length: " << run.size() << " and " << logFrom.size() << " slices; slice "
          << first.nSlice << " is only in the " << (bRunShorter ? "log" : "run");
    } else if (d.pA) {
        result.nSlice = d.pA->nSlice;
        result.nObject = d.nObject;
        s << "the run differs from the log at slice " << d.pA->nSlice;
        // Both numbers are shown when the lists have slipped against each other, for instance when
        // one lacks a slice that the other has.
        if (d.pB->nSlice != d.pA->nSlice) s << " (the log's slice " << d.pB->nSlice << ")";
        s << " (game time " << d.pA->dwGameTime << " and " << d.pB->dwGameTime << ", checksum " << std::hex;
        char sz[64];
        std::snprintf(sz, sizeof sz, "%08x and %08x", d.pA->dwChecksum, d.pB->dwChecksum);
        s << sz << std::dec << ", " << d.pA->objects.size() << " and " << d.pB->objects.size() << " objects)";
        if (d.nObject >= 0) {
            s << ": object " << d.nObject << "\n  run: " << (d.pObjectA ? FormatObjectState(*d.pObjectA) : "(none)");
            if (d.pObjectB) {
                // Only the index and checksum are printed for the log's side, since the parser
                // leaves the other fields at their defaults and a full state line would show zeros
                // as if they had been recorded.
                std::snprintf(sz, sizeof sz, "object %u checksum %08x", unsigned(d.pObjectB->nObject), d.pObjectB->dwChecksum);
                s << "\n  log: " << sz;
            } else {
                s << "\n  log: (none)";
            }
        }
    } else {
        return result;
    }
    result.strMessage = s.str();
    return result;
}
