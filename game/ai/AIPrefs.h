// A computer player's preferences: how strongly it favours each domain (ground, sea, air) and,
// per domain, 18 unit templates saying which unit it fields for a purpose, in groups of what
// size and how often. The block is read whole from the member "AIPref<country>.dat" of the data
// library "AI.QBL" and kept, resolved, inside the computer player's record; a saved game keeps
// it in the same layout. Little-endian, no padding: the structures are the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CAIRecordReader;
class CAIRecordWriter;

constexpr int kAIDomainCount = 3;       // 0 ground, 1 sea, 2 air
constexpr int kAITemplateCount = 18;    // per domain; 18 also means "no template"
constexpr int kAIEmptySlot = 47;        // a part slot that holds nothing
constexpr int kAIPredefinedKind = 42;   // a template naming a unit type, not a recipe
constexpr int kAINoEngine = 26;         // a recipe without an engine (a turret's)
constexpr size_t kAIPrefsBytes = 17820; // the member's and the saved block's length
// Bounds a preference member must keep. Group sizes outside 1..kAIMaxGroupSize and weights
// outside 0..kAIMaxWeight are damage: the weights of a domain's 18 templates (and the three
// domain weights) must add up without overflow in the weighted draws.
constexpr int kAIMaxGroupSize = 50;
constexpr int kAIMaxWeight = 1000000;
constexpr int kAIMaxFuel = 30000;        // litres; a design keeps 16 bits of it
constexpr int kAIMaxArmourAmount = 10000;

#pragma pack(push, 1)
// One unit template (328 bytes). The constructor gives the defaults that hold until a file is read.
struct CAIUnitTemplate {
    int32_t m_nKind = kAIPredefinedKind;   // 42 predefined; else the chassis index of a recipe
    int32_t m_nReserved0 = kAIPredefinedKind;
    int32_t m_anSlotT1[2] = {kAIEmptySlot, kAIEmptySlot};   // part slot, reserved
    int32_t m_anSlotT2[2] = {kAIEmptySlot, kAIEmptySlot};
    int32_t m_anSlotM1[2] = {kAIEmptySlot, kAIEmptySlot};
    int32_t m_anSlotM2[2] = {kAIEmptySlot, kAIEmptySlot};
    int32_t m_anSlotMount[2] = {kAIEmptySlot, kAIEmptySlot}; // fitted to the mounts "b1", "b2", ...
    int32_t m_anReserved48[2] = {kAIEmptySlot, kAIEmptySlot};
    int32_t m_nArmourType = 5;
    int32_t m_nReserved60 = 5;
    int32_t m_nEngine = 26;
    int32_t m_nReserved68 = 26;
    int32_t m_nFuel = 0;
    int32_t m_nReserved76 = 0;
    int32_t m_nArmourAmount = 0;
    int32_t m_anReserved84[3] = {0, 0, 0};
    uint8_t m_abDesign[204] = {};          // the design built from the recipe at run time
    int32_t m_nSpec;                       // 0 or 1: still to resolve; -1 none (not set by the constructor)
    int32_t m_dwTypeCode = 0;
    int32_t m_nReserved308 = 0;
    int32_t m_nGroupSize = 2;
    int32_t m_nReservedWord = 0;           // copied into the tasks of this template
    int32_t m_nBaseWeight = 0;
    int32_t m_nWeight = 0;

    CAIUnitTemplate();
    // Turns the template into a unit record index of the player's table of unit records (designs a recipe).
    // A template whose indices do not fit the player's tables resolves to -1, traced.
    void Resolve(int nPlayer);
    bool IsRecipe() const { return m_nKind != kAIPredefinedKind; }
};

// One domain's block (5,936 bytes).
struct CAIPrefsDomain {
    int32_t m_nWeight = 0;
    int32_t m_anReserved[7] = {};
    CAIUnitTemplate m_aTemplates[kAITemplateCount];
};

// The whole block (17,820 bytes).
struct CAIPrefs {
    int32_t m_nCountry = 0;
    int32_t m_nPlayer = 0;
    int32_t m_nReserved = 0;
    CAIPrefsDomain m_aDomains[kAIDomainCount];

    // Reads "AIPref<country>.dat" of "AI.QBL" into the block (country at offset 0). A
    // missing library or member, or one shorter than the block, leaves the zeroed block with
    // the template defaults (country and player kept), traced; damaged values are mended as
    // ReadMember says.
    void Load();
    // The block from a member's bytes (the first 17,820 of them). False, with the reason in
    // *pstrError and the block reset to its defaults (country and player kept), when the
    // member is too short. Weights outside 0..kAIMaxWeight become 0 and group sizes outside
    // 1..kAIMaxGroupSize the nearest bound, each traced; what the templates name is checked
    // when they are resolved.
    bool ReadMember(const uint8_t* pData, size_t cbData, std::string* pstrError);
    // The zeroed block with the template defaults; country and player are kept.
    void Reset();
    // The block in the saved-game layout (the member's 17,820 bytes, field by field). The
    // reader fails, with the block unchanged, on a short block, a unit record index outside
    // -1..154 or a group size or weight outside its bounds.
    bool LoadFromSave(CAIRecordReader& in);
    void Save(CAIRecordWriter& out) const;
};
#pragma pack(pop)

static_assert(sizeof(CAIUnitTemplate) == 328, "template layout");
static_assert(offsetof(CAIUnitTemplate, m_abDesign) == 96, "template layout");
static_assert(offsetof(CAIUnitTemplate, m_nSpec) == 300, "template layout");
static_assert(sizeof(CAIPrefsDomain) == 5936, "domain block layout");
static_assert(sizeof(CAIPrefs) == 17820 && sizeof(CAIPrefs) == kAIPrefsBytes, "preference file layout");
