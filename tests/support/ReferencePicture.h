// Reference pictures of the tests. A picture a test draws is compared pixel for pixel with a
// PNG file kept beside the test (tests/<folder>/ref/<name>.png), so a reviewer can look at it.
//
// When a picture differs, this run's picture and a difference picture (unchanged pixels dimmed,
// changed ones bright red) are written under the build folder, in
// test-output/<Suite>.<Test>/<name>.actual.png and <name>.diff.png, and their paths are printed.
//
// KOLVANE_UPDATE_REFS=1 (re)writes the references from this run's pictures:
//     KOLVANE_UPDATE_REFS=1 build/tests/gui_tests --gtest_filter='Suite.Test'
//
// Older references kept only as a checksum (<name>.fnv, 16 hex digits) still work where the
// caller hands over the checksum its pictures used to have: while the .fnv is there the checksum
// is compared (even beside a PNG: a checksum that came later wins). Under KOLVANE_UPDATE_REFS=1
// such a reference is converted: the PNG is written, read back and checked, and the .fnv goes
// when this run's picture is the one it pinned; otherwise it stays and the test fails.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kvtest {

// Rows top down of 0x00RRGGBB pixels.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    bool operator==(const Picture&) const = default;
};

// PNG files: 8-bit RGB (what the platform's screenshots write) or RGBA (alpha dropped),
// not interlaced, any row filter.
bool ReadPngFile(const std::filesystem::path& path, Picture* pOut, std::string* pError);
bool DecodePng(const std::string& data, Picture* pOut, std::string* pError);
bool WritePngFile(const std::filesystem::path& path, const Picture& picture, std::string* pError);

// Same size as the two pictures: the reference dimmed to a quarter where they agree,
// bright red where they differ.
Picture DifferencePicture(const Picture& want, const Picture& got);

// The folder under the build folder for the running test's output (made on demand).
std::filesystem::path TestOutputFolder();

// The 16-hex-digit checksum a picture had under an older reference kept as <name>.fnv.
using LegacyChecksum = std::function<std::string(const Picture&)>;

// Compares the picture with refFolder/<name>.png; see above.
void ExpectReferencePicture(const std::filesystem::path& refFolder, const std::string& name, const Picture& got,
                            const LegacyChecksum& legacy = {});

// 64-bit FNV-1a as 16 hex digits, the hash the checksum references used.
std::string Fnv1aHex(const uint8_t* data, size_t size);
// The bytes of the picture as the platform writes it to a 24-bit BMP file (the form some
// checksum references hashed); empty when it cannot be made.
std::string BmpFileBytes(const Picture& picture);

} // namespace kvtest
