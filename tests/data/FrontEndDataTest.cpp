// The files the front end opens by name: each is in the library (or folder) it is
// read from, and has the layout its reader relies on: menu models animate through
// keyed children over the frame ranges the menu screens and 3D buttons play, their
// textures are in the texture library, the fonts read back, the camouflages and insignias of the
// settings are pictures of the library, and the texts the menus show by number are worded.
#include "GameFolder.h"
#include "DataLibrary.h"
#include "GlyphFile.h"
#include "ModelData.h"
#include "ToolFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The toolkit's bitmaps: window frames, control parts and the replays screen's
// delete button. They are read from the voice-set library or the menu library
// (whichever the toolkit was given) or, without libraries, from the data folder.
const char* const TOOLKIT_BITMAPS[] = {
    "wndmm.bmp",     "wndgame.bmp",    "wndtooltip.bmp", "wndblack.bmp",   "checkbox.bmp", "radiobtn.bmp",
    "scrollup.bmp",  "scrolldn.bmp",   "scrollbx.bmp",   "trckbtn.bmp",    "combobtn.bmp", "mmscrollup.bmp",
    "mmscrolldn.bmp", "mmscrollbx.bmp", "mmcombobtn.bmp", "delfile.bmp",
};

// The toolkit's eight fonts and the menu fonts.
const char* const FONTS[] = {"FntMenu", "FntGDI", "FntGDIH", "FntGDIG", "FntHUD1", "FntHUD2",
                             "FntHUD3", "Font25",  "FntMM",   "FntMMH",  "Font15"};

// The mouse engine's cursor pictures, read from the data folder.
const char* const CURSORS[] = {
    "cursarrw.bmp", "curssel.bmp",  "cursx.bmp",    "cursleft.bmp", "cursrite.bmp", "cursup.bmp",
    "cursdn.bmp",   "cursselenemy.bmp", "curshndopen.bmp", "curshndclose.bmp", "curstrop.bmp", "curstroppt.bmp",
    "cursenter.bmp", "curslink.bmp", "cursaddw.bmp", "cursmovw.bmp", "cursaddp.bmp", "cursselw.bmp",
    "curssell.bmp", "cursaddr.bmp", "cursbuild.bmp", "curspinb.bmp", "cursoil.bmp", "curscoal.bmp",
    "cursphos.bmp", "cursiron.bmp", "cursrep.bmp",  "curspoint.bmp",
};

// Menu models by how they are played.
const char* const BUTTON_MODELS[] = {
    "mainb1.a3d", "mainb1 2.a3d", "mainb2.a3d", "mainb2 2.a3d", "mainb3.a3d",  "mainb3 2.a3d",
    "mainb4.a3d", "mainb4 2.a3d", "mainb5.a3d", "mainb5 2.a3d", "mainb6.a3d",  "mainb6 2.a3d",
    "OK.a3d",     "OK 2.a3d",     "Back.a3d",   "Back 2.a3d",   "VisualB.a3d", "VisualB 2.a3d",
    "AudioB.a3d", "AudioB 2.a3d", "keycamera.a3d", "keycamera 2.a3d", "keygroup.a3d", "keygroup 2.a3d",
    "keygeneral.a3d", "keygeneral 2.a3d",
    // The arrows of the campaign's screens.
    "up.a3d", "up 2.a3d", "down.a3d", "down 2.a3d", "left.a3d", "left 2.a3d", "right.a3d", "right 2.a3d",
};
const char* const INTRO_MODELS[] = {
    "mainintro.a3d",   "mainb1intro.a3d", "mainb2intro.a3d",  "mainb3intro.a3d", "mainb4intro.a3d", "mainb5intro.a3d",
    "mainb6intro.a3d", "avintro.a3d",     "advancedintro.a3d", "creditintro.a3d", "infointro.a3d",
    "keyconfigurationintro.a3d",
    // The campaign's screens.
    "ladderintro.a3d", "drawintro.a3d", "teaminfointro.a3d", "tornopintro.a3d", "nextroundintro.a3d",
    "selectalliesintro.a3d", "wrldldintro.a3d",
    // The lobby's clans window and its create-clan screen.
    "clans intro.a3d",
};
const char* const LOOP_MODELS[] = {"mainloop.a3d",   "avloop.a3d",   "advancedloop.a3d",
                                   "creditloop.a3d", "infoloop.a3d", "keyconfigurationloop.a3d",
                                   "ladderloop.a3d", "drawloop.a3d", "teaminfoloop.a3d", "tornoploop.a3d",
                                   "nextroundloop.a3d", "selectalliesloop.a3d", "wrldldloop.a3d",
                                   "clans loop.a3d"};
// Shown still: the pointer, its marks and the plate of 3D labels.
const char* const STILL_MODELS[] = {"reddot.a3d", "shot.a3d", "cell.a3d"};

std::vector<std::string> AllModels()
{
    std::vector<std::string> names;
    for (const char* n : BUTTON_MODELS)
        names.push_back(n);
    for (const char* n : INTRO_MODELS)
        names.push_back(n);
    for (const char* n : LOOP_MODELS)
        names.push_back(n);
    for (const char* n : STILL_MODELS)
        names.push_back(n);
    return names;
}

std::unique_ptr<C3DModelData> LoadModel(CDataLibrary& models, const std::string& name)
{
    void* data = models.ReadMember(name.c_str());
    if (!data)
        return nullptr;
    CMemoryModelSource source(data, models.GetCurrentSize());
    auto model = std::make_unique<C3DModelData>();
    if (!model->Read(&source))
        return nullptr;
    return model;
}

// The frame range an animation controller finds in a model: it looks at the
// children of the root only (a keyed root moves nothing), each keyed child widening
// the range from 0 by the key times of its subtree.
struct FrameRange {
    bool bound = false;
    int64_t first = -1, last = -1;
};

void WidenByKeys(const C3DModelData& node, int64_t& first, int64_t& last)
{
    for (const CModelKey& k : node.m_Keys) {
        first = std::min<int64_t>(first, k.m_dwTime);
        last = std::max<int64_t>(last, k.m_dwTime);
    }
    for (const auto& child : node.m_Children)
        WidenByKeys(*child, first, last);
}

FrameRange ControllerRange(const C3DModelData& model)
{
    FrameRange range;
    for (const auto& child : model.m_Children) {
        if (child->m_Keys.empty())
            continue;
        if (range.first == -1)
            range.first = range.last = 0;
        WidenByKeys(*child, range.first, range.last);
    }
    range.bound = range.first != range.last;
    return range;
}

void ForEachNode(const C3DModelData& node, const std::function<void(const C3DModelData&)>& visit)
{
    visit(node);
    for (const auto& child : node.m_Children)
        ForEachNode(*child, visit);
}

class FrontEndData : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_Models.Open((GAME / "models.QBL").string().c_str()), 1);
        ASSERT_EQ(m_Textures.Open((GAME / "textures.QBL").string().c_str()), 1);
    }
    CDataLibrary m_Models, m_Textures;
};

TEST_F(FrontEndData, EveryFileTheFrontEndOpensByNameIsWhereItIsReadFrom)
{
    struct Place {
        const char* where; // a library of the game folder, or "data" for the data folder
        std::vector<std::string> names;
    };
    std::vector<Place> places = {
        {"mm.QBL", {"gtext.txt", "lang.dat"}},
        {"data", {"MOV0.AVI", "KOLVANE.INI", "compnent.qbl"}},
        {"data0.QBL", {}},
        {"models.QBL", AllModels()},
        {"textures.QBL",
         {"mb01.bmp", "gamefor.bmp", "gamefor2.bmp", "playsty.bmp", "tourn.bmp", "options2.bmp", "MultiPl.bmp",
          "prot.bmp", "bootcamp.bmp", "tmain1.bmp", "tmain2.bmp", "tmain3.bmp", "tmain4.bmp", "bc1.bmp", "bc2.bmp",
          "bc3.bmp", "bc4.bmp", "reg1.bmp", "reg2.bmp", "reg3.bmp", "reg4.bmp", "replay.bmp", "advan2.bmp",
          "brief.bmp", "avback.bmp", "credits.bmp", "info.bmp", "keycfg.bmp", "mmbutton.bmp"}},
    };
    for (const char* font : FONTS)
        places[2].names.push_back(std::string(font) + ".QFT");
    for (const char* bitmap : TOOLKIT_BITMAPS)
        for (size_t i : {0u, 1u, 2u})
            places[i].names.push_back(bitmap);
    for (const char* cursor : CURSORS)
        places[1].names.push_back(cursor);

    for (const Place& place : places) {
        if (std::strcmp(place.where, "data") == 0) {
            for (const std::string& name : place.names) {
                std::error_code ec;
                EXPECT_GT(fs::file_size(GAME / "data" / name, ec), 0u) << "data/" << name;
            }
            continue;
        }
        CDataLibrary library;
        ASSERT_EQ(library.Open((GAME / place.where).string().c_str()), 1) << place.where;
        for (const std::string& name : place.names)
            EXPECT_NE(library.ReadMember(name.c_str()), nullptr) << place.where << " lacks " << name;
    }
}

TEST_F(FrontEndData, ButtonModelsHoldTheFourSegmentsOfTheirFrameLine)
{
    for (const char* name : BUTTON_MODELS) {
        auto model = LoadModel(m_Models, name);
        ASSERT_TRUE(model) << name;
        EXPECT_TRUE(model->m_Keys.empty()) << name << ": keys on the root move nothing";
        FrameRange range = ControllerRange(*model);
        EXPECT_TRUE(range.bound) << name;
        EXPECT_EQ(range.first, 0) << name;
        EXPECT_EQ(range.last, 666) << name << ": highlight 0..166, press 166..333, release 333..500, leave 500..666";
        // The resting points: 0 and 666 at rest, 166 and 500 highlighted, 333 pressed
        // and different from both.
        const C3DModelData* keyed = nullptr;
        for (const auto& child : model->m_Children)
            if (!child->m_Keys.empty())
                keyed = child.get();
        ASSERT_NE(keyed, nullptr) << name;
        std::vector<uint32_t> times;
        for (const CModelKey& k : keyed->m_Keys)
            times.push_back(k.m_dwTime);
        ASSERT_EQ(times, (std::vector<uint32_t>{0, 166, 333, 500, 666})) << name;
        auto same = [](const CModelKey& a, const CModelKey& b) {
            return std::memcmp(&a.m_vPosition, &b.m_vPosition, sizeof a.m_vPosition) == 0 &&
                   std::memcmp(&a.m_vScale, &b.m_vScale, sizeof a.m_vScale) == 0;
        };
        const auto& k = keyed->m_Keys;
        EXPECT_TRUE(same(k[0], k[4])) << name;
        EXPECT_TRUE(same(k[1], k[3])) << name;
        EXPECT_FALSE(same(k[0], k[1])) << name << ": the highlight must show";
        EXPECT_FALSE(same(k[1], k[2])) << name << ": the press must show";
    }
}

TEST_F(FrontEndData, IntroModelsPlayOnceWithinTheOutrosRangeAndLoopModelsLoop)
{
    for (const char* name : INTRO_MODELS) {
        auto model = LoadModel(m_Models, name);
        ASSERT_TRUE(model) << name;
        FrameRange range = ControllerRange(*model);
        EXPECT_TRUE(range.bound) << name << ": an intro without a keyed child does not play";
        // Played backwards as the outro over 0 .. frame count, cut at 1300.
        EXPECT_EQ(range.first, 0) << name;
        EXPECT_LE(range.last, 1300) << name;
    }
    for (const char* name : LOOP_MODELS) {
        auto model = LoadModel(m_Models, name);
        ASSERT_TRUE(model) << name;
        FrameRange range = ControllerRange(*model);
        EXPECT_TRUE(range.bound) << name;
        EXPECT_LE(range.last, 32767) << name << ": the controller takes the range as 16-bit numbers";
    }
}

TEST_F(FrontEndData, MenuModelsLieInsideTheMenuViewAndDrawWithTexturesOfTheLibrary)
{
    // The menu camera stands at z = -480 and sees 580 units deep, orthographically.
    std::set<std::string> textures;
    for (const std::string& name : AllModels()) {
        auto model = LoadModel(m_Models, name);
        ASSERT_TRUE(model) << name;
        for (const CMaterialDesc& m : model->m_MaterialDescs)
            if (m.m_szTexture[0])
                textures.insert(std::string(m.m_szTexture, strnlen(m.m_szTexture, sizeof m.m_szTexture)));
        ForEachNode(*model, [&](const C3DModelData& node) {
            float dz = 0;
            for (const CModelKey& k : node.m_Keys)
                dz = std::max(dz, std::abs(k.m_vPosition.z));
            for (const CModelVertex& v : node.m_Vertices) {
                EXPECT_GE(v.z - dz, -480.0f) << name;
                EXPECT_LE(v.z + dz, 100.0f) << name;
            }
        });
    }
    // The textures the models name, and those the menus put in their place.
    for (const char* replacement : {"gamefor.bmp", "gamefor2.bmp", "playsty.bmp", "tourn.bmp", "options2.bmp",
                                    "MultiPl.bmp", "prot.bmp", "bootcamp.bmp", "bc1.bmp", "bc2.bmp", "bc3.bmp",
                                    "bc4.bmp", "reg1.bmp", "reg2.bmp", "reg3.bmp", "reg4.bmp", "replay.bmp", "kolvaneL.bmp"})
        textures.insert(replacement);
    EXPECT_GE(textures.size(), 20u);
    for (const std::string& texture : textures) {
        EXPECT_LE(texture.size(), 12u) << texture << " does not fit a substitution record";
        EXPECT_GE(m_Textures.FindEntry(texture.c_str()), 0) << "the texture library lacks " << texture;
        // square with a power-of-two side, as textures are made
        const uint8_t* bmp = static_cast<const uint8_t*>(m_Textures.ReadMember(texture.c_str()));
        ASSERT_NE(bmp, nullptr) << texture;
        ASSERT_GE(m_Textures.GetCurrentSize(), 26u) << texture;
        int32_t width, height;
        std::memcpy(&width, bmp + 18, 4);
        std::memcpy(&height, bmp + 22, 4);
        height = std::abs(height);
        EXPECT_EQ(width, height) << texture;
        EXPECT_TRUE(width > 0 && (width & (width - 1)) == 0) << texture << " is " << width << " wide";
    }
}

TEST_F(FrontEndData, ScreenButtonsCoverTheRectanglesTheirScreensGiveThem)
{
    // Screen rectangles: the options screen's fixed hit rectangles, the places the
    // OK and Back buttons are created for (left and right; the button places itself
    // by its model; OK lies below the options screen's lowest check box, which ends at
    // 454), and the key configuration screen's tabs.
    struct Case {
        const char* name;
        float left, top, right, bottom;
    };
    const Case cases[] = {
        {"VisualB.a3d", 118, 156, 215, 238},
        {"AudioB.a3d", 4, 156, 107, 238},
        {"OK.a3d", 558, 457, 628, 477},
        {"Back.a3d", 452, 432, 522, 462},
        {"keycamera.a3d", 334, 17, 408, 60},
        {"keygroup.a3d", 422, 20, 497, 55},
        {"keygeneral.a3d", 514, 24, 586, 57},
    };
    for (const Case& c : cases) {
        auto model = LoadModel(m_Models, c.name);
        ASSERT_TRUE(model) << c.name;
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        ForEachNode(*model, [&](const C3DModelData& node) {
            for (const CModelVertex& v : node.m_Vertices) {
                minX = std::min(minX, v.x + 320);
                maxX = std::max(maxX, v.x + 320);
                minY = std::min(minY, 240 - v.y);
                maxY = std::max(maxY, 240 - v.y);
            }
        });
        EXPECT_EQ(minX, c.left) << c.name;
        EXPECT_EQ(maxX, c.right) << c.name;
        EXPECT_EQ(minY, c.top) << c.name;
        EXPECT_EQ(maxY, c.bottom) << c.name;
    }
}

TEST(FrontEndFonts, EveryFontReadsBackWithTheLatinGlyphs)
{
    CDataLibrary library;
    ASSERT_EQ(library.Open((GAME / "data0.QBL").string().c_str()), 1);
    for (const char* font : FONTS) {
        std::string name = std::string(font) + ".QFT";
        void* data = library.ReadMember(name.c_str());
        ASSERT_NE(data, nullptr) << name;
        CGlyphFile glyphs;
        std::string error;
        ASSERT_TRUE(glyphs.Read(data, library.GetCurrentSize(), &error)) << name << ": " << error;
        EXPECT_EQ(glyphs.m_nFirst, 32) << name;
        EXPECT_EQ(glyphs.m_nEnd, 256) << name;
        EXPECT_GE(glyphs.m_nHeight, 9) << name << ": too small to read";
        EXPECT_LE(glyphs.m_nHeight, 40) << name;
    }
}

// The player set-up's and the campaign's camouflages and insignias: the settings file's
// sections name eight patterns by id and file, and some insignias, each a picture of the textures
// library.
TEST(FrontEndSettings, TheCamouflagesAndInsigniasNamePicturesOfTheLibrary)
{
    std::string text;
    ASSERT_TRUE(kvtool::ReadWholeFile(GAME / "data" / "KOLVANE.INI", text));
    auto section = [&](const std::string& name) {
        std::map<std::string, std::string> values;
        const size_t at = text.find("[" + name + "]\n");
        if (at == std::string::npos) return values;
        std::istringstream lines(text.substr(text.find('\n', at) + 1));
        for (std::string line; std::getline(lines, line) && !line.empty() && line[0] != '[';) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos && line[0] != ';') values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return values;
    };
    CDataLibrary textures;
    ASSERT_EQ(textures.Open((GAME / "textures.QBL").string().c_str()), 1);
    auto camos = section("Camos");
    // More than the 32 standard entries of each list: the rest are offered as any custom one is.
    const int nCamos = std::atoi(camos["Num"].c_str());
    EXPECT_GT(nCamos, 32);
    for (int i = 1; i <= nCamos; ++i) {
        const std::string entry = camos["c" + std::to_string(i)];
        const size_t comma = entry.find(',');
        ASSERT_NE(comma, std::string::npos) << "c" << i << "=" << entry;
        // The eight colour schemes in turn.
        EXPECT_EQ(entry.substr(0, comma), std::to_string((i - 1) % 8 + 1)) << "the pattern's id of c" << i;
        EXPECT_NE(textures.ReadMember(entry.substr(comma + 1).c_str()), nullptr) << entry;
    }
    auto insignias = section("Insignias");
    const int nInsignias = std::atoi(insignias["Num"].c_str());
    EXPECT_GT(nInsignias, 32);
    for (int i = 1; i <= nInsignias; ++i) {
        const std::string file = insignias["i" + std::to_string(i)];
        EXPECT_NE(textures.ReadMember(file.c_str()), nullptr) << "i" << i << "=" << file;
    }
}

TEST(FrontEndTexts, TheTextsTheMenusShowByNumberAreWorded)
{
    std::string text;
    ASSERT_TRUE(kvtool::ReadWholeFile(fs::path(KOLVANE_STARTER_DIR) / "mm" / "gtext.txt", text));
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    ASSERT_EQ(lines.size(), 1500u);
    // the display set-up's failures, the wait and question texts, the options
    // screen's labels, the replays screen, the version line's suffixes and the
    // missing-component message
    for (int n : {153, 154, 155, 156, 157, 158, 159, 166, 167, 171, 335, 336, 337, 339, 340, 503, 526, 527, 742, 849,
                  977, 981, 983, 984, 1004, 1012, 1015, 1437}) {
        const std::string& line = lines[size_t(n)];
        EXPECT_FALSE(line.empty() || line == " ") << "text " << n;
        EXPECT_NE(line, "Text " + std::to_string(n)) << "text " << n << " is only a filler";
    }
    // the campaign's screens: labels, titles, column headers, the draw's knock-out and playoff
    // texts, the division names and the notice of a missing tournament (431, 432, 494 and 495
    // are named by no screen)
    std::vector<int> campaign = {215, 356, 357, 409, 410, 847};
    for (int n = 417; n <= 520; ++n)
        if (n != 431 && n != 432 && n != 494 && n != 495) campaign.push_back(n);
    for (int n : campaign) {
        const std::string& line = lines[size_t(n)];
        EXPECT_FALSE(line.empty() || line == " ") << "text " << n;
        EXPECT_NE(line, "Text " + std::to_string(n)) << "text " << n << " is only a filler";
    }
}

} // namespace
