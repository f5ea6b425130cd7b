// The part of DirectMusic the music player uses, standing on the software mixer.
//
// There is no composed music here: styles, chord maps, bands and instrument
// collections are empty objects that load without a file, and a segment (a
// template, and what the composer makes of it) is a wave loop of our own from the
// search folder with a small text file of its tempo and measure beside it (the
// format is described where the loops are read, platform/src/dmusic). The
// performance plays one primary segment at a time, repeats it, switches at the
// boundary the play flags ask for, and applies the master volume.
// Objects are made with CoCreateInstance (win/windows.h) and the class ids below.
#pragma once

#include "win/dsound.h"
#include "win/windows.h"

typedef wchar_t WCHAR;
typedef LONG MUSIC_TIME;
typedef LONGLONG REFERENCE_TIME;

// ---- Results ---------------------------------------------------------------------------
#define KV_DMUS_ERR(code) MAKE_HRESULT(1, 0x878, 0x1000 + (code))
#define DMUS_E_NOT_FOUND KV_DMUS_ERR(0x12)
#define DMUS_E_NOT_INIT KV_DMUS_ERR(0x13)
#define DMUS_E_TYPE_UNSUPPORTED KV_DMUS_ERR(0x14)
#define DMUS_E_LOADER_NOCLASSID KV_DMUS_ERR(0x5E)
#define DMUS_E_LOADER_BADPATH KV_DMUS_ERR(0x5F)
#define DMUS_E_LOADER_FAILEDOPEN KV_DMUS_ERR(0x60)
#define DMUS_E_LOADER_FORMATNOTSUPPORTED KV_DMUS_ERR(0x61)
#define DMUS_E_LOADER_NOFILENAME KV_DMUS_ERR(0x65)

// ---- Object descriptions -------------------------------------------------------------------
#define DMUS_MAX_NAME 64
#define DMUS_MAX_CATEGORY 64
#define DMUS_MAX_FILENAME MAX_PATH

#define DMUS_OBJ_OBJECT (1 << 0)
#define DMUS_OBJ_CLASS (1 << 1)
#define DMUS_OBJ_NAME (1 << 2)
#define DMUS_OBJ_CATEGORY (1 << 3)
#define DMUS_OBJ_FILENAME (1 << 4)
#define DMUS_OBJ_FULLPATH (1 << 5)

struct DMUS_VERSION {
    DWORD dwVersionMS;
    DWORD dwVersionLS;
};

struct DMUS_OBJECTDESC {
    DWORD dwSize;
    DWORD dwValidData;
    GUID guidObject;
    GUID guidClass;
    DWORD ftDate[2];
    DMUS_VERSION vVersion;
    WCHAR wszName[DMUS_MAX_NAME];
    WCHAR wszCategory[DMUS_MAX_CATEGORY];
    WCHAR wszFileName[DMUS_MAX_FILENAME];
    LONGLONG llMemLength;
    BYTE* pbMemData;
    void* pStream;
};
typedef DMUS_OBJECTDESC* LPDMUS_OBJECTDESC;

// Port parameters: 32 bytes; only the count of channel groups is used.
#define DMUS_PORTPARAMS_VOICES 0x00000001
#define DMUS_PORTPARAMS_CHANNELGROUPS 0x00000002
#define DMUS_PORTPARAMS_AUDIOCHANNELS 0x00000004
#define DMUS_PORTPARAMS_SAMPLERATE 0x00000008
struct DMUS_PORTPARAMS {
    DWORD dwSize;
    DWORD dwValidParams;
    DWORD dwVoices;
    DWORD dwChannelGroups;
    DWORD dwAudioChannels;
    DWORD dwSampleRate;
    DWORD dwEffectFlags;
    BOOL fShare;
};
static_assert(sizeof(DMUS_PORTPARAMS) == 32, "port parameters are 32 bytes");

// ---- Segment play flags: when a new primary segment takes over ------------------------------
#define DMUS_SEGF_REFTIME (1 << 6)
#define DMUS_SEGF_SECONDARY (1 << 7)
#define DMUS_SEGF_QUEUE (1 << 8)
#define DMUS_SEGF_CONTROL (1 << 9)
#define DMUS_SEGF_GRID (1 << 11)
#define DMUS_SEGF_BEAT (1 << 12)
#define DMUS_SEGF_MEASURE (1 << 13)
#define DMUS_SEGF_DEFAULT (1 << 14)

// The master volume is a LONG in hundredths of a decibel, -10000..2000.
extern const GUID GUID_PerfMasterVolume;
extern const GUID GUID_PerfAutoDownload;
extern const GUID GUID_Disable_Auto_Download;
extern const GUID GUID_DirectMusicAllTypes;
extern const GUID GUID_Synth_Default;

extern const CLSID CLSID_DirectMusicLoader;
extern const CLSID CLSID_DirectMusicPerformance;
extern const CLSID CLSID_DirectMusicComposer;
extern const CLSID CLSID_DirectMusicSegment;
extern const CLSID CLSID_DirectMusicStyle;
extern const CLSID CLSID_DirectMusicChordMap;
extern const CLSID CLSID_DirectMusicCollection;
extern const CLSID CLSID_DirectMusicBand;
extern const CLSID CLSID_DirectMusicSynth;

extern const IID IID_IDirectMusic;
extern const IID IID_IDirectMusicLoader;
extern const IID IID_IDirectMusicPerformance;
extern const IID IID_IDirectMusicComposer;
extern const IID IID_IDirectMusicSegment;
extern const IID IID_IDirectMusicSegmentState;
extern const IID IID_IDirectMusicStyle;
extern const IID IID_IDirectMusicChordMap;
extern const IID IID_IDirectMusicCollection;
extern const IID IID_IDirectMusicBand;
extern const IID IID_IDirectMusicPort;

// ---- Interfaces -------------------------------------------------------------------------------
struct IDirectMusicPerformance;

struct IDirectMusicSegmentState : IUnknown {};
struct IDirectMusicChordMap : IUnknown {};
struct IDirectMusicCollection : IUnknown {};

struct IDirectMusicSegment : IUnknown {
    virtual HRESULT GetLength(MUSIC_TIME* pmtLength) = 0;
    virtual HRESULT SetRepeats(DWORD dwRepeats) = 0;
    virtual HRESULT GetRepeats(DWORD* pdwRepeats) = 0;
    virtual HRESULT SetParam(REFGUID rguidType, DWORD dwGroupBits, DWORD dwIndex, MUSIC_TIME mtTime, void* pParam) = 0;
};

struct IDirectMusicBand : IUnknown {
    virtual HRESULT Download(IDirectMusicPerformance* pPerformance) = 0;
    virtual HRESULT Unload(IDirectMusicPerformance* pPerformance) = 0;
};

struct IDirectMusicStyle : IUnknown {
    virtual HRESULT GetBand(WCHAR* pwszName, IDirectMusicBand** ppBand) = 0;
};

struct IDirectMusicPort : IUnknown {
    virtual HRESULT Activate(BOOL fActive) = 0;
};

struct IDirectMusic : IUnknown {
    virtual HRESULT CreatePort(REFCLSID rclsidPort, DMUS_PORTPARAMS* pPortParams, IDirectMusicPort** ppPort,
                               LPUNKNOWN pOuter) = 0;
    virtual HRESULT Activate(BOOL fEnable) = 0;
};

struct IDirectMusicLoader : IUnknown {
    virtual HRESULT GetObject(LPDMUS_OBJECTDESC pDesc, REFIID riid, void** ppv) = 0;
    virtual HRESULT SetSearchDirectory(REFGUID rguidClass, WCHAR* pwzPath, BOOL fClear) = 0;
    virtual HRESULT ClearCache(REFGUID rguidClass) = 0;
    virtual HRESULT ReleaseObject(IUnknown* pObject) = 0;
};

struct IDirectMusicComposer : IUnknown {
    virtual HRESULT ComposeSegmentFromTemplate(IDirectMusicStyle* pStyle, IDirectMusicSegment* pTemplate,
                                               WORD wActivity, IDirectMusicChordMap* pChordMap,
                                               IDirectMusicSegment** ppSegment) = 0;
};

struct IDirectMusicPerformance : IUnknown {
    virtual HRESULT Init(IDirectMusic** ppDirectMusic, LPDIRECTSOUND pDirectSound, HWND hWnd) = 0;
    virtual HRESULT PlaySegment(IDirectMusicSegment* pSegment, DWORD dwFlags, REFERENCE_TIME i64StartTime,
                                IDirectMusicSegmentState** ppSegmentState) = 0;
    virtual HRESULT Stop(IDirectMusicSegment* pSegment, IDirectMusicSegmentState* pSegmentState, MUSIC_TIME mtTime,
                         DWORD dwFlags) = 0;
    virtual HRESULT IsPlaying(IDirectMusicSegment* pSegment, IDirectMusicSegmentState* pSegmentState) = 0;
    virtual HRESULT AddPort(IDirectMusicPort* pPort) = 0;
    virtual HRESULT RemovePort(IDirectMusicPort* pPort) = 0;
    virtual HRESULT AssignPChannelBlock(DWORD dwBlockNum, IDirectMusicPort* pPort, DWORD dwGroup) = 0;
    virtual HRESULT SetGlobalParam(REFGUID rguidType, void* pParam, DWORD dwSize) = 0;
    virtual HRESULT GetGlobalParam(REFGUID rguidType, void* pParam, DWORD dwSize) = 0;
    virtual HRESULT CloseDown() = 0;
};

typedef IDirectMusic* LPDIRECTMUSIC;
typedef IDirectMusicLoader* LPDIRECTMUSICLOADER;
typedef IDirectMusicPerformance* LPDIRECTMUSICPERFORMANCE;

// ---- The platform's own ---------------------------------------------------------------------------
// Makes a DirectMusic object of the given class for CoCreateInstance; gives
// REGDB_E_CLASSNOTREG for a class that is not DirectMusic's.
HRESULT DirectMusicCreateInstance(REFCLSID rclsid, REFIID riid, void** ppv);
