/*
 * Turns the lines of a sound table into recipes and each recipe into mono float samples.
 * ParseSoundTable only splits and checks the text; Synthesise passes one recipe to Make, which
 * picks a branch by kind, sizes the buffer, fills it from oscillators, filtered noise and decay
 * curves, and then the peak is scaled by Normalise. The noise is seeded from a name and drawn in
 * sequence, so adding, removing or reordering a draw changes the sound that follows it. Speech
 * does not pass through Make: SpeechTones, Resample and RadioFilter serve it, while CueSyllables
 * works on its own at CUE_RATE.
 */
#include "SoundRecipes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace wavemake {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float RATE = float(SAMPLE_RATE);

// A small generator of our own so that every build makes the same sounds.
class Noise {
public:
    // Seeds 0 and 1 give the same sequence.
    explicit Noise(uint32_t seed) : m_state(seed ? seed : 1) {}
    float Next()   // -1..1
    {
        // The unsigned product wraps at 32 bits, which is the generator's modulus. Read as signed
        // and divided by 2^31, the state covers -1..1; the largest states round up to exactly 1.0
        // as floats, so both ends can occur.
        m_state = m_state * 1664525u + 1013904223u;
        return float(int32_t(m_state)) / 2147483648.0f;
    }
    // Can return exactly 1.0, so code that turns it into an index must scale by slightly less than
    // the count.
    float Unit() { return (Next() + 1.0f) * 0.5f; }

private:
    uint32_t m_state;
};

uint32_t Seed(const std::string& name)
{
    // This is the 32-bit FNV-1a hash. The cast to uint8_t keeps the result the same whether plain
    // char is signed or not.
    uint32_t h = 2166136261u;
    for (char c : name)
        h = (h ^ uint8_t(c)) * 16777619u;
    return h;
}

// A second-order filter section (low-pass, band-pass or high-pass).
class Biquad {
public:
    enum Type { LowPass, BandPass, HighPass };
    Biquad(Type type, float freq, float q) : m_type(type), m_q(q) { Set(freq); }
    // Recomputes the coefficients but leaves the sample history alone, so a caller may sweep the
    // frequency on each sample without restarting the filter.
    void Set(float freq)
    {
        // The upper limit is 9922.5 Hz, below half the sample rate (11025 Hz), where the formulas
        // would break down. A recipe may therefore ask for any tone without making the filter
        // unstable.
        freq = std::clamp(freq, 20.0f, RATE * 0.45f);
        float w = 2 * PI * freq / RATE, cw = std::cos(w), sw = std::sin(w);
        float alpha = sw / (2 * m_q);
        float b0, b1, b2;
        switch (m_type) {
        case LowPass: b0 = (1 - cw) / 2; b1 = 1 - cw; b2 = (1 - cw) / 2; break;
        case HighPass: b0 = (1 + cw) / 2; b1 = -(1 + cw); b2 = (1 + cw) / 2; break;
        default: b0 = alpha; b1 = 0; b2 = -alpha; break;
        }
        // Dividing by a0 here lets Run leave out a divisor. The low-pass then has gain 1 at 0 Hz
        // and the band-pass gain 1 at its centre.
        float a0 = 1 + alpha;
        m_b0 = b0 / a0; m_b1 = b1 / a0; m_b2 = b2 / a0;
        m_a1 = -2 * cw / a0; m_a2 = (1 - alpha) / a0;
    }
    float Run(float x)
    {
        float y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        // The older values must be moved before the newer ones are overwritten, or both history
        // slots would hold the same sample.
        m_x2 = m_x1; m_x1 = x; m_y2 = m_y1; m_y1 = y;
        return y;
    }

private:
    Type m_type;
    float m_q;
    float m_b0 = 0, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    float m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

// Reads numbers out of a recipe's arguments. A bad value does not stop the caller: Get notes the
// error, returns the fallback, and Make looks at the note once its branch is done. If several
// settings are bad, the last one read is reported. The recipe is held by reference and must
// outlive this object.
struct Settings {
    const Recipe& recipe;
    std::string error;
    float Get(const std::string& key, float fallback)
    {
        auto found = recipe.args.find(key);
        if (found == recipe.args.end())
            return fallback;
        char* end = nullptr;
        float v = std::strtof(found->second.c_str(), &end);
        // The first test catches text with no number, such as the empty value of "freq="; the
        // second catches leftovers, as in "12Hz"; the third catches "inf" and "nan", which strtof
        // accepts.
        if (end == found->second.c_str() || *end != 0 || !std::isfinite(v)) {
            error = "setting " + key + "=" + found->second + " is not a number";
            return fallback;
        }
        return v;
    }
};

// Zero or negative lengths still give 0.01 s, which is 220 samples, so no buffer is empty.
size_t Frames(float seconds) { return size_t(std::max(0.01f, seconds) * RATE); }

// Smooths the seam of a loop: the tail of the sound is blended into its head
// and cut off, so the last sample leads straight into the first.
void MakeLoop(std::vector<float>& s, size_t fade)
{
    // Capping the fade at a third keeps the head and the tail apart. An engine with length=0 has
    // 5512 samples and asks for a fade of 5512; it gets 1837, and 3675 samples remain.
    fade = std::min(fade, s.size() / 3);
    size_t keep = s.size() - fade;
    for (size_t i = 0; i < fade; ++i) {
        float t = float(i) / float(fade);
        // At i = 0 the head is replaced entirely by s[keep], the sample that used to follow s[keep
        // - 1], which becomes the last one. The original head then takes over gradually.
        s[i] = s[i] * t + s[keep + i] * (1 - t);
    }
    s.resize(keep);
}

// Mixes one gunshot into s from sample "at" on: low-passed noise for the body, a falling sine for
// the thump and a very short high-passed burst for the crack. It adds rather than assigns, so
// shots may overlap. It does not grow the buffer; what runs past the end is dropped, so the caller
// must size s first.
void Shot(std::vector<float>& s, size_t at, Noise& noise, float length, float tone, float thump, float crack, float gain)
{
    Biquad body(Biquad::LowPass, tone, 0.8f);
    Biquad bright(Biquad::HighPass, 2500, 0.7f);
    size_t n = Frames(length);
    float phase = 0;
    for (size_t i = 0; i < n && at + i < s.size(); ++i) {
        float t = float(i) / RATE;
        // Tying the decay to the length makes shots of different lengths end equally quiet, at
        // about e^-9, or 0.0001.
        float env = std::exp(-t * 9.0f / length);
        float crackEnv = std::exp(-t * 600.0f);
        // The thump starts at 2.5 times its pitch and settles within a fraction of a second: 90
        // begins at 225 Hz and sinks towards 90.
        float f = thump * (1.0f + 1.5f * std::exp(-t * 40.0f));
        // The phase is summed step by step because the pitch changes; sin(2 * PI * f * t) with a
        // moving f would bend the pitch wrongly.
        phase += 2 * PI * f / RATE;
        // Each draw of the generator in a statement of its own: the order of evaluation of
        // an expression's operands is not fixed, and every compiler must make the same sound.
        const float fBody = body.Run(noise.Next());
        const float fBright = bright.Run(noise.Next());
        float v = fBody * env * 1.4f + std::sin(phase) * std::exp(-t * 14.0f / length) * 0.8f +
                  fBright * crackEnv * crack;
        s[at + i] += v * gain;
    }
}

bool Make(const Recipe& r, Settings& set, std::vector<float>& s, std::string& error)
{
    // Seeding from the file name gives two files with the same settings different noise, while
    // changing a setting such as a tone keeps the noise sequence.
    Noise noise(Seed(r.file));
    const std::string& k = r.kind;
    if (k == "click") {
        float freq = set.Get("freq", 1400);
        s.assign(Frames(set.Get("length", 0.06f)), 0);
        float phase = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / RATE;
            // The pitch drops as it goes: over the default 0.06 s, 1400 Hz falls to about 1148 Hz.
            phase += 2 * PI * freq * (1 - t * 3) / RATE;
            s[i] = std::sin(phase) * std::exp(-t * 70) * 0.8f + noise.Next() * std::exp(-t * 900) * 0.3f;
        }
    } else if (k == "shot") {
        float length = set.Get("length", 0.5f);
        s.assign(Frames(length + 0.05f), 0);
        Shot(s, 0, noise, length, set.Get("tone", 1800), set.Get("thump", 90), set.Get("crack", 0.6f), 1.0f);
    } else if (k == "burst") {
        int count = int(set.Get("count", 5));
        float gap = set.Get("gap", 0.09f), length = set.Get("length", 0.25f);
        if (count < 1 || count > 64 || gap <= 0)
            error = "a burst needs count 1..64 and gap above 0";
        // An out-of-range count or gap has already set the error, but the branch still runs to its
        // end before Make refuses the recipe. The clamps keep that run bounded: count=100 is
        // rendered as 64 shots and then rejected. A gap between 0 and 0.01 is accepted and raised
        // to 0.01.
        count = std::clamp(count, 1, 64);
        gap = std::max(gap, 0.01f);
        // With the defaults this is 5 * 0.09 + 0.25 + 0.05 = 0.75 s; the last shot starts at 0.36
        // s and ends at 0.61 s.
        s.assign(Frames(gap * float(count) + length + 0.05f), 0);
        for (int i = 0; i < count; ++i) {
            // The gain is drawn before the pitch, the order the sounds were first made in.
            const float fGain = 0.7f + 0.1f * noise.Next();
            const float fTone = set.Get("tone", 2500) * (1 + 0.05f * noise.Next());
            Shot(s, size_t(float(i) * gap * RATE), noise, length, fTone, set.Get("thump", 120), set.Get("crack", 0.8f),
                 fGain);
        }
    } else if (k == "explosion") {
        float length = set.Get("length", 2.0f), cutoff = set.Get("tone", 900);
        s.assign(Frames(length), 0);
        Biquad lp(Biquad::LowPass, cutoff, 0.9f);
        Biquad lp2(Biquad::LowPass, cutoff, 0.9f);
        float phase = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / RATE;
            float env = std::min(1.0f, t * 200) * std::exp(-t * 4.5f / length);
            // Both filters close together as the blast dies away. From the default 900 Hz the
            // cutoff sinks to about 259 Hz at the end, since 0.25 + 0.75 * e^-3 is 0.287. Running
            // them in series makes the roll-off steeper than one would.
            lp.Set(cutoff * (0.25f + 0.75f * std::exp(-t * 3 / length)));
            lp2.Set(cutoff * (0.25f + 0.75f * std::exp(-t * 3 / length)));
            phase += 2 * PI * (55 - 25 * t / length) / RATE;
            // About 0.15% of the samples crackle, some 33 a second. The second draw happens only
            // on a hit, so the threshold also affects the noise that follows.
            float crackle = (noise.Unit() > 0.9985f) ? noise.Next() * 0.9f : 0;
            s[i] = lp2.Run(lp.Run(noise.Next())) * env * 2.2f + std::sin(phase) * env * 0.6f + crackle * env;
        }
    } else if (k == "engine" || k == "rotor" || k == "jet" || k == "motorloop") {
        // Loops: a firing rhythm (engine), a blade chop (rotor), a roar with a
        // whine (jet) or a servo hum (motorloop), made a little long and blended
        // around at the seam.
        float base = set.Get("freq", 30), length = set.Get("length", 1.5f), rough = set.Get("rough", 0.4f);
        float whine = set.Get("whine", 0);
        // The extra 0.25 s is the material MakeLoop blends into the head and cuts off. At the
        // default length, 38587 samples less 5512 leave 33075, exactly 1.5 s. The two 0.25 values
        // must stay equal.
        s.assign(Frames(length + 0.25f), 0);
        Biquad lp(Biquad::LowPass, set.Get("tone", 700), 0.8f);
        Biquad bp(Biquad::BandPass, set.Get("tone", 700), 0.8f);
        float phase = 0, whinePhase = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / RATE;
            float wobble = 1 + 0.01f * std::sin(2 * PI * 0.7f * t);
            phase += 2 * PI * base * wobble / RATE;
            whinePhase += 2 * PI * whine * wobble / RATE;
            float v = 0;
            if (k == "engine") {
                // The raised cosine runs from 0 to 1 once per cycle; the sixth power narrows it to
                // a short pulse, while the rotor's third power leaves a broader chop.
                float pulse = std::pow(0.5f + 0.5f * std::cos(phase), 6.0f);
                v = lp.Run(pulse * 1.6f + noise.Next() * rough) * 1.2f;
                v += std::sin(phase * 0.5f) * 0.25f;
            } else if (k == "rotor") {
                float chop = std::pow(0.5f + 0.5f * std::cos(phase), 3.0f);
                v = lp.Run(noise.Next()) * (0.25f + 1.4f * chop) + std::sin(phase) * 0.3f * chop;
            } else if (k == "jet") {
                const float fBand = bp.Run(noise.Next());
                v = fBand * 1.3f + lp.Run(noise.Next()) * 0.6f;
            } else {
                // The fraction of the current cycle, 0..1, is stretched to a sawtooth from -1 to
                // 1.
                float saw = std::fmod(phase / (2 * PI), 1.0f) * 2 - 1;
                v = lp.Run(saw) * 0.7f + noise.Next() * rough * 0.1f;
            }
            if (whine > 0)
                v += std::sin(whinePhase) * 0.12f;
            s[i] = v;
        }
        MakeLoop(s, Frames(0.25f));
    } else if (k == "whistle") {
        float freq = set.Get("freq", 1300);
        s.assign(Frames(set.Get("length", 1.2f) + 0.2f), 0);
        float phase = 0;
        Biquad bp(Biquad::BandPass, freq, 4);
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / RATE;
            phase += 2 * PI * freq * (1 + 0.02f * std::sin(2 * PI * 5 * t)) / RATE;
            s[i] = std::sin(phase) * 0.5f + bp.Run(noise.Next()) * 0.5f;
        }
        // Takes off the 0.2 s that was added to the length above, so the loop keeps the length
        // asked for.
        MakeLoop(s, Frames(0.2f));
    } else if (k == "whoosh") {
        float length = set.Get("length", 1.4f), from = set.Get("from", 500), to = set.Get("to", 2500);
        float bubbles = set.Get("bubbles", 0);
        s.assign(Frames(length), 0);
        Biquad bp(Biquad::BandPass, from, 1.5f);
        Biquad lp(Biquad::LowPass, 300, 0.7f);
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / RATE, x = t / length;
            bp.Set(from + (to - from) * x);
            float env = std::min(1.0f, t * 30) * (1 - x) * (1 - x * 0.3f);
            const float fBand = bp.Run(noise.Next());
            float v = fBand * 1.6f * env + lp.Run(noise.Next()) * std::exp(-t * 12) * 2.0f;
            // With bubbles at 0 the test stops before drawing, so switching bubbles on also
            // changes the rest of the noise. About 15 bubbles start each second.
            if (bubbles > 0 && noise.Unit() > 0.9993f) {
                float f = 300 + 600 * noise.Unit();
                // A bubble is written ahead into samples the outer loop has not reached yet. That
                // is why the line after this block adds to s[i]; assigning would wipe the bubbles
                // out.
                for (size_t j = 0; j < Frames(0.04f) && i + j < s.size(); ++j)
                    s[i + j] += std::sin(2 * PI * f * (1 + float(j) / RATE * 8) * float(j) / RATE) *
                                std::exp(-float(j) / RATE * 80) * bubbles * 0.5f;
            }
            s[i] += v;
        }
    } else if (k == "clank" || k == "clankloop") {
        // Metal struck at random moments: a few inharmonic partials each.
        float length = set.Get("length", 1.0f), hits = set.Get("hits", 4), pitch = set.Get("freq", 600);
        s.assign(Frames(length + (k == "clankloop" ? 0.2f : 0.4f)), 0);
        int count = std::clamp(int(hits), 1, 64);
        for (int h = 0; h < count; ++h) {
            // The loop spaces its hits evenly: 4 hits in 1 s fall at 0, 0.25, 0.5 and 0.75 s. The
            // single clank scatters them over the first 70% of the length, and its first hit is
            // moved to 0 so the sound starts at once. The draw for that hit is still made.
            size_t at = k == "clankloop" ? size_t(float(h) * length / float(count) * RATE)
                                         : size_t(noise.Unit() * length * 0.7f * RATE);
            if (h == 0 && k == "clank")
                at = 0;
            // Declarators in one declaration are evaluated from left to right, so the pitch is
            // drawn before the gain on every compiler.
            float f = pitch * (0.8f + 0.4f * noise.Unit()), gain = 0.5f + 0.5f * noise.Unit();
            const float partials[4] = {1.0f, 2.76f, 5.40f, 8.93f};
            for (size_t i = 0; at + i < s.size() && i < Frames(0.6f); ++i) {
                float t = float(i) / RATE, v = 0;
                // Higher partials start weaker and die sooner: the decay rates are 8, 18, 28 and
                // 38 and the levels 1, 1/2, 1/3 and 1/4, so the ring grows duller as it fades.
                for (int p = 0; p < 4; ++p)
                    v += std::sin(2 * PI * f * partials[p] * t) * std::exp(-t * (8 + 10 * float(p))) / float(p + 1);
                v += noise.Next() * std::exp(-t * 300) * 0.6f;
                s[at + i] += v * gain * 0.6f;
            }
        }
        if (k == "clankloop")
            MakeLoop(s, Frames(0.2f));
    } else if (k == "motor") {
        // A motor that runs up, holds and stops: doors, turrets, a truck's revving.
        float length = set.Get("length", 1.0f), from = set.Get("from", 60), to = set.Get("to", 120);
        float clunk = set.Get("clunk", 1);
        s.assign(Frames(length + 0.3f), 0);
        Biquad lp(Biquad::LowPass, set.Get("tone", 900), 0.9f);
        float phase = 0;
        // The motor fills only the length asked for; the other 0.3 s of the buffer stay silent to
        // hold the clunk.
        for (size_t i = 0; i < Frames(length); ++i) {
            float t = float(i) / RATE, x = t / length;
            // A quarter sine takes the pitch from "from" to "to" by half the length, and it stays
            // there. The stop is made by the level alone, which fades over the last 0.1 s.
            float f = from + (to - from) * std::sin(std::min(1.0f, x * 2) * PI / 2);
            phase += 2 * PI * f / RATE;
            float saw = std::fmod(phase / (2 * PI), 1.0f) * 2 - 1;
            float env = std::min(1.0f, t * 20) * std::min(1.0f, (length - t) * 10);
            s[i] = (lp.Run(saw) * 0.8f + noise.Next() * 0.08f) * env;
        }
        // The clunk starts 0.02 s before the motor ends, so the two overlap, and its 0.25 s fit in
        // the spare tail. The setting also scales its loudness.
        if (clunk > 0)
            Shot(s, Frames(length) - Frames(0.02f), noise, 0.25f, 600, 70, 0.2f, clunk * 0.8f);
    } else if (k == "voice") {
        // A shout: a throat tone through two mouth resonances, the pitch falling.
        float length = set.Get("length", 0.8f), from = set.Get("from", 420), to = set.Get("to", 180);
        s.assign(Frames(length), 0);
        Biquad f1(Biquad::BandPass, set.Get("f1", 750), 5), f2(Biquad::BandPass, set.Get("f2", 1150), 6);
        Biquad f3(Biquad::BandPass, 2600, 8);
        float phase = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / RATE, x = t / length;
            float f = (from + (to - from) * x) * (1 + 0.03f * std::sin(2 * PI * 6 * t));
            // Here the phase counts whole cycles, not radians as in the other branches, so its
            // fractional part gives the sawtooth directly.
            phase += f / RATE;
            float glottal = (phase - std::floor(phase)) * 2 - 1 + noise.Next() * 0.15f;
            float env = std::min(1.0f, t * 25) * std::min(1.0f, (length - t) * 6);
            // The three resonances run side by side on the same throat tone and are summed with
            // falling weights. Feeding one into the next would leave little, as each passes a
            // different band.
            s[i] = (f1.Run(glottal) * 1.0f + f2.Run(glottal) * 0.6f + f3.Run(glottal) * 0.25f) * env * 3;
        }
    } else if (k == "horn") {
        float length = set.Get("length", 0.7f), freq = set.Get("freq", 330);
        s.assign(Frames(length), 0);
        Biquad lp(Biquad::LowPass, 1800, 0.8f);
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / RATE;
            float a = std::sin(2 * PI * freq * t) > 0 ? 1.0f : -1.0f;
            // The second square wave is a major third above the first: 412.5 Hz beside the default
            // 330 Hz.
            float b = std::sin(2 * PI * freq * 1.25f * t) > 0 ? 1.0f : -1.0f;
            float env = std::min(1.0f, t * 40) * std::min(1.0f, (length - t) * 20);
            s[i] = lp.Run((a + b) * 0.4f) * env;
        }
    } else if (k == "drum") {
        // One bar of a marching drum at the given tempo: a loop.
        float tempo = std::clamp(set.Get("tempo", 110.0f), 40.0f, 240.0f);
        float beat = 60.0f / tempo;
        // The buffer is exactly four beats, about 2.18 s at tempo 110, so repeating it keeps the
        // rhythm. There is no spare tail and no MakeLoop; a hit still sounding at the end is cut.
        s.assign(Frames(beat * 4), 0);
        // Hit times in beats from the start of the bar; the first and third beats are accented.
        const float hits[] = {0, 1, 2, 2.5f, 3, 3.5f};
        for (float h : hits) {
            size_t at = size_t(h * beat * RATE);
            bool accent = h == 0 || h == 2;
            // A new filter for each hit keeps the ringing of the last one out of it.
            Biquad bp(Biquad::BandPass, 220, 1.2f);
            for (size_t i = 0; at + i < s.size() && i < Frames(0.35f); ++i) {
                float t = float(i) / RATE;
                float v = bp.Run(noise.Next()) * std::exp(-t * 18) * 2.5f + std::sin(2 * PI * 140 * t) * std::exp(-t * 25);
                s[at + i] += v * (accent ? 0.9f : 0.55f);
            }
        }
    } else if (k == "buzz") {
        float length = set.Get("length", 1.2f), freq = set.Get("freq", 100);
        s.assign(Frames(length), 0);
        Biquad lp(Biquad::LowPass, 2500, 0.8f);
        float phase = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / RATE;
            phase += 2 * PI * freq / RATE;
            float saw = std::fmod(phase / (2 * PI), 1.0f) * 2 - 1;
            float spark = noise.Unit() > 0.997f ? noise.Next() : 0;
            float env = std::min(1.0f, t * 8) * std::min(1.0f, (length - t) * 4);
            s[i] = (lp.Run(saw * 0.6f + spark) + std::sin(phase * 2) * 0.2f) * env;
        }
    } else if (k == "ricochet") {
        float length = set.Get("length", 0.6f), from = set.Get("from", 3200), to = set.Get("to", 900);
        s.assign(Frames(length), 0);
        float phase = 0;
        // The impact goes in first, and the whine below is added on top of it; assigning there
        // would erase the shot.
        Shot(s, 0, noise, 0.08f, 4000, 300, 1.0f, 0.6f);
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / RATE, x = t / length;
            phase += 2 * PI * (from + (to - from) * x) * (1 + 0.05f * std::sin(2 * PI * 30 * t)) / RATE;
            s[i] += std::sin(phase) * std::exp(-t * 4 / length) * 0.5f;
        }
    } else if (k == "fire") {
        float length = set.Get("length", 1.5f);
        s.assign(Frames(length), 0);
        Biquad lp(Biquad::LowPass, 600, 0.7f), bp(Biquad::BandPass, 1500, 1);
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / RATE;
            float env = std::min(1.0f, t * 6) * std::min(1.0f, (length - t) * 2);
            float crackle = noise.Unit() > 0.998f ? noise.Next() * 0.8f : 0;
            const float fLow = lp.Run(noise.Next());
            s[i] = (fLow * 2.0f + bp.Run(noise.Next()) * 0.4f + crackle) * env;
        }
    } else {
        // "speech" also ends here, because the caller has to handle that kind itself.
        error = "unknown sound kind \"" + k + "\"";
        return false;
    }
    // A bad setting takes the place of an error the branch itself has set, such as the burst's
    // range message.
    if (!set.error.empty()) {
        error = set.error;
        return false;
    }
    if (!error.empty())
        return false;
    return true;
}

} // namespace

// Appends to recipes without clearing it, so after a failure the recipes from the earlier lines
// are still there. Blank and comment lines are counted too, so the line numbers match the file.
bool ParseSoundTable(const std::string& text, std::vector<Recipe>& recipes, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::vector<std::string> tokens;
        size_t i = 0;
        bool comment = false;
        while (i < line.size() && !comment) {
            char c = line[i];
            // A # starts a comment only where a token could begin; inside a word it is kept. The
            // same goes for quotes, so a value containing spaces cannot be written as key="a b".
            if (c == '#') {
                comment = true;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                // isspace also covers the carriage return, so tables with Windows line ends parse
                // the same.
                ++i;
            } else if (c == '"') {
                size_t close = line.find('"', i + 1);
                if (close == std::string::npos) {
                    error = "line " + std::to_string(number) + ": a quoted text is not closed";
                    return false;
                }
                tokens.push_back(line.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                std::string token;
                while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                    token += line[i++];
                tokens.push_back(token);
            }
        }
        if (tokens.empty())
            continue;
        if (tokens.size() < 2) {
            error = "line " + std::to_string(number) + ": a file name and a kind are needed";
            return false;
        }
        Recipe r;
        r.line = number;
        r.file = tokens[0];
        r.kind = tokens[1];
        // The name is later joined to the output folder, so separators of either style are
        // refused. An empty name can come from a pair of quotes with nothing between them.
        if (r.file.find('/') != std::string::npos || r.file.find('\\') != std::string::npos || r.file.empty()) {
            error = "line " + std::to_string(number) + ": \"" + r.file + "\" must be a plain file name";
            return false;
        }
        size_t next = 2;
        if (r.kind == "speech") {
            if (tokens.size() < 3) {
                error = "line " + std::to_string(number) + ": speech needs its words";
                return false;
            }
            r.speech = tokens[2];
            next = 3;
        }
        for (; next < tokens.size(); ++next) {
            // The split is at the first equals sign, so a value may contain more of them. A word
            // without one is stored as "1", and a key given twice keeps its last value.
            size_t eq = tokens[next].find('=');
            if (eq == std::string::npos) {
                r.args[tokens[next]] = "1";
            } else {
                r.args[tokens[next].substr(0, eq)] = tokens[next].substr(eq + 1);
            }
        }
        // Two recipes with one name would write the same wave file, the second replacing the
        // first. The comparison is case-sensitive.
        for (const Recipe& other : recipes) {
            if (other.file == r.file) {
                error = "line " + std::to_string(number) + ": \"" + r.file + "\" is listed twice";
                return false;
            }
        }
        recipes.push_back(r);
    }
    return true;
}

bool Synthesise(const Recipe& recipe, std::vector<float>& samples, std::string& error)
{
    Settings set{recipe, {}};
    samples.clear();
    if (!Make(recipe, set, samples, error))
        return false;
    // The peak is set last, so the gains inside a branch only balance its parts against each
    // other; "level" alone decides how loud the file is.
    Normalise(samples, set.Get("level", 0.85f));
    return true;
}

// A word is a run of letters or digits, so "Hold fire!" gives two tones and "don't" also gives
// two. Words without any still give one tone, and more than twelve are cut to twelve.
std::vector<float> SpeechTones(const std::string& words)
{
    std::vector<float> s;
    int count = 0;
    bool inWord = false;
    for (char c : words) {
        bool letter = std::isalnum(static_cast<unsigned char>(c)) != 0;
        if (letter && !inWord)
            ++count;
        inWord = letter;
    }
    count = std::clamp(count, 1, 12);
    Noise noise(Seed(words));
    for (int w = 0; w < count; ++w) {
        float f = 520 + 260 * noise.Unit();
        size_t n = Frames(0.11f);
        for (size_t i = 0; i < n; ++i) {
            float t = float(i) / RATE;
            // Ramps of 5 ms at both ends keep each tone from starting or stopping with a click.
            float env = std::min(1.0f, t * 200) * std::min(1.0f, (0.11f - t) * 200);
            s.push_back(std::sin(2 * PI * f * t) * env * 0.7f);
        }
        s.insert(s.end(), Frames(0.05f), 0.0f);
    }
    return s;
}

std::vector<float> CueSyllables(const std::string& name)
{
    // Two formants of five vowels (a, e, i, o, u), in Hz.
    static const float kVowels[5][2] = {{730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {300, 870}};
    const float rate = float(CUE_RATE);
    Noise noise(Seed(name));
    // Unit can reach exactly 1.0, so the factor stays just under 3: the result is 2, 3 or 4. The
    // 4.999 below keeps the vowel index within 0..4 in the same way.
    const int syllables = 2 + int(noise.Unit() * 2.999f);
    std::vector<float> s;
    float phase = 0.0f;
    for (int k = 0; k < syllables; ++k) {
        const float* vowel = kVowels[int(noise.Unit() * 4.999f)];
        const float f0 = 120.0f + 140.0f * noise.Unit();
        const float glide = 0.85f + 0.3f * noise.Unit();  // the pitch at the end, relative
        const float length = 0.06f + 0.03f * noise.Unit();
        // The harmonics under the vowel's formants, loudest nearest a formant.
        float weights[16];
        for (int h = 1; h <= 16; ++h) {
            float w = 0.0f;
            for (int f = 0; f < 2; ++f) {
                // The closer a harmonic lies to a formant, the nearer its share is to 1. With f0
                // at 200 and the first vowel, harmonic 4 (800 Hz) gets (0.86 + 0.04) / 4, about
                // 0.22, while harmonic 1 gets almost nothing. The weights use the starting pitch
                // and do not follow the glide.
                const float d = (float(h) * f0 - vowel[f]) / 180.0f;
                w += std::exp(-d * d) / float(f + 1);
            }
            weights[h - 1] = w / float(h);
        }
        const size_t n = size_t(length * rate);
        for (size_t i = 0; i < n; ++i) {
            const float t = float(i) / float(n);
            const float f = f0 * (1.0f + (glide - 1.0f) * t);
            phase += 2 * PI * f / rate;
            // Wrapping keeps the float precise and cannot be heard, because each harmonic is a
            // whole multiple of the phase. One subtraction is enough, as a step is far below a
            // full turn.
            if (phase > 2 * PI) phase -= 2 * PI;
            float v = 0.0f;
            // Harmonics at or above half the rate would fold back as false tones. With f0 up to
            // 260 and a glide up to 1.15, harmonic 16 reaches about 4784 Hz, under the 5512.5
            // limit, so the test matters only if those ranges grow.
            for (int h = 1; h <= 16 && float(h) * f < rate / 2; ++h) v += weights[h - 1] * std::sin(float(h) * phase);
            const float env = std::min(1.0f, t * 12.0f) * std::min(1.0f, (1.0f - t) * 6.0f);
            s.push_back(v * env);
        }
        s.insert(s.end(), size_t(0.02f * rate), 0.0f);
    }
    return s;
}

// Expects samples at SAMPLE_RATE, because Biquad computes its frequencies from that rate. The
// result is longer than the input by the two clicks, 661 samples each.
void RadioFilter(std::vector<float>& samples)
{
    Biquad hp(Biquad::HighPass, 400, 0.7f), lp(Biquad::LowPass, 3000, 0.7f);
    Noise noise(12345);
    for (float& v : samples) {
        float x = lp.Run(hp.Run(v));
        // tanh flattens loud peaks smoothly and holds the voice within 0.8, so a louder input
        // comes out more distorted, not just louder.
        x = std::tanh(x * 2.5f) * 0.8f;
        v = x + noise.Next() * 0.015f;
    }
    // a squelch click before and after
    std::vector<float> click(Frames(0.03f));
    for (size_t i = 0; i < click.size(); ++i)
        click[i] = noise.Next() * 0.25f * (1 - float(i) / float(click.size()));
    samples.insert(samples.begin(), click.begin(), click.end());
    samples.insert(samples.end(), click.begin(), click.end());
}

// Converts from the given rate to SAMPLE_RATE by drawing straight lines between neighbouring
// samples. 1000 samples at 11025 Hz become 2000, and output 3 lies at 1.5, halfway between inputs
// 1 and 2. A rate of 0 returns the input unchanged.
std::vector<float> Resample(const std::vector<float>& in, uint32_t rate)
{
    if (rate == SAMPLE_RATE || in.empty() || rate == 0)
        return in;
    size_t n = size_t(double(in.size()) * SAMPLE_RATE / rate);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        double at = double(i) * rate / SAMPLE_RATE;
        size_t j = size_t(at);
        double f = at - double(j);
        // Past the last input sample both neighbours are clamped to it, so the end holds its value
        // instead of reading beyond the vector.
        float a = in[std::min(j, in.size() - 1)], b = in[std::min(j + 1, in.size() - 1)];
        out[i] = float(a + (b - a) * f);
    }
    return out;
}

void Normalise(std::vector<float>& samples, float peak)
{
    float top = 0;
    for (float v : samples)
        top = std::max(top, std::fabs(v));
    // Near silence is left as it is; dividing by such a peak would give a huge or infinite gain.
    if (top < 1e-6f)
        return;
    float gain = peak / top;
    for (float& v : samples)
        v *= gain;
}

} // namespace wavemake
