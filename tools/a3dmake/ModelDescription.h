// A model as the model writer holds it: a tree of nodes with meshes, the root's
// material list, switch values, named points, lights, an animation matrix and key
// frames. It is read from a small text description and written as an A3D file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace a3d {

constexpr uint32_t NODE_LOD = 0x01;
constexpr uint32_t NODE_FRAME = 0x02;
constexpr uint32_t NODE_LIGHTS = 0x04;
constexpr uint32_t NODE_POINTS = 0x08;
constexpr uint32_t NODE_MATRIX = 0x10;
constexpr uint32_t NODE_KEYS = 0x20;
constexpr uint32_t NODE_UNLIT = 0x40;

struct Vertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    float tu = 0, tv = 0;
};

struct Face {
    int32_t corner[3] = {0, 0, 0};
    float nx = 0, ny = 0, nz = 0;
    int32_t material = 0;
};

// The 42-byte material record; the defaults are those of a new description.
struct Material {
    std::string name;          // used only inside the description
    uint32_t colour = 0xFFFFFF;
    uint32_t specular = 0xFFFFFF;
    uint32_t emissive = 0;
    uint32_t power = 16;
    uint32_t rampSize = 4;
    uint32_t flags = 0;
    std::string texture;       // empty: untextured; at most 13 characters
};

struct NamedPoint {
    std::string name;          // at most 15 characters
    float x = 0, y = 0, z = 0;
};

// The 56-byte light record, with the defaults of a new light.
struct Light {
    int32_t type = 1;          // 1 point, 2 spot, 3 directional, 4 parallel point
    uint32_t colour = 0x808080;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 1};
    float range = 100;
    float attenuation[3] = {0, 1, 0};
    float theta = 30;
    float phi = 60;
};

struct Key {
    uint32_t time = 0;
    float position[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    float rotation[4] = {1, 0, 0, 0};   // quaternion w, x, y, z
};

struct Node {
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<Face> faces;
    std::vector<std::unique_ptr<Node>> children;
    uint32_t flags = 0;                 // bits beyond the blocks below (unlit)
    bool lod = false;
    float lodThreshold = 0;
    bool frame = false;
    int32_t frameNumber = 0;
    int32_t framePeriod = 0;
    std::vector<NamedPoint> points;
    std::vector<Light> lights;
    bool hasMatrix = false;
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<Key> keys;

    // The flag word written to the file: the stored bits plus one bit per block.
    uint32_t FileFlags() const;
};

struct Model {
    std::vector<Material> materials;    // the root's list; every face indexes it
    std::unique_ptr<Node> root;
};

// Reads a description; on failure returns null and sets error to "line N: why".
std::unique_ptr<Model> ParseModelDescription(const std::string& text, std::string& error);

// The bytes of an A3D file of version 11.
std::vector<uint8_t> WriteA3d(const Model& model);

} // namespace a3d
