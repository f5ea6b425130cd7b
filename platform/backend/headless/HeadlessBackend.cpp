// The headless backend: no window; the picture stays in memory, input comes from
// the input script, and sound is pulled as the clock advances and written to the
// --sound-out WAV file; without one it moves on unmixed.
#include "../../src/BackendImpl.h"
#include "../../src/LayerInternal.h"

#include <cstdio>
#include <vector>

namespace kv {
namespace {

constexpr uint32_t kRate = 22050;
// Sound is pulled at most this far behind the clock; a longer jump is skipped.
constexpr uint64_t kMaxFramesPerPull = kRate * 10;

class HeadlessBackend : public BackendImpl {
public:
    explicit HeadlessBackend(std::string soundOut) : m_soundOut(std::move(soundOut)) {}
    ~HeadlessBackend() override { Shutdown(); }

    const char* Name() const override { return "headless"; }

    bool Start() override
    {
        if (!m_soundOut.empty()) {
            m_wav = std::fopen(m_soundOut.c_str(), "wb");
            if (!m_wav) Note("cannot write the sound to %s", m_soundOut.c_str());
            else WriteHeader();
        }
        return true;
    }

    void Shutdown() override
    {
        if (m_wav) {
            WriteHeader();
            std::fclose(m_wav);
            m_wav = nullptr;
        }
    }

    // Nobody sees the pictures, and a flip does not wait for a blank; but a run on the real
    // clock draws no faster than a window would show: the menus rest between frames as in a
    // window, and the main loop between passes (PlatformRestBetweenUnseenFrames). On the
    // virtual clock every pass runs, as the scripted runs expect (a program started on it draws
    // only the frames before the script's events, see PlatformPictureWanted).
    bool PacesFrames() const override { return !ClockIsVirtual(); }

    void Pump(uint32_t now) override
    {
        if (!m_started) {
            m_started = true;
            m_startTime = now;
            m_lastTime = now;
            return;
        }
        // A clock set back (a scripted run starts its match again on the virtual clock) would
        // hold the sound until it came back to where it was, and every buffer would play on
        // past its length: the sound goes on from where it is instead.
        if (int32_t(now - m_lastTime) < 0) m_startTime = now - uint32_t(m_framesDone * 1000u / kRate);
        m_lastTime = now;
        uint64_t elapsed = uint32_t(now - m_startTime); // wraps with the clock
        uint64_t due = elapsed * kRate / 1000u;
        if (due <= m_framesDone) return;
        uint64_t count = due - m_framesDone;
        if (count > kMaxFramesPerPull) {
            m_framesDone = due - kMaxFramesPerPull;
            count = kMaxFramesPerPull;
        }
        m_framesDone = due;
        if (!m_wav) {
            // Nobody hears the sound: it moves on unmixed.
            if (HasAudioSource()) FillAudio(nullptr, int(count));
            return;
        }
        m_buffer.resize(size_t(count) * 2);
        FillAudio(m_buffer.data(), int(count));
        std::fwrite(m_buffer.data(), sizeof(int16_t), m_buffer.size(), m_wav);
        m_dataBytes += uint32_t(m_buffer.size() * sizeof(int16_t));
        WriteHeader();
    }

private:
    void WriteHeader()
    {
        auto put32 = [&](uint32_t v) {
            unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
            std::fwrite(b, 1, 4, m_wav);
        };
        auto put16 = [&](uint16_t v) {
            unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
            std::fwrite(b, 1, 2, m_wav);
        };
        long end = std::ftell(m_wav);
        std::fseek(m_wav, 0, SEEK_SET);
        std::fwrite("RIFF", 1, 4, m_wav);
        put32(36 + m_dataBytes);
        std::fwrite("WAVEfmt ", 1, 8, m_wav);
        put32(16);
        put16(1);     // PCM
        put16(2);     // stereo
        put32(kRate);
        put32(kRate * 4);
        put16(4);
        put16(16);
        std::fwrite("data", 1, 4, m_wav);
        put32(m_dataBytes);
        if (end > 44) std::fseek(m_wav, end, SEEK_SET);
        std::fflush(m_wav);
    }

    std::string m_soundOut;
    FILE* m_wav = nullptr;
    uint32_t m_dataBytes = 0;
    bool m_started = false;
    uint32_t m_startTime = 0;
    uint32_t m_lastTime = 0;
    uint64_t m_framesDone = 0;
    std::vector<int16_t> m_buffer;
};

} // namespace

BackendImpl* CreateHeadlessBackend(const std::string& soundOut) { return new HeadlessBackend(soundOut); }

} // namespace kv
