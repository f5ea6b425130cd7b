// lndmake: builds a landscape of the starter data from its text source.
//   lndmake SOURCE.txt OUTPUT.LND LIBRARY_FOLDER
//   lndmake --copy BASE.LND OUTPUT.LND DESCRIPTION
//   lndmake --country BASE.LND BASE_LIBRARY_FOLDER OUTPUT.LND LIBRARY DESCRIPTION LIBRARY_FOLDER
//
// The second form writes a copy of a made landscape under another name with a description of
// its own; the copy keeps the base's library (its preview model, tiles and textures).
// The third writes such a copy with a library of its own, as the countries' landscapes of the
// campaign have: the landscape names LIBRARY, and LIBRARY_FOLDER receives the members of the
// base's library folder, those named after the base landscape (the tile models "<base>NNN.a3d",
// the preview "<base>Prev.a3d" and the thumbnail "<base>THMB.BMP") under the library's name
// and the others (textures, decorations, level models) as they are, linked where the file
// system allows it.
//
// Writes the landscape file (version 9, through the landscape record's editing operations
// and writer) and the members of the level's library into LIBRARY_FOLDER: the tile models
// "<name>NNN.a3d" (9 x 9 vertices each, rows along z), a 16-bit ground texture per tile and
// variant "<stem>NNNVV.bmp" (256 x 256 for variant 0, half as wide for each further one),
// the decoration models "0tree<N>.a3d" and "0rock<N>.a3d", their shared texture, the level
// models named by the source, the preview "<name>Prev.a3d" of the landscape selection (with the
// coordinates of the top-down map's atlas of the tiles) and the minimap's thumbnail
// "<name>THMB.BMP". The ground textures follow the ground: water over the lake bed,
// sand at the shore, grass in patches, earth and rock on slopes, heath on the heights.
//
// The source, one statement a line, "#" starts a comment, texts with blanks in double quotes.
// Lengths are world units; the level is square and centred on the origin.
//   name NAME                  the landscape and its library (at most 15 characters)
//   description TEXT           the text of the selection screen
//   tiles N SIZE               N x N tiles of SIZE units a side
//   stem STEM                  texture name stem (at most 4 characters)
//   variants D0 D1 ...         one texture variant per distance (at most 8)
//   map N                      the terrain map: N x N bytes over the whole level
//   base H                     the ground height before the features below
//   hill X Z RADIUS HEIGHT     a smooth hill (a negative height makes a hollow)
//   plateau X Z RADIUS HEIGHT EDGE   a raised disc whose rim climbs HEIGHT within EDGE
//   lake X Z RADIUS DEPTH      the ground sinks by DEPTH at the centre; ground below
//                              height 0 is lake bed (terrain map 0x20, else 0x01)
//   sky TEXTURE                the sky texture name
//   cloud V1 .. V7 N           a cloud layer (at most 5)
//   lighting FAR FOGA STARTA ENDA FOGB STARTB ENDB LIGHT AMBIENT   (colours 0xRRGGBB; the fog
//                              colour is also the sky's behind the clouds)
//   limits L1 .. L6
//   markers FILE               markers from a text list (the landscape record's text import:
//                              "Player N" lines, then "name x z" lines), beside the source
//   model FILE X Z             a level model; "tower.a3d" is made here
//   node NAME X Z              a route node (names are local to the source)
//   link A B [C ...]           two-way links between consecutive nodes of the list
//   deposit KIND X Z
//   tree MODEL X Z YAW  /  rock MODEL X Z YAW      (model numbers from 0, yaw in degrees)
//   trees X Z RADIUS COUNT     trees scattered over a disc, on dry ground only
// Heights of markers, nodes, trees and rocks are taken from the tile meshes.
#include "ModelDescription.h"
#include <array>
#include "ToolFiles.h"
#include "bmpconv.h"
#include "landscape/LandscapeFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kGrid = 8;            // squares per tile side
constexpr float kPi = 3.14159265f;

struct Feature {
    enum Kind { Hill, Plateau, Lake } kind;
    float x, z, radius, height, edge;
};

struct Level {
    std::string name, stem = "t", description, sky = "sky.bmp";
    int tiles = 2;
    float tileSize = 400.0f;
    float base = 20.0f;
    float top = 100.0f;             // the highest vertex, once the features are known
    int mapSide = 64;
    std::vector<float> distances{600.0f, 1200.0f};
    std::vector<Feature> features;
    std::vector<std::string> levelModels;

    float Half() const { return float(tiles) * tileSize * 0.5f; }
    float Spacing() const { return tileSize / float(kGrid); }

    // The smooth ground the tile vertices sample.
    float Ground(float x, float z) const
    {
        float h = base;
        for (const Feature& f : features) {
            const float d = std::sqrt((x - f.x) * (x - f.x) + (z - f.z) * (z - f.z));
            if (f.kind == Feature::Plateau) {
                h += f.height * std::clamp((f.radius - d) / f.edge, 0.0f, 1.0f);
            } else if (d < f.radius) {
                const float bump = 0.5f + 0.5f * std::cos(kPi * d / f.radius);
                h += (f.kind == Feature::Lake ? -f.height : f.height) * bump;
            }
        }
        return h;
    }

    // Height of vertex (column, row) of the whole level's vertex grid.
    float Vertex(int column, int row) const
    {
        return Ground(-Half() + float(column) * Spacing(), -Half() + float(row) * Spacing());
    }

    // The height on the mesh, triangle by triangle as the tiles are cut.
    float Mesh(float x, float z) const
    {
        const float s = Spacing();
        const int last = tiles * kGrid - 1;
        const int c = std::clamp(int(std::floor((x + Half()) / s)), 0, last);
        const int r = std::clamp(int(std::floor((z + Half()) / s)), 0, last);
        const float fx = (x + Half()) / s - float(c);
        const float fz = (z + Half()) / s - float(r);
        const float a = Vertex(c, r), b = Vertex(c + 1, r), d = Vertex(c, r + 1), e = Vertex(c + 1, r + 1);
        if (fz >= fx) return a + (e - d) * fx + (d - a) * fz;  // triangle a, d, e
        return a + (b - a) * fx + (e - b) * fz;                // triangle a, e, b
    }

    bool Water(float x, float z) const { return Mesh(x, z) < 0.0f; }
};

struct Failure {
    std::string text;
};

[[noreturn]] void Fail(const std::string& text) { throw Failure{text}; }

// ---- Models ---------------------------------------------------------------------------

struct V3 {
    float x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Normalised(V3 v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 1e-12f ? V3{v.x / l, v.y / l, v.z / l} : V3{0, 1, 0};
}

// Flat-shaded solids: every triangle has its own corners, turned so that it faces away
// from the centre of its part (corners clockwise seen from the front).
class MeshBuilder {
public:
    explicit MeshBuilder(a3d::Node& node) : m_node(node) {}

    // uv: the corner's texture coordinates (0 0 the picture's top left).
    void Triangle(V3 a, V3 b, V3 c, V3 centre, const float (&uv)[3][2], int material = 0)
    {
        V3 n = Cross(b - a, c - a);
        const V3 mid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        const V3 out = mid - centre;
        int order[3] = {0, 1, 2};
        if (n.x * out.x + n.y * out.y + n.z * out.z < 0) {
            std::swap(b, c);
            order[1] = 2;
            order[2] = 1;
            n = Cross(b - a, c - a);
        }
        n = Normalised(n);
        const V3 corners[3] = {a, b, c};
        a3d::Face face;
        for (int i = 0; i < 3; ++i) {
            face.corner[i] = int32_t(m_node.vertices.size());
            a3d::Vertex v;
            v.x = corners[i].x;
            v.y = corners[i].y;
            v.z = corners[i].z;
            v.nx = n.x;
            v.ny = n.y;
            v.nz = n.z;
            v.tu = uv[order[i]][0];
            v.tv = uv[order[i]][1];
            m_node.vertices.push_back(v);
        }
        face.nx = n.x;
        face.ny = n.y;
        face.nz = n.z;
        face.material = material;
        m_node.faces.push_back(face);
    }

    // A box from lo to hi, all of it mapped onto the texture rectangle [u0, u1] x [v0, v1].
    void Box(V3 lo, V3 hi, float u0, float v0, float u1, float v1)
    {
        const V3 centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        const V3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                         {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        const int quads[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
        for (const auto& q : quads) Quad(p[q[0]], p[q[1]], p[q[2]], p[q[3]], centre, u0, v0, u1, v1);
    }

    void Quad(V3 a, V3 b, V3 c, V3 d, V3 centre, float u0, float v0, float u1, float v1)
    {
        const float t1[3][2] = {{u0, v1}, {u1, v1}, {u1, v0}};
        const float t2[3][2] = {{u0, v1}, {u1, v0}, {u0, v0}};
        Triangle(a, b, c, centre, t1);
        Triangle(a, c, d, centre, t2);
    }

    // A cone (or a pyramid with few sides) standing on y = base. With a soft shape its sides
    // are lit as one rounded surface whose normals lean up by LIFT (0: the true cone), so that
    // the side away from the light still catches the light from above.
    void Cone(float cx, float base, float cz, float radius, float height, int sides, float u0, float v0, float u1, float v1,
              bool soft = false, float lift = 0.0f)
    {
        const V3 apex{cx, base + height, cz};
        const V3 centre{cx, base + height * 0.3f, cz};
        const V3 bottom{cx, base, cz};
        for (int i = 0; i < sides; ++i) {
            const float a0 = 2 * kPi * float(i) / float(sides), a1 = 2 * kPi * float(i + 1) / float(sides);
            const V3 p0{cx + radius * std::cos(a0), base, cz + radius * std::sin(a0)};
            const V3 p1{cx + radius * std::cos(a1), base, cz + radius * std::sin(a1)};
            const float side[3][2] = {{u0, v1}, {u1, v1}, {(u0 + u1) / 2, v0}};
            const size_t first = m_node.vertices.size();
            Triangle(p0, p1, apex, centre, side);
            if (soft) {
                // The corners come in the order p0, p1, apex or p0, apex, p1.
                const float up = radius / height + lift;
                for (size_t k = first; k < first + 3; ++k) {
                    a3d::Vertex& v = m_node.vertices[k];
                    V3 n{0, 1, 0};
                    if (v.y < apex.y - 1e-4f) n = Normalised({v.x - cx, up * radius, v.z - cz});
                    else n = Normalised({std::cos((a0 + a1) / 2), up + 1.0f, std::sin((a0 + a1) / 2)});
                    v.nx = n.x;
                    v.ny = n.y;
                    v.nz = n.z;
                }
            }
            const float under[3][2] = {{u0, v1}, {u1, v1}, {u1, v0}};
            Triangle(p0, p1, bottom, V3{cx, base + 1.0f, cz}, under);
        }
    }

private:
    a3d::Node& m_node;
};

a3d::Material TexturedMaterial(const std::string& texture)
{
    a3d::Material m;
    m.name = "ground";
    m.colour = 0xFFFFFF;
    m.specular = 0;
    m.power = 0;
    m.texture = texture;
    return m;
}

void WriteModel(const a3d::Model& model, const fs::path& path)
{
    const std::string error = kvtool::WriteFileAtomically(path, a3d::WriteA3d(model));
    if (!error.empty()) Fail(error);
}

// The decorations and the level models share one texture of four fields.
const char kDecoTexture[] = "0deco.bmp";
// Fields of the decoration texture (u0, v0, u1, v1).
constexpr float kLeaves[4] = {0.0f, 0.0f, 0.5f, 0.5f};
constexpr float kBark[4] = {0.5f, 0.0f, 1.0f, 0.5f};
constexpr float kStone[4] = {0.0f, 0.5f, 0.5f, 1.0f};
constexpr float kWall[4] = {0.5f, 0.5f, 1.0f, 1.0f};

// Tree N (1, 2, ...): a trunk and one or two cones of leaves, with its fire points "b1"
// (the fire's foot) and "bh1" (its top corner).
a3d::Model TreeModel(int n)
{
    a3d::Model model;
    model.materials.push_back(TexturedMaterial(kDecoTexture));
    model.root = std::make_unique<a3d::Node>();
    model.root->name = "tree";
    MeshBuilder mesh(*model.root);
    const float height = n == 1 ? 22.0f : 30.0f;
    mesh.Box({-1.2f, 0, -1.2f}, {1.2f, height * 0.4f, 1.2f}, kBark[0], kBark[1], kBark[2], kBark[3]);
    mesh.Cone(0, height * 0.3f, 0, height * 0.3f, height * 0.7f, 7, kLeaves[0], kLeaves[1], kLeaves[2], kLeaves[3], true, 0.6f);
    if (n == 2)
        mesh.Cone(0, height * 0.6f, 0, height * 0.2f, height * 0.4f, 7, kLeaves[0], kLeaves[1], kLeaves[2], kLeaves[3], true, 0.6f);
    model.root->points.push_back({"b1", 0.0f, height * 0.3f, 0.0f});
    model.root->points.push_back({"bh1", height * 0.25f, height, height * 0.25f});
    return model;
}

a3d::Model RockModel(int n)
{
    a3d::Model model;
    model.materials.push_back(TexturedMaterial(kDecoTexture));
    model.root = std::make_unique<a3d::Node>();
    model.root->name = "rock";
    MeshBuilder mesh(*model.root);
    const float r = n == 1 ? 6.0f : 10.0f;
    mesh.Cone(0, -1.0f, 0, r, r * 0.9f, 5, kStone[0], kStone[1], kStone[2], kStone[3], true, 0.3f);
    return model;
}

// The level model the starter landscapes place: a watch tower.
a3d::Model TowerModel()
{
    a3d::Model model;
    model.materials.push_back(TexturedMaterial(kDecoTexture));
    model.root = std::make_unique<a3d::Node>();
    model.root->name = "tower";
    MeshBuilder mesh(*model.root);
    mesh.Box({-8, 0, -8}, {8, 40, 8}, kWall[0], kWall[1], kWall[2], kWall[3]);
    mesh.Cone(0, 40, 0, 14, 14, 4, kBark[0], kBark[1], kBark[2], kBark[3]);
    return model;
}

// The level's preview "<name>Prev.a3d" of the landscape selection: the whole ground as one
// grid of 24 x 24 squares, 120 units across, its heights as the level's (scaled with it), each
// square coloured by its height: lake blue below the water line, green lowland, brown
// upland, grey heights (one part a colour).
a3d::Model PreviewModel(const Level& level)
{
    a3d::Model model;
    const struct {
        const char* name;
        uint32_t colour;
    } grounds[4] = {{"water", 0xA85F2A}, {"low", 0x3A8A4E}, {"high", 0x48748A}, {"top", 0x969A9A}};   // 0x00BBGGRR
    for (const auto& g : grounds) {
        a3d::Material m;
        m.name = g.name;
        m.colour = g.colour;
        m.specular = 0;
        m.power = 0;
        model.materials.push_back(m);
    }
    model.root = std::make_unique<a3d::Node>();
    model.root->name = "preview";
    a3d::Node& node = *model.root;
    constexpr int kCells = 24;
    const float fWidth = 2.0f * level.Half(), fScale = 120.0f / fWidth;
    auto height = [&](int i, int j) {
        const float x = -level.Half() + fWidth * float(i) / float(kCells), z = -level.Half() + fWidth * float(j) / float(kCells);
        return level.Mesh(std::min(x, level.Half() - 0.01f), std::min(z, level.Half() - 0.01f));
    };
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i) {
            a3d::Vertex v;
            v.x = (-level.Half() + fWidth * float(i) / float(kCells)) * fScale;
            v.z = (-level.Half() + fWidth * float(j) / float(kCells)) * fScale;
            v.y = height(i, j) * fScale;
            const V3 n = Normalised({height(i - (i > 0), j) - height(i + (i < kCells), j), 2.0f * fWidth / float(kCells),
                                     height(i, j - (j > 0)) - height(i, j + (j < kCells))});
            v.nx = n.x;
            v.ny = n.y;
            v.nz = n.z;
            node.vertices.push_back(v);
        }
    const float fSpan = std::max(level.top - level.base, 1.0f);
    // The top-down map draws the preview with an atlas of the tiles' textures, tile k in cell k
    // of an 8 x 8 grid (row by row), each cell the tile's texture without its 4-texel border:
    // a corner takes its tile's cell, so corners on a tile's edge are kept once per tile.
    const auto tileOf = [&](int i, int j) {
        const int tx = std::min((2 * i + 1) * level.tiles / (2 * kCells), level.tiles - 1);
        const int tz = std::min((2 * j + 1) * level.tiles / (2 * kCells), level.tiles - 1);
        return tz * level.tiles + tx;
    };
    const auto atlasCorner = [&](int corner, int tile) {
        a3d::Vertex v = node.vertices[size_t(corner)];
        const int tx = tile % level.tiles, tz = tile / level.tiles;
        const float fx = (v.x / fScale + level.Half() - float(tx) * level.tileSize) / level.tileSize;
        const float fz = (v.z / fScale + level.Half() - float(tz) * level.tileSize) / level.tileSize;
        // The texture's top row is the tile's largest z. The model file counts v from the
        // texture's bottom (the writer turns it over), so the cell's row is given from there.
        v.tu = (float(tile % 8) + fx) / 8.0f;
        v.tv = 1.0f - (float(tile / 8) + 1.0f - fz) / 8.0f;
        return v;
    };
    struct Corner {
        int corner, tile;
        bool operator<(const Corner& o) const { return corner != o.corner ? corner < o.corner : tile < o.tile; }
    };
    struct Triangle {
        std::array<Corner, 3> corners;
        V3 normal;
        int material;
    };
    std::vector<Triangle> triangles;
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            const int a = j * (kCells + 1) + i, b = a + 1, d = a + kCells + 1, e = d + 1;
            const float h = (height(i, j) + height(i + 1, j) + height(i, j + 1) + height(i + 1, j + 1)) / 4.0f;
            const int material = h < 0.0f ? 0 : h < level.base + fSpan * 0.35f ? 1 : h < level.base + fSpan * 0.7f ? 2 : 3;
            const int tile = tileOf(i, j);
            for (const auto& t : {std::array<int, 3>{a, d, e}, std::array<int, 3>{a, e, b}}) {
                const a3d::Vertex& A = node.vertices[size_t(t[0])];
                const a3d::Vertex& B = node.vertices[size_t(t[1])];
                const a3d::Vertex& C = node.vertices[size_t(t[2])];
                const V3 n = Normalised(Cross(V3{B.x - A.x, B.y - A.y, B.z - A.z}, V3{C.x - A.x, C.y - A.y, C.z - A.z}));
                triangles.push_back({{Corner{t[0], tile}, Corner{t[1], tile}, Corner{t[2], tile}}, n, material});
            }
        }
    // One part a colour: the grounds' faces in parts of their own, each with the corners it uses.
    for (int m = 0; m < 4; ++m) {
        auto part = std::make_unique<a3d::Node>();
        part->name = grounds[m].name;
        std::map<Corner, int> index;
        for (const Triangle& t : triangles) {
            if (t.material != m) continue;
            a3d::Face f;
            for (int k = 0; k < 3; ++k) {
                const auto [it, added] = index.emplace(t.corners[size_t(k)], int(part->vertices.size()));
                if (added) part->vertices.push_back(atlasCorner(t.corners[size_t(k)].corner, t.corners[size_t(k)].tile));
                f.corner[k] = it->second;
            }
            f.nx = t.normal.x;
            f.ny = t.normal.y;
            f.nz = t.normal.z;
            f.material = m;
            part->faces.push_back(f);
        }
        if (!part->faces.empty()) node.children.push_back(std::move(part));
    }
    node.vertices.clear();
    return model;
}

// Tile (tx, tz): 9 x 9 vertices numbered row by row with z, 128 triangles whose first
// corner is the lowest in z; its texture covers the tile widened by 4 texels of 256 on
// each side, row 0 of the texture at the smallest z.
a3d::Model TileModel(const Level& level, int tx, int tz, const std::string& texture)
{
    a3d::Model model;
    model.materials.push_back(TexturedMaterial(texture));
    model.root = std::make_unique<a3d::Node>();
    model.root->name = "tile";
    a3d::Node& node = *model.root;
    const float s = level.Spacing();
    const float x0 = -level.Half() + float(tx) * level.tileSize;
    const float z0 = -level.Half() + float(tz) * level.tileSize;
    const float margin = level.tileSize * 4.0f / 256.0f;
    const float extent = level.tileSize + 2 * margin;
    for (int row = 0; row <= kGrid; ++row) {
        for (int column = 0; column <= kGrid; ++column) {
            const int c = tx * kGrid + column, r = tz * kGrid + row;
            a3d::Vertex v;
            v.x = x0 + float(column) * s;
            v.z = z0 + float(row) * s;
            v.y = level.Vertex(c, r);
            const V3 n = Normalised({level.Vertex(c - 1, r) - level.Vertex(c + 1, r), 2 * s,
                                     level.Vertex(c, r - 1) - level.Vertex(c, r + 1)});
            v.nx = n.x;
            v.ny = n.y;
            v.nz = n.z;
            v.tu = (v.x - (x0 - margin)) / extent;
            v.tv = 1.0f - (v.z - (z0 - margin)) / extent;
            node.vertices.push_back(v);
        }
    }
    auto face = [&](int a, int b, int c) {
        const a3d::Vertex& A = node.vertices[size_t(a)];
        const a3d::Vertex& B = node.vertices[size_t(b)];
        const a3d::Vertex& C = node.vertices[size_t(c)];
        const V3 n = Normalised(Cross(V3{B.x - A.x, B.y - A.y, B.z - A.z}, V3{C.x - A.x, C.y - A.y, C.z - A.z}));
        a3d::Face f;
        f.corner[0] = a;
        f.corner[1] = b;
        f.corner[2] = c;
        f.nx = n.x;
        f.ny = n.y;
        f.nz = n.z;
        node.faces.push_back(f);
    };
    for (int row = 0; row < kGrid; ++row) {
        for (int column = 0; column < kGrid; ++column) {
            const int a = row * (kGrid + 1) + column;
            const int b = a + 1, d = a + kGrid + 1, e = d + 1;
            face(a, d, e);
            face(a, e, b);
        }
    }
    return model;
}

// ---- Pictures -------------------------------------------------------------------------

uint32_t Rgb(float r, float g, float b)
{
    auto c = [](float v) { return uint32_t(std::clamp(int(v), 0, 255)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// A fixed pattern of small variations, the same on every machine.
float Grain(int x, int y)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h & 0xFF) / 255.0f - 0.5f;
}

// Smooth value noise: fixed values on a lattice every CELL units, blended between the
// corners; about -0.5 to 0.5. SALT picks an unrelated lattice.
float Noise(float x, float z, float cell, int salt)
{
    const float fx = x / cell, fz = z / cell;
    const float bx = std::floor(fx), bz = std::floor(fz);
    const int ix = int(bx) + salt * 7919, iz = int(bz) - salt * 3571;
    auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
    const float tx = smooth(fx - bx), tz = smooth(fz - bz);
    const float a = Grain(ix, iz), b = Grain(ix + 1, iz), c = Grain(ix, iz + 1), d = Grain(ix + 1, iz + 1);
    return (a + (b - a) * tx) * (1.0f - tz) + (c + (d - c) * tx) * tz;
}

// Patches over three sizes, large first.
// Patches over three sizes, large first, each size on a lattice turned against the others
// so that no edge of the lattice shows.
float Patches(float x, float z, int salt)
{
    return Noise(x * 0.8f + z * 0.6f, z * 0.8f - x * 0.6f, 110.0f, salt) * 0.55f
           + Noise(x * 0.28f - z * 0.96f, z * 0.28f + x * 0.96f, 37.0f, salt + 1) * 0.3f
           + Noise(x, z, 11.0f, salt + 2) * 0.15f;
}

struct Colour {
    float r, g, b;
};
Colour Blend(Colour a, Colour b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour Shade(Colour c, float f) { return {c.r * f, c.g * f, c.b * f}; }
float Ramp(float v, float from, float to) { return std::clamp((v - from) / (to - from), 0.0f, 1.0f); }

// A tree's or a rock's foot: the ground beneath it is darkened within RADIUS.
struct Shadow {
    float x, z, radius;
};

// The ground at (x, z). Under the waterline the water itself, lighter over the shallows with a
// line of foam at the shore; sand along the shore; grass in lush, dry and dark patches that dries
// further uphill; bare earth where slopes steepen and layered rock where they are steep; stony
// heath on the level's highest ground. The feet of trees and rocks are shaded.
uint32_t GroundColour(const Level& level, float x, float z, int gx, int gy, const std::vector<Shadow>& shadows)
{
    const float h = level.Mesh(x, z);
    const float e = 2.0f;
    const float dx = (level.Mesh(x + e, z) - level.Mesh(x - e, z)) / (2 * e);
    const float dz = (level.Mesh(x, z + e) - level.Mesh(x, z - e)) / (2 * e);
    const float steep = std::sqrt(dx * dx + dz * dz);   // tan of the slope
    const float grain = Grain(gx, gy);
    const float patch = Patches(x, z, 1);
    Colour c;
    if (h < 0.0f) {
        const float depth = -h;
        c = Blend(Colour{72, 146, 150}, Colour{24, 62, 104}, std::sqrt(Ramp(depth, 0.0f, 30.0f)));
        // Long low swells, crossed by a second set, darken and lighten the surface a little.
        const float swell = std::sin(x * 0.11f + z * 0.05f + Noise(x, z, 60.0f, 9) * 5.0f)
                            * std::sin(z * 0.13f - x * 0.04f + Noise(x, z, 45.0f, 11) * 5.0f);
        c = Shade(c, 1.0f + swell * 0.07f + Patches(x, z, 33) * 0.15f + grain * 0.05f);
        c = Blend(c, Colour{214, 226, 222}, (1.0f - Ramp(depth, 0.0f, 1.5f)) * 0.7f);   // foam
        return Rgb(c.r, c.g, c.b);
    }
    // Muted greens, so that the armies' colours stand out against them.
    const Colour lush{74, 116, 50}, dry{128, 132, 80}, dark{50, 88, 44};
    const float height = Ramp(h, level.base, level.top);
    c = Blend(lush, dry, Ramp(patch + height * 0.35f, 0.05f, 0.4f));
    c = Blend(c, dark, Ramp(-Patches(x, z, 4), 0.12f, 0.3f) * 0.8f);
    // Tufts: small bright and dark flecks.
    c = Shade(c, 1.0f + grain * 0.16f + Noise(x, z, 4.0f, 7) * 0.16f);
    // Bare earth on slopes, layered rock where they are steep.
    const Colour earth{122, 100, 70};
    c = Blend(c, Shade(earth, 1.0f + grain * 0.2f), Ramp(steep + patch * 0.3f, 0.4f, 0.58f) * 0.75f);
    const float layer = std::sin(h * 0.7f + Noise(x, z, 25.0f, 13) * 6.0f + Noise(x, z, 8.0f, 15) * 2.0f);
    const Colour rock = Shade(Colour{132, 126, 118}, 0.9f + layer * 0.1f + Noise(x, z, 6.0f, 17) * 0.2f + grain * 0.12f);
    c = Blend(c, rock, Ramp(steep + patch * 0.15f, 0.5f, 0.62f));
    // Stony heath on the highest ground, the grass thinning out between the stones.
    const Colour heath = Blend(Colour{150, 142, 124}, Colour{104, 112, 66},
                               Ramp(Noise(x * 0.6f - z * 0.8f, z * 0.6f + x * 0.8f, 9.0f, 19) + grain * 0.15f, -0.1f, 0.2f));
    c = Blend(c, Shade(heath, 1.0f + grain * 0.2f), Ramp(height + patch * 0.4f, 0.85f, 1.0f) * 0.8f);
    // Sand along the water, reaching further up where the shore is flat.
    const float beach = 4.0f + patch * 3.0f - steep * 4.0f;
    c = Blend(c, Shade(Colour{210, 194, 146}, 1.0f + grain * 0.12f), Ramp(beach - h, -1.0f, 1.0f));
    for (const Shadow& s : shadows) {
        const float d = std::sqrt((x - s.x) * (x - s.x) + (z - s.z) * (z - s.z)) / s.radius;
        if (d < 1.0f) c = Shade(c, 1.0f - 0.4f * (1.0f - d * d));
    }
    return Rgb(c.r, c.g, c.b);
}

void WritePicture(const fs::path& path, int width, int height, const std::vector<uint32_t>& pixels)
{
    if (!SavePictureAsBitmap(path.string().c_str(), width, height, pixels.data(), 16))
        Fail("cannot write " + path.string());
}

void WriteTileTexture(const Level& level, int tx, int tz, int size, const std::vector<Shadow>& shadows,
                      const fs::path& path)
{
    const float margin = level.tileSize * 4.0f / 256.0f;
    const float x0 = -level.Half() + float(tx) * level.tileSize - margin;
    const float z0 = -level.Half() + float(tz) * level.tileSize - margin;
    const float extent = level.tileSize + 2 * margin;
    const int step = 256 / size;
    // Only the feet that reach the tile.
    std::vector<Shadow> near;
    for (const Shadow& s : shadows)
        if (s.x + s.radius >= x0 && s.x - s.radius <= x0 + extent && s.z + s.radius >= z0 && s.z - s.radius <= z0 + extent)
            near.push_back(s);
    std::vector<uint32_t> pixels(size_t(size) * size_t(size));
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // The picture's top row is the texture's last row, the largest z.
            const float x = x0 + (float(px) + 0.5f) * extent / float(size);
            const float z = z0 + (float(size - 1 - py) + 0.5f) * extent / float(size);
            const int gx = tx * 256 + px * step, gy = tz * 256 + (size - 1 - py) * step;
            pixels[size_t(py) * size_t(size) + size_t(px)] = GroundColour(level, x, z, gx, gy, near);
        }
    }
    WritePicture(path, size, size, pixels);
}

// The level's thumbnail "<name>THMB.BMP" for the minimap: the whole ground from above in 256 x
// 256 pixels, the top row at the largest z, coloured as the ground textures are.
void WriteThumbnail(const Level& level, const std::vector<Shadow>& shadows, const fs::path& path)
{
    constexpr int kSide = 256;
    const float fWidth = 2.0f * level.Half();
    std::vector<uint32_t> pixels(size_t(kSide) * size_t(kSide));
    for (int py = 0; py < kSide; ++py) {
        for (int px = 0; px < kSide; ++px) {
            const float x = -level.Half() + (float(px) + 0.5f) * fWidth / float(kSide);
            const float z = level.Half() - (float(py) + 0.5f) * fWidth / float(kSide);
            const int gx = int((x + level.Half()) / level.tileSize * 256.0f);
            const int gy = int((z + level.Half()) / level.tileSize * 256.0f);
            pixels[size_t(py) * size_t(kSide) + size_t(px)] = GroundColour(level, x, z, gx, gy, shadows);
        }
    }
    WritePicture(path, kSide, kSide, pixels);
}

// The decoration texture's four fields: needles in tiers that darken towards each tier's
// foot (the top of the field is a cone's tip), bark in vertical furrows, lichen-spotted stone
// with cracks, and the tower's courses of dressed stone.
void WriteDecoTexture(const fs::path& path)
{
    const int n = 128, half = n / 2;
    std::vector<uint32_t> pixels(size_t(n) * n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float g = Grain(x, y);
            const int fx = x % half, fy = y % half;
            Colour c;
            if (y < half && x < half) {
                const float tier = float(fy % 16) / 15.0f;   // 0 at a tier's top, 1 at its foot
                const float streak = Noise(float(fx), float(fy), 2.5f, 21);
                c = Blend(Colour{70, 128, 56}, Colour{24, 62, 30}, tier * 0.8f + streak * 0.6f);
                c = Shade(c, 1.0f + g * 0.25f);
            } else if (y < half) {
                const float furrow = std::sin(float(fx) * 1.3f + Noise(float(fx), float(fy), 6.0f, 23) * 4.0f);
                c = Shade(Colour{104, 74, 48}, 0.8f + 0.25f * furrow + g * 0.15f);
            } else if (x < half) {
                c = Shade(Colour{140, 136, 128}, 1.0f + Noise(float(fx), float(fy), 9.0f, 25) * 0.35f + g * 0.15f);
                c = Blend(c, Colour{112, 128, 76}, Ramp(Noise(float(fx), float(fy), 7.0f, 27), 0.15f, 0.3f) * 0.8f);
                if (std::fabs(Noise(float(fx), float(fy), 14.0f, 29)) < 0.02f) c = Shade(c, 0.55f);   // cracks
            } else {
                const int course = fy / 8, joint = (fx + (course % 2) * 8) % 16;
                c = Shade(Colour{176, 160, 128}, 0.9f + Noise(float(fx / 16 + course * 5), 0.0f, 1.0f, 31) * 0.3f + g * 0.12f);
                if (fy % 8 == 7 || joint == 0) c = Colour{96, 88, 74};
            }
            pixels[size_t(y) * n + size_t(x)] = Rgb(c.r, c.g, c.b);
        }
    }
    WritePicture(path, n, n, pixels);
}

// ---- The source -----------------------------------------------------------------------

std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos) Fail("a quoted text is not closed");
            out.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            std::string token;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
                token += line[i++];
            out.push_back(token);
        }
    }
    return out;
}

float Number(const std::string& token)
{
    char* end = nullptr;
    const float v = std::strtof(token.c_str(), &end);
    if (end == token.c_str() || *end != 0 || !std::isfinite(v)) Fail("\"" + token + "\" is not a number");
    return v;
}

int Integer(const std::string& token)
{
    char* end = nullptr;
    const long v = std::strtol(token.c_str(), &end, 0);
    if (end == token.c_str() || *end != 0 || v < -2147483647L || v > 0xFFFFFFFFL)
        Fail("\"" + token + "\" is not a whole number");
    return int(uint32_t(v));
}

void Copy(char* field, size_t size, const std::string& text, const char* what)
{
    if (text.size() >= size) Fail(std::string(what) + " \"" + text + "\" is too long");
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), text.size());
}

// Scenery placed later, once the ground is known.
struct Placed {
    bool rock;
    int model;
    float x, z, yaw;
};

struct Built {
    Level level;
    std::vector<Placed> scenery;
};

void Build(const fs::path& sourcePath, const fs::path& lndPath, const fs::path& libraryPath)
{
    std::string text;
    if (!kvtool::ReadWholeFile(sourcePath, text)) Fail("cannot read " + sourcePath.string());
    Level level;
    CLandscapeFile file;
    std::map<std::string, int> nodes;
    std::vector<Placed> scenery;
    std::vector<std::vector<std::string>> later;   // statements that need the ground
    int clouds = 0;

    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto need = [](const std::vector<std::string>& t, size_t n) {
        if (t.size() != n) Fail("\"" + t[0] + "\" takes " + std::to_string(n - 1) + " values");
    };
    try {
        while (std::getline(lines, line)) {
            ++number;
            const std::vector<std::string> t = Tokens(line);
            if (t.empty()) continue;
            const std::string& w = t[0];
            if (w == "name") {
                need(t, 2);
                if (t[1].empty() || t[1].size() > 15 || t[1].find_first_of("\\/.:") != std::string::npos)
                    Fail("the name must be a plain name of at most 15 characters");
                level.name = t[1];
                Copy(file.m_szName, sizeof file.m_szName, t[1], "name");
            } else if (w == "description") {
                need(t, 2);
                Copy(file.m_szDescription, sizeof file.m_szDescription, t[1], "description");
            } else if (w == "tiles") {
                need(t, 3);
                level.tiles = Integer(t[1]);
                level.tileSize = Number(t[2]);
                if (level.tiles < 1 || level.tiles > 32 || level.tileSize <= 0) Fail("bad tiles");
            } else if (w == "stem") {
                need(t, 2);
                if (t[1].empty() || t[1].size() > 4) Fail("the stem has 1 to 4 characters");
                level.stem = t[1];
            } else if (w == "variants") {
                if (t.size() < 2 || t.size() > 9) Fail("1 to 8 variants");
                level.distances.clear();
                for (size_t i = 1; i < t.size(); ++i) level.distances.push_back(Number(t[i]));
            } else if (w == "map") {
                need(t, 2);
                level.mapSide = Integer(t[1]);
                if (level.mapSide < 1 || level.mapSide > 4096) Fail("bad map size");
            } else if (w == "base") {
                need(t, 2);
                level.base = Number(t[1]);
            } else if (w == "hill" || w == "lake") {
                need(t, 5);
                level.features.push_back({w == "hill" ? Feature::Hill : Feature::Lake, Number(t[1]), Number(t[2]),
                                          Number(t[3]), Number(t[4]), 0.0f});
            } else if (w == "plateau") {
                need(t, 6);
                level.features.push_back(
                    {Feature::Plateau, Number(t[1]), Number(t[2]), Number(t[3]), Number(t[4]), Number(t[5])});
                if (level.features.back().edge <= 0) Fail("the edge must be above 0");
            } else if (w == "sky") {
                need(t, 2);
                Copy(file.m_Sky.szTexture, sizeof file.m_Sky.szTexture, t[1], "sky texture");
            } else if (w == "cloud") {
                need(t, 9);
                if (clouds == kLndMaxCloudLayers) Fail("at most 5 cloud layers");
                LndCloudLayer& layer = file.m_Sky.aClouds[clouds++];
                for (int i = 0; i < 7; ++i) layer.afValue[i] = Number(t[size_t(i) + 1]);
                layer.nValue = Integer(t[8]);
                file.m_Sky.nClouds = clouds;
            } else if (w == "lighting") {
                need(t, 10);
                // The file keeps the fog and light colours with red in the low byte and the
                // ambient colour with red in the high byte; the source gives all as 0xRRGGBB.
                auto redLow = [](uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); };
                for (size_t i : {2, 5, 8, 9})
                    if (uint32_t(Integer(t[i])) > 0xFFFFFF) Fail("the colour \"" + t[i] + "\" is not 0xRRGGBB");
                file.m_Lighting = {Number(t[1]),          redLow(uint32_t(Integer(t[2]))), Number(t[3]),
                                   Number(t[4]),          redLow(uint32_t(Integer(t[5]))), Number(t[6]),
                                   Number(t[7]),          redLow(uint32_t(Integer(t[8]))), uint32_t(Integer(t[9]))};
            } else if (w == "limits") {
                need(t, 7);
                for (int i = 0; i < kLndLimits; ++i) file.m_aLimits[i] = Integer(t[size_t(i) + 1]);
            } else if (w == "markers") {
                need(t, 2);
                const fs::path list = sourcePath.parent_path() / t[1];
                if (file.ImportText(list.string().c_str()) == 0) Fail("no markers in " + list.string());
                for (int i = 0; i < file.m_nMarkers; ++i)
                    file.SetMarkerPlayer(file.m_pMarkers[i].nId, file.m_pMarkers[i].nPlayer);
            } else if (w == "node") {
                need(t, 4);
                if (nodes.count(t[1])) Fail("node " + t[1] + " is there twice");
                nodes[t[1]] = file.AddRouteNode(Number(t[2]), Number(t[3]));
            } else if (w == "link") {
                if (t.size() < 3) Fail("a link names two nodes or more");
                for (size_t i = 1; i + 1 < t.size(); ++i) {
                    if (!nodes.count(t[i]) || !nodes.count(t[i + 1])) Fail("unknown node in the link");
                    file.LinkRouteNodes(nodes[t[i]], nodes[t[i + 1]]);
                }
            } else if (w == "deposit") {
                need(t, 4);
                const int kind = Integer(t[1]);
                if (kind < 0 || kind > 3) Fail("deposit kinds are 0 to 3");
                file.FindDeposit(file.AddDeposit(Number(t[2]), Number(t[3])))->nKind = kind;
            } else if (w == "model") {
                need(t, 4);
                LndObjectRecord* p = file.FindLevelModel(file.AddLevelModel(Number(t[2]), Number(t[3])));
                Copy(p->szName, sizeof p->szName, t[1], "model name");
                level.levelModels.push_back(t[1]);
            } else if (w == "tree" || w == "rock") {
                need(t, 5);
                scenery.push_back({w == "rock", Integer(t[1]), Number(t[2]), Number(t[3]), Number(t[4]) * kPi / 180.0f});
            } else if (w == "trees") {
                need(t, 5);
                later.push_back(t);
            } else {
                Fail("unknown statement \"" + w + "\"");
            }
        }
        if (level.name.empty()) Fail("the source names no landscape");
    } catch (const Failure& f) {
        Fail(sourcePath.string() + ":" + std::to_string(number) + ": " + f.text);
    }

    // Scattered trees: a fixed sequence of places, only on dry and gentle ground.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xFFFF) / 65536.0f;
    };
    for (const auto& t : later) {
        const float cx = Number(t[1]), cz = Number(t[2]), radius = Number(t[3]);
        const int count = Integer(t[4]);
        for (int i = 0, tries = 0; i < count && tries < count * 20; ++tries) {
            const float a = next() * 2 * kPi, d = std::sqrt(next()) * radius;
            const float x = cx + d * std::cos(a), z = cz + d * std::sin(a);
            const float yaw = next() * 2 * kPi;
            const int model = int(next() * 2.0f);
            if (std::fabs(x) > level.Half() - 10 || std::fabs(z) > level.Half() - 10 || level.Mesh(x, z) < 4.0f) continue;
            scenery.push_back({false, model, x, z, yaw});
            ++i;
        }
    }

    // The record: sizes, heights from the ground, the terrain map.
    file.m_nTiles = level.tiles * level.tiles;
    file.m_nVariants = int32_t(level.distances.size());
    std::fill(std::begin(file.m_afVariantDistance), std::end(file.m_afVariantDistance), 0.0f);
    for (size_t i = 0; i < level.distances.size(); ++i) file.m_afVariantDistance[i] = level.distances[i];
    for (int i = 0; i < file.m_nMarkers; ++i) file.m_pMarkers[i].y = level.Mesh(file.m_pMarkers[i].x, file.m_pMarkers[i].z);
    for (int i = 0; i < file.m_nLevelModels; ++i)
        file.m_pLevelModels[i].y = level.Mesh(file.m_pLevelModels[i].x, file.m_pLevelModels[i].z);
    for (int i = 0; i < file.m_nRouteNodes; ++i)
        file.m_pRouteNodes[i].y = level.Mesh(file.m_pRouteNodes[i].x, file.m_pRouteNodes[i].z);
    std::vector<LndScenery> trees, rocks;
    for (const Placed& p : scenery) {
        (p.rock ? rocks : trees).push_back({p.x, level.Mesh(p.x, p.z), p.z, 0, p.yaw, 0, p.model, 0});
    }
    file.m_nTrees = int32_t(trees.size());
    file.m_pTrees = trees.empty() ? nullptr : new LndScenery[trees.size()];
    std::copy(trees.begin(), trees.end(), file.m_pTrees);
    file.m_nRocks = int32_t(rocks.size());
    file.m_pRocks = rocks.empty() ? nullptr : new LndScenery[rocks.size()];
    std::copy(rocks.begin(), rocks.end(), file.m_pRocks);

    const int side = level.mapSide;
    delete[] file.m_TerrainMap.pBytes;
    file.m_TerrainMap = {side, side, new uint8_t[size_t(side) * size_t(side)]};
    const float element = 2 * level.Half() / float(side);
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column)
            file.m_TerrainMap.pBytes[size_t(row) * size_t(side) + size_t(column)] =
                level.Water(-level.Half() + (float(column) + 0.5f) * element, -level.Half() + (float(row) + 0.5f) * element)
                    ? 0x20
                    : 0x01;

    // The library: tiles, their textures, the decorations and level models. The ground
    // textures shade the feet of the trees and rocks.
    level.top = level.base;
    for (int r = 0; r <= level.tiles * kGrid; ++r)
        for (int c = 0; c <= level.tiles * kGrid; ++c) level.top = std::max(level.top, level.Vertex(c, r));
    if (level.top < level.base + 1.0f) level.top = level.base + 1.0f;
    std::vector<Shadow> shadows;
    for (const Placed& p : scenery)
        shadows.push_back({p.x, p.z, p.rock ? (p.model == 0 ? 8.0f : 12.0f) : (p.model == 0 ? 9.0f : 12.0f)});
    std::error_code ec;
    fs::remove_all(libraryPath, ec);
    fs::create_directories(libraryPath, ec);
    for (int tz = 0; tz < level.tiles; ++tz) {
        for (int tx = 0; tx < level.tiles; ++tx) {
            const int tile = tz * level.tiles + tx;
            char stem[16];
            std::snprintf(stem, sizeof stem, "%s%03d", level.stem.c_str(), tile);
            char model[32];
            std::snprintf(model, sizeof model, "%s%03d.a3d", level.name.c_str(), tile);
            WriteModel(TileModel(level, tx, tz, std::string(stem) + "00.bmp"), libraryPath / model);
            for (size_t v = 0; v < level.distances.size(); ++v) {
                char texture[32];
                std::snprintf(texture, sizeof texture, "%s%02d.bmp", stem, int(v));
                WriteTileTexture(level, tx, tz, std::max(256 >> v, 4), shadows, libraryPath / texture);
            }
        }
    }
    int treeModels = 0, rockModels = 0;
    for (const Placed& p : scenery) (p.rock ? rockModels : treeModels) = std::max(p.rock ? rockModels : treeModels, p.model + 1);
    for (int n = 1; n <= std::max(treeModels, 1); ++n)
        WriteModel(TreeModel(std::min(n, 2)), libraryPath / ("0tree" + std::to_string(n) + ".a3d"));
    for (int n = 1; n <= std::max(rockModels, 1); ++n)
        WriteModel(RockModel(std::min(n, 2)), libraryPath / ("0rock" + std::to_string(n) + ".a3d"));
    WriteDecoTexture(libraryPath / kDecoTexture);
    WriteModel(PreviewModel(level), libraryPath / (level.name + "Prev.a3d"));
    WriteThumbnail(level, shadows, libraryPath / (level.name + "THMB.BMP"));
    for (const std::string& name : level.levelModels) {
        if (name != "tower.a3d") Fail("lndmake makes only the level model tower.a3d, not " + name);
        WriteModel(TowerModel(), libraryPath / name);
    }

    std::vector<uint8_t> bytes = file.SaveToBytes();
    const std::string error = kvtool::WriteFileAtomically(lndPath, bytes);
    if (!error.empty()) Fail(error);
}

} // namespace

void CopyLandscape(const fs::path& basePath, const fs::path& lndPath, const std::string& description)
{
    CLandscapeFile file;
    if (file.Load(basePath.string().c_str()) != 1) Fail("cannot read the landscape " + basePath.string());
    Copy(file.m_szDescription, sizeof file.m_szDescription, description, "description");
    const std::vector<uint8_t> bytes = file.SaveToBytes();
    file.Clear();
    const std::string error = kvtool::WriteFileAtomically(lndPath, bytes);
    if (!error.empty()) Fail(error);
}

namespace {

// The name a member of the base library has in the library of another landscape: the members
// named after the base take the library's name; the others keep theirs.
std::string MemberNameFor(const std::string& member, const std::string& base, const std::string& library)
{
    if (member.size() <= base.size() || member.compare(0, base.size(), base) != 0) return member;
    const std::string rest = member.substr(base.size());
    const bool bTile = rest.size() == 7 && std::isdigit(static_cast<unsigned char>(rest[0])) &&
                       std::isdigit(static_cast<unsigned char>(rest[1])) && std::isdigit(static_cast<unsigned char>(rest[2])) &&
                       rest.compare(3, 4, ".a3d") == 0;
    return bTile || rest == "Prev.a3d" || rest == "THMB.BMP" ? library + rest : member;
}

void WriteCountryLandscape(const fs::path& basePath, const fs::path& baseLibrary, const fs::path& lndPath,
                           const std::string& library, const std::string& description, const fs::path& libraryPath)
{
    // The library's name names files and models: a plain name, as the source's.
    if (library.empty() || library.size() > 15 || library.find_first_of("/\\:. ") != std::string::npos)
        Fail("the library name \"" + library + "\" is not a plain name of at most 15 characters");
    CLandscapeFile file;
    if (file.Load(basePath.string().c_str()) != 1) Fail("cannot read the landscape " + basePath.string());
    const std::string base = file.m_szName;
    Copy(file.m_szName, sizeof file.m_szName, library, "library name");
    Copy(file.m_szDescription, sizeof file.m_szDescription, description, "description");
    const std::vector<uint8_t> bytes = file.SaveToBytes();
    file.Clear();
    std::error_code ec;
    fs::remove_all(libraryPath, ec);
    fs::create_directories(libraryPath, ec);
    if (ec) Fail("cannot make the folder " + libraryPath.string());
    size_t nRenamed = 0;
    for (const auto& entry : fs::directory_iterator(baseLibrary)) {
        if (!entry.is_regular_file()) continue;
        const std::string member = entry.path().filename().string();
        const std::string name = MemberNameFor(member, base, library);
        if (name != member) ++nRenamed;
        fs::create_hard_link(entry.path(), libraryPath / name, ec);
        if (ec && !fs::copy_file(entry.path(), libraryPath / name, ec))
            Fail("cannot copy " + entry.path().string() + ": " + ec.message());
    }
    if (!fs::exists(libraryPath / (library + "Prev.a3d")))
        Fail("the library " + baseLibrary.string() + " holds no preview " + base + "Prev.a3d");
    if (nRenamed < 2) Fail("the library " + baseLibrary.string() + " holds no tile models of " + base);
    const std::string error = kvtool::WriteFileAtomically(lndPath, bytes);
    if (!error.empty()) Fail(error);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 8 && std::string(argv[1]) == "--country") {
        try {
            WriteCountryLandscape(argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]);
        } catch (const Failure& f) {
            std::fprintf(stderr, "lndmake: %s\n", f.text.c_str());
            return 1;
        }
        return 0;
    }
    if (argc == 5 && std::string(argv[1]) == "--copy") {
        try {
            CopyLandscape(argv[2], argv[3], argv[4]);
        } catch (const Failure& f) {
            std::fprintf(stderr, "lndmake: %s\n", f.text.c_str());
            return 1;
        }
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: lndmake SOURCE.txt OUTPUT.LND LIBRARY_FOLDER\n"
                             "       lndmake --copy BASE.LND OUTPUT.LND DESCRIPTION\n"
                             "       lndmake --country BASE.LND BASE_LIBRARY_FOLDER OUTPUT.LND LIBRARY DESCRIPTION "
                             "LIBRARY_FOLDER\n");
        return 2;
    }
    try {
        Build(argv[1], argv[2], argv[3]);
    } catch (const Failure& f) {
        std::fprintf(stderr, "lndmake: %s\n", f.text.c_str());
        return 1;
    }
    return 0;
}
