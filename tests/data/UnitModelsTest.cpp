// The unit models of the four army sets carry what the unit classes look for: mounts and
// muzzles, the detector's sixth part with its sensor point, the worker's walking frames,
// the unpacking and growing animations; and the scorch marks are 16-bit textures.
#include "ByteReader.h"
#include "ModelDescription.h"
#include "ToolFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Parses the text descriptions of the unit models and searches the resulting node trees for the
// points and key times expected of them. ReadModel loads one model by name and reports a failure
// itself, returning null, so its callers must check the pointer before using the root. FindPoint
// and KeyRange then walk the tree recursively. The scorch marks are checked apart from this,
// straight from their bitmap headers.
std::unique_ptr<a3d::Model> ReadModel(const std::string& name)
{
    std::string text, error;
    const fs::path path = fs::path(KOLVANE_DATA_SOURCE_DIR) / "models" / (name + ".txt");
    if (!kvtool::ReadWholeFile(path, text)) {
        ADD_FAILURE() << "missing " << path;
        return nullptr;
    }
    auto model = a3d::ParseModelDescription(text, error);
    EXPECT_TRUE(model) << name << ": " << error;
    return model;
}

// Returns the node that carries the point, not the point itself, or null. A node's own points are
// tried before its children, depth first.
const a3d::Node* FindPoint(const a3d::Node* pNode, const std::string& name)
{
    for (const a3d::NamedPoint& p : pNode->points)
        if (p.name == name)
            return pNode;
    for (const auto& child : pNode->children)
        if (const a3d::Node* pFound = FindPoint(child.get(), name))
            return pFound;
    return nullptr;
}

// The first and last key times found in the tree (first > last when there are none).
void KeyRange(const a3d::Node* pNode, uint32_t* pFirst, uint32_t* pLast)
{
    // Only widens the range it is given, so results add up over the whole tree. The caller must
    // start with first at UINT32_MAX and last at 0.
    for (const a3d::Key& k : pNode->keys) {
        *pFirst = std::min(*pFirst, k.time);
        *pLast = std::max(*pLast, k.time);
    }
    for (const auto& child : pNode->children)
        KeyRange(child.get(), pFirst, pLast);
}

} // namespace

TEST(UnitModels, EverySetHasItsModelsWithTheirPointsAndFrames)
{
    struct Case {
        const char* model;
        std::vector<std::string> points;
        uint32_t firstKey, lastKey;   // 0, 0: no animation asked for
    };
    const Case cases[] = {
        {"tank", {"mount1", "muzzle1", "muzzle2"}, 0, 0},
        {"turret", {"muzzle1", "muzzle2"}, 0, 0},
        {"scout", {"mount1", "muzzle"}, 0, 0},
        {"ship", {"mount1", "mount2", "muzzle1", "muzzle2"}, 0, 0},
        {"truck", {}, 0, 1000},
        {"truckc", {}, 0, 2000},
        {"depot", {}, 0, 3000},
        {"worker", {}, 3533, 4333},
        {"detector", {"t1"}, 0, 0},
        {"shell", {}, 0, 0},
        {"missile", {"exhaust"}, 0, 0},
        {"rocket", {"exhaust"}, 0, 0},
        {"bomb", {}, 0, 0},
    };
    // The set number is put before the model's name, so "tank" is read as "1tank" to "4tank".
    for (int nSet = 1; nSet <= 4; ++nSet)
        for (const Case& c : cases) {
            const std::string name = std::to_string(nSet) + c.model;
            // A model that cannot be read has already been reported, so the loop goes on to the
            // next one.
            auto model = ReadModel(name);
            if (!model)
                continue;
            for (const std::string& point : c.points)
                EXPECT_NE(FindPoint(model->root.get(), point), nullptr) << name << " " << point;
            if (c.lastKey) {
                uint32_t first = UINT32_MAX, last = 0;
                KeyRange(model->root.get(), &first, &last);
                EXPECT_EQ(first, c.firstKey) << name;
                EXPECT_EQ(last, c.lastKey) << name;
            }
        }
}

TEST(UnitModels, TheDetectorsSensorPointSitsOnItsSixthPart)
{
    auto model = ReadModel("1detector");
    ASSERT_TRUE(model);
    // Stops the test before children[5] could reach past the end.
    ASSERT_GE(model->root->children.size(), 6u);
    const a3d::Node* pSixth = model->root->children[5].get();
    // Comparing with the part itself demands that it carries the point directly; one on a child of
    // the part would not do.
    EXPECT_EQ(FindPoint(pSixth, "t1"), pSixth);
}

TEST(UnitModels, ScorchMarksAreSixteenBitTextures)
{
    for (const char* name : {"sc_man.bmp", "sc_imp1.bmp", "sc_imp3.bmp", "sc_pol.bmp", "sc_tank.bmp", "sc_bld1.bmp"}) {
        std::string bytes;
        ASSERT_TRUE(kvtool::ReadWholeFile(fs::path(KOLVANE_STARTER_DIR) / "textures" / name, bytes)) << name;
        ByteReader in(bytes);
        EXPECT_EQ(in.Text(2), "BM") << name;
        // Two bytes are already read, so this reaches offset 18, where the width stands.
        in.Skip(16);
        const int32_t width = in.I32(), height = in.I32();
        in.Skip(2);
        EXPECT_EQ(in.U16(), 16) << name;
        EXPECT_GT(width, 0) << name;
        // A bitmap stored from the top row down has a negative height, so only zero is wrong.
        EXPECT_NE(height, 0) << name;
        EXPECT_FALSE(in.Overrun()) << name;
    }
}
