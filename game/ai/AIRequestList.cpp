// A task's unit-request list.
#include "AIRequestList.h"

#include "AIRecordIO.h"

#include <vector>

namespace {

// Keeps a task's unit requests in a doubly linked list that owns its nodes, and saves and loads
// them. AddFirst and Unlink keep the first pointer, the last pointer and the count in step;
// RemoveSpec finds a node and leaves the rest to Unlink. Load checks the saved words before it
// builds nodes through AddFirst. ReadFourWords stands apart from the list and fills a plain block.
constexpr int32_t kMaxSavedRequests = 1 << 20;
// Unit record indices run below 155 per player; a task's table index below 100.
constexpr int32_t kSpecLimit = 155;
constexpr int32_t kTaskIndexLimit = 100;

} // namespace

void CAIRequestList::AddFirst(CAIRequest* pNode)
{
    if (!pNode) return;
    pNode->m_pPrev = nullptr;
    pNode->m_pNext = m_pFirst;
    if (m_pFirst) m_pFirst->m_pPrev = pNode;
    else m_pLast = pNode;
    m_pFirst = pNode;
    ++m_nCount;
}

bool CAIRequestList::RemoveSpec(int nSpec)
{
    for (CAIRequest* p = m_pFirst; p; p = p->m_pNext) {
        if (p->m_nSpec != nSpec) continue;
        // Unlink frees p, so the loop must end here and not go on to p->m_pNext.
        Unlink(p);
        return true;
    }
    return false;
}

void CAIRequestList::Unlink(CAIRequest* pNode)
{
    if (!pNode) return;
    if (pNode->m_pPrev) pNode->m_pPrev->m_pNext = pNode->m_pNext;
    else m_pFirst = pNode->m_pNext;
    if (pNode->m_pNext) pNode->m_pNext->m_pPrev = pNode->m_pPrev;
    else m_pLast = pNode->m_pPrev;
    delete pNode;
    --m_nCount;
}

bool CAIRequestList::Contains(int nSpec) const
{
    for (const CAIRequest* p = m_pFirst; p; p = p->m_pNext)
        if (p->m_nSpec == nSpec) return true;
    return false;
}

void CAIRequestList::Free()
{
    CAIRequest* p = m_pFirst;
    m_pFirst = m_pLast = nullptr;
    m_nCount = 0;
    while (p) {
        // The link is read before delete frees the node that holds it.
        CAIRequest* pNext = p->m_pNext;
        delete p;
        p = pNext;
    }
}

void CAIRequestList::Save(CAIRecordWriter& out) const
{
    out.WriteI32(m_nCount);
    for (const CAIRequest* p = m_pFirst; p; p = p->m_pNext) {
        out.WriteI32(p->m_nSpec);
        out.WriteI32(p->m_nTaskIndex);
    }
}

bool CAIRequestList::Load(CAIRecordReader& in)
{
    int32_t n = 0;
    // An entry is two 32-bit words, hence 8 bytes: a count of 3 needs 24 bytes left. This bounds
    // the vector below by the data at hand.
    if (!in.ReadCount(kMaxSavedRequests, 8, &n)) return false;
    // Read whole before a node is made: a damaged list adds nothing.
    std::vector<int32_t> words(size_t(n) * 2);
    for (int32_t& w : words)
        if (!in.ReadI32(&w)) return false;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t nSpec = words[size_t(i) * 2], nTask = words[size_t(i) * 2 + 1];
        // -1 passes, as it is the value a fresh node starts with.
        if (nSpec < -1 || nSpec >= kSpecLimit) return in.Fail("unit request for a specification out of range");
        if (nTask < -1 || nTask >= kTaskIndexLimit) return in.Fail("unit request of a task out of range");
    }
    // Each node read goes first: the list comes back in the reverse order.
    for (int32_t i = 0; i < n; ++i) {
        auto* pNode = new CAIRequest;
        pNode->m_nSpec = words[size_t(i) * 2];
        pNode->m_nTaskIndex = words[size_t(i) * 2 + 1];
        AddFirst(pNode);
    }
    return true;
}

bool ReadFourWords(int32_t* pBlock, CAIRecordReader& in)
{
    int32_t an[4] = {};
    for (int32_t& n : an)
        if (!in.ReadI32(&n)) return false;
    // With a null block the 16 bytes are still consumed, so the reader stays in step.
    if (pBlock)
        for (int i = 0; i < 4; ++i) pBlock[i] = an[i];
    return true;
}
