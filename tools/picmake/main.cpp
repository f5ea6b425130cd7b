// picmake: draws the pictures of the starter data and writes them as BMP files.
//   picmake interface|textures OUTPUT_FOLDER
#include "Pictures.h"

#include "bmpconv.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "interface") != 0 && std::strcmp(argv[1], "textures") != 0)) {
        std::fprintf(stderr, "usage: picmake interface|textures OUTPUT_FOLDER\n");
        return 2;
    }
    const bool interface = std::strcmp(argv[1], "interface") == 0;
    const std::filesystem::path folder = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    auto pictures = interface ? picmake::MakeInterfacePictures() : picmake::MakeTexturePictures();
    for (const picmake::Picture& p : pictures) {
        std::string path = (folder / p.name).string();
        if (!SavePictureAsBitmap(path.c_str(), p.canvas.Width(), p.canvas.Height(), p.canvas.Pixels(), 24)) {
            std::fprintf(stderr, "picmake: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
