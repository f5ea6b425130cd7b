// Held keys as time intervals: the record the cameras convolve with their response
// kernels, and the query that rebuilds a key's held intervals from the buffered key events.
#pragma once

#include <utility>
#include <vector>

// A list of (start, end) time pairs in seconds, sorted by start then end once normalised,
// with an open flag (the last pair still grows) and a window length.
class IntervalList {
public:
    void Clear() { m_Intervals.clear(); }
    bool Empty() const { return m_Intervals.empty(); }
    void Add(float fStart, float fEnd) { m_Intervals.emplace_back(fStart, fEnd); }
    // Sorts by start then end, drops pairs that end before they start, merges overlaps.
    void Normalise();
    // Total length of the intervals clipped to lo..hi.
    float LengthWithin(float fLo, float fHi) const;
    float TotalLength() const;
    // Drops intervals that end before from and clips the first that overlaps it.
    void Trim(float fFrom);
    // Adds the other list's intervals, drops empty ones and normalises.
    void Union(const IntervalList& other);
    static void Unite(IntervalList* pOut, const IntervalList& a, const IntervalList& b);
    static void Intersect(IntervalList* pOut, const IntervalList& a, const IntervalList& b);

    std::vector<std::pair<float, float>> m_Intervals;
    bool m_bOpen = false;
    float m_fWindow = 5.0f;
};

// Start, then end: the order of a normalised list.
bool IntervalLess(const std::pair<float, float>& a, const std::pair<float, float>& b);

// The intervals between from and to (seconds) during which the key (a DirectInput code)
// was held, from the buffered key events of the input dispatcher: a release closes the
// interval begun by the press before it (or at from), a press without release runs to
// to; without events in the span the key's last known state gives (from, to) or nothing.
// Key code 0 gives nothing.
void GetKeyIntervals(IntervalList* pOut, int nKey, float fFrom, float fTo);
// How long the key was held between from and to (seconds), from the same intervals.
float KeyHeldTime(int nKey, float fFrom, float fTo);
