/*
 * Turns the text of a model description into a Model tree of nodes and materials, which WriteA3d
 * then writes out as an A3D file. ParseModelDescription runs a Parser over the text line by line:
 * each line is cut into tokens, its first word picks the handler, and the handler takes the
 * remaining tokens in order. A stack of open nodes and a pointer to the open material say where a
 * line belongs, so nodes nest until their "end" and a material must be declared before a face can
 * name it. Shapes such as boxes and spheres become plain triangles here. The first error throws a
 * ParseError, which ends the parse and is reported with its line number.
 */
#include "ModelDescription.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace a3d {

// Adds to the stored flags those that follow from the node's content, so a list and its flag
// cannot disagree. The parser stores only NODE_UNLIT itself: an unlit node with two keys gives
// NODE_UNLIT | NODE_KEYS. The writer hands the result to AddFlags before it fills in the switch
// and the matrix.
uint32_t Node::FileFlags() const
{
    uint32_t result = flags;
    if (lod)
        result |= NODE_LOD;
    if (frame)
        result |= NODE_FRAME;
    if (!lights.empty())
        result |= NODE_LIGHTS;
    if (!points.empty())
        result |= NODE_POINTS;
    if (hasMatrix)
        result |= NODE_MATRIX;
    if (!keys.empty())
        result |= NODE_KEYS;
    return result;
}

namespace {

// A plain aggregate, so that it can be built from a brace list; Point relies on the fixed
// evaluation order of such a list.
struct Vec3 {
    float x, y, z;
};

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// For a triangle, the cross product of its edges p0 to p1 and p0 to p2 points to the side from
// which the corners run clockwise, and its length is twice the triangle's area. The shape builders
// use both facts.
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Scales v to length 1 in place. A vector shorter than 1e-12 is left as it was and gives false,
// which callers turn into an error: no area for a face, no axis for a turn.
bool Normalise(Vec3& v)
{
    float length = std::sqrt(Dot(v, v));
    if (length < 1e-12f)
        return false;
    v = {v.x / length, v.y / length, v.z / length};
    return true;
}

// Thrown by Fail and caught in ParseModelDescription, which puts the line number in front of the
// text.
struct ParseError {
    std::string text;
};

// The table is built once, on the first call. Its names must be in lower case, because
// ParseMaterialLine lowers a flag before it looks it up.
const std::map<std::string, uint32_t>& MaterialFlagNames()
{
    static const std::map<std::string, uint32_t> names = {
        {"colorkey", 0x4},      {"alpha", 0x8},         {"playercolour", 0x10}, {"animated", 0x20},
        {"clampu", 0x100},      {"clampv", 0x200},      {"mirroru", 0x400},     {"mirrorv", 0x800},
        {"decal", 0x1000},      {"doublesided", 0x2000}, {"sharetexture", 0x4000}, {"zwrite", 0x8000},
        {"additive", 0x10000},  {"playertexture", 0x20000},
    };
    return names;
}

// Holds the state of one parse: the tokens of the current line, the next token to take and the
// line count. An object is good for one Run.
class Parser {
public:
    explicit Parser(const std::string& text) : m_text(text) {}

    // Gives back the finished model or throws; there is no partial result, since the unfinished
    // model is freed as the exception leaves.
    std::unique_ptr<Model> Run()
    {
        auto model = std::make_unique<Model>();
        m_model = model.get();
        // The path from the root to the innermost open node. The raw pointers stay valid while the
        // children lists grow, because each node is held by a unique_ptr and does not move itself.
        std::vector<Node*> open;
        // Not null while a material is open. It points into the materials vector, which grows only
        // when no material is open, so it cannot be left dangling.
        Material* material = nullptr;
        std::istringstream lines(m_text);
        std::string line;
        while (std::getline(lines, line)) {
            // Counted before anything can fail, and for blank and comment lines too, so that the
            // number in an error matches the text file.
            ++m_line;
            Tokenise(line);
            if (m_tokens.empty())
                continue;
            // Only the line's first word is lowered here. Names keep their case, so "Steel" and
            // "steel" are two materials.
            const std::string word = Lower(Next());
            // An open material takes every line up to its "end", so this must come before the node
            // words: otherwise its "end" would close a node or fail.
            if (material) {
                ParseMaterialLine(word, *material);
                if (word == "end")
                    material = nullptr;
                continue;
            }
            if (word == "material") {
                if (!open.empty())
                    Fail("materials belong to the model, not inside a node");
                Material m;
                m.name = NextWord("material name");
                // Faces find a material by its name, so a second one of the same name could never
                // be reached.
                for (const Material& other : m_model->materials)
                    if (other.name == m.name)
                        Fail("material \"" + m.name + "\" is declared twice");
                m_model->materials.push_back(m);
                material = &m_model->materials.back();
                EndOfLine();
            } else if (word == "node") {
                auto node = std::make_unique<Node>();
                // The name may be left out; the node then keeps an empty one.
                if (HasMore())
                    node->name = Next();
                EndOfLine();
                // Taken before the move below, which leaves the unique_ptr empty.
                Node* raw = node.get();
                // With no node open, this is the root, and a second one is refused. Otherwise the
                // new node becomes a child of the innermost open node.
                if (open.empty()) {
                    if (m_model->root)
                        Fail("a model has one root node");
                    m_model->root = std::move(node);
                } else {
                    open.back()->children.push_back(std::move(node));
                }
                open.push_back(raw);
            } else if (word == "end") {
                if (open.empty())
                    Fail("\"end\" without an open node or material");
                open.pop_back();
                EndOfLine();
            } else if (open.empty()) {
                Fail("\"" + word + "\" must stand inside a node");
            } else {
                ParseNodeLine(word, *open.back());
            }
        }
        // The text has run out, so an error from here on carries the number of the last line, or 0
        // for an empty text.
        if (material)
            Fail("material \"" + material->name + "\" is not closed with \"end\"");
        if (!open.empty())
            Fail("node \"" + open.back()->name + "\" is not closed with \"end\"");
        if (!m_model->root)
            Fail("the description holds no node");
        return model;
    }

    // The line last read, counted from 1; still valid after Run has thrown.
    int Line() const { return m_line; }

private:
    // Never returns, which lets a function such as MaterialIndex end in a call to it without a
    // return value.
    [[noreturn]] void Fail(const std::string& why) { throw ParseError{why}; }

    static std::string Lower(std::string s)
    {
        // The cast matters: tolower is undefined for a negative char other than EOF, which a
        // letter outside ASCII may be.
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    // Replaces the tokens with those of the line. A quoted token may hold spaces and '#', and ""
    // gives an empty token, which is not the same as a missing one. For example, node "left wheel"
    // # spare gives the two tokens node and left wheel.
    void Tokenise(const std::string& line)
    {
        m_tokens.clear();
        m_next = 0;
        size_t i = 0;
        while (i < line.size()) {
            char c = line[i];
            if (c == '#')
                break;
            // A carriage return counts as space as well, so lines that end in CR LF read the same.
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
                continue;
            }
            std::string token;
            if (c == '"') {
                size_t close = line.find('"', i + 1);
                if (close == std::string::npos)
                    Fail("a quoted name is not closed");
                token = line.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                // A '#' ends a bare token even without a space before it: box#1 gives box, and the
                // rest is a comment.
                while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '#')
                    token += line[i++];
            }
            m_tokens.push_back(token);
        }
    }

    bool HasMore() const { return m_next < m_tokens.size(); }
    std::string Next()
    {
        if (!HasMore())
            Fail("the line ends too early");
        return m_tokens[m_next++];
    }
    // Like Next, but the error names what was expected; the number readers pass their own
    // description through here.
    std::string NextWord(const char* what)
    {
        if (!HasMore())
            Fail(std::string("missing ") + what);
        return Next();
    }
    // Refuses leftover tokens, so a value too many on a line is an error and is not silently
    // dropped.
    void EndOfLine()
    {
        if (HasMore())
            Fail("unexpected \"" + m_tokens[m_next] + "\" at the end of the line");
    }

    float Float(const char* what)
    {
        std::string token = NextWord(what);
        char* end = nullptr;
        float value = std::strtof(token.c_str(), &end);
        // The whole token must be a number: "1.5x" fails, as does an empty token. The finite check
        // turns away "inf" and "nan", which strtof accepts, and values too large for a float.
        if (end == token.c_str() || *end != 0 || !std::isfinite(value))
            Fail(std::string("\"") + token + "\" is not a number (" + what + ")");
        return value;
    }
    // Reads a whole number from low to high, both included. Base 0 takes the C notations, so 0x10
    // is 16 and 010 is 8.
    int64_t Integer(const char* what, int64_t low, int64_t high)
    {
        std::string token = NextWord(what);
        char* end = nullptr;
        long long value = std::strtoll(token.c_str(), &end, 0);
        if (end == token.c_str() || *end != 0)
            Fail(std::string("\"") + token + "\" is not a whole number (" + what + ")");
        // Catches overflow too: strtoll then returns its largest or smallest value, which lies
        // outside every range asked for here.
        if (value < low || value > high)
            Fail(std::string(what) + " " + token + " is out of range");
        return value;
    }
    // A brace list is evaluated from left to right, so the three tokens land in x, y and z. The
    // arguments of an ordinary call would have no such fixed order.
    Vec3 Point(const char* what) { return {Float(what), Float(what), Float(what)}; }
    // Packs red into the lowest byte: 255 128 0 gives 0x000080FF. The top byte stays 0.
    uint32_t Colour(const char* what)
    {
        // Three statements, because the operands of | may be evaluated in any order and each read
        // takes a token.
        uint32_t r = uint32_t(Integer(what, 0, 255));
        uint32_t g = uint32_t(Integer(what, 0, 255));
        uint32_t b = uint32_t(Integer(what, 0, 255));
        return r | (g << 8) | (b << 16);
    }

    // Handles one line inside a material. A setting given twice keeps its last value, except for
    // flags, which add up.
    void ParseMaterialLine(const std::string& word, Material& m)
    {
        if (word == "end") {
            EndOfLine();
        } else if (word == "colour" || word == "color") {
            m.colour = Colour("colour");
        } else if (word == "specular") {
            m.specular = Colour("specular colour");
        } else if (word == "emissive") {
            m.emissive = Colour("emissive colour");
        } else if (word == "power") {
            m.power = uint32_t(Integer("power", 0, 0xFFFFFFFFLL));
        } else if (word == "ramp") {
            m.rampSize = uint32_t(Integer("ramp size", 0, 0xFFFFFFFFLL));
        } else if (word == "texture") {
            m.texture = NextWord("texture name");
            if (m.texture.size() > 13)
                Fail("texture name \"" + m.texture + "\" is longer than 13 characters");
        } else if (word == "flags") {
            // Takes any number of names or numbers and joins their bits: "alpha additive" gives
            // 0x8 | 0x10000 = 0x10008.
            while (HasMore()) {
                std::string flag = Lower(Next());
                auto found = MaterialFlagNames().find(flag);
                if (found != MaterialFlagNames().end()) {
                    m.flags |= found->second;
                } else {
                    char* end = nullptr;
                    unsigned long long bits = std::strtoull(flag.c_str(), &end, 0);
                    // What is not a known name must be a number in full and fit into 32 bits.
                    if (end == flag.c_str() || *end != 0 || bits > 0xFFFFFFFFULL)
                        Fail("unknown material flag \"" + flag + "\"");
                    m.flags |= uint32_t(bits);
                }
            }
        } else {
            Fail("unknown material line \"" + word + "\"");
        }
        EndOfLine();
    }

    // The index follows the order of declaration, and WriteA3d keeps that order in the root's
    // list, so the number can go into a face as it is.
    int32_t MaterialIndex(const std::string& name)
    {
        for (size_t i = 0; i < m_model->materials.size(); ++i)
            if (m_model->materials[i].name == name)
                return int32_t(i);
        Fail("material \"" + name + "\" is not declared (declare materials before the nodes)");
    }

    // Adds a triangle of three new vertices that share the face's normal, or the
    // given vertex normals when there are any.
    void AddTriangle(Node& node, const Vec3 p[3], const float uv[3][2], int32_t material, const Vec3* normals = nullptr)
    {
        // The winding of p decides the front, so callers put the corners in order first. The face
        // always keeps this flat normal, even where the vertices get smooth ones.
        Vec3 n = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
        if (!Normalise(n))
            Fail("a face has no area");
        // The new vertices go behind those already in the node: with 6 present, the corners are 6,
        // 7 and 8. Vertices are not shared between triangles, so neighbours can differ in normal
        // and texture coordinates.
        int32_t first = int32_t(node.vertices.size());
        for (int i = 0; i < 3; ++i) {
            Vertex v;
            v.x = p[i].x; v.y = p[i].y; v.z = p[i].z;
            Vec3 vn = normals ? normals[i] : n;
            v.nx = vn.x; v.ny = vn.y; v.nz = vn.z;
            v.tu = uv[i][0]; v.tv = uv[i][1];
            node.vertices.push_back(v);
        }
        Face f;
        for (int i = 0; i < 3; ++i)
            f.corner[i] = first + i;
        f.nx = n.x; f.ny = n.y; f.nz = n.z;
        f.material = material;
        node.faces.push_back(f);
    }

    // Corners in order around the quad, from the bottom left (texture corner u0,
    // v1) over the top left (u0, v0); the winding is turned so that the front
    // faces the given outward direction (clockwise seen from the front).
    void AddQuad(Node& node, Vec3 c0, Vec3 c1, Vec3 c2, Vec3 c3, Vec3 outward, int32_t material,
                 float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1)
    {
        const float uvs[4][2] = {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}};
        Vec3 corners[4] = {c0, c1, c2, c3};
        int order[4] = {0, 1, 2, 3};
        // Taken from the first three corners, so the quad is expected to be flat. AddBox and the
        // "quad" line both pass corners that already agree with outward, so for them the order
        // stays 0, 1, 2, 3.
        Vec3 n = Cross(Sub(c1, c0), Sub(c2, c0));
        if (Dot(n, outward) < 0) {
            order[1] = 3;
            order[3] = 1;
        }
        // Both triangles share the diagonal from the first corner to the third.
        const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const auto& t : tris) {
            Vec3 p[3];
            float uv[3][2];
            for (int i = 0; i < 3; ++i) {
                p[i] = corners[order[t[i]]];
                uv[i][0] = uvs[t[i]][0];
                uv[i][1] = uvs[t[i]][1];
            }
            AddTriangle(node, p, uv, material);
        }
    }

    // Adds six quads around the centre c, 12 triangles and 36 vertices in all. Size is the full
    // extent: a size of 2 around 0 reaches from -1 to 1.
    void AddBox(Node& node, int32_t material, Vec3 c, Vec3 size)
    {
        float hx = size.x / 2, hy = size.y / 2, hz = size.z / 2;
        if (hx <= 0 || hy <= 0 || hz <= 0)
            Fail("a box needs three sizes above 0");
        // Picks a corner by its signs: at(-1, 1, -1) is the left top front one.
        auto at = [&](float sx, float sy, float sz) { return Vec3{c.x + sx * hx, c.y + sy * hy, c.z + sz * hz}; };
        // front (-z), back (+z), left (-x), right (+x), bottom (-y), top (+y); each
        // from its bottom left corner clockwise, as seen from outside, so that a
        // texture stands upright on the sides.
        AddQuad(node, at(-1, -1, -1), at(-1, 1, -1), at(1, 1, -1), at(1, -1, -1), {0, 0, -1}, material);
        AddQuad(node, at(1, -1, 1), at(1, 1, 1), at(-1, 1, 1), at(-1, -1, 1), {0, 0, 1}, material);
        AddQuad(node, at(-1, -1, 1), at(-1, 1, 1), at(-1, 1, -1), at(-1, -1, -1), {-1, 0, 0}, material);
        AddQuad(node, at(1, -1, -1), at(1, 1, -1), at(1, 1, 1), at(1, -1, 1), {1, 0, 0}, material);
        AddQuad(node, at(-1, -1, 1), at(-1, -1, -1), at(1, -1, -1), at(1, -1, 1), {0, -1, 0}, material);
        AddQuad(node, at(-1, 1, -1), at(-1, 1, 1), at(1, 1, 1), at(1, 1, -1), {0, 1, 0}, material);
    }

    // A sphere of slices around y and stacks from pole to pole; the texture wraps it once
    // as a map: u from longitude -180 degrees (the -z side's left, seen from outside), v from
    // latitude 90 (the top) to -90. The point at longitude L and latitude B lies at
    // c + radius x (cos B sin L, sin B, cos B cos L).
    void AddSphere(Node& node, int32_t material, Vec3 c, float radius, int slices, int stacks)
    {
        // The caller has already limited slices to 3 or more and stacks to 2 or more, so the
        // divisions below are sound.
        if (radius <= 0)
            Fail("a sphere needs a radius above 0");
        const float pi = 3.14159265358979f;
        // Gives the grid point of slice i and stack j, and its unit normal, which for a sphere is
        // the direction from the centre.
        auto at = [&](int i, int j, Vec3* pNormal) {
            const float lon = -pi + 2 * pi * float(i) / float(slices), lat = pi / 2 - pi * float(j) / float(stacks);
            Vec3 n{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
            *pNormal = n;
            return Vec3{c.x + radius * n.x, c.y + radius * n.y, c.z + radius * n.z};
        };
        for (int j = 0; j < stacks; ++j)
            for (int i = 0; i < slices; ++i) {
                Vec3 n[4];
                // The cell's corners: top left, top right, bottom right, bottom left. The column i
                // + 1 = slices lies on the first one again but has u = 1, so the texture closes at
                // the seam without running backwards.
                const Vec3 p[4] = {at(i, j, &n[0]), at(i + 1, j, &n[1]), at(i + 1, j + 1, &n[2]), at(i, j + 1, &n[3])};
                const float u0 = float(i) / float(slices), u1 = float(i + 1) / float(slices);
                const float v0 = float(j) / float(stacks), v1 = float(j + 1) / float(stacks);
                const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
                const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
                // With the pole triangles left out, a sphere has slices x (2 x stacks - 2)
                // triangles: 8 slices and 4 stacks give 48.
                for (int t = 0; t < 2; ++t) {
                    // A pole's triangle of no area is left out.
                    if ((j == 0 && t == 0) || (j == stacks - 1 && t == 1))
                        continue;
                    // In the top row the cell's two upper corners meet at the pole, in the bottom
                    // row its two lower ones. They are skipped by index because the rounded cosine
                    // there need not be exactly 0, so the area check in AddTriangle could not be
                    // relied on to find them.
                    Vec3 q[3], nq[3];
                    float uvq[3][2];
                    for (int k = 0; k < 3; ++k) {
                        q[k] = p[tris[t][k]];
                        nq[k] = n[tris[t][k]];
                        uvq[k][0] = uv[tris[t][k]][0];
                        uvq[k][1] = uv[tris[t][k]][1];
                    }
                    // Three times the way from the centre to the middle of the triangle; only its
                    // direction counts.
                    const Vec3 outward{q[0].x + q[1].x + q[2].x - 3 * c.x, q[0].y + q[1].y + q[2].y - 3 * c.y,
                                       q[0].z + q[1].z + q[2].z - 3 * c.z};
                    if (Dot(Cross(Sub(q[1], q[0]), Sub(q[2], q[0])), outward) < 0) {
                        // Two corners change places to turn the front outwards. Normals and
                        // texture coordinates must move along, or they would belong to the wrong
                        // points.
                        std::swap(q[1], q[2]);
                        std::swap(nq[1], nq[2]);
                        std::swap(uvq[1], uvq[2]);
                    }
                    AddTriangle(node, q, uvq, material, nq);
                }
            }
    }

    // Adds an upright cylinder around y, with c at its middle. Each side has two wall triangles
    // and one in each cap, so 8 sides make 32 triangles.
    void AddCylinder(Node& node, int32_t material, Vec3 c, float radius, float height, int sides)
    {
        if (radius <= 0 || height <= 0)
            Fail("a cylinder needs a radius and a height above 0");
        const float pi = 3.14159265358979f;
        float y0 = c.y - height / 2, y1 = c.y + height / 2;
        for (int i = 0; i < sides; ++i) {
            float a0 = 2 * pi * float(i) / float(sides), a1 = 2 * pi * float(i + 1) / float(sides);
            // The wall normals at the side's two edges. Neighbouring sides compute the same normal
            // at their common edge, so the wall is shaded as round.
            Vec3 n0{std::sin(a0), 0, std::cos(a0)}, n1{std::sin(a1), 0, std::cos(a1)};
            Vec3 b0{c.x + radius * n0.x, y0, c.z + radius * n0.z}, b1{c.x + radius * n1.x, y0, c.z + radius * n1.z};
            Vec3 t0{b0.x, y1, b0.z}, t1{b1.x, y1, b1.z};
            float u0 = float(i) / float(sides), u1 = float(i + 1) / float(sides);
            // side: smooth normals around; clockwise seen from outside
            Vec3 outward{(n0.x + n1.x) / 2, 0, (n0.z + n1.z) / 2};
            // The wall's rectangle is split along the diagonal from t0 to b1; each half is turned
            // outwards on its own. The texture wraps the wall once, with v = 0 at the top.
            Vec3 p[3] = {t0, t1, b1};
            float uv[3][2] = {{u0, 0}, {u1, 0}, {u1, 1}};
            Vec3 ns[3] = {n0, n1, n1};
            if (Dot(Cross(Sub(p[1], p[0]), Sub(p[2], p[0])), outward) < 0) {
                std::swap(p[1], p[2]);
                std::swap(uv[1], uv[2]);
                std::swap(ns[1], ns[2]);
            }
            AddTriangle(node, p, uv, material, ns);
            Vec3 q[3] = {t0, b1, b0};
            float uvq[3][2] = {{u0, 0}, {u1, 1}, {u0, 1}};
            Vec3 nq[3] = {n0, n1, n0};
            if (Dot(Cross(Sub(q[1], q[0]), Sub(q[2], q[0])), outward) < 0) {
                std::swap(q[1], q[2]);
                std::swap(uvq[1], uvq[2]);
                std::swap(nq[1], nq[2]);
            }
            AddTriangle(node, q, uvq, material, nq);
            // caps
            for (int cap = 0; cap < 2; ++cap) {
                // Cap 0 is the bottom, facing down, and cap 1 the top, facing up.
                float y = cap ? y1 : y0;
                Vec3 up{0, cap ? 1.0f : -1.0f, 0};
                Vec3 r[3] = {{c.x, y, c.z}, {b0.x, y, b0.z}, {b1.x, y, b1.z}};
                // The cap shows a round cut of the texture, its centre at (0.5, 0.5): the rim
                // point at angle 0 has the normal (0, 0, 1) and so gets (0.5, 0).
                float uvr[3][2] = {{0.5f, 0.5f}, {0.5f + n0.x / 2, 0.5f - n0.z / 2}, {0.5f + n1.x / 2, 0.5f - n1.z / 2}};
                if (Dot(Cross(Sub(r[1], r[0]), Sub(r[2], r[0])), up) < 0) {
                    std::swap(r[1], r[2]);
                    std::swap(uvr[1], uvr[2]);
                }
                // No normals are passed, so the cap is shaded flat, with a hard edge against the
                // wall.
                AddTriangle(node, r, uvr, material);
            }
        }
    }

    // Reads the type, then settings in any order until the line ends. A setting left out keeps the
    // default of Light.
    void ParseLight(Node& node)
    {
        Light light;
        std::string type = Lower(NextWord("light type"));
        if (type == "point")
            light.type = 1;
        else if (type == "spot")
            light.type = 2;
        else if (type == "directional")
            light.type = 3;
        else if (type == "parallel")
            light.type = 4;
        else
            Fail("unknown light type \"" + type + "\" (point, spot, directional, parallel)");
        // Kept apart until the loop is over: Colour writes a whole value with an empty top byte,
        // so a colour after the alpha would wipe it out.
        uint32_t alpha = 0;
        while (HasMore()) {
            std::string key = Lower(Next());
            if (key == "colour" || key == "color") {
                light.colour = Colour("light colour");
            } else if (key == "alpha") {
                alpha = uint32_t(Integer("light alpha", 0, 255));
            } else if (key == "position") {
                Vec3 p = Point("light position");
                light.position[0] = p.x; light.position[1] = p.y; light.position[2] = p.z;
            } else if (key == "direction") {
                Vec3 d = Point("light direction");
                light.direction[0] = d.x; light.direction[1] = d.y; light.direction[2] = d.z;
            } else if (key == "range") {
                light.range = Float("light range");
            } else if (key == "attenuation") {
                for (float& a : light.attenuation)
                    a = Float("light attenuation");
            } else if (key == "theta") {
                light.theta = Float("light theta");
            } else if (key == "phi") {
                light.phi = Float("light phi");
            } else {
                Fail("unknown light setting \"" + key + "\"");
            }
        }
        // Alpha goes into the top byte, 128 giving 0x80000000. Without an alpha setting that byte
        // becomes 0.
        light.colour = (light.colour & 0xFFFFFF) | (alpha << 24);
        node.lights.push_back(light);
    }

    void ParseKey(Node& node)
    {
        Key key;
        int64_t time = Integer("key time", 0, 0xFFFFFFFFLL);
        key.time = uint32_t(time);
        // Times must rise strictly, so equal ones are refused too; the first key may stand at any
        // time.
        if (!node.keys.empty() && key.time <= node.keys.back().time)
            Fail("key times must rise");
        while (HasMore()) {
            std::string what = Lower(Next());
            if (what == "position") {
                Vec3 p = Point("key position");
                key.position[0] = p.x; key.position[1] = p.y; key.position[2] = p.z;
            } else if (what == "scale") {
                Vec3 s = Point("key scale");
                key.scale[0] = s.x; key.scale[1] = s.y; key.scale[2] = s.z;
            } else if (what == "rotation") {
                // Four numbers, the scalar part first, in the same order as "turn" fills them
                // below. If a line has both, the later one wins.
                for (float& q : key.rotation)
                    q = Float("key rotation");
            } else if (what == "turn") {
                Vec3 axis = Point("turn axis");
                float degrees = Float("turn angle");
                if (!Normalise(axis))
                    Fail("a turn needs an axis");
                // A quaternion holds half the angle, hence 360 and not 180. A turn of 90 degrees
                // about (0, 1, 0) gives half = 0.785 and the rotation (0.707, 0, 0.707, 0).
                float half = degrees * 3.14159265358979f / 360.0f;
                key.rotation[0] = std::cos(half);
                key.rotation[1] = axis.x * std::sin(half);
                key.rotation[2] = axis.y * std::sin(half);
                key.rotation[3] = axis.z * std::sin(half);
            } else {
                Fail("unknown key setting \"" + what + "\"");
            }
        }
        node.keys.push_back(key);
    }

    // Handles one line inside a node. Each branch takes just the tokens it needs, and the closing
    // EndOfLine refuses the rest.
    void ParseNodeLine(const std::string& word, Node& node)
    {
        if (word == "unlit") {
            node.flags |= NODE_UNLIT;
        } else if (word == "lod") {
            node.lod = true;
            node.lodThreshold = Float("level-of-detail threshold");
        } else if (word == "frame") {
            node.frame = true;
            node.frameNumber = int32_t(Integer("frame number", 0, 0x7FFFFFFF));
            node.framePeriod = int32_t(Integer("frame period", 1, 0x7FFFFFFF));
        } else if (word == "vertex") {
            Vertex v;
            v.x = Float("x"); v.y = Float("y"); v.z = Float("z");
            v.nx = Float("normal x"); v.ny = Float("normal y"); v.nz = Float("normal z");
            v.tu = Float("u"); v.tv = Float("v");
            node.vertices.push_back(v);
        } else if (word == "face") {
            Face f;
            for (int32_t& c : f.corner) {
                c = int32_t(Integer("corner", 0, 0x7FFFFFFF));
                // Only vertices already in the node can be named, so they must come before the
                // face. Those made by shapes count as well: after one box, the next "vertex" line
                // has the index 36.
                if (size_t(c) >= node.vertices.size())
                    Fail("corner " + std::to_string(c) + " names no vertex of this node");
            }
            f.material = MaterialIndex(NextWord("material"));
            auto at = [&](int i) {
                const Vertex& v = node.vertices[size_t(f.corner[i])];
                return Vec3{v.x, v.y, v.z};
            };
            // The face's normal comes from the order of its corners, not from the normals given
            // with the vertices, which are kept as written.
            Vec3 n = Cross(Sub(at(1), at(0)), Sub(at(2), at(0)));
            if (!Normalise(n))
                Fail("a face has no area");
            f.nx = n.x; f.ny = n.y; f.nz = n.z;
            node.faces.push_back(f);
        } else if (word == "box") {
            int32_t m = MaterialIndex(NextWord("material"));
            Vec3 c = Point("box centre");
            Vec3 s = Point("box size");
            AddBox(node, m, c, s);
        } else if (word == "quad") {
            int32_t m = MaterialIndex(NextWord("material"));
            Vec3 p[4];
            for (Vec3& q : p)
                q = Point("quad corner");
            // The quad's own normal serves as the outward direction, so AddQuad never turns it:
            // the order of the corners in the description decides which side is the front.
            Vec3 n = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
            // Without "uv" the quad shows the whole texture, from (0, 0) at the top left to (1, 1)
            // at the bottom right.
            float uv[4] = {0, 0, 1, 1};
            if (HasMore()) {
                if (Lower(Next()) != "uv")
                    Fail("a quad ends with its corners or with \"uv U0 V0 U1 V1\"");
                for (float& f : uv)
                    f = Float("texture coordinate");
            }
            AddQuad(node, p[0], p[1], p[2], p[3], n, m, uv[0], uv[1], uv[2], uv[3]);
        } else if (word == "cylinder") {
            int32_t m = MaterialIndex(NextWord("material"));
            Vec3 c = Point("cylinder centre");
            float radius = Float("cylinder radius");
            float height = Float("cylinder height");
            // Three sides are the fewest that enclose a volume, and AddCylinder divides by this
            // number.
            int sides = int(Integer("cylinder sides", 3, 256));
            AddCylinder(node, m, c, radius, height, sides);
        } else if (word == "sphere") {
            int32_t m = MaterialIndex(NextWord("material"));
            Vec3 c = Point("sphere centre");
            float radius = Float("sphere radius");
            int slices = int(Integer("sphere slices", 3, 256));
            int stacks = int(Integer("sphere stacks", 2, 256));
            AddSphere(node, m, c, radius, slices, stacks);
        } else if (word == "point") {
            NamedPoint p;
            p.name = NextWord("point name");
            // An empty name can get this far as "". Too long a name is refused here and not left
            // to the writer's bounded copy.
            if (p.name.empty() || p.name.size() > 15)
                Fail("point name \"" + p.name + "\" must have 1 to 15 characters");
            Vec3 at = Point("point position");
            p.x = at.x; p.y = at.y; p.z = at.z;
            node.points.push_back(p);
        } else if (word == "light") {
            ParseLight(node);
        } else if (word == "matrix") {
            node.hasMatrix = true;
            for (float& v : node.matrix)
                v = Float("matrix value");
        } else if (word == "key") {
            ParseKey(node);
        } else {
            Fail("unknown node line \"" + word + "\"");
        }
        EndOfLine();
    }

    // A reference, so the text must outlive the parser; ParseModelDescription keeps both within
    // one call.
    const std::string& m_text;
    Model* m_model = nullptr;
    std::vector<std::string> m_tokens;
    size_t m_next = 0;
    int m_line = 0;
};

} // namespace

std::unique_ptr<Model> ParseModelDescription(const std::string& text, std::string& error)
{
    Parser parser(text);
    try {
        return parser.Run();
    } catch (const ParseError& e) {
        error = "line " + std::to_string(parser.Line()) + ": " + e.text;
        return nullptr;
    }
}

} // namespace a3d
