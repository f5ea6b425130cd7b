// The pictures of the match screen's windows: the tabs of the button bar, the command panel's
// order and group buttons, the camera bar, the chat bar's parts, the exit dialog, the replay
// bar and the save-replay dialog. Push buttons hold their normal and pressed looks side by
// side (a third, disabled look for the three-image strips); toggle buttons hold the toolkit's
// five looks (normal, checked, pressed, pressed and checked, disabled) on a green key.
#include "Pictures.h"

#include <array>
#include <functional>
#include <map>

namespace picmake {

namespace {

const uint32_t FACE = Rgb(62, 70, 84);
const uint32_t FACE_LIGHT = Rgb(132, 142, 160);
const uint32_t FACE_DARK = Rgb(22, 24, 30);
const uint32_t CHECKED = Rgb(70, 104, 64);
const uint32_t INK = Rgb(236, 232, 210);
const uint32_t INK_DIM = Rgb(120, 120, 120);
const uint32_t RED = Rgb(222, 72, 60);
const uint32_t AMBER = Rgb(242, 186, 70);
const uint32_t GREEN = Rgb(110, 220, 110);
const uint32_t BLUE = Rgb(120, 170, 250);

// A 5 x 7 letter set, rows top to bottom, '#' set.
const std::map<char, std::array<const char*, 7>>& Letters()
{
    static const std::map<char, std::array<const char*, 7>> letters = {
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
        {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
        {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
        {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
        {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
        {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
        {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
        {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
        {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
        {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
        {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
        {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
        {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
        {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
        {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
        {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
        {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
        {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
        {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
        {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
        {'^', {".....", "..#..", ".###.", "#####", ".....", ".....", "....."}},
        {'v', {".....", ".....", ".....", "#####", ".###.", "..#..", "....."}},
        {'>', {"#....", "##...", "###..", "####.", "###..", "##...", "#...."}},
        {'|', {"##.##", "##.##", "##.##", "##.##", "##.##", "##.##", "##.##"}},
        {'%', {"##..#", "##.#.", "..#..", ".#...", "#..##", "...##", "....."}},
    };
    return letters;
}

// The text centred on (cx, cy), one pixel between letters, nScale pixels per dot.
void Label(Canvas& c, const std::string& text, int cx, int cy, uint32_t colour, int nScale = 1)
{
    const int w = int(text.size()) * 6 * nScale - nScale, h = 7 * nScale;
    int x = cx - w / 2;
    const int y = cy - h / 2;
    for (char ch : text) {
        auto it = Letters().find(ch);
        if (it != Letters().end())
            for (int r = 0; r < 7; ++r)
                for (int k = 0; k < 5; ++k)
                    if (it->second[size_t(r)][k] == '#')
                        c.Fill(x + k * nScale, y + r * nScale, x + (k + 1) * nScale, y + (r + 1) * nScale, colour);
        x += 6 * nScale;
    }
}

// One look of a button: a face, its bevel (sunken when pressed), the symbol drawn on it.
using Symbol = std::function<void(Canvas&, int x0, int y0, int w, int h, uint32_t ink)>;

void DrawFace(Canvas& c, int x0, int w, int h, bool bPressed, bool bChecked, bool bDisabled, const Symbol& symbol)
{
    const uint32_t face = bChecked ? CHECKED : FACE;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) c.Set(x0 + x, y, Mix(Scale(face, 1.3f), face, float(y) / float(h)));
    c.Bevel(x0, 0, x0 + w, h, FACE_LIGHT, FACE_DARK, 1, bPressed || bChecked);
    const int d = bPressed ? 1 : 0;
    symbol(c, x0 + d, d, w, h, bDisabled ? INK_DIM : INK);
}

// A push button of two looks (three with the disabled one).
Canvas PushButton(int w, int h, int nLooks, const Symbol& symbol)
{
    Canvas c(w * nLooks, h, FACE);
    for (int i = 0; i < nLooks; ++i) DrawFace(c, i * w, w, h, i == 1, false, i == 2, symbol);
    return c;
}

// A toggle of the toolkit's five looks.
Canvas ToggleButton(int w, int h, const Symbol& symbol)
{
    Canvas c(w * 5, h, KEY_GREEN);
    for (int i = 0; i < 5; ++i) DrawFace(c, i * w, w, h, i == 2 || i == 3, i == 1 || i == 3, i == 4, symbol);
    return c;
}

Symbol Text(const std::string& text, int nScale = 1)
{
    return [text, nScale](Canvas& c, int x0, int y0, int w, int h, uint32_t ink) {
        Label(c, text, x0 + w / 2, y0 + h / 2, ink, nScale);
    };
}

// A coloured mark above a short label.
Symbol Marked(uint32_t mark, const std::string& text)
{
    return [mark, text](Canvas& c, int x0, int y0, int w, int h, uint32_t ink) {
        c.Disc(float(x0) + float(w) / 2.0f, float(y0) + 7.0f, 3.5f, ink == INK_DIM ? INK_DIM : mark);
        Label(c, text, x0 + w / 2, y0 + h - 7, ink);
    };
}

Symbol Triangles(int n)
{
    return [n](Canvas& c, int x0, int y0, int w, int h, uint32_t ink) {
        const float s = 8.0f, cx = float(x0) + float(w) / 2.0f, cy = float(y0) + float(h) / 2.0f;
        const float left = cx - s * float(n) / 2.0f;
        for (int i = 0; i < n; ++i) {
            const float x = left + s * float(i);
            c.Polygon({{x, cy - 8}, {x + s, cy}, {x, cy + 8}}, ink == INK_DIM ? INK_DIM : GREEN);
        }
    };
}

Symbol PauseBars()
{
    return [](Canvas& c, int x0, int y0, int w, int h, uint32_t ink) {
        const int cx = x0 + w / 2, cy = y0 + h / 2;
        const uint32_t col = ink == INK_DIM ? INK_DIM : AMBER;
        c.Fill(cx - 7, cy - 8, cx - 2, cy + 8, col);
        c.Fill(cx + 2, cy - 8, cx + 7, cy + 8, col);
    };
}

// A tab of the button bar: 36 x 36, normal and pressed side by side, the short name on it.
Canvas Tab(const std::string& name)
{
    return PushButton(36, 36, 2, [name](Canvas& c, int x0, int y0, int w, int h, uint32_t ink) {
        c.Frame(x0 + 3, y0 + 3, x0 + w - 3, y0 + h - 3, Scale(FACE_LIGHT, 0.8f));
        Label(c, name, x0 + w / 2, y0 + h / 2, name == "EXIT" ? RED : ink);
    });
}

} // namespace

std::vector<Picture> MakeMatchInterfacePictures()
{
    std::vector<Picture> out;
    for (const char* tab : {"BLD", "TNK", "PLN", "SHP", "MAN", "DSGN", "CSTM", "RES", "FORM", "ATCK", "OPTN", "EXIT"})
        out.push_back({std::string(tab) + ".BMP", Tab(tab)});

    // The command panel: order buttons of 24 x 24, group buttons of 16 x 16.
    out.push_back({"stop.bmp", PushButton(24, 24, 3, Marked(RED, "ST"))});
    out.push_back({"brkform.bmp", PushButton(24, 24, 3, Marked(AMBER, "BF"))});
    const std::pair<const char*, Symbol> push24[] = {
        {"pack.bmp", Marked(AMBER, "PK")},   {"build.bmp", Marked(BLUE, "BU")}, {"digout.bmp", Marked(AMBER, "DO")},
        {"evac.bmp", Marked(RED, "EV")},     {"makeprim.bmp", Marked(GREEN, "PR")},
        {"moveto.bmp", Marked(GREEN, "MT")},
    };
    for (const auto& p : push24) out.push_back({p.first, PushButton(24, 24, 2, p.second)});
    const std::pair<const char*, Symbol> toggle24[] = {
        {"kamikaze.bmp", Marked(RED, "KZ")},   {"inspect.bmp", Marked(BLUE, "IN")},
        {"position.bmp", Marked(BLUE, "RO")},  {"tundig.bmp", Marked(AMBER, "TD")},
        {"repair0.bmp", Marked(GREEN, "0")},   {"repair25.bmp", Marked(GREEN, "25")},
        {"repair50.bmp", Marked(GREEN, "50")}, {"repair75.bmp", Marked(GREEN, "75")},
        {"move.bmp", Marked(GREEN, "MV")},     {"scout.bmp", Marked(GREEN, "SC")},
        {"patrol.bmp", Marked(GREEN, "PA")},   {"firehld.bmp", Marked(RED, "HF")},
        {"firertn.bmp", Marked(RED, "RF")},    {"fireaw.bmp", Marked(RED, "FA")},
        {"firechk.bmp", Marked(RED, "CF")},    {"poshld.bmp", Marked(BLUE, "HP")},
        {"posdef.bmp", Marked(BLUE, "DF")},    {"posroam.bmp", Marked(BLUE, "RM")},
    };
    for (const auto& p : toggle24) out.push_back({p.first, ToggleButton(24, 24, p.second)});
    for (int g = 1; g <= 9; ++g)
        out.push_back({"group" + std::to_string(g) + ".bmp", ToggleButton(16, 16, Text(std::to_string(g)))});
    out.push_back({"newgrp.bmp", PushButton(16, 16, 2, Text("N"))});
    out.push_back({"addtogrp.bmp", PushButton(16, 16, 2, Text("+"))});
    out.push_back({"removgrp.bmp", PushButton(16, 16, 2, Text("-"))});
    out.push_back({"autojoin.bmp", ToggleButton(16, 48, [](Canvas& c, int x0, int y0, int w, int, uint32_t ink) {
                       Label(c, "A", x0 + w / 2, y0 + 12, ink);
                       Label(c, "J", x0 + w / 2, y0 + 24, ink);
                       Label(c, "+", x0 + w / 2, y0 + 36, ink);
                   })});

    // The camera bar.
    out.push_back({"camerain.bmp", PushButton(16, 16, 2, Text("+"))});
    out.push_back({"cameraout.bmp", PushButton(16, 16, 2, Text("-"))});
    out.push_back({"camerafree.bmp", ToggleButton(16, 16, Text("F"))});

    // The chat bar's scroll parts, 8 x 16.
    out.push_back({"smscrup.bmp", PushButton(8, 16, 2, [](Canvas& c, int x0, int y0, int w, int h, uint32_t ink) {
                       c.Polygon({{float(x0) + 1, float(y0 + h / 2 + 2)}, {float(x0 + w) / 1.0f - 1, float(y0 + h / 2 + 2)},
                                  {float(x0) + float(w) / 2.0f, float(y0 + h / 2 - 2)}},
                                 ink);
                   })});
    out.push_back({"smscrdn.bmp", PushButton(8, 16, 2, [](Canvas& c, int x0, int y0, int w, int h, uint32_t ink) {
                       c.Polygon({{float(x0) + 1, float(y0 + h / 2 - 2)}, {float(x0 + w) - 1, float(y0 + h / 2 - 2)},
                                  {float(x0) + float(w) / 2.0f, float(y0 + h / 2 + 2)}},
                                 ink);
                   })});
    out.push_back({"smscrbtn.bmp", PushButton(8, 16, 2, [](Canvas&, int, int, int, int, uint32_t) {})});

    // The installation window: its three tabs, the send, eject and work buttons, the device
    // page's buy button (the worker browser's thin scroll parts and its bar are the trade
    // windows' pictures).
    out.push_back({"rworkers.bmp", ToggleButton(28, 28, Marked(GREEN, "WK"))});
    out.push_back({"rresters.bmp", ToggleButton(28, 28, Marked(BLUE, "RS"))});
    out.push_back({"rupgrad2.bmp", ToggleButton(28, 28, Marked(AMBER, "UP"))});
    out.push_back({"inssend.bmp", PushButton(24, 28, 3, Marked(BLUE, "SN"))});
    out.push_back({"inseject.bmp", PushButton(24, 28, 3, Marked(RED, "EJ"))});
    out.push_back({"inswork.bmp", PushButton(24, 28, 3, Marked(GREEN, "WK"))});
    out.push_back({"rupgrade.bmp", PushButton(24, 24, 3, Marked(AMBER, "BY"))});

    // The resource panel: its two tabs and the priority page's reset button (the send page's
    // button is the trade windows' picture).
    out.push_back({"respriority.bmp", ToggleButton(28, 28, Marked(AMBER, "PR"))});
    out.push_back({"ressend.bmp", ToggleButton(28, 28, Marked(GREEN, "SD"))});
    out.push_back({"resResetpriority.bmp", PushButton(160, 32, 2, Text("RESET", 2))});
    // The production panels' delete-design toggle (16 x 48, normal and checked); their scroll
    // bar is drawn from the trade windows' pictures ("ScrollBar.bmp" is "scrollbar.bmp": the
    // game finds its files whatever the case of their names).
    out.push_back({"delunit.bmp", ToggleButton(16, 48, [](Canvas& c, int x0, int y0, int w, int, uint32_t) {
                       Label(c, "D", x0 + w / 2, y0 + 16, RED);
                       Label(c, "E", x0 + w / 2, y0 + 28, RED);
                       Label(c, "L", x0 + w / 2, y0 + 40, RED);
                   })});

    // The exit dialog, the replay bar and the save-replay dialog.
    out.push_back({"xitquit.bmp", PushButton(70, 32, 2, Text("QUIT", 2))});
    out.push_back({"xitsurr.bmp", PushButton(70, 32, 2, Text("GIVE", 2))});
    out.push_back({"xitcancel.bmp", PushButton(70, 32, 2, Text("BACK", 2))});
    out.push_back({"repsave.bmp", PushButton(70, 32, 2, Text("SAVE", 2))});
    out.push_back({"r_play.bmp", ToggleButton(36, 36, Triangles(1))});
    out.push_back({"r_pause.bmp", ToggleButton(36, 36, PauseBars())});
    out.push_back({"r_ff.bmp", ToggleButton(36, 36, Triangles(2))});
    out.push_back({"r_fff.bmp", ToggleButton(36, 36, Triangles(3))});

    // The design file dialog's buttons: 28 x 28, normal, pressed and disabled.
    const std::pair<const char*, Symbol> file28[] = {
        {"save.bmp", Marked(GREEN, "SV")},    {"load.bmp", Marked(GREEN, "LD")},
        {"nosave.bmp", Marked(RED, "NO")},    {"noload.bmp", Marked(RED, "NO")},
        {"savefav.bmp", Marked(AMBER, "SF")}, {"addfav.bmp", Marked(AMBER, "+F")},
        {"remfav.bmp", Marked(AMBER, "-F")},
    };
    for (const auto& p : file28) out.push_back({p.first, PushButton(28, 28, 3, p.second)});

    // The map window: the column of five 16 x 22 buttons beside the map (zoom in and out,
    // follow the camera, swap the views, drag mode), the filler under them, and the minimap's
    // logo while it shows no map.
    const std::pair<const char*, Symbol> map16[] = {
        {"mapzoom.bmp", Text("+")}, {"mapzoom2.bmp", Text("-")}, {"map2cam.bmp", Text("C")},
        {"toggview.bmp", Text("S")}, {"toggdrag.bmp", Text("D")},
    };
    for (const auto& p : map16) out.push_back({p.first, PushButton(16, 22, 2, p.second)});
    Canvas filler(12, 146, FACE);
    filler.Bevel(0, 0, 12, 146, FACE_LIGHT, FACE_DARK, 1, false);
    out.push_back({"mapfill.bmp", filler});
    Canvas logo(64, 64, FACE_DARK);
    logo.Disc(32.0f, 32.0f, 24.0f, Scale(GREEN, 0.5f));
    Label(logo, "MAP", 32, 32, INK);
    out.push_back({"MAPLOGO.BMP", logo});
    // The in-game options' four tabs, 28 x 28.
    out.push_back({"optgen.bmp", ToggleButton(28, 28, Marked(GREEN, "GN"))});
    out.push_back({"optsnd.bmp", ToggleButton(28, 28, Marked(AMBER, "SN"))});
    out.push_back({"optscr.bmp", ToggleButton(28, 28, Marked(BLUE, "SC"))});
    out.push_back({"optcam.bmp", ToggleButton(28, 28, Marked(RED, "CM"))});
    // The corner picture of a network match's resynchronisation, 32 x 32: two arrows round a
    // circle.
    Canvas resync(32, 32, FACE_DARK);
    resync.Disc(16.0f, 16.0f, 11.0f, AMBER);
    resync.Disc(16.0f, 16.0f, 7.0f, FACE_DARK);
    resync.Polygon({{16.0f, 1.0f}, {23.0f, 5.0f}, {16.0f, 9.0f}}, AMBER);
    resync.Polygon({{16.0f, 31.0f}, {9.0f, 27.0f}, {16.0f, 23.0f}}, AMBER);
    out.push_back({"resync.bmp", resync});
    // The formation editor's file buttons, 28 x 28 (its save and load toggles are the
    // designer's), its apply button, 160 x 32, and its shape and slot buttons, 24 x 24.
    out.push_back({"new.bmp", PushButton(28, 28, 2, Marked(GREEN, "NW"))});
    out.push_back({"finishi.bmp", PushButton(160, 32, 2, Marked(GREEN, "APPLY"))});
    out.push_back({"showsel.bmp", PushButton(24, 24, 3, Marked(BLUE, "SL"))});
    out.push_back({"delsel.bmp", PushButton(24, 24, 3, Marked(RED, "DL"))});
    out.push_back({"circbut.bmp", PushButton(24, 24, 3, Marked(AMBER, "CI"))});
    out.push_back({"cresbut.bmp", PushButton(24, 24, 3, Marked(AMBER, "CR"))});
    out.push_back({"linebut.bmp", PushButton(24, 24, 3, Marked(AMBER, "LN"))});
    out.push_back({"boxbut.bmp", PushButton(24, 24, 3, Marked(AMBER, "BX"))});
    out.push_back({"vbut.bmp", PushButton(24, 24, 3, Marked(AMBER, "V"))});
    // The battle-plan editor's buttons, 24 x 24 (its file toggles are the designer's, its new
    // and delete buttons the formation editor's, its fire choices the command panel's), and
    // its map zoom buttons, 16 x 16.
    const std::pair<const char*, Symbol> plan24[] = {
        {"planrun.bmp", Marked(GREEN, "RN")},   {"planedit.bmp", Marked(AMBER, "ED")},
        {"planstrt.bmp", Marked(GREEN, "GO")},  {"planpse.bmp", Marked(AMBER, "PS")},
        {"planabrt.bmp", Marked(RED, "AB")},    {"addunit.bmp", Marked(GREEN, "U+")},
        {"remunit.bmp", Marked(RED, "U-")},     {"plangrp.bmp", Marked(BLUE, "SP")},
        {"plangrp2.bmp", Marked(INK_DIM, "SP")}, {"plangrd.bmp", Marked(GREEN, "LK")},
        {"plangrds.bmp", Marked(RED, "LK")},
    };
    for (const auto& p : plan24) out.push_back({p.first, PushButton(24, 24, 2, p.second)});
    out.push_back({"planmag.bmp", PushButton(16, 16, 2, Text("+"))});
    out.push_back({"planumag.bmp", PushButton(16, 16, 2, Text("-"))});
    return out;
}

std::vector<Picture> MakeDesignerPictures()
{
    std::vector<Picture> out;
    // The unit designer's six tabs, 27 x 28: the four kinds of design, save and load.
    out.push_back({"dsgnland.bmp", ToggleButton(27, 28, Marked(GREEN, "LD"))});
    out.push_back({"dsgnair.bmp", ToggleButton(27, 28, Marked(BLUE, "AI"))});
    out.push_back({"dsgnsea.bmp", ToggleButton(27, 28, Marked(BLUE, "SE"))});
    out.push_back({"dsgnbase.bmp", ToggleButton(27, 28, Marked(AMBER, "BS"))});
    out.push_back({"tabsave.bmp", ToggleButton(27, 28, Marked(RED, "SV"))});
    out.push_back({"tabload.bmp", ToggleButton(27, 28, Marked(AMBER, "LO"))});
    // Its part buttons, 24 x 24: the chassis and the four kinds of weapon slot.
    out.push_back({"selectchas.bmp", ToggleButton(24, 24, Marked(GREEN, "CH"))});
    out.push_back({"selectturret.bmp", ToggleButton(24, 24, Marked(AMBER, "TU"))});
    out.push_back({"selectgun.bmp", ToggleButton(24, 24, Marked(RED, "GN"))});
    out.push_back({"selectbomb.bmp", ToggleButton(24, 24, Marked(BLUE, "BM"))});
    out.push_back({"selectrocket.bmp", ToggleButton(24, 24, Marked(RED, "RK"))});
    return out;
}

std::vector<Picture> MakeTradeWindowPictures()
{
    std::vector<Picture> out;
    // The trade toolbar's four mode toggles, 28 x 28.
    out.push_back({"trickle.bmp", ToggleButton(28, 28, Marked(AMBER, "TR"))});
    out.push_back({"auctbuyres.bmp", ToggleButton(28, 28, Marked(GREEN, "BY"))});
    out.push_back({"auctsellres.bmp", ToggleButton(28, 28, Marked(RED, "SL"))});
    out.push_back({"giveunit.bmp", ToggleButton(28, 28, Marked(BLUE, "GV"))});
    // The deal buttons, 160 x 32: three looks for the buy and sell buttons, two for the send button.
    out.push_back({"AuctBuy.bmp", PushButton(160, 32, 3, Text("BUY", 2))});
    out.push_back({"auctsell.bmp", PushButton(160, 32, 3, Text("SELL", 2))});
    out.push_back({"resSendres.bmp", PushButton(160, 32, 2, Text("SEND", 2))});
    // The horizontal scroll bar under the preview: its track and its 24 x 8 parts.
    Canvas track(160, 8, FACE_DARK);
    track.Frame(0, 0, 160, 8, FACE);
    out.push_back({"ScrollBar.bmp", track});
    auto arrow = [](bool bLeft) {
        return PushButton(24, 8, 2, [bLeft](Canvas& c, int x0, int y0, int w, int h, uint32_t ink) {
            const float cx = float(x0) + float(w) / 2.0f, cy = float(y0) + float(h) / 2.0f, d = bLeft ? -3.0f : 3.0f;
            c.Polygon({{cx + d, cy}, {cx - d, cy - 3.0f}, {cx - d, cy + 3.0f}}, ink);
        });
    };
    out.push_back({"smscrl.bmp", arrow(true)});
    out.push_back({"smscrr.bmp", arrow(false)});
    out.push_back({"smscrbtnlr.bmp", PushButton(24, 8, 2, [](Canvas&, int, int, int, int, uint32_t) {})});
    // The give-unit window's data sheet icons, 12 x 12 on black.
    auto icon = [](uint32_t colour, const char* pszLetter) {
        Canvas c(12, 12, 0);
        c.Disc(5.5f, 5.5f, 5.5f, Scale(colour, 0.5f));
        Label(c, pszLetter, 6, 6, colour);
        return c;
    };
    out.push_back({"ihealth.bmp", icon(GREEN, "H")});
    out.push_back({"ifuel.bmp", icon(AMBER, "F")});
    out.push_back({"ihitpt.bmp", icon(RED, "P")});
    out.push_back({"ispeed.bmp", icon(BLUE, "S")});
    out.push_back({"igun.bmp", icon(INK, "W")});
    return out;
}

} // namespace picmake
