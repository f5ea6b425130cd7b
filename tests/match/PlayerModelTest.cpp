// The players' model and texture sets: the per-match camouflage textures (their names,
// the insignia painted on, plain names only, and their deletion), the shared model cache,
// the door and resource pile models.

#define KV_GUI_TEST_DIR KV_MATCH_TEST_DIR
#include "../support/FileContents.h"
#include "../gui/GuiTestSupport.h"

#include "match/ComponentData.h"
#include "match/GameSetup.h"
#include "match/LoadScreen.h"
#include "match/Player.h"
#include "match/PlayerModels.h"
#include "objects/UnitRecord.h"
#include "gui/MessageBox.h"
#include "setup/Camouflage.h"

#include "Model.h"
#include "PlayerColour.h"

#include <cstring>
#include <map>
#include <optional>

namespace {

using guitest::PixelAt;

// Fill of the insignia picture outside its white first column. Finding it in a written texture
// proves that the insignia was painted there and not left at the 0x406040 or 0x605040 ground.
constexpr uint32_t kInsigniaColour = 0xC02020;

// The file name of a game path (folders end in "\\").
std::string BaseName(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

// A model of one textured triangle per material; LOD nodes carry a switch distance of 100.
std::vector<uint8_t> TriangleModel(const std::vector<std::pair<const char*, uint32_t>>& materials, bool bLod = false)
{
    // The model is built in memory and returned as the bytes of a model file, ready to become a
    // library member.
    C3DModelData root;
    for (const auto& [pszTexture, dwFlags] : materials) {
        CMaterialDesc d;
        // An empty name makes an untextured material, which the pile models and the missing model
        // test use.
        d.m_bTextured = pszTexture[0] ? 1 : 0;
        d.m_dwMaterialFlags = dwFlags;
        // The limit leaves the last byte of the field alone, so a long name is cut instead of
        // running past it.
        std::strncpy(d.m_szTexture, pszTexture, sizeof d.m_szTexture - 1);
        root.m_MaterialDescs.push_back(d);
    }
    root.m_Vertices = {{0, 0, 0, 0, 0, -1, 0, 0}, {1, 0, 0, 0, 0, -1, 1, 0}, {0, 1, 0, 0, 0, -1, 0, 1}};
    // There is one face however many materials are passed. The door and pile checks rely on a face
    // count of exactly 1.
    root.m_Faces.push_back({{0, 1, 2}, Vec3(0, 0, -1), 0});
    if (bLod) {
        // The flag and the switch node are set together. The 100 is the starting value from which
        // the shared model test expects a building to reach 150.
        root.m_dwFlags |= MODELF_LOD;
        root.m_pSwitch = std::make_unique<CNodeSwitch>();
        root.m_pSwitch->SetThreshold(100.0f);
    }
    return root.Write();
}

// Gives each test a folder with its own texture library and one human player, seat 0, in
// camouflage 7. A test adds models through WriteModels and a second player by raising the computer
// count, then calls BuildPlayerTextures and reads the results back from game/data with
// CreatedTextures and ReadTexture. Message boxes are answered with OK and their texts kept in
// s_Boxes.
class PlayerModelTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ResetPlayers();
        g_GameSetup.Reset();
        g_GameSetup.m_nHumans = 1;
        // The engine settings this test changes go back as they were for the tests after it
        // (with the models path of a folder that is gone, the menus' display cannot come up).
        m_SavedConfig = g_EngineConfig;
        // Resolution 0 selects the level 1 textures, so the tests that leave it alone expect names
        // such as 07chas11.bmp and a width of 256.
        g_EngineConfig.TextureResolution = 0;
        // Chassis and building textures of camouflage 7, set 1, at each level; an insignia
        // whose left column is white (turned, it becomes the top row).
        std::vector<DataLibraryMember> textures;
        // The side halves with each level: 512 >> 1 is 256 at level 1 and 512 >> 4 is 32 at level
        // 4. The 01bld1 pictures serve the custom camouflage test, whose player has camouflage 1.
        for (int L = 1; L <= 4; ++L) {
            const int n = 512 >> L;
            textures.push_back({Name("07chas1%d.bmp", L), Picture(n, n, [](int, int, int, int) -> uint32_t { return 0x406040; })});
            textures.push_back({Name("07bld1%d.bmp", L), Picture(n, n, [](int, int, int, int) -> uint32_t { return 0x605040; })});
            textures.push_back({Name("01bld1%d.bmp", L), Picture(n, n, [](int, int, int, int) -> uint32_t { return 0x605040; })});
        }
        textures.push_back({"star.bmp", Picture(24, 24, [](int x, int, int, int) -> uint32_t {
                                return x == 0 ? 0xFFFFFF : kInsigniaColour;
                            })});
        // The library has to be complete on disk before it is opened on the next line.
        ASSERT_TRUE(WriteDataLibrary(m_dir.Path("textures.QBL").c_str(), textures, nullptr));
        ASSERT_EQ(g_TextureLibrary.Open(m_dir.Path("textures.QBL").c_str()), 1);
        std::filesystem::create_directories(m_dir.Path("game/models"));
        // The separator is added here because the engine's folder settings end in one.
        std::snprintf(g_EngineConfig.Models, sizeof g_EngineConfig.Models, "%s\\", m_dir.Path("game/models").c_str());
        // The textures above exist only as library members, not as loose files, so library reading
        // must be on.
        g_EngineConfig.ReadFromLibrary = 1;
        SetPlayer(0, 7, 1, "07chas11.bmp", "star.bmp");
        // The list is static and outlives a test, so texts left by the test before must go.
        s_Boxes.clear();
        // The handler captures nothing and so cannot reach the fixture object; that is why s_Boxes
        // is a static member.
        m_Answers.emplace([](const char* pszText, UINT) {
            s_Boxes.push_back(pszText);
            return int(IDOK);
        });
    }
    void TearDown() override
    {
        // Runs while the folder and the settings are still those of the test. Where a test has
        // cleaned up already, the list is empty and this does nothing.
        CleanupCreatedTextures();
        FreeUnitModels();  // the release of the level
        CleanUpModels();   // the shared models, as the program's end does
        g_bPlayerTextures = 0;   // a shared model's second player turned the swaps on
        m_Answers.reset();
        ClearArmyData();
        CloseLoadScreen();
        g_TextureLibrary.Close();
        g_ModelsLibrary.Close();
        ResetPlayers();
        g_GameSetup.Reset();
        // Comes after the releases above, so that they still run under the test's own settings.
        g_EngineConfig = m_SavedConfig;
        GuiTest::TearDown();
    }
    CEngineConfig m_SavedConfig {};
    // Puts a level into a name pattern: "07chas1%d.bmp" with 2 gives "07chas12.bmp".
    static std::string Name(const char* pszFormat, int n)
    {
        char sz[32];
        std::snprintf(sz, sizeof sz, pszFormat, n);
        return sz;
    }
    // Returns the bytes of a bitmap file whose colours come from the callback, which gets x and y
    // first. The same scratch file is overwritten by each call, so the bytes are read back at
    // once.
    std::vector<uint8_t> Picture(int w, int h, uint32_t (*pixel)(int, int, int, int))
    {
        const std::string path = m_dir.Path("picture.bmp");
        guitest::WritePicture(path, w, h, pixel);
        return ReadFileBytes(path);
    }
    // Fills in just the camouflage number, model set and two file names. The textures do not
    // follow until BuildPlayerTextures is called.
    static void SetPlayer(int p, int nCamo, int nSet, const char* pszCamo, const char* pszInsignia)
    {
        CPlayer& player = g_aPlayers[p];
        player.m_nCamouflage = nCamo;
        player.m_nModels = nSet;
        std::snprintf(player.m_szCamoFile, sizeof player.m_szCamoFile, "%s", pszCamo);
        std::snprintf(player.m_szInsigniaFile, sizeof player.m_szInsigniaFile, "%s", pszInsignia);
    }
    // The models, as the models library.
    void WriteModels(const std::map<std::string, std::vector<uint8_t>>& models)
    {
        std::vector<DataLibraryMember> members;
        for (const auto& [name, bytes] : models) members.push_back({name, bytes});
        // The library is closed before its file is rewritten, so that no open library refers to
        // the old contents.
        g_ModelsLibrary.Close();
        ASSERT_TRUE(WriteDataLibrary(m_dir.Path("models.QBL").c_str(), members, nullptr));
        ASSERT_EQ(g_ModelsLibrary.Open(m_dir.Path("models.QBL").c_str()), 1);
    }
    // Base names of the recorded textures in the order they were recorded, duplicates included.
    // Empty slots of the list are skipped.
    std::vector<std::string> CreatedTextures() const
    {
        std::vector<std::string> names;
        for (const char* p : g_CreatedTextures)
            if (p) names.push_back(BaseName(p));
        return names;
    }
    bool DataFileExists(const std::string& name) const { return std::filesystem::exists(m_dir.Path("game/data/" + name)); }
    // The picture of a written texture.
    kvtest::Picture ReadTexture(const std::string& name)
    {
        // A file that cannot be read yields this picture without pixels. Callers assert the width
        // before they use At, which checks no bounds.
        kvtest::Picture picture;
        SurfaceDib view;
        if (!ReadBitmapFileAt(m_dir.Path("game/data/" + name).c_str(), 0, &view)) return picture;
        picture.width = view.pbmi->bmiHeader.biWidth;
        picture.height = view.GetHeight();
        const uint8_t* bits = static_cast<const uint8_t*>(view.pvBits);
        // Walking the rows from the last to the first puts the top row first in the result, so
        // tests can count y downwards from the top.
        for (int y = picture.height - 1; y >= 0; --y)   // bottom-up file
            for (int x = 0; x < picture.width; ++x) {
                // Rows are stepped by the pitch, not by width times 3, because bitmap rows are
                // padded. The bytes lie blue, green, red: 40 50 60 becomes 0x605040.
                const uint8_t* p = bits + size_t(y) * size_t(view.lPitch) + size_t(x) * 3;
                picture.pixels.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            }
        // The pixels have been copied by now, so the view can go.
        view.Free();
        return picture;
    }
    // Index from the top left corner: (180, 215) in a picture 256 wide is 215 * 256 + 180 = 55220.
    static uint32_t At(const kvtest::Picture& p, int x, int y) { return p.pixels[size_t(y) * size_t(p.width) + size_t(x)]; }

    static std::vector<std::string> s_Boxes;
    // Optional so that the box handler is installed in SetUp and taken away in TearDown, not bound
    // to the fixture's own lifetime.
    std::optional<guitest::BoxAnswers> m_Answers;
};
std::vector<std::string> PlayerModelTest::s_Boxes;

TEST_F(PlayerModelTest, TexturesAreNamedByCamouflageSetAndLevel)
{
    // The level in the name is the resolution plus one, and the side is 512 >> level: resolution 3
    // gives level 4 and 32 pixels.
    const struct {
        int nResolution;
        const char *pszVehicle, *pszBuilding;
        int nSize;
    } cases[] = {
        {0, "07chas11.bmp", "07bld11.bmp", 256},
        {1, "07chas12.bmp", "07bld12.bmp", 128},
        {3, "07chas14.bmp", "07bld14.bmp", 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszVehicle);
        g_EngineConfig.TextureResolution = c.nResolution;
        BuildPlayerTextures();
        // The whole list is compared, so the order counts too: the vehicle texture is recorded
        // before the building texture.
        EXPECT_EQ(CreatedTextures(), (std::vector<std::string>{c.pszVehicle, c.pszBuilding}));
        EXPECT_EQ(ReadTexture(c.pszVehicle).width, c.nSize);
        EXPECT_EQ(ReadTexture(c.pszBuilding).width, c.nSize);
        // Starts with a level 3 name, which no case expects, so a match below shows that the level
        // digit was rewritten from the setting.
        char szName[16] = "07chas13.bmp";
        EXPECT_EQ(BuildCamoTextureName(szName, 0, 0xAA01, 2), 0);
        EXPECT_STREQ(szName, c.pszVehicle);
        // The buffer now holds the vehicle name from the call before. Type 0x101 still turns it
        // into the building name, and the result 1 says so.
        EXPECT_EQ(BuildCamoTextureName(szName, 0, 0x101, 0), 1);
        EXPECT_STREQ(szName, c.pszBuilding);
        // Empties the list, since the next case again compares all of it.
        CleanupCreatedTextures();
    }
}

TEST_F(PlayerModelTest, MaterialsChooseBuildingTexturesByTypeAndName)
{
    // Type 0x101 gives the building texture under either name, and 0xAA01 gives the vehicle
    // texture even for a "bld" name. For 0x202 and 0x80A01 the name decides. 0xFF and 0x1FF, and
    // 0x202 and 0x203, stand on either side of a change in the result.
    const struct {
        const char* pszName;
        uint32_t dwType;
        int bBuilding;
    } cases[] = {
        {"01chas11.bmp", 0xAA01, 0}, {"01bld11.bmp", 0x101, 1},  {"01chas11.bmp", 0x101, 1},
        {"01bld11.bmp", 0xAA01, 0},  {"01bld11.bmp", 0x202, 1},  {"01chas11.bmp", 0x202, 0},
        {"01bld11.bmp", 0x80A01, 1}, {"01chas11.bmp", 0x80A01, 0}, {"01chas11.bmp", 0x1FF, 1},
        {"01chas11.bmp", 0xFF, 0},   {"01bld11.bmp", 0x203, 0},
    };
    for (const auto& c : cases) {
        char szName[16];
        std::snprintf(szName, sizeof szName, "%s", c.pszName);
        EXPECT_EQ(BuildCamoTextureName(szName, 0, c.dwType, 0), c.bBuilding) << c.pszName << " " << std::hex << c.dwType;
        // The name is rewritten in place: camouflage 01 of the model file becomes the player's 07,
        // whichever kind is chosen.
        EXPECT_STREQ(szName, c.bBuilding ? "07bld11.bmp" : "07chas11.bmp");
    }
}

TEST_F(PlayerModelTest, TheInsigniaIsPaintedTurnedOnVehiclesAndUprightOnBuildings)
{
    BuildPlayerTextures();
    const kvtest::Picture v = ReadTexture("07chas11.bmp"), b = ReadTexture("07bld11.bmp");
    ASSERT_EQ(v.width, 256);
    ASSERT_EQ(b.width, 256);
    // Compares the upper four bits of each channel, so small colour differences pass: 0x406040 and
    // 0x4F6F4F count as equal.
    auto near = [](uint32_t a, uint32_t want) { return (a & 0xF0F0F0) == (want & 0xF0F0F0); };
    // Vehicle rectangle (170, 215)-(194, 239): the white column turned into the top row.
    EXPECT_TRUE(near(At(v, 180, 215), 0xFFFFFF));
    EXPECT_TRUE(near(At(v, 180, 220), kInsigniaColour));
    // One column left of the rectangle the ground must be untouched, which catches a copy that is
    // shifted or too wide.
    EXPECT_TRUE(near(At(v, 169, 220), 0x406040));
    // Building rectangle (34, 104)-(58, 128): the white column stays on the left.
    EXPECT_TRUE(near(At(b, 34, 110), 0xFFFFFF));
    EXPECT_TRUE(near(At(b, 40, 110), kInsigniaColour));
    EXPECT_TRUE(near(At(b, 33, 110), 0x605040));
}

TEST_F(PlayerModelTest, AMissingInsigniaLeavesTheTexturesUnmarked)
{
    // No library member or data file has this name.
    SetPlayer(0, 7, 1, "07chas11.bmp", "none.bmp");
    BuildPlayerTextures();
    const kvtest::Picture v = ReadTexture("07chas11.bmp");
    // The texture must still be written at full size; only the mark is left out.
    ASSERT_EQ(v.width, 256);
    // The same spot shows kInsigniaColour when the insignia is found.
    EXPECT_EQ(At(v, 180, 220) & 0xF0F0F0, 0x406040u & 0xF0F0F0);
}

TEST_F(PlayerModelTest, TexturesAreDeletedWhenTheMatchEnds)
{
    g_GameSetup.m_nComputers = 1;
    // Both players lead to the same two file names, yet each adds its own entries.
    SetPlayer(1, 7, 1, "07chas11.bmp", "star.bmp");   // the same files again
    std::ofstream(m_dir.Path("game/data/keep.bmp")) << "not ours";
    BuildPlayerTextures();
    // Two players with two textures each make four entries for two files, so the cleanup meets
    // every path twice and has to bear a file that is already deleted.
    EXPECT_EQ(CreatedTextures().size(), 4u);
    ASSERT_TRUE(DataFileExists("07chas11.bmp"));
    ASSERT_TRUE(DataFileExists("07bld11.bmp"));
    std::filesystem::remove(m_dir.Path("game/data/07bld11.bmp"));   // gone already: ignored
    CleanupCreatedTextures();
    EXPECT_FALSE(DataFileExists("07chas11.bmp"));
    EXPECT_TRUE(CreatedTextures().empty());
    // Deletion goes by the recorded list and not by the folder's contents, so a bitmap that was
    // never recorded stays.
    EXPECT_TRUE(DataFileExists("keep.bmp"));
}

TEST_F(PlayerModelTest, OnlyPlainNamesAreReadOrWritten)
{
    // A picture where each name would lead, should it be followed.
    guitest::WritePicture(m_dir.Path("game/evil.bmp"), 256, 256, [](int, int, int, int) -> uint32_t { return 0xFF00FF; });
    guitest::WritePicture(m_dir.Path("game/data/evil.bmp"), 256, 256, [](int, int, int, int) -> uint32_t { return 0xFF00FF; });
    // The names try a parent folder with either slash, a subfolder and a drive prefix, in the
    // camouflage and the insignia field alike.
    const struct {
        const char *pszCamo, *pszInsignia;
    } cases[] = {
        {"../evil.bmp", "star.bmp"},
        {"..\\evil.bmp", "../evil.bmp"},
        {"camos/../x.bmp", "a/b.bmp"},
        {"c:evil12.bmp", "c:evil.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCamo);
        SetPlayer(0, 7, 1, c.pszCamo, c.pszInsignia);
        BuildPlayerTextures();
        for (const char* p : g_CreatedTextures) {
            if (!p) continue;
            const std::string path = p;
            // Both checks are needed: the first looks at the whole path, folders included, the
            // second at the file name alone.
            EXPECT_EQ(path.find(".."), std::string::npos) << path;
            EXPECT_TRUE(IsPlainFileName(BaseName(path).c_str(), ".bmp")) << path;
        }
        // Neither the camouflage patches nor the insignia came from the pictures outside.
        const kvtest::Picture b = ReadTexture("07bld11.bmp");
        // The building texture is named from camouflage number 7 and set 1, not from the refused
        // file name, so it has to exist in every case.
        ASSERT_EQ(b.width, 256);
        // (170, 10) lies in the area that set 1 fills from a custom camouflage, and (40, 110) in
        // the building insignia. The planted 0xFF00FF, masked to 0xF000F0, would show at one of
        // them had a picture been followed.
        EXPECT_NE(At(b, 170, 10) & 0xF0F0F0, 0xF000F0u);
        EXPECT_NE(At(b, 40, 110) & 0xF0F0F0, 0xF000F0u);
        CleanupCreatedTextures();
    }
    // The cleanup must not reach outside the data folder either.
    EXPECT_TRUE(std::filesystem::exists(m_dir.Path("game/evil.bmp")));
}

TEST_F(PlayerModelTest, ACustomCamouflageIsReadFromTheCamosFolder)
{
    std::filesystem::create_directories(m_dir.Path("game/data/camos"));
    // One black texel in an even ground makes it possible to follow a single source pixel into the
    // building texture.
    guitest::WritePicture(m_dir.Path("game/data/camos/0A1B2C3D.bmp"), 256, 256, [](int x, int y, int, int) -> uint32_t {
        return x == 150 && y == 150 ? 0x000000 : 0x2080C0;
    });
    // Camouflage number 1 picks the 01bld pictures of the library as the base of the building
    // texture.
    SetPlayer(0, 1, 1, "0A1B2C3D.bmp", "star.bmp");
    auto near = [](uint32_t a, uint32_t want) { return (a & 0xF0F0F0) == (want & 0xF0F0F0); };

    // Level 1: the vehicle texture is the picture with a green mark, the building texture
    // gets the set's patches of it (pure black lifted).
    BuildPlayerTextures();
    // The last two characters of the eight character name give way to set and level: 0A1B2C3D
    // becomes 0A1B2C11, and 0A1B2C12 at level 2.
    EXPECT_EQ(CreatedTextures(), (std::vector<std::string>{"0A1B2C11.bmp", "01bld11.bmp"}));
    const kvtest::Picture v1 = ReadTexture("0A1B2C11.bmp"), b1 = ReadTexture("01bld11.bmp");
    ASSERT_EQ(v1.width, 256);
    ASSERT_EQ(b1.width, 256);
    // The mark is the bottom left pixel; its neighbour on the next line still has the picture's
    // colour.
    EXPECT_TRUE(near(At(v1, 0, 255), 0x00FF00));
    EXPECT_TRUE(near(At(v1, 1, 255), 0x2080C0));
    EXPECT_TRUE(near(At(b1, 170, 10), 0x2080C0));   // set 1: (148, 145)-(180, 209) -> (160, 0)
    // The black texel (150, 150) lands at (150 - 148 + 160, 150 - 145) = (162, 5).
    EXPECT_NE(At(b1, 162, 5), 0u);                   // the black texel, lifted
    // Outside the patch and the insignia, the library's own colour remains.
    EXPECT_TRUE(near(At(b1, 100, 100), 0x605040));
    CleanupCreatedTextures();

    // Level 2: the picture is resized to 128 and nothing is copied.
    g_EngineConfig.TextureResolution = 1;
    BuildPlayerTextures();
    EXPECT_EQ(CreatedTextures(), (std::vector<std::string>{"0A1B2C12.bmp", "01bld12.bmp"}));
    EXPECT_EQ(ReadTexture("0A1B2C12.bmp").width, 128);
    const kvtest::Picture b2 = ReadTexture("01bld12.bmp");
    ASSERT_EQ(b2.width, 128);
    EXPECT_TRUE(near(At(b2, 100, 10), 0x605040));
}

TEST_F(PlayerModelTest, PlayersShareAModelAndOnlyTheFirstShapesIt)
{
    // The tank has one material in player colour and one without, so the test can see that only
    // the first is changed.
    WriteModels({{"tank.a3d", TriangleModel({{"01chas11.bmp", MATF_PLAYERCOLOUR}, {"track.bmp", 0}})},
                 {"depot.a3d", TriangleModel({{"01bld11.bmp", MATF_PLAYERCOLOUR}}, true)}});
    SetPlayer(1, 3, 2, "03chas11.bmp", "star.bmp");
    g_GameSetup.m_nComputers = 1;
    BuildPlayerTextures();
    // The first load takes the textures of player 0: the name 01chas11.bmp in the file becomes
    // 07chas11.bmp, and the colour flag gives way to the texture flag.
    C3DModel* pFirst = LoadUnitModel("tank", 0, 0xAA01);
    ASSERT_NE(pFirst, nullptr);
    char szTexture[15];
    pFirst->m_MaterialDescs[0].GetTextureName(szTexture);
    EXPECT_STREQ(szTexture, "07chas11.bmp");
    EXPECT_EQ(pFirst->m_MaterialDescs[0].m_dwMaterialFlags & (MATF_PLAYERCOLOUR | MATF_PLAYERTEXTURE), uint32_t(MATF_PLAYERTEXTURE));
    EXPECT_EQ(pFirst->m_MaterialDescs[1].m_dwMaterialFlags & MATF_PLAYERTEXTURE, 0u);
    ASSERT_EQ(pFirst->m_Materials.size(), 2u);
    IDirect3DTexture2* pShared = pFirst->m_Materials[0].m_pCurrentTexture;
    EXPECT_NE(pShared, nullptr);
    // The cache returns the same object to the second player, and its material name and texture
    // must stay those of the first.
    EXPECT_EQ(LoadUnitModel("tank", 1, 0xAA01), pFirst);
    pFirst->m_MaterialDescs[0].GetTextureName(szTexture);
    EXPECT_STREQ(szTexture, "07chas11.bmp");
    EXPECT_EQ(pFirst->m_Materials[0].m_pCurrentTexture, pShared);
    // The second player draws the shared model with his own texture in its place.
    EXPECT_TRUE(g_aPlayers[0].m_SwapList.empty());
    // One entry for two materials: track.bmp is no player texture and needs no swap. Each pair
    // holds the shared texture first and the player's replacement second.
    ASSERT_EQ(g_aPlayers[1].m_SwapList.size(), 1u);
    EXPECT_EQ(g_aPlayers[1].m_SwapList[0].first, pShared);
    EXPECT_NE(g_aPlayers[1].m_SwapList[0].second, pShared);

    // A building is scaled on its first load only.
    C3DModel* pDepot = LoadUnitModel("depot", 0, 0x101);
    ASSERT_NE(pDepot, nullptr);
    EXPECT_EQ(LoadUnitModel("depot", 1, 0x101), pDepot);
    // The file says 100 and one scaling by 1.5 makes it 150. Scaling again for the second player
    // would give 225.
    EXPECT_EQ(pDepot->m_pSwitch->GetThreshold(), 150.0f);
    pDepot->m_MaterialDescs[0].GetTextureName(szTexture);
    EXPECT_STREQ(szTexture, "07bld11.bmp");
    EXPECT_TRUE(s_Boxes.empty());
}

TEST_F(PlayerModelTest, AMissingModelIsReportedAndLeftOut)
{
    WriteModels({{"tank.a3d", TriangleModel({{"", 0}})}});
    EXPECT_EQ(LoadUnitModel("nothere", 0, 0xAA01), nullptr);
    ASSERT_EQ(s_Boxes.size(), 1u);
    // The caller passes the bare name; the extension in the text was added by the loader.
    EXPECT_EQ(s_Boxes[0], "Could not load model: nothere.a3d");
    // A failed load must leave no null entry behind. count is used because operator[] would itself
    // insert one.
    EXPECT_EQ(g_UnitModelCache.count("nothere"), 0u);
}

TEST_F(PlayerModelTest, ArmyModelsLoadDoorsPilesAndComponentModels)
{
    std::map<std::string, std::vector<uint8_t>> models;
    // The leading 2 matches the model set given to player 0 below, while the pile models carry a 1
    // whatever the player's set.
    for (const char* pszDoor : {"door_closed", "door_opening", "door_side_closed", "door_side_opending"})
        models[std::string("2") + pszDoor + ".a3d"] = TriangleModel({{"01bld11.bmp", MATF_PLAYERCOLOUR}});
    for (const char* pszPile : {"ammo", "steel", "phosnit", "iron_ore", "coal"})
        models[std::string("1") + pszPile + ".a3d"] = TriangleModel({{"", 0}});
    // 2depotB is the second model of 2depot, found by the base name with a B added, and ends up as
    // the construction model.
    for (const char* pszName : {"2shell", "2depot", "2depotB", "2repturret", "2repmuzzle"})
        models[std::string(pszName) + ".a3d"] = TriangleModel({{"01chas11.bmp", MATF_PLAYERCOLOUR}});
    WriteModels(models);
    // A building with a second model, and a repair vehicle whose design carries the two
    // built-in repair weapons.
    static char s_szDepot[] = "2depot";
    g_aUnitSpecs[0][0].pszBaseModelName = s_szDepot;
    g_aUnitSpecs[0][0].nTypeCode = 0x101;
    g_aUnitSpecs[0][1].nTypeCode = 0x203;
    g_aDesignRecords[0][0].apWeapons[0] = &g_aWeapons[0][kWeaponRepairTurret];
    g_aDesignRecords[0][0].apWeapons[1] = &g_aWeapons[0][kWeaponRepairMuzzle];
    g_aDesignRecords[0][0].nWeaponCount = 2;
    g_aUnitSpecs[0][1].pDesign = &g_aDesignRecords[0][0];
    g_anUnitSpecCount[0] = 2;
    // Set 2 shows up in the texture names: the doors' 01bld11.bmp has to come out as 07bld21.bmp.
    SetPlayer(0, 7, 2, "07chas11.bmp", "star.bmp");
    g_aShells[0][0].pszModelName = "2shell";
    g_anShellCount[0] = 1;
    BuildPlayerTextures();
    LoadArmyModels(1);
    EXPECT_NE(g_aShells[0][0].pModel, nullptr);
    EXPECT_NE(g_aUnitSpecs[0][0].pModel, nullptr);
    EXPECT_NE(g_aUnitSpecs[0][0].pConstructionModel, nullptr);
    EXPECT_NE(g_aUnitSpecs[0][0].pConstructionModel, g_aUnitSpecs[0][0].pModel);
    EXPECT_EQ(g_aWeapons[0][kWeaponRepairTurret].pModel, g_UnitModelCache["2repturret"]);
    EXPECT_EQ(g_aWeapons[0][kWeaponRepairMuzzle].pModel, g_UnitModelCache["2repmuzzle"]);
    // operator[] yields null for a name that is not in the cache, so the equality above would also
    // hold with nothing loaded.
    EXPECT_NE(g_aWeapons[0][kWeaponRepairMuzzle].pModel, nullptr);
    // Each door table is indexed by player; only player 0 has an army here.
    for (C3DModel** aDoors : {g_apDoorClosed, g_apDoorOpening, g_apDoorSideClosed, g_apDoorSideOpening}) {
        ASSERT_NE(aDoors[0], nullptr);
        EXPECT_EQ(aDoors[0]->GetFaceCount(), 1);
        char szTexture[15];
        aDoors[0]->m_MaterialDescs[0].GetTextureName(szTexture);
        EXPECT_STREQ(szTexture, "07bld21.bmp");
    }
    // The five kinds that have a pile model, one for each pile file written above. Kind 0 has none
    // and gives null.
    for (int nKind : {2, 3, 4, 5, 9}) {
        ASSERT_NE(GetResourcePileModel(nKind), nullptr) << nKind;
        EXPECT_EQ(GetResourcePileModel(nKind)->GetFaceCount(), 1) << nKind;
    }
    EXPECT_EQ(GetResourcePileModel(0), nullptr);
    EXPECT_EQ(g_ResourceColours[4], 0xFF8000);
    EXPECT_NE(g_ResourceNames[9], nullptr);
    EXPECT_TRUE(s_Boxes.empty());
    // TearDown releases the unit and shared models but makes no call for the doors, so the test
    // that loaded them frees them.
    FreeDoorModels();
}

} // namespace
