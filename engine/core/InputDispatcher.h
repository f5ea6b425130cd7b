// The buffered input dispatcher: the keyboard's buffered records are read once a frame,
// handed to a handler, and remembered, so that the cameras and the key commands can ask
// whether a key is down and during which intervals of a time window it was held.
#pragma once

#include "win/dinput.h"

#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

typedef void (*InputHandler)(const DIDEVICEOBJECTDATA* pRecord);

class CInputDispatcher {
public:
    // The history keeps the records of this many seconds before the newest one, and
    // never more than kMaxHistory records, so memory and the interval query's time stay
    // bounded however long the game runs.
    static constexpr float kHistorySeconds = 120.0f;
    static constexpr size_t kMaxHistory = 8192;

    CInputDispatcher();

    void Append(const DIDEVICEOBJECTDATA* pFirst, const DIDEVICEOBJECTDATA* pLast);
    void Dispatch();
    bool IsKeyDown(uint32_t dwKey) const;
    std::vector<std::pair<float, float>>& GetKeyDownIntervals(std::vector<std::pair<float, float>>& list, uint32_t dwKey,
                                                               float fFrom, float fTo) const;

    // Handler stacks: a map of handlers by key, and per-key handlers.
    void PushDefaultHandlers(const std::map<uint32_t, InputHandler>& handlers);
    void PopDefaultHandlers();
    void PushKeyHandler(uint32_t dwKey, InputHandler pfn);
    void PopKeyHandler(uint32_t dwKey);

    std::deque<std::map<uint32_t, InputHandler>> m_DefaultHandlers;
    std::map<uint32_t, std::deque<InputHandler>> m_KeyHandlers;
    std::vector<DIDEVICEOBJECTDATA> m_Pending;
    std::deque<DIDEVICEOBJECTDATA> m_History;
    InputHandler m_pfnFallback;
    std::map<uint32_t, DIDEVICEOBJECTDATA> m_LastKeyRecord;

private:
    void TrimHistory();
};

extern CInputDispatcher g_InputDispatcher;

// The input layer's start-up entry: nothing to do.
int InitInputDispatch();
