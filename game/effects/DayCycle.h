// The match's time of day and the scene's light over the day.
//
// Time of day steps on every machine in every slice (it decides when the units switch their
// lights, which draws the world's generator): nights pass at twice the game's speed, days at
// three quarters. The light it gives (the sun's direction and colour, the ambient light, fog and
// background) is this machine's own: it follows three colour curves over the 24 hours read
// from "light envelopes.txt" in the data folder, tinted towards the level's daylight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One point of a light envelope: the hour (0..24), then red, green and blue on 0..255.
struct EnvelopePoint {
    float fHour = 0.0f;
    float afColour[3] = {0.0f, 0.0f, 0.0f};
};
using LightEnvelope = std::vector<EnvelopePoint>;

// The colour of an envelope at an hour, red in the low byte: grey 0x808080 for fewer than two
// points; the hour is held to 0..24; before the first point the first segment goes on, past
// the last point its colour holds; points of one hour make no segment.
uint32_t EvalEnvelope(const LightEnvelope& envelope, float fHour);
// Moves the points of 06:00 to 18:00 towards the colour (red in the low byte) in hue,
// saturation and value, by (h - 6) / 6 before noon and (18 - h) / 6 from noon on.
void TintEnvelope(LightEnvelope* pEnvelope, uint32_t dwColour);

// The most points a block of the envelope file may hold; a longer block spoils the file.
constexpr int kMaxEnvelopePoints = 256;
// The longest line of the envelope file (without its line end).
constexpr size_t kMaxEnvelopeLine = 127;

// The blocks of an envelope file's text: comment lines start with "#"; any other line starts a
// block with its count of point lines ("%d"; none without a number); the point lines are
// "hour red green blue" whatever they begin with, and one that does not read as four finite
// numbers is dropped. False, with the reason, for a line over 127 characters or a block of
// more than 256 points: nothing of the text is then taken.
bool ParseLightEnvelopes(const std::string& strText, std::vector<LightEnvelope>* pBlocks, std::string* pstrError);

// The day cycle's state in a saved game.
constexpr size_t kDayCycleStateBytes = 116;

class CDayCycle {
public:
    CDayCycle();

    // The slice's step (the clock is g_dwGameTime; dwTime is not read): once more than the
    // update period has passed since the last update (or when forced), time of day moves on
    // by the time passed, doubled at night, three quarters by day, and the light follows.
    void Update(uint32_t dwTime, bool bForce);
    // A match's day from its settings: day length, start time and night intensity; the
    // light pairs from the level's light. "Device" 0 keeps the level's light, the time of day
    // steps all the same.
    void StartForGame();
    void SetDayLength(uint32_t dwMinutes);
    // Time of day in minutes (taken within the day), then the light at once.
    void SetTimeOfDay(uint32_t dwMinutes);
    // Between sunrise and sunset (strictly).
    bool IsDaylight() const;
    // The hour of the time of day, 0..24; 12 for a day of no length.
    float Hour() const;
    // Reads the envelope file again and sets the light for the time of day (nothing while the
    // light is off or the day has no length).
    void Evaluate();

    void SetSunColours(uint32_t dwNight, uint32_t dwDay);
    void SetAmbientColours(uint32_t dwNight, uint32_t dwDay);
    void SetBackgroundColours(uint32_t dwNight, uint32_t dwDay);
    void SetSunElevation(float fLow, float fHigh);
    void SetSecondRange(float f0, float f1);

    // The state of a fresh program (the envelopes stay as they are).
    void ResetState();
    // The state as a saved game holds it: the scalars field by field, 116 bytes.
    void WriteState(std::vector<uint8_t>& out) const;
    // Takes the 116 bytes of a saved game; false, with the reason and nothing changed, for a
    // damaged block (a number that is not finite, a time of day outside the day). Whether
    // the light is on stays this machine's own choice.
    bool ReadState(const uint8_t* pData, size_t cbData, std::string* pstrError);

    // Where the envelope file is read from (the data folder's "light envelopes.txt" unless a
    // test sets another; empty: back to that).
    void SetEnvelopeFile(const std::string& strPath);

    uint32_t m_dwSunNight, m_dwSunDay;
    uint32_t m_dwAmbientNight, m_dwAmbientDay;
    uint32_t m_dwBackgroundNight, m_dwBackgroundDay;
    float m_fSunLow, m_fSunHigh;
    float m_afSecondRange[2];
    uint32_t m_dwDayLength;
    uint32_t m_dwHalfDay;
    uint32_t m_dwTimeOfDay;
    uint32_t m_dwDusk;
    uint32_t m_dwDawn;
    LightEnvelope m_FogEnvelope;
    LightEnvelope m_AmbientEnvelope;
    LightEnvelope m_SunEnvelope;
    float m_fSunriseHour;
    float m_fSunsetHour;
    uint32_t m_dwUpdatePeriod;
    uint32_t m_dwLastUpdate;
    int32_t m_bDisabled;

private:
    // Reads the envelope file; true when it held three blocks, which then replaced the
    // envelopes and were tinted.
    bool LoadEnvelopes();
    std::string m_strEnvelopeFile;
};

extern CDayCycle g_DayCycle;
// The ambient colour of the last evaluation, red in the low byte.
extern uint32_t g_dwCurrentAmbient;
// Whether an evaluation has set the light since the match began.
bool DayLightEvaluated();
