// Game messages: the 12-byte header every in-game message starts with, the bundle that
// carries the commands of one slice, the command types and the dispatcher that runs them.
#pragma once

#include <cstddef>
#include <cstdint>

class CGameObject;

// The header of every in-game message, little-endian. The body follows at offset 12.
struct CGameMessage {
    int32_t nType = 0;
    int32_t nSize = 0;      // whole message, header included; the stride inside a bundle
    int32_t nSender = 0;    // 0 when built; stamped by the transport in a network game

    // Sets type and size and clears the sender; the body is left as it is.
    void Init(int32_t type, int32_t size);
    // Zero-fills size bytes starting at the header, then sets the header as Init does.
    void Clear(int32_t type, int32_t size);
};
static_assert(sizeof(CGameMessage) == 12);

constexpr size_t kGameMessageHeaderSize = 12;
constexpr size_t kBundleHeaderSize = 24;
// Room for messages in the pending bundle and in the frame bundle.
constexpr size_t kBundleCapacity = 5120;
// What the pending bundle may hold in a network game, where it travels nested in a frame bundle.
constexpr size_t kNetworkBundleCapacity = kBundleCapacity - kBundleHeaderSize;

// The message of types 52 and 53 that carries the commands of one slice.
struct CommandBundle {
    CGameMessage header;        // 53 a bundle of commands, 52 the frame bundle
    int32_t nWritePos = 0;      // the builder's write position (meaningless to a receiver)
    uint16_t nCount = 0;        // contained messages
    uint16_t nTotal = 0;        // sum of their sizes, kept in 16 bits
    int32_t nSlice = 0;         // slice the bundle was closed for; 0 in the pending bundle
    uint8_t abMessages[kBundleCapacity] = {};

    // An empty bundle of that type: size 24, count 0, total 0, slice 0.
    void Reset(int32_t type);
};
static_assert(sizeof(CommandBundle) == kBundleHeaderSize + kBundleCapacity);

// Game command types. Types of the session (40-44, 46-49, 51, 52, 54-56, 58-67, 83) and the
// gaps marked as not a command are traced when they reach the dispatcher.
enum GameCommandType : int32_t {
    CMD_BIRTH_OBJECT = 1,
    CMD_BIRTH_PROJECTILE = 2,
    CMD_FACTORY_NEXT = 3,
    CMD_TRUCK_BUILD = 4,
    CMD_STOP_FOLLOWING = 5,
    CMD_BUY_RESOURCES = 6,
    CMD_SELL_RESOURCES = 7,
    CMD_EJECT_WORKER = 8,
    CMD_ASSIGN_TO_BUILDING = 9,
    CMD_ENTER = 10,
    CMD_FOLLOW_FORMATION = 11,
    CMD_SET_SPEED_LIMIT = 12,
    CMD_NOP_13 = 13,
    CMD_SERVICE_AT = 14,
    CMD_MOVE_TO = 15,
    CMD_ADD_DESIGN = 16,
    CMD_HALT_WORK = 17,
    CMD_RESOURCE_PRIORITIES = 18,
    CMD_SEND_WORKERS = 19,
    CMD_SET_AUTO_MOVE = 20,
    CMD_SET_AUTO_MOVE_EX = 21,
    CMD_PLANT_UPDATE = 22,
    CMD_ATTACK = 23,
    CMD_GOTO_OR_UNLOAD = 24,
    CMD_NOP_25 = 25,
    CMD_CANCEL = 26,
    CMD_NOP_27 = 27,
    CMD_TUNNEL_STOP_DIGGING = 28,
    CMD_TUNNEL_TOGGLE_DIGGING = 29,
    CMD_TUNNEL_RECALL = 30,
    CMD_TUNNEL_BREAK_OUT = 31,
    CMD_SET_PATH_MODE = 32,
    CMD_BUY_RECREATION = 33,
    CMD_SET_MOVE_TYPE = 34,
    CMD_SET_ATTACK_MODE = 35,
    CMD_ADD_WAYPOINT = 36,
    CMD_AIRFIELD_ASSIGN = 37,
    CMD_PLAN_ROUTE = 38,
    CMD_PRODUCE = 39,
    CMD_SET_SLICE_LENGTH = 45,
    CMD_SLICE_TIMING = 50,
    CMD_START_GAME = 51,
    CMD_FRAME_BUNDLE = 52,
    CMD_SLICE_BUNDLE = 53,
    CMD_RESYNC_DATA = 57,
    CMD_DESTROY_OBJECT = 66,
    CMD_REMOVE_OBJECT = 67,
    CMD_CAMERA_RECORD = 68,
    CMD_RECREATION_SEND = 69,
    CMD_EJECT_WORKERS = 70,
    CMD_BUY_UNIT = 71,
    CMD_LOAD = 72,
    CMD_PREPARE_UNLOAD = 73,
    CMD_CANCEL_UNLOAD = 74,
    CMD_CARRIER_ORDER = 75,
    CMD_SET_OBJECT_VALUE = 76,
    CMD_MINE_LAYER_START = 79,
    CMD_MINE_LAYER_PLACE = 80,
    CMD_BUY_UNIT_AI = 81,
    CMD_GIVE_RESOURCES = 82,
    CMD_PANEL_EVENT = 84,
    CMD_DELIVER_AT_DOOR = 85,
    CMD_TRANSPORTER_SET = 86,
    CMD_ROTATE_BUILDING = 88,
    CMD_TRUCK_ORDER = 89,
    CMD_QUEUE_EDIT_A = 90,
    CMD_QUEUE_REMOVE = 91,
    CMD_FACTORY_ORDER = 92,
    CMD_QUEUE_EDIT_B = 93,
    CMD_QUEUE_ADD = 94,
    CMD_REFUEL = 95,
    CMD_INITIAL_UNITS = 96,
    CMD_SET_GROUP = 97,
    CMD_CHAT = 98,
    CMD_FORMATION_PLACE = 99,
    CMD_GROUP_ORDER = 100,
    CMD_RETURN_UNIT = 102,
    CMD_SET_MOVE_VALUE = 103,
    CMD_RESIGN = 104,
    CMD_KAMIKAZE_TOGGLE = 105,
    CMD_PLAYER_VALUES = 106,
    CMD_GIVE_UNIT = 107,
    CMD_PANEL_COMMAND = 108,
    CMD_SET_ATTACK_MODE_EX = 113,
    CMD_NOP_114 = 114,
    CMD_NOP_115 = 115,
    CMD_EXTRACTOR_ORDER = 120,
    CMD_BUY_UNIT_B = 121,
    // Our own commands follow the last of the original table.
    CMD_PUT_DOWN = 122,
    // A player leaves the match: +12 i32 player.
    CMD_PLAYER_LEAVES = 123,
    // A computer player's task sets its defence position.
    CMD_AI_SET_DEFENCE_POSITION = 124,
    // A computer player's units return to its base.
    CMD_AI_RETURN_HOME = 125,
    // A computer player binds a construction truck to a resource deposit.
    CMD_AI_BIND_DEPOSIT = 126,
    // A computer player enters a construction truck's site in its base plan.
    CMD_AI_PLAN_SITE = 127,
    // The developer console sets the day's length or time: +12 i32 which, +16 u32 minutes.
    CMD_SET_DAY = 128,
};
// The last command type the dispatcher and the bundle runner accept.
constexpr int32_t kLastCommandType = CMD_SET_DAY;

// Little-endian field reads and writes of a message buffer (messages inside a bundle are not
// aligned, so their fields are never read through a structure).
int32_t ReadMessageI32(const void* pMessage, size_t nOffset);
uint16_t ReadMessageU16(const void* pMessage, size_t nOffset);
float ReadMessageF32(const void* pMessage, size_t nOffset);
void WriteMessageI32(void* pMessage, size_t nOffset, int32_t nValue);
void WriteMessageU16(void* pMessage, size_t nOffset, uint16_t nValue);
void WriteMessageF32(void* pMessage, size_t nOffset, float fValue);

// The dispatcher: writes the command into a replay being recorded (all but bundles) and,
// unless recordOnly, checks it (CommandValidator.h) and runs its handler.
void ExecuteGameCommand(const CGameMessage* pMessage, bool bRecordOnly);
// Runs the contained messages in the order they were appended; returns the count (0 for an
// empty bundle). Reads only within the bundle's size (at most a whole CommandBundle).
int RunCommandBundle(const CommandBundle* pBundle);
// The same over the bytes of a received bundle message of cbBundle bytes.
int RunCommandBundleBytes(const uint8_t* pBundle, size_t cbBundle);
// Sends the set-group command (97) for one object: {97, 17, sender, +12 group, +13 count 1,
// +15 object index}.
void SendSetGroup(const CGameObject* pObject, uint8_t nGroup);
void SendSetGroup(uint16_t nObjectIndex, uint8_t nGroup);
