// a3dmake: turns a text description of a model into an A3D model file.
//   a3dmake DESCRIPTION OUTPUT.a3d
#include "ModelDescription.h"
#include "ToolFiles.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: a3dmake DESCRIPTION OUTPUT.a3d\n");
        return 2;
    }
    std::string text;
    if (!kvtool::ReadWholeFile(argv[1], text)) {
        std::fprintf(stderr, "a3dmake: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string error;
    auto model = a3d::ParseModelDescription(text, error);
    if (!model) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string failure = kvtool::WriteFileAtomically(argv[2], a3d::WriteA3d(*model));
    if (!failure.empty()) {
        std::fprintf(stderr, "a3dmake: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
