// The key and action name tables and the virtual-key translation.
#include "input/KeyNames.h"

#include "input/KeyMap.h"

#include "shell/GameText.h"

// The keys of a US keyboard: Escape, the digit row, letters, punctuation, F1-F12, the
// numeric pad, the right-hand Ctrl and Alt, numeric Enter and divide, Print Screen, Pause
// and the cursor block.
const KeyNameRow g_aKeyNames[kKeyNameRows] = {
    {1, 27, 1283}, {2, 49, 1284}, {3, 50, 1285}, {4, 51, 1286}, {5, 52, 1287}, {6, 53, 1288},
    {7, 54, 1289}, {8, 55, 1290}, {9, 56, 1291}, {10, 57, 1292}, {11, 48, 1293}, {12, 189, 1294},
    {13, 187, 1295}, {14, 8, 1296}, {15, 9, 1297}, {16, 81, 1298}, {17, 87, 1299}, {18, 69, 1300},
    {19, 82, 1301}, {20, 84, 1302}, {21, 89, 1303}, {22, 85, 1304}, {23, 73, 1305}, {24, 79, 1306},
    {25, 80, 1307}, {26, 219, 1308}, {27, 221, 1309}, {28, 13, 1310}, {29, 17, 1311}, {30, 65, 1312},
    {31, 83, 1313}, {32, 68, 1314}, {33, 70, 1315}, {34, 71, 1316}, {35, 72, 1317}, {36, 74, 1318},
    {37, 75, 1319}, {38, 76, 1320}, {39, 186, 1321}, {40, 222, 1322}, {41, 192, 1323}, {42, 16, 1324},
    {43, 220, 1325}, {44, 90, 1326}, {45, 88, 1327}, {46, 67, 1328}, {47, 86, 1329}, {48, 66, 1330},
    {49, 78, 1331}, {50, 77, 1332}, {51, 188, 1333}, {52, 190, 1334}, {53, 191, 1335}, {54, 16, 1336},
    {55, 106, 1337}, {56, 18, 1338}, {57, 32, 1339}, {58, 20, 1340}, {59, 112, 1341}, {60, 113, 1342},
    {61, 114, 1343}, {62, 115, 1344}, {63, 116, 1345}, {64, 117, 1346}, {65, 118, 1347},
    {66, 119, 1348}, {67, 120, 1349}, {68, 121, 1350}, {69, 144, 1351}, {70, 145, 1352},
    {71, 103, 1353}, {72, 104, 1354}, {73, 105, 1355}, {74, 109, 1356}, {75, 100, 1357},
    {76, 101, 1358}, {77, 102, 1359}, {78, 107, 1360}, {79, 97, 1361}, {80, 98, 1362}, {81, 99, 1363},
    {82, 96, 1364}, {83, 110, 1365}, {87, 122, 1366}, {88, 123, 1367}, {156, 13, 1368},
    {157, 17, 1369}, {181, 111, 1370}, {183, 44, 1371}, {184, 18, 1372}, {197, 19, 1373},
    {199, 36, 1374}, {200, 38, 1375}, {201, 33, 1376}, {203, 37, 1377}, {205, 39, 1378},
    {207, 35, 1379}, {208, 40, 1380}, {209, 34, 1381}, {210, 45, 1382}, {211, 46, 1383},
};

namespace {

// The name texts of the actions; 0 for action 80, which has none.
int ActionText(int nAction)
{
    // The three group blocks sit in the text table in reverse order of the actions: assign
    // 693-702, add 683-692, select 673-682. Action 20 gives 693 + 2 = 695, action 30 gives 685 and
    // action 40 gives 675. Each range ends at the next block's first constant, so the enum order
    // must hold.
    if (nAction >= KA_GROUP_ASSIGN_0 && nAction < KA_GROUP_ADD_0) return 693 + (nAction - KA_GROUP_ASSIGN_0);
    if (nAction >= KA_GROUP_ADD_0 && nAction < KA_GROUP_SELECT_0) return 683 + (nAction - KA_GROUP_ADD_0);
    if (nAction >= KA_GROUP_SELECT_0 && nAction < KA_ROTATE_MODE) return 673 + (nAction - KA_GROUP_SELECT_0);
    // The eight recall texts (1401-1408) run straight into the eight store texts (1409-1416):
    // action 60 gives 1402, action 70 gives 1412.
    if (nAction >= KA_VIEW_RECALL_1 && nAction < KA_VIEW_STORE_1) return 1401 + (nAction - KA_VIEW_RECALL_1);
    if (nAction >= KA_VIEW_STORE_1 && nAction < KA_CAMERA_RAISE) return 1409 + (nAction - KA_VIEW_STORE_1);
    // Actions 81-88 give 645-652, just below the camera texts 653-656 in the switch.
    if (nAction >= KA_FIXED_1 && nAction < KA_COUNT) return 645 + (nAction - KA_FIXED_1);
    // The remaining actions follow no block offset, so each is listed; a new action without a case
    // here falls to 0 and has no name.
    switch (nAction) {
    case KA_DESIGN_PANEL: return 660;
    case KA_FULL_VIEW: return 704;
    case KA_SECOND_VIEW: return 670;
    // The same text number names key code 183 in the key table, so a change to that text alters
    // both.
    case KA_SCREENSHOT: return 1371;
    case KA_NEXT_UNIT: return 665;
    case KA_PREV_UNIT: return 666;
    case KA_NEXT_FIGHTING_UNIT: return 667;
    case KA_ENTRY_DOOR: return 711;
    case KA_LIGHTS_ON: return 706;
    case KA_LIGHTS_OFF: return 705;
    case KA_FORMATION_A: return 707;
    case KA_FORMATION_B: return 708;
    case KA_DRAG_MODE: return 1014;
    case KA_BUILD: return 664;
    case KA_STOP: return 669;
    case KA_SELECT_VISIBLE: return 668;
    case KA_KAMIKAZE: return 712;
    case KA_MESSAGE: return 825;
    case KA_ROTATE_MODE: return 1385;
    case KA_PAN_MODE: return 1386;
    case KA_LOOK_AT_TRACKED: return 1387;
    case KA_ICONS_REMOVE: return 1391;
    case KA_ICONS_ADD: return 1392;
    case KA_ICONS_SELECT: return 1394;
    case KA_ICONS_SET: return 1395;
    case KA_ICONS_INVERT: return 1396;
    case KA_ICONS_SWAP: return 1397;
    case KA_TRACK_SWAP: return 1398;
    case KA_CHASE: return 1399;
    case KA_CAMERA_RAISE: return 653;
    case KA_CAMERA_LOWER: return 654;
    case KA_CAMERA_ZOOM_IN: return 655;
    case KA_CAMERA_ZOOM_OUT: return 656;
    case KA_CHAT: return 85;
    // Action 80 and numbers outside 0..88 end here; GetActionName turns the 0 into null instead of
    // asking for text 0.
    default: return 0;
    }
}

} // namespace

const char* GetKeyName(uint8_t nKey)
{
    // Key codes are unique in the table, so the first match is the only one. FormatBinding relies
    // on null for a code without a row and then adds no key name.
    for (const KeyNameRow& row : g_aKeyNames)
        if (row.nKeyCode == nKey)
            return GetGameText(row.nText);
    return nullptr;
}

int GetActionNameText(int nAction) { return ActionText(nAction); }

const char* GetActionName(int nAction)
{
    const int nText = ActionText(nAction);
    return nText ? GetGameText(nText) : nullptr;
}

uint8_t VirtualKeyToKeyCode(int nVirtualKey)
{
    // F5 arrives as 116 and gives 63. Four virtual keys have two rows, and the lower key code
    // wins: 13 gives 28, not 156; 17 gives 29, not 157; 16 gives 42, not 54; 18 gives 56, not 184.
    // The row order therefore matters: sorting the table differently could change what a captured
    // key stores.
    for (const KeyNameRow& row : g_aKeyNames)
        if (row.nVirtualKey == nVirtualKey)
            return row.nKeyCode;
    return 2;
}
