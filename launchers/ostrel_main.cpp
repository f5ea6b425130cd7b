// Ostrel, the re-launcher: starts the game and starts it again in the mode its exit code asks for.
#include <cstdio>

int main()
{
    std::fprintf(stderr, "ostrel: the re-launcher is not built yet\n");
    return 1;
}
