// Resource maps (managed resources by name, restored and invalidated all at once), handle
// maps (objects loaded from files, by name) and the resource set of one device.
#pragma once

#include "ManagedResource.h"

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace tre {

// Names order by their bytes as unsigned values, a prefix first; case matters.
template <class Entry>
class _Resource_Map : public _Managed_Resource<typename Entry::interface_type, std::string> {
    typedef _Managed_Resource<typename Entry::interface_type, std::string> _Base;

public:
    typedef std::map<std::string, Entry> map_type;
    typedef typename map_type::iterator iterator;
    typedef typename map_type::const_iterator const_iterator;

    _Resource_Map() = default;
    explicit _Resource_Map(const _Device_Interface& device) : _Base(device) {}

    std::string describe() const override { return std::string(); }
    // Restores every entry on the map's device; a failure is reported and the next entry
    // follows. The result is that of the last entry.
    HRESULT _Restore() override
    {
        for (auto _F = _Entries.begin(); _F != _Entries.end(); ++_F)
            _Guarded("Resource Map", 60, "_F->second.Restore(Get_Device())", _F->second.Restore(this->Get_Device()));
        return _Last_Error();
    }
    // Invalidates every entry and lets go of the device.
    HRESULT _Invalidate() override
    {
        for (auto _F = _Entries.begin(); _F != _Entries.end(); ++_F)
            _Guarded("Resource Map", 55, "_F->second.Invalidate()", _F->second.Invalidate());
        this->_Device.Release();
        return _Last_Error();
    }
    void Set_Device(const _Device_Interface& device) { this->_Device = device; }

    Entry& operator[](const std::string& name) { return _Entries[name]; }
    iterator find(const std::string& name) { return _Entries.find(name); }
    const_iterator find(const std::string& name) const { return _Entries.find(name); }
    iterator begin() { return _Entries.begin(); }
    iterator end() { return _Entries.end(); }
    const_iterator begin() const { return _Entries.begin(); }
    const_iterator end() const { return _Entries.end(); }
    size_t size() const { return _Entries.size(); }
    bool empty() const { return _Entries.empty(); }

private:
    map_type _Entries;
};

typedef _Resource_Map<_Managed_Texture> _Texture_Map;
typedef _Resource_Map<_Managed_Surface> _Surface_Map;
typedef _Resource_Map<_Managed_Material> _Material_Map;

// The file an object comes from and the object, owned; null until loaded.
template <class T>
class _Resource_Handle {
public:
    _Resource_Handle() : _File("no file") {}
    explicit _Resource_Handle(const std::string& file) : _File(file) {}
    // A copy carries the file; an object is owned by one handle only, so a copy of a
    // loaded handle gets a copy of its object.
    _Resource_Handle(const _Resource_Handle& other) : _File(other._File), _Object(other._Object ? new T(*other._Object) : nullptr) {}
    _Resource_Handle& operator=(const _Resource_Handle& other)
    {
        if (this != &other) {
            T* p = other._Object ? new T(*other._Object) : nullptr;
            delete _Object;
            _Object = p;
            _File = other._File;
        }
        return *this;
    }
    ~_Resource_Handle()
    {
        delete _Object;
        _Object = nullptr;
    }

    std::string _File;
    T* _Object = nullptr;
};

template <class T>
class _Handle_Map {
public:
    typedef std::map<std::string, _Resource_Handle<T>> map_type;

    _Resource_Handle<T>& operator[](const std::string& name) { return _Entries[name]; }
    typename map_type::const_iterator find(const std::string& name) const { return _Entries.find(name); }
    typename map_type::const_iterator begin() const { return _Entries.begin(); }
    typename map_type::const_iterator end() const { return _Entries.end(); }
    size_t size() const { return _Entries.size(); }
    bool empty() const { return _Entries.empty(); }

    // The further object, built after the entries and destroyed before them.
    map_type _Entries;
    T _Spare;
};

// Pixels of an image with the description block of a DDSURFACEDESC2 (124 bytes).
class _Image_Data {
public:
    explicit _Image_Data(uint32_t dwWord = 0) : _Word(dwWord) { _Description.fill(0); }
    _Image_Data(const _Image_Data& other) : _Word(other._Word), _Description(other._Description) {}
    _Image_Data& operator=(const _Image_Data& other)
    {
        _Word = other._Word;
        _Description = other._Description;
        return *this;
    }
    ~_Image_Data()
    {
        delete[] _Pixels;
        _Pixels = nullptr;
        _Description.fill(0);
    }

    uint32_t _Word;
    std::array<uint8_t, 124> _Description;
    uint8_t* _Pixels = nullptr;
};

// A flexible-vertex-format mesh as the spare mesh of a handle map holds it: streams of
// positions, normals, colours and eight texture-coordinate sets beside the packed bytes.
struct _Vertex_Mesh {
    int32_t nVertices = 0;
    uint8_t bRepack = 1;
    std::vector<uint8_t> packed;
    uint32_t dwPackedWord = 0;
    uint32_t dwFormat = 0;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<uint32_t> diffuse;
    std::vector<uint32_t> specular;
    std::array<std::vector<float>, 8> texCoords;

    _Vertex_Mesh() = default;
    _Vertex_Mesh(const _Vertex_Mesh& other) { *this = other; }
    // Takes the format, the packed bytes and the count, and only the streams the format
    // names: positions (0x00E), normals (0x010), diffuse (0x040), specular (0x080) and the
    // first texture-coordinate set (0x100).
    _Vertex_Mesh& operator=(const _Vertex_Mesh& other)
    {
        if (this == &other) return *this;
        positions.clear();
        normals.clear();
        diffuse.clear();
        specular.clear();
        for (auto& t : texCoords) t.clear();
        bRepack = 0;
        dwFormat = other.dwFormat;
        packed = other.packed;
        dwPackedWord = other.dwPackedWord;
        bRepack = other.bRepack;
        nVertices = other.nVertices;
        if (dwFormat & 0x00E) positions = other.positions;
        if (dwFormat & 0x010) normals = other.normals;
        if (dwFormat & 0x040) diffuse = other.diffuse;
        if (dwFormat & 0x080) specular = other.specular;
        if (dwFormat & 0x100) texCoords[0] = other.texCoords[0];
        return *this;
    }
};

// An indexed mesh as the spare mesh of the mesh-handle map holds it.
struct _Indexed_Mesh {
    uint32_t dwWord = 0;
    uint32_t dwPrimitiveType = 0;
    _Vertex_Mesh vertices;
    std::vector<uint16_t> indices;
    std::array<uint8_t, 96> block{};
    uint32_t dwWord2 = 0;
    uint8_t bFlag = 0;
};

// One device's resources: built in this order, destroyed in the reverse order.
template <class Mesh>
class _Basic_Resource_Set {
public:
    _Texture_Map _Textures;
    _Surface_Map _Surfaces;
    _Surface_Map _Surfaces2; // the one Get_Managed_Surface uses
    _Handle_Map<_Image_Data> _Images;
    _Material_Map _Materials;
    _Handle_Map<Mesh> _Meshes;

    // Each map takes the device and restores its entries: the second surface map, the
    // textures, the materials, the first surface map. Always S_OK.
    HRESULT Restore(const _Device_Interface& device)
    {
        Restore_Map(_Surfaces2, device);
        Restore_Map(_Textures, device);
        Restore_Map(_Materials, device);
        Restore_Map(_Surfaces, device);
        _Last_Error() = 0;
        return S_OK;
    }
    HRESULT Invalidate()
    {
        _Last_Error() = _Surfaces2._Invalidate();
        _Last_Error() = _Textures._Invalidate();
        _Last_Error() = _Materials._Invalidate();
        _Last_Error() = _Surfaces._Invalidate();
        _Last_Error() = 0;
        return S_OK;
    }

private:
    template <class Map>
    static void Restore_Map(Map& map, const _Device_Interface& device)
    {
        if (device.Is_Empty()) {
            _Last_Error() = E_FAIL;
            return;
        }
        map.Set_Device(device);
        _Last_Error() = map._Restore();
    }
};

typedef _Basic_Resource_Set<_Indexed_Mesh> _Resource_Set;

} // namespace tre
