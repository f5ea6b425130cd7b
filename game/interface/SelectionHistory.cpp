/*
 * Keeps two histories of earlier sets, one for the own selection and one for the sticky icons. A
 * snapshot's Capture reads the live sets, the action edits its copies, and Commit, at the latest
 * from the destructor, files the replaced sets and writes the new ones back.
 */
#include "interface/SelectionHistory.h"

#include "interface/ObjectIdList.h"

#include "win/windows.h"

#include <algorithm>

CIdSet g_StickyIcons;
CSelectionHistory g_SelectionHistory(5);
CSelectionHistory g_StickyIconHistory(5);

namespace {

float NowSeconds() { return float(timeGetTime()) / 1000.0f; }

// The set drops the selection's order, so two selections of the same units compare equal.
CIdSet OwnSelectionIds()
{
    CIdSet ids;
    for (int i = 0; i < g_OwnSelection.GetCount(); ++i) ids.insert(g_OwnSelection[i]);
    return ids;
}

} // namespace

CSelectionHistory::CSelectionHistory(int nCapacity) : m_nCapacity(std::clamp(nCapacity, 2, 30)) {}

void CSelectionHistory::Push(const CIdSet& ids)
{
    auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.ids == ids; });
    if (it == m_Entries.end()) {
        if (int(m_Entries.size()) >= m_nCapacity) {
            const float fNow = NowSeconds();
            // Age is taken from the stamps, not from the list position, because StampNewest can
            // change a stamp without moving its entry.
            auto oldest = m_Entries.begin();
            for (auto e = m_Entries.begin(); e != m_Entries.end(); ++e)
                if (fNow - e->fStamp > fNow - oldest->fStamp) oldest = e;
            m_Entries.erase(oldest);
        }
        m_Entries.push_front(Entry{ids, 0.0f});
        it = m_Entries.begin();
    }
    // Splicing moves the node without copying its ids, and the iterator stays valid.
    if (it != m_Entries.begin()) m_Entries.splice(m_Entries.begin(), m_Entries, it);
    m_Entries.front().fStamp = NowSeconds();
}

void CSelectionHistory::Clear()
{
    m_Entries.clear();
    m_nCursor = 0;
    m_bBrowsing = 0;
}

void CSelectionHistory::StampNewest(float fSeconds)
{
    if (!m_Entries.empty()) m_Entries.front().fStamp = fSeconds;
}

CSelectionSnapshot::CSelectionSnapshot() = default;

void CSelectionSnapshot::Capture()
{
    m_Sticky = g_StickyIcons;
    m_Selected = OwnSelectionIds();
    m_StickyBefore = m_Sticky;
    m_SelectedBefore = m_Selected;
}

void CSelectionSnapshot::Commit(const CIdSet& newSelected, const CIdSet& newSticky)
{
    // The set being replaced is filed, not the new one: going from {1,2} to {3} files {1,2}, while
    // going from {1,2} to nothing files nothing.
    if (newSelected != m_SelectedBefore && !newSelected.empty()) g_SelectionHistory.Push(m_SelectedBefore);
    if (newSticky != m_StickyBefore && !newSticky.empty()) g_StickyIconHistory.Push(m_StickyBefore);
    g_StickyIcons = newSticky;
    g_OwnSelection.Clear();
    for (uint16_t oi : newSelected) g_OwnSelection.Add(oi);
    // Capturing again makes the applied sets the new baseline, so the destructor's Commit files
    // nothing twice unless the sets were edited since.
    Capture();
}

CSelectionSnapshot::~CSelectionSnapshot()
{
    // Copies are passed because Commit's Capture overwrites the members.
    const CIdSet selected = m_Selected;
    const CIdSet sticky = m_Sticky;
    Commit(selected, sticky);
}
