#include "MusicComposer.h"

#include <algorithm>
#include <cmath>

namespace musicmake {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float RATE = float(SAMPLE_RATE);

float NoteHz(int midi) { return 440.0f * std::pow(2.0f, float(midi - 69) / 12.0f); }

class Noise {
public:
    explicit Noise(uint32_t seed) : m_state(seed) {}
    float Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return float(int32_t(m_state)) / 2147483648.0f;
    }

private:
    uint32_t m_state;
};

// A buffer that wraps around: whatever rings past the end of the loop is added
// to its start.
struct LoopBuffer {
    std::vector<float> left, right;
    void Add(size_t at, float l, float r)
    {
        size_t i = at % left.size();
        left[i] += l;
        right[i] += r;
    }
};

// One note of a simple subtractive voice: detuned saws through a gentle
// low-pass, with an attack-decay-sustain-release shape.
void Voice(LoopBuffer& out, size_t start, float seconds, int midi, float gain, float pan, float attack, float release,
           float brightness, float detune)
{
    float f = NoteHz(midi);
    size_t n = size_t((seconds + release) * RATE);
    float p1 = 0, p2 = 0, lp = 0;
    float cutoff = std::min(0.95f, brightness * f * 6 / RATE * 2 * PI);
    for (size_t i = 0; i < n; ++i) {
        float t = float(i) / RATE;
        float env = t < attack ? t / attack : 1.0f;
        if (t > seconds)
            env *= std::exp(-(t - seconds) * 5 / std::max(0.01f, release));
        p1 += f * (1 + detune) / RATE;
        p2 += f * (1 - detune) / RATE;
        float saw = (p1 - std::floor(p1)) + (p2 - std::floor(p2)) - 1.0f;
        lp += cutoff * (saw - lp);
        float v = lp * env * gain;
        out.Add(start + i, v * (1 - pan) , v * (1 + pan));
    }
}

// A plucked tone: a sine with a little second harmonic, quickly fading.
void Pluck(LoopBuffer& out, size_t start, int midi, float gain, float pan, float decay)
{
    float f = NoteHz(midi);
    size_t n = size_t(decay * 4 * RATE);
    for (size_t i = 0; i < n; ++i) {
        float t = float(i) / RATE;
        float env = std::min(1.0f, t * 400) * std::exp(-t / decay);
        float v = (std::sin(2 * PI * f * t) + 0.3f * std::sin(4 * PI * f * t)) * env * gain;
        out.Add(start + i, v * (1 - pan), v * (1 + pan));
    }
}

void Kick(LoopBuffer& out, size_t start, float gain)
{
    float phase = 0;
    for (size_t i = 0; i < size_t(0.35f * RATE); ++i) {
        float t = float(i) / RATE;
        phase += 2 * PI * (45 + 110 * std::exp(-t * 30)) / RATE;
        float v = std::sin(phase) * std::exp(-t * 9) * gain;
        out.Add(start + i, v, v);
    }
}

void Snare(LoopBuffer& out, size_t start, float gain, Noise& noise)
{
    float hp = 0, last = 0;
    for (size_t i = 0; i < size_t(0.25f * RATE); ++i) {
        float t = float(i) / RATE;
        float x = noise.Next();
        hp = 0.7f * (hp + x - last);
        last = x;
        float v = (hp * 0.8f + std::sin(2 * PI * 190 * t) * 0.4f) * std::exp(-t * 16) * gain;
        out.Add(start + i, v * 0.9f, v);
    }
}

void Hat(LoopBuffer& out, size_t start, float gain, float pan, Noise& noise)
{
    float hp = 0, last = 0;
    for (size_t i = 0; i < size_t(0.06f * RATE); ++i) {
        float t = float(i) / RATE;
        float x = noise.Next();
        hp = 0.5f * (hp + x - last);
        last = x;
        float v = hp * std::exp(-t * 70) * gain;
        out.Add(start + i, v * (1 - pan), v * (1 + pan));
    }
}

} // namespace

uint32_t MeasureFrames(const SegmentPlan& plan)
{
    return uint32_t(std::lround(60.0 / plan.tempo * plan.beatsPerMeasure * SAMPLE_RATE));
}

StereoSamples ComposeSegment(const SegmentPlan& plan)
{
    const size_t measure = MeasureFrames(plan);
    const size_t beat = measure / size_t(plan.beatsPerMeasure);
    const float beatSeconds = float(beat) / RATE;
    LoopBuffer buf;
    buf.left.assign(measure * size_t(plan.measures), 0);
    buf.right.assign(buf.left.size(), 0);
    Noise noise(0x4B564D55u + uint32_t(plan.intensity));

    // A minor: Am, F, C, G, one chord a measure; chord tones as MIDI notes.
    static const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    static const int roots[4] = {45, 41, 48, 43};
    // A slow melody over the two halves of the loop (scale degrees of A minor).
    static const int melody[16] = {76, 74, 72, 71, 72, 69, 67, 69, 76, 77, 76, 72, 74, 71, 72, 69};
    const int level = plan.intensity;

    for (int m = 0; m < plan.measures; ++m) {
        const int* chord = chords[m % 4];
        size_t at = size_t(m) * measure;
        float bar = beatSeconds * float(plan.beatsPerMeasure);
        // Pads on every level, softer and brighter as the music climbs.
        for (int i = 0; i < 3; ++i)
            Voice(buf, at, bar * 0.98f, chord[i], level == 0 ? 0.16f : 0.12f, (float(i) - 1) * 0.4f, 0.4f, 0.8f,
                  level == 0 ? 0.6f : 0.9f, 0.004f);
        // Arpeggio: eighths in the menu and the climb, sixteenths at the top.
        int steps = level >= 3 ? 16 : 8;
        if (level != 1) {
            for (int s = 0; s < steps; ++s) {
                int note = chord[s % 3] + 12 * ((s / 3) % 2);
                size_t when = at + size_t(s) * measure / size_t(steps);
                Pluck(buf, when, note + 12, level == 0 ? 0.12f : 0.09f, (s % 2) ? 0.5f : -0.5f, level >= 3 ? 0.12f : 0.22f);
            }
        }
        // Bass from the first level of a match on.
        if (level >= 1) {
            int notes = level >= 3 ? 8 : (level == 2 ? 4 : 2);
            for (int s = 0; s < notes; ++s)
                Voice(buf, at + size_t(s) * measure / size_t(notes), bar / float(notes) * 0.8f, roots[m % 4] - 12 + (s % 2 && level >= 3 ? 12 : 0),
                      0.32f, 0, 0.005f, 0.08f, 1.2f, 0.002f);
        }
        // Drums: hats at 1, kick and snare at 2, a busier beat at 3.
        for (int b = 0; b < plan.beatsPerMeasure; ++b) {
            size_t when = at + size_t(b) * beat;
            if (level >= 1) {
                Hat(buf, when + beat / 2, 0.18f, 0.3f, noise);
                if (level >= 3) {
                    Hat(buf, when + beat / 4, 0.1f, -0.3f, noise);
                    Hat(buf, when + 3 * beat / 4, 0.1f, -0.3f, noise);
                }
            }
            if (level >= 2) {
                if (b % 2 == 0)
                    Kick(buf, when, 0.8f);
                else
                    Snare(buf, when, 0.45f, noise);
                if (level >= 3 && b == plan.beatsPerMeasure - 1)
                    Kick(buf, when + beat / 2, 0.6f);
            }
        }
        // A lead at the top level and, softly, in the menu.
        if (level == 0 || level >= 3) {
            for (int h = 0; h < 2; ++h) {
                int note = melody[(m * 2 + h) % 16] - (level == 0 ? 12 : 0);
                Voice(buf, at + size_t(h) * measure / 2, bar / 2 * 0.9f, note, level == 0 ? 0.07f : 0.1f, 0.15f, 0.05f,
                      0.3f, 1.5f, 0.003f);
            }
        }
    }

    // Soft limiting keeps the loudest segment within range without clipping.
    float peak = 0;
    for (size_t i = 0; i < buf.left.size(); ++i)
        peak = std::max({peak, std::fabs(buf.left[i]), std::fabs(buf.right[i])});
    float gain = peak > 0 ? 0.8f / peak : 1.0f;
    StereoSamples out;
    out.left.resize(buf.left.size());
    out.right.resize(buf.right.size());
    for (size_t i = 0; i < buf.left.size(); ++i) {
        out.left[i] = buf.left[i] * gain;
        out.right[i] = buf.right[i] * gain;
    }
    return out;
}

} // namespace musicmake
