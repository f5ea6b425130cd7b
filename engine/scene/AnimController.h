// Animation controllers: elapsed time turned into a current frame inside a range, in
// one of seven play modes (once, loop, ping-pong, forward or backward). Subclasses
// decide what a step is (frames, milliseconds) and what a frame change does.
#pragma once

#include <cstdint>
#include <vector>

enum : uint32_t {
    ANIM_STOPPED = 1,
    ANIM_RUNNING = 2,
    ANIM_PAUSED = 3,
};

enum : uint32_t {
    ANIM_FORWARD = 0x01,
    ANIM_BACKWARD = 0x02,
};

class CAnimController {
public:
    // The size of the base save record.
    static constexpr uint32_t RECORD_BYTES = 32;

    CAnimController() { Init(0, 0, 1); }
    virtual ~CAnimController() = default;

    virtual void Advance(int32_t nAmount) = 0;
    virtual void OnFrameChanged(bool bChanged) = 0;
    virtual void Stop() { m_dwState = ANIM_STOPPED; }
    // The 32-byte record, field by field, little-endian.
    virtual void Save(std::vector<uint8_t>& out) const;
    // Reads the record from at most dwLength bytes; false (and nothing changed) when
    // the record does not fit. Timing restarts at dwTime.
    virtual bool Load(const uint8_t* pData, uint32_t dwLength, uint32_t dwTime);

    void Init(int32_t nFirst, int32_t nLast, uint32_t dwMode);
    void SetMode(uint32_t dwMode);
    void SetRate(float fRate) { m_fRate = fRate; }
    void SetFrame(int32_t nFrame);
    void Start(uint32_t dwTime);
    void Pause(int32_t bPause);
    void Update(uint32_t dwTime);

    int32_t m_nFirst = 0;
    int32_t m_nLast = 0;
    int32_t m_nCurrent = 0;
    uint32_t m_dwLastUpdate = 0;
    int32_t m_nRemainder = 0;
    float m_fRate = 1.0f;
    uint32_t m_dwState = ANIM_STOPPED;
    uint32_t m_dwMode = 1;
    uint32_t m_dwDirection = 0;
};
