// qdlbmake: writes packed bitmaps ("QDLB").
//   qdlbmake advert OUT              the starter advert (three frames)
//   qdlbmake solid OUT W H MS...     one frame a time given, each filled with its own colour
#include "QdlbWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: qdlbmake advert OUT\n       qdlbmake solid OUT WIDTH HEIGHT MS...\n");
    return 2;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// The end pointer must reach the end of the text, so "12ms" is refused, and so is an empty
// argument. The target changes only on success.
bool Number(const char* psz, long nMin, long nMax, long* pn)
{
    char* pEnd = nullptr;
    const long n = std::strtol(psz, &pEnd, 10);
    if (!*psz || *pEnd || n < nMin || n > nMax) return false;
    *pn = n;
    return true;
}

} // namespace

// Both commands only fill the picture; encoding and writing are shared at the end.
int main(int argc, char** argv)
{
    if (argc < 3) return Usage();
    const std::string command = argv[1], out = argv[2];
    qdlb::Picture picture;
    if (command == "advert" && argc == 3) {
        picture = qdlb::StarterAdvert();
    } else if (command == "solid" && argc >= 6) {
        long w = 0, h = 0;
        // The limits keep a frame to at most 4096 x 4096 = 16777216 pixels.
        if (!Number(argv[3], 1, 4096, &w) || !Number(argv[4], 1, 4096, &h)) return Usage();
        picture.nWidth = int32_t(w);
        picture.nHeight = int32_t(h);
        // A palette index is one byte and the frames start at index 1, so at most 255 times are
        // used; further arguments are ignored.
        for (int i = 5; i < argc && i - 5 < 255; ++i) {
            long ms = 0;
            if (!Number(argv[i], 0, 0x7FFFFFFF, &ms)) return Usage();
            // The first time is argument 5 and gets index 1. Index 0 stays black and no frame uses
            // it.
            const uint8_t c = uint8_t(i - 4);
            picture.palette.resize(c + 1);
            // The products wrap at 256 to spread the colours: index 3 gives 111, 273 - 256 = 17
            // and 159.
            picture.palette[c] = {uint8_t(c * 37), uint8_t(c * 91), uint8_t(c * 53)};
            picture.times.push_back(uint32_t(ms));
            picture.frames.emplace_back(size_t(w) * size_t(h), c);
        }
    } else {
        return Usage();
    }
    if (!Write(out, qdlb::Encode(picture))) {
        std::fprintf(stderr, "qdlbmake: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
