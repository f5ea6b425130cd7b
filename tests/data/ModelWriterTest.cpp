// The model writer: its A3D files are walked byte by byte in the version-11
// layout, so every block must sit where a reader looks for it.
#include "ByteReader.h"
#include "ModelDescription.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Turns text descriptions into A3D bytes and reads those bytes back into plain records that the
// tests compare with expected values. Walk parses a description, writes it and passes the bytes to
// WalkNode, which calls itself for each child and builds a tree of WalkedNode. Both helpers hold
// expectations of their own, so a layout error can show there before a test looks at a value. The
// test of bad descriptions stops at the parser and checks only its error texts.
struct WalkedLight {
    int32_t type;
    uint32_t colour;
    float position[3], direction[3], range, attenuation[3], theta, phi;
};

// Each node owns its children. The colours, materialFlags and textures lists run in parallel, one
// entry per material, and a block whose flag bit is clear leaves its fields at their defaults.
struct WalkedNode {
    std::string name;
    // The first three of the eight floats are the position, which is all the geometry test reads.
    std::vector<std::array<float, 8>> vertices;
    struct Face { int32_t corner[3]; float normal[3]; int32_t material; };
    std::vector<Face> faces;
    std::vector<std::unique_ptr<WalkedNode>> children;
    int32_t materialCount = 0;
    std::vector<std::string> textures;
    std::vector<uint32_t> materialFlags;
    std::vector<uint32_t> colours;
    uint32_t flags = 0;
    int32_t framePeriod = 0;
    // Kept as raw bits because the meaning depends on the flags: a float threshold under 0x01, a
    // whole frame number under 0x02.
    uint32_t switchBits = 0;
    std::vector<std::pair<std::string, std::array<float, 3>>> points;
    std::vector<WalkedLight> lights;
    std::vector<float> matrix;
    // The ten values are position x y z at 0 to 2, scale at 3 to 5, then the rotation quaternion
    // with w first, at 6 to 9.
    struct Key { uint32_t time; float values[10]; };
    std::vector<Key> keys;
};

// Reads one node record of version 11 exactly as a reader does.
std::unique_ptr<WalkedNode> WalkNode(ByteReader& in)
{
    auto node = std::make_unique<WalkedNode>();
    int32_t nameLength = in.I32();
    // A negative length must become 0 before the cast. As a size_t, -1 is the largest value, and
    // adding it to the read position would wrap to a small number that passes the check in Need.
    node->name = in.Text(size_t(std::max(0, nameLength)));
    int32_t vertices = in.I32();
    // Past the end U8 returns 0, so without the overrun test a wrong count would go on adding
    // made-up vertices. A negative count reads nothing.
    for (int32_t i = 0; i < vertices && !in.Overrun(); ++i) {
        std::array<float, 8> v;
        for (float& f : v)
            f = in.F32();
        node->vertices.push_back(v);
    }
    int32_t faces = in.I32();
    for (int32_t i = 0; i < faces && !in.Overrun(); ++i) {
        WalkedNode::Face f;
        for (int32_t& c : f.corner)
            c = in.I32();
        for (float& n : f.normal)
            n = in.F32();
        f.material = in.I32();
        node->faces.push_back(f);
    }
    int32_t children = in.I32();
    // Children sit between their parent's faces and its materials. The shared reader moves on
    // through the whole subtree, so the parent resumes right behind its last descendant.
    for (int32_t i = 0; i < children && !in.Overrun(); ++i)
        node->children.push_back(WalkNode(in));
    node->materialCount = in.I32();
    for (int32_t i = 0; i < node->materialCount && !in.Overrun(); ++i) {
        node->colours.push_back(in.U32());
        in.Skip(16);                       // specular, emissive, power, ramp size
        node->materialFlags.push_back(in.U32());
        uint32_t textured = in.U32();
        // The 14 bytes hold at most 13 characters and a closing zero, the same limit the parser
        // sets for texture names.
        std::string texture = in.Field(14);
        EXPECT_EQ(textured != 0, !texture.empty());
        node->textures.push_back(texture);
    }
    node->flags = in.U32();
    // Either low bit announces the same eight-byte block, so it is read once.
    if (node->flags & 0x03) {
        node->framePeriod = in.I32();
        node->switchBits = in.U32();
    }
    // Points (0x08) come before lights (0x04) in the file. Reading in the order of the bit values
    // would take one list for the other.
    if (node->flags & 0x08) {
        int32_t count = in.I32();
        for (int32_t i = 0; i < count && !in.Overrun(); ++i) {
            std::string name = in.Field(16);
            // A braced list is evaluated left to right, so x, y and z are read in file order.
            std::array<float, 3> at{in.F32(), in.F32(), in.F32()};
            in.Skip(12);
            node->points.push_back({name, at});
        }
    }
    if (node->flags & 0x04) {
        int32_t count = in.I32();
        for (int32_t i = 0; i < count && !in.Overrun(); ++i) {
            WalkedLight l;
            l.type = in.I32();
            l.colour = in.U32();
            for (float& f : l.position) f = in.F32();
            for (float& f : l.direction) f = in.F32();
            l.range = in.F32();
            for (float& f : l.attenuation) f = in.F32();
            l.theta = in.F32();
            l.phi = in.F32();
            node->lights.push_back(l);
        }
    }
    if (node->flags & 0x10)
        for (int i = 0; i < 16; ++i)
            node->matrix.push_back(in.F32());
    if (node->flags & 0x20) {
        int32_t count = in.I32();
        for (int32_t i = 0; i < count && !in.Overrun(); ++i) {
            WalkedNode::Key k;
            k.time = in.U32();
            for (float& f : k.values)
                f = in.F32();
            node->keys.push_back(k);
        }
    }
    return node;
}

// Returns null when the description does not parse, so callers must assert the result before using
// it. fileOut receives a copy of the bytes for checks on the file size.
std::unique_ptr<WalkedNode> Walk(const std::string& description, std::vector<uint8_t>* fileOut = nullptr)
{
    std::string error;
    auto model = a3d::ParseModelDescription(description, error);
    EXPECT_TRUE(model) << error;
    if (!model)
        return nullptr;
    std::vector<uint8_t> file = a3d::WriteA3d(*model);
    if (fileOut)
        *fileOut = file;
    ByteReader in(file);
    EXPECT_EQ(in.Text(3), "A3D");
    EXPECT_EQ(in.U8(), 11);
    auto root = WalkNode(in);
    // Both checks are needed: byte reads past the end give zeros and leave the position at the
    // end, where AtEnd still holds.
    EXPECT_FALSE(in.Overrun()) << "a block claims more bytes than the file holds";
    EXPECT_TRUE(in.AtEnd()) << "bytes left after the root: " << in.Size() - in.At();
    return root;
}

// The three nodes together set all the flag bits WalkNode handles: lights, points and keys on
// hull, a frame on the turret, a level of detail and a matrix on far. The next test's numbers come
// from this text.
const char* const FULL_MODEL = R"(
# a bit of everything
material paint
    colour 255 128 0
    texture TANK.BMP
    flags colorkey doublesided
end
material glass
    colour 10 20 30
end
node hull
    box paint 0 0 0 10 4 20
    point Muzzle 1 2 3
    point exhaust -1 0 -9
    light spot colour 255 255 200 alpha 128 position 0 5 0 direction 0 -1 0 range 300 theta 20 phi 40
    key 0 position 0 0 0
    key 500 position 0 10 0 scale 2 2 2 turn 0 1 0 90
    node "turret top"
        frame 3 125
        quad glass -1 1 0  1 1 0  1 -1 0  -1 -1 0
    end
    node far
        lod 250.5
        cylinder glass 0 0 0 2 6 8
        matrix 1 0 0 0  0 1 0 0  0 0 1 0  5 6 7 1
    end
end
)";

TEST(ModelWriter, EveryBlockSitsWhereTheVersion11LayoutPutsIt)
{
    auto root = Walk(FULL_MODEL);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "hull");
    EXPECT_EQ(root->vertices.size(), 36u);   // six sides of two triangles, three corners each
    EXPECT_EQ(root->faces.size(), 12u);
    ASSERT_EQ(root->materialCount, 2);
    EXPECT_EQ(root->textures[0], "TANK.BMP");
    // 255 128 0 gives FF in the low byte, 80 in the next and 00 above.
    EXPECT_EQ(root->colours[0], 0x0080FFu);   // packed 0x00BBGGRR
    EXPECT_EQ(root->materialFlags[0], 0x4u | 0x2000u);
    EXPECT_EQ(root->textures[1], "");
    EXPECT_EQ(root->flags, 0x04u | 0x08u | 0x20u);

    ASSERT_EQ(root->points.size(), 2u);
    EXPECT_EQ(root->points[0].first, "Muzzle");
    EXPECT_FLOAT_EQ(root->points[0].second[2], 3.0f);
    ASSERT_EQ(root->lights.size(), 1u);
    EXPECT_EQ(root->lights[0].type, 2);
    // Alpha 128 is the top byte 80, then blue 200 as C8, green FF and red FF.
    EXPECT_EQ(root->lights[0].colour, 0x80C8FFFFu);
    EXPECT_FLOAT_EQ(root->lights[0].range, 300.0f);
    EXPECT_FLOAT_EQ(root->lights[0].attenuation[1], 1.0f);
    EXPECT_FLOAT_EQ(root->lights[0].phi, 40.0f);
    ASSERT_EQ(root->keys.size(), 2u);
    EXPECT_EQ(root->keys[1].time, 500u);
    EXPECT_FLOAT_EQ(root->keys[1].values[1], 10.0f);          // position y
    EXPECT_FLOAT_EQ(root->keys[1].values[3], 2.0f);           // scale x
    // A quaternion holds the half angle: for 90 degrees, cos 45 and sin 45 are both about 0.7071.
    EXPECT_NEAR(root->keys[1].values[6], std::sqrt(0.5f), 1e-6f);  // w of a quarter turn
    EXPECT_NEAR(root->keys[1].values[8], std::sqrt(0.5f), 1e-6f);  // y of the axis
    EXPECT_FLOAT_EQ(root->keys[0].values[3], 1.0f);           // scale defaults to 1

    ASSERT_EQ(root->children.size(), 2u);
    const WalkedNode& frame = *root->children[0];
    EXPECT_EQ(frame.name, "turret top");
    EXPECT_EQ(frame.flags, 0x02u);
    EXPECT_EQ(frame.framePeriod, 125);       // the period comes first
    EXPECT_EQ(frame.switchBits, 3u);         // then the frame number
    EXPECT_EQ(frame.materialCount, 0);       // only the root carries materials
    EXPECT_EQ(frame.faces.size(), 2u);
    // Faces of a child index the root's material list, where paint is 0 and glass is 1.
    EXPECT_EQ(frame.faces[0].material, 1);

    const WalkedNode& far = *root->children[1];
    EXPECT_EQ(far.flags, 0x01u | 0x10u);
    EXPECT_EQ(far.framePeriod, 0);
    float threshold;
    std::memcpy(&threshold, &far.switchBits, 4);
    EXPECT_FLOAT_EQ(threshold, 250.5f);
    ASSERT_EQ(far.matrix.size(), 16u);
    EXPECT_FLOAT_EQ(far.matrix[12], 5.0f);   // row by row: _41 is the 13th value
    EXPECT_EQ(far.faces.size(), 8u * 4u);    // side pair and two cap triangles a segment
}

TEST(ModelWriter, ANodeWithoutBlocksWritesAZeroFlagWordAndNothingAfterIt)
{
    std::vector<uint8_t> file;
    auto root = Walk("node\nend\n", &file);
    ASSERT_TRUE(root);
    // header, name length, four counts (vertices, faces, children, materials), flags
    EXPECT_EQ(file.size(), 4u + 4u + 4u * 4u + 4u);
    EXPECT_EQ(root->flags, 0u);
    EXPECT_EQ(root->name, "");
}

TEST(ModelWriter, GeneratedFacesTurnTheirFrontOutwardsAndUseClockwiseCorners)
{
    // The box must stay first: its 12 faces lead the list, and the loop below picks the shape's
    // centre by that position.
    auto root = Walk("material m\nend\nnode\n box m 1 2 3 4 6 8\n cylinder m 0 0 0 5 4 12\nend\n");
    ASSERT_TRUE(root);
    for (const auto& f : root->faces) {
        const auto& a = root->vertices[size_t(f.corner[0])];
        const auto& b = root->vertices[size_t(f.corner[1])];
        const auto& c = root->vertices[size_t(f.corner[2])];
        // the stored normal is (b - a) x (c - a): clockwise corners seen from the front
        float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
        float vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
        // The cross product is left unnormalised, since only the sign of its dot product with the
        // stored normal matters.
        float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        EXPECT_GT(nx * f.normal[0] + ny * f.normal[1] + nz * f.normal[2], 0.0f);
        EXPECT_NEAR(std::sqrt(f.normal[0] * f.normal[0] + f.normal[1] * f.normal[1] + f.normal[2] * f.normal[2]), 1.0f, 1e-5f);
        // and it points away from the shape's centre
        bool box = &f < &root->faces[12];
        float cx = box ? 1 : 0, cy = box ? 2 : 0, cz = box ? 3 : 0;
        // The vector runs from the shape's centre to the triangle's middle. Both shapes are
        // convex, so an outward normal gives a positive dot product with it.
        float mx = (a[0] + b[0] + c[0]) / 3 - cx, my = (a[1] + b[1] + c[1]) / 3 - cy, mz = (a[2] + b[2] + c[2]) / 3 - cz;
        EXPECT_GT(mx * f.normal[0] + my * f.normal[1] + mz * f.normal[2], 0.0f);
    }
}

TEST(ModelWriter, BadDescriptionsAreRefusedWithTheLineAndTheReason)
{
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"node\n face 0 1 2 m\nend\n", "line 2: corner 0 names no vertex"},
        {"material m\nend\nnode\n box x 0 0 0 1 1 1\nend\n", "material \"x\" is not declared"},
        {"material m\n texture AVERYLONGNAME.BMP\nend\nnode\nend\n", "longer than 13 characters"},
        {"material m\n flags sparkly\nend\nnode\nend\n", "unknown material flag \"sparkly\""},
        {"node\n", "is not closed"},
        {"node\nend\nnode\nend\n", "one root node"},
        {"node\n key 10\n key 10\nend\n", "line 3: key times must rise"},
        {"node\n point averyveryverylongname 0 0 0\nend\n", "1 to 15 characters"},
        {"node\n light laser\nend\n", "unknown light type"},
        {"node\n vertex 0 0 zero 0 0 0 0 0\nend\n", "\"zero\" is not a number"},
        {"node\n frame 1 0\nend\n", "frame period 0 is out of range"},
        {"# nothing\n", "holds no node"},
        {"end\n", "without an open node"},
        {"node\n wobble\nend\n", "unknown node line \"wobble\""},
        {"material m\nend\nnode\n vertex 0 0 0 0 0 1 0 0\n vertex 1 1 1 0 0 1 0 0\n vertex 2 2 2 0 0 1 0 0\n face 0 1 2 m\nend\n",
         "line 7: a face has no area"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(a3d::ParseModelDescription(c.text, error), nullptr) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << "got: " << error << "\nfor: " << c.text;
    }
}

} // namespace
