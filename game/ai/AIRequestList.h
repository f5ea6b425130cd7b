// A task's pending unit requests: which unit record it asked for, and which task asked.
#pragma once

#include <cstdint>

class CAIRecordReader;
class CAIRecordWriter;

struct CAIRequest {
    int32_t m_nSpec = -1;         // unit record index asked for
    int32_t m_nTaskIndex = -1;    // table index of the requesting task
    CAIRequest* m_pNext = nullptr;
    CAIRequest* m_pPrev = nullptr;
};

// New nodes go first. Saved form: count, then unit record index and task table index of each node
// from the first.
class CAIRequestList {
public:
    CAIRequest* m_pFirst = nullptr;
    CAIRequest* m_pLast = nullptr;
    int32_t m_nCount = 0;

    CAIRequestList() = default;
    ~CAIRequestList() { Free(); }
    CAIRequestList(const CAIRequestList&) = delete;
    CAIRequestList& operator=(const CAIRequestList&) = delete;

    // Links the node in front of the first one; the list owns it.
    void AddFirst(CAIRequest* pNode);
    // Unlinks and frees the first node of that unit record; true when there was one.
    bool RemoveSpec(int nSpec);
    // Unlinks and frees a node of this list.
    void Unlink(CAIRequest* pNode);
    bool Contains(int nSpec) const;
    void Free();
    void Save(CAIRecordWriter& out) const;
    // Reads the saved form; each node read is put first (the order turns round).
    bool Load(CAIRecordReader& in);
};

// Reads four 32-bit words into the block.
bool ReadFourWords(int32_t* pBlock, CAIRecordReader& in);
