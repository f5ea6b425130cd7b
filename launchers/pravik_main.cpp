// Pravik, the start-up menu: set-up, the manual, the choice of 3D card, then the game.
#include <cstdio>

int main()
{
    std::fprintf(stderr, "pravik: the start-up menu is not built yet\n");
    return 1;
}
