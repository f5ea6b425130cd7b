// The buffered input dispatcher.
#include "InputDispatcher.h"

#include <stdexcept>

CInputDispatcher g_InputDispatcher;

namespace {
float RecordTime(const DIDEVICEOBJECTDATA& r) { return static_cast<float>(r.dwTimeStamp) / 1000.0f; }
// DirectInput sets the high bit of the low byte for a press and clears it for a release.
bool IsPress(const DIDEVICEOBJECTDATA& r) { return (r.dwData & 0x80) != 0; }
} // namespace

int InitInputDispatch() { return 0; }

CInputDispatcher::CInputDispatcher() : m_pfnFallback(nullptr)
{
    m_DefaultHandlers.emplace_back();
    // Zeroed data reads as a release, so these keys start as up; IsKeyDown treats a key without a
    // record the same way.
    for (uint32_t key = 0; key < 255; ++key) {
        DIDEVICEOBJECTDATA r{};
        r.dwOfs = key;
        m_LastKeyRecord[key] = r;
    }
}

void CInputDispatcher::Append(const DIDEVICEOBJECTDATA* pFirst, const DIDEVICEOBJECTDATA* pLast)
{
    if (pFirst && pLast && pFirst < pLast)
        m_Pending.insert(m_Pending.end(), pFirst, pLast);
}

void CInputDispatcher::Dispatch()
{
    // A handler must not call Append or Dispatch, because both change m_Pending while this loop
    // walks it.
    for (const DIDEVICEOBJECTDATA& r : m_Pending) {
        std::deque<InputHandler>& stack = m_KeyHandlers[r.dwOfs];
        if (!stack.empty()) {
            // Only the newest handler of the key runs, and it hides the default map and the
            // fallback.
            stack.back()(&r);
        } else {
            if (m_DefaultHandlers.empty()) {
                // Cleared before the throw so that the same records do not come up again at the
                // next call.
                m_Pending.clear();
                throw std::runtime_error("no default input device handler");
            }
            const std::map<uint32_t, InputHandler>& top = m_DefaultHandlers.back();
            const auto it = top.find(r.dwOfs);
            if (it != top.end() && it->second)
                it->second(&r);
            else if (m_pfnFallback)
                m_pfnFallback(&r);
        }
        // Recorded after the handler has run, so a handler that asks IsKeyDown still sees the
        // key's state before this record.
        m_History.push_back(r);
        m_LastKeyRecord[r.dwOfs] = r;
    }
    m_Pending.clear();
    TrimHistory();
}

void CInputDispatcher::TrimHistory()
{
    while (m_History.size() > kMaxHistory)
        m_History.pop_front();
    if (m_History.empty())
        return;
    // Age is measured from the newest record, not from the clock: with the newest at 200 s,
    // records before 80 s go, and a pause in typing removes nothing.
    const float newest = RecordTime(m_History.back());
    while (!m_History.empty() && newest - RecordTime(m_History.front()) > kHistorySeconds)
        m_History.pop_front();
}

bool CInputDispatcher::IsKeyDown(uint32_t dwKey) const
{
    const auto it = m_LastKeyRecord.find(dwKey);
    return it != m_LastKeyRecord.end() && IsPress(it->second);
}

// Appends to the caller's list without clearing it. Records must be in time order, since the scan
// stops at the first one after fTo. For the window 10 to 20, a press at 12 and a release at 15
// give (12, 15); a lone release at 13 gives (10, 13); a lone press at 18 gives (18, 20).
std::vector<std::pair<float, float>>& CInputDispatcher::GetKeyDownIntervals(std::vector<std::pair<float, float>>& list,
                                                                            uint32_t dwKey, float fFrom, float fTo) const
{
    std::vector<const DIDEVICEOBJECTDATA*> collected;
    for (const DIDEVICEOBJECTDATA& r : m_History) {
        const float t = RecordTime(r);
        if (t > fTo)
            break;
        if (r.dwOfs == dwKey && t > fFrom)
            collected.push_back(&r);
    }
    if (collected.empty()) {
        // With no record of the key inside the window, its latest known state stands for the whole
        // window.
        if (IsKeyDown(dwKey))
            list.emplace_back(fFrom, fTo);
        return list;
    }
    // A release as the first record means the key was already held when the window began, so the
    // interval starts at fFrom.
    bool open = !IsPress(*collected.front());
    float start = fFrom;
    for (const DIDEVICEOBJECTDATA* r : collected) {
        const float t = RecordTime(*r);
        if (IsPress(*r)) {
            start = t;
            open = true;
        } else if (fFrom <= t && t <= fTo) {
            list.emplace_back(start, t);
            open = false;
        }
    }
    if (open)
        list.emplace_back(start, fTo);
    return list;
}

void CInputDispatcher::PushDefaultHandlers(const std::map<uint32_t, InputHandler>& handlers)
{
    m_DefaultHandlers.push_back(handlers);
}

void CInputDispatcher::PopDefaultHandlers()
{
    // The bottom map stays, so that dispatching always finds a map.
    if (m_DefaultHandlers.size() > 1)
        m_DefaultHandlers.pop_back();
}

void CInputDispatcher::PushKeyHandler(uint32_t dwKey, InputHandler pfn) { m_KeyHandlers[dwKey].push_back(pfn); }

void CInputDispatcher::PopKeyHandler(uint32_t dwKey)
{
    const auto it = m_KeyHandlers.find(dwKey);
    if (it != m_KeyHandlers.end() && !it->second.empty())
        it->second.pop_back();
}
