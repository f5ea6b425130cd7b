// The list in which a target record keeps the tasks attached to it.
#pragma once

#include <cstdint>

class CAITask;
class CAIRecordReader;
class CAIRecordWriter;

struct CAITaskRef {
    CAITaskRef* m_pNext = nullptr;
    CAITask* m_pTask = nullptr;
};

class CAITaskRefList {
public:
    CAITaskRef* m_pHead = nullptr;
    CAITaskRef* m_pTail = nullptr;
    int32_t m_nCount = 0;

    CAITaskRefList() = default;
    ~CAITaskRefList() { Free(); }
    CAITaskRefList(const CAITaskRefList&) = delete;
    CAITaskRefList& operator=(const CAITaskRefList&) = delete;

    void Add(CAITask* pTask);
    void Remove(CAITask* pTask);
    // The strength of a domain the attached tasks have committed.
    int SumCommitted(int nDomain) const;
    void Free();
    // Node count, nodes appended empty; the links pass points them at the tasks.
    bool Load(CAIRecordReader& in);
    bool LoadLinks(CAIRecordReader& in);
    void Save(CAIRecordWriter& out) const;
    void SaveLinks(CAIRecordWriter& out) const;
};
