// The resource-root stream: six sections (textures, two surface maps, materials, mesh
// handles, image handles) of little-endian 32-bit counts, length-prefixed texts and
// resource records that begin with the magic 0x12345678. Read only.
#pragma once

#include "ResourceMap.h"

#include <cstring>
#include <istream>
#include <stdexcept>
#include <string>

namespace tre {

class file_io_error : public std::runtime_error {
public:
    explicit file_io_error(const std::string& message) : std::runtime_error(message) {}
};

class read_error : public file_io_error {
public:
    explicit read_error(const std::string& message) : file_io_error(message) {}
};

namespace stream_detail {

inline bool Good(const std::istream& in) { return !in.fail() && !in.bad(); }

inline int32_t ReadInt(std::istream& in)
{
    unsigned char b[4] = {0, 0, 0, 0};
    in.read(reinterpret_cast<char*>(b), 4);
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

// L bytes when the stream is good and L is above 0, read in chunks so that a length
// larger than the file costs no more memory than the file holds; the text ends at the
// first zero byte.
inline std::string ReadTextBytes(std::istream& in, int32_t nLength)
{
    std::string bytes;
    if (!Good(in) || nLength <= 0) return bytes;
    size_t nLeft = size_t(nLength);
    char chunk[4096];
    while (nLeft > 0) {
        size_t n = nLeft < sizeof chunk ? nLeft : sizeof chunk;
        in.read(chunk, std::streamsize(n));
        bytes.append(chunk, size_t(in.gcount()));
        if (size_t(in.gcount()) < n) break;
        nLeft -= n;
    }
    size_t nZero = bytes.find('\0');
    if (nZero != std::string::npos) bytes.resize(nZero);
    return bytes;
}

inline std::string ReadText(std::istream& in)
{
    int32_t nLength = ReadInt(in);
    return ReadTextBytes(in, nLength);
}

// Magic and the unused byte; false when the record ends after the magic.
inline bool ReadRecordHead(std::istream& in)
{
    uint32_t dwMagic = uint32_t(ReadInt(in));
    if (!Good(in) || dwMagic != 0x12345678u) throw read_error("basic resource");
    char unused = 0;
    in.read(&unused, 1);
    return Good(in);
}

template <class R>
void RestoreIfBound(R& resource)
{
    if (!resource.Get_Device().Is_Empty()) {
        _Device_Interface device = resource.Get_Device();
        _Last_Error() = resource.Restore(device);
    }
}

} // namespace stream_detail

inline std::istream& operator>>(std::istream& in, _Managed_Texture& texture)
{
    if (!stream_detail::ReadRecordHead(in)) return in;
    texture._Name.clear();
    texture._Name = stream_detail::ReadText(in);
    stream_detail::RestoreIfBound(texture);
    return in;
}

inline std::istream& operator>>(std::istream& in, _Managed_Surface& surface)
{
    if (!stream_detail::ReadRecordHead(in)) return in;
    surface._Name.clear();
    surface._Name = stream_detail::ReadText(in);
    stream_detail::RestoreIfBound(surface);
    return in;
}

inline std::istream& operator>>(std::istream& in, _Managed_Material& material)
{
    if (!stream_detail::ReadRecordHead(in)) return in;
    unsigned char record[sizeof(_Material_Description)] = {};
    in.read(reinterpret_cast<char*>(record), sizeof record);
    std::memcpy(&material._M, record, sizeof record);
    stream_detail::RestoreIfBound(material);
    return in;
}

namespace stream_detail {

inline void TakeEntry(_Managed_Texture& entry, const _Managed_Texture& t) { entry = t; }
inline void TakeEntry(_Managed_Surface& entry, const _Managed_Surface& s) { entry = s; }
inline void TakeEntry(_Managed_Material& entry, const _Managed_Material& m) { entry = m; }

} // namespace stream_detail

template <class Entry>
std::istream& operator>>(std::istream& in, _Resource_Map<Entry>& map)
{
    int32_t nCount = stream_detail::ReadInt(in);
    if (!stream_detail::Good(in)) throw read_error("pmap");
    for (int32_t i = 0; i < nCount; ++i) {
        Entry temporary;
        std::string name = stream_detail::ReadText(in);
        in >> temporary;
        stream_detail::TakeEntry(map[name], temporary);
    }
    return in;
}

template <class T>
std::istream& operator>>(std::istream& in, _Handle_Map<T>& map)
{
    int32_t nCount = stream_detail::ReadInt(in);
    if (!stream_detail::Good(in)) throw read_error("pmap");
    for (int32_t i = 0; i < nCount; ++i) {
        // Once the stream has failed every further entry is the same empty one, so one
        // more is enough however many the count claims.
        const bool bFailed = !stream_detail::Good(in);
        _Resource_Handle<T> temporary;
        std::string name = stream_detail::ReadText(in);
        temporary._File.clear();
        temporary._File = stream_detail::ReadText(in);
        _Resource_Handle<T>& entry = map[name];
        entry._File = temporary._File;
        if (bFailed) break;
    }
    return in;
}

template <class Mesh>
std::istream& operator>>(std::istream& in, _Basic_Resource_Set<Mesh>& set)
{
    in >> set._Textures >> set._Surfaces >> set._Surfaces2 >> set._Materials >> set._Meshes >> set._Images;
    return in;
}

} // namespace tre
