// picmake: draws the pictures of the starter data and writes them as BMP files.
//   picmake interface OUTPUT_FOLDER
//   picmake textures OUTPUT_FOLDER FONT.ttf
//   picmake camos LIST.txt OUTPUT_FOLDER
//   picmake loading OUTPUT_FOLDER
//   picmake launcher OUTPUT_FOLDER
#include "Camos.h"
#include "Launcher.h"
#include "Pictures.h"

#include "bmpconv.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

// Exit status 2 means a wrong command line, 1 a picture that could not be made or written, and 0
// success.
int main(int argc, char** argv)
{
    const bool interface = argc == 3 && std::strcmp(argv[1], "interface") == 0;
    const bool textures = argc == 4 && std::strcmp(argv[1], "textures") == 0;
    const bool camos = argc == 4 && std::strcmp(argv[1], "camos") == 0;
    const bool loading = argc == 3 && std::strcmp(argv[1], "loading") == 0;
    const bool launcher = argc == 3 && std::strcmp(argv[1], "launcher") == 0;
    if (!interface && !textures && !camos && !loading && !launcher) {
        std::fprintf(stderr, "usage: picmake interface OUTPUT_FOLDER | picmake textures OUTPUT_FOLDER FONT.ttf | "
                             "picmake camos LIST.txt OUTPUT_FOLDER | picmake loading OUTPUT_FOLDER | "
                             "picmake launcher OUTPUT_FOLDER\n");
        return 2;
    }
    // The camos command names its list first, so its folder is argument 3; for the others the
    // folder is argument 2.
    const std::filesystem::path folder = argv[camos ? 3 : 2];
    std::error_code ec;
    // The code in ec is not examined: a folder that could not be created shows up below as a
    // failed write.
    std::filesystem::create_directories(folder, ec);
    std::string error;
    // The usage check has let exactly one command through, so loading can be the last case without
    // a test. Only the textures and camos makers receive error; for the others it stays empty.
    auto pictures = interface ? picmake::MakeInterfacePictures()
                    : textures ? picmake::MakeTexturePictures(argv[3], error)
                    : camos    ? picmake::MakeCamoPictures(argv[2], error)
                    : launcher ? picmake::MakeLauncherPictures()
                               : picmake::MakeLoadingPictures();
    if (!error.empty()) {
        std::fprintf(stderr, "picmake: %s\n", error.c_str());
        return 1;
    }
    for (const picmake::Picture& p : pictures) {
        std::string path = (folder / p.name).string();
        // Pictures of 8 bits go to the paletted writer with their whole canvas; other depths pass
        // raw pixels, size and bit count.
        bool saved = p.bitCount == 8 ? picmake::SavePalettedBitmap(path, p.canvas)
                                     : SavePictureAsBitmap(path.c_str(), p.canvas.Width(), p.canvas.Height(), p.canvas.Pixels(), p.bitCount);
        // The first failure ends the run, and files written before it stay in the folder.
        if (!saved) {
            std::fprintf(stderr, "picmake: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
