// The pictures of the starter data have the sizes their readers cut them by.
#include "ByteReader.h"
#include "ToolFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct BmpSize {
    bool ok = false;
    int32_t width = 0, height = 0;
};

BmpSize ReadBmpSize(const fs::path& path)
{
    BmpSize size;
    std::string bytes;
    if (!kvtool::ReadWholeFile(path, bytes))
        return size;
    ByteReader in(bytes);
    if (in.Text(2) != "BM")
        return size;
    uint32_t fileSize = in.U32();
    in.Skip(4);
    uint32_t offBits = in.U32();
    uint32_t infoSize = in.U32();
    size.width = in.I32();
    size.height = in.I32();
    in.Skip(2);
    uint16_t bits = in.U16();
    uint32_t stride = (uint32_t(size.width) * bits / 8 + 3) & ~3u;
    size.ok = !in.Overrun() && fileSize == bytes.size() && infoSize >= 40 &&
              offBits + stride * uint32_t(std::abs(size.height)) <= bytes.size();
    size.height = std::abs(size.height);
    return size;
}

TEST(Pictures, InterfacePicturesHaveTheSizesTheToolkitAndTheMouseEngineCutThemBy)
{
    struct Case {
        const char* name;
        int32_t width, height;
    };
    const Case cases[] = {
        // toggles: five cells of 12 x 11 and 14 x 13
        {"checkbox.bmp", 60, 11}, {"radiobtn.bmp", 70, 13},
        // parts: two cells (normal, pressed) of the part's size
        {"scrollup.bmp", 32, 16}, {"scrolldn.bmp", 32, 16}, {"scrollbx.bmp", 32, 16}, {"trckbtn.bmp", 16, 16},
        {"mmscrollup.bmp", 32, 16}, {"mmcombobtn.bmp", 32, 32},
        // frames: squares larger than twice their edge
        {"wndmm.bmp", 64, 64}, {"wndgame.bmp", 32, 32}, {"wndtooltip.bmp", 8, 8}, {"wndblack.bmp", 16, 16},
        // cursors: frames of 16 x 16 side by side
        {"cursarrw.bmp", 64, 16}, {"curssel.bmp", 64, 16}, {"cursleft.bmp", 16, 16}, {"curshndclose.bmp", 16, 16},
        {"cursbuild.bmp", 64, 16}, {"cursiron.bmp", 16, 16}, {"cursrep.bmp", 64, 16}, {"curspoint.bmp", 16, 16},
        // the delete button of the replays screen, at its natural size
        {"delfile.bmp", 28, 28},
    };
    for (const Case& c : cases) {
        for (const fs::path& folder : {fs::path(KOLVANE_STARTER_DIR) / "data0", fs::path(KOLVANE_GAME_FOLDER) / "data"}) {
            BmpSize size = ReadBmpSize(folder / c.name);
            EXPECT_TRUE(size.ok) << folder / c.name;
            EXPECT_EQ(size.width, c.width) << c.name;
            EXPECT_EQ(size.height, c.height) << c.name;
        }
    }
}

TEST(Pictures, MenuBackgroundsAndTheSkyAreSquareTextures)
{
    struct Case {
        const char* name;
        int32_t size;
    };
    // Button-menu backgrounds are 512 x 512 atlases (backdrop and six label cells),
    // and so are the backdrops of screens with controls (backdrop, title, cells of
    // their own); the sky is 512 x 512 too, the button faces and the cloud atlas are
    // 256 x 256, the emblems 128 x 128.
    const Case cases[] = {
        {"mb01.bmp", 512},   {"gamefor.bmp", 512}, {"gamefor2.bmp", 512}, {"playsty.bmp", 512},
        {"tourn.bmp", 512},  {"options2.bmp", 512}, {"MultiPl.bmp", 512}, {"bootcamp.bmp", 512},
        {"prot.bmp", 512},   {"replay.bmp", 512},   {"advan2.bmp", 512},  {"avback.bmp", 512},
        {"credits.bmp", 512}, {"info.bmp", 512},   {"keycfg.bmp", 512},   {"mmbutton.bmp", 256},
        {"SKY.BMP", 512},    {"CLOUDS.BMP", 256},
        {"tmain1.bmp", 128}, {"bc4.bmp", 128},     {"reg2.bmp", 128},
    };
    for (const Case& c : cases) {
        BmpSize size = ReadBmpSize(fs::path(KOLVANE_STARTER_DIR) / "textures" / c.name);
        EXPECT_TRUE(size.ok) << c.name;
        EXPECT_EQ(size.width, c.size) << c.name;
        EXPECT_EQ(size.height, c.size) << c.name;
    }
}

} // namespace
