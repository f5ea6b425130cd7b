// DirectMusic's objects for the music player: a loader of wave loops, a
// performance that plays them through the mixer, and the empty objects the
// player handles on the way (styles, bands, chord maps, collections, the port).
#include "MusicLoop.h"

#include "../ComObject.h"

#include "../dsound/Mixer.h"

#include "win/dmusic.h"
#include "win/platform.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Plays wave loops for a caller that speaks DirectMusic. The loader turns a file name into a
// segment around a shared loop and caches it; the composer makes further segments from the same
// loop. PlaySegment copies a segment's loop, repeats and id into the performance as the pending
// entry, and the mixer's calls to MixInto make it current at the right boundary and add its
// samples to the mix. The pending and current entries and the volume are guarded by the mixer's
// lock. Init must come before PlaySegment, as it registers the performance with the mixer.
constexpr GUID MakeGuid(BYTE b)
{
    return GUID{0x4B5C0A03, 0x6E2D, 0x4F17, {0x9A, 0x30, 0x6B, 0x76, 0x6C, 0x76, 0x03, b}};
}

} // namespace

// The switch that turns a segment's automatic band download off keeps the
// platform's documented id.
const GUID GUID_Disable_Auto_Download = {0xD2AC28AA, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
// Ids from MakeGuid differ in their last byte alone, so a new one needs a byte not yet used in
// these lists. As MakeGuid is constexpr, they are ready before any dynamic initialisation runs.
const GUID GUID_PerfMasterVolume = MakeGuid(0x01);
const GUID GUID_PerfAutoDownload = MakeGuid(0x02);
const GUID GUID_DirectMusicAllTypes = MakeGuid(0x03);
const GUID GUID_Synth_Default = MakeGuid(0x04);

const CLSID CLSID_DirectMusicLoader = MakeGuid(0x10);
const CLSID CLSID_DirectMusicPerformance = MakeGuid(0x11);
const CLSID CLSID_DirectMusicComposer = MakeGuid(0x12);
const CLSID CLSID_DirectMusicSegment = MakeGuid(0x13);
const CLSID CLSID_DirectMusicStyle = MakeGuid(0x14);
const CLSID CLSID_DirectMusicChordMap = MakeGuid(0x15);
const CLSID CLSID_DirectMusicCollection = MakeGuid(0x16);
const CLSID CLSID_DirectMusicBand = MakeGuid(0x17);
const CLSID CLSID_DirectMusicSynth = MakeGuid(0x18);

const IID IID_IDirectMusic = MakeGuid(0x20);
const IID IID_IDirectMusicLoader = MakeGuid(0x21);
const IID IID_IDirectMusicPerformance = MakeGuid(0x22);
const IID IID_IDirectMusicComposer = MakeGuid(0x23);
const IID IID_IDirectMusicSegment = MakeGuid(0x24);
const IID IID_IDirectMusicSegmentState = MakeGuid(0x25);
const IID IID_IDirectMusicStyle = MakeGuid(0x26);
const IID IID_IDirectMusicChordMap = MakeGuid(0x27);
const IID IID_IDirectMusicCollection = MakeGuid(0x28);
const IID IID_IDirectMusicBand = MakeGuid(0x29);
const IID IID_IDirectMusicPort = MakeGuid(0x2A);

namespace {

// ---- Objects without content ------------------------------------------------------------------
class CChordMap final : public CComObject<IDirectMusicChordMap> {
public:
    CChordMap() : CComObject(IID_IDirectMusicChordMap) {}
};

class CCollection final : public CComObject<IDirectMusicCollection> {
public:
    CCollection() : CComObject(IID_IDirectMusicCollection) {}
};

// A token for the caller: it has no link to what is playing, and Stop and IsPlaying ignore the
// state they are given.
class CSegmentState final : public CComObject<IDirectMusicSegmentState> {
public:
    CSegmentState() : CComObject(IID_IDirectMusicSegmentState) {}
};

class CBand final : public CComObject<IDirectMusicBand> {
public:
    CBand() : CComObject(IID_IDirectMusicBand) {}
    // A loop is finished samples and needs no instruments, so there is nothing to transfer and the
    // pointer is merely checked.
    HRESULT Download(IDirectMusicPerformance* pPerformance) override { return pPerformance ? S_OK : E_POINTER; }
    HRESULT Unload(IDirectMusicPerformance* pPerformance) override { return pPerformance ? S_OK : E_POINTER; }
};

class CStyle final : public CComObject<IDirectMusicStyle> {
public:
    CStyle() : CComObject(IID_IDirectMusicStyle) {}
    // Every style has one band, "Default".
    HRESULT GetBand(WCHAR* pwszName, IDirectMusicBand** ppBand) override
    {
        if (!pwszName || !ppBand) return E_POINTER;
        *ppBand = nullptr;
        const wchar_t* kDefault = L"default";
        size_t i = 0;
        for (; i < DMUS_MAX_NAME && pwszName[i] && kDefault[i]; ++i)
            if (std::towlower(wint_t(pwszName[i])) != wint_t(kDefault[i])) return DMUS_E_NOT_FOUND;
        // Both strings must have ended together. "DEFAULT" stops at 7 with both at their
        // terminators; "Def" stops at 3 with letters left in kDefault, and "Default2" at 7 with
        // one left in the name, so both fail.
        if (i >= DMUS_MAX_NAME || pwszName[i] || kDefault[i]) return DMUS_E_NOT_FOUND;
        *ppBand = new CBand();
        return S_OK;
    }
};

// Carries no sound: the performance feeds the mixer directly.
class CPort final : public CComObject<IDirectMusicPort> {
public:
    CPort() : CComObject(IID_IDirectMusicPort) {}
    HRESULT Activate(BOOL) override { return S_OK; }
};

class CDirectMusic final : public CComObject<IDirectMusic> {
public:
    CDirectMusic() : CComObject(IID_IDirectMusic) {}
    HRESULT CreatePort(REFCLSID rclsidPort, DMUS_PORTPARAMS* pPortParams, IDirectMusicPort** ppPort,
                       LPUNKNOWN pOuter) override
    {
        if (!pPortParams || !ppPort) return E_POINTER;
        *ppPort = nullptr;
        if (pOuter) return CLASS_E_NOAGGREGATION;
        if (pPortParams->dwSize != sizeof(DMUS_PORTPARAMS)) return E_INVALIDARG;
        static const GUID kNull{};
        // Three ids lead to the same empty port; for any other id *ppPort stays null.
        if (rclsidPort != kNull && rclsidPort != GUID_Synth_Default && rclsidPort != CLSID_DirectMusicSynth)
            return E_NOINTERFACE;
        *ppPort = new CPort();
        return S_OK;
    }
    HRESULT Activate(BOOL) override { return S_OK; }
};

// ---- Segments ------------------------------------------------------------------------------------
std::atomic<uint64_t> g_nextSegmentId{1};

// A loop with a repeat count and an id. The samples are const and shared, so several segments and
// the performance can hold them at once.
class CSegment final : public CComObject<IDirectMusicSegment> {
public:
    explicit CSegment(std::shared_ptr<const MusicLoop> pLoop)
        : CComObject(IID_IDirectMusicSegment), m_pLoop(std::move(pLoop)), m_nId(g_nextSegmentId++)
    {
    }

    const std::shared_ptr<const MusicLoop>& Loop() const { return m_pLoop; }
    uint64_t Id() const { return m_nId; }
    DWORD Repeats() const { return m_dwRepeats; }

    // Music time counts 768 ticks a beat.
    HRESULT GetLength(MUSIC_TIME* pmtLength) override
    {
        if (!pmtLength) return E_POINTER;
        // With 88200 frames and 22050 frames a beat this gives 88200 * 768 / 22050 = 3072 ticks,
        // or four beats. The product needs 64 bits, as 32 would overflow from 5592406 frames on.
        // The maximum with 1 prevents a division by zero, and the result is capped at 0x7FFFFFFF.
        uint64_t nTicks = uint64_t(m_pLoop->nFrames) * 768u / std::max<uint32_t>(1, m_pLoop->BeatFrames());
        *pmtLength = MUSIC_TIME(std::min<uint64_t>(nTicks, 0x7FFFFFFF));
        return S_OK;
    }
    HRESULT SetRepeats(DWORD dwRepeats) override
    {
        // PlaySegment copies the count, so a change reaches the next call of it and not a segment
        // already waiting or playing.
        m_dwRepeats = dwRepeats;
        return S_OK;
    }
    HRESULT GetRepeats(DWORD* pdwRepeats) override
    {
        if (!pdwRepeats) return E_POINTER;
        *pdwRepeats = m_dwRepeats;
        return S_OK;
    }
    // Loops have no tracks: band switches and the like are taken and ignored.
    HRESULT SetParam(REFGUID, DWORD, DWORD, MUSIC_TIME, void*) override { return S_OK; }

private:
    std::shared_ptr<const MusicLoop> m_pLoop;
    // The performance compares ids, not pointers, so it needs no reference to the segment, and a
    // new segment at a reused address is not taken for the old one.
    const uint64_t m_nId;
    // Passes after the first: 0 plays the loop once, 2 plays it three times.
    DWORD m_dwRepeats = 0;
};

class CComposer final : public CComObject<IDirectMusicComposer> {
public:
    CComposer() : CComObject(IID_IDirectMusicComposer) {}
    // The composition of a loop is the loop itself.
    HRESULT ComposeSegmentFromTemplate(IDirectMusicStyle*, IDirectMusicSegment* pTemplate, WORD,
                                       IDirectMusicChordMap*, IDirectMusicSegment** ppSegment) override
    {
        if (!ppSegment) return E_POINTER;
        *ppSegment = nullptr;
        // A null or foreign template gives null here and is refused. The new segment shares the
        // loop but has its own id and a repeat count of 0, so stopping the template does not stop
        // it.
        auto* pSource = dynamic_cast<CSegment*>(pTemplate);
        if (!pSource) return E_INVALIDARG;
        *ppSegment = new CSegment(pSource->Loop());
        return S_OK;
    }
};

// ---- The performance ------------------------------------------------------------------------------
class CPerformance final : public CComObject<IDirectMusicPerformance>, private IMixSource {
public:
    CPerformance() : CComObject(IID_IDirectMusicPerformance) {}

    HRESULT Init(IDirectMusic** ppDirectMusic, LPDIRECTSOUND, HWND) override
    {
        if (m_bInitialised) return E_FAIL;
        if (ppDirectMusic && *ppDirectMusic) {
            // The performance takes a reference of its own to the caller's object and gives it
            // back in CloseDown.
            m_pDirectMusic = *ppDirectMusic;
            m_pDirectMusic->AddRef();
        } else {
            // The first reference stays with the performance; the caller, if it asked for the
            // object, gets a second one below.
            m_pDirectMusic = new CDirectMusic();
            if (ppDirectMusic) {
                *ppDirectMusic = m_pDirectMusic;
                m_pDirectMusic->AddRef();
            }
        }
        std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
        // From here on the mixer may call MixInto, which returns at once while nothing is current
        // or pending.
        CMixer::Get().AddSource(this);
        m_bInitialised = true;
        return S_OK;
    }

    HRESULT PlaySegment(IDirectMusicSegment* pSegment, DWORD dwFlags, REFERENCE_TIME,
                        IDirectMusicSegmentState** ppSegmentState) override
    {
        if (ppSegmentState) *ppSegmentState = nullptr;
        if (!pSegment) return E_POINTER;
        if (!m_bInitialised) return DMUS_E_NOT_INIT;
        auto* pOurs = dynamic_cast<CSegment*>(pSegment);
        if (!pOurs) return E_INVALIDARG;
        {
            std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
            // One segment waits at a time: a second call before the switch replaces the first.
            // Nothing sounds until MixInto picks it up.
            m_pending = Playing{pOurs->Loop(), pOurs->Repeats(), pOurs->Id(), 0};
            m_dwPendingFlags = dwFlags;
        }
        if (ppSegmentState) *ppSegmentState = new CSegmentState();
        return S_OK;
    }

    HRESULT Stop(IDirectMusicSegment* pSegment, IDirectMusicSegmentState*, MUSIC_TIME, DWORD) override
    {
        auto* pOurs = dynamic_cast<CSegment*>(pSegment);
        // Null means stop everything, so a segment of a foreign class must be told apart from null
        // here.
        if (pSegment && !pOurs) return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
        // Current and pending are tested separately, since one segment can be playing and waiting
        // at once. If only the current one goes, the pending one starts with the next mix without
        // waiting for a boundary.
        if (!pOurs || (m_current && m_current->nId == pOurs->Id())) m_current.reset();
        if (!pOurs || (m_pending && m_pending->nId == pOurs->Id())) m_pending.reset();
        return S_OK;
    }

    HRESULT IsPlaying(IDirectMusicSegment* pSegment, IDirectMusicSegmentState*) override
    {
        auto* pOurs = dynamic_cast<CSegment*>(pSegment);
        std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
        if (!m_current) return S_FALSE;
        // Looks at the current entry alone: a segment still waiting for its boundary is not
        // playing yet. Null asks whether anything is.
        return !pSegment || (pOurs && pOurs->Id() == m_current->nId) ? S_OK : S_FALSE;
    }

    HRESULT AddPort(IDirectMusicPort* pPort) override { return pPort ? S_OK : E_POINTER; }
    HRESULT RemovePort(IDirectMusicPort* pPort) override { return pPort ? S_OK : E_POINTER; }
    HRESULT AssignPChannelBlock(DWORD, IDirectMusicPort* pPort, DWORD) override { return pPort ? S_OK : E_POINTER; }

    HRESULT SetGlobalParam(REFGUID rguidType, void* pParam, DWORD dwSize) override
    {
        if (!pParam) return E_POINTER;
        if (rguidType == GUID_PerfMasterVolume) {
            if (dwSize != sizeof(LONG)) return E_INVALIDARG;
            LONG lVolume;
            // Copied as bytes, so the caller's pointer need not be aligned for a LONG.
            std::memcpy(&lVolume, pParam, sizeof(lVolume));
            std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
            // The range is -100 dB to +20 dB in hundredths: 3000 is kept as 2000, and
            // GetGlobalParam then returns 2000.
            m_lMasterVolume = std::clamp<LONG>(lVolume, -10000, 2000);
            return S_OK;
        }
        // The value is checked for size and not stored; GetGlobalParam answers TRUE whatever was
        // set.
        if (rguidType == GUID_PerfAutoDownload) return dwSize == sizeof(BOOL) ? S_OK : E_INVALIDARG;
        return DMUS_E_TYPE_UNSUPPORTED;
    }

    HRESULT GetGlobalParam(REFGUID rguidType, void* pParam, DWORD dwSize) override
    {
        if (!pParam) return E_POINTER;
        if (rguidType == GUID_PerfMasterVolume) {
            if (dwSize != sizeof(LONG)) return E_INVALIDARG;
            std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
            std::memcpy(pParam, &m_lMasterVolume, sizeof(LONG));
            return S_OK;
        }
        if (rguidType == GUID_PerfAutoDownload) {
            if (dwSize != sizeof(BOOL)) return E_INVALIDARG;
            BOOL bOn = TRUE;
            std::memcpy(pParam, &bOn, sizeof(BOOL));
            return S_OK;
        }
        return DMUS_E_TYPE_UNSUPPORTED;
    }

    HRESULT CloseDown() override
    {
        {
            std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
            // Under the lock no mixing pass is running, and none reaches this object afterwards.
            // The destructor comes here too, even without Init or after an earlier CloseDown, so
            // RemoveSource must accept a source that is not registered.
            CMixer::Get().RemoveSource(this);
            m_current.reset();
            m_pending.reset();
        }
        // Init may be called again after this.
        m_bInitialised = false;
        if (m_pDirectMusic) {
            m_pDirectMusic->Release();
            m_pDirectMusic = nullptr;
        }
        return S_OK;
    }

private:
    // Without this the mixer would keep a pointer to a destroyed source.
    ~CPerformance() override { CloseDown(); }

    // What PlaySegment copied from a segment. It shares ownership of the loop, so the music goes
    // on after the caller releases the segment.
    struct Playing {
        std::shared_ptr<const MusicLoop> pLoop;
        DWORD dwRepeatsLeft = 0;
        uint64_t nId = 0;
        uint32_t nPosition = 0;  // frames into the loop
    };

    // Frames of the unit a waiting segment takes over at: a measure, a beat, or
    // nothing (at once).
    uint32_t SwitchUnit() const
    {
        // The units come from the loop playing now, whose rhythm the switch must fit, so m_current
        // must be set. A measure wins over a beat when both flags are given, and the grid counts
        // as a beat.
        if (m_dwPendingFlags & DMUS_SEGF_MEASURE) return m_current->pLoop->MeasureFrames();
        if (m_dwPendingFlags & (DMUS_SEGF_BEAT | DMUS_SEGF_GRID)) return m_current->pLoop->BeatFrames();
        return 0;
    }

    // With the mixer's lock held.
    void MixInto(int32_t* acc, int frameCount) override
    {
        // Without acc nothing is written, but positions, repeats and switches still move on as if
        // it were heard.
        const int32_t gain = acc ? GainFromHundredthsDb(m_lMasterVolume) : 0;
        int i = 0;
        // Each pass handles one stretch, up to the end of the buffer, the end of the loop or the
        // switch. With a measure of 1000 frames, position 900 and 512 frames wanted, a waiting
        // segment lets the old loop give 100 frames and then fills up to 412 itself.
        while (i < frameCount) {
            uint32_t nUnit = m_current && m_pending ? SwitchUnit() : 0;
            // The test for zero stands before the modulo, so a unit of 0 switches at once and
            // never divides. Position 0 counts as a boundary, also right after the loop wraps.
            if (m_pending && (!m_current || nUnit == 0 || m_current->nPosition % nUnit == 0)) {
                m_current = std::move(m_pending);
                // Moving from an optional leaves it engaged, so without this reset the emptied
                // entry would still count as waiting.
                m_pending.reset();
                nUnit = 0;
            }
            // The rest of acc stays as it was, since this source adds to the mix and does not own
            // it.
            if (!m_current) return;
            Playing& cur = *m_current;
            const MusicLoop& loop = *cur.pLoop;
            // The position stays below nFrames between passes, as the end of the loop is handled
            // below. For a loop with frames n is therefore at least 1 and the pass makes progress.
            uint32_t n = std::min<uint32_t>(uint32_t(frameCount - i), loop.nFrames - cur.nPosition);
            if (m_pending && nUnit) n = std::min(n, nUnit - cur.nPosition % nUnit);
            if (acc) {
                // Samples are interleaved in pairs, so frame 100 starts at index 200.
                const int16_t* src = loop.samples.data() + size_t(cur.nPosition) * 2;
                int32_t* dst = acc + size_t(i) * 2;
                // The shift makes gain a 16.16 fraction: 65536 keeps a sample, 32768 turns 1000
                // into 500. The product is taken in 64 bits because a loud sample with a gain near
                // one already fills 32.
                for (uint32_t k = 0; k < n * 2; ++k) dst[k] += int32_t((int64_t(src[k]) * gain) >> 16);
            }
            cur.nPosition += n;
            i += int(n);
            if (cur.nPosition == loop.nFrames) {
                if (cur.dwRepeatsLeft > 0) {
                    --cur.dwRepeatsLeft;
                    cur.nPosition = 0;
                } else {
                    // The cur reference dies with this reset and must not be used after it. A
                    // waiting segment starts in the next pass, in the same buffer, so there is no
                    // gap.
                    m_current.reset();
                }
            }
        }
    }

    bool m_bInitialised = false;
    IDirectMusic* m_pDirectMusic = nullptr;
    // Below: with the mixer's lock held.
    std::optional<Playing> m_current;
    std::optional<Playing> m_pending;
    DWORD m_dwPendingFlags = 0;
    LONG m_lMasterVolume = 0;
};

// ---- The loader -----------------------------------------------------------------------------------
std::string Narrow(const WCHAR* text, size_t nMax)
{
    std::string out;
    // The limit counts as well as the terminator, so a full fixed-size array without one is not
    // read past its end.
    for (size_t i = 0; i < nMax && text[i]; ++i) {
        uint32_t c = uint32_t(text[i]);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // The result is UTF-8: U+00E9 becomes 0xC3 0xA9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            // Reached only where WCHAR is wider than 16 bits: U+1F3B5 becomes F0 9F 8E B5.
            out += char(0xF0 | ((c >> 18) & 0x07));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A name inside the music folder: backslashes become slashes.
std::string SlashPath(std::string path)
{
    // Outside Windows std::filesystem takes a backslash for an ordinary character, so without this
    // LoadSegment could not see the separate parts of a name.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Changes A to Z alone, whatever the locale, so the bytes of other UTF-8 characters stay intact.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

class CLoader final : public CComObject<IDirectMusicLoader> {
public:
    CLoader() : CComObject(IID_IDirectMusicLoader) {}

    HRESULT GetObject(LPDMUS_OBJECTDESC pDesc, REFIID riid, void** ppv) override
    {
        if (!pDesc || !ppv) return E_POINTER;
        *ppv = nullptr;
        if (pDesc->dwSize != sizeof(DMUS_OBJECTDESC)) return E_INVALIDARG;
        if (!(pDesc->dwValidData & DMUS_OBJ_CLASS)) return DMUS_E_LOADER_NOCLASSID;
        // Either flag will do, and the name is treated the same way: LoadSegment refuses an
        // absolute path even with DMUS_OBJ_FULLPATH.
        if (!(pDesc->dwValidData & (DMUS_OBJ_FILENAME | DMUS_OBJ_FULLPATH))) return DMUS_E_LOADER_NOFILENAME;
        std::string name = SlashPath(Narrow(pDesc->wszFileName, DMUS_MAX_FILENAME));
        const GUID& cls = pDesc->guidClass;
        // The key ignores case, so "Theme.wav" and "theme.wav" share one object; the file is
        // opened by the name as given. The class is compared too, so a style and a band may have
        // the same name.
        std::string key = LowerAscii(name);
        for (auto& [cachedClass, cachedKey, pObject] : m_cache)
            if (cachedClass == cls && cachedKey == key) return pObject->QueryInterface(riid, ppv);

        IUnknown* pObject = nullptr;
        if (cls == CLSID_DirectMusicSegment) {
            HRESULT hr = LoadSegment(name, &pObject);
            // A failed load leaves no cache entry, so a later call tries the file again.
            if (FAILED(hr)) return hr;
        } else if (cls == CLSID_DirectMusicStyle) {
            // No file is read for this class or the three below; any name gives an empty object.
            pObject = new CStyle();
        } else if (cls == CLSID_DirectMusicChordMap) {
            pObject = new CChordMap();
        } else if (cls == CLSID_DirectMusicCollection) {
            pObject = new CCollection();
        } else if (cls == CLSID_DirectMusicBand) {
            pObject = new CBand();
        } else {
            return DMUS_E_LOADER_FORMATNOTSUPPORTED;
        }
        m_cache.push_back({cls, key, pObject});  // the cache keeps the first reference
        // This adds the caller's own reference, so clearing the cache does not destroy an object
        // the caller still holds.
        return pObject->QueryInterface(riid, ppv);
    }

    HRESULT SetSearchDirectory(REFGUID rguidClass, WCHAR* pwzPath, BOOL fClear) override
    {
        if (!pwzPath) return E_POINTER;
        // The folder is one of the game's paths.
        std::string hostPath;
        std::string gamePath = Narrow(pwzPath, MAX_PATH);
        std::error_code ec;
        // Both tests come before any change: after DMUS_E_LOADER_BADPATH the old folder and the
        // cache are still in place.
        if (!PlatformMapPath(gamePath.c_str(), &hostPath) || !std::filesystem::is_directory(hostPath, ec))
            return DMUS_E_LOADER_BADPATH;
        std::filesystem::path folder = hostPath;
        // Cache keys do not contain the folder, so without clearing, a name loaded earlier is
        // still answered from the old one. The class limits what is cleared, while the folder
        // serves every class.
        if (fClear) ClearCache(rguidClass);
        m_folder = folder;
        return S_OK;
    }

    HRESULT ClearCache(REFGUID rguidClass) override
    {
        bool bAll = rguidClass == GUID_DirectMusicAllTypes;
        // Partitioned rather than removed, because std::remove_if leaves unspecified values behind
        // and the entries to go must still be released. Clearing segments from segment A, style,
        // segment B gives the style, then A and B.
        auto keep = std::stable_partition(m_cache.begin(), m_cache.end(),
                                          [&](const CacheEntry& e) { return !bAll && e.cls != rguidClass; });
        for (auto it = keep; it != m_cache.end(); ++it) it->pObject->Release();
        m_cache.erase(keep, m_cache.end());
        return S_OK;
    }

    HRESULT ReleaseObject(IUnknown* pObject) override
    {
        for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
            // Compared by address. Null matches nothing, as no null is cached, and gives S_FALSE.
            if (it->pObject == pObject) {
                it->pObject->Release();
                m_cache.erase(it);
                return S_OK;
            }
        }
        return S_FALSE;
    }

private:
    // The entries hold plain pointers, so destroying the vector alone would leak their references.
    ~CLoader() override { ClearCache(GUID_DirectMusicAllTypes); }

    struct CacheEntry {
        GUID cls;
        std::string key;
        IUnknown* pObject;
    };

    HRESULT LoadSegment(const std::string& name, IUnknown** ppObject)
    {
        // Names stay inside the music folder.
        std::filesystem::path relative(name);
        // An empty name is refused too, since it would stand for the folder itself.
        bool bClimbs = relative.is_absolute() || name.empty();
        // Any ".." is refused, even in a name like "a/../b.wav" that would end up inside the
        // folder.
        for (const auto& part : relative)
            if (part == "..") bClimbs = true;
        if (bClimbs) {
            SoundTrace("Music: the segment name \"%s\" does not name a file of the music folder", name.c_str());
            return DMUS_E_LOADER_BADPATH;
        }
        bool bMissing = false;
        std::string error;
        auto pLoop = LoadMusicLoop(m_folder, name, &bMissing, &error);
        if (!pLoop) {
            SoundTrace("Music: %s; that music stays silent", error.c_str());
            // Tells a file that is not there from one that is there but cannot be used as a loop.
            return bMissing ? DMUS_E_LOADER_FAILEDOPEN : DMUS_E_LOADER_FORMATNOTSUPPORTED;
        }
        *ppObject = static_cast<IDirectMusicSegment*>(new CSegment(std::move(pLoop)));
        return S_OK;
    }

    // Until SetSearchDirectory succeeds, names are looked up in the current directory.
    std::filesystem::path m_folder = ".";
    std::vector<CacheEntry> m_cache;
};

} // namespace

// Makes the three objects a caller starts from. Segments, styles and the other content have class
// ids as well, but come from the loader's GetObject; asking for them here gives
// REGDB_E_CLASSNOTREG and a null pointer.
HRESULT DirectMusicCreateInstance(REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid == CLSID_DirectMusicLoader) return HandOverObject<IDirectMusicLoader>(new CLoader(), riid, ppv);
    if (rclsid == CLSID_DirectMusicPerformance) return HandOverObject<IDirectMusicPerformance>(new CPerformance(), riid, ppv);
    if (rclsid == CLSID_DirectMusicComposer) return HandOverObject<IDirectMusicComposer>(new CComposer(), riid, ppv);
    return REGDB_E_CLASSNOTREG;
}
