/*
 * Keeps the time of day and derives the sun's direction and colour, the ambient light and the fog
 * from it. StartForGame takes the level's colours and the game settings, Update moves the clock by
 * elapsed game time, and Evaluate writes the result into the global master light and render
 * states. The colours come from three envelopes, lists of hour and colour points, read from a text
 * file and tinted towards the level's day colours. The clock also runs where the light is
 * disabled. WriteState and ReadState exchange the state as a block with fixed offsets.
 */
#include "DayCycle.h"

#include "HsvColour.h"
#include "match/MatchGlobals.h"
#include "match/GameSetup.h"

#include "3derr.h"
#include "3dmath.h"
#include "EngineConfig.h"
#include "Light.h"
#include "RecordBytes.h"
#include "RenderStates.h"

#include "win/windows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

CDayCycle g_DayCycle;
// Red is in the low byte, as EvalEnvelope packs it; the render states receive it with red and blue
// swapped.
uint32_t g_dwCurrentAmbient = 0;

namespace {

constexpr uint32_t kMinute = 60000;
// The longest day whose milliseconds fit the day's 32-bit clock.
constexpr uint32_t kMaxDayMinutes = 0xFFFFFFFFu / kMinute;
constexpr uint32_t kGrey = 0x808080;
// A larger envelope file is not read (three blocks of 256 points take some 20 KB).
constexpr DWORD kMaxEnvelopeFileBytes = 1u << 20;
constexpr float kDegree = 0.017453292f;

// Set once Evaluate has written a light, cleared by ResetState and StartForGame. It belongs to the
// file, not to one CDayCycle object.
bool s_bLightEvaluated = false;

// One channel of an envelope as a byte: truncated, the low 8 bits (what is no 32-bit
// number gives 0).
uint32_t ChannelByte(float c) { return uint32_t(TruncateToInt(c)) & 0xFF; }

// Works on each channel alone and truncates: 200 at 30 of 100 gives 60. The numerator must not
// exceed the denominator, or a channel could spill into the next one.
uint32_t ScaleBytes(uint32_t c, uint32_t nNumerator, uint32_t nDenominator)
{
    uint32_t r = 0;
    for (int i = 0; i < 3; ++i) r |= (((c >> (8 * i)) & 0xFF) * nNumerator / nDenominator) << (8 * i);
    return r;
}

// A day colour made 1.3 times as bright, each channel at most 255.
uint32_t Brighter(uint32_t c)
{
    uint32_t r = 0;
    for (int i = 0; i < 3; ++i) {
        const float f = float((c >> (8 * i)) & 0xFF) * 1.3f;
        r |= uint32_t(std::min(TruncateToInt(f), 255)) << (8 * i);
    }
    return r;
}

// Direct3D's colours keep blue in the low byte, the day cycle's red.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }

bool ReadEnvelopeText(const std::string& strPath, std::string* pstrText, std::string* pstrError)
{
    HANDLE hFile = CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        *pstrError = "it cannot be opened";
        return false;
    }
    const DWORD cbSize = GetFileSize(hFile, nullptr);
    bool bRead = cbSize != INVALID_FILE_SIZE && cbSize <= kMaxEnvelopeFileBytes;
    if (!bRead) *pstrError = "it is larger than 1 MB";
    if (bRead) {
        pstrText->resize(cbSize);
        DWORD cbRead = 0;
        // An empty file counts as read, and a read that returns fewer bytes than the size counts
        // as failed.
        bRead = cbSize == 0 || (ReadFile(hFile, pstrText->data(), cbSize, &cbRead, nullptr) && cbRead == cbSize);
        if (!bRead) *pstrError = "it cannot be read";
    }
    CloseHandle(hFile);
    return bRead;
}

} // namespace

bool DayLightEvaluated() { return s_bLightEvaluated; }

// ---- Envelopes ----------------------------------------------------------------------------

uint32_t EvalEnvelope(const LightEnvelope& envelope, float fHour)
{
    if (envelope.size() < 2) return kGrey;
    const float h = std::clamp(fHour, 0.0f, 24.0f);
    const EnvelopePoint* p = &envelope[0];
    const EnvelopePoint* q = nullptr;
    // The points are walked in file order, so they need ascending hours. Of several points at the
    // same hour the last one becomes the start, which makes a sudden change of colour possible.
    for (size_t i = 1; i < envelope.size(); ++i) {
        const EnvelopePoint& next = envelope[i];
        if (next.fHour > h && next.fHour != p->fHour) {
            q = &next;
            break;
        }
        p = &next;
    }
    float afColour[3];
    if (!q) {
        // Past the last point its colour holds.
        std::copy(std::begin(p->afColour), std::end(p->afColour), afColour);
    } else {
        // The two hours differ by the test in the loop, so this cannot divide by zero. Between 100
        // at hour 6 and 200 at hour 12, hour 9 gives t = 0.5 and a channel of 150.
        const float t = (h - p->fHour) / (q->fHour - p->fHour);
        for (int c = 0; c < 3; ++c) afColour[c] = p->afColour[c] + t * (q->afColour[c] - p->afColour[c]);
    }
    return ChannelByte(afColour[0]) | ChannelByte(afColour[1]) << 8 | ChannelByte(afColour[2]) << 16;
}

// Pulls the daytime points towards the colour in HSV space, fully at noon and not at all at 6 and
// 18. A point at hour 9 or 15 has weight 0.5 and ends halfway; points outside 6 to 18 keep their
// colour.
void TintEnvelope(LightEnvelope* pEnvelope, uint32_t dwColour)
{
    float afTarget[3];
    RgbToHsv(afTarget, float(dwColour & 0xFF), float((dwColour >> 8) & 0xFF), float((dwColour >> 16) & 0xFF));
    for (EnvelopePoint& point : *pEnvelope) {
        const float h = point.fHour;
        if (!(h >= 6.0f && h <= 18.0f)) continue;
        const float w = h < 12.0f ? (h - 6.0f) / 6.0f : (18.0f - h) / 6.0f;
        float afHsv[3];
        RgbToHsv(afHsv, point.afColour[0], point.afColour[1], point.afColour[2]);
        for (int i = 0; i < 3; ++i) afHsv[i] += w * (afTarget[i] - afHsv[i]);
        HsvToRgb(point.afColour, afHsv[0], afHsv[1], afHsv[2]);
    }
}

bool ParseLightEnvelopes(const std::string& strText, std::vector<LightEnvelope>* pBlocks, std::string* pstrError)
{
    // Blocks are collected here and handed over only at the end, so a refused text leaves the
    // caller's list as it was.
    std::vector<LightEnvelope> blocks;
    int nPointsDue = 0;
    size_t nLine = 0;
    for (size_t at = 0; at < strText.size();) {
        size_t end = strText.find('\n', at);
        if (end == std::string::npos) end = strText.size();
        std::string line = strText.substr(at, end - at);
        at = end + 1;
        ++nLine;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxEnvelopeLine) {
            if (pstrError) *pstrError = "line " + std::to_string(nLine) + " is longer than 127 characters";
            return false;
        }
        if (nPointsDue > 0) {
            // Every line uses up one due point, even one that does not parse: a block of 3 with
            // one bad line ends with 2 points. A line starting with # inside a block is spent the
            // same way, because comments are recognised only between blocks.
            --nPointsDue;
            EnvelopePoint point;
            if (std::sscanf(line.c_str(), "%f %f %f %f", &point.fHour, &point.afColour[0], &point.afColour[1],
                            &point.afColour[2]) == 4 &&
                std::isfinite(point.fHour) && std::isfinite(point.afColour[0]) &&
                std::isfinite(point.afColour[1]) && std::isfinite(point.afColour[2]))
                blocks.back().push_back(point);
            continue;
        }
        if (!line.empty() && line[0] == '#') continue;
        int nCount = 0;
        // A line without a number, or with a negative one, starts an empty block. That includes a
        // blank line between blocks, and LoadEnvelopes counts such a block among its three.
        if (std::sscanf(line.c_str(), "%d", &nCount) != 1 || nCount < 0) nCount = 0;
        if (nCount > kMaxEnvelopePoints) {
            if (pstrError)
                *pstrError = "the block of line " + std::to_string(nLine) + " has more than 256 points";
            return false;
        }
        blocks.emplace_back();
        nPointsDue = nCount;
    }
    *pBlocks = std::move(blocks);
    return true;
}

// ---- The day cycle ------------------------------------------------------------------------

CDayCycle::CDayCycle() { ResetState(); }

void CDayCycle::ResetState()
{
    m_dwSunNight = 0x5A5A5A;
    m_dwSunDay = 0x8C8C8C;
    m_dwAmbientNight = 0x232323;
    m_dwAmbientDay = 0x373737;
    m_dwBackgroundNight = 0x0B0E13;
    m_dwBackgroundDay = 0x6E8CBE;
    m_fSunLow = -10.0f;
    m_fSunHigh = -45.0f;
    m_afSecondRange[0] = 30.0f;
    m_afSecondRange[1] = 90.0f;
    SetDayLength(300);
    m_dwTimeOfDay = 0;
    m_fSunriseHour = 6.0f;
    m_fSunsetHour = 20.0f;
    m_dwUpdatePeriod = 60000;
    m_dwLastUpdate = 0;
    m_bDisabled = 0;
    s_bLightEvaluated = false;
}

void CDayCycle::SetDayLength(uint32_t dwMinutes)
{
    // For 300 minutes the day is 18,000,000 ms, the half day 9,000,000, dusk 13,500,000 (hour 18)
    // and dawn 4,500,000 (hour 6). The time of day is not adjusted, so callers that shorten the
    // day must set it afterwards.
    m_dwDayLength = std::min(dwMinutes, kMaxDayMinutes) * kMinute;
    m_dwHalfDay = m_dwDayLength / 2;
    m_dwDusk = m_dwHalfDay + m_dwHalfDay / 2;
    m_dwDawn = m_dwHalfDay - m_dwHalfDay / 2;
}

void CDayCycle::SetTimeOfDay(uint32_t dwMinutes)
{
    // The product is taken in 64 bits so that it cannot overflow before the wrap: 400 minutes in a
    // day of 300 become 100.
    const uint64_t qwTime = uint64_t(dwMinutes) * kMinute;
    m_dwTimeOfDay = m_dwDayLength ? uint32_t(qwTime % m_dwDayLength) : uint32_t(std::min<uint64_t>(qwTime, 0xFFFFFFFFu));
    Evaluate();
}

float CDayCycle::Hour() const
{
    // A day of no length stands at noon, which also avoids the division by zero.
    if (m_dwDayLength == 0) return 12.0f;
    return float(m_dwTimeOfDay) * 24.0f / float(m_dwDayLength);
}

bool CDayCycle::IsDaylight() const
{
    // Both ends are excluded, so the exact hours of sunrise and sunset count as night.
    const float h = Hour();
    return m_fSunriseHour < h && h < m_fSunsetHour;
}

void CDayCycle::SetSunColours(uint32_t dwNight, uint32_t dwDay) { m_dwSunNight = dwNight, m_dwSunDay = dwDay; }
void CDayCycle::SetAmbientColours(uint32_t dwNight, uint32_t dwDay)
{
    m_dwAmbientNight = dwNight, m_dwAmbientDay = dwDay;
}
void CDayCycle::SetBackgroundColours(uint32_t dwNight, uint32_t dwDay)
{
    m_dwBackgroundNight = dwNight, m_dwBackgroundDay = dwDay;
}
void CDayCycle::SetSunElevation(float fLow, float fHigh) { m_fSunLow = fLow, m_fSunHigh = fHigh; }
void CDayCycle::SetSecondRange(float f0, float f1) { m_afSecondRange[0] = f0, m_afSecondRange[1] = f1; }

void CDayCycle::StartForGame()
{
    const CGameSettings& s = g_GameSetup.m_Settings;
    s_bLightEvaluated = false;
    SetDayLength(uint32_t(std::max<int32_t>(s.m_nDayLength, 0)));
    // The light is this machine's; the time of day is the world's and runs on every machine.
    m_bDisabled = g_EngineConfig.Device == 0 ? 1 : 0;
    if (!m_bDisabled) {
        // The night colours are the level's colours scaled by this percentage: a sun channel of
        // 200 at intensity 25 gives 50.
        const uint32_t p = uint32_t(std::clamp<int32_t>(s.m_nNightIntensity, 0, 100));
        // The level's colours must be picked up before SetTimeOfDay below, because its Evaluate
        // overwrites the sun and ambient light they are read from.
        const uint32_t dwSun = g_MasterLight.GetColour() & 0xFFFFFF;
        SetSunColours(ScaleBytes(dwSun, p, 100), dwSun);
        const uint32_t dwAmbient = SwapRedBlue(g_RenderStates.m_dwAmbient) & 0xFFFFFF;
        SetAmbientColours(ScaleBytes(dwAmbient, p, 100), dwAmbient);
        const uint32_t dwBackground = g_RenderStates.GetBackgroundColour() & 0xFFFFFF;
        SetBackgroundColours(ScaleBytes(dwBackground, 1, 10), dwBackground);
    }
    SetSecondRange(10.0f, 90.0f);
    SetSunElevation(-30.0f, -80.0f);
    // A day shorter than 11 minutes is brought up to date about every second of game time, a
    // longer one about every ten.
    m_dwUpdatePeriod = s.m_nDayLength < 11 ? 1000 : 10000;
    m_dwLastUpdate = g_dwGameTime + 1;
    SetTimeOfDay(uint32_t(std::max<int32_t>(s.m_nStartTime, 0)));
}

void CDayCycle::Update(uint32_t, bool bForce)
{
    // The signed difference stays right when the 32-bit game clock wraps, and it is -1 at the very
    // tick StartForGame ran.
    const int64_t dt = int32_t(g_dwGameTime - m_dwLastUpdate);
    if (!(dt > int64_t(m_dwUpdatePeriod) || bForce)) return;
    m_dwLastUpdate = g_dwGameTime;
    // A day of no length has no time of day to move.
    if (m_dwDayLength == 0) return;
    // Night runs at double speed and day at three quarters. In a 300-minute day the 150 night
    // minutes pass in 75 and the 150 day minutes in 200. A step is counted wholly at the rate of
    // the time it starts from.
    const bool bNight = m_dwTimeOfDay < m_dwDawn || m_dwTimeOfDay > m_dwDusk;
    const int64_t nStep = bNight ? 2 * dt : int64_t(TruncateToInt(float(dt) * 0.75f));
    // A forced update may come with a zero or negative difference; the clock then stands still,
    // but the light is still evaluated.
    if (nStep > 0) m_dwTimeOfDay = uint32_t((uint64_t(m_dwTimeOfDay) + uint64_t(nStep)) % m_dwDayLength);
    Evaluate();
}

void CDayCycle::SetEnvelopeFile(const std::string& strPath) { m_strEnvelopeFile = strPath; }

// Takes the file whole or not at all: on failure the envelopes of an earlier load stay in use, and
// if there are none EvalEnvelope answers grey.
bool CDayCycle::LoadEnvelopes()
{
    std::string strPath = m_strEnvelopeFile;
    if (strPath.empty()) {
        char szPath[MAX_PATH];
        GetDataFolder(szPath);
        AppendPath(szPath, "light envelopes.txt");
        strPath = szPath;
    }
    std::string strText, strError;
    std::vector<LightEnvelope> blocks;
    if (!ReadEnvelopeText(strPath, &strText, &strError) || !ParseLightEnvelopes(strText, &blocks, &strError)) {
        EngineTrace("Light envelopes: \"%s\" not taken: %s", strPath.c_str(), strError.c_str());
        return false;
    }
    if (blocks.size() != 3) {
        EngineTrace("Light envelopes: \"%s\" holds %d blocks, not 3: not taken", strPath.c_str(), int(blocks.size()));
        return false;
    }
    // The order of the blocks in the file is fixed: ambient, sun, fog.
    m_AmbientEnvelope = std::move(blocks[0]);
    m_SunEnvelope = std::move(blocks[1]);
    m_FogEnvelope = std::move(blocks[2]);
    // The tint changes the points in place, so it must run once on freshly read ones; repeating it
    // would pull them further towards the day colour.
    TintEnvelope(&m_AmbientEnvelope, Brighter(m_dwAmbientDay));
    TintEnvelope(&m_FogEnvelope, Brighter(m_dwBackgroundDay));
    TintEnvelope(&m_SunEnvelope, Brighter(m_dwSunDay));
    return true;
}

void CDayCycle::Evaluate()
{
    if (m_bDisabled || m_dwDayLength == 0) return;
    LoadEnvelopes();
    const float h = Hour();
    // The angle around the sky is 0 at noon, -90 degrees at hour 6 and 90 at hour 18.
    const float a = (h - 12.0f) * 360.0f / 24.0f;
    float f;
    if (IsDaylight())
        f = (h - m_fSunriseHour) / (m_fSunsetHour - m_fSunriseHour);
    else
        f = h < 6.0f ? h / 6.0f + 0.5f : (h - 18.0f) / 6.0f;
    // By day g climbs from 0 at sunrise to 0.5 midway and falls back to 0 at sunset. With sunrise
    // at 6, sunset at 20 and elevations of -30 and -80, hour 9.5 gives g = 0.25 and e = -55, and
    // hour 13 gives -80.
    const float g = f <= 0.5f ? f : 1.0f - f;
    const float e = m_fSunLow + (m_fSunHigh - m_fSunLow) * 2.0f * g;
    // The horizontal part has length 1, so the tangent alone sets the height. Elevations are
    // negative, which makes y positive; the light's direction is this vector normalised and
    // reversed, pointing down.
    Vec3 v(std::cos(a * kDegree), -std::tan(e * kDegree), std::sin(a * kDegree));
    const float fLength = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (std::isfinite(fLength) && fLength > 0.0f)
        g_MasterLight.SetDirection(Vec3(-v.x / fLength, -v.y / fLength, -v.z / fLength));
    g_MasterLight.SetColour(EvalEnvelope(m_SunEnvelope, h));
    g_dwCurrentAmbient = EvalEnvelope(m_AmbientEnvelope, h);
    g_RenderStates.SetAmbientLight(SwapRedBlue(g_dwCurrentAmbient));
    // The fog keeps the level's range and far plane; before a level has set them there is none.
    if (g_RenderStates.m_fFarPlane > 0.0f)
        g_RenderStates.SetFog(EvalEnvelope(m_FogEnvelope, h), g_RenderStates.m_fFogStart, g_RenderStates.m_fFogEnd,
                              g_RenderStates.m_fFarPlane);
    s_bLightEvaluated = true;
}

// ---- The saved game's block ---------------------------------------------------------------

void CDayCycle::WriteState(std::vector<uint8_t>& out) const
{
    // The order of these writes is the block's layout, and ReadState reads by offset: colours from
    // 0, floats from 24, times from 40, zeros from 60, and the rest from 96 to 116. A field added
    // or moved here shifts the offsets there.
    for (uint32_t dw : {m_dwSunNight, m_dwSunDay, m_dwAmbientNight, m_dwAmbientDay, m_dwBackgroundNight,
                        m_dwBackgroundDay})
        PutU32(out, dw);
    for (float f : {m_fSunLow, m_fSunHigh, m_afSecondRange[0], m_afSecondRange[1]}) PutF32(out, f);
    for (uint32_t dw : {m_dwDayLength, m_dwHalfDay, m_dwTimeOfDay, m_dwDusk, m_dwDawn}) PutU32(out, dw);
    // Where the three envelope lists lay: they are read from the file again.
    out.insert(out.end(), 36, uint8_t(0));
    PutF32(out, m_fSunriseHour);
    PutF32(out, m_fSunsetHour);
    PutU32(out, m_dwUpdatePeriod);
    PutU32(out, m_dwLastUpdate);
    PutU32(out, uint32_t(m_bDisabled));
}

bool CDayCycle::ReadState(const uint8_t* p, size_t cbData, std::string* pstrError)
{
    const auto refuse = [pstrError](const char* pszWhy) {
        if (pstrError) *pstrError = pszWhy;
        return false;
    };
    // All checks come before the first assignment, so a refused block leaves the day cycle
    // unchanged.
    if (cbData < kDayCycleStateBytes) return refuse("the day's light state is short");
    float af[6];
    const size_t aFloatAt[6] = {24, 28, 32, 36, 96, 100};
    for (int i = 0; i < 6; ++i)
        if (!GetFiniteF32(p + aFloatAt[i], &af[i])) return refuse("the day's light state holds a number that is not finite");
    const uint32_t dwLength = GetU32(p + 40), dwTime = GetU32(p + 48);
    // SetDayLength takes whole minutes, so any remainder would be lost when the length is
    // restored.
    if (dwLength % kMinute != 0) return refuse("the day's length is no whole number of minutes");
    if (dwLength != 0 && dwTime >= dwLength) return refuse("the time of day lies outside the day");
    m_dwSunNight = GetU32(p + 0);
    m_dwSunDay = GetU32(p + 4);
    m_dwAmbientNight = GetU32(p + 8);
    m_dwAmbientDay = GetU32(p + 12);
    m_dwBackgroundNight = GetU32(p + 16);
    m_dwBackgroundDay = GetU32(p + 20);
    m_fSunLow = af[0];
    m_fSunHigh = af[1];
    m_afSecondRange[0] = af[2];
    m_afSecondRange[1] = af[3];
    // Half day, dusk and dawn follow from the length.
    SetDayLength(dwLength / kMinute);
    m_dwTimeOfDay = dwTime;
    m_fSunriseHour = af[4];
    m_fSunsetHour = af[5];
    m_dwUpdatePeriod = GetU32(p + 104);
    m_dwLastUpdate = GetU32(p + 108);
    // The stored disabled flag is not taken over, so this machine's own setting stays. Nothing is
    // evaluated here either; the light follows with the next evaluation.
    return true;
}
