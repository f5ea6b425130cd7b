/*
 * Turns a key's buffered presses and releases into held time and does set arithmetic on interval
 * lists. KeyHeldTime has GetKeyIntervals fetch the key's pairs from the global input dispatcher,
 * normalises them and measures them. Normalise leaves a list sorted and disjoint; Union and
 * Intersect call it themselves, while LengthWithin, TotalLength and Trim take the list as it
 * stands.
 */
#include "input/KeyIntervals.h"

#include "InputDispatcher.h"

#include <algorithm>

bool IntervalLess(const std::pair<float, float>& a, const std::pair<float, float>& b)
{
    return a.first < b.first || (a.first == b.first && a.second < b.second);
}

void IntervalList::Normalise()
{
    std::erase_if(m_Intervals, [](const auto& i) { return i.second < i.first; });
    std::sort(m_Intervals.begin(), m_Intervals.end(), IntervalLess);
    std::vector<std::pair<float, float>> merged;
    merged.reserve(m_Intervals.size());
    for (const auto& interval : m_Intervals) {
        // Touching pairs merge too: (1, 3), (2, 5), (5, 6) become the single pair (1, 6).
        if (!merged.empty() && interval.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, interval.second);
        else
            merged.push_back(interval);
    }
    m_Intervals.swap(merged);
}

float IntervalList::LengthWithin(float fLo, float fHi) const
{
    float fSum = 0.0f;
    // Overlapping pairs would count twice, so the list should be normalised first. (1, 4) clipped
    // to 2..3 adds 1.
    for (const auto& [s, e] : m_Intervals) {
        const float a = std::max(s, fLo), b = std::min(e, fHi);
        if (b > a)
            fSum += b - a;
    }
    return fSum;
}

float IntervalList::TotalLength() const
{
    float fSum = 0.0f;
    for (const auto& [s, e] : m_Intervals)
        if (e > s)
            fSum += e - s;
    return fSum;
}

void IntervalList::Trim(float fFrom)
{
    std::erase_if(m_Intervals, [fFrom](const auto& i) { return i.second < fFrom; });
    for (auto& interval : m_Intervals) {
        if (interval.first < fFrom) {
            interval.first = fFrom;
            // In a normalised list at most one pair can straddle the limit, so the search stops.
            break;
        }
    }
}

void IntervalList::Union(const IntervalList& other)
{
    m_Intervals.insert(m_Intervals.end(), other.m_Intervals.begin(), other.m_Intervals.end());
    // Zero-length pairs go here because Normalise keeps them.
    std::erase_if(m_Intervals, [](const auto& i) { return !(i.second > i.first); });
    Normalise();
}

void IntervalList::Unite(IntervalList* pOut, const IntervalList& a, const IntervalList& b)
{
    IntervalList out = a;
    out.Union(b);
    pOut->m_Intervals.swap(out.m_Intervals);
}

void IntervalList::Intersect(IntervalList* pOut, const IntervalList& a, const IntervalList& b)
{
    // Working on copies lets pOut be a or b.
    IntervalList na = a, nb = b, out;
    na.Normalise();
    nb.Normalise();
    // Both sorted and disjoint: one pass over the two lists.
    size_t i = 0, j = 0;
    while (i < na.m_Intervals.size() && j < nb.m_Intervals.size()) {
        const auto& [s1, e1] = na.m_Intervals[i];
        const auto& [s2, e2] = nb.m_Intervals[j];
        const float s = std::max(s1, s2), e = std::min(e1, e2);
        if (e > s)
            out.Add(s, e);
        // The pair that ends first cannot meet anything later: (0, 4) and (2, 6) give (2, 4), then
        // the first list advances.
        if (e1 < e2)
            ++i;
        else
            ++j;
    }
    pOut->m_Intervals.swap(out.m_Intervals);
}

void GetKeyIntervals(IntervalList* pOut, int nKey, float fFrom, float fTo)
{
    pOut->Clear();
    // The negated test also refuses NaN times; the output is already empty by then.
    if (nKey <= 0 || nKey > 255 || !(fTo >= fFrom))
        return;
    g_InputDispatcher.GetKeyDownIntervals(pOut->m_Intervals, static_cast<uint32_t>(nKey), fFrom, fTo);
}

float KeyHeldTime(int nKey, float fFrom, float fTo)
{
    IntervalList held;
    GetKeyIntervals(&held, nKey, fFrom, fTo);
    held.Normalise();
    return held.LengthWithin(fFrom, fTo);
}
