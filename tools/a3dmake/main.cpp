// a3dmake: turns a text description of a model into an A3D model file.
//   a3dmake DESCRIPTION OUTPUT.a3d
//
// The description, one statement a line, "#" starts a comment, names with blanks
// in double quotes:
//   material NAME ... end        colour R G B, specular R G B, emissive R G B,
//                                power N, ramp N, texture FILE (13 characters at
//                                most), flags colorkey alpha playercolour animated
//                                clampu clampv mirroru mirrorv decal doublesided
//                                sharetexture zwrite additive playertexture or 0x..
//   node [NAME] ... end          the first node is the root; nodes nest
//     unlit | lod THRESHOLD | frame NUMBER PERIOD
//     vertex X Y Z NX NY NZ U V  /  face A B C MATERIAL (corners clockwise from the front)
//     quad MATERIAL X Y Z x4 [uv U0 V0 U1 V1]   corners from the bottom left, clockwise
//                                (U, V: 0 0 is the picture's top left, 1 1 its bottom right)
//     box MATERIAL CX CY CZ SX SY SZ  /  cylinder MATERIAL CX CY CZ RADIUS HEIGHT SIDES
//     sphere MATERIAL CX CY CZ RADIUS SLICES STACKS   the texture wraps it as a map
//     point NAME X Y Z                                   (a name with blanks in quotes)
//     light point|spot|directional|parallel [colour R G B] [alpha A] [position X Y Z]
//           [direction X Y Z] [range R] [attenuation A0 A1 A2] [theta DEG] [phi DEG]
//     matrix M11 .. M44
//     key TIME [position X Y Z] [scale X Y Z] [rotation W X Y Z | turn AX AY AZ DEG]
// Materials belong to the root; every face names one of them. Units are the
// model's own (the menus use pixels of the 640 x 480 screen, y up, z away).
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
