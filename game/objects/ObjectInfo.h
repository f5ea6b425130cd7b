// What the interface shows of a game object and how the mouse acts on it: the rows of the
// unit information panel, the object's name, selection, clicks, cursor choice, the trace
// dump, and the put-down of a carried landscape node.
//
// The put-down changes the world (State is checksummed), so a double click does not do it
// on the spot: it sends game command 122, which runs in its slice on every machine and in
// replays. Its layout, 16 bytes, little-endian:
//   +0  int32  type 122
//   +4  int32  size 16
//   +8  int32  sender (stamped by the network layer; 0 when built locally)
//   +12 uint16 id of the object that puts down what it carries
//   +14 uint16 player who double-clicked (0..7): the object's owner or his control partner
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CGameObject;
struct CGameMessage;

constexpr int32_t kPutDownCommandType = 122;
constexpr uint32_t kPutDownCommandSize = 16;
constexpr uint32_t kPutDownObjectOffset = 12;
constexpr uint32_t kPutDownPlayerOffset = 14;

// Cursor numbers of the cursor set.
constexpr int kCursorOwnObject = 1;
constexpr int kCursorPointer = 2;
constexpr int kCursorEnemy = 7;
constexpr int kCursorUnloadHere = 11;

// The info panel's text labels.
constexpr int kTextAmmunition = 47;
constexpr int kTextHitPoints = 48;
constexpr int kTextUnlimited = 281;
constexpr int kTextUnitWord = 871;
constexpr int kTextMerit = 872;
constexpr int kTextRecord = 873;
constexpr int kTextReadiness = 878;
constexpr int kTextStatusOne = 1001;
constexpr int kTextStatusTwo = 1002;
constexpr int kTextStatus = 1003;
constexpr int kTextOrders = 1079;
constexpr int kTextMainFactory = 1278;

// Row operations of the unit information panel; they do nothing while it is not shown.
void AddInfoText(const char* pszLabel, const char* pszText);
// A max below 2 is passed as 1.
void AddInfoBar(const char* pszLabel, int nValue, int nMax, int nColour1, int nColour2);
// A max not above 1.0 is passed as 1.0.
void AddInfoBarF(const char* pszLabel, float fValue, float fMax, int nColour1, int nColour2);

// The first unit of the local player's own selection, or null.
CGameObject* FirstOwnSelected();

// The unit record's name; "Unnamed" when the object, its unit record or the name is missing. Never null.
const char* GetObjectName(const CGameObject* pObject);

// What the armed-unit code tells the base rows of an armed object (Type 0x800). Its
// ShowInfo rows are built here from these values.
struct ArmedInfoAmmo {
    std::string strShotName;
    int nCurrent = 0;
    int16_t nMax = -1;  // -1: unlimited
};
struct ArmedInfoWeapon {
    uint32_t dwReload = 0;       // ms
    uint32_t dwSecondDelay = 0;  // ms
    uint32_t dwReadyTime = 0;    // game time at which it can fire again
};
struct ArmedInfo {
    std::string strRankName;
    float fMerit = 0.0f;
    int nEnemyKills = 0;
    int nFriendlyKills = 0;
    int nEnemyDamage = 0;
    int nFriendlyDamage = 0;
    std::string strAttackMode;
    std::string strStance;
    int nStatus = 0;                       // 1 or 2 shows a status row
    std::vector<ArmedInfoAmmo> ammunition;  // own weapons, then the armed children's, recursively
    std::vector<ArmedInfoWeapon> weapons;   // own weapons, then each armed child's
};

// The texts of the armed rows (bLang4: the abbreviations of language 4).
std::string FormatMeritRow(const char* pszRankName, float fMerit, bool bLang4);
std::string FormatRecordRow(int nEnemyKills, int nFriendlyKills, int nEnemyDamage, int nFriendlyDamage,
                            bool bLang4);
std::string FormatOrdersRow(bool bMoving, const char* pszAttackMode, const char* pszStance);
std::string FormatAmmunitionRow(const ArmedInfoAmmo& ammo);
// The readiness bar's value: full less the time still to wait, full when ready.
uint32_t ReadinessBarValue(uint32_t dwFull, uint32_t dwReadyTime, uint32_t dwGameTime);

// The trace dump's text for a level (empty for level 0); CGameObject::Dump traces it.
std::string FormatObjectDump(CGameObject* pObject, int nLevel);

// Builds the put-down command for the object and the player who double-clicked.
void BuildPutDownCommand(uint16_t oi, int nPlayer, uint8_t out[kPutDownCommandSize]);
// Game command 122: the object puts down the first landscape node it carries and hands it
// back to the landscape; State loses 0x200000. A malformed message, a dead id or a
// player out of range is traced and changes nothing.
void OnCommandPutDown(const CGameMessage* pMessage);
// The put-down itself (also for computer players' direct calls): true when the object
// carried the bit.
bool PutDownCarriedNode(CGameObject* pObject);
