/*
 * Keeps one landscape file in memory: parses the binary form up to version 9, writes version 9 and
 * edits the lists in between. The public readers first go through Restart, which frees the lists
 * and sets defaults, and then ParseBinary overwrites the fields in file order; what an older
 * version does not store keeps its default. A parse that fails is followed by another Restart, so
 * a half-read landscape does not remain. The lists are new[] arrays with separate counts, replaced
 * as a whole when a record is added or removed, so record pointers do not survive such an edit.
 */
#include "landscape/LandscapeFile.h"

#include "DebugStream.h"
#include "RecordBytes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace {

// Seven characters without a terminating zero, so it must be compared and written by length, not
// as a string.
const char kMagic[7] = {'Q', 'U', 'O', 'B', 'L', 'N', 'D'};
const char kVersionMessage[] = "The Version of .LND file loaded is more recent than the EXE. Please Update\n";
// The newest version ParseBinary accepts and the one SaveToBytes writes; a change of layout needs
// a new number here and a branch in ParseBinary.
constexpr uint32_t kCurrentVersion = 9;

// The position in this table is the type number stored in the records, so the order must not
// change.
const char* const kTypeNames[] = {
    "power_station",   "iron_ore_mine",     "coal_mine",      "phosnit_mine",
    "steel_works",     "ammunition_production/storage",      "oil_well",
    "aluminium_smelter", "vehicle_factory", "aircraft_factory/hanger", "Soldier",
};
// Must equal the number of names above, since TypeToName uses it as its bound.
constexpr int kTypeCount = 11;

// SetDefaults pairs entry i with index i, so the order matters here too.
const uint32_t kPaletteColours[kLndPaletteEntries] = {
    0x03a3d1, 0xc59823, 0x1f1fc7, 0x3ad85e, 0xcdc9b6, 0xc03691, 0x67e9e9, 0x343469,
    0x0000ff, 0x00ff00, 0xff0000, 0x00ffff, 0xffff00, 0xff00ff, 0xffffff, 0x808080,
};

// Reads fields from the bytes of a file; every read is checked against the bytes left and
// the first failure names what could not be read.
class CFieldReader {
public:
    // Only the pointer is kept; the bytes must outlive the reader.
    CFieldReader(const uint8_t* pData, size_t cbData) : m_pData(pData), m_cbLeft(cbData) {}

    size_t Left() const { return m_cbLeft; }
    // An empty text means no failure, so Fail must be given a text that is not empty.
    bool Failed() const { return !m_Error.empty(); }
    const std::string& Error() const { return m_Error; }

    void Fail(const std::string& text)
    {
        // Later failures are mostly consequences of the first, so they do not replace its text.
        if (m_Error.empty()) m_Error = text;
    }

    bool Bytes(void* pOut, size_t cb, const char* pszWhat)
    {
        // Once a read has failed, all later ones return here without consuming anything. That lets
        // ParseBinary read long runs of fields and check for failure afterwards.
        if (Failed()) return false;
        if (cb > m_cbLeft) {
            Fail(std::string("truncated in ") + pszWhat);
            return false;
        }
        // An empty terrain map passes a null pOut, which memcpy must not be given even for zero
        // bytes.
        if (cb) std::memcpy(pOut, m_pData, cb);
        m_pData += cb;
        m_cbLeft -= cb;
        return true;
    }

    bool Skip(size_t cb, const char* pszWhat)
    {
        if (Failed()) return false;
        if (cb > m_cbLeft) {
            Fail(std::string("truncated in ") + pszWhat);
            return false;
        }
        m_pData += cb;
        m_cbLeft -= cb;
        return true;
    }

    uint32_t U32(const char* pszWhat)
    {
        // Zeroed first, so that a failed read yields 0 instead of an undefined value.
        uint8_t b[4] = {};
        Bytes(b, 4, pszWhat);
        return GetU32(b);
    }
    int32_t I32(const char* pszWhat) { return static_cast<int32_t>(U32(pszWhat)); }
    float F32(const char* pszWhat)
    {
        uint8_t b[4] = {};
        Bytes(b, 4, pszWhat);
        return GetF32(b);
    }

    // A zero-terminated string within its fixed field.
    void Name(char* pField, size_t cbField, const char* pszWhat)
    {
        if (!Bytes(pField, cbField, pszWhat)) return;
        // The whole field has been consumed by now. Refusing a field without a zero lets the names
        // be used as C strings later.
        if (std::memchr(pField, 0, cbField) == nullptr) Fail(std::string("unterminated ") + pszWhat);
    }

    // A count of records of cbRecord bytes (at least) each, which must all fit in the bytes
    // left; -1 when it does not.
    int32_t Count(size_t cbRecord, const char* pszWhat)
    {
        const int32_t n = I32(pszWhat);
        if (Failed()) return -1;
        // The product is taken in 64 bits so it cannot wrap: 200000000 records of 24 bytes are
        // 4800000000, more than 32 bits hold. Checking before the caller allocates keeps a damaged
        // count from asking for a huge array.
        if (n < 0 || static_cast<uint64_t>(n) * cbRecord > m_cbLeft) {
            Fail(std::string("implausible ") + pszWhat + " " + std::to_string(n) + " (" + std::to_string(m_cbLeft) +
                 " bytes left)");
            return -1;
        }
        return n;
    }

private:
    const uint8_t* m_pData;
    size_t m_cbLeft;
    std::string m_Error;
};


void PutBytes(std::vector<uint8_t>& out, const void* p, size_t cb)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + cb);
}

void ReadObjectRecord(CFieldReader& in, LndObjectRecord* p, const char* pszWhat)
{
    // Fields are read one by one in file order, so the layout of the struct in memory does not
    // matter. WriteObjectRecord must keep the same order.
    p->nId = in.I32(pszWhat);
    p->x = in.F32(pszWhat);
    p->y = in.F32(pszWhat);
    p->z = in.F32(pszWhat);
    p->w = in.F32(pszWhat);
    p->nPlayer = in.I32(pszWhat);
    p->nType = in.I32(pszWhat);
    in.Name(p->szName, sizeof p->szName, pszWhat);
}

void WriteObjectRecord(std::vector<uint8_t>& out, const LndObjectRecord& r)
{
    PutI32(out, r.nId);
    PutF32(out, r.x);
    PutF32(out, r.y);
    PutF32(out, r.z);
    PutF32(out, r.w);
    PutI32(out, r.nPlayer);
    PutI32(out, r.nType);
    // The name goes out as its full field, including the zeros after the text.
    PutBytes(out, r.szName, sizeof r.szName);
}

void ReadScenery(CFieldReader& in, LndScenery* p, const char* pszWhat)
{
    // This order must stay the same as in WriteScenery; trees and rocks share it.
    p->x = in.F32(pszWhat);
    p->y = in.F32(pszWhat);
    p->z = in.F32(pszWhat);
    p->nValue1 = in.I32(pszWhat);
    p->fYaw = in.F32(pszWhat);
    p->nValue2 = in.I32(pszWhat);
    p->nModel = in.I32(pszWhat);
    p->nValue3 = in.I32(pszWhat);
}

void WriteScenery(std::vector<uint8_t>& out, const LndScenery& s)
{
    PutF32(out, s.x);
    PutF32(out, s.y);
    PutF32(out, s.z);
    PutI32(out, s.nValue1);
    PutF32(out, s.fYaw);
    PutI32(out, s.nValue2);
    PutI32(out, s.nModel);
    PutI32(out, s.nValue3);
}

// A list read with its count first; the array holds exactly the stored count.
template <class T, class ReadOne>
bool ReadList(CFieldReader& in, size_t cbRecord, const char* pszWhat, int32_t* pCount, T** ppArray, ReadOne readOne)
{
    // The list must be empty on entry, because the old array pointer is overwritten without being
    // freed.
    const int32_t n = in.Count(cbRecord, pszWhat);
    if (n < 0) return false;
    *pCount = n;
    *ppArray = n ? new T[n]() : nullptr;
    // Count and array are already stored in the object, so if a record fails, ClearLists can free
    // what was built. The zeroed elements matter for this: a route node not yet reached has a null
    // pLinks.
    for (int32_t i = 0; i < n && !in.Failed(); ++i) readOne(&(*ppArray)[i]);
    return !in.Failed();
}

// The editing operations are the same for every list; the records share nId, x and z.
template <class T>
int IndexOf(const T* p, int32_t n, int nId)
{
    // Linear search; when an id occurs twice, the first record wins.
    for (int32_t i = 0; i < n; ++i)
        if (p[i].nId == nId) return i;
    return -1;
}

// Null when the id is absent. The pointer holds only until the next Append or RemoveAt on the same
// list.
template <class T>
T* FindIn(T* p, int32_t n, int nId)
{
    const int i = IndexOf(p, n, nId);
    return i < 0 ? nullptr : &p[i];
}

template <class T>
int MaxIdPlusOne(const T* p, int32_t n)
{
    // Ids start at 1 in an empty list; ids 3, 7 and 5 give 8, whatever their order.
    if (n == 0) return 1;
    int32_t nMax = p[0].nId;
    for (int32_t i = 1; i < n; ++i) nMax = std::max(nMax, p[i].nId);
    return static_cast<int32_t>(static_cast<uint32_t>(nMax) + 1u); // wraps instead of overflowing
}

// The array grows by one element: the others are copied, the new one is zeroed.
template <class T>
T* Append(T*& p, int32_t& n)
{
    T* pNew = new T[n + 1]();
    // A byte copy, so a route node's pLinks pointer moves to the new array along with it. This
    // works only while the records have no destructor that would free it in the delete below.
    if (n) std::memcpy(static_cast<void*>(pNew), p, sizeof(T) * n);
    delete[] p;
    p = pNew;
    // The index is the old count, which is the new last element; the count goes up afterwards.
    return &p[n++];
}

// Needs 0 <= i < n. With n = 5 and i = 1, one record is copied from the front and three from p + 2
// to pNew + 1. Removing the last remaining record leaves a null array. Whatever the removed record
// owns must be freed by the caller first.
template <class T>
void RemoveAt(T*& p, int32_t& n, int i)
{
    T* pNew = n > 1 ? new T[n - 1]() : nullptr;
    if (i) std::memcpy(static_cast<void*>(pNew), p, sizeof(T) * i);
    if (n - 1 - i > 0) std::memcpy(static_cast<void*>(pNew + i), p + i + 1, sizeof(T) * (n - 1 - i));
    delete[] p;
    p = pNew;
    --n;
}

template <class T>
T* MoveIn(T* p, int32_t n, int nId, float x, float z)
{
    T* pRecord = FindIn(p, n, nId);
    if (pRecord) {
        // Only x and z change; a y held by the record keeps its value.
        pRecord->x = x;
        pRecord->z = z;
    }
    return pRecord;
}

template <class T>
int NearestIn(const T* p, int32_t n, float x, float z, float fRadius)
{
    int nAnswer = -1;
    float fLimit = fRadius;
    for (int32_t i = 0; i < n; ++i) {
        const float dx = p[i].x - x;
        const float dz = p[i].z - z;
        const float d = std::sqrt(dx * dx + dz * dz);
        // The limit shrinks to each hit. Because of <=, a record exactly at the radius counts, and
        // of two equally near records the later one wins: distances 6, 4, 4 within 10 give the
        // third. The answer is -1 when nothing is in range.
        if (d <= fLimit) {
            nAnswer = p[i].nId;
            fLimit = d;
        }
    }
    return nAnswer;
}

void CopyName(char* pField, size_t cbField, const char* pszText)
{
    // The whole field is cleared because it is saved in full, so no old characters may remain
    // behind a shorter name. A text that is too long is cut to leave room for the zero.
    std::memset(pField, 0, cbField);
    std::memcpy(pField, pszText, std::min(std::strlen(pszText), cbField - 1));
}

void Trace(const char* pszWhat, const std::string& reason)
{
    const std::string line = std::string(pszWhat) + ": " + reason + "\n";
    OutputDebugText(line.c_str());
}

// Starts at the file's current position, not at its beginning.
bool ReadRestOfFile(std::FILE* pFile, std::vector<uint8_t>* pBytes)
{
    pBytes->clear();
    uint8_t buffer[65536];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, pFile);
        pBytes->insert(pBytes->end(), buffer, buffer + got);
        // A short read means either the end or an error, and ferror tells which. A file of exactly
        // 65536 bytes needs a second read that returns 0.
        if (got < sizeof buffer) return !std::ferror(pFile);
    }
}

} // namespace

// The pointers must be null before SetDefaults runs, since it tests the terrain map and may delete
// it.
CLandscapeFile::CLandscapeFile()
    : m_nMarkers(0), m_pMarkers(nullptr), m_nLevelModels(0), m_pLevelModels(nullptr), m_nRouteNodes(0),
      m_pRouteNodes(nullptr), m_TerrainMap{0, 0, nullptr}, m_nDeposits(0), m_pDeposits(nullptr), m_nTrees(0),
      m_nRocks(0), m_pTrees(nullptr), m_pRocks(nullptr)
{
    SetDefaults();
}

CLandscapeFile::~CLandscapeFile()
{
    Clear();
}

// Sets the list counts to 0 without freeing the arrays, so ClearLists has to come first, as in
// Restart.
void CLandscapeFile::SetDefaults()
{
    m_nVersion = kCurrentVersion;
    std::memset(m_szDescription, 0, sizeof m_szDescription);
    m_dwFlags = 1;
    std::memset(m_szName, 0, sizeof m_szName);
    m_nTiles = 0;
    m_nVariants = 4;
    // Only the first four distances belong to the default m_nVariants; the others are filled with
    // 0.
    const float afDistance[kLndMaxVariants] = {200.0f, 300.0f, 500.0f, 1200.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(m_afVariantDistance, afDistance, sizeof m_afVariantDistance);
    std::memset(&m_Sky, 0, sizeof m_Sky);
    CopyName(m_Sky.szTexture, sizeof m_Sky.szTexture, "sky.bmp");
    m_Sky.nClouds = 0;
    // All layers get these values even though nClouds is 0; the values not named here stay 0 from
    // the memset.
    for (LndCloudLayer& cloud : m_Sky.aClouds) {
        cloud.afValue[4] = 5.0f;
        cloud.afValue[5] = 500.0f;
        cloud.afValue[6] = 500.0f;
        cloud.nValue = 8000;
    }
    m_nPlayers = 1;
    // The flag alternates 0, 1, 0, 1: entry 5 gets index 5, colour 0xc03691 and flag 1.
    for (int i = 0; i < kLndPaletteEntries; ++i) m_aPalette[i] = {i, kPaletteColours[i], i % 2};
    m_nMarkers = m_nLevelModels = m_nRouteNodes = m_nDeposits = m_nTrees = m_nRocks = 0;
    m_Lighting = {900.0f, 0x1e1e1e, 500.0f, 800.0f, 0xffc8c8, 450.0f, 850.0f, 0xaaaaaa, 0x141414};
    // The default terrain map: 750 x 750 bytes, all 0.
    if (m_TerrainMap.nWidth != 750 || m_TerrainMap.nHeight != 750 || m_TerrainMap.pBytes == nullptr) {
        // An array that already has the default size is kept and only cleared below, which saves
        // an allocation at each load.
        delete[] m_TerrainMap.pBytes;
        m_TerrainMap = {750, 750, new uint8_t[750 * 750]};
    }
    std::memset(m_TerrainMap.pBytes, 0, 750 * 750);
    // Landscapes older than version 8 do not store these limits and keep them.
    const int32_t aLimits[kLndLimits] = {100, 1000, 10000, 3000, 10, 300};
    std::memcpy(m_aLimits, aLimits, sizeof m_aLimits);
    m_bBinary = 1;
}

void CLandscapeFile::Clear()
{
    // Frees the terrain map as well, which ClearLists leaves alone so that SetDefaults can reuse
    // it. Pointers and sizes end at null and 0, so a second call does no harm.
    ClearLists();
    delete[] m_TerrainMap.pBytes;
    m_TerrainMap = {0, 0, nullptr};
}

void CLandscapeFile::ClearLists()
{
    delete[] m_pTrees;
    delete[] m_pRocks;
    m_pTrees = m_pRocks = nullptr;
    m_nTrees = m_nRocks = 0;
    delete[] m_pMarkers;
    delete[] m_pLevelModels;
    m_pMarkers = m_pLevelModels = nullptr;
    m_nMarkers = m_nLevelModels = 0;
    // Each node owns its link array, so the links go first, while the node array and its count are
    // still valid.
    for (int32_t i = 0; i < m_nRouteNodes; ++i) delete[] m_pRouteNodes[i].pLinks;
    delete[] m_pRouteNodes;
    m_pRouteNodes = nullptr;
    m_nRouteNodes = 0;
    delete[] m_pDeposits;
    m_pDeposits = nullptr;
    m_nDeposits = 0;
}

void CLandscapeFile::Restart()
{
    // The order matters: SetDefaults zeroes m_nRouteNodes, and after that the links could no
    // longer be found and freed.
    ClearLists();
    SetDefaults();
}

int CLandscapeFile::Load(const char* pszPath)
{
    std::FILE* pFile = std::fopen(pszPath, "rb");
    if (pFile == nullptr) {
        // A file that cannot be opened leaves a default landscape and no trace line; the other
        // failures are traced.
        Restart();
        return 0;
    }
    std::vector<uint8_t> bytes;
    const bool bRead = ReadRestOfFile(pFile, &bytes);
    std::fclose(pFile);
    if (!bRead) {
        Restart();
        Trace(pszPath, "cannot be read");
        return 0;
    }
    // The file is already closed here; parsing works on the bytes alone.
    return ReadMemory(bytes.data(), bytes.size(), pszPath);
}

// Reads from the current position to the end and leaves the file open for the caller.
int CLandscapeFile::ReadFile(std::FILE* pFile)
{
    std::vector<uint8_t> bytes;
    if (!ReadRestOfFile(pFile, &bytes)) {
        Restart();
        Trace("landscape file", "cannot be read");
        return 0;
    }
    return ReadMemory(bytes.data(), bytes.size());
}

int CLandscapeFile::ReadMemory(const uint8_t* pData, size_t cbData, const char* pszWhat)
{
    Restart();
    // Ten bytes are the seven of the magic and the three of the kind; the length is tested first
    // so the comparisons stay inside the data.
    if (cbData < 10 || std::memcmp(pData, kMagic, 7) != 0) {
        Trace(pszWhat, "not a landscape file");
        return 0;
    }
    if (std::memcmp(pData + 7, "BIN", 3) == 0) {
        m_bBinary = 1;
        return ReadBinaryMemory(pData, cbData, pszWhat);
    }
    if (std::memcmp(pData + 7, "TXT", 3) == 0) {
        // The landscape stays at its defaults, but the flag records that the file was of the text
        // kind.
        m_bBinary = 0;
        Trace(pszWhat, "text landscapes are not read");
        return 0;
    }
    Trace(pszWhat, "unknown landscape kind");
    return 0;
}

int CLandscapeFile::ReadBinary(std::FILE* pFile)
{
    // The kind is not looked at here; ParseBinary checks the header itself.
    Restart();
    std::vector<uint8_t> bytes;
    if (!ReadRestOfFile(pFile, &bytes)) {
        Trace("landscape file", "cannot be read");
        return 0;
    }
    return ReadBinaryMemory(bytes.data(), bytes.size(), "landscape file");
}

int CLandscapeFile::ReadBinaryMemory(const uint8_t* pData, size_t cbData, const char* pszWhat)
{
    std::string error;
    // The lists must be empty at this point, which both callers here ensure with Restart.
    if (!ParseBinary(pData, cbData, &error)) {
        Restart();
        // The error is empty when the version was too new, as ParseBinary has then already put out
        // its own message.
        if (!error.empty()) Trace(pszWhat, error);
        return 0;
    }
    return 1;
}

bool CLandscapeFile::ParseBinary(const uint8_t* pData, size_t cbData, std::string* pError)
{
    CFieldReader in(pData, cbData);
    char magic[7];
    char kind[3];
    // The header is read again even after ReadMemory has checked it, because ReadBinary comes here
    // directly and the reader has to move past it.
    in.Bytes(magic, sizeof magic, "header");
    in.Bytes(kind, sizeof kind, "header");
    if (in.Failed() || std::memcmp(magic, kMagic, 7) != 0 || std::memcmp(kind, "BIN", 3) != 0) {
        *pError = "not a binary landscape file";
        return false;
    }
    const uint32_t nVersion = in.U32("header");
    if (in.Failed()) {
        *pError = in.Error();
        return false;
    }
    if (nVersion > kCurrentVersion) {
        OutputDebugText(kVersionMessage);
        return false;
    }
    // The object keeps the file's own version until SaveToBytes raises it.
    m_nVersion = nVersion;
    m_bBinary = 1;

    // Up to version 3 the name comes before the description and there are no flags, so m_dwFlags
    // keeps its default of 1.
    if (nVersion <= 3) {
        in.Name(m_szName, sizeof m_szName, "landscape name");
        in.Name(m_szDescription, sizeof m_szDescription, "description");
    } else {
        in.Name(m_szDescription, sizeof m_szDescription, "description");
        m_dwFlags = in.U32("flags");
        in.Name(m_szName, sizeof m_szName, "landscape name");
    }
    m_nTiles = in.I32("tile count");
    m_nVariants = in.I32("variant count");
    for (float& f : m_afVariantDistance) f = in.F32("variant distances");
    if (!in.Failed() && m_nTiles < 0) in.Fail("implausible tile count " + std::to_string(m_nTiles));
    // The distances form a fixed array, so a larger count would lead past its end.
    if (!in.Failed() && (m_nVariants < 0 || m_nVariants > kLndMaxVariants))
        in.Fail("implausible variant count " + std::to_string(m_nVariants));

    if (nVersion == 4 || nVersion == 5) {
        // The old block is passed over and the default sky stays; versions up to 3 have no block
        // here at all.
        in.Skip(72, "old sky block");
    } else if (nVersion >= 6) {
        in.Name(m_Sky.szTexture, sizeof m_Sky.szTexture, "sky texture name");
        m_Sky.nClouds = in.I32("sky block");
        // Every layer slot is stored whether used or not, so nClouds does not affect how many
        // bytes are read.
        for (LndCloudLayer& cloud : m_Sky.aClouds) {
            for (float& f : cloud.afValue) f = in.F32("sky block");
            cloud.nValue = in.I32("sky block");
        }
        if (!in.Failed() && (m_Sky.nClouds < 0 || m_Sky.nClouds > kLndMaxCloudLayers))
            in.Fail("implausible cloud layer count " + std::to_string(m_Sky.nClouds));
    }

    m_nPlayers = in.I32("player count");
    if (!in.Failed() && (m_nPlayers < 1 || m_nPlayers > kLndMaxPlayers))
        in.Fail("implausible player count " + std::to_string(m_nPlayers));
    for (LndPaletteEntry& entry : m_aPalette) {
        entry.nIndex = in.I32("palette");
        entry.dwColour = in.U32("palette");
        entry.nFlag = in.I32("palette");
    }

    // Markers up to version 2 have another field order, with type, player and name before the
    // position, and their own record size.
    if (nVersion <= 2) {
        ReadList(in, kLndOldMarkerSize, "marker count", &m_nMarkers, &m_pMarkers, [&](LndObjectRecord* p) {
            p->nId = in.I32("markers");
            p->nType = in.I32("markers");
            p->nPlayer = in.I32("markers");
            in.Name(p->szName, sizeof p->szName, "marker name");
            p->x = in.F32("markers");
            p->y = in.F32("markers");
            p->z = in.F32("markers");
            p->w = in.F32("markers");
        });
    } else {
        ReadList(in, kLndObjectRecordSize, "marker count", &m_nMarkers, &m_pMarkers,
                 [&](LndObjectRecord* p) { ReadObjectRecord(in, p, "marker name"); });
    }
    // Older files have no list here; reading a count anyway would shift everything after it.
    if (nVersion >= 5) {
        ReadList(in, kLndObjectRecordSize, "level model count", &m_nLevelModels, &m_pLevelModels,
                 [&](LndObjectRecord* p) { ReadObjectRecord(in, p, "level model name"); });
    }
    const bool bGroups = nVersion >= 5;
    // The fixed part of a node is six fields of 4 bytes (id, group, x, y, z, link count), or five
    // without the group. It is a lower bound for the count check, since the links follow each
    // node.
    const size_t cbNode = bGroups ? 24 : 20;
    ReadList(in, cbNode, "route node count", &m_nRouteNodes, &m_pRouteNodes, [&](LndRouteNode* p) {
        p->nId = in.I32("route nodes");
        p->nGroup = bGroups ? in.I32("route nodes") : 0;
        p->x = in.F32("route nodes");
        p->y = in.F32("route nodes");
        p->z = in.F32("route nodes");
        const int32_t nLinks = in.Count(kLndLinkSize, "route node link count");
        // The failure is already recorded in the reader, so ReadList stops after this node, whose
        // pLinks is still null.
        if (nLinks < 0) return;
        // Stored before the links are read, so that the node owns the array from the start and
        // ClearLists can free it.
        p->nLinks = nLinks;
        p->pLinks = nLinks ? new LndRouteLink[nLinks]() : nullptr;
        for (int32_t k = 0; k < nLinks; ++k) {
            p->pLinks[k].nTarget = in.I32("route links");
            p->pLinks[k].fValue = in.F32("route links");
        }
    });
    if (nVersion >= 3) {
        ReadList(in, kLndDepositSize, "deposit count", &m_nDeposits, &m_pDeposits, [&](LndDeposit* p) {
            p->nId = in.I32("deposits");
            p->x = in.F32("deposits");
            p->z = in.F32("deposits");
            p->nAmount = in.I32("deposits");
            p->nKind = in.I32("deposits");
        });
    }

    m_Lighting.fFarDistance = in.F32("lighting");
    m_Lighting.dwFogColourA = in.U32("lighting");
    m_Lighting.fFogStartA = in.F32("lighting");
    m_Lighting.fFogEndA = in.F32("lighting");
    m_Lighting.dwFogColourB = in.U32("lighting");
    // The second pair of fog distances is not stored in these versions and keeps its default.
    if (nVersion <= 3) {
        m_Lighting.dwLightColour = 0xaaaaaa;
        m_Lighting.dwAmbientColour = 0x3c3c3c;
    } else {
        m_Lighting.fFogStartB = in.F32("lighting");
        m_Lighting.fFogEndB = in.F32("lighting");
        m_Lighting.dwLightColour = in.U32("lighting");
        m_Lighting.dwAmbientColour = in.U32("lighting");
    }

    // Versions 0 and 1 keep the cleared default map of 750 x 750.
    if (nVersion >= 2) {
        const int32_t nWidth = in.I32("terrain map");
        const int32_t nHeight = in.I32("terrain map");
        if (!in.Failed()) {
            // The sides are tested for sign first, because a negative one would turn into a huge
            // value in the unsigned product. A side of 0 is allowed and gives a null array.
            if (nWidth < 0 || nHeight < 0 || nWidth > kLndMaxMapSide || nHeight > kLndMaxMapSide ||
                static_cast<uint64_t>(nWidth) * static_cast<uint64_t>(nHeight) > in.Left()) {
                in.Fail("implausible terrain map size " + std::to_string(nWidth) + " x " + std::to_string(nHeight));
            } else {
                const size_t cb = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
                // A map of the default size is read straight into the array SetDefaults made; one
                // of another shape gets a new array.
                if (nWidth != m_TerrainMap.nWidth || nHeight != m_TerrainMap.nHeight) {
                    delete[] m_TerrainMap.pBytes;
                    m_TerrainMap = {nWidth, nHeight, cb ? new uint8_t[cb] : nullptr};
                }
                in.Bytes(m_TerrainMap.pBytes, cb, "terrain map");
            }
        }
    }

    // Trees come before rocks, each list with its own count.
    if (nVersion >= 7) {
        ReadList(in, kLndScenerySize, "tree count", &m_nTrees, &m_pTrees,
                 [&](LndScenery* p) { ReadScenery(in, p, "trees"); });
        ReadList(in, kLndScenerySize, "rock count", &m_nRocks, &m_pRocks,
                 [&](LndScenery* p) { ReadScenery(in, p, "rocks"); });
    }
    if (nVersion >= 8) {
        for (int32_t& n : m_aLimits) n = in.I32("limits");
    }

    // One check covers the reads since the version, as the reader keeps the first failure. Bytes
    // left over after the last field are ignored.
    if (in.Failed()) {
        *pError = in.Error();
        return false;
    }
    return true;
}

// Changes the object as well: an older landscape becomes version 9 and the route groups are
// numbered anew. The order of the fields must be the one ParseBinary reads for version 9.
std::vector<uint8_t> CLandscapeFile::SaveToBytes()
{
    m_nVersion = kCurrentVersion;
    m_bBinary = 1;
    NumberRouteGroups();

    std::vector<uint8_t> out;
    PutBytes(out, kMagic, sizeof kMagic);
    PutBytes(out, "BIN", 3);
    PutU32(out, m_nVersion);
    PutBytes(out, m_szDescription, sizeof m_szDescription);
    PutU32(out, m_dwFlags);
    PutBytes(out, m_szName, sizeof m_szName);
    PutI32(out, m_nTiles);
    PutI32(out, m_nVariants);
    for (float f : m_afVariantDistance) PutF32(out, f);
    PutBytes(out, m_Sky.szTexture, sizeof m_Sky.szTexture);
    PutI32(out, m_Sky.nClouds);
    // All layer slots are written, not just the first nClouds, because the reader expects the full
    // block.
    for (const LndCloudLayer& cloud : m_Sky.aClouds) {
        for (float f : cloud.afValue) PutF32(out, f);
        PutI32(out, cloud.nValue);
    }
    PutI32(out, m_nPlayers);
    for (const LndPaletteEntry& entry : m_aPalette) {
        PutI32(out, entry.nIndex);
        PutU32(out, entry.dwColour);
        PutI32(out, entry.nFlag);
    }
    PutI32(out, m_nMarkers);
    for (int32_t i = 0; i < m_nMarkers; ++i) WriteObjectRecord(out, m_pMarkers[i]);
    PutI32(out, m_nLevelModels);
    for (int32_t i = 0; i < m_nLevelModels; ++i) WriteObjectRecord(out, m_pLevelModels[i]);
    PutI32(out, m_nRouteNodes);
    for (int32_t i = 0; i < m_nRouteNodes; ++i) {
        const LndRouteNode& node = m_pRouteNodes[i];
        PutI32(out, node.nId);
        PutI32(out, node.nGroup);
        PutF32(out, node.x);
        PutF32(out, node.y);
        PutF32(out, node.z);
        // The links follow directly behind their node, so route nodes differ in length and can
        // only be read in sequence.
        PutI32(out, node.nLinks);
        for (int32_t k = 0; k < node.nLinks; ++k) {
            PutI32(out, node.pLinks[k].nTarget);
            PutF32(out, node.pLinks[k].fValue);
        }
    }
    PutI32(out, m_nDeposits);
    for (int32_t i = 0; i < m_nDeposits; ++i) {
        const LndDeposit& d = m_pDeposits[i];
        PutI32(out, d.nId);
        PutF32(out, d.x);
        PutF32(out, d.z);
        PutI32(out, d.nAmount);
        PutI32(out, d.nKind);
    }
    PutF32(out, m_Lighting.fFarDistance);
    PutU32(out, m_Lighting.dwFogColourA);
    PutF32(out, m_Lighting.fFogStartA);
    PutF32(out, m_Lighting.fFogEndA);
    PutU32(out, m_Lighting.dwFogColourB);
    PutF32(out, m_Lighting.fFogStartB);
    PutF32(out, m_Lighting.fFogEndB);
    PutU32(out, m_Lighting.dwLightColour);
    PutU32(out, m_Lighting.dwAmbientColour);
    PutI32(out, m_TerrainMap.nWidth);
    PutI32(out, m_TerrainMap.nHeight);
    // After Clear the sizes are 0 and the array is null, so writing no bytes matches the sizes
    // just written.
    if (m_TerrainMap.pBytes)
        PutBytes(out, m_TerrainMap.pBytes,
                 static_cast<size_t>(m_TerrainMap.nWidth) * static_cast<size_t>(m_TerrainMap.nHeight));
    PutI32(out, m_nTrees);
    for (int32_t i = 0; i < m_nTrees; ++i) WriteScenery(out, m_pTrees[i]);
    PutI32(out, m_nRocks);
    for (int32_t i = 0; i < m_nRocks; ++i) WriteScenery(out, m_pRocks[i]);
    for (int32_t n : m_aLimits) PutI32(out, n);
    return out;
}

int CLandscapeFile::Save(std::FILE* pFile)
{
    const std::vector<uint8_t> bytes = SaveToBytes();
    // fwrite may only fill the stream's buffer; the flush brings out errors such as a full disk.
    // The file stays open, and after a failure it may hold part of the data.
    if (std::fwrite(bytes.data(), 1, bytes.size(), pFile) != bytes.size() || std::fflush(pFile) != 0) return 0;
    return 1;
}

// Markers.

int CLandscapeFile::NextMarkerId() const { return MaxIdPlusOne(m_pMarkers, m_nMarkers); }

int CLandscapeFile::AddMarker(float x, float z, int nId)
{
    // -1 asks for the next free id. Another id is taken as it is, without a check whether a marker
    // already has it.
    if (nId == -1) nId = NextMarkerId();
    // The new record is the last one, which ImportText relies on. Fields not set below stay 0.
    LndObjectRecord* p = Append(m_pMarkers, m_nMarkers);
    p->nId = nId;
    p->x = x;
    p->z = z;
    return nId;
}

LndObjectRecord* CLandscapeFile::MoveMarker(int nId, float x, float z) { return MoveIn(m_pMarkers, m_nMarkers, nId, x, z); }

void CLandscapeFile::RemoveMarker(int nId)
{
    // An unknown id changes nothing; if an id occurs twice, only its first marker goes.
    const int i = MarkerIndex(nId);
    if (i >= 0) RemoveAt(m_pMarkers, m_nMarkers, i);
}

int CLandscapeFile::MarkerIndex(int nId) const { return IndexOf(m_pMarkers, m_nMarkers, nId); }
LndObjectRecord* CLandscapeFile::FindMarker(int nId) const { return FindIn(m_pMarkers, m_nMarkers, nId); }

int CLandscapeFile::NearestMarker(float x, float z, float fRadius) const
{
    return NearestIn(m_pMarkers, m_nMarkers, x, z, fRadius);
}

void CLandscapeFile::SetMarkerPlayer(int nId, int nPlayer)
{
    LndObjectRecord* p = FindMarker(nId);
    if (p == nullptr) return;
    p->nPlayer = nPlayer;
    // The player count is worked out anew as the highest player number plus one and at least 1:
    // markers of players 0, 3 and 1 give 4. It can therefore fall when a marker moves to a lower
    // player.
    int nPlayers = 1;
    for (int32_t i = 0; i < m_nMarkers; ++i) nPlayers = std::max(nPlayers, m_pMarkers[i].nPlayer + 1);
    m_nPlayers = nPlayers;
}

// Level models.

int CLandscapeFile::AddLevelModel(float x, float z, int nId)
{
    // The new id follows the last record, not the highest id as in the other lists: ids 9, 4 give
    // 5.
    if (nId == -1)
        nId = m_nLevelModels ? static_cast<int32_t>(static_cast<uint32_t>(m_pLevelModels[m_nLevelModels - 1].nId) + 1u) : 1;
    LndObjectRecord* p = Append(m_pLevelModels, m_nLevelModels);
    p->nId = nId;
    p->x = x;
    p->z = z;
    return nId;
}

LndObjectRecord* CLandscapeFile::MoveLevelModel(int nId, float x, float z)
{
    return MoveIn(m_pLevelModels, m_nLevelModels, nId, x, z);
}

void CLandscapeFile::RemoveLevelModel(int nId)
{
    const int i = LevelModelIndex(nId);
    if (i >= 0) RemoveAt(m_pLevelModels, m_nLevelModels, i);
}

int CLandscapeFile::LevelModelIndex(int nId) const { return IndexOf(m_pLevelModels, m_nLevelModels, nId); }
LndObjectRecord* CLandscapeFile::FindLevelModel(int nId) const { return FindIn(m_pLevelModels, m_nLevelModels, nId); }

int CLandscapeFile::NearestLevelModel(float x, float z, float fRadius) const
{
    return NearestIn(m_pLevelModels, m_nLevelModels, x, z, fRadius);
}

namespace {

int LinkIndex(const LndRouteNode& node, int nTarget)
{
    // Position of the first link to the target, or -1.
    for (int32_t k = 0; k < node.nLinks; ++k)
        if (node.pLinks[k].nTarget == nTarget) return k;
    return -1;
}

void AddLink(LndRouteNode& node, int nTarget)
{
    // A node gets no link to itself and no second link to the same target.
    if (node.nId == nTarget || LinkIndex(node, nTarget) >= 0) return;
    LndRouteLink* pLink = Append(node.pLinks, node.nLinks);
    pLink->nTarget = nTarget;
    pLink->fValue = 0.0f;
}

void RemoveLink(LndRouteNode& node, int nTarget)
{
    // A loaded file may hold the same link more than once, so the search repeats until none is
    // left. It starts afresh each time because RemoveAt replaces the array.
    for (int k = LinkIndex(node, nTarget); k >= 0; k = LinkIndex(node, nTarget)) RemoveAt(node.pLinks, node.nLinks, k);
}

} // namespace

// Route nodes.

int CLandscapeFile::NextRouteNodeId() const { return MaxIdPlusOne(m_pRouteNodes, m_nRouteNodes); }

int CLandscapeFile::AddRouteNode(float x, float z, int nId)
{
    if (nId == -1) nId = NextRouteNodeId();
    // The node starts without links and in group 0; NumberRouteGroups gives it a group when the
    // landscape is saved.
    LndRouteNode* p = Append(m_pRouteNodes, m_nRouteNodes);
    p->nId = nId;
    p->x = x;
    p->z = z;
    return nId;
}

LndRouteNode* CLandscapeFile::MoveRouteNode(int nId, float x, float z)
{
    return MoveIn(m_pRouteNodes, m_nRouteNodes, nId, x, z);
}

void CLandscapeFile::RemoveRouteNode(int nId)
{
    const int i = RouteNodeIndex(nId);
    if (i < 0) return;
    // RemoveAt drops the record without freeing what it owns, so the links must go before it.
    delete[] m_pRouteNodes[i].pLinks;
    RemoveAt(m_pRouteNodes, m_nRouteNodes, i);
    // Links to the removed id would otherwise lead nowhere, or to a later node that is given the
    // same id.
    for (int32_t j = 0; j < m_nRouteNodes; ++j) {
        RemoveLink(m_pRouteNodes[j], nId);
    }
}

int CLandscapeFile::RouteNodeIndex(int nId) const { return IndexOf(m_pRouteNodes, m_nRouteNodes, nId); }
LndRouteNode* CLandscapeFile::FindRouteNode(int nId) const { return FindIn(m_pRouteNodes, m_nRouteNodes, nId); }

int CLandscapeFile::NearestRouteNode(float x, float z, float fRadius) const
{
    return NearestIn(m_pRouteNodes, m_nRouteNodes, x, z, fRadius);
}


void CLandscapeFile::LinkRouteNodes(int nIdA, int nIdB)
{
    // Both pointers stay valid through the two calls below, because AddLink replaces link arrays,
    // not the node array.
    LndRouteNode* pA = FindRouteNode(nIdA);
    LndRouteNode* pB = FindRouteNode(nIdB);
    if (pA == nullptr || pB == nullptr) return;
    // A connection is stored as one link in each node. If both ids are the same, AddLink refuses
    // and nothing changes.
    AddLink(*pA, nIdB);
    AddLink(*pB, nIdA);
}

void CLandscapeFile::UnlinkRouteNodes(int nIdA, int nIdB)
{
    LndRouteNode* pA = FindRouteNode(nIdA);
    LndRouteNode* pB = FindRouteNode(nIdB);
    if (pA == nullptr || pB == nullptr) return;
    // Both directions go, the mirror of LinkRouteNodes.
    RemoveLink(*pA, nIdB);
    RemoveLink(*pB, nIdA);
}

// Gives nodes reached from one another by links the same group, numbered from 1 in array order:
// with nodes 1 and 2 linked and 3 alone, the groups are 1, 1, 2. Links are followed in their
// stored direction, and LinkRouteNodes stores both. The explicit stack avoids deep recursion on
// long routes.
void CLandscapeFile::NumberRouteGroups()
{
    // Node index by id (the first node of an id, as FindRouteNode answers).
    std::map<int32_t, int32_t> index;
    for (int32_t i = 0; i < m_nRouteNodes; ++i) {
        // 0 marks a node not yet visited, so old group numbers must be cleared before the walk.
        m_pRouteNodes[i].nGroup = 0;
        index.emplace(m_pRouteNodes[i].nId, i);
    }
    int32_t nGroup = 0;
    std::vector<int32_t> stack;
    for (int32_t i = 0; i < m_nRouteNodes; ++i) {
        if (m_pRouteNodes[i].nGroup != 0) continue;
        ++nGroup;
        // Nodes are marked when pushed, not when popped, so none enters the stack twice and loops
        // in the route end.
        m_pRouteNodes[i].nGroup = nGroup;
        stack.push_back(i);
        while (!stack.empty()) {
            // The reference is into the node array, not into the stack, so it outlives the pop.
            const LndRouteNode& node = m_pRouteNodes[stack.back()];
            stack.pop_back();
            for (int32_t k = 0; k < node.nLinks; ++k) {
                const auto it = index.find(node.pLinks[k].nTarget);
                // A link whose target does not exist is passed over.
                if (it == index.end() || m_pRouteNodes[it->second].nGroup != 0) continue;
                m_pRouteNodes[it->second].nGroup = nGroup;
                stack.push_back(it->second);
            }
        }
    }
}

// Deposits.

int CLandscapeFile::NextDepositId() const { return MaxIdPlusOne(m_pDeposits, m_nDeposits); }

int CLandscapeFile::AddDeposit(float x, float z, int nId)
{
    if (nId == -1) nId = NextDepositId();
    LndDeposit* p = Append(m_pDeposits, m_nDeposits);
    p->nId = nId;
    p->x = x;
    p->z = z;
    // A new deposit starts with this amount; nKind stays 0.
    p->nAmount = 5000;
    return nId;
}

LndDeposit* CLandscapeFile::MoveDeposit(int nId, float x, float z) { return MoveIn(m_pDeposits, m_nDeposits, nId, x, z); }

void CLandscapeFile::RemoveDeposit(int nId)
{
    const int i = DepositIndex(nId);
    if (i >= 0) RemoveAt(m_pDeposits, m_nDeposits, i);
}

int CLandscapeFile::DepositIndex(int nId) const { return IndexOf(m_pDeposits, m_nDeposits, nId); }
LndDeposit* CLandscapeFile::FindDeposit(int nId) const { return FindIn(m_pDeposits, m_nDeposits, nId); }

int CLandscapeFile::NearestDeposit(float x, float z, float fRadius) const
{
    return NearestIn(m_pDeposits, m_nDeposits, x, z, fRadius);
}

// Building types.

void CLandscapeFile::TypeToName(int nType, char* pszBuffer, size_t cbBuffer)
{
    // Without room for the terminating zero nothing can be written. Otherwise snprintf cuts a long
    // name and terminates it, and a number outside the table gives the error text.
    if (cbBuffer == 0) return;
    const char* pszName = nType >= 0 && nType < kTypeCount ? kTypeNames[nType] : "**Error: Unknown type**";
    std::snprintf(pszBuffer, cbBuffer, "%s", pszName);
}

int CLandscapeFile::NameToType(const char* pszName)
{
    // Type 10 is not searched for, because it is the answer for any name that matches none of the
    // others. A match needs only the start of the text, so coal_mine_2 gives 2.
    for (int nType = 0; nType <= 9; ++nType)
        if (MatchKeyword(pszName, kTypeNames[nType])) return nType;
    return 10;
}

// Text helpers.

int CLandscapeFile::ReadLine(std::FILE* pFile, char* pszBuffer, size_t cbBuffer)
{
    size_t n = 0;
    for (;;) {
        const int c = std::fgetc(pFile);
        // The result tells whether a newline ended the line. A last line without one still arrives
        // in the buffer, together with 0.
        if (c == EOF || c == '\n') {
            if (cbBuffer) pszBuffer[std::min(n, cbBuffer - 1)] = '\0';
            return c == '\n' ? 1 : 0;
        }
        // Carriage returns are dropped wherever they stand, so files with either line ending read
        // alike.
        if (c == '\r') continue;
        // A line that is too long is cut but read to its end, so the next call starts on a new
        // line: with a buffer of 4, abcdef gives abc.
        if (n + 1 < cbBuffer) pszBuffer[n] = static_cast<char>(c);
        ++n;
    }
}

bool CLandscapeFile::WriteLine(std::FILE* pFile, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    va_list copy;
    // The arguments are walked twice, once to measure and once to write, and a va_list cannot be
    // used again after vsnprintf.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    if (n < 0) {
        va_end(args);
        return false;
    }
    // One byte more than the text, for the zero vsnprintf writes; the resize below takes it off
    // again.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), pszFormat, args);
    va_end(args);
    text.resize(static_cast<size_t>(n));
    // The carriage return is written explicitly, so the file should be open in binary mode; text
    // mode on Windows would add a second one.
    text += "\r\n";
    return std::fwrite(text.data(), 1, text.size(), pFile) == text.size();
}

// Tests whether the text, after leading blanks, starts with the keyword in any letter case. The
// result is the offset just behind it, or 0 for no match: Player in a line of two blanks and
// Player 2 gives 2 + 6 = 8. What follows the keyword is not checked.
int CLandscapeFile::MatchKeyword(const char* pszText, const char* pszKeyword)
{
    int i = 0;
    while (pszText[i] == ' ' || pszText[i] == '\t') ++i;
    const size_t n = std::strlen(pszKeyword);
    for (size_t k = 0; k < n; ++k) {
        // Stops at the end of a text shorter than the keyword, before reading beyond it.
        if (pszText[i + k] == '\0') return 0;
        if (std::tolower(static_cast<unsigned char>(pszText[i + k])) !=
            std::tolower(static_cast<unsigned char>(pszKeyword[k])))
            return 0;
    }
    return i + static_cast<int>(n);
}

const char* CLandscapeFile::SkipBlanks(const char* pszText)
{
    while (*pszText == ' ' || *pszText == '\t') ++pszText;
    // Null means there is nothing but blanks, which lets ImportText skip empty lines with one
    // test.
    return *pszText ? pszText : nullptr;
}

// Adds the markers of a text file to those already present and returns how many. After a line
// Player 2, the line coal_mine 10 20 adds a marker of type 2 for player 2 at x 10, z 20. A file
// that cannot be opened also gives 0.
int CLandscapeFile::ImportText(const char* pszPath)
{
    // Several keywords are only the beginning of a type name, so shortened or varied spellings
    // match as well. None is the start of another, so their order does not affect the result.
    static const struct {
        const char* pszKeyword;
        int nType;
    } kKeywords[] = {
        {"iron_ore_mine", 1}, {"coal_mine", 2},       {"phosnit_mine", 3}, {"steel_works", 4}, {"ammunition", 5},
        {"vehicle_factory", 8}, {"power_station", 0}, {"aircraft_", 9},    {"oil_", 6},        {"aluminium_", 7},
    };
    std::FILE* pFile = std::fopen(pszPath, "rb");
    if (pFile == nullptr) return 0;
    int nAdded = 0;
    int nPlayer = 0;
    char szLine[256];
    for (;;) {
        const int bMore = ReadLine(pFile, szLine, sizeof szLine);
        // The player number holds for all marker lines that follow, until the next such line;
        // before the first one it is 0.
        if (const int nAt = MatchKeyword(szLine, "Player")) {
            nPlayer = std::atoi(szLine + nAt);
        } else if (SkipBlanks(szLine) != nullptr) {
            // The name is the first word, cut to the marker's name field.
            char szName[64] = "";
            const char* pszWord = SkipBlanks(szLine);
            size_t cbWord = std::strcspn(pszWord, " \t");
            // At most 63 characters are copied; the zero behind them comes from the initialiser.
            std::memcpy(szName, pszWord, std::min(cbWord, sizeof szName - 1));
            float x = 0.0f;
            float z = 0.0f;
            // The numbers are looked for behind the uncut word, so a long name does not disturb
            // them. Both must be there.
            if (std::sscanf(pszWord + cbWord, "%f %f", &x, &z) == 2) {
                int nType = 10;
                for (const auto& keyword : kKeywords) {
                    if (MatchKeyword(szLine, keyword.pszKeyword)) {
                        nType = keyword.nType;
                        break;
                    }
                }
                AddMarker(x, z);
                // Taken after AddMarker, which replaces the array; the marker just added is the
                // last.
                LndObjectRecord* p = &m_pMarkers[m_nMarkers - 1];
                p->nPlayer = nPlayer;
                p->nType = nType;
                // Type 10 means no keyword matched, so the word from the file is kept as the name.
                // The others get the full type name, ammunition becoming
                // ammunition_production/storage.
                if (nType == 10)
                    CopyName(p->szName, sizeof p->szName, szName);
                else
                    TypeToName(nType, p->szName, sizeof p->szName);
                ++nAdded;
            } else {
                Trace(pszPath, std::string("line without a name, x and z skipped: ") + szLine);
            }
        }
        // Tested only after the line has been handled, since the last line may end without a
        // newline.
        if (!bMore) break;
    }
    std::fclose(pFile);
    return nAdded;
}
