/*
 * Describes the game's sounds in a constant table and loads wave files into DirectSound buffers. A
 * registered sound's Load calls LoadSoundBuffer, which gets the wave through GetWaveData, creates
 * a buffer in the wave's format and copies the samples in. GetWaveData takes the bytes from the
 * data library or from a mapped file, as the engine configuration says, and ParseWaveData finds
 * the format and samples inside them. Those pointers refer to the source bytes, so ReleaseWaveData
 * may run only after the buffer is filled.
 */
#include "shell/RegisteredSounds.h"

#include "3derr.h"
#include "DataLibrary.h"
#include "EngineConfig.h"
#include "shell/SoundEngine.h"
#include "win/windows.h"

#include <cstring>

namespace {

// Flag sets for the table. The positional rows give a range and a far volume, while the k2D rows
// have 0 for both.
constexpr uint32_t k3D = SF_3D;
constexpr uint32_t k3DLoop = SF_3D | SF_LOOP;
constexpr uint32_t k2D = SF_2D;

// Rows in loading order (19 before 18).
const SoundTableRow kSoundTable[kSoundCount] = {
    {0, k2D, "pushbut.wav", 0, 0, 0},
    {1, k3D, "gun5.wav", 0, 1400, -5000},
    {2, k3D, "gun3.wav", 0, 1400, -5000},
    {3, k3D, "gun6.wav", 0, 1400, -5000},
    {4, k3D, "htbuild2.wav", 0, 1400, -5000},
    {5, k3D, "powers.wav", 0, 2000, -5000},
    {6, k3D, "sniper.wav", 0, 600, -5000},
    {7, k3D, "mgun2.wav", 0, 800, -5000},
    {8, k3D, "hittank.wav", 0, 800, -5000},
    {9, k3D, "ricochet.wav", 0, 400, -5000},
    {10, k3D, "loadtrck.wav", 0, 150, -5000},
    {11, k3D, "missile.wav", 0, 1400, -5000},
    {12, k3D, "apcmgun.wav", 0, 1400, -5000},
    {13, k3DLoop, "idlebike.wav", 0, 200, -5000},
    {14, k3DLoop, "ridebike.wav", 0, 400, -5000},
    {15, k3D, "soldier1.wav", 0, 400, -5000},
    {16, k3DLoop, "drum01.wav", 0, 200, -5000},
    {17, k3DLoop, "plane01.wav", 0, 400, -5000},
    {19, k3DLoop, "helicp01.wav", 0, 400, -5000},
    {18, k3DLoop, "helicp02.wav", 0, 400, -5000},
    {20, k3DLoop, "diesel04.wav", 0, 180, -5000},
    {21, k3DLoop, "truckrev.wav", 0, 200, -5000},
    {22, k3D, "dooropen.wav", 0, 200, -5000},
    {23, k3D, "doorcls.wav", 0, 200, -5000},
    {24, k3D, "scream1.wav", 0, 300, -5000},
    {25, k3DLoop, "petrol01.wav", 0, 200, -5000},
    {26, k3DLoop, "petrol03.wav", 0, 240, -5000},
    {27, k3DLoop, "petrol02.wav", 0, 300, -5000},
    {28, k3DLoop, "diesel02.wav", 0, 200, -5000},
    {29, k3DLoop, "diesel01.wav", 0, 240, -5000},
    {30, k3DLoop, "diesel03.wav", 0, 300, -5000},
    {31, k3DLoop, "incoming.wav", 0, 400, -5000},
    {32, k3D, "explode1.wav", 0, 1600, -5000},
    {33, k3D, "explode2.wav", 0, 1600, -5000},
    {34, k3D, "horn1.wav", 0, 200, -5000},
    {35, k3D, "constrc1.wav", 0, 400, -5000},
    {36, k3DLoop, "constrc2.wav", 0, 400, -5000},
    {37, k3DLoop, "turret1.wav", 0, 400, -5000},
    {38, k3DLoop, "factory1.wav", 0, 400, -5000},
    {39, k3DLoop, "boat1.wav", 0, 300, -5000},
    {40, k3D, "bomb1.wav", 0, 1000, -5000},
    {41, k2D, "Air Roger.wav", -1250, 0, 0},
    {42, k2D, "land moving.wav", -1250, 0, 0},
    {43, k2D, "sea all ahead.wav", -1250, 0, 0},
    {44, k2D, "Air lost one.wav", -1250, 0, 0},
    {45, k2D, "land unit lost.wav", -1250, 0, 0},
    {46, k2D, "sea sinking.wav", -1250, 0, 0},
    {47, k2D, "Air target.wav", -1250, 0, 0},
    {48, k2D, "land targeting.wav", -1250, 0, 0},
    {49, k2D, "sea closing in.wav", -1250, 0, 0},
    {50, k2D, "Air cant shake.wav", -1250, 0, 0},
    {51, k2D, "Air Im Hit.wav", -1250, 0, 0},
    {52, k2D, "land under attack.wav", -1250, 0, 0},
    {53, k2D, "sea firing at us.wav", -1250, 0, 0},
    {54, k2D, "Air Another Down.wav", -1250, 0, 0},
    {55, k2D, "Air Destroyed.wav", -1250, 0, 0},
    {56, k2D, "land target destoyed.wav", -1250, 0, 0},
    {57, k2D, "sea enemy sinking.wav", -1250, 0, 0},
    {58, k2D, "Air bogey.wav", -1250, 0, 0},
    {59, k2D, "Air sighted.wav", -1250, 0, 0},
    {60, k2D, "land enemy sighted.wav", -1250, 0, 0},
    {61, k2D, "sea sighted.wav", -1250, 0, 0},
    {62, k2D, "Air yes sir.wav", -1250, 0, 0},
    {63, k2D, "land yes sir.wav", -1250, 0, 0},
    {64, k2D, "sea yes sir.wav", -1250, 0, 0},
    {65, k2D, "Air Return Base.wav", -1250, 0, 0},
    {66, k2D, "land stop.wav", -1250, 0, 0},
    {67, k2D, "sea cut engines.wav", -1250, 0, 0},
    {68, k2D, "Air low fuel.wav", -1250, 0, 0},
    {69, k2D, "land low fuel.wav", -1250, 0, 0},
    {70, k2D, "sea low fuel.wav", -1250, 0, 0},
    {71, k2D, "gen no credits.wav", -1250, 0, 0},
    {72, k2D, "gen no resources.wav", -1250, 0, 0},
    {73, k2D, "gen unit ready.wav", -1250, 0, 0},
    {74, k2D, "gen base under attack.wav", -1250, 0, 0},
    {75, k2D, "low power.wav", -1000, 0, 0},
    {76, k3DLoop, "jet2.wav", 0, 400, -5000},
    {77, k3D, "bomb.wav", 0, 600, -5000},
    {78, k3D, "flameburn.wav", 0, 400, -5000},
    {79, k3D, "torpedo.wav", 0, 400, -5000},
    {80, k3D, "pain1.wav", 0, 400, -5000},
    {81, k3D, "pain2.wav", 0, 400, -5000},
    {82, k2D, "downed one.wav", -1250, 0, 0},
    {83, k2D, "chalk one.wav", -1250, 0, 0},
    {84, k2D, "got one.wav", -1250, 0, 0},
    {85, k2D, "right away.wav", -1250, 0, 0},
    {86, k2D, "sea destroyed.wav", -1250, 0, 0},
    {87, k2D, "sitting ducks.wav", -1250, 0, 0},
    {88, k2D, "player has been destroyed.wav", 0, 0, 0},
    {89, k2D, "player has been eliminated.wav", 0, 0, 0},
    {90, k2D, "player has been taken out.wav", 0, 0, 0},
    {91, k2D, "ranked first.wav", 0, 0, 0},
    {92, k2D, "victory is ours.wav", 0, 0, 0},
    {93, k2D, "ranked second.wav", 0, 0, 0},
    {94, k2D, "ranked third.wav", 0, 0, 0},
    {95, k2D, "ranked fourth.wav", 0, 0, 0},
    {96, k2D, "ranked fifth.wav", 0, 0, 0},
    {97, k2D, "ranked sixth.wav", 0, 0, 0},
    {98, k2D, "ranked seventh.wav", 0, 0, 0},
    {99, k2D, "ranked eigth.wav", 0, 0, 0},
    {100, k2D, "ranked last.wav", 0, 0, 0},
};

// Reads a little-endian value byte by byte, so the pointer needs no alignment. The widening casts
// keep the shift by 24 out of signed arithmetic.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// Position and id are not the same: row 18 has id 19 and row 19 has id 18, so the id must be taken
// from nId. pnRows may be null.
const SoundTableRow* GetSoundTable(int* pnRows)
{
    if (pnRows) *pnRows = kSoundCount;
    return kSoundTable;
}

CRegisteredSound::~CRegisteredSound()
{
    Free();
}

void CRegisteredSound::Free()
{
    // Releasing the DirectSound object also frees the buffers made from it. Once m_lpDS is null
    // the pointer is therefore only dropped, since a call through it would reach a dead object.
    if (m_lpBuffer && g_SoundEngine.m_lpDS) m_lpBuffer->Release();
    m_lpBuffer = nullptr;
    delete[] m_pszFile;
    m_pszFile = nullptr;
}

// Keeps its own copy of the file name and creates the master buffer. The id, flags and volume are
// stored before anything can fail, so they are set even when the result is false.
bool CRegisteredSound::Load(const char* pszFile, int nId, uint32_t dwFlags, int nVolume)
{
    m_nId = nId;
    m_dwFlags = dwFlags;
    m_lVolume = nVolume;
    if (!pszFile) return false;
    size_t n = std::strlen(pszFile);
    delete[] m_pszFile;
    m_pszFile = new char[n + 1];
    std::memcpy(m_pszFile, pszFile, n + 1);
    m_lpBuffer = LoadSoundBuffer(g_SoundEngine.m_lpDS, pszFile);
    if (!m_lpBuffer) return false;
    // The master buffer is set to the lowest volume; nVolume is only remembered in m_lVolume and
    // not applied here.
    HRESULT hr = m_lpBuffer->SetVolume(DSBVOLUME_MIN);
    if (FAILED(hr)) {
        ReportDSError(hr, "RegisteredSounds", __LINE__);
        return false;
    }
    return true;
}

// Hides the base Load instead of overriding it, as neither is virtual, so the static type of the
// object decides which one runs. Range and far volume stay unchanged if the base load fails.
bool CRegistered3DSound::Load(const char* pszFile, int nId, uint32_t dwFlags, int nVolume, int nRange,
                              int nFarVolume)
{
    if (!CRegisteredSound::Load(pszFile, nId, dwFlags, nVolume)) return false;
    m_nRange = nRange;
    m_lFarVolume = nFarVolume;
    return true;
}

bool ParseWaveData(const void* pImage, size_t cbImage, const WAVEFORMATEX** ppFormat, const uint8_t** ppData,
                   uint32_t* pdwSize)
{
    // The outputs are cleared first, but one may already be set when a later chunk makes the
    // result false, so callers must go by the return value.
    if (ppFormat) *ppFormat = nullptr;
    if (ppData) *ppData = nullptr;
    if (pdwSize) *pdwSize = 0;
    const uint8_t* image = static_cast<const uint8_t*>(pImage);
    if (!image || cbImage < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0)
        return false;
    // A null output pointer means the chunk is not waited for, so a caller wanting only the format
    // succeeds without a "data" chunk.
    const bool bWantFormat = ppFormat != nullptr;
    const bool bWantData = ppData != nullptr || pdwSize != nullptr;
    bool bFormat = false, bData = false;
    // The walk stops at the RIFF size or the image's end, whichever comes first.
    uint64_t end = static_cast<uint64_t>(ReadU32(image + 4)) + 8;
    // The RIFF size does not count its own 8-byte header, hence the 8 added above. The 64-bit sum
    // cannot wrap even for a size of 0xFFFFFFFF.
    if (end > cbImage) end = cbImage;
    // The first chunk follows the 12 bytes of "RIFF", size and "WAVE".
    uint64_t pos = 12;
    while (pos + 8 <= end) {
        const uint8_t* chunk = image + pos;
        const uint32_t size = ReadU32(chunk + 4);
        const uint64_t dataStart = pos + 8;
        // The limit is the image and not the RIFF size. In a 100-byte image, a chunk whose data
        // starts at 44 may claim 56 bytes; 57 is refused.
        if (dataStart + size > cbImage) return false;  // claims more than the image holds
        if (bWantFormat && !bFormat && std::memcmp(chunk, "fmt ", 4) == 0) {
            // 14 bytes hold the format fields up to and including the block alignment, the part
            // common to all wave formats.
            if (size < 14) return false;
            *ppFormat = reinterpret_cast<const WAVEFORMATEX*>(chunk + 8);
            bFormat = true;
            // The two chunks may come in either order, and the walk ends as soon as everything
            // wanted is found.
            if (bData || !bWantData) return true;
        } else if (bWantData && !bData && std::memcmp(chunk, "data", 4) == 0) {
            if (ppData) *ppData = chunk + 8;
            if (pdwSize) *pdwSize = size;
            bData = true;
            if (bFormat || !bWantFormat) return true;
        }
        // RIFF pads chunks to an even length without counting the pad byte: data at 20 with size 5
        // puts the next chunk at 26.
        pos = dataStart + size + (size & 1);
    }
    return false;
}

// On success the output pointers stay valid until ReleaseWaveData is called with the same handle,
// which records what has to be given back.
bool GetWaveData(const char* pszFile, const WAVEFORMATEX** ppFormat, const uint8_t** ppData, uint32_t* pdwSize,
                 WaveDataHandle* pHandle)
{
    *pHandle = WaveDataHandle();
    if (g_EngineConfig.ReadFromLibrary) {
        void* pMember = g_DataLibrary.ReadMember(pszFile);
        if (!pMember) return false;
        if (!ParseWaveData(pMember, g_DataLibrary.GetCurrentSize(), ppFormat, ppData, pdwSize)) return false;
        pHandle->bLibrary = true;
        return true;
    }
    char szPath[260];
    GetDataFolder(szPath);
    // The 2 leaves room for a path separator and the terminator.
    if (std::strlen(szPath) + std::strlen(pszFile) + 2 > sizeof(szPath)) return false;
    AppendPath(szPath, pszFile);
    HANDLE hFile = CreateFileA(szPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    DWORD dwHigh = 0;
    DWORD dwSize = GetFileSize(hFile, &dwHigh);
    // Refuses files of 4 GB and more, whose size does not fit dwSize, and files too short for the
    // RIFF header.
    if (dwSize == INVALID_FILE_SIZE || dwHigh != 0 || dwSize < 12) {
        CloseHandle(hFile);
        return false;
    }
    HANDLE hMapping = CreateFileMappingA(hFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
    // The mapping keeps the file open by itself, and later the view keeps the mapping, so both
    // handles can be closed at once.
    CloseHandle(hFile);
    if (!hMapping) return false;
    const void* pView = MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(hMapping);
    if (!pView) return false;
    // The handle is still empty at this point, so the view has to be unmapped here; the caller
    // would not know of it.
    if (!ParseWaveData(pView, dwSize, ppFormat, ppData, pdwSize)) {
        UnmapViewOfFile(pView);
        return false;
    }
    pHandle->pView = pView;
    pHandle->cbView = dwSize;
    return true;
}

// Resets the handle afterwards, so a second call, or one with an empty handle, releases nothing.
void ReleaseWaveData(WaveDataHandle* pHandle)
{
    if (pHandle->bLibrary)
        g_DataLibrary.FreeMember();
    else if (pHandle->pView)
        UnmapViewOfFile(pHandle->pView);
    *pHandle = WaveDataHandle();
}

// Copies the samples to the start of the buffer. DirectSound may hand out the locked range in two
// parts, so the copy is split the same way.
bool FillSoundBuffer(LPDIRECTSOUNDBUFFER lpBuffer, const uint8_t* pData, uint32_t dwSize)
{
    if (!lpBuffer || !pData || dwSize == 0) return false;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (FAILED(lpBuffer->Lock(0, dwSize, &p1, &n1, &p2, &n2, 0))) return false;
    // Never copy more than the wave holds, whatever the lock reports.
    uint32_t c1 = n1 < dwSize ? n1 : dwSize;
    if (p1 && c1) std::memcpy(p1, pData, c1);
    uint32_t rest = dwSize - c1;
    // With 1000 bytes and parts of 600 and 400, c1 is 600, rest is 400 and c2 is 400. If the first
    // part holds everything, c2 is 0.
    uint32_t c2 = n2 < rest ? n2 : rest;
    if (p2 && c2) std::memcpy(p2, pData + c1, c2);
    // Unlock is told the bytes really written to each part, not the sizes that Lock reported.
    lpBuffer->Unlock(p1, c1, p2, c2);
    return true;
}

// Returns a buffer the caller must release, or null on any failure.
LPDIRECTSOUNDBUFFER LoadSoundBuffer(LPDIRECTSOUND lpDS, const char* pszFile)
{
    if (!lpDS || !pszFile) return nullptr;
    const WAVEFORMATEX* pFormat = nullptr;
    const uint8_t* pData = nullptr;
    uint32_t dwSize = 0;
    WaveDataHandle handle;
    if (!GetWaveData(pszFile, &pFormat, &pData, &dwSize, &handle)) return nullptr;
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof(DSBUFFERDESC);
    // DSBCAPS_CTRLVOLUME is required by the SetVolume call in CRegisteredSound::Load; DirectSound
    // refuses to change a property whose control flag is missing.
    desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = dwSize;
    desc.lpwfxFormat = const_cast<WAVEFORMATEX*>(pFormat);
    LPDIRECTSOUNDBUFFER lpBuffer = nullptr;
    if (FAILED(lpDS->CreateSoundBuffer(&desc, &lpBuffer, nullptr))) lpBuffer = nullptr;
    if (lpBuffer && !FillSoundBuffer(lpBuffer, pData, dwSize)) {
        lpBuffer->Release();
        lpBuffer = nullptr;
    }
    // Reached whether or not the buffer could be made. The buffer has its own copy of the samples
    // by now, while pFormat and pData become invalid.
    ReleaseWaveData(&handle);
    return lpBuffer;
}
