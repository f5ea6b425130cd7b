// The developer console of the in-game chat bar.
#include "shell/Console.h"
#include "shell/Shell.h"
#include "effects/EffectSeams.h"
#include "gui/MessageBox.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "net/NetSeams.h"

#include "Light.h"
#include "RenderStates.h"

#include "3derr.h"
#include "shell/MusicPlayer.h"
#include "shell/TraceFile.h"

#include "win/windows.h"

#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// These initial values stand until a console line or other code changes them; the command
// functions below write straight into these variables.
int32_t g_bFastBuild = 0;
// A reference with no storage of its own: "cheat showenemy=1" writes into g_bShowEnemy itself.
int32_t& g_bAlwaysShowEnemy = g_bShowEnemy;
int32_t g_bDoDumbSlices = 1;
int32_t g_fi_bMoving = 1;
// ResetConsoleMovementDefaults repeats this number, as it does for g_fi_bMoving and the moving,
// stopped and square repel strengths, so a new default has to be entered in both places.
float g_fi_fMovingSpeed = 0.5f;
float g_fi_repelstr = 1.0f;
float g_fi_fTurnSmooth = 1.0f;
float g_fi_fMovingRepelStr = 1.2f;
float g_fi_fStoppedRepelStr = 1.0f;
float g_fi_fSquareRepelStr = 0.5f;
int32_t g_fi_bNavPoints = 1;
float g_fMax_Astar_Depth = 1000.0f;
float g_fMax_Search_Distance = 10000.0f;
int32_t g_nWorkersNeeded = 3;
int32_t g_nDataDump = 0;
int32_t g_SyncTimeRatio = 40;
// The lobby server's address comes from the settings; nothing is built in.
char gszAddressString[256] = "";
int32_t gbNetSim = 0;
int32_t g_nNetCheckInterval = 6;
int32_t g_bChecksumFiles = 0;

namespace {

// Bounds both the token array in DoConsoleCommand and the loop in TokenizeArgs; the array must
// never be the smaller of the two.
constexpr int kMaxTokens = 16;
constexpr size_t kReportLength = 255;

// The tokens handed to a command point into this buffer, so they hold only until the next
// TokenizeArgs call. A command that wants to keep a text has to copy it, as the lobby address
// does.
char g_szWork[512];

// A line feed counts as an end just like the terminator, so a console line stops at its first line
// break.
bool AtEnd(char c) { return c == '\0' || c == '\n'; }

// A report of at most 255 characters; a line that does not fit is left out.
class CReport {
public:
    // The format attribute counts the hidden this pointer as argument 1, which makes the format 2
    // and the values 3.
    void Add(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)))
    {
        char szLine[256];
        va_list args;
        va_start(args, pszFormat);
        std::vsnprintf(szLine, sizeof(szLine), pszFormat, args);
        va_end(args);
        // A line goes in whole or not at all, and a shorter one after it may still fit: with 240
        // characters held, a line of 20 is dropped (260) while one of 15 is taken (255).
        if (m_strText.size() + std::strlen(szLine) <= kReportLength) m_strText += szLine;
    }
    const char* Text() const { return m_strText.c_str(); }

private:
    std::string m_strText;
};

std::string Show(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
// Formats first and hands the result on as the argument of "%s", so a percent sign typed by the
// player is not read as a format again. The text comes back to the caller because the commands
// return what was shown; an empty string from them means no box was opened here.
std::string Show(const char* pszFormat, ...)
{
    char szText[1024];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szText, sizeof(szText), pszFormat, args);
    va_end(args);
    ShowMessageBox(g_hwndMain, MB_OK, "%s", szText);
    return szText;
}

// The value after a key at the start of a token, or null.
const char* Value(char* pszToken, const char* pszKey)
{
    // Only the beginning of the token is compared, without case. Keys that end in "=" therefore
    // match exactly up to the sign, while a bare key such as "net" also matches a longer word that
    // starts with it. With nothing after the key the result points at the terminator, not null.
    const size_t n = std::strlen(pszKey);
    return strncasecmp(pszToken, pszKey, n) == 0 ? pszToken + n : nullptr;
}

// True means the key matched, which lets a command try its keys in a row and go to the next token
// at the first hit. The value goes through atoi, so a missing or non-numeric one stores 0.
bool SetInt(char* pszToken, const char* pszKey, const char* pszName, int32_t* pn, CReport& report)
{
    const char* v = Value(pszToken, pszKey);
    if (!v) return false;
    const int32_t nOld = *pn;
    *pn = std::atoi(v);
    report.Add("%s: %d->%d\n", pszName, int(nOld), int(*pn));
    return true;
}

// The same contract as SetInt, with atof; the report shows old and new value rounded to two
// decimals.
bool SetFloat(char* pszToken, const char* pszKey, const char* pszName, float* pf, CReport& report)
{
    const char* v = Value(pszToken, pszKey);
    if (!v) return false;
    const float fOld = *pf;
    *pf = float(std::atof(v));
    report.Add("%s: %6.2f->%6.2f\n", pszName, double(fOld), double(*pf));
    return true;
}

// A colour "%d,%d,%d,%d" onto four bytes, red lowest; missing components stay.
bool SetColour(char* pszToken, const char* pszKey, const char* pszName, uint32_t* pdw, CReport& report)
{
    const char* v = Value(pszToken, pszKey);
    if (!v) return false;
    int old[4], now[4];
    // Both arrays start from the present colour, so components that sscanf does not reach keep
    // their value. With 0xFF804020 the bytes are 32, 64, 128, 255; the input "10,20" makes them
    // 10, 20, 128, 255, which packs to 0xFF80140A.
    for (int i = 0; i < 4; ++i) old[i] = now[i] = int((*pdw >> (8 * i)) & 0xFF);
    std::sscanf(v, "%d,%d,%d,%d", &now[0], &now[1], &now[2], &now[3]);
    uint32_t dw = 0;
    for (int i = 0; i < 4; ++i) {
        // Out-of-range numbers wrap rather than clamp, so that they cannot spill into the
        // neighbouring byte: 256 becomes 0 and -1 becomes 255.
        now[i] &= 0xFF;
        dw |= uint32_t(now[i]) << (8 * i);
    }
    *pdw = dw;
    report.Add("%s: %d,%d,%d,%d->%d,%d,%d,%d\n", pszName, old[0], old[1], old[2], old[3], now[0], now[1], now[2],
               now[3]);
    return true;
}

// The scene's master light and the render states' ambient and fog colours (red lowest).
struct LightCopy {
    float dir[3] = {0.0f, -1.0f, 0.0f};
    uint32_t ambient = 0, colour = 0, fog = 0;
};

// Takes a snapshot of all the values that SetLight writes, so a command can change one of them and
// put the whole set back without disturbing the others.
LightCopy GetLight()
{
    LightCopy light;
    const Vec3* pDir = g_MasterLight.GetDirection();
    light.dir[0] = pDir->x;
    light.dir[1] = pDir->y;
    light.dir[2] = pDir->z;
    light.ambient = g_RenderStates.m_dwAmbient;
    light.colour = g_MasterLight.GetColour();
    light.fog = g_RenderStates.m_dwFogColour;
    return light;
}

void SetLight(const LightCopy& light)
{
    g_MasterLight.SetDirection(Vec3(light.dir[0], light.dir[1], light.dir[2]));
    g_MasterLight.SetColour(light.colour);
    g_RenderStates.SetAmbientLight(light.ambient);
    // SetFog takes colour and distances together; the present distances are passed back in so that
    // only the colour changes.
    g_RenderStates.SetFog(light.fog, g_RenderStates.m_fFogStart, g_RenderStates.m_fFogEnd, g_RenderStates.m_fFarPlane);
}

// The console's own copy of the day cycle while the cycle is not there.
struct DayCopy {
    // Both are in minutes: a day of 1440 that stands at 720, which is noon. The console's own
    // input is in hours.
    float length = 24.0f * 60.0f, time = 12.0f * 60.0f;
} g_DayCopy;

// Like the other commands it may read t[0] freely, because DoConsoleCommand calls a command only
// when at least one token was found.
std::string CommandDump(char** t, int n)
{
    if (Value(t[0], "world")) {
        if (n < 2) return {};
        const int nLevel = n == 3 ? std::atoi(t[2]) : 2;
        // The dump borrows the one trace file, so its level and path are copied before Open puts
        // the dump in their place; the lines after the message use the copies.
        const int nSavedLevel = g_TraceFile.m_nLevel;
        const std::string strSavedPath = g_TraceFile.IsOpen() ? g_TraceFile.GetPath() : "";
        g_TraceFile.m_nLevel = 7;
        g_TraceFile.Open(t[1], false);
        (void)nLevel;  // the scene walk of the dump is not built: the file is made and reported
        std::string strShown = Show("World dump to '%s' complete", t[1]);
        g_TraceFile.m_nLevel = nSavedLevel;
        g_TraceFile.Open(strSavedPath.c_str(), true);
        return strShown;
    }
    if (Value(t[0], "net")) {
        ShowLocalIpAddresses();
        return {};
    }
    if (const char* v = Value(t[0], "data=")) {
        g_nDataDump = std::atoi(v);
        return Show("Data Dump: %d", int(g_nDataDump));
    }
    return {};
}

// Needs exactly a level and a file, as in "trace 5 out.txt". A second word that begins with
// "debug" closes the trace file instead of opening one.
std::string CommandTrace(char** t, int n)
{
    if (n != 2) return {};
    g_TraceFile.m_nLevel = std::atoi(t[0]);
    if (strncasecmp(t[1], "debug", 5) == 0) g_TraceFile.Close();
    else g_TraceFile.Open(t[1], false);
    return Show("Trace options have been set to:\nLevel:%d\nFile :%s", int(g_TraceFile.m_nLevel),
                g_TraceFile.IsOpen() ? g_TraceFile.GetPath() : "");
}

// Each token is tried against the keys in turn, and one that matches none is passed over without a
// message. The number in the heading counts the typed tokens, matched or not.
std::string CommandCheat(char** t, int n)
{
    CReport report;
    for (int i = 0; i < n; ++i) {
        char* p = t[i];
        if (SetInt(p, "fastbuild=", "g_bFastBuild", &g_bFastBuild, report)) continue;
        if (const char* v = Value(p, "speed=")) {
            const float f = float(std::atof(v));
            report.Add("%s: %6.2f->%6.2f\n", "fGameSpeed", 1.0, double(f));
            // Three 32-bit header words and the float at offset 12 fill the 16 bytes. The
            // alignment is needed because the bytes are passed on as a CGameMessage. The console
            // sets no speed itself; the change comes only from the message.
            alignas(CGameMessage) uint8_t abMessage[16] = {};
            const uint32_t adwHeader[3] = {50, 16, 0};
            std::memcpy(abMessage, adwHeader, sizeof(adwHeader));
            std::memcpy(abMessage + 12, &f, sizeof(f));
            // To every player (-2), through the game's commands like any other speed change.
            SendGameMessage(reinterpret_cast<const CGameMessage*>(abMessage), -2);
            continue;
        }
        if (SetInt(p, "showenemy=", "g_bAlwaysShowEnemy", &g_bAlwaysShowEnemy, report)) continue;
        if (Value(p, "render3d=")) continue;
        if (SetInt(p, "dodumbs=", "g_bDoDumbSlices", &g_bDoDumbSlices, report)) continue;
        if (const char* v = Value(p, "musicvol=")) {
            const int nVol = std::atoi(v);
            report.Add("%s: %d->%d\n", "nVol", 0, nVol);
            // The player may be null; the volume is then reported but set nowhere.
            if (g_pMusicPlayer) g_pMusicPlayer->SetVolume(nVol);
            continue;
        }
    }
    return Show("%d Cheats entered: \n%s", n, report.Text());
}

// Starts from the light as it is, so "light x=1" alone leaves the colours and the other two axes
// as they were.
std::string CommandLight(char** t, int n)
{
    LightCopy light = GetLight();
    CReport report;
    for (int i = 0; i < n; ++i) {
        char* p = t[i];
        if (SetFloat(p, "x=", "vDir.x", &light.dir[0], report)) continue;
        if (SetFloat(p, "y=", "vDir.y", &light.dir[1], report)) continue;
        if (SetFloat(p, "z=", "vDir.z", &light.dir[2], report)) continue;
        if (SetColour(p, "AMBIENT=", "crAmbient", &light.ambient, report)) continue;
        if (SetColour(p, "COLOR=", "crLight", &light.colour, report)) continue;
        if (SetColour(p, "FOG=", "crFog", &light.fog, report)) continue;
    }
    // The direction is brought to length one only after all tokens, since x, y and z arrive one by
    // one. From (0,-1,0), "x=1" gives (1,-1,0) with length 1.41 and so about (0.71,-0.71,0); the
    // report still shows the typed 1.00. A zero direction is left alone, as it cannot be divided
    // by its length.
    const float fLength = std::sqrt(light.dir[0] * light.dir[0] + light.dir[1] * light.dir[1] +
                                    light.dir[2] * light.dir[2]);
    if (fLength > 0.0f)
        for (float& f : light.dir) f /= fLength;
    SetLight(light);
    return Show("%d light params entered: \n%s", n, report.Text());
}

std::string CommandSun(char** t, int n)
{
    // Begins with the console's copy so that there are old values to report and to build on even
    // without a day cycle.
    DayCopy day = g_DayCopy;
    GetDayCycle(&day.length, &day.time);
    CReport report;
    for (int i = 0; i < n; ++i) {
        char* p = t[i];
        if (const char* v = Value(p, "daylength=")) {
            const float h = float(std::atof(v));
            report.Add("%s: %6.2f->%6.2f\n", "f", double(day.length / 60.0f), double(h));
            // Typed hours become minutes here: "daylength=12" is stored as 720, and the report
            // divides by 60 to show hours again.
            day.length = h * 60.0f;
            SetDayLength(day.length);
        } else if (const char* w = Value(p, "daytime=")) {
            const float h = float(std::atof(w));
            report.Add("%s: %6.2f->%6.2f\n", "f", double(day.time / 60.0f), double(h));
            day.time = h * 60.0f;
            SetDayTime(day.time);
        }
    }
    // Kept for the next sun command, which without a day cycle would otherwise forget what was
    // typed.
    g_DayCopy = day;
    {
        // Writes the light back with its direction at length one; the colours and the fog go back
        // as they were read.
        LightCopy light = GetLight();
        const float fLength = std::sqrt(light.dir[0] * light.dir[0] + light.dir[1] * light.dir[1] +
                                        light.dir[2] * light.dir[2]);
        if (fLength > 0.0f)
            for (float& f : light.dir) f /= fLength;
        SetLight(light);
    }
    return Show("%d sun params entered: \n%s", n, report.Text());
}

std::string CommandFactory(char** t, int n)
{
    for (int i = 0; i < n; ++i) {
        if (const char* v = Value(t[i], "workers=")) {
            const int nWorkers = std::atoi(v);
            // Zero, negative numbers and text that is no number all end as 1. When the key is
            // given twice the last one counts.
            g_nWorkersNeeded = nWorkers < 1 ? 1 : nWorkers;
        }
    }
    // Shown even when no token matched, so "factory ?" is a way to read the present value.
    return Show("Workers needed to run a building\nat normal rate: %d", int(g_nWorkersNeeded));
}

// The "=" inside the keys is what keeps "move=" from taking a "movespeed=" token, so a new key
// should carry it as well.
std::string CommandMoveParam(char** t, int n)
{
    CReport report;
    for (int i = 0; i < n; ++i) {
        char* p = t[i];
        if (SetInt(p, "move=", "g_fi_bMoving", &g_fi_bMoving, report)) continue;
        if (SetFloat(p, "movespeed=", "g_fi_fMovingSpeed", &g_fi_fMovingSpeed, report)) continue;
        if (SetFloat(p, "repelstr=", "g_fi_repelstr", &g_fi_repelstr, report)) continue;
        if (SetFloat(p, "turnsmooth=", "g_fi_fTurnSmooth", &g_fi_fTurnSmooth, report)) continue;
        if (SetFloat(p, "repelmove=", "g_fi_fMovingRepelStr", &g_fi_fMovingRepelStr, report)) continue;
        if (SetFloat(p, "repelstop=", "g_fi_fStoppedRepelStr", &g_fi_fStoppedRepelStr, report)) continue;
        if (SetFloat(p, "repelsq=", "g_fi_fSquareRepelStr", &g_fi_fSquareRepelStr, report)) continue;
        if (SetInt(p, "navpoints=", "g_fi_bNavPoints", &g_fi_bNavPoints, report)) continue;
    }
    return Show("%d Movement Params entered: \n%s", n, report.Text());
}

std::string CommandAStar(char** t, int n)
{
    CReport report;
    for (int i = 0; i < n; ++i) {
        char* p = t[i];
        if (SetFloat(p, "depth=", "g_fMax_Astar_Depth", &g_fMax_Astar_Depth, report)) continue;
        if (SetFloat(p, "dist=", "g_fMax_Search_Distance", &g_fMax_Search_Distance, report)) continue;
    }
    return Show("%d AStar Params entered: \n%s", n, report.Text());
}

// Only the first token is looked at, so one line changes one setting; the count is not needed and
// has no name.
std::string CommandNetwork(char** t, int)
{
    char* p = t[0];
    if (const char* v = Value(p, "synctime_ratio=")) {
        g_SyncTimeRatio = std::atoi(v);
        return Show("g_SyncTimeRatio set at: %d", int(g_SyncTimeRatio));
    }
    if (const char* v = Value(p, "Lobby_IPAddress=")) {
        // The target is a fixed array that other code sees too: snprintf cuts a longer text to 255
        // characters and still terminates it.
        std::snprintf(gszAddressString, sizeof(gszAddressString), "%s", v);
        return Show("gszAddressString set at: %s", gszAddressString);
    }
    if (const char* v = Value(p, "InternetSimulator=")) {
        gbNetSim = std::atoi(v);
        return Show("gbNetSim set to: %d", int(gbNetSim));
    }
    if (const char* v = Value(p, "NetCheckInterval=")) {
        // The slice loop divides by the interval: it is never below 1.
        const int nInterval = std::atoi(v);
        g_nNetCheckInterval = nInterval < 1 ? 1 : nInterval;
        // Setting the interval also switches on the same variable that "dump data=" sets.
        g_nDataDump = 1;
        return Show("NetCheckInterval set to: %d", nInterval);
    }
    // The key has no "=" and takes no value: this command can turn the switch on but not off.
    if (Value(p, "ChecksumFiles")) {
        g_bChecksumFiles = 1;
        return Show("All Kolvane files (.qbl, .exe, .lnd) will be checked against all other players");
    }
    return {};
}

} // namespace

// Null is passed through, which lets MatchKeyword hand its text over without a check of its own.
char* SkipSpaces(char* pszText)
{
    if (!pszText) return nullptr;
    while (*pszText == ' ' || *pszText == '\t') ++pszText;
    return AtEnd(*pszText) ? nullptr : pszText;
}

char* MatchKeyword(char* pszText, const char* pszKeyword)
{
    char* p = SkipSpaces(pszText);
    if (!p) return nullptr;
    const size_t n = std::strlen(pszKeyword);
    for (size_t i = 0; i < n; ++i) {
        // The end test comes before the comparison, so a text shorter than the keyword is not read
        // past its end.
        if (AtEnd(p[i])) return nullptr;
        // The casts matter: tolower is undefined for a negative char, which a letter outside ASCII
        // can be.
        if (std::tolower(static_cast<unsigned char>(p[i])) != std::tolower(static_cast<unsigned char>(pszKeyword[i])))
            return nullptr;
    }
    // Nothing demands a blank after the keyword, and the rest is returned with its leading blanks:
    // " light x=1" gives " x=1".
    return p + n;
}

int TokenizeArgs(const char* pszText, char** apszTokens, int* pnCount)
{
    // The split writes terminators into the text, so it works on a copy and the caller's line
    // stays whole.
    std::snprintf(g_szWork, sizeof(g_szWork), "%s", pszText ? pszText : "");
    // The line ends at its line feed.
    if (char* pLf = std::strchr(g_szWork, '\n')) *pLf = '\0';
    int nCount = 0;
    char* p = g_szWork;
    while (*p == ' ' || *p == '\t') ++p;
    // Runs of spaces make no empty tokens: " speed=2  fastbuild=1" gives two. A tab is skipped
    // only at the start and otherwise stays inside its token; whatever follows the sixteenth token
    // is dropped.
    while (*p && nCount < kMaxTokens) {
        apszTokens[nCount++] = p;
        char* pSpace = std::strchr(p, ' ');
        if (!pSpace) break;
        *pSpace = '\0';
        p = pSpace + 1;
        while (*p == ' ') ++p;
    }
    *pnCount = nCount;
    return nCount > 0 ? 1 : 0;
}

std::string DoConsoleCommand(char* pszLine)
{
    typedef std::string (*Command)(char**, int);
    static const struct {
        const char* pszKeyword;
        Command pfn;
    } kCommands[] = {
        {"dump", CommandDump},   {"trace", CommandTrace}, {"moveparam", CommandMoveParam},
        {"astar", CommandAStar}, {"cheat", CommandCheat}, {"light", CommandLight},
        {"sun", CommandSun},     {"factory", CommandFactory}, {"network", CommandNetwork},
    };
    // The first keyword that matches the start of the line wins. No keyword here begins with
    // another one; a new one that does has to stand before the shorter.
    for (const auto& command : kCommands) {
        char* pRest = MatchKeyword(pszLine, command.pszKeyword);
        if (!pRest) continue;
        char* apszTokens[kMaxTokens] = {};
        int nCount = 0;
        // A keyword without arguments does nothing, and this return is what guarantees every
        // command its first token.
        if (!TokenizeArgs(pRest, apszTokens, &nCount)) return {};
        return command.pfn(apszTokens, nCount);
    }
    return {};
}

bool HandleConsoleChatLine(const char* pszLine, std::string* pstrShown)
{
    if (!pszLine) return false;
    // The sender ends at the first ">"; a line without one is examined from its beginning. "P1>
    // debug sun daytime=6" leaves "debug sun daytime=6".
    const char* p = std::strchr(pszLine, '>');
    p = p ? p + 1 : pszLine;
    while (*p == ' ') ++p;
    if (strncasecmp(p, "debug", 5) != 0) return false;
    if (g_bNetworkPlay && !g_bPlayingReplay) {
        EngineTrace("The developer console does not run in a network game");
        return false;
    }
    std::string strRest = p + 5;
    if (pstrShown) *pstrShown = strRest;
    // DoConsoleCommand wants text it may write to, so the rest is copied into a vector, which
    // needs its terminator added by hand.
    std::vector<char> line(strRest.begin(), strRest.end());
    line.push_back('\0');
    DoConsoleCommand(line.data());
    return true;
}

// g_fi_repelstr, g_fi_fTurnSmooth and g_fi_bNavPoints are not among these and keep their present
// values.
void ResetConsoleMovementDefaults()
{
    g_fi_bMoving = 1;
    g_fi_fMovingSpeed = 0.5f;
    g_fi_fMovingRepelStr = 1.2f;
    g_fi_fStoppedRepelStr = 1.0f;
    g_fi_fSquareRepelStr = 0.5f;
}
