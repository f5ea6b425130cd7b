// The landscape file (".LND"): the in-memory record of a playing field with its reader
// (versions 0 to 9), its writer (version 9) and the editing operations on its lists.
//
// Every record is read and written field by field, little-endian, so the layout never
// depends on the compiler. A damaged file (a count or size that does not fit in the bytes
// left, an unterminated name, a version above 9) is refused as a whole: the reader traces
// why and leaves the record cleared with its defaults, never half-filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Markers and level models (92 bytes in the file).
struct LndObjectRecord {
    int32_t nId;
    float x;
    float y;
    float z;
    float w;
    int32_t nPlayer;
    int32_t nType; // building type 0..10 (TypeToName)
    char szName[64];
};

struct LndRouteLink {
    int32_t nTarget; // id of the node the link leads to
    float fValue;    // the link's slope in degrees once the scene set-up has scaled the level
};

struct LndRouteNode {
    int32_t nId;
    int32_t nGroup; // connected group (NumberRouteGroups)
    float x;
    float y;
    float z;
    int32_t nLinks;
    LndRouteLink* pLinks; // owned by the landscape file record
};

// Resource deposits (20 bytes).
struct LndDeposit {
    int32_t nId;
    float x;
    float z;
    int32_t nAmount;
    int32_t nKind; // 0..3
};

// Trees and rocks (32 bytes); the unnamed words are carried through unchanged.
struct LndScenery {
    float x;
    float y;
    float z;
    int32_t nValue1;
    float fYaw;
    int32_t nValue2;
    int32_t nModel; // 0-based index into the level's tree or rock models
    int32_t nValue3;
};

// A cloud layer of the sky block (32 bytes): seven floats and an int32.
struct LndCloudLayer {
    float afValue[7];
    int32_t nValue;
};

constexpr int kLndMaxCloudLayers = 5;
constexpr int kLndMaxVariants = 8;
// A landscape has at least one player slot and at most the game's eight.
constexpr int kLndMaxPlayers = 8;
constexpr int kLndPaletteEntries = 16;
constexpr int kLndLimits = 6;

// The sky block (228 bytes).
struct LndSkyBlock {
    char szTexture[64];
    int32_t nClouds; // 0..5
    LndCloudLayer aClouds[kLndMaxCloudLayers];
};

struct LndPaletteEntry {
    int32_t nIndex;
    uint32_t dwColour;
    int32_t nFlag;
};

// Far distance, two fog sets and the light colours (36 bytes).
struct LndLighting {
    float fFarDistance;
    uint32_t dwFogColourA;
    float fFogStartA;
    float fFogEndA;
    uint32_t dwFogColourB;
    float fFogStartB;
    float fFogEndB;
    uint32_t dwLightColour;
    uint32_t dwAmbientColour;
};

// A byte per map element, rows along z, columns along x (element = row x width + column).
struct LndByteGrid {
    int32_t nWidth;
    int32_t nHeight;
    uint8_t* pBytes; // owned by the landscape file record
};

// Sizes of the records in the file.
constexpr size_t kLndObjectRecordSize = 92;
constexpr size_t kLndOldMarkerSize = 88;
constexpr size_t kLndLinkSize = 8;
constexpr size_t kLndDepositSize = 20;
constexpr size_t kLndScenerySize = 32;
constexpr size_t kLndSkyBlockSize = 228;
constexpr size_t kLndLightingSize = 36;
// The largest terrain map side the reader accepts.
constexpr int32_t kLndMaxMapSide = 8192;

class CLandscapeFile {
public:
    CLandscapeFile();
    ~CLandscapeFile();
    CLandscapeFile(const CLandscapeFile&) = delete;
    CLandscapeFile& operator=(const CLandscapeFile&) = delete;

    // Sets every default; the lists are not freed (callers clear first).
    void SetDefaults();
    // Frees every list and the terrain map's bytes; every count becomes 0.
    void Clear();

    // 1 when a binary landscape was read; 0 when the file is missing, not a binary
    // landscape, of a later version or damaged (the record then holds the defaults).
    int Load(const char* pszPath);
    // The format check and kind dispatch, from the file's current position.
    int ReadFile(std::FILE* pFile);
    // Reads one binary landscape from the file's current position.
    int ReadBinary(std::FILE* pFile);
    // As ReadFile, on bytes in memory; pszWhat names the source in the trace.
    int ReadMemory(const uint8_t* pData, size_t cbData, const char* pszWhat = "landscape file");
    // Writes the record as version 9 "BIN"; 0 when the write failed.
    int Save(std::FILE* pFile);
    // The bytes Save writes (sets the version, the binary flag and the route groups).
    std::vector<uint8_t> SaveToBytes();

    // Adds markers from a text list; the number added, 0 when the file cannot be opened.
    int ImportText(const char* pszPath);

    // Markers.
    int NextMarkerId() const;
    int AddMarker(float x, float z, int nId = -1);
    LndObjectRecord* MoveMarker(int nId, float x, float z);
    void RemoveMarker(int nId);
    int MarkerIndex(int nId) const;
    LndObjectRecord* FindMarker(int nId) const;
    int NearestMarker(float x, float z, float fRadius) const;
    void SetMarkerPlayer(int nId, int nPlayer);

    // Level models.
    int AddLevelModel(float x, float z, int nId = -1);
    LndObjectRecord* MoveLevelModel(int nId, float x, float z);
    void RemoveLevelModel(int nId);
    int LevelModelIndex(int nId) const;
    LndObjectRecord* FindLevelModel(int nId) const;
    int NearestLevelModel(float x, float z, float fRadius) const;

    // Route nodes.
    int NextRouteNodeId() const;
    int AddRouteNode(float x, float z, int nId = -1);
    LndRouteNode* MoveRouteNode(int nId, float x, float z);
    // Also removes every link to the node.
    void RemoveRouteNode(int nId);
    int RouteNodeIndex(int nId) const;
    LndRouteNode* FindRouteNode(int nId) const;
    int NearestRouteNode(float x, float z, float fRadius) const;
    void LinkRouteNodes(int nIdA, int nIdB);
    void UnlinkRouteNodes(int nIdA, int nIdB);
    void NumberRouteGroups();

    // Deposits.
    int NextDepositId() const;
    int AddDeposit(float x, float z, int nId = -1);
    LndDeposit* MoveDeposit(int nId, float x, float z);
    void RemoveDeposit(int nId);
    int DepositIndex(int nId) const;
    LndDeposit* FindDeposit(int nId) const;
    int NearestDeposit(float x, float z, float fRadius) const;

    // Building types and their names; the buffer takes at most cbBuffer bytes.
    static void TypeToName(int nType, char* pszBuffer, size_t cbBuffer);
    static int NameToType(const char* pszName);

    // Text helpers of the import. ReadLine keeps at most cbBuffer - 1 characters of a line
    // (the rest is dropped): 1 when a line feed ended the line, 0 at the end of the file.
    static int ReadLine(std::FILE* pFile, char* pszBuffer, size_t cbBuffer);
    static bool WriteLine(std::FILE* pFile, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    static int MatchKeyword(const char* pszText, const char* pszKeyword);
    static const char* SkipBlanks(const char* pszText);

    uint32_t m_nVersion;
    char m_szDescription[128];
    uint32_t m_dwFlags;
    char m_szName[64];
    int32_t m_nTiles;
    int32_t m_nVariants;
    float m_afVariantDistance[kLndMaxVariants];
    LndSkyBlock m_Sky;
    int32_t m_nPlayers;
    LndPaletteEntry m_aPalette[kLndPaletteEntries];
    int32_t m_nMarkers;
    LndObjectRecord* m_pMarkers;
    int32_t m_nLevelModels;
    LndObjectRecord* m_pLevelModels;
    int32_t m_nRouteNodes;
    LndRouteNode* m_pRouteNodes;
    LndLighting m_Lighting;
    LndByteGrid m_TerrainMap;
    int32_t m_nDeposits;
    LndDeposit* m_pDeposits;
    int32_t m_nTrees;
    int32_t m_nRocks;
    LndScenery* m_pTrees;
    LndScenery* m_pRocks;
    int32_t m_aLimits[kLndLimits];
    int32_t m_bBinary;

private:
    // Frees the lists, not the terrain map.
    void ClearLists();
    // Clear and SetDefaults, keeping the terrain map's bytes when they are reused.
    void Restart();
    // Reads a binary landscape (magic and kind included) into this cleared record with its
    // defaults; false with the reason in *pError when the bytes are refused (the record is
    // then partly filled: ReadBinaryMemory restarts it).
    bool ParseBinary(const uint8_t* pData, size_t cbData, std::string* pError);
    int ReadBinaryMemory(const uint8_t* pData, size_t cbData, const char* pszWhat);
};
