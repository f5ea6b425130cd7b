// Names inside the on-disk texture cache: the folder "_texcache" in the data folder,
// a folder per texture library and one per pixel format, a ".dd" file per texture.
#pragma once

#include "win/ddraw.h"

#include <cstdint>
#include <string>

// The pixel-format folder: "%d_%x" of the bit count and the green mask; a format with
// an alpha mask adds "_%x" of that mask, so that an opaque and an alpha format with
// the same colour masks (5-5-5 and 1-5-5-5) never share cache files.
std::string GetTextureCacheFormatKey(const DDPIXELFORMAT& pf);

// The cache file name of a texture: its plain file name (whatever folders it names
// are dropped) with everything from its last "." replaced by ".dd" (".dd" appended
// when it has none). Empty when no plain name is left ("", ".", "..", "folder\").
std::string GetTextureCacheFileName(const char* pszName);

// The cache file's path: data folder, "_texcache", the texture library's name when
// that library is open, the format folder and the file name, joined with "\".
// False (path empty) when the name gives no cache file.
bool GetTextureCachePath(const char* pszName, const DDSURFACEDESC& desc, std::string* pPath);

// The 108-byte header of a cache file, field by field, little-endian: the description
// that Lock returned when the file was written (the memory address is written as 0).
constexpr uint32_t kTextureCacheHeaderSize = 108;
void EncodeTextureCacheHeader(const DDSURFACEDESC& desc, uint8_t (&header)[kTextureCacheHeaderSize]);
void DecodeTextureCacheHeader(const uint8_t (&header)[kTextureCacheHeaderSize], DDSURFACEDESC* pDesc);

// Creates the folders of a cache path below the data folder that do not exist yet.
bool CreateTextureCacheFolders(const std::string& path);
// False when the source file exists and was written after the cache file.
bool IsTextureCacheFileCurrent(const char* pszCachePath, const char* pszSourcePath);
