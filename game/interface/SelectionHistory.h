// Earlier selections kept for the player to go back to: every action that changes what is
// selected edits a snapshot of the own selection and of the sticky unit icons, and when it
// ends the snapshot applies the edited sets and files the ones they replaced in a history of
// distinct sets, the most recently filed first.
#pragma once

#include <cstdint>
#include <list>
#include <set>

using CIdSet = std::set<uint16_t>;

// The units whose icons stay on screen besides the selection's (ids; the unit icons read it).
// Local to this machine: never saved or checksummed.
extern CIdSet g_StickyIcons;

class CSelectionHistory {
public:
    struct Entry {
        CIdSet ids;
        float fStamp = 0.0f;   // seconds of the clock when last filed
    };

    // The capacity is held to 2..30.
    explicit CSelectionHistory(int nCapacity);
    // Files the set as the most recent entry: an equal set moves to the front; a new one
    // drops the entry filed longest ago when the history is full.
    void Push(const CIdSet& ids);
    void Clear();
    // The newest entry's time stamp (seconds); nothing for an empty history.
    void StampNewest(float fSeconds);

    const std::list<Entry>& Entries() const { return m_Entries; }
    int GetSize() const { return int(m_Entries.size()); }
    int GetCapacity() const { return m_nCapacity; }

    int32_t m_nCursor = 0;
    uint8_t m_bBrowsing = 0;

private:
    std::list<Entry> m_Entries;
    int32_t m_nCapacity;
};

extern CSelectionHistory g_SelectionHistory;
extern CSelectionHistory g_StickyIconHistory;

// One action's edit of the selection and the sticky icons: the sets are taken at
// construction; the action edits them; the destructor files what they replaced and applies
// them (the own selection in ascending id order).
class CSelectionSnapshot {
public:
    CSelectionSnapshot();
    ~CSelectionSnapshot();
    CSelectionSnapshot(const CSelectionSnapshot&) = delete;
    CSelectionSnapshot& operator=(const CSelectionSnapshot&) = delete;

    void Capture();
    // Files and applies the two sets given instead of the edited ones, then captures again.
    void Commit(const CIdSet& newSelected, const CIdSet& newSticky);

    CIdSet m_Sticky;
    CIdSet m_Selected;
    CIdSet m_StickyBefore;
    CIdSet m_SelectedBefore;
};
