// The object grid drawn over a starter landscape: the level viewer with the field
// information overlay switched on ("FIELDINFO" among the engine's defines) shows every
// cell's outline at its average height, coloured by its terrain (water blue, land green,
// anything else red). Compared pixel for pixel with tests/movement/ref.
#include "ProgramRunner.h"
#include "ReferencePicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A game folder of the test's own whose engine settings switch the overlay on.
fs::path GameFolderWithOverlay()
{
    const fs::path root = PrivateGameFolder();
    if (root.empty())
        return root;
    std::ifstream in(root / "3ZUDE.CFG");
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::string cfg = text.str();
    const size_t at = cfg.find("Defines=");
    if (at == std::string::npos)
        return {};
    cfg.insert(at + 8, "FIELDINFO");
    std::ofstream(root / "3ZUDE.CFG", std::ios::trunc) << cfg;
    return root;
}

TEST(GridPictures, FieldOverlayOnTheSmallLevel)
{
    const fs::path root = GameFolderWithOverlay();
    ASSERT_FALSE(root.empty());
    ProgramRunOptions options;
    options.program = "lndview";
    options.args = {"pocket", "spline"};
    options.script = "500 screenshot pocket.png\n600 close\n";
    options.env["KOLVANE_ROOT"] = root.string();
    const ProgramRun run = RunProgram(options);
    fs::remove_all(root);
    ASSERT_EQ(run.status, 0) << run.err;
    const kvtest::Picture shot = run.Screenshot("pocket.png");
    ASSERT_EQ(shot.pixels.size(), 640u * 480u) << run.err;
    kvtest::ExpectReferencePicture(std::string(KV_MOVEMENT_TEST_DIR) + "/ref", "fieldinfo_pocket", shot);

    // The overlay is really there: a view without it differs.
    kvtest::Picture plain;
    std::string error;
    ASSERT_TRUE(kvtest::ReadPngFile(fs::path(KV_MOVEMENT_TEST_DIR) / "../landscape/ref/pocket_spline.png", &plain,
                                    &error))
        << error;
    EXPECT_NE(shot.pixels, plain.pixels);
}

} // namespace
